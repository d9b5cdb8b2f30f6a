#!/usr/bin/env bash
# Hostile coordinate systems through the program: .prj texts that are junk,
# 10 MB long, hold a zero byte, name a datum nobody knows or an engineering
# system, and -srs and -proj values PROJ cannot read. Each ends in one clear
# reason (status 1) or a document, never a crash; the sanitizer build runs
# it too. A build without PROJ refuses each with its one sentence.
. "$(dirname "$0")/common.sh"
scratch proj_hostile
real=$data/real
cp "$real/sf_nc/sf_nc.shp" "$real/sf_nc/sf_nc.shx" "$out/"
big="$out/big.prj"
{ printf 'PROJCS["'; head -c 10000000 /dev/zero | tr '\0' a; printf '"]'; } >"$big"
printf 'GEOGCS["a\0b"]' >"$out/zero.prj"
grep -q "this build has no PROJ" < <("$quillmap" -shp="$out/sf_nc" -svg="$out/probe.svg" -srs=EPSG:4326 2>&1) &&
  proj=no || proj=yes
engineering='ENGCRS["site",EDATUM["x"],CS[Cartesian,2],AXIS["x",east],AXIS["y",north],LENGTHUNIT["metre",1]]'
nowhere='GEOGCS["GCS_Nowhere",DATUM["D_Nowhere",SPHEROID["Nowhere",6378000.0,300.0]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]'
# prj text (or @file, or - for none) | options | status | a line of standard error (grep), or empty for none
cases=(
  "fake[srs|-proj=EPSG:5070|1|^quillmap: warning: '.*sf_nc.prj': PROJ cannot read it: .*; the coordinate system is taken as unknown$"
  "fake[srs|-proj=EPSG:5070|1|^quillmap: its coordinate system is unknown: '.*sf_nc.prj' is no system PROJ reads, and -proj=EPSG:5070 needs it: give it with -srs=$"
  "@$big|-proj=EPSG:5070|1|it is 10000010 bytes long, no coordinate system"
  "@$out/zero.prj|-proj=EPSG:5070|1|it holds a zero byte, no coordinate system"
  "$nowhere|-proj=EPSG:5070|0|"
  "$engineering|-proj=EPSG:5070|1|it is not a geographic or projected system that PROJ can transform"
  "-|-srs=EPSG:999999|1|^quillmap: -srs=EPSG:999999: PROJ cannot read it: .*crs not found$"
  "-|-srs=+proj=nonsense|1|^quillmap: -srs=+proj=nonsense: PROJ cannot read it: .*Unknown projection$"
  "-|-srs=+proj=pipeline +step +proj=axisswap +order=2,1|1|PROJ reads it as an operation, not a coordinate system"
  "-|-srs=$out/none.prj|1|^quillmap: cannot open the coordinate system '.*none.prj': "
  "-|-srs=$out|1|^quillmap: cannot open the coordinate system "
  "-|-proj=EPSG:4326 -graticule=10|1|^quillmap: -graticule and -sphere are drawn in the built-in projections, not in -proj=EPSG:4326$"
  "-|-proj=EPSG:5070 -srs=EPSG:32617|1|^quillmap: no point of the data can be placed in the map's system"
  "-|-proj=EPSG:3857 -srs=EPSG:4326|0|"
  "-|-proj=ESRI:53009|0|"
)
if [ "$proj" = no ]; then
  cases=(
    "-|-srs=EPSG:4326|1|^quillmap: this build has no PROJ: -srs=EPSG:4326 is read by PROJ"
    "-|-proj=EPSG:5070|1|^quillmap: this build has no PROJ: -proj=EPSG:5070 is drawn by PROJ"
    "-|-proj=+proj=ortho|1|^quillmap: this build has no PROJ: -proj=+proj=ortho is drawn by PROJ"
    "$engineering|-proj=mercator|1|is not a GEOGCS, it begins with 'ENGCRS'"
  )
fi
for entry in "${cases[@]}"; do
  IFS='|' read -r prj options want pattern <<<"$entry"
  rm -f "$out/sf_nc.prj" "$out/map.svg"
  case $prj in
    -) ;;
    @*) cp "${prj#@}" "$out/sf_nc.prj" ;;
    *) printf '%s' "$prj" >"$out/sf_nc.prj" ;;
  esac
  # One option may hold blanks (a PROJ string): -srs= and -proj= are kept whole.
  args=()
  if [[ $options == -srs=+proj=pipeline* ]]; then args=("$options"); else read -r -a args <<<"$options"; fi
  "$quillmap" -shp="$out/sf_nc" -svg="$out/map.svg" "${args[@]}" >"$out/run.out" 2>"$out/run.err"
  status=$?
  label="${prj:0:30} $options"
  [ "$status" = "$want" ] || fail "$label: status $status, not $want: $(head -c 300 "$out/run.err")"
  if [ -n "$pattern" ]; then
    grep -q -- "$pattern" "$out/run.err" || fail "$label: no line matches $pattern: $(head -c 300 "$out/run.err")"
  fi
  [ "$status" = 0 ] && [ "$(tail -c 6 "$out/map.svg")" != "</svg>" ] && fail "$label: no whole document"
  [ "$status" != 0 ] && [ -e "$out/map.svg" ] && fail "$label: a document after a failure"
  grep -qi 'nan\|inf' "$out/map.svg" 2>/dev/null && fail "$label: a number that is not finite"
  [ "$(wc -l <"$out/run.err")" -le 2 ] || fail "$label: more than a reason and its warning: $(cat "$out/run.err")"
done
finish "${#cases[@]} systems"
