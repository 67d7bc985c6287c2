// The gradient panes over the built resources: the import pane's rows,
// choosing (single, Ctrl, Shift ranges, Ctrl+A and Ctrl+D), what it hands
// its target and what it tells the painter; the collection pane's tiles,
// double click, tint and the import of gradients into a category (unique
// and safe names, one report of the failures).
#include <algorithm>
#include <set>

#include "CGradientManager.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CQK2Button.h"
#include "CQK4GradientCollectionPane.h"
#include "CQK4PSGradientImportPane.h"
#include "CTxWidget.h"
#include "CVTLBackbone.h"
#include "GradientTestSupport.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCFRef.h"

namespace gradientpanestest
{
using namespace resourcepanetest;
using CQKGradient = CGradientManager::CQKGradient;
using ImportPane = CQK4PSGradientImportPane;
using CollectionPane = CQK4GradientCollectionPane;

// A two-stop ramp from the given red at position 0 to full blue at position 1, opaque at both
// ends. The tile test reads these two end colours back from the drawn strip, so changing them here
// breaks its limits.
CQKGradient Named(const std::string& name, float red = 1.0f)
{
    CQKGradient g = gradienttest::Make({{0.0f, red, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}}, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    g.m_csName = CTempFolder::Text(name);
    return g;
}

// Keeps the names of the gradients it is handed, as the array is freed
// once the message returns.
class CGradientReceiver : public gCCmdTarget
{
public:
    // The value carries the address of the sender's array as an integer. Each message of this id
    // adds one entry, even when the array is empty or null, so an accept with nothing chosen (one
    // empty list) can be told from no message at all (no list).
    long ProcessData(uint32_t id, const void* data, int64_t value, long) override
    {
        if (id != msgGradientsChosen)
            return 0;
        // Kept untyped and not dereferenced; it serves to check by address which pane sent the
        // message.
        m_pSender = data;
        std::vector<std::string> names;
        const auto* array = reinterpret_cast<const gCArray<CQKGradient*>*>(intptr_t(value));
        for (long k = 0; array && k < array->GetSize(); ++k)
            names.push_back(Utf8((*array)[k]->m_csName));
        m_aReceived.push_back(names);
        return 0;
    }
    const void* m_pSender = nullptr;
    std::vector<std::vector<std::string>> m_aReceived;
};

// The collection pane with its closing kept instead of done.
class CClosingCollectionPane : public CollectionPane
{
public:
    // The base class is not called, so the pane stays set up after an accept and a test can still
    // ask for its chosen object and its tiles. The results pile up in order, which also shows a
    // close that happens twice.
    long CloseModalPane(long result) override
    {
        m_aClosed.push_back(result);
        return 0;
    }
    std::vector<long> m_aClosed;
};

// The resource pane fixture with a backbone whose gradient manager keeps
// its collection in the fixture's folders: one shipped category ("Warm",
// two gradient files).
class CGradientPaneTest : public CResourcePaneFixture
{
protected:
    // The order matters. The manager goes into the backbone before it is initialised, the shipped
    // folder's path can be asked for only once the collection exists, and the gradient files
    // written there are listed only after the rescan at the end.
    void SetUp() override
    {
        // A failed ASSERT leaves just the function it stands in, so without this wrapper the
        // set-up would run on over a half-built base fixture.
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        auto manager = std::make_unique<CGradientManager>();
        m_pManager = manager.get();
        m_Gradients.m_mgrGradient = std::move(manager);
        ASSERT_EQ(m_pManager->Initialise(), 0);
        ASSERT_NE(m_pManager->Collection(), nullptr);
        m_Shipped = Utf8(m_pManager->Collection()->AppFolder()->Reference());
        WriteGradient(m_Shipped + "/Warm/Ember.gradient", Named("Ember"));
        WriteGradient(m_Shipped + "/Warm/Flame.gradient", Named("Flame", 0.5f));
        ASSERT_EQ(m_pManager->RescanGradientFiles(), 0);
    }
    // The panes were set up on the base fixture's target and parent, so they are destroyed while
    // those still stand. Left to the member destructors, they would go after the base has torn
    // down.
    void TearDown() override
    {
        m_aImportPanes.clear();
        m_aCollectionPanes.clear();
        CResourcePaneFixture::TearDown();
    }

    // Missing parent folders are made first, so a category's folder need not exist yet. Mode 2
    // opens for writing, as mode 1 does for reading in ReadName. An ASSERT failing here marks the
    // test as failed but returns to the caller, which carries on.
    static void WriteGradient(const std::string& path, const CQKGradient& gradient)
    {
        fs::create_directories(fs::path(path).parent_path());
        gCFRef ref = File(path);
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 2), 0);
        ASSERT_EQ(gradient.ExportToQKGrad(&file), 0);
        ASSERT_EQ(file.Close(), 0);
    }
    static std::string ReadName(const std::string& path)
    {
        gCFRef ref = File(path);
        gCFile file;
        CQKGradient gradient;
        // Either call returns non-zero on failure, and the read is tried only after the file has
        // opened. The fixed text matches no name used in these tests, so an unreadable file shows
        // up as a plain mismatch.
        if (file.Open(&ref, 1) || gradient.InitialiseFromQKGrad(&file))
            return "(unreadable)";
        return Utf8(gradient.m_csName);
    }

