#!/usr/bin/env python3
"""Writes the two 24 x 24 cursors of a sticker taken off its sheet: the
peel cursor (a small white sheet with its lower right corner folded back)
and the drop cursor (an arrow pointing down onto a short bar). Both have a
dark outline so they show on light and dark paint; their hot spot is the
middle. Run by hand when one should change (the build only reads the
PNGs); the same bytes every time."""
from pngwrite import write_picture

SIZE = 24
INK = (40, 40, 48, 255)
PAPER = (250, 250, 246, 255)
FLAP = (200, 200, 224, 255)
CLEAR = (0, 0, 0, 0)


def peel(x, y):
    if not (4 <= x <= 19 and 4 <= y <= 19):
        return CLEAR
    fold = x + y - 30  # the fold line runs from (19, 11) to (11, 19)
    if fold > 0:
        return CLEAR
    if fold == 0 or x in (4, 19) or y in (4, 19):
        return INK
    if fold >= -7 and x >= 12 and y >= 12 and (x - 11) + (y - 11) >= 8:
        return FLAP
    return PAPER


def drop(x, y):
    # The bar.
    if 19 <= y <= 20 and 5 <= x <= 18:
        return INK
    # The arrow: a shaft and a head, outlined.
    shaft = 10 <= x <= 13 and 3 <= y <= 10
    head = 11 <= y <= 16 and abs(x - 11.5) <= 16 - y + 0.5
    if shaft or head:
        inner_shaft = 11 <= x <= 12 and 4 <= y <= 10
        inner_head = 11 <= y <= 15 and abs(x - 11.5) <= 15 - y - 0.5
        return PAPER if inner_shaft or inner_head else INK
    return CLEAR


write_picture("cursor-sticker-peel.png", SIZE, SIZE, peel)
write_picture("cursor-sticker-drop.png", SIZE, SIZE, drop)
