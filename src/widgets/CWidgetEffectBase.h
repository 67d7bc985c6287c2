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
// INCOMPLETE: only what the owning widget calls while it invalidates and
// composites is here. The opacity and exclusion setters, the image form of
// WidgetChanged and the building of effects from resource chunks are still
// to come.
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
    // A widget of the owner's subtree moved or changed; rect is its
    // rectangle in its parent's coordinates.
    virtual long EffectParentMoved(CWidget* widget, gCRect& rect);
    // Which of the owner's lists holds it: 0 under, 1 between, 2 over.
    virtual void SetPriority(uint32_t priority) { m_nPriority = priority; }
    virtual uint32_t Priority() const { return m_nPriority; }
    virtual int32_t Opacity() const { return m_nOpacity; }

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
    friend class CWidget;
};
