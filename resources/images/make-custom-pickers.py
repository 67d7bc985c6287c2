#!/usr/bin/env python3
"""Writes the shipped custom colour pickers, 256 x 256 RGB PNG pictures to
pick colours from, into the folder given (the build gives
Resources/Colour Pickers/Essentials):

  Spectrum.png        every hue across, white at the top through the full
                      colour in the middle to black at the bottom;
  Skin Tones.png      pale to deep skin across, light to shadowed down;
  Earth Pigments.png  a column per earth pigment, its tint with white at
                      the top, the pigment itself in the middle, its shade
                      at the bottom.

Only the standard library; the same bytes every time."""
import colorsys
import os
import sys

from pngwrite import png_bytes

SIDE = 256


def png(rows):
    return png_bytes(SIDE, SIDE, [bytes(v for pixel in row for v in pixel) for row in rows], 2)


def byte(v):
    return max(0, min(255, int(round(v * 255))))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hex_colour(text):
    return tuple(int(text[k:k + 2], 16) / 255 for k in (0, 2, 4))


def along(anchors, t):
    """The colour at t (0 to 1) of evenly spaced anchors, blended."""
    span = t * (len(anchors) - 1)
    k = min(int(span), len(anchors) - 2)
    return mix(anchors[k], anchors[k + 1], span - k)


def spectrum():
    rows = []
    for y in range(SIDE):
        lightness = 1 - y / (SIDE - 1)
        rows.append([tuple(byte(c) for c in colorsys.hls_to_rgb(x / SIDE, lightness, 1))
                     for x in range(SIDE)])
    return rows


SKIN = [hex_colour(c) for c in
        ("f6e0d2", "f0cfb6", "e5b896", "d39e78", "bd8560", "a06848", "7f4f34", "5e3826", "3f2419")]
LIGHT = (1.0, 0.97, 0.94)
SHADOW = (0.22, 0.12, 0.14)


def skin_tones():
    rows = []
    for y in range(SIDE):
        t = y / (SIDE - 1)
        row = []
        for x in range(SIDE):
            base = along(SKIN, x / (SIDE - 1))
            if t < 0.25:
                colour = mix(LIGHT, base, 0.45 + 0.55 * t / 0.25)
            else:
                colour = mix(base, SHADOW, 0.7 * (t - 0.25) / 0.75)
            row.append(tuple(byte(c) for c in colour))
        rows.append(row)
    return rows


EARTHS = [hex_colour(c) for c in
          ("e3a857",  # yellow ochre
           "c7772b",  # raw sienna
           "a0482a",  # red ochre
           "8a3b23",  # burnt sienna
           "6f5a3c",  # raw umber
           "5a3a27",  # burnt umber
           "6f7d5a",  # green earth
           "3e4449")]  # a blue-black slate
WHITE = (0.98, 0.97, 0.94)
BLACK = (0.08, 0.07, 0.07)


def earth_pigments():
    width = SIDE // len(EARTHS)
    rows = []
    for y in range(SIDE):
        t = y / (SIDE - 1)
        row = []
        for x in range(SIDE):
            pigment = EARTHS[min(x // width, len(EARTHS) - 1)]
            if t < 0.5:
                colour = mix(WHITE, pigment, t / 0.5)
            else:
                colour = mix(pigment, BLACK, 0.8 * (t - 0.5) / 0.5)
            row.append(tuple(byte(c) for c in colour))
        rows.append(row)
    return rows


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    for name, make in (("Spectrum.png", spectrum), ("Skin Tones.png", skin_tones),
                       ("Earth Pigments.png", earth_pigments)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(make()))


if __name__ == "__main__":
    main()
