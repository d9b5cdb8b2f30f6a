#!/usr/bin/env bash
# The command line through the real program: the document's size and view
# box for each way of asking for one, the background and the responsive
# document, the texts of the warnings, the result line's stream, and the
# quiet and verbose reports.
set -u
quillmap=$1
data=$2
nc="$data/real/sf_nc/sf_nc.shp"                  # polygons, 8.87 x 2.71 degrees
multipatch="$data/real/qgis_multipatch/qgis_multipatch.shp"
nulls="$data/real/postgis_nullsintable/postgis_nullsintable.shp"  # 1 point, 3 null
for f in "$nc" "$multipatch" "$nulls"; do
  [ -f "$f" ] || { echo "skipped: $f is missing"; exit 77; }
done
out=$(mktemp -d "${PWD}/options-XXXXXX")
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }
# The Windows console ends lines in CR LF.
text() { tr -d '\r' <"$1"; }

# The svg start tag's size and view box, for the options given.
echo "== size and view box"
while IFS='|' read -r expected options; do
  # shellcheck disable=SC2086  # the options are separate words
  "$quillmap" -shp="$nc" -svg="$out/size.svg" $options >"$out/size.out" 2>"$out/size.err" ||
    { fail "$options: exit status $?: $(text "$out/size.err")"; continue; }
  [ -s "$out/size.err" ] && fail "$options: standard error: $(text "$out/size.err")"
  tag=$(sed -n 's/^<svg\([^>]*\) xmlns=.*/\1/p' "$out/size.svg")
  [ "$tag" = "$expected" ] || fail "${options:-no options}: <svg$tag>, not <svg$expected>"
done <<'TABLE'
 width="800" height="247" viewBox="0 0 800 247"|
 width="800" height="247" viewBox="0 0 800 247"|-width=800
 width="300" height="300" viewBox="0 0 300 300"|-width=300 -height=300
 width="300" height="300" viewBox="0 0 300 300"|-width=300 -height=300 -stretch=1
 width="447" height="139" viewBox="0 0 447 139"|-uom=50
 width="443" height="135" viewBox="0 0 443 135"|-uom=50 -margin=0
 width="800" height="272" viewBox="0 0 800 272"|-margin=20
 width="800" height="266" viewBox="0 0 800 266"|-strokewidth=8
 width="800" height="247" viewBox="0 0 800 247"|--width=800
 viewBox="0 0 800 247"|-responsive=1
TABLE

# Fitted into a square: one scale, so the map keeps its shape (its box keeps
# its proportions) and sits in the middle; stretched, it fills the square.
box_of() {  # the pixel box of all path vertices: x0 y0 x1 y1
  /usr/bin/python3 - "$1" <<'PY'
import re, sys
xs, ys = [], []
for d in re.findall(r"d='([^']*)'", open(sys.argv[1]).read()):
    for part in re.findall(r"M([^M]*)", d):
        numbers = [int(n) for n in re.findall(r"-?\d+", part)]
        x, y = numbers[0], numbers[1]
        xs.append(x); ys.append(y)
        for dx, dy in zip(numbers[2::2], numbers[3::2]):
            x += dx; y += dy
            xs.append(x); ys.append(y)
print(min(xs), min(ys), max(xs), max(ys))
PY
}
"$quillmap" -shp="$nc" -svg="$out/plain.svg" >/dev/null 2>&1
"$quillmap" -shp="$nc" -svg="$out/fit.svg" -width=300 -height=300 -margin=0 >/dev/null 2>&1
read -r x0 y0 x1 y1 < <(box_of "$out/fit.svg")
# Spans the width and stays inside the square: a map scaled to the height
# would span it too, far past both sides.
[ "$x0" -ge 0 ] && [ "$x0" -le 1 ] && [ "$x1" -ge 299 ] && [ "$x1" -le 300 ] ||
  fail "fit: the map does not span the width exactly: $x0..$x1"
