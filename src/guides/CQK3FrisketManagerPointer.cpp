// Stencils moved by hand on the canvas: left and right drags with their
// modifier keys, a ruler's end grips, trackpad gestures, the stencil menu,
// and the shared transform overlay while the move tool is current.
//
// Every interaction leaves the mask and the edge map alone while it runs
// (the stencil shows its lifted shadow and draws quickly instead), lets the
// undo log keep the stencil once before its first change, and refreshes
// the mask and the edge map over the old and the new area when it ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CDragNotices.h"
#include "CFrisketWidget.h"
#include "CGestureData.h"
#include "CHideCursor.h"
#include "CQK3FrisketManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CShowSystemCursor.h"
#include "CTestLog.h"
#include "CVTLBackboneFace.h"
#include "CWidgetEffectFrisketShadow.h"
#include "FrisketManagerSupport.h"
#include "MessageIds.h"

using frisket::AddressOf;
using CXFormParams = CXFormOverlayManagerFace::CXFormParams;

// Named, so that its helpers never meet another file's in a unity build.
namespace frisketpointer
{
// The tool numbers are compared with the answer of CurrentToolType(). Its value for an unanswered
// request, 0, equals none of the three, so without an answer a left press needs a modifier key, a
// ruler grip or a stencil being placed.
constexpr long kMoveTool = 4910;
constexpr long kRotateTool = 4911;
constexpr long kZoomTool = 4912;
constexpr uint32_t kKeySpace = 143;
constexpr float kTurn = CFrisketWidget::kTurn;
// Horizontal pointer travel, per view pixel.
constexpr float kScalePerPixel = 0.001f;
constexpr float kAspectPerPixel = 0.005f;
// Shift turns in steps of 15 degrees.
constexpr float kSnapSteps = 24.0f;
constexpr uint32_t kRemoveSpecificStencil = 0xB2DFA1AC;

// The items of the stencil menus the press shows ticked or disabled.
constexpr uint32_t kItemHidden = 0xB2D05F66;
// Indexed by the stencil's mode, 0 to 2, so the order of the entries matters and the index must be
// checked before use.
constexpr uint32_t kItemModes[3] = {0xB2D05F5E, 0xB2D05F5D, 0xB2D05F5F};
constexpr uint32_t kItemsNotForRulers[2] = {0xB2D05F62, 0xB2D05F63};
// Indexed by Unit01(), 0 to 3, as the next table is by Unit23(). The ids do not ascend, so sorting
// them would tick the wrong unit.
constexpr uint32_t kItemFirstUnits[4] = {0xB2D060D2, 0xB2D060CF, 0xB2D060D1, 0xB2D060D0};
constexpr uint32_t kItemSecondUnits[4] = {0xB2D060D6, 0xB2D060D3, 0xB2D060D5, 0xB2D060D4};

CAppBase* App()
{
    return CAppBase::m_pApp;
}

// Takes the key test as a pointer to member, so one helper serves Alt, Ctrl and Shift. Without an
// application object every key counts as released.
bool KeyHeld(long (CAppBase::*key)() const)
{
    return App() && (App()->*key)() != 0;
}

bool SpaceHeld()
{
    return App() && App()->IsKeyDown(kKeySpace) != 0;
}

// Mode 1 passes both this test and GuidesStrokes(), so ending a drag on such a stencil refreshes
// the mask and the edge map. Modes 0 and 2 refresh one of them each.
bool MasksPaint(long mode)
{
    return mode == 0 || mode == 1;
}

bool GuidesStrokes(long mode)
{
    return mode == 1 || mode == 2;
}

// The shadow the stencil casts, when it has one.
CWidgetEffectFrisketShadow* ShadowOf(CFrisketWidget* stencil)
{
    // Only the first four effects under the stencil are searched, and the first shadow found wins.
    // Callers must expect null.
    for (long k = 0; k < 4; ++k)
        if (auto* shadow = dynamic_cast<CWidgetEffectFrisketShadow*>(stencil->EffectUnder(k)))
            return shadow;
    return nullptr;
}

// A stencil being handled shows its lifted shadow and draws quickly; put
// down, it draws once at full quality.
void Lift(CFrisketWidget* stencil, long lifted)
{
    // A shadow that cannot be rebuilt keeps its old one.
    CWidgetEffectFrisketShadow* shadow = ShadowOf(stencil);
    // Each Lift(stencil, 1) needs a Lift(stencil, 0) on every way out, or the stencil stays in its
    // quick drawing state.
    if (lifted)
    {
        if (shadow)
            (void)shadow->SetDoB(1, 0);
        (void)stencil->SetDoFast(1, 0);
        return;
    }
    // Put down, the full picture is drawn first and the full shadow made
    // once from it: the other way round the full shadow was made from the
    // quick picture and at once made again from the full one.
    (void)stencil->SetDoFast(0, shadow ? 0 : 1);
    if (shadow)
        (void)shadow->SetDoB(0, 1);
}

float Turns(float radians)
{
    return radians / kTurn;
}

// Shift's snap: multiples of 1/24 turn, halves away from zero.
float Snapped(float rotation)
{
    // Worked through: 0.11 turn gives 2.64 steps, plus 0.5 is 3.14, cut to 3, and 3 / 24 is 0.125
    // turn or 45 degrees. The half takes the sign of the value because trunc cuts towards zero;
    // -0.11 therefore gives -0.125.
    const float steps = rotation * kSnapSteps;
    return std::trunc(steps + (steps >= 0.0f ? 0.5f : -0.5f)) / kSnapSteps;
}

// Exact float comparison is enough here: the two placements are read from the same stencil before
// and after one pass, so fields no setter changed are bit for bit equal.
bool SamePlacement(const SFrisketPlacement& a, const SFrisketPlacement& b)
{
    return a.m_ptOrigin.x == b.m_ptOrigin.x && a.m_ptOrigin.y == b.m_ptOrigin.y &&
           a.m_ptPin.x == b.m_ptPin.x && a.m_ptPin.y == b.m_ptPin.y && a.m_rScale == b.m_rScale &&
           a.m_rRotation == b.m_rRotation && a.m_rAspect == b.m_rAspect &&
           a.m_rRulerLength == b.m_rRulerLength;
}

// Puts a placement the stencil had back as it was: every value came from
// the stencil, so no setter bound or pivot changes it.
void Restore(CFrisketWidget* stencil, const SFrisketPlacement& p)
{
    (void)stencil->SetAspect(p.m_rAspect, 0);
    (void)stencil->SetScale(p.m_rScale, 0, 0);
    (void)stencil->SetRotation(p.m_rRotation, 0, 0);
    (void)stencil->SetRulerLength(p.m_rRulerLength, 0);
    (void)stencil->SetOrigin(p.m_ptOrigin, 0);
    (void)stencil->SetPin(p.m_ptPin, 0);
}
} // namespace frisketpointer

