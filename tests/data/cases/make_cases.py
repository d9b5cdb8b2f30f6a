#!/usr/bin/env python3
"""Writes the small shapefiles of the command-line cases (tests/cli/*.cases):

  make_cases.py FOLDER

  classes    twelve squares in a row; VAL 1 to 12, FILL 4 in every row (a field
             whose class tokens read fill-4), BIG from -1.7e308 to 1.7e308, N with
             1e400 and -1e400 (beyond a double), D with days no calendar has
  bom        two squares, NAME "Café" in UTF-8; the .cpg says UTF-8 after a byte
             order mark, the language driver says ISO-8859-1
  badcpg     the same, the .cpg naming no encoding, with a byte that is not text
  many       45 points, NAME a text of its own for each
"""
import os
import struct
import sys


def shp_header(shape_type, words, box):
    return (struct.pack(">6iI", 9994, 0, 0, 0, 0, 0, words)
            + struct.pack("<2i4d", 1000, shape_type, *box) + bytes(32))


def write_shapes(base, shape_type, contents, box):
    records, entries, offset = b"", [], 100
    for number, content in enumerate(contents, 1):
        entries.append((offset, len(content)))
        records += struct.pack(">2i", number, len(content) // 2) + content
        offset += 8 + len(content)
    with open(base + ".shp", "wb") as f:
        f.write(shp_header(shape_type, (100 + len(records)) // 2, box) + records)
    with open(base + ".shx", "wb") as f:
        f.write(shp_header(shape_type, 50 + 4 * len(entries), box))
        for offset, length in entries:
            f.write(struct.pack(">2i", offset // 2, length // 2))


def square(x, y):
    ring = [(x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y), (x, y)]
    content = struct.pack("<i4d2i", 5, x, y, x + 1, y + 1, 1, len(ring)) + struct.pack("<i", 0)
    return content + b"".join(struct.pack("<2d", px, py) for px, py in ring)


def point(x, y):
    return struct.pack("<i2d", 1, x, y)


def write_table(base, fields, rows, language_driver=0):
    """fields: (name, type, width); rows: lists of bytes, padded to the width."""
    header_length = 32 + 32 * len(fields) + 1
    row_length = 1 + sum(width for _, _, width in fields)
    out = struct.pack("<4BIHH", 3, 124, 1, 1, len(rows), header_length, row_length)
    out += bytes(17) + bytes([language_driver]) + bytes(2)
    for name, kind, width in fields:
        out += name.encode().ljust(11, b"\0") + kind.encode() + bytes(4) + bytes([width, 0]) + bytes(14)
    out += b"\r"
    for row in rows:
        out += b" "
        for (_, kind, width), value in zip(fields, row):
            out += value.rjust(width) if kind == "N" else value.ljust(width)
    out += b"\x1a"
    with open(base + ".dbf", "wb") as f:
        f.write(out)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, "classes")
    write_shapes(base, 5, [square(2 * i, 0) for i in range(12)], (0, 0, 23, 1))
    big = [b"%.6e" % (-1.7e308 * (1 - i / 11) + 1.7e308 * (i / 11)) for i in range(12)]
    numbers = [b"1e400", b"-1e400"] + [b"%d" % i for i in range(10)]
    dates = [b"20230229", b"20240431", b"19000229", b"20240229", b"20000229"] + [b"202401%02d" % (i + 1) for i in range(7)]
    write_table(base, [("VAL", "N", 4), ("FILL", "N", 2), ("BIG", "N", 20), ("N", "N", 10), ("D", "D", 8)],
                [[b"%d" % (i + 1), b"4", big[i], numbers[i], dates[i]] for i in range(12)])

    for name, cpg in (("bom", b"\xef\xbb\xbfUTF-8"), ("badcpg", b"\xffUTF-9")):
        base = os.path.join(folder, name)
        write_shapes(base, 5, [square(0, 0), square(2, 0)], (0, 0, 3, 1))
        write_table(base, [("NAME", "C", 10)], [["Café".encode()], [b"Cafe"]], language_driver=0x57)
        with open(base + ".cpg", "wb") as f:
            f.write(cpg)

    base = os.path.join(folder, "many")
    write_shapes(base, 1, [point(i, i % 3) for i in range(45)], (0, 0, 44, 2))
    write_table(base, [("NAME", "C", 8)], [[b"place%02d" % i] for i in range(45)])


if __name__ == "__main__":
    main(sys.argv[1])
