// The swatch-file pane over the built resources: its tiles, the chips of the
// chosen file's colours, clicks and the hand-over of an accepted file to
// the swatch manager.
#include <algorithm>
#include <fstream>

#include "CCoWidget.h"
#include "CQK3SwatchManager.h"
#include "CQK4SampleCollectionPane.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "SwatchTestSupport.h"
#include "gCErrors.h"

namespace samplecollectiontest
{
using namespace resourcepanetest;
using Pane = CQK4SampleCollectionPane;
using swatchtest::Bytes;
using swatchtest::Header;
using swatchtest::Put32;
using swatchtest::Record;
using swatchtest::operator+;

// A version 1 swatch file of the colours.
Bytes SwatchFile(const std::vector<uint32_t>& colours)
{
    // The count goes in front of the colours, so an empty list still makes a well-formed file
    // whose record says 0. Empty.swatches relies on that: it can be read, but has nothing to show.
    Bytes payload;
    Put32(payload, uint32_t(colours.size()));
    for (uint32_t colour : colours)
        Put32(payload, colour);
    return Header() + Record(CQK3SwatchManager::kBlockTag, payload);
}

void Write(const std::string& path, const Bytes& bytes)
{
    // Files go into folders that may not exist yet, such as a category or the "outside" folder.
    // Folders already there are no error, so repeated writes to one category work.
    fs::create_directories(fs::path(path).parent_path());
    swatchtest::WriteFile(path, bytes);
}

// The pane with its closing kept instead of done.
class CClosingPane : public Pane
{
public:
    // Keeps the result and reports success without closing, so a test can still ask the pane for
    // its chips and its modal data object after a click that accepts.
    long CloseModalPane(long result) override
    {
        m_aClosed.push_back(result);
        return 0;
    }
    // The results in the order they came; an empty list means the pane never asked to close.
    std::vector<long> m_aClosed;
};

// The swatch manager on the fixture's folders, with one shipped category
// ("Palettes") of four files, reached by the pane through the UI manager.
class CSampleCollectionTest : public CResourcePaneFixture
{
protected:
    // The order matters: the base fixture supplies the folders and the UI manager, the manager is
    // set up before it is handed over, and the files are written before the rescan.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        auto manager = std::make_unique<CQK3SwatchManager>();
        ASSERT_EQ(manager->SetupManager(), 0);
        // Taken before the move, which leaves the unique_ptr empty. From then on the UI manager
        // holds the object and this pointer only borrows it.
        m_pManager = manager.get();
        ui.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(manager));
        m_Shipped = Utf8(m_pManager->Collection()->AppFolder()->Reference());
        // Seven colours are enough to need a second row of chips in the preview, which the flow
        // test counts on.
        Write(Shipped("Seven.swatches"), SwatchFile({0xFF102030u, 0xFF203040u, 0xFF304050u, 0xFF405060u,
                                                     0xFF506070u, 0xFF607080u, 0xFF708090u}));
        Write(Shipped("Two.swatches"), SwatchFile({0xFFC04020u, 0xFF20C040u}));
        Write(Shipped("Empty.swatches"), SwatchFile({}));
        Write(Shipped("An Extremely Long Name For A Swatch File.swatches"), SwatchFile({0xFF000000u}));
        // The collection has to look at the disk again to learn of the four files just written;
        // the tests' starting count of four tiles rests on this.
        ASSERT_EQ(m_pManager->Collection()->RescanCollection(), 0);
    }
    void TearDown() override
    {
        // The test's own panes go first, while the window and the managers they were set up with
        // are still there; the base class takes those down last.
        m_aPanes.clear();
        // A pane the UI manager made goes before the window it lies in.
        if (CQK3PaneFace* made = ui.GetPanel(Pane::kPanelID, nullptr, 0, nullptr))
            (void)ui.RemovePanel(made);
        CResourcePaneFixture::TearDown();
    }

    std::string Shipped(const std::string& name) const { return m_Shipped + "/Palettes/" + name; }
    long Palettes() const { return m_pManager->Collection()->CategoryUIDByName(G("Palettes")); }

    // The pane belongs to m_aPanes and the pointer holds until TearDown. Later calls may make the
    // vector grow, but that moves the owning pointers and not the panes. The checks are EXPECT
    // because an ASSERT cannot leave a function that returns a value.
    CClosingPane* MakeSwatchPane()
    {
        auto pane = std::make_unique<CClosingPane>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        m_aPanes.push_back(std::move(pane));
        CClosingPane* made = m_aPanes.back().get();
        EXPECT_EQ(made->SelectGroup(Palettes(), 0), 0);
        return made;
    }
    // Finds a tile through its file and not its position: the root's user data 0 is the index of
    // the tile's object on the page. The name includes the extension. Null when no tile matches,
    // which the helpers below accept.
    static CQK2Button* TileOf(Pane& pane, const std::string& fullName)
    {
        for (long k = 0; k < pane.TileCount(); ++k)
            if (CWidget* tile = pane.TileButton(k)->Root())
                if (gCFRef* file = pane.PageObject(long(tile->GetUserData(0)));
                    file && Utf8(file->FullName()) == fullName)
                    return pane.TileButton(k);
        return nullptr;
    }
    static CTxWidget* LabelOf(CQK2Button* tile)
    {
        return tile ? dynamic_cast<CTxWidget*>(tile->Root()->FindByID(uint32_t(Pane::kTileLabelID))) : nullptr;
    }
    // 0 stands for a missing tile or a root without a client colour; a tile that is not chosen is
    // expected to have 0xFFFFFFFF.
    static uint32_t TintOf(CQK2Button* tile)
    {
        auto* widget = tile ? dynamic_cast<CCoWidget*>(tile->Root()) : nullptr;
        return widget ? widget->GetClientColour().Value() : 0;
    }
    // The preview's chips in reading order: row by row, left to right.
    static std::vector<CCoWidget*> ChipWidgets(const Pane& pane)
    {
        std::vector<CCoWidget*> chips;
        CWidget* content = pane.PreviewContent();
        for (long k = 0; content && k < content->ChildCount(); ++k)
            if (auto* chip = dynamic_cast<CCoWidget*>(content->Child(k)))
                chips.push_back(chip);
        // Sorting by place makes the result independent of the order in which the pane added its
        // children. Chips of a row share their top, so left decides between them.
        std::sort(chips.begin(), chips.end(),
                  [](CCoWidget* a, CCoWidget* b)
                  {
                      const gCRect &ra = a->ClientRect(), &rb = b->ClientRect();
                      return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
                  });
        return chips;
    }
    static std::vector<uint32_t> Chips(const Pane& pane)
    {
        std::vector<uint32_t> colours;
        for (CCoWidget* chip : ChipWidgets(pane))
            colours.push_back(chip->GetClientColour().Value());
        return colours;
    }
    // Builds the whole alert text as the pane is expected to tell it: the text of the error code,
    // a line feed, then the pane's own string.
    std::string Report(long code, uint32_t text) const
    {
        gCString words;
        GetErrorString(code, &words);
        words += u'\n';
        words += m_Strings.GetString(text, 0);
        return Utf8(words);
    }

    // Not owned; the UI manager keeps it after SetUp.
    CQK3SwatchManager* m_pManager = nullptr;
    // The collection's application folder; categories are folders right below it.
    std::string m_Shipped;
    std::vector<std::unique_ptr<CClosingPane>> m_aPanes;
};

