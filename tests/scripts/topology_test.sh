#!/usr/bin/env bash
# -topology=1 on real maps of neighbours (North Carolina's counties, the
# world's countries): rendered by librsvg at 1600 px without
# anti-aliasing, the plain conversion shows background between counties
# and countries that share a border, and -topology=1 none (seams.py); each
# shared border keeps the same pixel vertices, reversed, in both
# neighbours (shared_vertices.py), through a projection too; the bytes are
# the same on 1 and 7 threads; and a layer whose search cannot have its
# memory is refused with the size it needs.
. "$(dirname "$0")/common.sh"
needs rsvg-convert
needs_python numpy PIL
real=$data/real
needs_files "$real/sf_nc/sf_nc.shp" "$real/spdata_world/spdata_world.shp"
scratch topology

# seams SHP OPTIONS...: the seam pixels of the map drawn with OPTIONS.
seams() {
  local shp=$1
  shift
  local view=(-width=1600 -margin=5 -background=#00ff00 -quiet=1)
  "$quillmap" -shp="$shp" -svg="$out/fill.svg" "${view[@]}" "$@" -fillcolor=#000000 -strokecolor=none &&
    "$quillmap" -shp="$shp" -svg="$out/closed.svg" "${view[@]}" -fillcolor=#000000 -strokecolor=none -tolerance=0 &&
    "$quillmap" -shp="$shp" -svg="$out/borders.svg" "${view[@]}" -fillcolor=none -strokecolor=#000000 \
      -strokewidth=4 -tolerance=0 || { echo "conversion failed"; return; }
  local picture
  for picture in fill closed borders; do
    sed -i "0,/<svg /s//<svg shape-rendering='crispEdges' /" "$out/$picture.svg"
    rsvg-convert "$out/$picture.svg" -o "$out/$picture.png" || { echo "librsvg failed"; return; }
  done
  "$python" "$here/seams.py" "$out/fill.png" "$out/closed.png" "$out/borders.png"
}

for name in sf_nc spdata_world; do
  shp=$real/$name/$name.shp
  before=$(seams "$shp")
  after=$(seams "$shp" -topology=1)
  echo "$name: $before seam pixels, $after with -topology=1"
  [ "$before" -gt 100 ] 2>/dev/null || fail "$name: the plain map shows $before seam pixels, not the many expected"
  [ "$after" = 0 ] || fail "$name: -topology=1 leaves $after seam pixels"
  # Visvalingam's arcs too; the world's data has a border or two whose
  # vertices the neighbours do not share exactly.
  area=$(seams "$shp" -topology=1 -simplify=visvalingam)
  [ "$area" -le 1 ] 2>/dev/null || fail "$name: -topology=1 -simplify=visvalingam leaves $area seam pixels"

  for view in "" "-proj=equalearth" "-proj=orthographic:lon0=-40,lat0=30"; do
    # shellcheck disable=SC2086
    "$quillmap" -shp="$shp" -svg="$out/exact.svg" -width=1600 -quiet=1 $view -tolerance=0 &&
      "$quillmap" -shp="$shp" -svg="$out/plain.svg" -width=1600 -quiet=1 $view &&
      "$quillmap" -shp="$shp" -svg="$out/topology.svg" -width=1600 -quiet=1 $view -topology=1 ||
      fail "$name [$view]: a conversion failed"
    read -r total alike differ < <("$python" "$here/shared_vertices.py" "$out/exact.svg" "$out/topology.svg")
    [ "$differ" = 0 ] || fail "$name [$view]: $differ of $total shared borders differ between neighbours"
    [ "$alike" -gt $((total * 8 / 10)) ] || fail "$name [$view]: only $alike of $total shared borders compared"
    read -r total alike differ < <("$python" "$here/shared_vertices.py" "$out/exact.svg" "$out/plain.svg")
    [ "$differ" -gt 0 ] || fail "$name [$view]: the plain map's borders all agree: the check finds nothing"
  done

  for view in "-proj=equalearth -precision=1" "-bbox=-85,30,-75,37 -simplify=visvalingam"; do
    # shellcheck disable=SC2086
    "$quillmap" -shp="$shp" -svg="$out/one.svg" -quiet=1 $view -topology=1 -threads=1 &&
      "$quillmap" -shp="$shp" -svg="$out/seven.svg" -quiet=1 $view -topology=1 -threads=7 ||
      fail "$name [$view]: a conversion failed"
    cmp -s "$out/one.svg" "$out/seven.svg" || fail "$name [$view]: 1 and 7 threads give different documents"
  done
done

# Two million vertices: the plain conversion fits in the address space
# given, the search's 69 MB do not. Wine needs more room than any limit
# that shows it.
[ "${QUILLMAP_SYSTEM:-}" = Windows ] && finish
needs prlimit
make_shapefile walks "$out/big" 1 2000000
limit=$((120 << 20))
(prlimit --as=$limit "$quillmap" -shp="$out/big.shp" -svg="$out/big.svg" -threads=1 -quiet=1 2>"$out/plain.err") 2>/dev/null
plain=$?
if grep -q "Sanitizer" "$out/plain.err"; then
  echo "note: the sanitizers cannot run under an address space limit; the memory case is left out"
  finish
fi
[ "$plain" = 0 ] || fail "the plain conversion does not fit in $limit bytes"
prlimit --as=$limit "$quillmap" -shp="$out/big.shp" -svg="$out/big.svg" -threads=1 -topology=1 \
  >"$out/refused.out" 2>"$out/refused.err"
status=$?
[ "$status" = 1 ] || fail "a search that cannot have its memory ends with status $status, not 1"
grep -q "^quillmap: -topology=1 needs [0-9]* MB for the layer's [0-9]* vertices (36 bytes a vertex), which cannot be had$" \
  "$out/refused.err" || fail "the refusal says: $(cat "$out/refused.err")"
finish
