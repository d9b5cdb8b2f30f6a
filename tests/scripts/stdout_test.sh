#!/usr/bin/env bash
# The document on standard output: written in place to a pipe, to a file
# standard output is redirected to, with the result line on standard error
# so that standard output gets the document alone. (The program's other
# statuses and texts are the cases in tests/cli.)
. "$(dirname "$0")/common.sh"
shp="$data/real/postgis_polygon/postgis_polygon.shp"
needs_files "$shp"
# /dev/stdout is no name on Windows.
[ "${QUILLMAP_SYSTEM:-}" = Windows ] && skip "the program runs under wine"
scratch stdout

"$quillmap" -shp="$shp" -svg="$out/ok.svg" -width=300 >/dev/null 2>&1 || fail "the document to compare with"

# Standard output is a pipe here, so the document is written in place; the
# result line goes to standard error, so that the pipe gets the document alone.
for target in /dev/stdout -; do
  "$quillmap" -shp="$shp" -svg="$target" -width=300 2>"$out/stdout.err" | cat >"$out/stdout.out"
  status=${PIPESTATUS[0]}
  [ "$status" = 0 ] || fail "stdout $target: exit status $status"
  [ "$(cat "$out/stdout.err")" = "Conver shp to svg successful." ] ||
    fail "stdout $target: standard error: $(cat "$out/stdout.err")"
  cmp -s "$out/ok.svg" "$out/stdout.out" || fail "stdout $target: standard output is not the document"
done
# A failure too: its result line follows the reason on standard error, and
# the pipe gets nothing.
"$quillmap" -shp="$out/missing.shp" -svg=- 2>"$out/stdout.err" | cat >"$out/stdout.out"
status=${PIPESTATUS[0]}
[ "$status" = 1 ] || fail "stdout, failure: exit status $status"
[ -s "$out/stdout.out" ] && fail "stdout, failure: standard output: $(cat "$out/stdout.out")"
[ "$(tail -1 "$out/stdout.err")" = "Conver shp to svg failed." ] ||
  fail "stdout, failure: standard error: $(cat "$out/stdout.err")"
if command -v xmllint >/dev/null; then
  "$quillmap" -shp="$shp" -svg=- 2>/dev/null | xmllint --noout - 2>"$out/xmllint.err" ||
    fail "pipe into xmllint: $(cat "$out/xmllint.err")"
fi

# Standard output redirected to a file: the document alone, the result line
# on standard error; /dev/fd/1 is standard output too.
for target in /dev/stdout /dev/fd/1; do
  "$quillmap" -shp="$shp" -svg="$target" -width=300 >"$out/redirect.out" 2>"$out/redirect.err"
  [ $? = 0 ] || fail "redirect $target: exit status"
  cmp -s "$out/ok.svg" "$out/redirect.out" || fail "redirect $target: standard output is not the document"
  [ "$(cat "$out/redirect.err")" = "Conver shp to svg successful." ] ||
    fail "redirect $target: standard error: $(cat "$out/redirect.err")"
done
[ -L /dev/stdout ] || fail "redirect: /dev/stdout was replaced"

finish
