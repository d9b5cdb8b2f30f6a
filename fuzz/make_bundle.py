#!/usr/bin/env python3
"""Writes a fuzz input bundle (see convert_fuzzer.cpp): the options, one a
line, and the files of one shapefile.

  make_bundle.py OUT BASE [OPTION...] [--css FILE]

BASE names the shapefile without its extension; a missing .shx, .dbf or
.prj is left out."""
import os
import struct
import sys


def read(path):
    return open(path, "rb").read() if path and os.path.exists(path) else b""


def main():
    args = sys.argv[1:]
    css = None
    if "--css" in args:
        at = args.index("--css")
        css = args[at + 1]
        del args[at:at + 2]
    out, base, options = args[0], args[1], args[2:]
    sections = ["\n".join(options).encode(), read(base + ".shx"), read(base + ".dbf"),
                read(base + ".prj"), read(css)]
    with open(out, "wb") as f:
        f.write(b"QMFZ" + b"".join(struct.pack("<I", len(s)) for s in sections))
        f.write(b"".join(sections) + read(base + ".shp"))


if __name__ == "__main__":
    main()
