#!/usr/bin/env bash
# Inkscape opens a labelled map and finds each label as one text object of
# a size, with no spans (no label is split into letters or lines): the
# counties of North Carolina and labels turned along lines.
. "$(dirname "$0")/common.sh"
needs inkscape
needs_python
nc="$data/real/sf_nc/sf_nc"
lines="$data/real/qgis_lines_z/qgis_lines_z"
needs_files "$nc.shp" "$lines.shp"
scratch labels-inkscape
"$quillmap" -svg="$out/map.svg" -width=800 -layer=counties -shp="$nc" -labelfield=NAME -labelsize=8 \
  -layer=lines -shp="$lines" -labelfield=fid -labelsize=6 >"$out/run" 2>&1 ||
  { echo "FAIL conversion: $(cat "$out/run")"; exit 1; }
mkdir "$out/home"
HOME="$out/home" timeout 300 inkscape --query-all "$out/map.svg" </dev/null >"$out/all" 2>"$out/inkscape" ||
  fail "inkscape --query-all: $(tail -3 "$out/inkscape")"
# The objects Inkscape names text, and the document's <text> elements.
"$python" - "$out/map.svg" "$out/all" <<'PY' || failed=1
import sys
import xml.etree.ElementTree as ET
S = "{http://www.w3.org/2000/svg}"
texts = [t for t in ET.parse(sys.argv[1]).getroot().iter(S + "text")]
objects = [line.split(",") for line in open(sys.argv[2]) if line.startswith(("text", "tspan"))]
tspans = [o for o in objects if o[0].startswith("tspan")]
sized = [o for o in objects if o[0].startswith("text") and float(o[3]) > 0 and float(o[4]) > 0]
turned = [t for t in texts if t.get("transform")]
if not texts or not turned:
    sys.exit("FAIL the map has %d labels, %d of them turned" % (len(texts), len(turned)))
if tspans or len(sized) != len(texts):
    sys.exit("FAIL Inkscape finds %d text objects of a size and %d spans for %d labels"
             % (len(sized), len(tspans), len(texts)))
print("ok   %d labels, %d turned, each one text object" % (len(texts), len(turned)))
PY
finish
