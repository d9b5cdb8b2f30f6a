#!/usr/bin/env bash
# Hostile inputs through the program itself: a damaged index that the walk
# consults at every record, header lengths that cannot be right, sizes the
# document cannot hold (asked for, or following from the scale and the box),
# and a part whose every split is lopsided.
. "$(dirname "$0")/common.sh"
needs_python
scratch hostile

# run NAME EXPECTED-STATUS ARGUMENTS...: standard output and error in
# $out/NAME.out and $out/NAME.err, line ends as on Linux.
run() {
  local name=$1 expected=$2
  shift 2
  "$quillmap" "$@" >"$out/$name.raw" 2>"$out/$name.raw-err"
  local status=$?
  tr -d '\r' <"$out/$name.raw" >"$out/$name.out"
  tr -d '\r' <"$out/$name.raw-err" >"$out/$name.err"
  [ "$status" = "$expected" ] || fail "$name: exit status $status, not $expected: $(cat "$out/$name.err")"
}
circles() { grep -o '<circle' "$1" | wc -l; }

# 160,000 records of an unknown type and an index whose every entry points
# at the first: each record asks the index again, and the walk stays linear
# in the file (it took 20 s when every failed search rescanned the index).
make_shapefile unknown "$out/unknown" 160000
run unknown 0 -shp="$out/unknown" -svg="$out/unknown.svg"
grep -q "record 1 at byte 100: shape type 99 is not a shapefile type; skipped" "$out/unknown.err" ||
  fail "unknown: $(head -3 "$out/unknown.err")"
grep -q "and 159999 more records with the same problem" "$out/unknown.err" ||
  fail "unknown: $(tail -1 "$out/unknown.err")"

# Header lengths of none, inside the header, and 2^31 words or more: the
# file's own size is read, with one warning that names both lengths.
for words in 0 49 -1 -2147483648; do
  make_shapefile length "$out/length" "$words"
  run "length$words" 0 -shp="$out/length" -svg="$out/length.svg"
  unsigned=$(( words & 0xFFFFFFFF ))
  [ "$(grep -c warning "$out/length$words.err")" = 1 ] &&
    grep -q "file length of $unsigned words ($((2 * unsigned)) bytes); the file's own 184 bytes" \
      "$out/length$words.err" || fail "length $words: $(cat "$out/length$words.err")"
  [ "$(circles "$out/length.svg")" = 3 ] || fail "length $words: $(circles "$out/length.svg") circles, not 3"
done

# Sizes of 2^31 pixels or more, not a number or infinite: refused on the
# command line (status 2) instead of wrapping to some other size.
make_shapefile length "$out/sized" 51
for value in 2147483648 -3e9 1e300 inf nan; do
  for side in width height; do
    run "$side$value" 2 -shp="$out/sized" -svg="$out/sized.svg" -"$side=$value"
    grep -q "^quillmap: -$side=$value is more pixels than a document can hold (2147483647 at most)$" \
      "$out/$side$value.err" || fail "-$side=$value: $(cat "$out/$side$value.err")"
  done
done
[ -e "$out/sized.svg" ] && fail "a refused size wrote a document"
run sizedFits 0 -shp="$out/sized" -svg="$out/sized.svg" -width=2147483647.5

# Sizes that follow from the scale and the box (projected, zoomed, grown by
# the margin or the legend, on a finer grid) beyond what a document holds:
# a failed conversion (status 1) with the size, before anything is written;
# the existing target is left as it was, no temporary file stays. Sizes
# that fit are drawn at the size they say.
world="$here/../../examples/world/world"  # 360 x 173.5 degrees
nc="$data/real/sf_nc/sf_nc"               # 8.87 x 2.71 degrees, a .dbf and a .prj
towns="$data/real/conv_sf_test3_towns/conv_sf_test3_towns"
for f in "$world" "$nc" "$towns"; do
  needs_files "$f.shp"
