#pragma once
#include <cstdint>

#include "gCRect.h"

// A widget as the image code calls it: its size, and invalidating and
// redrawing areas, so that lines can be invalidated on one. The widget
// toolkit's widget derives from it; tests use a recording double.
class CWidgetFace
{
public:
    virtual ~CWidgetFace() = default;

    // The right minus the left, the bottom minus the top of the widget's
    // rectangle in its parent.
    virtual int32_t Width() = 0;
    virtual int32_t Height() = 0;
    // Takes a rectangle in the widget's own coordinates into its parent's,
    // clips it to the widget and passes it up the tree as needing redrawing;
    // a non-zero flag asks for the redraw at once. Nothing without a parent.
    virtual long InvalidateArea(const gCRect& rect, long redraw) = 0;
    // Has the window's root redraw its invalid areas at once.
    virtual long PassRedraw() = 0;
};
