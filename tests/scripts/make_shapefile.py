#!/usr/bin/env python3
"""Writes the synthetic shapefiles the script tests need (main file and index).

  make_shapefile.py walks BASE RECORDS VERTICES   random-walk polylines
  make_shapefile.py damaged BASE RECORDS          random-walk polylines and an index that knows them all,
                                                  some broken so that the walk steps over them from the
                                                  index, some with a part count that does not fit
  make_shapefile.py unknown BASE RECORDS          records of an unknown shape type,
                                                  with an index whose every entry points at the first
  make_shapefile.py cycle BASE VERTICES STOPS     one polyline round and round STOPS points
  make_shapefile.py length BASE WORDS             three points, the header's length WORDS
"""
import random
import struct
import sys


def header(shape_type, words):
    return (struct.pack(">6iI", 9994, 0, 0, 0, 0, 0, words & 0xFFFFFFFF)
            + struct.pack("<2i4d", 1000, shape_type, 0.0, 0.0, 1.0, 1.0) + bytes(32))


def write(base, shape_type, contents, words=None, index_entries=None):
    pieces = []
    entries = []
    offset = 100
    for number, content in enumerate(contents, 1):
        entries.append((offset, len(content)))
        pieces.append(struct.pack(">2i", number, len(content) // 2) + content)
        offset += 8 + len(content)
    records = b"".join(pieces)
    with open(base + ".shp", "wb") as f:
        f.write(header(shape_type, (100 + len(records)) // 2 if words is None else words) + records)
    if index_entries is not None:
        entries = index_entries
    with open(base + ".shx", "wb") as f:
        f.write(header(shape_type, 50 + 4 * len(entries)))
        for offset, length in entries:
            f.write(struct.pack(">2i", offset // 2, length // 2))


def polyline(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    content = struct.pack("<i4d2i", 3, min(xs), min(ys), max(xs), max(ys), 1, len(points))
    content += struct.pack("<i", 0)
    content += b"".join(struct.pack("<2d", x, y) for x, y in points)
    return content


def random_walk(rng, vertices):
    x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
    points = []
    for _ in range(vertices):
        points.append((x, y))
        x += rng.gauss(0, 3)
        y += rng.gauss(0, 3)
    return points


def main():
    mode, base = sys.argv[1], sys.argv[2]
    rng = random.Random(1)
    if mode == "walks":
        records, vertices = int(sys.argv[3]), int(sys.argv[4])
        write(base, 3, [polyline(random_walk(rng, vertices)) for _ in range(records)])
    elif mode == "damaged":
        records = int(sys.argv[3])
        contents = [polyline(random_walk(rng, rng.randint(2, 12))) for _ in range(records)]
        for number in range(7, records + 1, 61):
            content = bytearray(contents[number - 1])
            content[36:40] = struct.pack("<i", 1 << 30)  # the part count
            contents[number - 1] = bytes(content)
        write(base, 3, contents)
        # Broken in place, so that the index still knows where each record is:
        # the first record, one in 97, and runs of three in 131.
        with open(base + ".shp", "r+b") as f:
            offset = 100
            for number, content in enumerate(contents, 1):
                if number == 1 or number % 97 == 5:
                    f.seek(offset + 8)
                    f.write(struct.pack("<i", 99))
                elif number % 131 in (7, 8, 9):
                    f.seek(offset + 4)
                    f.write(struct.pack(">i", -1 if number % 2 else 0x7FFFFFFF))
                offset += 8 + len(content)
    elif mode == "unknown":
        records = int(sys.argv[3])
        contents = [struct.pack("<i", 99) + bytes(16) for _ in range(records)]
        # A damaged index: every entry points at the first record.
        write(base, 1, contents, index_entries=[(100, 20)] * records)
    elif mode == "cycle":
        vertices, stops = int(sys.argv[3]), int(sys.argv[4])
        ring = [(rng.randint(0, 1000), rng.randint(0, 1000)) for _ in range(stops)]
        write(base, 3, [polyline([ring[i % stops] for i in range(vertices)])])
    elif mode == "length":
        words = int(sys.argv[3])
        contents = [struct.pack("<i2d", 1, x, y) for x, y in ((1, 2), (3, 4), (5, 6))]
        write(base, 1, contents, words=words)
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
