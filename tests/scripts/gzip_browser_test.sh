#!/usr/bin/env bash
# A .svgz served as browsers get it, with Content-Encoding: gzip: headless
# Chromium draws it exactly as it draws the .svg opened as a file.
. "$(dirname "$0")/common.sh"
# shellcheck source=chromium.sh
. "$here/chromium.sh"
needs "$chromium"
needs_python http.server numpy PIL
scratch gzipbrowser

nc=$data/real/sf_nc/sf_nc.shp
"$quillmap" -shp="$nc" -svg="$out/nc.svg" -width=600 -fillby=BIR74 >/dev/null || fail "nc.svg"
"$quillmap" -shp="$nc" -svg="$out/nc.svgz" -width=600 -fillby=BIR74 >/dev/null || fail "nc.svgz"
read -r width height < <(sed -n 's/^<svg width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' "$out/nc.svg")

# A server on a free port of the loopback: the port it took is in $out/port.
cat >"$out/serve.py" <<'PY'
import http.server, sys, os
os.chdir(sys.argv[1])
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
    def end_headers(self):
        if self.path.endswith(".svgz"):
            self.send_header("Content-Encoding", "gzip")
        super().end_headers()
    def guess_type(self, path):
        return "image/svg+xml" if path.endswith((".svg", ".svgz")) else super().guess_type(path)
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
open("port", "w").write(str(server.server_port))
server.serve_forever()
PY
"$python" "$out/serve.py" "$out" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$out"' EXIT
for _ in $(seq 50); do [ -s "$out/port" ] && break; sleep 0.1; done
[ -s "$out/port" ] || { fail "the server did not start"; finish; }

shot() {
  mkdir -p "$out/$2"
  HOME="$out/$2" timeout 120 "$chromium" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$out/$2" "${chromium_sandbox[@]}" --hide-scrollbars --force-device-scale-factor=1 \
    --window-size="$width,$height" --screenshot="$out/$2.png" "$1" </dev/null >"$out/$2.log" 2>&1
  [ -s "$out/$2.png" ]
}
shot "file://$out/nc.svg" file || fail "no screenshot of the .svg: $(tail -3 "$out/file.log")"
shot "http://127.0.0.1:$(cat "$out/port")/nc.svgz" served || fail "no screenshot of the served .svgz"
"$python" - "$out/file.png" "$out/served.png" <<'PY' || fail "Chromium draws the served .svgz otherwise than the .svg"
import sys
import numpy as np
from PIL import Image
a, b = (np.asarray(Image.open(p).convert("RGB")).astype(int) for p in sys.argv[1:3])
ink = (a.sum(axis=2) < 600).sum()
sys.exit(0 if a.shape == b.shape and (a == b).all() and ink > 1000 else 1)
PY
finish
