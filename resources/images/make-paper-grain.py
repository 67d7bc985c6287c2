#!/usr/bin/env python3
"""Writes paper-grain.png: the default paper grain, a 256 x 256 8-bit grey
image that tiles seamlessly (every sum wraps around the edges). Fine fibres
over a softer tooth: two octaves of wrapped value noise, smoothed and
stretched to the full range. A fixed seed, so the same bytes every time."""
import random
import struct
import zlib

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
    rows = b"".join(
        b"\x00" + bytes(int(round(255 * (v - lo) / (hi - lo))) for v in row) for row in grain)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", SIDE, SIDE, 8, 0, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open("paper-grain.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
