#!/usr/bin/env bash
# Gzipped documents: for every real fixture, the .svgz (at 1 and 7 threads,
# levels 1 and 9) passes gzip -t, is the same bytes at any thread count and
# decompresses to the .svg exactly; librsvg renders one as it renders the
# .svg; -gzip=1 writes the same stream to standard output and to any name.
. "$(dirname "$0")/common.sh"
needs gzip cmp
scratch gzip

for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  for options in "-width=600" "-datafields=* -gziplevel=1" "-width=2000 -gziplevel=9"; do
    # shellcheck disable=SC2086
    "$quillmap" -shp="$shp" -svg="$out/$name.svg" $options -threads=1 >/dev/null 2>&1 && a=0 || a=$?
    # shellcheck disable=SC2086
    "$quillmap" -shp="$shp" -svg="$out/$name.svgz" $options -threads=1 >/dev/null 2>&1 && b=0 || b=$?
    # shellcheck disable=SC2086
    "$quillmap" -shp="$shp" -svg="$out/$name-7.SVGZ" $options -threads=7 >/dev/null 2>&1 && c=0 || c=$?
    if [ "$a" != "$b" ] || [ "$a" != "$c" ]; then
      fail "$name $options: status $b and $c compressed, $a plain"
    elif [ "$a" = 0 ]; then
      gzip -t "$out/$name.svgz" 2>/dev/null || fail "$name $options: gzip -t fails"
      cmp -s "$out/$name.svgz" "$out/$name-7.SVGZ" || fail "$name $options: other bytes at 7 threads"
      gzip -dc "$out/$name.svgz" | cmp -s - "$out/$name.svg" || fail "$name $options: decompressed, not the .svg"
    fi
    rm -f "$out/$name.svg" "$out/$name.svgz" "$out/$name-7.SVGZ"
  done
done

nc=$data/real/sf_nc/sf_nc.shp
"$quillmap" -shp="$nc" -svg="$out/nc.svgz" -width=400 -fillby=BIR74 >/dev/null || fail "nc.svgz"
"$quillmap" -shp="$nc" -svg="$out/nc.svg" -width=400 -fillby=BIR74 >/dev/null || fail "nc.svg"
"$quillmap" -shp="$nc" -svg="$out/nc.map" -gzip=1 -width=400 -fillby=BIR74 >/dev/null || fail "-gzip=1"
"$quillmap" -shp="$nc" -svg=- -gzip=1 -width=400 -fillby=BIR74 >"$out/stdout.gz" || fail "-gzip=1 -svg=-"
cmp -s "$out/nc.svgz" "$out/nc.map" || fail "-gzip=1 writes another stream than .svgz"
cmp -s "$out/nc.svgz" "$out/stdout.gz" || fail "standard output gets another stream than .svgz"
if command -v rsvg-convert >/dev/null; then
  rsvg-convert "$out/nc.svgz" -o "$out/z.png" 2>"$out/rsvg.err" && [ ! -s "$out/rsvg.err" ] ||
    fail "librsvg cannot render the .svgz: $(head -3 "$out/rsvg.err")"
  rsvg-convert "$out/nc.svg" -o "$out/p.png" || fail "librsvg cannot render the .svg"
  cmp -s "$out/z.png" "$out/p.png" || fail "librsvg draws the .svgz otherwise than the .svg"
fi
finish
