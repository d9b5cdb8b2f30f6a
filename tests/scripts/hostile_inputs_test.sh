#!/usr/bin/env bash
# Hostile inputs through the program itself: a damaged index that the walk
# consults at every record, header lengths that cannot be right, sizes the
# document cannot hold, and a part whose every split is lopsided.
set -u
quillmap=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || { echo "skipped: python3 is missing"; exit 77; }
out=$(mktemp -d "${PWD}/hostile-XXXXXX")
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }
make() { python3 "$here/make_shapefile.py" "$@" || { echo "FAIL cannot make $*"; exit 1; }; }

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
make unknown "$out/unknown" 160000
run unknown 0 -shp="$out/unknown" -svg="$out/unknown.svg"
grep -q "record 1 at byte 100: shape type 99 is not a shapefile type; skipped" "$out/unknown.err" ||
  fail "unknown: $(head -3 "$out/unknown.err")"
grep -q "and 159999 more records with the same problem" "$out/unknown.err" ||
  fail "unknown: $(tail -1 "$out/unknown.err")"

# Header lengths of none, inside the header, and 2^31 words or more: the
# file's own size is read, with one warning that names both lengths.
for words in 0 49 -1 -2147483648; do
  make length "$out/length" "$words"
  run "length$words" 0 -shp="$out/length" -svg="$out/length.svg"
  unsigned=$(( words & 0xFFFFFFFF ))
  [ "$(grep -c warning "$out/length$words.err")" = 1 ] &&
    grep -q "file length of $unsigned words ($((2 * unsigned)) bytes); the file's own 184 bytes" \
      "$out/length$words.err" || fail "length $words: $(cat "$out/length$words.err")"
  [ "$(circles "$out/length.svg")" = 3 ] || fail "length $words: $(circles "$out/length.svg") circles, not 3"
done

# Sizes of 2^31 pixels or more, not a number or infinite: refused on the
# command line (status 2) instead of wrapping to some other size.
make length "$out/sized" 51
for value in 2147483648 -3e9 1e300 inf nan; do
  for side in width height; do
    run "$side$value" 2 -shp="$out/sized" -svg="$out/sized.svg" -"$side=$value"
    grep -q "^quillmap: -$side=$value is more pixels than a document can hold (2147483647 at most)$" \
      "$out/$side$value.err" || fail "-$side=$value: $(cat "$out/$side$value.err")"
  done
done
[ -e "$out/sized.svg" ] && fail "a refused size wrote a document"
run sizedFits 0 -shp="$out/sized" -svg="$out/sized.svg" -width=2147483647.5

# One polyline round and round five points, 200,000 vertices: every split is
# lopsided; the tree of hulls keeps it to n log^2 n (it took minutes).
make cycle "$out/cycle" 200000 5
run cycle 0 -shp="$out/cycle" -svg="$out/cycle.svg" -width=500
[ "$(tail -c 10 "$out/cycle.svg")" = "</g></svg>" ] || fail "cycle: no whole document"

[ "$failed" = 0 ] && echo "ok   hostile inputs"
exit $failed
