#!/usr/bin/env python3
"""Writes paper-grain.png: the default paper grain, a 256 x 256 8-bit grey
image that tiles seamlessly (every sum wraps around the edges). Fine fibres
over a softer tooth: two octaves of wrapped value noise, smoothed and
stretched to the full range. A fixed seed, so the same bytes every time."""
import random

from pngwrite import write_png

SIDE = 256


def wrapped_blur(grid, radius):
    out = [[0.0] * SIDE for _ in range(SIDE)]
    n = 2 * radius + 1
    for y in range(SIDE):
        row = grid[y]
        for x in range(SIDE):
            out[y][x] = sum(row[(x + k) % SIDE] for k in range(-radius, radius + 1)) / n
    res = [[0.0] * SIDE for _ in range(SIDE)]
    for y in range(SIDE):
        for x in range(SIDE):
            res[y][x] = sum(out[(y + k) % SIDE][x] for k in range(-radius, radius + 1)) / n
    return res


def main():
    rng = random.Random(80)
    fine = [[rng.random() for _ in range(SIDE)] for _ in range(SIDE)]
    coarse = [[rng.random() for _ in range(SIDE)] for _ in range(SIDE)]
    fine = wrapped_blur(fine, 1)
    coarse = wrapped_blur(coarse, 4)
    grain = [[0.65 * fine[y][x] + 0.35 * coarse[y][x] for x in range(SIDE)] for y in range(SIDE)]
    lo = min(min(r) for r in grain)
    hi = max(max(r) for r in grain)
    rows = [bytes(int(round(255 * (v - lo) / (hi - lo))) for v in row) for row in grain]
    write_png("paper-grain.png", SIDE, SIDE, rows, 0)


if __name__ == "__main__":
    main()
