#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""numpy_run - the whole beamcorr job in Python with numpy, for comparison.

    numpy_run.py REFLECTIONS BEAM OUTPUT

Reads the reflection file and the incident-beam table, scales each record's
fourth value by the factor of the first beam entry whose key exceeds its
fifth value, and writes the header, the count line, the comment lines, one
108-column row per record 2..count and the trailer, lines ending in CR LF,
through one buffered write. The look-up is numpy.searchsorted on the running
maximum of the keys; the numbers are read with numpy and written with
Python's own formatting, which need not round exactly as beamcorr does. It
handles the well-formed files the workload generator writes, nothing more.
"""
import sys

import numpy as np


def general(x):
    """The G14.6 field under scale factor 1, approximately."""
    if x == 0:
        return "  0.00000     "
    a = abs(x)
    if 0.1 <= a < 999999.5:
        decade = len(str(int(a))) if a >= 1 else 0
        return "%#10.*f    " % (6 - decade, x)
    return "%14.6E" % x


def main(reflections, beam, output):
    with open(reflections, "r", newline="") as f:
        lines = f.read().splitlines()
    out = []
    i = 0
    while True:
        line = lines[i][:512].rstrip(" ")
        out.append(line)
        i += 1
        if "NREF" in lines[i - 1][:512]:
            break
    count = int(lines[i][:10])
    out.append("%10d" % count)
    i += 1
    block = lines[i:i + max(count, 0)]
    trailer = lines[i + max(count, 0):]

    data = np.zeros((len(block), 10))
    rows = [k for k, text in enumerate(block) if not text.startswith("#")]
    for k, text in enumerate(block):
        if text.startswith("#"):
            out.append(text[:512].rstrip(" "))
    values = np.array(" ".join(block[k] for k in rows).split(), dtype=np.float64).reshape(-1, 10)
    data[rows] = values

    table = np.array(open(beam).read().split(), dtype=np.float32).reshape(-1, 2)
    keys, factors = table[:, 0], table[:, 1]
    running = np.maximum.accumulate(keys) if len(keys) else keys
    indices = data[:, :3].astype(np.int32)
    reals = data[:, 3:].astype(np.float32)
    entry = np.searchsorted(running, reals[:, 4], side="right")
    found = entry < len(keys)
    reals[found, 3] *= factors[entry[found]]

    for r in range(1, len(block)):
        h, k, l = indices[r]
        v = reals[r].tolist()
        out.append("%5d%5d%5d%15.4f%15.4f%15.4f%s%s%12.4f%8.4f"
                   % (h, k, l, v[0], v[1], v[2], general(v[3]), general(v[4]), v[5], v[6]))
    out.extend(t[:512].rstrip(" ") for t in trailer)
    with open(output, "w", newline="") as f:
        f.write("\r\n".join(out) + "\r\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])
