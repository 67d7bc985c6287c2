// The navigator's presses: the ring drag that turns the view, the pan and
// zoom drags, the quarter-turn buttons and the rotation text that move the
// pane when dragged, the clicks and the two prompts. Every drag is a nested
// loop that waits for events, runs the application's heartbeat and reads
// the pointer from the desktop.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CCanvasFace.h"
#include "CHideCursor.h"
#include "CImWidget.h"
#include "CQK2Control.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3CanvasMoverPane.h"
#include "CQK3PromptPane.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManagerFace.h"
#include "CPaintSymmetryManagerFace.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "gCMaths.h"

using panelookup::At;

namespace moverdrags
{
constexpr float kTwoPi = 6.2831855f;

// What a view gesture needs: the backbone and its canvas with the canvas's
// widget; null members when any is missing.
struct SView
{
    // Each pointer is fetched from the one before it, so a missing backbone leaves the other two
    // null as well. A new SView looks everything up afresh, which is why EndOrphanedGesture builds
    // its own instead of using pointers from the gesture's start.
    CVTLBackboneFace* m_pBackbone = nullptr;
    CCanvasFace* m_pCanvas = nullptr;
    CWidget* m_pCanvasWidget = nullptr;

    SView()
    {
        m_pBackbone = CVTLBackboneFace::Current();
        m_pCanvas = m_pBackbone ? m_pBackbone->CurrentCanvas() : nullptr;
        m_pCanvasWidget = m_pCanvas ? m_pCanvas->CanvasWidget() : nullptr;
    }
    bool Ready() const { return m_pBackbone && m_pCanvas && m_pCanvasWidget; }
};

// The guides over the canvas that a view gesture hides while it lasts and
// shows again as they were.
struct SGuides
{
    CXFormOverlayManagerFace* m_pOverlay = nullptr;
    CPaintSymmetryManagerFace* m_pSymmetry = nullptr;
    // These three flags hold the state found at construction, before anything is hidden. Restore
    // goes by them, since by then the managers' own answers have changed.
    long m_fOverlayShown = 0;
    long m_fSymmetryOn = 0;
    long m_fPuckShown = 0;

    // The pan passes true and hides the puck as well. The zoom and the ring pass false and leave
    // it alone at this point, but its state is noted either way.
    SGuides(CVTLBackboneFace& backbone, bool hidePuck)
    {
        m_pOverlay = backbone.XFormOverlayManager();
        m_pSymmetry = backbone.SymmetryManager();
        m_fOverlayShown = m_pOverlay && m_pOverlay->Visible() ? 1 : 0;
        m_fSymmetryOn = m_pSymmetry && m_pSymmetry->UseSymmetry() ? 1 : 0;
        m_fPuckShown = m_pSymmetry && m_pSymmetry->Visible() ? 1 : 0;
        if (m_fOverlayShown)
            m_pOverlay->SetVisibility(0, 1);
        if (hidePuck && m_fPuckShown)
            m_pSymmetry->SetVisibility(0, 1);
    }
    // Only ever shows, never hides. With puckAsItWas the puck returns only if it was visible at
    // the start; otherwise it is shown whenever symmetry was in use.
    void Restore(bool puckAsItWas)
    {
        if (m_pOverlay && m_fOverlayShown)
            m_pOverlay->SetVisibility(1, 1);
        if (!m_pSymmetry)
            return;
        if (puckAsItWas ? m_fPuckShown : m_fSymmetryOn)
            m_pSymmetry->SetVisibility(1, 1);
    }
};

// The canvas's cursor while the pointer is hidden over the gesture.
void CanvasCursor(CQK3UIManagerFace* ui, CWidget* canvasWidget)
{
    if (CQK2CursorManagerFace* cursors = ui ? ui->CursorManager() : nullptr)
        cursors->Rollover(canvasWidget, nullptr, 0);
}

// CursorLoc gives desktop coordinates and DesktopToLocal rewrites the point in place. RingProc
// needs the local form because it measures angles about the widget's own centre.
gCPoint LocalCursor(const CAppBase& app, const CWidget& widget)
{
    gCPoint p = app.CursorLoc();
    widget.DesktopToLocal(p);
    return p;
}

// Tells EndOrphanedGesture what to undo besides the guides: the ring still has to constrain the
// canvas, the pan has the puck's state and a full repaint to see to, and the zoom has neither.
enum class EGesture
{
    kPan,
    kZoom,
    kRing
};

// The end of a view gesture whose pane was closed while it ran (a command
// or a shortcut handled in the loop's heartbeat): the pane's controls and
// capture went with it, but the guides it hid and the canvas's open view
// change are the painting's, and would otherwise stay hidden and open.
void EndOrphanedGesture(SGuides& guides, EGesture gesture)
{
    // This must not touch the pane or its controls, which no longer exist. It repeats only those
    // closing steps of the normal gesture that concern the painting.
    const SView view;
    if (gesture == EGesture::kRing && view.Ready())
        view.m_pCanvas->ConstrainCanvasToBackdrop(1);
    guides.Restore(gesture == EGesture::kPan);
    if (gesture == EGesture::kPan && view.m_pCanvasWidget)
        (void)view.m_pCanvasWidget->InvalidateTotal(1);
    (void)gCCmdTarget::SetBackboneDataStatic(msgViewChange, nullptr, 1);
    // Called without any pane object, so RecordView has to stay static and free of members.
    CQK3CanvasMoverPane::RecordView();
}

// The framework cursor stays where it is while the view slides under it,
// and is brought to the pointer once the pan ends.
void RestartCursorHeart(CAppBase& app)
{
    // Undoes the StopCursorHeart at the start of HandleCanvasMoveDrag. Both ways out of the pan
    // that still have an application call it, whether the pane survived or not.
    app.StartCursorHeart();
    (void)app.CursorHeartbeat();
}
} // namespace moverdrags