// What a drag keeps from its press to its release.
struct CQK3FrisketManager::SPointerDrag
{
    // Constructing the drag does not announce it; Begin() on the notices does that. A right press
    // relies on this, as it may still turn out to be a click.
    explicit SPointerDrag(const CQK3FrisketManager* manager) : m_Notices(manager, nullptr, false) {}

    CFrisketWidget* m_pStencil = nullptr;
    CBackdrop* m_pBackdrop = nullptr;
    // True only while a soft modal state obtained by BeginDrag() is open. Each way out of a drag
    // calls EndModal() only when this is set, so a refused request is not ended.
    bool m_fModal = false;
    // In view pixels: where the drag counts from, and the pin.
    gCPoint m_ptStart;
    // Fixed for the whole drag, so turning is measured around one point even while the stencil's
    // own values change.
    gCRPoint m_ptPin;
    // The angle from the pointer at the start to the pin.
    float m_rA0 = 0.0f;
    // Each pass works out its move, turn, scale or stretch from this placement and the whole
    // distance travelled, not from the previous pass, so rounding does not add up over a long
    // drag.
    SFrisketPlacement m_Start;
    // This area is in canvas coordinates and goes to MaskArea(); the next one is in view
    // coordinates and goes to OutlineArea(). Swapping them would refresh the wrong places.
    gCRect m_rcOldArea;
    gCRect m_rcOldRect;
    // The undo log has the stencil as it was (or it is being placed, and
    // is recorded as loaded when the drag ends).
    bool m_fSaved = false;
    bool m_fPlacing = false;
    // The panes and pods under the pointer step aside while the stencil
    // is dragged.
    CDragNotices m_Notices;
};

void CQK3FrisketManager::LogStencils() const
{
    if (!CTestLog::IsOn())
        return;
    // One write, so that a reader never sees half a list.
    std::string text = "stencils " + std::to_string(m_aFriskets.GetSize());
    // For each stencil the two ends of its horizontal middle line are logged in view coordinates.
    // With centre (100, 50), extent 80 and no rotation these are (60, 50) and (140, 50) before the
    // conversion from the canvas.
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
    {
        const CFrisketWidget* stencil = m_aFriskets[i];
        const float half = stencil->Extent().x * 0.5f;
        const float theta = stencil->Rotation() * frisketpointer::kTurn;
        const gCRPoint c = stencil->Centre();
        const gCRPoint first = TranslateCanvasToFrisket(
            gCRPoint(c.x - half * std::cos(theta), c.y - half * std::sin(theta)));
        const gCRPoint second = TranslateCanvasToFrisket(
            gCRPoint(c.x + half * std::cos(theta), c.y + half * std::sin(theta)));
        char line[160];
        // The newline leads each entry, so the text ends without one. snprintf cuts an entry that
        // would exceed the buffer instead of writing past it.
        std::snprintf(line, sizeof line, "\nstencil %u %ld %.1f %.1f %.1f %.1f",
                      stencil->UniqueID(), stencil->Type(), double(first.x), double(first.y),
                      double(second.x), double(second.y));
        text += line;
    }
    CTestLog::Line(text.c_str());
}

long CQK3FrisketManager::CurrentToolType()
{
    int32_t tool = 0;
    (void)GetBackboneData(msgCurrentToolType, this, AddressOf(&tool)); // unanswered: no tool
    return tool;
}

// The manager goes along as an untyped context pointer, which the handlers cast straight back to
// CQK3FrisketManager. It must therefore be this exact type and stay alive as long as the handlers
// can be called.
void CQK3FrisketManager::InstallPointerHandlers(CFrisketWidget* stencil)
{
    (void)stencil->SetButtonDownL(&CQK3FrisketManager::FriskClickProc, this);
    (void)stencil->SetButtonDownR(&CQK3FrisketManager::FriskRButtonProc, this);
    (void)stencil->SetGesture(&CQK3FrisketManager::GestureProc, this);
}

// ---------------------------------------------------------------------------
// The common drag frame

namespace frisketpointer
{
// The cursor position is converted in place from desktop to view coordinates. Without a backdrop
// it stays in desktop coordinates, and without an application it is the default point.
gCPoint PointerInView(const CBackdrop* backdrop)
{
    gCPoint at = App() ? App()->CursorLoc() : gCPoint();
    if (backdrop)
        backdrop->DesktopToLocal(at);
    return at;
}
} // namespace frisketpointer

