// The view gestures of the canvas widget: the right press (drag, turn or
// zoom the view, the context menu, a sticker's own menu), the middle press,
// the wheel, trackpad gestures and the widget's heartbeat.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CCanvasHighlightOverlayManager.h"
#include "CGestureData.h"
#include "CHideCursor.h"
#include "CIdleBeat.h"
#include "CPaintSymmetryManagerFace.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CSelectionToolFace.h"
#include "CSelectionUtilsFace.h"
#include "CStickerLayerFace.h"
#include "CTextLayerFace.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "CanvasSupport.h"
#include "CanvasTools.h"
#include "MessageIds.h"

using CanvasSupport::AsValue;

namespace
{
// Held together with the left button, this key keeps PressRight's drag loop running just as the
// right button does.
constexpr uint32_t kKeySpace = 143;
// A right press counts as a drag once the pointer leaves this square.
constexpr int32_t kDeadZone = 8;
constexpr float kZoomPerPixel = 0.004f;
// Negative, so a positive wheel distance zooms out: a distance of 100 takes scale 2.0 to 2.0 -
// 0.001 * 2.0 * 100 = 1.8.
constexpr float kZoomPerWheelUnit = -0.001f;
constexpr float kMinViewScale = 0.05f;
constexpr float kMaxViewScale = 8.0f;
// The canvas's context menu.
constexpr int32_t kContextMenuID = 100053;
constexpr long kPolygonMode = 2;
constexpr long kFreePolygonMode = 3;

CScriptManagerFace* Script()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->ScriptManager() : nullptr;
}

bool ScriptPlaying()
{
    CScriptManagerFace* script = Script();
    return script && script->State() == CScriptManagerFace::kPlaying;
}

CXFormOverlayManagerFace* Overlay()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->XFormOverlayManager() : nullptr;
}

CPaintSymmetryManagerFace* Symmetry()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

CQK2CursorManagerFace* Cursors()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->CursorManager() : nullptr;
}

long OverlayVisible()
{
    CXFormOverlayManagerFace* overlay = Overlay();
    return overlay && overlay->Visible() ? 1 : 0;
}

long SymmetryVisible()
{
    CPaintSymmetryManagerFace* symmetry = Symmetry();
    return symmetry && symmetry->Visible() ? 1 : 0;
}

// Callers compare the result with the scale in force and skip the change when both are equal. At
// 8.0 a further zoom in comes back as 8.0, so nothing is invalidated or sent.
float ClampedViewScale(float scale)
{
    return std::clamp(scale, kMinViewScale, kMaxViewScale);
}

// Holds the flag for the gesture's time, whichever way it ends.
class CViewDragging
{
public:
    // The destructor writes 0 rather than the value found here, so two of these must not nest on
    // one flag. The reference also means the flag's owner has to outlive the object.
    explicit CViewDragging(int32_t& flag) : m_rFlag(flag) { m_rFlag = 1; }
    ~CViewDragging() { m_rFlag = 0; }
    CViewDragging(const CViewDragging&) = delete;
    CViewDragging& operator=(const CViewDragging&) = delete;

private:
    int32_t& m_rFlag;
};
} // namespace

// ---------------------------------------------------------------------------
// The handlers

long CCanvas::CanvasRDown(void* context, CWidget* widget, CWidget*& capture, gCPoint& point)
{
    // The cast is unchecked: the handler has to be registered with the CCanvas itself as its
    // context.
    return context ? static_cast<CCanvas*>(context)->PressRight(widget, capture, point) : 0;
}

long CCanvas::CanvasMDown(void* context, CWidget*, CWidget*&, gCPoint&)
{
    return context ? static_cast<CCanvas*>(context)->PressMiddle() : 0;
}

long CCanvas::MouseWheelProc(void* context, CWidget* widget, CWidget*& capture, gCPoint&, gCPoint delta)
{
    if (context)
        (void)static_cast<CCanvas*>(context)->Wheel(widget, capture, delta); // always 0
    return 0;
}

