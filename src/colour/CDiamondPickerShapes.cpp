// The shapes the diamond picker's widgets are cut from: anti-aliased rings
// written into a picture's alpha or a mask, and the white highlight made
// from a widget's own shape.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CDiamondPicker.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CWidget.h"
#include "CWidgetEffectTexture.h"
#include "DiamondPickerMaths.h"

namespace diamondpicker
{
// The ring's coverage at each pixel, written by `put` (the alpha of a
// 32-bit pixel or an 8-bit value).
template <class TImage, class TNav, class TPut>
long WriteRing(TImage* image, float outer, float inner, TPut put)
{
    if (!image || !image->HasPixels())
        return 5;
    // A compressed image is written plain.
    if (long r = image->Decompress())
        return r;
    TNav nav(image);
    if (!nav.GetPixels())
        return 5;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    const double c = double(std::max(w, h) - 1);
    const double a = double(outer) * c / 2.0 - 1.0, b = double(inner) * c / 2.0 - 1.0;
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int32_t i = 0; i < nav.m_nHeight; ++i)
    {
        auto* row = nav.Row(i);
        for (int32_t j = 0; j < nav.m_nWidth; ++j)
        {
            const double d = std::hypot(j - cx, i - cy);
            uint8_t v = 0;
            if (d >= b - 1.0 && d <= a + 1.0)
                v = d > b && d < a
                        ? 255
                        : Byte(d <= b ? 255.0 - (b - d) * 255.0 : 255.0 - (d - a) * 255.0);
            put(row[j], v);
        }
    }
    return 0;
}
} // namespace diamondpicker

long CDiamondPicker::AlphaCircle(CImage* image, float outer, float inner)
{
    return diamondpicker::WriteRing<CImage, CImNav>(image, outer, inner,
                                                    [](CPixel& p, uint8_t v) { p.SetAlpha(v); });
}

long CDiamondPicker::AlphaCircle(CImage8* image, float outer, float inner)
{
    return diamondpicker::WriteRing<CImage8, CImNav8>(image, outer, inner,
                                                      [](unsigned char& p, uint8_t v) { p = v; });
}

long CDiamondPicker::AddGloss(CWidget* widget, CImage* image, gCRPoint offset, long index)
{
    return AddGlossFrom(widget, image, offset, index);
}

long CDiamondPicker::AddGloss(CWidget* widget, CImage8* image, gCRPoint offset, long index)
{
    return AddGlossFrom(widget, image, offset, index);
}

namespace diamondpicker
{
// The shape's coverage moved by (dx, dy) into the texture; what moves out
// is dropped.
template <class TNav, class TImage, class TCoverage>
long ShiftShape(TImage* image, CImNav8& to, long dx, long dy, TCoverage coverage)
{
    TNav from(image);
    if (!from.GetPixels())
        return 5;
    for (int32_t y = 0; y < from.m_nHeight; ++y)
    {
        const long ty = y + dy;
        if (ty < 0 || ty >= to.m_nHeight)
            continue;
        for (int32_t x = 0; x < from.m_nWidth; ++x)
        {
            const long tx = x + dx;
            if (tx >= 0 && tx < to.m_nWidth)
                to.Row(int32_t(ty))[tx] = coverage(from.Row(y)[x]);
        }
    }
    return 0;
}
} // namespace diamondpicker

long CDiamondPicker::AddGlossFrom(CWidget* widget, CImageBase* image, gCRPoint offset, long index)
{
    // A highlight moved a whole size or more away has nothing left to show.
    if (!(std::fabs(offset.x) < 1.0f && std::fabs(offset.y) < 1.0f))
        return 0;
    if (!widget || !image || !image->HasPixels() || image->GetWidth() != widget->Width() ||
        image->GetHeight() != widget->Height())
        return 6;
    const int32_t w = widget->Width(), h = widget->Height();
    auto texture = std::make_unique<CImage8>(w, h);
    if (!texture->HasPixels())
        return 24;
    const long dx = diamondpicker::Round(double(offset.x * float(w))),
               dy = diamondpicker::Round(double(offset.y * float(h)));
    // A shape held compressed is read plain and put back as it was held.
    const bool compressed = image->IsCompressed() != 0;
    if (long r = image->Decompress())
        return r;
    long r = 0;
    {
        CImNav8 to(texture.get());
        if (!to.GetPixels())
            r = 24;
        else if (auto* pixels = dynamic_cast<CImage*>(image))
            r = diamondpicker::ShiftShape<CImNav>(pixels, to, dx, dy,
                                                  [](CPixel p) { return uint8_t(p.A()); });
        else if (auto* bytes = dynamic_cast<CImage8*>(image))
            r = diamondpicker::ShiftShape<CImNav8>(bytes, to, dx, dy,
                                                   [](unsigned char v) { return v; });
        else
            r = 6;
    }
    if (compressed)
        (void)image->Compress();
    if (r)
        return r;
    auto gloss = std::make_unique<CWidgetEffectTexture>();
    (void)gloss->SetTexture(texture.release(), 0);
    (void)gloss->SetColour(CPixel(0xFFFFFFFFu), 0);
    // Painted over the shape, not multiplied: white over white would show
    // nothing.
    (void)gloss->SetBlendMode(0, 0);
    (void)gloss->SetOpacity(70, 0);
    if (widget->AddEffectO(gloss.get(), index, 0))
        return 24;
    (void)gloss.release();
    if (auto* pictured = dynamic_cast<CImWidget*>(widget))
        (void)pictured->AlphaChanged(0);
    else if (auto* masked = dynamic_cast<CMaskWidget*>(widget))
        (void)masked->AlphaChanged(0);
    return 0;
}
