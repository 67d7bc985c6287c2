/*
 * Paints a band whose alpha at each pixel is the product of a column weight and a row weight, so a
 * two-dimensional fall-off needs only two one-dimensional tables. Setters, resource chunks and
 * size changes just mark the tables stale; RenderArea has RebuildLUT refill them before it blends
 * the client colour. The stale flag is cleared only once both tables fit the current size, and
 * RenderArea relies on that to tell whether there is anything to draw.
 */
#include "CShadWidget.h"

#include <algorithm>
#include <cmath>

#include "CImage.h"
#include "EffectDraw.h"
#include "WidgetResData.h"

namespace
{
// One table: the fitted bell (negative radius) or the shadow effect's
// fall-off, fading towards the low end, the high end, both or neither.
void FillTable(float* table, int32_t length, float radius, bool fadeLow, bool fadeHigh)
{
    // A side of one pixel has no room to fade: as fitted, 3.5 / (length − 1)
    // would divide by 0 and put NaN into the alpha.
    if (radius >= 0.0f || length < 2 || (!fadeLow && !fadeHigh))
    {
        effectdraw::FillFalloff(table, length, radius, fadeLow, fadeHigh);
        return;
    }
    // The bell is cut at 3.5 deviations, where exp(−6.125) is about 0.002, so the band ends almost
    // clear. With length 8 the step is 0.5: a one-sided t runs 0, 0.5 … 3.5, a two-sided one −3.5,
    // −2.5 … 3.5.
    const float step = 3.5f / float(length - 1);
    for (int32_t i = 0; i < length; ++i)
    {
        float v;
        if (fadeLow && fadeHigh)
        {
            const float t = 2.0f * step * float(i) - 3.5f;
            v = std::exp(-0.5f * t * t);
        }
        else
        {
            const float t = step * float(i);
            v = std::exp(-0.5f * t * t);
        }
        // The one-sided curve falls from 1 at i = 0, which suits a fade at the high end; a low-end
        // fade stores it mirrored. The two-sided bell is symmetric, so either order gives the same
        // table.
        table[fadeHigh ? i : length - 1 - i] = v;
    }
}
} // namespace

CShadWidget::CShadWidget()
{
    m_pxClientColour = CPixel(0xFF000000u);
}

CShadWidget::~CShadWidget() = default;

CShadWidget* CShadWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CShadWidget>(id, file, index);
}

CShadWidget* CShadWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CShadWidget>(name, file, index);
}

long CShadWidget::Changed(long redraw)
{
    m_fLUTDirty = 1;
    return InvalidateClient(redraw);
}

long CShadWidget::SetShadowLocation(uint32_t mask, long redraw)
{
    m_nShadowLocation = mask;
    return Changed(redraw);
}

long CShadWidget::AddShadowLocation(uint32_t bits, long redraw)
{
    m_nShadowLocation |= bits;
    return Changed(redraw);
}

long CShadWidget::ClearShadowLocation(uint32_t bits, long redraw)
{
    m_nShadowLocation &= ~bits;
    return Changed(redraw);
}

long CShadWidget::SetShadowRadius(float radius, long redraw)
{
    m_rShadowRadius = radius;
    return Changed(redraw);
}

long CShadWidget::SizeChanged()
{
    m_fLUTDirty = 1;
    return 0;
}

long CShadWidget::RebuildLUT()
{
    const int32_t w = Width(), h = Height();
    // Success with the flag still set: RenderArea then draws nothing, and the next drawing tries
    // again.
    if (w <= 0 || h <= 0)
        return 0;
    // One table may already have its new size when the other fails; the flag stays set, so neither
    // is read until a later rebuild succeeds.
    if (!m_aLUTX.Resize(static_cast<unsigned long>(w), 1) || !m_aLUTY.Resize(static_cast<unsigned long>(h), 1))
        return 5;
    const uint32_t at = m_nShadowLocation;
    FillTable(m_aLUTX.m_pData, w, m_rShadowRadius, (at & kLeft) != 0, (at & kRight) != 0);
    FillTable(m_aLUTY.m_pData, h, m_rShadowRadius, (at & kTop) != 0, (at & kBottom) != 0);
    m_fLUTDirty = 0;
    return 0;
}

long CShadWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    if (m_fLUTDirty)
        if (long r = RebuildLUT())
            return r;
    effectdraw::STarget target(image, rect);
    if (!target.nav.IsLocked())
        return 5;
    // Tables still stale (no area) have nothing to draw.
    if (m_fLUTDirty)
        return 0;
    // Clipping to the table lengths keeps x and y valid as indexes below.
    const gCRect area = target.area.Intersection(
        gCRect(0, 0, int32_t(m_aLUTX.m_nCount), int32_t(m_aLUTY.m_nCount)));
    const uint32_t rgb = m_pxClientColour.Colour();
    effectdraw::WithOver(
        [&](auto policy)
        {
            using TOver = decltype(policy);
            for (int32_t y = area.top; y < area.bottom; ++y)
            {
                CPixel* d = target.nav.Row(y - target.area.top) + (area.left - target.area.left);
                // With both weights 0.5 and opacity 255 the product is 63.75 before RoundUp. The
                // cap at 255 below keeps a larger result from losing its high bits in the shift to
                // the alpha byte.
                const float ly = m_aLUTY.m_pData[y] * float(opacity);
                for (int32_t x = area.left; x < area.right; ++x)
                {
                    const int32_t a = effectdraw::RoundUp(m_aLUTX.m_pData[x] * ly);
                    if (a > 0)
                        TOver::Blend(&d[x - area.left], CPixel((uint32_t(std::min(a, 255)) << 24) | rgb));
                }
            }
        });
    return 0;
}

long CShadWidget::SetFromResData(gCFile* file)
{
    CWidgetDataHolder holder;
    return widgetres::ReadWidgetBlock(*this, file, holder, [&](uint32_t tag, gCMemFile* stream)
                                      { return ParseResData(tag, stream, &holder); });
}

long CShadWidget::ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder)
{
    using widgetres::Tag;
    if (tag == Tag("swrd"))
    {
        float v = 0.0f;
        if (long r = widgetres::ReadReal(stream, v, u"ShadWidget swrd."))
            return r;
        return SetShadowRadius(v, 1);
    }
    struct SSide
    {
        uint32_t tag;
        uint32_t bit;
        const char16_t* message;
    };
    static const SSide kSides[] = {
        {Tag("swst"), kTop, u"ShadWidget swst."},
        {Tag("swsb"), kBottom, u"ShadWidget swsb."},
        {Tag("swsl"), kLeft, u"ShadWidget swsl."},
        {Tag("swsr"), kRight, u"ShadWidget swsr."},
    };
    for (const SSide& side : kSides)
        if (tag == side.tag)
        {
            int32_t v = 0;
            if (long r = widgetres::ReadInt(stream, v, side.message))
                return r;
            // Only 1 sets the bit; any other value clears it. A side without a chunk keeps its
            // state, so the default bottom fade stays unless swsb clears it.
            return v == 1 ? AddShadowLocation(side.bit, 0) : ClearShadowLocation(side.bit, 0);
        }
    return CCoWidget::ParseResData(tag, stream, holder);
}
