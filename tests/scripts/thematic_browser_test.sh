#!/usr/bin/env bash
# A choropleth of sf_nc's BIR74 (five quantile classes) in headless
# Chromium: each county's interior shows its class colour
# (thematic_render.py says how). GDAL rasterises the counties on the map's
# pixel grid: pixel (0, 0) is the world point (Xmin, Ymax), 1/uom world
# units a pixel.
. "$(dirname "$0")/common.sh"
# shellcheck source=chromium.sh
. "$here/chromium.sh"
needs "$chromium" gdal_rasterize
needs_python numpy PIL
scratch thematic

shp="$data/real/sf_nc/sf_nc.shp"
read -r xmin ymin xmax ymax < <(ogrinfo -so -al "$shp" | sed -n 's/^Extent: (\(.*\), \(.*\)) - (\(.*\), \(.*\))$/\1 \2 \3 \4/p')
uom=$(awk -v a="$xmin" -v c="$xmax" 'BEGIN { printf "%.17g", 600 / (c - a) }')
svg="$out/nc.svg"
if ! "$quillmap" -shp="$shp" -svg="$svg" -uom="$uom" -fillby=BIR74 -legend=1 >"$out/run" 2>&1; then
  echo "FAIL conversion: $(cat "$out/run")"; exit 1
fi
read -r width height < <(sed -n 's/^<svg width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' "$svg")
# The map's own size: the legend widens the document.
read -r mapw maph < <(awk -v a="$xmin" -v b="$ymin" -v c="$xmax" -v d="$ymax" -v u="$uom" \
  'BEGIN { printf "%d %d\n", (c - a) * u + 1, (d - b) * u + 1 }')
gdal_rasterize -q -a FIPSNO -init 0 -ot UInt16 -of GTiff \
  -te "$xmin" "$(awk -v d="$ymax" -v h="$maph" -v u="$uom" 'BEGIN { printf "%.17g", d - h / u }')" \
  "$(awk -v a="$xmin" -v w="$mapw" -v u="$uom" 'BEGIN { printf "%.17g", a + w / u }')" "$ymax" \
  -ts "$mapw" "$maph" "$shp" "$out/ids.tif" >"$out/gdal" 2>&1 || { echo "FAIL gdal_rasterize: $(cat "$out/gdal")"; exit 1; }
ogr2ogr -f CSV "$out/values.csv" "$shp" -select FIPSNO,BIR74 >"$out/ogr" 2>&1 || { echo "FAIL ogr2ogr: $(cat "$out/ogr")"; exit 1; }

chromium_screenshot "$svg" "$out/nc.png" "$width" "$height" "$out" ||
  { echo "FAIL no screenshot: $(tail -3 "$out/chromium")"; exit 1; }
"$python" "$here/thematic_render.py" "$out/nc.png" "$out/ids.tif" "$out/values.csv"
