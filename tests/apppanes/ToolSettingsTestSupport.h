#pragma once
// What the tool settings pane's tests share: a backbone standing for the
// current tool (its property list, given by the test or by a real tool, its
// setting values and what is set), text lists of a chosen length put into
// the application's list pool, and the pane built from the resources built
// beside the program and shown.
#include <map>
#include <memory>
#include <vector>

#include "CCoWidget.h"
#include "CQK2Control.h"
#include "CQK3ToolSettingsPane.h"
#include "CShadowSettings.h"
#include "CTextList.h"
#include "CTextureFillManager.h"
#include "CToolBase.h"
#include "CToolProperty.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"

namespace toolsettingstest
{
inline int64_t Address(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

// Settings the tests offer.
constexpr uint32_t kA = 0xB2D05E34;
constexpr uint32_t kB = 0xB2D05E35;
constexpr uint32_t kC = 0xB2D05E36;
constexpr uint32_t kD = 0xB2D05E37;

struct SProperty
{
    uint32_t m_nID;
    int32_t m_nKind;
    int32_t m_nTextList = 0;
    int32_t m_nImageList = -1;
};

// The backbone's side of the current tool. The property list is the test's
// records, or the real tool's when one is given; values come from the
// test's table (settings it does not name are not answered) or the real
// tool; every set is kept in order, with the shadow records set.
class CSettingsBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        auto* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgToolPropertyList:
        {
            auto* list = static_cast<gCArray<CToolProperty*>*>(at);
            if (!list || flag)
                return 6;
            if (m_pTool)
                return m_pTool->GetPropertyList(list);
            for (const SProperty& p : m_aProperties)
                (void)list->Add(new CToolProperty(p.m_nID, p.m_nKind, 0, p.m_nTextList, p.m_nImageList));
            return 0;
        }
        case msgToolProperty:
        {
            auto* record = static_cast<CToolBase::SPropertyValue*>(at);
            if (!record)
                return 6;
            if (flag)
            {
                m_aSet.push_back({record->m_nSettingID, record->m_rValue});
                // The real tool takes it as the backbone would hand it on,
                // announcing what it announces.
                if (m_pTool && !m_nSetAnswer)
                    return m_pTool->ProcessData(id, nullptr, value, 1);
                return m_nSetAnswer;
            }
            if (m_pTool)
            {
                record->m_rValue = m_pTool->GetToolProperty(record->m_nSettingID);
                return 0;
            }
            const auto found = m_aValues.find(record->m_nSettingID);
            if (found == m_aValues.end())
                return 6;
            record->m_rValue = found->second;
            return 0;
        }
        case msgCurrentToolType:
            if (at && !flag)
                *static_cast<int32_t*>(at) = m_pTool ? int32_t(m_pTool->Type()) : m_nType;
            return 0;
        case msgCurrentTool:
            if (at && !flag)
                *static_cast<CToolBase**>(at) = m_pTool;
            return 0;
        case msgFillTexture:
            if (at && !flag)
                *static_cast<CTextureFillManager::CTexture**>(at) = m_pTexture;
            return 0;
        case msgShadowSettings:
            if (at && flag)
                m_aShadows.push_back(*static_cast<const CShadowSettings*>(at));
            return 0;
        default:
            return 0;
        }
    }
    std::vector<SProperty> m_aProperties;
    std::map<uint32_t, float> m_aValues;
    CToolBase* m_pTool = nullptr;
    int32_t m_nType = 4900;
    long m_nSetAnswer = 0;
    std::vector<std::pair<uint32_t, float>> m_aSet;
    std::vector<CShadowSettings> m_aShadows;
    CTextureFillManager::CTexture* m_pTexture = nullptr;
};

class CToolSettingsFixture : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        backbone.m_pForward = &m_Tool;
    }
    // A shared text list of the id with `count` entries.
    void AddList(int32_t id, long count)
    {
        auto* list = new CTextList(0);
        list->SetResourceID(id);
        for (long k = 0; k < count; ++k)
        {
            gCString text(u"Choice ");
            text += long(k + 1);
            (void)list->Add(text, int32_t(k));
        }
        CResourcePool* pool = app.GetPool(eResourcePoolLists);
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(pool->Add(list), 0);
    }
    // The pane, shown so that its controls are built.
    CQK3ToolSettingsPane* Open()
    {
        CQK3ToolSettingsPane* pane = MakePane<CQK3ToolSettingsPane>();
        if (pane)
        {
            EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        }
        return pane;
    }
    // The shaded strips in the content, in the order they were added (each
    // goes in front of those before it).
    static std::vector<CWidget*> Strips(CQK3ToolSettingsPane* pane)
    {
        std::vector<CWidget*> strips;
        CWidget* content = pane->Contents();
        for (long k = content ? content->ChildCount() - 1 : -1; k >= 0; --k)
            if (CWidget* child = content->Child(k); child->GetName() == gCString(u"QK3P_Shaded"))
                strips.push_back(child);
        return strips;
    }
    static long Top(CWidget* widget) { return widget ? long(widget->ClientRect().top) : -1000; }

    CSettingsBackbone m_Tool;
};
} // namespace toolsettingstest
