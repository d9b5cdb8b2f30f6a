#!/usr/bin/env bash
# The frame of a world map through the program: every vertex of the
# graticule lies on its meridian or parallel as PROJ (through pyproj)
# projects it, within half a pixel at -precision=2, and each line that
# should be there is; the orthographic globe's disc fills the document up to
# its margin; the sphere's fill lies under the data and inside the
# background's rectangle, as librsvg renders it.
. "$(dirname "$0")/common.sh"
needs rsvg-convert
needs_python pyproj PIL
world=$data/real/spdata_world/spdata_world
nc=$data/real/sf_nc/sf_nc
needs_files "$world.shp" "$nc.shp"
scratch frame

exec "$python" - "$quillmap" "$world" "$nc" "$out" <<'PY'
import math
import re
import subprocess
import sys

from PIL import Image
from pyproj import Transformer

quillmap, world, nc, out = sys.argv[1:]
failed = False


def check(ok, what):
    global failed
    failed |= not ok
    print(("ok   " if ok else "FAIL ") + what)


def convert(name, shp, *options):
    svg = f"{out}/{name}.svg"
    run = subprocess.run([quillmap, f"-shp={shp}", f"-svg={svg}", *options], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"FAIL {name}: {run.stderr.strip()}")
    return open(svg, encoding="utf-8", newline="").read()


def metadata(doc):
    attrs = dict(re.findall(r"(\w+)='([^']*)'", re.search(r"<quillmap:map [^>]*>", doc).group(0)))
    return attrs, {k: float(attrs[k]) for k in ("originX", "originY", "scaleX", "scaleY")}


def subpaths(d):
    """Absolute vertices of each subpath of an M/l path."""
    parts = []
    for chunk in re.split(r"M", d.replace("\r\n", " "))[1:]:
        numbers = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", chunk)]
        x, y = numbers[0], numbers[1]
        points = [(x, y)]
        for i in range(2, len(numbers) - 1, 2):
            x += numbers[i]
            y += numbers[i + 1]
            points.append((x, y))
        parts.append(points)
    return parts


def distance(point, curve):
    """From a point to a polyline, over its segments between finite points."""
    best = math.inf
    px, py = point
    for (ax, ay), (bx, by) in zip(curve, curve[1:]):
        if not all(map(math.isfinite, (ax, ay, bx, by))):
            continue
        dx, dy = bx - ax, by - ay
        length = dx * dx + dy * dy
        u = 0 if length == 0 else max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / length))
        best = min(best, math.hypot(ax + u * dx - px, ay + u * dy - py))
    return best


def size(doc):
    m = re.search(r'<svg width="(\d+)" height="(\d+)"', doc)
    return int(m.group(1)), int(m.group(2))


LIMITS = {"mercator": (-85.0511287798066, 85.0511287798066)}

