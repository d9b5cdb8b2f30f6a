#!/usr/bin/env bash
# A command line without -layer= is one layer, and its document keeps its
# bytes: the digest of every real fixture's document under a few option
# sets, at 1 and 8 threads, equals the one recorded in
# tests/golden/one_layer.sha256 by the program before layers. A change of the
# documents on purpose records them anew with
#   bash tests/scripts/one_layer_identity_test.sh build/quillmap tests/data --record
. "$(dirname "$0")/common.sh"
needs sha256sum
root="$(cd "$here/../.." && pwd)"
digests="$root/tests/golden/one_layer.sha256"
scratch one_layer
sets=("" "-width=600 -strokewidth=2 -strokecolor=red -fillcolor=#abc"
      "-proj=equalearth -precision=2 -background=#eee -responsive=1"
      "-datafields=* -radius=3 -legend=1")
made="$out/made.sha256"
: >"$made"
for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  for options in "${sets[@]}"; do
    # A projected file under a projection is PROJ's to take to degrees
    # (where the build has PROJ): the cases of tests/cli check it.
    [[ $options == *-proj=* ]] && grep -qi '^PROJCS' "${shp%.shp}.prj" 2>/dev/null && continue
    for threads in 1 8; do
      # shellcheck disable=SC2086  # the options are words
      "$quillmap" -shp="$shp" -svg="$out/doc.svg" $options -threads=$threads >/dev/null 2>&1
      status=$?
      digest=none
      [ -e "$out/doc.svg" ] && digest=$(sha256sum <"$out/doc.svg" | cut -c1-64)
      rm -f "$out/doc.svg"
      # The thread count is not recorded: every count writes the same bytes.
      [ "$threads" = 1 ] || { grep -qxF "$digest $status $name $options" "$made" ||
        fail "$name [$options]: $threads threads write other bytes than one"; continue; }
      echo "$digest $status $name $options" >>"$made"
    done
  done
done
if [ "${3:-}" = --record ]; then
  cp "$made" "$digests"
  finish "recorded $(wc -l <"$made") documents"
fi
[ -f "$digests" ] || { fail "no $digests"; finish; }
if ! diff -u "$digests" "$made" >"$out/diff"; then
  fail "documents differ from the recorded ones:"
  grep '^[-+][^-+]' "$out/diff" | head -n 20
fi
finish "$(wc -l <"$made") documents as recorded"
