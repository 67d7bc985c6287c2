/*
 * Checks how stored settings and the size of the screen shape the start. CStoreApp hands its maps
 * to a UI manager that answers from them as a settings store, and its backbone copies out the
 * values the start sends. A test sets the screens, fills the maps and runs MacMain, then compares
 * what reached the backbone or the application. The window's geometry is tested without a start,
 * by calling the planning method directly.
 */
#include <gtest/gtest.h>

#include "CHeadlessScreenService.h"
#include "CScopedService.h"
#include "CScreenService.h"
#include "CVTLAppTestSupport.h"
#include "MessageIds.h"

using namespace appcoretest;

namespace
{
// A UI manager whose settings store holds what the test gives it.
class CStoreUI : public CRecordingUI
{
public:
    long HasSettingsStore() override { return 1; }
    long PersistedLong(uint32_t id, long fallback, bool* found) override
    {
        const auto it = m_aLongs.find(id);
        // The caller may pass null when it does not care whether the entry exists.
        if (found)
            *found = it != m_aLongs.end();
        return it != m_aLongs.end() ? it->second : fallback;
    }
    float PersistedReal(uint32_t id, float fallback, bool* found) override
    {
        const auto it = m_aReals.find(id);
        if (found)
            *found = it != m_aReals.end();
        return it != m_aReals.end() ? it->second : fallback;
    }
    gCString PersistedString(uint32_t id) override
    {
        const auto it = m_aStrings.find(id);
        // A missing entry and a stored empty text look the same to the caller, as there is no
        // found flag here.
        return it != m_aStrings.end() ? gCString(it->second.c_str()) : gCString();
    }
    std::map<uint32_t, long> m_aLongs;
    std::map<uint32_t, float> m_aReals;
    std::map<uint32_t, std::u16string> m_aStrings;
};

// Keeps the values of the start settings the backbone is sent.
class CSettingsBackbone : public CRecordingBackbone
{
public:
    // For these messages the value carries the address of the data, so the contents are copied out
    // during the call. A value of 0 means there is nothing to read and is skipped. The request
    // still goes on to the base, which keeps the general record.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGenerationLimit && value)
            m_aLimits.push_back(*reinterpret_cast<const uint32_t*>(value));
        if (id == msgScratchFolder && value)
            m_aFolders.push_back(Utf8(reinterpret_cast<const gCFolderRef*>(value)->Reference()));
        if (id == msgCreateProject && value)
        {
            const auto* project = reinterpret_cast<const CProjectInfo*>(value);
            m_aPaintings.push_back({project->m_nWidth, project->m_nHeight});
            m_aNames.push_back(Utf8(project->m_csName));
        }
        return CRecordingBackbone::ProcessData(id, data, value, flag);
    }
    std::vector<uint32_t> m_aLimits;
    std::vector<std::string> m_aFolders;
    std::vector<gCPoint> m_aPaintings;
    std::vector<std::string> m_aNames;
};

class CStoreApp : public CTestApp
{
public:
    std::map<uint32_t, long> m_aLongs;
    std::map<uint32_t, float> m_aReals;
    std::map<uint32_t, std::u16string> m_aStrings;
    // Valid because NewBackbone below makes this type, and null before a start.
    CSettingsBackbone* Settings() const { return static_cast<CSettingsBackbone*>(Backbone()); }

protected:
    // Copies the maps at this moment, so entries added to the application after MacMain begins its
    // work have no effect on the manager. Unlike the base's makers, the two here write no log
    // entry and ignore the switches for failing steps.
    CStartupUIManager* NewUIManager() override
    {
        auto* ui = new CStoreUI;
        ui->m_aLongs = m_aLongs;
        ui->m_aReals = m_aReals;
        ui->m_aStrings = m_aStrings;
        return ui;
    }
    CVTLBackbone* NewBackbone() override { return new CSettingsBackbone; }
};

