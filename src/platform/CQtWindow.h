#pragma once
#include "CWindowBase.h"

class CQtWindowController;

// A framework window shown by a Qt top-level widget. The widget's client
// area shows the backdrop's off-screen image as it lies in memory, one image
// pixel to one device pixel; the main window's menu bar lies outside it.
//
// Coordinates: the framework's desktop coordinates are Qt's global screen
// coordinates (origin at the top left of the primary screen, y down), so the
// conversions between the two only put a rectangle back in order. The
// desktop rectangle of a window is the geometry of the screen that shows it.
//
// Styles: a titled window has the system's frame, with close and minimise
// buttons, and is resizable by the user only when made with kResizable; a
// full-screen window is frameless and covers its screen. Frame sizes are
// known only once the window system has framed a shown window; before that
// the frame is taken to be the client area.
//
// This header names no Qt type, so that classes derived from it need no Qt.
// Main thread only.
class CQtWindow : public CWindowBase
{
public:
    CQtWindow();
    // Ends the Qt window when DestroyWindow has not.
    ~CQtWindow() override;

    // This size form makes nothing: 1.
    long MakeWindow(long width, long height, gCString title, long extra) override;
    // Makes the Qt window for the flags, size and position (see
    // GetWindowTargetSizeAndPosition), hidden; attaches the default backdrop
    // (CBackdropFace::NewDefault) when none is attached. 1 when made, 0 when
    // not (reported).
    long MakeWindow(long flags, gCRPoint size, gCRPoint position, gCString title, long extra) override;
    // Sizes the client area to at most the desktop, centred on it while it
    // is smaller; records the size and resizes the backdrop (OnSize). 6 for
    // a side that is not positive.
    long SetDisplayMode(long width, long height, long flag) override;
    long SetDisplayModeR(float width, float height, long flag) override;
    long ShowWindow(long show) override;
    long SetWindowIcon(uint32_t) override { return 0; }
    long IsWindowVisible() override;
    // Shows the system cursor, ends the Qt window and deletes this object.
    long DestroyWindow() override;
    long SetWindowTitle(gCString title) override;
    gCString WindowTitle() override;
    using CWindowBase::SetPosition;
    long SetPosition(long x, long y, long flag) override;
    // Fractions of the desktop rectangle of the window, from its top left.
    long SetPosition(float x, float y, long flag) override;
    gCPoint Position() override;
    gCRect ClientArea() override;
    // The bar across the top of the window and the frame above it: empty
    // while the window has no bar showing.
    gCRect MenuBarArea() override;
    // Centres the client area on the desktop rectangle of the window.
    long CentreWindow(long flag) override;
    // 10 without a Qt window.
    long SetSizeAndPosition(long x, long y, long width, long height, long flag) override;
    using CWindowBase::SetSize;
    // The client area takes the size (at most the desktop's) and keeps its
    // top left. 6 for a side that is not positive.
    long SetSize(long width, long height, long flag) override;
    long SetWindowSizeAndPosition(long flags, gCRPoint size, gCRPoint* position, long flag) override;
    gCRRect GetWindowTargetSizeAndPosition(long flags, gCRPoint size, gCRPoint* position,
                                           long& menuHidden) override;
    // The system's menu bar is the main window's own: it hides while the
    // state (recorded by SetOSMenuHidden) says so. 0.
    long PlatformSetOSMenuHidden(long hidden, long flag) override;
    long BringToFront() override;
    long SetOpacity(float opacity) override;
    // 1 without a Qt window.
    float Opacity() override;
    long FlashWindow() override { return 0; }
    long OnPaint() override { return 0; }
    long IsMouseInWindow() override;
    // The content view draws the rectangles again from the backdrop's
    // image. 0.
    long ShowBackdropRects(const gCArray<gCRect>& rects) override;
    virtual long SendToBack();
    // Deletes the window object.
    virtual void PostNcDestroy();
    virtual void OnGetFocus() {}

    // The client area changed size: recorded, and the backdrop follows
    // (OnSize).
    void SetViewBackbufferSize(long width, long height);
    // Miniaturises (1) or restores (0) the Qt window. 0.
    long SetMinimised(long minimised);
    // Lets files be dropped on the client area (they go to the application's
    // OSFilesDropped); the application asks for it for its main window.
    void AcceptFileDrops(long accept);

    // Between framework and Qt screen coordinates: the same points, so a
    // point is unchanged and a rectangle is put in order (left ≤ right,
    // top ≤ bottom). Changed in place and answered.
    static gCRPoint FenwixToQt(gCRPoint& point);
    static gCRPoint QtToFenwix(gCRPoint& point);
    static gCRRect FenwixToQt(gCRRect& rect);
    static gCRRect QtToFenwix(gCRRect& rect);
    // The union of every screen; empty without screens.
    static gCRRect TotalDesktopArea();
    // The geometry of the screen that shows the window (the main window
    // when none is given), or of the primary screen when the window has
    // none; empty without screens.
    static gCRect DesktopRect(CWindowBase* window);
    // The geometry of the screen that holds the point (edges included);
    // empty when none does.
    static gCRect DesktopRectForPoint(gCPoint point);

    // The Qt side, null until MakeWindow and after DestroyWindow.
    CQtWindowController* m_pController = nullptr;
};
