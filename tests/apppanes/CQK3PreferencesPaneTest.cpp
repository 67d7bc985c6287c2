#include <gtest/gtest.h>

#include <map>

#include "CQK3PersistencyManager.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CTxWidget.h"
#include "CText.h"
#include "PreferencesTestSupport.h"

// The preferences pane: the pages it lists, how expanding and collapsing
// restack and scroll the list, what OK, Cancel and Escape hand on, the
// restart notice, the page titles, and the reset of the preferences.
namespace preferencespanetest
{
using namespace preferencestest;

std::vector<std::string> g_aLog;

// A page of the table's resource with contents of a chosen height that
// logs what the pane asks of it.
class CTestPage : public CQK3PreferenceEntry
{
public:
    CTestPage(int32_t id, long height, bool restart) : CQK3PreferenceEntry(id), m_nHeight(height), m_fRestart(restart) {}
    long LocalSetup() override { return m_pContents->SetHeight(m_nHeight, 0); }
    long PrepareForShow() override
    {
        g_aLog.push_back("show " + std::to_string(m_nWidgetID));
        return 0;
    }
    long ApplyChanges() override
    {
        g_aLog.push_back("apply " + std::to_string(m_nWidgetID));
        if (m_fRestart)
            AskRestart();
        return 0;
    }
    long m_nHeight;
    bool m_fRestart;
};

std::map<int32_t, long> g_aHeights;
int32_t g_nRestartPage = -1;

class CTestPagesPane : public CQK3PreferencesPane
{
protected:
    std::unique_ptr<CQK3PreferenceEntry> NewPage(int32_t id) override
    {
        // Four pages show how the list stacks and scrolls.
        if (id == 150000 || id == 126030)
            return nullptr;
        const auto height = g_aHeights.find(id);
        return std::make_unique<CTestPage>(id, height == g_aHeights.end() ? 50 : height->second, id == g_nRestartPage);
    }
};

// The reset clears the store the test gives.
class CStorePane : public CQK3PreferencesPane
{
public:
    CQK3PersistencyManager* m_pStore = nullptr;

protected:
    CQK3PersistencyManager* Store() const override { return m_pStore; }
};

class PreferencesPaneTest : public CPreferencesFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPreferencesFixture::SetUp());
        g_aLog.clear();
        g_aHeights.clear();
        g_nRestartPage = -1;
    }
    // The test pages' pane, its view 300 pixels high.
    CTestPagesPane* OpenTestPages()
    {
        auto* pane = Open<CTestPagesPane>();
        if (pane && pane->View())
        {
            (void)pane->View()->SetHeight(kView, 0);
            (void)pane->PositionListContents(0, 0, 0);
        }
        return pane;
    }
    static long Top(CWidget* w) { return w ? long(w->ClientRect().top) : -9999; }
    static std::vector<long> FrameTops(CQK3PreferencesPane* pane)
    {
        std::vector<long> tops;
        for (long k = 0; k < pane->EntryCount(); ++k)
            tops.push_back(Top(pane->Entry(k)->Frame()));
        return tops;
    }
    static long ListY(CQK3PreferencesPane* pane) { return Top(pane->List()); }
    // A click on a page's header.
    static void ClickHeader(CQK3PreferencesPane* pane, long index)
    {
        CQK3PreferenceEntry* page = pane->Entry(index);
        ASSERT_NE(page, nullptr);
        (void)Click(page, CQK3PreferenceEntry::kHeaderID);
    }

    static constexpr long kView = 300;
    // A collapsed frame is its 26-pixel header; frames lie 1 pixel apart.
    static constexpr long kHeader = 26;
};

