#!/usr/bin/env python3
"""Writes the shipped paper grains and coloured-paper patterns: seamless
128 x 128 tiles, the grains 8-bit grey into <grains folder>, the patterns
24-bit colour into <patterns folder>. Usage:
    make-paper-sets.py <grains folder> <patterns folder>
Fixed seeds, so the same bytes every time."""
import math
import os
import random
import sys

from pngwrite import png_bytes

SIDE = 128


def png(path, width, height, colour, rows):
    data = png_bytes(width, height, [bytes(row) for row in rows], 2 if colour else 0)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def blur(grid, rx, ry):
    """A box blur that wraps around the edges, rx across and ry down."""
    out = [[sum(row[(x + k) % SIDE] for k in range(-rx, rx + 1)) / (2 * rx + 1)
            for x in range(SIDE)] for row in grid]
    return [[sum(out[(y + k) % SIDE][x] for k in range(-ry, ry + 1)) / (2 * ry + 1)
             for x in range(SIDE)] for y in range(SIDE)]


def noise(seed):
    rng = random.Random(seed)
    return [[rng.random() for _ in range(SIDE)] for _ in range(SIDE)]


def stretch(grid, lo_out=0, hi_out=255):
    lo = min(min(r) for r in grid)
    hi = max(max(r) for r in grid)
    span = (hi - lo) or 1.0
    return [[int(round(lo_out + (hi_out - lo_out) * (v - lo) / span)) for v in row] for row in grid]


def fine_tooth():
    return stretch(blur(noise(101), 1, 1))


def canvas_weave():
    # Threads across and down, over and under in turn, with a little noise.
    grain = noise(102)
    grid = []
    for y in range(SIDE):
        row = []
        for x in range(SIDE):
            cx, cy = x % 8, y % 8
            over = ((x // 8) + (y // 8)) % 2 == 0
            thread = math.sin(math.pi * (cy if over else cx) / 8.0)
            row.append(0.75 * thread + 0.25 * grain[y][x])
        grid.append(row)
    return stretch(blur(grid, 1, 1))


def rough_watercolour():
    coarse = blur(noise(103), 6, 6)
    fine = blur(noise(104), 1, 1)
    return stretch([[0.7 * coarse[y][x] + 0.3 * fine[y][x] for x in range(SIDE)] for y in range(SIDE)])


def tinted(grey, low, high):
    """Each grey value between two colours, as RGB bytes."""
    rows = []
    for row in grey:
        out = []
        for v in row:
            t = v / 255.0
            out.extend(int(round(a + (b - a) * t)) for a, b in zip(low, high))
        rows.append(out)
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    grains, patterns = sys.argv[1], sys.argv[2]
    os.makedirs(grains, exist_ok=True)
    os.makedirs(patterns, exist_ok=True)
    for name, make in (("Fine Tooth", fine_tooth), ("Canvas Weave", canvas_weave),
                       ("Rough Watercolour", rough_watercolour)):
        png(os.path.join(grains, name + ".png"), SIDE, SIDE, False, make())
    kraft = stretch(blur(noise(201), 3, 0))
    linen = stretch(blur(noise(202), 0, 2))
    wash = stretch(blur(noise(203), 8, 8))
    for name, grey, low, high in (("Kraft", kraft, (150, 112, 72), (196, 160, 112)),
                                  ("Linen", linen, (214, 206, 188), (240, 234, 220)),
                                  ("Blue Wash", wash, (150, 178, 210), (214, 228, 242))):
        png(os.path.join(patterns, name + ".png"), SIDE, SIDE, True, tinted(grey, low, high))


if __name__ == "__main__":
    main()
