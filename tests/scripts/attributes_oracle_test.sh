#!/usr/bin/env bash
# GDAL as the oracle of the attribute options: every real fixture with a
# table is converted with -idfield (its first field), -datafields=* and
# -titlefield (its first text field), and every value each element carries
# must equal GDAL's reading of the same field (`ogr2ogr -f CSV`), after the
# normalisation the program applies; the element count must equal the count
# of drawable records (attribute_compare.py says how). A fixture without a
# table must fail the conversion with the table's path.
. "$(dirname "$0")/common.sh"
needs ogr2ogr
needs_python
scratch attributes

# The first field the table has of one of the given types, or "-".
first_field() {
  "$python" - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
header = struct.unpack("<H", data[8:10])[0]
at = 32
while at + 32 <= header and data[at] != 0x0D:
    if chr(data[at + 11]) in sys.argv[2]:
        print(data[at:at + 11].split(b"\0")[0].decode("latin-1"))
        sys.exit()
    at += 32
print("-")
PY
}

for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  dbf="${shp%.shp}.dbf"
  svg="$out/$name.svg"
  if [ ! -f "$dbf" ]; then
    if "$quillmap" -shp="$shp" -svg="$svg" -datafields='*' >"$out/$name.out" 2>"$out/$name.err"; then
      echo "FAIL $name: converted without its table"; failed=1
    elif grep -q "$name.dbf" "$out/$name.err"; then
      echo "ok   $name: no table, the conversion fails: $(head -1 "$out/$name.err")"
    else
      echo "FAIL $name: the failure does not name the table: $(cat "$out/$name.err")"; failed=1
    fi
    continue
  fi
  id=$(first_field "$dbf" CNFDL)
  title=$(first_field "$dbf" C)
  options=(-datafields='*')
  [ "$id" != - ] && options+=(-idfield="$id")
  [ "$title" != - ] && options+=(-titlefield="$title")
  if ! "$quillmap" -shp="$shp" -svg="$svg" -width=400 "${options[@]}" >"$out/$name.out" \
      2>"$out/$name.err"; then
    echo "FAIL $name: conversion: $(cat "$out/$name.out" "$out/$name.err")"; failed=1; continue
  fi
  # GDAL writes a number with the decimals its field declares, and without
  # the widths (-unsetFieldWidth) with %.15g: the table's own text may have
  # more digits than either, so a value must equal one of the two.
  if ! ogr2ogr -f CSV "$out/$name.csv" "$shp" >"$out/$name.gdal" 2>&1 ||
      ! ogr2ogr -f CSV -unsetFieldWidth "$out/$name.full.csv" "$shp" >>"$out/$name.gdal" 2>&1; then
    echo "FAIL $name: ogr2ogr: $(head -3 "$out/$name.gdal")"; failed=1; continue
  fi
  if result=$("$python" "$here/attribute_compare.py" "$shp" "$svg" "$out/$name.csv" \
      "$out/$name.full.csv" "$id" "$title" 2>&1); then
    echo "ok   $name: $result"
  else
    echo "FAIL $name: $result"; failed=1
  fi
done
exit $failed
