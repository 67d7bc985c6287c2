/*
 * Forwards window events to the backdrop's Pass functions and manages the backdrop's lifetime. The
 * handlers share one pattern: without a backdrop no event is delivered, a non-zero code goes to
 * ReportError through ReportIf, and the handler itself answers 0. Button presses run
 * OnRolloverTest first, so that the rollover is brought up to date before the press arrives.
 * ReleaseSystem may run before destruction as well as from the destructor, so it leaves nothing
 * for a second call to delete.
 */
#include "CWindowBase.h"

#include "CBackdropFace.h"
#include "CAppBase.h"
#include "CIdleBeat.h"
#include "CTimer.h"
#include "gCErrors.h"

namespace
{
// A press this close to a push-button click is taken as part of the click.
constexpr uint32_t kClickGuardMilliSeconds = 99;

void FlushRTS()
{
    if (CAppBase* app = CAppBase::m_pApp)
        app->FlushRTS();
}
} // namespace

CWindowBase::CWindowBase()
{
    CAppBase::WndChangeState(this, 1);
}

CWindowBase::~CWindowBase()
{
    CAppBase::WndChangeState(this, 0);
    // The derived part is already destroyed here, so a platform override of ReleaseSystem does not
    // run from this destructor.
    CWindowBase::ReleaseSystem();
}

void CWindowBase::ReleaseSystem()
{
    m_fCreated = 0;
    if (CBackdropFace* backdrop = m_pBackdrop)
    {
        backdrop->BackdropClosing();
        // Has to happen while the backdrop still exists, or m_pUIModule would be left pointing at
        // a deleted object.
        if (gCCmdTarget::m_pUIModule == backdrop)
            gCCmdTarget::SetUIModule(nullptr);
        // Cleared before the delete, so code reached from the backdrop's destructor finds no
        // backdrop on this window.
        m_pBackdrop = nullptr;
        delete backdrop;
    }
    if (CAppBase::m_pMainWnd == this)
        CAppBase::m_pMainWnd = nullptr;
}

CWindowBase* CWindowBase::AppWindow()
{
    return CAppBase::m_pApp ? CAppBase::m_pMainWnd : nullptr;
}

intptr_t CWindowBase::AttachBackdrop(CBackdropFace* backdrop, long keepSize)
{
    CBackdropFace* old = m_pBackdrop;
    // All three are needed to keep a size. With no old backdrop, keepSize has no effect and the
    // answer is 0; with a null new one, the old backdrop is handed back instead of deleted.
    if (old && keepSize && backdrop)
    {
        // Copied out before the delete: an old backdrop of 800 by 600 leads to SetSize(800, 600,
        // 1) on the new one, which by then knows its window.
        const long width = old->Width();
        const long height = old->Height();
        delete old;
        m_pBackdrop = backdrop;
        backdrop->m_pwndWindow = this;
        return backdrop->SetSize(width, height, 1);
    }
    m_pBackdrop = backdrop;
    if (backdrop)
        backdrop->m_pwndWindow = this;
    return reinterpret_cast<intptr_t>(old);
}

long CWindowBase::MakeWindow(long, gCRPoint, gCRPoint, gCString, long)
{
    return 0;
}

long CWindowBase::ShowBackdropRects(const gCArray<gCRect>&)
{
    return 0;
}

gCString CWindowBase::WindowTitle()
{
    return gCString();
}

long CWindowBase::SetWindowTitle(gCString)
{
    return 0;
}

long CWindowBase::SetPosition(gCPoint point, long)
{
    return SetPosition(long(point.x), long(point.y), 1);
}

long CWindowBase::SetPosition(gCRPoint point, long)
{
    return SetPosition(point.x, point.y, 1);
}

long CWindowBase::CenterWindow(long)
{
    return CentreWindow(1);
}

long CWindowBase::SetSize(long width, long height, long flag)
{
    return SetDisplayMode(width, height, flag);
}

long CWindowBase::SetSize(float width, float height, long flag)
{
    return SetDisplayModeR(width, height, flag);
}

long CWindowBase::SetOSMenuHidden(long hidden, long flag)
{
    if (hidden == m_fOSMenuHidden)
        return hidden;
    // Recorded before the platform is called, so a nested request for the same state returns at
    // once.
    m_fOSMenuHidden = int32_t(hidden);
    PlatformSetOSMenuHidden(hidden, flag);
    if (m_fFullScreen)
        SetWindowSizeAndPosition(kFullScreen, gCRPoint(-1, -1), nullptr, 1);
    return hidden;
}

long CWindowBase::Heartbeat()
{
    if (!m_pBackdrop)
        return 0;
    return m_pBackdrop->PassHeartbeat();
}

uint64_t CWindowBase::HeartbeatDue(uint64_t now)
{
    return m_pBackdrop ? m_pBackdrop->PassHeartbeatDue(now) : CIdleBeat::kNever;
}

long CWindowBase::OnRolloverTest()
{
    if (!m_pBackdrop)
        return 0;
    const long visible = IsWindowVisible();
    if (visible && (m_fActive || IsMouseInWindow()))
        m_pBackdrop->PassRolloverTest();
    else
    {
        m_pBackdrop->SetRollover(nullptr);
        m_pBackdrop->SetPaletteRollover(nullptr);
        // The main window's backdrop has a palette rollover of its own, so it is asked to drop one
        // that belongs to this backdrop. When this is the main window, the two calls above are
        // enough.
        if (CWindowBase* main = AppWindow(); main && main != this && main->m_pBackdrop)
            main->m_pBackdrop->DropPaletteRolloverFrom(m_pBackdrop);
    }
    return 0;
}

