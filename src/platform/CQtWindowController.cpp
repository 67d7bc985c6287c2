#include "CQtWindowController.h"

#include <QCloseEvent>
#include <QPalette>
#include <QResizeEvent>

#include "CAppBase.h"
#include "CQtContentView.h"
#include "CQtWindow.h"

namespace
{
Qt::WindowFlags FlagsOf(int style)
{
    if (style & CQtWindowController::kPalette)
        return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    Qt::WindowFlags flags = Qt::Window;
    if (style == 0)
        return flags | Qt::FramelessWindowHint;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & CQtWindowController::kClosable)
        flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    if (style & CQtWindowController::kMiniaturizable)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & CQtWindowController::kResizable)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}
} // namespace

CQtWindowController::CQtWindowController(CQtWindow* window, int style)
    : QWidget(nullptr, FlagsOf(style)), m_pWindow(window), m_pView(nullptr), m_nStyle(style)
{
    // What shows where the backdrop has drawn nothing yet.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // A palette shows the desktop wherever its backdrop leaves it clear.
    const bool floating = style & kPalette;
    if (floating)
        setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(!floating);
    setMouseTracking(true);
    m_pView = new CQtContentView(this);
    m_pView->setGeometry(rect());
    setFocusProxy(m_pView);
}

CQtWindowController::~CQtWindowController() = default;

void CQtWindowController::Dispose()
{
    m_pWindow = nullptr;
    hide();
    if (m_nEventDepth > 0)
        deleteLater();
    else
        delete this;
}

void CQtWindowController::SetStyle(int style)
{
    if (style == m_nStyle)
        return;
    m_nStyle = style;
    const QRect rect = geometry();
    const bool visible = isVisible();
    // Changing the flags takes the widget off the screen.
    Qt::WindowFlags flags = FlagsOf(style);
    if (m_fPassesInput)
        flags |= Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
    SetContentRect(rect);
    if (visible)
        show();
}

void CQtWindowController::SetHasShadow(bool shadow)
{
    setWindowFlag(Qt::NoDropShadowWindowHint, !shadow);
}

void CQtWindowController::SetPassesInput(bool passes)
{
    if (passes == m_fPassesInput)
        return;
    m_fPassesInput = passes;
    const bool visible = isVisible();
    // Changing the flags takes the widget off the screen.
    setWindowFlag(Qt::WindowTransparentForInput, passes);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, passes);
    setAttribute(Qt::WA_ShowWithoutActivating, passes);
    if (visible)
        show();
}

void CQtWindowController::SetContentRect(const QRect& rect)
{
    if (m_nStyle & kResizable || m_nStyle == 0)
    {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(rect);
    }
    else
    {
        // Not resizable by the user: the size is fixed to what is set here.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(rect);
        setFixedSize(rect.size());
    }
}

QMargins CQtWindowController::FrameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

bool CQtWindowController::IsMainWindow() const
{
    return m_pWindow && static_cast<CWindowBase*>(m_pWindow) == CAppBase::m_pMainWnd;
}

bool CQtWindowController::event(QEvent* event)
{
    // This one deletes the widget: nothing of it may be touched after.
    if (event->type() == QEvent::DeferredDelete)
        return QWidget::event(event);
    ++m_nEventDepth;
    const bool handled = QWidget::event(event);
    --m_nEventDepth;
    return handled;
}

void CQtWindowController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pView->setGeometry(rect());
    m_pView->ClearPresses();
    if (m_pWindow)
        m_pWindow->SetViewBackbufferSize(event->size().width(), event->size().height());
}

void CQtWindowController::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the application.
    if (IsMainWindow())
        if (CAppBase* app = CAppBase::m_pApp)
        {
            if (app->GetStartupState() == 1 && !app->IsAppClosing())
            {
                // The start-up still holds the window: it quits once done.
                app->m_fQuitAfterStart = 1;
                event->ignore();
                return;
            }
            app->AppClosing();
            app->DoSystemQuit();
        }
    event->accept();
}

void CQtWindowController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_pWindow)
        return;
    const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    const bool now = windowState() & Qt::WindowMinimized;
    if (was == now)
        return;
    CAppBase* app = CAppBase::m_pApp;
    if (now && app)
        app->AppWindowWillHide();
    // The palettes go into the dock and come back with the main window.
    if (IsMainWindow())
        CAppBase::HidePalettes(now ? 1 : 0);
}
