#!/usr/bin/env bash
# The zoom box against GDAL: each fixture is converted with -bbox over the
# middle of its box, and compared, pixel by pixel as in the GDAL check of
# whole files, with gdal_rasterize's rasterisation of what
# `ogr2ogr -clipsrc` keeps of the same box. Polygons are filled (their rings
# must close along the box edge, holes kept), lines stroked.
. "$(dirname "$0")/common.sh"
needs gdal_rasterize ogr2ogr rsvg-convert
needs_python numpy PIL
compare() { "$python" "$here/raster_compare.py" "$@"; }
scratch clip-oracle
margin=2

for name in sf_nc spdata_world pysal_polygon_holes postgis_polygon maptools_fylk_val sf_storms_xyz; do
  shp="$data/real/$name/$name.shp"
  read -r type xmin ymin xmax ymax < <(compare header "$shp")
  # A box over the middle of the map that cuts through many shapes.
  read -r bx0 by0 bx1 by1 uom < <(awk -v a="$xmin" -v b="$ymin" -v c="$xmax" -v d="$ymax" 'BEGIN {
    dx = c - a; dy = d - b
    x0 = a + 0.31 * dx; y0 = b + 0.27 * dy; x1 = a + 0.69 * dx; y1 = b + 0.71 * dy
    m = (x1 - x0 > y1 - y0) ? x1 - x0 : y1 - y0
    printf "%.17g %.17g %.17g %.17g %.17g\n", x0, y0, x1, y1, 600 / m }')
  fill=()
  kind=stroke
  case $type in 5 | 15 | 25) kind=fill; fill=(-fillcolor=black) ;; esac

  svg="$out/$name.svg"
  if ! "$quillmap" -shp="$shp" -svg="$svg" -uom="$uom" -bbox="$bx0,$by0,$bx1,$by1" "${fill[@]}" \
      >"$out/$name.out" 2>&1; then
    echo "FAIL $name: conversion: $(cat "$out/$name.out")"; failed=1; continue
  fi
  rsvg-convert "$svg" -o "$out/$name.png" || { echo "FAIL $name: librsvg"; failed=1; continue; }
  read -r width height < <(sed -n 's/^<svg width="\([0-9-]*\)" height="\([0-9-]*\)".*/\1 \2/p' "$svg")

  mkdir "$out/src-$name" "$out/clip-$name"
  cp "$shp" "${shp%.*}.shx" "$out/src-$name/"
  if ! ogr2ogr -q -f "ESRI Shapefile" -clipsrc "$bx0" "$by0" "$bx1" "$by1" \
      "$out/clip-$name/$name.shp" "$out/src-$name/$name.shp" >"$out/$name.ogr" 2>&1; then
    echo "FAIL $name: ogr2ogr: $(head -3 "$out/$name.ogr")"; failed=1; continue
  fi
  read -r te_xmin te_ymin te_xmax te_ymax < <(awk -v a="$bx0" -v d="$by1" -v u="$uom" \
      -v w="$width" -v h="$height" -v m="$margin" 'BEGIN {
    printf "%.17g %.17g %.17g %.17g\n", a - m / u, d - (h + m) / u, a + (w + m) / u, d + m / u }')
  if ! gdal_rasterize -q -burn 255 -init 0 -ot Byte -of GTiff \
      -te "$te_xmin" "$te_ymin" "$te_xmax" "$te_ymax" -ts $((width + 2 * margin)) $((height + 2 * margin)) \
      -l "$name" "$out/clip-$name/$name.shp" "$out/$name.tif" >"$out/$name.gdal" 2>&1; then
    echo "FAIL $name: gdal_rasterize: $(head -3 "$out/$name.gdal")"; failed=1; continue
  fi
  full=$(stat -c %s "$out/$name.svg")
  if compare compare "$kind" "$out/$name.png" "$out/$name.tif" --ours-offset "$margin" \
      --require-ink >"$out/$name.cmp"; then
    echo "ok   $name ${width}x$height, $full bytes: $(tr '\n' ' ' <"$out/$name.cmp")"
  else
    echo "FAIL $name ${width}x$height: $(tr '\n' ' ' <"$out/$name.cmp")"; failed=1
  fi
done
exit $failed
