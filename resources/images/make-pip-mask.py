#!/usr/bin/env python3
"""Writes pip-mask.png, the 16 x 16 coverage mask (8-bit grey, 255 inside)
that every pip of the spray variation panel is coloured through: a disc of
radius 7 about the image's centre, its edge smoothed by 4 x 4 supersampling.
Run by hand when the pip should change (the build only reads the PNG); the
same bytes every time."""
from pngwrite import coverage_rows, write_png

SIZE = 16
SUB = 4
RADIUS = 7.0


def inside_disc(x, y):
    dx, dy = x - SIZE / 2, y - SIZE / 2
    return dx * dx + dy * dy <= RADIUS * RADIUS


write_png("pip-mask.png", SIZE, SIZE, coverage_rows(SIZE, SIZE, inside_disc, SUB), 0)
