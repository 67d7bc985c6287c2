#include "CPaletteWindow.h"

#include <QRect>
#include <new>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQtWindowController.h"
#include "CTestLog.h"
#include "MessageIds.h"
#include "gCAppUtils.h"
#include "gCCmdTarget.h"
#include "gCErrors.h"

namespace
{
// What the gesture form keeps between phases, in desktop coordinates.
struct SDragState
{
    gCPoint ptRefPoint;
    gCPoint ptMouseDown;
    gCRect rcWindowStartLoc;
};
SDragState g_Drag;

// Restarts the heartbeat however MakeWindow ends: caret blinks and
// animations must not stay frozen after a failure.
class CHeartbeatPause
{
public:
    CHeartbeatPause()
    {
        if (CAppBase* app = CAppBase::m_pApp)
            app->StopHeartbeat();
    }
    ~CHeartbeatPause()
    {
        if (CAppBase* app = CAppBase::m_pApp)
            app->StartHeartbeat();
    }
    CHeartbeatPause(const CHeartbeatPause&) = delete;
    CHeartbeatPause& operator=(const CHeartbeatPause&) = delete;
};

long Report(uint32_t id, CWindowBase* window, const gCRect& rect)
{
    return gCCmdTarget::SetUIDataStatic(id, window, int64_t(reinterpret_cast<intptr_t>(&rect)));
}

// The window of the widget's tree, when the tree has a backdrop.
CWindowBase* WindowOf(CWidget* widget)
{
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    return backdrop ? backdrop->m_pwndWindow : nullptr;
}

// Told once the release is taken and the drag's end reported (the pane
// keeps its place then): a test that let go waits for it, not for the
// window to look still a while.
void LogDragEnd(const gCRect& place)
{
    if (CTestLog::IsOn())
        CTestLog::Line(("palettedrag " + std::to_string(place.left) + " " + std::to_string(place.top) + " " +
                        std::to_string(place.Width()) + " " + std::to_string(place.Height()))
                           .c_str());
}

gCRect Moved(gCRect rect, const gCPoint& from, const gCPoint& to)
{
    rect.Offset(to.x - from.x, to.y - from.y);
    return rect;
}
} // namespace

long CPaletteWindow::MakeWindow(const gCRect& asked, long creatorValue, long shadow)
{
    CHeartbeatPause pause;
    const gCRect rect = ClearOfMenuBar(asked);
    m_fCreated = 0;
    m_nCreatorValue = int32_t(creatorValue);
    if (CQtWindowController* old = m_pController)
    {
        m_pController = nullptr;
        old->Dispose();
    }
    m_pController = new (std::nothrow) CQtWindowController(this, CQtWindowController::kPalette);
    if (!m_pController)
    {
        ReportError(24, gCString(u"CMacWindow MakeWindow failed."));
        return 0;
    }
    // Before anything shows the window: a window shown once has been
    // offered the focus.
    m_pController->SetPassesInput(m_fPassesInput != 0);
    m_pController->SetLeavesFocus(m_fLeavesFocus != 0);
    m_pController->SetModal(m_fModal != 0);
    m_pController->SetContentRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    auto* backdrop = new CBackdrop;
    if (!backdrop)
    {
        CQtWindowController* made = m_pController;
        m_pController = nullptr;
        made->Dispose();
        return 0;
    }
    m_fCreated = 1;
    // Sized before it is attached: a backdrop shows its window when it
    // first gets its image, and the creator, who shows the window once it
    // is filled, hides it again at once. Under a window manager a window
    // mapped, unmapped and mapped again within moments can be left
    // unmanaged, or managed without the state that keeps it above the
    // painting's window: a prompt then never showed, or showed under the
    // panes. (The window's size handler leaves widths under 8 alone.)
    if (rect.Width() >= 8)
        (void)backdrop->SetSize(rect.Width(), rect.Height(), 0);
    (void)AttachBackdrop(backdrop, 0);
    backdrop->m_fTransparentWindow = 1;
    SetViewBackbufferSize(rect.Width(), rect.Height());
    m_pController->SetHasShadow(shadow != 0);
    return 1;
}

void CPaletteWindow::SetPassesInput(long passes)
{
    m_fPassesInput = passes ? 1 : 0;
    if (m_pController)
        m_pController->SetPassesInput(m_fPassesInput != 0);
}

void CPaletteWindow::SetLeavesFocus(long leaves)
{
    m_fLeavesFocus = leaves ? 1 : 0;
    if (m_pController)
        m_pController->SetLeavesFocus(m_fLeavesFocus != 0);
}

void CPaletteWindow::SetModal(long modal)
{
    m_fModal = modal ? 1 : 0;
    if (m_pController)
        m_pController->SetModal(m_fModal != 0);
}

gCRect CPaletteWindow::ClearOfMenuBar(gCRect rect) const
{
    if (!m_fPassesInput)
        (void)gKeepClearOfMenuBar(rect);
    return rect;
}

long CPaletteWindow::SetPosition(long x, long y, long flag)
{
    const gCRect now = ClientArea();
    const gCRect rect = ClearOfMenuBar(
        gCRect(int32_t(x), int32_t(y), int32_t(x + now.Width()), int32_t(y + now.Height())));
    return CQtWindow::SetPosition(long(rect.left), long(rect.top), flag);
}

long CPaletteWindow::SetSizeAndPosition(long x, long y, long width, long height, long flag)
{
    const gCRect rect =
        ClearOfMenuBar(gCRect(int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)));
    return CQtWindow::SetSizeAndPosition(long(rect.left), long(rect.top), width, height, flag);
}