// Fills in everything the later passes count from. The start placement and both old areas are read
// before the stencil is activated and lifted, so they describe it as it lay at the press.
void CQK3FrisketManager::BeginDrag(SPointerDrag& drag) const
{
    CFrisketWidget* stencil = drag.m_pStencil;
    drag.m_pBackdrop = stencil->Backdrop();
    drag.m_fModal = drag.m_pBackdrop && drag.m_pBackdrop->DoSoftModal(stencil) == 0;
    drag.m_ptStart = frisketpointer::PointerInView(drag.m_pBackdrop);
    drag.m_Start = stencil->Placement();
    drag.m_rcOldArea = stencil->ClientAreaInCanvas();
    drag.m_rcOldRect = WidgetRectInView(stencil);
    (void)stencil->MakeActive(0);
    frisketpointer::Lift(stencil, 1);
    const float w = m_pCanvas ? float(m_pCanvas->m_nWidth) : 0.0f;
    const float h = m_pCanvas ? float(m_pCanvas->m_nHeight) : 0.0f;
    // The pin lies at canvas centre plus pin offset plus origin. On an 800 by 600 canvas with pin
    // offset (10, 0) and origin (50, -20) that is (460, 280), which is then converted to view
    // coordinates to be comparable with the pointer.
    drag.m_ptPin =
        TranslateCanvasToFrisket(gCRPoint(w * 0.5f + stencil->PinOffset().x + stencil->Origin().x,
                                          h * 0.5f + stencil->PinOffset().y + stencil->Origin().y));
    // The vector runs from the pointer to the pin. RotateOp() must use the same direction, since
    // only the difference of the two angles is the turn.
    drag.m_rA0 = std::atan2(drag.m_ptPin.y - float(drag.m_ptStart.y),
                            drag.m_ptPin.x - float(drag.m_ptStart.x));
}

// The drag loops do not return to their caller until the button is up, so the application's
// heartbeat is driven from here. The pointer is read after it, so that the time the heartbeat
// takes does not make the position stale.
gCPoint CQK3FrisketManager::DragPass(SPointerDrag& drag) const
{
    if (frisketpointer::App())
        (void)frisketpointer::App()->AppHeartbeat(); // its answer concerns the idle work only
    const gCPoint at = frisketpointer::PointerInView(drag.m_pBackdrop);
    drag.m_Notices.Moved();
    drag.m_pStencil->BoostPin();
    return at;
}

// Called after the stencil has been changed, with the placement it had before. A pass that changed
// nothing leaves here early, so holding the pointer still neither fills the undo log nor redraws
// the contents.
void CQK3FrisketManager::CommitPass(SPointerDrag& drag, const SFrisketPlacement& before,
                                    long rebuild)
{
    CFrisketWidget* stencil = drag.m_pStencil;
    const SFrisketPlacement after = stencil->Placement();
    if (frisketpointer::SamePlacement(before, after))
        return;
    if (!drag.m_fSaved)
    {
        // The undo log keeps the stencil as it was before this pass.
        frisketpointer::Restore(stencil, before);
        // Protect() has to meet the old placement, which is why the stencil is put back for just
        // this call and then given its new placement again. Drags that start with m_fSaved set
        // skip this detour.
        Protect(stencil);
        frisketpointer::Restore(stencil, after);
        drag.m_fSaved = true;
    }
    if (rebuild)
        (void)stencil->RebuildContents(1); // a failed notice leaves the picture drawn
}

// The common end of a drag, whether it changed the stencil or not. The stencil is put down before
// its new areas are measured and refreshed, and the modal state is closed before the script call
// and the log.
long CQK3FrisketManager::EndDrag(SPointerDrag& drag)
{
    drag.m_Notices.End();
    CFrisketWidget* stencil = drag.m_pStencil;
    if (drag.m_fSaved)
        (void)MergeCurrentAndTempLayer(); // without memory the paint stays pending, as before the
                                          // drag
    frisketpointer::Lift(stencil, 0);
    if (drag.m_fPlacing)
        (void)SetBackboneData(kMsgProtectLoaded, this,
                              AddressOf(static_cast<CFrisketWidgetFace*>(stencil))); // a notice
    long result = 0;
    // The new and the old area are handed over together, so paint the stencil uncovered is
    // refreshed as well as paint it now covers.
    if (frisketpointer::MasksPaint(stencil->Mode()))
        result = MaskArea(stencil->ClientAreaInCanvas(), drag.m_rcOldArea);
    // The edge map is refreshed even when the mask failed. The first non-zero result is the one
    // returned.
    if (frisketpointer::GuidesStrokes(stencil->Mode()))
        if (long r = OutlineArea(WidgetRectInView(stencil), drag.m_rcOldRect); r && !result)
            result = r;
    if (drag.m_fModal)
        (void)drag.m_pBackdrop->EndModal();
    // Cleared so that the drag no longer claims a modal state that has been ended.
    drag.m_fModal = false;
    (void)stencil->ScriptXForm(); // the script tells its own failures
    LogStencils();
    return result;
}

// ---------------------------------------------------------------------------
// The operations of a pass; each changes the stencil without rebuilding it.

