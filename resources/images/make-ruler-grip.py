#!/usr/bin/env python3
"""Writes ruler-grip.png, the grip drawn at each end of a ruler (resource
124032): a raised pad 36 wide and 12 high, its x axis across the bar, with
three grooves along it that say it can be taken hold of. It fills the 12
pixels at the ruler's end where a press takes the end, and leaves the unit
name 14 pixels in clear. RGBA, anti-aliased
by 4 x 4 samples per pixel; only the standard library, the same bytes every
time."""
import os
import sys

from pngwrite import png_bytes

W, H, R, S = 36, 12, 3.0, 4


def inside(x, y):
    # A rectangle with rounded corners of radius R, 1 pixel in from the edge.
    left, top, right, bottom = 1.0, 1.0, W - 1.0, H - 1.0
    cx = min(max(x, left + R), right - R)
    cy = min(max(y, top + R), bottom - R)
    return (x - cx) ** 2 + (y - cy) ** 2 <= R * R and left <= x <= right and top <= y <= bottom


def shade(y):
    # Lighter toward the top, like the ruler's own body.
    return int(round(236 - 60 * y / H))


def groove(y):
    # Three dark lines across the pad at rows 3.5, 6 and 8.5.
    return any(abs(y - g) < 0.6 for g in (3.5, 6.0, 8.5))


rows = []
for y in range(H):
    row = bytearray()
    for x in range(W):
        hits, dark = 0, 0
        for j in range(S):
            for i in range(S):
                px, py = x + (i + 0.5) / S, y + (j + 0.5) / S
                if inside(px, py):
                    hits += 1
                    if 6 <= px <= W - 6 and groove(py):
                        dark += 1
        alpha = (hits * 255 + S * S // 2) // (S * S)
        grey = shade(y + 0.5)
        if hits:
            grey = (grey * (hits - dark) + 72 * dark) // hits
        row += bytes((grey, grey, grey, alpha))
    rows.append(bytes(row))

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "ruler-grip.png")
with open(out, "wb") as f:
    f.write(png_bytes(W, H, rows, 6))
