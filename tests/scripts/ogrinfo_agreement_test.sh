#!/usr/bin/env bash
# Every real fixture reads as GDAL reads it: the same records in the same
# order, and for each its kind of shape (or none), its number of parts and
# points and its first coordinate. Our side is shape_dump, a test program
# over the library built next to the quillmap program; GDAL's is the WKT that
# `ogrinfo -al` prints.
#
# A multipatch record is read by GDAL as surfaces made of triangles, which it
# splits and closes, so its counts do not match the stored parts and points;
# we do not draw multipatches and have no accessor for their points. For
# those only the record and that it has a shape are compared.
. "$(dirname "$0")/common.sh"
dump="$(dirname "$quillmap")/shape_dump"
needs ogrinfo
needs_python
[ -x "$dump" ] || { echo "FAIL: $dump is not built"; exit 1; }
scratch ogrinfo

cat >"$out/compare.py" <<'EOF'
import math
import re
import sys

name, ours_path, ogr_path = sys.argv[1:4]

GEOMETRY = re.compile(r"^  ([A-Z]+)((?: ZM| Z| M)?) (EMPTY|\(.*\))\s*$")

def ogr_features(path):
    """One entry a feature: None, or (type name, dimension, parts, points, first x, y)."""
    features = []
    for line in open(path):
        if line.startswith("OGRFeature("):
            features.append(None)
            continue
        m = GEOMETRY.match(line)
        if not m or not features:
            continue
        kind, dims, body = m.group(1), m.group(2).strip(), m.group(3)
        if body == "EMPTY":
            continue
        # The innermost lists are the parts; their tuples the points.
        lists = re.findall(r"\(([^()]*)\)", body)
        tuples = [t.split() for l in lists for t in l.split(",")]
        parts = 0 if kind in ("POINT", "MULTIPOINT") else len(lists)
        first = tuples[0]
        features[-1] = (kind, dims, parts, len(tuples), float(first[0]), float(first[1]))
    return features

def our_records(path):
    records = []
    for line in open(path):
        number, offset, rest = line.split(None, 2)
        f = rest.split()
        records.append((int(number), int(offset), int(f[0]), f[1], f[2], f[3], f[4]))
    return records

POINT, MULTIPOINT, LINE, POLYGON = (1, 11, 21), (8, 18, 28), (3, 13, 23), (5, 15, 25)
EXPECTED_KINDS = {}
for t in POINT: EXPECTED_KINDS[t] = ("POINT",)
for t in MULTIPOINT: EXPECTED_KINDS[t] = ("MULTIPOINT",)
for t in LINE: EXPECTED_KINDS[t] = ("LINESTRING", "MULTILINESTRING")
for t in POLYGON: EXPECTED_KINDS[t] = ("POLYGON", "MULTIPOLYGON")
WITH_Z = (11, 13, 15, 18, 31)

def close(a, b):
    # ogrinfo prints 15 significant digits.
    return math.isclose(a, b, rel_tol=1e-13, abs_tol=1e-12)

ours = our_records(ours_path)
theirs = ogr_features(ogr_path)
problems = []
if len(ours) != len(theirs):
    problems.append("%d records, GDAL reads %d" % (len(ours), len(theirs)))
for (number, offset, stype, parts, points, x, y), feature in zip(ours, theirs):
    where = "record %d at byte %d (type %d)" % (number, offset, stype)
    if stype == 0:
        if feature is not None:
            problems.append("%s: null, GDAL reads %s" % (where, feature[0]))
        continue
    if feature is None:
        problems.append("%s: GDAL reads no shape" % where)
        continue
    kind, dims, their_parts, their_points, their_x, their_y = feature
    if ("Z" in dims) != (stype in WITH_Z):
        problems.append("%s: GDAL reads %s %s" % (where, kind, dims))
    if stype == 31:
        continue
    if kind not in EXPECTED_KINDS.get(stype, ()):
        problems.append("%s: GDAL reads %s" % (where, kind))
        continue
    if (parts, points) != (str(their_parts), str(their_points)):
        problems.append("%s: %s parts, %s points; GDAL: %d parts, %d points"
                        % (where, parts, points, their_parts, their_points))
    if x == "-" or not close(float(x), their_x) or not close(float(y), their_y):
        problems.append("%s: first point (%s, %s); GDAL: (%r, %r)"
                        % (where, x, y, their_x, their_y))
for p in problems[:10]:
    print("  " + p)
if len(problems) > 10:
    print("  and %d more" % (len(problems) - 10))
shapes = sum(1 for f in theirs if f is not None)
print("%s %s: %d records, %d with a shape" % ("ok  " if not problems else "FAIL", name, len(ours), shapes))
sys.exit(1 if problems else 0)
EOF

count=0
for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  dir="$out/$name"
  mkdir "$dir"
  # The main file and its index only: with a .dbf GDAL stops after as many
  # records as the table holds, and some tables here hold none.
  cp "$shp" "$dir/$name.shp"
  cp "${shp%.shp}.shx" "$dir/$name.shx" || { echo "FAIL $name: no .shx"; failed=1; continue; }
  if ! ogrinfo -ro -al -q "$dir/$name.shp" >"$dir/ogr.txt" 2>"$dir/ogr.err"; then
    echo "FAIL $name: ogrinfo: $(head -3 "$dir/ogr.err")"; failed=1; continue
  fi
  if ! "$dump" "$shp" >"$dir/ours.txt" 2>"$dir/ours.err" || [ -s "$dir/ours.err" ]; then
    echo "FAIL $name: shape_dump: $(head -3 "$dir/ours.err")"; failed=1; continue
  fi
  "$python" "$out/compare.py" "$name" "$dir/ours.txt" "$dir/ogr.txt" || failed=1
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "FAIL: no fixtures under $data/real"; exit 1; }
exit $failed