void CWindowBase::ReportIf(long code)
{
    if (code)
        ReportError(code);
}

long CWindowBase::OnKeyDown(uint32_t key)
{
    if (!m_pBackdrop)
        return 0;
    CWidget* widget = nullptr;
    ReportIf(m_pBackdrop->PassKeyDown(widget, key));
    return 0;
}

long CWindowBase::OnKeyUp(uint32_t key)
{
    if (!m_pBackdrop)
        return 0;
    CWidget* widget = nullptr;
    ReportIf(m_pBackdrop->PassKeyUp(widget, key));
    return 0;
}

long CWindowBase::OnTimer(uint32_t id)
{
    if (!m_pBackdrop)
        return 0;
    CWidget* widget = nullptr;
    ReportIf(m_pBackdrop->PassTimer(widget, id));
    return 0;
}

long CWindowBase::OnLButtonDown(gCPoint point)
{
    if (!m_pBackdrop)
        return 0;
    // Brings m_wgRollover up to date for this press: the click guard below looks up that widget in
    // the filter list and does not use the point.
    OnRolloverTest();
    CBackdropFace* backdrop = m_pBackdrop;
    CAppBase* app = CAppBase::m_pApp;
    if (backdrop && app && backdrop->m_wgRollover && backdrop->m_awgNoRepeatPress.GetSize() > 0)
    {
        // Unsigned 32-bit distance: right across a wrap of the clock.
        const uint32_t since = uint32_t(CTimer::MilliSeconds()) - app->m_nButtonClickMilliSeconds;
        // With the last click at 4294967290 and the clock now at 50, the distance is 56, so a
        // press on a listed widget is dropped; at a distance of 100 it goes through.
        if (since <= kClickGuardMilliSeconds)
            for (long k = backdrop->m_awgNoRepeatPress.GetSize() - 1; k >= 0; --k)
                if (backdrop->m_awgNoRepeatPress[k] == backdrop->m_wgRollover)
                    return 0;
    }
    // Tested again because OnRolloverTest is virtual and calls into the backdrop, so the backdrop
    // may have been released since the first test.
    if (!m_pBackdrop)
        return 0;
    CWidget* widget = nullptr;
    ReportIf(m_pBackdrop->PassButtonDownL(widget, point));
    return 0;
}

long CWindowBase::OnLButtonUp(gCPoint point)
{
    if (!m_pBackdrop)
        return 0;
    CWidget* widget = nullptr;
    ReportIf(m_pBackdrop->PassButtonUpL(widget, point));
    return 0;
}

long CWindowBase::OnMButtonDown(gCPoint point)
{
    OnRolloverTest();
    if (m_pBackdrop)
    {
        CWidget* widget = nullptr;
        ReportIf(m_pBackdrop->PassButtonDownM(widget, point));
    }
    // Stands outside the backdrop test, so the flush also happens for a window without one.
    FlushRTS();
    return 0;
}

long CWindowBase::OnMButtonUp(gCPoint point)
{
    if (m_pBackdrop)
    {
        CWidget* widget = nullptr;
        ReportIf(m_pBackdrop->PassButtonUpM(widget, point));
    }
    FlushRTS();
    return 0;
}

long CWindowBase::OnRButtonDown(gCPoint point)
{
    OnRolloverTest();
    if (m_pBackdrop)
    {
        CWidget* widget = nullptr;
        ReportIf(m_pBackdrop->PassButtonDownR(widget, point));
    }
    FlushRTS();
    return 0;
}

long CWindowBase::OnRButtonUp(gCPoint point)
{
    if (m_pBackdrop)
    {
        CWidget* widget = nullptr;
        ReportIf(m_pBackdrop->PassButtonUpR(widget, point));
    }
    FlushRTS();
    return 0;
}

long CWindowBase::OnMouseWheel(gCPoint delta, gCPoint point, long& handled)
{
    if (!m_pBackdrop)
        return 0;
    CWidget* widget = nullptr;
    ReportIf(m_pBackdrop->PassMouseWheel(widget, delta, point));
    // The widget stays null unless PassMouseWheel fills it in. Since handled is not cleared here,
    // the caller has to preset it.
    if (widget)
        handled = 1;
    return 0;
}

long CWindowBase::OnMouseMove(gCPoint point)
{
    if (!m_pBackdrop)
        return 0;
    CWidget* widget = nullptr;
    ReportIf(m_pBackdrop->PassMouseMove(widget, point));
    return 0;
}

long CWindowBase::OnGesture(const gCPoint& point, const CGestureData& data, uint32_t kind)
{
    if (!m_pBackdrop)
        return 0;
    CWidget* widget = nullptr;
    ReportIf(m_pBackdrop->PassGesture(widget, point, data, kind));
    return 0;
}

long CWindowBase::OnSize(long width, long height)
{
    if (!m_pBackdrop || width < 8)
        return 0;
    if (width == m_pBackdrop->Width() && height == m_pBackdrop->Height())
        return 0;
    // Any non-zero answer counts as failure. The handler still answers 0 then, so its caller
    // learns of the failure only through the report and the quit request.
    if (long r = m_pBackdrop->SetSize(width, height, 1))
    {
        ReportError(r, gCString(u"Window SetSize failed. Offscreen buffer error."));
        if (CAppBase* app = CAppBase::m_pApp)
            app->DoSystemQuit();
    }
    return 0;
}

long CWindowBase::SetQtBounds(const gCRect& rect)
{
    return SetSizeAndPosition(rect.left, rect.top, rect.Width(), rect.Height(), 0);
}
