// The layer shadow's settings, its images and the gathering of the matte:
// the between and over roles refresh the matte inside the dirty rectangle
// of every pre-render; the under role regathers the changed areas and
// recomputes its reduced, blurred shadow over them. Drawing is in
// CWidgetEffectLayerShadowRender.cpp.
#include <algorithm>
#include <vector>

#include "CBackdrop.h"
#include "CBlur.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidget.h"
#include "CWidgetEffectLayerShadow.h"
#include "EffectDraw.h"

namespace
{
// Moves an image's origin for the length of a scope and puts it back.
class COriginShift
{
public:
    // The old origin is read before the new one is set, so shifts can be nested: scopes left in
    // reverse order bring back the first origin, on early returns too.
    COriginShift(CImageBase* image, int32_t dx, int32_t dy)
        : m_pImage(image), m_nX(image->GetOriginX()), m_nY(image->GetOriginY())
    {
        image->SetOrigin(m_nX + dx, m_nY + dy);
    }
    ~COriginShift() { m_pImage->SetOrigin(m_nX, m_nY); }
    COriginShift(const COriginShift&) = delete;
    COriginShift& operator=(const COriginShift&) = delete;

private:
    CImageBase* m_pImage;
    int32_t m_nX, m_nY;
};

// The matte cleared to 0 inside rect (its own pixel coordinates).
long ClearMatte(CImage8* matte, const gCRect& rect)
{
    // CImNav8 adds the image's origin to the rectangle it is given. Taking it off first makes rect
    // count from the matte's first pixel, whatever origin the matte has at the moment.
    const int32_t ox = matte->GetOriginX(), oy = matte->GetOriginY();
    const gCRect at(rect.left - ox, rect.top - oy, rect.right - ox, rect.bottom - oy);
    CImNav8 nav(matte, &at);
    if (!nav.IsLocked())
        return 5;
    nav.Fill(0);
    return 0;
}

// Gather casts an effect to CWidgetEffectShadow on the strength of this test, so a type accepted
// here must derive from that class.
bool CastsShadow(const CWidgetEffectBase* effect)
{
    return effect &&
           (effect->TypeID() == CWidgetEffectShadow::kTypeID || effect->TypeID() == CWidgetEffectLayerShadow::kTypeID);
}
} // namespace

long CWidgetEffectLayerShadow::AddChangeRect(const gCRect& rect)
{
    if (!m_pWidget)
        return 0;
    const int32_t g = Margin();
    // The blur carries a change up to g pixels outwards, so the mark is widened first: with a
    // margin of 8, a change from 10 to 20 is marked from 2 to 28.
    gCRect grown(rect.left - g, rect.top - g, rect.right + g, rect.bottom + g);
    if (long r = m_rgnChanged.AddRect(grown))
        return r;
    const gCRect& client = m_pWidget->ClientRect();
    // The region keeps the rectangle in the owner's local coordinates, without the shadow's
    // offset. The repaint has to happen where the shadow appears, so this copy alone is moved by
    // the offset and into the parent's coordinates.
    grown.Offset(client.left + m_ptOffset.x, client.top + m_ptOffset.y);
    (void)m_pWidget->PassChangeCoverageToParent(grown, 0); // a repaint that fails leaves the mark
    return 0;
}

long CWidgetEffectLayerShadow::SetSpeed(long speed)
{
    // The clamp holds Step() between 1 and 11, so the divisions by it never meet zero. The
    // low-resolution image's size depends on the step, hence the resizing through WidgetChanged().
    m_nSpeed = int32_t(std::clamp<long>(speed, 0, 10));
    return m_pWidget ? WidgetChanged() : 0;
}

long CWidgetEffectLayerShadow::SetIncludeChildren(long include, long redraw)
{
    m_fIncludeChildren = include ? 1 : 0;
    return m_pWidget ? m_pWidget->InvalidateTotal(redraw) : 0;
}

