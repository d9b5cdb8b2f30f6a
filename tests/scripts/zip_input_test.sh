#!/usr/bin/env bash
# Shapefiles read from zip archives: every real fixture zipped (deflated, in
# a folder, its table's name in capitals, with macOS resource forks beside)
# gives the same document as the files themselves, at 1 and 7 threads; a
# stored archive and one member named of several too. Archives that cannot be
# read fail with status 1, one line on standard error, and no document.
. "$(dirname "$0")/common.sh"
needs_python zipfile
scratch zip

# zip.py OUT METHOD NAME=FILE...: an archive of the files under those names.
cat >"$out/zip.py" <<'PY'
import sys, zipfile
out, method = sys.argv[1], {"deflate": zipfile.ZIP_DEFLATED, "store": zipfile.ZIP_STORED,
                            "bzip2": zipfile.ZIP_BZIP2}[sys.argv[2]]
with zipfile.ZipFile(out, "w", method) as z:
    for pair in sys.argv[3:]:
        name, _, path = pair.partition("=")
        if path:
            z.write(path, name)
        else:
            z.writestr(name, b"")
PY
zipit() { "$python" "$out/zip.py" "$@" || fail "cannot zip $*"; }

for shp in "$data"/real/*/*.shp; do
  name=$(basename "$shp" .shp)
  dir=$(dirname "$shp")
  members=("$name/$name.shp=$shp" "__MACOSX/$name/._$name.shp=$shp")
  for ext in shx prj cpg; do [ -f "$dir/$name.$ext" ] && members+=("$name/$name.$ext=$dir/$name.$ext"); done
  [ -f "$dir/$name.dbf" ] && members+=("$name/$name.DBF=$dir/$name.dbf")
  zipit "$out/$name.zip" deflate "${members[@]}"
  options=("-width=600" "-datafields=* -threads=7" "-proj=mercator -width=500 -threads=1")
  for o in "${options[@]}"; do
    # shellcheck disable=SC2086
    "$quillmap" -shp="$shp" -svg="$out/plain.svg" $o >/dev/null 2>&1 && a=0 || a=$?
    # shellcheck disable=SC2086
    "$quillmap" -shp="$out/$name.zip" -svg="$out/zipped.svg" $o >/dev/null 2>"$out/zipped.err" && b=0 || b=$?
    if [ "$a" != "$b" ]; then
      fail "$name $o: status $b from the archive, $a from the files: $(text "$out/zipped.err")"
    elif [ "$a" = 0 ] && ! cmp -s "$out/plain.svg" "$out/zipped.svg"; then
      fail "$name $o: the archive gives another document"
    fi
    rm -f "$out/plain.svg" "$out/zipped.svg"
  done
done

nc=$data/real/sf_nc/sf_nc
"$quillmap" -shp="$nc.shp" -svg="$out/nc.svg" -fillby=BIR74 -legend=1 >/dev/null || fail "sf_nc does not convert"
zipit "$out/stored.zip" store "nc.shp=$nc.shp" "nc.shx=$nc.shx" "nc.dbf=$nc.dbf"
zipit "$out/maps.zip" deflate "a/one.shp=$nc.shp" "a/one.dbf=$nc.dbf" "maps.shp=$nc.shp" "maps.dbf=$nc.dbf"
for archive in stored.zip maps.zip maps.zip/a/one.shp maps.zip/a/ONE; do
  "$quillmap" -shp="$out/$archive" -svg="$out/z.svg" -fillby=BIR74 -legend=1 >/dev/null 2>"$out/z.err" ||
    fail "$archive: $(text "$out/z.err")"
  cmp -s "$out/nc.svg" "$out/z.svg" || fail "$archive: another document than the files'"
  rm -f "$out/z.svg"
done

# Archives that cannot be read: the reason names the archive and the member.
zipit "$out/two.zip" deflate "a.shp=$nc.shp" "b/c.shp=$nc.shp"
zipit "$out/bzip2.zip" bzip2 "nc.shp=$nc.shp"
zipit "$out/nodbf.zip" deflate "nc.shp=$nc.shp"
zipit "$out/none.zip" deflate "readme.txt=$nc.prj"
cp "$out/stored.zip" "$out/encrypted.zip"
"$python" - "$out/encrypted.zip" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"PK\x01\x02")
data[at + 8] |= 1
open(sys.argv[1], "wb").write(bytes(data))
PY
head -c 3000 "$out/maps.zip" >"$out/cut.zip"
printf 'no archive' >"$out/text.zip"

# Layers from archives and from files are one map; a layer's archive that
# cannot be read is named with its layer.
"$quillmap" -svg="$out/layers.svg" -layer=a -shp="$out/stored.zip" -fillby=BIR74 -layer=b -shp="$out/maps.zip/a/one.shp" \
  -datafields=NAME >/dev/null 2>"$out/layers.err" || fail "layers from archives: $(text "$out/layers.err")"
"$quillmap" -svg="$out/files.svg" -layer=a -shp="$nc" -fillby=BIR74 -layer=b -shp="$nc" -datafields=NAME >/dev/null ||
  fail "layers from files"
cmp -s "$out/layers.svg" "$out/files.svg" || fail "layers from archives give another document than from files"
"$quillmap" -svg="$out/layers.svg" -layer=a -shp="$out/stored.zip" -layer=b -shp="$out/cut.zip" >/dev/null 2>"$out/layers.err"
grep -q "^quillmap: layer 'b': '$out/cut.zip' is not a zip archive" "$out/layers.err" ||
  fail "a layer's damaged archive: $(text "$out/layers.err")"

while IFS='|' read -r archive options reason; do
  rm -f "$out/bad.svg"
  # shellcheck disable=SC2086
  "$quillmap" -shp="$out/$archive" -svg="$out/bad.svg" $options >"$out/bad.out" 2>"$out/bad.err" && s=0 || s=$?
  [ "$s" = 1 ] || fail "$archive: status $s"
  [ -e "$out/bad.svg" ] && fail "$archive: a document was written"
  [ "$(text "$out/bad.err" | wc -l)" = 1 ] || fail "$archive: not one line: $(text "$out/bad.err")"
  grep -qF -- "$reason" "$out/bad.err" || fail "$archive: '$reason' not in: $(text "$out/bad.err")"
done <<EOT
two.zip||holds 2 shapefiles, a.shp, b/c.shp; name one as -shp=$out/two.zip/a.shp
two.zip/b/d.shp||'$out/two.zip' holds no 'b/d.shp'
bzip2.zip||the member 'nc.shp' is compressed with bzip2, which is not supported
encrypted.zip||the member 'nc.shp' is encrypted
nodbf.zip|-datafields=*|cannot open the attribute table '$out/nodbf.zip/nc.dbf'
none.zip||holds no shapefile
cut.zip||no end of directory record
text.zip||is not a zip archive
missing.zip||cannot open '$out/missing.zip'
EOT
finish
