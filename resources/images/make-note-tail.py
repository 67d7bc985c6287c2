#!/usr/bin/env python3
"""Writes the eight 25 x 25 tails of the note editor's bubble, one per side
and half: a coverage mask (255 inside, 0 outside) of a triangle whose base
lies on the bubble's edge and whose tip reaches the point the note is about.
Index 0 and 1 leave the left side (lower, upper half), 2 and 3 the top
(left, right half), 4 and 5 the right side (lower, upper half), 6 and 7 the
bottom (left, right half). Edges smoothed by 4 x 4 supersampling. Run by hand
when a tail should change (the build only reads the PNGs); the same bytes
every time."""
from pngwrite import coverage_rows, write_png

SIZE = 25
SUB = 4


def inside_triangle(x, y, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])

    d1 = side((x, y), a, b)
    d2 = side((x, y), b, c)
    d3 = side((x, y), c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


# Base corners on the bubble's edge, then the tip, in image pixels.
TAILS = [
    ((25, 0), (25, 14), (0, 25)),   # 0 left, lower half: tip down-left
    ((25, 11), (25, 25), (0, 0)),   # 1 left, upper half: tip up-left
    ((0, 25), (14, 25), (0, 0)),    # 2 top, left half: tip up-left
    ((11, 25), (25, 25), (25, 0)),  # 3 top, right half: tip up-right
    ((0, 0), (0, 14), (25, 25)),    # 4 right, lower half: tip down-right
    ((0, 11), (0, 25), (25, 0)),    # 5 right, upper half: tip up-right
    ((0, 0), (14, 0), (0, 25)),     # 6 bottom, left half: tip down-left
    ((11, 0), (25, 0), (25, 25)),   # 7 bottom, right half: tip down-right
]


def tail(name, corners):
    rows = coverage_rows(SIZE, SIZE, lambda x, y: inside_triangle(x, y, *corners), SUB)
    write_png(name, SIZE, SIZE, rows, 0)


for index, corners in enumerate(TAILS):
    tail("note-tail-%d.png" % index, corners)
