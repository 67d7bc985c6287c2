#pragma once
#include "CBackdropFace.h"

// The program's root widget until the widget toolkit exists: a root with no
// widgets. It takes no event (every pass answers 0 and names no widget),
// draws nothing and has no cursor widget or off-screen image, so the window
// shows its background. It keeps its size, and its points are its window's
// client points.
class CBlankBackdrop : public CBackdropFace
{
public:
    long SetupInterface() override { return 0; }
    void CreationComplete() override {}
    long PassKeyDown(CWidget*&, uint32_t) override { return 0; }
    long PassKeyUp(CWidget*&, uint32_t) override { return 0; }
    long PassTimer(CWidget*&, uint32_t) override { return 0; }
    long PassMouseMove(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonDownL(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonUpL(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonDownM(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonUpM(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonDownR(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonUpR(CWidget*&, gCPoint&) override { return 0; }
    long PassMouseWheel(CWidget*&, gCPoint, gCPoint&) override { return 0; }
    long PassGesture(CWidget*&, const gCPoint&, const CGestureData&, uint32_t) override { return 0; }
    long PassMessage(uint32_t, void*, uint64_t) override { return 0; }
    long PassHeartbeat() override { return 0; }
    long PassRolloverTest() override { return 0; }
    void BackdropClosing() override {}
    long SetSize(long width, long height, long flag) override;
    void LocalToDesktop(gCPoint& point) const override;
    long InvalidateClient(long) override { return 0; }
    long UpdateCursorPos() override { return 0; }
    void HideCursor() override {}
    void ShowCursor() override {}
    long IsCursorVisible() const override { return 0; }
    CWidget* CurrentCursor() const override { return nullptr; }

    // A new one on the heap: the maker of the windows' default root.
    static CBackdropFace* New();
};
