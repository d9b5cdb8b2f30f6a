#!/usr/bin/env bash
# Output faults that need a file system of their own: a small tmpfs that
# fills up in the middle of the document, and the same file system mounted
# read-only, which even root cannot write. Both are mounted in a private
# mount namespace, which takes them away when it ends. Needs root and
# unshare; skipped otherwise.
. "$(dirname "$0")/common.sh"
big="$data/real/conv_sf_test3_towns/conv_sf_test3_towns.shp"      # 8101 circles, ~300 KB
small="$data/real/postgis_polygon/postgis_polygon.shp"             # under 1 KB
needs_files "$big" "$small"
# Wine's server opens the files, outside the private mount namespace.
[ "${QUILLMAP_SYSTEM:-}" = Windows ] && skip "the program runs under wine"
[ "$(id -u)" = 0 ] || skip "mounting a file system needs root"
needs unshare
unshare -m true 2>/dev/null || skip "no private mount namespace here"
scratch faults
mkdir "$out/fs"

# Runs in the namespace: $1 the mount point, $2 the program, $3 and $4 the
# inputs. Prints one FAIL line a fault and exits 1 on any.
unshare -m bash -s "$out/fs" "$quillmap" "$big" "$small" <<'EOF'
set -u
fs=$1 quillmap=$2 big=$3 small=$4
failed=0
fail() { echo "FAIL $*"; failed=1; }
# A container may refuse mounts even to root: that is no fault of ours.
mount -t tmpfs -o size=64k quillmap-test "$fs" 2>/dev/null ||
  { echo "skipped: cannot mount a tmpfs here"; exit 77; }
target="$fs/map.svg"
previous="the previous document"

# A document that fits: the file system itself works.
"$quillmap" -shp="$small" -svg="$target" -width=300 >"$fs/../fits.out" 2>&1 ||
  fail "fits: $(cat "$fs/../fits.out")"
[ "$(tail -c 10 "$target")" = "</g></svg>" ] || fail "fits: no whole document"

# The disk fills up in the middle of the document: the conversion fails with
# the system's reason, the target keeps its bytes, no temporary file stays.
printf '%s' "$previous" >"$target"
"$quillmap" -shp="$big" -svg="$target" -width=600 >"$fs/../full.out" 2>"$fs/../full.err"
status=$?
[ "$status" = 1 ] || fail "full: exit status $status, not 1"
[ "$(cat "$fs/../full.out")" = "Conver shp to svg failed." ] || fail "full: $(cat "$fs/../full.out")"
grep -q "^quillmap: cannot write '$target': No space left on device$" "$fs/../full.err" ||
  fail "full: standard error: $(cat "$fs/../full.err")"
[ "$(cat "$target")" = "$previous" ] || fail "full: the target changed"
[ "$(ls -A "$fs")" = "map.svg" ] || fail "full: left behind: $(ls -A "$fs")"

# Without a previous target nothing is left at all.
rm "$target"
"$quillmap" -shp="$big" -svg="$target" -width=600 >/dev/null 2>&1 && fail "full, no target: succeeded"
[ -z "$(ls -A "$fs")" ] || fail "full, no target: left behind: $(ls -A "$fs")"

# A read-only file system: not even root can create the temporary file.
printf '%s' "$previous" >"$target"
mount -o remount,ro "$fs" || { echo "FAIL cannot remount read-only"; exit 1; }
"$quillmap" -shp="$small" -svg="$target" >"$fs/../ro.out" 2>"$fs/../ro.err"
status=$?
[ "$status" = 1 ] || fail "read-only: exit status $status, not 1"
grep -q "^quillmap: cannot create '$target': Read-only file system$" "$fs/../ro.err" ||
  fail "read-only: standard error: $(cat "$fs/../ro.err")"
[ "$(cat "$target")" = "$previous" ] || fail "read-only: the target changed"
umount "$fs"
[ "$failed" = 0 ] && echo "ok   full tmpfs and read-only file system"
exit $failed
EOF
