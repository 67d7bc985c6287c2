#pragma once
#include <cstdint>

#include "CRegion.h"
#include "CWidgetFace.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRect.h"
#include "gCResourceObject.h"
#include "gCString.h"

class CBackdrop;
class CGestureData;
class CImage;
class CImage8;
class CWidgetEffectBase;
class gCFile;
class gCMemFile;
class gCResourceIndex;

// The base of everything drawn inside a window. Widgets form a tree: each has
// at most one parent and an ordered list of children, index 0 topmost (input
// is offered from index 0 up, drawing paints from the last index down to 0).
// The root of a window's tree is its backdrop (CBackdrop, type 'bkdp').
//
// A widget owns its children, its twelve effects and its eight user objects.
// Its rectangle m_rcClient lies in its parent's coordinates; local
// coordinates start at its own top-left corner; backdrop coordinates are the
// root's local coordinates. Rectangles are half-open (right and bottom lie
// outside).
//
// Changes never draw: they become invalid rectangles that climb the tree to
// the backdrop, whose redraw pass composites them into the window's image
// (CompositeArea). Events come down the tree through the Pass operations; a
// widget claims one by setting the `handled` argument. Results are framework
// result codes throughout: a non-zero one stops the routing and reaches the
// window.
//
// Interface thread only; no locks. The mouse-gesture capture and the gesture
// target are process-wide.
class CWidget : public gCResourceObject, public CWidgetFace
{
public:
    // 'wdgt': a plain container that draws nothing itself.
    static constexpr uint32_t kTypeID = 0x77646774;

    // Event-enable bits (m_nEventsHandled).
    enum : uint32_t
    {
        kEventKeys = 1,
        kEventTimer = 2,
        kEventHeartbeat = 4,
        kEventMouseMove = 8,
        kEventButtonL = 16,
        kEventButtonM = 32,
        kEventButtonR = 64,
        kEventMessage = 128,
        kEventMouseWheel = 256,
        kEventGesture = 512,
        // What a mouse-gesture procedure needs: moves, every button, wheel.
        kEventMouseGesture = 8 + 16 + 32 + 64 + 256,
    };

    // The handler slots, in their order.
    enum EHandler : long
    {
        kKeyDown,
        kKeyUp,
        kTimer,
        kHeartbeat,
        kMouseMove,
        kButtonDownL,
        kButtonUpL,
        kButtonDownM,
        kButtonUpM,
        kButtonDownR,
        kButtonUpR,
        kMessage,
        kRenderProc,
        kMouseWheel,
        kGesture,
        kMouseGesture,
        kHandlerCount
    };

    // Phases of a gesture: a mouse gesture is 0 at its left press, 1 for
    // each move and 2 at the release; touch gestures carry the window's
    // states, 0 beginning one.
    enum EGestureState : uint32_t
    {
        eGestureBegin = 0,
        eGestureChange = 1,
        eGestureEnd = 2,
    };

    // Where a widget sits in its parent. Other subsystems fill records of
    // this layout and pass them to panes, so it stays sixteen 32-bit words
    // in this order.
    struct CPositioner
    {
        float m_rX = 0.0f;
        float m_rY = 0.0f;
        int32_t m_fXPercent = 0;
        int32_t m_fYPercent = 0;
        int32_t m_fXFromRight = 0;
        int32_t m_fYFromBottom = 0;
        float m_rWidth = 0.0f;
        float m_rHeight = 0.0f;
        int32_t m_fWidthPercent = 0;
        int32_t m_fHeightPercent = 0;
        int32_t m_fWidthRelative = 0;
        int32_t m_fHeightRelative = 0;
        int32_t m_fXFarEdge = 0;
        int32_t m_fYFarEdge = 0;
        int32_t m_fXCentre = 0;
        int32_t m_fYCentre = 0;
    };

