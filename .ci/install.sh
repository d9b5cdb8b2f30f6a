#!/usr/bin/env bash
# Installs, on Debian 12, the packages a job needs and only those missing:
#   .ci/install.sh build    the program: cmake, make, g++, zlib, PROJ and its proj.db
#   .ci/install.sh test     and every test: GoogleTest, the oracles, man, a locale
#                           with a decimal comma
#   .ci/install.sh ci       and the sanitizer build, the benchmarks, libFuzzer
#   .ci/install.sh windows  the cross build, its zlib and wine (32-bit)
#   .ci/install.sh web      the browser build (Debian's emscripten, zlib's sources
#                           from binutils-source) and its tests (Chromium, and
#                           puppeteer-core from npm into tests/web)
# Anything missing is installed with apt-get, as root or through sudo.
set -euo pipefail

have() { command -v "$1" >/dev/null 2>&1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif have sudo; then
    sudo "$@"
  else
    echo "install.sh: '$*' needs root; run this as root or install sudo" >&2
    exit 1
  fi
}

need=()
locale=no
i386=no
build() {
  have cmake || need+=(cmake)
  have make || need+=(make)
  have g++ || need+=(g++)
  # zlib reads deflated zip members and writes .svgz; linked statically.
  [ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
  # PROJ reprojects the coordinate systems the built-in formulas do not cover.
  [ -f /usr/include/proj.h ] || need+=(libproj-dev)
  [ -f /usr/share/proj/proj.db ] || need+=(proj-data)
}
tests() {
  build
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  have xmllint || need+=(libxml2-utils)
  have rsvg-convert || need+=(librsvg2-bin)
  { have gdal_rasterize && have ogrinfo && have ogr2ogr; } || need+=(gdal-bin)
  have cs2cs || need+=(proj-bin)
  /usr/bin/python3 -c 'import numpy, PIL' >/dev/null 2>&1 || need+=(python3-numpy python3-pil)
  /usr/bin/python3 -c 'import pyproj' >/dev/null 2>&1 || need+=(python3-pyproj)
  [ -x /usr/bin/chromium ] || need+=(chromium)
  # The font whose widths labels are measured with, for the browser's check.
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
  # The check that a map's layers are Inkscape's layers.
  have inkscape || need+=(inkscape)
  { have unshare && have setpriv; } || need+=(util-linux)
  [ -x /usr/sbin/locale-gen ] || need+=(locales)
  # The manual page's check, and the pseudo-terminal of the progress test.
  have man || need+=(man-db)
  have groff || need+=(groff-base)
  have script || need+=(bsdutils)
  locale=yes
}
ci() {
  tests
  have clang++ || need+=(clang)
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
    need+=(libclang-rt-14-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
}
windows() {
  build
  have i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686)
  [ -f /usr/i686-w64-mingw32/include/zlib.h ] || need+=(libz-mingw-w64-dev)
  have wine || need+=(wine)
  # The archives of the zip comparison.
  have python3 || need+=(python3)
  installed wine32:i386 || { need+=(wine32:i386); i386=yes; }
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
}

web() {
  build
  have emcc || need+=(emscripten)
  # Debian's emscripten runs its acorn from Debian's node modules.
  [ -f /usr/share/nodejs/acorn/package.json ] || need+=(node-acorn)
  compgen -G '/usr/src/binutils/binutils-*.tar.xz' >/dev/null || need+=(binutils-source)
  have node || need+=(nodejs)
  have npm || need+=(npm)
  [ -x /usr/bin/chromium ] || need+=(chromium)
  # The zip archive of the page's tests.
  have python3 || need+=(python3)
  npm_ci=yes
}

npm_ci=no
[ $# -gt 0 ] || { echo "usage: .ci/install.sh build|test|ci|windows|web..." >&2; exit 2; }
for job in "$@"; do
  case "$job" in
    build) build ;;
    test) tests ;;
    ci) ci ;;
    windows) windows ;;
    web) web ;;
    *) echo "install.sh: no job '$job' (build, test, ci, windows, web)" >&2; exit 2 ;;
  esac
done

if [ ${#need[@]} -gt 0 ]; then
  mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
  echo "installing: ${need[*]}"
  if [ "$i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root apt-get -o DPkg::Lock::Timeout=600 update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${need[@]}"
fi

# A locale with a decimal comma, for the test that the document's numbers do
# not follow the C locale.
if [ "$locale" = yes ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "generating the locale de_DE.UTF-8"
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
    echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root /usr/sbin/locale-gen >/dev/null
fi

# The page's tests drive Chromium with puppeteer-core, at the version the
# lock file names.
if [ "$npm_ci" = yes ]; then
  tests_web="$(cd "$(dirname "$0")/../tests/web" && pwd)"
  # The lock file they were installed from is kept beside them.
  if ! cmp -s "$tests_web/package-lock.json" "$tests_web/node_modules/.installed-lock.json" 2>/dev/null; then
    echo "installing the page's test packages (npm ci in tests/web)"
    (cd "$tests_web" && npm ci --no-audit --no-fund --loglevel=error &&
      cp package-lock.json node_modules/.installed-lock.json)
  fi
fi
