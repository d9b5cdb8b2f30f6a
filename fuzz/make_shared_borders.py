#!/usr/bin/env python3
"""Writes the shapefiles behind the corpus's -topology bundles: polygons
whose borders run together in hostile ways (repeated vertices along a
shared border, rings of one and two points, a ring that backtracks over
itself, one vertex many times, a hole and the island in it from another
start, NaN, -0, coordinates near the largest double) and lines that share
stretches, one reversed.

  make_shared_borders.py POLYGONS_BASE LINES_BASE
"""
import os
import struct
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "scripts"))
from make_shapefile import write

def poly(parts, shape_type=5):
    pts = [p for part in parts for p in part]
    xs = [p[0] for p in pts if p[0] == p[0]] or [0]
    ys = [p[1] for p in pts if p[1] == p[1]] or [0]
    out = struct.pack("<i4d2i", shape_type, min(xs), min(ys), max(xs), max(ys), len(parts), len(pts))
    at = 0
    for part in parts:
        out += struct.pack("<i", at)
        at += len(part)
    for p in pts:
        out += struct.pack("<2d", *p)
    return out

sq = lambda x, y, s: [(x, y), (x, y + s), (x + s, y + s), (x + s, y), (x, y)]
records = [
    poly([sq(0, 0, 10)]),
    poly([[(10, 0), (10, 5), (10, 5), (10, 5), (10, 10), (20, 10), (20, 0), (10, 0)]]),  # repeats along the border
    poly([[(5, 5)]]), poly([[(5, 5), (5, 5)]]), poly([[(5, 5), (5, 5), (5, 5), (5, 5)]]),  # degenerate rings
    poly([[(0, 10), (5, 15), (10, 10), (5, 15), (0, 10)]]),  # a ring that backtracks over itself
    poly([[(20, 10), (25, 15), (20, 10), (30, 10), (20, 10)]]),  # one vertex many times
    poly([sq(40, 0, 10), [(42, 2), (48, 2), (48, 8), (42, 8), (42, 2)]]),  # a hole
    poly([[(48, 8), (48, 2), (42, 2), (42, 8), (48, 8)]]),  # the island in it, another start
    poly([[(float("nan"), 0), (10, 0), (float("nan"), 0), (0, 0)]]),
    poly([[(-0.0, -0.0), (0, -5), (10, -5), (10, 0), (0.0, 0.0)]]),
    poly([[(1e308, 1e308), (-1e308, 1e308), (10, 0), (1e308, 1e308)]]),
    poly([[(0, 0), (10, 0)]]),  # two points: a line as a ring
]
write(sys.argv[1], 5, records)
lines = [poly([[(0, 0), (5, 0), (10, 0), (15, 5)]], 3), poly([[(15, 5), (10, 0), (5, 0), (0, 0)]], 3),
         poly([[(5, 0), (5, 0)]], 3), poly([[(0, 5), (5, 0), (10, 0), (10, 0), (15, -5)], [(7, 7)]], 3)]
write(sys.argv[2], 3, lines)
