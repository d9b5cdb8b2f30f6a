#!/bin/bash
# The whole-program benchmark: quillmap against a floor program (map, turn
# every vertex into pixels, write every step as text), mapshaper with its
# fastest comparable setting and GDAL with SpatiaLite's AsSVG, on synthetic
# files and the Natural Earth states. Prints, per file, the median wall time
# of several runs, the ratios and the peak memory.
#
# Then the thread curve: quillmap at 1, 2, 4, 8 threads and all cores
# (its default) against the floor, on the synthetic files at 800 and 4000
# pixels; then what the attribute and thematic options cost
# (option_costs.sh).
#
#   bench/run_benchmarks.sh [--runs N] [--width W] [--no-2gb] [--no-states]
#                           [--no-curve] [--no-options] [--keep] [--work DIR]
#
# Needs cmake, a C++20 compiler, /usr/bin/python3 with numpy, GNU time
# (Debian: time), GDAL (gdal-bin, whose SQLite dialect has SpatiaLite on
# Debian) and npm; the states need apt-get download (qgis-common). Set
# MAPSHAPER to a mapshaper program to skip its install, QUILLMAP to a built
# quillmap to skip the build.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
runs=5
width=4000
big=1
states=1
curve=1
options=1
keep=0
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --width) width=$2; shift ;;
    --no-2gb) big=0 ;;
    --no-states) states=0 ;;
    --no-curve) curve=0 ;;
    --no-options) options=0 ;;
    --keep) keep=1 ;;
    --work) work=$2; shift ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

python=/usr/bin/python3
mapshaper_cap_mb=${MAPSHAPER_CAP_MB:-8000}
for tool in cmake c++ ogr2ogr npm "$python" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

if [ -z "$work" ]; then work=$(mktemp -d "${TMPDIR:-/tmp}/quillmap-bench.XXXXXX"); fi
mkdir -p "$work"/data "$work"/out
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT
log() { echo "[$(date +%T)] $*" >&2; }

# The programs.
if [ -z "${QUILLMAP:-}" ]; then
  log "building quillmap (Release)"
  cmake -S "$repo" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DQUILLMAP_TESTS=OFF >/dev/null
  cmake --build "$work/build" -j"$(nproc)" --target quillmap >/dev/null
  QUILLMAP=$work/build/quillmap
fi
log "building the floor program"
c++ -std=c++20 -O2 -o "$work/floor" "$here/floor.cpp"
floor=$work/floor
if [ -z "${MAPSHAPER:-}" ]; then
  log "installing mapshaper from the npm registry"
  npm install mapshaper --prefix "$work/npm" --no-audit --no-fund --loglevel=error >/dev/null
  MAPSHAPER=$work/npm/node_modules/.bin/mapshaper
fi
mapshaper_version=$("$MAPSHAPER" -v 2>&1 | tail -1)

# The data.
data=$work/data
make_data() {  # name kind records [vertices]
  if [ ! -e "$data/$1.shp" ]; then
    log "making $1"
    "$python" "$here/make_data.py" "$2" "$data/$1" "$3" "${4:-50}"
  fi
}
make_data points points 3500000        # 98 MB
make_data lines lines 200000 50        # 171 MB
make_data polygons polygons 100000 100  # 166 MB
files="points lines polygons"
if [ "$states" = 1 ] && [ ! -e "$data/states.shp" ]; then
  log "making the Natural Earth states from qgis-common"
  if (cd "$work" && apt-get download qgis-common >/dev/null 2>&1 &&
      dpkg-deb -x qgis-common_*.deb qgis); then
    gpkg=$work/qgis/usr/share/qgis/resources/data/world_map.gpkg
    ogr2ogr -f "ESRI Shapefile" -lco ENCODING=UTF-8 "$data/states.shp" "$gpkg" states_provinces
    ogr2ogr -f "ESRI Shapefile" -lco ENCODING=UTF-8 "$data/states_l.shp" "$gpkg" states_provinces \
      -nlt MULTILINESTRING
  else
    log "apt-get download qgis-common failed: no states"
    states=0
  fi
