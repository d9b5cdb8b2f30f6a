#!/usr/bin/env bash
# Nothing is cut at the document's edges: each map is drawn at a scale with
# the default margin and again with a margin of 20 pixels, both rendered with
# librsvg. The wide margin leaves room for every stroke and circle, so the
# default picture must be the wide one with its extra border cut off, pixel
# for pixel, and that border must hold no ink.
. "$(dirname "$0")/common.sh"
needs rsvg-convert
needs_python numpy PIL
scratch edges

# FILE SCALE: polygons, lines and points, all touching the box's edges.
while read -r name uom; do
  shp="$data/real/$name/$name.shp"
  needs_files "$shp"
  for options in "" "-strokewidth=8" "-strokewidth=3 -fillcolor=#808080" "-strokewidth=0.5"; do
    # shellcheck disable=SC2086  # the options are separate words
    "$quillmap" -shp="$shp" -svg="$out/tight.svg" -uom="$uom" $options >/dev/null 2>&1 &&
      "$quillmap" -shp="$shp" -svg="$out/wide.svg" -uom="$uom" -margin=20 $options >/dev/null 2>&1 ||
      { echo "FAIL $name $options: conversion"; failed=1; continue; }
    rsvg-convert "$out/tight.svg" -o "$out/tight.png" && rsvg-convert "$out/wide.svg" -o "$out/wide.png" ||
      { echo "FAIL $name $options: librsvg"; failed=1; continue; }
    if "$python" - "$out/tight.png" "$out/wide.png" >"$out/result" <<'PY'
import sys
import numpy as np
from PIL import Image
tight = np.asarray(Image.open(sys.argv[1]).convert("RGBA"))[:, :, 3].astype(int)
wide = np.asarray(Image.open(sys.argv[2]).convert("RGBA"))[:, :, 3].astype(int)
d = (wide.shape[1] - tight.shape[1]) // 2
if d < 0 or wide.shape[0] - 2 * d != tight.shape[0] or wide.shape[1] - 2 * d != tight.shape[1]:
    sys.exit(f"sizes {tight.shape} and {wide.shape} do not differ by one border")
inner = wide[d:wide.shape[0] - d, d:wide.shape[1] - d]
border = int((wide > 0).sum() - (inner > 0).sum())
# Anti-aliasing may differ by a few levels; a cut stroke differs by far more.
differ = int((np.abs(inner - tight) > 16).sum())
print(f"margin {20 - d}: {border} ink pixels outside, {differ} pixels differ")
sys.exit(1 if border or differ else 0)
PY
    then
      echo "ok   $name $options: $(cat "$out/result")"
    else
      echo "FAIL $name $options: $(cat "$out/result")"; failed=1
    fi
  done
done <<'FILES'
sf_nc 40
pysal_polygon_holes 0.05
maptools_fylk_val 0.0006
gpd_ne_cities 1.5
qgis_multipoint 15
FILES
exit $failed
