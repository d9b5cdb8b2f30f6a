#!/usr/bin/env bash
# The manual page renders with man and groff without a warning. (That it
# names every option of the program is checked by the app tests.)
. "$(dirname "$0")/common.sh"
page="$here/../../quillmap.1"
needs man groff
scratch man
groff -ww -z -man "$page" 2>"$out/groff.err" || { echo "FAIL groff: status $?"; failed=1; }
[ -s "$out/groff.err" ] && { echo "FAIL groff: $(cat "$out/groff.err")"; failed=1; }
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$out/page.txt" 2>"$out/man.err" ||
  { echo "FAIL man: status $?"; failed=1; }
[ -s "$out/man.err" ] && { echo "FAIL man: $(cat "$out/man.err")"; failed=1; }
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' EXAMPLES; do
  grep -q "^$section\$" "$out/page.txt" || { echo "FAIL no section $section"; failed=1; }
done
finish
