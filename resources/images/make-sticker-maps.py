#!/usr/bin/env python3
"""Writes the image maps of the shipped sticker sheets into the folder given
(resources/images/stickers), one sub-folder per sheet, for the build's sheet
maker to turn into sheet files:

  Leaves/  eight leaves of different shapes, turns and autumn colours;
  Stars/   eight stars of four to eight points in bright colours.

Each sticker is 48 x 48 pixels and has three maps: NN-colour.png (RGBA,
anti-aliased by 4 x 4 samples), NN-relief.png (grey heights, highest along
the middle of the shape) and NN-gloss.png (grey shine, on the raised parts).
sheet.txt names the sheet, its slot in the table of shipped ids, and its
grid. Only the standard library; the same bytes every time."""
import math
import os
import sys

from pngwrite import png_bytes

SIZE = 48
SAMPLES = 4


def leaf(turn, length, width):
    """A pointed oval turned by `turn` turns about the centre."""
    c, s = math.cos(turn * 2 * math.pi), math.sin(turn * 2 * math.pi)

    def inside(x, y):
        dx, dy = x - SIZE / 2, y - SIZE / 2
        u = (dx * c + dy * s) / length
        v = (-dx * s + dy * c) / width
        if abs(u) >= 1:
            return 0.0
        half = (1 - u * u) ** 1.3
        return max(0.0, 1 - abs(v) / half) if half > 0 else 0.0
    return inside


def star(points, outer, inner, turn):
    def inside(x, y):
        dx, dy = x - SIZE / 2, y - SIZE / 2
        r = math.hypot(dx, dy)
        if r >= outer:
            return 0.0
        a = (math.atan2(dy, dx) / (2 * math.pi) - turn) * points % 1.0
        # The edge runs straight from a point (a = 0) to a notch (a = 0.5).
        t = abs(a - 0.5) * 2
        edge = inner + (outer - inner) * t
        return max(0.0, 1 - r / edge) if r < edge else 0.0
    return inside


def maps(shape, colour):
    """Colour (RGBA), relief and gloss rows of one sticker."""
    colour_rows, relief_rows, gloss_rows = [], [], []
    for y in range(SIZE):
        crow, rrow, grow = bytearray(), bytearray(), bytearray()
        for x in range(SIZE):
            hits = 0
            height = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    h = shape(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES)
                    if h > 0:
                        hits += 1
                        height += h
            alpha = round(255 * hits / (SAMPLES * SAMPLES))
            depth = height / (SAMPLES * SAMPLES)
            shade = 0.75 + 0.25 * depth
            r, g, b = (min(255, round(v * shade)) for v in colour)
            crow += bytes((r, g, b, alpha) if alpha else (0, 0, 0, 0))
            rrow.append(min(255, round(255 * depth)))
            grow.append(min(255, round(255 * max(0.0, depth - 0.4) / 0.6)) if alpha else 0)
        colour_rows.append(bytes(crow))
        relief_rows.append(bytes(rrow))
        gloss_rows.append(bytes(grow))
    return colour_rows, relief_rows, gloss_rows


SHEETS = {
    "Leaves": (0, [
        (leaf(0.125, 21, 9), (196, 72, 28)),
        (leaf(0.0, 22, 7), (222, 160, 40)),
        (leaf(0.375, 20, 11), (120, 150, 48)),
        (leaf(0.25, 21, 8), (168, 40, 32)),
        (leaf(0.2, 19, 12), (214, 116, 36)),
        (leaf(0.45, 22, 6), (96, 124, 40)),
        (leaf(0.05, 20, 10), (150, 84, 40)),
        (leaf(0.3, 21, 9), (230, 190, 70)),
    ]),
    "Stars": (1, [
        (star(5, 22, 9, 0.25), (255, 214, 40)),
        (star(4, 22, 8, 0.0), (90, 170, 255)),
        (star(6, 21, 11, 0.25), (255, 96, 160)),
        (star(7, 22, 10, 0.25), (120, 230, 120)),
        (star(8, 21, 12, 0.0), (255, 150, 40)),
        (star(5, 20, 7, 0.05), (190, 120, 255)),
        (star(6, 22, 8, 0.0), (60, 220, 220)),
        (star(4, 21, 6, 0.125), (255, 255, 255)),
    ]),
}


def main(folder):
    for name, (slot, stickers) in SHEETS.items():
        out = os.path.join(folder, name)
        os.makedirs(out, exist_ok=True)
        for index, (shape, colour) in enumerate(stickers):
            colour_rows, relief_rows, gloss_rows = maps(shape, colour)
            for kind, rows, ctype in (("colour", colour_rows, 6), ("relief", relief_rows, 0),
                                      ("gloss", gloss_rows, 0)):
                with open(os.path.join(out, "%02d-%s.png" % (index, kind)), "wb") as f:
                    f.write(png_bytes(SIZE, SIZE, rows, ctype))
        with open(os.path.join(out, "sheet.txt"), "w") as f:
            f.write("name %s\nslot %d\ngrid 4 2\nsize %d %d\n" % (name, slot, 4 * SIZE, 2 * SIZE))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "stickers"))
