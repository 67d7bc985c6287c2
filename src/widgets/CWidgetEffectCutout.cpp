/*
 * Shades the inside of the owner wherever a blurred and shifted copy of its own shape fails to
 * cover it. WidgetChanged captures the owner's coverage through KeepCoverage, RegenShadow turns
 * that into a mask of weights, and RenderEffect blends the colour through the mask. A new offset
 * needs only a new mask, a new radius goes through the owner's EffectChanged, and a new colour
 * needs just a repaint because the mask holds no colour.
 */
#include "CWidgetEffectCutout.h"

#include <algorithm>
#include <vector>

#include "CBlur.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidget.h"
#include "EffectDraw.h"

CWidgetEffectCutout::CWidgetEffectCutout() = default;

CWidgetEffectCutout::~CWidgetEffectCutout() = default;

long CWidgetEffectCutout::ShadowOffset(const gCPoint& offset, long redraw)
{
    m_ptOffset = offset;
    if (long r = RegenShadow())
        return r;
    return m_pWidget ? m_pWidget->InvalidateTotal(redraw) : 0;
}

long CWidgetEffectCutout::SetColour(CPixel colour, long redraw)
{
    // The stored top byte is kept; the alpha of the argument is not taken over.
    m_pxColour = CPixel((m_pxColour.Value() & 0xFF000000u) | colour.Colour());
    return m_pWidget ? m_pWidget->InvalidateTotal(redraw) : 0;
}

