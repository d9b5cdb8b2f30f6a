#!/usr/bin/env python3
"""Rewrites the counts and part starts of the polyline records in FILE, in
place through a shared mapping, until the process PID ends: another program
changing a shapefile while it is converted. Each field flips between its
own value and values that are large, negative or just out of range, so that
a reader that checks a field and then reads it again sees two values."""
import mmap
import os
import random
import struct
import sys
import time

path, pid = sys.argv[1], int(sys.argv[2])
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
with open(path, "r+b") as f:
    view = mmap.mmap(f.fileno(), 0)
    # The fields of every record: numParts, numPoints and the part starts.
    fields = []
    at = 100
    while at + 8 <= len(view):
        words = struct.unpack_from(">i", view, at + 4)[0]
        content = at + 8
        if words < 22 or content + 2 * words > len(view):
            break
        parts = struct.unpack_from("<i", view, content + 36)[0]
        fields += [content + 36, content + 40] + [content + 44 + 4 * i for i in range(max(0, min(parts, 64)))]
        at = content + 2 * words
    originals = [struct.unpack_from("<i", view, p)[0] for p in fields]
    hostile = [2**31 - 1, -1, -2**31, 2**20, 601, 599]
    deadline = time.time() + 60
    while time.time() < deadline and fields:
        try:
            os.kill(pid, 0)
        except OSError:
            break
        for _ in range(20000):
            k = rng.randrange(len(fields))
            value = originals[k] if rng.random() < 0.5 else rng.choice(hostile)
            struct.pack_into("<i", view, fields[k], value)
    view.close()
