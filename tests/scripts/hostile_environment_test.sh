#!/usr/bin/env bash
# The program as a hostile user or environment runs it: an output that names
# an input, a file size limit, signals in the middle of the document, closed
# standard descriptors, the permissions of a replaced document, long names,
# links that lead nowhere, FIFOs, and running out of memory. Each case says
# what it checks; the document is never partial and no temporary file stays.
. "$(dirname "$0")/common.sh"
fixture="$data/real/postgis_polygon"
needs_files "$fixture/postgis_polygon.shp"
needs_python
# Signals, limits, links, FIFOs and descriptors are POSIX matters.
[ "${QUILLMAP_SYSTEM:-}" = Windows ] && skip "the program runs under wine"
scratch environment
chmod 755 "$out"
. "$here/stop_when_written.sh"
previous="the previous document"
# No file but the expected ones in a folder.
only() {
  local folder=$1
  shift
  local want have
  want=$(printf '%s\n' "$@" | sort)
  have=$(ls -A "$folder" | sort)
  [ "$have" = "$want" ] || fail "$folder holds: $(echo $have)"
}

# failed_cleanly NAME STATUS ERRORS MESSAGE FOLDER: the run ended with status
# 1 and the one line MESSAGE in ERRORS, and FOLDER holds only its map.svg,
# still the previous document.
failed_cleanly() {
  local name=$1 status=$2 errors=$3 message=$4 folder=$5
  [ "$status" = 1 ] || fail "$name: exit status $status"
  grep -qxF "$message" "$errors" || fail "$name: $(cat "$errors")"
  [ "$(cat "$folder/map.svg")" = "$previous" ] || fail "$name: the target changed"
  only "$folder" map.svg
}

cp "$fixture"/postgis_polygon.* "$out/"
in="$out/postgis_polygon"

# 1. The output names an input: by name, through a link, by a hard link.
# Refused before anything is written.
mkdir "$out/same"
cp "$in".* "$out/same/"
same="$out/same/postgis_polygon"
ln -s postgis_polygon.shp "$out/same/link.svg"
ln "$same.shp" "$out/same/hard.svg"
for target in "$same.shp" "$same.shx" "$same.dbf" "$out/same/link.svg" "$out/same/hard.svg"; do
  "$quillmap" -shp="$same" -svg="$target" >"$out/same.out" 2>"$out/same.err"
  status=$?
  [ "$status" = 1 ] || fail "overwrite $target: exit status $status"
  grep -q "^quillmap: the output would overwrite the input '$same\.[a-z]*'" "$out/same.err" ||
    fail "overwrite $target: $(cat "$out/same.err")"
  for ext in shp shx dbf; do
    cmp -s "$same.$ext" "$in.$ext" || fail "overwrite $target: the .$ext changed"
  done
done
only "$out/same" postgis_polygon.shp postgis_polygon.shx postgis_polygon.dbf link.svg hard.svg

# A large input: 4000 polylines of 600 vertices (38 MB), a document of
# several MB that takes a while to write.
make_shapefile walks "$out/big" 4000 600

# 4. A file size limit, the signal for it left as it comes: the write fails
# with the system's reason.
mkdir "$out/limit"
printf '%s' "$previous" >"$out/limit/map.svg"
(ulimit -f 512; exec "$quillmap" -shp="$out/big" -svg="$out/limit/map.svg") >"$out/limit.out" 2>"$out/limit.err"
failed_cleanly "file size limit" $? "$out/limit.err" \
  "quillmap: cannot write '$out/limit/map.svg': File too large" "$out/limit"