void CPaletteWindow::MainWindowMoved()
{
    for (long k = 0; k < CAppBase::m_awndWindows.GetSize(); ++k)
        if (auto* palette = dynamic_cast<CPaletteWindow*>(CAppBase::m_awndWindows[k]);
            palette && palette->m_pController)
        {
            const gCRect now = palette->ClientArea();
            const gCRect clear = palette->ClearOfMenuBar(now);
            if (!(clear == now))
                (void)palette->CQtWindow::SetPosition(long(clear.left), long(clear.top), 0L);
        }
}

long CPaletteWindow::SetQtBounds(const gCRect& asked)
{
    const gCRect rect = ClearOfMenuBar(asked);
    m_nWidth = rect.Width();
    m_nHeight = rect.Height();
    (void)OnSize(rect.Width(), rect.Height());
    if (m_pController)
        m_pController->SetContentRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    return 0;
}

long CPaletteWindow::OnKeyDown(uint32_t key)
{
    CWidget* handled = nullptr;
    if (CBackdropFace* backdrop = m_pBackdrop)
        if (long r = backdrop->PassKeyDown(handled, key))
            ReportError(r);
    if (!handled)
        if (CWindowBase* main = CWindowBase::AppWindow(); main && main != this)
            return main->OnKeyDown(key);
    return 0;
}

long CPaletteWindow::OnKeyUp(uint32_t key)
{
    CWidget* handled = nullptr;
    if (CBackdropFace* backdrop = m_pBackdrop)
        if (long r = backdrop->PassKeyUp(handled, key))
            ReportError(r);
    if (!handled)
        if (CWindowBase* main = CWindowBase::AppWindow(); main && main != this)
            return main->OnKeyUp(key);
    return 0;
}

// ---------------------------------------------------------------------------
// Dragging the window by one of its widgets

long CPaletteWindow::DragHandler(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    return DragHandler(context, widget, handled, point, std::function<bool()>());
}

long CPaletteWindow::DragHandler(void*, CWidget* widget, CWidget*& handled, gCPoint&,
                                 const std::function<bool()>& going, const gCPoint* pressedAt)
{
    CAppBase* app = CAppBase::m_pApp;
    CWindowBase* window = WindowOf(widget);
    if (!app || !window)
        return 0;
    const CLifeToken::CCheck live = window->LiveCheck();
    const gCPoint p0 = pressedAt ? *pressedAt : app->CursorLoc();
    const gCRect r0 = window->ClientArea();
    if (long r = Report(msgPaletteDragBegins, window, r0))
        return r;
    gCPoint last = p0;
    while (app->AnyButtonStillDown())
    {
        const gCPoint p = app->CursorLoc();
        if (!(p == last))
        {
            const gCRect moved = Moved(r0, p0, p);
            (void)window->SetQtBounds(moved);
            if (long r = Report(msgPaletteMoved, window, moved))
                return r;
            last = p;
        }
        if (long r = app->AppHeartbeat())
            return r;
        // A command the beat ran may have closed the window, its owner, or
        // the application itself.
        if (app != CAppBase::m_pApp || !live())
            return 0;
        if (!window->IsWindowVisible() || (going && !going()))
            break;
    }
    // A hidden window still ends its drag where it lies, so that whoever
    // saw it begin sees it end.
    const gCRect ended = window->ClientArea();
    if (long r = Report(msgPaletteDragEnded, window, ended))
        return r;
    LogDragEnd(ended);
    handled = widget;
    return 0;
}

long CPaletteWindow::DragHandler(void*, CWidget* widget, CWidget*& handled, gCPoint& point,
                                 CWidget::EGestureState state)
{
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    CWindowBase* window = backdrop ? backdrop->m_pwndWindow : nullptr;
    if (!window)
        return 0;
    // Only differences are used: the widget's point on the desktop.
    gCPoint at = point;
    backdrop->LocalToDesktop(at);
    switch (state)
    {
    case CWidget::eGestureBegin:
        g_Drag.ptRefPoint = at;
        g_Drag.rcWindowStartLoc = window->ClientArea();
        g_Drag.ptMouseDown = at;
        if (long r = Report(msgPaletteDragBegins, window, g_Drag.rcWindowStartLoc))
            return r;
        break;
    case CWidget::eGestureChange:
        if (!(at == g_Drag.ptRefPoint))
        {
            const gCRect moved = Moved(g_Drag.rcWindowStartLoc, g_Drag.ptMouseDown, at);
            (void)window->SetQtBounds(moved);
            if (long r = Report(msgPaletteMoved, window, moved))
                return r;
            g_Drag.ptRefPoint = at;
        }
        break;
    case CWidget::eGestureEnd:
        if (long r = Report(msgPaletteDragEnded, window, window->ClientArea()))
            return r;
        LogDragEnd(window->ClientArea());
        break;
    default:
        break;
    }
    handled = widget;
    return 0;
}

void CPaletteWindow::ResetDragState()
{
    g_Drag = SDragState();
}

void CPaletteWindow::ApplicationStateChanged(long active)
{
    if (CTestLog::IsOn())
        CTestLog::Line(active ? "active 1" : "active 0");
    for (long k = 0; k < CAppBase::m_awndWindows.GetSize(); ++k)
    {
        auto* palette = dynamic_cast<CPaletteWindow*>(CAppBase::m_awndWindows[k]);
        if (!palette)
            continue;
        if (!active && palette->IsWindowVisible())
        {
            palette->m_fHiddenWhileInactive = 1;
            (void)palette->ShowWindow(0);
        }
        else if (active && palette->m_fHiddenWhileInactive)
        {
            palette->m_fHiddenWhileInactive = 0;
            (void)palette->ShowWindow(1);
        }
    }
}
