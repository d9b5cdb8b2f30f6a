#!/usr/bin/env bash
# The progress line appears only where a user watches: on a terminal (a
# pseudo-terminal made by script(1)), never in a file or a pipe, never with
# -quiet=1, and it is erased at the end. QUILLMAP_PROGRESS_DELAY=0 lets it
# appear at once instead of after a second, so the test does not depend on
# how fast the machine is.
. "$(dirname "$0")/common.sh"
[ "${QUILLMAP_SYSTEM:-}" = Windows ] && skip "no pseudo-terminal under wine"
needs script
shp="$data/real/spdata_world/spdata_world.shp"
needs_files "$shp"
scratch progress

# on_terminal NAME COMMAND: runs the command with its standard streams on a
# pseudo-terminal; what the terminal showed goes to $out/NAME.tty.
on_terminal() {
  local name=$1
  shift
  QUILLMAP_PROGRESS_DELAY=0 script -q -e -c "$*" /dev/null </dev/null >"$out/$name.tty" 2>&1
}

progress_re=$'\rquillmap: +[0-9]+%'

on_terminal tty "'$quillmap' -shp='$shp' -svg='$out/tty.svg'" || fail "tty: exit status $?"
grep -qaE "$progress_re" "$out/tty.tty" || fail "tty: no progress line: $(cat -v "$out/tty.tty")"
# Erased before the result line: blanks, then a carriage return, then the line.
grep -qaE $'\r +\rConver shp to svg successful\\.' "$out/tty.tty" ||
  fail "tty: the progress line is not erased before the result line: $(cat -v "$out/tty.tty")"
[ "$(tail -c 6 "$out/tty.svg")" = "</svg>" ] || fail "tty: no document"
cmp -s "$out/tty.svg" <("$quillmap" -shp="$shp" -svg=- 2>/dev/null) ||
  fail "tty: the document differs from one written without a terminal"

on_terminal quiet "'$quillmap' -shp='$shp' -svg='$out/quiet.svg' -quiet=1" || fail "quiet: exit status $?"
[ -s "$out/quiet.tty" ] && fail "quiet: the terminal showed: $(cat -v "$out/quiet.tty")"

# Standard output on the terminal, standard error in a file.
on_terminal file "'$quillmap' -shp='$shp' -svg='$out/file.svg' 2>'$out/file.err'" ||
  fail "file: exit status $?"
[ -s "$out/file.err" ] && fail "file: standard error got: $(cat -v "$out/file.err")"
grep -qaE "$progress_re" "$out/file.tty" && fail "file: a progress line on standard output"

# Without a terminal at all (and without the delay lowered), standard
# error stays empty.
QUILLMAP_PROGRESS_DELAY=0 "$quillmap" -shp="$shp" -svg="$out/pipe.svg" 2>&1 >/dev/null | cat >"$out/pipe.err"
[ -s "$out/pipe.err" ] && fail "pipe: standard error got: $(cat -v "$out/pipe.err")"

finish
