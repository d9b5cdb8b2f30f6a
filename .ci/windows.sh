#!/usr/bin/env bash
# The Windows program: cross-builds it with mingw-w64 (32-bit, static), runs
# the unit tests and the script tests under wine without a display, and
# checks that quillmap.exe writes the same bytes as the native program for
# every real fixture and for maps of layers.
#   .ci/windows.sh [native-quillmap]
# Without an argument the native program is built in build-native, without
# PROJ as the Windows program is; a native program given that has PROJ is
# passed over for that one.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 4 ] || jobs=4
native=${1:-}

bash .ci/install.sh windows
[ -n "$native" ] || bash .ci/install.sh build

# Nothing from the caller's environment reaches wine: one locale, no
# display, no wine settings but ours.
unset DISPLAY WAYLAND_DISPLAY WINEDLLOVERRIDES WINEDLLPATH WINELOADER WINESERVER LANGUAGE LC_ALL
while read -r name; do unset "$name"; done < <(compgen -e | grep '^LC_' || true)
export LANG=C.UTF-8

# A prefix of our own. The server is started first and kept running, and the
# prefix is created before anything runs in it: otherwise every program
# waits for wine's services, which also hold on to ctest's output pipe.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quillmap-wine-XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEARCH=win32
compare=$(mktemp -d "${TMPDIR:-/tmp}/quillmap-compare-XXXXXX")
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$compare"
}
trap cleanup EXIT
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1

echo "== the Windows program and its tests (mingw-w64, wine)"
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
cmake --build build-win32 -j"$jobs"
ctest --test-dir build-win32 --output-on-failure --no-tests=error -j"$jobs"
bash tests/list_skipped.sh build-win32

if [ -n "$native" ] && ldd "$native" 2>/dev/null | grep -q libproj; then native=""; fi
if [ -z "$native" ]; then
  echo "== the native program"
  cmake -S . -B build-native -DQUILLMAP_TESTS=OFF -DQUILLMAP_WITH_PROJ=OFF
  cmake --build build-native -j"$jobs" --target quillmap
  native=build-native/quillmap
fi

