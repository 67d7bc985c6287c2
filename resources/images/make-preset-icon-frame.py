#!/usr/bin/env python3
"""Writes the preset icon creator's frame (image 128301, 134 x 124) and the
mask that shapes the captured icon (image 128305, 64 x 64).

The frame: a dark body with rounded outer corners, a band 44 pixels deep
along the top for the capture (128303) and cancel (128304) buttons, 14
pixels on the left, 56 on the right and 16 at the foot, around a clear
opening of 64 x 64 that is what becomes the icon. A light line just outside
the opening marks its edge. The body is fully opaque so that it takes
presses and can be dragged; the opening is fully transparent.

The mask: white, opaque inside a square with corners rounded by 10 pixels,
fading over one pixel at the rounded edge, transparent outside; its alpha
becomes the icon's. Run by hand when the pictures should change (the build
only reads the PNGs); the same bytes every time."""

from pngwrite import rounded_coverage, write_picture

WIDTH, HEIGHT = 134, 124
LEFT, TOP, RIGHT, BOTTOM = 14, 44, 56, 16
OPENING = 64
RADIUS = 9
MASK_RADIUS = 10
BODY = (0x2C, 0x2C, 0x34)
BAND = (0x38, 0x38, 0x42)
EDGE = (0xD8, 0xD8, 0xE0)


def frame_pixel(x, y):
    inner_l, inner_t = LEFT, TOP
    inner_r, inner_b = WIDTH - RIGHT, HEIGHT - BOTTOM
    if inner_l <= x < inner_r and inner_t <= y < inner_b:
        return (0, 0, 0, 0)
    coverage = rounded_coverage(x, y, WIDTH, HEIGHT, RADIUS)
    if coverage <= 0.0:
        return (0, 0, 0, 0)
    colour = BAND if y < TOP - 2 else BODY
    if inner_l - 1 <= x <= inner_r and inner_t - 1 <= y <= inner_b:
        colour = EDGE
    return colour + (int(round(255 * coverage)),)


def mask_pixel(x, y):
    return (255, 255, 255, int(round(255 * rounded_coverage(x, y, OPENING, OPENING, MASK_RADIUS))))


def main():
    assert WIDTH - LEFT - RIGHT == OPENING and HEIGHT - TOP - BOTTOM == OPENING
    write_picture("preset-icon-frame.png", WIDTH, HEIGHT, frame_pixel)
    write_picture("preset-icon-mask.png", OPENING, OPENING, mask_pixel)


if __name__ == "__main__":
    import os
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    main()
