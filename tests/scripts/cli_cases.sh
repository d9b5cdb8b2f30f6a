#!/usr/bin/env bash
# Runs a table of command-line cases (tests/cli/*.cases) against the program:
#   cli_cases.sh PROGRAM DATA TABLE
# A case is a block of steps, one a line, done in order:
#   case NAME              begins the case NAME
#   skip-on SYSTEM         leaves the case out where QUILLMAP_SYSTEM is SYSTEM
#   proj yes|no            leaves the case out unless the program has PROJ (yes) or has not (no)
#   run ARGUMENTS...       runs the program; the arguments are split at blanks,
#                          no quoting. Its standard output and error are kept
#                          as NAME.out and NAME.err.
#   status N               the exit status (0 unless a case says otherwise)
#   stdout [TEXT]          the whole standard output; each further stdout
#   stderr [TEXT]          line adds a line; none but an empty one: empty
#   has FILE PATTERN       a line of FILE matches the grep pattern
#   count FILE PATTERN N   N lines of FILE match it (^: N lines)
#   line FILE N TEXT       line N of FILE ($: the last) is TEXT
#   starts FILE TEXT       FILE begins with TEXT, ends FILE TEXT ends with it
#   same FILE FILE         the two hold the same bytes
#   no FILE                there is no FILE
#   touch FILE [DATE]      makes an empty FILE, dated DATE as touch -d reads
#                          it ("1 hour ago"), before or after the run
# Before the first case:
#   let NAME VALUE         {NAME} stands for VALUE from there on
#   needs FILE             the table is skipped when FILE is missing
# In every step {out} is the scratch folder, {data} the fixtures' folder,
# {size:FILE} the bytes in FILE and \t a tab. A FILE that is not absolute
# is in the scratch folder. The steps on lines read them without CR (the
# Windows console ends lines in CR LF); starts, ends and same compare
# bytes. Blank lines and lines starting with # are left out.
. "$(dirname "$0")/common.sh"
table=$3
[ -f "$table" ] || { echo "FAIL no table $table"; exit 1; }
scratch cli

declare -A value=([out]="$out" [data]="$data")

