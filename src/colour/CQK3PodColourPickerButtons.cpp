// What the pod picker's controls report: presses start the drags, gestures
// drive them one event at a time, clicks close the pane, open the sample's
// menu or end auto trace, and a right click on the handle opens the pane
// menu.
#include "CAppBase.h"
#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PodColourPicker.h"
#include "CQK3UIManagerFace.h"
#include "PaneLookups.h"
#include "PodPaneSupport.h"

using panelookup::Address;
using panelookup::At;

long CQK3PodColourPicker::HandleButtonDown(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kHandleID:
        // In the corner the handle is a button: the press goes on to a click.
        return podpane::DragFloatingWindow(this) ? 2 : 0;
    case kMetalSliderID:
        (void)DoMetalSliderDrag();
        return 2;
    case kMainAreaID:
        if (m_fCustomActive)
            return DoCustomColourDrag();
        (void)DoLargeCurveDrag();
        return 2;
    case kArcID:
        (void)DoSmallCurveDrag();
        return 2;
    default:
        return 0;
    }
}

long CQK3PodColourPicker::HandleButtonGesture(CQK2Control* control, int64_t value)
{
    const auto* event = Address<const SButtonGesture>(value);
    if (!control || !event)
        return 0;
    const gCPoint point = event->m_ptPoint;
    const long state = event->m_nState;
    switch (control->ID())
    {
    case kHandleID:
    {
        if (!Floats())
            return 0;
        // The window follows the gesture step by step, as the platter's
        // own gesture moves it.
        CWidget* handle = control->Root();
        gCPoint at = point;
        if (const CWidget* parent = handle ? handle->Parent() : nullptr)
            parent->LocalToBackdrop(at);
        const long r = PlatterGesture(handle, at, state);
        return r == 0 ? 2 : r;
    }
    case kMetalSliderID:
        return DoMetalSliderDrag(point, state);
    case kMainAreaID:
        return m_fCustomActive ? DoCustomColourDrag(point, state) : DoLargeCurveDrag(point, state);
    case kArcID:
        return DoSmallCurveDrag(point, state);
    default:
        return 0;
    }
}

long CQK3PodColourPicker::HandleButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    switch (control->ID())
    {
    case kHandleID:
        if (!Floats())
            (void)Hide(0, 1, 0);
        return 0;
    case kSampleID:
        if (CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr)
        {
            CQK3MenuInfo info;
            info.m_nTextListID = kSampleMenu;
            info.m_nMenuID = kSampleMenu;
            info.m_pAnchor = control->Root();
            info.m_nPlacement = 6;
            (void)menus->DoPopupMenu(&info, this);
        }
        return 0;
    case kTraceButtonID:
        if (ui)
        {
            int32_t off = 0;
            (void)ui->ExecuteCommand(long(kSetAutoTrace), At(&off), this,
                                     1); // a refusal is the manager's to report
        }
        return 0;
    default:
        return 0;
    }
}

long CQK3PodColourPicker::HandleButtonRightClick(CQK2Control* control, int64_t)
{
    // The pane menu, with resetting greyed while the pane has its own scale
    // and turn, and the dock entry that does not apply.
    if (control && control->ID() == kHandleID)
        (void)podpane::ShowPaneMenu(this, control->Root());
    return 0;
}
