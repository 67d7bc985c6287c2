// The stencil shadow's settings and its mask: the full-size blurred coverage
// of setting A and the quarter-size one of setting B. The byte blur and the
// box average are in CWidgetEffectFrisketShadowBlur.cpp, the drawing in
// CWidgetEffectFrisketShadowRender.cpp.
#include "CWidgetEffectFrisketShadow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CBlur.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CRotaterWidget.h"
#include "CWidget.h"

CWidgetEffectFrisketShadow::CWidgetEffectFrisketShadow()
{
    m_nOpacity = 180;
}

CWidgetEffectFrisketShadow::~CWidgetEffectFrisketShadow()
{
    // Removed from a widget that stays, the shadow must not leave it drawing
    // nothing. The widget's own destructor deletes its effects while its
    // handler table still stands.
    if (m_pWidget)
        (void)m_pWidget->RemoveHandlersOf(this);
}

float CWidgetEffectFrisketShadow::UsableRadius(float radius)
{
    if (!(radius > 0.0f))
        return 0.0f;
    return radius < kMaxRadius ? radius : kMaxRadius;
}

int32_t CWidgetEffectFrisketShadow::Reach(float radius)
{
    return int32_t(2.7f * UsableRadius(radius));
}

long CWidgetEffectFrisketShadow::WidgetRenderProc(void*, CWidget*, const gCRect&, CImage*, uint32_t)
{
    return 0;
}

CImWidget* CWidgetEffectFrisketShadow::Owner() const
{
    if (!m_pWidget)
        return nullptr;
    const uint32_t kind = m_pWidget->TypeID();
    if (kind != CImWidget::kTypeID && kind != CRotaterWidget::kTypeID)
        return nullptr;
    return static_cast<CImWidget*>(m_pWidget);
}

void CWidgetEffectFrisketShadow::PlaceArea(const gCPoint& offset)
{
    const int32_t e = m_nBuiltReach;
    gCRect shadow(-e, -e, m_nBuiltW + e, m_nBuiltH + e);
    shadow.Offset(offset.x, offset.y);
    m_rcArea = gCRect(std::min(shadow.left, 0), std::min(shadow.top, 0),
                      std::max(shadow.right, m_nBuiltW), std::max(shadow.bottom, m_nBuiltH));
}

long CWidgetEffectFrisketShadow::WidgetChanged()
{
    return 0;
}

long CWidgetEffectFrisketShadow::WidgetChanged(CImage* image)
{
    if (!image || !m_pWidget)
        return 0;
    if (!Owner())
        return WidgetChanged();
    (void)m_pWidget->SetRenderProc(&WidgetRenderProc, this);
    const int32_t w = m_pWidget->Width(), h = m_pWidget->Height();
    if (w <= 0 || h <= 0)
        return 0;
    const int32_t e = Reach(RadiusInForce());
    // The working image of setting A is (w + 2e) × (h + 2e) pixels.
    if (int64_t(w) + 2 * int64_t(e) > std::numeric_limits<int32_t>::max() ||
        int64_t(h) + 2 * int64_t(e) > std::numeric_limits<int32_t>::max())
        return 5;
    m_nBuiltW = w;
    m_nBuiltH = h;
    m_nBuiltReach = e;
    PlaceArea(gCPoint(0, 0));
    // The picture's pixels that lie over the widget: a picture may be
    // smaller or larger than its widget.
    if (image->IsCompressed())
        return 5;
    const gCRect over(0, 0, std::min(w, image->GetWidth()), std::min(h, image->GetHeight()));
    CImNav picture(image, &over);
    if (image->HasPixels() && !picture.IsLocked())
        return 5;
    if (long r = m_fUseB ? BuildB(picture) : BuildA(picture))
        return r;
    PlaceArea(OffsetInForce());
    return 0;
}

