#!/usr/bin/env bash
# Text options beyond ASCII through the real program: each reaches the
# document as typed, its UTF-8 once, on every system (on Windows the program
# reads the wide command line). A file name beyond ASCII still names the file.
# Recipes are UTF-8; the arguments after one keep their reading.
. "$(dirname "$0")/common.sh"
nc="$data/real/sf_nc/sf_nc.shp"
needs_files "$nc"
scratch text-options
# Wine reads the command line in the locale's encoding.
export LC_ALL=C.UTF-8

# Two lines for one argument: the arguments after it move.
printf '%s\n' '-fillcolor=Grün€' '-strokewidth=2' >"$out/recipe.txt"

# Each row: what the document holds, then the options (one word each,
# separated by "|"; RECIPE is the recipe above).
while IFS='@' read -r expected options; do
  IFS='|' read -r -a words <<<"$options"
  words=("${words[@]//RECIPE/$out/recipe.txt}")
  rm -f "$out/text.svg"
  "$quillmap" -shp="$nc" -svg="$out/text.svg" "${words[@]}" >"$out/text.out" 2>"$out/text.err" ||
    { fail "$options: exit status $?: $(cat "$out/text.err")"; continue; }
  grep -qF -- "$expected" "$out/text.svg" || fail "$options: the document lacks $expected"
  # "é" encoded twice is C3 83 C2 A9.
  LC_ALL=C grep -q $'\xC3\x83' "$out/text.svg" && fail "$options: text encoded twice"
done <<'TABLE'
<g style='stroke:é;stroke-width:1;fill:none'>@-strokecolor=é
<g style='stroke:#000000;stroke-width:1;fill:é'>@-fillcolor=é
<g style='stroke:Grün€;stroke-width:1;fill:🗺'>@-strokecolor=Grün€|-fillcolor=🗺
<g style='stroke:é&#39;&#60;x;stroke-width:1;fill:none'>@-strokecolor=é'<x
fill='é'/>@-background=é
 id='é_Ashe'@-idfield=NAME|-idprefix=é_
 id='北_Ashe'@-idfield=NAME|-idprefix=北_
<g style='stroke:é;stroke-width:2;fill:Grün€'>@@RECIPE|-strokecolor=é
 id='北_Ashe'@-idfield=NAME|@RECIPE|-idprefix=北_
TABLE

# The file name is opened as the system passed it.
"$quillmap" -shp="$nc" -svg="$out/carte-é.svg" >"$out/name.out" 2>"$out/name.err" ||
  fail "carte-é.svg: exit status $?: $(cat "$out/name.err")"
[ -s "$out/carte-é.svg" ] || fail "carte-é.svg: no document under that name"
printf '%s\n' "-shp=$nc" '-svg=carte-ü.svg' >"$out/name.txt"
"$quillmap" "@$out/name.txt" >"$out/name.out" 2>"$out/name.err" ||
  fail "@name.txt: exit status $?: $(cat "$out/name.err")"
[ -s "$out/carte-ü.svg" ] || fail "@name.txt: no document carte-ü.svg beside the recipe"

finish