    // --- The import pane ---
    ImportPane* MakeImportPane(const std::vector<std::string>& names, long singlePick)
    {
        auto pane = std::make_unique<ImportPane>();
        // Owned by the test, not gone once hidden.
        pane->m_fDestroyOnHide = 0;
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        pane->m_pTarget = &m_Receiver;
        // Non-zero limits the choice to one row; 0 lets several be chosen.
        pane->m_Setup.m_nSinglePick = int32_t(singlePick);
        for (const std::string& name : names)
            EXPECT_EQ(pane->Gradients().Add(Named(name)), 0);
        // Adding to the pane's gradients makes no rows by itself. This call builds them from the
        // array, so it has to follow the last Add.
        EXPECT_EQ(pane->UpdateListContents(), 0);
        // The vector may grow and move its unique_ptrs, but the panes themselves stay where they
        // are. The returned pointer therefore holds until TearDown clears the list.
        m_aImportPanes.push_back(std::move(pane));
        return m_aImportPanes.back().get();
    }
    static std::set<long> Chosen(const ImportPane& pane)
    {
        std::set<long> rows;
        for (long k = 0; k < pane.RowCount(); ++k)
            if (ImportPane::IsChosen(pane.Row(k)))
                rows.insert(k);
        return rows;
    }
    // Sends the pane the message of a click on the row's button, with the given modifier keys
    // held. The keys are let go afterwards, so that a later click or key press does not inherit
    // them.
    void Click(ImportPane& pane, long row, std::set<uint32_t> keys = {})
    {
        app.m_aKeysDown = std::move(keys);
        EXPECT_EQ(pane.ProcessData(msgControlClicked, pane.Row(row), 0, 1), 0);
        app.m_aKeysDown.clear();
    }
    // Builds the alert text the tests expect: the system's words for the error code, a line break,
    // then the pane's or manager's own text.
    std::string Report(long code, const std::string& text) const
    {
        gCString words;
        GetErrorString(code, &words);
        return Utf8(words) + "\n" + text;
    }

    // --- The collection pane ---
    CClosingCollectionPane* MakeCollectionPane()
    {
        auto pane = std::make_unique<CClosingCollectionPane>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        m_aCollectionPanes.push_back(std::move(pane));
        return m_aCollectionPanes.back().get();
    }
    long Warm() const { return m_pManager->Collection()->CategoryUIDByName(G("Warm")); }
    // The category's second folder, the one imports are written to, as opposed to the shipped one
    // under m_Shipped. Without such a folder the result is an empty string, for which FilesIn
    // gives an empty set.
    std::string UserWarm() const
    {
        gCFolderRef* own = m_pManager->Collection()->CategoryByUID(Warm())->CategorySynonym(1);
        return own ? Utf8(own->Reference()) : std::string();
    }
    // A folder that does not exist counts as empty, so a test can ask before the first import has
    // made it. The set gives a fixed order, which directory iteration does not promise: "Dusk
    // 2.gradient" comes before "Dusk.gradient", as a space sorts before a dot.
    static std::set<std::string> FilesIn(const std::string& folder)
    {
        std::set<std::string> names;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.insert(entry.path().filename().string());
        return names;
    }
    // Finds a tile by its file's full name, extension included. The tile's root keeps the index of
    // its page object as user data 0, and that object is the file. A page made again has its tiles
    // anew, so look the tile up again after each update instead of keeping the pointer.
    static CQK2Button* TileOf(CollectionPane& pane, const std::string& fullName)
    {
        for (long k = 0; k < pane.TileCount(); ++k)
            if (CWidget* tile = pane.TileButton(k)->Root())
                if (gCFRef* file = pane.PageObject(long(tile->GetUserData(0))); file && Utf8(file->FullName()) == fullName)
                    return pane.TileButton(k);
        return nullptr;
    }
    // Gives 0 for a missing tile or one whose root has no client colour. The tints expected in
    // these tests are all opaque, so an equality check on a missing tile fails instead of
    // crashing.
    static uint32_t TintOf(CQK2Button* tile)
    {
        auto* widget = tile ? dynamic_cast<CCoWidget*>(tile->Root()) : nullptr;
        return widget ? widget->GetClientColour().Value() : 0;
    }
    // Stands in for the import pane's message on closing. The array holds pointers into the
    // caller's vector and is itself gone on return, so the pane has to finish with both during the
    // call.
    static long Import(CollectionPane& pane, std::vector<CQKGradient>& gradients)
    {
        gCArray<CQKGradient*> array;
        for (CQKGradient& g : gradients)
            EXPECT_EQ(array.Add(&g), 0);
        return pane.ProcessData(msgGradientsChosen, nullptr, int64_t(reinterpret_cast<intptr_t>(&array)), 1);
    }