# The text with its placeholders filled in.
expand() {
  local text=$1 result="" name file
  while [[ $text == *"{"*"}"* ]]; do
    result+=${text%%"{"*}
    text=${text#*"{"}
    name=${text%%"}"*}
    text=${text#*"}"}
    if [[ $name == size:* ]]; then
      file=$(path "${name#size:}")
      result+=$(wc -c <"$file" 2>/dev/null | tr -d ' ')
    elif [ -n "${value[$name]+x}" ]; then
      result+=${value[$name]}
    else
      result+="{$name}"
    fi
  done
  result+=$text
  printf '%s' "${result//\\t/$'\t'}"
}
# A FILE of a step: placeholders filled in, in the scratch folder unless
# absolute.
path() {
  local file
  file=$(expand "$1")
  case $file in /*) printf '%s' "$file" ;; *) printf '%s' "$out/$file" ;; esac
}
# The first lines of a file, for a failure's message.
shown() { text "$1" | head -3 | tr '\n' '|'; }

name="" ran=0 skipping=0 expected_status=0 cases=0 case_failed=0
declare -A expected=() given=()
wrong() { fail "$name: $*"; case_failed=1; }

# The checks a case keeps for its end: the status and the whole streams.
end_case() {
  [ -n "$name" ] && [ "$skipping" = 0 ] || return 0
  [ "$ran" = 1 ] || { wrong "no run"; return; }
  [ "$status" = "$expected_status" ] || wrong "exit status $status, not $expected_status: $(shown "$out/$name.err")"
  local stream file
  for stream in stdout stderr; do
    [ -n "${given[$stream]+x}" ] || continue
    file=$out/$name.${stream#std}
    if [ -z "${expected[$stream]}" ]; then
      [ -s "$file" ] && wrong "$stream: $(shown "$file")"
    elif [ "$(text "$file")" != "${expected[$stream]}" ]; then
      wrong "$stream: $(shown "$file")"
    fi
  done
  [ "$case_failed" = 0 ] && echo "ok   $name"
}

while IFS= read -r line || [ -n "$line" ]; do
  line=${line#"${line%%[![:blank:]]*}"}
  [ -z "$line" ] || [ "${line:0:1}" = "#" ] && continue
  step=${line%%[[:blank:]]*}
  rest=""
  [ "$step" != "$line" ] && rest=${line#"$step"[[:blank:]]}
  if [ "$step" = case ]; then
    end_case
    name=$rest ran=0 skipping=0 expected_status=0 status=""
    expected=() given=()
    case_failed=0
    cases=$((cases + 1))
    continue
  fi
  if [ -z "$name" ]; then
    case $step in
      let) value[${rest%%[[:blank:]]*}]=$(expand "${rest#*[[:blank:]]}") ;;
      needs) file=$(expand "$rest"); [ -e "$file" ] || skip "$file is missing" ;;
      *) echo "FAIL $table: $step before the first case"; exit 1 ;;
    esac
    continue
  fi
  [ "$skipping" = 1 ] && continue
  read -r -a words <<<"$rest"
  case $step in
    skip-on)
      if [ "${QUILLMAP_SYSTEM:-}" = "$rest" ]; then
        skipping=1
        echo "left out on $rest: $name"
      fi
      ;;
    proj)
      if [ -z "${has_proj:-}" ]; then
        # Asked once: a build without PROJ refuses any -srs in one sentence.
        "$quillmap" -shp="$data/real/postgis_polygon/postgis_polygon.shp" -svg="$out/.proj-probe.svg" \
          -srs=EPSG:4326 </dev/null >/dev/null 2>"$out/.proj-probe.err"
        has_proj=yes
        grep -q "this build has no PROJ" "$out/.proj-probe.err" && has_proj=no
        rm -f "$out/.proj-probe.svg" "$out/.proj-probe.err"
      fi
      [ "$has_proj" = "$rest" ] || skipping=1
      ;;
    run)
      [ "$ran" = 0 ] || { wrong "a second run"; continue; }
      args=()
      for word in "${words[@]}"; do args+=("$(expand "$word")"); done
      "$quillmap" "${args[@]}" </dev/null >"$out/$name.out" 2>"$out/$name.err"
      status=$?
      ran=1
      ;;
    status) expected_status=$rest ;;
    stdout | stderr)
      wanted=$(expand "$rest")
      if [ -n "${given[$step]+x}" ]; then
        expected[$step]+=$'\n'$wanted
      else
        given[$step]=1
        expected[$step]=$wanted
      fi
      ;;
    has)
      file=$(path "${words[0]}")
      pattern=$(expand "${rest#*[[:blank:]]}")
      text "$file" | grep -q -- "$pattern" || wrong "no line of ${words[0]} matches $pattern: $(shown "$file")"
      ;;
    count)
      file=$(path "${words[0]}")
      want=${words[${#words[@]} - 1]}
      pattern=${rest#*[[:blank:]]}
      pattern=$(expand "${pattern%[[:blank:]]*}")
      have=$(text "$file" | grep -c -- "$pattern")
      [ "$have" = "$want" ] || wrong "${have:-no} lines of ${words[0]} match $pattern, not $want: $(shown "$file")"
      ;;
    line)
      file=$(path "${words[0]}")
      wanted=$(expand "${rest#*[[:blank:]]*[[:blank:]]}")
      if [ "${words[1]}" = '$' ]; then have=$(text "$file" | tail -n 1); else have=$(text "$file" | sed -n "${words[1]}p"); fi
      [ "$have" = "$wanted" ] || wrong "line ${words[1]} of ${words[0]}: $have"
      ;;
    starts | ends)
      file=$(path "${words[0]}")
      wanted=$(expand "${rest#*[[:blank:]]}")
      if [ "$step" = starts ]; then have=$(head -c "${#wanted}" "$file" 2>/dev/null); else have=$(tail -c "${#wanted}" "$file" 2>/dev/null); fi
      [ "$have" = "$wanted" ] || wrong "${words[0]} $step with $have, not $wanted"
      ;;
    same) cmp -s "$(path "${words[0]}")" "$(path "${words[1]}")" || wrong "${words[0]} differs from ${words[1]}" ;;
    no) [ -e "$(path "${words[0]}")" ] && wrong "${words[0]} is there" ;;
    touch)
      file=$(path "${words[0]}")
      : >"$file"
      if [ "${#words[@]}" -gt 1 ]; then touch -d "${rest#*[[:blank:]]}" "$file"; fi
      ;;
    *) echo "FAIL $table: unknown step $step"; exit 1 ;;
  esac
done <"$table"
end_case
[ "$cases" -gt 0 ] || fail "$table holds no case"
exit $failed