done
mkdir "$out/target"
target="$out/target/map.svg"
more=", more than a document can hold (a side is 2147483647 at most)"
while IFS='|' read -r status file options expected; do
  [ -n "$status" ] || continue
  case $file in world) shp=$world ;; nc) shp=$nc ;; towns) shp=$towns ;; esac
  expected=${expected//MORE/$more}
  name="size $file $options"
  printf 'old' >"$target"
  # shellcheck disable=SC2086  # the options are separate words
  run size "$status" -shp="$shp" -svg="$target" $options
  if [ "$status" = 0 ]; then
    size=$(sed -n 's/^<svg width="\([0-9]*\)" height="\([0-9]*\)".*/\1 x \2/p' "$target")
    [ "$size" = "$expected" ] || fail "$name: $size, not $expected"
    continue
  fi
  [ "$(cat "$out/size.out")" = "Conver shp to svg failed." ] || fail "$name: stdout $(cat "$out/size.out")"
  [ "$(cat "$out/size.err")" = "quillmap: the document would be $expected" ] ||
    fail "$name: $(cat "$out/size.err")"
  [ "$(cat "$target")" = old ] || fail "$name: the target was changed"
  [ "$(ls "$out/target")" = map.svg ] || fail "$name: $(ls "$out/target") in the target's folder"
done <<'TABLE'
1|world|-uom=1e7|3599999904 x 1735451304 pixelsMORE
1|world|-uom=1e9|359999990004 x 173545130004 pixelsMORE
1|world|-uom=1e12|359999990000004 x 173545130000004 pixelsMORE
1|world|-uom=1e300|3.6e+302 x 1.73545e+302 pixelsMORE
1|world|-uom=-1e7|3599999904 x 1735451304 pixelsMORE
0|world|-uom=5e6|1799999954 x 867725654
1|nc|-uom=3e8|2660062412 x 812297062 pixelsMORE
0|nc|-uom=2e8|1773374942 x 541531376
1|nc|-uom=inf|inf x inf pixelsMORE
1|nc|-uom=nan|nan x nan pixels: the map's box or the scale is not a number
1|nc|-proj=mercator -uom=3000|2961167931 x 1107285060 pixelsMORE
0|nc|-proj=mercator -uom=1000|987055979 x 369095022
1|nc|-bbox=-80,35,-79.9999999,36|800 x 7960000476 pixelsMORE
1|nc|-uom=2.4e8 -margin=1e7|2148049926 x 669837646 pixelsMORE
0|nc|-uom=2.4e8 -margin=0|2128049926 x 649837646
1|nc|-uom=1 -strokewidth=1e9|4000000008 x 4000000002 pixelsMORE
1|nc|-width=2147483600 -fillby=BIR74 -legend=1|2147483729 x 655772064 pixelsMORE
0|nc|-width=2147483000 -fillby=BIR74 -legend=1|2147483129 x 655771881
1|towns|-radiusfield=Peoples -radiusmax=2e9 -legend=1|4000000890 x 4000000044 pixelsMORE
1|nc|-uom=3e5 -precision=3|2660066.408 x 812301.058 pixels, more than a document can hold (at -precision=3 a side is 2147483.647 at most)
1|nc|-width=2147483.7 -precision=3|2147483.7 x 655774.871 pixels, more than a document can hold (at -precision=3 a side is 2147483.647 at most)
0|nc|-width=2147483 -precision=3|2147483 x 655774
TABLE

# One polyline round and round five points, 200,000 vertices: every split is
# lopsided; the tree of hulls keeps it to n log^2 n (it took minutes).
make_shapefile cycle "$out/cycle" 200000 5
run cycle 0 -shp="$out/cycle" -svg="$out/cycle.svg" -width=500
[ "$(tail -c 10 "$out/cycle.svg")" = "</g></svg>" ] || fail "cycle: no whole document"

finish "hostile inputs"