    // Declared before the object that installs it: members are destroyed in reverse order, so the
    // backbone is uninstalled before it goes.
    CVTLBackbone m_Gradients;
    CScopedBackboneModule m_InstallGradients{&m_Gradients};
    // Borrowed; the backbone above owns the manager.
    CGradientManager* m_pManager = nullptr;
    std::string m_Shipped;
    CGradientReceiver m_Receiver;
    std::vector<std::unique_ptr<ImportPane>> m_aImportPanes;
    std::vector<std::unique_ptr<CClosingCollectionPane>> m_aCollectionPanes;
};

// --- The import pane ---

TEST_F(CGradientPaneTest, ClicksChooseRowsByTheirModifiers)
{
    const uint32_t shift = CAppBase::kKeyShift, ctrl = CAppBase::kKeyCommand;
    // With several allowed, a plain click toggles just as Ctrl does. A Shift click replaces the
    // whole choice with a range. It starts at the nearest chosen row before the clicked one, even
    // when a later one is closer: with 1 and 8 chosen, a click on 5 gives 1 to 5 and drops 8. Only
    // with none before does the range run to the chosen row after, as 8 gives 5 to 8.
    const struct
    {
        const char* name;
        long single;
        std::set<long> before;
        long clicked;
        std::set<uint32_t> keys;
        std::set<long> after;
    } cases[] = {
        {"single: a plain click", 1, {1}, 5, {}, {5}},
        {"single: Shift acts as a plain click", 1, {1}, 5, {shift}, {5}},
        {"single: Ctrl acts as a plain click", 1, {1}, 5, {ctrl}, {5}},
        {"single: the chosen row stays chosen", 1, {5}, 5, {}, {5}},
        {"several: a plain click adds", 0, {1}, 5, {}, {1, 5}},
        {"several: a plain click drops", 0, {1, 5}, 5, {}, {1}},
        {"several: Ctrl toggles on", 0, {1}, 5, {ctrl}, {1, 5}},
        {"several: Ctrl toggles off", 0, {1, 5}, 1, {ctrl}, {5}},
        {"Shift: from the chosen row before", 0, {1, 8}, 5, {shift}, {1, 2, 3, 4, 5}},
        {"Shift: to the chosen row after", 0, {8}, 5, {shift}, {5, 6, 7, 8}},
        {"Shift: nothing chosen", 0, {}, 5, {shift}, {5}},
        {"Shift: only the clicked row chosen", 0, {5}, 5, {shift}, {5}},
        {"Shift: the nearest before counts", 0, {0, 3}, 6, {shift}, {3, 4, 5, 6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImportPane* pane = MakeImportPane({"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"}, c.single);
        ASSERT_EQ(pane->RowCount(), 10);
        EXPECT_TRUE(Chosen(*pane).empty());
        // The starting choice is set directly and not by clicks, so that it does not depend on the
        // click rules under test.
        for (long row : c.before)
            pane->SetActiveState(pane->Row(row), 1, 0);
        Click(*pane, c.clicked, c.keys);
        EXPECT_EQ(Chosen(*pane), c.after);
        for (long k = 0; k < pane->RowCount(); ++k)
        {
            // A chosen row's button is held down, its mark shows image 1.
            EXPECT_EQ(pane->Row(k)->m_nLockState != 0, c.after.count(k) == 1) << k;
            // The button carries its row number, which has to survive any change of the choice.
            EXPECT_EQ(pane->Row(k)->Root()->GetUserData(0), uint32_t(k));
        }
    }
}

TEST_F(CGradientPaneTest, CtrlAChoosesEveryRowAndCtrlDNoneWhenSeveralMayBeChosen)
{
    const uint32_t ctrl = CAppBase::kKeyCommand;
    const struct
    {
        const char* name;
        long single;
        std::set<uint32_t> keys;
        uint32_t key;
        // 2 when the pane takes the key, 0 when it leaves the key to others.
        long result;
        std::set<long> after;
    } cases[] = {
        {"Ctrl+A", 0, {ctrl}, 'A', 2, {0, 1, 2}},
        {"Ctrl+a", 0, {ctrl}, 'a', 2, {0, 1, 2}},
        {"Ctrl+D", 0, {ctrl}, 'D', 2, {}},
        {"Ctrl+d", 0, {ctrl}, 'd', 2, {}},
        {"A without Ctrl", 0, {}, 'A', 0, {1}},
        {"Ctrl+B", 0, {ctrl}, 'B', 0, {1}},
        {"Ctrl+A in single choice", 1, {ctrl}, 'A', 0, {1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImportPane* pane = MakeImportPane({"a", "b", "c"}, c.single);
        // Starting from the middle row alone tells the three outcomes apart: {0, 1, 2} means all
        // were chosen, {} none, and {1} that the key did nothing.
        pane->SetActiveState(pane->Row(1), 1, 0);
        app.m_aKeysDown = c.keys;
        CWidget* handled = nullptr;
        EXPECT_EQ(pane->HandleLocalKey(pane, nullptr, handled, c.key), c.result);
        app.m_aKeysDown.clear();
        EXPECT_EQ(Chosen(*pane), c.after);
    }
}

TEST_F(CGradientPaneTest, AGradientWithoutANameShowsNoNameOnARowOfItsStripAndTwenty)
{
    ImportPane* pane = MakeImportPane({"Dawn", "$$$", "$$$x", "$$", ""}, 0);
    ASSERT_EQ(pane->RowCount(), 5);
    // The mark of a gradient without a name is a leading "$$$", whatever follows it. Two dollar
    // signs are an ordinary name and are shown; an empty name is hidden like a marked one.
    const struct
    {
        long row;
        const char* shown; // null: the name is hidden
    } cases[] = {{0, "Dawn"}, {1, nullptr}, {2, nullptr}, {3, "$$"}, {4, nullptr}};
    long y = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        // Row() gives the row's button; the row widget that holds the label and the strip is the
        // parent of the button's root.
        CWidget* row = pane->Row(c.row)->Root()->Parent();
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->GetResourceID(), uint32_t(ImportPane::kRowID));
        auto* label = dynamic_cast<CTxWidget*>(row->FindByID(ImportPane::kRowNameID));
        auto* strip = dynamic_cast<CImWidget*>(row->FindByID(ImportPane::kRowPreviewID));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(label->Visible() != 0, c.shown != nullptr);
        if (c.shown)
        {
            EXPECT_EQ(Utf8(label->String()), c.shown);
            EXPECT_GT(row->Height(), strip->Height() + 20);
        }
        else
        {
            EXPECT_EQ(row->Height(), strip->Height() + 20);
        }
        // Rows follow each other a pixel apart, each showing its strip.
        EXPECT_EQ(row->ClientRect().top, y);
        y += long(row->Height()) + 1;
        ASSERT_NE(strip->Image(), nullptr);
        EXPECT_EQ(strip->Image()->GetWidth(), strip->Width());
    }
    // After the loop y has counted a gap below the last row as well, hence the 1 taken off: five
    // rows have four gaps between them, and the list ends flush with the last row.
    EXPECT_EQ(long(pane->Contents()->FindByID(ImportPane::kContentID)->Height()), y - 1);
}

TEST_F(CGradientPaneTest, RowsTakeThePanelColourUnlessItIsTooDark)
{
    // The two greys lie on either side of the limit: 0x34 is 52 of 255, about 0.204, and is kept,
    // while 0x30 is 48 of 255, about 0.188, and gives way to the light grey.
    const struct
    {
        uint32_t colour, tint;
    } cases[] = {
        {0xFFD3FF4Cu, 0xFFD3FF4Cu}, // the default green
        {0xFFFFFFFFu, 0xFFFFFFFFu}, // white stays
        {0xFF343434u, 0xFF343434u}, // lightness 0.2
        {0xFF303030u, 0xFFD0D0D0u}, // darker
        {0xFF000000u, 0xFFD0D0D0u}, // black
    };
    // One pane serves all the cases, so each new colour has to reach rows that already exist, not
    // just rows made later.
    ImportPane* pane = MakeImportPane({"a", "b"}, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        EXPECT_EQ(pane->UpdatePanelStyle(CPixel(c.colour), 0), 0);
        for (long k = 0; k < pane->RowCount(); ++k)
        {
            auto* row = dynamic_cast<CCoWidget*>(pane->Row(k)->Root()->Parent());
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->GetClientColour().Value(), c.tint);
        }
    }
}

TEST_F(CGradientPaneTest, ClosingHandsTheChosenGradientsInListOrderOnlyOnAccept)
{
    // Two kinds of nothing are told apart in the last column: {{}} is one message with an empty
    // array, sent when rows exist but none is chosen, and {} is no message, as for an empty list
    // or any result other than OK.
    const struct
    {
        const char* name;
        std::vector<std::string> gradients;
        std::set<long> chosen;
        long result;
        std::vector<std::vector<std::string>> received;
    } cases[] = {
        {"accepted", {"a", "b", "c"}, {2, 0}, ImportPane::kOKID, {{"a", "c"}}},
        {"accepted with nothing chosen", {"a", "b"}, {}, ImportPane::kOKID, {{}}},
        {"an empty list", {}, {}, ImportPane::kOKID, {}},
        {"Escape", {"a", "b"}, {0}, 0, {}},
        {"Cancel", {"a", "b"}, {0}, ImportPane::kCancelID, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The receiver belongs to the fixture and outlives each case, so the lists of the case
        // before have to go first.
        m_Receiver.m_aReceived.clear();
        ImportPane* pane = MakeImportPane(c.gradients, 0);
        for (long row : c.chosen)
            pane->SetActiveState(pane->Row(row), 1, 0);
        EXPECT_EQ(pane->CloseModalPane(c.result), 0);
        EXPECT_EQ(m_Receiver.m_aReceived, c.received);
        // The sender is not cleared between cases, so it says something only where this case sent
        // a message.
        if (!c.received.empty())
        {
            EXPECT_EQ(m_Receiver.m_pSender, pane);
        }
        // The gradients stay the pane's.
        EXPECT_EQ(pane->Gradients().GetSize(), long(c.gradients.size()));
    }
}

TEST_F(CGradientPaneTest, ShowingReadsTheFileAndTellsWhatCannotBeOpened)
{
    // A folder with a gradient file's extension: the path exists, yet it cannot be opened as a
    // file. This takes it past a mere check for existence.
    const std::string folder = m_Temp.Root() + "/folder.grd";
    fs::create_directories(folder);
    const std::string junk = m_Temp.Root() + "/junk.grd";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the pane reads it.
    std::ofstream(junk) << "not a gradient file";
    const struct
    {
        const char* name;
        std::string path;
        long rows;
        long code; // the report's, 0 for none
        uint32_t text;
    } cases[] = {
        {"an image editor's file", PIGMORA_TEST_DATA "/colour/editor-v3.grd", 2, 0, 0},
        {"a file that is gone", m_Temp.Root() + "/gone.grd", 0, 16, CGradientManager::kOwnFileFailedText},
        {"a file that cannot be opened", folder, 0, 16, CGradientManager::kOwnFileFailedText},
        // Told by the gradient manager.
        {"a file that does not read", junk, 0, 17, CGradientManager::kImportFailedText},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Alerts.Clear();
        // The pane starts with a row and in single choice, so that both have to be replaced by
        // what the setup brings. When the file fails, the old row must be gone too, or the row
        // count would be 1 and not 0.
        ImportPane* pane = MakeImportPane({"left over"}, 1);
        gCFRef file = File(c.path);
        CQK4PSGradientImportSetup setup(&file, 0);
        EXPECT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&setup))), 0);
        EXPECT_EQ(pane->RowCount(), c.rows);
        EXPECT_EQ(pane->m_Setup.m_nSinglePick, 0);
        EXPECT_TRUE(Chosen(*pane).empty());
        EXPECT_EQ(Alerts(), c.code ? std::vector<std::string>{Report(c.code, Text(c.text))} : std::vector<std::string>{});
    }
    ImportPane* pane = MakeImportPane({}, 1);
    // Called without a setup, the pane refuses with 6 and has no file to read.
    EXPECT_EQ(pane->PrepareForShow(0, 0, 0), 6);
}

