#!/usr/bin/env bash
# GDAL as the oracle of -where: for each row of the table below, the records
# the program draws are those `ogr2ogr -where` selects from the same file,
# compared by record through a field that tells them apart (its values,
# written by -datafields, as a multiset), among the records the program
# draws at all (GDAL keeps null shapes, which are never drawn).
#
# Each row: fixture | field | our expression | GDAL's, where it differs:
# GDAL 3.6 (Debian 12) has LIKE case-sensitive and ILIKE for what our LIKE
# does, and takes NOT of unknown as true, which GDAL 3.9 and we do not;
# it fails on `date = '…'` over a null date, so dates are compared by order.
. "$(dirname "$0")/common.sh"
needs ogr2ogr
needs_python
scratch where

cases=$(cat <<'TABLE'
sf_nc|FIPS|BIR74 > 5000
sf_nc|FIPS|BIR74 >= 1000 AND BIR74 < 3000
sf_nc|FIPS|SID74 = 0
sf_nc|FIPS|SID74 <> 0 OR NWBIR74 <= 100
sf_nc|FIPS|SID74 != 0 AND NOT (BIR74 > 2000)
sf_nc|FIPS|NAME = 'Wake'
sf_nc|FIPS|name > 'M'
sf_nc|FIPS|"NAME" < 'Bertie'
sf_nc|FIPS|FIPS IN ('37001', '37183', '37999')
sf_nc|FIPS|FIPS NOT IN ('37001', '37183')
sf_nc|FIPS|BIR74 BETWEEN 1000 AND 2000
sf_nc|FIPS|BIR74 NOT BETWEEN 1000 AND 20000
sf_nc|FIPS|NAME LIKE 'w%'|NAME ILIKE 'w%'
sf_nc|FIPS|NAME LIKE '%ll%'|NAME ILIKE '%ll%'
sf_nc|FIPS|NAME LIKE '_a%'|NAME ILIKE '_a%'
sf_nc|FIPS|NAME NOT LIKE 'C%'|NAME NOT ILIKE 'C%'
sf_nc|FIPS|FIPSNO = '37001'
sf_nc|FIPS|(BIR74 > 3000 OR SID74 > 10) AND NOT (NAME IN ('Wake', 'Mecklenburg'))
sf_nc|FIPS|AREA > 0.2 AND PERIMETER < 2.5
sf_nc|FIPS|CRESS_ID IN (1, 2, 3, 50) OR CRESS_ID > 98
sf_nc|FIPS|BIR74 > -1e3 AND BIR74 < 1.5e3
spdata_world|name_long|continent = 'Africa'
spdata_world|name_long|continent = 'Europe' AND pop > 10000000
spdata_world|name_long|lifeExp IS NULL
spdata_world|name_long|lifeExp IS NOT NULL AND lifeExp < 55
spdata_world|name_long|NOT (lifeExp >= 60)|NOT (lifeExp >= 60) AND lifeExp IS NOT NULL
spdata_world|name_long|iso_a2 IS NULL OR gdpPercap > 40000
spdata_world|name_long|name_long LIKE '%''%'
spdata_world|name_long|name_long = 'Côte d''Ivoire'
spdata_world|name_long|subregion IN ('Western Africa', 'Northern Africa') AND area_km2 > 500000
qgis_provider_points|pk|name IS NULL
qgis_provider_points|pk|name IS NOT NULL
qgis_provider_points|pk|cnt < 0 OR cnt BETWEEN 200 AND 300
qgis_provider_points|pk|name2 = 'NuLl'
qgis_provider_points|pk|name2 LIKE 'pear'|name2 ILIKE 'pear'
qgis_provider_points|pk|num_char > '2'
qgis_provider_points|pk|date < '2020-05-04'
qgis_provider_points|pk|date IS NULL
qgis_provider_points|pk|NOT (date > '2020-05-03')|NOT (date > '2020-05-03') AND date IS NOT NULL
qgis_provider_points|pk|pk = '4'
postgis_nullsintable|ID|ID >= 2
postgis_nullsintable|ID|ID IS NULL
pysal_polygon_holes|Name|FValue > 2 OR IValue = 1
pysal_polygon_holes|Name|Name IN ('Eyes', 'Mouth')
conv_sf_test3_towns|Name|Peoples > 1000 AND Region = 0
conv_sf_test3_towns|Name|Name LIKE 'c%'|Name ILIKE 'c%'
maptools_fylk_val|VALINJE_|LENGTH > 5000
maptools_fylk_val|VALINJE_|VANNBR IS NULL OR LENGTH < 1000
TABLE
)

count=0
while IFS='|' read -r name field ours gdal; do
  [ -n "$name" ] || continue
  gdal=${gdal:-$ours}
  shp="$data/real/$name/$name.shp"
  [ -f "$shp" ] || { fail "$name: the fixture is missing"; continue; }
  count=$((count + 1))
  all="$out/$name.all.svg"
  [ -f "$all" ] || "$quillmap" -shp="$shp" -svg="$all" -datafields="$field" >/dev/null 2>&1 ||
    { fail "$name: the unfiltered conversion"; continue; }
  svg="$out/$count.svg"
  if ! "$quillmap" -shp="$shp" -svg="$svg" -datafields="$field" -where="$ours" >"$out/$count.out" 2>"$out/$count.err"; then
    fail "$name: -where=$ours: $(cat "$out/$count.err")"; continue
  fi
  if ! ogr2ogr -f CSV "$out/$count.csv" "$shp" -select "$field" -where "$gdal" 2>"$out/$count.gdal"; then
    fail "$name: ogr2ogr -where \"$gdal\": $(head -2 "$out/$count.gdal")"; continue
  fi
  if result=$("$python" - "$all" "$svg" "$out/$count.csv" "$field" <<'PY'
import collections, csv, sys
import xml.etree.ElementTree as ET
def drawn(path, field):
    values = collections.Counter()
    for element in ET.parse(path).iter():
        value = element.get("data-" + field.lower())
        if value is not None:
            values[value] += 1
    return values
drawable, ours, field = drawn(sys.argv[1], sys.argv[4]), drawn(sys.argv[2], sys.argv[4]), sys.argv[4]
with open(sys.argv[3], newline="", encoding="utf-8") as f:
    gdal = collections.Counter(row[field] for row in csv.DictReader(f))
gdal = gdal & drawable  # the records GDAL selects that are drawn at all
if ours != gdal:
    sys.exit(f"ours {sorted((ours - gdal).elements())[:5]} more, {sorted((gdal - ours).elements())[:5]} fewer")
print(f"{sum(ours.values())} of {sum(drawable.values())}")
PY
  ); then
    echo "ok   $name: $ours: $result"
  else
    fail "$name: $ours: $result"
  fi
done <<<"$cases"
[ "$count" -gt 40 ] || fail "only $count cases ran"
finish "$count expressions agree with ogr2ogr -where"
