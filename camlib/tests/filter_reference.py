#!/usr/bin/python3
"""NumPy reference of the cross-shaped sharpening filter, computed on the whole image at
once (no bands), for comparison with the library's banded implementation.

usage: filter_reference.py kind level mode depth layout width height stride in out
"""
import sys
from decimal import Decimal

import numpy as np

ROWS = {
    0: [-5, -5, -10, -10, -10, -5, 5, 10, 20, None, 20, 10, 5, -5, -10, -10, -10, -5, -5],
    1: [-5, -10, -15, -15, -5, 10, 25, None, 25, 10, -5, -15, -15, -10, -5],
    2: [-5, -15, -20, -5, 25, None, 25, -5, -20, -15, -5],
    3: [-4, -8, -18, 8, None, 8, -18, -8, -4],
    4: [-10, 0, None, 0, -10],
    5: [-5, -15, 5, None, 5, -15, -5],
    6: [-10, -1, 1, None, 1, -1, -10],
    7: [6, -26, None, -26, 6],
}
MULTIPLIER = {0: 265, 1: 295, 2: 260, 3: 175, 4: 65, 5: 85, 6: 50, 7: 96}
STRENGTH = ["10.0", "9.89", "5.44", "3.88", "3.07", "2.58", "2.24", "2.0", "1.81", "1.67",
            "1.55", "1.45", "1.37", "1.3", "1.24", "1.19", "1.14", "1.1", "1.06", "1.03", "1.0"]
MAXV = [255, 1023, 4095, 16383, 65535]
SHIFT = [0, 6, 4, 2, 0]


def main():
    kind, level, mode, depth, layout, width, height, stride = map(int, sys.argv[1:9])
    data = np.fromfile(sys.argv[9], dtype=np.uint8)
    bps = 1 if depth == 0 else 2
    step = 4 if layout == 2 else 3
    offsets = {0: [0, 1, 2], 1: [2, 1, 0], 2: [1, 2, 3]}[layout]
    rows = data.reshape(height, stride)
    if bps == 1:
        samples = rows[:, :width * step].astype(np.int64).reshape(height, width, step)
    else:
        words = rows[:, :width * step * 2].copy().view("<u2")
        samples = words.astype(np.int64).reshape(height, width, step)

    weights = list(ROWS[kind])
    centre = len(weights) // 2
    weights[centre] = int(Decimal(STRENGTH[level]) * MULTIPLIER[kind])
    w = np.array(weights, dtype=np.int64)
    total = int(w.sum() + w.sum() - w[centre])
    half = centre

    channels = [0, 1, 2] if mode == 3 else [mode]
    for c in channels:
        plane = samples[:, :, offsets[c]] >> SHIFT[depth]
        padded = np.pad(plane, half, mode="edge")
        s = np.zeros_like(plane)
        for i, wt in enumerate(w):
            d = i - half
            s += wt * padded[half + d:half + d + height, half:half + width]
            if d != 0:
                s += wt * padded[half:half + height, half + d:half + d + width]
        div = total if total != 0 else 10
        q = np.where(s >= 0, s // div, -((-s) // div))
        q = np.clip(q, 0, MAXV[depth])
        samples[:, :, offsets[c]] = q << SHIFT[depth]

    if bps == 1:
        rows[:, :width * step] = samples.reshape(height, width * step).astype(np.uint8)
    else:
        out = samples.reshape(height, width * step).astype("<u2").view(np.uint8)
        rows[:, :width * step * 2] = out
    rows.tofile(sys.argv[10])


main()
