#!/usr/bin/env bash
# Each projection agrees with PROJ (through pyproj) on the same sphere: a
# grid of points over a box is projected by project_points, a test program
# over the library, and by pyproj with the parameters the box implies, and
# no point may differ by more than 0.01 pixel on a map 1000 pixels across.
. "$(dirname "$0")/common.sh"
tool="$(dirname "$quillmap")/project_points"
needs_python pyproj
[ -x "$tool" ] || { echo "FAIL: $tool is not built"; exit 1; }

exec "$python" - "$tool" <<'PY'
import math
import subprocess
import sys

from pyproj import Transformer

tool = sys.argv[1]
R = "+R=6378137 +units=m +no_defs"

def proj_string(name, params, box):
    """The PROJ string for a projection and its defaults, worked out here."""
    lon_min, lat_min, lon_max, lat_max = box
    span = lat_max - lat_min
    lon0 = params.get("lon0", (lon_min + lon_max) / 2)
    mid = params.get("lat0", (lat_min + lat_max) / 2)
    lat1 = params.get("lat1", lat_min + span / 6)
    lat2 = params.get("lat2", lat_min + span * 5 / 6)
    return {
        "equirect": f"+proj=eqc +lat_ts={mid} +lon_0={lon0}",
        "mercator": f"+proj=merc +lon_0={lon0}",
        "albers": f"+proj=aea +lat_1={lat1} +lat_2={lat2} +lat_0=0 +lon_0={lon0}",
        "lambert": f"+proj=lcc +lat_1={lat1} +lat_2={lat2} +lat_0=0 +lon_0={lon0}",
        "equalearth": f"+proj=eqearth +lon_0={lon0}",
        "orthographic": f"+proj=ortho +lat_0={mid} +lon_0={lon0}",
    }[name] + " " + R

NC = (-84.32, 33.88, -75.46, 36.59)
WORLD = (-180, -90, 180, 90)
CASES = [
    ("equirect", {}, NC),
    ("equirect", {"lat0": 40}, WORLD),
    ("mercator", {}, (-180, -85, 180, 85)),
    ("mercator", {"lon0": 100}, (-180, -80, 180, 80)),
    ("albers", {}, NC),
    ("albers", {"lon0": -96, "lat1": 29.5, "lat2": 45.5}, (-125, 24, -66, 50)),
    ("albers", {}, (110, -45, 155, -10)),
    ("lambert", {}, NC),
    ("lambert", {"lat1": -10, "lat2": -40, "lon0": 25}, (10, -35, 40, -20)),
    ("lambert", {}, (-170, 10, -50, 80)),
    ("equalearth", {}, WORLD),
    ("equalearth", {"lon0": 150}, WORLD),
    ("orthographic", {}, NC),
    ("orthographic", {"lon0": -80, "lat0": 40}, WORLD),
    ("orthographic", {"lon0": 120, "lat0": -60}, WORLD),
]

failed = False
for name, params, box in CASES:
    spec = name + (":" + ",".join(f"{k}={v}" for k, v in params.items()) if params else "")
    lon_min, lat_min, lon_max, lat_max = box
    n = 21
    # Points off the grid's edges, so that none lies on the antimeridian,
    # where either side is a right answer.
    points = [(lon_min + (i + 0.37) * (lon_max - lon_min) / n,
               lat_min + (j + 0.41) * (lat_max - lat_min) / n)
              for i in range(n) for j in range(n)]
    text = "".join(f"{lon!r} {lat!r}\n" for lon, lat in points)
    run = subprocess.run([tool, spec] + [repr(v) for v in box], input=text,
                         capture_output=True, text=True)
    if run.returncode != 0:
        print(f"FAIL {spec}: {run.stderr.strip()}")
        failed = True
        continue
    ours = run.stdout.split("\n")[:len(points)]
    t = Transformer.from_crs("+proj=longlat " + R, proj_string(name, params, box), always_xy=True)
    theirs = [t.transform(lon, lat) for lon, lat in points]
    seen = [(o, p) for o, p in zip(ours, theirs) if o != "hidden"]
    hidden_mismatch = sum(1 for o, p in zip(ours, theirs)
                          if (o == "hidden") != (not math.isfinite(p[0])))
    xs = [p[0] for _, p in seen if math.isfinite(p[0])]
    ys = [p[1] for _, p in seen if math.isfinite(p[1])]
    pixel = max(max(xs) - min(xs), max(ys) - min(ys)) / 1000
    worst = 0.0
    for o, p in seen:
        x, y = map(float, o.split())
        worst = max(worst, math.hypot(x - p[0], y - p[1]) / pixel)
    ok = worst <= 0.01 and hidden_mismatch == 0 and len(seen) > 0
    failed |= not ok
    print(f"{'ok  ' if ok else 'FAIL'} {spec}: {len(seen)} points, largest difference "
          f"{worst:.2e} px at 1000 px" + (f", {hidden_mismatch} differ in visibility"
                                          if hidden_mismatch else ""))
sys.exit(1 if failed else 0)
PY
