#!/usr/bin/env bash
# Lists the tests of ctest's last run in a build folder that were skipped,
# with the reason each gave, which ctest itself shows only with -V. The list
# is also left in Testing/Temporary/LastTestsSkipped.log.
#   tests/list_skipped.sh <build folder>
# A GoogleTest skip prints "<file>:<line>: Skipped" and its message; a
# script test prints "skipped: <reason>" and exits with 77.
log=$1/Testing/Temporary/LastTest.log
list=$1/Testing/Temporary/LastTestsSkipped.log
[ -f "$log" ] || { echo "list_skipped.sh: no test log in $1" >&2; exit 1; }
awk '
  /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; reason = ""; gtest = 0; script = 0; next }
  /^Output:$/ { inOutput = 1; next }
  /^<end of output>$/ { inOutput = 0; gtest = 0; next }
  inOutput && /^\[  SKIPPED \]/ { gtest = 0; next }
  inOutput && gtest { reason = reason (reason == "" ? "" : " ") $0; next }
  inOutput && /: Skipped$/ { gtest = 1; next }
  inOutput && /^skipped: / && reason == "" { reason = substr($0, 10); script = 1; next }
  /^Skip regular expression found/ || (/^Test Passed\.$/ && script) {
    print name ": " (reason == "" ? "no reason given" : reason)
  }
  /^Test (Passed|Failed)/ || /^Test Pass Reason:/ { script = 0 }
' "$log" >"$list"
if [ -s "$list" ]; then
  echo "Skipped tests and their reasons:"
  sed 's/^/  /' "$list"
else
  echo "No test was skipped."
fi