[ "$y0" -ge 0 ] && [ "$y1" -le 300 ] || fail "fit: the map leaves the square: $y0..$y1"
above=$y0; below=$((300 - y1))
[ $((above - below)) -le 1 ] && [ $((below - above)) -le 1 ] || fail "fit: not centred: $y0..$y1"
# The same proportions as at 800 pixels across, to the pixel.
read -r a0 b0 a1 b1 < <(box_of "$out/plain.svg")
awk -v w=$((x1 - x0)) -v h=$((y1 - y0)) -v W=$((a1 - a0)) -v H=$((b1 - b0)) \
  'BEGIN { exit !(w / h > W / (H + 3) && w / h < W / (H - 3)) }' ||
  fail "fit: the shape changed: $((x1 - x0)) x $((y1 - y0)) against $((a1 - a0)) x $((b1 - b0))"
"$quillmap" -shp="$nc" -svg="$out/stretch.svg" -width=300 -height=300 -margin=0 -stretch=1 >/dev/null 2>&1
read -r x0 y0 x1 y1 < <(box_of "$out/stretch.svg")
[ "$y0" -ge 0 ] && [ "$y0" -le 1 ] && [ "$y1" -ge 299 ] && [ "$y1" -le 300 ] ||
  fail "stretch: the map does not span the height exactly: $y0..$y1"
[ "$x0" -ge 0 ] && [ "$x0" -le 1 ] && [ "$x1" -ge 299 ] && [ "$x1" -le 300 ] ||
  fail "stretch: the map does not span the width exactly: $x0..$x1"

echo "== background"
"$quillmap" -shp="$nc" -svg="$out/bg.svg" -background="#f0e8d8" -width=300 >/dev/null 2>&1
grep -q "^<rect width='300' height='94' fill='#f0e8d8'/>" "$out/bg.svg" ||
  fail "background: $(grep -m1 rect "$out/bg.svg")"
# Under the map: before the group of shapes.
[ "$(grep -n -m1 '<rect' "$out/bg.svg" | cut -d: -f1)" -lt "$(grep -n -m1 '<g ' "$out/bg.svg" | cut -d: -f1)" ] ||
  fail "background: not under the map"
"$quillmap" -shp="$nc" -svg="$out/bg2.svg" "-background=a'b<c" >/dev/null 2>&1
grep -q "fill='a&#39;b&#60;c'" "$out/bg2.svg" ||
  fail "background: not escaped: $(grep -m1 rect "$out/bg2.svg")"
if command -v xmllint >/dev/null; then
  xmllint --noout "$out/bg2.svg" 2>/dev/null || fail "background: the document is not well-formed"
fi

echo "== warnings"
while IFS='|' read -r option expected; do
  "$quillmap" -shp="$nc" -svg="$out/w.svg" "$option" >"$out/w.out" 2>"$out/w.err"
  status=$?
  [ "$status" = 0 ] || fail "$option: exit status $status"
  [ "$(text "$out/w.out")" = "Conver shp to svg successful." ] || fail "$option: $(text "$out/w.out")"
  [ "$(text "$out/w.err")" = "$expected" ] || fail "$option: standard error: $(text "$out/w.err")"
done <<'TABLE'
-widht=800|quillmap: warning: unknown option -widht; did you mean -width?
--widht=800|quillmap: warning: unknown option -widht; did you mean -width?
-stroke-width=2|quillmap: warning: unknown option -stroke-width; did you mean -strokewidth?
-colour=red|quillmap: warning: unknown option -colour
-margin=-1|quillmap: warning: -margin=-1 is negative; 0 is used
-verbose|quillmap: warning: -verbose has no value (write -verbose=...); it is ignored
--width=800|
TABLE
# The typo costs nothing but the warning: the conversion is the one
# without the unknown option.
"$quillmap" -shp="$nc" -svg="$out/typo.svg" -widht=300 >/dev/null 2>&1
cmp -s "$out/typo.svg" "$out/plain.svg" || fail "typo: the document differs from the plain one"

