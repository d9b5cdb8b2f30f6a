#!/usr/bin/python3
"""Writes synthetic shapefiles (.shp, .shx and a .dbf) for the program
benchmark.

    make_data.py [--degrees] KIND OUT_BASE RECORDS [VERTICES] [SEED]

KIND is points (one point a record), lines (random walks of VERTICES
vertices, 400-unit normal steps, from random starts in a square of 10^6
units), polygons (star-shaped closed rings of VERTICES vertices around
random centres) or cells (a tessellation: RECORDS cells of a square grid
of jittered corners, each side bent through two vertices that both of its
cells share exactly, 13 vertices a ring; VERTICES is ignored). Records are written in chunks, so a file of any size needs
little memory. The table has the fields id (N 10), name (C 24, "feature
N"), kind (C 8, one of five words) and value (N 14.4, a random number), so
that the attribute options have text and numbers to read. --degrees puts
the square onto longitudes -170 to 170 and latitudes -75 to 75, for the
projections.
"""

import struct
import sys

import numpy as np

EXTENT = 1e6
CHUNK = 50000


def main_header(shape_type, file_bytes, box):
    head = struct.pack(">7i", 9994, 0, 0, 0, 0, 0, file_bytes // 2)
    head += struct.pack("<2i", 1000, shape_type)
    head += struct.pack("<8d", box[0], box[1], box[2], box[3], 0, 0, 0, 0)
    return head


def poly_dtype(vertices):
    return np.dtype([("number", ">i4"), ("words", ">i4"), ("type", "<i4"), ("box", "<f8", 4),
                     ("parts", "<i4"), ("points", "<i4"), ("start", "<i4"),
                     ("xy", "<f8", (vertices, 2))])


POINT_DTYPE = np.dtype([("number", ">i4"), ("words", ">i4"), ("type", "<i4"),
                        ("x", "<f8"), ("y", "<f8")])


def line_chunk(rng, count, vertices):
    start = rng.uniform(0, EXTENT, size=(count, 1, 2))
    steps = rng.normal(0, 400.0, size=(count, vertices, 2))
    steps[:, 0, :] = 0
    return start + np.cumsum(steps, axis=1)


def polygon_chunk(rng, count, vertices):
    centre = rng.uniform(0, EXTENT, size=(count, 1))
    centre_y = rng.uniform(0, EXTENT, size=(count, 1))
    size = rng.uniform(500, 3000, size=(count, 1))
    # Clockwise, as an outer ring is stored: the angle falls.
    angle = -np.linspace(0, 2 * np.pi, vertices - 1, endpoint=False)[None, :]
    wobble = np.cumsum(rng.normal(0, 0.05, size=(count, vertices - 1)), axis=1)
    wobble -= np.linspace(0, 1, vertices - 1)[None, :] * wobble[:, -1:]
    radius = size * np.clip(1 + wobble, 0.3, 2.0)
    xy = np.empty((count, vertices, 2))
    xy[:, :-1, 0] = centre + radius * np.cos(angle)
    xy[:, :-1, 1] = centre_y + radius * np.sin(angle)
    xy[:, -1, :] = xy[:, 0, :]
    return xy


# name, type, width, decimals
def unit_hash(*keys):
    """A number in [0, 1) from integer arrays, by integer arithmetic alone,
    so that every cell computes its neighbours' shared vertices bit for
    bit."""
    h = np.full(np.shape(keys[0]), 1469598103, dtype=np.int64)
    for key in keys:
        h = (h ^ np.asarray(key, dtype=np.int64)) * 1099511 % 2147483647
        h = (h ^ (h >> 13)) * 4111 % 2147483647
    return (h % 65536) / 65536.0


def cells_chunk(first, count, side):
    cell = EXTENT / side
    index = np.arange(first, first + count, dtype=np.int64)
    i, j = index % side, index // side

    def node(a, b):
        return np.stack([(a + 0.3 * (unit_hash(a, b, 1) - 0.5)) * cell,
                         (b + 0.3 * (unit_hash(a, b, 2) - 0.5)) * cell], axis=-1)

    def side_points(a, b, vertical):
        # The two bends of the side from node (a, b) up or to the right.
        start = node(a, b)
        end = node(a, b + 1) if vertical else node(a + 1, b)
        kind = 3 if vertical else 4
        points = []
        for k, t in ((1, 1 / 3), (2, 2 / 3)):
            bend = 0.15 * cell * (unit_hash(a, b, kind * 10 + k) - 0.5)
            p = start + (end - start) * t
            p[:, 0 if vertical else 1] += bend
            points.append(p)
        return points

    left = side_points(i, j, True)
    top = side_points(i, j + 1, False)
    right = side_points(i + 1, j, True)
    bottom = side_points(i, j, False)
    # Clockwise, as an outer ring is stored.
    ring = [node(i, j), left[0], left[1], node(i, j + 1), top[0], top[1], node(i + 1, j + 1),
            right[1], right[0], node(i + 1, j), bottom[1], bottom[0], node(i, j)]
    return np.stack(ring, axis=1)


FIELDS = [(b"id", b"N", 10, 0), (b"name", b"C", 24, 0), (b"kind", b"C", 8, 0),
          (b"value", b"N", 14, 4)]
ROW_BYTES = 1 + sum(width for _, _, width, _ in FIELDS)
KINDS = np.array([b"road", b"track", b"path", b"river", b"canal"])


def dbf_header(records):
    head = struct.pack("<B3BIHH17xB2x", 3, 124, 1, 1, records, 32 + 32 * len(FIELDS) + 1,
                       ROW_BYTES, 0x57)
    for name, kind, width, decimals in FIELDS:
        head += struct.pack("<11sc4xBB14x", name, kind, width, decimals)
    return head + b"\r"


def dbf_rows(rng, ids):
    """The rows: a blank deletion flag, then each field's text, numbers
    right-aligned and text left-aligned in their widths."""
    ids = np.asarray(ids)
    text = [np.char.rjust(ids.astype("S10"), 10),
            np.char.ljust(np.char.add(b"feature ", ids.astype("S16")), 24),
            np.char.ljust(KINDS[ids % len(KINDS)], 8),
            np.char.rjust(np.char.mod(b"%.4f", rng.uniform(-1000, 100000, len(ids))), 14)]
    rows = np.full((len(ids), ROW_BYTES), ord(" "), dtype=np.uint8)
    at = 1
    for column, (_, _, width, _) in zip(text, FIELDS):
        rows[:, at:at + width] = np.frombuffer(column.astype("S%d" % width).tobytes(),
                                               dtype=np.uint8).reshape(len(ids), width)
        at += width
    return rows


def to_degrees(x, y):
    return -170 + 340 * x / EXTENT, -75 + 150 * y / EXTENT


def write(kind, base, records, vertices, seed, degrees=False):
    rng = np.random.default_rng(seed)
    side = int(round(records ** 0.5))
    if kind == "cells":
        records, vertices = side * side, 13
    if kind == "points":
        dtype, shape_type = POINT_DTYPE, 1
    else:
        dtype, shape_type = poly_dtype(vertices), 3 if kind == "lines" else 5
    size = dtype.itemsize
    file_bytes = 100 + records * size
    box = [np.inf, np.inf, -np.inf, -np.inf]
    with open(base + ".shp", "wb") as shp, open(base + ".shx", "wb") as shx, \
            open(base + ".dbf", "wb") as dbf:
        shp.write(b"\0" * 100)
        shx.write(b"\0" * 100)
        dbf.write(dbf_header(records))
        table_rng = np.random.default_rng(seed + 1)
        for first in range(0, records, CHUNK):
            count = min(CHUNK, records - first)
            chunk = np.zeros(count, dtype=dtype)
            chunk["number"] = np.arange(first + 1, first + count + 1)
            chunk["words"] = (size - 8) // 2
            chunk["type"] = shape_type
            if kind == "points":
                x = rng.uniform(0, EXTENT, count)
                y = rng.uniform(0, EXTENT, count)
                if degrees:
                    x, y = to_degrees(x, y)
                chunk["x"], chunk["y"] = x, y
                low = (x.min(), y.min())
                high = (x.max(), y.max())
            else:
                if kind == "cells":
                    xy = cells_chunk(first, count, side)
                else:
                    xy = (line_chunk if kind == "lines" else polygon_chunk)(rng, count, vertices)
                if degrees:
                    xy[..., 0], xy[..., 1] = to_degrees(xy[..., 0], xy[..., 1])
                chunk["xy"] = xy
                chunk["box"][:, 0:2] = xy.min(axis=1)
                chunk["box"][:, 2:4] = xy.max(axis=1)
                chunk["parts"] = 1
                chunk["points"] = vertices
                low = xy.min(axis=(0, 1))
                high = xy.max(axis=(0, 1))
            box = [min(box[0], low[0]), min(box[1], low[1]),
                   max(box[2], high[0]), max(box[3], high[1])]
            shp.write(chunk.tobytes())
            index = np.empty(count, dtype=[("offset", ">i4"), ("words", ">i4")])
            index["offset"] = (100 + (np.arange(first, first + count, dtype=np.int64)) * size) // 2
            index["words"] = (size - 8) // 2
            shx.write(index.tobytes())
            dbf.write(dbf_rows(table_rng, np.arange(first + 1, first + count + 1,
                                                    dtype=np.int64)).tobytes())
        dbf.write(b"\x1a")
        shp.seek(0)
        shp.write(main_header(shape_type, file_bytes, box))
        shx.seek(0)
        shx.write(main_header(shape_type, 100 + 8 * records, box))


if __name__ == "__main__":
    degrees = len(sys.argv) > 1 and sys.argv[1] == "--degrees"
    if degrees:
        del sys.argv[1]
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    write(sys.argv[1], sys.argv[2], int(sys.argv[3]),
          int(sys.argv[4]) if len(sys.argv) > 4 else 50,
          int(sys.argv[5]) if len(sys.argv) > 5 else 1, degrees)
