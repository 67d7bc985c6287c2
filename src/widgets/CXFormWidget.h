#pragma once
#include <cstdint>

#include "CGaussianPyramid.h"
#include "CImWidget.h"
#include "CRegion.h"
#include "gCRPoint.h"
#include "gCRRect.h"

class CWindowBase;

// A subtree of widgets shown scaled and turned about a pin. The widgets it
// is given become children of an embedded, untransformed container, are
// composited into the container's own picture at their natural size, and
// that picture is sampled through the transform into this widget's picture
// row by row (CXFormWidgetRender.cpp). Input reaching the widget is mapped
// back into the container's coordinates (CXFormWidgetInput.cpp), so the
// children work as if untransformed. Mouse drags and touch gestures turn and
// scale it (CXFormWidgetTracking.cpp).
//
// Placement space: the parent's coordinates; in window mode (managing a
// floating palette window whose backdrop is the parent) the window's client
// area, whose origin is also its desktop position. The transform maps a
// container point p to Rot(θ)(s·(p − c)) + m_ptOrigin, c the container's
// centre, θ the rotation in turns × 2π.
//
// Scale and rotation changes are announced to the interface module
// (msgTransformScaleChanging, msgTransformRotationChanging, with the new
// value's address); a non-zero answer refuses the change.
//
// Interface thread only.
class CXFormWidget : public CImWidget
{
public:
    // 'xfwg'.
    static constexpr uint32_t kTypeID = 0x78667767;

    // Which area SetRelativePosition places the widget in, in window mode.
    enum ERelativeScreen : int32_t
    {
        eScreenOfPoint = 0,
        eScreenOfMainWindow = 1,
        eScreenOfMainWindow2 = 2,
        eScreenOfMainWindowOffset = 3,
        eMainWindowRoot = 4,
    };

    // The untransformed container. It has no parent: every upward path
    // (invalidation, coordinates, focus, the backdrop) goes through its
    // owner, which maps between the two spaces.
    class CXFWContainer : public CImWidget
    {
    public:
        CXFWContainer() = default;
        ~CXFWContainer() override = default;

        long EnableEvent(uint32_t bits, long toAncestors) override;
        CBackdrop* Backdrop() override;
        void LocalToParent(gCPoint& point) const override;
        void LocalToParent(gCRect& rect) const override;
        void ParentToLocal(gCPoint& point) const override;
        void ParentToLocal(gCRect& rect) const override;
        void DesktopToLocal(gCPoint& point) const override;
        void DesktopToLocal(gCRect& rect) const override;
        void LocalToDesktop(gCPoint& point) const override;
        void LocalToDesktop(gCRect& rect) const override;
        void BackdropToLocal(gCPoint& point) const override;
        void BackdropToLocal(gCRect& rect) const override;
        void LocalToBackdrop(gCPoint& point) const override;
        void LocalToBackdrop(gCRect& rect) const override;
        long PassInvalidatedAreaToParent(const gCRect& rect, long redraw) override;
        long PassChangeCoverageToParent(const gCRect& rect, long redraw) override;
        long InvalidateArea(const gCRect& rect, long redraw) override;
        long PassRedraw() override;
        long OpaquePixel(gCPoint&) override { return 0; }
        // Its picture is where its children are composited: it draws
        // nothing of its own into it.
        long RenderArea(const gCRect&, CImage*, uint32_t) override { return 0; }
        long IsInHierarchy(const gCString& name) const override;
        long IsInHierarchy(uint32_t id) const override;
        long IsInHierarchy(const CWidget* widget) const override;
        CWidget* FindInHierarchy(const gCString& name) const override;
        CWidget* FindInHierarchy(uint32_t id) const override;
        long PropagateSetFocus(CWidget* child, CWidget* focus, long announce) override;

        CXFormWidget* m_pOwner = nullptr;

    private:
        // Adds the part of rect inside `within` to the owner's region.
        long AddToOwner(const gCRect& rect, const gCRect& within, long redraw);
        friend class CXFormWidget;
    };

    CXFormWidget();
    // The container and its children go with it.
    ~CXFormWidget() override;

    uint32_t TypeID() const override { return kTypeID; }
    // The picture is drawn through the transform, never from a list.
    long MakeContents() override { return 0; }
    // A picture fitted to a new size has lost what was drawn into it.
    long SizeChanged() override;

