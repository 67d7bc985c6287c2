#pragma once

#include "gCRect.h"

class CImage;

// An image widget as a layer's thumbnail reaches it: the widget's own image,
// into which the layer copies its thumbnail, and the refresh of the part that
// was copied. The widget toolkit's CImWidget derives from it.
class CImWidgetFace
{
public:
    virtual ~CImWidgetFace() = default;

    // The picture the widget shows; null while it has none.
    virtual CImage* Image() = 0;
    // Marks a rectangle of the image (widget coordinates) for repainting,
    // at once when redraw is set: 0, or the redraw's failure.
    virtual long InvalidateArea(const gCRect& area, long redraw) = 0;
};
