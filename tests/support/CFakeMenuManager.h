#pragma once
#include <map>
#include <vector>

#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CTextList.h"

// A menu manager that shows nothing and keeps every popup it was asked to
// show, with its target.
class CFakeMenuManager : public CQK3MenuManagerFace
{
public:
    void ClearCustomData() override {}
    long IsItemTicked(long, uint32_t) override { return 0; }
    long IsItemDisabled(long, uint32_t) override { return 0; }
    long HandleMenuMessage(uint32_t, long, gCCmdTarget*) override { return 0; }
    long UpdateMenuBeforeDisplay(long, void*) override { return 0; }
    long DoPopupMenu(CQK3MenuInfo* info, gCCmdTarget* target) override
    {
        m_aPopups.push_back({info ? *info : CQK3MenuInfo(), target});
        return 0;
    }

    // The custom record of the last popup with the key, as the real
    // manager keeps it until the next popup.
    CQK3MenuCustomData* GetCustomData(uint32_t key) override
    {
        if (m_aPopups.empty())
            return nullptr;
        for (CQK3MenuCustomData& data : m_aPopups.back().m_Info.m_aCustomData)
            if (data.m_nKey == key)
                return &data;
        return nullptr;
    }

    struct SPopup
    {
        CQK3MenuInfo m_Info;
        gCCmdTarget* m_pTarget;
    };
    std::vector<SPopup> m_aPopups;

    // The menus disabled and enabled again, as counts.
    long DisableAllMenus() override
    {
        ++m_nDisabled;
        return 0;
    }
    long EnableAllMenus() override
    {
        ++m_nEnabled;
        return 0;
    }
    int m_nDisabled = 0;
    int m_nEnabled = 0;

    // The menu lists the test gives, by id (the test keeps them); null for
    // any other id.
    CTextList* MenuList(long menuID) override
    {
        const auto found = m_aLists.find(menuID);
        return found == m_aLists.end() ? nullptr : found->second;
    }
    std::map<long, CTextList*> m_aLists;
};
