# Headless Chromium for the script tests, sourced by them.
#   $chromium, "${chromium_sandbox[@]}"   the program and its sandbox option
#   chromium_screenshot SVG PNG WIDTH HEIGHT SCRATCH
# writes a screenshot of the document at WIDTH x HEIGHT pixels; its output
# goes to SCRATCH/chromium, its profile to SCRATCH/profile. False without a
# screenshot. "${chromium_flags[@]}" are further options of the caller's.
chromium=/usr/bin/chromium
chromium_flags=()
# Chromium's sandbox refuses to run as root, and needs a user namespace
# otherwise (which a chroot, for one, does not give); without either, the
# tests run it unsandboxed on their own files.
chromium_sandbox=()
if [ "$(id -u)" = 0 ] || ! unshare -U true 2>/dev/null; then chromium_sandbox=(--no-sandbox); fi

chromium_screenshot() {
  local svg=$1 png=$2 width=$3 height=$4 scratch=$5
  mkdir -p "$scratch/profile"
  HOME="$scratch/profile" timeout 120 "$chromium" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$scratch/profile" "${chromium_sandbox[@]}" --hide-scrollbars --force-device-scale-factor=1 \
    "${chromium_flags[@]}" --window-size="$width,$height" --screenshot="$png" "file://$svg" </dev/null >"$scratch/chromium" 2>&1
  [ -s "$png" ]
}
