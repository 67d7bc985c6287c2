#pragma once
#include <cstdint>

#include "gCPoint.h"

// The size a painting's thumbnails take in a box: the painting's own size
// when it fits, else shrunk to the box's width or height keeping its
// proportions, each side truncated. The layer pane and the layer pod both
// give the layer stack its thumbnail size this way when a painting is made,
// so the thumbnails every layer keeps fit either of them.
class CLayerThumbnailBox
{
public:
    // The box every layer's thumbnail is fitted into.
    static constexpr int32_t kLayerWidth = 95;
    static constexpr int32_t kLayerHeight = 60;

    // The painting of width x height fitted into the box.
    static gCPoint Fit(long width, long height, int32_t boxWidth, int32_t boxHeight);
    // Fits the painting into the layer box and makes that every layer's
    // thumbnail size: the layer stack's answer; the size in `fitted` either
    // way.
    static long SetLayerThumbnailSize(long width, long height, gCPoint& fitted);
};
