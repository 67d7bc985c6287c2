/*
 * Opens the advanced preferences page on a pane built for the purpose, works its controls and
 * checks what reaches the application, the backbone and the alerts. Values start in the fake
 * backbone or in the application's static members, are read when the page opens, and go back when
 * the pane closes with OK. The fixture first lets its base set up the home folder and the pane's
 * surroundings, then puts its own backbone in front. Folder choices come from a queue of dialog
 * answers, so an answer is queued before the click that uses it.
 */
#include <gtest/gtest.h>

#include "CAppBase.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessDialogService.h"
#include "CNativePath.h"
#include "CQK4PrefAdvancedEntry.h"
#include "CTxWidget.h"
#include "CVTLApp.h"
#include "PreferencesTestSupport.h"

// The advanced page: the scratch folder as it is shown, chosen and handed
// on, multithreading on one and on several processors, the export quality,
// the stored generations and the whole-pixel option.
namespace prefadvancedtest
{
using namespace preferencestest;
using Page = CQK4PrefAdvancedEntry;

// The backbone's scratch folder (a reference of one character or less
// returns it to the default, as the backbone takes it), its generation
// limit and the whole-pixel flag; every set is kept.
class CAdvancedBackbone : public CSettingsBackbone
{
public:
    // Gets and sets share one id and differ by the flag: zero writes the answer through the
    // address in value, nonzero reads from it. Ids not handled here fall through to the base, so
    // the settings of the other pages are still answered.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        void* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgScratchFolder:
            if (!flag)
            {
                *static_cast<gCFolderRef*>(at) = m_Scratch;
                return 0;
            }
            // Recorded before the length test, so that a reset to the default also counts as a set
            // and shows up as what was really sent.
            m_aScratchSets.push_back(CNativePath::FromString(static_cast<gCFolderRef*>(at)->Reference()));
            if (static_cast<gCFolderRef*>(at)->Reference().GetLength() > 1)
                m_Scratch = *static_cast<gCFolderRef*>(at);
            else
                m_Scratch = gCFolderRef();
            return 0;
        case msgGenerationLimit:
            if (flag)
                m_aGenerationSets.push_back(*static_cast<int32_t*>(at));
            else
                *static_cast<int32_t*>(at) = m_nGenerations;
            return 0;
        case msgXFormWholePixelMoves:
            if (flag)
                m_aWholeSets.push_back(*static_cast<int32_t*>(at));
            else
                *static_cast<int32_t*>(at) = m_fWhole;
            return 0;
        default:
            return CSettingsBackbone::ProcessData(id, data, value, flag);
        }
    }
    gCFolderRef m_Scratch;
    // Half of the 26 that a full slider sends, so the page opens with the slider at 0.5. Sets are
    // recorded but not stored here, which keeps this start the same for a page opened later in the
    // same test.
    int32_t m_nGenerations = 13;
    int32_t m_fWhole = 1;
    std::vector<std::string> m_aScratchSets;
    std::vector<int32_t> m_aGenerationSets;
    std::vector<int32_t> m_aWholeSets;
};

