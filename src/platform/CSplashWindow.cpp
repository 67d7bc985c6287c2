/*
 * Builds the splash's frameless window with a transparent backdrop already at client size, passes
 * keys to the splash screen once that is the backdrop, and withdraws the shared pointer on
 * release. MakeWindow answers 1 on success and 0 on failure.
 */
#include "CSplashWindow.h"

#include <QRect>
#include <new>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQtWindowController.h"
#include "CSplashScreen.h"
#include "gCErrors.h"

CSplashWindow::CSplashWindow()
{
    m_pwndSplashWind = this;
}

CSplashWindow::~CSplashWindow()
{
    // The base's destructor releases only as a plain window would.
    CSplashWindow::ReleaseSystem();
}

CSplashWindowFace* CSplashWindow::New()
{
    return new CSplashWindow; // framework objects answer null rather than throw
}

long CSplashWindow::MakeWindow(const gCRect& rect, const gCString& title)
{
    if (CAppBase* app = CAppBase::m_pApp)
        app->StopHeartbeat();
    m_fCreated = 0;
    // The member is cleared before Dispose hides the old widget, so code reached from there finds
    // no controller instead of one being let go.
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
    m_pController->SetContentRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    m_pController->SetHasShadow(false);
    (void)SetWindowTitle(title);
    auto* backdrop = new CBackdrop;
    if (!backdrop)
    {
        CQtWindowController* made = m_pController;
        m_pController = nullptr;
        made->Dispose();
        return 0;
    }
    m_fCreated = 1;
    (void)AttachBackdrop(backdrop, 0);
    backdrop->m_fTransparentWindow = 1;
    // OnSize does nothing here, so the backdrop takes the client size
    // itself: the splash that replaces it is sized after it.
    if (backdrop->SetSize(rect.Width(), rect.Height(), 0))
    {
        m_fCreated = 0;
        return 0;
    }
    SetViewBackbufferSize(rect.Width(), rect.Height());
    return 1;
}

long CSplashWindow::OnKeyDown(uint32_t key)
{
    CWidget* handled = nullptr;
    // While the plain backdrop is still attached the cast gives null and the key is dropped;
    // errors are reported here, and the caller gets 0 either way.
    if (auto* splash = dynamic_cast<CSplashScreen*>(m_pBackdrop))
        if (long r = splash->BackdropPassKeyDown(handled, key))
            ReportError(r);
    return 0;
}

void CSplashWindow::ReleaseSystem()
{
    CAppWindow::ReleaseSystem();
    // Compared first because a window constructed later takes over the pointer, and releasing the
    // older one must leave it alone.
    if (m_pwndSplashWind == this)
        m_pwndSplashWind = nullptr;
}
