#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"
#include "gCRect.h"
#include "gCString.h"

class CImage;
class CQK2Control;

// The viewfinder that makes a preset icon from the painting: a modal frame
// with a clear opening that the user drags over the part of the window that
// should become the icon. Capture (or Return) hides the frame and copies the
// opening from the window's own composited picture, never from the screen,
// shapes it with the mask picture and sends it to the pane that asked
// (kIconImage, the icon's address as the value; the receiver copies it).
// Cancel (or Escape) sends nothing.
//
// Shown for "CID_GetCustomPresetIcon" with the asking pane as the target.
// While shown the other panels step aside (solo mode); whatever the ending,
// failures included, solo mode is switched off once the frame has gone.
class CQK3CustomPresetIconCreator : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 128300;
    static constexpr int32_t kFrameImage = 128301;
    static constexpr int32_t kCaptureID = 128303;
    static constexpr int32_t kCancelID = 128304;
    static constexpr int32_t kMaskImage = 128305;
    static constexpr int64_t kCaptureIcon = 130071;
    static constexpr int64_t kCancelIcon = 130070;
    // The frame around the opening.
    static constexpr long kMarginLeft = 14;
    static constexpr long kMarginTop = 44;
    static constexpr long kMarginRight = 56;
    static constexpr long kMarginBottom = 16;
    static constexpr uint32_t kOpaqueThreshold = 250;
    static constexpr uint32_t kCaptureFailedText = 3000000263;
    static constexpr long kSetPanelSoloMode = long(0xB2DFA19C);
    static constexpr uint32_t kIconImage = 0xFF001114;
    // Tells the interface that the capture ended without an icon.
    static constexpr uint32_t kCaptureEnded = 0xFF001059;
    static constexpr int64_t kAppearSound = 2;

    // What kCaptureEnded carries.
    struct SCaptureEnded
    {
        int32_t m_nValue = 1;
        gCString m_csText;
    };

    CQK3CustomPresetIconCreator();
    ~CQK3CustomPresetIconCreator() override;

    long LocalSetup(int64_t) override;
    long UpdatePlatterContents() override { return 0; }
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Centres the opening over the window and shows the frame alone. 0.
    long PrepareForShow(long, long, int64_t) override;
    long DoPostShowOperations() override;
    long PrepareForHide(long, long, int64_t) override { return 0; }
    // Keeps the reason the frame was hidden with. 0.
    long DoPostHideOperations(int64_t value) override;
    // The capture, once the frame has gone; solo mode ends. 0.
    long HideAnimationComplete() override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    // The buttons: both hide the frame with its fade, their id the reason.
    long HandleButtonClick(CQK2Control* control, int64_t value);
    // Escape hides with the fade and nothing captured; Return hides at
    // once, capturing.
    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);
    long ResetAnimations();

    // The opening in the coordinates of the window: false without a root or
    // for one no larger than its margins.
    bool CaptureArea(gCRect& area) const;
    int32_t HideReason() const { return m_nHideReason; }

private:
    // The opening's picture, the part on the window stretched to the
    // opening's size: 0 with the icon, 0 without one when no part lies on
    // the window, 24 when it cannot be made.
    long Capture(std::unique_ptr<CImage>& icon);
    long SetSoloMode(long on);
    void TellCaptureEnded();
    CPixel PanelColour() const;

    int32_t m_nHideReason = 0;
    gCArray<CQK2Control*> m_aControls;
};
