#include "CQtWindowStacking.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <map>

#if __has_include(<xcb/xcb.h>) && defined(PIGMORA_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define PIGMORA_X11_STACKING 1
#endif

#include "CQtWindow.h"
#include "CQtWindowController.h"
#include "CWindowBase.h"

// Named, so that nothing here meets another file's in a unity build.
namespace windowstacking
{
bool IsTopLevel(const QWidget* widget)
{
    return widget && widget->isWindow() && widget->windowType() != Qt::Desktop;
}

// The level of a window nobody gave one: Qt's menus and tooltips are hints,
// a dialog it runs modally is modal, another dialog (the font panel) floats.
CQtWindowStacking::ELevel NaturalLevel(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip)
        return CQtWindowStacking::kHint;
    if (window->windowModality() != Qt::NonModal)
        return CQtWindowStacking::kModal;
    if (qobject_cast<const QDialog*>(window))
        return CQtWindowStacking::kFloating;
    return CQtWindowStacking::kPlain;
}

// The painting's window, when it has a Qt window.
QWidget* MainWindow()
{
    auto* main = dynamic_cast<CQtWindow*>(CWindowBase::AppWindow());
    return main ? main->m_pController : nullptr;
}

// Our palettes, modal or not; not Qt's own dialogs, nor windows that only
// show.
bool IsPalette(const QWidget* window, CQtWindowStacking::ELevel level)
{
    return (level == CQtWindowStacking::kFloating || level == CQtWindowStacking::kModal) &&
           dynamic_cast<const CQtWindowController*>(window);
}

#ifdef PIGMORA_X11_STACKING
xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The root's children that hold the windows, in the same order: each
// window itself without a window manager, the manager's frame around it
// with one; none for a window the server does not have. The questions of
// one level of every window go out together, so that a window manager's
// frames cost a round trip a level, not one a window.
std::vector<xcb_window_t> TopsOf(xcb_connection_t* c, std::vector<xcb_window_t> windows,
                                 xcb_window_t root)
{
    std::vector<xcb_window_t> tops(windows.size(), XCB_WINDOW_NONE);
    for (int depth = 0; depth < 8; ++depth)
    {
        std::vector<xcb_query_tree_cookie_t> asked(windows.size());
        for (size_t k = 0; k < windows.size(); ++k)
            if (windows[k] != XCB_WINDOW_NONE)
                asked[k] = xcb_query_tree(c, windows[k]);
        bool climbing = false;
        for (size_t k = 0; k < windows.size(); ++k)
        {
            if (windows[k] == XCB_WINDOW_NONE)
                continue;
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, asked[k], nullptr);
            const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
            free(tree);
            if (parent == root)
            {
                tops[k] = windows[k];
                windows[k] = XCB_WINDOW_NONE;
            }
            else
            {
                windows[k] = parent;
                climbing = climbing || parent != XCB_WINDOW_NONE;
            }
        }
        if (!climbing)
            break;
    }
    return tops;
}
#endif
} // namespace windowstacking

using windowstacking::IsTopLevel;
using windowstacking::NaturalLevel;

CQtWindowStacking* CQtWindowStacking::Current()
{
    static QPointer<CQtWindowStacking> current;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    // A new application (tests make one after another) gets a new one.
    if (!current || current->parent() != app)
        current = new CQtWindowStacking(app);
    return current;
}

CQtWindowStacking::CQtWindowStacking(QObject* parent) : QObject(parent)
{
    if (parent)
        parent->installEventFilter(this);
}

CQtWindowStacking::~CQtWindowStacking() = default;

void CQtWindowStacking::Prune()
{
    std::erase_if(m_aOrder, [](const SEntry& entry) { return !entry.window; });
}

const CQtWindowStacking::SEntry* CQtWindowStacking::Find(const QWidget* window) const
{
    for (const SEntry& entry : m_aOrder)
        if (entry.window == window)
            return &entry;
    return nullptr;
}

CQtWindowStacking::SEntry& CQtWindowStacking::EntryOf(QWidget* window)
{
    for (SEntry& entry : m_aOrder)
        if (entry.window == window)
            return entry;
    Prune();
    m_aOrder.push_back({window, NaturalLevel(window)});
    return m_aOrder.back();
}

void CQtWindowStacking::SetLevel(QWidget* window, ELevel level)
{
    if (IsTopLevel(window))
        EntryOf(window).level = level;
}

CQtWindowStacking::ELevel CQtWindowStacking::Level(const QWidget* window) const
{
    if (const SEntry* entry = Find(window))
        return entry->level;
    return window ? NaturalLevel(window) : kPlain;
}

void CQtWindowStacking::RaiseOne(QWidget* window, bool inServer)
{
    Prune();
    const auto at = std::find_if(m_aOrder.begin(), m_aOrder.end(),
                                 [&](const SEntry& entry) { return entry.window == window; });
    SEntry entry = at != m_aOrder.end() ? *at : SEntry{window, NaturalLevel(window)};
    if (at != m_aOrder.end())
        m_aOrder.erase(at);
    m_aOrder.push_back(entry);
    if (inServer)
        window->raise();
}

void CQtWindowStacking::Raise(QWidget* window)
{
    RaiseAbove(window, true);
}

