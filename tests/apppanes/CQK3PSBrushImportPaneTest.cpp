/*
 * Drives the brush import pane from setup to OK or Cancel, with a scripted reader in place of a
 * parser for brush files. A test fills the global script, Show builds a pane and passes it a file,
 * and the pane calls the reader, which answers from the script and logs what it was asked. Rows
 * are chosen by clicks, keys or directly, and the tests then compare the names of the preset files
 * that OK leaves in a temporary folder. The names and the read error must be scripted before the
 * pane is shown, because the rows are built at that point.
 */
#include <gtest/gtest.h>

#include <set>

#include "CImNav.h"
#include "CPSBrushImportFace.h"
#include "CQK3PSBrushImportPane.h"
#include "CQK3ToolPreset.h"
#include "PresetManagerTestSupport.h"

// The brush import pane over a brush file reader of the test's: what it
// lists, how rows are chosen, and the sticker spray presets OK writes.
namespace brushimportpanetest
{
using namespace presettest;
using Pane = CQK3PSBrushImportPane;

// What the reader hands the pane, and what it was asked.
struct SReaderScript
{
    // One brush per entry, in row order. An empty string makes a brush without a name, which
    // FixDefaultNames then fills in.
    std::vector<std::string> m_aNames;
    // Returned after the records are handed over, so a nonzero value plays a file that breaks off
    // while its first brushes are still usable.
    long m_nReadError = 0;
    std::set<long> m_aSprayFailures;
    // One entry per call of FixDefaultNames. If it stays empty, the pane did not ask for default
    // names.
    std::vector<std::string> m_aBaseNames;
    // Brush indexes in call order, failed ones included, since each index is logged before its
    // failure is looked up.
    std::vector<long> m_aSprays;
};
// Global because the pane gets its reader from the registered maker, so a test never holds the
// reader itself. SetUp assigns a fresh value to keep one test's script out of the next.
SReaderScript g_Script;

// Takes no notice of the stream or the sticker gun, so its answers depend on the script alone.
class CScriptedReader : public CPSBrushImportFace
{
public:
    long GetBrushList(gCStream*, CBrushRecords& brushes) override
    {
        for (const std::string& name : g_Script.m_aNames)
        {
            CBrushRecord record;
            record.m_csName = CTempFolder::Text(name);
            record.m_pTip = std::make_unique<CImage>(6, 4);
            brushes.push_back(std::move(record));
        }
        return g_Script.m_nReadError;
    }
    long FixDefaultNames(CBrushRecords& brushes, const gCString& baseName) override
    {
        // Logged ahead of the loop, so a call that finds no empty name is recorded too.
        g_Script.m_aBaseNames.push_back(Utf8(baseName));
        for (size_t k = 0; k < brushes.size(); ++k)
            if (brushes[k].m_csName.IsEmpty())
                brushes[k].m_csName = baseName;
        return 0;
    }
    long SetStickerSpray(CStickerGun*, long index) override
    {
        g_Script.m_aSprays.push_back(index);
        // Failure goes by brush index, not by call count: with {1} in the set, brushes 0 and 2
        // return 0 and brush 1 returns 6.
        return g_Script.m_aSprayFailures.count(index) ? 6 : 0;
    }
};

class BrushImportPaneTest : public CPresetFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it stands in, so this wrapper is what stops
        // the set-up here when the base fixture fails.
        ASSERT_NO_FATAL_FAILURE(CPresetFixture::SetUp());
        g_Script = SReaderScript();
        // Registered through a static call, so it would outlive the fixture if TearDown did not
        // clear it.
        CPSBrushImportFace::RegisterMaker([]() -> std::unique_ptr<CPSBrushImportFace>
                                          { return std::make_unique<CScriptedReader>(); });
        m_sFile = m_Temp.Root() + "/Soft Set.abr";
        // The text is filler, but the file must exist, because a missing one lists no rows. The
        // temporary stream closes at the end of the statement, so the file is complete before a
        // pane opens it.
        std::ofstream(m_sFile) << "brushes";
        CQK3ResourceCollection* sprays = Sprays();
        ASSERT_NE(sprays, nullptr);
        // The path ends in a slash, and the tests append file names to it directly.
        m_sFolder = Utf8(sprays->UserFolder()->Reference());
        // Presets walks this folder even when nothing was written, and the directory iterator
        // throws if the folder is missing.
        fs::create_directories(m_sFolder);
    }
    void TearDown() override
    {
        // The panes go first, while the maker and the base fixture they were set up with are still
        // in place.
        m_aPanes.clear();
        CPSBrushImportFace::RegisterMaker(nullptr);
        CPresetFixture::TearDown();
    }
    CQK3ResourceCollection* Sprays() { return m_pManager->GetCollectionForTool(Pane::kStickerSprayCommand, 1); }
    // The pane shown with the file, owned by the test.
    Pane* Show(const std::vector<std::string>& names, const std::string& file = "")
    {
        g_Script.m_aNames = names;
        auto pane = std::make_unique<Pane>();
        // The unique_ptr owns the pane, so hiding it must not destroy it as well.
        pane->m_fDestroyOnHide = 0;
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        gCFRef chosen = File(file.empty() ? m_sFile : file);
        // The file travels as the address of a gCFRef packed into the 64-bit value. That reference
        // is a local, good only until Show returns.
        EXPECT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&chosen))), 0);
        // Earlier panes are kept, so a test may call Show again and its old pointer stays valid
        // until TearDown.
        m_aPanes.push_back(std::move(pane));
        return m_aPanes.back().get();
    }
    static std::set<long> Selected(const Pane& pane)
    {
        std::set<long> rows;
        for (long k = 0; k < pane.RowCount(); ++k)
            if (Pane::IsSelected(pane.RowButton(k)))
                rows.insert(k);
        return rows;
    }
    void Click(Pane& pane, long row, std::set<uint32_t> keys = {})
    {
        // The keys count as held only while this one click is handled, so they cannot leak into
        // the next step.
        app.m_aKeysDown = std::move(keys);
        EXPECT_EQ(pane.ProcessData(msgControlClicked, pane.RowButton(row), 0, 1), 0);
        app.m_aKeysDown.clear();
    }
    // Sends the key with the command key held and returns the handler's result: 2 for a key the
    // pane acts on, 0 for one it leaves alone.
    long Key(Pane& pane, uint32_t key)
    {
        app.m_aKeysDown = {CAppBase::kKeyCommand};
        CWidget* handled = nullptr;
        const long r = pane.HandleLocalKey(&pane, nullptr, handled, key);
        app.m_aKeysDown.clear();
        return r;
    }
    void Select(Pane& pane, const std::set<long>& rows)
    {
        // Rows outside the set are switched off explicitly, so whatever an earlier case left
        // chosen is overwritten.
        for (long k = 0; k < pane.RowCount(); ++k)
            pane.SetActiveState(pane.RowButton(k), rows.count(k) ? 1 : 0, 0);
    }
    // The preset files in the folder, by name.
    std::set<std::string> Presets() const
    {
        // Subfolders are listed along with files, which is how a category folder shows up in the
        // result.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_sFolder))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string m_sFile;
    std::string m_sFolder;
    std::vector<std::unique_ptr<Pane>> m_aPanes;
};