// --- The collection pane ---

TEST_F(CGradientPaneTest, ASecondClickOnTheSameTileWithin500msAcceptsIt)
{
    // The limit itself is already too late: 499 ms accepts, 500 ms does not. Both clicks also have
    // to hit the same tile; a quick click on another one merely moves the choice there.
    const struct
    {
        const char* name;
        const char* second;
        uint64_t afterMs;
        bool closes;
    } cases[] = {
        {"the same tile, 499 ms on", "Ember.gradient", 499, true},
        {"the same tile, 500 ms on", "Ember.gradient", 500, false},
        {"another tile, 100 ms on", "Flame.gradient", 100, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CClosingCollectionPane* pane = MakeCollectionPane();
        ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
        ASSERT_EQ(pane->TileCount(), 2);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Ember.gradient")), 0);
        // The test's own clock is moved by hand, so the cases on either side of the limit do not
        // depend on how fast the machine runs.
        clock.AdvanceMilliSeconds(c.afterMs);
        (void)pane->HandleButton(TileOf(*pane, c.second));
        EXPECT_EQ(pane->m_aClosed, c.closes ? std::vector<long>{CQK3ResourcePane::kAcceptValue} : std::vector<long>{});
        ASSERT_NE(pane->ModalDataObject(), nullptr);
        // The second click's tile is the chosen object in each case, accepted or not. This can be
        // asked after an accept because the test's pane records its closing and does not close.
        EXPECT_EQ(Utf8(pane->ModalDataObject()->FullName()), c.second);
        if (!c.closes)
        {
            EXPECT_NE(TintOf(TileOf(*pane, c.second)), 0xFFFFFFFFu);
            const char* other = std::string(c.second) == "Ember.gradient" ? "Flame.gradient" : "Ember.gradient";
            EXPECT_EQ(TintOf(TileOf(*pane, other)), 0xFFFFFFFFu);
        }
    }
    // Over the three cases Ember is clicked five times and Flame once, on three different panes.
    // Two favourites remain, so a file is listed once however often it is chosen.
    EXPECT_EQ(m_pManager->Collection()->Favourites().ObjectCount(), 2);
}

TEST_F(CGradientPaneTest, TheChosenTileTakesTheInterfaceColourUnlessItIsTooDarkOrPale)
{
    // Unlike the import pane's rows, white is replaced here: tiles that are not chosen are white
    // themselves, so a white tint would leave the chosen one looking like the rest.
    const struct
    {
        uint32_t colour, tint;
    } cases[] = {
        {0xFFD3FF4Cu, 0xFFD3FF4Cu}, // the default green
        {0xFFFFFFFFu, 0xFFD0D0D0u}, // white
        {0xFF202060u, 0xFFD0D0D0u}, // dark
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        // The message takes the colour by address, and the pane is made after it is sent, so the
        // pane has to pick up a colour that is already set.
        uint32_t colour = c.colour;
        (void)ui.ProcessData(msgPanelColour, nullptr, int64_t(reinterpret_cast<intptr_t>(&colour)), 1);
        CClosingCollectionPane* pane = MakeCollectionPane();
        ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Flame.gradient")), 0);
        EXPECT_EQ(TintOf(TileOf(*pane, "Flame.gradient")), c.tint);
        EXPECT_EQ(TintOf(TileOf(*pane, "Ember.gradient")), 0xFFFFFFFFu);
        // A page made again keeps the chosen file's tint.
        ASSERT_EQ(pane->UpdatePageContents(Warm(), 0), 0);
        EXPECT_EQ(TintOf(TileOf(*pane, "Flame.gradient")), c.tint);
    }
}

TEST_F(CGradientPaneTest, TilesShowTheStripAndMarkTheInstalledFiles)
{
    // Goes into the user's folder of the same category. The collection joins both folders, so the
    // page has three tiles: two shipped and this one.
    WriteGradient(UserWarm() + "/Mine.gradient", Named("Mine"));
    ASSERT_EQ(m_pManager->RescanGradientFiles(), 0);
    CClosingCollectionPane* pane = MakeCollectionPane();
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    ASSERT_EQ(pane->TileCount(), 3);
    // Set by Ember and read by Mine, so the shipped file has to come first in the loop.
    long labelX = -1;
    for (const char* name : {"Ember.gradient", "Mine.gradient"})
    {
        SCOPED_TRACE(name);
        CQK2Button* tile = TileOf(*pane, name);
        ASSERT_NE(tile, nullptr);
        const bool installed = std::string(name) != "Mine.gradient";
        CWidget* marker = tile->Root()->FindByID(CollectionPane::kTileMarkerID);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->Visible() != 0, installed);
        auto* label = dynamic_cast<CTxWidget*>(tile->Root()->FindByID(CollectionPane::kTileLabelID));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Utf8(label->String()), std::string(name).substr(0, std::string(name).find('.')));
        if (installed)
            labelX = label->ClientRect().left;
        else
        {
            // Without its marker the label moves left into the free space, by the marker's width
            // and the gap of 2.
            EXPECT_EQ(labelX, label->ClientRect().left + long(marker->Width()) + 2);
        }
        // The strip is the gradient: red to blue over the checkerboard.
        auto* strip = dynamic_cast<CImWidget*>(tile->Root()->FindByID(CollectionPane::kTilePreviewID));
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(strip->Image(), nullptr);
        CImNav nav(strip->Image());
        // The ends of the top row are the gradient's two stops. The limits of 200 and 50 leave
        // room for the pixels not lying exactly on positions 0 and 1.
        const CPixel left = nav.Row(0)[0];
        const CPixel right = nav.Row(0)[nav.m_nWidth - 1];
        EXPECT_GT(left.R(), 200);
        EXPECT_LT(left.B(), 50);
        EXPECT_GT(right.B(), 200);
        EXPECT_LT(right.R(), 50);
        EXPECT_EQ(left.A(), 255);
    }
    // A file gone since the listing gives no tile.
    fs::remove(UserWarm() + "/Mine.gradient");
    // There is no rescan in between: the collection may still list the file, and the page update
    // alone has to leave it out.
    ASSERT_EQ(pane->UpdatePageContents(Warm(), 0), 0);
    EXPECT_EQ(pane->TileCount(), 2);
}

