#pragma once
#include <cstdint>

#include "CQK4PatternPickerData.h"
#include "CQK4PatternPickerFace.h"

class CQK2Button;
class CTxWidget;

// A small control showing one picture (a pattern, a paper grain or a
// texture) in a framed preview with a title. A press either tells the owner
// at once (msgPatternPickerFirst) or opens the grain or pattern menu, whose
// choices reach the owner as the next three messages. The owner builds the
// widgets: the preview 150822 and the title 150823 are needed, a side
// widget 150824 keeps its width free of both.
//
// Interface thread only.
class CQK4PatternPicker : public CQK4PatternPickerFace
{
public:
    static constexpr int32_t kPreviewID = 150822;
    static constexpr int32_t kTitleID = 150823;
    static constexpr int32_t kSideID = 150824;
    static constexpr int32_t kGrainMenu = 150825;
    static constexpr int32_t kPatternMenu = 150826;
    static constexpr int32_t kFrameImage = 130046;
    static constexpr uint32_t kNoImageText = 0xB2D060C3;
    // The menu items, and the messages they send.
    static constexpr uint32_t kItemLoad = 0xB2D060C4;
    static constexpr uint32_t kItemShow = 0xB2D060C5;
    static constexpr uint32_t kItemClear = 0xB2D060C6;
    // Title type sizes.
    static constexpr long kTitleSize = 16;
    static constexpr long kSmallestTitle = 9;

    CQK4PatternPicker();
    ~CQK4PatternPicker() override;

    // The set-up record (a CQK4PatternPickerData's address) or 0.
    long LocalSetup(int64_t value) override;
    long SetImage(CImage* image, long redraw) override;
    long SetTitle(const gCString& title, long redraw) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long SetActive(long active, long, long redraw) override;
    long Active() override;

    // A press: the owner hears of it, or the menu opens.
    long DoPickerMenu();
    long HandlePopupSelection(long menu, long item);

    const CQK4PatternPickerData& Data() const { return m_Data; }

private:
    void Tell(uint32_t message);

    CQK4PatternPickerData m_Data;
    CQK2Button* m_pButton = nullptr;
};