class CVTLAppWindowTest : public CVTLAppTest
{
protected:
    CHeadlessScreenService m_Screens;
    // Declared after the screens it points to, so it is taken down before them.
    CScopedService<CScreenService> m_InstallScreens{&m_Screens};
};
} // namespace

TEST_F(CVTLAppWindowTest, TheWindowsGeometryComesFromTheSettingsFittedToItsScreen)
{
    using SSettings = CVTLApp::SWindowSettings;
    // The saved settings count only when store is true. The remembered size is checked apart from
    // the window's, because fitting the window to the screen does not change it.
    struct SCase
    {
        const char* name;
        gCRect screen;
        bool store;
        SSettings saved;
        gCRect window;
        bool usePosition;
        gCPoint remembered;
        gCPoint painting;
    };
    // A first start takes nine tenths of the screen, at most 1280 x 1024: 1280 x 800 gives 1152 x
    // 720. A saved width below 100 is treated as no saved size. 12000 x 200 is brought to 10000 x
    // 300 but remembered as saved. A window 1000 wide at 1670 would end at 2670, so it moves left
    // to 920 and ends at 1920. In full screen the painting is measured by the screen, not by the
    // window.
    const SCase cases[] = {
        {"first start, large screen", {0, 0, 1920, 1200}, false, {}, {0, 0, 1280, 1024}, false, {1280, 1024}, {1280, 1024}},
        {"first start, small screen", {0, 0, 1280, 800}, false, {}, {0, 0, 1152, 720}, false, {1152, 720}, {1152, 720}},
        {"a saved width below 100", {0, 0, 1280, 800}, true, {{50, 2000}, 0, {-1, -1}, false},
         {0, 0, 1152, 720}, false, {1152, 720}, {1152, 720}},
        {"the limits", {0, 0, 20000, 20000}, true, {{12000, 200}, 0, {-1, -1}, false},
         {0, 0, 10000, 300}, false, {12000, 200}, {1280, 300}},
        {"the right quarter off the screen", {0, 0, 1920, 1200}, true, {{1000, 800}, 0, {1670, 100}, true},
         {920, 100, 1920, 900}, true, {1000, 800}, {1000, 800}},
        {"full screen", {0, 0, 1920, 1200}, true, {{800, 600}, 1, {-1, -1}, false},
         {0, 0, 800, 600}, false, {800, 600}, {1280, 1024}},
        {"full screen, small screen", {0, 0, 1024, 600}, true, {{800, 500}, 1, {10, 10}, true},
         {10, 10, 810, 510}, true, {800, 500}, {1024, 600}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Screens.m_aScreens = {c.screen};
        // Null tells the planner that there is no settings store, as on a first start.
        const CVTLApp::SWindowPlan plan = CVTLApp::PlanAppWindow(c.store ? &c.saved : nullptr);
        EXPECT_EQ(plan.m_rcWindow, c.window);
        EXPECT_EQ(plan.m_fUsePosition, c.usePosition);
        EXPECT_EQ(plan.m_ptRememberedSize, c.remembered);
        EXPECT_EQ(plan.m_ptPainting, c.painting);
        long flags = CWindowBase::kResizable | (c.saved.m_fFullScreen && c.store ? CWindowBase::kFullScreen : 0);
        // Without a position to use, the window is centred in both directions.
        if (!c.usePosition)
            flags |= CWindowBase::kCentreH | CWindowBase::kCentreV;
        EXPECT_EQ(plan.m_nFlags, flags);
    }
}

TEST_F(CVTLAppWindowTest, TheStartSettingsReachTheBackboneOnlyWhenStoredAndTheGenerationCountIsLimited)
{
    m_Screens.m_aScreens = {gCRect(0, 0, 1440, 900)};
    struct SCase
    {
        std::map<uint32_t, long> longs;
        std::map<uint32_t, std::u16string> strings;
        std::vector<uint32_t> limits;
        std::vector<std::string> folders;
    };
    // The stored count of 40 is cut to 26, while 3 passes unchanged. The folder reaches the
    // backbone with a slash added at its end. An empty folder text sends no message, and neither
    // does a missing entry.
    const SCase cases[] = {
        {{{0xFF004202, 40}}, {{0xFF004201, u"/tmp/pigmora-scratch"}}, {26}, {"/tmp/pigmora-scratch/"}},
        {{{0xFF004202, 3}}, {}, {3}, {}},
        {{}, {{0xFF004201, u""}}, {}, {}},
    };
    for (const SCase& c : cases)
    {
        CStoreApp app;
        app.m_aLongs = c.longs;
        app.m_aStrings = c.strings;
        ASSERT_EQ(app.MacMain(List({})), 0);
        EXPECT_EQ(app.Settings()->m_aLimits, c.limits);
        EXPECT_EQ(app.Settings()->m_aFolders, c.folders);
        // The first painting: the window's size within 1280 x 1024, named by
        // string 3000000530.
        ASSERT_EQ(app.Settings()->m_aPaintings.size(), 1u);
        // The window takes nine tenths of 1440 x 900, which is 1296 x 810. The painting's width is
        // then cut to 1280, and its height fits as it is.
        EXPECT_EQ(app.Settings()->m_aPaintings[0], gCPoint(1280, 810));
        EXPECT_EQ(app.Settings()->m_aNames[0], Utf8(app.GetStringTable()->GetString(3000000530, 0)));
        EXPECT_EQ(app.UI()->WindowSize(), gCRPoint(1296, 810));
    }
}

TEST_F(CVTLAppWindowTest, TheStoredMultithreadingChoiceIsTakenAtTheStart)
{
    m_Screens.m_aScreens = {gCRect(0, 0, 1440, 900)};
    // The flag is static and outlasts the applications, so its value is put back at the end for
    // the tests that follow.
    const long before = CAppBase::m_fMultiThreadEnabled;
    struct SCase
    {
        std::map<uint32_t, long> longs;
        long start, after;
    };
    // The first two cases begin with the opposite of the stored choice, so the start has to change
    // the flag to pass. With nothing stored it stays as it was.
    for (const SCase& c : {SCase{{{0xFF004200, 0}}, 1, 0}, SCase{{{0xFF004200, 1}}, 0, 1}, SCase{{}, 0, 0}})
    {
        CAppBase::m_fMultiThreadEnabled = c.start;
        CStoreApp app;
        app.m_aLongs = c.longs;
        ASSERT_EQ(app.MacMain(List({})), 0);
        EXPECT_EQ(CAppBase::m_fMultiThreadEnabled.load(), c.after);
    }
    CAppBase::m_fMultiThreadEnabled = before;
}

// The export quality chosen on the advanced page lasts beyond the run; a
// stored value outside 0..1 was not written by us and leaves the default.
TEST_F(CVTLAppWindowTest, TheStoredExportQualityIsTakenAtTheStart)
{
    m_Screens.m_aScreens = {gCRect(0, 0, 1440, 900)};
    struct SCase
    {
        std::map<uint32_t, float> reals;
        float after;
    };
    // Both ends, 0 and 1, count as valid. 1.5 and -0.1 are refused outright and not clamped, so
    // they give 0.85, the same as no entry at all.
    for (const SCase& c : {SCase{{{0xFF003F95, 0.6f}}, 0.6f}, SCase{{{0xFF003F95, 0.0f}}, 0.0f},
                           SCase{{{0xFF003F95, 1.0f}}, 1.0f}, SCase{{{0xFF003F95, 1.5f}}, 0.85f},
                           SCase{{{0xFF003F95, -0.1f}}, 0.85f}, SCase{{}, 0.85f}})
    {
        CStoreApp app;
        app.m_aReals = c.reals;
        ASSERT_EQ(app.MacMain(List({})), 0);
        // On failure the message shows the stored value, with -1 standing for the case that stores
        // none.
        EXPECT_EQ(app.m_rExportQuality, c.after) << (c.reals.empty() ? -1.0f : c.reals.begin()->second);
    }
}
