#!/usr/bin/env bash
# Every command of the README that runs the built program works as written:
# each line that starts with ./build/quillmap runs, from a copy of the
# examples (the fixtures linked beside them, the README's zip archives made),
# and succeeds quietly; the quick start's two-layer map from the command
# line and from its recipe are the same document.
. "$(dirname "$0")/common.sh"
root="$(cd "$here/../.." && pwd)"
scratch readme_commands
cp -r "$root/examples" "$out/examples"
ln -s "$root/tests" "$out/tests"
case $quillmap in /*) ;; *) quillmap="$PWD/$quillmap" ;; esac
# The archives the README zips first.
while IFS= read -r command; do
  # shellcheck disable=SC2086
  (cd "$out" && $command) || fail "'$command' failed"
done < <(grep '^python3 -m zipfile ' "$root/README.md")
count=0
while IFS= read -r command; do
  count=$((count + 1))
  # shellcheck disable=SC2086  # the README's command, split as a shell would
  if ! (cd "$out" && "$quillmap" ${command#./build/quillmap } >"$out/run.out" 2>"$out/run.err"); then
    # A map PROJ draws is refused, as the README says, by a build without it.
    if grep -q '^quillmap: this build has no PROJ: ' "$out/run.err"; then
      echo "note: a build without PROJ refuses '$command'"
      continue
    fi
    fail "'$command' failed: $(cat "$out/run.err")"
  fi
  [ -s "$out/run.err" ] && fail "'$command' warned: $(cat "$out/run.err")"
done < <(grep '^\./build/quillmap ' "$root/README.md")
[ "$count" -ge 2 ] || fail "the README runs the program $count times, not the two-layer map and its recipe"
cmp -s "$out/world-cities.svg" "$out/examples/world-cities.svg" ||
  fail "the two-layer map differs from its recipe's"
finish "$count commands"
