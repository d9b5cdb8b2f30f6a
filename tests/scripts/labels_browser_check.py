#!/usr/bin/env python3
"""The checks of labels_browser_test.sh over what Chromium reported.

  labels_browser_check.py SVG DOM FONT TOOLS

The greedy placement here is this script's own: a polygon's label at the
pole of its largest ring (found on a grid, then refined), a point's at the
first free place of eight, all with the browser's boxes, in the program's
order (layers, then polygons by area, points in record order).
"""
import html
import json
import math
import re
import sys
import xml.etree.ElementTree as ET

svg_path, dom_path, font_path, tools = sys.argv[1:5]
sys.path.insert(0, tools)
import make_font_widths as fw  # noqa: E402

S = "{http://www.w3.org/2000/svg}"
# Chromium rounds a glyph's ink out to whole pixels: a box may reach 1 px
# past its advances and the font's extent.
TOL = 1.01
faults = []

dom = open(dom_path, encoding="utf-8").read()
m = re.search(r'<pre id="result">(.*?)</pre>', dom, re.S)
if not m:
    sys.exit("no result in the page")
got = json.loads(html.unescape(m.group(1)))
root = ET.parse(svg_path).getroot()
width, height = (float(v) for v in root.get("viewBox").split()[2:])

# The font's advances, read here from its file.
data = open(font_path, "rb").read()
t = fw.tables(data)
import struct  # noqa: E402
units = struct.unpack(">H", t["head"][18:20])[0]
asc, desc = struct.unpack(">hh", t["hhea"][4:8])
metrics = struct.unpack(">H", t["hhea"][34:36])[0]
adv = [struct.unpack(">H", t["hmtx"][4 * i:4 * i + 2])[0] for i in range(metrics)]
glyphs = fw.cmap(t["cmap"])


def program_width(text, size):
    return sum(adv[min(glyphs[ord(c)], metrics - 1)] if ord(c) in glyphs else units for c in text) * size / units


texts = got["texts"]
circles = got["circles"]
boxes = [x["box"] for x in texts]
for i, a in enumerate(boxes):
    if a[0] < -TOL / 2 or a[1] < -TOL / 2 or a[2] > width + TOL / 2 or a[3] > height + TOL / 2:
        faults.append("%r lies outside the view box: %r" % (texts[i]["text"], a))
    for j in range(i):
        b = boxes[j]
        if min(a[2], b[2]) - max(a[0], b[0]) > TOL and min(a[3], b[3]) - max(a[1], b[1]) > TOL:
            faults.append("%r overlaps %r" % (texts[i]["text"], texts[j]["text"]))
for x in texts:
    if x["polygon"] is False:
        faults.append("%r has its anchor outside its polygon" % x["text"])
    bx, by, bw, bh = x["bbox"]
    w = program_width(x["text"], x["size"])
    mine = (x["x"], x["y"] - x["size"] * asc / units, x["x"] + w, x["y"] - x["size"] * desc / units)
    if bx < mine[0] - TOL or by < mine[1] - TOL or bx + bw > mine[2] + TOL or by + bh > mine[3] + TOL:
        faults.append("%r: the browser's box %r is not within the program's %r" % (x["text"], x["bbox"], mine))
point_labels = [x for x in texts if x["polygon"] is None]
for x in point_labels:
    a = x["box"]
    for cx, cy, r in circles:
        nx = min(max(cx, a[0]), a[2]) - cx
        ny = min(max(cy, a[1]), a[3]) - cy
        if math.hypot(nx, ny) < r - TOL:
            faults.append("%r covers the circle at %g, %g" % (x["text"], cx, cy))
            break


# The greedy with the browser's boxes.
def rings_of(d):
    rings, ring, x, y, op = [], None, 0.0, 0.0, None
    for tok in re.findall(r"[MmLlZz]|-?[0-9.]+", d):
        if tok in "MmLlZz":
            op = tok
            if op in "Mm":
                ring = []
                rings.append(ring)
                op = op.lower() if op == "m" else "M"
            continue
        continue
    # Numbers in pairs after each command.
    rings, ring = [], None
    parts = re.findall(r"([MmLlZz])([^MmLlZz]*)", d)
    for cmd, args in parts:
        nums = [float(v) for v in args.split()]
        if cmd in "Mm":
            ring = []
            rings.append(ring)
            x, y = (nums[0], nums[1]) if cmd == "M" else (x + nums[0], y + nums[1])
            ring.append((x, y))
            nums = nums[2:]
            cmd = "l" if cmd == "m" else "L"
        for k in range(0, len(nums) - 1, 2):
            if cmd == "l":
                x, y = x + nums[k], y + nums[k + 1]
            else:
                x, y = nums[k], nums[k + 1]
            ring.append((x, y))
    return [r for r in rings if len(r) >= 3]


def area(r):
    return abs(sum(r[i - 1][0] * r[i][1] - r[i][0] * r[i - 1][1] for i in range(len(r)))) / 2


