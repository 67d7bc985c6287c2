#include "CQtWindow.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QWindow>
#include <algorithm>
#include <new>

#include "CBackdropFace.h"
#include "CAppQt.h"
#include "CQtContentView.h"
#include "CQtPointerTracker.h"
#include "CQtWindowController.h"
#include "CQtWindowStacking.h"
#include "gCErrors.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace qtwindow
{
// Half away from zero.
long Round(double value)
{
    return long(value > 0 ? value + 0.5 : value - 0.5);
}

gCRect RectOf(const QRect& r)
{
    return gCRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

QRect QRectOf(long left, long top, long width, long height)
{
    return QRect(int(left), int(top), int(width), int(height));
}

bool HasScreens()
{
    return QGuiApplication::instance() && !QGuiApplication::screens().isEmpty();
}

CAppQt* App()
{
    return dynamic_cast<CAppQt*>(CAppBase::m_pApp);
}

// Which window holds the keyboard focus. While a menu is open the
// application's focus is the menu's and its active window stays what it was
// before the menu opened, so neither tells which window the window system
// has the focus in. The window that asked for the focus last counts as
// holding it until the next change of focus is heard of: the answer may
// still be on its way.
QPointer<QWindow>& FocusHolder()
{
    static QPointer<QWindow> holder;
    return holder;
}

// The window that held the focus before the holder: where the focus goes
// back to when the holder hides, as it does when a prompt over a dialog
// closes.
QPointer<QWindow>& FocusBefore()
{
    static QPointer<QWindow> before;
    return before;
}

QPointer<QWindow>& FocusAsked()
{
    static QPointer<QWindow> asked;
    return asked;
}

bool IsMenu(const QWindow* window)
{
    return window && (window->type() == Qt::Popup || window->type() == Qt::ToolTip);
}

// Follows the focus from now on, once for each application object.
void FollowFocus()
{
    static QPointer<QGuiApplication> followed;
    if (!qGuiApp || followed == qGuiApp)
        return;
    followed = qGuiApp;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp,
                     [](QWindow* window)
                     {
                         if (IsMenu(window))
                             return;
                         if (window && FocusHolder() && FocusHolder() != window)
                             FocusBefore() = FocusHolder();
                         FocusHolder() = window;
                         FocusAsked() = nullptr;
                     });
}

bool HoldsFocus(QWidget* controller)
{
    if (controller->isActiveWindow())
        return true;
    const QWindow* handle = controller->windowHandle();
    return handle && (FocusHolder() == handle || FocusAsked() == handle);
}
// Where the focus goes when the window that holds it hides: the window that
// held it before, while still shown, else the painting's window. Asked of
// the window itself: a menu over the painting's window makes that window
// count as active already, and the focus would stay where it was.
QWindow* FocusAfterHiding(QWidget* hidingWidget)
{
    const QWindow* hiding = hidingWidget->windowHandle();
    // A modal window that still shows keeps the keyboard: the windows under
    // it wait for its answer.
    if (CQtWindowStacking* stacking = CQtWindowStacking::Current())
        if (QWidget* modal = stacking->TopModal(hidingWidget))
            if (QWindow* handle = modal->windowHandle())
                return handle;
    // Asked for, not heard of yet: the holder is the one before.
    QWindow* before = FocusHolder() == hiding ? FocusBefore().data() : FocusHolder().data();
    if (before && before != hiding && before->isVisible() && !IsMenu(before))
        return before;
    auto* main = dynamic_cast<CQtWindow*>(CWindowBase::AppWindow());
    if (!main || !main->m_pController || !main->m_pController->isVisible())
        return nullptr;
    QWindow* handle = main->m_pController->windowHandle();
    return handle != hiding ? handle : nullptr;
}
} // namespace qtwindow

CQtWindow::CQtWindow() = default;

CQtWindow::~CQtWindow()
{
    if (CQtWindowController* controller = m_pController)
    {
        m_pController = nullptr;
        controller->Dispose();
    }
}

// ---------------------------------------------------------------------------
// Coordinates and screens

gCRPoint CQtWindow::FenwixToQt(gCRPoint& point)
{
    return point;
}

gCRPoint CQtWindow::QtToFenwix(gCRPoint& point)
{
    return point;
}

gCRRect CQtWindow::FenwixToQt(gCRRect& rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    return rect;
}

