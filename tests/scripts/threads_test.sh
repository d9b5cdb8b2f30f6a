#!/usr/bin/env bash
# The program writes the same document and the same warnings with one
# thread, with seven and with the default, for every real fixture, also
# projected and with decimals, as thematic maps and with the table's
# attributes.
set -u
quillmap=$1
data=$2
out=$(mktemp -d "${PWD}/threads-XXXXXX")
trap 'rm -rf "$out"' EXIT
failed=0
for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  # Thematic maps and attributes where the table has the fields.
  theme=()
  case $name in
    sf_nc) theme=("-fillby=BIR74 -breaks=natural -legend=1 -width=600"
                  "-idfield=SID74 -datafields=* -width=600") ;;  # ids that repeat
    spdata_world) theme=("-fillby=gdpPercap -breaks=quantile -classes=7 -palette=RdYlBu") ;;
  esac
  for size in "" "-width=600" "-width=600 -proj=mercator -precision=1" "${theme[@]}"; do
    for threads in 1 7 default; do
      option="-threads=$threads"
      [ "$threads" = default ] && option=""
      # shellcheck disable=SC2086  # the options are separate words
      "$quillmap" -shp="$shp" -svg="$out/$threads.svg" $size $option >"$out/$threads.out" \
        2>"$out/$threads.err"
      echo $? >"$out/$threads.status"
    done
    for threads in 7 default; do
      for part in svg err status; do
        # A conversion that fails writes no document.
        [ "$part" = svg ] && [ ! -e "$out/1.svg" ] && [ ! -e "$out/$threads.svg" ] && continue
        if ! cmp -s "$out/1.$part" "$out/$threads.$part"; then
          echo "FAIL $name $size: the $part with -threads=$threads differs from -threads=1"
          failed=1
        fi
      done
    done
    rm -f "$out"/*.svg
  done
  echo "ok   $name"
done
exit $failed
