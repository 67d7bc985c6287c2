#pragma once
#include <cstdint>
#include <functional>

#include "CAppWindow.h"
#include "CWidget.h"

// A borderless floating window that shows a widget tree over the desktop:
// floating panels, a peeled-off sticker, reference images, the start-up
// splash. Its content is a plain backdrop marked as lying in a transparent
// window, so whatever the widgets leave uncovered shows the desktop. It
// floats over the application's other windows, hides while the application
// is not the active one, and is moved to exact client rectangles. Wherever
// it is put or dragged, and wherever the main window moves, it lies clear
// of the main window's menu bar (gKeepClearOfMenuBar); a window that only
// shows (a tooltip) goes where it is put. Two drag
// handlers let a widget of the palette move the window with the mouse,
// reporting the move to the interface module (msgPaletteDragBegins,
// msgPaletteMoved, msgPaletteDragEnded, each with the window as data and
// the address of its client rectangle as the value).
//
// Main thread only.
class CPaletteWindow : public CAppWindow
{
public:
    CPaletteWindow() = default;
    ~CPaletteWindow() override = default;

    using CQtWindow::MakeWindow;
    // Makes the window at the client rectangle (desktop coordinates) and its
    // backdrop, keeping the creator's value; the window system's shadow
    // only with the flag. 1 when made, 0 when not. The heartbeat, stopped
    // meanwhile, runs again however it ends.
    virtual long MakeWindow(const gCRect& rect, long creatorValue, long shadow);
    // The client area becomes the rectangle exactly; the backdrop follows
    // its size. 0.
    long SetQtBounds(const gCRect& rect) override;
    using CQtWindow::SetPosition;
    long SetPosition(long x, long y, long flag) override;
    long SetSizeAndPosition(long x, long y, long width, long height, long flag) override;
    // The main window moved, or its menu bar came or changed: the palettes
    // that now lie over the bar move down clear of it.
    static void MainWindowMoved();
    // Keys go to the palette's widgets first; one they leave goes to the
    // main window, so that shortcuts work while a palette is in front.
    long OnKeyDown(uint32_t key) override;
    long OnKeyUp(uint32_t key) override;

    // A left-press handler for a widget of a palette: moves the window with
    // the mouse until every button is up, or the window is hidden or
    // destroyed by something a heartbeat ran. A destroyed window is neither
    // touched nor reported again, and the handler answers 0.
    static long DragHandler(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    // The same, also ending as soon as `going` answers false after a
    // heartbeat: the caller's own object (the pane the window shows) may be
    // hidden or deleted meanwhile. `going` is asked before anything of the
    // widget is touched again. The window follows the pointer from
    // `pressedAt` (on the desktop) when given: a press that became a drag
    // only once the pointer had gone some way, or whose moves were taken
    // while the program was busy, keeps the way gone; else from where the
    // pointer is as the drag begins.
    static long DragHandler(void* context, CWidget* widget, CWidget*& handled, gCPoint& point,
                            const std::function<bool()>& going, const gCPoint* pressedAt = nullptr);
    // The same as a mouse-gesture handler, step by step with the phases.
    static long DragHandler(void* context, CWidget* widget, CWidget*& handled, gCPoint& point,
                            CWidget::EGestureState state);
    // Forgets what the gesture handler keeps between phases (tests start
    // clean).
    static void ResetDragState();

    // The application became active (1) or not (0): the palettes shown
    // hide with it and come back with it.
    static void ApplicationStateChanged(long active);

    // A window that only shows (a tooltip): the pointer passes through it to
    // the window below, so the control under it keeps its rollover, and it
    // never takes the keyboard focus. Kept for windows made later.
    void SetPassesInput(long passes);
    long PassesInput() const { return m_fPassesInput; }
    // A window that takes clicks but never the keyboard (a progress bar
    // shown while the painter may be typing). Kept for windows made later.
    void SetLeavesFocus(long leaves);
    // A window that shows a modal pane (1) or a floating one (0): a modal
    // one lies over every other palette, transient for the application's
    // main window, and takes the keyboard while it shows. Takes effect when
    // the window next shows or is raised; kept for windows made later.
    void SetModal(long modal);
    long IsModal() const { return m_fModal; }

    int32_t m_nCreatorValue = 0;

private:
    // The client rectangle moved clear of the main window's menu bar, unless
    // the window only shows.
    gCRect ClearOfMenuBar(gCRect rect) const;

    int32_t m_fPassesInput = 0;
    int32_t m_fLeavesFocus = 0;
    int32_t m_fModal = 0;
    // Hidden because the application was deactivated, to be shown again.
    int32_t m_fHiddenWhileInactive = 0;
};