long CCanvas::HeartbeatProc(void* context, CWidget*)
{
    return context ? static_cast<CCanvas*>(context)->ViewHeartbeat() : 0;
}

// Mirrors the jobs of ViewHeartbeat: a selection mask needs its marquee moved, and an active text
// layer has a heartbeat of its own. With neither, no beat is asked for, so a job added there needs
// its condition added here.
uint64_t CCanvas::HeartbeatDueProc(void* context, CWidget*, uint64_t)
{
    auto* canvas = static_cast<CCanvas*>(context);
    if (!canvas)
        return CIdleBeat::kNever;
    if (canvas->HasSelectionMask())
        return CIdleBeat::kNow;
    if (canvas->LayerCount() > 0 && dynamic_cast<CTextLayerFace*>(canvas->m_LayerManager.ActiveLayer()))
        return CIdleBeat::kNow;
    return CIdleBeat::kNever;
}

long CCanvas::GestureProc(void* context, CWidget* widget, CWidget*& capture, const gCPoint&, const CGestureData& data,
                          CWidget::EGestureState state)
{
    if (context)
        (void)static_cast<CCanvas*>(context)->Gesture(widget, capture, data, state); // always 0
    return 0;
}

// ---------------------------------------------------------------------------
// Shared steps

void CCanvas::ShowGuidesAgain(long overlayWasVisible, long symmetryWasVisible)
{
    // Takes the visibility read before the gesture hid anything, so a guide that was off stays
    // off. Zero means leave alone, not hide. The managers are looked up afresh instead of being
    // kept through the gesture.
    if (overlayWasVisible)
        if (CXFormOverlayManagerFace* overlay = Overlay())
            overlay->SetVisibility(1, 0);
    if (symmetryWasVisible)
        if (CPaintSymmetryManagerFace* symmetry = Symmetry())
            symmetry->SetVisibility(1, 0);
}

// Panning calls this on both sides of the move. The highlight's position is mapped through the
// view in force at the time, so the first call covers the old place and the second the new one. A
// highlight installed for another canvas is left alone.
void CCanvas::InvalidateHighlight()
{
    CCanvasHighlightOverlayManager* highlight = CCanvasHighlightOverlayManager::Installed();
    if (highlight && highlight->Canvas() == this && highlight->Shows())
        highlight->InvalidateArea(highlight->m_ptPosition, highlight->m_rRadius, 0);
}

// Without a backdrop the point stays in desktop coordinates. That still serves for differences
// between two readings, which is what dragging uses.
gCPoint CCanvas::WindowPointer() const
{
    gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    if (CBackdrop* root = WidgetBackdrop())
        root->DesktopToLocal(at);
    return at;
}

// The point the view turns around, in the window's coordinates. A view that fills more than nine
// tenths of the window in either direction turns around the window's middle, otherwise around its
// own. For a view 900 wide the limit is 900 * 10 / 9 = 1000: a window of 999 takes its own centre.
// The sums are 64 bits wide because the corners can lie far outside the window.
gCPoint CCanvas::ViewPivot() const
{
    CBackdrop* root = WidgetBackdrop();
    const gCRect& v = m_rcView;
    if (root)
    {
        const int32_t width = root->Width(), height = root->Height();
        if (int64_t(width) < (int64_t(v.right) - v.left) * 10 / 9 ||
            int64_t(height) < (int64_t(v.bottom) - v.top) * 10 / 9)
            return gCPoint(width >> 1, height >> 1);
    }
    // The view's centre, where the window's pointer sees it.
    gCPoint centre(int32_t((int64_t(v.left) + v.right) >> 1), int32_t((int64_t(v.top) + v.bottom) >> 1));
    // WindowPointer answers in the backdrop's coordinates, and PressRight subtracts the two
    // points, so the centre has to be brought into the same system.
    if (m_pCanvasWidget)
        m_pCanvasWidget->LocalToBackdrop(centre);
    return centre;
}

