#!/usr/bin/env python3
"""Writes the pictures of the precise colour panes: the pickers' frame, a
rounded square whose corner thirds are kept and whose middle is stretched
to each picker's size (only its alpha counts: the panes paint the colour),
the picker's cross-hair and the bar's marker. Run by hand when a picture
should change (the build only reads the PNGs); the same bytes every time."""
import math

from pngwrite import write_png


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def frame(size=12, radius=4.0):
    """A square with corners rounded by the radius, anti-aliased."""
    rows = []
    for r in range(size):
        row = b""
        for c in range(size):
            # Distance from the nearest corner's centre, inside the corner.
            x = min(c + 0.5, size - c - 0.5)
            y = min(r + 0.5, size - r - 0.5)
            if x < radius and y < radius:
                d = math.hypot(radius - x, radius - y)
                a = clamp01(radius - d + 0.5)
            else:
                a = 1.0
            row += bytes((96, 96, 96, int(round(a * 255))))
        rows.append(row)
    return rows


def ring(size=11, outer=5.0, inner=3.0):
    """A white ring with a black edge on either side: the cross-hair."""
    centre = (size - 1) / 2.0
    rows = []
    for r in range(size):
        row = b""
        for c in range(size):
            d = math.hypot(c - centre, r - centre)
            cover = clamp01(outer + 0.5 - d) * clamp01(d - inner + 0.5)
            white = clamp01(outer - 0.5 - d) * clamp01(d - inner - 0.5)
            v = int(round(255 * white))
            row += bytes((v, v, v, int(round(cover * 255))))
        rows.append(row)
    return rows


def marker(width=24, height=5):
    """A white line with a black edge: the bar's marker."""
    rows = []
    for r in range(height):
        edge = r in (0, height - 1)
        row = b""
        for c in range(width):
            v = 0 if edge or c in (0, width - 1) else 255
            row += bytes((v, v, v, 255))
        rows.append(row)
    return rows


if __name__ == "__main__":
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "precise-frame.png"), 12, 12, frame())
    write_png(os.path.join(here, "precise-cross.png"), 11, 11, ring())
    write_png(os.path.join(here, "precise-marker.png"), 24, 5, marker())