gCRRect CQtWindow::QtToFenwix(gCRRect& rect)
{
    return FenwixToQt(rect);
}

gCRRect CQtWindow::TotalDesktopArea()
{
    if (!qtwindow::HasScreens())
        return gCRRect();
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect area = screens.first()->geometry();
    for (QScreen* screen : screens)
        area = area.united(screen->geometry());
    return gCRRect(float(area.left()), float(area.top()), float(area.left() + area.width()),
                   float(area.top() + area.height()));
}

gCRect CQtWindow::DesktopRect(CWindowBase* window)
{
    if (!qtwindow::HasScreens())
        return gCRect();
    if (!window)
        window = CWindowBase::AppWindow();
    QScreen* screen = nullptr;
    if (auto* qtWindow = dynamic_cast<CQtWindow*>(window); qtWindow && qtWindow->m_pController)
    {
        // The screen that holds the middle of the window, as the user sees it.
        screen = QGuiApplication::screenAt(qtWindow->m_pController->geometry().center());
        if (!screen)
            screen = qtWindow->m_pController->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? qtwindow::RectOf(screen->geometry()) : gCRect();
}

gCRect CQtWindow::DesktopRectForPoint(gCPoint point)
{
    if (!qtwindow::HasScreens())
        return gCRect();
    for (QScreen* screen : QGuiApplication::screens())
    {
        const gCRect r = qtwindow::RectOf(screen->geometry());
        if (r.left <= point.x && point.x <= r.right && r.top <= point.y && point.y <= r.bottom)
            return r;
    }
    return gCRect();
}

// ---------------------------------------------------------------------------
// Making and ending

long CQtWindow::MakeWindow(long, long, gCString, long)
{
    return 1;
}

long CQtWindow::MakeWindow(long flags, gCRPoint size, gCRPoint position, gCString, long)
{
    CAppBase* app = CAppBase::m_pApp;
    if (app)
        app->StopHeartbeat();
    long menuHidden = 0;
    const gCRRect target = GetWindowTargetSizeAndPosition(flags, size, &position, menuHidden);
    const gCRect screen = DesktopRectForPoint(gCPoint(int32_t(qtwindow::Round(position.x)), int32_t(qtwindow::Round(position.y))));
    PlatformSetOSMenuHidden(menuHidden, 1);
    m_fCreated = 0;
    if (m_pController)
    {
        // Made again: the old Qt window goes.
        CQtWindowController* old = m_pController;
        m_pController = nullptr;
        old->Dispose();
    }

    // The frame, title bar included, gets the target size; no larger than
    // the screen of the position when it lies on one.
    long width = qtwindow::Round(target.Width());
    long height = qtwindow::Round(target.Height());
    if (!screen.IsEmpty())
    {
        width = std::min<long>(width, screen.Width());
        height = std::min<long>(height, screen.Height());
    }
    int style = CQtWindowController::kTitled | CQtWindowController::kClosable |
                CQtWindowController::kMiniaturizable;
    if (flags & kResizable)
        style |= CQtWindowController::kResizable;
    if (flags & kFullScreen)
        style = 0;
    m_pController = new (std::nothrow) CQtWindowController(this, style);
    if (!m_pController)
    {
        ReportError(24, gCString(u"CQtWindow MakeWindow failed."));
        return 0;
    }
    m_pController->m_nOldStyle = style ? style : int(CQtWindowController::kStandard);
    m_pController->SetContentRect(qtwindow::QRectOf(qtwindow::Round(target.left), qtwindow::Round(target.top), width, height));
    SetViewBackbufferSize(width, height);

    // Without a default root installed the window stays without one and
    // shows its background.
    if (!m_pBackdrop)
        if (CBackdropFace* backdrop = CBackdropFace::NewDefault())
        {
            AttachBackdrop(backdrop, 0);
            OnSize(m_nWidth, m_nHeight);
        }
    m_fCreated = 1;
    return 1;
}

long CQtWindow::DestroyWindow()
{
    if (CAppBase* app = CAppBase::m_pApp)
        app->ShowSystemCursor();
    if (CQtWindowController* controller = m_pController)
    {
        m_pController = nullptr;
        controller->Dispose();
    }
    delete this;
    return 0;
}

void CQtWindow::PostNcDestroy()
{
    delete this;
}

// ---------------------------------------------------------------------------
// Size and position

void CQtWindow::SetViewBackbufferSize(long width, long height)
{
    m_nWidth = int32_t(width);
    m_nHeight = int32_t(height);
    OnSize(width, height);
}

gCRRect CQtWindow::GetWindowTargetSizeAndPosition(long flags, gCRPoint size, gCRPoint* position,
                                                  long& menuHidden)
{
    m_fFullScreen = (flags & kFullScreen) ? 1 : 0;
    if (flags & (kCentreH | kCentreV))
        position = nullptr;

    gCRect desk;
    if (position)
    {
        desk = DesktopRectForPoint(gCPoint(int32_t(qtwindow::Round(position->x)), int32_t(qtwindow::Round(position->y))));
        if (desk.top == desk.bottom || desk.left == desk.right)
            desk = DesktopRect(nullptr);
    }
    else
        desk = DesktopRect(this);
    const long deskWidth = desk.Width();
    const long deskHeight = desk.Height();

    long w = 0;
    long h = 0;
    if (m_fFullScreen)
    {
        w = deskWidth;
        h = deskHeight;
    }
    else if (size.x > -1 && size.y > -1)
    {
        if (flags & kFractionalSize)
        {
            w = qtwindow::Round(std::clamp(size.x, 0.0f, 1.0f) * float(deskWidth));
            h = qtwindow::Round(std::clamp(size.y, 0.0f, 1.0f) * float(deskHeight));
        }
        else
        {
            // A client size: the frame around it is what the window system
            // adds to a titled window.
            QMargins frame;
            if (m_pController)
                frame = m_pController->FrameMargins();
            w = long(size.x + float(frame.left() + frame.right()));
            h = long(size.y + float(frame.top() + frame.bottom()));
        }
    }
    else
    {
        w = m_nWidth;
        h = m_nHeight;
    }

    if (w < deskWidth || h < deskHeight)
        menuHidden = 0;
    else
    {
        // As large as the desktop in both directions: it is the desktop.
        m_fFullScreen = 1;
        menuHidden = m_fOSMenuHidden;
        return gCRRect(float(desk.left), float(desk.top), float(desk.right), float(desk.bottom));
    }

    gCRRect result(0, 0, float(w), float(h));
    gCPoint here;
    if (m_pBackdrop)
        m_pBackdrop->LocalToDesktop(here);

    float x = 0;
    if (flags & kCentreH)
        x = float(desk.left + deskWidth / 2 - w / 2);
    else if (position)
        x = (flags & kFractionalPos) ? float(qtwindow::Round(float(deskWidth) * position->x) + desk.left)
                                     : float(qtwindow::Round(position->x));
    else if (m_pBackdrop)
        x = float(here.x);
    result.left += x;
    result.right += x;

    float y = 0;
    if (flags & kCentreV)
        y = float(desk.top + deskHeight / 2 - h / 2);
    else if (position)
        y = (flags & kFractionalPos) ? float(desk.top + qtwindow::Round(float(deskHeight) * position->y))
                                     : float(qtwindow::Round(position->y));
    else if (m_pBackdrop)
        y = float(here.y);
    result.top += y;
    result.bottom += y;
    return result;
}

long CQtWindow::SetWindowSizeAndPosition(long flags, gCRPoint size, gCRPoint* position, long)
{
    long menuHidden = m_fOSMenuHidden;
    gCRRect target = GetWindowTargetSizeAndPosition(flags, size, position, menuHidden);
    SetOSMenuHidden(menuHidden, 1);
    if (m_pController)
    {
        FenwixToQt(target);
        const long left = qtwindow::Round(target.left);
        const long top = qtwindow::Round(target.top);
        const long width = qtwindow::Round(target.right) - left;
        const long height = qtwindow::Round(target.bottom) - top;
        if (flags & kFullScreen)
        {
            // A window already frameless keeps the style it had before.
            if (m_pController->Style() != 0)
                m_pController->m_nOldStyle = m_pController->Style();
            m_pController->SetStyle(0);
            m_pController->SetContentRect(qtwindow::QRectOf(left, top, width, height));
        }
        else
        {
            m_pController->SetStyle(m_pController->m_nOldStyle);
            const QMargins frame = m_pController->FrameMargins();
            m_pController->SetContentRect(qtwindow::QRectOf(left, top, width, height) - frame);
        }
    }
    if (m_pBackdrop)
        m_pBackdrop->InvalidateClient(0);
    return 0;
}

long CQtWindow::SetDisplayMode(long width, long height, long)
{
    if (width <= 0 || height <= 0)
        return 6;
    const gCRect desk = DesktopRect(nullptr);
    const long cw = std::min<long>(width, desk.Width());
    const long ch = std::min<long>(height, desk.Height());
    if (width < desk.Width() || height < desk.Height())
    {
        // Centred on the desktop rectangle, wherever its screen lies.
        if (m_pController)
            m_pController->SetContentRect(qtwindow::QRectOf(desk.left + (desk.Width() - cw) / 2,
                                                  desk.top + (desk.Height() - ch) / 2, cw, ch));
    }
    else
    {
        if (CAppQt* app = qtwindow::App())
        {
            app->SetMBarWasHidden(1);
            app->HideMBar();
        }
        if (m_pController)
        {
            const QRect client = m_pController->ContentRect();
            m_pController->SetContentRect(qtwindow::QRectOf(client.left(), client.top(), cw, ch));
        }
    }
    // A frameless window gives its menu bar the top of the area.
    const QSize client = m_pController ? m_pController->ContentRect().size() : QSize(int(cw), int(ch));
    m_nWidth = int32_t(client.width());
    m_nHeight = int32_t(client.height());
    OnSize(m_nWidth, m_nHeight);
    return 0;
}

long CQtWindow::SetDisplayModeR(float width, float height, long flag)
{
    const gCRect desk = DesktopRect(nullptr);
    return SetDisplayMode(long(float(desk.Width()) * width), long(float(desk.Height()) * height), flag);
}

long CQtWindow::SetPosition(long x, long y, long)
{
    if (!m_pController)
        return 0;
    const QRect client = m_pController->ContentRect();
    m_pController->SetContentRect(qtwindow::QRectOf(x, y, client.width(), client.height()));
    return 0;
}

long CQtWindow::SetPosition(float x, float y, long flag)
{
    // Fractions of the window's own screen, from that screen's top left.
    const gCRect desk = DesktopRect(this);
    return SetPosition(desk.left + qtwindow::Round(float(desk.Width()) * x), desk.top + qtwindow::Round(float(desk.Height()) * y),
                       flag);
}

gCPoint CQtWindow::Position()
{
    if (!m_pController)
        return gCPoint();
    const QPoint frame = m_pController->frameGeometry().topLeft();
    return gCPoint(frame.x(), frame.y());
}

gCRect CQtWindow::ClientArea()
{
    if (!m_pController)
        return gCRect();
    return qtwindow::RectOf(m_pController->ContentRect());
}

gCRect CQtWindow::MenuBarArea()
{
    if (!m_pController || m_pController->MenuBarHeight() <= 0)
        return gCRect();
    const QRect window = m_pController->geometry();
    const int top = std::min(m_pController->frameGeometry().top(), window.top());
    return gCRect(window.left(), top, window.left() + window.width(),
                  window.top() + m_pController->MenuBarHeight());
}

long CQtWindow::CentreWindow(long flag)
{
    const gCRect desk = DesktopRect(this);
    return SetPosition(long(desk.left + desk.Width() / 2 - m_nWidth / 2),
                       long(desk.top + desk.Height() / 2 - m_nHeight / 2), flag);
}

long CQtWindow::SetSizeAndPosition(long x, long y, long width, long height, long)
{
    if (!m_pController)
        return 10;
    m_pController->SetContentRect(qtwindow::QRectOf(x, y, width, height));
    return 0;
}

long CQtWindow::SetSize(long width, long height, long)
{
    if (width <= 0 || height <= 0)
        return 6;
    const gCRect desk = DesktopRect(nullptr);
    if (!desk.IsEmpty())
    {
        width = std::min<long>(width, desk.Width());
        height = std::min<long>(height, desk.Height());
    }
    if (m_pController)
    {
        const QRect client = m_pController->ContentRect();
        m_pController->SetContentRect(qtwindow::QRectOf(client.left(), client.top(), width, height));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The rest of the window system's side

long CQtWindow::ShowWindow(long show)
{
    if (!m_pController)
        return 0;
    // The making of the window ends with its own show.
    if (show && m_fHoldShow)
        return 0;
    if (show)
    {
        // Shown, the window goes over the others of its level and under
        // those of a higher level (the stacking service hears the showing);
        // shown already, it is raised so.
        CQtWindowStacking* stacking = CQtWindowStacking::Current();
        const bool shown = m_pController->isVisible();
        m_pController->ShowAtSetGeometry();
        if (!stacking)
            m_pController->raise();
        else if (shown)
            stacking->Raise(m_pController);
        // A window that passes the pointer on, or only reports, leaves the
        // focus where it is; so does one under a modal window, which keeps
        // the keyboard.
        if (m_pController->TakesFocus() && !(stacking && stacking->KeyboardHeldAbove(m_pController)))
        {
            qtwindow::FollowFocus();
            m_pController->activateWindow();
            qtwindow::FocusAsked() = m_pController->windowHandle();
        }
    }
    else
    {
        // A window hidden while it has the focus leaves the application
        // with none where no window manager hands it on: the application
        // counts as gone to the background and its palettes hide, so that
        // the next click meant for a pane falls on the painting, and a menu
        // open meanwhile closes. The window that had the focus before this
        // one (the dialog under a prompt) takes it back before this one
        // goes, or else the painting's window does.
        if (qtwindow::HoldsFocus(m_pController))
            if (QWindow* next = qtwindow::FocusAfterHiding(m_pController))
            {
                next->requestActivate();
                qtwindow::FocusAsked() = next;
            }
        m_pController->hide();
    }
    return 0;
}

long CQtWindow::IsWindowVisible()
{
    return m_pController && m_pController->isVisible() ? 1 : 0;
}

long CQtWindow::SetWindowTitle(gCString title)
{
    if (m_pController)
        m_pController->setWindowTitle(QString::fromUtf16(title.c_str(), title.GetLength()));
    return 0;
}

gCString CQtWindow::WindowTitle()
{
    if (!m_pController)
        return gCString();
    const QString title = m_pController->windowTitle();
    gCString text;
    text.CopySystemString(reinterpret_cast<const char16_t*>(title.utf16()), long(title.size()));
    return text;
}

long CQtWindow::PlatformSetOSMenuHidden(long, long)
{
    // The menu bar of the main window is the system's menu here.
    if (m_pController)
        m_pController->MenuBarChanged();
    return 0;
}

long CQtWindow::BringToFront()
{
    if (!m_pController)
        return 0;
    // Over the windows of its level, never over a higher one's: the
    // painting's window brought to the front stays under the palettes.
    if (CQtWindowStacking* stacking = CQtWindowStacking::Current())
        stacking->Raise(m_pController);
    else
        m_pController->raise();
    return 0;
}

long CQtWindow::SendToBack()
{
    if (m_pController)
        m_pController->lower();
    return 0;
}

long CQtWindow::SetOpacity(float opacity)
{
    if (m_pController)
        m_pController->setWindowOpacity(double(opacity));
    return 0;
}

float CQtWindow::Opacity()
{
    return m_pController ? float(m_pController->windowOpacity()) : 1.0f;
}

long CQtWindow::IsMouseInWindow()
{
    if (!m_pController || !m_pController->isVisible() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    // The crossings the window system reports tell which window of ours
    // the pointer is in. Finding the window at the pointer instead
    // (QApplication::widgetAt) is a chain of round trips to the X server,
    // which the idle step of an application that is not in front made for
    // every window a hundred times a second, and during a held press too.
    auto* app = dynamic_cast<CAppQt*>(CAppBase::m_pApp);
    if (CQtPointerTracker* pointer = app ? app->PointerTracker() : nullptr)
    {
        QWindow* under = pointer->WindowUnder();
        return under && under == m_pController->windowHandle() ? 1 : 0;
    }
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under && under->window() == m_pController ? 1 : 0;
}

long CQtWindow::ShowBackdropRects(const gCArray<gCRect>& rects)
{
    CQtContentView* view = m_pController ? m_pController->View() : nullptr;
    if (!view)
        return 0;
    // Client coordinates are the view's own: no flip.
    for (long k = 0; k < rects.GetSize(); ++k)
    {
        const gCRect& r = rects[k];
        if (r.right > r.left && r.bottom > r.top)
            view->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }
    return 0;
}

long CQtWindow::SetMinimised(long minimised)
{
    if (!m_pController)
        return 0;
    if (minimised)
        m_pController->showMinimized();
    else
        m_pController->showNormal();
    return 0;
}

void CQtWindow::AcceptFileDrops(long accept)
{
    if (m_pController && m_pController->View())
        m_pController->View()->setAcceptDrops(accept != 0);
}
