#!/usr/bin/env bash
# The README's quick start shows the default picture and the map of two
# layers: docs/world.png is what librsvg makes of the bundled world map
# converted without options (on white), docs/world-cities.png what it makes
# of the recipe examples/world-cities.txt, so a change of the defaults that
# leaves a picture behind fails here. Remake them with:
#   quillmap -shp=examples/world/world -svg=world.svg && rsvg-convert -b white world.svg -o docs/world.png
#   bash docs/make_pictures.sh build/quillmap
# docs/world-equalearth.png and docs/world-globe.png are the README's
# framed world maps, docs/world-labels.png and docs/nc-labels.png its
# labelled maps, docs/nc-stateplane.png and docs/mixed-systems.png its maps
# of coordinate systems, from the commands make_pictures.sh runs.
. "$(dirname "$0")/common.sh"
root="$(cd "$here/../.." && pwd)"
needs rsvg-convert
needs_python numpy PIL
scratch picture
world=$root/tests/data/real/spdata_world/spdata_world
frame=(-fillcolor=#dfe8cf -strokewidth=0.5 -precision=1 -sphere=1 -graticule=15)
"$quillmap" -shp="$world" -svg="$out/world-equalearth.svg" -proj=equalearth -width=800 "${frame[@]}" >/dev/null 2>&1 ||
  { echo "FAIL the Equal Earth conversion"; exit 1; }
"$quillmap" -shp="$world" -svg="$out/world-globe.svg" -proj=orthographic:lon0=10,lat0=40 -width=500 "${frame[@]}" \
  >/dev/null 2>&1 || { echo "FAIL the globe's conversion"; exit 1; }
"$quillmap" -svg="$out/world-labels.svg" -width=1000 -proj=equalearth -layer=countries -shp="$root/examples/world/world" \
  -fillcolor=#eeeeee -strokecolor=#999999 -strokewidth=0.5 -labelfield=name_long -labelsize=10 -layer=cities \
  -shp="$root/examples/cities/cities" -radius=2 -fillcolor=#222222 -labelfield=name -labelsize=8 >/dev/null 2>&1 ||
  { echo "FAIL the labelled world's conversion"; exit 1; }
"$quillmap" -shp="$root/tests/data/real/sf_nc/sf_nc" -svg="$out/nc-labels.svg" -width=800 -fillcolor=#f4f1e8 \
  -strokecolor=#888888 -strokewidth=0.5 -labelfield=NAME -labelsize=8 >/dev/null 2>&1 ||
  { echo "FAIL the labelled counties' conversion"; exit 1; }
pictures=(world world-cities world-equalearth world-globe)
# The pictures of coordinate systems, where the program has PROJ.
if "$quillmap" -svg="$out/mixed-systems.svg" -width=600 -proj=EPSG:5070 -bbox=-90,31,-73,39 -precision=1 \
  -strokewidth=0.5 -layer=world -shp="$world" -fillcolor=#dfe8cf -layer=counties \
  -shp="$root/tests/data/proj/nc_utm17" -fillcolor=#f3e5c6 >"$out/proj.err" 2>&1; then
  "$quillmap" -shp="$root/tests/data/proj/nc_stateplane" -svg="$out/nc-stateplane.svg" -width=600 \
    -fillcolor=#f3e5c6 -strokewidth=0.5 -precision=1 >/dev/null 2>&1 ||
    { echo "FAIL the state plane map's conversion"; exit 1; }
  pictures+=(nc-stateplane mixed-systems)
elif ! grep -q "this build has no PROJ" "$out/proj.err"; then
  echo "FAIL the map of two systems: $(cat "$out/proj.err")"
  exit 1
fi
# The labels' pictures hold text: librsvg draws it with DejaVu Sans.
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] && pictures+=(world-labels nc-labels)
for picture in world world-cities world-equalearth world-globe world-labels nc-labels nc-stateplane mixed-systems; do
  grep -q "(docs/$picture.png)" "$root/README.md" || fail "the README does not show docs/$picture.png"
done
"$quillmap" -shp="$root/examples/world/world" -svg="$out/world.svg" >/dev/null 2>&1 ||
  { echo "FAIL the conversion"; exit 1; }
# The first -svg= counts: the recipe's map is written here, not beside it.
"$quillmap" -svg="$out/world-cities.svg" @"$root/examples/world-cities.txt" >/dev/null 2>&1 ||
  { echo "FAIL the recipe's conversion"; exit 1; }
for picture in "${pictures[@]}"; do
  rsvg-convert -b white "$out/$picture.svg" -o "$out/$picture.png" || { echo "FAIL librsvg"; exit 1; }
  "$python" - "$out/$picture.png" "$root/docs/$picture.png" <<'PY' || failed=1
import sys
import numpy as np
from PIL import Image
now = np.asarray(Image.open(sys.argv[1]).convert("L")).astype(int)
shown = np.asarray(Image.open(sys.argv[2]).convert("L")).astype(int)
name = sys.argv[2].split("/")[-1]
if now.shape != shown.shape:
    sys.exit(f"FAIL docs/{name} is {shown.shape[1]} x {shown.shape[0]}, the map {now.shape[1]} x {now.shape[0]}")
# librsvg versions may shade a few edge pixels differently, and the
# pictures keep 64 colours.
differ = int((np.abs(now - shown) > 32).sum())
if differ > now.size // 1000:
    sys.exit(f"FAIL docs/{name} differs from the map in {differ} pixels")
print(f"ok: {name} {now.shape[1]} x {now.shape[0]}, {differ} pixels differ")
PY
done
finish