# Projection, options, steps (meridians, parallels), zoom box.
CASES = [
    ("equalearth", [], (15, 10), None),
    ("equalearth:lon0=150", [], (30, 30), None),
    ("mercator", [], (20, 10), None),
    ("equirect:lat0=30", [], (10, 10), None),
    ("albers:lon0=-96,lat1=29.5,lat2=45.5", [], (15, 15), None),
    ("lambert:lon0=-79,lat1=34,lat2=36", ["-bbox=-90,25,-70,45"], (5, 5), (-90, 25, -70, 45)),
    ("orthographic:lon0=10,lat0=40", [], (15, 10), None),
    ("orthographic:lon0=-100,lat0=-70", [], (20, 20), None),
    ("equalearth", ["-bbox=-30,-20,60,50"], (10, 10), (-30, -20, 60, 50)),
]
for spec, extra, (m, p), box in CASES:
    doc = convert("graticule", world, f"-proj={spec}", "-precision=2", f"-graticule={m},{p}", *extra)
    attrs, view = metadata(doc)
    width, height = size(doc)
    group = re.search(r"<g class='graticule'[^>]*>\r\n<path d='([^']*)'/>", doc, re.S)
    if not group:
        check(False, f"{spec}: no graticule path")
        continue
    t = Transformer.from_crs("+proj=longlat +R=6378137 +no_defs", attrs["proj"], always_xy=True)
    to_pixel = lambda lon, lat: (lambda x, y: ((x - view["originX"]) / view["scaleX"],
                                               (y - view["originY"]) / view["scaleY"]))(*t.transform(lon, lat))
    worst, outside, hit, count = 0.0, 0, set(), 0
    lo, hi = LIMITS.get(spec.split(":")[0], (-90, 90))
    lon0 = float(attrs["lon0"])
    pixel_size = abs(view["scaleX"])

    def side(lon, x):
        """The longitude on the side of the map the vertex is on: at the
        antimeridian, either side is PROJ's right answer."""
        rel = (lon - lon0 + 180) % 360 - 180
        if abs(rel) > 179 and (rel > 0) != (x > 0):
            rel = math.copysign(180 - 1e-9, x)
        return lon0 + rel

    for part in subpaths(group.group(1)):
        for px, py in part:
            count += 1
            x, y = view["originX"] + px * view["scaleX"], view["originY"] + py * view["scaleY"]
            lon, lat = t.transform(x, y, direction="INVERSE")
            if not math.isfinite(lon):
                # Rounded to just beyond the globe's horizon.
                r = math.hypot(x, y)
                if r - 6378137 > 0.5 * pixel_size:
                    check(False, f"{spec}: vertex {px},{py} is off the globe")
                    continue
                x, y = x * 6378137 * (1 - 1e-12) / r, y * 6378137 * (1 - 1e-12) / r
                lon, lat = t.transform(x, y, direction="INVERSE")
            lon = side(lon, x)
            if box:
                qx, qy = to_pixel(side(min(box[2], max(box[0], lon)), x), min(box[3], max(box[1], lat)))
                if math.hypot(qx - px, qy - py) > 0.5:
                    outside += 1
            meridian = round(lon / m) * m
            parallel = round(lat / p) * p
            offsets = [k / 50 for k in range(-25, 26)]
            best = math.inf
            for key, along in (("m%g" % ((meridian + 180) % 360 - 180),
                                [(side(meridian, x), min(hi, max(lo, lat + d))) for d in offsets]),
                               ("p%g" % parallel, [(side(lon + d, x), parallel) for d in offsets])):
                d = distance((px, py), [to_pixel(a, b) for a, b in along])
                if not math.isfinite(d) and math.hypot(x, y) > 6378137 - 0.5 * pixel_size:
                    # PROJ puts the horizon's own points behind it: there,
                    # the degrees say what line the vertex is on.
                    a, b = along[len(along) // 2]
                    d = 0 if abs(a - lon) + abs(b - lat) < 0.05 else math.inf
                best = min(best, d)
                if d <= 0.5:
                    hit.add(key)
            worst = max(worst, best)
    expected = set()
    if not box and not spec.startswith("orthographic"):
        expected = {"m%g" % ((k * m + 180) % 360 - 180) for k in range(int(360 / m))}
        expected |= {"p%g" % (k * p) for k in range(-int(90 / p), int(90 / p) + 1) if lo < k * p < hi and abs(k * p) < 90}
    missing = sorted(expected - hit)
    check(worst <= 0.5 and outside == 0 and not missing and len(hit) > 3,
          f"{spec} {' '.join(extra)}: {count} vertices on {len(hit)} lines, farthest {worst:.3f} px"
          + (f", {outside} outside the zoom box" if outside else "")
          + (f", missing {missing}" if missing else ""))

# The globe framed by its disc: the data's view would cut it.
for name, shp, extra, margin in (("globe", world, [], 2), ("globe-nc", nc, ["-margin=7"], 7),
                                 ("globe-wide", world, ["-width=500", "-height=300"], 2)):
    doc = convert(name, shp, "-proj=orthographic:lon0=-80,lat0=35", "-sphere=1", "-precision=2", *extra)
    width, height = size(doc)
    ring = subpaths(re.search(r"<path class='sphere'[^>]* d='([^']*)'", doc).group(1))[0]
    xs = [x for x, _ in ring]
    ys = [y for _, y in ring]
    # The document's shorter side fits the disc, the longer centres it.
    inside = min(xs) >= margin - 0.01 and max(xs) <= width - margin + 0.01 and min(ys) >= margin - 0.01 \
        and max(ys) <= height - margin + 0.01
    touches = max(max(xs) - min(xs) - (width - 2 * margin), max(ys) - min(ys) - (height - 2 * margin))
    check(inside and abs(touches) <= 1, f"{name}: disc x {min(xs):.2f}..{max(xs):.2f}, y {min(ys):.2f}..{max(ys):.2f}"
          f" in {width} x {height}, margin {margin}")
    if name == "globe-nc":
        plain = convert("globe-plain", shp, "-proj=orthographic:lon0=-80,lat0=35", "-precision=2", *extra)
        check(metadata(plain)[1] == metadata(doc)[1], "globe-nc: the view is the hemisphere's with or without -sphere")

# The sphere under the data, in the background's rectangle.
doc = convert("sphere", world, "-proj=equalearth", "-sphere=#3366cc", "-graticule=30", "-fillcolor=#c08040",
              "-strokewidth=0", "-background=#ff0000", "-width=400")
attrs, view = metadata(doc)
order = [doc.find(s) for s in ("<rect ", "class='sphere'", "class='graticule'", "<g style=")]
check(order == sorted(order) and -1 not in order, "sphere: background, sphere, graticule, then the data")
subprocess.run(["rsvg-convert", f"{out}/sphere.svg", "-o", f"{out}/sphere.png"], check=True)
image = Image.open(f"{out}/sphere.png").convert("RGB")
t = Transformer.from_crs("+proj=longlat +R=6378137 +no_defs", attrs["proj"], always_xy=True)
def pixel(lon, lat):
    x, y = t.transform(lon, lat)
    return image.getpixel((int((x - view["originX"]) / view["scaleX"]), int((y - view["originY"]) / view["scaleY"])))
for where, lon, lat, colour in (("the Atlantic", -35, 5, (0x33, 0x66, 0xcc)), ("the Pacific", -140, -5, (0x33, 0x66, 0xcc)),
                                ("Chad", 18, 15, (0xc0, 0x80, 0x40)), ("Brazil", -50, -10, (0xc0, 0x80, 0x40))):
    got = pixel(lon, lat)
    check(max(abs(a - b) for a, b in zip(got, colour)) <= 2, f"sphere: {where} is {got}")
got = image.getpixel((1, 1))
check(got == (255, 0, 0), f"sphere: the corner outside the sphere keeps the background, {got}")

# With layers, the frame is drawn once, under the first layer.
doc = convert("layers", world, "-proj=equalearth", "-sphere=1", "-graticule=30", "-layer=a", f"-shp={world}",
              "-layer=b", f"-shp={nc}")
check(doc.count("class='sphere'") == 1 and doc.count("class='graticule'") == 1
      and doc.find("class='graticule'") < doc.find("<g id='a'"), "layers: one frame, under the first layer")
sys.exit(1 if failed else 0)
PY