TEST_F(BrushImportPaneTest, ListsTheBrushesAndReportsAFileReadOnlyInPart)
{
    Pane* pane = Show({"Round", "", "Leaf"});
    ASSERT_EQ(pane->RowCount(), 3);
    // The base name is the file name without its extension: "Soft Set.abr" gives "Soft Set".
    EXPECT_EQ(g_Script.m_aBaseNames, std::vector<std::string>{"Soft Set"});
    EXPECT_EQ(Utf8(pane->Brushes()[1].m_csName), "Soft Set");
    EXPECT_TRUE(Selected(*pane).empty());
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // The rows stack one pixel apart, the contents as high as they reach.
    CWidget* first = pane->m_pListContents->Child(2);
    // Children run from the bottom row up: of three rows, child 2 is the top one and child 0 the
    // lowest.
    CWidget* last = pane->m_pListContents->Child(0);
    EXPECT_EQ(pane->m_pListContents->Height(), last->ClientRect().bottom);
    EXPECT_EQ(first->ClientRect().top, 0);

    // A damaged file: what was read is listed, and told once.
    g_Script.m_nReadError = 17;
    // Emptied so that the check below sees only calls made for the damaged file.
    g_Script.m_aBaseNames.clear();
    pane = Show({"Round", "Leaf"});
    EXPECT_EQ(pane->RowCount(), 2);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Utf8(m_Alerts.Shown()[0].message), Report(17, Pane::kFailedText));
    EXPECT_TRUE(g_Script.m_aBaseNames.empty()) << "no names are made up for a damaged file";

    // A file that is not there lists nothing and tells nothing.
    m_Alerts.Clear();
    g_Script.m_nReadError = 0;
    pane = Show({"Round"}, m_Temp.Root() + "/gone.abr");
    EXPECT_EQ(pane->RowCount(), 0);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // A value of 0 carries no file reference at all and is refused with 6, whereas a reference to
    // a missing file is accepted and lists nothing.
    EXPECT_EQ(pane->PrepareForShow(0, 0, 0), 6);
}

