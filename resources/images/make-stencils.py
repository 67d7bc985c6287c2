#!/usr/bin/env python3
"""Writes the shipped stencils, 8-bit grey PNG masks (255 covers, 0 leaves
free), into the stencil folder given (the build gives Resources/Stencils),
one sub-folder per category:

  Guides/  Straight Edge.png   a long bar to paint along;
           French Curve.png    a bar bent through a quarter of a spiral;
           Ellipse Guide.png   a ring, an ellipse twice as wide as high;
  Shapes/  Circle.png          a filled disc;
           Square.png          a filled square with rounded corners;
           Star.png            a filled five-pointed star.

Edges are anti-aliased by 4 x 4 samples per pixel. Only the standard
library; the same bytes every time."""
import math
import os
import sys

from pngwrite import coverage_rows, png_bytes

SAMPLES = 4


def mask(width, height, inside):
    """Coverage of the shape `inside(x, y)` (pixel units, y down)."""
    return png_bytes(width, height, coverage_rows(width, height, inside, SAMPLES), 0)


def straight_edge():
    return mask(512, 48, lambda x, y: 4 <= x <= 508 and 8 <= y <= 40)


def french_curve():
    def inside(x, y):
        # A band 18 wide along a spiral arc about (40, 220).
        dx, dy = x - 40, 220 - y
        r = math.hypot(dx, dy)
        a = math.atan2(dy, dx)
        if a < 0 or a > math.pi / 2:
            return False
        centre = 80 + 80 * a / (math.pi / 2)
        return abs(r - centre) <= 9
    return mask(256, 256, inside)


def ellipse_guide():
    def inside(x, y):
        u, v = (x - 160) / 150, (y - 80) / 70
        outer = u * u + v * v <= 1
        u, v = (x - 160) / 130, (y - 80) / 50
        return outer and u * u + v * v > 1
    return mask(320, 160, inside)


def circle():
    return mask(256, 256, lambda x, y: (x - 128) ** 2 + (y - 128) ** 2 <= 120 ** 2)


def square():
    def inside(x, y):
        r = 24
        cx = min(max(x, 8 + r), 248 - r)
        cy = min(max(y, 8 + r), 248 - r)
        return 8 <= x <= 248 and 8 <= y <= 248 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return mask(256, 256, inside)


def star():
    points = []
    for k in range(10):
        radius = 120 if k % 2 == 0 else 48
        a = -math.pi / 2 + k * math.pi / 5
        points.append((128 + radius * math.cos(a), 132 + radius * math.sin(a)))

    def inside(x, y):
        # Even-odd crossing test of the star's outline.
        crossing = False
        for k in range(len(points)):
            (x0, y0), (x1, y1) = points[k], points[(k + 1) % len(points)]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                crossing = not crossing
        return crossing
    return mask(256, 256, inside)


STENCILS = {
    "Guides": {"Straight Edge": straight_edge, "French Curve": french_curve, "Ellipse Guide": ellipse_guide},
    "Shapes": {"Circle": circle, "Square": square, "Star": star},
}


def main():
    root = sys.argv[1]
    for category, stencils in STENCILS.items():
        folder = os.path.join(root, category)
        os.makedirs(folder, exist_ok=True)
        for name, make in stencils.items():
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(make())


if __name__ == "__main__":
    main()
