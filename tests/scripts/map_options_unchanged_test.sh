#!/usr/bin/env bash
# The map options at their defaults change nothing: for every real fixture,
# -proj=none writes the very bytes of a conversion without it, at the
# default scale and at a width.
. "$(dirname "$0")/common.sh"
scratch unchanged
count=0
for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  for size in "" "-width=700"; do
    # shellcheck disable=SC2086  # the size is one word or none
    "$quillmap" -shp="$shp" -svg="$out/plain.svg" $size >/dev/null 2>&1; a=$?
    # shellcheck disable=SC2086
    "$quillmap" -shp="$shp" -svg="$out/none.svg" -proj=none $size >/dev/null 2>&1; b=$?
    count=$((count + 1))
    if [ "$a" != "$b" ]; then
      echo "FAIL $name $size: exit status $b with -proj=none, $a without"; failed=1
    elif [ "$a" = 0 ] && { [ ! -s "$out/plain.svg" ] || [ ! -s "$out/none.svg" ]; }; then
      echo "FAIL $name $size: a conversion that succeeded wrote no document"; failed=1
    elif [ -e "$out/plain.svg" ] && ! cmp -s "$out/plain.svg" "$out/none.svg"; then
      echo "FAIL $name $size: -proj=none changes the document"; failed=1
    fi
    rm -f "$out/plain.svg" "$out/none.svg"
  done
done
[ "$count" -gt 0 ] || { echo "FAIL no real shapefile under $data/real"; exit 1; }
finish "$count conversions unchanged by -proj=none"
