#pragma once
#include <cstdint>
#include <memory>

#include "CQK3CaptureFrame.h"
#include "gCString.h"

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
class CQK3CustomPresetIconCreator : public CQK3CaptureFrame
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
    static constexpr uint32_t kIconImage = 0xFF001114;
    // Tells the interface that the capture ended without an icon.
    static constexpr uint32_t kCaptureEnded = 0xFF001059;

    // What kCaptureEnded carries.
    struct SCaptureEnded
    {
        int32_t m_nValue = 1;
        gCString m_csText;
    };

    CQK3CustomPresetIconCreator();
    ~CQK3CustomPresetIconCreator() override;

    long LocalSetup(int64_t) override;
    long PrepareForHide(long, long, int64_t) override { return 0; }
    // The capture, once the frame has gone; solo mode ends. 0.
    long HideAnimationComplete() override;

    // The buttons: both hide the frame with its fade, their id the reason.
    long HandleButtonClick(CQK2Control* control, int64_t value) override;
    // Return hides at once, capturing: the user means what the frame shows
    // now. (Escape hides with the fade and nothing captured.)
    long ReturnPressed() override;

    // The reason the frame was last hidden with.
    int32_t HideReason() const { return HideValue(); }

private:
    void TellCaptureEnded();
};