echo "== the same documents from both programs"
exe=build-win32/quillmap.exe
failed=0
count=0
# Both programs with the options after LABEL: the same exit status and
# bytes; $status is the native program's.
same() {
  local label=$1 a b
  shift
  "$native" -svg="$compare/native.svg" "$@" >/dev/null 2>&1 && a=0 || a=$?
  wine "$exe" -svg="$compare/windows.svg" "$@" >/dev/null 2>&1 </dev/null && b=0 || b=$?
  status=$a
  count=$((count + 1))
  if [ "$a" != "$b" ]; then
    echo "FAIL $label: exit status $b, natively $a"; failed=1
  elif [ -e "$compare/native.svg" ] || [ -e "$compare/windows.svg" ]; then
    cmp "$compare/native.svg" "$compare/windows.svg" || {
      echo "FAIL $label: the documents differ"; failed=1; }
  fi
  rm -f "$compare/native.svg" "$compare/windows.svg"
}
shps=(tests/data/real/*/*.shp)
set -f  # the options are split into words, and "*" stays a word
for shp in "${shps[@]}"; do
  name=$(basename "$shp" .shp)
  # Thematic maps where the table has the fields: classes, sizes, legends.
  theme=()
  case $name in
    sf_nc) theme=("-fillby=BIR74 -breaks=natural -legend=1 -width=600" "-fillby=NAME -legend=1 -proj=albers") ;;
    spdata_world) theme=("-fillby=gdpPercap -breaks=quantile -classes=7 -palette=RdYlBu -legend=1") ;;
    conv_sf_test3_towns) theme=("-radiusfield=Peoples -legend=1 -width=800") ;;
  esac
  # The projections run on the program's own elementary functions, not the
  # C library's, which differ in the last bits between glibc and msvcrt.
  for options in "" "-width=600" "-uom=0.37 -strokewidth=2 -strokecolor=red -fillcolor=#80ff80" \
      "-proj=albers -width=1000" "-proj=lambert -precision=3 -width=1000" \
      "-proj=equalearth:lon0=150 -width=1000 -precision=2" "-proj=mercator -width=1000" \
      "-proj=orthographic:lon0=-30,lat0=35 -width=1000 -precision=1" "-proj=equirect -precision=0" \
      "-radius=2.5 -width=600" \
      "-proj=equalearth:lon0=150 -sphere=1 -graticule=15,10 -precision=2 -width=1000" \
      "-proj=orthographic:lon0=-30,lat0=35 -sphere=#abc -graticule=10 -width=700 -precision=1" \
      "-datafields=*" "-datafields=* -encoding=CP1252 -width=300 -proj=mercator" "${theme[@]}" \
      "-width=600 -threads=7" "-proj=mercator -width=1000 -precision=1 -threads=7" \
      "-datafields=* -threads=7" \
      "-width=300 -height=300 -margin=7 -background=#eee -responsive=1" "-width=500 -height=200 -stretch=1" \
      "-topology=1 -width=1600 -threads=7" "-topology=1 -simplify=visvalingam -proj=equalearth -precision=1 -width=1000" \
      "-tolerance=0 -simplify=visvalingam -width=1000"; do
    # shellcheck disable=SC2086  # the options are separate words
    same "$name $options" -shp="$shp" $options
  done
done
# Maps of layers: one view, the class rules scoped to each layer, legends
# stacked, ids told apart across layers, a layer default, a name repeated,
# labels placed over the layers.
world=tests/data/real/spdata_world/spdata_world
cities=tests/data/real/gpd_ne_cities/gpd_ne_cities
nc=tests/data/real/sf_nc/sf_nc
# Each case is the exit status it must have and the options.
for entry in \
    "0 -width=800 -layer=countries -shp=$world -fillby=lifeExp -strokecolor=#ffffff -strokewidth=0.5 -layer=cities -shp=$cities -radius=2 -fillcolor=red" \
    "0 -proj=equalearth:lon0=150 -width=1000 -precision=2 -legend=1 -threads=7 -layer=countries -shp=$world -fillby=gdpPercap -breaks=quantile -classes=7 -palette=RdYlBu -idfield=name_long -datafields=* -layer=cities -shp=$cities -idfield=name -titlefield=name -radius=3" \
    "0 -legend=1 -width=700 -strokewidth=0.5 -layer=world -shp=$world -fillby=continent -layer=nc -shp=$nc -fillby=BIR74 -breaks=natural -strokecolor=#ffffff -layer=cities -shp=$cities -radius=1.5 -datafields=name" \
    "0 -proj=equalearth -width=1000 -threads=7 -layer=countries -shp=$world -labelfield=name_long -labelsize=10 -layer=cities -shp=$cities -radius=2 -labelfield=name -labelsize=8" \
    "0 -width=800 -layer=nc -shp=$nc -labelfield=NAME -labelsize=8 -labelpriority=BIR74 -labelhalo=none -layer=lines -shp=tests/data/real/qgis_lines_z/qgis_lines_z -labelfield=fid -labelsize=6" \
    "2 -layer=twice -shp=$world -layer=twice -shp=$cities"; do
  read -r want options <<<"$entry"
  # shellcheck disable=SC2086
  same "layers $options" $options
  [ "$status" = "$want" ] || { echo "FAIL layers $options: exit status $status, not $want"; failed=1; }
done
set +f
# The layers' recipe, whose paths are relative to its own folder.
for side in native windows; do cp -r examples "$compare/$side"; done
"$native" "@$compare/native/world-cities.txt" >/dev/null 2>&1 && a=0 || a=$?
wine "$exe" "@$compare/windows/world-cities.txt" >/dev/null 2>&1 </dev/null && b=0 || b=$?
count=$((count + 1))
if [ "$a" != 0 ] || [ "$b" != 0 ]; then
  echo "FAIL the recipe examples/world-cities.txt: exit status $b, natively $a"; failed=1
else
  cmp "$compare/native/world-cities.svg" "$compare/windows/world-cities.svg" || {
    echo "FAIL the recipe examples/world-cities.txt: the documents differ"; failed=1; }
fi
# Zipped fixtures, deflated: the same documents from the archive, plain
# and gzipped (at two levels, on one thread and on several).
set -f
for shp in "${shps[@]}"; do
  name=$(basename "$shp" .shp)
  (cd "$(dirname "$shp")" && python3 -m zipfile -c "$compare/$name.zip" "$name".*)
  for options in "-width=600" "-datafields=* -threads=7" "-gzip=1 -width=600 -threads=1" \
      "-gzip=1 -datafields=* -gziplevel=1 -threads=7"; do
    # shellcheck disable=SC2086
    same "$name.zip $options" -shp="$compare/$name.zip" $options
  done
  rm -f "$compare/$name.zip"
done
set +f
[ "$failed" = 0 ] || exit 1
echo "== $count documents identical; the Windows stage passed"
