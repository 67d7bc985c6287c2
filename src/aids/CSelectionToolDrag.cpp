// The selection tool's gestures: the loop from a press on the canvas to the
// release, which draws a shape's feedback and applies it, moves the
// selection, adds a polygon's corners or deselects on a plain click; and the
// polygon's rubber band while the pointer moves without a button.
//
// Positions are the canvas widget's view pixels, which CCanvas::Translate
// turns into document coordinates.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CSelectionTool.h"
#include "CSelectionUtils.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "MessageIds.h"

namespace
{
constexpr uint32_t kDragKeyEscape = 27;
constexpr uint32_t kDragKeySpace = 143;
// Far from any point a press can have.
constexpr float kDragNowhere = -1.0e23f;

// Null where no interface is running. The gesture still runs then and selects without feedback,
// which is why the uses of this pointer are guarded.
CQK2CursorManagerFace* DragCursors()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->CursorManager() : nullptr;
}

float DragDistance(const gCRPoint& a, const gCRPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

gCRPoint DragPointer(const CCanvas& canvas)
{
    const gCPoint at = canvas.WindowPointer();
    return gCRPoint(float(at.x), float(at.y));
}

// Where tablet services exist, their answer alone decides; the application's mouse button state is
// asked for only without them.
bool DragButtonDown(CAppBase& app)
{
    if (CTabletServices* tablet = app.TabletServices())
        return tablet->ButtonDown() != 0;
    return app.LButtonStillDown() != 0;
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
long DragRoundHalfAway(float v)
{
    return long(v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f));
}

// The canvas widget holds the pointer for the gesture.
class CDragModalScope
{
public:
    explicit CDragModalScope(CCanvas& canvas) : m_Canvas(canvas) {}
    ~CDragModalScope() { End(); }
    CDragModalScope(const CDragModalScope&) = delete;
    CDragModalScope& operator=(const CDragModalScope&) = delete;
    void Begin()
    {
        CWidget* widget = m_Canvas.m_pCanvasWidget;
        m_pRoot = widget ? widget->Backdrop() : nullptr;
        // A non-zero answer counts as a refusal. Forgetting the root then keeps End from ending a
        // modal state that this scope did not start.
        if (m_pRoot && m_pRoot->DoModal(widget) != 0)
            m_pRoot = nullptr;
    }
    // Runs twice in a normal gesture, once by hand after the loop and once from the destructor.
    // Clearing m_pRoot makes the second call do nothing.
    void End()
    {
        if (m_pRoot)
            (void)m_pRoot->EndModal();
        m_pRoot = nullptr;
    }

private:
    CCanvas& m_Canvas;
    CBackdrop* m_pRoot = nullptr;
};

// What every way out of a gesture puts back: the tool's own mode and no
// offset of the ants.
class CDragGestureScope
{
public:
    // Both members are bound by reference and their values saved before the body replaces the
    // canvas. The scope must therefore be built before the modifier keys change the mode, or the
    // changed mode would be the one restored.
    CDragGestureScope(int32_t& mode, CCanvasFace*& canvas, CCanvas& gesture)
        : m_nMode(mode), m_nSaved(mode), m_pCanvas(canvas), m_pSavedCanvas(canvas)
    {
        CSelectionUtils::m_ptPanSelection = gCPoint();
        m_pCanvas = &gesture;
    }
    ~CDragGestureScope()
    {
        CSelectionUtils::m_ptPanSelection = gCPoint();
        m_nMode = m_nSaved;
        m_pCanvas = m_pSavedCanvas;
    }
    CDragGestureScope(const CDragGestureScope&) = delete;
    CDragGestureScope& operator=(const CDragGestureScope&) = delete;

private:
    int32_t& m_nMode;
    int32_t m_nSaved;
    CCanvasFace*& m_pCanvas;
    CCanvasFace* m_pSavedCanvas;
};
} // namespace

