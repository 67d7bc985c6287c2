/*
 * Checks the filter folders page of the preferences pane against a fake host that answers folder
 * messages from a list and logs each change asked of it. The fixture hooks the host into the
 * backbone before a page is opened, since the page loads its folders on opening. Adding goes
 * through a queued dialog answer and removing through a row's button, and both stay within the
 * page until the pane is closed. OK then sends a changed list as one clear followed by the folders
 * in order, while Cancel sends nothing.
 */
#include <gtest/gtest.h>

#include "CHeadlessAlertService.h"
#include "CHeadlessDialogService.h"
#include "CNativePath.h"
#include "CQK3PrefFiltersEntry.h"
#include "PreferencesTestSupport.h"

// The filter folders page against a plug-in host of the test's: what it
// lists, what it refuses and what OK hands back.
namespace preffilterstest
{
using namespace preferencestest;
using Page = CQK3PrefFiltersEntry;

// The plug-in host's side of the backbone: its folder list, and every
// change asked of it in order ("clear", or the added folder's path).
class CFolderHost : public CSettingsBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // Most of these messages pass the address of an object to fill in or read. The remove
        // message passes -1 instead, so the pointer is not used there.
        void* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        // Unreadable folders are counted too, so the page has to step over a failing index and go
        // on: three folders with index 1 unreadable leave two in the list.
        case Page::kMsgFolderCount:
            *static_cast<int32_t*>(at) = int32_t(m_aFolders.size());
            return 0;
        case Page::kMsgFolderAt:
        {
            auto* record = static_cast<Page::SFolderRecord*>(at);
            // The test for a negative index comes before the cast, which would turn it into a huge
            // unsigned number.
            if (record->m_nIndex < 0 || size_t(record->m_nIndex) >= m_aFolders.size() ||
                m_aUnreadable.count(record->m_nIndex))
                return 6;
            (void)record->m_Folder.SetFolderReference(m_aFolders[size_t(record->m_nIndex)]);
            return 0;
        }
        case Page::kMsgRemoveFolders:
            // The host drops its whole list here, so folders that the user kept have to be sent
            // again as well.
            EXPECT_EQ(value, -1);
            m_aFolders.clear();
            m_aChanges.push_back("clear");
            return 0;
        case Page::kMsgAddFolder:
        {
            const gCString path = static_cast<gCFolderRef*>(at)->Reference();
            // Stored as received, with no check for duplicates, so a repeated add would show up in
            // the log.
            m_aFolders.push_back(path);
            m_aChanges.push_back(CNativePath::FromString(path));
            return 0;
        }
        default:
            return CSettingsBackbone::ProcessData(id, data, value, flag);
        }
    }
    std::vector<gCString> m_aFolders;
    // Indexes that are answered with 6 although the count includes them.
    std::set<int32_t> m_aUnreadable;
    std::vector<std::string> m_aChanges;
};