// Writes a script line only while a recording runs. The gestures call it once, after their closing
// msgViewChange, so a long drag is not recorded step by step.
void CQK3CanvasMoverPane::RecordView()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (script && script->State() == CScriptManagerFace::kRecording)
        (void)script->ScriptCanvasXForm(); // a failed line is the recorder's to report
}

// The angle is in whole turns, so 0.25 is 90 degrees. The rotation goes between an opening
// msgViewChange (0) and a closing one (1), the same bracket the drags use.
long CQK3CanvasMoverPane::SetRotation(float turns)
{
    turns = NormalTurns(turns);
    (void)SetBackboneData(msgViewChange, this, 0);
    {
        // The inner braces end this object's life before the closing msgViewChange is sent.
        CCanvas::CCanvasDragging dragging;
        (void)SetBackboneData(msgSetViewRotation, this, At(&turns));
    }
    (void)SetBackboneData(msgViewChange, this, 1);
    RecordView();
    return 0;
}

// --- Presses ---

long CQK3CanvasMoverPane::HandleButtonDown(CQK2Control* control)
{
    // Returns 2 when the press became a drag or the pane went away meanwhile, and 0 when it stayed
    // a plain press.
    CAppBase* app = CAppBase::m_pApp;
    if (!control || !app)
        return 0;
    const long id = control->ID();
    long moved = 0;
    switch (id)
    {
    case kZoomControlID:
        // With Alt held no drag begins, which leaves the Alt click to HandleButton, where it
        // resets the scale.
        if (app->IsAltKeyDown())
            return 0;
        (void)HandleCanvasZoomDrag(control, moved);
        // A press released within the slop has gone through the whole set-up and ending of the
        // gesture, yet still counts as no drag.
        return moved ? 2 : 0;
    case kPanControlID:
        if (app->IsAltKeyDown())
            return 0;
        (void)HandleCanvasMoveDrag(control, moved);
        return moved ? 2 : 0;
    case kRotationTextID:
    case kTurn90ID:
    case kTurn180ID:
    case kTurn270ID:
    {
        // Held and moved, these carry the pane away; the 0 button never
        // does, so that it always answers.
        const gCPoint start = app->CursorLoc();
        // Taken before the loop because the heartbeat may close the pane. The check is a local and
        // can still be asked when the pane's members can't.
        const CLifeToken::CCheck live = LiveCheck();
        while (app->LButtonStillDown())
        {
            (void)app->WaitForEvent();
            (void)app->AppHeartbeat();
            // Nothing of the pane or the control may be read after this test fails, so it comes
            // straight after the heartbeat.
            if (app != CAppBase::m_pApp || !live())
                return 2;
            const gCPoint p = app->CursorLoc();
            // Travel of exactly kPaneDragSlop on an axis still counts as holding still; one pixel
            // more on either axis starts the move.
            if (std::abs(p.x - start.x) <= kPaneDragSlop && std::abs(p.y - start.y) <= kPaneDragSlop)
                continue;
            CWidget* platter = m_pPlatter ? static_cast<CWidget*>(m_pPlatter) : m_pRoot;
            if (!platter)
                return 2;
            // The place of the original press is handed on, not the present pointer position,
            // after conversion to the platter's coordinates.
            gCPoint at = start;
            platter->DesktopToLocal(at);
            CWidget* handled = nullptr;
            (void)PlatterClick(this, platter, handled, at);
            return 2;
        }
        return 0;
    }
    default:
        return 0;
    }
}

