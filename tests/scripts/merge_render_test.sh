#!/usr/bin/env bash
# -merge=1 changes how the paths are written, not what they draw: librsvg
# renders each map merged and not, with crisp edges, and every pixel of the
# merged map, and every inked one of the other, has its colour at most a
# pixel away in the other map (edges may fall a pixel apart). librsvg
# leaves a pixel blank that each of two neighbours covers less than half
# of; merged, one path covers it: such seams are filled with a colour
# beside them. Merged, every fill of a style is painted before its
# strokes, which a later record's fill no longer covers: where polygons
# have strokes, the strokes of neighbours simplified apart differ by more,
# so those maps are compared by their fills. Classes, colours from
# the table, holes, lines, a projection with decimals and a second layer
# of circles over merged polygons.
. "$(dirname "$0")/common.sh"
needs rsvg-convert
needs_python numpy PIL
scratch merge-render

real="$data/real"
nc="$real/sf_nc/sf_nc.shp"
world="$real/spdata_world/spdata_world.shp"
holes="$real/pysal_polygon_holes/pysal_polygon_holes.shp"
lines="$real/qgis_lines_z/qgis_lines_z.shp"
cities="$real/gpd_ne_cities/gpd_ne_cities.shp"
needs_files "$nc" "$world" "$holes" "$lines" "$cities"
echo '*{shape-rendering:crispEdges}' >"$out/crisp.css"

cases=(
  "nc-classes|-shp=$nc -fillby=BIR74 -strokecolor=#ffffff -width=800"
  "nc-fillfield|-shp=$nc -fillfield=NAME -fillby=SID74 -width=600"
  "world-plain|-shp=$world -fillcolor=#88aa44 -strokecolor=none -width=1200"
  "world-albers|-shp=$world -fillby=continent -strokecolor=none -proj=albers -precision=1 -width=900"
  "holes|-shp=$holes -fillcolor=#446688 -strokecolor=none -width=200"
  "lines|-shp=$lines -strokecolor=#aa2200 -strokewidth=3 -width=700"
  "layers|-width=900 -layer=world -shp=$world -fillby=lifeExp -strokecolor=none -layer=cities -shp=$cities -radius=2 -fillcolor=red"
)
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a options <<<"${entry#*|}"
  for merge in 0 1; do
    svg="$out/$name.$merge.svg"
    "$quillmap" -svg="$svg" "-css=$out/crisp.css" -merge="$merge" "${options[@]}" >"$out/$name.out" 2>&1 ||
      { fail "$name -merge=$merge: $(cat "$out/$name.out")"; continue 2; }
    rsvg-convert "$svg" -o "$out/$name.$merge.png" 2>"$out/$name.rsvg" ||
      { fail "$name -merge=$merge: librsvg: $(head -3 "$out/$name.rsvg")"; continue 2; }
  done
  paths=$(grep -o '<path' "$out/$name.1.svg" | wc -l)
  each=$(grep -o '<path' "$out/$name.0.svg" | wc -l)
  if [ "$name" != layers ] && [ "$paths" -gt "$each" ]; then
    fail "$name: $paths paths merged, $each not"
  elif result=$("$python" "$here/raster_compare.py" shifted "$out/$name.1.png" "$out/$name.0.png"); then
    echo "ok   $name: $paths paths for $each: $result"
  else
    fail "$name: $result"
  fi
done
finish