long CWidgetEffectCutout::SetRadius(float radius, long redraw)
{
    m_rRadius = radius;
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

// The fill function writes into a fresh object that replaces the kept coverage only on success, so
// a failed fill leaves the old one. An owner without size changes nothing and answers 0.
template <class TFill> long CWidgetEffectCutout::KeepCoverage(TFill&& fill)
{
    const int32_t w = m_pWidget ? m_pWidget->Width() : 0, h = m_pWidget ? m_pWidget->Height() : 0;
    if (w <= 0 || h <= 0)
        return 0;
    m_rcArea = gCRect(0, 0, w, h);
    auto coverage = std::make_unique<CRLE8>();
    if (!coverage)
        return 5;
    if (long r = fill(*coverage, w, h))
        return r;
    m_pOwnerAlpha = std::move(coverage);
    return RegenShadow();
}

long CWidgetEffectCutout::WidgetChanged()
{
    return KeepCoverage(
        [](CRLE8& coverage, int32_t w, int32_t h) -> long
        {
            CImage8 opaque(w, h);
            CImNav8 nav(&opaque);
            if (!nav.IsLocked())
                return 5;
            nav.Fill(255);
            nav.Unlock();
            return coverage.CreateFromImage(&opaque);
        });
}

long CWidgetEffectCutout::WidgetChanged(CImage* image)
{
    if (!image || !image->HasPixels() || image->IsCompressed() || !m_pWidget || m_pWidget->OpaqueBlit())
        return WidgetChanged();
    return KeepCoverage([image](CRLE8& coverage, int32_t, int32_t) -> long
                        { return coverage.CreateFromImage16(image, 1); });
}

long CWidgetEffectCutout::RegenShadow()
{
    // Before the first WidgetChanged there is no shape to work from. Answering 0 lets the offset
    // be set on an effect that has no owner yet.
    if (!m_pOwnerAlpha)
        return 0;
    const int32_t w = m_pOwnerAlpha->m_nWidth, h = m_pOwnerAlpha->m_nHeight;
    if (w <= 0 || h <= 0)
        return 0;
    // The margin on each side gives the blur room to spread past the shape. Owner pixel (x, y)
    // lies at (x + c, y + c) in the work image.
    const int32_t c = effectdraw::Margin(m_rRadius);
    CImage work(w + 2 * c, h + 2 * c);
    CImage8 coverage(w, h);
    if (!work.HasPixels() || !coverage.HasPixels())
        return 5;
    {
        CImNav to(&work);
        CImNav8 a(&coverage);
        if (!to.IsLocked() || !a.IsLocked())
            return 5;
        for (int32_t y = 0; y < h; ++y)
        {
            unsigned char* row = a.Row(y);
            if (!m_pOwnerAlpha->ReadRow(y, row))
                return 5;
            CPixel* d = to.Row(y + c) + c;
            // Times 257 spreads a byte over the low 16 bits of the pixel: 0 stays 0, 128 becomes
            // 32896 and 255 becomes 65535.
            for (int32_t x = 0; x < w; ++x)
                d[x] = CPixel(row[x] * 257u);
        }
    }
    if (!CBlur::GaussianBlur(&work, effectdraw::UsableRadius(m_rRadius), 0))
        return 5;
    {
        CImNav from(&work);
        CImNav8 a(&coverage);
        if (!from.IsLocked() || !a.IsLocked())
            return 5;
        for (int32_t y = 0; y < h; ++y)
        {
            unsigned char* row = a.Row(y);
            // Subtracting the offset here moves the copy forward by it. With a margin of 8 and an
            // offset of 3, owner row 0 reads work row 5, three rows above the shape, where the
            // copy covers less.
            const int32_t sy = y + c - m_ptOffset.y;
            for (int32_t x = 0; x < w; ++x)
            {
                const int32_t sx = x + c - m_ptOffset.x;
                // Beyond the work image the moved copy covers nothing: the
                // mask is the owner's coverage there, so nothing is painted
                // outside a shaped owner.
                const bool inside = sx >= 0 && sy >= 0 && sx < from.m_nWidth && sy < from.m_nHeight;
                const uint32_t v = inside ? from.Row(sy)[sx].Value() & 0xFFFFu : 0u;
                // The row still holds the owner's coverage from the first pass and is overwritten
                // with coverage times what the copy leaves open. For a coverage of 255, v = 0
                // gives 255, v = 32768 gives 127 and v = 65535 gives 0.
                row[x] = uint8_t(((65535u - v) * (row[x] + 1u)) >> 16);
            }
        }
    }
    auto mask = std::make_unique<CRLE8>();
    if (!mask)
        return 5;
    if (long r = mask->CreateFromImage(&coverage))
        return r;
    // Replaced only once the new mask is complete, so after a failure the old one can still be
    // drawn.
    m_pMask = std::move(mask);
    return 0;
}

long CWidgetEffectCutout::RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    effectdraw::STarget target(image, rect);
    if (!target.nav.IsLocked())
        return 5;
    // No mask means no shape has been captured yet, which is not an error.
    if (!m_pMask)
        return 0;
    const gCRect& area = target.area;
    const int32_t w = area.Width(), h = area.Height();
    std::vector<unsigned char> row(size_t(w > 0 ? w : 0));
    // One is added so that full opacity leaves the mask unchanged: a mask value of 200 gives 200 *
    // 256 >> 8 = 200 at opacity 255, and 100 at opacity 127.
    const uint32_t op = opacity + 1;
    const CPixel colour = m_pxColour;
    picturedraw::WithBlend(
        [&](auto policy)
        {
            using TBlend = decltype(policy);
            for (int32_t y = 0; y < h; ++y)
            {
                // A mask narrower than the area (a picture smaller than its
                // owner) reads no further than its own row.
                const int32_t n = std::clamp(m_pMask->m_nWidth - area.left, 0, w);
                m_pMask->StartRLE(area.left, area.top + y);
                m_pMask->ReadPixels(row.data(), n);
                // The rest of the row is cleared because the buffer is reused between rows. With a
                // mask 50 wide, an area starting at 40 and 30 pixels to draw, 10 are read and 20
                // set to 0.
                std::fill(row.begin() + n, row.end(), 0);
                CPixel* d = target.nav.Row(y);
                for (int32_t x = 0; x < w; ++x)
                    if (const uint32_t weight = (row[size_t(x)] * op) >> 8)
                        TBlend::Blend(&d[x], weight, colour);
            }
        });
    return 0;
}
