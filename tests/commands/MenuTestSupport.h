#pragma once
// What the menu tests share: the headless menus installed, a painting the
// backbone answers from (layers with their properties and group records,
// 32-bit values, the recent files, the last filter), the menu manager of
// the command tests' UI manager, and lists the tests put in the
// application's list pool, where the menu manager finds them by id or name.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BackbonePayload.h"
#include "CHeadlessMenuService.h"
#include "CLayerGroupProperties.h"
#include "CQK3MenuManager.h"
#include "CResourcePool.h"
#include "CTextList.h"
#include "CommandIds.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"
#include "SLayerProp.h"

class CToolBase;

namespace menutest
{
using commandtest::At;
using commandtest::Text;

// The painting as the backbone answers the menus' questions. Every request
// it answers is a get; a set is recorded and, for the recent files, acted
// on.
class CScriptedPainting : public gCCmdTarget
{
public:
    struct SLayer
    {
        int32_t m_nType = 0;
        int32_t m_nParent = -1;
        std::map<uint32_t, int64_t> m_aProperties;
    };

    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        if (flag)
            m_aSets.push_back(id);
        void* at = At<void>(value);
        if (!at)
            return 0;
        switch (id)
        {
        case msgSetActiveLayer:
            if (!flag)
                *static_cast<long*>(at) = m_nCurrent;
            return 0;
        case 0xFF001002: // layer count
            *static_cast<long*>(at) = long(m_aLayers.size());
            return 0;
        case 0xFF00100B: // the group record: a layer that is not there fails
        {
            auto* record = static_cast<CLayerGroupProperties*>(at);
            const int32_t index = record->m_nLayerIndex;
            if (index < 0 || size_t(index) >= m_aLayers.size())
                return 6;
            record->m_nLayerType = m_aLayers[size_t(index)].m_nType;
            record->m_nGroupParentIndex = m_aLayers[size_t(index)].m_nParent;
            return 0;
        }
        case msgRecentFileCount:
            *static_cast<int32_t*>(at) = int32_t(m_aRecent.size());
            return 0;
        case msgRecentFile:
        {
            auto* entry = static_cast<BackbonePayload::SRecentFile*>(at);
            if (entry->m_nIndex >= 0 && size_t(entry->m_nIndex) < m_aRecent.size())
                entry->m_csText = m_aRecent[size_t(entry->m_nIndex)];
            return 0;
        }
        case msgRemoveRecentFile:
            for (size_t k = 0; k < m_aRecent.size(); ++k)
                if (m_aRecent[k] == *static_cast<gCString*>(at))
                    m_aRecent.erase(m_aRecent.begin() + long(k));
            return 0;
        case msgCurrentTool:
            *static_cast<CToolBase**>(at) = m_pTool;
            return 0;
        case 0xFF001023: // something to paste: a 32-bit value
            *static_cast<int32_t*>(at) = m_aValues.count(id) ? m_aValues[id] : 0;
            return 0;
        case msgApplyFilter:
            if (!flag)
                static_cast<BackbonePayload::CPluginFilterStartInfo*>(at)->m_nFilterID = m_nLastFilter;
            return 0;
        default:
            break;
        }
        if (auto it = m_aValues.find(id); it != m_aValues.end())
        {
            *static_cast<int32_t*>(at) = it->second;
            return 0;
        }
        if (id >= 0xFF00100F && id <= 0xFF001035)
        {
            auto* property = static_cast<SLayerProp*>(at);
            m_aLayersAsked.push_back(property->m_nLayer);
            if (property->m_nLayer >= 0 && size_t(property->m_nLayer) < m_aLayers.size())
            {
                const SLayer& layer = m_aLayers[size_t(property->m_nLayer)];
                if (auto it = layer.m_aProperties.find(id); it != layer.m_aProperties.end())
                    property->m_nValue = it->second;
            }
        }
        return 0;
    }

    // A layer property as the layer manager answers a flag: 1.0 as a real.
    static int64_t On()
    {
        float one = 1.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &one, sizeof bits);
        return int64_t(bits);
    }

    std::vector<SLayer> m_aLayers;
    long m_nCurrent = -1;
    // Requests answered with a 32-bit value at the address.
    std::map<uint32_t, int32_t> m_aValues;
    std::vector<gCString> m_aRecent;
    int32_t m_nLastFilter = -1;
    // The current tool, none unless the test sets one.
    CToolBase* m_pTool = nullptr;
    // The ids of the requests that set, and the layers properties were
    // asked of, in order.
    std::vector<uint32_t> m_aSets;
    std::vector<int32_t> m_aLayersAsked;
};

// The headless menus, installed for the holder's life.
class CInstalledMenus
{
public:
    CInstalledMenus() : m_pPrevious(CMenuService::Install(&m_Service)) {}
    ~CInstalledMenus() { (void)CMenuService::Install(m_pPrevious); }
    CInstalledMenus(const CInstalledMenus&) = delete;
    CInstalledMenus& operator=(const CInstalledMenus&) = delete;

    CHeadlessMenuService m_Service;

private:
    CMenuService* m_pPrevious;
};

class CMenuTest : public commandtest::CCommandTest
{
protected:
    CMenuTest() : m_Manager(&m_UI)
    {
        m_Backbone.m_pForward = &m_Painting;
        m_UI.m_pMenuManager = &m_Manager;
    }

    // A list of (text, id) entries in the application's list pool, found by
    // the menu manager under its id and name.
    CTextList* AddList(int32_t id, const std::string& name, const std::vector<std::pair<std::string, uint32_t>>& entries)
    {
        auto* list = new CTextList;
        list->SetResourceID(id);
        list->SetName(Text(name));
        for (const auto& [text, item] : entries)
            EXPECT_EQ(list->Add(Text(text), int32_t(item)), 0);
        EXPECT_EQ(m_App.GetPool(eResourcePoolLists)->Add(list), 0);
        return list;
    }

    using SMenu = CHeadlessMenuService::SMenu;
    static SMenu* AsMenu(void* menu) { return static_cast<SMenu*>(menu); }
    // The item of the tag in the menu; null when none.
    static CHeadlessMenuService::SItem* ItemOf(void* menu, uint32_t tag)
    {
        for (CHeadlessMenuService::SItem& item : AsMenu(menu)->m_aItems)
            if (!item.m_fSeparator && item.m_nTag == tag)
                return &item;
        return nullptr;
    }

    // Declared before the manager, which releases its popup into them.
    CInstalledMenus m_Installed;
    CHeadlessMenuService& m_Menus = m_Installed.m_Service;
    CScopedUIModule m_UIModule{&m_UI};
    CScriptedPainting m_Painting;
    CQK3MenuManager m_Manager;
};

// Command ids the tests use.
inline constexpr uint32_t kSeparatorID = 0xB2D05E19;
} // namespace menutest
