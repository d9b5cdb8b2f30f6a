"""Seams between neighbouring polygons of a map, counted on its picture.

seams.py FILL.png CLOSED.png BORDERS.png prints the number of background
pixels of FILL.png (the map filled solid, without strokes) that have fill on
both sides within 2 px, lie within 2 px of a border (BORDERS.png: the
outlines stroked 4 px wide) and more than 3 px from the outside of the map
(the background left in CLOSED.png, the map filled and stroked 3 px wide,
which covers every seam). All three are the same size and view, on the same
coloured background; the fill and strokes are black.
"""
import sys

import numpy as np
from PIL import Image


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def background(picture):
    corner = picture[0, 0]
    return np.all(picture == corner, axis=2)


def shifted(mask, dy, dx):
    out = np.zeros_like(mask)
    h, w = mask.shape
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    out[yd, xd] = mask[ys, xs]
    return out


def dilated(mask, r):
    out = mask.copy()
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            out |= shifted(mask, dy, dx)
    return out


def seams(fill_path, closed_path, borders_path):
    fill = load(fill_path)
    closed = load(closed_path)
    borders = load(borders_path)
    if not (fill.shape == closed.shape == borders.shape):
        sys.exit("the pictures differ in size")
    empty = background(fill)
    filled = ~empty
    outside = background(closed)
    near_border = ~background(borders)

    def either(dy, dx):
        return shifted(filled, dy, dx) | shifted(filled, 2 * dy, 2 * dx)

    both_sides = (either(0, 1) & either(0, -1)) | (either(1, 0) & either(-1, 0))
    seam = empty & near_border & ~dilated(outside, 3) & both_sides
    return int(seam.sum())


if __name__ == "__main__":
    print(seams(*sys.argv[1:4]))