    // Handler procedures: plain functions given back their context first.
    using KeyProcType = long (*)(void* context, CWidget* widget, CWidget*& handled, uint32_t key);
    using TimerProcType = long (*)(void* context, CWidget* widget, CWidget*& handled, uint32_t id);
    using HeartbeatProcType = long (*)(void* context, CWidget* widget);
    using PointProcType = long (*)(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    using MessageProcType = long (*)(void* context, CWidget* widget, uint32_t id, void* data, uint64_t value);
    using RenderProcType = long (*)(void* context, CWidget* widget, const gCRect& rect, CImage* image,
                                    uint32_t opacity);
    using WheelProcType = long (*)(void* context, CWidget* widget, CWidget*& handled, gCPoint& point,
                                   gCPoint delta);
    using GestureProcType = long (*)(void* context, CWidget* widget, CWidget*& handled, const gCPoint& point,
                                     const CGestureData& data, EGestureState state);
    using MouseGestureProcType = long (*)(void* context, CWidget* widget, CWidget*& handled, gCPoint& point,
                                          EGestureState state);
    // A slot holds any of these as this type.
    using AnyProcType = void (*)();

    // Rounds half away from zero: how every real coordinate becomes a pixel.
    // Values beyond the 32-bit range stop at its ends.
    static int32_t R(float v);

    CWidget();
    // Deletes the subtree, the effects and the user objects. A widget still
    // in its parent's list takes itself out of it first.
    ~CWidget() override;
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    virtual uint32_t TypeID() const { return kTypeID; }
    // A plain container: TypeID() is 'wdgt'.
    bool IsContainer() const { return TypeID() == kTypeID; }

    // --- Virtual handlers, used where no procedure is installed ---
    virtual long KeyDown(CWidget*& handled, uint32_t key);
    virtual long KeyUp(CWidget*& handled, uint32_t key);
    virtual long Timer(CWidget*& handled, uint32_t id);
    virtual long Heartbeat();
    // When Heartbeat is next needed (CIdleBeat's answers): a widget that
    // beats by its own Heartbeat says so; the base beats nothing.
    virtual uint64_t HeartbeatDue(uint64_t now);
    virtual long MouseMove(CWidget*& handled, gCPoint& point);
    virtual long ButtonDownL(CWidget*& handled, gCPoint& point);
    virtual long ButtonUpL(CWidget*& handled, gCPoint& point);
    virtual long ButtonDownM(CWidget*& handled, gCPoint& point);
    virtual long ButtonUpM(CWidget*& handled, gCPoint& point);
    virtual long MouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point);
    virtual long ButtonDownR(CWidget*& handled, gCPoint& point);
    virtual long ButtonUpR(CWidget*& handled, gCPoint& point);
    virtual long Gesture(CWidget*& handled, const gCPoint& point, const CGestureData& data,
                         EGestureState state);

    // --- Handler setters: store the pair and enable the slot's bit here ---
    virtual long SetKeyDown(KeyProcType proc, void* context);
    virtual long SetKeyUp(KeyProcType proc, void* context);
    virtual long SetTimer(TimerProcType proc, void* context);
    virtual long SetHeartbeat(HeartbeatProcType proc, void* context);
    virtual long SetMouseMove(PointProcType proc, void* context);
    virtual long SetButtonDownL(PointProcType proc, void* context);
    virtual long SetButtonUpL(PointProcType proc, void* context);
    virtual long SetButtonDownM(PointProcType proc, void* context);
    virtual long SetButtonUpM(PointProcType proc, void* context);
    virtual long SetButtonDownR(PointProcType proc, void* context);
    virtual long SetButtonUpR(PointProcType proc, void* context);
    virtual long SetMessage(MessageProcType proc, void* context);
    // Enables nothing: drawing needs no event bit.
    virtual long SetRenderProc(RenderProcType proc, void* context);
    virtual long SetMouseWheel(WheelProcType proc, void* context);
    virtual long SetGesture(GestureProcType proc, void* context);
    virtual long SetMouseGesture(MouseGestureProcType proc, void* context);
    // The procedure of a slot 0 to 15; null outside.
    virtual AnyProcType EventProc(long index) const;
    void* EventContext(long index) const;
    // When an installed heartbeat procedure is next needed (CIdleBeat's
    // answers), given its context. It holds while the procedure and context
    // installed when it was set stay installed: a procedure installed
    // without one needs every beat.
    using HeartbeatDueProcType = uint64_t (*)(void* context, CWidget* widget, uint64_t now);
    long SetHeartbeatDue(HeartbeatDueProcType due);
    // Empties every slot installed with that context (an object that goes
    // away before the widget); the event bits stay. 0.
    long RemoveHandlersOf(const void* context);

