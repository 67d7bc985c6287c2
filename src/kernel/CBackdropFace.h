#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCPoint.h"
#include "gCString.h"

class CGestureData;
class CImage;
class CWidget;
class CWindowBase;

// The root widget of a window, as the window, its content view and the
// application object call it. The widget toolkit's backdrop derives from it;
// widgets are opaque here (CWidget* is only carried, never followed). Its
// local point (0, 0) is the top left of its window's client area.
class CBackdropFace : public virtual gCCmdTarget
{
public:
    CBackdropFace() = default;
    ~CBackdropFace() override = default;
    CBackdropFace(const CBackdropFace&) = delete;
    CBackdropFace& operator=(const CBackdropFace&) = delete;

    // Builds the window's interface once the window is made: 0 or a code.
    virtual long SetupInterface() = 0;
    // Its window exists; told before the window is shown.
    virtual void CreationComplete() = 0;

    // One event each, to the widget tree (the top modal widget first). The
    // widget reference receives the widget that took the event. 0 or a
    // failure code.
    virtual long PassKeyDown(CWidget*& widget, uint32_t key) = 0;
    virtual long PassKeyUp(CWidget*& widget, uint32_t key) = 0;
    virtual long PassTimer(CWidget*& widget, uint32_t id) = 0;
    virtual long PassMouseMove(CWidget*& widget, gCPoint& point) = 0;
    virtual long PassButtonDownL(CWidget*& widget, gCPoint& point) = 0;
    virtual long PassButtonUpL(CWidget*& widget, gCPoint& point) = 0;
    virtual long PassButtonDownM(CWidget*& widget, gCPoint& point) = 0;
    virtual long PassButtonUpM(CWidget*& widget, gCPoint& point) = 0;
    virtual long PassButtonDownR(CWidget*& widget, gCPoint& point) = 0;
    virtual long PassButtonUpR(CWidget*& widget, gCPoint& point) = 0;
    virtual long PassMouseWheel(CWidget*& widget, gCPoint delta, gCPoint& point) = 0;
    virtual long PassGesture(CWidget*& widget, const gCPoint& point, const CGestureData& data,
                             uint32_t kind) = 0;
    // The first non-zero answer of the widget tree.
    virtual long PassMessage(uint32_t id, void* data, uint64_t value) = 0;
    // The heartbeat of the top modal subtree: 0 or a failure code.
    virtual long PassHeartbeat() = 0;
    // When that heartbeat is next needed (CIdleBeat's answers); a backdrop
    // that cannot tell needs every beat.
    virtual uint64_t PassHeartbeatDue(uint64_t) { return 0; }
    // Finds the widget under the pointer and keeps it in m_wgRollover.
    virtual long PassRolloverTest() = 0;
    // Told once, before the window deletes its backdrop.
    virtual void BackdropClosing() = 0;

    // Resizes the root widget and its off-screen image, recording the new
    // size in m_nWidth and m_nHeight: 0 or a failure code.
    virtual long SetSize(long width, long height, long flag) = 0;
    long Width() const { return m_nWidth; }
    long Height() const { return m_nHeight; }
    // A point of the backdrop into desktop coordinates (origin top left), in
    // place.
    virtual void LocalToDesktop(gCPoint& point) const = 0;
    // Marks the whole widget for redrawing: 0 or a failure code.
    virtual long InvalidateClient(long flag) = 0;
    // What a main window made for it without a size or title takes: the
    // width and height its positioner asks for, each truncated, and the name
    // of the resource it was built from.
    virtual gCPoint PositionerSize() const = 0;
    virtual gCString ResourceName() const = 0;

    // The framework cursor widget.
    virtual long UpdateCursorPos() = 0;
    virtual void HideCursor() = 0;
    virtual void ShowCursor() = 0;
    virtual long IsCursorVisible() const = 0;
    virtual CWidget* CurrentCursor() const = 0;

    // Whether a modal widget of this window holds its input: the top of the
    // application's modal stack lies in this backdrop's tree. Another
    // window's modal widget does not hold this window's shortcuts back.
    virtual long ModalWidgetUp() const = 0;

    // The default root a window makes for itself when it is made without
    // one: null when no maker is installed (the window then has none). The
    // program installs its maker once at start.
    static CBackdropFace* NewDefault() { return m_pDefaultMaker ? m_pDefaultMaker() : nullptr; }
    static inline CBackdropFace* (*m_pDefaultMaker)() = nullptr;

    // The window the backdrop belongs to, set by AttachBackdrop.
    CWindowBase* m_pwndWindow = nullptr;
    // What the content view draws: 32-bit pixels with colours weighted by
    // alpha, or 8-bit grey. Null while there is none.
    CImage* m_imBackdrop = nullptr;
    // Name the widget under the pointer. Every change of any backdrop's
    // rollover widgets is counted, so that a control that found the pointer
    // away from it may rest, beat after beat, until the count moves.
    void SetRollover(CWidget* widget)
    {
        if (m_wgRollover != widget)
        {
            m_wgRollover = widget;
            ++m_nRolloverChanges;
        }
    }
    // On the main window's backdrop, the palette's widget is named by the
    // palette's backdrop, and only that backdrop takes it back: the main
    // window's own test leaves it, so that a pointer resting over a palette
    // is no change, beat after beat.
    void SetPaletteRollover(CWidget* widget, const CBackdropFace* from = nullptr)
    {
        m_pPaletteRolloverFrom = widget ? from : nullptr;
        if (m_wgPaletteRollover != widget)
        {
            m_wgPaletteRollover = widget;
            ++m_nRolloverChanges;
        }
    }
    void DropPaletteRolloverFrom(const CBackdropFace* from)
    {
        if (m_wgPaletteRollover && m_pPaletteRolloverFrom == from)
            SetPaletteRollover(nullptr);
    }
    static uint32_t RolloverChanges() { return m_nRolloverChanges; }

    // The widget of this window under the pointer.
    CWidget* m_wgRollover = nullptr;
    // On the main window's backdrop: the widget under the pointer in another
    // window (a floating palette).
    CWidget* m_wgPaletteRollover = nullptr;
    // Widgets whose presses do not count shortly after a push-button click;
    // the application fills it.
    gCArray<CWidget*> m_awgNoRepeatPress;

protected:
    // Compared, never followed: the backdrop that named the palette widget.
    const CBackdropFace* m_pPaletteRolloverFrom = nullptr;
    // Wraps; only its moving counts.
    static inline uint32_t m_nRolloverChanges = 0;
    long m_nWidth = 0;
    long m_nHeight = 0;
};
