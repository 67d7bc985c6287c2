// Presses on a pane's platter and title bar: moving, turning and scaling the
// pane, and the title menu.
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CPaletteWindow.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3Pane.h"
#include "CQK3UIManagerFace.h"

namespace
{
enum class EPress
{
    kMove,
    kTurn,
    kScale,
};

// Runs the application's heartbeat while the left button stays down and
// the pane shows, with the step between beats: 0, or the heartbeat's
// failure. The platform clears the button on a release anywhere, so the
// loop always ends. A beat may run a command that hides or deletes the pane,
// or ends the application: nothing of either is touched after that.
// The step reaches the transform widget through the pane each time: the
// check has just found it there.
template <class TStep>
long WhileHeld(CAppBase* app, const CQK3Pane& pane, const CLifeToken::CCheck& live, TStep step)
{
    while (app->LButtonStillDown())
    {
        step();
        if (long r = app->AppHeartbeat())
            return r;
        if (app != CAppBase::m_pApp || !live() || !pane.Visible())
            return 0;
    }
    return 0;
}
} // namespace

long CQK3Pane::PlatterClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    return static_cast<CQK3Pane*>(context)->PlatterPress(widget, handled, point, nullptr);
}

long CQK3Pane::PlatterPress(CWidget* widget, CWidget*& handled, gCPoint& point, const gCPoint* pressedAt)
{
    CQK3Pane* pane = this;
    handled = widget;
    if (!pane->m_fMovable || pane->m_fWorkbenchPopup)
        return 0;
    if (long r = pane->LocalPlatterClick(widget, point))
    {
        if (r != 2)
            return r;
        (void)pane->UpdatePanelStateData();
        return 0;
    }
    CAppBase* app = CAppBase::m_pApp;
    CXFormWidget* xform = pane->m_pXForm;
    if (!app || !xform)
        return 0;
    // A pod pane stays in its pod.
    if (!pane->m_pPaletteWindow && pane->m_fFixedInParent)
        return 0;

    // The modifiers are read once: the press keeps its meaning however the
    // keys change while it lasts.
    EPress press = EPress::kMove;
    if (app->IsAltKeyDown())
        press = EPress::kTurn;
    else if (app->IsCtrlKeyDown())
        press = EPress::kScale;
    else if (app->IsShiftKeyDown())
    {
        (void)xform->SetScale(pane->m_rDefaultScale, 1, 0, 0);
        (void)xform->SetRotation(0.0f, 1, 1, 1);
        (void)pane->ScaleChanged();
        (void)pane->UpdatePanelStateData();
        return 0;
    }

    const CLifeToken::CCheck live = pane->LiveCheck();
    if (press == EPress::kMove && pane->m_pPaletteWindow)
        // The window moves instead of the pane within it; its drag ends when
        // the pane goes or hides, and reports the window's place itself.
        return CPaletteWindow::DragHandler(pane, widget, handled, point,
                                           [&] { return live() && pane->Visible() != 0; }, pressedAt);

    gCPoint last = pressedAt ? *pressedAt : app->CursorLoc();
    long result = 0;
    switch (press)
    {
    case EPress::kTurn:
        result = WhileHeld(app, *pane, live, [&] { (void)pane->m_pXForm->TrackMouse(0, 1); });
        break;
    case EPress::kScale:
        result = WhileHeld(app, *pane, live, [&] {
            (void)pane->m_pXForm->TrackMouse(1, 0);
            (void)pane->ScaleChanged();
        });
        break;
    case EPress::kMove:
        result = WhileHeld(app, *pane, live, [&] {
            const gCPoint now = app->CursorLoc();
            if (now == last)
                return;
            (void)pane->m_pXForm->SetOriginRelative(gCRPoint(float(now.x - last.x), float(now.y - last.y)), 1, 1);
            last = now;
        });
        break;
    }
    if (app != CAppBase::m_pApp || !live())
        return result;
    (void)pane->UpdatePanelStateData();
    return result;
}

long CQK3Pane::PlatterGesture(CWidget* widget, const gCPoint& point, long state)
{
    // Turning and scaling follow the pointer only in the platter's own
    // press; a gesture moves the window, as the platter's plain press does.
    if (!widget || !m_fMovable || m_fWorkbenchPopup || !m_pPaletteWindow ||
        widget->Backdrop() != m_pPaletteWindow->GetBackdrop() || state < CWidget::eGestureBegin ||
        state > CWidget::eGestureEnd)
        return 0;
    CWidget* handled = nullptr;
    gCPoint at = point;
    if (long r = CPaletteWindow::DragHandler(this, widget, handled, at, CWidget::EGestureState(state)))
        return r;
    return 2;
}

long CQK3Pane::TitlebarClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* pane = static_cast<CQK3Pane*>(context);
    const long r = PlatterClick(context, pane->m_pPlatter ? pane->m_pPlatter : widget, handled, point);
    handled = widget;
    return r;
}

long CQK3Pane::TitlebarRClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* pane = static_cast<CQK3Pane*>(context);
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return 0;
    const CLifeToken::CCheck live = pane->LiveCheck();
    while (app->RButtonStillDown())
    {
        if (long r = app->AppHeartbeat())
            return r;
        // A pane closed meanwhile offers no menu, and its title bar may be
        // gone with it.
        if (app != CAppBase::m_pApp || !live() || !pane->Visible())
            return 0;
    }
    CBackdrop* backdrop = widget->Backdrop();
    CWidget* under = backdrop ? backdrop->WidgetRollover() : nullptr;
    if (!under || (under != widget && !under->IsInHierarchy(widget)))
        return 0;
    CQK3MenuManagerFace* menus = pane->MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kTitleMenuID;
    info.m_nMenuID = kTitleMenuID;
    info.m_pAnchor = widget;
    info.m_nPlacement = 0;
    CXFormWidget* xform = pane->m_pXForm;
    if (xform && xform->Scale() == pane->m_rDefaultScale && xform->Rotation() == pane->m_rDefaultRotation)
        info.m_aDisabled.push_back(kItemReset);
    return menus->DoPopupMenu(&info, pane);
}
