#pragma once
// The widget dressing both diamond pickers use: the ring's soft cutout and
// light-to-dark wash, the drop shadow, the grey triangle pointer that marks
// the hue on the ring, and the platter's picture from its resource.
#include <cstdint>
#include <memory>

#include "gCPoint.h"

class CImWidget;
class CImage;
class CWidget;

namespace diamondpicker
{
// A soft inner cutout as over-effect `index`.
void AddCutout(CWidget* widget, float radius, gCPoint offset, long index);
// A faint white-to-black wash as over-effect `index`.
void AddWash(CWidget* widget, long opacity, long index);
// A one-pixel shadow down and to the right, as under-effect.
void AddShadow(CWidget* widget, long opacity);
// The grey triangle pointer, full width at the top and a point at the
// bottom, its top cut by a circle of radius r centred r + 1 rows down. 0,
// 5 for a picture without pixels.
long PaintTriangle(CImage* image, float r);

// The picture resource `imageID` copied into the platter's own picture from
// its top left corner, as much as both hold; the platter is left
// decompressed for the caller to finish. 0, 22 without the resource, 5
// without a picture to copy into.
long CopyPictureInto(CImWidget* platter, int32_t imageID);

// A widget made, sized and placed in its parent's coordinates; null when it
// cannot be (the failure in `result`).
template <class TWidget>
std::unique_ptr<TWidget> Sized(long width, long height, long left, long top, long& result)
{
    std::unique_ptr<TWidget> widget(new TWidget);
    if (!widget)
    {
        result = 5;
        return nullptr;
    }
    if ((result = widget->SetSize(width, height, 0)) ||
        (result = widget->SetPosition(left, top, 0)))
        return nullptr;
    return widget;
}
} // namespace diamondpicker