TEST(CChipFlowTest, ChipsWrapBeforeTheyWouldReachTheRightEdge)
{
    const struct
    {
        const char* name;
        // chip is both the width and the height of a chip, width that of the content.
        long chip, width, count;
        std::vector<gCPoint> places;
        long height;
    } cases[] = {
        {"16 px chips in 100 px: four to a row", 16, 100, 5,
         {{5, 5}, {26, 5}, {47, 5}, {68, 5}, {5, 26}}, 47},
        // The fourth chip ends the row: the content takes the empty row
        // that follows.
        {"a full row", 16, 100, 4, {{5, 5}, {26, 5}, {47, 5}, {68, 5}}, 47},
        {"a part row", 16, 100, 3, {{5, 5}, {26, 5}, {47, 5}}, 26},
        // The next chip would end exactly at the edge: it goes below.
        {"touching the edge wraps", 16, 110, 5, {{5, 5}, {26, 5}, {47, 5}, {68, 5}, {5, 26}}, 47},
        {"a pixel more fits one more", 16, 111, 5, {{5, 5}, {26, 5}, {47, 5}, {68, 5}, {89, 5}}, 47},
        {"18 px chips", 18, 108, 5, {{5, 5}, {28, 5}, {51, 5}, {74, 5}, {5, 28}}, 51},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A flow remembers where the next chip goes, so each case needs a new one.
        Pane::CChipFlow flow(c.width);
        std::vector<gCPoint> places;
        for (long k = 0; k < c.count; ++k)
            places.push_back(flow.Place(c.chip, c.chip));
        EXPECT_EQ(places, c.places);
        EXPECT_EQ(flow.ContentHeight(), c.height);
    }
}

