/*
 * Drives the Qt widget behind a framework window, with a menu bar strip of m_nBarHeight pixels
 * across the top and the content view below it. Content rectangles come in through SetContentRect,
 * which turns them into widget geometry; LayOut then places bar and view from the widget's size
 * and m_nBarHeight. Qt's events travel the other way, as back buffer sizes, palette moves and the
 * application's closing calls. The setters for style, input, focus and modality store their state
 * first, then derive stacking level and window flags from it. Dispose cuts the link to the
 * framework window, so handlers test m_pWindow before using it.
 */
#include "CQtWindowController.h"

#include <QAction>
#include <QBackingStore>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPalette>
#include <QResizeEvent>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "CAppBase.h"
#include "CMenuService.h"
#include "CPaletteWindow.h"
#include "CQtContentView.h"
#include "CQtMenuBar.h"
#include "CQtWindow.h"
#include "CQtWindowStacking.h"
#include "CTestLog.h"

namespace
{
// A palette ignores the other style bits, and style 0 is the frameless window. Otherwise
// CustomizeWindowHint drops the system's default buttons, so that only those asked for appear:
// kTitled with kClosable gives a title and a close button, but neither minimise nor maximise.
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
    // Filling with the white set above would cover the clear parts of a palette.
    setAutoFillBackground(!floating);
    setMouseTracking(true);
    m_pView = new CQtContentView(this);
    m_pView->setGeometry(rect());
    // Keyboard focus given to the window lands in the content view.
    setFocusProxy(m_pView);
    ApplyLevel();
}

CQtWindowController::~CQtWindowController()
{
    // A bar still parented here would be deleted along with the widget's other children. The
    // thread must be joined too: destroying a joinable std::thread ends the program, and the store
    // it works on goes with the base class after this body.
    ReleaseMenuBar();
    if (m_thPrefault.joinable())
        m_thPrefault.join();
}

void CQtWindowController::Dispose()
{
    ReleaseMenuBar();
    // Cleared before hiding, so events sent by hide() no longer reach the framework window.
    m_pWindow = nullptr;
    hide();
    // Inside event() the widget is still in use further up the stack, so deletion waits for the
    // event loop; otherwise it happens at once.
    if (m_nEventDepth > 0)
        deleteLater();
    else
        delete this;
}

void CQtWindowController::SetStyle(int style)
{
    if (style == m_nStyle)
        return;
    // Read while the old layout still stands; SetContentRect below places the widget again by the
    // new style.
    const QRect rect = ContentRect();
    m_nStyle = style;
    ApplyLevel();
    const bool visible = isVisible();
    // Changing the flags takes the widget off the screen.
    Qt::WindowFlags flags = FlagsOf(style);
    // FlagsOf knows the style alone, and setWindowFlags replaces the whole set, so the input and
    // focus flags are added again from the stored state.
    if (m_fPassesInput)
        flags |= Qt::WindowTransparentForInput;
    if (!TakesFocus())
        flags |= Qt::WindowDoesNotAcceptFocus;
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
    // Returning early spares a visible window the hide and show that a flag change brings.
    if (passes == m_fPassesInput)
        return;
    m_fPassesInput = passes;
    ApplyInputFlags();
}

void CQtWindowController::SetLeavesFocus(bool leaves)
{
    if (leaves == m_fLeavesFocus)
        return;
    m_fLeavesFocus = leaves;
    ApplyInputFlags();
}

void CQtWindowController::SetModal(bool modal)
{
    if (modal == m_fModal)
        return;
    m_fModal = modal;
    ApplyLevel();
}

void CQtWindowController::ApplyLevel()
{
    CQtWindowStacking* stacking = CQtWindowStacking::Current();
    if (!stacking)
        return;
    // The order of the tests is the precedence: a palette that passes input is stacked as a hint,
    // and a modal one as modal, not as floating.
    CQtWindowStacking::ELevel level = CQtWindowStacking::kPlain;
    if (m_fPassesInput)
        level = CQtWindowStacking::kHint;
    else if (m_fModal)
        level = CQtWindowStacking::kModal;
    else if (m_nStyle & kPalette)
        level = CQtWindowStacking::kFloating;
    stacking->SetLevel(this, level);
}

void CQtWindowController::ApplyInputFlags()
{
    ApplyLevel();
    const bool visible = isVisible();
    // Changing the flags takes the widget off the screen.
    setWindowFlag(Qt::WindowTransparentForInput, m_fPassesInput);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !TakesFocus());
    // Set before the show() below, which could otherwise activate a window that takes no focus.
    setAttribute(Qt::WA_ShowWithoutActivating, !TakesFocus());
    if (visible)
        show();
}

