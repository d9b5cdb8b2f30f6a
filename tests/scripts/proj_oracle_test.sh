#!/usr/bin/env bash
# Coordinate systems by PROJ agree with PROJ's and GDAL's own tools: every
# vertex of a document at -precision=3 lies within 0.002 pixel of a vertex
# that cs2cs gives for the file's points (path vertices are a subset of
# them, after simplification), and a layer reprojected beside another lands
# where cs2cs puts it, and ogr2ogr -t_srs of a file drawn as it is gives the
# same paths. A world file in a conic and in a UTM zone keeps every
# number finite and on the page.
. "$(dirname "$0")/common.sh"
needs cs2cs ogr2ogr
needs_python numpy
scratch proj_oracle
grep -q "this build has no PROJ" < <("$quillmap" -shp="$data/proj/nc_utm17" -svg="$out/probe.svg" -srs=EPSG:32617 2>&1) &&
  skip "this build has no PROJ"

exec "$python" - "$quillmap" "$data" "$out" <<'PY'
import re
import subprocess
import sys

import numpy as np

quillmap, data, out = sys.argv[1:4]
failures = []

def vertices(shp, source):
    """The file's vertices, in its own system, as ogr2ogr writes them out."""
    text = subprocess.run(["ogr2ogr", "-f", "CSV", "/vsistdout/", shp, "-lco", "GEOMETRY=AS_WKT"],
                          capture_output=True, text=True, check=True).stdout
    numbers = re.findall(r"(-?\d+\.?\d*(?:e[-+]?\d+)?) (-?\d+\.?\d*(?:e[-+]?\d+)?)", text.split("\n", 1)[1])
    return np.array([[float(x), float(y)] for x, y in numbers])

def cs2cs(points, source, target):
    """PROJ's own tool, in longitude and latitude order for geographic systems."""
    lines = "\n".join(f"{x!r} {y!r}" for x, y in points)
    result = subprocess.run(["cs2cs", "-f", "%.10f", source, target], input=lines, capture_output=True,
                            text=True, check=True).stdout
    values = np.array([[float(v) for v in line.split()[:2]] for line in result.splitlines()])
    return values

def document(args):
    svg = f"{out}/map.svg"
    run = subprocess.run([quillmap, f"-svg={svg}", "-precision=3", "-width=800"] + args, capture_output=True, text=True)
    if run.returncode != 0:
        failures.append(f"{args}: status {run.returncode}: {run.stderr.strip()}")
        return None
    return open(svg, encoding="utf-8").read()

def view(svg):
    meta = dict(re.findall(r"(originX|originY|scaleX|scaleY)='([^']+)'", svg))
    return tuple(float(meta[k]) for k in ("originX", "originY", "scaleX", "scaleY"))

def pixel_vertices(svg, group=None):
    """Every vertex of the paths (of one layer's group) and circle centre, in pixels."""
    if group is not None:
        svg = svg[svg.index(f"<g id='{group}'"):]
        svg = svg[:svg.index("</g>")]
    found = []
    for d in re.findall(r" d='([^']*)'", svg):
        x = y = 0.0
        relative = False
        tokens = re.findall(r"[MlLz]|-?\d+\.?\d*", d)
        i = 0
        while i < len(tokens):
            t = tokens[i]
            if t in "MlLz":
                relative = t == "l"
                i += 1
                continue
            dx, dy = float(t), float(tokens[i + 1])
            x, y = (x + dx, y + dy) if relative else (dx, dy)
            found.append((x, y))
            i += 2
    for cx, cy in re.findall(r"<circle cx='([^']*)' cy='([^']*)'", svg):
        found.append((float(cx), float(cy)))
    return np.array(found)