namespace frisketpointer
{
// Zoom and rotation of the canvas view, the rotation in turns. The defaults stand for an unzoomed,
// unturned view.
struct SView
{
    float z = 1.0f;
    float r = 0.0f;
};

SView ViewOf(const CCanvas* canvas)
{
    SView v;
    // A missing canvas or a scale of zero or less keeps both defaults, so z is positive and
    // callers can divide by it without a test.
    if (canvas && canvas->m_rScale > 0.0f)
    {
        v.z = canvas->m_rScale;
        v.r = canvas->m_rRotation;
    }
    return v;
}

// Converts a pointer movement in view pixels to the canvas by undoing the view's rotation and then
// its zoom. With zoom 2 and a view turned by 0.25, a movement of (10, 0) gives cosine 0 and sine
// -1, hence (0, -5) on the canvas.
void MoveOp(CFrisketWidget* stencil, const SFrisketPlacement& start, const gCPoint& d,
            const SView& view, bool shift)
{
    const float phi = -kTurn * view.r;
    const float c = std::cos(phi), s = std::sin(phi);
    float u = (float(d.x) * c - float(d.y) * s) / view.z;
    float v = (float(d.x) * s + float(d.y) * c) / view.z;
    if (shift)
    {
        // Shift keeps the larger part of the movement. The choice is made after the conversion, so
        // the lock follows the axes of the canvas and not those of a turned view; on a tie the
        // vertical part stays.
        if (std::fabs(u) <= std::fabs(v))
            u = 0.0f;
        else
            v = 0.0f;
    }
    (void)stencil->SetOrigin(gCRPoint(start.m_ptOrigin.x + u, start.m_ptOrigin.y + v), 0);
}

void RotateOp(CFrisketWidget* stencil, const SFrisketPlacement& start, const gCRPoint& pin,
              float a0, const gCPoint& at, bool shift)
{
    // With the pin at (100, 100) and the press at (0, 100) the starting angle is 0; moving to
    // (100, 0) gives a quarter circle, so 0.25 turn is added. Where atan2 jumps between its two
    // ends the sum shifts by one whole turn, which is the same direction.
    float rotation =
        start.m_rRotation + Turns(std::atan2(pin.y - float(at.y), pin.x - float(at.x)) - a0);
    // The resulting rotation is snapped, not the amount turned, so a stencil that started at an
    // odd angle lands on the 15 degree grid too.
    if (shift)
        rotation = Snapped(rotation);
    (void)stencil->SetRotation(rotation, 1, 0);
}

// The scale grows by addition, not in proportion: 250 pixels to the right turn 1.0 into 1.25 and
// 2.0 into 2.25. Vertical travel has no effect.
void ScaleOp(CFrisketWidget* stencil, const SFrisketPlacement& start, const gCPoint& d)
{
    (void)stencil->SetScale(start.m_rScale + float(d.x) * kScalePerPixel, 1, 0);
}

void StretchOp(CFrisketWidget* stencil, const SFrisketPlacement& start, const gCPoint& d)
{
    (void)stencil->SetAspect(start.m_rAspect + float(d.x) * kAspectPerPixel, 0);
}
} // namespace frisketpointer

// ---------------------------------------------------------------------------
// The handlers

long CQK3FrisketManager::FriskClickProc(void* context, CWidget* widget, CWidget*& handled,
                                        gCPoint& point)
{
    auto* self = static_cast<CQK3FrisketManager*>(context);
    auto* stencil = dynamic_cast<CFrisketWidget*>(widget);
    // Only a stencil in this manager's list is handled. Returning without setting handled leaves
    // the press unclaimed by this handler.
    if (!self || !stencil || self->GetIndexForFrisket(stencil) < 0)
        return 0;
    const long tool = self->CurrentToolType();
    // The grips are tested before the tool and the keys, so a ruler's end can be dragged with
    // whichever tool is current.
    if (stencil->Type() == CFrisketWidget::kTypeRuler && stencil->PointInGrip(point) >= 0)
        return FriskMoveProc(context, widget, handled, point);
    // A plain press starts no drag here: with the move tool it attaches the transform overlay, and
    // with another tool it is not claimed. Alt, Ctrl or Space lead on to FriskMoveProc().
    if (!frisketpointer::KeyHeld(&CAppBase::IsAltKeyDown) && !frisketpointer::KeyHeld(&CAppBase::IsCtrlKeyDown) && !frisketpointer::SpaceHeld())
    {
        if (tool != frisketpointer::kMoveTool)
            return 0;
        if (self->m_fPlacing)
            if (CBackdrop* backdrop = stencil->Backdrop())
                (void)backdrop->PassRolloverTest();
        handled = stencil;
        return self->SetXFormOverlay(self->GetIndexForFrisket(stencil));
    }
    return FriskMoveProc(context, widget, handled, point);
}

