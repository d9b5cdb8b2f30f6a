#!/usr/bin/env bash
# A few real fixtures as a browser shows them: each document, converted about
# 600 pixels across, is opened in headless Chromium and its screenshot must
# hold ink and match librsvg's rendering of the same document within the
# tolerance of the GDAL oracle (raster_compare.py).
. "$(dirname "$0")/common.sh"
# shellcheck source=chromium.sh
. "$here/chromium.sh"
needs "$chromium" rsvg-convert
needs_python numpy PIL
compare() { "$python" "$here/raster_compare.py" "$@"; }
scratch browser

# name kind [options]: polygons are filled, lines and points stroked.
files=(
  "spdata_world fill -fillcolor=black"
  "sf_nc fill -fillcolor=black"
  "maptools_fylk_val stroke"
  "gpd_ne_cities stroke"
)
for entry in "${files[@]}"; do
  read -r name kind options <<<"$entry"
  shp="$data/real/$name/$name.shp"
  [ -f "$shp" ] || { echo "FAIL $name: $shp is missing"; failed=1; continue; }
  svg="$out/$name.svg"
  # shellcheck disable=SC2086
  if ! "$quillmap" -shp="$shp" -svg="$svg" -width=600 $options >"$out/$name.out" 2>&1; then
    echo "FAIL $name: conversion: $(cat "$out/$name.out")"; failed=1; continue
  fi
  read -r width height < <(sed -n 's/^<svg width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' "$svg")
  if [ -z "${width:-}" ]; then
    echo "FAIL $name: no pixel size in the svg start tag"; failed=1; continue
  fi
  if ! rsvg-convert "$svg" -o "$out/$name.rsvg.png" 2>"$out/$name.rsvg"; then
    echo "FAIL $name: librsvg: $(head -3 "$out/$name.rsvg")"; failed=1; continue
  fi

  mkdir "$out/$name"
  if ! chromium_screenshot "$svg" "$out/$name.chromium.png" "$width" "$height" "$out/$name"; then
    echo "FAIL $name: no screenshot: $(tail -3 "$out/$name/chromium")"; failed=1; continue
  fi
  # The screenshot is dark ink on the page's white; librsvg's ink is its alpha.
  if compare compare "$kind" "$out/$name.chromium.png" "$out/$name.rsvg.png" --ours-dark --ref-png \
      --require-ink >"$out/$name.cmp"; then
    echo "ok   $name ${width}x$height: $(tr '\n' ' ' <"$out/$name.cmp")"
  else
    echo "FAIL $name ${width}x$height: $(tr '\n' ' ' <"$out/$name.cmp")"; failed=1
  fi
done
exit $failed