void CQtWindowStacking::RaiseAbove(QWidget* window, bool raiseItself)
{
    // Raising makes no event that comes back here, but a window raised
    // below may be shown by Qt on the way (a menu's): one pass at a time.
    if (!IsTopLevel(window) || m_fRaising)
        return;
    m_fRaising = true;
    RaiseOne(window, raiseItself);
    const ELevel level = Level(window);
    // Every shown window of a higher level goes over it again, lowest level
    // first, each level in the order its windows lay.
    for (int above = level + 1; above <= kHint; ++above)
    {
        std::vector<QWidget*> raise;
        for (const SEntry& entry : m_aOrder)
            if (entry.window && entry.level == above && entry.window->isVisible())
                raise.push_back(entry.window);
        // Qt's own menus and tooltips are kept over everything as well.
        if (above == kHint)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && !Find(top) && NaturalLevel(top) == kHint)
                    raise.push_back(top);
        for (QWidget* w : raise)
            RaiseOne(w, true);
    }
    m_fRaising = false;
}

QWidget* CQtWindowStacking::TopModal(const QWidget* except) const
{
    for (auto k = m_aOrder.rbegin(); k != m_aOrder.rend(); ++k)
        if (k->window && k->window != except && k->level == kModal && k->window->isVisible())
            return k->window;
    return nullptr;
}

bool CQtWindowStacking::KeyboardHeldAbove(const QWidget* window) const
{
    const ELevel level = Level(window);
    for (const SEntry& entry : m_aOrder)
        if (entry.window && entry.window != window && entry.level == kModal && entry.level > level &&
            entry.window->isVisible())
            return true;
    return false;
}

void CQtWindowStacking::PrepareDialog(QWidget& dialog)
{
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (CQtWindowStacking* stacking = Current())
        stacking->SetLevel(&dialog, kModal);
}

void CQtWindowStacking::SetTransientParent(QWidget* window)
{
    QWidget* main = windowstacking::MainWindow();
    QWindow* handle = window->windowHandle();
    if (!handle || !main || main == window || !main->isVisible() || !main->windowHandle())
        return;
    if (handle->transientParent() != main->windowHandle())
        handle->setTransientParent(main->windowHandle());
}

void CQtWindowStacking::ParentPalettes()
{
    Prune();
    for (const SEntry& entry : m_aOrder)
        if (windowstacking::IsPalette(entry.window, entry.level))
            SetTransientParent(entry.window);
}

bool CQtWindowStacking::AnyBuriedUnder(QWidget* window) const
{
#ifdef PIGMORA_X11_STACKING
    xcb_connection_t* c = windowstacking::X11Connection();
    if (!c || !window->windowHandle())
        return false;
    // The window first, then the shown windows of higher levels.
    std::vector<xcb_window_t> windows{xcb_window_t(window->windowHandle()->winId())};
    const ELevel level = Level(window);
    for (const SEntry& entry : m_aOrder)
        if (entry.window && entry.level > level && entry.window->isVisible() &&
            entry.window->windowHandle())
            windows.push_back(xcb_window_t(entry.window->windowHandle()->winId()));
    if (windows.size() < 2)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_tree_cookie_t rootAsked = xcb_query_tree(c, root);
    const std::vector<xcb_window_t> tops = windowstacking::TopsOf(c, windows, root);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, rootAsked, nullptr);
    if (!tree)
        return false;
    // Bottom to top.
    std::map<xcb_window_t, int> place;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int k = 0; k < xcb_query_tree_children_length(tree); ++k)
        place[children[k]] = k;
    free(tree);
    const auto at = [&](xcb_window_t top)
    {
        const auto found = place.find(top);
        return found == place.end() ? -1 : found->second;
    };
    const int under = at(tops[0]);
    if (under < 0)
        return false;
    for (size_t k = 1; k < tops.size(); ++k)
        if (const int above = at(tops[k]); above >= 0 && above < under)
            return true;
    return false;
#else
    (void)window;
    return false;
#endif
}

void CQtWindowStacking::KeepAbove(QWidget* window)
{
    if (!m_fRaising && AnyBuriedUnder(window))
        RaiseAbove(window, false);
}

bool CQtWindowStacking::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::WindowActivate && type != QEvent::MouseButtonPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (type == QEvent::MouseButtonPress)
    {
        // A press on the painting's window: whatever raised it (a window
        // manager's click-to-raise, another client), the palettes lie over
        // it before the press is handled, which may hold a stroke's loop.
        QWidget* window = widget ? widget->window() : nullptr;
        if (IsTopLevel(window) && window == windowstacking::MainWindow())
            KeepAbove(window);
        return false;
    }
    if (!IsTopLevel(widget))
        return false;
    if (type == QEvent::Show)
    {
        // Sent before the window maps: a transient parent set now is the
        // one the window system reads. Only our own palettes: a dialog Qt
        // runs modally is marked modal for the window manager, which then
        // raises the window it is transient for instead of the dialog
        // (openbox does), and the dialog stays under the palettes.
        // Transient for the whole application, as Qt leaves it, the dialog
        // is raised itself.
        if (windowstacking::IsPalette(widget, Level(widget)))
            SetTransientParent(widget);
        else if (widget == windowstacking::MainWindow())
            ParentPalettes();
        Raise(widget);
        return false;
    }
    // A window manager raises the window it activates (a click on a
    // palette), and may lay it over a modal window of ours: the modal
    // windows go over it again. Without a modal window up only the
    // painting's window can lie over windows of a higher level, and only
    // those it then covers are raised (raising overlapping windows in turn
    // has each of them drawn again).
    if (Level(widget) < kModal && TopModal(widget))
        RaiseAbove(widget, false);
    else if (widget == windowstacking::MainWindow())
        KeepAbove(widget);
    return false;
}