class PrefFiltersTest : public CPreferencesFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPreferencesFixture::SetUp());
        // Hooked in before a test opens the pane, which is when the page asks for its folders.
        backbone.m_pForward = &m_Host;
        // "Filters" and "filters" have to be two folders. On a file system that ignores letter
        // case the second would not be created, and the letter case test would not hold.
        for (const char* name : {"Filters", "filters", "Other", "a"})
            fs::create_directories(m_Home / name);
        // A path that exists but is not a folder, for the dialog failure test.
        std::ofstream(m_Home / "plain-file") << "x";
    }
    gCString P(const std::string& name) const
    {
        gCString text;
        // The name is joined on as text and not resolved, so P("a/../Filters") keeps its detour.
        // The trailing slash marks the path as a folder.
        const std::string path = (m_Home / name).string() + "/";
        EXPECT_TRUE(CNativePath::ToString(path.data(), path.size(), text));
        return text;
    }
    // Goes through the same conversion back to native text as the paths read from the page, so the
    // two can be compared as strings.
    std::string S(const std::string& name) const { return CNativePath::FromString(P(name)); }
    Page* OpenPage()
    {
        CQK3PreferencesPane* pane = Open();
        // Kept for the test, which edits through the page but closes through the pane. Each call
        // replaces the pointer.
        m_pPane = pane;
        auto* page = pane ? dynamic_cast<Page*>(pane->EntryForID(Page::kWidgetID)) : nullptr;
        EXPECT_NE(page, nullptr);
        return page;
    }
    std::vector<std::string> Listed(const Page* page) const
    {
        std::vector<std::string> paths;
        for (long k = 0; k < page->FolderCount(); ++k)
            paths.push_back(CNativePath::FromString(page->FolderAt(k)));
        return paths;
    }
    // The rows' paths from the top of the list down.
    static std::vector<std::string> Rows(const Page* page)
    {
        // The child order does not follow the screen, so the rows are sorted by their top edge. A
        // row without a text widget yields an empty path, which makes a comparison with Listed
        // fail.
        std::vector<std::pair<long, std::string>> rows;
        for (long k = 0; k < page->m_pList->ChildCount(); ++k)
        {
            CWidget* row = page->m_pList->Child(k);
            auto* text = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(Page::kRowText)));
            rows.push_back({long(row->ClientRect().top), text ? CNativePath::FromString(text->String()) : ""});
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> paths;
        for (const auto& r : rows)
            paths.push_back(r.second);
        return paths;
    }
    long AddThroughDialog(Page* page, const std::vector<gCString>& answer)
    {
        // Queued ahead of the click, because the dialog is answered while the click is being
        // handled.
        m_Dialogs.QueueFiles(answer);
        return Click(page, Page::kAddButton);
    }
    // The remove button of the row showing the path.
    CQK2Control* RemoveButtonOf(Page* page, const std::string& path)
    {
        // Finds the row by its text, then takes the button from the row's user object 0. The
        // result is null if no row shows the path, so callers check it before clicking.
        for (long k = 0; k < page->m_pList->ChildCount(); ++k)
        {
            CWidget* row = page->m_pList->Child(k);
            auto* text = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(Page::kRowText)));
            if (text && CNativePath::FromString(text->String()) == path)
                return dynamic_cast<CQK2Control*>(row->GetUserObject(0));
        }
        return nullptr;
    }
    std::string LastAlert() const
    {
        return m_Alerts.Shown().empty() ? std::string() : CNativePath::FromString(m_Alerts.Shown().back().message);
    }
    static std::string TableText(uint32_t id)
    {
        return CNativePath::FromString(CAppBase::m_pApp->GetStringTable()->GetString(id, 0));
    }

    CFolderHost m_Host;
    CHeadlessDialogService m_Dialogs;
    // Declared after the service it installs, so it is destroyed first and never refers to a dead
    // service. The alert pair below follows the same order.
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CQK3PreferencesPane* m_pPane = nullptr;
};

TEST_F(PrefFiltersTest, LoadsTheHostsFoldersSkippingOnesItCannotTell)
{
    m_Host.m_aFolders = {P("Filters"), P("Other"), P("a")};
    m_Host.m_aUnreadable = {1};
    Page* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Listed(page), (std::vector<std::string>{S("Filters"), S("a")}));
    EXPECT_EQ(Rows(page), Listed(page));
    // Rows touch, the last without a gap under it.
    ASSERT_EQ(page->m_pList->ChildCount(), 2);
    // With two rows, child 1 is the upper and child 0 the lower.
    CWidget* first = page->m_pList->Child(1);
    CWidget* second = page->m_pList->Child(0);
    // Each row starts one past the bottom of the row before it, while the list's height is the
    // last bottom with nothing added.
    EXPECT_EQ(second->ClientRect().top, first->ClientRect().bottom + 1);
    EXPECT_EQ(page->m_pList->Height(), second->ClientRect().bottom);
    // Cancel hands nothing back.
    EXPECT_EQ(m_pPane->CloseModalPane(CQK3ControlPane::kCancelID), 0);
    EXPECT_TRUE(m_Host.m_aChanges.empty());
}

TEST_F(PrefFiltersTest, TheSameCanonicalFolderIsRefusedButLetterCaseMakesAnother)
{
    m_Host.m_aFolders = {P("Filters")};
    Page* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // The same folder by another way round is refused with 18.
    EXPECT_EQ(AddThroughDialog(page, {P("a/../Filters")}), 0);
    // The click itself returns 0 even for a refused folder, so the refusal shows only in the alert
    // and in the unchanged list.
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_NE(LastAlert().find(TableText(Page::kDuplicateText)), std::string::npos) << LastAlert();
    EXPECT_EQ(Listed(page), std::vector<std::string>{S("Filters")});
    // The file system tells "filters" from "Filters".
    EXPECT_EQ(AddThroughDialog(page, {P("filters")}), 0);
    // Still the one alert from the refusal above, so the second folder went in without a new one.
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Listed(page), (std::vector<std::string>{S("Filters"), S("filters")}));
    EXPECT_EQ(Rows(page), Listed(page));
    EXPECT_EQ(page->IndexForFolderReference(P("Other")), -1);
    // The lookup resolves the detour first: "a/../filters" is "filters", the second entry, at
    // index 1.
    EXPECT_EQ(page->IndexForFolderReference(P("a/../filters")), 1);
}

