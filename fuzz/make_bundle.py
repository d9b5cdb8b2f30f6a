#!/usr/bin/env python3
"""Writes a fuzz input bundle (see convert_fuzzer.cpp): the options, one a
line, and the files of one shapefile.

  make_bundle.py OUT BASE [OPTION...] [--css FILE] [--cpg FILE]

BASE names the shapefile without its extension; a missing .shx, .dbf or
.prj is left out. With --cpg the bundle is a QMF6 one, which carries the
file's bytes as the .cpg."""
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
    cpg = None
    if "--cpg" in args:
        at = args.index("--cpg")
        cpg = args[at + 1]
        del args[at:at + 2]
    out, base, options = args[0], args[1], args[2:]
    sections = ["\n".join(options).encode(), read(base + ".shx"), read(base + ".dbf"),
                read(base + ".prj"), read(css)]
    magic = b"QMFZ"
    if cpg is not None:
        sections.append(read(cpg))
        magic = b"QMF6"
    with open(out, "wb") as f:
        f.write(magic + b"".join(struct.pack("<I", len(s)) for s in sections))
        f.write(b"".join(sections) + read(base + ".shp"))


if __name__ == "__main__":
    main()
