#!/usr/bin/env python3
"""Writes pip-mask.png, the 16 x 16 coverage mask (8-bit grey, 255 inside)
that every pip of the spray variation panel is coloured through: a disc of
radius 7 about the image's centre, its edge smoothed by 4 x 4 supersampling.
Run by hand when the pip should change (the build only reads the PNG); the
same bytes every time."""
from pngwrite import write_png

SIZE = 16
SUB = 4
RADIUS = 7.0

rows = []
for r in range(SIZE):
    row = []
    for c in range(SIZE):
        hits = 0
        for sy in range(SUB):
            for sx in range(SUB):
                dx = c + (sx + 0.5) / SUB - SIZE / 2
                dy = r + (sy + 0.5) / SUB - SIZE / 2
                if dx * dx + dy * dy <= RADIUS * RADIUS:
                    hits += 1
        row.append(round(255 * hits / (SUB * SUB)))
    rows.append(bytes(row))
write_png("pip-mask.png", SIZE, SIZE, rows, 0)
