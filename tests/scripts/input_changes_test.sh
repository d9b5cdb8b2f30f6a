#!/usr/bin/env bash
# Another process changes the input while it is converted. Cut short, the
# conversion fails with that reason and leaves no temporary file; rewritten
# in place, it never reads outside the file (the sanitizer build runs this
# too) and ends with a whole document or a reason.
. "$(dirname "$0")/common.sh"
needs_python
# Windows does not let a mapped file shrink, and wine's mapping is its own.
[ "${QUILLMAP_SYSTEM:-}" = Windows ] && skip "the program runs under wine"
scratch changes
. "$here/stop_when_written.sh"
previous="the previous document"
only() {
  local have
  have=$(ls -A "$1")
  [ "$have" = "map.svg" ] || fail "$1 holds: $(echo $have)"
}
# 4000 polylines of 600 vertices, 38 MB.
make_shapefile walks "$out/pristine" 4000 600

# Starts a conversion of $1 into $2/map.svg and stops it as soon as its
# temporary file holds part of the document; its process id is in $pid.
start_and_stop() {
  # One thread: several would end before the test could stop them.
  "$quillmap" -shp="$1" -svg="$2/map.svg" -threads=1 >"$2.out" 2>"$2.err" &
  pid=$!
  stop_when_written "$pid" "$2" || fail "$2: the program ended before its temporary file had a part"
}

# 2. Cut short in the middle of the walk: a failure with the reason, the
# target as it was, no temporary file.
for size in 1000000 150; do
  mkdir "$out/cut$size"
  cp "$out/pristine.shp" "$out/cut.shp"
  cp "$out/pristine.shx" "$out/cut.shx"
  printf '%s' "$previous" >"$out/cut$size/map.svg"
  start_and_stop "$out/cut.shp" "$out/cut$size"
  truncate -s "$size" "$out/cut.shp"
  kill -CONT "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 1 ] || fail "cut to $size: exit status $status"
  grep -q "^quillmap: '$out/cut.shp' changed while it was read: it was cut short$" "$out/cut$size.err" ||
    fail "cut to $size: $(cat "$out/cut$size.err")"
  [ "$(cat "$out/cut$size.out")" = "Conver shp to svg failed." ] || fail "cut to $size: $(cat "$out/cut$size.out")"
  [ "$(cat "$out/cut$size/map.svg")" = "$previous" ] || fail "cut to $size: the target changed"
  only "$out/cut$size"
done

# The same with the document on standard output: the result line goes to
# standard error, and nothing is added to what was written.
mkdir "$out/piped"
cp "$out/pristine.shp" "$out/cut.shp"
"$quillmap" -shp="$out/cut.shp" -svg=- -threads=1 >"$out/piped/map.svg" 2>"$out/piped.err" &
pid=$!
for _ in $(seq 1 2000); do
  [ "$(stat -c %s "$out/piped/map.svg")" -gt 8192 ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.005
done
kill -STOP "$pid" 2>/dev/null
truncate -s 1000000 "$out/cut.shp"
kill -CONT "$pid"
wait "$pid"
status=$?
[ "$status" = 1 ] || fail "piped: exit status $status"
grep -qx "quillmap: '$out/cut.shp' changed while it was read: it was cut short" "$out/piped.err" &&
  grep -qx "Conver shp to svg failed." "$out/piped.err" || fail "piped: $(cat "$out/piped.err")"
grep -q "Conver" "$out/piped/map.svg" && fail "piped: the result line went into the document"

# 3. Rewritten in place while it is read: another program flips the counts
# and part starts of every record, on every processor, until the conversion
# ends. A reader that checks a start and reads it again faults in nearly
# every run; here each run must end with a whole document or a failure with
# a reason. The odd runs take the default threads, the even ones one.
rewriter=$(dirname "$quillmap")/rewrite_while_reading
runs="1 2 3 4 5 6"
[ -x "$rewriter" ] || { fail "no $rewriter"; runs=""; }
for run in $runs; do
  threads=0
  [ $((run % 2)) = 0 ] && threads=1
  mkdir "$out/rewrite$run"
  cp "$out/pristine.shp" "$out/rewrite.shp"
  cp "$out/pristine.shx" "$out/rewrite.shx"
  "$rewriter" "$out/rewrite.shp" 60 0 "$quillmap" -shp="$out/rewrite.shp" -svg="$out/rewrite$run/map.svg" \
    -threads=$threads >"$out/rewrite$run.out" 2>"$out/rewrite$run.err"
  status=$?
  case $status in
    0) [ "$(tail -c 10 "$out/rewrite$run/map.svg")" = "</g></svg>" ] || fail "rewrite $run: no whole document" ;;
    1) grep -q "^quillmap: " "$out/rewrite$run.err" || fail "rewrite $run: a failure without a reason" ;;
    *) fail "rewrite $run: exit status $status: $(tail -3 "$out/rewrite$run.err")" ;;
  esac
  grep -q "Sanitizer" "$out/rewrite$run.err" && fail "rewrite $run: $(grep -m1 Sanitizer "$out/rewrite$run.err")"
  ls "$out/rewrite$run" | grep -q '\.tmp$' && fail "rewrite $run: a temporary file stayed"
done

finish "inputs changed while read"
