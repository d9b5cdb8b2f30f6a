#!/usr/bin/env bash
# The conversion fuzz target under libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer): every saved input once, then a time-boxed run
# from the corpus (60 seconds, or QUILLMAP_FUZZ_SECONDS). A finding fails the
# run; the input that caused it is kept in build-fuzz-ci/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QUILLMAP_FUZZ_SECONDS:-60}
build=build-fuzz-ci

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAP_FUZZ=ON >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 4 ] || jobs=4
cmake --build "$build" -j"$jobs" --target convert_fuzzer
fuzzer="$build/fuzz/convert_fuzzer"
# PROJ 9.1 makes its contexts with new and frees them with free().
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}alloc_dealloc_mismatch=0"

echo "== fuzz: the corpus and the saved crashers, once"
"$fuzzer" -runs=0 fuzz/corpus fuzz/crashers 2>&1 | tail -n 3

echo "== fuzz: ${seconds} s"
rm -rf "$build/findings" "$build/work"
mkdir -p "$build/findings" "$build/work"
# New inputs go to the work folder; the saved ones are only read.
status=0
"$fuzzer" "$build/work" fuzz/corpus fuzz/crashers -max_total_time="$seconds" -max_len=300000 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/" \
  >"$build/fuzz.log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  tail -n 80 "$build/fuzz.log"
  echo "fuzz: a finding (status $status); its input is in $build/findings/:"
  ls -l "$build/findings/"
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/fuzz.log" || true
grep -E '^#[0-9]+' "$build/fuzz.log" | tail -n 1
echo "fuzz: no finding"
