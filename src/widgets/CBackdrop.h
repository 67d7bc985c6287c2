#pragma once
#include <cstdint>

#include "CWindowBase.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCPoint.h"
#include "gCRect.h"

class CGestureData;
class CImage;
class CWidget;

// The root widget of a window, as the window, its content view and the
// application object call it. INCOMPLETE: the widget toolkit is not built
// yet; what stands here is only the face the windows see. This backdrop has
// no widget tree: it takes no event (every pass answers 0 and names no
// widget), draws nothing, has no cursor widget and no off-screen image
// (m_pImage stays null, so the content view shows the window's background).
// It keeps its size, and its local point (0, 0) is the top left of its
// window's client area. The widget toolkit replaces it with the real root
// widget, which draws into m_pImage; tests derive from it to record events
// or to own an image.
class CBackdrop : public gCCmdTarget
{
public:
    CBackdrop() = default;
    ~CBackdrop() override = default;
    CBackdrop(const CBackdrop&) = delete;
    CBackdrop& operator=(const CBackdrop&) = delete;

    // The modal widgets, innermost last: while one is open, shortcuts and
    // input outside it are held back.
    static inline gCArray<CWidget*> m_aModality;

    // Builds the window's interface once the window is made: 0 or a code.
    virtual long SetupInterface() { return 0; }
    // Its window exists; told before the window is shown.
    virtual void CreationComplete() {}

    // One event each, to the widget tree (the top modal widget first). The
    // widget reference receives the widget that took the event. 0 or a
    // failure code.
    virtual long PassKeyDown(CWidget*& widget, uint32_t key);
    virtual long PassKeyUp(CWidget*& widget, uint32_t key);
    virtual long PassTimer(CWidget*& widget, uint32_t id);
    virtual long PassMouseMove(CWidget*& widget, gCPoint& point);
    virtual long PassButtonDownL(CWidget*& widget, gCPoint& point);
    virtual long PassButtonUpL(CWidget*& widget, gCPoint& point);
    virtual long PassButtonDownM(CWidget*& widget, gCPoint& point);
    virtual long PassButtonUpM(CWidget*& widget, gCPoint& point);
    virtual long PassButtonDownR(CWidget*& widget, gCPoint& point);
    virtual long PassButtonUpR(CWidget*& widget, gCPoint& point);
    virtual long PassMouseWheel(CWidget*& widget, gCPoint delta, gCPoint& point);
    virtual long PassGesture(CWidget*& widget, const gCPoint& point, const CGestureData& data,
                             uint32_t kind);
    // The first non-zero answer of the widget tree.
    virtual long PassMessage(uint32_t id, void* data, uint64_t value);
    // The heartbeat of the top modal subtree: 0 or a failure code.
    virtual long PassHeartbeat() { return 0; }
    // Finds the widget under the pointer and keeps it in m_pRollover.
    virtual long PassRolloverTest() { return 0; }
    // Told once, before the window deletes its backdrop.
    virtual void BackdropClosing() {}

    // Resizes the root widget and its off-screen image: 0 or a failure code.
    virtual long SetSize(long width, long height, long flag);
    long Width() const { return m_nWidth; }
    long Height() const { return m_nHeight; }
    // A point of the backdrop into desktop coordinates (origin top left), in
    // place.
    virtual void LocalToDesktop(gCPoint& point) const;
    // Marks the whole widget for redrawing.
    virtual void InvalidateClient(long) {}

    // The framework cursor widget.
    virtual long UpdateCursorPos() { return 0; }
    virtual void HideCursor() {}
    virtual void ShowCursor() {}
    virtual long IsCursorVisible() const { return 0; }
    virtual CWidget* CurrentCursor() const { return nullptr; }

    // The window the backdrop belongs to, set by AttachBackdrop.
    CWindowBase* m_pWindow = nullptr;
    // What the content view draws: 32-bit pixels with colours weighted by
    // alpha, or 8-bit grey. Null while there is none.
    CImage* m_pImage = nullptr;
    // The widget under the pointer, and its rollover state.
    CWidget* m_pRollover = nullptr;
    long m_nRolloverState = 0;
    // Widgets whose presses do not count shortly after a push-button click;
    // the application fills it.
    gCArray<CWidget*> m_aClickGuard;

protected:
    long m_nWidth = 0;
    long m_nHeight = 0;
};

inline long CBackdrop::PassKeyDown(CWidget*&, uint32_t) { return 0; }
inline long CBackdrop::PassKeyUp(CWidget*&, uint32_t) { return 0; }
inline long CBackdrop::PassTimer(CWidget*&, uint32_t) { return 0; }
inline long CBackdrop::PassMouseMove(CWidget*&, gCPoint&) { return 0; }
inline long CBackdrop::PassButtonDownL(CWidget*&, gCPoint&) { return 0; }
inline long CBackdrop::PassButtonUpL(CWidget*&, gCPoint&) { return 0; }
inline long CBackdrop::PassButtonDownM(CWidget*&, gCPoint&) { return 0; }
inline long CBackdrop::PassButtonUpM(CWidget*&, gCPoint&) { return 0; }
inline long CBackdrop::PassButtonDownR(CWidget*&, gCPoint&) { return 0; }
inline long CBackdrop::PassButtonUpR(CWidget*&, gCPoint&) { return 0; }
inline long CBackdrop::PassMouseWheel(CWidget*&, gCPoint, gCPoint&) { return 0; }
inline long CBackdrop::PassGesture(CWidget*&, const gCPoint&, const CGestureData&, uint32_t) { return 0; }
inline long CBackdrop::PassMessage(uint32_t, void*, uint64_t) { return 0; }

inline long CBackdrop::SetSize(long width, long height, long)
{
    m_nWidth = width;
    m_nHeight = height;
    return 0;
}

inline void CBackdrop::LocalToDesktop(gCPoint& point) const
{
    if (!m_pWindow)
        return;
    const gCRect client = m_pWindow->ClientArea();
    point.x += client.left;
    point.y += client.top;
}