    // --- The transform (CXFormWidget.cpp) ---
    [[nodiscard]] long SetContainerSize(long width, long height, long redraw);
    [[nodiscard]] long ResizeContainer(long width, long height, long redraw);
    // Turns, brought into 0 ≤ r < 1.
    [[nodiscard]] long SetRotation(float turns, long keepPin, long rebuild, long redraw);
    // Raised to 20 / max(container width, height) at least.
    [[nodiscard]] long SetScale(float scale, long keepPin, long rebuild, long redraw);
    [[nodiscard]] long SetOrigin(const gCRPoint& origin, long rebuild, long redraw);
    [[nodiscard]] long SetOriginRelative(const gCRPoint& delta, long rebuild, long redraw);
    // The pin as fractions of the container's size; the content stays.
    void SetTransformationPin(const gCRPoint& pin);
    gCRPoint TransformationPin() const;
    [[nodiscard]] long SetManagePaletteWindow(long manage, long redraw);
    [[nodiscard]] long SetRelativePosition(const CWidget::CPositioner& positioner, ERelativeScreen screen,
                                           long redraw);
    // Fits the widget around the transformed container and redraws the
    // slices when the transform changed.
    [[nodiscard]] long RebuildContents(long redraw);
    [[nodiscard]] long DoPostConstruction(long redraw);
    // DoPostConstruction after a move: a shown picture drawn whole at the
    // present transform and kept up to date since is not drawn again, as
    // the redraw would give the same pixels; the effects follow it all the
    // same.
    [[nodiscard]] long SettleAfterMove(long redraw);
    // Whether the picture is what DoPostConstruction would draw now.
    bool PictureCurrent() const;
    [[nodiscard]] long UpdateEffects(long redraw);

    // --- Drawing (CXFormWidgetRender.cpp) ---
    // Composites the container's invalid parts and redraws their slices;
    // while the widget is hidden, the work waits until it shows.
    [[nodiscard]] long RedrawContainerChildren();
    long RedrawDeferred() const { return m_fRedrawDeferred; }
    [[nodiscard]] long RebuildContainerSlices(const gCRect& rect, long redraw);
    // The x extent of a quadrilateral between rows top and bottom.
    static void GetSliceMinMax(const gCRPoint* quad, float& minX, float& maxX, long top, long bottom);
    long InvalidateSlices(const gCRPoint* quad);
    long InvalidateAreas(const gCRPoint* quad1, const gCRPoint* quad2, long redraw);

    // --- Between container and local coordinates ---
    gCRPoint ContainerToLocal(const gCRPoint& point) const;
    void ContainerToLocal(const gCRect& rect, gCRPoint* corners) const;
    gCRRect ContainerToLocal(const gCRect& rect) const;
    gCRPoint LocalToContainer(const gCRPoint& point) const;
    void LocalToContainer(const gCRect& rect, gCRPoint* corners) const;
    gCRRect LocalToContainer(const gCRect& rect) const;

    // --- Tracking (CXFormWidgetTracking.cpp) ---
    [[nodiscard]] long TrackMouse(long scale, long rotate);
    [[nodiscard]] long TrackMouseGesture(gCPoint& point, EGestureState state, long scale, long rotate);
    long Gesture(CWidget*& handled, const gCPoint& point, const CGestureData& data, EGestureState state) override;
    // Forgets what the gesture forms keep between calls (tests start clean).
    static void ResetGestureStatics();

    // --- Overrides that forward to the container (CXFormWidgetInput.cpp) ---
    long PassMessage(uint32_t id, void* data, uint64_t value) override;
    long SetVisibility(long visible, long redraw) override;
    long SetPosition(long x, long y, long redraw) override { return CWidget::SetPosition(x, y, redraw); }
    long SetPosition(const gCPoint& point, long redraw) override { return CWidget::SetPosition(point, redraw); }
    long SetXPos(long x, long redraw) override { return CWidget::SetXPos(x, redraw); }
    long SetYPos(long y, long redraw) override { return CWidget::SetYPos(y, redraw); }
    long MoveRelative(long dx, long dy, long redraw) override { return CWidget::MoveRelative(dx, dy, redraw); }
    long MoveRelative(const gCPoint& by, long redraw) override { return CWidget::MoveRelative(by, redraw); }
    long AddChild(CWidget* child, long redraw) override;
    CWidget* FindByName(const gCString& name) override;
    CWidget* FindByID(uint32_t id) override;
    long GetChildIndex(const CWidget* child) const override;
    CWidget* ChildWithFocus() const override;
    long SetFocus(long announce) override;
    long SetTabFocus(long announce) override;
    long ChildCount() const override;
    CWidget* Child(long index) const override;
    long RemoveChild(long index, long redraw) override;
    long RemoveChild(CWidget* child, long redraw) override;
    long RemoveChildByName(const gCString& name, long redraw) override;
    long RemoveChildByID(uint32_t id, long redraw) override;
    long RemoveChildren(long redraw) override;
    long RemoveChildNoDelete(long index, long redraw) override;
    long RemoveChildNoDelete(CWidget* child, long redraw) override;
    CWidget* WidgetAtPoint(gCPoint& point) override;
    long PassRedraw() override;
    long PassKeyDown(CWidget*& handled, uint32_t key) override;
    long PassKeyUp(CWidget*& handled, uint32_t key) override;
    long PassTimer(CWidget*& handled, uint32_t id) override;
    long PassHeartbeat() override;
    uint64_t PassHeartbeatDue(uint64_t now) override;
    long PassMouseMove(CWidget*& handled, gCPoint& point) override;
    long PassButtonDownL(CWidget*& handled, gCPoint& point) override;
    long PassButtonUpL(CWidget*& handled, gCPoint& point) override;
    long PassButtonDownM(CWidget*& handled, gCPoint& point) override;
    long PassButtonUpM(CWidget*& handled, gCPoint& point) override;
    long PassMouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point) override;
    long PassButtonDownR(CWidget*& handled, gCPoint& point) override;
    long PassButtonUpR(CWidget*& handled, gCPoint& point) override;
    long PassRolloverTest(CWidget*& handled, gCPoint& point) override;
    long PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data,
                     EGestureState state) override;

    CXFWContainer& Container() { return m_Container; }
    float Rotation() const { return m_rRotation; }
    float Scale() const { return m_rScale; }
    const gCRPoint& Origin() const { return m_ptOrigin; }
    // The whole-pixel centre, from the box's top-left corner, that puts the
    // box back exactly where it is when given as a centre again: the
    // origin rounded either way can land the box a pixel off, since the
    // box's edges are cut toward zero from a centre half a pixel off.
    gCPoint KeptCentre() const;
    const gCRPoint& PinOffset() const { return m_ptPinOffset; }
    const CRegion& InvalidContainerRegion() const { return m_rgnInvalid; }
    const CGaussianPyramid& Pyramid() const { return m_Pyramid; }
    const gCRPoint* Outline() const { return m_aptQuad; }
    const gCRect& PendingWindowBounds() const { return m_rcWindowBounds; }
    long ManagesPaletteWindow() const { return m_fManagePaletteWindow; }

    // Settings the panes write directly.
    gCRPoint m_ptResizeAnchor = gCRPoint(0.5f, 0.0f);
    int32_t m_fGestureMove = 1;
    int32_t m_fGestureScale = 1;
    int32_t m_fGestureRotate = 1;