TEST_F(BrushImportPaneTest, ClicksAndKeysChooseRows)
{
    const uint32_t shift = CAppBase::kKeyShift, ctrl = CAppBase::kKeyCommand;
    struct SCase
    {
        const char* m_pName;
        std::set<long> m_aBefore;
        long m_nRow;
        std::set<uint32_t> m_aKeys;
        std::set<long> m_aAfter;
    };
    // Shift looks for a chosen row above the clicked one first, and below only if there is none.
    // With {2, 8} and a click on 5, the range is 2 to 5 and row 8 is dropped. With no anchor on
    // either side, the clicked row alone is chosen.
    const SCase cases[] = {
        {"shift from the row above", {2}, 5, {shift}, {2, 3, 4, 5}},
        {"the upward anchor wins", {2, 8}, 5, {shift}, {2, 3, 4, 5}},
        {"shift to the row below", {8}, 5, {shift}, {5, 6, 7, 8}},
        {"shift alone", {}, 5, {shift}, {5}},
        {"control adds", {2}, 5, {ctrl}, {2, 5}},
        {"control removes", {2, 5}, 5, {ctrl}, {2}},
        {"a plain click chooses one", {2, 8}, 5, {}, {5}},
    };
    Pane* pane = Show({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    ASSERT_EQ(pane->RowCount(), 10);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        Select(*pane, c.m_aBefore);
        Click(*pane, c.m_nRow, c.m_aKeys);
        EXPECT_EQ(Selected(*pane), c.m_aAfter);
    }
    // Control+A chooses all ten rows and Control+D none. One letter is sent in lower case and the
    // other in upper case.
    EXPECT_EQ(Key(*pane, 'a'), 2);
    EXPECT_EQ(Selected(*pane).size(), 10u);
    EXPECT_EQ(Key(*pane, 'D'), 2);
    EXPECT_TRUE(Selected(*pane).empty());
    EXPECT_EQ(Key(*pane, 'x'), 0);
    CWidget* handled = nullptr;
    EXPECT_EQ(pane->HandleLocalKey(pane, nullptr, handled, 'a'), 0) << "A without Control";
}

TEST_F(BrushImportPaneTest, OkWithNothingChosenWritesNothingButRescans)
{
    Pane* pane = Show({"Round", "Leaf"});
    // A category made behind the collection's back shows after the rescan.
    CQK3ResourceCollection* sprays = Sprays();
    const long before = sprays->CategoryCount();
    WritePresetFile(m_sFolder + "Mine/Outside.toolpreset", m_Oil);
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    // Mine is the folder written just above, so this shows that OK added no preset next to it.
    EXPECT_EQ(Presets(), std::set<std::string>{"Mine"});
    EXPECT_TRUE(m_Alerts.Shown().empty());
    EXPECT_TRUE(g_Script.m_aSprays.empty());
    EXPECT_EQ(sprays->CategoryCount(), before + 1);
}

TEST_F(BrushImportPaneTest, EveryChosenBrushBecomesAPresetUnderASafeFreeName)
{
    // Takes the plain name, so the two brushes called Round have to move on to "Round 1" and
    // "Round 2".
    WritePresetFile(m_sFolder + "Round.toolpreset", m_Oil);
    const std::vector<std::string> names = {"Round", "Round", "/.Soft:", "a.b c", "../../Up", "x/../y", "\\Back\\",
                                            "..."};
    Pane* pane = Show(names);
    std::set<long> all;
    for (long k = 0; k < long(names.size()); ++k)
        all.insert(k);
    Select(*pane, all);
    EXPECT_EQ(Utf8(pane->Brushes()[2].m_csName), "/.Soft:") << "the row shows the name as it is";
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    // Separators and dots at the ends are dropped, so "/.Soft:" becomes "Soft" and "../../Up"
    // becomes "Up". Inside a name they turn into underscores where needed: "x/../y" gives
    // "x_.__y", while the single dot in "a.b c" stays. A name with nothing left becomes "_". Eight
    // brushes and the existing Round make nine files.
    const std::set<std::string> expected = {"Round.toolpreset", "Round 1.toolpreset", "Round 2.toolpreset",
                                            "Soft.toolpreset",  "a.b c.toolpreset",   "Up.toolpreset",
                                            "x_.__y.toolpreset", "Back.toolpreset",    "_.toolpreset"};
    EXPECT_EQ(Presets(), expected);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // Nothing landed beside the folder.
    for (const auto& entry : fs::directory_iterator(fs::path(m_sFolder).parent_path().parent_path()))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    // A written preset reads back with its icon.
    CQK3ToolPreset preset;
    gCFRef written = File(m_sFolder + "Soft.toolpreset");
    EXPECT_EQ(preset.ReadPreset(&written, 0), 0);
}

TEST_F(BrushImportPaneTest, FailuresAreCountedAndToldOnceAfterTheOthersAreWritten)
{
    g_Script.m_aSprayFailures = {1};
    Pane* pane = Show({"One", "Two", "Three"});
    Select(*pane, {0, 1, 2});
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    EXPECT_EQ(Presets(), (std::set<std::string>{"One.toolpreset", "Three.toolpreset"}));
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    // The alert carries 24, not the 6 that the reader returned for brush 1.
    EXPECT_EQ(Utf8(m_Alerts.Shown()[0].message), Report(24, Pane::kFailedText));
    // Cancel writes nothing.
    g_Script.m_aSprays.clear();
    pane = Show({"Four"});
    Select(*pane, {0});
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kCancelID), 0);
    EXPECT_TRUE(g_Script.m_aSprays.empty());
    // One and Three from the first pane are still the only files.
    EXPECT_EQ(Presets().size(), 2u);
}

