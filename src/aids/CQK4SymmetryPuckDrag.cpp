// The puck's press: a drag that moves the centre, turns the axes or steps
// the segment count, all measured in desktop pixels, or a click that
// opens the symmetry menu.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "AidsMaths.h"
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CDragNotices.h"
#include "CPaintSymmetryManager.h"
#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK4SymmetryPuck.h"
#include "CTestLog.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCMaths.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace puckdrag
{
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The middle of the widget on the desktop.
gCPoint DesktopMiddle(CWidget& widget)
{
    gCPoint middle(widget.Width() / 2, widget.Height() / 2);
    widget.LocalToDesktop(middle);
    return middle;
}

// The line of a drag that changed the settings, written while a script
// records; reached through the backbone, so that it needs nothing of a
// puck that went meanwhile.
void ScriptChange()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (CPaintSymmetryManagerFace* manager = backbone ? backbone->SymmetryManager() : nullptr)
        (void)manager->ScriptSymmetryChange(); // an unwritten line leaves the change made
}
} // namespace puckdrag

struct CQK4SymmetryPuck::SDrag
{
    // The puck is under the pointer all through its own drag: it stays out
    // of the panes that step aside.
    explicit SDrag(CQK4SymmetryPuck* puck) : m_Notices(puck, puck, false) {}

    CWidget* m_pWidget = nullptr;
    EDragMode m_nMode = kMoveDrag;
    // The pointer has left the press; the first step after that has held
    // the change for undo and taken the modal state.
    bool m_fDragging = false;
    bool m_fStarted = false;
    // Cleared by the first step: the drag is written to the script.
    bool m_fFirstChange = true;
    gCPoint m_ptPress;
    // A segment step is taken this far across from where the last was.
    gCPoint m_ptStepFrom;
    // The turn: its pivot, the rotation at the start and the pointer's
    // angle about the pivot at the press.
    gCRPoint m_ptPivot;
    float m_rRotation = 0.0f;
    float m_rPressAngle = 0.0f;
    // The move: from the press to the puck's middle, so that the middle,
    // not the pointer, lands on the new centre; the painting's size, when
    // there is a painting to measure the centre in.
    gCPoint m_ptGrab;
    float m_rWidth = 0.0f;
    float m_rHeight = 0.0f;
    bool m_fSized = false;
    // Begun with the drag, not at the press: a click opens the menu.
    CDragNotices m_Notices;
};

long CQK4SymmetryPuck::HandleButtonDown(CQK2Control* control)
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* widget = control ? control->Root() : nullptr;
    if (!app || !widget || control->ID() != kButtonID || !CVTLBackboneFace::Current())
        return 0;
    SDrag drag(this);
    drag.m_pWidget = widget;
    drag.m_ptPress = app->CursorLoc();
    gCPoint seen = drag.m_ptPress;
    const CLifeToken::CCheck live = LiveCheck();
    while (app->LButtonStillDown())
    {
        // The beat waits for the next event or the idle tick.
        (void)app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
        {
            // The puck went with its button and widget (which left the
            // modal stack as it went): only what it changed is written
            // down, and the press is used up so that nothing reaches the
            // button.
            if (drag.m_fStarted)
                puckdrag::ScriptChange();
            return 2;
        }
        // Hidden meanwhile (symmetry off, the puck put away): the drag ends
        // here, and no menu opens for a puck that is not there.
        if (!Visible())
        {
            drag.m_fDragging = true;
            break;
        }
        const gCPoint p = app->CursorLoc();
        if (p.x == seen.x && p.y == seen.y)
            continue;
        seen = p;
        if (!DragStep(drag, p))
            break;
        drag.m_Notices.Moved();
    }
    drag.m_Notices.End();
    if (CTestLog::IsOn())
        CTestLog::Line(("puck " + std::to_string(drag.m_fDragging ? long(drag.m_nMode) : -1L) + " " +
                        std::to_string(seen.x - drag.m_ptPress.x) + " " + std::to_string(seen.y - drag.m_ptPress.y))
                           .c_str());
    if (!drag.m_fDragging)
        return 0;
    if (drag.m_fStarted && CBackdrop::TopModal() == widget)
        if (CBackdrop* backdrop = widget->Backdrop())
            (void)backdrop->EndModal();
    if (drag.m_fStarted && !drag.m_fFirstChange)
        puckdrag::ScriptChange();
    return 2;
}

bool CQK4SymmetryPuck::DragStep(SDrag& drag, const gCPoint& pointer)
{
    if (!drag.m_fDragging)
    {
        if (std::abs(pointer.x - drag.m_ptPress.x) <= kDragStart &&
            std::abs(pointer.y - drag.m_ptPress.y) <= kDragStart)
            return true;
        StartDrag(drag, pointer);
    }
    CPaintSymmetryManager* manager = Manager();
    if (!manager)
        return false;
    if (!drag.m_fStarted)
    {
        drag.m_fStarted = true;
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        if (CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr)
            (void)undo->ProtectSymmetryChange(); // an unrecorded change still applies
        if (CBackdrop* backdrop = drag.m_pWidget->Backdrop())
            (void)backdrop->DoModal(drag.m_pWidget);
        drag.m_Notices.Begin();
    }
    drag.m_fFirstChange = false;
    switch (drag.m_nMode)
    {
    case kTurnDrag:
        TurnAxes(drag, pointer, *manager);
        break;
    case kSegmentDrag:
        StepSegments(drag, pointer, *manager);
        break;
    default:
        MoveCentre(drag, pointer, *manager);
        break;
    }
    return true;
}