long CQK3FrisketManager::FriskMoveProc(void* context, CWidget* widget, CWidget*& handled,
                                       gCPoint& point)
{
    // Runs the whole left drag from press to release inside this one call. The checks on the
    // stencil, the tool and the grip are made again here, so the function does not depend on what
    // its caller tested.
    auto* self = static_cast<CQK3FrisketManager*>(context);
    auto* stencil = dynamic_cast<CFrisketWidget*>(widget);
    if (!self || !stencil || self->GetIndexForFrisket(stencil) < 0)
        return 0;
    const long tool = self->CurrentToolType();
    const long grip =
        stencil->Type() == CFrisketWidget::kTypeRuler ? stencil->PointInGrip(point) : -1;
    const bool placing = self->m_fPlacing != 0;
    // These cases drag without a modifier key. Otherwise a key must still be held at this point,
    // or the press is not claimed.
    const bool forced =
        tool == frisketpointer::kMoveTool || tool == frisketpointer::kRotateTool || tool == frisketpointer::kZoomTool || placing || grip >= 0;
    if (!forced && !frisketpointer::KeyHeld(&CAppBase::IsAltKeyDown) && !frisketpointer::KeyHeld(&CAppBase::IsCtrlKeyDown) &&
        !frisketpointer::SpaceHeld())
        return 0;
    handled = stencil;
    if (placing)
        if (CBackdrop* backdrop = stencil->Backdrop())
            (void)backdrop->PassRolloverTest();

    SPointerDrag drag(self);
    drag.m_pStencil = stencil;
    drag.m_fPlacing = placing;
    // A stencil being placed is recorded as loaded when it lands.
    drag.m_fSaved = placing;
    // The placing and saved flags have to be set before the passes begin, because the first
    // CommitPass() already reads m_fSaved to decide whether the undo log needs the stencil.
    self->BeginDrag(drag);
    drag.m_Notices.Begin();
    const frisketpointer::SView view = frisketpointer::ViewOf(self->m_pCanvas);
    // The grabbed end of a ruler keeps its distance from the pointer as it
    // was at the press: a busy program's first sample can lie well along
    // the drag already.
    bool endTaken = false;
    gCRPoint endOffset;
    while (frisketpointer::App() && frisketpointer::App()->LButtonStillDown())
    {
        const gCPoint at = self->DragPass(drag);
        const gCPoint d(at.x - drag.m_ptStart.x, at.y - drag.m_ptStart.y);
        // The keys are read anew in each pass, so the user can change from moving to turning or
        // scaling in the middle of a drag. What an earlier operation changed is not put back when
        // another takes over.
        const bool alt = frisketpointer::KeyHeld(&CAppBase::IsAltKeyDown), ctrl = frisketpointer::KeyHeld(&CAppBase::IsCtrlKeyDown);
        const bool shift = frisketpointer::KeyHeld(&CAppBase::IsShiftKeyDown);
        const SFrisketPlacement before = stencil->Placement();
        if (grip < 0)
        {
            // Space, the move tool and placing win over Alt, and Alt wins over Ctrl. If the key
            // that began the drag is released and no tool applies, no branch runs and the stencil
            // rests until a key is held again.
            if (frisketpointer::SpaceHeld() || tool == frisketpointer::kMoveTool || placing)
                frisketpointer::MoveOp(stencil, drag.m_Start, d, view, shift);
            else if (alt || tool == frisketpointer::kRotateTool)
                frisketpointer::RotateOp(stencil, drag.m_Start, drag.m_ptPin, drag.m_rA0, at, shift);
            else if (ctrl || tool == frisketpointer::kZoomTool)
            {
                if (shift)
                    frisketpointer::StretchOp(stencil, drag.m_Start, d);
                else
                    frisketpointer::ScaleOp(stencil, drag.m_Start, d);
            }
            self->CommitPass(drag, before, 1);
            continue;
        }
        // On a ruler's grip the keys restrict instead of select: Alt keeps the angle, Ctrl keeps
        // the length, and both together hold the ruler as it is.
        if (!alt)
            frisketpointer::RotateOp(stencil, drag.m_Start, drag.m_ptPin, drag.m_rA0, at, false);
        if (!ctrl)
        {
            // Read after the turn above, so the ends are worked out along the ruler's new
            // direction.
            const float scale = stencil->Scale();
            const float length = stencil->RulerLength() * scale;
            const float theta = stencil->Rotation() * frisketpointer::kTurn;
            // The sign points from the centre to the end that stays put. Grip 0 is the end at the
            // centre minus half the length, so its fixed end lies at plus half; the other grip is
            // the mirror case.
            const float k = grip == 0 ? 0.5f : -0.5f;
            const gCRPoint dir(std::cos(theta), std::sin(theta));
            const gCRPoint centre = stencil->Centre();
            const gCRPoint fixedEnd(centre.x + k * length * dir.x, centre.y + k * length * dir.y);
            if (!endTaken)
            {
                // The grabbed end lies opposite the fixed one, hence the minus signs. Its offset
                // from the press point is taken once per drag and added to each later pointer
                // position, so the end does not jump to the pointer.
                const gCRPoint grabbed = self->TranslateCanvasToFrisket(
                    gCRPoint(centre.x - k * length * dir.x, centre.y - k * length * dir.y));
                endOffset = gCRPoint(grabbed.x - float(drag.m_ptStart.x),
                                     grabbed.y - float(drag.m_ptStart.y));
                endTaken = true;
            }
            const gCRPoint fixedInView = self->TranslateCanvasToFrisket(fixedEnd);
            const float dx = float(at.x) + endOffset.x - fixedInView.x;
            const float dy = float(at.y) + endOffset.y - fixedInView.y;
            // The distance is measured in view pixels and divided by the zoom, and the setter gets
            // it without the stencil's scale. At zoom 1.5 and scale 2, a distance of 300 is 200 on
            // the canvas and a ruler length of 100.
            const float newLength = std::sqrt(dx * dx + dy * dy) / view.z;
            (void)stencil->SetRulerLength(newLength / scale, 0);
            // Growing from 100 to 140 at grip 0 gives s = -20 along the ruler: the centre shifts
            // 20 towards the grabbed end while half the length grows by 20, so the fixed end keeps
            // its place. Pin offset and origin change by opposite amounts, which leaves the pin
            // where it was on the canvas.
            const gCRPoint s(k * (length - newLength) * dir.x, k * (length - newLength) * dir.y);
            (void)stencil->SetPin(
                gCRPoint(stencil->PinOffset().x - s.x, stencil->PinOffset().y - s.y), 0);
            (void)stencil->SetOrigin(gCRPoint(stencil->Origin().x + s.x, stencil->Origin().y + s.y),
                                     0);
        }
        self->CommitPass(drag, before, 1);
    }
    return self->EndDrag(drag);
}

