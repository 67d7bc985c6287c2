#pragma once
#include <cstdint>

#include "CRegion.h"
#include "gCBaseObject.h"
#include "gCRect.h"

class CImage;
class CWidget;

// Something a widget draws besides its own pixels (a shadow, a border, a
// glow), held in one of the widget's three lists of four (under the content,
// between the content and the children, over the children) and owned by it.
// It draws in the owner's local coordinates inside m_rcArea, which may reach
// beyond the owner, and never inside its exclusion region.
//
// The owner's side of the contract: adding an effect deletes the one in the
// slot, sets the priority and the owner, then runs EffectChanged (which asks
// WidgetChanged for the area); a change of geometry goes through the owner's
// EffectChanged, one of colour or opacity through its InvalidateTotal. Every
// kind draws through the process-wide blend procedures of CPixel, which a
// window with transparency swaps while it draws.
//
// Interface thread only.
class CWidgetEffectBase : public gCBaseObject
{
public:
    // 'wgfx'.
    static constexpr uint32_t kTypeID = 0x77676678;

    CWidgetEffectBase() = default;
    virtual ~CWidgetEffectBase();
    CWidgetEffectBase(const CWidgetEffectBase&) = delete;
    CWidgetEffectBase& operator=(const CWidgetEffectBase&) = delete;

    virtual uint32_t TypeID() const { return kTypeID; }
    // Draws the part inside rect (local coordinates) into image.
    virtual long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) = 0;
    // Before any drawing of a redraw pass.
    virtual long PreRenderNotification(const gCRect& rect, CImage* image, uint32_t opacity);
    // Recomputes m_rcArea and cached data from the owner's rectangle.
    virtual long WidgetChanged() = 0;
    // The same from the owner's picture, whose alpha gives its shape. A kind
    // falls back to WidgetChanged() for a null image or an owner that draws
    // opaquely.
    virtual long WidgetChanged(CImage* image) = 0;
    // A widget of the owner's subtree moved or changed; rect is its
    // rectangle in its parent's coordinates.
    virtual long EffectParentMoved(CWidget* widget, gCRect& rect);
    // Which of the owner's lists holds it: 0 under, 1 between, 2 over.
    virtual void SetPriority(uint32_t priority) { m_nPriority = priority; }
    virtual uint32_t Priority() const { return m_nPriority; }
    // As Opacity(opacity, redraw).
    virtual long SetOpacity(long opacity, long redraw);
    // Stores the opacity, held to 0 to 255 (beyond them the combined
    // opacity would leave the alpha byte), and has an owner repaint the
    // effect: 0.
    virtual long Opacity(long opacity, long redraw);
    virtual int32_t Opacity() const { return m_nOpacity; }

    // Exclusions, in local coordinates. Adding or removing one repaints the
    // part of the owner's total area it covers (with redraw at once); a
    // region failure is answered before anything is repainted.
    long AddExclusion(const gCRect& rect, long redraw);
    long RemoveExclusion(const gCRect& rect, long redraw);
    // Empties the region; an owner repaints its total area.
    long ResetExclusion(long redraw);

    CWidget* Widget() const { return m_pWidget; }
    const gCRect& Area() const { return m_rcArea; }
    const CRegion& Exclusion() const { return m_rgnExclusion; }

protected:
    // The owner, not owned; null until added to a widget.
    CWidget* m_pWidget = nullptr;
    // Where it may draw, in the owner's local coordinates.
    gCRect m_rcArea;
    int32_t m_nOpacity = 255;
    // Rectangles (local coordinates) it never draws in.
    CRegion m_rgnExclusion;
    uint32_t m_nPriority = 0;

private:
    // The invalidation that follows a change of the exclusion region.
    long ExclusionChanged(const gCRect& rect, long redraw);

    friend class CWidget;
};
