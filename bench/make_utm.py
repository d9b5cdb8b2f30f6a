#!/usr/bin/python3
"""Makes a main file of make_data.py a file in UTM zone 17 north (EPSG:32617),
for the reprojection benchmark: its square of 10^6 metres moved 3,000 km
north, onto the south-east of the United States, with its .shx and a .prj.

    make_utm.py IN_BASE OUT_BASE
"""

import struct
import sys

import numpy as np
from pyproj import CRS

NORTH = 3.0e6


def main():
    src, out = sys.argv[1:3]
    data = bytearray(open(src + ".shp", "rb").read())
    # The header's box, then each polyline record's box and points.
    xmin, ymin, xmax, ymax = struct.unpack_from("<4d", data, 36)
    struct.pack_into("<4d", data, 36, xmin, ymin + NORTH, xmax, ymax + NORTH)
    at = 100
    while at + 8 <= len(data):
        words = struct.unpack_from(">i", data, at + 4)[0]
        body = at + 8
        if struct.unpack_from("<i", data, body)[0] in (3, 5):
            box = np.frombuffer(data, "<f8", 4, body + 4).copy()
            box[[1, 3]] += NORTH
            data[body + 4:body + 36] = box.tobytes()
            parts, points = struct.unpack_from("<2i", data, body + 36)
            xy_at = body + 44 + 4 * parts
            xy = np.frombuffer(data, "<f8", 2 * points, xy_at).copy()
            xy[1::2] += NORTH
            data[xy_at:xy_at + 16 * points] = xy.tobytes()
        at = body + 2 * words
    open(out + ".shp", "wb").write(data)
    # The index keeps its offsets; its header's box moves too.
    index = bytearray(open(src + ".shx", "rb").read())
    index[36:68] = data[36:68]
    open(out + ".shx", "wb").write(index)
    open(out + ".prj", "w").write(CRS.from_epsg(32617).to_wkt("WKT1_ESRI"))


if __name__ == "__main__":
    main()
