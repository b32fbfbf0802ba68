#!/usr/bin/python3
"""Reference contours for the engine's contour tests: for each level, the number of polylines and
their total plan length, from matplotlib's triangle contour generator on the given triangulation.

Usage: tricontour_reference.py INPUT OUTPUT
INPUT holds "points N" and N lines "x y z", "triangles M" and M lines "a b c" (point indices),
"levels K" and K lines of one elevation each. OUTPUT gets one line "level count length" per level.
Exits with 77 when numpy or matplotlib cannot be imported, so that the test can skip.
"""
import sys

try:
    import numpy as np
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.tri as mtri
except ImportError:
    sys.exit(77)


def read_block(lines, name):
    header = next(lines).split()
    if header[0] != name:
        raise ValueError("expected " + name)
    return [next(lines).split() for _ in range(int(header[1]))]


def contour_lines(triangulation, z, level):
    try:
        from matplotlib import _tri
        generator = _tri.TriContourGenerator(triangulation.get_cpp_triangulation(), z)
        return generator.create_contour(level)[0]
    except (ImportError, AttributeError):
        import matplotlib.pyplot as plt
        return plt.tricontour(triangulation, z, levels=[level]).allsegs[0]


def main(source, target):
    with open(source) as f:
        lines = iter(f.read().splitlines())
    points = np.array(read_block(lines, "points"), dtype=float)
    triangles = np.array(read_block(lines, "triangles"), dtype=int)
    levels = [float(row[0]) for row in read_block(lines, "levels")]
    triangulation = mtri.Triangulation(points[:, 0], points[:, 1], triangles)
    with open(target, "w") as out:
        for level in levels:
            polylines = contour_lines(triangulation, points[:, 2], level)
            length = sum(float(np.hypot(*np.diff(p, axis=0).T).sum()) for p in polylines)
            out.write("%r %d %r\n" % (level, len(polylines), length))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
