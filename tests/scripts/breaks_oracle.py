"""Checks quillmap's classes of real number fields against an independent
computation: GDAL reads the field, numpy gives the quantiles (its default
'linear' method) and the equal intervals, and a plain O(k*n^2) Fisher-Jenks
programme over the raw sorted values gives the least total squared
deviation that natural breaks must reach.

usage: breaks_oracle.py <classify_field> <data folder>
"""
import csv
import io
import subprocess
import sys

import numpy as np

CASES = [
    ("sf_nc", ["BIR74", "SID79", "NWBIR74", "AREA"]),
    ("spdata_world", ["pop", "gdpPercap", "lifeExp", "area_km2"]),
]
METHODS = ["quantile", "equal", "natural"]
COUNTS = [2, 3, 5, 7, 12]


def field_values(shp, field):
    text = subprocess.run(["ogr2ogr", "-f", "CSV", "/vsistdout/", shp, "-select", field],
                          check=True, capture_output=True, text=True).stdout
    rows = list(csv.reader(io.StringIO(text)))[1:]
    return [float(r[0]) if r and r[0] != "" else None for r in rows]


def ours(tool, dbf, field, method, k):
    out = subprocess.run([tool, dbf, field, method, str(k)], check=True, capture_output=True,
                         text=True).stdout.splitlines()
    return [None if line == "null" else int(line) for line in out[1:]]


def fisher_optimum(values, k):
    x = np.sort(np.asarray(values, dtype=float))
    n = len(x)
    s1 = np.concatenate([[0.0], np.cumsum(x)])
    s2 = np.concatenate([[0.0], np.cumsum(x * x)])

    def ssd(j, i):  # values j..i inclusive, j an array
        w = i - j + 1
        s = s1[i + 1] - s1[j]
        return (s2[i + 1] - s2[j]) - s * s / w

    best = np.array([ssd(np.array([0]), i)[0] for i in range(n)])
    for q in range(1, k):
        nxt = np.full(n, np.inf)
        for i in range(q, n):
            j = np.arange(q, i + 1)
            nxt[i] = np.min(best[j - 1] + ssd(j, i))
        best = nxt
    return best[n - 1]


def deviation(values, labels):
    total = 0.0
    for c in set(labels):
        member = np.array([v for v, l in zip(values, labels) if l == c])
        total += float(((member - member.mean()) ** 2).sum())
    return total


def ranks(labels):
    order = sorted(set(labels))
    return [order.index(l) for l in labels]


def main():
    tool, data = sys.argv[1], sys.argv[2]
    failures = 0
    for name, fields in CASES:
        shp = f"{data}/real/{name}/{name}.shp"
        dbf = f"{data}/real/{name}/{name}.dbf"
        for field in fields:
            column = field_values(shp, field)
            values = [v for v in column if v is not None]
            x = np.asarray(values)
            for method in METHODS:
                for k in COUNTS:
                    got = ours(tool, dbf, field, method, k)
                    what = f"{name} {field} {method} {k}"
                    if [g is None for g in got] != [v is None for v in column]:
                        print(f"FAIL {what}: the null rows differ")
                        failures += 1
                        continue
                    mine = [g for g in got if g is not None]
                    if method == "natural":
                        distinct = len(set(values))
                        optimum = fisher_optimum(values, min(k, distinct))
                        reached = deviation(values, mine)
                        ok = len(set(mine)) == min(k, distinct) and abs(reached - optimum) <= 1e-9 * max(1.0, optimum)
                        detail = f"deviation {reached:.10g}, optimum {optimum:.10g}"
                    else:
                        if method == "quantile":
                            t = np.quantile(x, [i / k for i in range(1, k)])
                        else:
                            t = np.array([x.min() + (x.max() - x.min()) * i / k for i in range(1, k)])
                        theirs = list(np.searchsorted(t, x, side="right"))
                        # Empty classes are left out of quantile classes, so
                        # compare the groups in order.
                        ok = ranks(mine) == ranks(theirs) if method == "quantile" else mine == theirs
                        detail = "classes differ" if not ok else ""
                    print(("ok  " if ok else "FAIL") + f" {what} {detail}")
                    failures += not ok
    print(f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
