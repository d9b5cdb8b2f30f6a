# The start every script test shares, sourced first:
#   . "$(dirname "$0")/common.sh"
# A script test runs as SCRIPT PROGRAM DATA (tests/CMakeLists.txt): $quillmap
# is the program, $data the fixtures' folder, $here the scripts' folder and
# $python the Python of the oracles.
#   fail MESSAGE       prints a FAIL line; the test fails at its end
#   finish [WHAT]      prints "ok" when nothing failed; exits with the result
#   skip REASON        exits as skipped (77, which ctest counts as skipped)
#   needs TOOL...      skipped unless each tool is installed
#   needs_python [MODULE...]   skipped unless $python has each module
#   needs_files FILE...        skipped when a fixture is missing
#   scratch NAME       a fresh folder $out in the working directory, removed
#                      at the end
#   text FILE          the file with CR taken out: the Windows console ends
#                      lines in CR LF
#   make_shapefile KIND BASE ARGS...   a shapefile made by make_shapefile.py
set -u
quillmap=${1:-}
data=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3
failed=0

fail() { echo "FAIL $*"; failed=1; }
finish() {
  [ "$failed" = 0 ] && echo "ok${1:+   $1}"
  exit $failed
}
skip() { echo "skipped: $*"; exit 77; }
needs() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}
needs_python() {
  [ -x "$python" ] || skip "$python is missing"
  local module
  for module in "$@"; do "$python" -c "import $module" 2>/dev/null || skip "$python lacks $module"; done
}
needs_files() {
  local file
  for file in "$@"; do [ -e "$file" ] || skip "$file is missing"; done
}
scratch() {
  out=$(mktemp -d "${PWD}/$1-XXXXXX")
  # A case may leave a folder it took its own rights from.
  trap 'chmod -R u+rwx "$out" 2>/dev/null; rm -rf "$out"' EXIT
}
text() { { tr -d '\r' <"$1"; } 2>/dev/null; }
make_shapefile() { "$python" "$here/make_shapefile.py" "$@" || { echo "FAIL cannot make $*"; exit 1; }; }