long CWidgetEffectFrisketShadow::BuildA(CImNav& picture)
{
    const int32_t e = m_nBuiltReach;
    // Made afresh for every rebuild, megabytes of pixels would be mapped and
    // faulted in each time a stencil comes to rest; one per thread is kept.
    thread_local CImage work;
    if (work.SetSize(m_nBuiltW + 2 * e, m_nBuiltH + 2 * e) || !work.HasPixels())
        return 5;
    if (picture.IsLocked() && picture.m_nWidth > 0 && picture.m_nHeight > 0)
    {
        const gCRect inner(e, e, e + picture.m_nWidth, e + picture.m_nHeight);
        CImNav to(&work, &inner);
        if (!to.IsLocked())
            return 5;
        // a × 257 fills the low half with a in both bytes, so that the blur
        // works on 16 bits and the high byte comes back as the 8-bit value.
        for (int32_t y = 0; y < picture.m_nHeight; ++y)
        {
            const CPixel* from = picture.Row(y);
            CPixel* row = to.Row(y);
            for (int32_t x = 0; x < picture.m_nWidth; ++x)
                row[x] = CPixel(from[x].A() * 257u);
        }
    }
    if (!CBlur::GaussianBlur(&work, UsableRadius(m_rRadiusA), 0))
        return 5;
    auto mask = std::make_unique<CRLE8>();
    if (long r = mask->CreateFromImage16(&work, 0))
        return r;
    m_pMask = std::move(mask);
    return 0;
}

long CWidgetEffectFrisketShadow::BuildB(CImNav& picture)
{
    const int32_t e = m_nBuiltReach;
    if (!m_pMask)
        m_pMask = std::make_unique<CRLE8>();
    if (m_pMask->CreateUncompressedBlank((m_nBuiltW + 2 * e) / 4, (m_nBuiltH + 2 * e) / 4))
        return 5;
    // Too small for a block: no shadow.
    if (!picture.IsLocked() || picture.m_nWidth < 3 || picture.m_nHeight < 3)
        return 0;
    BoxAverage(picture, *m_pMask, e / 4);
    if (!GaussianBlur(m_pMask.get(), UsableRadius(m_rRadiusB) * 0.25f))
        return 5;
    return 0;
}

long CWidgetEffectFrisketShadow::SetRadius(float& radius, bool inForce, float value, long redraw)
{
    radius = value;
    long r = 0;
    if (inForce && m_pWidget)
        r = m_pWidget->EffectChanged(this, 0);
    if (redraw && m_pWidget)
    {
        const long drawn = m_pWidget->PassRedraw();
        if (!r)
            r = drawn;
    }
    return r;
}

long CWidgetEffectFrisketShadow::SetShadowRadiusA(float radius, long redraw)
{
    return SetRadius(m_rRadiusA, !m_fUseB, radius, redraw);
}

long CWidgetEffectFrisketShadow::SetShadowRadiusB(float radius, long redraw)
{
    return SetRadius(m_rRadiusB, m_fUseB != 0, radius, redraw);
}

long CWidgetEffectFrisketShadow::SetOffset(gCPoint& offset, bool inForce, const gCPoint& value,
                                           long redraw)
{
    if (!inForce || !m_pWidget)
    {
        offset = value;
        return redraw && m_pWidget ? m_pWidget->PassRedraw() : 0;
    }
    // Both places repainted, and the widget's total rectangle follows the
    // area, or a shadow moved outward would be cut off.
    (void)m_pWidget->InvalidateTotal(0);
    offset = value;
    // Before the first shadow is made there is no area to move.
    if (m_nBuiltW > 0)
        PlaceArea(offset);
    (void)m_pWidget->RebuildTotalAreaRect();
    return m_pWidget->InvalidateTotal(redraw);
}

long CWidgetEffectFrisketShadow::SetShadowOffsetA(const gCPoint& offset, long redraw)
{
    return SetOffset(m_ptOffsetA, !m_fUseB, offset, redraw);
}

long CWidgetEffectFrisketShadow::SetShadowOffsetB(const gCPoint& offset, long redraw)
{
    return SetOffset(m_ptOffsetB, m_fUseB != 0, offset, redraw);
}

long CWidgetEffectFrisketShadow::SetDoB(long flag, long redraw)
{
    const int32_t useB = flag ? 1 : 0;
    long r = 0;
    if (useB != m_fUseB)
    {
        m_fUseB = useB;
        if (m_pWidget)
            r = m_pWidget->EffectChanged(this, 0);
    }
    if (redraw && m_pWidget)
    {
        const long drawn = m_pWidget->PassRedraw();
        if (!r)
            r = drawn;
    }
    return r;
}