void CQtWindowController::SetContentRect(const QRect& rect)
{
    // Measured first, since the window rectangle and LayOut both use it. With a 24 pixel bar, a
    // titled window given content at (100,100) sized 800x600 becomes a widget at (100,76) sized
    // 800x624. Without a title, the bar takes its rows from the given rectangle instead.
    m_nBarHeight = WantedBarHeight();
    SetWindowRect(m_nStyle & kTitled ? rect.adjusted(0, -m_nBarHeight, 0, 0) : rect);
    LayOut();
}

void CQtWindowController::SetWindowRect(const QRect& rect)
{
    m_rcSet = rect;
    // An earlier setFixedSize leaves minimum and maximum equal, which would clamp the new
    // geometry, so both limits are lifted first.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(rect);
    // Not resizable by the user: the size is fixed to what is set here.
    if (!(m_nStyle & kResizable) && m_nStyle != 0)
        setFixedSize(rect.size());
}

// Puts back the geometry last set if it was altered while the window was hidden. A window that was
// given none has an invalid m_rcSet and is shown as it is.
void CQtWindowController::ShowAtSetGeometry()
{
    if (!isVisible() && m_rcSet.isValid() && geometry() != m_rcSet)
    {
        SetWindowRect(m_rcSet);
        LayOut();
    }
    // Taken before show(), so that prefaulting runs only when the window goes from hidden to
    // visible.
    const bool shown = isVisible();
    show();
    if (!shown)
        PrefaultBackingStore();
}

// Has the kernel map the backing store's pages on a second thread, so that the first full drawing
// need not fault them in one by one. Does nothing where the platform lacks MADV_POPULATE_WRITE.
void CQtWindowController::PrefaultBackingStore()
{
#ifdef MADV_POPULATE_WRITE
    // A thread costs about as much as faulting in a few hundred kilobytes:
    // only a store larger than a megabyte is worth one.
    constexpr qsizetype kWorthIt = qsizetype(1) << 20;
    QBackingStore* store = backingStore();
    // Estimated at four bytes a pixel: 640x400 gives 1,024,000 and is skipped, 800x600 gives
    // 1,920,000 and goes on. The thread stays joinable until the destructor, so this happens once
    // per widget; assigning over a joinable thread would end the program.
    if (!store || m_thPrefault.joinable() || qsizetype(width()) * height() * 4 < kWorthIt)
        return;
    if (store->size() != size())
    {
        store->resize(size());
        // Qt draws a store it sized itself whole at its first drawing.
        update();
    }
    QPaintDevice* device = store->paintDevice();
    // The cast below holds only for a store that paints into a QImage.
    if (!device || device->devType() != QInternal::Image)
        return;
    const QImage* image = static_cast<const QImage*>(device);
    if (image->sizeInBytes() < kWorthIt)
        return;
    // Populating writes no byte: what the store holds is the same whenever
    // the thread runs, and the main thread need not wait for it.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // madvise wants a page-aligned start, so it is rounded down: with 4096-byte pages, 0x12345
    // becomes 0x12000.
    const uintptr_t start = uintptr_t(image->constBits()) & ~(page - 1);
    const uintptr_t end = uintptr_t(image->constBits()) + uintptr_t(image->sizeInBytes());
    // The result is dropped because a failure only leaves the pages to be faulted in when first
    // drawn.
    m_thPrefault = std::thread([start, end]
                               { (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE); });
#endif
}

QRect CQtWindowController::ContentRect() const
{
    return geometry().adjusted(0, m_nBarHeight, 0, 0);
}

// The top margin includes the menu bar, because ContentRect starts below it: a 30 pixel title and
// a 24 pixel bar give 54.
QMargins CQtWindowController::FrameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect client = ContentRect();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// ---------------------------------------------------------------------------
// The menu bar

QMenuBar* CQtWindowController::MenuBar() const
{
    // A bar that has since been given another parent no longer counts as this window's.
    return m_pMenuBar && m_pMenuBar->parentWidget() == this ? m_pMenuBar.data() : nullptr;
}

void CQtWindowController::SetMenuBar(QMenuBar* bar)
{
    if (bar == MenuBar())
        return;
    ReleaseMenuBar();
    if (bar)
    {
        // The former holder lets go through its own SetMenuBar, so that it also gives back the
        // bar's rows.
        if (auto* holder = dynamic_cast<CQtWindowController*>(bar->parentWidget()))
            holder->SetMenuBar(nullptr);
        m_pMenuBar = bar;
        bar->setParent(this);
    }
    MenuBarChanged();
}