long CWidgetEffectLayerShadow::WidgetChanged()
{
    if (!m_pWidget)
        return 0;
    const int32_t w = m_pWidget->Width(), h = m_pWidget->Height();
    if (w <= 0 || h <= 0)
        return 0;
    const int32_t g = Margin(), s = Step();
    m_rcArea = gCRect(-g, -g, w + g, h + g);
    auto sized = [](std::unique_ptr<CImage8>& image, int32_t iw, int32_t ih) -> long
    {
        if (!image)
        {
            image = std::make_unique<CImage8>(iw, ih);
            return image->HasPixels() ? 0 : 5;
        }
        if (image->GetWidth() == iw && image->GetHeight() == ih)
            return 0;
        return image->SetSize(iw, ih);
    };
    // The division drops a remainder, so s spare blocks are added. With w = 100, g = 8 and s = 3,
    // 116 / 3 + 3 gives 41 blocks, and the last matte pixel, 115, falls in block 38.
    if (long r = sized(m_imShadow, (w + 2 * g) / s + s, (h + 2 * g) / s + s))
        return r;
    if (long r = sized(m_imMatte, w + 2 * g, h + 2 * g))
        return r;
    m_rcArea.Offset(m_ptOffset.x, m_ptOffset.y);
    return AddChangeRect(m_rcArea);
}

long CWidgetEffectLayerShadow::PreRenderNotification(const gCRect& rect, CImage*, uint32_t opacity)
{
    if (m_nPriority != 0)
        return PreRenderMatte(rect, opacity);
    return PreRenderUnder(opacity);
}

long CWidgetEffectLayerShadow::PreRenderMatte(const gCRect& rect, uint32_t opacity)
{
    // The low-resolution shadow belongs to the under role alone.
    m_imShadow.reset();
    if (!m_imMatte || !m_pWidget)
        return 0;
    const gCRect clipped = rect.Intersection(gCRect(0, 0, m_imMatte->GetWidth(), m_imMatte->GetHeight()));
    if (clipped.IsEmpty())
        return 0;
    // Gather merges into what the matte already holds, so without this the coverage of a widget
    // that has moved away would stay.
    if (long r = ClearMatte(m_imMatte.get(), clipped))
        return r;
    // Gather adds the client corner of the widget it enters, so the owner's corner is taken off
    // beforehand. With the owner at (30, 20) and a matte origin of (0, 0), the shift gives (-30,
    // -20), Gather returns it to (0, 0), and local (5, 5) lands on matte pixel (5, 5).
    const gCRect& client = m_pWidget->ClientRect();
    // The walk starts in the owner's parent coordinates.
    COriginShift shift(m_imMatte.get(), -client.left, -client.top);
    gCRect inParent = clipped;
    inParent.Offset(client.left, client.top);
    return AlphaMattChildren(m_pWidget, inParent, m_imMatte.get(), opacity);
}

long CWidgetEffectLayerShadow::PreRenderUnder(uint32_t opacity)
{
    if (m_imShadow && m_imMatte && m_pWidget && !m_rgnChanged.IsEmpty())
    {
        const int32_t g = Margin();
        const gCRect& client = m_pWidget->ClientRect();
        const gCRect whole(0, 0, m_imMatte->GetWidth(), m_imMatte->GetHeight());
        for (long k = 0; k < m_rgnChanged.GetCount(); ++k)
        {
            gCRect rm = m_rgnChanged.Rects()[k];
            rm.Offset(g, g);
            rm = rm.Intersection(whole);
            if (rm.IsEmpty())
                continue;
            if (long r = ClearMatte(m_imMatte.get(), rm))
                return r;
            // Here the origin ends up at g once Gather has added the client corner, so local (0,
            // 0) lands on matte pixel (g, g). Gather clips to the owner's client rectangle, which
            // leaves the matte's margin at the 0 it was cleared to.
            COriginShift shift(m_imMatte.get(), g - client.left, g - client.top);
            gCRect inParent = rm;
            inParent.Offset(client.left - g, client.top - g);
            if (long r = TraverseChildren(m_pWidget, inParent, m_imMatte.get(), opacity))
                return r;
        }
        // A failed update keeps the region for the next pass.
        if (long r = UpdateShadow())
            return r;
    }
    m_rgnChanged.Reset();
    return 0;
}

