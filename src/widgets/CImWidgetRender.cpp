// The image widget on screen: drawing its picture at an opacity, the hit
// tests, its coverage for effects, and effects that follow the picture.
#include <algorithm>
#include <cstring>
#include <memory>

#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidgetEffectBase.h"
#include "CWidgetPicture.h"
#include "PictureDraw.h"

long CImWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    picturedraw::STarget target(image, rect);
    if (!target.nav.IsLocked())
        return 5;
    if (!m_imImage)
        return CCoWidget::RenderArea(rect, image, opacity);
    CPictureRows<CImage> rows(m_imImage, target.area);
    if (!rows.IsOpen())
        return 5;
    const gCRect& part = rows.Area();
    const int32_t w = part.Width(), h = part.Height();
    if (OpaqueBlit())
    {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<void*>(target.At(part, y)), rows.Row(y), size_t(w) * sizeof(CPixel));
        return 0;
    }
    // The weight of alpha a is (a × k) >> 24, that is (a × (opacity + 1))
    // >> 8, with 255 only for a = 255 at opacity 255.
    const uint32_t k = (opacity + 1) << 16;
    picturedraw::WithBlend(
        [&](auto policy)
        {
            using TBlend = decltype(policy);
            for (int32_t y = 0; y < h; ++y)
            {
                CPixel* d = target.At(part, y);
                const CPixel* s = rows.Row(y);
                for (int32_t x = 0; x < w; ++x)
                    picturedraw::Put<TBlend>(&d[x], s[x], s[x].A() * k);
            }
        });
    return 0;
}

long CImWidget::OpaquePixel(gCPoint& point)
{
    return Picture().Opaque(OpaqueThreshold(), point);
}

long CImWidget::OpaquePixelArea(gCPoint& point)
{
    if (OpaquePixel(point))
        return 1;
    const int32_t x = point.x, y = point.y, w = Width(), h = Height();
    // Only points of the widget are enclosed by it; the search is bounded by
    // its sides.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return 0;
    auto inside = [&](int32_t px, int32_t py, int32_t dx, int32_t dy)
    { return (dx > 0 ? px < w : dx < 0 ? px >= 0 : true) && (dy > 0 ? py < h : dy < 0 ? py >= 0 : true); };
    // An opaque pixel somewhere along the half-line from the point.
    auto reaches = [&](int32_t dx, int32_t dy)
    {
        for (int32_t i = 1; inside(x + i * dx, y + i * dy, dx, dy); ++i)
        {
            gCPoint probe(x + i * dx, y + i * dy);
            if (OpaquePixel(probe))
                return true;
        }
        return false;
    };
    // Right, down, down-right, down-left first; their opposites only then.
    static constexpr int32_t kLines[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    for (const auto& line : kLines)
        if (reaches(line[0], line[1]) && reaches(-line[0], -line[1]))
            return 1;
    return 0;
}

long CImWidget::GetAlpha(CImage8* alpha)
{
    return Picture().Alpha(*this, alpha);
}

long CImWidget::EffectChanged(CWidgetEffectBase* effect, long redraw)
{
    if (!effect)
        return 0;
    // An effect reads pixels: a compressed picture is lent to it as a plain
    // copy.
    return Picture().EffectFollows(*this, effect, redraw,
                                   [](CImage* picture, std::unique_ptr<CImage>& copy) -> CImage*
                                   {
                                       if (!picture->IsCompressed())
                                           return picture;
                                       copy.reset(CWidgetPicture<CImage, gCImageList>::PlainCopy(picture));
                                       return copy.get();
                                   });
}
