#!/usr/bin/env python3
"""Writes the pictures of the colour pod's picker and of the colour pod.

The picker's shapes are quarter circles whose centre is the bottom-right
pixel of their picture: a pixel at column c and row r lies at x = W - 1 - c,
y = H - 1 - r from it, at the distance sqrt(x * x + y * y). A band "from a to
b" is fully covered for a <= distance <= b and fades out over one pixel on
either side. Run by hand when a picture should change (the build only reads
the PNGs); the same bytes every time."""
import math

from pngwrite import write_png


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def band(distance, inner, outer):
    """Coverage of a band fully covered from inner to outer, 1-pixel edges."""
    return clamp01(distance - (inner - 1)) * clamp01(outer + 1 - distance)


def corner_distance(size, c, r):
    x = size - 1 - c
    y = size - 1 - r
    return math.hypot(x, y), x, y


def byte(v):
    return max(0, min(255, int(math.floor(v + 0.5))))


def rgba_picture(name, size, pixel):
    """pixel(c, r) -> (red, green, blue, alpha) as 0..255 reals."""
    rows = []
    for r in range(size):
        row = bytearray()
        for c in range(size):
            red, green, blue, alpha = pixel(c, r)
            a = byte(alpha)
            row += bytes((byte(red), byte(green), byte(blue), a) if a else (0, 0, 0, 0))
        rows.append(bytes(row))
    write_png(name, size, size, rows, 6)


def grey_picture(name, width, height, value):
    """value(c, r) -> 0..255."""
    rows = [bytes(byte(value(c, r)) for c in range(width)) for r in range(height)]
    write_png(name, width, height, rows, 0)


def quarter_band(name, size, inner, outer, colour):
    def pixel(c, r):
        d, _, _ = corner_distance(size, c, r)
        return colour + (255 * band(d, inner, outer),)
    rgba_picture(name, size, pixel)


def panel_grey(distance):
    # A little darker towards the rim, so the panel reads as a raised disc.
    shade = 216 - 12 * (distance / 299.0) ** 2
    return (shade, shade, shade + 2)


def backgrounds():
    # Styles 0 to 5: a quarter disc of radius 299 from the corner.
    def quarter(c, r):
        d, _, _ = corner_distance(300, c, r)
        return panel_grey(d) + (255 * clamp01(300 - d),)
    rgba_picture("colour-pod-panel.png", 300, quarter)

    # The diamond style: the same quarter disc united with a disc of radius
    # 100 round (100, 100), where the diamond picker sits.
    def united(c, r):
        d, _, _ = corner_distance(300, c, r)
        disc = clamp01(101 - math.hypot(c - 100, r - 100))
        return panel_grey(min(d, 299)) + (255 * max(clamp01(300 - d), disc),)
    rgba_picture("colour-pod-panel-diamond.png", 300, united)


def handle():
    # The grip band round the outside, 258 to 299; the panel colour tints it.
    def value(c, r):
        d, _, _ = corner_distance(300, c, r)
        return 255 * band(d, 258, 299)
    grey_picture("colour-pod-handle.png", 300, 300, value)


def areas():
    # The arc (214 to 249) and the main area (94 to 205): mid grey until the
    # picker paints them; only their alpha matters to it.
    quarter_band("colour-pod-arc.png", 250, 214, 249, (128, 128, 128))
    quarter_band("colour-pod-main.png", 206, 94, 205, (128, 128, 128))
    # The template a custom picture must match: the main area's band.
    quarter_band("colour-pod-template.png", 206, 94, 205, (255, 255, 255))
    # The trace button: the same band with a light grey face.
    quarter_band("colour-pod-trace.png", 206, 94, 205, (232, 232, 234))

    # The trace overlay: a faint tint with a diagonal hatch over the band.
    def overlay(c, r):
        d, _, _ = corner_distance(206, c, r)
        cover = band(d, 94, 205)
        hatch = (c + r) % 8 < 2
        return (96, 96, 104, cover * (72 if hatch else 20))
    rgba_picture("colour-pod-trace-overlay.png", 206, overlay)


def indicator():
    # A small ring: a light band between two dark rims, clear in the middle,
    # sampled 4 x 4 a pixel for smooth edges.
    def pixel(c, r):
        dark = light = 0.0
        for sy in range(4):
            for sx in range(4):
                d = math.hypot(c + (sx + 0.5) / 4 - 6, r + (sy + 0.5) / 4 - 6)
                if 4.5 <= d < 5.75 or 2.0 <= d < 3.0:
                    dark += 1
                elif 3.0 <= d < 4.5:
                    light += 1
        cover = (dark + light) / 16
        if cover == 0:
            return (0, 0, 0, 0)
        grey = (dark * 32 + light * 250) / (dark + light)
        return (grey, grey, grey, 255 * cover)
    rgba_picture("colour-pod-indicator.png", 12, pixel)


def metal_slider():
    # Brushed metal: concentric streaks of slightly different greys along
    # the quarter ring (29 to 91), lighter towards the middle of the turn
    # where the light falls.
    seed = 80
    streaks = []
    for _ in range(400):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        streaks.append(((seed >> 16) % 17) - 8)

    def pixel(c, r):
        d, x, y = corner_distance(92, c, r)
        v = 2 * math.atan2(y, x) / math.pi
        grey = 150 + 62 * math.sin(v * math.pi) + streaks[int(d * 4) % 400]
        return (grey, grey, grey + 4, 255 * band(d, 29, 91))
    rgba_picture("colour-pod-metal.png", 92, pixel)


def sample():
    # The colour sample's shape: a quarter disc of radius 26.
    def value(c, r):
        d, _, _ = corner_distance(27, c, r)
        return 255 * clamp01(27 - d)
    grey_picture("colour-pod-sample.png", 27, 27, value)


def pod():
    # The colour pod's swatch, a rounded square of 22 (corners of radius 5),
    # and its trace mark, a ring round a dot, 10 x 10.
    def swatch(c, r):
        cx = min(max(c + 0.5, 5), 17)
        cy = min(max(r + 0.5, 5), 17)
        return 255 * clamp01(5.5 - math.hypot(c + 0.5 - cx, r + 0.5 - cy))
    grey_picture("colour-pod-swatch.png", 22, 22, swatch)

    def mark(c, r):
        d = math.hypot(c - 4.5, r - 4.5)
        return 255 * max(band(d, 3.5, 4.0), clamp01(2.0 - d))
    grey_picture("colour-pod-trace-mark.png", 10, 10, mark)


if __name__ == "__main__":
    backgrounds()
    handle()
    areas()
    indicator()
    metal_slider()
    sample()
    pod()
