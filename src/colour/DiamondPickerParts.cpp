/*
 * Dresses a picker's widgets with effects and fills their pictures. Each effect is set up fully
 * before it is attached, and ownership passes to the widget only when attaching succeeds. The
 * picture functions write whole pixel rows through CImNav and return 0 or a failure code.
 */
#include "DiamondPickerParts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CWidget.h"
#include "CWidgetEffectCutout.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectShadow.h"
#include "DiamondPickerMaths.h"

namespace diamondpicker
{
void AddCutout(CWidget* widget, float radius, gCPoint offset, long index)
{
    auto cutout = std::make_unique<CWidgetEffectCutout>();
    (void)cutout->SetRadius(radius, 0);
    (void)cutout->ShadowOffset(offset, 0);
    (void)cutout->SetOpacity(120, 0);
    // On 0 the widget holds the effect, so the unique_ptr lets go; on any other code it still owns
    // the effect and deletes it.
    if (widget->AddEffectO(cutout.get(), index, 0) == 0)
        (void)cutout.release();
}

void AddWash(CWidget* widget, long opacity, long index)
{
    auto wash = std::make_unique<CWidgetEffectGradient>();
    wash->Gradient().SetColourAtIndex(0, CPixel(0xFFFFFFFFu));
    wash->Gradient().SetColourAtIndex(1, CPixel(0xFF000000u));
    (void)wash->SetOpacity(opacity, 0);
    if (widget->AddEffectO(wash.get(), index, 0) == 0)
        (void)wash.release()->GradientChanged(0);
}

void AddShadow(CWidget* widget, long opacity)
{
    auto shadow = std::make_unique<CWidgetEffectShadow>();
    (void)shadow->SetRadius(1.0f, 0);
    (void)shadow->ShadowOffset(gCPoint(1, 1), 0);
    (void)shadow->SetOpacity(opacity, 0);
    if (widget->AddEffectU(shadow.get(), 0, 0) == 0)
        (void)shadow.release();
}

long PaintTriangle(CImage* image, float r)
{
    CImNav nav(image);
    if (!nav.GetPixels())
        return 5;
    const CPixel grey(0xFF989898u);
    const double w = nav.m_nWidth, h = nav.m_nHeight;
    const double cx = (w - 1.0) / 2.0, cy = double(r) + 1.0;
    for (int32_t i = 0; i < nav.m_nHeight; ++i)
    {
        CPixel* row = nav.Row(i);
        // The half-width at the row's middle: the sides meet at the bottom.
        const double half = w / 2.0 * (1.0 - (i + 0.5) / h);
        for (int32_t j = 0; j < nav.m_nWidth; ++j)
        {
            // Coverage with a one-pixel soft edge. For w = 10 and h = 10, row 0 has half 4.75 and
            // column 0 lies 4.5 from the middle, so side is 0.75.
            const double side = std::clamp(half - std::fabs(j + 0.5 - w / 2.0) + 0.5, 0.0, 1.0);
            // With w = 9 and r = 20 the centre is column 4, row 21: in that column row 0 has d =
            // 21 and top 0, row 1 has d = 20 and top 1.
            const double d = std::hypot(j - cx, i - cy);
            const double top = std::clamp(double(r) + 1.0 - d, 0.0, 1.0);
            CPixel p = grey;
            p.SetAlpha(Byte(255.0 * side * top));
            row[j] = p;
        }
    }
    return 0;
}
long CopyPictureInto(CImWidget* platter, int32_t imageID)
{
    CImage* source = CImage::CreateSharedFromRes(imageID, nullptr, nullptr);
    if (!source || !source->HasPixels())
        return 22;
    CImage* picture = platter->Image();
    if (!picture)
    {
        (void)platter->SizeChanged();
        // SizeChanged may have made the picture, so the pointer is fetched again.
        picture = platter->Image();
    }
    if (!picture)
        return 5;
    if (long r = platter->DecompressImage())
        return r;
    CImNav to(picture);
    CImNav from(source);
    if (!to.IsLocked() || !from.IsLocked())
        return 5;
    // The smaller of each dimension keeps the row copies inside both pictures.
    const int32_t w = std::min(picture->GetWidth(), source->GetWidth());
    const int32_t h = std::min(picture->GetHeight(), source->GetHeight());
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(from.Row(y), w, to.Row(y));
    return 0;
}
} // namespace diamondpicker