TEST_F(PreferencesPaneTest, ListsThePagesItCanBuildInTableOrderAllCollapsed)
{
    CQK3PreferencesPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    const std::vector<int32_t> expected = {124950, 150000, 124980, 124935, 126030, 126000};
    ASSERT_EQ(pane->EntryCount(), long(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k)
    {
        CQK3PreferenceEntry* page = pane->Entry(long(k));
        EXPECT_EQ(page->WidgetID(), expected[k]);
        EXPECT_EQ(page->Collapsed(), 1);
        EXPECT_EQ(page->Frame()->Height(), kHeader);
        EXPECT_EQ(Top(page->Frame()), long(k) * (kHeader + 1));
    }
    EXPECT_EQ(ListY(pane), 0);
    EXPECT_EQ(pane->List()->Height(), long(expected.size()) * (kHeader + 1));
    // The pane is as wide as the widest page and the scroll bar.
    EXPECT_EQ(pane->Contents()->Width(), 320 + 16);
}

TEST_F(PreferencesPaneTest, ExpandingScrollsAsThePageNeeds)
{
    struct SCase
    {
        const char* m_pWhat;
        int32_t m_nPage;     // expanded with a click on its header
        long m_nHeight;      // its contents
        long m_nListY;       // where the list ends up
    };
    const long step = kHeader + 1;
    const SCase cases[] = {
        // The last page, taller than the view: its bottom meets the view's.
        {"last page", 126000, 400, kView - (4 * step + 400 + 1)},
        // A middle page taller than the view: its header at the view's top.
        {"tall middle page", 124980, 400, -step},
        // A page that lies in the view already: nothing moves.
        {"page in view", 124950, 100, 0},
        // A page running past the view's bottom: its bottom meets it.
        {"page below", 124935, 250, kView - (2 * step + kHeader + 250 + 1)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        g_aHeights = {{c.m_nPage, c.m_nHeight}};
        CTestPagesPane* pane = OpenTestPages();
        ASSERT_NE(pane, nullptr);
        const long index = pane->IndexForItemID(c.m_nPage);
        ASSERT_GE(index, 0);
        ClickHeader(pane, index);
        EXPECT_EQ(pane->Entry(index)->Collapsed(), 0);
        EXPECT_EQ(pane->Entry(index)->Frame()->Height(), kHeader + c.m_nHeight + 1);
        EXPECT_EQ(ListY(pane), c.m_nListY);
        // The frames stack 1 pixel apart, and the list ends 1 pixel below
        // the last.
        long y = 0;
        for (long k = 0; k < pane->EntryCount(); ++k)
        {
            EXPECT_EQ(Top(pane->Entry(k)->Frame()), y) << k;
            y = long(pane->Entry(k)->Frame()->ClientRect().bottom) + 1;
        }
        EXPECT_EQ(pane->List()->Height(), y);
        // A second click collapses the page again.
        ClickHeader(pane, index);
        EXPECT_EQ(pane->Entry(index)->Collapsed(), 1);
        EXPECT_EQ(pane->Entry(index)->Frame()->Height(), kHeader);
    }
}

TEST_F(PreferencesPaneTest, CollapseAndExpandAllRestackFromTheTop)
{
    g_aHeights = {{124950, 120}, {124980, 90}, {124935, 200}, {126000, 300}};
    CTestPagesPane* pane = OpenTestPages();
    ASSERT_NE(pane, nullptr);
    ClickHeader(pane, 3);
    ASSERT_LT(ListY(pane), 0) << "the last page's bottom was scrolled into view";
    EXPECT_EQ(pane->HandlePopupSelection(CQK3PreferencesPane::kOptionsMenu, CQK3PreferencesPane::kExpandAllItem), 2);
    EXPECT_EQ(ListY(pane), 0);
    EXPECT_EQ(FrameTops(pane), (std::vector<long>{0, 148, 266, 494}));
    EXPECT_EQ(pane->List()->Height(), 494 + kHeader + 300 + 2);
    EXPECT_EQ(pane->HandlePopupSelection(CQK3PreferencesPane::kOptionsMenu, CQK3PreferencesPane::kCollapseAllItem), 2);
    EXPECT_EQ(ListY(pane), 0);
    EXPECT_EQ(FrameTops(pane), (std::vector<long>{0, 27, 54, 81}));
    for (long k = 0; k < pane->EntryCount(); ++k)
        EXPECT_EQ(pane->Entry(k)->Collapsed(), 1);
    // Another menu's choice is not the pane's.
    EXPECT_EQ(pane->HandlePopupSelection(124970, CQK3PreferencesPane::kExpandAllItem), 0);
    EXPECT_EQ(pane->Entry(0)->Collapsed(), 1);
}

TEST_F(PreferencesPaneTest, OkAppliesEveryPageInOrderAndCancelOrEscapeNone)
{
    struct SCase
    {
        long m_nClose;
        bool m_fApplied;
    };
    const SCase cases[] = {{CQK3ControlPane::kOKID, true}, {CQK3ControlPane::kCancelID, false}, {0, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nClose);
        g_aLog.clear();
        CTestPagesPane* pane = OpenTestPages();
        ASSERT_NE(pane, nullptr);
        const std::vector<std::string> shown = {"show 124950", "show 124980", "show 124935", "show 126000"};
        EXPECT_EQ(g_aLog, shown);
        g_aLog.clear();
        EXPECT_EQ(pane->CloseModalPane(c.m_nClose), 0);
        const std::vector<std::string> applied = {"apply 124950", "apply 124980", "apply 124935", "apply 126000"};
        EXPECT_EQ(g_aLog, c.m_fApplied ? applied : std::vector<std::string>());
        EXPECT_TRUE(CommandsOf(CQK3PreferencesPane::kCmdShowYesNo).empty()) << "no page asked for a restart";
    }
}

TEST_F(PreferencesPaneTest, TheRestartNoticeAnswersNobody)
{
    g_nRestartPage = 124980;
    CTestPagesPane* pane = OpenTestPages();
    ASSERT_NE(pane, nullptr);
    bool single = false;
    gCCmdTarget* replyTo = &target;
    gCString message;
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (command.m_nId != CQK3PreferencesPane::kCmdShowYesNo)
            return;
        const auto* setup = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(command.m_nValue));
        single = setup->m_fSingleButton != 0;
        replyTo = setup->m_pReplyTarget;
        message = setup->m_sMessage;
    };
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    const auto notices = CommandsOf(CQK3PreferencesPane::kCmdShowYesNo);
    ASSERT_EQ(notices.size(), 1u);
    // The pane goes once hidden: the notice's answer must reach no one.
    EXPECT_EQ(notices[0].m_pTarget, nullptr);
    EXPECT_EQ(replyTo, nullptr);
    EXPECT_TRUE(single);
    EXPECT_EQ(message, gCString(u"Some of the changes take effect the next time Pigmora starts."));

    // Cancel shows none even when a page would have asked.
    toolUI.m_aCommands.clear();
    CTestPagesPane* again = OpenTestPages();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CloseModalPane(CQK3ControlPane::kCancelID), 0);
    EXPECT_TRUE(CommandsOf(CQK3PreferencesPane::kCmdShowYesNo).empty());
}

