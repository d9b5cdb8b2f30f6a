#!/usr/bin/env bash
# GDAL as the oracle of what every real fixture should look like: each file is
# converted at a scale that makes the map about 600 pixels across, rendered
# with librsvg, and compared with gdal_rasterize's rasterisation of the same
# file on the same pixel grid (raster_compare.py says how). Polygons are
# filled, lines and points stroked.
#
# Our pixel (0, 0) is the world point (Xmin, Ymax), one pixel is 1/uom world
# units, and pixel coordinates are truncated toward zero. GDAL's grid is
# that grid with a margin of 2 pixels on every side, so that a shape on the
# right or bottom edge of the box (pixel W or H, just outside our canvas)
# still has its reference pixel.
. "$(dirname "$0")/common.sh"
needs gdal_rasterize rsvg-convert
needs_python numpy PIL
compare() { "$python" "$here/raster_compare.py" "$@"; }
scratch oracle
margin=2

# Checks one file and prints one line: ok or FAIL, with the figures.
check() {
  local shp=$1 name
  name=$(basename "$shp" .shp)
  read -r type xmin ymin xmax ymax < <(compare header "$shp")
  uom=$(awk -v a="$xmin" -v b="$ymin" -v c="$xmax" -v d="$ymax" 'BEGIN {
    dx = c - a; dy = d - b; m = dx > dy ? dx : dy
    printf "%.17g", (m > 0 ? 600 / m : 1) }')
  fill=()
  kind=stroke
  case $type in
    5 | 15 | 25) kind=fill; fill=(-fillcolor=black) ;;
  esac

  svg="$out/$name.svg"
  # No margin: our pixel (0, 0) stays the world point (Xmin, Ymax).
  if ! "$quillmap" -shp="$shp" -svg="$svg" -uom="$uom" -margin=0 "${fill[@]}" >"$out/$name.out" 2>"$out/$name.err"; then
    echo "FAIL $name: conversion: $(cat "$out/$name.out" "$out/$name.err")"; return 1
  fi
  if ! rsvg-convert "$svg" -o "$out/$name.png" 2>"$out/$name.rsvg" || [ -s "$out/$name.rsvg" ]; then
    echo "FAIL $name: librsvg: $(head -3 "$out/$name.rsvg")"; return 1
  fi
  elements=$(grep -c -e '<path' -e '<circle' "$svg")

  # Multipatch records are not drawn: the document holds no shape and
  # renders blank (GDAL would draw the patches as polygons).
  if [ "$type" = 31 ]; then
    if [ "$elements" = 0 ] && compare blank "$out/$name.png" >"$out/$name.cmp"; then
      echo "ok   $name (multipatch): no element, blank rendering"
    else
      echo "FAIL $name (multipatch): $elements elements, $(cat "$out/$name.cmp")"; return 1
    fi
    return 0
  fi

  read -r width height < <(sed -n 's/^<svg width="\([0-9-]*\)" height="\([0-9-]*\)".*/\1 \2/p' "$svg")
  if [ -z "${width:-}" ] || [ "$width" -lt 1 ] || [ "$height" -lt 1 ]; then
    echo "FAIL $name: no pixel size in the svg start tag"; return 1
  fi
  read -r te_xmin te_ymin te_xmax te_ymax < <(awk -v a="$xmin" -v d="$ymax" -v u="$uom" \
      -v w="$width" -v h="$height" -v m="$margin" 'BEGIN {
    printf "%.17g %.17g %.17g %.17g\n", a - m / u, d - (h + m) / u, a + (w + m) / u, d + m / u }')
  # OGR takes the record count from the attribute table when there is one,
  # and some writers leave it empty; the geometry is all that is compared,
  # so GDAL gets the main file and its index alone.
  mkdir "$out/gdal-$name"
  cp "$shp" "${shp%.*}.shx" "$out/gdal-$name/"
  if ! gdal_rasterize -q -burn 255 -init 0 -ot Byte -of GTiff \
      -te "$te_xmin" "$te_ymin" "$te_xmax" "$te_ymax" \
      -ts $((width + 2 * margin)) $((height + 2 * margin)) \
      -l "$name" "$out/gdal-$name/$name.shp" "$out/$name.tif" >"$out/$name.gdal" 2>&1; then
    echo "FAIL $name: gdal_rasterize: $(head -3 "$out/$name.gdal")"; return 1
  fi

  # A file without records draws nothing, in either rendering.
  expect=(--require-ink)
  what=""
  if [ "$(stat -c %s "$shp")" = 100 ]; then
    expect=(--require-blank)
    what=" (no records)"
    [ "$elements" = 0 ] || { echo "FAIL $name: $elements elements from a file without records"; return 1; }
  fi
  if compare compare "$kind" "$out/$name.png" "$out/$name.tif" --ours-offset "$margin" \
      "${expect[@]}" >"$out/$name.cmp"; then
    echo "ok   $name$what ${width}x$height uom $uom: $(tr '\n' ' ' <"$out/$name.cmp")"
  else
    echo "FAIL $name$what ${width}x$height uom $uom: $(tr '\n' ' ' <"$out/$name.cmp")"; return 1
  fi
}

# The files are checked side by side and reported in order.
parallel=$(nproc 2>/dev/null || echo 2)
names=()
for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  (check "$shp" >"$out/$name.result" 2>&1; echo $? >"$out/$name.status") &
done
wait
[ ${#names[@]} -gt 0 ] || { echo "FAIL no real shapefile under $data/real"; exit 1; }
for name in "${names[@]}"; do
  cat "$out/$name.result"
  [ "$(cat "$out/$name.status" 2>/dev/null)" = 0 ] || failed=1
done
exit $failed
