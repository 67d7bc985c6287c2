#!/usr/bin/env python3
"""Writes the 16 x 16 grey marks of the record control pane's record button:
a dot to record, two bars to pause, a triangle to resume. Each mark is a
coverage mask (255 inside, 0 outside) with edges smoothed by 4 x 4
supersampling. Run by hand when a mark should change (the build only reads
the PNGs); the same bytes every time."""
import math

from pngwrite import coverage_rows, write_png

SIZE = 16
SUB = 4


def mask(name, inside):
    write_png(name, SIZE, SIZE, coverage_rows(SIZE, SIZE, inside, SUB), 0)


def dot(x, y):
    return math.hypot(x - 8.0, y - 8.0) <= 6.0


def bars(x, y):
    return 3.0 <= y <= 13.0 and (3.5 <= x <= 6.5 or 9.5 <= x <= 12.5)


def triangle(x, y):
    # Pointing right: from the left edge at x 4 to the tip at (13, 8).
    return 4.0 <= x <= 13.0 and abs(y - 8.0) <= (13.0 - x) * 5.0 / 9.0


if __name__ == "__main__":
    mask("record-dot.png", dot)
    mask("record-pause.png", bars)
    mask("record-resume.png", triangle)
