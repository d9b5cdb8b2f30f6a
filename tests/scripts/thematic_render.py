"""The rendered check of a choropleth: at an interior pixel of each county
of sf_nc, the browser's colour must be the ColorBrewer colour of the
county's class, the class worked out here from the BIR74 values with
numpy's quantiles, and the county's pixels from GDAL's rasterisation.

usage: thematic_render.py <screenshot.png> <county ids.tif> <values.csv>
"""
import csv
import sys

import numpy as np
from PIL import Image

# ColorBrewer 2.0 YlOrRd, 5 classes (colorbrewer2.org, Cynthia Brewer).
YLORRD5 = ["#ffffb2", "#fecc5c", "#fd8d3c", "#f03b20", "#bd0026"]
DEPTH = 3  # pixels from the county's edge, clear of strokes and rounding


def rgb(hex_color):
    return tuple(int(hex_color[i:i + 2], 16) for i in (1, 3, 5))


def main():
    shot = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
    ids = np.asarray(Image.open(sys.argv[2])).astype(int)
    with open(sys.argv[3], newline="") as f:
        rows = [(int(float(r["FIPSNO"])), float(r["BIR74"])) for r in csv.DictReader(f)]
    values = np.array([v for _, v in rows])
    thresholds = np.quantile(values, [i / 5 for i in range(1, 5)])
    checked = failed = 0
    for fips, value in rows:
        inside = ids == fips
        core = inside.copy()
        for _ in range(DEPTH):
            core[1:, :] &= inside[:-1, :]
            core[:-1, :] &= inside[1:, :]
            core[:, 1:] &= inside[:, :-1]
            core[:, :-1] &= inside[:, 1:]
            inside = core.copy()
        ys, xs = np.nonzero(core)
        if len(ys) == 0:
            continue
        y, x = ys[len(ys) // 2], xs[len(xs) // 2]
        want = rgb(YLORRD5[int(np.searchsorted(thresholds, value, side="right"))])
        got = tuple(shot[y, x])
        checked += 1
        if max(abs(a - b) for a, b in zip(got, want)) > 2:
            failed += 1
            print(f"FAIL county {fips} at ({x}, {y}): {got}, its class colour is {want}")
    print(f"{checked} of {len(rows)} counties checked at an interior pixel, {failed} wrong")
    # Only the smallest counties lack pixels that deep inside.
    return 0 if failed == 0 and checked >= 0.9 * len(rows) else 1


if __name__ == "__main__":
    sys.exit(main())