long CQK3FrisketManager::FriskRButtonProc(void* context, CWidget* widget, CWidget*& handled,
                                          gCPoint& point)
{
    (void)point;
    auto* self = static_cast<CQK3FrisketManager*>(context);
    auto* stencil = dynamic_cast<CFrisketWidget*>(widget);
    if (!self || !stencil || self->GetIndexForFrisket(stencil) < 0)
        return 0;
    // The stencil may not change while a brush stroke is running, so the press is not claimed
    // then.
    if (!self->m_pCanvas || self->m_pCanvas->m_fInStroke)
        return 0;
    handled = stencil;
    if (CBackdrop* backdrop = stencil->Backdrop())
        (void)backdrop->PassRolloverTest();
    // Both objects live until the function returns, so they also cover the stencil's menu opened
    // at the end. They are destroyed in reverse order.
    const CHideCursor hidden;
    const CShowSystemCursor shown;

    SPointerDrag drag(self);
    drag.m_pStencil = stencil;
    // The stencil is lifted, and perhaps modal, before it is known whether this is a drag or a
    // click. The exits that do not go through EndDrag() must therefore put it down and end the
    // modal state themselves.
    self->BeginDrag(drag);
    const frisketpointer::SView view = frisketpointer::ViewOf(self->m_pCanvas);
    bool dragging = false;
    while (frisketpointer::App() && frisketpointer::App()->RButtonStillDown())
    {
        const gCPoint at = self->DragPass(drag);
        if (!dragging)
        {
            // Travel must exceed the dead zone on at least one axis; exactly kDeadZone still
            // counts as a click.
            if (std::abs(at.x - drag.m_ptStart.x) <= kDeadZone &&
                std::abs(at.y - drag.m_ptStart.y) <= kDeadZone)
                continue;
            dragging = true;
            // A right click that opens the menu is no drag: the interface
            // hears of one only from here.
            drag.m_Notices.Begin();
            drag.m_Notices.Moved();
            // The drag counts from here, so the stencil does not jump by
            // the dead zone; the undo log keeps it as it lies now.
            drag.m_ptStart = at;
            drag.m_rA0 = std::atan2(drag.m_ptPin.y - float(at.y), drag.m_ptPin.x - float(at.x));
            // The stencil has not been changed yet, so it can be saved directly, without the
            // putting back that CommitPass() does. For the same reason m_Start still holds
            // although the drag now counts from a new point.
            self->Protect(stencil);
            drag.m_fSaved = true;
            continue;
        }
        const gCPoint d(at.x - drag.m_ptStart.x, at.y - drag.m_ptStart.y);
        const bool ctrl = frisketpointer::KeyHeld(&CAppBase::IsCtrlKeyDown),
                   shift = frisketpointer::KeyHeld(&CAppBase::IsShiftKeyDown);
        const SFrisketPlacement before = stencil->Placement();
        // Alt is tested first, so Alt with Ctrl and Shift turns the stencil and does not delete
        // it. Deleting also needs the dead zone to be left: Ctrl and Shift with a mere right click
        // open the menu.
        if (frisketpointer::KeyHeld(&CAppBase::IsAltKeyDown))
            frisketpointer::RotateOp(stencil, drag.m_Start, drag.m_ptPin, drag.m_rA0, at, shift);
        else if (ctrl && shift)
        {
            // Notices, shadow and modal state are closed by hand while the stencil still exists.
            // EndDrag() is not used, as nothing of its closing work can follow the command.
            drag.m_Notices.End();
            frisketpointer::Lift(stencil, 0);
            if (drag.m_fModal)
                (void)drag.m_pBackdrop->EndModal();
            // The command deletes the stencil: nothing here may touch it
            // afterwards.
            if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
                (void)ui->ExecuteCommand(long(frisketpointer::kRemoveSpecificStencil),
                                         AddressOf(static_cast<CFrisketWidgetFace*>(stencil)), self,
                                         1); // the command tells its own failures
            return 0;
        }
        else if (ctrl)
            frisketpointer::ScaleOp(stencil, drag.m_Start, d);
        else
            frisketpointer::MoveOp(stencil, drag.m_Start, d, view, shift);
        self->CommitPass(drag, before, 1);
    }
    // Once the dead zone has been left the press ends as a drag, even if the pointer came back to
    // where it started.
    if (dragging)
        return self->EndDrag(drag);

    // A right click: the stencil's menu.
    frisketpointer::Lift(stencil, 0);
    if (drag.m_fModal)
        (void)drag.m_pBackdrop->EndModal();
    return self->PopupStencilMenu(stencil);
}

long CQK3FrisketManager::PopupStencilMenu(CFrisketWidget* stencil)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    const bool ruler = stencil->Type() == CFrisketWidget::kTypeRuler;
    // The ruler's menu needs both unit lists, so a ruler without them reports 24 instead of
    // opening an incomplete menu. For other stencils a missing menu manager simply means no menu
    // and returns 0.
    if (ruler &&
        (!menus || !menus->MenuList(kFirstUnitMenuID) || !menus->MenuList(kSecondUnitMenuID)))
        return 24;
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = ruler ? kRulerMenuID : kStencilMenuID;
    info.m_nMenuID = info.m_nTextListID;
    info.m_fOnlyTheseTicks = 1;
    if (!stencil->Visible())
        info.m_aTicked.push_back(frisketpointer::kItemHidden);
    // The range test guards the table lookup: a mode outside 0 to 2 ticks no item.
    if (stencil->Mode() >= 0 && stencil->Mode() <= 2)
        info.m_aTicked.push_back(frisketpointer::kItemModes[stencil->Mode()]);
    if (ruler)
    {
        info.m_aDisabled.assign(std::begin(frisketpointer::kItemsNotForRulers), std::end(frisketpointer::kItemsNotForRulers));
        if (stencil->Unit01() >= 0 && stencil->Unit01() <= 3)
            info.m_aTicked.push_back(frisketpointer::kItemFirstUnits[stencil->Unit01()]);
        if (stencil->Unit23() >= 0 && stencil->Unit23() <= 3)
            info.m_aTicked.push_back(frisketpointer::kItemSecondUnits[stencil->Unit23()]);
    }
    return menus->DoPopupMenu(&info, stencil);
}

