#pragma once
#include <cstdint>

#include "CLifeToken.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

class CBackdropFace;
class CGestureData;

// A window of the framework, apart from the window system. It owns one root
// widget, the backdrop, which draws the window's content into an off-screen
// image and takes its events: every event handler hands its event to the
// backdrop and reports a failure code the backdrop answers (ReportError);
// the event is then dropped. The platform's window class supplies every
// operation that needs the window system.
//
// A window registers itself with the application's window list for its whole
// life. Points in the handlers are client pixels, origin top left.
//
// Main thread only.
class CWindowBase : public gCBaseObject
{
public:
    // Flags of the making and sizing operations.
    enum
    {
        kFullScreen = 0x01,     // the desktop rectangle, borderless
        kCentreH = 0x02,        // centred horizontally on the desktop
        kCentreV = 0x04,        // centred vertically
        kFractionalPos = 0x08,  // the position in fractions of the desktop
        kFractionalSize = 0x10, // the size in fractions of the desktop
        kResizable = 0x20,      // the user may resize it (making only)
    };

    CWindowBase();
    // Leaves the application's window list, then releases the window as the
    // base's ReleaseSystem does.
    virtual ~CWindowBase();
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;

    virtual long MakeWindow(long width, long height, gCString title, long extra) = 0;
    // Makes the window system's window for the flags, size and position (see
    // GetWindowTargetSizeAndPosition): 1 when it was made, 0 when not. The
    // platform's window makes it; here none is made.
    virtual long MakeWindow(long flags, gCRPoint size, gCRPoint position, gCString title, long extra);
    // The client size; 6 when either side is not positive.
    virtual long SetDisplayMode(long width, long height, long flag) = 0;
    // The client size in fractions of the desktop.
    virtual long SetDisplayModeR(float width, float height, long flag) = 0;
    // With a backdrop attached and keepSize set, the old backdrop is deleted
    // and the new one (which must be given) takes its size: the answer is
    // the new one's SetSize result. Otherwise the new one is stored and the
    // old one, neither deleted nor resized, is answered: it is the caller's
    // then. A new backdrop is told its window either way.
    virtual intptr_t AttachBackdrop(CBackdropFace* backdrop, long keepSize);
    virtual long ShowWindow(long show) = 0;
    virtual long SetWindowIcon(uint32_t id) = 0;
    virtual long IsWindowVisible() = 0;
    // Ends the window: the object is deleted.
    virtual long DestroyWindow() = 0;
    virtual long SetWindowTitle(gCString title);
    virtual gCString WindowTitle();
    // Moves the client area's top left to the point (desktop coordinates).
    virtual long SetPosition(long x, long y, long flag) = 0;
    virtual long SetPosition(gCPoint point, long flag);
    // The point in fractions of the desktop.
    virtual long SetPosition(float x, float y, long flag) = 0;
    virtual long SetPosition(gCRPoint point, long flag);
    // The top left of the window's frame.
    virtual gCPoint Position() = 0;
    // The client area in desktop coordinates.
    virtual gCRect ClientArea() = 0;
    // The window's menu bar in desktop coordinates, with whatever frame the
    // window system draws above it: the band across the window above its
    // client area. Empty while the window shows no menu bar, as here.
    virtual gCRect MenuBarArea() { return gCRect(); }
    virtual long CenterWindow(long flag);
    virtual long CentreWindow(long flag) = 0;
    virtual long SetSizeAndPosition(long x, long y, long width, long height, long flag) = 0;
    virtual long SetSize(long width, long height, long flag);
    virtual long SetSize(float width, float height, long flag);
    virtual long SetWindowSizeAndPosition(long flags, gCRPoint size, gCRPoint* position, long flag) = 0;
    // The frame rectangle the flags, size and position ask for, in desktop
    // coordinates; also sets m_fFullScreen and the menu-hidden answer.
    virtual gCRRect GetWindowTargetSizeAndPosition(long flags, gCRPoint size, gCRPoint* position,
                                                   long& menuHidden) = 0;
    // Records the requested state of the system's menu bar and asks the
    // platform for it; a full-screen window is fitted to the desktop again.
    // The same state twice does nothing. Answers the state.
    virtual long SetOSMenuHidden(long hidden, long flag);
    virtual long PlatformSetOSMenuHidden(long hidden, long flag) = 0;
    virtual long BringToFront() = 0;
    virtual long SetOpacity(float opacity) = 0;
    virtual float Opacity() = 0;
    virtual long FlashWindow() = 0;
    // The backdrop's heartbeat: its failure code, else 0.
    virtual long Heartbeat();
    // When the backdrop's heartbeat is next needed (CIdleBeat's answers):
    // never without one.
    virtual uint64_t HeartbeatDue(uint64_t now);
    // Lets the backdrop find the widget under the pointer while the window
    // is visible and either the application is active or the pointer is over
    // the window; otherwise the backdrop forgets both of its rollover
    // widgets.
    virtual long OnRolloverTest();
    // The backdrop has drawn these rectangles of its image anew (client
    // coordinates): the window shows them when it next draws. Nothing here;
    // 0.
    virtual long ShowBackdropRects(const gCArray<gCRect>& rects);
    // Moves and sizes the window so that its client area is the rectangle
    // (desktop coordinates), exactly, without frame arithmetic: floating
    // palettes driven by their widgets. Here it is SetSizeAndPosition's
    // answer; the palette window records the size and resizes its backdrop.
    virtual long SetQtBounds(const gCRect& rect);
    // The window's shadow follows its content again where the window system
    // draws one from the content's shape; nothing here.
    virtual void InvalidateShadow() {}

