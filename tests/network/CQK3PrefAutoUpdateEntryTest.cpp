/*
 * Checks that the update page reads its setting through the backbone and writes it back only after
 * a real change. The fixture links a stub handler in front of the backbone's forward target and
 * installs a maker for the page. A test then opens the pane, finds the page by its widget ID,
 * moves the toggle and closes with OK, after which the stub's list shows what was sent.
 */
#include <gtest/gtest.h>

#include "CQK3PrefAutoUpdateEntry.h"
#include "PreferencesTestSupport.h"

// The update page of the preferences: the toggle shows the update client's
// setting and OK sends it only when the user changed it.
namespace prefautoupdatetest
{
using namespace preferencestest;

// The update client's setting as the backbone answers it; sets are kept.
class CUpdateSetting : public gCCmdTarget
{
public:
    // The value argument carries the address of an int32_t: with a zero flag the setting is
    // written there, otherwise it is read from there. Other ids pass down the chain.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgAutoUpdateCheck)
            return m_pNext ? m_pNext->ProcessData(id, data, value, flag) : 0;
        auto* at = reinterpret_cast<int32_t*>(intptr_t(value));
        if (flag)
            m_aSets.push_back(*at);
        else
            *at = m_nValue;
        return 0;
    }
    gCCmdTarget* m_pNext = nullptr;
    int32_t m_nValue = 0;
    std::vector<int32_t> m_aSets;
};

class PrefAutoUpdateTest : public CPreferencesFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPreferencesFixture::SetUp());
        // The old target must be saved first; in the other order m_pNext would point at m_Setting
        // itself and a foreign id would recurse without end.
        m_Setting.m_pNext = backbone.m_pForward;
        backbone.m_pForward = &m_Setting;
        CQK3PreferencesPane::m_pfnUpdatePageMaker = [] () -> CQK3PreferenceEntry* {
            return new CQK3PrefAutoUpdateEntry;
        };
    }
    void TearDown() override
    {
        // The maker is a static member and would otherwise stay set for later tests.
        CQK3PreferencesPane::m_pfnUpdatePageMaker = nullptr;
        CPreferencesFixture::TearDown();
    }
    CUpdateSetting m_Setting;
};

TEST_F(PrefAutoUpdateTest, ToggleShowsTheSettingAndOkSendsOnlyAChange)
{
    // In the second row 7 shows as on, and leaving it on sends nothing, so a stored 7 is not
    // rewritten as 1.
    const struct
    {
        int32_t setting;
        float shown;
        float chosen;
        std::vector<int32_t> sent;
    } rows[] = {
        {0, 0.0f, 0.0f, {}},
        {7, 1.0f, 1.0f, {}},
        {0, 0.0f, 1.0f, {1}},
        {1, 1.0f, 0.0f, {0}},
    };
    for (const auto& row : rows)
    {
        m_Setting.m_nValue = row.setting;
        m_Setting.m_aSets.clear();
        CQK3PreferencesPane* pane = Open();
        auto* page = pane ? dynamic_cast<CQK3PrefAutoUpdateEntry*>(
                                pane->EntryForID(CQK3PrefAutoUpdateEntry::kWidgetID))
                          : nullptr;
        ASSERT_NE(page, nullptr);
        EXPECT_FLOAT_EQ(Value(page, CQK3PrefAutoUpdateEntry::kToggle), row.shown) << row.setting;
        SetValue(page, CQK3PrefAutoUpdateEntry::kToggle, row.chosen);
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        EXPECT_EQ(m_Setting.m_aSets, row.sent) << row.setting << " " << row.chosen;
    }
}

TEST_F(PrefAutoUpdateTest, ToggleSitsUnderTheNote)
{
    CQK3PreferencesPane* pane = Open();
    auto* page =
        pane ? dynamic_cast<CQK3PrefAutoUpdateEntry*>(pane->EntryForID(CQK3PrefAutoUpdateEntry::kWidgetID)) : nullptr;
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Contents(), nullptr);
    const CWidget* note = page->Contents()->FindByID(CQK3PrefAutoUpdateEntry::kLabel);
    const CWidget* toggle = page->Contents()->FindByID(CQK3PrefAutoUpdateEntry::kToggle);
    ASSERT_NE(note, nullptr);
    ASSERT_NE(toggle, nullptr);
    // A note whose bottom is 50 needs a toggle top of 40.
    EXPECT_EQ(long(toggle->ClientRect().top), long(note->ClientRect().bottom) - 10);
}
} // namespace prefautoupdatetest