# 5. TERM, INT, HUP and QUIT while the document is written: the temporary
# file is removed and the exit status is the signal's. The program is stopped
# as soon as its temporary file holds a part, then signalled and let go on.
# (env: a shell starts background jobs with INT ignored; QUIT leaves no core.)
for signal in TERM INT HUP QUIT; do
  mkdir "$out/$signal"
  printf '%s' "$previous" >"$out/$signal/map.svg"
  (ulimit -c 0; exec env --default-signal="$signal" "$quillmap" -shp="$out/big" -svg="$out/$signal/map.svg" -threads=1) \
    >/dev/null 2>&1 &
  pid=$!
  stop_when_written "$pid" "$out/$signal" ||
    fail "$signal: the program ended before its temporary file had a part"
  kill -"$signal" "$pid"
  kill -CONT "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "$signal: exit status $status"
  [ "$(cat "$out/$signal/map.svg")" = "$previous" ] || fail "$signal: the target changed"
  only "$out/$signal" map.svg
done

# 9. Standard error closed (and the others): warnings do not go into the
# document, which is whole and well-formed.
make_shapefile length "$out/warns" 0
for closed in '2>&-' '>&- 2>&-' '<&- >&- 2>&-'; do
  rm -f "$out/closed.svg"
  eval "\"\$quillmap\" -shp=\"\$out/warns\" -svg=\"\$out/closed.svg\" $closed"
  status=$?
  [ "$status" = 0 ] || fail "closed $closed: exit status $status"
  grep -q "quillmap" "$out/closed.svg" && fail "closed $closed: a message in the document"
  [ "$(tail -c 10 "$out/closed.svg")" = "</g></svg>" ] || fail "closed $closed: no whole document"
  if command -v xmllint >/dev/null; then
    xmllint --noout "$out/closed.svg" 2>/dev/null || fail "closed $closed: not well-formed"
  fi
done

# The document on standard output: closed at start, a full disk, a reader
# that stops early. Each is a failure with its reason, status 1.
"$quillmap" -shp="$out/big" -svg=- >&- 2>"$out/stdout.err"
status=$?
[ "$status" = 1 ] && grep -qx "quillmap: cannot create '-': Bad file descriptor" "$out/stdout.err" ||
  fail "standard output closed: status $status: $(cat "$out/stdout.err")"
if [ -w /dev/full ]; then
  "$quillmap" -shp="$out/big" -svg=- >/dev/full 2>"$out/stdout.err"
  status=$?
  [ "$status" = 1 ] && grep -qx "quillmap: cannot write '-': No space left on device" "$out/stdout.err" ||
    fail "standard output full: status $status: $(cat "$out/stdout.err")"
fi
"$quillmap" -shp="$out/big" -svg=- 2>"$out/stdout.err" | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" = 1 ] && grep -qx "quillmap: cannot write '-': Broken pipe" "$out/stdout.err" ||
  fail "reader stops early: status $status: $(cat "$out/stdout.err")"

# 10. A replaced document keeps its mode, and its owner and group where the
# process may change them; a document the user may not write is refused.
mkdir "$out/modes"
printf '%s' "$previous" >"$out/modes/map.svg"
chmod 0600 "$out/modes/map.svg"
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  chown nobody "$out/modes/map.svg"
fi
owner=$(stat -c %U:%G "$out/modes/map.svg")
"$quillmap" -shp="$in" -svg="$out/modes/map.svg" >/dev/null 2>"$out/modes.err" || fail "mode: $(cat "$out/modes.err")"
[ "$(stat -c %a "$out/modes/map.svg")" = 600 ] || fail "mode: now $(stat -c %a "$out/modes/map.svg")"
[ "$(stat -c %U:%G "$out/modes/map.svg")" = "$owner" ] || fail "owner: now $(stat -c %U:%G "$out/modes/map.svg")"
only "$out/modes" map.svg
printf '%s' "$previous" >"$out/modes/map.svg"
chmod 0444 "$out/modes/map.svg"
as=()
if [ "$(id -u)" = 0 ]; then
  # Root may write any file: the refusal is checked as nobody.
  chown nobody "$out/modes" "$out/modes/map.svg" 2>/dev/null
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 || as=(skip)
fi
if [ "${as[0]:-}" != skip ]; then
  "${as[@]}" "$quillmap" -shp="$in" -svg="$out/modes/map.svg" >/dev/null 2>"$out/modes.err"
  failed_cleanly "read-only target" $? "$out/modes.err" \
    "quillmap: cannot create '$out/modes/map.svg': Permission denied" "$out/modes"