def agree(name, svg, expected, group=None, tolerance=0.002):
    ox, oy, sx, sy = view(svg)
    want = np.column_stack(((expected[:, 0] - ox) / sx, (expected[:, 1] - oy) / sy))
    got = pixel_vertices(svg, group)
    if len(got) == 0:
        failures.append(f"{name}: no vertex in the document")
        return
    worst = 0.0
    for chunk in np.array_split(got, max(1, len(got) // 500)):
        d = np.sqrt(((chunk[:, None, :] - want[None, :, :]) ** 2).sum(axis=2)).min(axis=1)
        worst = max(worst, float(d.max()))
    if worst > tolerance:
        failures.append(f"{name}: a vertex lies {worst:.4f} px from cs2cs's nearest")

stateplane = f"{data}/proj/nc_stateplane.shp"
utm = f"{data}/proj/nc_utm17.shp"
towns = f"{data}/real/conv_sf_test3_towns/conv_sf_test3_towns.shp"
cases = [  # file, its system, the map's system, cs2cs's axis order swapped
    (stateplane, "EPSG:32119", "EPSG:5070", False),
    (stateplane, "EPSG:32119", "EPSG:3857", False),
    (stateplane, "EPSG:32119", "EPSG:4326", True),
    (utm, "EPSG:32617", "EPSG:5070", False),
    (utm, "EPSG:32617", "EPSG:3857", False),
    (towns, "EPSG:32632", "EPSG:4326", True),
    (f"{data}/proj/towns_webmerc.shp", "EPSG:3857", "EPSG:32632", False),
    # A WKT file of ESRI's, which names no code: cs2cs is given the code (northing first).
    (towns, "EPSG:32632", (f"{data}/proj/etrs89_laea.prj", "EPSG:3035"), True),
]
for shp, source, target, swapped in cases:
    given, target = target if isinstance(target, tuple) else (target, target)
    name = f"{shp.split('/')[-1]} to {target}"
    svg = document([f"-shp={shp}", f"-proj={given}"])
    if svg is None:
        continue
    expected = cs2cs(vertices(shp, source), source, target)
    if swapped:
        expected = expected[:, ::-1]
    agree(name, svg, expected)

# GDAL's reprojection of the file, drawn as it is, is our reprojection of
# it: the same view and the same paths, byte for byte.
for shp, target in ((stateplane, "EPSG:5070"), (utm, "EPSG:3857")):
    moved = f"{out}/gdal_{target[5:]}.shp"
    subprocess.run(["ogr2ogr", "-overwrite", "-t_srs", target, moved, shp], check=True, capture_output=True)
    ours, gdal = document([f"-shp={shp}", f"-proj={target}"]), document([f"-shp={moved}"])
    if ours is None or gdal is None:
        continue
    paths = lambda svg: re.findall(r"<path d='[^']*'", svg)
    if not paths(ours) or paths(ours) != paths(gdal) or view(ours) != view(gdal):
        failures.append(f"{shp.split('/')[-1]} to {target}: other paths or view than ogr2ogr's file drawn as it is")

# Two layers in two systems: the counties in UTM land in the world's degrees
# where cs2cs puts them.
world = f"{data}/real/spdata_world/spdata_world.shp"
svg = document(["-bbox=-85,33,-75,37", "-layer=world", f"-shp={world}", "-layer=nc", f"-shp={utm}"])
if svg is not None:
    expected = cs2cs(vertices(utm, "EPSG:32617"), "EPSG:32617", "EPSG:4326")[:, ::-1]
    agree("UTM layer over the world in degrees", svg, expected, group="nc")
    if "crs='EPSG:4326'" not in svg:
        failures.append("the two-layer map's metadata does not name EPSG:4326")

# Far outside a system's area: nothing infinite, nothing off the page, and
# one warning that sums what was left out; the same bytes for any thread
# count.
for target in ("EPSG:5070", "EPSG:32617"):
    run = subprocess.run([quillmap, f"-shp={world}", f"-svg={out}/world.svg", f"-proj={target}", "-precision=3",
                          "-threads=7"],
                         capture_output=True, text=True)
    svg = open(f"{out}/world.svg", encoding="utf-8").read() if run.returncode == 0 else ""
    if run.returncode != 0:
        failures.append(f"world in {target}: status {run.returncode}: {run.stderr.strip()}")
        continue
    if re.search(r"nan|inf", svg.split("<g ", 1)[1], re.I):
        failures.append(f"world in {target}: a number that is not finite")
    width, height = (float(v) for v in re.search(r'width="([^"]+)" height="([^"]+)"', svg).groups())
    p = pixel_vertices(svg)
    if p.min() < -5 or p[:, 0].max() > width + 5 or p[:, 1].max() > height + 5:
        failures.append(f"world in {target}: a vertex off the page")
    if len(re.findall(r"points lie outside the map system's area of use", run.stderr)) != 1:
        failures.append(f"world in {target}: not one summed warning: {run.stderr.strip()}")
    # The same bytes on one thread as on several, each with its own PROJ objects.
    subprocess.run([quillmap, f"-shp={world}", f"-svg={out}/world1.svg", f"-proj={target}", "-precision=3",
                    "-threads=1"], capture_output=True)
    if open(f"{out}/world1.svg", encoding="utf-8").read() != svg:
        failures.append(f"world in {target}: other bytes on one thread than on several")

for f in failures:
    print("FAIL", f)
print(f"{len(cases) + 3} comparisons" if not failures else "")
sys.exit(1 if failures else 0)
PY
