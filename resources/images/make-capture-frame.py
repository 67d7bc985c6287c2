#!/usr/bin/env python3
"""Writes the custom picker capture frame (image 104001), 286 x 252.

A viewfinder: a dark frame with rounded outer corners, a band 44 pixels
deep along the top for the frame's buttons, 14 pixels on the left and 16 on
the right and at the foot, around a clear middle of 256 x 192 that shows
what will be captured. A light line just outside the middle marks its edge,
and short corner marks sit on the frame beside each corner of the middle.
The frame is fully opaque, so that it takes presses, and the middle fully
transparent, so that presses pass through it. Run by hand when the picture
should change (the build only reads the PNG); the same bytes every time."""

from pngwrite import rounded_coverage, write_picture

WIDTH, HEIGHT = 286, 252
LEFT, TOP, RIGHT, BOTTOM = 14, 44, 16, 16
RADIUS = 9
BODY = (0x2C, 0x2C, 0x34)
BAND = (0x38, 0x38, 0x42)
EDGE = (0xD8, 0xD8, 0xE0)
MARK = (0xF0, 0xC0, 0x40)
MARK_LENGTH = 12


def pixel(x, y):
    inner_l, inner_t = LEFT, TOP
    inner_r, inner_b = WIDTH - RIGHT, HEIGHT - BOTTOM
    if inner_l <= x < inner_r and inner_t <= y < inner_b:
        return (0, 0, 0, 0)
    coverage = rounded_coverage(x, y, WIDTH, HEIGHT, RADIUS)
    if coverage <= 0.0:
        return (0, 0, 0, 0)
    colour = BAND if y < TOP - 2 else BODY
    # The line around the middle.
    if inner_l - 1 <= x <= inner_r and inner_t - 1 <= y <= inner_b:
        colour = EDGE
    # The corner marks, two pixels out from the line.
    for mx, my, sx, sy in ((inner_l - 4, inner_t - 4, 1, 1), (inner_r + 3, inner_t - 4, -1, 1),
                           (inner_l - 4, inner_b + 3, 1, -1), (inner_r + 3, inner_b + 3, -1, -1)):
        along_x = 0 <= (x - mx) * sx < MARK_LENGTH and my - 1 <= y <= my + 1
        along_y = 0 <= (y - my) * sy < MARK_LENGTH and mx - 1 <= x <= mx + 1
        if along_x or along_y:
            colour = MARK
    return colour + (int(round(255 * coverage)),)


def main():
    write_picture("capture-frame.png", WIDTH, HEIGHT, pixel)


if __name__ == "__main__":
    import os
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    main()