TEST_F(CGradientPaneTest, ImportedGradientsGetUniqueSafeNamesInTheUsersFolder)
{
    const std::string untitled = Text(CollectionPane::kUntitledText);
    // The rules for file names: a name already taken gets a number from 2 on; each slash,
    // backslash and colon becomes a dash; a name that is empty, marked with "$$$" or starts with a
    // dot becomes the untitled text, so ".." cannot lead out of the folder.
    const struct
    {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::string> files; // the new files, sorted
    } cases[] = {
        {"a plain name", {"Dusk"}, {"Dusk.gradient"}},
        {"one name twice", {"Dusk", "Dusk"}, {"Dusk 2.gradient", "Dusk.gradient"}},
        {"no name", {"$$$a"}, {untitled + ".gradient"}},
        {"an empty name", {""}, {untitled + ".gradient"}},
        {"folder separators", {"a/b\\c:d"}, {"a-b-c-d.gradient"}},
        {"a hidden name", {".profile"}, {untitled + ".gradient"}},
        {"the parent folder", {".."}, {untitled + ".gradient"}},
    };
    CClosingCollectionPane* pane = MakeCollectionPane();
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with the user's folder gone, so numbering begins afresh and the import
        // has to make the folder again.
        fs::remove_all(UserWarm());
        std::vector<CQKGradient> gradients;
        for (const std::string& name : c.names)
            gradients.push_back(Named(name));
        EXPECT_EQ(Import(*pane, gradients), 0);
        const std::set<std::string> written = FilesIn(UserWarm());
        EXPECT_EQ(std::vector<std::string>(written.begin(), written.end()), c.files);
        EXPECT_TRUE(Alerts().empty());
        for (size_t k = 0; k < c.files.size(); ++k)
        {
            // The file holds the gradient under its own name.
            const std::string read = ReadName(UserWarm() + "/" + c.files[k]);
            // Only the file's name is altered. The gradient inside keeps the name it came with, so
            // "a-b-c-d.gradient" still holds "a/b\c:d".
            EXPECT_TRUE(std::find(c.names.begin(), c.names.end(), read) != c.names.end()) << read;
        }
        // The two shipped files plus the new ones, so 4 after "Dusk" twice. The files of the case
        // before have been deleted, so the count also shows that an import brings the collection
        // in line with the disk.
        EXPECT_EQ(m_pManager->Collection()->CategoryByUID(Warm())->ObjectCount(), long(2 + c.files.size()));
    }
    // The shipped files are never touched.
    EXPECT_EQ(FilesIn(m_Shipped + "/Warm"), (std::set<std::string>{"Ember.gradient", "Flame.gradient"}));
}