    virtual long OnKeyDown(uint32_t key);
    virtual long OnKeyUp(uint32_t key);
    virtual long OnTimer(uint32_t id);
    // A press on a widget of the backdrop's press filter within 99 ms of
    // the application's last push-button click is dropped.
    virtual long OnLButtonDown(gCPoint point);
    virtual long OnLButtonUp(gCPoint point);
    virtual long OnMButtonDown(gCPoint point);
    virtual long OnMButtonUp(gCPoint point);
    // Sets handled to 1 when a widget took the wheel; leaves it otherwise.
    virtual long OnMouseWheel(gCPoint delta, gCPoint point, long& handled);
    virtual long OnMouseMove(gCPoint point);
    virtual long OnRButtonDown(gCPoint point);
    virtual long OnRButtonUp(gCPoint point);
    // Resizes the backdrop and its off-screen image to the client size; a
    // width below 8, or the backdrop's own size, changes nothing. When the
    // image cannot be had the application quits.
    virtual long OnSize(long width, long height);
    virtual long OnPaint() = 0;
    virtual long OnGesture(const gCPoint& point, const CGestureData& data, uint32_t kind);
    virtual long IsMouseInWindow() = 0;
    virtual void SetSysKeyOverride(long) {}
    virtual long SysKeyOverride() { return 0; }
    // The window system's window is gone: the backdrop is told, deleted
    // (and unregistered as the UI module if it was that), and the window is
    // no longer the main window.
    virtual void ReleaseSystem();

    // The application's main window; null without an application object.
    static CWindowBase* AppWindow();
    // Set while the application is the active one; the platform keeps it.
    static inline int32_t m_fActive = 0;

    CBackdropFace* GetBackdrop() const { return m_pBackdrop; }
    // Whether the window still exists: what a loop that moves it asks after
    // each heartbeat, which may have destroyed it.
    CLifeToken::CCheck LiveCheck() const { return m_Life.Check(); }

    // 1 while the window system's window exists.
    int32_t m_fCreated = 0;
    // The client area and the backdrop's image.
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    CBackdropFace* m_pBackdrop = nullptr;
    // The application hides the system's menu bar only for a window that
    // allows it.
    int32_t m_fMenuBarHideAllowed = 0;
    int32_t m_fOSMenuHidden = 0;
    // The window covers its whole desktop rectangle.
    int32_t m_fFullScreen = 1;
    // Set while the application makes the window and its interface: a show
    // asked for meanwhile (the backdrop becomes visible with its first size)
    // waits for the show that ends the making, so that the window appears
    // whole, once, and is not painted half-built.
    int32_t m_fHoldShow = 0;

private:
    void ReportIf(long code);

    CLifeToken m_Life;
};