fi
if [ "$states" = 1 ]; then files="$files states states_l"; fi
if [ "$big" = 1 ]; then
  make_data lines_2gb lines 2500000 50  # 2.14 GB
  files="$files lines_2gb"
fi

# The view: `width` pixels across the header's box; 0.8 pixel in world units.
header_box() {
  "$python" -c 'import struct, sys
b = struct.unpack("<4d", open(sys.argv[1], "rb").read(100)[36:68])
print(b[0], b[3], (b[2] - b[0]) / float(sys.argv[2]))' "$1" "$width"
}

# One timed run: prints "seconds max_rss_kb"; the output is removed after.
timed() {  # out-file command...
  local out=$1 start end status
  shift
  start=$(date +%s%N)
  status=0
  /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || status=$?
  end=$(date +%s%N)
  rm -f "$out"
  if [ "$status" != 0 ]; then
    log "  $(basename "$1") failed (status $status): $(tail -1 "$work/stderr.txt")"
    echo "failed $(tail -1 "$work/time.txt")"
    return
  fi
  echo "$(( (end - start) / 1000000 )) $(tail -1 "$work/time.txt")"
}

# The median of N runs: prints "median_ms max_rss_kb" or "failed".
measure() {  # runs out-file command...
  local n=$1 times="" rss=0 result
  shift
  for _ in $(seq "$n"); do
    result=$(timed "$@")
    if [ "${result%% *}" = failed ]; then echo failed; return; fi
    times="$times ${result%% *}"
    rss=$(( rss > ${result##* } ? rss : ${result##* } ))
  done
  echo "$(echo $times | tr ' ' '\n' | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}') $rss"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo
echo "quillmap benchmark: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), width $width px, median of $runs runs"
echo "mapshaper $mapshaper_version: -i IN no-topology -simplify dp interval=<0.8 px> planar no-repair -o OUT.svg width=$width margin=0"
echo "gdal $(ogrinfo --version | cut -d, -f1 | cut -d' ' -f2): ogr2ogr -f CSV OUT IN -dialect SQLite -sql \"SELECT AsSVG(Simplify(ScaleCoords(ShiftCoords(geometry, -x0, -y0), 1/s, 1/s), 0.8), 1, 0) FROM layer\""
echo
printf '%-10s %8s | %9s %9s %9s %9s | %7s %7s %7s | %9s %9s %9s\n' \
  file "MB in" quillmap floor mapshaper gdal q/floor m/q g/q "q RSS MB" "q anon" "m RSS MB"
out=$work/out
for name in $files; do
  shp=$data/$name.shp
  size_mb=$(( $(stat -c %s "$shp") / 1000000 ))
  cat "$data/$name".* >/dev/null  # in the page cache for every tool alike
  read -r x0 y0 scale < <(header_box "$shp")
  interval=$(awk -v s="$scale" 'BEGIN { printf "%.10g", 0.8 * s }')
  inverse=$(awk -v s="$scale" 'BEGIN { printf "%.17g", 1 / s }')
  peer_runs=$runs
  if [ "$size_mb" -gt 1000 ]; then peer_runs=1; fi
  log "$name: quillmap"
  q=$(measure "$runs" "$out/q.svg" "$QUILLMAP" -shp="$shp" -svg="$out/q.svg" -width="$width")
  anon=$("$python" "$here/peak_rss.py" "$QUILLMAP" -shp="$shp" -svg="$out/q.svg" -width="$width")
  rm -f "$out/q.svg"
  log "$name: floor"
  f=$(measure "$runs" "$out/f.txt" "$floor" "$shp" "$out/f.txt" "$width")
  log "$name: mapshaper"
  simplify=(-simplify dp interval="$interval" planar no-repair)
  case "$name" in points) simplify=() ;; esac
  # On a large file mapshaper takes memory in proportion: it is stopped at a
  # cap rather than let it take the machine's.
  cap=()
  if [ "$size_mb" -gt 1000 ]; then cap=("$python" "$here/peak_rss.py" --limit-mb "$mapshaper_cap_mb"); fi
  m=$(measure "$peer_runs" "$out/m.svg" "${cap[@]}" "$MAPSHAPER" -i "$shp" no-topology "${simplify[@]}" \
      -o "$out/m.svg" width="$width" margin=0)
  log "$name: gdal"
  geometry="ScaleCoords(ShiftCoords(geometry, $(awk -v v="$x0" 'BEGIN{printf "%.17g", -v}'), $(awk -v v="$y0" 'BEGIN{printf "%.17g", -v}')), $inverse, $inverse)"
  case "$name" in points) ;; *) geometry="Simplify($geometry, 0.8)" ;; esac
  g=$(measure "$peer_runs" "$out/g.csv" ogr2ogr -f CSV "$out/g.csv" "$shp" -dialect SQLite \
      -sql "SELECT AsSVG($geometry, 1, 0) AS d FROM \"$name\"")
  qt=${q%% *}; ft=${f%% *}; mt=${m%% *}; gt=${g%% *}
  num() { case "$1" in failed) echo "" ;; *) echo "$1" ;; esac; }
  show() { case "$1" in failed) echo failed ;; *) awk -v t="$1" 'BEGIN { printf "%.3f", t / 1000 }' ;; esac; }
  anon_kb=$(echo "$anon" | sed 's/.*anon_kb=\([0-9]*\).*/\1/')
  printf '%-10s %8s | %9s %9s %9s %9s | %7s %7s %7s | %9s %9s %9s\n' "$name" "$size_mb" \
    "$(show "$qt")" "$(show "$ft")" "$(show "$mt")" "$(show "$gt")" \
    "$(ratio "$(num "$qt")" "$(num "$ft")")" "$(ratio "$(num "$mt")" "$(num "$qt")")" \
    "$(ratio "$(num "$gt")" "$(num "$qt")")" \
    "$(mb "${q##* }")" "$(mb "$anon_kb")" "$( [ "$mt" = failed ] && echo - || mb "${m##* }")"
done
echo
echo "times in seconds; q/floor, m/q, g/q are ratios of the medians; RSS is the peak resident set"
echo "(GNU time), which counts the mapped input; 'q anon' is quillmap's peak anonymous memory."
echo "quillmap ran with its default threads: $(nproc) cores here, at most 16."

if [ "$curve" = 1 ]; then
  echo
  echo "thread curve: quillmap / floor, medians of $runs runs, load $(cut -d' ' -f1-3 /proc/loadavg)"
  counts="1 2 4 8 all"
  printf '%-10s %6s | %8s |' file width "floor s"
  for t in $counts; do printf ' %7s' "t=$t"; done
  printf ' | %9s\n' "RSS MB"
  for name in points lines polygons; do
    shp=$data/$name.shp
    cat "$data/$name".* >/dev/null
    for w in 800 4000; do
      log "curve: $name at $w"
      f=$(measure "$runs" "$out/f.txt" "$floor" "$shp" "$out/f.txt" "$w")
      printf '%-10s %6s | %8s |' "$name" "$w" "$(awk -v t="${f%% *}" 'BEGIN { printf "%.3f", t / 1000 }')"
      rss=0
      for t in $counts; do
        option=-threads=$t
        [ "$t" = all ] && option=
        q=$(measure "$runs" "$out/q.svg" "$QUILLMAP" -shp="$shp" -svg="$out/q.svg" -width="$w" $option)
        if [ "${q%% *}" = failed ]; then printf ' %7s' failed; continue; fi
        printf ' %7s' "$(ratio "${q%% *}" "${f%% *}")"
        rss=$(( rss > ${q##* } ? rss : ${q##* } ))
      done
      printf ' | %9s\n' "$(mb "$rss")"
    done
  done
  echo "t=N is -threads=N, t=all the default; RSS is the largest peak of the row."
fi

if [ "$options" = 1 ]; then
  echo
  bash "$here/option_costs.sh" "$QUILLMAP" "$data" "$runs"
fi