TEST_F(PrefFiltersTest, ADialogFailureIsShownWithItsCodeAndCancelIsNot)
{
    Page* page = OpenPage();
    ASSERT_NE(page, nullptr);
    m_Dialogs.QueueCancel();
    EXPECT_EQ(Click(page, Page::kAddButton), 0);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // A file where a folder was asked for: the dialog service's 24.
    EXPECT_EQ(AddThroughDialog(page, {P("plain-file")}), 0);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    // The expected text comes from the same error lookup, so the test does not depend on its
    // wording.
    std::string code24;
    {
        gCString text;
        GetErrorString(24, &text);
        code24 = CNativePath::FromString(text);
    }
    EXPECT_NE(LastAlert().find(code24), std::string::npos) << LastAlert();
    EXPECT_NE(LastAlert().find(TableText(Page::kDialogFailedText)), std::string::npos) << LastAlert();
    EXPECT_EQ(page->FolderCount(), 0);
    EXPECT_EQ(page->m_pList->Height(), 0) << "an empty list is 0 high";
}

TEST_F(PrefFiltersTest, RemovingARowRemovesEveryEntryOfThatFolder)
{
    // The host may hold one folder twice, once by another way round.
    m_Host.m_aFolders = {P("Filters"), P("Other"), P("a/../Filters"), P("filters")};
    Page* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Loading keeps the host's duplicates. Only adding a folder refuses them.
    ASSERT_EQ(page->FolderCount(), 4);
    CQK2Control* remove = RemoveButtonOf(page, S("Filters"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(page->ProcessData(msgControlClicked, remove, 0, 1), 0);
    // Entries 0 and 2 are the same folder by different paths and go together. Entry 3 differs in
    // letter case and stays.
    EXPECT_EQ(Listed(page), (std::vector<std::string>{S("Other"), S("filters")}));
    EXPECT_EQ(Rows(page), Listed(page));
    EXPECT_TRUE(m_Host.m_aChanges.empty()) << "nothing reaches the host before OK";
}

TEST_F(PrefFiltersTest, OkReplacesTheHostsListOnlyWhenItChanged)
{
    struct SCase
    {
        const char* m_pName;
        std::vector<std::string> m_aHost;
        // What the user does: "+name" adds, "-name" removes.
        std::vector<std::string> m_aEdits;
        std::vector<std::string> m_aChanges; // "clear", then the folders sent
    };
    // The final list is compared with the loaded one, order included. Adding appends, so taking
    // Filters out of {Filters, Other} and putting it back gives {Other, Filters}, which is sent.
    // When Filters was last to begin with, the list ends as it started and nothing is sent.
    const SCase cases[] = {
        {"untouched", {"Filters", "Other"}, {}, {}},
        {"removed and added back", {"Filters", "Other"}, {"-Filters", "+Filters"}, {"clear", "Other", "Filters"}},
        {"removed and added back in place", {"Other", "Filters"}, {"-Filters", "+Filters"}, {}},
        {"one more", {"Filters"}, {"+Other"}, {"clear", "Filters", "Other"}},
        {"all removed", {"Filters", "Other"}, {"-Filters", "-Other"}, {"clear"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // Refilled for every case, because OK in the case before may have rewritten the host's
        // list.
        m_Host.m_aFolders.clear();
        for (const std::string& name : c.m_aHost)
            m_Host.m_aFolders.push_back(P(name));
        m_Host.m_aChanges.clear();
        Page* page = OpenPage();
        ASSERT_NE(page, nullptr);
        for (const std::string& edit : c.m_aEdits)
            if (edit[0] == '+')
                EXPECT_EQ(AddThroughDialog(page, {P(edit.substr(1))}), 0);
            else
            {
                // Looked up afresh for each edit, since earlier edits change the rows. The first
                // character of the edit is the sign and the rest is the folder name.
                CQK2Control* remove = RemoveButtonOf(page, S(edit.substr(1)));
                ASSERT_NE(remove, nullptr) << edit;
                (void)page->ProcessData(msgControlClicked, remove, 0, 1);
            }
        EXPECT_EQ(m_pPane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        std::vector<std::string> expected;
        // "clear" is a word of the log, not a folder, so it must not be turned into a path.
        for (const std::string& change : c.m_aChanges)
            expected.push_back(change == "clear" ? change : S(change));
        EXPECT_EQ(m_Host.m_aChanges, expected);
        // The restart notice goes with the sending: it is set in the cases where the host's list
        // was replaced and stays 0 in the others.
        EXPECT_EQ(m_pPane->m_fRestartNotice, expected.empty() ? 0 : 1);
        EXPECT_TRUE(m_Alerts.Shown().empty());
    }
}
} // namespace preffilterstest
