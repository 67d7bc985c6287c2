#pragma once
#include <cstdint>

#include "CQK3Pane.h"

class CImWidget;
class CTxWidget;
class CWidgetEffectBase;

// The progress bar of long operations (panel 106500): a title, a bar that
// fills from the left and a percentage. Nobody closes or cancels it: it
// follows the framework's progress messages of the bar kind (mode 0) as an
// application message target, showing on the first, moving on each position
// and hiding on the last. Made once by the UI manager and kept.
//
// While it moves the bar the windows are repainted, and nothing else: input
// stays queued and runs once the operation is over, so a click cannot start
// a second save inside the first.
class CQK2Progress : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 106500;
    static constexpr int32_t kPercentID = 106502;
    static constexpr int32_t kBarID = 106505;
    static constexpr int32_t kBarSkin = 130033;
    static constexpr uint32_t kDefaultTitle = 0xB2D05ECA;
    static constexpr uint32_t kPercentUnits = 0xB2D05F10;
    static constexpr long kMinWidth = 220;
    // The window events let through on each step.
    static constexpr int kPumps = 100;

    CQK2Progress();
    // Leaves the application's message targets: no progress reaches a pane
    // that is gone.
    ~CQK2Progress() override;

    // Keys go nowhere; the pane joins the application's message targets.
    // 0, 24 without the percentage or the bar.
    long LocalSetup(int64_t creator) override;
    // The progress messages; always 0, so the pane never cancels one.
    long Message(uint32_t id, void* data, uint64_t value) override;
    // The value is the address of the title (empty: the default title).
    long PrepareForShow(long, long, int64_t value) override;
    long PrepareForHide(long, long, int64_t) override { return 0; }
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    // Shows the fraction (held to 0 to 1; not a number is 0): nothing when
    // it is the one shown.
    long AdvanceProgress(float fraction, long redraw);
    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);
    long ResetAnimations() { return 0; }

    float Progress() const { return m_rProgress; }
    CTxWidget* PercentText() const { return m_pPercent; }
    CImWidget* Bar() const { return m_pBar; }
    // The bar's fill, or null.
    CWidgetEffectBase* Fill() const;

protected:
    // A window that never takes the keyboard: the bar comes and goes while
    // the painter types, and the keys are the painting's.
    CPaletteWindow* NewPaletteWindow() override;

private:
    // Lets the windows repaint; input waits.
    static void LetWindowsRepaint();

    CTxWidget* m_pPercent = nullptr;
    CImWidget* m_pBar = nullptr;
    float m_rProgress = -1.0f;
    long m_fMessageTarget = 0;
};
