#pragma once
#include <cstdint>
#include <vector>

class CTextList;
class CWidget;

// A value a popup menu carries for its target, found again by its key when
// the chosen item comes back.
struct CQK3MenuCustomData
{
    uint32_t m_nKey = 0;
    int64_t m_nValue = 0;
};

// What a popup menu shows: the items' text list (a resource the menu
// manager loads, or a list given), the menu id for the menu manager's own
// tick and disable rules (-1: none), the items shown ticked and disabled,
// the widget it is placed at and how (6: at the anchor, 0: at the current
// event).
struct CQK3MenuInfo
{
    int32_t m_nTextListID = 0;
    CTextList* m_pTextList = nullptr;
    int32_t m_nMenuID = -1;
    std::vector<uint32_t> m_aTicked;
    std::vector<uint32_t> m_aDisabled;
    CWidget* m_pAnchor = nullptr;
    int32_t m_nPlacement = 0;
    std::vector<CQK3MenuCustomData> m_aCustomData;
    // Set: the items ticked are those of m_aTicked alone, without asking
    // the menu manager's own tick rule.
    int32_t m_fOnlyTheseTicks = 0;
};
