"""Draws the package creator's group row button icons, 12 x 12, dark grey
on a transparent ground: a bar to remove (package-row-remove.png), a cross
to add a file (package-row-add.png) and a slanted pencil to rename
(package-row-rename.png)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import write_png  # noqa: E402

SIZE = 12
INK = bytes((64, 64, 64, 255))
NONE = bytes((0, 0, 0, 0))
HERE = os.path.dirname(os.path.abspath(__file__))


def draw(name, inked):
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            row += INK if inked(x, y) else NONE
        rows.append(bytes(row))
    write_png(os.path.join(HERE, name), SIZE, SIZE, rows)


def bar(x, y):
    return 2 <= x <= 9 and 5 <= y <= 6


def cross(x, y):
    return bar(x, y) or (5 <= x <= 6 and 2 <= y <= 9)


def pencil(x, y):
    # A shaft two pixels wide from the upper right down to a point at the
    # lower left.
    return 1 <= x <= 10 and 1 <= y <= 10 and x + y in (10, 11) or (x, y) == (1, 10)


draw("package-row-remove.png", bar)
draw("package-row-add.png", cross)
draw("package-row-rename.png", pencil)