TEST_F(BrushImportPaneTest, TheFiveHundredAndFirstBrushIsWrittenToo)
{
    std::vector<std::string> names;
    for (int k = 0; k < 502; ++k)
        names.push_back("Brush " + std::to_string(k));
    Pane* pane = Show(names);
    // Rows count from 0, so these are the 501st and 502nd brushes.
    Select(*pane, {500, 501});
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    EXPECT_EQ(Presets(), (std::set<std::string>{"Brush 500.toolpreset", "Brush 501.toolpreset"}));
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(BrushImportPaneTest, NoFreeNameUpToFourHundredNinetyNineIsAFailure)
{
    WritePresetFile(m_sFolder + "Full.toolpreset", m_Oil);
    // With the plain name this takes 500 names, "Full" and "Full 1" to "Full 499".
    for (int n = 1; n <= 499; ++n)
        fs::copy_file(m_sFolder + "Full.toolpreset", m_sFolder + "Full " + std::to_string(n) + ".toolpreset");
    Pane* pane = Show({"Full", "Free"});
    Select(*pane, {0, 1});
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    // The 500 files made above plus Free: the brush that failed adds no file and does not stop the
    // one after it.
    EXPECT_EQ(Presets().size(), 501u);
    EXPECT_TRUE(Presets().count("Free.toolpreset"));
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
}

TEST_F(BrushImportPaneTest, DarkPanelsShowTheRowsInLightGrey)
{
    Pane* pane = Show({"Round"});
    // The row's colour sits on the parent of the button's root widget. If that is not a CCoWidget
    // the result is 0, which matches neither colour expected below.
    auto rowColour = [&]
    {
        auto* row = dynamic_cast<CCoWidget*>(pane->RowButton(0)->Root()->Parent());
        return row ? row->GetClientColour().Value() : 0u;
    };
    EXPECT_EQ(pane->UpdateLocalPanelStyle(CPixel(0xFF202020u)), 0);
    EXPECT_EQ(rowColour(), 0xFFD0D0D0u);
    EXPECT_EQ(pane->UpdateLocalPanelStyle(CPixel(0xFF8090A0u)), 0);
    // On this lighter panel the row takes the panel's own colour. The top byte is masked off, so
    // only the colour part is compared.
    EXPECT_EQ(rowColour() & 0x00FFFFFFu, 0x8090A0u);
}
TEST_F(BrushImportPaneTest, WithoutTheReaderThePaneIsNotMade)
{
    CPSBrushImportFace::RegisterMaker(nullptr);
    // Built by hand, because Show expects the setup to succeed.
    Pane pane;
    EXPECT_EQ(pane.SetupRoot(&target, parent, 0), 24);
    EXPECT_EQ(pane.RowCount(), 0);
}
} // namespace brushimportpanetest
