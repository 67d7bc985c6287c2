#!/usr/bin/env python3
"""Writes the pictures of the floating colour picker that opens under the
pointer.

The pane's control root is 262 x 262. Its hue ring (a picture of 241 x 241
placed 10 pixels in, so centred on (130, 130) of the root) runs from radius
92 to 119 and leaves the fifth of the turn round the bottom open; the two
colour swatches sit in that gap. The panel picture under everything is a
light grey rim round the ring (88 to 124, the same fifth open), a disc
under the diamond and a plate under the swatches. Edges fade over one
pixel. Run by hand when a picture should change (the build only reads the
PNGs); the same bytes every time."""
import importlib.util
import math
import os

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("colourpod", os.path.join(_here, "make-colour-pod.py"))
colourpod = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(colourpod)
band = colourpod.band
clamp01 = colourpod.clamp01
rgba_picture = colourpod.rgba_picture
grey_picture = colourpod.grey_picture

CENTRE = 130.0          # the ring's centre in the root
RING = (92.0, 119.0)    # the hue ring's radii
RIM = (88.0, 124.0)     # the grey rim's radii
GAP = 0.1               # the open part: turn fractions within this of straight down
SWATCH = 30             # the swatches' size
SWATCH_TOP = 219
START_LEFT, NEW_LEFT = 97, 133


def outside_gap(dx, dy):
    """Coverage by the open fifth round the bottom: 0 inside it, 1 away from
    it, fading over one pixel across its edges."""
    distance = math.hypot(dx, dy)
    # The turn fraction from straight down, 0.25 to the right.
    f = (math.atan2(dx, dy) / (2 * math.pi)) % 1.0
    off = min(abs(f - GAP), abs(f - (1 - GAP)))
    inside = f < GAP or f > 1 - GAP
    across = distance * math.sin(min(off * 2 * math.pi, math.pi / 2))
    return clamp01(0.5 - across) if inside else clamp01(0.5 + across)


def rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return clamp01(radius + 0.5 - math.hypot(x - cx, y - cy))


def panel():
    def pixel(c, r):
        dx, dy = c - CENTRE, r - CENTRE
        d = math.hypot(dx, dy)
        rim = band(d, RIM[0], RIM[1]) * outside_gap(dx, dy)
        disc = clamp01(RIM[0] + 1 - d)
        plate = rounded_rect(c + 0.5, r + 0.5, START_LEFT - 6, SWATCH_TOP - 6,
                             NEW_LEFT + SWATCH + 6, SWATCH_TOP + SWATCH + 6, 8)
        alpha = max(rim, disc, plate)
        # A little darker towards the rim, as if lit from above.
        grey = 222 - 14 * clamp01((d - 60) / 64) - 6 * clamp01(dy / 124)
        return (grey, grey, grey + 2, 255 * alpha)
    rgba_picture("floating-picker-panel.png", 262, pixel)


def ring():
    # Black in the ring's shape: the picker paints the hues itself.
    def pixel(c, r):
        dx, dy = c - 120.0, r - 120.0
        return (0, 0, 0, 255 * band(math.hypot(dx, dy), RING[0], RING[1]) * outside_gap(dx, dy))
    rgba_picture("floating-picker-ring.png", 241, pixel)


def diamond():
    # Clear: the picker cuts the diamond's shape at set-up.
    rgba_picture("floating-picker-diamond.png", 169, lambda c, r: (0, 0, 0, 0))


def swatch():
    # A rounded square with corners of radius 6.
    def value(c, r):
        return 255 * rounded_rect(c + 0.5, r + 0.5, 0, 0, SWATCH, SWATCH, 6)
    grey_picture("floating-picker-swatch.png", SWATCH, SWATCH, value)


if __name__ == "__main__":
    os.chdir(_here)
    panel()
    ring()
    diamond()
    swatch()