long CQK3FrisketManager::GestureProc(void* context, CWidget* widget, CWidget*& handled,
                                     const gCPoint&, const CGestureData& data,
                                     CWidget::EGestureState state)
{
    // One gesture runs at a time.
    static bool fStateSaved = false;
    // These values carry over from the call that begins a gesture to the one that ends it, because
    // each state arrives as a separate call. The begin state must come first to fill them.
    static gCRect crMaskAreaInCanvas;
    static gCRect crOutlineAreaInBackdrop;
    static gCRPoint ptOrigin;
    static float rOrigScale = 1.0f;
    static float rOrigRotation = 0.0f;

    auto* self = static_cast<CQK3FrisketManager*>(context);
    auto* stencil = dynamic_cast<CFrisketWidget*>(widget);
    if (!self || !stencil || self->GetIndexForFrisket(stencil) < 0)
        return 0;
    handled = stencil;
    // Only records the start and lifts the stencil; the movement data of this call is not applied.
    if (state == CWidget::eGestureBegin)
    {
        ptOrigin = stencil->Origin();
        rOrigScale = stencil->Scale();
        rOrigRotation = stencil->Rotation();
        crMaskAreaInCanvas = stencil->ClientAreaInCanvas();
        crOutlineAreaInBackdrop = WidgetRectInView(stencil);
        (void)stencil->MakeActive(0);
        frisketpointer::Lift(stencil, 1);
        fStateSaved = false;
        return 0;
    }
    const frisketpointer::SView view = frisketpointer::ViewOf(self->m_pCanvas);
    // The gesture's values are applied to the starting ones, not to the current ones, so they
    // count as totals: a starting scale of 0.5 with magnification 1.2 gives 0.6 however many calls
    // led there.
    const float scale = rOrigScale * data.m_rMagnification;
    // The gesture's angle is subtracted and the result wrapped into one turn. From 0.1 a gesture
    // of 0.25 gives -0.15; fmod keeps the sign, so 1 is added and 0.85 results.
    float rotation = std::fmod(rOrigRotation - data.m_rRotation, 1.0f);
    if (rotation < 0.0f)
        rotation += 1.0f;
    // The same conversion as in MoveOp(): the view's rotation is undone first, then its zoom.
    const float b = -frisketpointer::kTurn * view.r;
    const gCRPoint origin(ptOrigin.x + (data.m_rX * std::cos(b) - data.m_rY * std::sin(b)) / view.z,
                          ptOrigin.y +
                              (data.m_rX * std::sin(b) + data.m_rY * std::cos(b)) / view.z);
    // Must run before each setter, so that the undo log gets the stencil unchanged. A gesture that
    // changes nothing saves nothing, and then the merge at its end is skipped too.
    const auto protectOnce = [&]
    {
        if (!fStateSaved)
        {
            self->Protect(stencil);
            fStateSaved = true;
        }
    };
    if (scale != stencil->Scale())
    {
        protectOnce();
        (void)stencil->SetScale(scale, 1, 0);
    }
    if (rotation != stencil->Rotation())
    {
        protectOnce();
        (void)stencil->SetRotation(rotation, 1, 0);
    }
    // The origin comes last and is worked out from the one at the start, so it replaces whatever
    // origin the scaling and turning above have left.
    if (origin.x != stencil->Origin().x || origin.y != stencil->Origin().y)
    {
        protectOnce();
        (void)stencil->SetOrigin(origin, 1);
    }
    (void)stencil->PassRedraw();
    // The end state has applied its own data like the states before it and alone goes on to the
    // closing work.
    if (state != CWidget::eGestureEnd)
        return 0;
    if (fStateSaved)
        (void)self->MergeCurrentAndTempLayer(); // without memory the paint stays pending
    frisketpointer::Lift(stencil, 0);
    long result = 0;
    if (frisketpointer::MasksPaint(stencil->Mode()))
        result = self->MaskArea(stencil->ClientAreaInCanvas(), crMaskAreaInCanvas);
    if (frisketpointer::GuidesStrokes(stencil->Mode()))
        if (long r = self->OutlineArea(WidgetRectInView(stencil), crOutlineAreaInBackdrop);
            r && !result)
            result = r;
    (void)stencil->ScriptXForm(); // the script tells its own failures
    self->LogStencils();
    return result;
}

// ---------------------------------------------------------------------------
// The transform overlay

long CQK3FrisketManager::SetXFormOverlay(long index)
{
    // Makes the stencil active and describes it to the shared overlay. A bad index returns 6,
    // while a missing overlay is no failure: the stencil is active all the same.
    CFrisketWidget* stencil = FrisketAt(index);
    if (!stencil)
        return 6;
    (void)stencil->MakeActive(1);
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CXFormOverlayManagerFace* overlay = backbone ? backbone->XFormOverlayManager() : nullptr;
    if (!overlay)
        return 0;
    CXFormParams xp;
    xp.m_nFlags = kOverlayFlags;
    const float z = m_pCanvas && m_pCanvas->m_rScale > 0.0f ? m_pCanvas->m_rScale : 1.0f;
    const float cx = m_pCanvas ? float(m_pCanvas->m_nWidth) * 0.5f : 0.0f;
    const float cy = m_pCanvas ? float(m_pCanvas->m_nHeight) * 0.5f : 0.0f;
    // The bounds are given unscaled and centred on the canvas; scale, rotation and offset are
    // passed separately. A type that is neither image nor ruler keeps an empty box at the centre.
    float w = 0.0f, h = 0.0f;
    if (stencil->Type() == CFrisketWidget::kTypeImage)
    {
        w = float(stencil->SourceRect().Width());
        h = float(stencil->SourceRect().Height());
    }
    else if (stencil->Type() == CFrisketWidget::kTypeRuler)
    {
        const float k = stencil->Scale() * z;
        // Dividing by scale times zoom turns view pixels into ruler units, so a short ruler still
        // gets a box 10 pixels wide. With scale 0.5 and zoom 0.2 the least width is 100 units, and
        // the height is the larger of 20 and 65.
        w = std::max(10.0f / k, stencil->RulerLength());
        h = std::max(2.0f / k, 65.0f);
    }
    xp.m_rcBounds = gCRRect(cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f);
    // Splits scale and aspect into two factors whose ratio is the aspect and whose product is the
    // scale squared: scale 2 with aspect 4 gives 4 across and 1 down. XFormCallbackProc() reverses
    // this, so both must change together.
    const float root = std::sqrt(stencil->Aspect());
    xp.m_rScaleX = stencil->Scale() * root;
    xp.m_rScaleY = stencil->Scale() / root;
    xp.m_rRotation = stencil->Rotation();
    xp.m_ptPin = stencil->PinOffset();
    xp.m_ptOffset = stencil->Origin();
    xp.m_fFlipH = int32_t(stencil->FlipX());
    xp.m_fFlipV = int32_t(stencil->FlipY());
    if (CTestLog::IsOn())
        CTestLog::Line(("overlay " + std::to_string(stencil->UniqueID())).c_str());
    // The list index travels as the cookie, and the callback looks the stencil up by it on each
    // call. It stands for a position in the list, not for a particular stencil.
    return overlay->AttachToObject(xp, &CQK3FrisketManager::XFormCallbackProc, this, index);
}