long CQK3CanvasMoverPane::HandleCanvasMoveDrag(CQK2Control* control, long& moved)
{
    // Cleared first, so that each early return reports that no drag took place.
    moved = 0;
    CAppBase* app = CAppBase::m_pApp;
    const moverdrags::SView view;
    CWidget* widget = control ? control->Root() : nullptr;
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    // All of this is checked before any state changes, so returning here leaves nothing to undo.
    if (!app || !widget || !backdrop || !view.Ready())
        return 0;
    moverdrags::CanvasCursor(UIManager(), view.m_pCanvasWidget);
    app->StopCursorHeart();
    CHideCursor hidden;
    (void)SetBackboneData(msgViewChange, this, 0);
    moverdrags::SGuides guides(*view.m_pBackbone, true);
    (void)control->LockState(1, 1, 0);
    (void)backdrop->DoSoftModal(widget);

    // The set-up above must be undone on the ways out below: in full when the pane lives, and by
    // EndOrphanedGesture for the painting's part when it does not.
    const CLifeToken::CCheck live = LiveCheck();
    const gCPoint start = app->CursorLoc();
    // Starts at the press point and stays there until the slop is passed, so the first step
    // carries the whole distance so far. Pressed at x 100 with 106 the first position past the
    // slop, the view moves by 6; at 109 it moves by 3 more.
    gCPoint last = start;
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // With the application gone or replaced, the pointers taken at the start can't be relied
        // on, so nothing is put back through them.
        if (app != CAppBase::m_pApp)
            return 0;
        if (!live())
        {
            // The pane went meanwhile, and its control with it.
            moverdrags::RestartCursorHeart(*app);
            moverdrags::EndOrphanedGesture(guides, moverdrags::EGesture::kPan);
            return 0;
        }
        const gCPoint p = app->CursorLoc();
        // The slop is tested only until the drag has begun. After that, even a return to the
        // starting point moves the view.
        if (!moved)
        {
            if (std::abs(p.x - start.x) < kDragSlop && std::abs(p.y - start.y) < kDragSlop)
                continue;
            moved = 1;
            (void)SetTargetOpacity(kDragOpacity, kFadeNothing, 0);
        }
        // The loop also wakes for events that are not pointer movement, and those send no message.
        if (p.x == last.x && p.y == last.y)
            continue;
        gCPoint by(p.x - last.x, p.y - last.y);
        last = p;
        (void)SetBackboneData(msgDirectBlitView, this, At(&by));
    }
    // A command run from the heartbeat may have put another modal widget on top. EndModal is then
    // skipped, so that it does not end that one.
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    moverdrags::RestartCursorHeart(*app);
    guides.Restore(true);
    (void)view.m_pCanvasWidget->InvalidateTotal(1);
    (void)SetBackboneData(msgViewChange, this, 1);
    (void)control->UnlockState();
    (void)SetTargetOpacity(1.0f, kFadeNothing, 0);
    RecordView();
    return 0;
}

long CQK3CanvasMoverPane::HandleCanvasZoomDrag(CQK2Control* control, long& moved)
{
    moved = 0;
    CAppBase* app = CAppBase::m_pApp;
    float scale = 1.0f;
    (void)GetBackboneData(msgSetViewScale, this, At(&scale));
    // Each step is worked out from this starting scale and the total travel, not from the step
    // before, so rounding does not build up.
    const float s0 = scale;
    const moverdrags::SView view;
    CWidget* widget = control ? control->Root() : nullptr;
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    if (!app || !widget || !backdrop || !view.Ready())
        return 0;
    moverdrags::CanvasCursor(UIManager(), view.m_pCanvasWidget);
    CHideCursor hidden;
    (void)SetBackboneData(msgViewChange, this, 0);
    moverdrags::SGuides guides(*view.m_pBackbone, false);
    (void)control->LockState(1, 1, 0);
    (void)backdrop->DoSoftModal(widget);

    const CLifeToken::CCheck live = LiveCheck();
    // Only sideways travel counts: the vertical position is never read.
    const long x0 = app->CursorLoc().x;
    long lastX = x0;
    float sent = s0;
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        if (app != CAppBase::m_pApp)
            return 0;
        if (!live())
        {
            moverdrags::EndOrphanedGesture(guides, moverdrags::EGesture::kZoom);
            return 0;
        }
        const long x = app->CursorLoc().x;
        if (!moved)
        {
            if (std::abs(x - x0) < kDragSlop)
                continue;
            moved = 1;
            (void)SetTargetOpacity(kDragOpacity, kFadeNothing, 0);
        }
        if (x == lastX)
            continue;
        lastX = x;
        // From s0 = 1.0, 50 pixels to the right give 1.0 + 50 * kScalePerPixel, and 50 to the left
        // take the same amount off. Past a limit the scale stays put until the pointer has come
        // back by the overshoot.
        float s = std::clamp(s0 + float(x - x0) * kScalePerPixel, kLeastScale, kMostScale);
        // At a limit the pointer can move on while the clamped value stays the same, so repeats
        // are dropped here.
        if (s == sent)
            continue;
        sent = s;
        (void)SetBackboneData(msgSetViewScale, this, At(&s));
    }
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    guides.Restore(false);
    (void)SetBackboneData(msgViewChange, this, 1);
    (void)control->UnlockState();
    (void)SetTargetOpacity(1.0f, kFadeNothing, 0);
    RecordView();
    return 0;
}

