#!/usr/bin/env bash
# The command line through the real program: a map fitted into a square or
# stretched over it, and the background. (The sizes, view boxes, warnings
# and reports each option gives are the cases in tests/cli/options.cases.)
. "$(dirname "$0")/common.sh"
nc="$data/real/sf_nc/sf_nc.shp"                  # polygons, 8.87 x 2.71 degrees
needs_files "$nc"
scratch options

# Fitted into a square: one scale, so the map keeps its shape (its box keeps
# its proportions) and sits in the middle; stretched, it fills the square.
box_of() {  # the pixel box of all path vertices: x0 y0 x1 y1
  "$python" - "$1" <<'PY'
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

finish
