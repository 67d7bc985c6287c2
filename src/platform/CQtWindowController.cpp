#include "CQtWindowController.h"

#include <QCloseEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <algorithm>

#include "CBackdrop.h"
#include "CAppBase.h"
#include "CImNavBase.h"
#include "CImage.h"
#include "CQtWindow.h"

namespace
{
Qt::WindowFlags FlagsOf(int style)
{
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
    : QWidget(nullptr, FlagsOf(style)), m_pWindow(window), m_nStyle(style)
{
    // What shows where the backdrop has drawn nothing yet.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    setMouseTracking(true);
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
    setWindowFlags(FlagsOf(style));
    SetContentRect(rect);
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

void CQtWindowController::paintEvent(QPaintEvent* event)
{
    if (!m_pWindow)
        return;
    if (CAppBase* app = CAppBase::m_pApp; app && app->IsAppClosing())
        return;
    CBackdrop* backdrop = m_pWindow->GetBackdrop();
    if (!backdrop || !backdrop->m_pImage)
        return;
    // The image's own rows, read in place for the time of the drawing.
    CImNavBase nav(backdrop->m_pImage, nullptr);
    if (!nav.m_pPixels || (nav.m_nBytesPerPixel != 4 && nav.m_nBytesPerPixel != 1))
        return;
    const QImage image(static_cast<const uchar*>(nav.m_pPixels), nav.m_nWidth, nav.m_nHeight,
                       nav.m_nRowBytes,
                       nav.m_nBytesPerPixel == 4 ? QImage::Format_ARGB32_Premultiplied
                                                 : QImage::Format_Grayscale8);
    QPainter painter(this);
    for (const QRect& r : event->region())
    {
        const int x0 = std::max(0, r.x());
        const int y0 = std::max(0, r.y());
        const int x1 = std::min(image.width(), r.x() + r.width());
        const int y1 = std::min(image.height(), r.y() + r.height());
        if (x0 < x1 && y0 < y1)
            painter.drawImage(QPoint(x0, y0), image, QRect(x0, y0, x1 - x0, y1 - y0));
    }
}

void CQtWindowController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pWindow)
        m_pWindow->SetViewBackbufferSize(event->size().width(), event->size().height());
}

void CQtWindowController::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the application.
    if (IsMainWindow())
        if (CAppBase* app = CAppBase::m_pApp)
        {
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
