#!/usr/bin/env bash
# Every real fixture converts, at the default size and at 600 pixels
# across; each document is well-formed XML, and the 600-pixel one renders with
# librsvg without a message.
. "$(dirname "$0")/common.sh"
needs xmllint rsvg-convert
scratch real
for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  svg="$out/$name.svg"
  bad=0
  for size in "" "-width=600"; do
    # A file none of whose records is drawn (multipatch) says so.
    if ! "$quillmap" -shp="$shp" -svg="$svg" $size >"$out/$name.out" 2>"$out/$name.err" ||
       grep -qv '^quillmap: warning: none of the .* is drawn: ' "$out/$name.err"; then
      echo "FAIL $name $size: conversion: $(cat "$out/$name.out" "$out/$name.err")"; bad=1; break
    fi
    if ! xmllint --noout "$svg" 2>"$out/$name.xml"; then
      echo "FAIL $name $size: not well-formed: $(head -3 "$out/$name.xml")"; bad=1; break
    fi
  done
  [ $bad = 0 ] || { failed=1; continue; }
  if ! rsvg-convert "$svg" -o "$out/$name.png" 2>"$out/$name.rsvg" || [ -s "$out/$name.rsvg" ]; then
    echo "FAIL $name: librsvg: $(head -3 "$out/$name.rsvg")"; failed=1; continue
  fi
  echo "ok   $name"
done
exit $failed
