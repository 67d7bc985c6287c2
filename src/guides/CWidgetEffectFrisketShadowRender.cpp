// The stencil and its shadow drawn onto the canvas view in one pass: each
// widget pixel composed over the shadow beneath it, the shadow alone around
// the widget.
#include <algorithm>
#include <cstring>
#include <vector>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPictureRows.h"
#include "CWidgetEffectFrisketShadow.h"

namespace
{
// One row of shadow values, reused by every draw of the thread.
std::vector<uint8_t>& ShadowRowScratch(int32_t width)
{
    thread_local std::vector<uint8_t> row;
    if (row.size() < size_t(width))
        row.resize(size_t(width));
    return row;
}

// The procedure CPixel::m_pBlendProc as a policy: the two installed by
// default and for transparent windows compiled into the loop, any other
// called as it is.
struct SShadowOverDefault
{
    static void Blend(CPixel* p, CPixel src) { p->Blend(src); }
};
struct SShadowOverAlpha
{
    static void Blend(CPixel* p, CPixel src) { p->AlphaBlend255(src.A(), src); }
};
struct SShadowOverInstalled
{
    static void Blend(CPixel* p, CPixel src) { CPixel::m_pBlendProc(p, src); }
};
template <class TDraw> void WithShadowOver(TDraw&& draw)
{
    if (CPixel::m_pBlendProc == &CPixel::BlendProc)
        draw(SShadowOverDefault());
    else if (CPixel::m_pBlendProc == &CPixel::AlphaBlendProc)
        draw(SShadowOverAlpha());
    else
        draw(SShadowOverInstalled());
}

// One bilinear step of the quarter-size mask: from p toward q by f / 256.
inline int32_t QuarterLerp(int32_t p, int32_t q, int32_t f)
{
    return p + ((q - p) * f + 127) / 256;
}
} // namespace

void CWidgetEffectFrisketShadow::ShadowRowA(int32_t y, int32_t left, int32_t count, uint8_t* out)
{
    std::memset(out, 0, size_t(count));
    CRLE8& mask = *m_pMask;
    const int32_t e = m_nBuiltReach;
    const int32_t my = y + e - m_ptOffsetA.y;
    if (my < 0 || my >= mask.m_nHeight)
        return;
    // Only the columns the mask has are read: its reader runs on from the
    // end of one row into the next.
    const int32_t mx = left + e - m_ptOffsetA.x;
    const int32_t from = std::max(mx, 0);
    const int32_t to = int32_t(std::min(int64_t(mx) + count, int64_t(mask.m_nWidth)));
    if (from >= to)
        return;
    mask.StartRLE(from, my);
    mask.ReadPixels(out + (from - mx), to - from);
}

void CWidgetEffectFrisketShadow::ShadowRowB(int32_t y, int32_t left, int32_t count,
                                            uint8_t* out) const
{
    std::memset(out, 0, size_t(count));
    const CRLE8& mask = *m_pMask;
    const int32_t mw = mask.m_nWidth, mh = mask.m_nHeight;
    if (mw <= 0 || mh <= 0 || !mask.m_pData || !mask.IsSound() ||
        mask.m_nCount < uint64_t(mw) * uint64_t(mh))
        return;
    const int32_t e = m_nBuiltReach;
    // Quarter steps: the mask position's whole part and a fraction of 0,
    // 64, 128 or 192. Off the mask's far edge the neighbour is the edge
    // value, as the blur continued it.
    const int32_t y4 = y + e - m_ptOffsetB.y - 4;
    const int32_t my = y4 >> 2, fy = (y4 & 3) * 64;
    if (my < 0 || my >= mh)
        return;
    const uint8_t* top = mask.m_pData + size_t(my) * size_t(mw);
    const uint8_t* bottom = mask.m_pData + size_t(std::min(my + 1, mh - 1)) * size_t(mw);
    const int32_t x4 = left + e - m_ptOffsetB.x - 4;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t at = x4 + i;
        const int32_t mx = at >> 2, fx = (at & 3) * 64;
        if (mx < 0)
            continue;
        if (mx >= mw)
            break;
        const int32_t mx1 = std::min(mx + 1, mw - 1);
        const int32_t upper = QuarterLerp(top[mx], top[mx1], fx);
        const int32_t lower = QuarterLerp(bottom[mx], bottom[mx1], fx);
        out[i] = uint8_t(QuarterLerp(upper, lower, fy));
    }
}

long CWidgetEffectFrisketShadow::RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    CImWidget* owner = Owner();
    // An effect opacity of 0 gives an opacity of 0 through the widget; one
    // handed in beside it has no widget opacity to recover.
    if (opacity == 0 || !owner || m_nOpacity <= 0)
        return 0;
    CImage* picture = owner->Image();
    if (!picture || !picture->HasPixels() || !image)
        return 5;
    if (m_fUseB && m_pMask && m_pMask->m_fCompressed)
        return 6;
    const uint32_t op = std::min<uint32_t>(opacity, 255);
    const uint32_t effect = uint32_t(m_nOpacity);
    // The widget's own opacity again, 1 to 256, and the shadow's weight.
    const uint32_t k = std::min<uint32_t>(255, op * 256 / effect) + 1;
    const uint32_t o1 = op + 1;

    CImNav target(image, &rect);
    if (!target.IsLocked())
        return 5;
    gCRect area = target.m_rcRect;
    area.Offset(-image->GetOriginX(), -image->GetOriginY());
    const gCRect drawn = area.Intersection(m_rcArea);
    if (drawn.IsEmpty())
        return 0;
    // The widget's pixels that exist, inside its rectangle.
    const gCRect widget(0, 0, m_pWidget->Width(), m_pWidget->Height());
    CPictureRows<CImage> rows(picture, drawn.Intersection(widget));
    if (!rows.IsOpen())
        return 5;
    const gCRect& part = rows.Area();

    const int32_t w = drawn.Width();
    std::vector<uint8_t>& shadow = ShadowRowScratch(w);
    uint8_t* s = shadow.data();
    const CPixel black(0xFF000000u);
    WithShadowOver(
        [&](auto policy)
        {
            using TOver = decltype(policy);
            auto around = [&](CPixel* d, int32_t from, int32_t to)
            {
                for (int32_t x = from; x < to; ++x)
                    if (const uint32_t amount = (s[x] * o1) >> 8)
                        d[x].Blend255(amount, black);
            };
            for (int32_t y = drawn.top; y < drawn.bottom; ++y)
            {
                if (!m_pMask)
                    std::memset(s, 0, size_t(w));
                else if (m_fUseB)
                    ShadowRowB(y, drawn.left, w, s);
                else
                    ShadowRowA(y, drawn.left, w, s);
                CPixel* d = target.Row(y - area.top) + (drawn.left - area.left);
                if (y < part.top || y >= part.bottom || part.IsEmpty())
                {
                    around(d, 0, w);
                    continue;
                }
                const int32_t in0 = part.left - drawn.left, in1 = part.right - drawn.left;
                around(d, 0, in0);
                const CPixel* p = rows.Row(y - part.top);
                for (int32_t x = in0; x < in1; ++x)
                {
                    CPixel c = p[x - in0];
                    if (c.A() != 255)
                    {
                        CPixel under((s[x] * effect) >> 8 << 24);
                        under.AlphaBlend255(c.A(), c);
                        c = under;
                    }
                    if (const uint32_t a = (c.A() * k) >> 8)
                        TOver::Blend(&d[x], CPixel(a << 24 | c.Colour()));
                }
                around(d, in1, w);
            }
        });
    return 0;
}
