#!/usr/bin/env bash
# The program writes the same document and the same warnings with one
# thread, with seven and with the default, for every real fixture, also
# projected and with decimals, with paths merged, as thematic maps and with the table's
# attributes; and, with its summary, for a damaged file that the walk
# steps through by its index.
. "$(dirname "$0")/common.sh"
scratch threads

# compare NAME SHP OPTIONS: each run writes the same path, which the
# summary names, and its document is then moved aside.
compare() {
  local name=$1 shp=$2 options=$3
  for threads in 1 7 default; do
    option="-threads=$threads"
    [ "$threads" = default ] && option=""
    # shellcheck disable=SC2086  # the options are separate words
    "$quillmap" -shp="$shp" -svg="$out/doc.svg" $options $option >"$out/$threads.out" \
      2>"$out/$threads.err"
    echo $? >"$out/$threads.status"
    [ -e "$out/doc.svg" ] && mv "$out/doc.svg" "$out/$threads.svg"
  done
  for threads in 7 default; do
    for part in svg err status; do
      # A conversion that fails writes no document.
      [ "$part" = svg ] && [ ! -e "$out/1.svg" ] && [ ! -e "$out/$threads.svg" ] && continue
      if ! cmp -s "$out/1.$part" "$out/$threads.$part"; then
        echo "FAIL $name $options: the $part with -threads=$threads differs from -threads=1"
        failed=1
      fi
    done
  done
  rm -f "$out"/*.svg
}

for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  # Thematic maps and attributes where the table has the fields.
  theme=()
  case $name in
    sf_nc) theme=("-fillby=BIR74 -breaks=natural -legend=1 -width=600" "-fillby=BIR74 -merge=1 -width=2000"
                  "-idfield=SID74 -datafields=* -width=600") ;;  # ids that repeat
    spdata_world) theme=("-fillby=gdpPercap -breaks=quantile -classes=7 -palette=RdYlBu") ;;
  esac
  for size in "" "-width=600" "-width=600 -proj=mercator -precision=1" "-merge=1 -width=3000" \
      "-merge=1 -width=600 -proj=mercator -precision=1" "${theme[@]}"; do
    compare "$name" "$shp" "$size"
  done
  echo "ok   $name"
done

if command -v python3 >/dev/null; then
  python3 "$here/make_shapefile.py" damaged "$out/damaged" 3000 || { echo "FAIL cannot make the damaged file"; exit 1; }
  compare damaged "$out/damaged" "-verbose=1 -width=600"
  if ! grep -q "going on from the index" "$out/1.err" || ! grep -q "^quillmap: 3000 records read" "$out/1.err"; then
    echo "FAIL damaged: $(tail -3 "$out/1.err")"
    failed=1
  fi
  echo "ok   damaged"
else
  echo "skipped: the damaged file (python3 is missing)"
fi
exit $failed
