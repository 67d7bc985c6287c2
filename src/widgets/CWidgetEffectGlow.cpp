/*
 * Brightens the target image with a coloured light, weighted either by a blurred mask or by two
 * one-dimensional tables. RenderEffect settles a pending mask first, cuts the requested rectangle
 * into pieces and hands each one to the mask or the table painter. Mask, tables, area and settings
 * are state inherited from the shadow.
 */
#include "CWidgetEffectGlow.h"

#include <vector>

#include "CImage.h"
#include "EffectDraw.h"

CWidgetEffectGlow::CWidgetEffectGlow()
{
    m_pxColour = CPixel(0xFFFFFF00u);
    m_rRadius = 10.0f;
    m_ptOffset = gCPoint(0, 0);
    m_nOpacity = 100;
}

CWidgetEffectGlow::~CWidgetEffectGlow() = default;

long CWidgetEffectGlow::RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    if (!image || !image->HasPixels())
        return 5;
    if (long r = MakePendingMask())
        return r;
    // Maps opacity to the 0 to 512 scale of Add: 255 gives 512, and the default 100 gives 202, so
    // a mask value of 255 adds with 255 * 202 >> 8 = 201.
    const uint32_t strength = 2 * (opacity + 1);
    // Knocked out, a glow stays off its owner whatever the owner's shape.
    gCRect pieces[4];
    const long n = Pieces(rect.Intersection(m_rcArea), m_fKnockout && m_pWidget, pieces);
    for (long k = 0; k < n; ++k)
    {
        if (pieces[k].IsEmpty())
            continue;
        if (long r = m_pMask ? GlowFromMask(pieces[k], image, strength) : GlowFromTables(pieces[k], image, strength))
            return r;
    }
    return 0;
}

long CWidgetEffectGlow::GlowFromMask(const gCRect& rect, CImage* image, uint32_t strength)
{
    const effectdraw::SWeightedTarget t(image, rect, nullptr);
    if (!t.open)
        return 5;
    const gCRect& area = t.area;
    const int32_t w = t.w, h = t.h;
    const int32_t g = Margin();
    std::vector<unsigned char> row(size_t(w > 0 ? w : 0));
    for (int32_t y = 0; y < h; ++y)
    {
        // Mask coordinates lie one margin beyond the owner's and move against the offset, so each
        // row is sought afresh.
        m_pMask->StartRLE(area.left + g - m_ptOffset.x, area.top + y + g - m_ptOffset.y);
        m_pMask->ReadPixels(row.data(), w);
        CPixel* d = t.Row(y);
        for (int32_t x = 0; x < w; ++x)
            Add(&d[x], m_pxColour, long((row[size_t(x)] * strength) >> 8));
    }
    return 0;
}

long CWidgetEffectGlow::GlowFromTables(const gCRect& rect, CImage* image, uint32_t strength)
{
    const effectdraw::SWeightedTarget t(image, rect, nullptr);
    if (!t.open)
        return 5;
    const gCRect& area = t.area;
    const int32_t w = t.w, h = t.h;
    const int32_t g = Margin();
    const int32_t cx = area.left + g - m_ptOffset.x, cy = area.top + g - m_ptOffset.y;
    // The negative tests come first because the casts to unsigned would turn a negative start into
    // a huge index. An area that the tables do not cover completely is not drawn at all, and that
    // counts as success.
    if (w <= 0 || h <= 0 || cx < 0 || cy < 0 || uint64_t(cx) + uint64_t(w) > m_aLUTX.m_nCount ||
        uint64_t(cy) + uint64_t(h) > m_aLUTY.m_nCount)
        return 0;
    for (int32_t y = 0; y < h; ++y)
    {
        CPixel* d = t.Row(y);
        const float ly = m_aLUTY.m_pData[cy + y] * float(strength);
        for (int32_t x = 0; x < w; ++x)
            Add(&d[x], m_pxColour, effectdraw::RoundUp(m_aLUTX.m_pData[cx + x] * ly));
    }
    return 0;
}