// A short name keeps the 13 px font; the long one is shrunk, but stops at 10 px even if it may not
// fit.
TEST_F(CSampleCollectionTest, TheTilesShowTheFilesNamesShrunkToTenAtTheLeast)
{
    CClosingPane* pane = MakeSwatchPane();
    ASSERT_EQ(pane->TileCount(), 4);
    const struct
    {
        const char* file;
        long height;
    } cases[] = {
        {"Two.swatches", 13},
        {"An Extremely Long Name For A Swatch File.swatches", 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CQK2Button* tile = TileOf(*pane, c.file);
        ASSERT_NE(tile, nullptr);
        CTxWidget* label = LabelOf(tile);
        ASSERT_NE(label, nullptr);
        // The label leaves out the extension, while TileOf matches the name with it.
        EXPECT_EQ(Utf8(label->String()), fs::path(c.file).stem().string());
        EXPECT_EQ(label->FontPixelHeight(), c.height);
        EXPECT_TRUE(tile->Root()->Active());
        // The shipped files carry the lock.
        CWidget* marker = tile->Root()->FindByID(uint32_t(Pane::kTileMarkerID));
        ASSERT_NE(marker, nullptr);
        EXPECT_TRUE(marker->Visible());
    }
    // One tile to a row.
    EXPECT_EQ(pane->TileButton(0)->Root()->ClientRect().left, pane->TileButton(1)->Root()->ClientRect().left);
    // The pane opens on the category shown last.
    EXPECT_EQ(Utf8(m_pManager->Collection()->LastCategory()), "Palettes");
}

// The cases build on each other in one pane: the first two messages bring in the file written just
// before, giving 5 and then 6 tiles. The third names a category that is not shown, so the page
// stays at 6 although another file lies in the folder.
TEST_F(CSampleCollectionTest, AFileAddedToTheShownCategoryRebuildsItsPage)
{
    const struct
    {
        const char* name;
        // Palettes() is known only at run time, so 0 is replaced by it when the message is sent.
        int64_t category; // 0: the shown one
        long tiles;
    } cases[] = {
        {"the shown category", 0, 5},
        {"any category", -1, 6},
        {"another category", 99999, 6},
    };
    CClosingPane* pane = MakeSwatchPane();
    ASSERT_EQ(pane->TileCount(), 4);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(Shipped(std::string("Added ") + c.name + ".swatches"), SwatchFile({0xFF00FF00u}));
        (void)pane->ProcessContentData(msgSwatchFileAdded, m_pManager, c.category ? c.category : Palettes(), 1);
        EXPECT_EQ(pane->TileCount(), c.tiles);
    }
}