long CQK3CanvasMoverPane::RingProc(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* pane = static_cast<CQK3CanvasMoverPane*>(context);
    // The press is claimed before any check, so it counts as handled even when no gesture can
    // start.
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    if (!pane || !app || !backdrop)
        return 0;
    float r0 = 0.0f;
    (void)pane->GetBackboneData(msgSetViewRotation, pane, At(&r0));
    // The dial is redrawn for the current rotation first. A failure returns before the cursor, the
    // guides or the view have been touched.
    if (long r = pane->RedrawScale(r0, TickColour(pane->PanelColour())))
        return r;
    const moverdrags::SView view;
    if (!view.Ready())
        return 0;
    moverdrags::CanvasCursor(pane->UIManager(), view.m_pCanvasWidget);
    CHideCursor hidden;
    (void)pane->SetBackboneData(msgViewChange, pane, 0);
    moverdrags::SGuides guides(*view.m_pBackbone, false);

    // Pixel centres run from 0 to width - 1, so a widget 101 pixels wide has its middle at 50.
    const float cx = float(widget->Width() - 1) * 0.5f, cy = float(widget->Height() - 1) * 0.5f;
    gCPoint last = moverdrags::LocalCursor(*app, *widget);
    const float a0 = std::atan2(float(last.y) - cy, float(last.x) - cx);
    (void)pane->SetTargetOpacity(kDragOpacity, kFadeNothing, 0);
    (void)backdrop->DoSoftModal(widget);

    const CLifeToken::CCheck live = pane->LiveCheck();
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        if (app != CAppBase::m_pApp)
            return 0;
        // The widget belongs to the pane, so its coordinates may be asked for only after this
        // test.
        if (!live())
        {
            moverdrags::EndOrphanedGesture(guides, moverdrags::EGesture::kRing);
            return 0;
        }
        const gCPoint p = moverdrags::LocalCursor(*app, *widget);
        if (p.x == last.x && p.y == last.y)
            continue;
        last = p;
        const float a = std::atan2(float(p.y) - cy, float(p.x) - cx);
        // The angle swept since the press is added to the starting rotation: from (cx + 50, cy) to
        // (cx, cy + 50) is a quarter circle, or 0.25. When the pointer crosses the left side,
        // atan2 jumps by a whole circle, which adds or removes one full turn that NormalTurns
        // takes out again. With Shift, 0.27 turns is 6.48 steps of 15 degrees, rounded to 6, which
        // gives 0.25.
        float turns = r0 + (a - a0) / moverdrags::kTwoPi;
        // Steps of 15 degrees counted from upright, not from where the
        // drag began.
        if (app->IsShiftKeyDown())
            turns = float(RoundFloatToLong(turns * kSnapSteps)) / kSnapSteps;
        // Kept within one turn, so that no number of drags drifts it away.
        turns = NormalTurns(turns);
        // Built anew for each step and gone at the end of the pass, so it covers just the one
        // rotation message.
        CCanvas::CCanvasDragging dragging;
        (void)pane->SetBackboneData(msgSetViewRotation, pane, At(&turns));
    }
    // Done once, after the last step and before the closing msgViewChange, so the view may stray
    // from the backdrop while the ring is still held.
    view.m_pCanvas->ConstrainCanvasToBackdrop(1);
    guides.Restore(false);
    (void)pane->SetBackboneData(msgViewChange, pane, 1);
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    (void)pane->SetTargetOpacity(1.0f, kFadeNothing, 0);
    pane->RecordView();
    return 0;
}

