#!/usr/bin/env bash
# The program as a user runs it: exit statuses, the texts on standard output,
# a quiet standard error on success, and a document written to a pipe.
set -u
quillmap=$1
data=$2
shp="$data/real/postgis_polygon/postgis_polygon.shp"
[ -f "$shp" ] || { echo "skipped: $shp is missing"; exit 77; }
out=$(mktemp -d "${PWD}/cli-XXXXXX")
trap 'rm -rf "$out"' EXIT
failed=0

fail() { echo "FAIL $*"; failed=1; }

# run NAME EXPECTED-STATUS ARGUMENTS...: standard output and error go to
# $out/NAME.out and $out/NAME.err.
run() {
  local name=$1 expected=$2
  shift 2
  "$quillmap" "$@" >"$out/$name.raw" 2>"$out/$name.err"
  local status=$?
  # The Windows console ends lines in CR LF.
  tr -d '\r' <"$out/$name.raw" >"$out/$name.out"
  [ "$status" = "$expected" ] || fail "$name: exit status $status, not $expected"
}

usage_first_line='Quillmap Version: 0.2'

run none 2
[ "$(head -1 "$out/none.out")" = "$usage_first_line" ] || fail "none: no usage text"
# The twelve lines it always had, then one a later option.
[ "$(sed -n 12p "$out/none.out")" = $'\t-fillcolor=xxx \'xxx\' means shape fill color, default is none.' ] ||
  fail "none: line 12 of the usage text: $(sed -n 12p "$out/none.out")"
[ -s "$out/none.err" ] && fail "none: standard error: $(cat "$out/none.err")"

run incomplete 2 -shp="$shp" -x=1
cmp -s "$out/none.out" "$out/incomplete.out" || fail "incomplete: not the usage text"

run help 0 -shp="$shp" -svg="$out/help.svg" -h
cmp -s "$out/none.out" "$out/help.out" || fail "help: not the usage text"
[ -e "$out/help.svg" ] && fail "help: an output file was created"
run dashes 0 --help
cmp -s "$out/none.out" "$out/dashes.out" || fail "--help: not the usage text"

run ok 0 -shp="$shp" -svg="$out/ok.svg" -width=300
[ "$(cat "$out/ok.out")" = "Conver shp to svg successful." ] || fail "ok: $(cat "$out/ok.out")"
[ -s "$out/ok.err" ] && fail "ok: standard error: $(cat "$out/ok.err")"
head -c 5 "$out/ok.svg" | grep -q '^<?xml' || fail "ok: no document"
[ "$(tail -c 10 "$out/ok.svg")" = "</g></svg>" ] || fail "ok: document not closed"

run missing 1 -shp="$out/missing.shp" -svg="$out/missing.svg"
[ "$(cat "$out/missing.out")" = "Conver shp to svg failed." ] || fail "missing: $(cat "$out/missing.out")"
[ "$(wc -l <"$out/missing.err")" = 1 ] || fail "missing: not one reason line: $(cat "$out/missing.err")"
grep -q "^quillmap: .*$out/missing.shp" "$out/missing.err" || fail "missing: $(cat "$out/missing.err")"
[ -e "$out/missing.svg" ] && fail "missing: an output file was left"

if [ "${QUILLMAP_SYSTEM:-}" = Windows ]; then
  # /dev/stdout is no name on Windows.
  [ "$failed" = 0 ] && echo "ok"
  exit $failed
fi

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

# A projection reads the .prj beside the main file: degrees are drawn, a
# projected file or one without a .prj and a box beyond the world is
# refused with the reason, and a projection it does not know stops the run.
real=$data/real
run proj-geographic 0 -shp="$real/sf_nc/sf_nc" -svg="$out/nc.svg" -proj=albers
grep -q "proj='+proj=aea" "$out/nc.svg" || fail "proj-geographic: no projection in the metadata"
run proj-projected 1 -shp="$real/conv_sf_test3_towns/conv_sf_test3_towns" -svg="$out/towns.svg" -proj=mercator
grep -q "says the data is already projected: PROJCS \"WGS_1984_UTM_Zone_32N\"" "$out/proj-projected.err" ||
  fail "proj-projected: $(cat "$out/proj-projected.err")"
[ -e "$out/towns.svg" ] && fail "proj-projected: a document was written"
run proj-no-prj 1 -shp="$real/maptools_fylk_val/maptools_fylk_val" -svg="$out/fylk.svg" -proj=equalearth
grep -q "has no .prj and its box" "$out/proj-no-prj.err" || fail "proj-no-prj: $(cat "$out/proj-no-prj.err")"
run proj-unknown 2 -shp="$real/sf_nc/sf_nc" -svg="$out/nc2.svg" -proj=robinson
[ "$(tr -d '\r' <"$out/proj-unknown.err")" = "quillmap: -proj=robinson: unknown projection 'robinson'; one of none, equirect, mercator, albers, lambert, equalearth, orthographic" ] ||
  fail "proj-unknown: $(cat "$out/proj-unknown.err")"
[ -s "$out/proj-unknown.out" ] && fail "proj-unknown: standard output: $(cat "$out/proj-unknown.out")"

[ "$failed" = 0 ] && echo "ok"
exit $failed
