#!/usr/bin/env bash
# The README's quick start shows the default picture: docs/world.png is what
# librsvg makes of the bundled world map converted without options (on
# white), so a change of the defaults that leaves the picture behind fails
# here. Remake it with:
#   quillmap -shp=examples/world/world -svg=world.svg && rsvg-convert -b white world.svg -o docs/world.png
. "$(dirname "$0")/common.sh"
root="$(cd "$here/../.." && pwd)"
needs rsvg-convert
needs_python numpy PIL
scratch picture
grep -q '(docs/world.png)' "$root/README.md" || { echo "FAIL the README does not show docs/world.png"; exit 1; }
"$quillmap" -shp="$root/examples/world/world" -svg="$out/world.svg" >/dev/null 2>&1 ||
  { echo "FAIL the conversion"; exit 1; }
rsvg-convert -b white "$out/world.svg" -o "$out/world.png" || { echo "FAIL librsvg"; exit 1; }
"$python" - "$out/world.png" "$root/docs/world.png" <<'PY'
import sys
import numpy as np
from PIL import Image
now = np.asarray(Image.open(sys.argv[1]).convert("L")).astype(int)
shown = np.asarray(Image.open(sys.argv[2]).convert("L")).astype(int)
if now.shape != shown.shape:
    sys.exit(f"FAIL docs/world.png is {shown.shape[1]} x {shown.shape[0]}, the default {now.shape[1]} x {now.shape[0]}")
# librsvg versions may shade a few edge pixels differently.
differ = int((np.abs(now - shown) > 32).sum())
if differ > now.size // 1000:
    sys.exit(f"FAIL docs/world.png differs from the default picture in {differ} pixels")
print(f"ok: {now.shape[1]} x {now.shape[0]}, {differ} pixels differ")
PY
