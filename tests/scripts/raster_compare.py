"""Support of the rendering oracles: the header box of a main file, and the
comparison of two rasterisations of one map on one pixel grid.

  raster_compare.py header FILE.shp
      prints: shape-type xmin ymin xmax ymax
  raster_compare.py blank IMAGE.png
      exits 1 when the image has any ink (alpha)
  raster_compare.py compare KIND OURS REF [--margin N] [--ours-offset N]
      KIND is fill (polygons) or stroke (lines, points). OURS is a PNG whose
      ink is its alpha (or, with --ours-dark, its dark pixels on white); REF
      a one-band raster (non-zero is ink) or, with --ref-png, a PNG as OURS.
      OURS is placed at (N, N) on REF's grid (--ours-offset). Prints the
      agreement and exits 1 when it is below --min (default 98).
  raster_compare.py shifted ONE OTHER
      exits 1 unless every pixel of the PNG ONE, and every pixel with ink of
      the PNG OTHER, has a pixel of its colour at most one pixel away in the
      other image (both of one size, ONE with ink), or is, in ONE, of an ink
      that OTHER has a pixel away: an edge that a neighbour painted after it
      takes. A blank pixel of OTHER may thus be ink in ONE next to that ink
      in OTHER: a seam between two shapes, each covering less than half of
      it, that one shape covers.
  raster_compare.py composite BOTTOM TOP WHOLE
      exits 1 unless the PNG WHOLE equals, pixel for pixel, the PNG TOP
      alpha-composited over the PNG BOTTOM (all three of one size), or when
      BOTTOM or TOP has no ink or TOP covers none of BOTTOM.

Fill: outside a band of --band pixels (default 2) along the reference's
edges, the share of the reference's ink that is ink in ours, and the share of
its background that is background in ours. Stroke: the share of the
reference's ink within --band pixels of ours, and the share of our ink within
--band pixels of the reference's (both ways).
"""

import argparse
import struct
import sys

import numpy as np
from PIL import Image


def header(path):
    with open(path, "rb") as f:
        head = f.read(100)
    if len(head) < 100:
        sys.exit(f"{path}: shorter than a header")
    shape_type = struct.unpack("<i", head[32:36])[0]
    box = struct.unpack("<4d", head[36:68])
    print(shape_type, *("%.17g" % v for v in box))


def dilate(mask, r):
    """Pixels within Chebyshev distance r of a set pixel."""
    if r <= 0:
        return mask.copy()
    h, w = mask.shape
    padded = np.zeros((h + 2 * r, w + 2 * r), dtype=bool)
    padded[r:r + h, r:r + w] = mask
    out = np.zeros_like(mask)
    for dy in range(2 * r + 1):
        for dx in range(2 * r + 1):
            out |= padded[dy:dy + h, dx:dx + w]
    return out


def erode(mask, r):
    # Outside the image counts as background, so the image border is an edge.
    return ~dilate(~mask, r)


def load_ink(path, dark, threshold):
    image = Image.open(path)
    if dark:
        gray = np.asarray(image.convert("L"), dtype=np.int32)
        return gray <= 255 - threshold
    if image.mode in ("RGBA", "LA") or "transparency" in image.info:
        alpha = np.asarray(image.convert("RGBA"), dtype=np.int32)[:, :, 3]
        return alpha >= threshold
    values = np.asarray(image)
    if values.ndim == 3:
        values = values[:, :, 0]
    return values != 0


def share(part, whole):
    n = int(whole.sum())
    return (100.0 * int((part & whole).sum()) / n if n else 100.0), n


def compare(args):
    # A 1-pixel stroke on an integer coordinate covers two pixel rows by
    # half each, so strokes count as ink from a quarter coverage on.
    threshold = 128 if args.kind == "fill" else 64
    ours_own = load_ink(args.ours, args.ours_dark, threshold)
    ref = load_ink(args.ref, args.ref_dark, threshold) if args.ref_png else load_ink(args.ref, False, 1)
    ours = np.zeros_like(ref)
    o = args.ours_offset
    h = min(ours_own.shape[0], ref.shape[0] - o)
    w = min(ours_own.shape[1], ref.shape[1] - o)
    ours[o:o + h, o:o + w] = ours_own[:h, :w]

    ok = True
    if args.kind == "fill":
        band = dilate(ref, args.band) & ~erode(ref, args.band)
        ink, n_ink = share(ours, ref & ~band)
        clear, n_clear = share(~ours, ~ref & ~band)
        print(f"fill {ink:.2f}% of {n_ink} px, background {clear:.2f}% of {n_clear} px "
              f"(band {int(band.sum())} px)")
        ok = ink >= args.min and clear >= args.min
        if n_ink == 0 and int(ref.sum()) > 0:
            print("the reference's ink lies wholly in the band")
    else:
        near_ours, n_ref = share(dilate(ours, args.band), ref)
        near_ref, n_ours = share(dilate(ref, args.band), ours)
        print(f"reference ink near ours {near_ours:.2f}% of {n_ref} px, "
              f"our ink near the reference {near_ref:.2f}% of {n_ours} px")
        ok = near_ours >= args.min and near_ref >= args.min
        if (n_ref == 0) != (n_ours == 0):
            print("one rendering is blank and the other is not")
            ok = False
    if args.require_ink and not ours.any():
        print("our rendering is blank")
        ok = False
    if args.require_blank and (ours.any() or ref.any()):
        print(f"not blank: ours {int(ours.sum())} px, reference {int(ref.sum())} px")
        ok = False
    return 0 if ok else 1