void CCanvas::RecordView()
{
    if (CScriptManagerFace* script = Script(); script && script->State() == CScriptManagerFace::kRecording)
        // A view the script could not record is the recorder's to report.
        (void)script->ScriptCanvasXForm();
}

// ---------------------------------------------------------------------------
// The right press

long CCanvas::PressRight(CWidget* widget, CWidget*& capture, gCPoint& point)
{
    CAppBase* app = CAppBase::m_pApp;
    if (ScriptPlaying() || !m_fAcceptRightButton || !app)
        return 0;
    // Set before the early returns below, so the polygon and sticker cases take the capture too.
    capture = widget;

    CQK2CursorManagerFace* cursors = Cursors();
    // With line proxy points present in either polygon mode, the press goes to the selection being
    // drawn and reaches neither the view nor the menu.
    if (auto* selection = dynamic_cast<CSelectionToolFace*>(m_pCurrentTool);
        cursors && cursors->LineProxyPointCount() > 0 && selection &&
        (selection->SelectionMode() == kPolygonMode || selection->SelectionMode() == kFreePolygonMode))
    {
        cursors->RemoveLineProxy(1);
        return 0;
    }

    if (auto* sticker = dynamic_cast<CStickerLayerFace*>(m_LayerManager.ActiveLayer()))
    {
        // Any one of the three locks ends the press here, even where no sticker lies under the
        // pointer, so a locked sticker layer offers neither view drag nor context menu.
        if (sticker->LayerLockAll() || sticker->PreservePixels() || sticker->PreservePosition())
            return sticker->SetUIData(msgLayerLocked, sticker, 0);
        // A negative index means no sticker was hit, and the press goes on as a view drag.
        const long instance = sticker->StickerAtPoint(WidgetToDocument(point));
        if (instance >= 0)
        {
            CStickerInstanceProp prop;
            // The inner max keeps the upper bound at 0 when there are no layers; std::clamp must
            // not be given an upper bound below its lower one.
            prop.m_nLayerIndex =
                int32_t(std::clamp<long>(m_LayerManager.m_nActiveLayer, 0, std::max<long>(LayerCount() - 1, 0)));
            prop.m_nInstanceIndex = int32_t(instance);
            if (long r = sticker->StickerProperties(prop, 0))
                return r;
            // The message carries a pointer to a local, good only until this call returns.
            return SetBackboneData(msgStickerRightClick, this, AsValue(&prop));
        }
    }

    CBackdrop* root = WidgetBackdrop();
    // Declared outside the block because it decides afterwards whether the press was a click.
    bool moved = false;
    {
        // The block ends ahead of the menu code, so the dragging flag is back at 0 and the
        // CHideCursor object is gone before a menu can open.
        CViewDragging dragging(m_fViewDragging);
        if (cursors)
            cursors->Rollover(m_pCanvasWidget, nullptr, 1);
        // Start stays fixed for the dead zone and the turning angle; drag follows the pointer, and
        // panning and zooming work from its last step.
        const gCPoint start = WindowPointer();
        gCPoint drag = start;
        if (root)
            (void)root->DoModal(widget);
        CHideCursor hidden;

        const gCPoint pivot = ViewPivot();
        // Both angles are taken from pointer to pivot, so only their difference counts. Turning
        // adds that difference to the rotation at the press instead of summing small steps, and so
        // gathers no rounding error.
        const float angle0 = std::atan2(float(pivot.y - start.y), float(pivot.x - start.x));
        const float rotation0 = m_rRotation;
        // Read before the loop, because panning hides both guides.
        const long overlayWasVisible = OverlayVisible();
        const long symmetryWasVisible = SymmetryVisible();

        // Polls until release inside this one call. The heartbeat at the end of each pass, moved
        // or not, keeps the application's periodic work going meanwhile.
        while (app->RButtonStillDown() || (app->LButtonStillDown() && app->IsKeyDown(kKeySpace)))
        {
            const gCPoint c = WindowPointer();
            // A distance of 8 in both directions is still a click, 9 in either one is a drag. Once
            // set, moved stays set even if the pointer comes back. The message with 0 goes out
            // once and is matched by the one with 1 after the loop.
            if (!moved && (std::abs(c.x - start.x) > kDeadZone || std::abs(c.y - start.y) > kDeadZone))
            {
                moved = true;
                (void)SetBackboneData(msgViewChange, this, 0);
            }
            if (moved && (c.x != drag.x || c.y != drag.y))
            {
                // The keys are read at each step, so the user can change between turning, zooming
                // and panning without letting go. Changing to Alt applies the whole angle since
                // the press, not just the part since the change.
                if (app->IsAltKeyDown())
                {
                    // Has to come before the rotation changes, while the canvas still describes
                    // the area it is about to leave.
                    InvalidateVCanvasTotal(0);
                    const float angle = std::atan2(float(pivot.y - c.y), float(pivot.x - c.x));
                    float turns = (angle - angle0) / CanvasSupport::kTurn + rotation0;
                    InvalidateOverlayPosition();
                    (void)SetRotation(turns, 0);
                    (void)SetUIData(msgSetViewRotation, this, AsValue(&turns)); // the control follows
                    InvalidateXFormOverlay(1);
                }
                else if (app->IsCtrlKeyDown() || app->IsShiftKeyDown())
                {
                    InvalidateVCanvasTotal(0);
                    const float s = m_rScale;
                    // The step is in proportion to the present scale, so equal hand movements zoom
                    // by about equal ratios: 25 pixels at scale 2.0 give 2.0 + 0.004 * 2.0 * 25 =
                    // 2.2.
                    float scale = ClampedViewScale(s + kZoomPerPixel * s * float(c.x - drag.x));
                    if (scale != s)
                    {
                        InvalidateOverlayPosition();
                        (void)SetBackboneData(msgSetViewScale, this, AsValue(&scale)); // refused: unchanged
                        InvalidateXFormOverlay(1);
                    }
                }
                else
                {
                    // Panning hides the guides instead of moving them along; ShowGuidesAgain
                    // brings them back after the release.
                    if (CXFormOverlayManagerFace* overlay = Overlay())
                        overlay->SetVisibility(0, 0);
                    if (CPaintSymmetryManagerFace* symmetry = Symmetry())
                        symmetry->SetVisibility(0, 0);
                    InvalidateHighlight();
                    (void)DirectBlitCanvasTo(
                        gCPoint(m_rcView.left + c.x - drag.x, m_rcView.top + c.y - drag.y)); // a view kept
                    InvalidateHighlight();
                }
                // Moves on even when a step changed nothing. At the largest scale, dragging back
                // therefore zooms out at once, without first making up the distance travelled past
                // the limit.
                drag = c;
            }
            (void)app->AppHeartbeat();
        }

        // A plain click skips all of this, so it sends no view change and records no view.
        if (moved)
        {
            ShowGuidesAgain(overlayWasVisible, symmetryWasVisible);
            if (m_pCanvasWidget)
                (void)m_pCanvasWidget->InvalidateClient(1);
            (void)SetBackboneData(msgViewChange, this, 1);
            RecordView();
        }
        if (root)
            (void)root->EndModal();
    }

    // Only a press that stayed within the dead zone, with the pointer still over the same widget,
    // opens the menu. It comes after EndModal, so the drag's modal state is over by then.
    if (!moved && root && root->WidgetRollover() == widget)
    {
        if (cursors)
            cursors->Rollover(nullptr, nullptr, 1);
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current(); ui && ui->m_pMenuManager)
        {
            CQK3MenuInfo menu;
            menu.m_nTextListID = kContextMenuID;
            (void)ui->m_pMenuManager->DoPopupMenu(&menu, ui); // the chosen command reports itself
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The middle press, the wheel and the trackpad

long CCanvas::PressMiddle()
{
    if (ScriptPlaying())
        return 0;
    (void)SetBackboneData(msgFitView, this, 0); // a fit that fails leaves the view
    RecordView();
    return 0;
}

long CCanvas::Wheel(CWidget* widget, CWidget*& capture, const gCPoint& delta)
{
    if (ScriptPlaying())
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* root = AppBackdrop();
    const int64_t dx = int64_t(delta.x) * kWheelDeltaFactor;
    const int64_t dy = int64_t(delta.y) * kWheelDeltaFactor;
    (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
    InvalidateVCanvasTotal(0);
    // Ctrl always zooms. Without it the wheel scrolls only if the setting reserves zooming for
    // Ctrl; with the setting off the wheel zooms and never scrolls.
    if ((app && app->IsCtrlKeyDown()) || !m_fMouseWheelZoomWithControlKey)
    {
        const float s = m_rScale;
        float scale = ClampedViewScale(s + kZoomPerWheelUnit * s * float(dy));
        if (scale != s)
        {
            // Redraw is held back while the scale changes and both overlay positions are
            // invalidated. Each 1 needs its matching 0, and PassRedraw comes after the release.
            if (root)
                root->SetRedrawPrevented(1);
            (void)SetBackboneData(msgViewChange, this, 0);
            InvalidateOverlayPosition();
            (void)SetBackboneData(msgSetViewScale, this, AsValue(&scale)); // refused: unchanged
            (void)SetBackboneData(msgViewChange, this, 1);
            InvalidateOverlayPosition();
            if (root)
                root->SetRedrawPrevented(0);
            if (m_pCanvasWidget)
            {
                // The pointer stood still, but another part of the document now lies under it, so
                // a mouse move is played to the canvas. It gets a capture variable of its own and
                // cannot overwrite the caller's.
                gCPoint at = app ? app->CursorLoc() : gCPoint();
                m_pCanvasWidget->DesktopToLocal(at);
                CWidget* hoverCapture = nullptr;
                (void)CanvasMouseMove(this, m_pCanvasWidget, hoverCapture, at); // the cursor follows
            }
            if (root)
                (void)root->PassRedraw();
        }
    }
    else
    {
        if (root)
            root->SetRedrawPrevented(1);
        (void)SetBackboneData(msgViewChange, this, 0);
        InvalidateOverlayPosition();
        // Turns a wheel distance into a view offset: 120 gives -40, and anything from -2 to 2
        // gives 0 because the division drops the fraction. The clamp comes before the narrowing to
        // 32 bits.
        const auto by = [](int64_t d) { return int32_t(std::clamp<int64_t>(-(d / 3), -CanvasSupport::kMaxViewCorner,
                                                                          CanvasSupport::kMaxViewCorner)); };
        // The view, the last total and the shadow describe the same canvas and must move by the
        // same offset, before the position is constrained.
        m_rcView = CanvasSupport::PlacedAt(m_rcView, int64_t(m_rcView.left) + by(dx), int64_t(m_rcView.top) + by(dy));
        m_rcLastTotal.Offset(by(dx), by(dy));
        m_rcShadow.Offset(by(dx), by(dy));
        ConstrainCanvasToBackdrop(0);
        (void)SetBackboneData(msgViewChange, this, 1);
        InvalidateOverlayPosition();
        if (root)
            root->SetRedrawPrevented(0);
        InvalidateVCanvasTotal(1);
    }
    capture = widget;
    // Reached by zooming and scrolling alike, also when the scale was already at its limit.
    RecordView();
    return 0;
}

long CCanvas::Gesture(CWidget* widget, CWidget*& capture, const CGestureData& data, CWidget::EGestureState state)
{
    if (ScriptPlaying())
        return 0;
    // Unlike the right press, a trackpad gesture is spread over many calls, so its starting values
    // live in this member. A change or an end relies on what the begin stored.
    STrackpad& g = m_Trackpad;
    if (state == CWidget::eGestureBegin)
    {
        // The event's x and y are running totals since the begin, so the first step is measured
        // from zero.
        g.m_ptPrevious = gCRPoint(0.0f, 0.0f);
        g.m_rStartScale = m_rScale;
        g.m_rStartAngle = m_rRotation;
        // Set by hand because it must outlast this call; CViewDragging would clear it on return.
        // Only the end state clears it, and until then ViewHeartbeat leaves the marquee alone.
        m_fViewDragging = 1;
        g.m_fXFormWasVisible = OverlayVisible();
        g.m_fSymmWasVisible = SymmetryVisible();
        if (CQK2CursorManagerFace* cursors = Cursors())
            cursors->Rollover(m_pCanvasWidget, nullptr, 1);
        (void)SetBackboneData(msgViewChange, this, 0);
        if (CXFormOverlayManagerFace* overlay = Overlay())
            overlay->SetVisibility(0, 0);
    }
    else
    {
        // Magnification and rotation apply to the values at the begin, not to the last step: a
        // start at 2.0 with magnification 1.5 gives 3.0, and with 5 gives 10.0, cut to 8.0. The
        // rotation is subtracted, as it counts the opposite way from the view's.
        const float scale = ClampedViewScale(g.m_rStartScale * data.m_rMagnification);
        const float turns = g.m_rStartAngle - data.m_rRotation;
        const bool moves = data.m_rX != g.m_ptPrevious.x || data.m_rY != g.m_ptPrevious.y;
        if (scale != m_rScale || turns != m_rRotation || moves)
        {
            InvalidateVCanvasTotal(0);
            InvalidateOverlayPosition();
            // Moves the corner by the difference between two totals: from 10.0 to 12.6 is 2.6,
            // rounded to 3 pixels.
            if (moves)
                m_rcView = CanvasSupport::PlacedAt(
                    m_rcView, int64_t(m_rcView.left) + std::llround(data.m_rX - g.m_ptPrevious.x),
                    int64_t(m_rcView.top) + std::llround(data.m_rY - g.m_ptPrevious.y));
            if (scale != m_rScale)
                (void)SetScale(scale, 0); // a scale refused leaves the view
            if (turns != m_rRotation)
                (void)SetRotation(turns, 0);
            ConstrainCanvasToBackdrop(0);
            InvalidateXFormOverlay(1);
            g.m_ptPrevious = gCRPoint(data.m_rX, data.m_rY);
        }
        // The end passes through the update above first, so movement it still carries is applied
        // before the gesture closes.
        if (state == CWidget::eGestureEnd)
        {
            // Read back from the canvas rather than taken from the event, since a scale may have
            // been refused; the controls then show what is really in force.
            float finalScale = m_rScale;
            float finalTurns = m_rRotation;
            (void)SetUIData(msgSetViewScale, this, AsValue(&finalScale)); // the controls follow
            (void)SetUIData(msgSetViewRotation, this, AsValue(&finalTurns));
            ShowGuidesAgain(g.m_fXFormWasVisible, g.m_fSymmWasVisible);
            InvalidateVCanvasTotal(1);
            (void)SetBackboneData(msgViewChange, this, 1);
            m_fViewDragging = 0;
            RecordView();
        }
    }
    capture = widget;
    return 0;
}

// ---------------------------------------------------------------------------
// The heartbeat

long CCanvas::ViewHeartbeat()
{
    // A non-zero result from the text layer ends the beat before the marquee gets its turn.
    if (LayerCount() > 0)
        if (auto* text = dynamic_cast<CTextLayerFace*>(m_LayerManager.ActiveLayer()))
            if (long r = text->HeartbeatProc(m_pCanvasWidget))
                return r;
    // The marquee rests while the view is moving or a stroke is being painted.
    if (!m_fViewDragging && !m_fInStroke)
        if (CSelectionUtilsFace* utils = CSelectionUtilsFace::m_pInstalled)
            utils->InvalidateMarquee(this, Backdrop(), 1, 1);
    return 0;
}
