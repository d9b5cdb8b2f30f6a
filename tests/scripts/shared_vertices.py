"""Whether neighbouring polygons of a map share their borders' pixel vertices.

shared_vertices.py MAP.svg prints two numbers: the edges of some path that
run along another path (that path has both ends as vertices of one ring and
holds the edge reversed) and the broken ones (that path has both ends as
vertices of one ring, next to each other in neither direction nor joined by
the edge reversed). A map whose shared borders have the same vertices,
reversed, in both neighbours has no broken edge. The paths are as the
program writes them: "M x y l dx dy ..." parts, whole numbers.
"""
import re
import sys
from collections import defaultdict


def rings(d):
    out = []
    for part in re.findall(r"M[^M]*", d):
        numbers = [int(n) for n in re.findall(r"-?\d+", part)]
        x, y = numbers[0], numbers[1]
        ring = [(x, y)]
        for i in range(2, len(numbers) - 1, 2):
            x += numbers[i]
            y += numbers[i + 1]
            ring.append((x, y))
        out.append(ring)
    return out


def main(path):
    text = open(path, encoding="utf-8").read()
    paths = [rings(d) for d in re.findall(r" d='([^']*)'", text)]
    # For every vertex, the rings (path, ring) that hold it, and every edge.
    holders = defaultdict(set)
    edges = defaultdict(set)
    for p, parts in enumerate(paths):
        for r, ring in enumerate(parts):
            for a, b in zip(ring, ring[1:] + ring[:1]):
                holders[a].add((p, r))
                if a != b:
                    edges[(a, b)].add(p)
    along = broken = 0
    for (a, b), owners in edges.items():
        for p in owners:
            others = {q for q in holders[a] & holders[b] if q[0] != p}
            if not others:
                continue
            if any(q[0] in edges.get((b, a), ()) for q in others):
                along += 1
            elif not any(q[0] in edges.get((a, b), ()) for q in others):
                broken += 1
    print(along, broken)


if __name__ == "__main__":
    main(sys.argv[1])
