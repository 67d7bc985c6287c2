"""Draws the tool presets pane's package badge (preset-package-badge.png,
16 x 16): a rounded blue square crossed by a white band, as a parcel's
string, marking a preset that came with an installed package."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import write_png  # noqa: E402

SIZE = 16
rows = []
for y in range(SIZE):
    row = bytearray()
    for x in range(SIZE):
        corner = x in (1, SIZE - 2) and y in (1, SIZE - 2)
        inside = 1 <= x <= SIZE - 2 and 1 <= y <= SIZE - 2 and not corner
        if not inside:
            row += bytes((0, 0, 0, 0))
        elif x in (7, 8) or y in (7, 8):
            row += bytes((255, 255, 255, 255))
        else:
            row += bytes((40, 96, 200, 255))
    rows.append(bytes(row))
write_png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "preset-package-badge.png"), SIZE, SIZE, rows)
