#pragma once
#include <cstdint>

#include "CBackdropFace.h"
#include "CPixel.h"
#include "CWidget.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRect.h"
#include "gCStack.h"

class CGradient;
class CImage;

// The root widget of a window, type 'bkdp'. It owns the window's off-screen
// image (m_imBackdrop, the face's field, which the window's view shows),
// collects the invalid rectangles of its tree and composites exactly those
// in its redraw pass, over a background of a colour, a picture and a
// gradient (CBackdropBackground.cpp). It routes the window's events to its
// tree or to the application's top modal widget, announces focus changes,
// follows a mouse-gesture capture, keeps a software cursor chosen from a
// table and finds the widget under the pointer (CBackdropInput.cpp,
// CBackdropCursor.cpp). It loads from a widget resource with chunks of its
// own (CBackdropResources.cpp). Its local coordinates are its window's
// client coordinates.
//
// Interface thread only. The modal stack is application-wide.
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
    // A cursor of the table: the widget that draws it and the point of that
    // widget that sits on the mouse position.
    struct StructCursorInfo
    {
        CWidget* m_wgWidget = nullptr;
        gCPoint m_ptHotSpot;
    };
    // What the loader collects to act on after the chunks: the cursors with
    // their hot spots, the default cursor, the background picture, the
    // full-screen request and the gradient, by resource name.
    class CBWidgetDataHolder : public CWidgetDataHolder
    {
    public:
        gCArray<gCString> m_acsCursorNames;
        gCArray<gCPoint> m_aptCursorHotSpots;
        gCString m_csDefaultCursor;
        gCString m_csBackgroundImage;
        int32_t m_fFullScreen = 0;
        gCString m_csGradient;
    };

    // Takes every kind of event; without an image and hidden until its first
    // SetSize.
    CBackdrop();
    // Deletes the image, the cursor (unless shared), the background picture
    // and gradient (unless shared), every cursor of the table and the tree.
    ~CBackdrop() override;

    uint32_t TypeID() const override { return kTypeID; }

    // --- Resources (CBackdropResources.cpp) ---
    // A new backdrop loaded from its resource; null on failure.
    [[nodiscard]] static CBackdrop* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CBackdrop* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // Its own chunks; every other tag goes to CWidget's parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CBWidgetDataHolder* holder);

    // --- The modal stack (CBackdropInput.cpp) ---
    // Pushes the widget, which takes every window's input from then on
    // (hard: it alone beats; soft: the tree beats too). A null widget
    // changes nothing. 0, or 5 when the stack cannot grow.
    virtual long DoModal(CWidget* widget);
    virtual long DoSoftModal(CWidget* widget);
    // Pops the top widget, whichever it is.
    virtual long EndModal();
    // The top of the stack, or null.
    static CWidget* TopModal();

    // --- The redraw cycle (CBackdropRedraw.cpp) ---
    // Composites the invalid rectangles without showing them and without
    // emptying the region; counts a cycle unless a rectangle fails.
    virtual long RedrawNoShow();
    virtual void ResetInvalidationRegion() { m_crInvalid.Reset(); }
    long SetupInterface() override { return 0; }
    // No redraw runs before this.
    void CreationComplete() override { m_fCreationComplete = 1; }
    virtual long RedrawPrevented() const { return m_nRedrawPrevented > 0; }
    // Non-zero raises the counter, zero lowers it (never below 0); the
    // calls pair up around a batch of changes.
    virtual void SetRedrawPrevented(long prevent);
    virtual long InvalidationPrevented() const { return m_nInvalidationPrevented > 0; }
    virtual void SetInvalidationPrevented(long prevent);
    // Renders the tree, on this backdrop's background, into its image over
    // the rectangle.
    virtual long CompositeArea(const gCRect& rect);
    using CWidget::CompositeArea;
    virtual long IsCreationComplete() const { return m_fCreationComplete; }
    // Redraw passes so far.
    virtual long RenderCycle() const { return m_nRenderCycle; }
    virtual void OrientationChangeComplete() {}
    // Records a rectangle (backdrop coordinates) that a direct blit moved:
    // 0, or 5 when the list cannot grow.
    virtual long AddDirectBlitDef(const gCRect& rect, const gCPoint& offset);
    void BackdropClosing() override {}

    // --- The software cursor (CBackdropCursor.cpp) ---
    // Marks the widget shared and appends it with its hot spot: 0 or 5.
    virtual long AddCursorToArray(CWidget* widget, const gCPoint& hotSpot);
    // The widget becomes the cursor (null: the system's cursor again); the
    // one it replaces is deleted unless shared.
    virtual long SetCursor(CWidget* widget, const gCPoint& hotSpot);
    // By table index, by resource id, by name (case counts): 0, or 6 when
    // there is no such cursor.
    virtual long SetCursor(long index);
    virtual long SetCursor(uint32_t id);
    virtual long SetCursor(const gCString& name);
    // Moves the cursor to the mouse, its hot spot on it.
    long UpdateCursorPos() override;
    void HideCursor() override;
    void ShowCursor() override;
    long IsCursorVisible() const override;
    CWidget* CurrentCursor() const override { return m_wgCursor; }
    virtual long DisableRightClickHelper() { return 0; }
    virtual long CursorCount() const { return m_aCursors.GetSize(); }
    // Null outside 0 to CursorCount() − 1.
    virtual CWidget* StoredCursorWidget(long index) const;
    const gCPoint& CursorHotSpot() const { return m_ptCursorHotSpot; }
    // The cursors set by a number of the application's own rather than by
    // a tool: a sticker being peeled off its sheet and being dropped. Each
    // is an image widget resource (its position the hot spot), taken into
    // the table the first time it is asked for.
    static constexpr long kPeelCursorShape = 5;
    static constexpr long kDropCursorShape = 6;
    static constexpr uint32_t kPeelCursorID = 125029;
    static constexpr uint32_t kDropCursorID = 125030;
    // Makes the shape the cursor: 0; 6 for another shape, or when its
    // widget cannot be made (the cursor then stays as it was).
    long SetCursorShape(long shape);

    // --- Rollover (CBackdropCursor.cpp) ---
    virtual long UIHeartbeat() { return PassHeartbeat(); }
    // Stores the flag and forgets both rollover widgets.
    virtual long SetWidgetRolloverEnabled(long enabled);
    virtual long WidgetRolloverEnabled() const { return m_fWidgetRolloverEnabled; }
    virtual CWidget* WidgetRollover() const { return m_wgRollover; }
    virtual CWidget* PaletteWidgetRollover() const { return m_wgPaletteRollover; }
    // The same while the application has a main window and is active; null
    // otherwise.
    virtual CWidget* WidgetRolloverIfActive() const;
    virtual CWidget* PaletteWidgetRolloverIfActive() const;
    // Finds the widget under the mouse, in the top modal subtree while one
    // is open; a palette window tells the main window's backdrop too.
    long PassRolloverTest() override;
    using CWidget::PassRolloverTest;
    // A palette's backdrop names its widget under the pointer on the main
    // window's, or takes back the one it named there when it has none.
    void TellMainOfRollover(CWidget* found);

    // --- What the window calls ---
    // Sizes the image (made the first time, showing the backdrop; cleared
    // otherwise); the invalid region starts again from the whole of it.
    long SetSize(long width, long height, long redraw) override;
    using CWidget::SetSize;
    using CWidget::Width;
    using CWidget::Height;
    // Shows or hides the window with the backdrop.
    long SetVisibility(long visible, long redraw) override;
    // Re-applies the window's frame when the flag changes: the window's
    // answer, 0 without a change or a window.
    long SetWindowHasBorder(long border, long redraw);
    long WindowHasBorder() const { return m_fWindowHasBorder; }
    // Through the window's client area; unchanged without a window.
    void LocalToDesktop(gCPoint& point) const override;
    void LocalToDesktop(gCRect& rect) const override;
    void DesktopToLocal(gCPoint& point) const override;
    void DesktopToLocal(gCRect& rect) const override;
    long InvalidateClient(long redraw) override { return CWidget::InvalidateClient(redraw); }
    // The positioner's width and height, each truncated toward zero (0 for
    // one no window could have), and the resource name.
    gCPoint PositionerSize() const override;
    gCString ResourceName() const override { return GetName(); }
    // 1 when the top of the modal stack lies in this backdrop's tree.
    long ModalWidgetUp() const override;

    // --- Events (CBackdropInput.cpp), to the top modal widget or the tree ---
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
    uint64_t PassHeartbeatDue(uint64_t now) override;

    // --- Invalidation and redraw (CBackdropRedraw.cpp) ---
    // Adds the rectangle, clipped to the backdrop, to the invalid region
    // unless invalidation is held back; then the redraw when asked for.
    long PassInvalidatedAreaToParent(const gCRect& rect, long redraw) override;
    // Composites the invalid region (and the destinations of direct blits),
    // draws the cursor over it and has the window show it. Held back while
    // redraw is prevented or before CreationComplete; a failure is reported
    // and the rectangles are dropped all the same.
    long PassRedraw() override;
    // The redraw pass, after which the window shows the whole client from
    // the image: what every piece composited as it changed is not
    // composited again. While redraw is held back the whole is marked
    // invalid instead, and drawn when the pass runs.
    long RedrawShowingClient();
    const CRegion& InvalidRegion() const { return m_crInvalid; }
    const gCArray<CBlitDef>& BlitDefs() const { return m_aBlitDefs; }

    // --- Focus ---
    // The end of every focus change: announces the widget losing the focus
    // (0xF0000001) and, when asked, the one gaining it (0xF0000000) to the
    // application, once per change.
    long PropagateSetFocus(CWidget* child, CWidget* focus, long announce) override;
    CWidget* FocusWidget() const { return m_wgFocus; }
    // A focused widget that leaves the tree is forgotten.
    void ForgetFocus() { m_wgFocus = nullptr; }

    // --- Image queries ---
    // The image's pixel; 0 outside the backdrop or without an image.
    CPixel GetColourAtPoint(const gCPoint& point);
    // With threshold 0 every point is the backdrop's; otherwise the alpha of
    // the window's image there must reach it.
    long OpaquePixel(gCPoint& point) override;
    // The backdrop is opaque everywhere: 255 over the part of the mask it
    // covers.
    long GetAlpha(CImage8* mask) override;
    // The bottom layer of every composite: the background (rect in backdrop
    // coordinates). The opacity is not read. 0, or 5 when the image or the
    // picture cannot be locked.
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;

    // A widget is being destroyed: no backdrop, modal stack or window keeps
    // pointing at it.
    static void ForgetWidget(CWidget* widget);

    // --- The background, written directly by owners and by the chunks ---
    // Owned unless marked shared.
    CImage* m_imBackground = nullptr;
    // 0 tiles the picture, non-zero stretches it over the image.
    int32_t m_fStretchBackground = 0;
    int32_t m_nGradientOpacity = 200;
    // Owned unless marked shared.
    CGradient* m_pGradient = nullptr;
    CPixel m_pxBackground = CPixel(0xFF303050u);
    // In turns; exactly 0 is the vertical gradient.
    float m_rGradientAngle = 0.0f;
    int32_t m_fRadialGradient = 0;
    // Fractions of the width and height.
    float m_rGradientCentreX = 0.5f;
    float m_rGradientCentreY = 0.5f;
    // The window is not opaque: colours keep their alpha and the image is
    // premultiplied before it is shown.
    int32_t m_fTransparentWindow = 0;

protected:
    // The steps of the redraw pass.
    long CompositeRects(bool drawCursor, bool premultiply);
    void ForgetIn(CWidget* widget);

    CRegion m_crInvalid;
    CWidget* m_wgFocus = nullptr;
    int32_t m_fCreationComplete = 0;
    int32_t m_nRedrawPrevented = 0;
    int32_t m_nInvalidationPrevented = 0;
    int32_t m_fWindowHasBorder = 1;
    CWidget* m_wgCursor = nullptr;
    gCPoint m_ptCursorHotSpot;
    gCArray<StructCursorInfo> m_aCursors;
    int32_t m_fWidgetRolloverEnabled = 0;
    int32_t m_nRenderCycle = 0;
    gCArray<CBlitDef> m_aBlitDefs;

public:
    // The application's modal widgets, the last on top: a modal widget in
    // one window receives the input of every window.
    static inline gCStack<CWidget*> m_aModality;
    // The text entries open in the window (the typed zoom, for one): those
    // who open one raise it and lower it again as they close it.
    int32_t m_nOpenTextEntries = 0;
};
