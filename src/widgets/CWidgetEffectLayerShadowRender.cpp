// The layer shadow on screen: the combined shadow of the under role drawn
// from its low-resolution image, the shadows that the over role paints
// onto its container, and the matte merged into a caller's mask.
#include <algorithm>

#include "CBackdrop.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidget.h"
#include "CWidgetEffectLayerShadow.h"
#include "EffectDraw.h"

namespace
{
// a moved towards b by f of 256, rounded, without leaving 0 to 255.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
{
    // The branch keeps the unsigned difference from wrapping. From 100 towards 200 by 128, (100 ×
    // 128 + 127) >> 8 is 50, which gives 150.
    return b >= a ? a + (((b - a) * f + 127) >> 8) : a - (((a - b) * f + 127) >> 8);
}
} // namespace

long CWidgetEffectLayerShadow::RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    switch (m_nPriority)
    {
    case 0:
        return CWidgetEffectShadow::RenderEffect(rect, image, opacity);
    case 1:
        return 0;
    // Priorities other than 0 and 1 all come here, but AlphaMattFromAbove draws for priority 2
    // alone.
    default:
        return RenderOver(rect, image);
    }
}

long CWidgetEffectLayerShadow::RenderOver(const gCRect& rect, CImage* image)
{
    m_imShadow.reset();
    if (!m_imMatte || !m_pWidget || !image)
        return 0;
    const gCRect clipped = rect.Intersection(gCRect(0, 0, m_imMatte->GetWidth(), m_imMatte->GetHeight()));
    if (clipped.IsEmpty())
        return 0;
    if (!m_imMatte->HasPixels())
        return 5;
    CBackdrop* backdrop = m_pWidget->Backdrop();
    if (!backdrop)
        return 0;
    gCPoint p(0, 0);
    m_pWidget->LocalToBackdrop(p);
    const int32_t mx = m_imMatte->GetOriginX(), my = m_imMatte->GetOriginY();
    const int32_t ix = image->GetOriginX(), iy = image->GetOriginY();
    // The walk works in backdrop coordinates, so both images must answer to them. With the owner
    // at (40, 30) the matte's origin becomes (-40, -30), and backdrop (45, 30) reads matte pixel
    // (5, 0). Both origins are put back whatever the walk returns.
    m_imMatte->SetOrigin(-p.x, -p.y);
    image->SetOrigin(0, 0);
    gCRect inBackdrop = clipped;
    inBackdrop.Offset(p.x, p.y);
    // The opacity the owner draws at plays no part: each shadow has its own.
    const long r = AlphaMattFromAbove(backdrop, inBackdrop, image, m_imMatte.get(), 255, m_pWidget);
    m_imMatte->SetOrigin(mx, my);
    image->SetOrigin(ix, iy);
    // The 2 tells that the walk reached the owner, which is its normal end, so it must not reach
    // the caller as a failure.
    return r == 2 ? 0 : r;
}

long CWidgetEffectLayerShadow::AlphaMattFromAbove(CWidget* widget, const gCRect& rect, CImage* image,
                                                  CImage8* matte, uint32_t opacity, CWidget* stop)
{
    if (!widget)
        return 0;
    // This comes before the visibility test, so a hidden or clipped owner also ends the walk, and
    // widgets after it in the order draw nothing here.
    if (widget == stop)
        return 2;
    if (!widget->Visible() || rect.Intersection(widget->TotalRect()).IsEmpty())
        return 0;
    const gCRect& client = widget->ClientRect();
    const int32_t ix = image->GetOriginX(), iy = image->GetOriginY();
    const int32_t mx = matte->GetOriginX(), my = matte->GetOriginY();
    image->SetOrigin(ix + client.left, iy + client.top);
    matte->SetOrigin(mx + client.left, my + client.top);
    // From here on a return has to go through this lambda, or the image and the matte would stay
    // shifted for the callers further up.
    auto restored = [&](long r)
    {
        image->SetOrigin(ix, iy);
        matte->SetOrigin(mx, my);
        return r;
    };
    const uint32_t own = (opacity * (widget->Opacity() + 1)) >> 8;
    gCRect local = rect.Intersection(client);
    local.Offset(-client.left, -client.top);
    const uint32_t stopID = uint32_t(stop ? stop->GetResourceID() : 0);
    for (long k = 0; k < 4 && m_nPriority == 2; ++k)
    {
        CWidgetEffectBase* effect = widget->EffectUnder(k);
        if (!effect || (effect->TypeID() != CWidgetEffectShadow::kTypeID && effect->TypeID() != kTypeID))
            continue;
        auto* shadow = static_cast<CWidgetEffectShadow*>(effect);
        for (long d = 0; d < shadow->DestContainerCount(); ++d)
        {
            if (shadow->DestContainerID(d) != stopID)
                continue;
            const gCRect part = local.Intersection(shadow->Area());
            if (part.IsEmpty())
                continue;
            if (long r = shadow->DoShadowRender(part, image, opacity, matte))
                return restored(r);
        }
    }
    const uint32_t passed = widget->PropagateOpacity() ? own : 255u;
    // A child's 2 is nonzero like a failure, so it passes straight up through the levels, each
    // restoring its origins, and no later sibling is visited.
    for (long i = 0; i < widget->ChildCount(); ++i)
        if (long r = AlphaMattFromAbove(widget->Child(i), local, image, matte, passed, stop))
            return restored(r);
    return restored(0);
}