long CWidgetEffectLayerShadow::UpdateShadow()
{
    const int32_t s = Step(), sp = m_nSpeed, g = Margin(), gs = g / s;
    // The bounds are local, while matte pixels lie g further on, so b.left used as a matte
    // position is already g before the changed edge. With s = 2, g = 8 and bounds from 10 to 20,
    // the rectangle runs from 10 to 36 around matte pixels 18 to 28: 8 on either side.
    const gCRect& b = m_rgnChanged.GetBounds();
    // The changed bounds with the blur's margin on every side, in whole
    // blocks of s matte pixels.
    gCRect m(s * (b.left / s), s * (b.top / s), s * ((b.right + sp) / s + 2 * gs),
             s * ((b.bottom + sp) / s + 2 * gs));
    m = m.Intersection(gCRect(0, 0, m_imMatte->GetWidth(), m_imMatte->GetHeight()));
    if (m.IsEmpty())
        return 0;
    // Clipping can leave a width that is no multiple of s, and the sp extra blocks take the rest.
    // A width of 116 at s = 3 gives 40 blocks: block 38 holds the last two columns, block 39 none,
    // and becomes 0.
    CImage work(m.Width() / s + sp, m.Height() / s + sp);
    if (!work.HasPixels())
        return 5;
    work.Zero();
    {
        CImNav out(&work);
        const gCRect matteRect = gCRect(m.left - m_imMatte->GetOriginX(), m.top - m_imMatte->GetOriginY(),
                                        m.right - m_imMatte->GetOriginX(), m.bottom - m_imMatte->GetOriginY());
        CImNav8 in(m_imMatte.get(), &matteRect);
        if (!out.IsLocked() || !in.IsLocked())
            return 5;
        for (int32_t by = 0; by < out.m_nHeight; ++by)
        {
            CPixel* o = out.Row(by);
            for (int32_t bx = 0; bx < out.m_nWidth; ++bx)
            {
                // The block's pixels that lie inside M.
                const int32_t x0 = bx * s, y0 = by * s;
                const int32_t x1 = std::min(x0 + s, in.m_nWidth), y1 = std::min(y0 + s, in.m_nHeight);
                uint32_t sum = 0, count = 0;
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = x0; x < x1; ++x, ++count)
                        sum += in.Row(y)[x];
                // Dividing by the pixels counted, not by s × s, keeps a partly filled edge block
                // from turning paler. The factor 257 spreads 0 to 255 over 0 to 65535: 128 becomes
                // 32896, and the shift by 8 after the blur gives 128 again.
                o[bx] = CPixel(count ? 257u * (sum / count) : 0u);
            }
        }
    }
    // One work pixel stands for s matte pixels, so the radius shrinks with it: 12 becomes 4 at s =
    // 3.
    if (!CBlur::GaussianBlur(&work, effectdraw::UsableRadius(m_rRadius) / float(s), 0))
        return 5;
    const gCRect dest(gs + b.left / s, gs + b.top / s, gs + (b.right + sp) / s, gs + (b.bottom + sp) / s);
    // Work pixel (gs + min(L / s, 0), gs + min(T / s, 0)) lies under the
    // destination's corner; the first gs columns and rows are the blur's
    // margin.
    const int32_t wx = gs + std::min(b.left / s, 0) - dest.left, wy = gs + std::min(b.top / s, 0) - dest.top;
    const gCRect clipped = dest.Intersection(gCRect(0, 0, m_imShadow->GetWidth(), m_imShadow->GetHeight()));
    CImNav from(&work);
    CImNav8 to(m_imShadow.get());
    if (!from.IsLocked() || !to.IsLocked())
        return 5;
    for (int32_t y = clipped.top; y < clipped.bottom; ++y)
    {
        // With s = 2, g = 8 and b.left = 10, dest.left is 9 and wx is -5: low-resolution pixel 9
        // reads work pixel 4, just past the four blocks that only feed the blur.
        const int32_t sy = y + wy;
        if (sy < 0 || sy >= from.m_nHeight)
            continue;
        for (int32_t x = clipped.left; x < clipped.right; ++x)
        {
            const int32_t sx = x + wx;
            if (sx >= 0 && sx < from.m_nWidth)
                to.Row(y)[x] = uint8_t((from.Row(sy)[sx].Value() & 0xFFFFu) >> 8);
        }
    }
    return 0;
}

