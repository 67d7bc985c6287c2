#include <vector>

#include "CImage.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace widgetrender
{
gCRect Moved(gCRect rect, int32_t dx, int32_t dy)
{
    rect.Offset(dx, dy);
    return rect;
}

// Moves the image's origin to a widget's top-left corner for the scope, so
// that the widget draws in its own local coordinates.
class COriginShift
{
public:
    COriginShift(CImage* image, const gCRect& client)
        : m_pImage(image), m_nX(image->GetOriginX()), m_nY(image->GetOriginY())
    {
        image->SetOrigin(m_nX + client.left, m_nY + client.top);
    }
    ~COriginShift() { m_pImage->SetOrigin(m_nX, m_nY); }
    COriginShift(const COriginShift&) = delete;
    COriginShift& operator=(const COriginShift&) = delete;

private:
    CImage* m_pImage;
    int32_t m_nX;
    int32_t m_nY;
};

// Opacities combine as (a × (b + 1)) >> 8; 255 and 255 stay 255.
uint32_t Combine(uint32_t a, uint32_t b)
{
    return (a * (b + 1)) >> 8;
}

// An effect's own opacity within 0 to 255, whatever was stored.
uint32_t EffectOpacity(const CWidgetEffectBase* effect)
{
    const int32_t o = effect->Opacity();
    return o < 0 ? 0 : o > 255 ? 255 : uint32_t(o);
}
} // namespace widgetrender

long CWidget::RenderArea(const gCRect&, CImage*, uint32_t)
{
    return 0;
}

long CWidget::PreRenderNotification(const gCRect&, CImage*, uint32_t)
{
    return 0;
}

long CWidget::DoRenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (auto proc = Proc<RenderProcType>(kRenderProc))
        return proc(m_aHandler[kRenderProc].m_pContext, this, rect, image, opacity);
    return RenderArea(rect, image, opacity);
}

// ---------------------------------------------------------------------------
// Effects

long CWidget::RenderEffectsOneArray(CWidgetEffectBase* const* slots, const gCRect& rect, CImage* image,
                                    uint32_t opacity)
{
    for (long k = 0; k < 4; ++k)
    {
        CWidgetEffectBase* effect = slots[k];
        if (!effect)
            continue;
        const gCRect clipped = rect.Intersection(effect->Area());
        if (clipped.IsEmpty())
            continue;
        CRegion parts(clipped);
        const CRegion& exclusion = effect->Exclusion();
        for (long j = 0; j < exclusion.GetCount(); ++j)
            if (long r = parts.RemoveRect(exclusion.Rects()[j]))
                return r;
        const uint32_t a = widgetrender::Combine(widgetrender::EffectOpacity(effect), opacity);
        for (long j = 0; j < parts.GetCount(); ++j)
            if (long r = effect->RenderEffect(parts.Rects()[j], image, a))
                return r;
    }
    return 0;
}

long CWidget::NotifyPreRenderEffects(CWidgetEffectBase* const* slots, const gCRect& rect, CImage* image,
                                     uint32_t opacity)
{
    for (long k = 0; k < 4; ++k)
    {
        CWidgetEffectBase* effect = slots[k];
        if (!effect)
            continue;
        const gCRect clipped = rect.Intersection(effect->Area());
        if (clipped.IsEmpty())
            continue;
        if (long r = effect->PreRenderNotification(clipped, image, widgetrender::Combine(widgetrender::EffectOpacity(effect), opacity)))
            return r;
    }
    return 0;
}

long CWidget::RenderEffectsU(const gCRect& rect, CImage* image, uint32_t opacity)
{
    return RenderEffectsOneArray(m_apEffectU, rect, image, opacity);
}

long CWidget::RenderEffectsB(const gCRect& rect, CImage* image, uint32_t opacity)
{
    return RenderEffectsOneArray(m_apEffectB, rect, image, opacity);
}

long CWidget::RenderEffectsO(const gCRect& rect, CImage* image, uint32_t opacity)
{
    return RenderEffectsOneArray(m_apEffectO, rect, image, opacity);
}

// ---------------------------------------------------------------------------
// The passes. rect arrives in this widget's parent coordinates.

gCRect CWidget::FromPassSpace(const gCRect& rect) const
{
    // The passes shift the image's origin by the client rectangle alone
    // (COriginShift), so that is the way back; LocalToParent may map
    // through a transform (a transform widget's container) and would put
    // the covered rectangle somewhere the pass never drew.
    return widgetrender::Moved(rect, m_rcClient.left, m_rcClient.top);
}

long CWidget::PassBackToFront(const gCRect& rect, CImage* image, uint32_t opacity, bool prepare)
{
    if (!image)
        return 6;
    if (!m_fVisible)
        return 0;
    const gCRect area = rect.Intersection(m_rcTotal);
    if (area.IsEmpty())
        return 0;
    const gCRect local = widgetrender::Moved(area, -m_rcClient.left, -m_rcClient.top);
    widgetrender::COriginShift shift(image, m_rcClient);
    const uint32_t t = widgetrender::Combine(opacity, m_nOpacity);
    auto effects = [&](CWidgetEffectBase* const* slots, long (CWidget::*draw)(const gCRect&, CImage*, uint32_t))
    { return prepare ? NotifyPreRenderEffects(slots, local, image, t) : (this->*draw)(local, image, t); };
    if (long r = effects(m_apEffectU, &CWidget::RenderEffectsU))
        return r;
    // Children are cut off at this widget's own rectangle.
    const gCRect clientPart = widgetrender::Moved(rect.Intersection(m_rcClient), -m_rcClient.left, -m_rcClient.top);
    if (!clientPart.IsEmpty())
        if (long r = prepare ? PreRenderNotification(clientPart, image, t) : DoRenderArea(clientPart, image, t))
            return r;
    if (long r = effects(m_apEffectB, &CWidget::RenderEffectsB))
        return r;
    if (!clientPart.IsEmpty())
        for (long k = m_aChildren.GetSize() - 1; k >= 0; --k)
        {
            CWidget* child = m_aChildren[k];
            const uint32_t a = m_fPropagateOpacity ? t : 255;
            if (long r = prepare ? child->PassPreRenderNotification(clientPart, image, a)
                                 : child->PassRenderAreaTransparent(clientPart, image, a))
                return r;
        }
    return effects(m_apEffectO, &CWidget::RenderEffectsO);
}