void CQK4SymmetryPuck::StartDrag(SDrag& drag, const gCPoint&)
{
    drag.m_fDragging = true;
    CAppBase* app = CAppBase::m_pApp;
    const gCPoint middle = puckdrag::DesktopMiddle(*drag.m_pWidget);
    if (app && app->IsCtrlKeyDown())
    {
        drag.m_nMode = kTurnDrag;
        drag.m_ptPivot = gCRPoint(float(middle.x), float(middle.y));
        (void)GetBackboneData(msgSymmetryAngle, this, puckdrag::At(&drag.m_rRotation)); // unanswered: from 0
        drag.m_rPressAngle = std::atan2(drag.m_ptPivot.y - float(drag.m_ptPress.y),
                                        drag.m_ptPivot.x - float(drag.m_ptPress.x));
    }
    else if (app && app->IsAltKeyDown())
    {
        drag.m_nMode = kSegmentDrag;
        drag.m_ptStepFrom = drag.m_ptPress;
    }
    else
    {
        drag.m_nMode = kMoveDrag;
        // Measured on the desktop, so that a scaled or turned puck lands
        // its middle on the centre too.
        drag.m_ptGrab = gCPoint(middle.x - drag.m_ptPress.x, middle.y - drag.m_ptPress.y);
        drag.m_fSized = DocumentSize(drag.m_rWidth, drag.m_rHeight);
    }
}

void CQK4SymmetryPuck::MoveCentre(SDrag& drag, const gCPoint& pointer, CPaintSymmetryManager& manager)
{
    // Without a painting (or with an empty one) there is no fraction to
    // give the centre.
    CBackdrop* main = MainBackdrop();
    if (!drag.m_fSized || !main)
        return;
    gCPoint to = pointer;
    CAppBase* app = CAppBase::m_pApp;
    if (app && app->IsShiftKeyDown())
    {
        if (std::abs(to.x - drag.m_ptPress.x) > std::abs(to.y - drag.m_ptPress.y))
            to.y = drag.m_ptPress.y;
        else
            to.x = drag.m_ptPress.x;
    }
    main->DesktopToLocal(to);
    gCRPoint at(float(to.x + drag.m_ptGrab.x), float(to.y + drag.m_ptGrab.y));
    (void)GetBackboneData(msgTranslatePoint, this, puckdrag::At(&at)); // no canvas: the window's pixels
    manager.SetSymmetryCentre(gCRPoint(at.x / drag.m_rWidth, at.y / drag.m_rHeight), 0);
    // The puck follows the centre the manager kept, which stays on the
    // painting.
    const gCRPoint kept = manager.SymmetryCentre();
    (void)UpdatePuckPosition(1, &kept, nullptr);
}

void CQK4SymmetryPuck::StepSegments(SDrag& drag, const gCPoint& pointer, CPaintSymmetryManager& manager)
{
    const long across = pointer.x - drag.m_ptStepFrom.x;
    if (std::abs(across) < kSegmentStepPixels)
        return;
    int32_t kind = CPaintSymmetryManager::kMirror;
    int32_t segments = 0;
    (void)GetBackboneData(msgSymmetryKind, this, puckdrag::At(&kind));
    (void)GetBackboneData(msgSymmetrySegments, this, puckdrag::At(&segments));
    const bool rotate = kind == CPaintSymmetryManager::kRotate;
    // The mirror kinds paint whole pairs.
    const long count = rotate ? segments : long(segments) & ~1L;
    const long step = rotate ? 1 : 2;
    long next = std::clamp(count + (across > 0 ? step : -step), kLeastSegments, kMostSegments);
    // A count the puck cannot reach (a painting's 20) is never pulled the
    // other way by a step toward it.
    if ((across > 0 && next < segments) || (across < 0 && next > segments))
        next = segments;
    if (next != segments)
        manager.SetSegmentCount(next, 1);
    drag.m_ptStepFrom = pointer;
}

void CQK4SymmetryPuck::TurnAxes(SDrag& drag, const gCPoint& pointer, CPaintSymmetryManager& manager)
{
    const float angle =
        std::atan2(drag.m_ptPivot.y - float(pointer.y), drag.m_ptPivot.x - float(pointer.x));
    float rotation = drag.m_rRotation + (angle - drag.m_rPressAngle) / CPaintSymmetryManager::kTwoPi;
    CAppBase* app = CAppBase::m_pApp;
    if (app && app->IsShiftKeyDown())
        rotation = float(AidsMaths::RoundHalfAway(double(kSnapSteps * rotation))) / kSnapSteps;
    // The pointer's angle jumps a whole turn where it crosses the far side
    // of the pivot: kept within one turn, the same axes read the same
    // rotation however the pointer went round.
    manager.SetSymmetryRotation(NormalisedTurns(rotation), 1);
}

long CQK4SymmetryPuck::HandleButton(CQK2Control* control)
{
    if (!control || control->ID() != kButtonID)
        return 0;
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kSymmetryMenu;
    info.m_nMenuID = kSymmetryMenu;
    (void)menus->DoPopupMenu(&info, this); // a menu that cannot show is told by the menu manager
    return 0;
}
