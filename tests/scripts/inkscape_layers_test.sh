#!/usr/bin/env bash
# Inkscape opens a map of two layers as two layers by their names: it lists
# the groups by id, counts them (and only them) as layers, and exports each
# by its id alone as a picture of that layer's records only. A document
# without -layer= has no layer. Inkscape runs headless with a home of its
# own in the scratch folder.
. "$(dirname "$0")/common.sh"
needs inkscape
needs_python numpy PIL
scratch inkscape-layers

world="$data/real/spdata_world/spdata_world"
cities="$data/real/gpd_ne_cities/gpd_ne_cities"
needs_files "$world.shp" "$cities.shp"
# Names with each kind of character a layer's name may hold. Country
# colours all have red in them, the cities none.
layers=(world-countries ne_cities2)
"$quillmap" -svg="$out/map.svg" -width=800 -legend=1 \
  -layer="${layers[0]}" -shp="$world" -fillby=lifeExp -strokecolor=#ffffff \
  -layer="${layers[1]}" -shp="$cities" -radius=3 -fillcolor=#0000ff -strokecolor=#000000 >"$out/run" 2>&1 ||
  { echo "FAIL conversion: $(cat "$out/run")"; exit 1; }
"$quillmap" -svg="$out/plain.svg" -width=800 -shp="$world" >"$out/run" 2>&1 ||
  { echo "FAIL conversion: $(cat "$out/run")"; exit 1; }

mkdir "$out/home"
run_inkscape() { HOME="$out/home" timeout 300 inkscape "$@" </dev/null 2>>"$out/inkscape"; }

# id,x,y,width,height for every object, in document order.
run_inkscape --query-all "$out/map.svg" >"$out/all" || fail "inkscape --query-all: $(tail -3 "$out/inkscape")"
listed=$(awk -F, -v names="${layers[*]}" 'BEGIN { split(names, n, " "); for (i in n) want[n[i]] = 1 }
  ($1 in want) && $4 > 0 && $5 > 0 { printf "%s%s", sep, $1; sep = " " }' "$out/all")
[ "$listed" = "${layers[*]}" ] ||
  fail "inkscape --query-all lists the layers' groups with a size as '$listed', not '${layers[*]}'"

# Inkscape's own selection of layers: the groups it shows in its Layers panel.
layers_of() {
  run_inkscape --actions="select-all:layers;select-list" "$1" | awk '{ printf "%s%s", sep, $1; sep = " " }'
}
seen=$(layers_of "$out/map.svg")
[ "$seen" = "${layers[*]}" ] || fail "Inkscape's layers are '$seen', not '${layers[*]}'"
seen=$(layers_of "$out/plain.svg")
[ -z "$seen" ] || fail "the document of one file without -layer= has the layers '$seen'"

for layer in "${layers[@]}"; do
  run_inkscape --export-id="$layer" --export-id-only --export-type=png --export-filename="$out/$layer.png" \
    "$out/map.svg" || { fail "inkscape cannot export $layer: $(tail -3 "$out/inkscape")"; continue; }
  # The layer's own colours, and none of the other's.
  case $layer in
    "${layers[0]}") own='r > 0' other='(r == 0) & (b > 0)' ;;
    *) own='(r == 0) & (b > 0)' other='r > 0' ;;
  esac
  if ! "$python" - "$out/$layer.png" "$own" "$other" >"$out/$layer.result" 2>&1 <<'PY'
import sys
import numpy as np
from PIL import Image
pixels = np.asarray(Image.open(sys.argv[1]).convert("RGBA"), dtype=np.int32)
r, b, ink = pixels[:, :, 0], pixels[:, :, 2], pixels[:, :, 3] > 0
own = int((ink & eval(sys.argv[2])).sum())
other = int((ink & eval(sys.argv[3])).sum())
print(f"{pixels.shape[1]}x{pixels.shape[0]}, {int(ink.sum())} px of ink, {own} of its own colours, {other} of the other layer's")
sys.exit(0 if own > 0 and other == 0 else 1)
PY
  then
    fail "the export of $layer: $(cat "$out/$layer.result")"
  else
    echo "ok   $layer: $(cat "$out/$layer.result")"
  fi
done
finish
