#!/usr/bin/env bash
# The folders of src/ point one way: app, and web (the browser's driver)
# above it, -> convert -> svg -> theme, label and geometry -> shapefile, algo
# -> platform, with coords, text and diag below them all. An include of a
# folder not listed as below the including one
# fails here. Also run on a copy of the sources with one upward include
# added, so that the check itself is seen to fail.
set -u
src="$(cd "$(dirname "$0")/../../src" && pwd)"

# The folders each folder may include, itself aside.
declare -A allowed=(
  [text]=""
  [diag]="text"
  [platform]="text diag"
  [algo]="text diag platform"
  [coords]="text"
  [geometry]="text diag platform algo coords"
  [shapefile]="text diag platform coords"
  [theme]="text diag platform algo coords shapefile"
  [filter]="text diag platform algo coords shapefile"
  [label]="text diag platform algo coords geometry"
  [svg]="text diag platform algo coords geometry shapefile theme label"
  [convert]="text diag platform algo coords geometry shapefile theme label svg filter"
  [app]="text diag platform algo coords geometry shapefile theme label svg convert filter"
  [web]="text diag platform algo coords geometry shapefile theme label svg convert filter app"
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

# The check must catch a cycle like the one svg once had into convert, and
# markup reached for from theme.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for upward in "svg/BlockWriter.h convert/ShapeStyle.h" "theme/Legend.h svg/Stylesheet.h" "label/LabelPlacement.h svg/LabelMarkup.h"; do
  read -r file target <<<"$upward"
  rm -rf "${copy:?}"/*
  cp -r "$src"/. "$copy"
  echo "#include \"$target\"" >>"$copy/$file"
  if check "$copy" >/dev/null; then
    echo "FAIL the check passes an include from $file of $target"
    failed=1
  fi
done
[ $failed = 0 ] && echo "the folders point one way"
exit $failed