"$quillmap" -shp="$multipatch" -svg="$out/mp.svg" >"$out/mp.out" 2>"$out/mp.err"
[ $? = 0 ] || fail "multipatch: exit status"
[ "$(text "$out/mp.err")" = "quillmap: warning: none of the 1 record is drawn: 1 not drawable (multipatch)" ] ||
  fail "multipatch: standard error: $(text "$out/mp.err")"

echo "== quiet and verbose"
"$quillmap" -shp="$multipatch" -svg="$out/q.svg" -quiet=1 -widht=1 >"$out/q.out" 2>"$out/q.err"
[ $? = 0 ] || fail "quiet: exit status"
[ -s "$out/q.out" ] && fail "quiet: standard output: $(text "$out/q.out")"
[ -s "$out/q.err" ] && fail "quiet: standard error: $(text "$out/q.err")"
[ -s "$out/q.svg" ] || fail "quiet: no document"
"$quillmap" -shp="$out/missing.shp" -svg="$out/q2.svg" -quiet=1 >"$out/q2.out" 2>"$out/q2.err"
[ $? = 1 ] || fail "quiet failure: exit status"
[ -s "$out/q2.out" ] && fail "quiet failure: standard output: $(text "$out/q2.out")"
grep -q "^quillmap: cannot open '$out/missing.shp'" "$out/q2.err" ||
  fail "quiet failure: no reason: $(text "$out/q2.err")"

"$quillmap" -shp="$nulls" -svg="$out/v.svg" -verbose=1 >"$out/v.out" 2>"$out/v.err"
size=$(wc -c <"$out/v.svg" | tr -d ' ')
expected="quillmap: 4 records read: 1 drawn, 0 too small to draw, 3 null, 0 not drawable (multipatch), 0 passed over as damaged
quillmap: output: $size bytes to '$out/v.svg'"
[ "$(text "$out/v.err")" = "$expected" ] || fail "verbose: $(text "$out/v.err")"
[ "$(text "$out/v.out")" = "Conver shp to svg successful." ] || fail "verbose: $(text "$out/v.out")"
"$quillmap" -shp="$multipatch" -svg="$out/v2.svg" -verbose=1 >/dev/null 2>"$out/v2.err"
grep -q '^quillmap: 1 record read: 0 drawn, 0 too small to draw, 0 null, 1 not drawable (multipatch), 0 passed over as damaged$' \
  <(text "$out/v2.err") || fail "verbose multipatch: $(text "$out/v2.err")"

# A zoom box leaves records out, and says how many.
"$quillmap" -shp="$nc" -svg="$out/v3.svg" -verbose=1 -bbox=-84,35,-82,36 >/dev/null 2>"$out/v3.err"
grep -q '^quillmap: 100 records read: [0-9]* drawn, 0 too small to draw, 0 null, 0 not drawable (multipatch), 0 passed over as damaged, [1-9][0-9]* outside the map$' \
  <(text "$out/v3.err") || fail "verbose bbox: $(text "$out/v3.err")"

if [ "${QUILLMAP_SYSTEM:-}" != Windows ]; then
  echo "== the result line's stream"
  "$quillmap" -shp="$nc" -svg=- -verbose=1 >"$out/p.svg" 2>"$out/p.err"
  cmp -s "$out/p.svg" "$out/plain.svg" || fail "stdout: not the document"
  [ "$(tail -1 "$out/p.err")" = "Conver shp to svg successful." ] || fail "stdout: $(cat "$out/p.err")"
  grep -q "^quillmap: output: $(wc -c <"$out/plain.svg" | tr -d ' ') bytes to '-'$" "$out/p.err" ||
    fail "stdout: the size: $(cat "$out/p.err")"
fi

[ "$failed" = 0 ] && echo "ok"
exit $failed