def inside(p, r):
    c = False
    for i in range(len(r)):
        (ax, ay), (bx, by) = r[i], r[i - 1]
        if (ay > p[1]) != (by > p[1]) and p[0] < (bx - ax) * (p[1] - ay) / (by - ay) + ax:
            c = not c
    return c


def edge_distance(p, r):
    best = float("inf")
    for i in range(len(r)):
        (ax, ay), (bx, by) = r[i - 1], r[i]
        dx, dy = bx - ax, by - ay
        tt = 0 if dx == dy == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - ay) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(p[0] - ax - tt * dx, p[1] - ay - tt * dy))
    return best


def pole(r):
    xs, ys = [p[0] for p in r], [p[1] for p in r]
    best, bd = None, -1
    step = max(max(xs) - min(xs), max(ys) - min(ys)) / 40 or 1
    while step > 0.25:
        cands = [(min(xs) + i * step, min(ys) + j * step) for i in range(int((max(xs) - min(xs)) / step) + 2)
                 for j in range(int((max(ys) - min(ys)) / step) + 2)] if best is None else \
                [(best[0] + i * step, best[1] + j * step) for i in range(-4, 5) for j in range(-4, 5)]
        for p in cands:
            if inside(p, r):
                d = edge_distance(p, r)
                if d > bd:
                    best, bd = p, d
        if best is None:
            return None
        step /= 4
    return best


def box_inside(b, r):
    if not inside(((b[0] + b[2]) / 2, (b[1] + b[3]) / 2), r):
        return False
    for i in range(len(r)):
        (ax, ay), (bx, by) = r[i - 1], r[i]
        if max(ax, bx) < b[0] or min(ax, bx) > b[2] or max(ay, by) < b[1] or min(ay, by) > b[3]:
            continue
        # Sampled along the edge: fine enough at a pixel.
        n = int(math.hypot(bx - ax, by - ay) * 2) + 2
        for k in range(n + 1):
            px, py = ax + (bx - ax) * k / n, ay + (by - ay) * k / n
            if b[0] < px < b[2] and b[1] < py < b[3]:
                return False
    return True


groups = {g.get("id"): g for g in root.iter(S + "g") if g.get("class") == "labels"}
placed_boxes, greedy = [], 0
program = len(texts)
candidates = []
for layer_index, layer in enumerate(g for g in root if g.tag == S + "g" and g.get("class") != "labels"):
    gid = "labels" if "labels" in groups else (layer.get("id") or "") + "-labels"
    if gid not in groups:
        continue
    measured = got["measured"][gid]
    items = []
    for n, e in enumerate(layer):
        title = e.find(S + "title")
        if title is None or title.text not in measured:
            continue
        w, h, ascent = measured[title.text]
        if e.tag == S + "path":
            rings = rings_of(e.get("d"))
            if not rings:
                continue
            big = max(rings, key=area)
            items.append((layer_index, -area(big), n, ("polygon", big, w, h)))
        elif e.tag == S + "circle":
            items.append((layer_index, 0, n, ("point", (float(e.get("cx")), float(e.get("cy")), float(e.get("r"))), w, h)))
    candidates += sorted(items, key=lambda c: c[:3])


def free(b):
    if b[0] < 0 or b[1] < 0 or b[2] > width or b[3] > height:
        return False
    for a in placed_boxes:
        if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
            return False
    for cx, cy, r in circles:
        nx = min(max(cx, b[0]), b[2]) - cx
        ny = min(max(cy, b[1]), b[3]) - cy
        if nx * nx + ny * ny < r * r:
            return False
    return True


for _, _, _, (kind, shape, w, h) in candidates:
    spots = []
    if kind == "polygon":
        p = pole(shape)
        if p is not None:
            b = (p[0] - w / 2, p[1] - h / 2, p[0] + w / 2, p[1] + h / 2)
            if box_inside(b, shape):
                spots.append(b)
    else:
        cx, cy, r = shape
        r += 2
        d = r / math.sqrt(2)
        for x0, y0 in [(cx + r, cy - h / 2), (cx + d, cy - d - h), (cx + d, cy + d), (cx - w / 2, cy - r - h),
                       (cx - w / 2, cy + r), (cx - r - w, cy - h / 2), (cx - d - w, cy - d - h), (cx - d - w, cy + d)]:
            spots.append((x0, y0, x0 + w, y0 + h))
    for b in spots:
        if free(b):
            placed_boxes.append(b)
            greedy += 1
            break

if greedy > 1.1 * program:
    faults.append("a greedy placement with the browser's boxes places %d labels, more than 10 %% over the program's %d"
                  % (greedy, program))
if faults:
    print("\n".join(faults[:20]))
    sys.exit(1)
records = sum(1 for _ in root.iter(S + "path")) + sum(1 for _ in root.iter(S + "circle"))
print("%d labels placed for %d records; a greedy placement with the browser's boxes places %d" % (program, records, greedy))
