#pragma once
#include <cstdint>

#include "gCBaseObject.h"

// One setting a tool offers the tool settings pane: which setting, the kind
// of control it gets, and three values whose meaning depends on the kind. A
// tool makes these in GetPropertyList; the caller owns and deletes them.
class CToolProperty : public gCBaseObject
{
public:
    // The kinds of control.
    enum : int32_t
    {
        kSlider = 0,
        kToggle = 2,
        kButton = 3,
        // m_nExtra2 the text list's resource id, m_nExtra3 a second
        // resource id for the control.
        kChoice = 4,
        kSliderAlt = 5,
        // The tool size, which has controls of its own.
        kSize = 6,
        // m_nExtra2 the list's resource id.
        kPopup = 7,
        kFontSize = 8,
        kStickerSheets = 9,
        kGradient = 10,
        kPattern = 11,
        kTabs = 12,
    };

    CToolProperty() = default;
    CToolProperty(uint32_t settingID, int32_t kind, int32_t extra1 = 0, int32_t extra2 = 0, int32_t extra3 = 0)
        : m_nSettingID(settingID), m_nKind(kind), m_nExtra1(extra1), m_nExtra2(extra2), m_nExtra3(extra3)
    {
    }
    virtual ~CToolProperty();

    uint32_t m_nSettingID = 0;
    int32_t m_nKind = kSlider;
    int32_t m_nExtra1 = 0;
    int32_t m_nExtra2 = 0;
    int32_t m_nExtra3 = 0;
};