TEST_F(CSampleCollectionTest, ATileWhoseFileIsGoneIsInactive)
{
    CClosingPane* pane = MakeSwatchPane();
    // The file goes after the pane has listed it, and the collection is not rescanned. Updating
    // the page must therefore keep the tile and notice on its own that the file is missing.
    fs::remove(Shipped("Two.swatches"));
    ASSERT_EQ(pane->UpdatePageContents(Palettes(), 0), 0);
    ASSERT_NE(TileOf(*pane, "Two.swatches"), nullptr);
    EXPECT_FALSE(TileOf(*pane, "Two.swatches")->Root()->Active());
    EXPECT_TRUE(TileOf(*pane, "Seven.swatches")->Root()->Active());
    // Files are added to a category only.
    CQK2Control* add = pane->GetControl(Pane::kAddButtonID);
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->Active());
    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kFavouritesGroup, 0), 0);
    EXPECT_FALSE(add->Active());
}

// The interval is open at its end: 499 ms after the first click a second one accepts, 500 ms after
// it is a plain click again. The fixture's clock is moved by hand, so the limit is tested to the
// millisecond.
TEST_F(CSampleCollectionTest, AClickShowsTheFilesColoursAndOnlyASecondOnTheSameTileSoonAfterAccepts)
{
    const struct
    {
        const char* name;
        const char* second;
        uint64_t afterMs;
        bool closes;
    } cases[] = {
        {"the same tile, 499 ms on", "Seven.swatches", 499, true},
        {"the same tile, 500 ms on", "Seven.swatches", 500, false},
        {"another tile, 100 ms on", "Two.swatches", 100, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CClosingPane* pane = MakeSwatchPane();
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Seven.swatches")), 0);
        EXPECT_EQ(Chips(*pane).size(), 7u);
        clock.AdvanceMilliSeconds(c.afterMs);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, c.second)), 0);
        EXPECT_EQ(pane->m_aClosed, c.closes ? std::vector<long>{CQK3ResourcePane::kAcceptValue} : std::vector<long>{});
        // The object follows the latest click whether or not it accepted, so it is checked in all
        // three cases.
        ASSERT_NE(pane->ModalDataObject(), nullptr);
        EXPECT_EQ(Utf8(pane->ModalDataObject()->FullName()), c.second);
        if (std::string(c.second) == "Two.swatches")
        {
            // The other file's colours replace the first's.
            EXPECT_EQ(Chips(*pane), (std::vector<uint32_t>{0xFFC04020u, 0xFF20C040u}));
            EXPECT_NE(TintOf(TileOf(*pane, "Two.swatches")), 0xFFFFFFFFu);
            EXPECT_EQ(TintOf(TileOf(*pane, "Seven.swatches")), 0xFFFFFFFFu);
        }
    }
    // The cases made five clicks on Seven and one on Two. Clicking a file again adds no second
    // entry, and Two is counted although it was never accepted.
    EXPECT_EQ(m_pManager->Collection()->Favourites().ObjectCount(), 2);
}

TEST_F(CSampleCollectionTest, ChipsFlowInRowsAndTheContentGrowsByARowPerRow)
{
    CClosingPane* pane = MakeSwatchPane();
    CWidget* content = pane->PreviewContent();
    ASSERT_NE(content, nullptr);
    ASSERT_NE(pane->PreviewScrollBar(), nullptr);
    ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Seven.swatches")), 0);
    const std::vector<CCoWidget*> chips = ChipWidgets(*pane);
    ASSERT_EQ(chips.size(), 7u);
    // A second flow, fed the real sizes of the chips, predicts where each must lie. This works
    // only because ChipWidgets returns them in reading order, the order in which they were placed.
    Pane::CChipFlow flow(long(content->Width()));
    for (size_t k = 0; k < chips.size(); ++k)
    {
        const gCPoint place = flow.Place(long(chips[k]->Width()), long(chips[k]->Height()));
        EXPECT_EQ(chips[k]->ClientRect().left, place.x) << k;
        EXPECT_EQ(chips[k]->ClientRect().top, place.y) << k;
        // The gap is kept at the right edge too, not just between chips.
        EXPECT_LE(chips[k]->ClientRect().right + Pane::kChipGap, long(content->Width())) << k;
    }
    EXPECT_GT(chips[6]->ClientRect().top, chips[0]->ClientRect().top) << "seven chips take two rows";
    EXPECT_EQ(long(content->Height()), flow.ContentHeight());
    EXPECT_EQ(Chips(*pane), (std::vector<uint32_t>{0xFF102030u, 0xFF203040u, 0xFF304050u, 0xFF405060u,
                                                   0xFF506070u, 0xFF607080u, 0xFF708090u}));
}

