#!/usr/bin/env bash
# The program as a package: `cmake --install` puts the program and its
# manual page in place, and `cpack -G DEB` makes a Debian package that dpkg
# installs into an empty root, where the program runs and converts a map.
. "$(dirname "$0")/common.sh"
[ "${QUILLMAP_SYSTEM:-}" = Windows ] && skip "no Debian package of the Windows program"
needs cpack dpkg dpkg-deb
build=$(cd "$(dirname "$quillmap")" && pwd)
[ -f "$build/CPackConfig.cmake" ] || skip "no CPack configuration in $build"
shp="$data/real/postgis_polygon/postgis_polygon.shp"
scratch package

cmake --install "$build" --prefix "$out/prefix" >"$out/install.log" 2>&1 || fail "install: $(cat "$out/install.log")"
[ -x "$out/prefix/bin/quillmap" ] || fail "install: no bin/quillmap"
ls "$out"/prefix/share/man/man1/quillmap.1* >/dev/null 2>&1 || fail "install: no manual page"

(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/deb") >"$out/cpack.log" 2>&1 ||
  { fail "cpack: $(tail -5 "$out/cpack.log")"; exit 1; }
deb=$(ls "$out"/deb/quillmap_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { fail "cpack made no package: $(tail -5 "$out/cpack.log")"; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = quillmap ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
dpkg-deb -c "$deb" | grep -q ' \./usr/bin/quillmap$' || fail "package: no /usr/bin/quillmap"
dpkg-deb -c "$deb" | grep -q ' \./usr/share/man/man1/quillmap\.1\.gz$' || fail "package: no manual page"

# A program linked with PROJ depends on its library and proj.db.
if ldd "$build/quillmap" 2>/dev/null | grep -q libproj; then
  dpkg-deb -f "$deb" Depends | grep -q 'libproj[0-9]' || fail "package: no dependency on PROJ: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -f "$deb" Depends | grep -q 'proj-data' || fail "package: no dependency on proj-data"
  force=--force-depends
fi
# An empty root with an empty package database, as on a fresh system.
root="$out/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/tmp"
: >"$root/var/lib/dpkg/status"
if [ "$(id -u)" = 0 ]; then
  dpkg --root="$root" --force-script-chrootless ${force:-} -i "$deb" >"$out/dpkg.log" 2>&1 ||
    fail "dpkg -i: $(cat "$out/dpkg.log")"
  dpkg --root="$root" -s quillmap 2>/dev/null | grep -q '^Status: install ok' ||
    fail "dpkg: the package is not installed"
else
  dpkg-deb -x "$deb" "$root"  # dpkg -i needs root; unpacking is the nearest check
fi
program="$root/usr/bin/quillmap"
[ -x "$program" ] || { fail "no program in the root"; exit 1; }
zcat "$root/usr/share/man/man1/quillmap.1.gz" | cmp -s - "$here/../../quillmap.1" ||
  fail "the installed manual page is not quillmap.1"

cp "${shp%.shp}".shp "$root/tmp/map.shp"
if [ "$(id -u)" = 0 ] && LC_ALL=C ldd "$program" 2>&1 | grep -q 'not a dynamic'; then
  # A static program runs in the root alone, with nothing else installed.
  chroot "$root" /usr/bin/quillmap -shp=/tmp/map.shp -svg=/tmp/map.svg >"$out/run.out" 2>&1 ||
    fail "the installed program in the empty root: $(cat "$out/run.out")"
else
  "$program" -shp="$root/tmp/map.shp" -svg="$root/tmp/map.svg" >"$out/run.out" 2>&1 ||
    fail "the installed program: $(cat "$out/run.out")"
fi
[ "$(tail -c 6 "$root/tmp/map.svg" 2>/dev/null)" = "</svg>" ] || fail "the installed program wrote no document"

finish