class PrefAdvancedTest : public CPreferencesFixture
{
protected:
    void SetUp() override
    {
        // The base points the backbone at its own settings object and creates m_Home, so both the
        // forward and the folders below have to come after it.
        ASSERT_NO_FATAL_FAILURE(CPreferencesFixture::SetUp());
        // These are static members of the application and outlive the test; TearDown puts the
        // saved values back so that later tests do not inherit them.
        m_nProcessors = CAppBase::m_nProcessorCount;
        m_fThreads = CAppBase::m_fMultiThreadEnabled;
        CAppBase::m_nProcessorCount = 4;
        CAppBase::m_fMultiThreadEnabled = 1;
        backbone.m_pForward = &m_Backbone;
        // The folder "a" is there for the path "a/../Scratch", which the file system can resolve
        // only while "a" exists.
        for (const char* name : {"Scratch", "Other", "a"})
            fs::create_directories(m_Home / name);
    }
    void TearDown() override
    {
        CAppBase::m_nProcessorCount = m_nProcessors;
        CAppBase::m_fMultiThreadEnabled = m_fThreads;
        CPreferencesFixture::TearDown();
    }
    // The path of a folder in the test's home, closed with a slash to mark it as a folder. S gives
    // the same path as a native string, for comparing.
    gCString P(const std::string& name) const
    {
        gCString text;
        const std::string path = (m_Home / name).string() + "/";
        EXPECT_TRUE(CNativePath::ToString(path.data(), path.size(), text));
        return text;
    }
    std::string S(const std::string& name) const { return CNativePath::FromString(P(name)); }
    // Makes a new pane on each call and remembers it for Ok, so a loop can open a fresh page per
    // case. The base fixture holds the panes made and removes them in TearDown.
    Page* OpenPage()
    {
        m_pPane = Open();
        auto* page = m_pPane ? dynamic_cast<Page*>(m_pPane->EntryForID(Page::kWidgetID)) : nullptr;
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Closes the pane opened last, so OpenPage has to have succeeded before.
    long Ok() { return m_pPane->CloseModalPane(CQK3ControlPane::kOKID); }
    static CTxWidget* PathText(Page* page)
    {
        return dynamic_cast<CTxWidget*>(page->Contents()->FindByID(uint32_t(Page::kPathText)));
    }
    static std::string Shown(Page* page)
    {
        CTxWidget* text = PathText(page);
        return text ? CNativePath::FromString(text->String()) : "?";
    }
    // The answer is queued first because the click itself asks the dialog service for it. The
    // result is that of the click, which is 0 even where the folder is then refused.
    long Choose(Page* page, const gCString& path)
    {
        m_Dialogs.QueueFiles({path});
        return Click(page, Page::kChooseButton);
    }
    static CVTLApp* App() { return dynamic_cast<CVTLApp*>(CAppBase::m_pApp); }

    CAdvancedBackbone m_Backbone;
    CHeadlessDialogService m_Dialogs;
    // Declared after the service it installs: members are destroyed in reverse order, so the
    // installation ends while the service still exists.
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CQK3PreferencesPane* m_pPane = nullptr;
    long m_nProcessors = 1;
    long m_fThreads = 1;
};

TEST_F(PrefAdvancedTest, OneProcessorHidesMultithreadingAndStillAppliesTheQuality)
{
    ASSERT_NE(App(), nullptr);
    for (long processors : {1L, 2L})
    {
        SCOPED_TRACE(processors);
        CAppBase::m_nProcessorCount = processors;
        CAppBase::m_fMultiThreadEnabled = 1;
        // Set again on each pass, since the OK of the pass before left 0.4 here.
        App()->m_rExportQuality = 0.85f;
        Page* page = OpenPage();
        ASSERT_NE(page, nullptr);
        CWidget* group = page->Contents()->FindByID(uint32_t(Page::kThreadGroup));
        ASSERT_NE(group, nullptr);
        EXPECT_FLOAT_EQ(Value(page, Page::kQualitySlider), 0.85f);
        if (processors == 1)
        {
            EXPECT_EQ(group->Visible(), 0);
            // The hidden group keeps a height of 1 rather than 0, and the quality group below
            // starts at that bottom edge.
            EXPECT_EQ(group->Height(), 1);
            EXPECT_EQ(page->GetControl(Page::kThreadToggle), nullptr);
        }
        else
        {
            EXPECT_EQ(group->Visible(), 1);
            EXPECT_GT(group->Height(), 1);
            EXPECT_FLOAT_EQ(Value(page, Page::kThreadToggle), 1.0f);
            SetValue(page, Page::kThreadToggle, 0.0f);
        }
        // The groups stack without gaps or overlaps.
        CWidget* quality = page->Contents()->FindByID(uint32_t(Page::kQualityGroup));
        ASSERT_NE(quality, nullptr);
        EXPECT_EQ(quality->ClientRect().top, group->ClientRect().bottom);
        SetValue(page, Page::kQualitySlider, 0.4f);
        EXPECT_EQ(Ok(), 0);
        EXPECT_FLOAT_EQ(App()->m_rExportQuality, 0.4f);
        // With one processor there is no toggle to read, so OK leaves the flag at the 1 set above;
        // with two, the toggle's 0 arrives.
        EXPECT_EQ(CAppBase::m_fMultiThreadEnabled.load(), processors == 1 ? 1 : 0);
    }
}

TEST_F(PrefAdvancedTest, GenerationsAndTheWholePixelOptionAreSentOnEveryOk)
{
    struct SCase
    {
        float m_rSlider;
        int32_t m_nSent;
    };
    // The slider spans 0 to 26 and the product is rounded to the nearest whole number: 0.3 * 26 =
    // 7.8 is sent as 8, 0.5 * 26 as 13.
    for (const SCase& c : {SCase{1.0f, 26}, SCase{0.5f, 13}, SCase{0.0f, 0}, SCase{0.3f, 8}})
    {
        SCOPED_TRACE(c.m_rSlider);
        m_Backbone.m_aGenerationSets.clear();
        m_Backbone.m_aWholeSets.clear();
        Page* page = OpenPage();
        ASSERT_NE(page, nullptr);
        EXPECT_FLOAT_EQ(Value(page, Page::kGenerationsSlider), 0.5f);
        EXPECT_FLOAT_EQ(Value(page, Page::kWholePixelToggle), 1.0f);
        SetValue(page, Page::kGenerationsSlider, c.m_rSlider);
        SetValue(page, Page::kWholePixelToggle, 0.0f);
        EXPECT_EQ(Ok(), 0);
        // Exactly one entry is expected, also for 0.5, where the slider has not moved from its
        // start: these settings are sent without comparing them with the old ones.
        EXPECT_EQ(m_Backbone.m_aGenerationSets, std::vector<int32_t>{c.m_nSent});
        EXPECT_EQ(m_Backbone.m_aWholeSets, std::vector<int32_t>{0});
    }
}

TEST_F(PrefAdvancedTest, TheScratchFolderIsSentOnlyWhenItChanges)
{
    // Taken while the backbone still has no folder of its own, so this is the text for the default
    // that the cases below compare with.
    const std::string defaultText = Shown(OpenPage());
    struct SCase
    {
        const char* m_pName;
        const char* m_pBackbone; // the backbone's folder; null: the default
        const char* m_pChosen;   // chosen in the dialog; "" the default button; null untouched
        std::vector<std::string> m_aSets; // "" an empty reference
    };
    // What counts is whether the folder itself differs, not its spelling: "a/../Scratch" leads
    // back to "Scratch" and sends nothing. "Gone" is never created, so the page falls back to the
    // default and OK reports that change although nothing was clicked.
    const SCase cases[] = {
        {"untouched", "Scratch", nullptr, {}},
        {"the same folder another way round", "Scratch", "a/../Scratch", {}},
        {"another folder", "Scratch", "Other", {"Other"}},
        {"back to the default", "Scratch", "", {""}},
        {"the default again", nullptr, "", {}},
        {"a folder instead of the default", nullptr, "Other", {"Other"}},
        {"a folder that went away", "Gone", nullptr, {""}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        m_Backbone.m_Scratch = c.m_pBackbone ? gCFolderRef(P(c.m_pBackbone)) : gCFolderRef();
        m_Backbone.m_aScratchSets.clear();
        Page* page = OpenPage();
        ASSERT_NE(page, nullptr);
        const bool exists = c.m_pBackbone && fs::exists(m_Home / c.m_pBackbone);
        // The page keeps a stored folder only for one that exists; null stands both for the
        // default and for a folder that is missing.
        ASSERT_EQ(page->m_pStoredFolder != nullptr, exists);
        if (exists)
            EXPECT_EQ(CNativePath::FromString(page->m_pStoredFolder->Reference()), S(c.m_pBackbone));
        else
            EXPECT_EQ(Shown(page), defaultText);
        if (c.m_pChosen && !*c.m_pChosen)
        {
            EXPECT_EQ(Click(page, Page::kDefaultButton), 0);
            EXPECT_EQ(Shown(page), defaultText);
        }
        else if (c.m_pChosen)
        {
            EXPECT_EQ(Choose(page, P(c.m_pChosen)), 0);
        }
        EXPECT_EQ(Ok(), 0);
        std::vector<std::string> expected;
        // An empty entry is passed on as it is, because S would turn it into the path of the home
        // folder itself.
        for (const std::string& set : c.m_aSets)
            expected.push_back(set.empty() ? set : S(set));
        EXPECT_EQ(m_Backbone.m_aScratchSets, expected);
        EXPECT_TRUE(m_Alerts.Shown().empty());
    }
}

TEST_F(PrefAdvancedTest, AFolderThatTakesNoFilesIsRefusedAndTheOldOneKept)
{
    // The test needs a directory in which no file can be created, whatever the user's rights;
    // procfs offers one on Linux.
    if (!fs::is_directory("/proc/self"))
        GTEST_SKIP() << "no /proc";
    m_Backbone.m_Scratch = gCFolderRef(P("Scratch"));
    Page* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Choose(page, gCString(u"/proc/self/")), 0);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    // The message has to name the refused folder, so that the user knows which choice it is about.
    EXPECT_NE(CNativePath::FromString(m_Alerts.Shown()[0].message).find("/proc/self"), std::string::npos);
    ASSERT_NE(page->m_pStoredFolder, nullptr);
    EXPECT_EQ(CNativePath::FromString(page->m_pStoredFolder->Reference()), S("Scratch"));
    // A cancelled dialog changes nothing and shows nothing.
    m_Dialogs.QueueCancel();
    EXPECT_EQ(Click(page, Page::kChooseButton), 0);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Ok(), 0);
    // The refused folder did not replace the stored one, so OK finds no change and sends nothing.
    EXPECT_TRUE(m_Backbone.m_aScratchSets.empty());
    EXPECT_EQ(page->SetStoredFolder(nullptr, 0), 6);
}