long CWidgetEffectLayerShadow::DoShadowRender(const gCRect& rect, CImage* image, uint32_t opacity, CImage8* matte)
{
    if (!image || !image->HasPixels())
        return 5;
    gCRect clipped = rect.Intersection(m_rcArea);
    if (matte)
    {
        const int32_t ox = -matte->GetOriginX(), oy = -matte->GetOriginY();
        clipped = clipped.Intersection(gCRect(ox, oy, ox + matte->GetWidth(), oy + matte->GetHeight()));
    }
    if (clipped.IsEmpty() || !m_imShadow || opacity == 0)
        return 0;
    const uint32_t op = opacity + 1;
    const int32_t g = Margin(), s = Step();
    // These turn a local position into a matte pixel: the shadow's offset is taken off and the
    // margin added. With g = 8 and an offset of 4, local 10 is matte pixel 14.
    const int32_t offX = g - m_ptOffset.x, offY = g - m_ptOffset.y;
    const effectdraw::SWeightedTarget t(image, clipped, matte);
    CImNav8 low(m_imShadow.get());
    if (!t.open || !low.IsLocked())
        return 5;
    const gCRect& area = t.area;
    if (t.w <= 0 || t.h <= 0)
        return 0;
    // The low-resolution rectangle starts at (x0, y0), taken from the
    // rectangle asked for (the image may clip it further); values beyond
    // the low-resolution image count as no shadow.
    const int32_t x0 = (clipped.left + offX) / s, y0 = (clipped.top + offY) / s;
    auto at = [&](int32_t c, int32_t r) -> uint32_t
    {
        const int32_t x = x0 + c, y = y0 + r;
        return x >= 0 && y >= 0 && x < low.m_nWidth && y < low.m_nHeight ? low.Row(y)[x] : 0u;
    };
    const CPixel colour = m_pxColour;
    for (int32_t y = 0; y < t.h; ++y)
    {
        // The position is in 256ths of a block, measured from block centres, which is what s / 2
        // takes off. With s = 3, y0 = 0 and matte row 14, (14 - 1) × 256 / 3 is 1109: block 4 and
        // a fraction of 85, a third of the way to block 5. Positions before the first centre are
        // held to it.
        const int32_t vv = std::max(((area.top + y + offY - s / 2 - s * y0) * 256) / s, 0);
        const int32_t r = vv >> 8;
        const uint32_t fy = uint32_t(vv & 255);
        CPixel* d = t.Row(y);
        const unsigned char* mv = matte ? t.weights.Row(y) : nullptr;
        for (int32_t x = 0; x < t.w; ++x)
        {
            const int32_t u = std::max(((area.left + x + offX - s / 2 - s * x0) * 256) / s, 0);
            const int32_t c = u >> 8;
            const uint32_t fx = uint32_t(u & 255);
            const uint32_t top = Lerp(at(c, r), at(c + 1, r), fx);
            const uint32_t bottom = Lerp(at(c, r + 1), at(c + 1, r + 1), fx);
            const uint32_t v = Lerp(top, bottom, fy);
            // The added ones let full values pass unchanged: v = 255, op = 256 and a matte of 255
            // give 256 × 256 × 255 >> 16 = 255. That product still fits in 32 bits, and v = 0
            // gives a weight of 0 for each opacity and matte value.
            const uint32_t weight = mv ? ((v + 1) * op * mv[x]) >> 16 : (v * op) >> 8;
            if (weight)
                CPixel::m_pBlend255Proc(&d[x], long(weight), colour);
        }
    }
    return 0;
}

long CWidgetEffectLayerShadow::MaskAlpha(CImage8* image, const gCRect& rect)
{
    if (!m_pWidget || !m_imMatte || !image)
        return 0;
    const int32_t g = Margin();
    gCRect r = rect;
    m_pWidget->BackdropToLocal(r);
    r.Offset(g, g);
    const gCRect clipped = r.Intersection(gCRect(0, 0, m_imMatte->GetWidth(), m_imMatte->GetHeight()));
    if (clipped.IsEmpty())
        return 0;
    // The caller's image is addressed from the unclipped rectangle's corner.
    gCRect there = clipped;
    // When clipping moves the start, the target moves with it: with r.left at -5 the matte is read
    // from column 0 and written to the caller's column 5.
    there.Offset(-r.left, -r.top);
    CImNav8 from(m_imMatte.get(), &clipped);
    CImNav8 to(image, &there);
    if (!from.IsLocked() || !to.IsLocked())
        return 5;
    // Each navigator may have been clipped to its own image, so the smaller size bounds both.
    const int32_t w = std::min(from.m_nWidth, to.m_nWidth), h = std::min(from.m_nHeight, to.m_nHeight);
    for (int32_t y = 0; y < h; ++y)
    {
        const unsigned char* m = from.Row(y);
        unsigned char* o = to.Row(y);
        for (int32_t x = 0; x < w; ++x)
            o[x] = std::max(o[x], m[x]);
    }
    return 0;
}
