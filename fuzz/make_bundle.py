#!/usr/bin/env python3
"""Writes a fuzz input bundle (see convert_fuzzer.cpp): the options, one a
line, and the files of one shapefile, or of up to three as layers.

  make_bundle.py OUT BASE [OPTION...] [--css FILE] [--cpg FILE]
  make_bundle.py OUT [OPTION...] --layer BASE [OPTION...] [--layer BASE [OPTION...]]... [--css FILE]

BASE names the shapefile without its extension; a missing .shx, .dbf or
.prj is left out. With --layer, the options before the first are the
document's and those after each --layer BASE that layer's. With --cpg
(one file only) the bundle is a QMF6 one, which carries the file's bytes
as the .cpg."""
import os
import struct
import sys


def read(path):
    return open(path, "rb").read() if path and os.path.exists(path) else b""


def lengths(sections):
    return b"".join(struct.pack("<I", len(s)) for s in sections)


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
    out = args[0]
    if "--layer" not in args:
        base, options = args[1], args[2:]
        sections = ["\n".join(options).encode(), read(base + ".shx"), read(base + ".dbf"),
                    read(base + ".prj"), read(css)]
        magic = b"QMFZ"
        if cpg is not None:
            sections.append(read(cpg))
            magic = b"QMF6"
        with open(out, "wb") as f:
            f.write(magic + lengths(sections))
            f.write(b"".join(sections) + read(base + ".shp"))
        return
    at = args.index("--layer")
    sections = ["\n".join(args[1:at]).encode(), read(css)]
    layers = 0
    while at < len(args):
        following = args.index("--layer", at + 1) if "--layer" in args[at + 1:] else len(args)
        base, options = args[at + 1], args[at + 2:following]
        sections += ["\n".join(options).encode(), read(base + ".shx"), read(base + ".dbf"),
                     read(base + ".prj"), read(base + ".shp")]
        layers += 1
        at = following
    if cpg is not None:
        sys.exit("make_bundle.py: --cpg goes with one file")
    if layers > 3:
        sys.exit("make_bundle.py: at most three layers")
    # The last main file is the rest of the bundle: it has no length.
    with open(out, "wb") as f:
        f.write(b"QMFL" + bytes([layers - 1]) + lengths(sections[:-1]))
        f.write(b"".join(sections))


if __name__ == "__main__":
    main()
