#!/usr/bin/python3
"""Times matplotlib's triangle contour generator on a triangulation the contour benchmark wrote.

Usage: tricontour_bench.py DIRECTORY OUTPUT
DIRECTORY holds points.f64 (x, y, z per point), triangles.i32 (three point indices per triangle)
and levels.f64. The one-off set-up (the triangulation and the generator) is not timed; the time is
that of generating every level. OUTPUT gets "seconds polylines vertices length".
Exits with 77 when numpy or matplotlib cannot be imported.
"""
import os
import sys
import time

try:
    import numpy as np
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.tri as mtri
    from matplotlib import _tri
except ImportError:
    sys.exit(77)


def main(directory, target):
    points = np.fromfile(os.path.join(directory, "points.f64"), dtype="<f8").reshape(-1, 3)
    triangles = np.fromfile(os.path.join(directory, "triangles.i32"), dtype="<i4").reshape(-1, 3)
    levels = np.fromfile(os.path.join(directory, "levels.f64"), dtype="<f8")
    triangulation = mtri.Triangulation(points[:, 0], points[:, 1], triangles)
    generator = _tri.TriContourGenerator(triangulation.get_cpp_triangulation(), points[:, 2])
    start = time.perf_counter()
    results = [generator.create_contour(float(level))[0] for level in levels]
    seconds = time.perf_counter() - start
    polylines = sum(len(r) for r in results)
    vertices = sum(len(p) for r in results for p in r)
    length = sum(float(np.hypot(*np.diff(p, axis=0).T).sum()) for r in results for p in r)
    with open(target, "w") as out:
        out.write("%r %d %d %r\n" % (seconds, polylines, vertices, length))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
