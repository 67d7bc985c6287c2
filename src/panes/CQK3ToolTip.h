#pragma once
#include <cstdint>

#include "CQK3Pane.h"
#include "CQK3ToolTipFace.h"

class CTxWidget;

// The small floating pane that shows a control's tip beside the pointer.
// The UI manager keeps one: it shows it with the address of the text and
// re-texts it while it is up; the tip hides itself as soon as the pointer
// moves away from where the text was set, and then lets the controls raise
// a tip again.
//
// Its window only shows: the pointer passes through it to the control
// below, which keeps its rollover, and it never takes the focus. It keeps
// its size when the panel scale changes, ignores the panel colour and
// saves nothing.
//
// Panel 128400: the frame 128041 (the pale panel) and the text 128402.
// Interface thread only.
class CQK3ToolTip : public CQK3Pane, public CQK3ToolTipFace
{
public:
    static constexpr int32_t kFrameID = 128041;
    static constexpr int32_t kTextID = 128402;
    // Room left and right of the text inside the panel.
    static constexpr long kTextRoom = 20;
    // How near the tip may come to the right and bottom edges of the screen.
    static constexpr long kScreenMargin = 40;
    // How far the pointer may stray from where the text was set, on either
    // axis, before the tip goes.
    static constexpr long kStray = 4;

    CQK3ToolTip();
    ~CQK3ToolTip() override;

    // Finds the frame and the text (24 without either) and hides the
    // platter. 0.
    long LocalSetup(int64_t value) override;
    // The tip has no platter skin. 0.
    long UpdatePlatterContents() override { return 0; }
    // The value is the address of the text: 0 refuses the show with 2.
    // Otherwise the tip watches the pointer and takes the text. 0.
    long PrepareForShow(long, long, int64_t value) override;
    // Back to rest: no pointer watch, and the controls may raise a tip
    // again, the one whose tip this was included. 0.
    long HideAnimationComplete() override;
    long UpdatePanelStyle(CPixel, long) override { return 0; }
    long UpdatePanelStateData() override { return 0; }

    // The panel takes the text's width plus room, and with `position` the
    // window goes to the pointer, kept 40 pixels plus the text's width from
    // the right edge of the pointer's screen and 40 from its bottom. 0.
    long SetTipText(const gCString& text, long redraw, long position) override;
    // The transform widget's heartbeat while the tip is up: the window's
    // fade, and the tip hides once the pointer has moved 5 pixels or more
    // on either axis from where the text was set.
    static long ControlHeart(void* tip, CWidget* widget);

    CWidget* m_pFrame = nullptr;
    CTxWidget* m_pText = nullptr;
    // The pointer when the text was last set, desktop coordinates.
    int32_t m_nAnchorX = 0;
    int32_t m_nAnchorY = 0;
    // Set when a text was placed; cleared when the tip hides.
    int32_t m_fActive = 0;

protected:
    // A window the pointer and the focus pass through.
    CPaletteWindow* NewPaletteWindow() override;
};
