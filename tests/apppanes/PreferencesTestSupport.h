#pragma once
// What the preferences pane's tests share: the pane built from the
// resources built beside the program, with the settings the pages read
// answered by a backbone of the test's, the data and settings folders in a
// folder of the test's own, and the pane handed to the UI manager once
// hidden, as the program's is.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CPixel.h"
#include "CQK3PreferencesPane.h"
#include "CQK4Slider.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"

namespace preferencestest
{
namespace fs = std::filesystem;

inline int64_t Address(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

// The backbone's side of the settings: the canvas's wheel flag (a long, as
// the canvas keeps it), the colour behind the canvas and the painting
// colour; every set is kept.
class CSettingsBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        void* at = reinterpret_cast<void*>(intptr_t(value));
        if (!at)
            return 0;
        switch (id)
        {
        case msgWheelZoomNeedsControl:
            if (flag)
                m_aWheelSets.push_back(*static_cast<long*>(at));
            else
                *static_cast<long*>(at) = m_fWheel;
            return 0;
        case msgBackdropColour:
            if (flag)
                m_aBackdropSets.push_back(static_cast<CPixel*>(at)->Value());
            else
                *static_cast<CPixel*>(at) = CPixel(m_nBackdrop);
            return 0;
        case msgMainColourPixel:
            if (!flag)
                *static_cast<CPixel*>(at) = CPixel(m_nPaint);
            return m_nPaintAnswer;
        default:
            return 0;
        }
    }
    long m_fWheel = 1;
    uint32_t m_nBackdrop = 0xFF535353u;
    uint32_t m_nPaint = 0x80102030u;
    long m_nPaintAnswer = 0;
    std::vector<long> m_aWheelSets;
    std::vector<uint32_t> m_aBackdropSets;
};

class CPreferencesFixture : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        backbone.m_pForward = &m_Settings;
        m_Home = fs::temp_directory_path() / ("pigmora-prefs-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Home);
        fs::create_directories(m_Home / "data");
        fs::create_directories(m_Home / "config");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        {
            const char* before = std::getenv(name);
            m_aBefore.push_back({name, before ? before : "", before != nullptr});
        }
        setenv("XDG_DATA_HOME", (m_Home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_Home / "config").c_str(), 1);
    }
    void TearDown() override
    {
        for (CQK3PaneFace* pane : m_aMade)
            (void)toolUI.RemovePanel(pane);
        toolUI.DeleteRemovedPanels();
        m_aMade.clear();
        for (const SEnv& e : m_aBefore)
            if (e.m_fHad)
                setenv(e.m_sName.c_str(), e.m_sValue.c_str(), 1);
            else
                unsetenv(e.m_sName.c_str());
        std::error_code error;
        fs::remove_all(m_Home, error);
        podpanetest::CBuiltPaneFixture::TearDown();
    }
    // The pane of the class, set up and shown as the program shows it.
    template <class TPane = CQK3PreferencesPane> TPane* Open()
    {
        auto* pane = new TPane;
        m_aMade.push_back(pane);
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        return pane;
    }
    // A control's value as the page reads it, and set as the page sets it.
    static float Value(CQK3PreferenceEntry* page, long id)
    {
        float value = -1.0f;
        CQK2Control* control = page ? page->GetControl(id) : nullptr;
        EXPECT_NE(control, nullptr) << id;
        if (control)
            (void)control->ProcessData(msgControlValue, page, Address(&value), 0);
        return value;
    }
    static void SetValue(CQK3PreferenceEntry* page, long id, float value)
    {
        CQK2Control* control = page ? page->GetControl(id) : nullptr;
        ASSERT_NE(control, nullptr) << id;
        (void)control->ProcessData(msgControlValue, page, Address(&value), 1);
    }
    // A click on the page's control, as the control reports it.
    static long Click(CQK3PreferenceEntry* page, long id)
    {
        CQK2Control* control = page ? page->GetControl(id) : nullptr;
        EXPECT_NE(control, nullptr) << id;
        return control ? page->ProcessData(msgControlClicked, control, 0, 1) : -1;
    }
    // The commands run since the mark, by id.
    std::vector<CFakeUIManager::CCommand> CommandsOf(long id) const
    {
        std::vector<CFakeUIManager::CCommand> found;
        for (const auto& c : toolUI.m_aCommands)
            if (c.m_nId == id)
                found.push_back(c);
        return found;
    }

    struct SEnv
    {
        std::string m_sName, m_sValue;
        bool m_fHad;
    };
    CSettingsBackbone m_Settings;
    fs::path m_Home;
    std::vector<SEnv> m_aBefore;
    std::vector<CQK3PaneFace*> m_aMade;
};
} // namespace preferencestest
