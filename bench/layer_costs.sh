#!/bin/bash
# What layers cost: the 200,000 polylines, the 100,000 polygons and the 3.5
# million points as the three layers of one map against the same three files
# converted alone, whole processes, each round running the four one after
# the other. Prints the median of each, the sum of the three alone, the ratio
# of the map's median to that sum, and the median of the rounds' ratios.
#
#   bench/layer_costs.sh QUILLMAP DATA_DIR [RUNS]
#
# DATA_DIR holds lines, polygons and points as make_data.py writes them
# (bench/run_benchmarks.sh --keep --work DIR leaves them in DIR/data). Every
# run gets the same width; the map's view is the union of the three boxes,
# so a file whose box is smaller is drawn alone at a slightly larger scale.
# The last row gives every run the map's scale instead (-uom), which leaves
# only the origin different.
set -euo pipefail
quillmap=$1
data=$2
runs=${3:-11}
out=$(mktemp -d "${TMPDIR:-/tmp}/quillmap-layers.XXXXXX")
trap 'rm -rf "$out"' EXIT
files="lines polygons points"

# Microseconds of one run; the document is removed after.
once() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  rm -f "$out/q.svg"
  echo $(( (end - start) / 1000 ))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# The pixels per world unit of the map at WIDTH pixels: the union of the
# headers' boxes across, inside the margin that paths of width 1 need.
map_scale() {
  /usr/bin/python3 -c 'import struct, sys
boxes = [struct.unpack("<4d", open(p, "rb").read(100)[36:68]) for p in sys.argv[2:]]
across = max(b[2] for b in boxes) - min(b[0] for b in boxes)
print("%.17g" % ((float(sys.argv[1]) - 4) / across))' "$1" $(for f in $files; do echo "$data/$f.shp"; done)
}

# row LABEL OPTIONS...: the four runs in turn, RUNS rounds.
row() {
  local label=$1
  shift
  local -A times=()
  local ratios="" f t sum
  for _ in $(seq "$runs"); do
    sum=0
    for f in $files; do
      t=$(once "$quillmap" -shp="$data/$f" -svg="$out/q.svg" "$@")
      times[$f]="${times[$f]:-} $t"
      sum=$(( sum + t ))
    done
    local layers=()
    for f in $files; do layers+=(-layer="$f" -shp="$data/$f"); done
    t=$(once "$quillmap" -svg="$out/q.svg" "$@" "${layers[@]}")
    times[map]="${times[map]:-} $t"
    ratios="$ratios $(awk -v a="$t" -v b="$sum" 'BEGIN { printf "%.4f", a / b }')"
  done
  local m_lines m_polygons m_points m_map
  m_lines=$(echo "${times[lines]}" | median)
  m_polygons=$(echo "${times[polygons]}" | median)
  m_points=$(echo "${times[points]}" | median)
  m_map=$(echo "${times[map]}" | median)
  awk -v l="$m_lines" -v g="$m_polygons" -v p="$m_points" -v m="$m_map" -v r="$(echo "$ratios" | median)" \
    -v label="$label" 'BEGIN {
      s = l + g + p
      printf "%-28s %7.3f %8.3f %7.3f | %7.3f %7.3f | %5.3f %5.3f\n", label, l / 1e6, g / 1e6, p / 1e6,
        s / 1e6, m / 1e6, m / s, r }'
}

for f in $files; do cat "$data/$f".* >/dev/null; done  # in the page cache for every run alike
echo "layers: one map of three against the three alone, medians of $runs rounds in seconds, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %7s %8s %7s | %7s %7s | %5s %5s\n' options lines polygons points sum map ratio "r med"
row "-width=800" -width=800
row "-width=800 -threads=1" -width=800 -threads=1
row "-width=4000" -width=4000
scale=$(map_scale 800)
row "-uom (the map's at 800)" -uom="$scale"
echo "ratio: the map's median over the sum of the medians alone; r med: the median of the rounds' ratios"
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
