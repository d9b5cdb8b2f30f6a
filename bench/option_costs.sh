#!/bin/bash
# What the attribute and thematic options cost: quillmap with them over the
# same conversion without them, as the ratio of the medians of several runs,
# each pair of runs one after the other, on one thread and on all cores.
#
#   bench/option_costs.sh QUILLMAP DATA_DIR [RUNS]
#
# DATA_DIR holds lines, polygons and points as make_data.py writes them
# (bench/run_benchmarks.sh --keep --work DIR leaves them in DIR/data).
set -euo pipefail
quillmap=$1
data=$2
runs=${3:-5}
out=$(mktemp -d "${TMPDIR:-/tmp}/quillmap-options.XXXXXX")
trap 'rm -rf "$out"' EXIT

# Milliseconds of one run; the document is removed after.
once() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  rm -f "$out/q.svg"
  echo $(( (end - start) / 1000000 ))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# ratio FILE WIDTH THREADS OPTIONS...: with the options over without, runs in turn.
ratio() {
  local file=$1 width=$2 threads=$3 with="" without="" option=""
  shift 3
  [ "$threads" = all ] || option=-threads=$threads
  local base=("$quillmap" -shp="$data/$file" -svg="$out/q.svg" -width="$width" $option)
  for _ in $(seq "$runs"); do
    with="$with $(once "${base[@]}" "$@")"
    without="$without $(once "${base[@]}")"
  done
  awk -v a="$(echo "$with" | median)" -v b="$(echo "$without" | median)" \
    'BEGIN { printf "%.2f (%.3f s / %.3f s)", a / b, a / 1000, b / 1000 }'
}

echo "option costs: with / without, medians of $runs runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-9s %5s  %-34s | %-26s | %-26s\n' file width options "1 thread" "all cores"
row() {
  local file=$1 width=$2
  shift 2
  cat "$data/$file".* >/dev/null
  printf '%-9s %5s  %-34s | %-26s | %-26s\n' "$file" "$width" "$*" \
    "$(ratio "$file" "$width" 1 "$@")" "$(ratio "$file" "$width" all "$@")"
}
row lines 800 -idfield=id '-datafields=*'
# -where: one that keeps every record (the filter's own cost) and one that
# keeps a fifth of them (the view then fits the survey of what is kept).
row lines 800 "-where=value > -1e9 AND kind <> 'none'"
row lines 800 "-where=value > -1e9"
row lines 800 "-where=kind = 'road'"
row lines 4000 -idfield=id '-datafields=*'
row polygons 800 -fillby=value
row polygons 800 -fillby=value -breaks=natural
row points 800 -radiusfield=value

# A join of a 200,000-row CSV (ids 1 to 200,000, so half the rows find no
# polygon) with -fillby on a joined number column, over the same -fillby on
# the table's own field: the ratio of the medians, runs in turn.
if [ ! -e "$data/polygons_join.csv" ]; then
  awk 'BEGIN { print "id,joined"; for (i = 1; i <= 200000; i++) printf "%d,%.4f\n", i, (i * 7919 % 100003) / 7.0 }' \
    >"$data/polygons_join.csv"
fi
versus() {
  local threads=$1 option="" with="" without=""
  [ "$threads" = all ] || option=-threads=$threads
  local base=("$quillmap" -shp="$data/polygons" -svg="$out/q.svg" -width=800 $option)
  for _ in $(seq "$runs"); do
    with="$with $(once "${base[@]}" -join="$data/polygons_join.csv" -joinkey=id -fillby=joined)"
    without="$without $(once "${base[@]}" -fillby=value)"
  done
  awk -v a="$(echo "$with" | median)" -v b="$(echo "$without" | median)" \
    'BEGIN { printf "%.2f (%.3f s / %.3f s)", a / b, a / 1000, b / 1000 }'
}
cat "$data/polygons_join.csv" >/dev/null
printf '%-9s %5s  %-34s | %-26s | %-26s\n' polygons 800 "-join (200,000 rows) -fillby=joined" \
  "$(versus 1)" "$(versus all)"
echo "  (over -fillby=value on the table's own field, not over the plain conversion)"
