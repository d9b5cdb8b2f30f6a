"""Whether neighbouring polygons keep the same pixel vertices along the
borders they share.

shared_vertices.py EXACT.svg MAP.svg prints three numbers: the shared
stretches found, those MAP.svg keeps alike and those it does not. The
stretches come from EXACT.svg, the map at -tolerance=0, where each path
keeps every vertex of its border: a stretch is a longest run of a ring's
edges that another path holds reversed. In MAP.svg the ring must run from
the stretch's first end to its last through exactly the vertices, reversed,
that the neighbour's ring runs through from the last to the first. A
stretch whose end MAP.svg has not kept (an end that lies on a straight line
in one of the rings) is not counted. The paths are as the program writes
them: "M x y l dx dy ..." parts, in whole pixels.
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
        if len(ring) > 1 and ring[-1] == ring[0]:
            ring.pop()
        out.append(ring)
    return out


def paths_of(path):
    text = open(path, encoding="utf-8").read()
    return [rings(d) for d in re.findall(r" d='([^']*)'", text)]


def stretches(paths):
    edges = defaultdict(set)
    for p, parts in enumerate(paths):
        for ring in parts:
            for a, b in zip(ring, ring[1:] + ring[:1]):
                edges[(a, b)].add(p)
    found = []
    for p, parts in enumerate(paths):
        for ring in parts:
            n = len(ring)
            if n < 2:
                continue
            # The neighbour along each edge, or None.
            along = []
            for a, b in zip(ring, ring[1:] + ring[:1]):
                others = sorted(q for q in edges.get((b, a), ()) if q != p)
                along.append(others[0] if others else None)
            if all(q == along[0] for q in along):
                if along[0] is not None and p < along[0]:
                    found.append((p, along[0], ring[0], ring[0]))
                continue
            for i in range(n):
                q = along[i]
                if q is None or along[i - 1] == q or p > q:
                    continue
                j = i
                while along[(j + 1) % n] == q:
                    j += 1
                found.append((p, q, ring[i], ring[(j + 1) % n]))
    return found


def run(paths, p, a, b):
    """The vertices of a ring of path p from a forward to b, or None."""
    for ring in paths[p]:
        if a not in ring or b not in ring:
            continue
        n = len(ring)
        k = ring.index(a)
        out = [a]
        for step in range(1, n + 1):
            out.append(ring[(k + step) % n])
            if out[-1] == b:
                return out
    return None


def loop(paths, p, a, like=None):
    """A ring of path p through a (with the vertices of `like`, when
    given), from a round to a, or None."""
    for ring in paths[p]:
        if a in ring and (like is None or set(ring) == set(like)):
            k = ring.index(a)
            return ring[k:] + ring[:k] + [a]
    return None


def main(exact_path, map_path):
    exact = paths_of(exact_path)
    simplified = paths_of(map_path)
    total = alike = differ = 0
    for p, q, a, b in stretches(exact):
        total += 1
        if a == b:  # a ring wholly along the other's: an island in a hole
            mine = loop(simplified, p, a)
            theirs = loop(simplified, q, a, mine) if mine else None
        else:
            mine = run(simplified, p, a, b)
            theirs = run(simplified, q, b, a)
        if mine is None or theirs is None:
            continue
        if mine == theirs[::-1]:
            alike += 1
        else:
            differ += 1
    print(total, alike, differ)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
