#!/usr/bin/env python3
"""Writes pip-dent.png, the 16 x 16 hollow every pip of the spray variation
panel sits in (RGBA): a shallow dark disc a little wider than the pip mask,
deepest at its upper left, where its rim casts its shadow into it, and lit
along its lower right lip. An empty pip shows the hollow alone, so that the
cell can still be found and dragged; a pie covers its middle and leaves the
shadowed rim round its edge. Edges smoothed by 4 x 4 supersampling. Run by
hand when the hollow should change (the build only reads the PNG); the same
bytes every time."""
import math

from pngwrite import write_picture

SIZE = 16
SUB = 4
RADIUS = 7.5
# The alpha of the hollow's floor, of the shadow at its deepest and of the
# lit lip at its brightest.
FLOOR = 40
SHADOW = 150
LIGHT = 120
# How far in from the rim the shadow and the light reach.
RIM = 3.0


def coverage(x, y):
    hits = 0
    for sy in range(SUB):
        for sx in range(SUB):
            dx = x + (sx + 0.5) / SUB - SIZE / 2
            dy = y + (sy + 0.5) / SUB - SIZE / 2
            if dx * dx + dy * dy <= RADIUS * RADIUS:
                hits += 1
    return hits / (SUB * SUB)


def pixel(x, y):
    cover = coverage(x, y)
    if cover == 0:
        return (0, 0, 0, 0)
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    d = math.hypot(dx, dy)
    # 1 on the rim, 0 from RIM pixels in.
    rim = max(0.0, min(1.0, 1.0 - (RADIUS - d) / RIM))
    # +1 towards the upper left, -1 towards the lower right.
    facing = 0.0 if d == 0 else -(dx + dy) / (math.sqrt(2.0) * d)
    if facing < 0 and rim > 0:
        light = LIGHT * rim * -facing
        if light >= FLOOR:
            return (255, 255, 255, round(light * cover))
    shade = FLOOR + (SHADOW - FLOOR) * rim * max(0.0, facing)
    return (0, 0, 0, round(shade * cover))


write_picture("pip-dent.png", SIZE, SIZE, pixel)
