#pragma once

#include "CQK3Control.h"
#include "gCString.h"

class CTimeStep;
class CTxWidget;
class CWidgetEffectBase;

// The skinned button of the interface: a rounded button image stretched to
// the button's size (built once per size and shared through the image
// pool), an optional label fitted to the width, an optional icon from an
// image list, and a coloured highlight that fades in under the pointer and
// stays on while the button is pressed or locked. Dialog buttons, pods and
// the inner button of a toggle are push buttons. Presses and clicks are
// handled as the plain button handles them.
class CQK3PushButton : public CQK3Control
{
public:
    // The label and the icon inside the button's root.
    static constexpr int32_t kLabelID = 130301;
    static constexpr int32_t kIconID = 130303;
    // The skins, cut in three along the long axis, by the root's size.
    static constexpr int32_t kSkin24 = 130001;
    static constexpr int32_t kSkin30 = 130003;
    static constexpr int32_t kSkin40 = 130005;
    static constexpr int32_t kSkin50 = 130007;
    static constexpr int32_t kSkin60 = 130009;
    static constexpr int32_t kSkinVertical30 = 130004;

    CQK3PushButton() { m_nKind = kKindPushButton; }

    // The creator names the label's text and the icon's image list or image
    // (0: the root's id names the text, and there is no icon). Answers
    // RebuildContents'.
    long LocalSetup(int64_t creator) override;
    // Builds or fetches the skin of the root's size: 0.
    long RebuildContents(long redraw) override;
    long UpdateForSizeChange(long redraw) override { return RebuildContents(redraw); }
    long ResetAnimations() override;
    long LockState(long on, long apply, long redraw) override;
    long UnlockState() override;
    long SetActive(long active, long apply, long redraw) override;
    long Active() override;
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // The label's error, or 0 without a root or label.
    long SetText(const gCString& text, long redraw);
    // Shows the image list's entry; an index out of range changes nothing.
    long SetIcon(long index, long redraw);
    // Empty without a root or label.
    gCString Text() const;

    // The root's callbacks (the button as context).
    static long ButtonClick(void* button, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long ButtonRClick(void* button, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long ButtonHeart(void* button, CWidget* widget);
    static uint64_t ButtonHeartDue(void* button, CWidget* widget, uint64_t now);

    // The highlight's opacity away from the pointer and under it (and while
    // locked on), and the ramp's milliseconds per step.
    float m_rIdleHighlight = 0.0f;
    float m_rRolloverHighlight = 180.0f;
    float m_rStepTime = 1.0f;
    // The root's first over-effect, owned by the root; null without one.
    CWidgetEffectBase* m_pHighlightEffect = nullptr;
    // For 40-pixel-high buttons: the skin after the usual one.
    int32_t m_fAlternativeSkin = 0;
    // Set by RebuildContents: the root is at least as wide as high.
    int32_t m_fHorizontal = 1;
    // Cleared by subclasses that draw their own picture.
    int32_t m_fAutomaticSkin = 1;

protected:
    // The ramp the root owns, or null.
    CTimeStep* Ramp() const;
    // The set-up's parts: the highlight effect with its ramp (or the tip's
    // heartbeat alone), the label's text and place, and the icon.
    void SetupHighlight();
    void SetupLabel(uint32_t textID);
    // Shrinks a label wider than the button, a point at a time, and then
    // places it by its new size.
    void FitLabel(CTxWidget* label);
    void SetupIcon(int32_t imageID);
    // The highlight's opacity for a ramp value, set only when it changes.
    void ShowHighlight(float value, long redraw);

private:
    // A beat changes nothing while the pointer is away from the button, its
    // ramp at rest on the value shown and no other rollover widget named
    // since the beat that found it so; most buttons are like this most of
    // the time, and each beat would otherwise look for the pointer and the
    // tip anew in every one of them.
    bool Resting(const CTimeStep* ramp) const;
    void NoteRest(const CTimeStep* ramp);
    bool m_fResting = false;
    uint32_t m_nRestingSince = 0;
};