def composite(args):
    images = [Image.open(path).convert("RGBA") for path in (args.bottom, args.top, args.whole)]
    sizes = {image.size for image in images}
    if len(sizes) != 1:
        print("the sizes differ: " + ", ".join("%dx%d" % image.size for image in images))
        return 1
    bottom, top, whole = images
    ok = True
    for name, image in (("bottom", bottom), ("top", top)):
        if not np.asarray(image)[:, :, 3].any():
            print(f"the {name} layer is blank")
            ok = False
    made = np.asarray(Image.alpha_composite(bottom, top), dtype=np.int32)
    under = np.asarray(bottom, dtype=np.int32)
    # Otherwise the order of the layers could not show.
    covered = int((made != under).any(axis=2).sum())
    if covered == 0:
        print("the top layer covers nothing of the bottom one")
        ok = False
    diff = np.abs(made - np.asarray(whole, dtype=np.int32)).max(axis=2)
    differ = int((diff > 0).sum())
    print(f"{differ} of {diff.size} px differ (largest {int(diff.max())}); the top layer changes {covered} px")
    if differ:
        ys, xs = np.nonzero(diff)
        print(f"first at ({int(xs[0])}, {int(ys[0])})")
        ok = False
    return 0 if ok else 1


def shifted(args):
    one, other = (np.asarray(Image.open(path).convert("RGBA"), dtype=np.int64) for path in (args.one, args.other))
    if one.shape != other.shape:
        print(f"the sizes differ: {one.shape[1]}x{one.shape[0]}, {other.shape[1]}x{other.shape[0]}")
        return 1
    if not one[:, :, 3].any():
        print("blank")
        return 1

    def packed(image):
        return ((image[:, :, 0] * 256 + image[:, :, 1]) * 256 + image[:, :, 2]) * 256 + image[:, :, 3]

    a, b = packed(one), packed(other)
    h, w = a.shape

    def near(x, y):
        # Where y has a pixel of x's colour there within one pixel.
        found = np.zeros_like(x, dtype=bool)
        padded = np.full((h + 2, w + 2), -1, dtype=np.int64)
        padded[1:h + 1, 1:w + 1] = y
        for dy in range(3):
            for dx in range(3):
                found |= padded[dy:dy + h, dx:dx + w] == x
        return found

    equal = int((a == b).sum())
    lost = int((~near(a, b)).sum())
    taken = (one[:, :, 3] > 0) & (a != b) & near(a, b)
    missing = (other[:, :, 3] > 0) & ~near(b, a)
    added = int((missing & ~taken).sum())
    print(f"{int((missing & taken).sum())} edge px taken by a neighbour")
    seams = int(((one[:, :, 3] > 0) & (other[:, :, 3] == 0)).sum())
    print(f"{equal} of {a.size} px equal; {lost} and {added} px without their colour a pixel away; "
          f"{seams} px of ink only in the first")
    return 0 if lost == 0 and added == 0 else 1


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("header")
    p.add_argument("shp")
    p = sub.add_parser("blank")
    p.add_argument("image")
    p = sub.add_parser("compare")
    p.add_argument("kind", choices=["fill", "stroke"])
    p.add_argument("ours")
    p.add_argument("ref")
    p.add_argument("--ours-offset", type=int, default=0)
    p.add_argument("--ours-dark", action="store_true")
    p.add_argument("--ref-png", action="store_true")
    p.add_argument("--ref-dark", action="store_true")
    p.add_argument("--band", type=int, default=2)
    p.add_argument("--min", type=float, default=98.0)
    p.add_argument("--require-ink", action="store_true")
    p.add_argument("--require-blank", action="store_true")
    p = sub.add_parser("shifted")
    p.add_argument("one")
    p.add_argument("other")
    p = sub.add_parser("composite")
    p.add_argument("bottom")
    p.add_argument("top")
    p.add_argument("whole")
    args = parser.parse_args()
    if args.command == "shifted":
        return shifted(args)
    if args.command == "composite":
        return composite(args)
    if args.command == "header":
        header(args.shp)
        return 0
    if args.command == "blank":
        ink = int(load_ink(args.image, False, 1).sum())
        print(f"{ink} px of ink")
        return 0 if ink == 0 else 1
    return compare(args)


if __name__ == "__main__":
    sys.exit(main())
