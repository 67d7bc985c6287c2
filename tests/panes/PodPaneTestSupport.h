#pragma once
// What the tests of the menu bar, the tool picker and the about box share:
// the pane fixture on the resources built beside the program (their widgets,
// pictures and English texts), a UI manager that knows the tool commands,
// and a backbone that answers what these panes ask of the current tool, the
// view's zoom and the history.
#include <string>
#include <vector>

#include "ToolCommandTable.h"
#include "PaneTestSupport.h"
#include "gCStringTable.h"

namespace podpanetest
{
// The backbone's side: the current tool, its size and whether it has one,
// the zoom, the history; every setting set is kept.
class CToolBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        auto* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgCurrentToolType:
            if (at && !flag)
                *static_cast<int32_t*>(at) = m_nTool;
            return 0;
        case msgToolHasSize:
            if (at && !flag)
                *static_cast<int32_t*>(at) = m_fHasSize;
            return 0;
        case msgToolSize:
            if (at && !flag)
                *static_cast<float*>(at) = m_rSize;
            return m_nSizeAnswer;
        case msgToolProperty:
            if (at && flag)
            {
                const auto* setting = static_cast<const uint32_t*>(at);
                m_aSet.push_back({setting[0], *reinterpret_cast<const float*>(setting + 1)});
                m_rSize = *reinterpret_cast<const float*>(setting + 1);
                return m_nRefuse;
            }
            return 0;
        case msgSetViewScale:
            if (at)
            {
                if (flag)
                {
                    m_rZoom = *static_cast<float*>(at);
                    m_aZooms.push_back(m_rZoom);
                }
                else
                    *static_cast<float*>(at) = m_rZoom;
            }
            return 0;
        case msgCanUndo:
        case msgCanRedo:
            if (at)
                *static_cast<int32_t*>(at) = id == msgCanUndo ? m_fCanUndo : m_fCanRedo;
            return 0;
        default:
            return 0;
        }
    }
    int32_t m_nTool = 4900;
    int32_t m_fHasSize = 1;
    float m_rSize = 0.3f;
    long m_nSizeAnswer = 0;
    long m_nRefuse = 0;
    float m_rZoom = 1.0f;
    int32_t m_fCanUndo = 1;
    int32_t m_fCanRedo = 1;
    std::vector<std::pair<uint32_t, float>> m_aSet;
    std::vector<float> m_aZooms;
};

// The interface's tool commands as the start-up interface knows them.
class CToolUIManager : public panetest::CPaneUIManager
{
public:
    long GetToolCommandFromToolID(long type) override { return toolcommands::CommandForToolType(type); }
    long InterfaceReady() const override { return m_fReady; }
    long m_fReady = 1;
};

class CBuiltPaneFixture : public panetest::CPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(panetest::CPaneFixture::SetUp());
        const std::string built = PIGMORA_BUILT_RESOURCES;
        const std::string grf = built + "/system.grf";
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(grf.data(), grf.size(), path));
        gCFRef ref(path);
        ASSERT_EQ(m_BuiltFile.Open(&ref, 1), 0);
        ASSERT_EQ(m_BuiltIndex.SetupIndex(&m_BuiltFile), 0);
        app.SetResources(&m_BuiltFile, &m_BuiltIndex);
        const std::string gsf = built + "/Languages/EN/Pigmora.gsf";
        gCString gsfPath;
        ASSERT_TRUE(CNativePath::ToString(gsf.data(), gsf.size(), gsfPath));
        gCFRef gsfRef(gsfPath);
        gCFile strings;
        ASSERT_EQ(strings.Open(&gsfRef, 1), 0);
        ASSERT_EQ(m_Strings.GetFromRes(&strings), 0);
        (void)strings.Close();
        app.SetStringTable(&m_Strings);
        backbone.m_pForward = &tools;
        app.m_pUIManager = &toolUI;
        toolUI.m_pMenuManager = &menus;
        m_Module2 = std::make_unique<CScopedUIModule>(&toolUI);
    }
    void TearDown() override
    {
        m_aOwned.clear();
        ui.DeleteRemovedPanels();
        toolUI.DeleteRemovedPanels();
        m_Module2.reset();
        app.m_pUIManager = &ui;
        app.SetStringTable(nullptr);
        panetest::CPaneFixture::TearDown();
        (void)m_BuiltFile.Close();
    }
    // The pane of the class set up into the parent (or its own window).
    template <class TPane> TPane* MakePane(bool ownWindow = false)
    {
        auto pane = std::make_unique<TPane>();
        const long r = pane->SetupRoot(&target, ownWindow ? nullptr : parent, 0);
        EXPECT_EQ(r, 0);
        if (r)
            return nullptr;
        TPane* made = pane.get();
        m_aOwned.push_back(std::move(pane));
        return made;
    }

    gCFile m_BuiltFile;
    gCResourceIndex m_BuiltIndex;
    CToolBackbone tools;
    CToolUIManager toolUI;
    std::unique_ptr<CScopedUIModule> m_Module2;
    gCStringTable m_Strings;
    std::vector<std::unique_ptr<CQK3Pane>> m_aOwned;
};
} // namespace podpanetest
