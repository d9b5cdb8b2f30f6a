#!/usr/bin/env bash
# GDAL as the oracle of -join: every record's joined values, as -datafields
# writes them, equal OGR SQL's LEFT JOIN of the same CSV on the same key
# (`ogr2ogr -sql "SELECT ... LEFT JOIN 'x.csv'.x ON ..."`), value for value:
# texts as they are, numbers as numbers (ours are normalised: 1.50 is 1.5),
# a record without a row null on both sides. The key field tells the
# records apart in each fixture.
#
# Each row: shapefile | key field | CSV | its key column | joined columns
. "$(dirname "$0")/common.sh"
needs ogr2ogr
needs_python
scratch join

# A CSV of the world's countries by ISO code, written here: a byte order
# mark, CR LF, quoted values with commas and doubled quotes, a value with a
# leading zero, an empty one, and a key of no country.
"$python" - "$data/real/spdata_world/spdata_world.dbf" "$out/world.csv" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
rows, header, length = struct.unpack("<IHH", data[4:12])
fields, at = [], 32
while data[at] != 0x0D:
    name = data[at:at + 11].split(b"\0")[0].decode()
    fields.append((name, data[at + 16]))
    at += 32
lines = ['iso_a2,label,score,code']
offset = header
for r in range(rows):
    row = data[offset + 1:offset + length]
    offset += length
    values, p = {}, 0
    for name, size in fields:
        values[name] = row[p:p + size].decode("latin-1").strip()
        p += size
    iso = values["iso_a2"]
    if not iso or r % 7 == 3:
        continue
    label = '"%s, the ""%s"""' % (values["name_long"].replace('"', '""'), iso)
    score = "" if r % 5 == 0 else "%d.%02d" % (r, r % 100)
    lines.append("%s,%s,%s,%03d" % (iso, label, score, r))
lines.append('ZZ,"nowhere, really",1,000')
open(sys.argv[2], "wb").write(b"\xef\xbb\xbf" + "\r\n".join(lines).encode() + b"\r\n")
PY

cases=$(cat <<TABLE
$data/real/sf_nc/sf_nc.shp|FIPS|$data/join/nc_sids.csv|FIPS|County,SIDS79_RATE
$data/join/leading_zeros.shp|GEOID|$data/join/leading_zeros.csv|geoid|pop,code
$data/real/spdata_world/spdata_world.shp|iso_a2|$out/world.csv|iso_a2|label,score,code
TABLE
)

while IFS='|' read -r shp key csv column columns; do
  [ -n "$shp" ] || continue
  name=$(basename "$shp" .shp)
  table=$(basename "$csv" .csv)
  svg="$out/$name.svg"
  if ! "$quillmap" -shp="$shp" -svg="$svg" -join="$csv" -joinkey="$key:$column" -datafields="$key,$columns" \
      >"$out/$name.out" 2>"$out/$name.err"; then
    fail "$name: conversion: $(cat "$out/$name.err")"; continue
  fi
  select="s.$key"
  for c in ${columns//,/ }; do select="$select, c.$c"; done
  if ! ogr2ogr -f CSV "$out/$name.csv" "$shp" -dialect OGRSQL \
      -sql "SELECT $select FROM $name s LEFT JOIN '$csv'.$table c ON s.$key = c.$column" 2>"$out/$name.gdal"; then
    fail "$name: ogr2ogr: $(head -2 "$out/$name.gdal")"; continue
  fi
  if result=$("$python" - "$svg" "$out/$name.csv" "$key" "$columns" <<'PY'
import csv, sys
import xml.etree.ElementTree as ET
svg, gdal_csv, key, columns = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4].split(",")
def same(a, b):
    if a == b:
        return True
    try:
        return a is not None and b is not None and float(a) == float(b)
    except ValueError:
        return False
ours = {}
for element in ET.parse(svg).iter():
    k = element.get("data-" + key.lower())
    if k is not None:
        ours[k] = {c: element.get("data-" + c.lower()) for c in columns}
with open(gdal_csv, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
header = rows[0]
gdal = {}
for row in rows[1:]:
    values = dict(zip(header, row))
    k = values[header[0]]
    gdal[k] = {c: (values[h] or None) for c, h in zip(columns, header[1:])}
compared = joined = 0
for k, values in ours.items():
    if k not in gdal:
        sys.exit(f"record {k} has no row in GDAL's output")
    for c in columns:
        if not same(values[c], gdal[k][c]):
            sys.exit(f"record {k}, {c}: ours {values[c]!r}, GDAL's {gdal[k][c]!r}")
        compared += 1
        joined += values[c] is not None
if len(ours) < len(gdal) - 2:
    sys.exit(f"{len(ours)} records drawn of GDAL's {len(gdal)}")
print(f"{len(ours)} records, {compared} values ({joined} joined) agree")
PY
  ); then
    echo "ok   $name: $result"
  else
    fail "$name: $result"
  fi
done <<<"$cases"
finish "every joined value agrees with OGR SQL's LEFT JOIN"
