#!/usr/bin/env python3
"""Writes cursor-style-0.png to cursor-style-3.png, the pictures over the
cursor page's style buttons (resources 124940 to 124943), 40 x 40 each:
0 the precise cross-hair in a small ring, 1 the brush's outline (a large
ring with a centre dot), 2 the tool's arrow, 3 a plain dot. Dark strokes on
a clear ground, anti-aliased by 4 x 4 samples per pixel; only the standard
library, the same bytes every time."""
import math
import os
import sys

from pngwrite import png_bytes

W = H = 40
S = 4
C = W / 2.0


def ring(r, width):
    return lambda x, y: abs(math.hypot(x - C, y - C) - r) <= width / 2


def disc(r):
    return lambda x, y: math.hypot(x - C, y - C) <= r


def cross(arm, gap, width):
    def hit(x, y):
        dx, dy = abs(x - C), abs(y - C)
        return (dy <= width / 2 and gap <= dx <= arm) or (dx <= width / 2 and gap <= dy <= arm)
    return hit


def arrow(x, y):
    # A pointer with its tip at (12, 8): a triangle and a short tail.
    px, py = x - 12.0, y - 8.0
    if py < 0 or px < 0:
        return False
    if py <= 18 and px <= py * 0.62:
        return True
    return 14 <= py <= 26 and abs((px - 6.0) - (py - 14) * 0.45) <= 1.6


STYLES = [
    [ring(7.0, 1.6), cross(13.0, 3.0, 1.6)],
    [ring(15.0, 1.6), disc(1.8)],
    [arrow],
    [disc(3.0)],
]


def draw(shapes):
    rows = []
    for y in range(H):
        row = bytearray()
        for x in range(W):
            hits = 0
            for j in range(S):
                for i in range(S):
                    px, py = x + (i + 0.5) / S, y + (j + 0.5) / S
                    if any(shape(px, py) for shape in shapes):
                        hits += 1
            alpha = (hits * 255 + S * S // 2) // (S * S)
            row += bytes((40, 40, 46, alpha))
        rows.append(bytes(row))
    return png_bytes(W, H, rows, 6)


folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
for index, shapes in enumerate(STYLES):
    with open(os.path.join(folder, "cursor-style-%d.png" % index), "wb") as f:
        f.write(draw(shapes))