long CWidget::PassPreRenderNotification(const gCRect& rect, CImage* image, uint32_t opacity)
{
    return PassBackToFront(rect, image, opacity, true);
}

long CWidget::PassRenderAreaTransparent(const gCRect& rect, CImage* image, uint32_t opacity)
{
    return PassBackToFront(rect, image, opacity, false);
}

long CWidget::CompositeUp(const gCRect& rect, CImage* image, uint32_t opacity, long fromIndex)
{
    for (long k = std::min(fromIndex, m_aChildren.GetSize() - 1); k >= 0; --k)
        if (long r = m_aChildren[k]->PassRenderAreaTransparent(rect, image, opacity))
            return r;
    return RenderEffectsO(rect, image, opacity);
}

long CWidget::OpaqueRegionPass(const gCRect& search, CImage* image, uint32_t opacity)
{
    // Draws this widget's content, between effects and everything of its
    // own above them over one rectangle that it paints opaquely.
    const int32_t wasOpaqueBlit = m_fOpaqueBlit;
    m_fOpaqueBlit = 1;
    m_fInOpaquePass = 1;
    long r = DoRenderArea(search, image, 255);
    if (!r)
        r = RenderEffectsB(search, image, opacity);
    if (!r)
        r = CompositeUp(search, image, opacity, m_aChildren.GetSize() - 1);
    m_fOpaqueBlit = wasOpaqueBlit;
    m_fInOpaquePass = 0;
    return r;
}

long CWidget::PassRenderAreaOpaque(const gCRect& rect, CImage* image, uint32_t opacity, gCRect& covered)
{
    if (!image)
        return 6;
    if (!m_fVisible || m_fInOpaquePass)
        return 0;
    // Whatever is seen through a translucent widget must be drawn: it
    // covers nothing, and neither do its children when they fade with it.
    const uint32_t t = widgetrender::Combine(opacity, m_nOpacity);
    if (t < 255)
        return 0;
    const gCRect area = rect.Intersection(m_rcTotal);
    if (area.IsEmpty())
        return 0;
    widgetrender::COriginShift shift(image, m_rcClient);
    const gCRect local = widgetrender::Moved(area, -m_rcClient.left, -m_rcClient.top);
    // Content and children are drawn only inside the client rectangle: the
    // margins of the effects are left to the transparent pass.
    const gCRect search = local.Intersection(gCRect(0, 0, m_rcClient.Width(), m_rcClient.Height()));
    if (search.IsEmpty())
        return 0;
    const uint32_t e = m_fPropagateOpacity ? t : 255;

    // Front to back: the first child that covers part of the area stops the
    // search; only what lies above it is drawn there.
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        CWidget* child = m_aChildren[k];
        const gCRect part = search.Intersection(child->m_rcClient);
        if (part.IsEmpty())
            continue;
        if (long r = child->PassRenderAreaOpaque(part, image, e, covered))
            return r;
        if (!covered.IsEmpty())
        {
            covered = child->FromPassSpace(covered);
            return CompositeUp(covered, image, e, k - 1);
        }
    }
    if (m_fOpaqueBlit)
    {
        if (long r = OpaqueRegionPass(search, image, e))
            return r;
        covered = search;
        return 0;
    }
    // One declared opaque rectangle at a time: the rest of the area, seen
    // through this widget, is searched again by the caller, so nothing
    // above it is drawn twice.
    gCRect best;
    for (long k = 0; k < m_rgnOpaque.GetCount(); ++k)
    {
        const gCRect part = m_rgnOpaque.Rects()[k].Intersection(search);
        if (!part.IsEmpty() && (best.IsEmpty() || int64_t(part.Width()) * part.Height() >
                                                      int64_t(best.Width()) * best.Height()))
            best = part;
    }
    if (best.IsEmpty())
        return 0;
    if (long r = OpaqueRegionPass(best, image, e))
        return r;
    covered = best;
    return 0;
}

long CWidget::CompositeArea(const gCRect& rect, CWidget* root, CImage* image)
{
    if (!root || !image)
        return 6;
    // Each rectangle an opaque widget covers is done; what is left of the
    // area is searched again, piece by piece.
    std::vector<gCRect> pending{rect};
    while (!pending.empty())
    {
        const gCRect part = pending.back();
        pending.pop_back();
        gCRect covered;
        if (long r = root->PassRenderAreaOpaque(part, image, 255, covered))
            return r;
        if (covered.IsEmpty())
        {
            if (long r = root->PassRenderAreaTransparent(part, image, 255))
                return r;
            continue;
        }
        // Only what lies inside the part counts: anything else would leave
        // the part whole and search it again for ever.
        covered = root->FromPassSpace(covered).Intersection(part);
        if (covered.IsEmpty())
        {
            if (long r = root->PassRenderAreaTransparent(part, image, 255))
                return r;
            continue;
        }
        gCRect rest[4];
        const long n = gCRect::Difference(part, covered, rest);
        for (long k = n - 1; k >= 0; --k)
            pending.push_back(rest[k]);
    }
    return 0;
}
