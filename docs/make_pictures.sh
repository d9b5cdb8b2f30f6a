#!/usr/bin/env bash
# Makes the README's pictures with the program itself, rendered by librsvg:
#   bash docs/make_pictures.sh build/quillmap
set -euo pipefail
quillmap=${1:-build/quillmap}
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
data=tests/data/real
"$quillmap" -shp=$data/sf_nc/sf_nc -svg="$tmp/choropleth.svg" -width=600 \
  -fillby=BIR74 -breaks=natural -legend=right -legendtitle="Births, 1974" -strokecolor=#ffffff -strokewidth=0.5
"$quillmap" -shp=$data/conv_sf_test3_towns/conv_sf_test3_towns -svg="$tmp/symbols.svg" -width=360 \
  -radiusfield=Peoples -radiusmax=18 -fillcolor=#3182bd -strokecolor=#ffffff -strokewidth=0.5 -legend=1
"$quillmap" -shp=$data/sf_nc/sf_nc -svg="$tmp/nc-joined.svg" -width=600 -join=tests/data/join/nc_sids.csv \
  -joinkey=FIPS -fillby=SIDS79_RATE -palette=Purples -legend=1 -strokecolor=#ffffff -strokewidth=0.5
"$quillmap" -shp=examples/world/world -svg="$tmp/africa.svg" -width=420 -where="continent = 'Africa'" \
  -proj=lambert -fillby=lifeExp -legend=1 -strokecolor=#ffffff -strokewidth=0.5
# The quick start's map of two layers, from its recipe.
sed "s#^-svg=.*#-svg=$tmp/world-cities.svg#" examples/world-cities.txt >examples/.pictures.txt
"$quillmap" @examples/.pictures.txt
rm examples/.pictures.txt
# The world in Equal Earth and the globe, each framed by its sphere and graticule.
world=$data/spdata_world/spdata_world
"$quillmap" -shp=$world -svg="$tmp/world-equalearth.svg" -proj=equalearth -width=800 -fillcolor=#dfe8cf \
  -strokewidth=0.5 -precision=1 -sphere=1 -graticule=15
"$quillmap" -shp=$world -svg="$tmp/world-globe.svg" -proj=orthographic:lon0=10,lat0=40 -width=500 \
  -fillcolor=#dfe8cf -strokewidth=0.5 -precision=1 -sphere=1 -graticule=15
# Coordinate systems by PROJ: North Carolina's state plane as its file has
# it, and the world in degrees under counties in UTM, in the Albers of the
# United States.
"$quillmap" -shp=tests/data/proj/nc_stateplane -svg="$tmp/nc-stateplane.svg" -width=600 -fillcolor=#f3e5c6 \
  -strokewidth=0.5 -precision=1
"$quillmap" -svg="$tmp/mixed-systems.svg" -width=600 -proj=EPSG:5070 -bbox=-90,31,-73,39 -precision=1 \
  -strokewidth=0.5 -layer=world -shp=$data/spdata_world/spdata_world -fillcolor=#dfe8cf \
  -layer=counties -shp=tests/data/proj/nc_utm17 -fillcolor=#f3e5c6
# Labels: the world's countries and cities, and North Carolina's counties.
"$quillmap" -svg="$tmp/world-labels.svg" -width=1000 -proj=equalearth -layer=countries -shp=examples/world/world \
  -fillcolor=#eeeeee -strokecolor=#999999 -strokewidth=0.5 -labelfield=name_long -labelsize=10 \
  -layer=cities -shp=examples/cities/cities -radius=2 -fillcolor=#222222 -labelfield=name -labelsize=8
"$quillmap" -shp=$data/sf_nc/sf_nc -svg="$tmp/nc-labels.svg" -width=800 -fillcolor=#f4f1e8 -strokecolor=#888888 \
  -strokewidth=0.5 -labelfield=NAME -labelsize=8
for name in choropleth symbols world-cities world-equalearth world-globe africa nc-joined nc-stateplane mixed-systems world-labels nc-labels; do
  rsvg-convert -b white "$tmp/$name.svg" -o "$tmp/$name.png"
  # 64 colours are plenty for flat fills and keep the files small.
  /usr/bin/python3 -c 'import sys; from PIL import Image
Image.open(sys.argv[1]).convert("RGB").quantize(64).save(sys.argv[2], optimize=True)' "$tmp/$name.png" "docs/$name.png"
done
# Shared borders: a crop of the counties filled without strokes and drawn
# without anti-aliasing on a dark background, today's simplification on
# the left, -topology=1 on the right, each pixel drawn 3 x 3.
echo "path { shape-rendering: crispEdges }" >"$tmp/crisp.css"
for mode in 0 1; do
  "$quillmap" -shp=$data/sf_nc/sf_nc -svg="$tmp/seams-$mode.svg" -width=1600 -margin=5 -fillby=BIR74 \
    -breaks=natural -palette=YlGnBu -strokecolor=none -background=#3a1020 -css="$tmp/crisp.css" -topology=$mode
  rsvg-convert "$tmp/seams-$mode.svg" -o "$tmp/seams-$mode.png"
done
/usr/bin/python3 - "$tmp/seams-0.png" "$tmp/seams-1.png" docs/seams.png <<'PY'
import sys
from PIL import Image
box = (580, 15, 710, 145)
crops = [Image.open(p).convert("RGB").crop(box).resize((390, 390), Image.NEAREST) for p in sys.argv[1:3]]
both = Image.new("RGB", (390 * 2 + 12, 390), "white")
both.paste(crops[0], (0, 0))
both.paste(crops[1], (390 + 12, 0))
both.quantize(64).save(sys.argv[3], optimize=True)
PY