void CQtWindowController::ReleaseMenuBar()
{
    QMenuBar* bar = MenuBar();
    m_pMenuBar = nullptr;
    if (!bar)
        return;
    bar->hide();
    // Without a parent the bar outlives this widget.
    bar->setParent(nullptr);
}

int CQtWindowController::WantedBarHeight() const
{
    QMenuBar* bar = MenuBar();
    if (!bar || (m_pWindow && m_pWindow->m_fOSMenuHidden))
        return 0;
    const QList<QAction*> items = bar->actions();
    if (std::none_of(items.begin(), items.end(), [](QAction* a) { return a->isVisible() && !a->isSeparator(); }))
        return 0;
    // At least 1, because LayOut takes a height of 0 to mean a hidden bar.
    return std::max(bar->sizeHint().height(), 1);
}

void CQtWindowController::MenuBarChanged()
{
    const int bar = WantedBarHeight();
    if (bar == m_nBarHeight)
    {
        LayOut();
        return;
    }
    // Must precede the new m_nBarHeight, from which ContentRect is computed.
    const QRect content = ContentRect();
    m_nBarHeight = bar;
    if (m_nStyle & kTitled)
    {
        // The frame's top stays where the user sees it; the client area
        // keeps its size.
        SetWindowRect(QRect(geometry().topLeft(), QSize(content.width(), content.height() + bar)));
        LayOut();
        return;
    }
    LayOut();
    // The widget kept its size, so no resize event will report the change: at 800x600, a new 24
    // pixel bar leaves the view 800x576.
    if (m_pWindow)
        m_pWindow->SetViewBackbufferSize(m_pView->width(), m_pView->height());
}

void CQtWindowController::LayOut()
{
    if (QMenuBar* bar = MenuBar())
    {
        bar->setGeometry(0, 0, width(), m_nBarHeight);
        bar->setVisible(m_nBarHeight > 0);
        if (auto* ours = dynamic_cast<CQtMenuBar*>(bar); ours && m_nBarHeight > 0)
            ours->LogItemsLater();
    }
    // A window shorter than its bar gives the view height 0, not a negative one.
    m_pView->setGeometry(0, m_nBarHeight, width(), std::max(0, height() - m_nBarHeight));
    LogContent();
    // The bar may now lie where a palette is.
    if (IsMainWindow())
        CPaletteWindow::MainWindowMoved();
}

void CQtWindowController::LogContent()
{
    if (!isVisible() || !IsMainWindow() || !CTestLog::IsOn())
        return;
    const QRect content = m_pView->geometry();
    // Layouts that leave the view where it was add no line to the log.
    if (content == m_rcLogged)
        return;
    m_rcLogged = content;
    char line[96];
    std::snprintf(line, sizeof line, "content %d %d %d %d", content.x(), content.y(), content.width(),
                  content.height());
    CTestLog::Line(line);
}

// ---------------------------------------------------------------------------
// Events

bool CQtWindowController::IsMainWindow() const
{
    return m_pWindow && static_cast<CWindowBase*>(m_pWindow) == CAppBase::m_pMainWnd;
}

bool CQtWindowController::event(QEvent* event)
{
    // This one deletes the widget: nothing of it may be touched after.
    if (event->type() == QEvent::DeferredDelete)
        return QWidget::event(event);
    // Counts nested events, so that Dispose knows whether a handler of this widget is still
    // running.
    ++m_nEventDepth;
    const bool handled = QWidget::event(event);
    --m_nEventDepth;
    return handled;
}

void CQtWindowController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The bar goes with the main window, also one made again.
    if (IsMainWindow())
        (void)CMenuService::Current()->MenuBar();
    LayOut();
}

void CQtWindowController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Laid out first, so that the size passed on below already has the bar taken off.
    LayOut();
    m_pView->ClearPresses();
    if (m_pWindow)
        m_pWindow->SetViewBackbufferSize(m_pView->width(), m_pView->height());
}

void CQtWindowController::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (IsMainWindow())
        CPaletteWindow::MainWindowMoved();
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
            // DoSystemQuit may leave the application running, so IsAppClosing is asked again
            // afterwards to decide whether the window may close.
            app->AppClosing();
            app->DoSystemQuit();
            // The quit waits on a question (unsaved changes): the window
            // stays until it is answered.
            if (!app->IsAppClosing())
            {
                event->ignore();
                return;
            }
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
    // Only entering or leaving the minimised state matters; going from normal to maximised gives
    // false twice and stops here.
    if (was == now)
        return;
    CAppBase* app = CAppBase::m_pApp;
    if (now && app)
        app->AppWindowWillHide();
    // The palettes go into the dock and come back with the main window.
    if (IsMainWindow())
        CAppBase::HidePalettes(now ? 1 : 0);
}