long CWidgetEffectLayerShadow::TraverseChildren(CWidget* widget, const gCRect& rect, CImage8* matte,
                                                uint32_t opacity)
{
    return Gather(widget, rect, matte, opacity, true);
}

long CWidgetEffectLayerShadow::AlphaMattChildren(CWidget* widget, const gCRect& rect, CImage8* matte,
                                                 uint32_t opacity)
{
    return Gather(widget, rect, matte, opacity, false);
}

long CWidgetEffectLayerShadow::Gather(CWidget* widget, const gCRect& rect, CImage8* matte, uint32_t opacity,
                                      bool traverse)
{
    if (!widget || !matte || !widget->Visible())
        return 0;
    const gCRect& client = widget->ClientRect();
    // The total rectangle can let a widget pass whose client area misses rect. Its local rectangle
    // is then empty and adds no coverage, but its shadows are still marked with the render cycle
    // below.
    if (rect.Intersection(traverse ? client : widget->TotalRect()).IsEmpty())
        return 0;
    COriginShift shift(matte, client.left, client.top);
    const uint32_t own = (opacity * (widget->Opacity() + 1)) >> 8;
    gCRect local = rect.Intersection(client);
    local.Offset(-client.left, -client.top);
    CBackdrop* backdrop = m_pWidget ? m_pWidget->Backdrop() : nullptr;
    // The owner's coverage goes in by maximum and the descendants' then lowers it by minimum: a
    // descendant's 100 leaves at most 155. This needs the owner laid down before its children are
    // walked, as against a cleared matte there would be nothing to cut.
    const bool cutOut = !traverse && !m_fIncludeChildren && widget != m_pWidget;
    std::vector<unsigned char> row;
    for (long k = 0; k < 4; ++k)
    {
        CWidgetEffectBase* effect = widget->EffectUnder(k);
        if (!CastsShadow(effect))
            continue;
        auto* shadow = static_cast<CWidgetEffectShadow*>(effect);
        if (!traverse && backdrop)
            shadow->SetInDestHierarchyPendingCycle(uint32_t(backdrop->RenderCycle()));
        if (local.IsEmpty())
            continue;
        // The navigator adds the origin: local addresses the matte.
        CImNav8 nav(matte, &local);
        if (!nav.IsLocked())
            return 5;
        CRLE8* coverage = shadow->ParentAlpha();
        if (!coverage || nav.m_nWidth <= 0)
            continue;
        row.resize(size_t(nav.m_nWidth));
        // The navigator may be clipped to the matte: its first pixel is
        // local (lx, ly).
        const int32_t lx = nav.m_rcRect.left - matte->GetOriginX(), ly = nav.m_rcRect.top - matte->GetOriginY();
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
        {
            coverage->StartRLE(lx, ly + y);
            coverage->ReadPixels(row.data(), nav.m_nWidth);
            unsigned char* m = nav.Row(y);
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
            {
                const uint32_t v = (uint32_t(row[size_t(x)]) * own) >> 8;
                m[x] = cutOut ? uint8_t(std::min<uint32_t>(m[x], 255u - v)) : uint8_t(std::max<uint32_t>(m[x], v));
            }
        }
    }
    if (widget->OpaqueBlit())
        return 0;
    // A widget that does not propagate its opacity starts its children afresh at 255, which also
    // drops what was gathered from the widgets above it.
    const uint32_t passed = widget->PropagateOpacity() ? own : 255u;
    const long n = widget->ChildCount();
    for (long i = 0; i < n; ++i)
    {
        CWidget* child = widget->Child(traverse ? i : n - 1 - i);
        if (long r = Gather(child, local, matte, passed, traverse))
            return r;
    }
    return 0;
}