fi

# 11. Output names of 243 to 255 bytes: the temporary name still fits.
mkdir "$out/long"
for length in 243 250 255; do
  name=$(printf 'n%.0s' $(seq 1 $((length - 4)))).svg
  "$quillmap" -shp="$in" -svg="$out/long/$name" >/dev/null 2>"$out/long.err" ||
    fail "a name of $length bytes: $(cat "$out/long.err")"
  [ "$(tail -c 10 "$out/long/$name")" = "</g></svg>" ] || fail "a name of $length bytes: no document"
  rm -f "$out/long/$name"
  only "$out/long"
done
# Multibyte characters are not cut in half: 125 two-byte letters and ".svg".
name=$(printf '\xc3\xa9%.0s' $(seq 1 125)).svg
"$quillmap" -shp="$in" -svg="$out/long/$name" >/dev/null 2>"$out/long.err" ||
  fail "a name of 254 bytes in UTF-8: $(cat "$out/long.err")"
# There the cut fell between letters. After "a" it falls inside one: the
# temporary file of the large input is caught while it is written, and its
# name must still be UTF-8.
mkdir "$out/long/cut"
name=a$(printf '\xc3\xa9%.0s' $(seq 1 124)).svg
"$quillmap" -shp="$out/big" -svg="$out/long/cut/$name" -threads=1 >/dev/null 2>"$out/long.err" &
pid=$!
for _ in $(seq 1 2000); do
  [ -n "$(ls -A "$out/long/cut")" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.005
done
kill -STOP "$pid" 2>/dev/null
"$python" -c 'import os, sys
names = os.listdir(os.fsencode(sys.argv[1]))
sys.exit(not names or not all(n.endswith(b".tmp") for n in names))' "$out/long/cut" ||
  fail "a cut name: no temporary file while the document was written"
"$python" -c 'import os, sys
[n.decode("utf-8") for n in os.listdir(os.fsencode(sys.argv[1]))]' "$out/long/cut" 2>/dev/null ||
  fail "a cut name: the temporary name splits a letter"
kill -CONT "$pid"
wait "$pid" || fail "a cut name: $(cat "$out/long.err")"
only "$out/long/cut" "$name"

# 12. A link that leads nowhere: the document is written where it points,
# through a temporary file beside it, and the link stays; a failure leaves
# nothing there.
mkdir "$out/dangling" "$out/dangling/to"
ln -s to/map.svg "$out/dangling/link.svg"
"$quillmap" -shp="$in" -svg="$out/dangling/link.svg" >/dev/null 2>"$out/dangling.err" ||
  fail "dangling link: $(cat "$out/dangling.err")"
[ -L "$out/dangling/link.svg" ] || fail "dangling link: the link is gone"
[ -f "$out/dangling/to/map.svg" ] && [ "$(tail -c 10 "$out/dangling/to/map.svg")" = "</g></svg>" ] ||
  fail "dangling link: no document where it points"
rm "$out/dangling/to/map.svg"
printf 'not a shapefile, but longer than its header of a hundred bytes......................................' >"$out/bad.shp"
"$quillmap" -shp="$out/bad.shp" -svg="$out/dangling/link.svg" >/dev/null 2>&1 && fail "dangling link: a bad input succeeded"
only "$out/dangling/to"
only "$out/dangling" link.svg to

# 13. A FIFO as the input, or as the index when the walk asks for it: a
# clear reason at once, not a wait for a writer.
mkdir "$out/fifo"
mkfifo "$out/fifo/in.shp"
timeout 20 "$quillmap" -shp="$out/fifo/in.shp" -svg="$out/fifo/map.svg" >/dev/null 2>"$out/fifo.err"
status=$?
[ "$status" = 1 ] || fail "FIFO input: exit status $status"
grep -q "^quillmap: cannot open '$out/fifo/in.shp': it is a FIFO, not a regular file$" "$out/fifo.err" ||
  fail "FIFO input: $(cat "$out/fifo.err")"
make_shapefile unknown "$out/fifo/types" 3
rm "$out/fifo/types.shx"
mkfifo "$out/fifo/types.shx"
timeout 20 "$quillmap" -shp="$out/fifo/types" -svg="$out/fifo/map.svg" >/dev/null 2>"$out/fifo.err"
status=$?
[ "$status" = 0 ] || fail "FIFO index: exit status $status"
grep -q "cannot open '$out/fifo/types.shx': it is a FIFO, not a regular file; the index is not used" \
  "$out/fifo.err" || fail "FIFO index: $(cat "$out/fifo.err")"
mkdir "$out/fifo/dir.shp"
"$quillmap" -shp="$out/fifo/dir.shp" -svg="$out/fifo/map.svg" >/dev/null 2>"$out/fifo.err"
grep -q "^quillmap: cannot open '$out/fifo/dir.shp': Is a directory$" "$out/fifo.err" ||
  fail "directory input: $(cat "$out/fifo.err")"

# 15. Out of memory in the middle of a part: reported, and the temporary
# file removed. One part of 3 million vertices (48 MB) under an address
# space limit that holds its mapping but not its pixels.
make_shapefile walks "$out/huge" 1 3000000
mkdir "$out/memory"
printf '%s' "$previous" >"$out/memory/map.svg"
# A program linked with shared libraries (PROJ's) starts with their
# address space besides.
libraries=0
if ldd "$quillmap" 2>/dev/null | grep -q libproj; then libraries=$((48 * 1024)); fi
(ulimit -v $((48 * 1024 + 20 * 1024 + libraries)); exec "$quillmap" -shp="$out/huge" -svg="$out/memory/map.svg") \
  >"$out/memory.out" 2>"$out/memory.err"
status=$?
if grep -q "Sanitizer" "$out/memory.err"; then
  echo "note: the sanitizers cannot run under an address space limit; the memory case is left out"
else
  [ "$status" = 1 ] || fail "out of memory: exit status $status: $(cat "$out/memory.err")"
  grep -q "^quillmap: out of memory$" "$out/memory.err" || fail "out of memory: $(cat "$out/memory.err")"
  [ "$(cat "$out/memory/map.svg")" = "$previous" ] || fail "out of memory: the target changed"
  only "$out/memory" map.svg
fi

# 16. Two writers on one output: the first is held with its temporary file
# part written while the second starts, finishes and, looking for files that
# runs ended by force left, passes over the first's, which is still held.
# Both succeed; the target is the document of the one that ends last (the
# first), whole, and no temporary file is left.
mkdir "$out/two"
printf '%s' "$previous" >"$out/two/map.svg"
"$quillmap" -shp="$out/big" -svg="$out/two/map.svg" -threads=1 >"$out/first.out" 2>&1 &
pid=$!
stop_when_written "$pid" "$out/two" || fail "two writers: the first ended before its temporary file had a part"
sleep 1  # the second starts after the first's temporary was last written
"$quillmap" -shp="$out/warns" -svg="$out/two/map.svg" >"$out/second.out" 2>&1 ||
  fail "two writers: the second failed: $(cat "$out/second.out")"
kill -CONT "$pid"
wait "$pid" || fail "two writers: the first failed: $(cat "$out/first.out")"
[ "$(tail -c 10 "$out/two/map.svg")" = "</g></svg>" ] || fail "two writers: no whole document"
"$quillmap" -shp="$out/big" -svg="$out/two.svg" -threads=1 >/dev/null 2>&1
cmp -s "$out/two/map.svg" "$out/two.svg" || fail "two writers: the target is not the first's document"
only "$out/two" map.svg

finish "hostile environment"
