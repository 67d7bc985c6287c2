#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// The order the application's top-level windows lie in on the screen. Each
// window has a level:
// - plain: the painting's window;
// - floating: palettes (floating panes, reference images, the splash), over
//   the plain windows;
// - modal: a modal pane, an alert, a file dialog, over every palette, with
//   the keyboard;
// - hint: tooltips and menus, over everything.
// Within a level the window raised last lies on top.
//
// The X server keeps windows in the order they were raised. With no window
// manager nothing else keeps a palette over the painting's window or a
// prompt over the palettes: a palette shown before the prompt, raised later
// by its own fade, lay over the prompt, and raising the painting's window
// buried every palette. A window manager keeps the palettes over the
// painting's window (they ask to stay on top), but it knows nothing of the
// modal windows' place over them. So whenever one of our windows shows or
// is raised, every shown window of a higher level is raised again above it,
// in the order they lay; and when a window under a modal one is made active
// (a window manager raises the window it activates), the modal windows go
// over it again. The order kept here is the X order as far as this program
// made it. A window raised by someone else (a window manager, another
// client) is put right when it next shows, is raised or becomes active, and
// the painting's window, pressed or made active, has the windows of higher
// levels that the window system then lays under it go over it again: only
// when some lie under it, since raising windows that lie where they should
// has each overlapping one drawn again.
//
// Palettes, modal or not, are transient for the painting's window, so that
// a window manager keeps them above that window and with it; a modal one is
// handed the keyboard. The alerts and file dialogs Qt runs ask to stay on
// top as the palettes do, so that a window manager lets them lie among the
// palettes at all; they stay transient for the whole application, as Qt
// makes them (see eventFilter).
//
// One per Qt application (Current), which owns it. Main thread only.
class CQtWindowStacking : public QObject
{
public:
    enum ELevel
    {
        kPlain = 0,
        kFloating = 1,
        kModal = 2,
        kHint = 3,
    };

    // The application's; made on first use; null without a Qt widget
    // application.
    static CQtWindowStacking* Current();

    explicit CQtWindowStacking(QObject* parent);
    ~CQtWindowStacking() override;
    CQtWindowStacking(const CQtWindowStacking&) = delete;
    CQtWindowStacking& operator=(const CQtWindowStacking&) = delete;

    // The window's level; a window not set yet is plain, a Qt menu or
    // tooltip a hint, a dialog Qt runs modally modal, another dialog
    // floating. Keeps the window's place.
    void SetLevel(QWidget* window, ELevel level);
    ELevel Level(const QWidget* window) const;
    // The window came to the front (it was shown or raised): it goes on top
    // of its level, and every shown window of a higher level over it.
    void Raise(QWidget* window);
    // Whether a shown modal window other than this one lies at a higher
    // level than the window: the keyboard stays with that one.
    bool KeyboardHeldAbove(const QWidget* window) const;
    // The shown modal window on top, other than the one given; null when
    // none shows.
    QWidget* TopModal(const QWidget* except = nullptr) const;
    // A dialog Qt makes and runs (an alert, a file dialog), before it shows:
    // modal, asking to stay on top, transient for the painting's window.
    static void PrepareDialog(QWidget& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SEntry
    {
        QPointer<QWidget> window;
        ELevel level = kPlain;
    };
    // The entry of the window, made at the top when it has none.
    SEntry& EntryOf(QWidget* window);
    const SEntry* Find(const QWidget* window) const;
    void Prune();
    // Puts the window on top of the order kept here, and raises it in the
    // window system's when asked to.
    void RaiseOne(QWidget* window, bool inServer);
    // Raise, or, when the window system raised the window itself, only the
    // windows of higher levels over it.
    void RaiseAbove(QWidget* window, bool raiseItself);
    // The windows of higher levels go over the window again when the window
    // system lays any of them under it.
    void KeepAbove(QWidget* window);
    // Whether the window system lays a shown window of a higher level than
    // the window's under it: asked of the X server, which alone knows what
    // others raised; never off X.
    bool AnyBuriedUnder(QWidget* window) const;
    // A palette's transient parent is the painting's window, once that
    // shows: set before the palette maps, when the window system reads it,
    // or, for palettes made before the painting's window showed, when it
    // shows.
    static void SetTransientParent(QWidget* window);
    void ParentPalettes();

    // Bottom to top.
    std::vector<SEntry> m_aOrder;
    bool m_fRaising = false;
};
