#!/bin/bash
# What -merge=1 costs the conversion and gains the browser, measured side
# by side: the conversion of each file at 4000 pixels merged over the plain
# one (the ratio of the medians of several runs taken in turn, all cores),
# with the documents' sizes and paths; then headless Chromium's time from
# its start to the screenshot of its first paint of the polylines'
# documents, merged and not, taken in turn, less its time for a document
# of one path of the same size (its start-up).
#
#   bench/merge_costs.sh QUILLMAP DATA_DIR [RUNS] [SHOTS]
#
# DATA_DIR holds lines, polys and points as make_data.py writes them.
set -euo pipefail
quillmap=$1
data=$2
runs=${3:-5}
shots=${4:-3}
chromium=${CHROMIUM:-/usr/bin/chromium}
out=$(mktemp -d "${TMPDIR:-/tmp}/quillmap-merge.XXXXXX")
trap 'rm -rf "$out"' EXIT

once() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
paths() { grep -o '<path' "$1" | wc -l; }

echo "-merge=1 costs: over the plain conversion, medians of $runs runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for file in lines polys points; do
  for ext in shp shx dbf; do cat "$data/$file.$ext" >/dev/null; done
  merged="" plain=""
  for _ in $(seq "$runs"); do
    merged="$merged $(once "$quillmap" -shp="$data/$file.shp" -svg="$out/$file-merged.svg" -width=4000 -merge=1)"
    plain="$plain $(once "$quillmap" -shp="$data/$file.shp" -svg="$out/$file.svg" -width=4000)"
  done
  awk -v a="$(echo "$merged" | median)" -v b="$(echo "$plain" | median)" -v f="$file" \
    -v s="$(stat -c %s "$out/$file-merged.svg")" -v p="$(stat -c %s "$out/$file.svg")" \
    -v m="$(paths "$out/$file-merged.svg")" -v n="$(paths "$out/$file.svg")" \
    'BEGIN { printf "%-6s 4000 -merge=1   %.2f (%.3f s / %.3f s; %.1f / %.1f MB; %d / %d paths)\n", f, a / b, a / 1000, b / 1000, s / 1e6, p / 1e6, m, n }'
  [ "$file" = lines ] || rm -f "$out/$file"*.svg
done

[ -x "$chromium" ] || { echo "no $chromium: no paint times"; exit 0; }
size=$(sed -n 's/^<svg width="\([0-9]*\)" height="\([0-9]*\)".*/\1,\2/p' "$out/lines.svg")
printf '<svg width="%s" height="%s" xmlns="http://www.w3.org/2000/svg"><path d="M0 0l10 10"/></svg>' \
  "${size%,*}" "${size#*,}" >"$out/empty.svg"
sandbox=()
if [ "$(id -u)" = 0 ] || ! unshare -U true 2>/dev/null; then sandbox=(--no-sandbox); fi
# A fresh profile each time: nothing is cached from the run before.
shot() {
  rm -rf "$out/profile"
  once env HOME="$out/profile" timeout 600 "$chromium" --headless --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$out/profile" \
    "${sandbox[@]}" --hide-scrollbars --force-device-scale-factor=1 --window-size="$size" \
    --screenshot="$out/shot.png" "file://$1"
}
empty="" merged="" plain=""
for _ in $(seq "$shots"); do
  empty="$empty $(shot "$out/empty.svg")"
  merged="$merged $(shot "$out/lines-merged.svg")"
  plain="$plain $(shot "$out/lines.svg")"
done
awk -v e="$(echo "$empty" | median)" -v a="$(echo "$merged" | median)" -v b="$(echo "$plain" | median)" \
  -v r="$shots" -v l="$(cut -d' ' -f1-3 /proc/loadavg)" \
  'BEGIN { printf "Chromium, lines at 4000: merged %.1f s, plain %.1f s, start-up %.1f s: %.2fx faster merged (%.2fx with start-up); medians of %d, load %s\n",
           (a - e) / 1000, (b - e) / 1000, e / 1000, (b - e) / (a - e), b / a, r, l }'
