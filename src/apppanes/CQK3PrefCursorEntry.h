#pragma once
#include <cstdint>

#include "CQK3PreferenceEntry.h"

// The cursor page: three buttons choose the painting cursor's style, a
// toggle magnifies the precise cursor and a slider sets its opacity (which
// only the first style uses). OK hands on the chosen style, when one is
// chosen, and always the magnify flag and the opacity.
class CQK3PrefCursorEntry : public CQK3PreferenceEntry
{
public:
    static constexpr int32_t kWidgetID = 124935;
    // Style buttons 124936 + i; the fourth selects no style.
    static constexpr int32_t kFirstStyleButton = 124936;
    static constexpr int32_t kStyleButtonCount = 4;
    static constexpr int32_t kFirstCaption = 124944;
    static constexpr int32_t kFirstPicture = 124940;
    static constexpr int32_t kMagnifyToggle = 124948;
    // The effect slot of the pictures, over the highlight.
    static constexpr long kPictureSlot = 3;
    static constexpr int32_t kOpacitySlider = 124949;
    static constexpr uint32_t kOpacityTitle = 0xB2D05E65;
    static constexpr long kCmdSetCursorStyle = 0xB2DFA1AF;
    static constexpr long kCmdSetMagnify = 0xB2DFA1B1;
    static constexpr long kCmdSetOpacity = 0xB2DFA1B2;

    CQK3PrefCursorEntry() : CQK3PreferenceEntry(kWidgetID) {}

    long LocalSetup() override;
    long PrepareForShow() override;
    long ApplyChanges() override;
    long HandleLocalButton(CQK2Control* control, int64_t value) override;
    // Presses the button of the id, releases the others; the opacity slider
    // is active only for the first style. 0.
    long ActivateItem(long id, long redraw);

    int32_t m_nSelectedStyle = -1;
};
