#pragma once
#include <cstdint>

#include "gCRect.h"
#include "gCResourceObject.h"

// The base of everything drawn inside a window. INCOMPLETE: the widget
// toolkit is not built yet; what stands here is only what the image core
// calls of a widget (its size, and invalidating and redrawing areas), so that
// lines can be invalidated on one. The widget toolkit replaces it with the
// widget class itself; tests derive from it to record the calls.
class CWidget : public gCResourceObject
{
public:
    CWidget() : gCResourceObject(0x77646774) {}
    ~CWidget() override = default;
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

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
