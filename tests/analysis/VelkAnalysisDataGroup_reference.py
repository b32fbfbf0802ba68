#!/usr/bin/env python3
"""Reference statistics and group starts for the data-group tests, computed with numpy.

Usage: VelkAnalysisDataGroup_reference.py INPUT OUTPUT
INPUT: the first line holds the group counts, then one value per line.
OUTPUT: 'mean', 'median', 'std' (population), 'mad' (mean absolute deviation) with their values, then
per count 'quantile COUNT starts...' (the starts of numpy.array_split) and 'interval COUNT starts...'
(numpy.searchsorted of min + k * w, w = (max - min) / COUNT, on the sorted values).
"""
import sys

import numpy as np


def main(source, target):
    with open(source) as f:
        counts = [int(c) for c in f.readline().split()]
        values = np.sort(np.array([float(line) for line in f if line.strip()]))
    lines = [
        "mean %r" % float(np.mean(values)),
        "median %r" % float(np.median(values)),
        "std %r" % float(np.std(values)),
        "mad %r" % float(np.mean(np.abs(values - np.mean(values)))),
    ]
    for count in counts:
        sizes = [len(part) for part in np.array_split(values, count)]
        starts = np.concatenate(([0], np.cumsum(sizes)[:-1]))
        lines.append("quantile %d %s" % (count, " ".join(str(int(s)) for s in starts)))
        lo, hi = values[0], values[-1]
        width = (hi - lo) / count
        limits = lo + width * np.arange(1, count)
        starts = np.concatenate(([0], np.searchsorted(values, limits, side="right")))
        lines.append("interval %d %s" % (count, " ".join(str(int(s)) for s in starts)))
    with open(target, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