TEST_F(PreferencesPaneTest, APageTitledWithTheEmptyMarkKeepsItsResourceTitle)
{
    auto title = [](CQK3PreferencesPane* pane, long id) -> gCString
    {
        CQK3PreferenceEntry* page = pane->EntryForID(id);
        auto* text = page ? dynamic_cast<CTxWidget*>(page->Frame()->FindByID(CQK3PreferenceEntry::kTitleID)) : nullptr;
        return text && text->Text() ? text->Text()->m_csText : gCString(u"?");
    };
    CQK3PreferencesPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(title(pane, 124980), gCString(u"Tablet and Mouse"));
    ASSERT_EQ(m_Strings.ChangeEntry(124980u, gCString(u"%%")), 0);
    CQK3PreferencesPane* marked = Open();
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(title(marked, 124980), gCString(u"Preferences"));
    EXPECT_EQ(title(marked, 124935), gCString(u"Cursor"));
}

TEST_F(PreferencesPaneTest, OnlyTheResetAnswerClearsThePreferencesFile)
{
    const fs::path folder = m_Home / "config" / "Pigmora";
    fs::create_directories(folder);
    const fs::path file = folder / "Pigmora4.prs";
    const std::string bytes("\xFF\x00\x30\x13\x00\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\x01", 16);
    std::ofstream(file, std::ios::binary) << bytes;
    auto read = [&]()
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    CQK3PersistencyManager store;
    ASSERT_EQ(store.SetupManager(), 0);
    ASSERT_TRUE(store.Enabled());

    CStorePane* pane = Open<CStorePane>();
    ASSERT_NE(pane, nullptr);
    pane->m_pStore = &store;
    EXPECT_EQ(pane->HandlePopupSelection(CQK3PreferencesPane::kOptionsMenu, CQK3PreferencesPane::kResetItem), 2);
    const auto asked = CommandsOf(CQK3PreferencesPane::kCmdShowYesNo);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].m_pTarget, static_cast<gCCmdTarget*>(pane));

    CQK3YesNoDialog other;
    other.m_nQuestionID = int32_t(CQK3PreferencesPane::kRestartNotice);
    CQK3YesNoDialog dialog;
    dialog.m_nQuestionID = int32_t(CQK3PreferencesPane::kResetQuestion);
    // The second button, and the first button of another question, leave
    // the file byte for byte.
    (void)pane->ProcessData(msgYesNoAnswer, &dialog, 2, 1);
    (void)pane->ProcessData(msgYesNoAnswer, &other, 1, 1);
    EXPECT_EQ(read(), bytes);
    EXPECT_TRUE(store.Enabled());
    // The first button deletes it and stops the store writing.
    (void)pane->ProcessData(msgYesNoAnswer, &dialog, 1, 1);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(store.Enabled());
    EXPECT_TRUE(fs::is_directory(folder)) << "only the file goes, never its folder";
}

TEST_F(PreferencesPaneTest, ClearingPreferencesNeverRemovesAFolder)
{
    // A folder standing where the preferences file belongs stays, with
    // what it holds.
    const fs::path where = m_Home / "config" / "Pigmora" / "Pigmora4.prs";
    fs::create_directories(where);
    std::ofstream(where / "keep.txt") << "mine";
    CQK3PersistencyManager store;
    (void)store.SetupManager();
    EXPECT_EQ(store.ClearPreferences(), 0);
    EXPECT_TRUE(fs::exists(where / "keep.txt"));
    EXPECT_FALSE(store.Enabled());
}
} // namespace preferencespanetest
