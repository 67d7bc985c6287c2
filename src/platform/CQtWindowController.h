#pragma once
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <thread>

class CQtContentView;
class CQtWindow;
class QMenuBar;

// The Qt top-level widget of a CQtWindow: the system's window and the
// controller that hears its closing and miniaturising. Its child, the
// content view, covers the client area, draws the backdrop's off-screen
// image and takes the input; the client area is the framework window's
// client area. The application's main window also holds the menu bar, above
// the content: a titled window is that much taller than its client area
// (the bar counts as frame), a frameless one gives the bar the top of its
// area. A bar without items, or while the window's system menu is hidden,
// takes no room.
//
// The widget may outlive its framework window for the rest of an event it is
// handling (a window closed from its own close button): the window detaches
// it and disposes of it, which deletes it at once or, inside one of its
// events, once the event loop is back.
class CQtWindowController : public QWidget
{
public:
    // Style bits, as the framework's window styles name them.
    enum
    {
        kTitled = 1,
        kClosable = 2,
        kMiniaturizable = 4,
        kResizable = 8,
        kStandard = kTitled | kClosable | kMiniaturizable | kResizable,
        // A frameless tool window that floats over the others and lets the
        // desktop show where its content is transparent (a palette).
        kPalette = 16,
    };

    CQtWindowController(CQtWindow* window, int style);
    ~CQtWindowController() override;

    CQtWindow* Window() const { return m_pWindow; }
    CQtContentView* View() const { return m_pView; }

    // Holds the widget for the time of an event the framework handles: a
    // Dispose meanwhile deletes it only once the event loop is back.
    class CEventScope
    {
    public:
        explicit CEventScope(CQtWindowController* controller) : m_pController(controller)
        {
            if (m_pController)
                ++m_pController->m_nEventDepth;
        }
        ~CEventScope()
        {
            if (m_pController)
                --m_pController->m_nEventDepth;
        }
        CEventScope(const CEventScope&) = delete;
        CEventScope& operator=(const CEventScope&) = delete;

    private:
        CQtWindowController* m_pController;
    };
    // Hides the widget and lets it go; the controller must not be used
    // afterwards.
    void Dispose();

    // 0 is frameless. Keeps the widget's visibility.
    void SetStyle(int style);
    int Style() const { return m_nStyle; }
    // The style a full-screen window goes back to.
    int m_nOldStyle = kStandard;

    // Whether the window system draws a shadow around a palette.
    void SetHasShadow(bool shadow);
    // A window that only shows: the pointer passes through it to what lies
    // below, and it never takes the keyboard focus or becomes active.
    // Keeps the widget's visibility.
    void SetPassesInput(bool passes);
    bool PassesInput() const { return m_fPassesInput; }
    // A window that takes clicks but never the keyboard focus (a progress
    // bar): shown while the painter types, it must not take the keys meant
    // for the painting. Keeps the widget's visibility.
    void SetLeavesFocus(bool leaves);
    // A palette that shows a modal pane: it lies over every other palette,
    // transient for the painting's window, and takes the keyboard while it
    // shows (CQtWindowStacking). Takes effect at the next show or raise.
    void SetModal(bool modal);
    // Whether showing the window gives it the focus.
    bool TakesFocus() const { return !m_fPassesInput && !m_fLeavesFocus; }
    // Shows the window at the geometry last set. A window placed while
    // hidden can have its size taken back by a late notice of an earlier
    // size from the window system (seen after a modal file dialog), and
    // would show at that size.
    void ShowAtSetGeometry();

    // The client area in global coordinates, whatever the style allows the
    // user (a frameless window covers the rectangle, its menu bar included).
    void SetContentRect(const QRect& rect);
    // The client area in global coordinates: below the menu bar.
    QRect ContentRect() const;
    // The system's frame and the menu bar around the client area; no frame
    // while the window system has not framed the window.
    QMargins FrameMargins() const;

    // --- The menu bar (the main window's only) ---
    // The bar moves into this window (from the one that had it); null takes
    // it out. It stays the caller's: a window that goes gives it back
    // unparented.
    void SetMenuBar(QMenuBar* bar);
    QMenuBar* MenuBar() const;
    // The height the bar takes now.
    int MenuBarHeight() const { return m_nBarHeight; }
    // The bar's items or the system menu's state changed: a titled window
    // grows or shrinks below its frame's top, keeping its client area's
    // size; a frameless one keeps its place and its client area changes.
    void MenuBarChanged();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool IsMainWindow() const;
    // The height the bar needs at the window's width: 0 without items.
    int WantedBarHeight() const;
    // The widget's own geometry, fixed in size unless the user may resize.
    void SetWindowRect(const QRect& rect);
    // The bar across the top, the content view below it.
    void LayOut();
    void ReleaseMenuBar();
    // The content's place in the window, for the test log.
    void LogContent();

    CQtWindow* m_pWindow;
    QPointer<QMenuBar> m_pMenuBar;
    int m_nBarHeight = 0;
    QRect m_rcLogged;
    // What SetWindowRect last asked for; invalid until then.
    QRect m_rcSet;
    CQtContentView* m_pView;
    int m_nStyle = 0;
    int m_nEventDepth = 0;
    bool m_fPassesInput = false;
    bool m_fLeavesFocus = false;
    bool m_fModal = false;

    // Has Qt make the backing store at the window's size now and a thread
    // of its own fault its pages in while the interface is still being
    // built, where the first drawing faulted in every page itself.
    void PrefaultBackingStore();
    std::thread m_thPrefault;

    // Sets the window's flags and attributes for the two above.
    void ApplyInputFlags();
    // Tells the stacking service the window's level: plain, a palette, a
    // modal palette or a hint (a window that only shows).
    void ApplyLevel();
};