TEST_F(PrefAdvancedTest, ALongPathShrinksToTenPointsThenShowsShortened)
{
    Page* page = OpenPage();
    ASSERT_NE(page, nullptr);
    CTxWidget* text = PathText(page);
    ASSERT_NE(text, nullptr);
    const long limit = long(page->Contents()->Width()) - 30;
    // Ever longer paths: the size only goes down, never below 10 points,
    // and a path shows whole as long as it fits; then it shows shortened,
    // measured afresh from 14 points.
    float last = 14.0f;
    bool shrunk = false, shortened = false;
    std::string name = "s";
    // The middle folder grows by one letter a pass, which makes the width creep up and lets each
    // size step be seen. The 400 passes are only a bound; the checks after the loop fail if it
    // ends without shrinking and shortening.
    for (int n = 0; n < 400 && !shortened; ++n, name += "m")
    {
        const std::string path = "/p/" + name + "/last/";
        page->SetFolderText(gCString(path.c_str()), 0);
        const float size = text->FontPointHeight();
        if (Shown(page) == path)
        {
            EXPECT_LE(size, last) << path;
            EXPECT_GE(size, 10.0f) << path;
            EXPECT_LE(long(text->Width()), limit) << path;
            shrunk = shrunk || size < 14.0f;
            last = size;
        }
        else
        {
            // Here last is the size of the longest path that was still shown whole, so shortening
            // at 11 points, say, would fail.
            EXPECT_EQ(last, 10.0f) << "shortened only once 10 points are too large";
            EXPECT_EQ(Shown(page), "/p/\u2026/last");
            EXPECT_EQ(size, 14.0f);
            shortened = true;
        }
    }
    EXPECT_TRUE(shrunk) << "a path that fits only smaller shows smaller";
    EXPECT_TRUE(shortened);
}

TEST_F(PrefAdvancedTest, TheShortenedFormKeepsTheFirstAndTheLastFolder)
{
    // The number of folders decides, not the length: "/a/b/c" has three and loses its middle one
    // although the result has just as many characters, while two folders or the bare root stay as
    // they are, closing slash included.
    const struct
    {
        const char16_t* m_pPath;
        const char16_t* m_pShort;
    } cases[] = {
        {u"/home/painter/deep/scratch/", u"/home/\u2026/scratch"},
        {u"/a/b/c", u"/a/\u2026/c"},
        {u"/home/scratch/", u"/home/scratch/"},
        {u"/", u"/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CNativePath::FromString(Page::ShortenedPath(gCString(c.m_pPath))),
                  CNativePath::FromString(gCString(c.m_pShort)));
}
} // namespace prefadvancedtest