long CQK3FrisketManager::XFormCallbackProc(void* object, int64_t cookie, CXFormParams& params,
                                           long code)
{
    // One attachment at a time.
    static bool fStateSaved = false;
    static gCRect crMaskAreaInCanvas;
    static gCRect crOutlineAreaInBackdrop;

    auto* self = static_cast<CQK3FrisketManager*>(object);
    const long count = self ? self->FrisketCount() : 0;
    // The cookie is checked against the present count before it is narrowed to long, since the
    // list may have become shorter since the overlay was attached.
    CFrisketWidget* stencil =
        self && cookie >= 0 && cookie < count ? self->FrisketAt(long(cookie)) : nullptr;
    if (!stencil)
        return 6;
    const long index = long(cookie);
    stencil->BoostPin();
    switch (code)
    {
    case 0:
        // A stencil being placed counts as saved from the start, so no undo state is kept for it,
        // as in a drag by hand. The areas are noted here for the refresh under code 1.
        fStateSaved = self->m_fPlacing != 0;
        crMaskAreaInCanvas = stencil->ClientAreaInCanvas();
        crOutlineAreaInBackdrop = WidgetRectInView(stencil);
        break;
    case 2:
        frisketpointer::Lift(stencil, 1);
        break;
    case 4:
        frisketpointer::Lift(stencil, 0);
        break;
    case 8:
        // Steps to the next stencil and wraps around: of three, index 2 leads to 0. A single
        // stencil leads to itself and is not attached again. The call returns at once because the
        // parameters belong to the stencil being left.
        if ((index + 1) % count != index)
            (void)self->SetXFormOverlay((index + 1) % count); // an attachment cannot fail here
        return 0;
    case 9:
        // The count is added before subtracting so that the remainder stays non-negative: of
        // three, index 0 leads to 2.
        if ((index + count - 1) % count != index)
            (void)self->SetXFormOverlay((index + count - 1) % count);
        return 0;
    // These codes save the stencil before the parameters are applied further down. Moving the
    // saving below the setters would record the changed state.
    case 3:
    case 5:
    case 6:
        if (!fStateSaved)
        {
            self->Protect(stencil);
            fStateSaved = true;
        }
        break;
    default:
        break;
    }

    // Codes that leave the switch all come through here, whatever they announce. Each value is
    // compared with the stencil first, so a call that brings nothing new causes no rebuild.
    bool changed = false;
    if (params.m_ptOffset.x != stencil->Origin().x || params.m_ptOffset.y != stencil->Origin().y)
    {
        (void)stencil->SetOrigin(params.m_ptOffset, 0);
        changed = true;
    }
    if (params.m_rRotation != stencil->Rotation())
    {
        (void)stencil->SetRotation(params.m_rRotation, 0, 0);
        changed = true;
    }
    // The same formula as in SetXFormOverlay(), so a box whose size was not touched compares equal
    // to the stencil.
    const float root = std::sqrt(stencil->Aspect());
    if (params.m_rScaleX != stencil->Scale() * root || params.m_rScaleY != stencil->Scale() / root)
    {
        // The height factor is the divisor below. A box squeezed to zero height, or turned over to
        // a negative one, leaves scale and aspect as they are.
        if (params.m_rScaleY > 0.0f)
        {
            // Factors 3 and 0.75 give aspect 4 and scale 3 / 2 = 1.5; checked backwards, 1.5 / 2
            // is 0.75 again.
            const float aspect = params.m_rScaleX / params.m_rScaleY;
            (void)stencil->SetAspect(aspect, 0);
            (void)stencil->SetScale(params.m_rScaleX / std::sqrt(aspect), 0, 0);
            changed = true;
        }
    }
    if (params.m_ptPin.x != stencil->PinOffset().x || params.m_ptPin.y != stencil->PinOffset().y)
    {
        (void)stencil->SetPin(params.m_ptPin, 0);
        changed = true;
    }
    if (stencil->SetFlipFlags(params.m_fFlipH, params.m_fFlipV))
        changed = true;
    if (changed)
    {
        (void)stencil->RebuildContents(1); // a failed notice leaves the picture drawn
        self->LogStencils();
    }

    long result = 0;
    // The mask and the edge map wait for this code and are then refreshed over the area noted at
    // code 0 and the present one. Until then only the stencil's own picture follows the overlay.
    if (code == 1)
    {
        if (fStateSaved)
            (void)self->MergeCurrentAndTempLayer(); // without memory the paint stays pending
        if (frisketpointer::MasksPaint(stencil->Mode()))
            result = self->MaskArea(stencil->ClientAreaInCanvas(), crMaskAreaInCanvas);
        if (frisketpointer::GuidesStrokes(stencil->Mode()))
            if (long r = self->OutlineArea(WidgetRectInView(stencil), crOutlineAreaInBackdrop);
                r && !result)
                result = r;
    }
    // The script hears of the transform only under this code, separately from the refresh above,
    // and its outcome does not alter the result.
    if (code == 11)
        (void)stencil->ScriptXForm(); // the script tells its own failures
    return result;
}
