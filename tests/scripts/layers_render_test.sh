#!/usr/bin/env bash
# A map of two layers as librsvg and headless Chromium draw it: spdata_world
# filled by lifeExp with gpd_ne_cities as circles on top must equal, pixel for
# pixel, each file converted alone into the same view, rendered on a
# transparent background and composited, the cities over the countries.
# The layered document frames the union of the files' boxes; the single ones
# are given that union as their -bbox, and all three the same -margin.
# Anti-aliased edges, drawn on the countries or composited afterwards, round
# differently in the last bit, so the stylesheet turns it off: every pixel is
# then wholly covered or not, and the comparison is exact.
. "$(dirname "$0")/common.sh"
# shellcheck source=chromium.sh
. "$here/chromium.sh"
needs "$chromium" rsvg-convert
needs_python numpy PIL
raster() { "$python" "$here/raster_compare.py" "$@"; }
scratch layers-render

world="$data/real/spdata_world/spdata_world"
cities="$data/real/gpd_ne_cities/gpd_ne_cities"
needs_files "$world.shp" "$cities.shp"
echo '*{shape-rendering:crispEdges}' >"$out/crisp.css"
document=(-width=800 -margin=4 "-css=$out/crisp.css")
countries=(-shp="$world" -fillby=lifeExp -strokecolor=#ffffff -strokewidth=0.5)
dots=(-shp="$cities" -radius=2 -fillcolor=red -strokecolor=#000000)

# The union of the two header boxes, each "xmin ymin xmax ymax".
read -r _ a1 b1 c1 d1 < <(raster header "$world.shp")
read -r _ a2 b2 c2 d2 < <(raster header "$cities.shp")
bbox=$(awk -v a1="$a1" -v b1="$b1" -v c1="$c1" -v d1="$d1" -v a2="$a2" -v b2="$b2" -v c2="$c2" -v d2="$d2" \
  'function min(x, y) { return x < y ? x : y } function max(x, y) { return x > y ? x : y }
   BEGIN { printf "%.17g,%.17g,%.17g,%.17g", min(a1, a2), min(b1, b2), max(c1, c2), max(d1, d2) }')

convert() {
  local name=$1; shift
  "$quillmap" -svg="$out/$name.svg" "$@" >"$out/$name.out" 2>&1 ||
    { echo "FAIL $name: conversion: $(cat "$out/$name.out")"; exit 1; }
}
convert layered "${document[@]}" -layer=countries "${countries[@]}" -layer=cities "${dots[@]}"
convert countries "${document[@]}" -bbox="$bbox" "${countries[@]}"
convert cities "${document[@]}" -bbox="$bbox" "${dots[@]}"

# One view: the same pixel size and the same world point at pixel (0, 0).
view() {
  local svg="$out/$1.svg" size origin
  size=$(sed -n 's/^<svg width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' "$svg")
  origin=$(sed -n "s/^<origin x='\([^']*\)' y='\([^']*\)'.*/\1 \2/p" "$svg")
  echo "${size:-no size} at ${origin:-no origin}"
}
frame=$(view layered)
for name in countries cities; do
  [ "$(view "$name")" = "$frame" ] || fail "the view of $name alone, $(view "$name"), is not the layers' $frame"
done
[ "$failed" = 0 ] || finish
read -r width height _ <<<"$frame"
chromium_flags=(--default-background-color=00000000)

for name in layered countries cities; do
  rsvg-convert "$out/$name.svg" -o "$out/$name.rsvg.png" 2>"$out/$name.rsvg" ||
    fail "librsvg $name: $(head -3 "$out/$name.rsvg")"
  mkdir "$out/$name"
  chromium_screenshot "$out/$name.svg" "$out/$name.chromium.png" "$width" "$height" "$out/$name" ||
    fail "no screenshot of $name: $(tail -3 "$out/$name/chromium")"
done
[ "$failed" = 0 ] || finish

for renderer in rsvg chromium; do
  if raster composite "$out/countries.$renderer.png" "$out/cities.$renderer.png" "$out/layered.$renderer.png" \
      >"$out/$renderer.cmp"; then
    echo "ok   $renderer $frame: $(tr '\n' ' ' <"$out/$renderer.cmp")"
  else
    fail "$renderer $frame: the layers differ from the files composited: $(tr '\n' ' ' <"$out/$renderer.cmp")"
  fi
done
finish
