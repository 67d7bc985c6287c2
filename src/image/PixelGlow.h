#pragma once
#include "CPixel.h"

// Adds a glow colour onto a pixel, all in integers: each of red, green and
// blue grows by (colour channel × colour alpha × strength) >> 16, and a
// channel pushed over 255 spills half its excess into each of the other two
// (red first, then green, then blue), so a strong glow burns toward white
// instead of clipping to a hue. The pixel ends opaque. Nothing happens for
// a null pixel, strength 0, a colour of alpha 0 or a white pixel. A
// negative strength darkens; no channel goes below 0.
void AddGlow(CPixel* pixel, CPixel colour, long strength);