// --- Clicks ---

long CQK3CanvasMoverPane::HandleButton(CQK2Control* control)
{
    if (!control)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    // Without an interface manager a command is passed over and the click answers 0.
    auto run = [&](long command) { return ui ? ui->ExecuteCommand(command, 0, this, 1) : 0; };
    CAppBase* app = CAppBase::m_pApp;
    switch (control->ID())
    {
    case kCloseID:
        return Hide(1, 1, 0);
    case kZoomControlID:
        if (app && app->IsAltKeyDown())
            return run(kCmdResetScale);
        return OpenPrompt(kZoomControlID);
    case kZoomInID:
        return run(kCmdZoomIn);
    case kPanControlID:
        return run(kCmdResetPosition);
    case kZoomOutID:
        return run(kCmdZoomOut);
    case kRotationTextID:
        return OpenPrompt(kRotationTextID);
    case kTurn90ID:
        // The buttons set the angle and do not add to it: pressing this one twice still leaves
        // 0.25.
        return SetRotation(0.25f);
    case kTurn180ID:
        return SetRotation(0.5f);
    case kTurn270ID:
        return SetRotation(0.75f);
    case kTurn0ID:
        return SetRotation(0.0f);
    default:
        return 0;
    }
}

// --- The prompts ---

int32_t CQK3CanvasMoverPane::NumberOnly(CStringPrompt*, gCString text, int32_t&, int32_t&)
{
    // The parsed value is thrown away. TakePromptAnswer reads the text with the same ReadNumber,
    // so what passes here can also be applied there.
    double value = 0.0;
    return ReadNumber(text, value) ? 1 : 0;
}

long CQK3CanvasMoverPane::OpenPrompt(long controlID)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    // Any other control is taken as the rotation, so a new prompt would need its own case here and
    // in TakePromptAnswer.
    const bool zoom = controlID == kZoomControlID;
    gCString current;
    if (zoom)
    {
        float scale = 1.0f;
        (void)GetBackboneData(msgSetViewScale, this, At(&scale));
        current += RoundFloatToLong(scale * 100.0f);
    }
    else
    {
        float turns = 0.0f;
        (void)GetBackboneData(msgSetViewRotation, this, At(&turns));
        current += RotationDegrees(turns);
    }
    CQK3StringPromptSetup setup(zoom ? kZoomPromptText : int32_t(kRotationPromptText), gCPoint(-1, -1), current,
                                CQK3StringPromptSetup::kAnyText, gCString(), 0, 0);
    // The control's id travels with the prompt under this key. It is how TakePromptAnswer knows
    // the prompt as the pane's own and which value to set, so it must be added before the prompt
    // is shown.
    if (long r = setup.m_aCustomData.Add(CQK3StringPromptCustomData(kPromptControlKey, controlID)))
        return r;
    setup.m_pValidate = &NumberOnly;
    return ui->ExecuteCommand(kCmdShowStringPrompt, At(&setup), this, 1);
}

long CQK3CanvasMoverPane::TakePromptAnswer(const CQK3PromptPane* prompt, const gCString* text)
{
    const CQK3StringPromptCustomData* asker = prompt ? prompt->GetCustomData(kPromptControlKey) : nullptr;
    if (!asker)
        return 0; // not one of the pane's prompts
    double number = 0.0;
    // A text that is no number leaves the view as it is.
    if (text && ReadNumber(*text, number) && (asker->m_nValue == kZoomControlID || asker->m_nValue == kRotationTextID))
    {
        (void)SetBackboneData(msgViewChange, this, 0);
        // The scale is typed in percent, so 250 means 2.5 before the limits apply. The rotation is
        // typed in degrees: 90 becomes 0.25, a negative number becomes 0, and 450 is cut to one
        // full turn and so ends upright, not at 90.
        if (asker->m_nValue == kZoomControlID)
        {
            float scale = std::clamp(float(number / 100.0), kLeastScale, kMostScale);
            (void)SetBackboneData(msgSetViewScale, this, At(&scale));
        }
        else
        {
            // 360 degrees or more is the full turn, which is upright.
            float turns = NormalTurns(std::clamp(float(number / 360.0), 0.0f, 1.0f));
            CCanvas::CCanvasDragging dragging;
            (void)SetBackboneData(msgSetViewRotation, this, At(&turns));
        }
        (void)SetBackboneData(msgViewChange, this, 1);
    }
    RecordView();
    return 0;
}