TEST_F(CGradientPaneTest, FailedImportsAreToldOnceAndTheOthersStay)
{
    CClosingCollectionPane* pane = MakeCollectionPane();
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    // Names no file system takes.
    const std::string longA(300, 'a'), longB(300, 'b');
    // The good gradient stands between two that fail, so the import has to go on after the first
    // failure. The failures are gathered and told in one alert, in the order given, and the call
    // still returns 0.
    std::vector<CQKGradient> gradients{Named(longA), Named("Kept"), Named(longB)};
    EXPECT_EQ(Import(*pane, gradients), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(16, Text(CollectionPane::kNotImportedText) + " " + longA +
                                                                ", " + longB)});
    EXPECT_EQ(FilesIn(UserWarm()), std::set<std::string>{"Kept.gradient"});
}

TEST_F(CGradientPaneTest, TheFavouritesTakeNoImports)
{
    CClosingCollectionPane* pane = MakeCollectionPane();
    CQK2Control* import = pane->GetControl(CollectionPane::kImportButtonID);
    ASSERT_NE(import, nullptr);
    ASSERT_NE(pane->GetControl(CollectionPane::kMenuButtonID), nullptr);
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    EXPECT_TRUE(import->Active());
    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kFavouritesGroup, 0), 0);
    EXPECT_FALSE(import->Active());
    // The inactive button is not the only guard: the message is sent straight to the pane here,
    // and it has to drop the gradients without a file or an alert.
    std::vector<CQKGradient> gradients{Named("Dropped")};
    EXPECT_EQ(Import(*pane, gradients), 0);
    EXPECT_TRUE(FilesIn(UserWarm()).empty());
    EXPECT_TRUE(Alerts().empty());

    // The menu button opens the pane's menu.
    ASSERT_EQ(pane->HandleButton(pane->GetControl(CollectionPane::kMenuButtonID)), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, CollectionPane::kMenuID);
}
TEST_F(CGradientPaneTest, GradientsChosenFromAnImageEditorsFileAreWrittenIntoTheCategory)
{
    CClosingCollectionPane* collection = MakeCollectionPane();
    ASSERT_EQ(collection->SelectGroup(Warm(), 0), 0);
    ImportPane* pane = MakeImportPane({}, 0);
    // Takes the place of the recording receiver, so that closing the import pane hands its
    // gradients straight to the collection pane, as in the running program.
    pane->m_pTarget = collection;
    gCFRef file = File(PIGMORA_TEST_DATA "/colour/editor-v3.grd");
    CQK4PSGradientImportSetup setup(&file, 0);
    ASSERT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&setup))), 0);
    ASSERT_EQ(pane->RowCount(), 2);
    app.m_aKeysDown = {CAppBase::kKeyCommand};
    CWidget* handled = nullptr;
    // Chooses both rows by Ctrl+A; closing with OK then sends them, and the files are written
    // before CloseModalPane returns.
    EXPECT_EQ(pane->HandleLocalKey(pane, nullptr, handled, 'a'), 2);
    app.m_aKeysDown.clear();
    EXPECT_EQ(pane->CloseModalPane(ImportPane::kOKID), 0);

    // Each under its name in the file, the accented one too.
    EXPECT_EQ(FilesIn(UserWarm()), (std::set<std::string>{"Sol\u00e9.gradient", "Models.gradient"}));
    EXPECT_EQ(ReadName(UserWarm() + "/Models.gradient"), "Models");
    EXPECT_TRUE(Alerts().empty());
}

} // namespace gradientpanestest