// Runs the whole gesture in one call and comes back only after the release or a cancel. The answer
// is that of SetSelection, PanAndRecord or the deselect command, whichever ended the gesture, and
// 0 where none of them ran.
long CSelectionTool::HandleCanvasDragLoop(CCanvas& canvas)
{
    if (m_nCopyIndex != 0)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return 0;
    CDragGestureScope gesture(m_nAdditionMode, m_pCanvas, canvas);
    CQK2CursorManagerFace* cursors = DragCursors();
    CVTLBackdropFace* backdrop = canvas.Backdrop();
    const gCRPoint p0 = DragPointer(canvas);
    const long kind = m_nSelectionKind;
    const long proxyPoints = cursors ? cursors->LineProxyPointCount() : 0;

    // Shift adds, Alt subtracts, both intersect, once there is a selection
    // to combine with.
    bool startModifiers = false;
    if (canvas.HasSelectionMask())
    {
        const bool shift = app->IsShiftKeyDown() != 0, alt = app->IsAltKeyDown() != 0;
        if (shift)
            m_nAdditionMode = alt ? kIntersect : kAdd;
        else if (alt)
            m_nAdditionMode = kSubtract;
        startModifiers = shift || alt;
    }
    const long mode = m_nAdditionMode;

    // A plain press on what is at least half selected takes the selection
    // along instead of drawing a shape.
    bool moving = false;
    if (canvas.HasSelectionMask() && mode == kReplace && kind != kBrush && (kind != kPolygon || proxyPoints <= 2))
    {
        gCRPoint d = p0;
        canvas.Translate(d);
        CImage16* mask = canvas.SelectionMask();
        // The bounds are tested on the floats, before the conversion to integers: -0.5 would
        // truncate to 0 and pass for the first column.
        if (mask && d.x >= 0.0f && d.y >= 0.0f && d.x < float(mask->GetWidth()) && d.y < float(mask->GetHeight()))
        {
            CImNav16 nav(mask);
            // Low mask values count as selected: 0x7EFF starts a move, 0x7F00 does not.
            if (nav.IsLocked() && nav.GetPixels())
                moving = nav.Row(int32_t(d.y))[int32_t(d.x)] < 0x7F00;
        }
    }

    // A second click on the same spot closes the polygon.
    if (!moving && kind == kPolygon && cursors && proxyPoints >= 3 && DragDistance(p0, m_ptLastClick) <= kDragPixels &&
        m_timLastClick.ElapsedMilliSeconds() < kDoubleClickMs)
    {
        // The first corner is repeated so that the outline ends where it began. SetSelection gets
        // only the click position as arguments, so the corners have to stay in the line proxy
        // until it has returned.
        cursors->AddLineProxyPoint(cursors->LineProxyPoint(0), 0);
        const long r = SetSelection(p0, p0);
        cursors->RemoveLineProxy(1);
        // No press can lie within kDragPixels of this point, so a quick third click is not taken
        // for another closing one.
        m_ptLastClick = gCRPoint(kDragNowhere, kDragNowhere);
        return r;
    }
    // The wand selects on the press itself and never enters the loop, unless the press landed on
    // the selection and moves it.
    if (!moving && kind == kMagicWand)
        return SetSelection(p0, p0);

    (void)SetUIData(msgStrokeStarting, this, 0); // a notice: the interface clears the way
    // A polygon already under way keeps the corners it has; any other gesture, a move included,
    // starts a new proxy at the press.
    if (cursors && !(kind == kPolygon && proxyPoints > 0))
        cursors->PrepareForLineProxy(p0);
    // With two or more points present, even a click without movement has to reach the polygon case
    // below, where its corner is added.
    bool dragged = kind == kPolygon && proxyPoints >= 2;
    bool wentAway = false;
    bool cancelled = false;
    CDragModalScope modal(canvas);
    modal.Begin();

    gCRPoint previous = p0;
    gCRPoint pointer = p0;
    gCRPoint anchor = p0;
    gCRPoint c0 = p0, c1 = p0;
    // The modifiers that chose the mode shape nothing until they are let go.
    bool startHeld = startModifiers;
    // The condition is tested first, so a button already released skips the loop and leaves c0 and
    // c1 at the press.
    while (DragButtonDown(*app))
    {
        (void)app->AppHeartbeat(); // its answer concerns the idle work only
        pointer = DragPointer(canvas);
        if (pointer.x != previous.x || pointer.y != previous.y)
        {
            const bool far = DragDistance(pointer, p0) >= kDragPixels;
            // Small jitter around the press draws nothing for the dragged shapes. Because previous
            // stays at p0 meanwhile, the first step that counts is at least kDragPixels long and
            // sets dragged as well.
            const bool ignored = !moving && !wentAway && !far && kind != kPolygon;
            if (!ignored)
            {
                wentAway = wentAway || far;
                if (DragDistance(pointer, previous) >= kDragPixels)
                    dragged = true;
                const bool shift = app->IsShiftKeyDown() != 0, alt = app->IsAltKeyDown() != 0;
                // With Shift held at the press to add, the box stays free until a handled movement
                // finds both keys up. Pressing Shift again after that makes it square.
                if (startHeld && !shift && !alt)
                    startHeld = false;
                if (moving)
                {
                    CSelectionUtils utils;
                    // Called once with the old offset and once with the new, so both places of the
                    // ants are covered. The offset is always taken from the press, so rounding
                    // does not add up over the steps.
                    utils.InvalidateMarquee(&canvas, backdrop, 0, 0);
                    CSelectionUtils::m_ptPanSelection =
                        gCPoint(int32_t(DragRoundHalfAway(pointer.x - p0.x)), int32_t(DragRoundHalfAway(pointer.y - p0.y)));
                    utils.InvalidateMarquee(&canvas, backdrop, 0, 1);
                }
                else
                {
                    if ((kind == kRectangle || kind == kEllipse) && app->IsKeyDown(kDragKeySpace))
                    {
                        // The anchor takes the same step as the pointer, so the size holds: anchor
                        // (10,10) and a pointer going from (30,20) to (35,20) give anchor (15,10),
                        // still 20 by 10.
                        anchor.x += pointer.x - previous.x;
                        anchor.y += pointer.y - previous.y;
                    }
                    // Both corners start afresh from the unconstrained anchor and pointer at each
                    // step, so letting go of Shift or Alt brings the free shape back.
                    c0 = anchor;
                    c1 = pointer;
                    if ((kind == kRectangle || kind == kEllipse) && !startHeld)
                    {
                        if (shift)
                        {
                            // The shorter side wins and each direction keeps its sign: from
                            // (10,10) to (40,-10), dx is 30, dy is -20 and m is 20, so c1 becomes
                            // (30,-10).
                            const float dx = c1.x - c0.x, dy = c1.y - c0.y;
                            const float m = std::min(std::fabs(dx), std::fabs(dy));
                            c1 = gCRPoint(c0.x + (dx < 0.0f ? -m : m), c0.y + (dy < 0.0f ? -m : m));
                        }
                        // Mirrors c1 through the anchor, which becomes the centre. It comes after
                        // the Shift step so that the doubled box stays square: c1 (30,-10) around
                        // (10,10) gives c0 (-10,30), a box of 40 by 40.
                        if (alt)
                            c0 = gCRPoint(anchor.x - (c1.x - anchor.x), anchor.y - (c1.y - anchor.y));
                    }
                    // Sorts the corners so that c0 holds the smaller coordinates: (-10,30) and
                    // (30,-10) become (-10,-10) and (30,30).
                    const gCRPoint lo(std::min(c0.x, c1.x), std::min(c0.y, c1.y));
                    const gCRPoint hi(std::max(c0.x, c1.x), std::max(c0.y, c1.y));
                    c0 = lo;
                    c1 = hi;
                    if (cursors)
                        switch (kind)
                        {
                        case kRectangle:
                            // A box without width or height is not drawn; the previous outline
                            // stays until there is an area again.
                            if (c0.x != c1.x && c0.y != c1.y)
                            {
                                cursors->RemoveLineProxy(0);
                                cursors->PrepareForLineProxy(c0);
                                cursors->AddLineProxyPoint(gCRPoint(c0.x, c1.y), 0);
                                cursors->AddLineProxyPoint(c1, 0);
                                cursors->AddLineProxyPoint(gCRPoint(c1.x, c0.y), 0);
                                cursors->AddLineProxyPoint(c0, 1);
                            }
                            break;
                        case kEllipse:
                            cursors->RenderCircleProxy(c0, c1, 1);
                            break;
                        case kPolygon:
                            cursors->RenderLineProxy(pointer, 1);
                            break;
                        case kFreehand:
                            // Each handled position becomes a point of the freehand outline, while
                            // the polygon above only shows a band to the pointer and gets its
                            // corner on release.
                            cursors->AddLineProxyPoint(pointer, 1);
                            break;
                        default:
                            break;
                        }
                }
                // The point lives on the stack and is passed by address, so a receiver may use it
                // only during the call.
                CTabletPoint at;
                at.m_rX = pointer.x;
                at.m_rY = pointer.y;
                (void)SetUIData(msgStrokePoint, this, int64_t(reinterpret_cast<intptr_t>(&at))); // a notice
                previous = pointer;
            }
        }
        // Checked on every pass, also when the pointer rests, so a cancel needs no movement.
        if (app->RButtonStillDown() || app->IsKeyDown(kDragKeyEscape))
        {
            cancelled = true;
            break;
        }
    }
    (void)SetBackboneData(msgLayerChanged, this, -1); // a notice: the drag is over
    // Ended here and not left to the destructor, so that the pointer is no longer held while the
    // selection is computed.
    modal.End();

    long result = 0;
    if (dragged && !cancelled)
    {
        // A move takes the label -1 whatever the shape kind is, so a press on the selection never
        // draws that shape.
        switch (moving ? -1 : kind)
        {
        case kEllipse:
            // Takes the same corners as the last RenderCircleProxy call; nothing may change c0 or
            // c1 between the loop and this point.
            if (cursors)
                cursors->RemoveCircleProxy(c0, c1, 1);
            result = SetSelection(c0, c1);
            break;
        case kFreehand:
            if (cursors)
                cursors->AddLineProxyPoint(cursors->LineProxyPoint(0), 0);
            result = SetSelection(c0, c1);
            if (cursors)
                cursors->RemoveLineProxy(1);
            break;
        case kPolygon:
        {
            // Forgotten first and set again below only for a true click, so a corner placed by
            // dragging cannot be the first half of a double click.
            m_ptLastClick = gCRPoint(kDragNowhere, kDragNowhere);
            const long n = cursors ? cursors->LineProxyPointCount() : 0;
            if (n >= 3 && DragDistance(pointer, cursors->LineProxyPoint(0)) <= kDragPixels)
            {
                // The release near the first corner closes the outline by overwriting the last
                // point with that corner, so no extra point is added beside it.
                cursors->ChangeLineProxyPoint(n - 1, cursors->LineProxyPoint(0), 0);
                result = SetSelection(c0, c1);
                cursors->RemoveLineProxy(1);
            }
            else
            {
                if (cursors)
                    cursors->AddLineProxyPoint(pointer, 1);
                if (DragDistance(pointer, p0) <= kClickPixels)
                {
                    // The position is that of the press but the time runs from the release; the
                    // next press is measured against both.
                    m_ptLastClick = p0;
                    m_timLastClick.StartTimer();
                }
            }
            break;
        }
        case kRectangle:
            result = SetSelection(c0, c1);
            if (cursors)
                cursors->RemoveLineProxy(1);
            break;
        case -1:
        {
            // Read while the offset still stands, since the gesture scope clears it on return. It
            // is in whole view pixels.
            const gCRPoint offset(float(CSelectionUtils::m_ptPanSelection.x),
                                  float(CSelectionUtils::m_ptPanSelection.y));
            CSelectionUtils utils;
            utils.InvalidateMarquee(&canvas, backdrop, 0, 0);
            if (cursors)
                cursors->RemoveLineProxy(1);
            result = PanAndRecord(canvas, offset, 0);
            break;
        }
        default:
            break;
        }
        return result;
    }

    // No drag, or a cancelled one: the feedback goes and the selection
    // stays; the polygon keeps its corners.
    if (cursors)
    {
        if (kind == kEllipse)
            cursors->RemoveCircleProxy(c0, c1, 1);
        else if (kind == kRectangle || kind == kFreehand || (moving && kind != kPolygon))
            cursors->RemoveLineProxy(1);
    }
    if (moving)
    {
        // The ants go back to where the selection still is.
        CSelectionUtils::m_ptPanSelection = gCPoint();
        CSelectionUtils utils;
        utils.InvalidateMarquee(&canvas, backdrop, 0, 1);
    }
    // A plain click in replace mode deselects, whether it was let go or
    // cancelled; a click meant to add or subtract does nothing.
    if (!dragged && mode == kReplace)
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            return ui->ExecuteCommand(kDeselectAllCommand, 0, nullptr, 1);
    return 0;
}

// Handles one pointer movement per call, without a loop of its own. Returns 2 when the band was
// drawn and 0 when there was nothing to do or the right button dropped the polygon.
long CSelectionTool::HandleCanvasMoveLoop(CCanvas& canvas)
{
    if (m_nSelectionKind != kPolygon || m_nCopyIndex != 0)
        return 0;
    CQK2CursorManagerFace* cursors = DragCursors();
    // The band needs at least one corner already placed.
    if (!cursors || cursors->LineProxyPointCount() < 1)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    if (app && app->RButtonStillDown())
    {
        cursors->RemoveLineProxy(1);
        return 0;
    }
    cursors->RenderLineProxy(DragPointer(canvas), 1);
    return 2;
}
