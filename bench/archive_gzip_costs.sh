#!/bin/bash
# What zipped input and gzipped output cost the whole program: each
# conversion over the plain one of the same file, as the ratio of the
# medians of several runs taken in turn, on all cores.
#
#   bench/archive_gzip_costs.sh QUILLMAP DATA_DIR [RUNS]
#
# DATA_DIR holds lines, polys and points as make_data.py writes them. The
# archives are made in a temporary folder with Python's zipfile.
set -euo pipefail
quillmap=$1
data=$2
runs=${3:-5}
out=$(mktemp -d "${TMPDIR:-/tmp}/quillmap-gzip.XXXXXX")
trap 'rm -rf "$out"' EXIT

once() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# ratio FILE WIDTH INPUT OUTPUT OPTIONS...: that conversion over the plain one.
ratio() {
  local file=$1 width=$2 input=$3 output=$4 with="" without=""
  shift 4
  for _ in $(seq "$runs"); do
    with="$with $(once "$quillmap" -shp="$input" -svg="$out/$output" -width="$width" "$@")"
    without="$without $(once "$quillmap" -shp="$data/$file.shp" -svg="$out/q.svg" -width="$width")"
  done
  local size
  size=$(stat -c %s "$out/$output")
  awk -v a="$(echo "$with" | median)" -v b="$(echo "$without" | median)" -v s="$size" \
    -v p="$(stat -c %s "$out/q.svg")" \
    'BEGIN { printf "%.2f (%.3f s / %.3f s, %.1f / %.1f MB)", a / b, a / 1000, b / 1000, s / 1e6, p / 1e6 }'
  rm -f "$out/$output" "$out/q.svg"
}

echo "zip and gzip costs: over the plain conversion, medians of $runs runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for file in lines polys points; do
  for ext in shp shx dbf; do cat "$data/$file.$ext" >/dev/null; done
  (cd "$data" && python3 - "$out" "$file" <<'PY'
import sys, zipfile
out, name = sys.argv[1], sys.argv[2]
for method, suffix in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
    with zipfile.ZipFile(f"{out}/{name}-{suffix}.zip", "w", method) as z:
        for ext in ("shp", "shx"):
            z.write(f"{name}.{ext}")
PY
  )
  printf '%-6s 4000 .svgz level 6    %s\n' "$file" "$(ratio "$file" 4000 "$data/$file.shp" q.svgz)"
  printf '%-6s 4000 .svgz level 1    %s\n' "$file" "$(ratio "$file" 4000 "$data/$file.shp" q.svgz -gziplevel=1)"
  printf '%-6s 4000 stored .zip      %s\n' "$file" "$(ratio "$file" 4000 "$out/$file-stored.zip" z.svg)"
  printf '%-6s 4000 deflated .zip    %s\n' "$file" "$(ratio "$file" 4000 "$out/$file-deflated.zip" z.svg)"
  rm -f "$out"/*.zip
done