private:
    // The palette window this widget drives: its parent is a backdrop and
    // window mode is on. Null otherwise.
    CWindowBase* ManagedWindow() const;
    // The local origin of the transform: the origin less the client
    // top-left, or the origin itself in window mode.
    gCRPoint LocalOrigin() const;
    // The pin P = origin + pin offset.
    gCRPoint Pin() const { return gCRPoint(m_ptOrigin.x + m_ptPinOffset.x, m_ptOrigin.y + m_ptPinOffset.y); }
    // Announces a new scale or rotation: the module's answer.
    long Announce(uint32_t id, float value);
    // Step 5 of the setters: rebuild or redraw as asked.
    long Finish(long rebuild, long redraw);
    // Steps of RebuildContents.
    long FitBox(bool windowMode, const gCRPoint& centre, gCRPoint* corners, gCRect& box);
    long RebuildIfNeeded(bool windowMode, const gCRect& box, gCRect& bounds,
                         CWidgetEffectBase* (&saved)[3][4]);
    // The pointer forms of the pass operations: the point mapped into the
    // container, the container first, then this widget's own handlers with
    // the unmapped point.
    template <class TPass, class TOwn>
    long PassPointer(CWidget*& handled, gCPoint& point, TPass pass, TOwn own);
    gCPoint MapToContainer(const gCPoint& parentPoint) const;
    // The slice loop (CXFormWidgetRender.cpp).
    long DrawSlices(const gCRPoint* outline, float ratio);
    // RedrawContainerChildren's work, done now.
    long DrawContainerChildren();
    // The drawn size over the container picture's, the larger of the two
    // axes; the container's picture must have pixels.
    float DrawnRatio() const;
    // Whether the slices are drawn from the pyramid now.
    bool SamplesPyramid() const;
    // Where the tracking forms find the pin on the desktop.
    gCRPoint DesktopPin() const;

    CXFWContainer m_Container;
    float m_rRotation = 0.0f;
    float m_rScale = 1.0f;
    CRegion m_rgnInvalid;
    gCRPoint m_ptPinOffset;
    gCRPoint m_ptOrigin;
    int32_t m_fRebuild = 1;
    int32_t m_fManagePaletteWindow = 0;
    gCRect m_rcWindowBounds;
    CGaussianPyramid m_Pyramid;
    // The container's picture changed while nothing sampled the pyramid.
    int32_t m_fPyramidStale = 0;
    // The container changed while the widget was hidden.
    int32_t m_fRedrawDeferred = 0;
    gCRPoint m_aptQuad[4];
    // What the picture was last drawn whole for: the transform as the
    // slices see it, and both pictures. Writes to the picture other than
    // the slices of the invalid parts forget it.
    struct SDrawnFor
    {
        bool valid = false;
        gCRPoint origin;
        float scale = 0.0f, rotation = 0.0f;
        const CImage* picture = nullptr;
        const CImage* source = nullptr;
        int32_t w = 0, h = 0, sourceW = 0, sourceH = 0, containerW = 0, containerH = 0;
        bool operator==(const SDrawnFor&) const = default;
    };
    SDrawnFor DrawnForNow() const;
    SDrawnFor m_DrawnFor;

    friend class CXFWContainer;
};
