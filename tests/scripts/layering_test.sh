#!/usr/bin/env bash
# The folders of src/ point one way: app -> convert -> svg -> geometry and
# shapefile -> platform, with text and diag below them all. An include of a
# folder that is not below the including one (or beside it, for geometry and
# shapefile) fails here. Also run on a copy of the sources with one upward
# include added, so that the check itself is seen to fail.
set -u
src="$(cd "$(dirname "$0")/../../src" && pwd)"

# The folders each folder may include, itself aside.
declare -A allowed=(
  [text]=""
  [diag]="text"
  [platform]="text diag"
  [geometry]="text diag platform"
  [shapefile]="text diag platform"
  [svg]="text diag platform geometry shapefile"
  [convert]="text diag platform geometry shapefile svg"
  [app]="text diag platform geometry shapefile svg convert"
)

# check ROOT: prints every include against the direction; fails on any.
check() {
  local root=$1 bad=0 file folder target
  while IFS= read -r line; do
    file=${line%%:*}
    folder=${file#"$root"/}
    folder=${folder%%/*}
    target=$(sed -n 's/.*#include "\([^/"]*\)\/.*/\1/p' <<<"${line#*:}")
    [ -n "$target" ] || continue
    [ "$target" = "$folder" ] && continue
    if [ -z "${allowed[$folder]+x}" ]; then
      echo "unknown folder: $file"
      bad=1
    elif ! grep -qw -- "$target" <<<"${allowed[$folder]}"; then
      echo "upward include: $line"
      bad=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' --include='*.in' '#include "' "$root")
  return $bad
}

failed=0
check "$src" || failed=1

# The check must catch a cycle like the one svg once had into convert.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$src"/. "$copy"
echo '#include "convert/ShapeStyle.h"' >>"$copy/svg/BlockWriter.h"
if check "$copy" >/dev/null; then
  echo "FAIL the check passes an include from svg into convert"
  failed=1
fi
[ $failed = 0 ] && echo "the folders point one way"
exit $failed