    // Installs the handler on this widget (unless skipSelf) and then on every
    // child in index order, only where the slot's event bit is set: a widget
    // without the bit stops the descent there.
    virtual long SetHierarchyKeyDown(KeyProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyKeyUp(KeyProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyTimer(TimerProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyHeartbeat(HeartbeatProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyMouseMove(PointProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyButtonDownL(PointProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyButtonUpL(PointProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyButtonDownM(PointProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyButtonUpM(PointProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyButtonDownR(PointProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyButtonUpR(PointProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyMessage(MessageProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyMouseWheel(WheelProcType proc, void* context, long skipSelf);
    virtual long SetHierarchyGesture(GestureProcType proc, void* context, long skipSelf);

    // Sets bits here, and with toAncestors on every ancestor up to the root.
    virtual long EnableEvent(uint32_t bits, long toAncestors);
    // Clears bits here only; the procedures stay installed.
    virtual long DisableEvent(uint32_t bits);
    virtual uint32_t EventsHandled() const { return m_nEventsHandled; }

    // --- Flags, opacity, user data ---
    virtual long SetPropagateOpacity(long flag, long redraw);
    virtual long PropagateOpacity() const { return m_fPropagateOpacity; }
    virtual long DestroyUserObjects();
    // 6 outside 0 to 7, 2 for an empty slot, else deletes it: 0.
    virtual long DestroyUserObjectAt(long index);
    // 1 when stored, 0 for an index above 7.
    virtual long SetUserData(uint32_t index, uint32_t value);
    // 0 for an index above 7.
    virtual uint32_t GetUserData(uint32_t index) const;
    // Stores without deleting what the slot held: 1, or 0 above 7.
    virtual long SetUserObject(uint32_t index, gCResourceObject* object);
    virtual gCResourceObject* GetUserObject(uint32_t index) const;

    // --- Geometry ---
    // Fixed sizes: the percent and relative flags of the axis are cleared.
    virtual long SetSize(long width, long height, long redraw);
    virtual long SetSize(gCPoint size, long redraw);
    virtual long SetWidth(long width, long redraw);
    virtual long SetHeight(long height, long redraw);
    // Shows or hides; the area is invalidated, before hiding, after showing.
    virtual long SetVisibility(long visible, long redraw);
    virtual long SetActive(long active);
    // Kept within 0 to 255.
    virtual long SetOpacity(uint32_t opacity, long redraw);
    virtual long SetStayInParent(long flag);
    virtual long SetOpaqueThreshold(uint32_t threshold);
    virtual long SetOpaqueBlit(long flag);
    virtual long SetDirectBlit(long flag);
    virtual long SetCanGetFocus(long flag);
    virtual long Visible() const { return m_fVisible; }
    virtual long Active() const { return m_fActive; }
    virtual uint32_t Opacity() const { return m_nOpacity; }
    int32_t Width() override { return m_rcClient.Width(); }
    int32_t Height() override { return m_rcClient.Height(); }
    virtual uint32_t OpaqueThreshold() const { return m_nOpaqueThreshold; }
    virtual long OpaqueBlit() const { return m_fOpaqueBlit; }
    virtual long DirectBlit() const { return m_fDirectBlit; }
    virtual long CanGetFocus() const { return m_fCanGetFocus; }
    virtual long StayInParent() const { return m_fStayInParent; }
    // The placement record; a caller may change it and then call
    // RecalcSizePosition.
    virtual CPositioner* Positioner() { return &m_Positioner; }
    // The root of the tree when it is a backdrop, else null.
    virtual CBackdrop* Backdrop();
    virtual long AddOpaqueArea(const gCRect& rect);
    virtual long RemoveOpaqueArea(const gCRect& rect);
    virtual long ResetOpaqueRegion();
    // Fixed positions: the percent and centre flags of the axis are cleared,
    // the edge flags stay.
    virtual long SetPosition(long x, long y, long redraw);
    virtual long SetPosition(const gCPoint& point, long redraw);
    virtual long SetXPos(long x, long redraw);
    virtual long SetYPos(long y, long redraw);
    virtual long MoveRelative(long dx, long dy, long redraw);
    virtual long MoveRelative(const gCPoint& by, long redraw);
    // Turns the positioner into m_rcClient (see CWidgetGeometry.cpp).
    virtual long RecalcSizePosition(long redraw);

    // --- Tree ---
    // child goes to index 0 (topmost); it must not be null.
    virtual long AddChild(CWidget* child, long redraw);
    // 6 for a null child; the index is clamped to 0 .. ChildCount().
    virtual long InsertChildAt(CWidget* child, long index, long redraw);
    // This widget or the first of its subtree, depth first in index order.
    virtual CWidget* FindByName(const gCString& name);
    virtual CWidget* FindByID(uint32_t id);
    // 1 when the widget is this one or lies in its subtree.
    long FindByPointer(const CWidget* widget) const;
    virtual long GetChildIndex(const CWidget* child) const;
    virtual CWidget* ChildWithFocus() const { return m_pChildWithFocus; }
    virtual long SetFocus(long announce);
    virtual long SetTabFocus(long announce);
    virtual long ChildCount() const { return m_aChildren.GetSize(); }
    // Clamped to the first or last child; null without children.
    virtual CWidget* Child(long index) const;
    // The index is clamped to the first or last child; 6 without children.
    virtual long RemoveChild(long index, long redraw);
    virtual long RemoveChild(CWidget* child, long redraw);
    virtual long RemoveChildByName(const gCString& name, long redraw);
    virtual long RemoveChildByID(uint32_t id, long redraw);
    virtual long RemoveChildren(long redraw);
    // As the removing operations, without deleting the child, whose parent
    // field stays as it was.
    virtual long RemoveChildNoDelete(long index, long redraw);
    virtual long RemoveChildNoDelete(CWidget* child, long redraw);
    // Priority moves: index 0 is topmost.
    long SetHighestPriority(long index, long redraw);
    long SetLowestPriority(long index, long redraw);
    long SetMeHighestPriority(long redraw);
    long SetMeLowestPriority(long redraw);
    // Puts widget directly above (before) or below (after) ref.
    long MoveAbove(CWidget* widget, CWidget* ref, long redraw);
    long MoveBelow(CWidget* widget, CWidget* ref, long redraw);
    long MoveMeAbove(CWidget* ref, long redraw);
    long MoveMeBelow(CWidget* ref, long redraw);
    // The deepest topmost visible, active widget that accepts the point
    // (local coordinates), or null.
    virtual CWidget* WidgetAtPoint(gCPoint& point);
    // The widgets of the subtree, this one included.
    virtual long WidgetTotal() const;
    CWidget* Parent() const { return m_pParent; }

    // --- Coordinates, changed in place ---
    virtual void LocalToParent(gCPoint& point) const;
    virtual void LocalToParent(gCRect& rect) const;
    virtual void ParentToLocal(gCPoint& point) const;
    virtual void ParentToLocal(gCRect& rect) const;
    virtual void DesktopToLocal(gCPoint& point) const;
    virtual void DesktopToLocal(gCRect& rect) const;
    virtual void LocalToDesktop(gCPoint& point) const;
    virtual void LocalToDesktop(gCRect& rect) const;
    virtual void BackdropToLocal(gCPoint& point) const;
    virtual void BackdropToLocal(gCRect& rect) const;
    virtual void LocalToBackdrop(gCPoint& point) const;
    virtual void LocalToBackdrop(gCRect& rect) const;

    // --- Drawing (CWidgetRender.cpp) ---
    // The widget's own content; the base draws nothing.
    virtual long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity);
    virtual long PreRenderNotification(const gCRect& rect, CImage* image, uint32_t opacity);

    // --- Invalidation (CWidgetInvalidate.cpp), local coordinates ---
    virtual long PassInvalidatedAreaToParent(const gCRect& rect, long redraw);
    // rect in the parent's coordinates: an area this widget covered or now
    // covers.
    virtual long PassChangeCoverageToParent(const gCRect& rect, long redraw);
    long InvalidateArea(const gCRect& rect, long redraw) override;
    virtual long InvalidateTotal(long redraw);
    virtual long InvalidateClient(long redraw);
    long PassRedraw() override;
    // Copies drawn pixels for a move that keeps the size (parent
    // coordinates).
    virtual long DirectBlit(const gCRect& oldRect, const gCRect& newRect);
    virtual long DirectBlit(const CRegion& area, const gCPoint& offset);
    virtual long DirectBlitNoCheck(const CRegion& sources, const gCPoint& offset);

    // --- Hit tests ---
    // The base has no pixels: 1 for every point when the opaque threshold is
    // not 0.
    virtual long OpaquePixel(gCPoint& point);
    // The test of gestures.
    virtual long OpaquePixelArea(gCPoint& point);
    // The widget's shape as an 8-bit mask; the base offers none (0).
    virtual long GetAlpha(CImage8* mask);
    // Adds the areas drawn above this widget, moved by offset.
    virtual long GetWidgetAreasAbove(CRegion& region, const gCPoint& offset) const;

    // --- Effects, four slots each under, between and over the content ---
    // The effect becomes this widget's; an effect already in the slot is
    // deleted. 6 for an index outside 0 to 3 or a null effect, which then
    // stays the caller's.
    virtual long AddEffectU(CWidgetEffectBase* effect, long index, long redraw);
    virtual long AddEffectB(CWidgetEffectBase* effect, long index, long redraw);
    virtual long AddEffectO(CWidgetEffectBase* effect, long index, long redraw);
    virtual long EffectChanged(CWidgetEffectBase* effect, long redraw);
    virtual long UpdateAllEffects();
    virtual long EffectParentMoved(CWidget* widget, gCRect& rect);
    virtual long RebuildTotalAreaRect();
    virtual long DestroyEffects();
    virtual long DestroyEffectU(long index);
    virtual long DestroyEffectB(long index);
    virtual long DestroyEffectO(long index);
    virtual long RenderEffectsU(const gCRect& rect, CImage* image, uint32_t opacity);
    virtual long RenderEffectsB(const gCRect& rect, CImage* image, uint32_t opacity);
    virtual long RenderEffectsO(const gCRect& rect, CImage* image, uint32_t opacity);
    virtual CWidgetEffectBase* EffectUnder(long index) const;
    virtual CWidgetEffectBase* EffectBetween(long index) const;
    virtual CWidgetEffectBase* EffectOver(long index) const;
    // The first effect of that type here (under, between, over, each 0 to
    // 3), else the parent's answer; null at the root.
    virtual CWidgetEffectBase* FindFirstParentEffect(uint32_t typeID) const;

    // --- Ancestors ---
    // 1 when an ancestor (not this widget) has the name, the id, or is the
    // widget.
    virtual long IsInHierarchy(const gCString& name) const;
    virtual long IsInHierarchy(uint32_t id) const;
    virtual long IsInHierarchy(const CWidget* widget) const;
    virtual CWidget* FindInHierarchy(const gCString& name) const;
    virtual CWidget* FindInHierarchy(uint32_t id) const;
    // 6 for a null parent.
    virtual long ReparentWidget(CWidget* newParent, long redraw);
    virtual long DetachFromParentNoDelete(long redraw);
    // No tab order in the base widget.
    virtual long AutoTabToTarget() { return 0; }
    virtual long TabToTarget(CWidget*) { return 0; }
    // 1 when this widget lies on the focus path from the backdrop.
    virtual long IsFocusInHierarchy();
    // Deletes every child without invalidating.
    virtual long DestroyChildren();
    // Stores the parent only.
    virtual long SetParent(CWidget* parent);
    virtual long PropagateSetFocus(CWidget* child, CWidget* focus, long announce);

    // --- Compositing (CWidgetRender.cpp) ---
    virtual long PassPreRenderNotification(const gCRect& rect, CImage* image, uint32_t opacity);
    // covered must be empty on entry; it returns what was drawn completely,
    // in this widget's local coordinates.
    virtual long PassRenderAreaOpaque(const gCRect& rect, CImage* image, uint32_t opacity, gCRect& covered);
    virtual long PassRenderAreaTransparent(const gCRect& rect, CImage* image, uint32_t opacity);
    // Children from fromIndex down to 0, then the over effects; −1 draws the
    // over effects only. rect in local coordinates.
    virtual long CompositeUp(const gCRect& rect, CImage* image, uint32_t opacity, long fromIndex);
    virtual long SizeChanged() { return 0; }
    virtual long SizeChangedComplete() { return 0; }
    virtual long RenderEffectsOneArray(CWidgetEffectBase* const* slots, const gCRect& rect, CImage* image,
                                       uint32_t opacity);
    virtual long NotifyPreRenderEffects(CWidgetEffectBase* const* slots, const gCRect& rect, CImage* image,
                                        uint32_t opacity);
    virtual long InvalidateContainerChildren(long redraw);
    virtual long InvalidateContainerChildren(const gCRect& rect, long redraw);
    // Renders root's tree into image over rect (root's parent coordinates;
    // a backdrop's own).
    virtual long CompositeArea(const gCRect& rect, CWidget* root, CImage* image);

    // --- Event passing (CWidgetEvents.cpp); points in parent coordinates ---
    virtual long PassKeyDown(CWidget*& handled, uint32_t key);
    virtual long PassKeyUp(CWidget*& handled, uint32_t key);
    virtual long PassTimer(CWidget*& handled, uint32_t id);
    virtual long PassHeartbeat();
    // The earliest need of what PassHeartbeat would beat.
    virtual uint64_t PassHeartbeatDue(uint64_t now);
    virtual long PassMouseMove(CWidget*& handled, gCPoint& point);
    virtual long PassButtonDownL(CWidget*& handled, gCPoint& point);
    virtual long PassButtonUpL(CWidget*& handled, gCPoint& point);
    virtual long PassButtonDownM(CWidget*& handled, gCPoint& point);
    virtual long PassButtonUpM(CWidget*& handled, gCPoint& point);
    virtual long PassMouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point);
    virtual long PassButtonDownR(CWidget*& handled, gCPoint& point);
    virtual long PassButtonUpR(CWidget*& handled, gCPoint& point);
    virtual long PassRolloverTest(CWidget*& handled, gCPoint& point);
    virtual long PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data,
                             EGestureState state);
    // The first non-zero answer of a depth-first broadcast, parents first.
    virtual long PassMessage(uint32_t id, void* data, uint64_t value);
    // The RenderProc procedure when installed, else RenderArea.
    virtual long DoRenderArea(const gCRect& rect, CImage* image, uint32_t opacity);

    const gCRect& ClientRect() const { return m_rcClient; }
    const gCRect& TotalRect() const { return m_rcTotal; }
    const CRegion& OpaqueRegion() const { return m_rgnOpaque; }
    const CRegion& TransparentRegion() const { return m_rgnTransparent; }

    // The widget that owns the current mouse gesture, from its left press to
    // the release; null otherwise.
    static inline CWidget* m_wgMouseGestureCaptureWidget = nullptr;
    // The widget that took the current touch gesture at its first phase.
    static CWidget* GestureTarget() { return m_wgGestureTarget; }
    // --- Resources (CWidgetResources.cpp) ---
    // What a loader collects while it reads a chunk stream, to act on once
    // the whole stream is read: the children to build, each a resource name
    // and a type tag. Classes with more to collect derive their own.
    class CWidgetDataHolder : public gCBaseObject
    {
    public:
        gCArray<uint32_t> m_aTypes;
        gCArray<gCString> m_aNames;
    };
    // Loads this widget from its resource block, of type TypeID(), by id or
    // name. A null file, or the application's resource file, is read with
    // the application's index while it has entries (6 without an
    // application object); another file is searched from where it stands,
    // after a move to the location the given index knows. 22 when there is
    // no such block; else SetFromResData's answer. What was read before a
    // failure stays in the widget.
    [[nodiscard]] virtual long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] virtual long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // A new widget loaded from its resource, in no tree; null on failure.
    [[nodiscard]] static CWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // Reads the block's chunk stream from the file's position, applies every
    // chunk and builds the children it lists. Each failure is reported where
    // it happens and answered.
    [[nodiscard]] virtual long SetFromResData(gCFile* file);
    // One chunk whose tag has been read, the stream at its payload. A class
    // with chunks of its own handles those and hands every other tag to its
    // base class's parser; this one answers 6 for a tag nobody knows.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder);
    // Builds the children the holder lists, in order, each from its own
    // resource; the last one listed ends up topmost. 23 when one cannot be
    // built (its name is reported); those after it are not built.
    [[nodiscard]] virtual long ConstructHierarchy(CWidgetDataHolder* holder, gCFile* file);
    // Shared widgets (the cursors a backdrop keeps) are never deleted by
    // whoever happens to hold them last.
    void SetShared(long shared) { m_fPoolOwned = shared ? 1 : 0; }

    // Forgets both (tests start from a clean state).
    static void ResetGestureState()
    {
        m_wgMouseGestureCaptureWidget = nullptr;
        m_wgGestureTarget = nullptr;
    }

protected:
    struct SHandler
    {
        AnyProcType m_pProc = nullptr;
        void* m_pContext = nullptr;
    };

    // The slot's procedure, as its own type.
    template <class TProc> TProc Proc(long slot) const { return reinterpret_cast<TProc>(m_aHandler[slot].m_pProc); }
    long SetHandler(long slot, AnyProcType proc, void* context, uint32_t bits);

    uint32_t m_anUserData[8] = {};
    gCResourceObject* m_apUserObject[8] = {};
    SHandler m_aHandler[kHandlerCount];
    // SetHeartbeatDue's procedure and the heartbeat it answers for.
    HeartbeatDueProcType m_pHeartbeatDue = nullptr;
    SHandler m_HeartbeatDueFor;
    uint32_t m_nEventsHandled = kEventMessage;
    gCRect m_rcClient;
    gCRect m_rcTotal;
    gCArray<CWidget*> m_aChildren;
    CWidget* m_pParent = nullptr;
    int32_t m_fStayInParent = 0;
    int32_t m_fCanGetFocus = 1;
    int32_t m_fVisible = 0;
    int32_t m_fActive = 1;
    CWidget* m_pChildWithFocus = nullptr;
    // Written by the backdrop when the widget is opened modally: 1 soft,
    // 0 hard.
    int32_t m_fSoftModal = 0;
    uint32_t m_nOpacity = 255;
    uint32_t m_nOpaqueThreshold = 0;
    int32_t m_fPropagateOpacity = 1;
    int32_t m_fOpaqueBlit = 0;
    int32_t m_fDirectBlit = 0;
    CWidgetEffectBase* m_apEffectU[4] = {};
    CWidgetEffectBase* m_apEffectB[4] = {};
    CWidgetEffectBase* m_apEffectO[4] = {};
    CPositioner m_Positioner;
    CRegion m_rgnOpaque;
    CRegion m_rgnTransparent;
    int32_t m_fInOpaquePass = 0;

private:
    // Tree bookkeeping shared by the adding, moving and removing operations.
    long InsertIntoList(CWidget* child, long index);
    long InvalidateAdded(CWidget* child, long redraw);
    long TakeOutAt(long index, long redraw, bool destroy);
    long MoveChild(long from, long to, long redraw);
    // Clears what points at a child leaving the list: this widget's focus
    // step and, when the focused widget lies in its subtree, the backdrop's
    // focus record.
    void ForgetFocusIn(CWidget* child);
    // The invalidation of visibility and opacity changes.
    long InvalidateForChange();
    long AddEffect(CWidgetEffectBase** slots, uint32_t priority, CWidgetEffectBase* effect, long index,
                   long redraw);
    static long DestroyEffectIn(CWidgetEffectBase** slots, long index);
    // The steps of RecalcSizePosition.
    bool PlaceFromPositioner(gCRect& placed) const;
    long ResizeFromPositioner(long redraw);
    long ApplyPlacement(const gCRect& placed, long redraw);
    long OpaqueRegionPass(const gCRect& local, CImage* image, uint32_t opacity);
    // A rectangle of this widget's drawing space in the space its drawing
    // pass was given (the parent's, shifted by the client rectangle only).
    gCRect FromPassSpace(const gCRect& rect) const;
    // The back-to-front walk of drawing, or with prepare of the
    // notification before it.
    long PassBackToFront(const gCRect& rect, CImage* image, uint32_t opacity, bool prepare);
    // The common route of pointer events: the bit, the inside test (unless
    // anywhere), the children topmost first, the hit test, then own.
    template <class TChild, class TOwn>
    long PassPointEvent(uint32_t bit, bool anywhere, CWidget*& handled, const gCPoint& point, TChild child,
                        TOwn own);
    long PassPointHandler(long slot, uint32_t bit, CWidget*& handled, gCPoint& point,
                          long (CWidget::*pass)(CWidget*&, gCPoint&), long (CWidget::*own)(CWidget*&, gCPoint&));
    long PassKey(long slot, CWidget*& handled, uint32_t key, long (CWidget::*pass)(CWidget*&, uint32_t),
                 long (CWidget::*own)(CWidget*&, uint32_t));
    // The chunks of ParseResData that are not one plain int32 or real.
    long ParseOwnResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder);
    long ParseHierarchy(gCMemFile* stream, CWidgetDataHolder* holder);

    static inline CWidget* m_wgGestureTarget = nullptr;
    // Set while the widget stands in its parent's list, so that deleting it
    // directly can take it out without reaching a parent it no longer has.
    int32_t m_fListed = 0;

    friend class CWidgetEffectBase;
    // The backdrop marks the widgets it opens modally.
    friend class CBackdrop;
};
static_assert(sizeof(CWidget::CPositioner) == 64, "sixteen 32-bit words");
