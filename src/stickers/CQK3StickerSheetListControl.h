#pragma once
#include <cstdint>

#include "CQK3PushButton.h"

class CStickerManager;

// The sticker spray's sheet setting in the tool settings pane (control
// kind 13): a push button showing the current sheet's name that pops up
// the collection menu and reports the chosen sheet's registry index. Its
// value is a registry index; -1 is the spray's own image sheet.
class CQK3StickerSheetListControl : public CQK3PushButton
{
public:
    static constexpr int32_t kKindStickerSheetList = 13;
    static constexpr int32_t kWidgetID = 130570;
    static constexpr int32_t kValueTextID = 130571;
    static constexpr int32_t kMenuListID = 130572;
    static constexpr uint32_t kLabelText = 0xB2D05E89u;
    static constexpr uint32_t kNotASheetText = 0xB2D05EECu;
    // The spray's image sheet, asked of the backbone.
    static constexpr uint32_t msgImageSheet = 0xFF0010FEu;

    CQK3StickerSheetListControl() { m_nKind = kKindStickerSheetList; }
    ~CQK3StickerSheetListControl() override;

    // 24 without the label, else 0.
    long LocalSetup(int64_t creator) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Shows the text, or the name of registry sheet `index` (the spray's
    // image sheet for -1). 0.
    long UpdateValue(long index, long redraw, const gCString* text);
    // A choice of the collection menu: category id + 100 and item + 100.
    // A choice that leads to no registered sheet is told (6) and keeps the
    // value. 0.
    long HandlePopupSelection(long menuID, long itemID);
    // The press on the button: the collection menu once it is released
    // over it, unless the target took the press.
    static long LocalButtonClick(void* control, CWidget* widget, CWidget*& handled, gCPoint& point);
};
