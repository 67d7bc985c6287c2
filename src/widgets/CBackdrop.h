#pragma once
#include <cstdint>

#include "CBackdropFace.h"
#include "CWidget.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRect.h"

// The root widget of a window, type 'bkdp': the end of every invalidation of
// its tree, which it collects in its invalid region, and the start of every
// event its window hands on. The window reaches it through CBackdropFace.
// Its local coordinates are its window's client coordinates.
//
// INCOMPLETE: the off-screen image and the redraw pass that composites the
// invalid region into it and shows it, the background, the modal stack (events
// go straight to the tree), the announcements of focus changes, the software
// cursor, the rollover test and loading from resources are still to come. Until
// then a redraw request leaves the invalid rectangles collected, and the window
// shows no image of this backdrop.
class CBackdrop : public CWidget, public CBackdropFace
{
public:
    // 'bkdp'.
    static constexpr uint32_t kTypeID = 0x626B6470;

    // A rectangle moved by a direct blit since the last redraw, in backdrop
    // coordinates, and how far it moved.
    struct CBlitDef
    {
        gCRect m_rcArea;
        gCPoint m_ptOffset;
    };

    // Takes every kind of event; hidden until its first SetSize.
    CBackdrop();
    ~CBackdrop() override;

    uint32_t TypeID() const override { return kTypeID; }

    // --- What the window calls ---
    long SetupInterface() override { return 0; }
    void CreationComplete() override { m_fCreationComplete = 1; }
    long IsCreationComplete() const { return m_fCreationComplete; }
    void BackdropClosing() override {}
    // Sizes the root, becoming visible the first time; the invalid region
    // starts again empty.
    long SetSize(long width, long height, long redraw) override;
    using CWidget::SetSize;
    using CWidget::Width;
    using CWidget::Height;
    // Through the window's client area; unchanged without a window.
    void LocalToDesktop(gCPoint& point) const override;
    void LocalToDesktop(gCRect& rect) const override;
    void DesktopToLocal(gCPoint& point) const override;
    void DesktopToLocal(gCRect& rect) const override;
    long InvalidateClient(long redraw) override { return CWidget::InvalidateClient(redraw); }

    // The events go to the tree.
    long PassKeyDown(CWidget*& handled, uint32_t key) override;
    long PassKeyUp(CWidget*& handled, uint32_t key) override;
    long PassTimer(CWidget*& handled, uint32_t id) override;
    long PassMouseMove(CWidget*& handled, gCPoint& point) override;
    long PassButtonDownL(CWidget*& handled, gCPoint& point) override;
    long PassButtonUpL(CWidget*& handled, gCPoint& point) override;
    long PassButtonDownM(CWidget*& handled, gCPoint& point) override;
    long PassButtonUpM(CWidget*& handled, gCPoint& point) override;
    long PassButtonDownR(CWidget*& handled, gCPoint& point) override;
    long PassButtonUpR(CWidget*& handled, gCPoint& point) override;
    long PassMouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point) override;
    long PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data, uint32_t state) override;
    long PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data,
                     EGestureState state) override;
    long PassMessage(uint32_t id, void* data, uint64_t value) override;
    long PassHeartbeat() override;
    // INCOMPLETE: finds no rollover widget yet (m_pRollover stays null).
    long PassRolloverTest() override;
    using CWidget::PassRolloverTest;

    // INCOMPLETE: no software cursor yet.
    long UpdateCursorPos() override { return 0; }
    void HideCursor() override {}
    void ShowCursor() override {}
    long IsCursorVisible() const override { return 0; }
    CWidget* CurrentCursor() const override { return nullptr; }

    // --- Invalidation ---
    // Adds the rectangle, clipped to the backdrop, to the invalid region
    // unless invalidation is held back; then the redraw when asked for.
    long PassInvalidatedAreaToParent(const gCRect& rect, long redraw) override;
    // INCOMPLETE: the redraw pass; the region keeps its rectangles.
    long PassRedraw() override;
    // Records a rectangle (backdrop coordinates) that a direct blit moved: 0,
    // or 5 when the list cannot grow.
    long AddDirectBlitDef(const gCRect& rect, const gCPoint& offset);
    void ResetInvalidationRegion() { m_crInvalid.Reset(); }
    const CRegion& InvalidRegion() const { return m_crInvalid; }
    const gCArray<CBlitDef>& BlitDefs() const { return m_aBlitDefs; }
    // Counters: a non-zero argument raises, zero lowers (never below 0).
    void SetRedrawPrevented(long prevent);
    long RedrawPrevented() const { return m_nRedrawPrevented > 0; }
    void SetInvalidationPrevented(long prevent);
    long InvalidationPrevented() const { return m_nInvalidationPrevented > 0; }
    long RenderCycle() const { return m_nRenderCycle; }

    // --- Focus ---
    // The root of the focus path: records the focused widget.
    // INCOMPLETE: the change is not announced yet.
    long PropagateSetFocus(CWidget* child, CWidget* focus, long announce) override;
    CWidget* FocusWidget() const { return m_wgFocus; }
    // A focused widget that leaves the tree is forgotten.
    void ForgetFocus() { m_wgFocus = nullptr; }

    // With threshold 0 every point is the backdrop's; otherwise the alpha of
    // the window's image there must reach it.
    long OpaquePixel(gCPoint& point) override;

protected:
    CRegion m_crInvalid;
    CWidget* m_wgFocus = nullptr;
    int32_t m_fCreationComplete = 0;
    int32_t m_nRedrawPrevented = 0;
    int32_t m_nInvalidationPrevented = 0;
    int32_t m_nRenderCycle = 0;
    gCArray<CBlitDef> m_aBlitDefs;
};
