#!/usr/bin/env bash
# Text from the user cannot break the document or bring in markup: colours
# from a field that are not colours, category values full of markup, and
# stylesheets that hold "]]>" or "</style>". Every document must be
# well-formed (xmllint), hold no element but the program's own, and keep
# the stylesheet's text as the file has it.
. "$(dirname "$0")/common.sh"
needs xmllint ogr2ogr
scratch hostile

# Points, and the same as squares, with hostile text in every field.
cat >"$out/points.csv" <<'CSV'
wkt,color,kind,size
"POINT (0 0)","red' onload='alert(1)","<b>forest</b>",10
"POINT (1 1)","#fff""><script>alert(1)</script>","x]]>y",20
"POINT (2 0)","rgb(1,2,3)","a&b'c""d",0
"POINT (0 2)","</style><script>alert(1)</script>","<b>forest</b>",5
"POINT (2 2)","#00ff00","",-3
CSV
sed -e 's/POINT (\([0-9]\) \([0-9]\))/POLYGON ((\1 \2,\1.5 \2,\1.5 \2.5,\1 \2.5,\1 \2))/' \
  "$out/points.csv" >"$out/squares.csv"
for layer in points squares; do
  ogr2ogr -q -f "ESRI Shapefile" "$out/$layer.shp" "$out/$layer.csv" -oo GEOM_POSSIBLE_NAMES=wkt \
    -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES || { echo "FAIL ogr2ogr $layer"; exit 1; }
done

printf '%s\n' 'path { stroke: red }' ']]></style><script>alert(1)</script><style>' \
  '/* ]]> ]]]]> <![CDATA[ */' 'circle::after { content: "</style>"; }' >"$out/hostile.css"

# The elements a document may hold.
allowed='svg CoordinSpec origin style g path circle rect text title'

check() {
  local name=$1 svg=$2
  if ! xmllint --noout "$svg" 2>"$out/$name.lint"; then
    fail "$name: not well-formed: $(head -2 "$out/$name.lint")"; return
  fi
  local elements
  elements=$("$python" -c 'import sys, xml.etree.ElementTree as T
print(" ".join(sorted({e.tag.split("}")[-1] for e in T.parse(sys.argv[1]).iter()})))' "$svg")
  for e in $elements; do
    grep -qw -- "$e" <<<"$allowed" || fail "$name: an element <$e> came in"
  done
  if grep -q -- '-css' <<<"$3"; then
    xmllint --xpath 'string(//*[local-name()="style"])' "$svg" | tr -d '\r' >"$out/$name.style"
    grep -qxF -f "$out/hostile.css" "$out/$name.style" && [ "$(grep -cxF -f "$out/hostile.css" "$out/$name.style")" = 4 ] ||
      fail "$name: the stylesheet's text is not kept as written"
  fi
  [ $failed = 0 ] && echo "ok   $name"
}

run() {
  local name=$1 layer=$2; shift 2
  if ! "$quillmap" -shp="$out/$layer.shp" -svg="$out/$name.svg" -width=200 "$@" >"$out/$name.out" 2>&1; then
    fail "$name: conversion: $(cat "$out/$name.out")"; return
  fi
  check "$name" "$out/$name.svg" "$*"
}

run fillfield points -fillfield=color -strokefield=color
grep -q "not a colour" "$out/fillfield.out" || fail "fillfield: no warning about the values that are not colours"
run fillfield-squares squares -fillfield=color -idfield=kind -titlefield=kind
run categories squares -fillby=kind -legend=1
run css-only points -css="$out/hostile.css"
run everything points -fillby=kind -radiusfield=size -css="$out/hostile.css" -legend=1 -palette=Set1
exit $failed