TEST_F(CSampleCollectionTest, AFileWithoutColoursOrUnreadableLeavesAnEmptyPreviewOfTheSameHeight)
{
    // A header and one record without content, kept outside the category so that no tile stands
    // for it.
    Write(m_Temp.Root() + "/outside/Broken.swatches", Header() + Record(0x12345678u, {}));
    const struct
    {
        const char* name;
        std::string path;
        // The complete alerts expected. "open" marks the case whose error code is not fixed here,
        // so just the end of its text is compared.
        std::vector<std::string> reports;
    } cases[] = {
        {"no swatches", Shipped("Empty.swatches"), {}},
        {"not a swatch file", m_Temp.Root() + "/outside/Broken.swatches", {Report(17, Pane::kNotReadText)}},
        {"gone", m_Temp.Root() + "/outside/Gone.swatches", {"open"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CClosingPane* pane = MakeSwatchPane();
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Seven.swatches")), 0);
        // Measured with seven chips showing, so the later comparison proves that emptying the
        // preview does not shrink the content.
        const long height = long(pane->PreviewContent()->Height());
        ASSERT_GT(height, 0);
        m_Alerts.Clear();
        gCFRef file = File(c.path);
        // Returns 0 for the broken and the missing file as well: such a failure reaches the user
        // as an alert, not the caller as an error.
        ASSERT_EQ(pane->UpdateContentPreview(&file, 1), 0);
        EXPECT_TRUE(Chips(*pane).empty());
        EXPECT_EQ(long(pane->PreviewContent()->Height()), height);
        const std::vector<std::string> told = Alerts();
        if (c.reports.size() == 1 && c.reports[0] == "open")
        {
            // The opening's own failure, told with its text.
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(told[0].ends_with("\n" + Text(Pane::kNotOpenedText))) << told[0];
        }
        else
        {
            EXPECT_EQ(told, c.reports);
        }
    }
}

TEST_F(CSampleCollectionTest, AnAcceptedFileIsLoadedByTheSwatchManagerThatAskedForIt)
{
    // The real pane is used here, not CClosingPane, because its closing must hand the file to the
    // manager. The maker has to be registered before ShowPanel can create the pane by its id.
    CQK3UIManagerFace::RegisterPanelMaker(Pane::kPanelID, [] { return static_cast<CQK3PaneFace*>(new Pane); });
    // The manager asks for a file: the command that shows the pane.
    ASSERT_EQ(m_pManager->GetFromCollectionForCommand(CQK3SwatchManager::kImportGlobalFromCollection, nullptr), 0);
    ASSERT_FALSE(ui.m_aCommands.empty());
    EXPECT_EQ(uint32_t(ui.m_aCommands.back().m_nId), 0xB2DFA1BCu);
    // The test does what the command would: it shows the pane with the manager as the one that
    // asked.
    ASSERT_EQ(ui.ShowPanel(Pane::kPanelID, 0, m_pManager, 0, 1, parent), 0);
    auto* pane = dynamic_cast<Pane*>(ui.GetPanel(Pane::kPanelID, nullptr, 0, nullptr));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Visible());
    ASSERT_EQ(pane->SelectGroup(Palettes(), 0), 0);

    ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Two.swatches")), 0);
    // Well within the 500 ms in which a second click on the same tile accepts.
    clock.AdvanceMilliSeconds(200);
    ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Two.swatches")), 0);
    EXPECT_FALSE(pane->Visible());
    gCArray<CQK3SwatchInfo*>* global = m_pManager->SwatchArray(0);
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(global->GetSize(), 2);
    EXPECT_EQ((*global)[0]->m_pxColour.Value(), 0xFFC04020u);
    EXPECT_EQ((*global)[1]->m_pxColour.Value(), 0xFF20C040u);
    // The request is used up once the file is loaded; -1 means that none is waiting.
    EXPECT_EQ(m_pManager->PendingCommand(), -1);
}
} // namespace samplecollectiontest
