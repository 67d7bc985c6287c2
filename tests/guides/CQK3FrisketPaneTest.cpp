// The stencil pane over the built resources: the page of the stencils on the
// canvas with its buttons and their fade, the ruler entry, the file tiles'
// names, and a press on a file tile, clicked or dragged out of the pane.
#include <QColor>
#include <QImage>

#include <filesystem>
#include <memory>
#include <vector>

#include "CFrisketConstructionInfo.h"
#include "CFrisketWidget.h"
#include "CImWidget.h"
#include "CQK3FrisketManager.h"
#include "CQK3FrisketPane.h"
#include "CQK3PushButton.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "gCFTypeList.h"

namespace frisketpanetest
{
using namespace resourcepanetest;
using Pane = CQK3FrisketPane;

// It returns void because ASSERT_TRUE leaves the function with a bare return when it fails.
void WritePicture(const std::string& path, int width, int height)
{
    // QImage::save makes no folders, so the category folder has to exist first. An existing one is
    // left as it is, which lets two pictures share "Shapes".
    fs::create_directories(fs::path(path).parent_path());
    QImage image(width, height, QImage::Format_Grayscale8);
    // This overload takes a raw pixel value, of which an eight-bit image keeps the lowest byte, so
    // the blue 90 becomes the grey level.
    image.fill(qRgb(90, 90, 90));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// A command as it ran: the record a stencil command carried is read while
// it lives, and the pane's state at that moment kept.
struct SCommandSeen
{
    long m_nId = 0;
    // Either a plain number, as the 1 and 0 of the solo mode, or the address of a record that may
    // be gone once the command returns. Tests read m_Record instead of following it.
    int64_t m_nValue = 0;
    bool m_fRecord = false;
    CFrisketConstructionInfo m_Record;
    // Noted while the command runs, so that a test need not touch the stream through the copied
    // record later.
    bool m_fStream = false;
    bool m_fPaneVisible = false;
    long m_nPlacing = 0;
};

// The stencil manager over the fixture's folders, with two shipped
// categories: the guides ("Guides", with "Straight Edge") and "Shapes" (a
// circle and a stencil with a long name), and the stencils on the canvas
// handed out by the UI manager double.
class CFrisketPaneTest : public CResourcePaneFixture
{
protected:
    // The order matters: the manager is set up first because it names the folder the pictures go
    // to, the pictures are written next, and only then is the folder scanned again.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        // Paired with ClearOSImageTypeList in TearDown.
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        auto manager = std::make_unique<CQK3FrisketManager>();
        ASSERT_EQ(manager->SetupRoot(&m_Root), 0);
        ASSERT_NE(manager->Collection(), nullptr);
        // Taken before the move below, which leaves the unique_ptr empty; from then on the UI
        // manager double owns the manager.
        m_pManager = manager.get();
        ui.AdoptManager(CQK3FrisketManagerFace::kManagerKey, std::move(manager));
        m_Shipped = Utf8(m_pManager->Collection()->AppFolder()->Reference());
        // The 4 to 1 shape matters: the test of the guides works out the fitted picture's size and
        // place from it.
        WritePicture(m_Shipped + "/Guides/Straight Edge.png", 40, 10);
        WritePicture(m_Shipped + "/Shapes/Circle.png", 30, 30);
        WritePicture(m_Shipped + "/Shapes/" + kLongName + ".png", 20, 40);
        // The files were written after SetupRoot, so the collection has to look at its folders
        // again to list them.
        ASSERT_EQ(m_pManager->RescanStencils(), 0);
        // Set last, so that nothing sent during the set-up lands in m_aSeen.
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command) { Seen(command); };
    }
    void TearDown() override
    {
        // Cleared before the panes, since Seen reads m_pPane, which points at nothing valid once
        // m_aPanes is empty. Likewise the double's list of bare stencil pointers is emptied before
        // the list that owns the stencils.
        ui.m_fnOnCommand = nullptr;
        m_aPanes.clear();
        ui.m_aStencils.clear();
        m_aStencils.clear();
        gCFTypeList::ClearOSImageTypeList();
        CResourcePaneFixture::TearDown();
    }

    // Serves both as the file's name without its ending and as the title expected on the tile, so
    // the two cannot drift apart.
    static constexpr const char* kLongName = "An Extremely Long Stencil Name";

    // Runs inside the sending of the command, so it catches states that are put back before the
    // press returns, such as a hidden pane or a raised placing flag.
    void Seen(const CFakeUIManager::CCommand& command)
    {
        SCommandSeen seen;
        seen.m_nId = command.m_nId;
        seen.m_nValue = command.m_nValue;
        // Just these two have their value read as a record's address. Reading the value 1 of a
        // solo mode command that way would follow a wild pointer.
        const bool stencil = command.m_nId == Pane::kLoadStencilFromStream || command.m_nId == Pane::kCreateRulerAtPoint;
        if (stencil && command.m_nValue)
        {
            auto* record = reinterpret_cast<CFrisketConstructionInfo*>(intptr_t(command.m_nValue));
            seen.m_fRecord = true;
            seen.m_Record = *record;
            seen.m_fStream = record->m_pStream != nullptr;
            if (m_fnMake)
                record->m_pWidget = m_fnMake();
        }
        // Asks the pane made last, and gives false while there is none.
        seen.m_fPaneVisible = m_pPane && m_pPane->Visible();
        seen.m_nPlacing = m_pManager->PlacingFlag();
        m_aSeen.push_back(seen);
    }
    // The ids in order of arrival, so that one comparison checks which commands ran, how many and
    // in what order.
    std::vector<long> CommandIds() const
    {
        std::vector<long> ids;
        for (const auto& seen : m_aSeen)
            ids.push_back(seen.m_nId);
        return ids;
    }

    long Category(const std::string& name) const
    {
        return m_pManager->Collection()->CategoryUIDByName(G(name));
    }
    // Each pane lives until TearDown, also when a test makes one per case, while m_pPane moves on
    // to the newest. The checks here are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    Pane* MakeFrisketPane()
    {
        auto pane = std::make_unique<Pane>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        m_aPanes.push_back(std::move(pane));
        m_pPane = m_aPanes.back().get();
        return m_pPane;
    }
    // A shown pane on the group.
    Pane* ShownPane(long group)
    {
        Pane* pane = MakeFrisketPane();
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        EXPECT_TRUE(pane->Visible());
        EXPECT_EQ(pane->SelectGroup(group, 0), 0);
        return pane;
    }
    // A stencil the UI manager hands out as lying on the canvas.
    CFrisketWidget* AddStencil(bool shown)
    {
        // The qualified call below goes straight to CWidget without virtual dispatch. A pane
        // already shown is told nothing here; a test sends the message itself when the pane should
        // take notice.
        auto stencil = std::make_unique<CFrisketWidget>();
        (void)stencil->CWidget::SetVisibility(shown ? 1 : 0, 0);
        // The double keeps a bare pointer and m_aStencils the ownership. Moving the unique_ptr
        // does not move the stencil, so the pointer stays good.
        ui.m_aStencils.push_back(stencil.get());
        m_aStencils.push_back(std::move(stencil));
        return m_aStencils.back().get();
    }

    // A null tile, or one without a text widget under the title's id, gives an empty string
    // instead of a crash.
    static std::string TitleOf(CWidget* tile)
    {
        auto* title = tile ? dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(Pane::kFileTitleID))) : nullptr;
        return title ? Utf8(title->String()) : std::string();
    }
    // Gives the first tile with that title, or null. Ask again after the page was rebuilt instead
    // of keeping the pointer.
    static CQK2Button* TileNamed(Pane& pane, const std::string& title)
    {
        for (long k = 0; k < pane.TileCount(); ++k)
            if (TitleOf(pane.TileButton(k)->Root()) == title)
                return pane.TileButton(k);
        return nullptr;
    }
    // A press on the tile with the pointer's path after it (desktop points,
    // one a beat); the button goes up once the path ends.
    long Press(Pane& pane, CQK2Button* tile, const std::vector<gCPoint>& path)
    {
        // The path must be in place before the call, because the handler follows the pointer to
        // the end of the press before it returns.
        Script(path);
        return pane.HandleLocalButtonDown(tile, 0);
    }
    // The same, with what the press handler itself answers.
    long PressWell(Pane& pane, CQK2Button* tile, const std::vector<gCPoint>& path)
    {
        Script(path);
        // HandleLocalButtonDown answers 2 in these tests whether or not the file could be loaded.
        // This inner handler lets a failure through, such as the 24 of a file that will not open.
        return pane.HandleWellButton(tile);
    }
    // The press starts at (200, 200) with the button held. Assigning the path replaces whatever an
    // earlier press left.
    void Script(const std::vector<gCPoint>& path)
    {
        app.m_ptCursor = gCPoint(200, 200);
        app.m_fLButtonDown = 1;
        app.m_aScript.assign(path.begin(), path.end());
    }
    std::vector<std::string> Tiles(Pane& pane) const
    {
        std::vector<std::string> titles;
        for (long k = 0; k < pane.TileCount(); ++k)
            titles.push_back(TitleOf(pane.TileButton(k)->Root()));
        return titles;
    }

    CWidget m_Root;
    // Not owned: the UI manager double holds the manager once SetUp has handed it over.
    CQK3FrisketManager* m_pManager = nullptr;
    std::string m_Shipped;
    std::vector<std::unique_ptr<Pane>> m_aPanes;
    // The pane made last, owned by m_aPanes; Seen asks it whether it is visible.
    Pane* m_pPane = nullptr;
    std::vector<std::unique_ptr<CFrisketWidget>> m_aStencils;
    // Grows over the whole test, so tests that press more than once clear it before each press
    // they check.
    std::vector<SCommandSeen> m_aSeen;
    std::function<CFrisketWidgetFace*()> m_fnMake;
};

// Starts with no stencils so that the empty label is seen to show, then to go once the list has
// entries. A hidden stencil gets a tile just like a shown one.
TEST_F(CFrisketPaneTest, TheCanvasGroupHasATilePerStencilAndAnEmptyPageWithoutAny)
{
    Pane* pane = ShownPane(Pane::kCanvasGroup);
    EXPECT_EQ(pane->TileCount(), 0);
    // The label is not inside the page list, so the search starts from the list's parent.
    CWidget* empty = pane->PageList()->Parent()->FindByID(uint32_t(CQK3ResourcePane::kEmptyLabelID));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Visible());

    (void)AddStencil(true);
    (void)AddStencil(false);
    // A stencil put on the canvas rebuilds the page.
    EXPECT_EQ(pane->ProcessData(0xFF001097, nullptr, 0, 1), 0);
    ASSERT_EQ(pane->TileCount(), 2);
    EXPECT_FALSE(empty->Visible());
    // Two tiles with an eye and a menu button each: 2 × 2 = 4. The tiles themselves are counted
    // apart, by TileCount.
    EXPECT_EQ(pane->ButtonCount(), 4);
    for (long k = 0; k < 2; ++k)
    {
        CWidget* tile = pane->TileButton(k)->Root();
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->GetResourceID(), uint32_t(Pane::kStencilTileID));
        // Slot 0 of the tile's user data carries the stencil's place in the list.
        EXPECT_EQ(tile->GetUserData(0), uint32_t(k));
    }
    // The favourites and the categories have no stencils of the canvas.
    EXPECT_EQ(pane->GetGroupContentCount(CQK3ResourcePane::kFavouritesGroup), -1);
    EXPECT_EQ(pane->GroupSupportsEditMenu(Pane::kCanvasGroup), 0);
    EXPECT_EQ(pane->GroupSupportsEditMenu(Category("Shapes")), 1);
}

TEST_F(CFrisketPaneTest, AHiddenStencilsEyeStaysShutAndOpaqueWhileTheOthersFadeWithThePointer)
{
    (void)AddStencil(true);
    (void)AddStencil(false);
    // Made after both stencils, so the page is built with them and needs no message.
    Pane* pane = ShownPane(Pane::kCanvasGroup);
    ASSERT_EQ(pane->TileCount(), 2);
    struct STile
    {
        CWidget* holder;
        CWidget* eye;
        CWidget* menu;
    };
    std::vector<STile> tiles;
    for (long k = 0; k < 2; ++k)
    {
        CWidget* tile = pane->TileButton(k)->Root();
        tiles.push_back({tile->FindByID(uint32_t(Pane::kHolderID)), tile->FindByID(uint32_t(Pane::kVisibilityButtonID)),
                         tile->FindByID(uint32_t(Pane::kStencilMenuButtonID))});
        ASSERT_NE(tiles.back().holder, nullptr);
        ASSERT_NE(tiles.back().eye, nullptr);
    }
    // Icon 0 is the open eye of a shown stencil, icon 1 the shut eye of a hidden one.
    EXPECT_EQ(tiles[0].eye->GetUserData(Pane::kDataIcon), 0u);
    EXPECT_EQ(tiles[1].eye->GetUserData(Pane::kDataIcon), 1u);

    const struct
    {
        const char* name;
        int tile;     // the tile the pointer is over, -1 none
        // The opacities expected, 0 for gone and 255 for full. The column eye1 is 255 in each row
        // because the second stencil is hidden; the other three follow the pointer. The rows share
        // the same tiles, so in the last row the first tile has to fade back from 255 to 0.
        uint32_t eye0, menu0, eye1, menu1;
    } cases[] = {
        {"away from both", -1, 0, 0, 255, 0},
        {"over the shown one", 0, 255, 255, 255, 0},
        {"over the hidden one", 1, 0, 0, 255, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCPoint at(-500, -500);
        if (c.tile >= 0)
        {
            // ClientRect is given in the parent's coordinates, so the parent does the conversion
            // to desktop points. The middle of the result is surely over the holder.
            gCRect rect = tiles[size_t(c.tile)].holder->ClientRect();
            tiles[size_t(c.tile)].holder->Parent()->LocalToDesktop(rect);
            at = gCPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        }
        app.m_ptCursor = at;
        // The ramp runs to its end in steps of a millisecond.
        for (int beat = 0; beat < 2; ++beat)
        {
            // Both holders are run on each beat, as the tile the pointer has left must fade as
            // well. The second beat finds the clock 1000 further on than the first.
            for (const auto& t : tiles)
                (void)Pane::ActiveFrisketControlHolderHeart(pane, t.holder);
            Advance(1000);
        }
        EXPECT_EQ(tiles[0].eye->Opacity(), c.eye0);
        EXPECT_EQ(tiles[0].menu->Opacity(), c.menu0);
        EXPECT_EQ(tiles[1].eye->Opacity(), c.eye1);
        EXPECT_EQ(tiles[1].menu->Opacity(), c.menu1);
    }
}

TEST_F(CFrisketPaneTest, TheGuidesCategoryStartsWithTheRulerEntryAndLongNamesShrink)
{
    Pane* pane = ShownPane(Category("Guides"));
    // The ruler entry comes before the files and has no file of its own in the folder.
    EXPECT_EQ(Tiles(*pane), (std::vector<std::string>{"Ruler", "Straight Edge"}));
    ASSERT_TRUE(pane->IsRulerEntry(0));
    CWidget* ruler = pane->TileButton(0)->Root();
    // The ruler's picture stands in the file picture's place, with the mark
    // of what came with the application.
    EXPECT_EQ(ruler->FindByID(uint32_t(Pane::kFilePictureID)), nullptr);
    ASSERT_NE(ruler->FindByID(uint32_t(Pane::kBadgeID)), nullptr);
    EXPECT_TRUE(ruler->FindByID(uint32_t(Pane::kBadgeID))->Visible());
    auto* edge = dynamic_cast<CImWidget*>(pane->TileButton(1)->Root()->FindByID(uint32_t(Pane::kFilePictureID)));
    ASSERT_NE(edge, nullptr);
    // 40 × 10 fitted into 60 × 60, placed (90 − 30) / 2 − 15 / 2 + 10 down.
    EXPECT_TRUE(edge->Visible());
    // The smaller of 60 / 40 = 1.5 and 60 / 10 = 6 sets the scale, so 40 × 10 grows to 60 × 15.
    EXPECT_EQ(edge->Width(), 60);
    EXPECT_EQ(edge->Height(), 15);
    // In whole numbers 15 / 2 is 7, so the sum is 30 − 7 + 10 = 33.
    EXPECT_EQ(edge->ClientRect().top, 33);

    ASSERT_EQ(pane->SelectGroup(Category("Shapes"), 0), 0);
    EXPECT_EQ(Tiles(*pane), (std::vector<std::string>{kLongName, "Circle"}));
    const struct
    {
        const char* name;
        // The long name drops from 13 to 10 pixels and sits 2 lower. Its text is not cut, which is
        // why the tile is still found by the full name.
        long height, y;
    } cases[] = {{kLongName, 10, 2}, {"Circle", 13, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CQK2Button* tile = TileNamed(*pane, c.name);
        ASSERT_NE(tile, nullptr);
        auto* title = dynamic_cast<CTxWidget*>(tile->Root()->FindByID(uint32_t(Pane::kFileTitleID)));
        EXPECT_EQ(title->FontPixelHeight(), c.height);
        EXPECT_EQ(title->ClientRect().top, c.y);
    }
}

// The order of the cases matters: the last one deletes Circle.png, which the case before it still
// has to load.
TEST_F(CFrisketPaneTest, AClickLoadsTheStencilOrMakesARulerAndAGoneFileRefreshesTheCategory)
{
    // The point at which Script starts the press, so the pointer never moves and the press stays a
    // click.
    const gCPoint still(200, 200);
    const struct
    {
        const char* name;
        const char* category;
        const char* tile;
        bool deleteFirst;
        std::vector<long> commands;
        // 1 for a stencil out of "Guides", 0 for one out of "Shapes". It is compared only when a
        // stencil was loaded, so the 0 of the other two rows is a filler.
        int32_t kind;
        const char* favourite; // null: none added
    } cases[] = {
        {"the ruler entry", "Guides", "Ruler", false, {Pane::kCreateRuler}, 0, nullptr},
        {"a guide", "Guides", "Straight Edge", false, {Pane::kLoadStencilFromStream}, 1, "Straight Edge.png"},
        {"a shape", "Shapes", "Circle", false, {Pane::kLoadStencilFromStream}, 0, "Circle.png"},
        {"a file gone behind the pane", "Shapes", "Circle", true, {}, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_aSeen.clear();
        Pane* pane = ShownPane(Category(c.category));
        CQK2Button* tile = TileNamed(*pane, c.tile);
        ASSERT_NE(tile, nullptr);
        // Favourites pile up from case to case, so each case compares with the count before its
        // own press.
        const long favourites = m_pManager->Collection()->Favourites().ObjectCount();
        if (c.deleteFirst)
            fs::remove(m_Shipped + "/" + c.category + "/" + c.tile + ".png");
        // The answer is 2 for the missing file too; only the commands, the tiles and the
        // favourites tell the cases apart.
        EXPECT_EQ(Press(*pane, tile, {still, still}), 2);
        EXPECT_EQ(CommandIds(), c.commands);
        if (!m_aSeen.empty() && m_aSeen[0].m_nId == Pane::kLoadStencilFromStream)
        {
            ASSERT_TRUE(m_aSeen[0].m_fRecord);
            EXPECT_TRUE(m_aSeen[0].m_fStream);
            // A click leaves the place open with kUnplaced, where a drag sends
            // kNoPlacementRequest.
            EXPECT_EQ(m_aSeen[0].m_Record.m_nX, CFrisketConstructionInfo::kUnplaced);
            EXPECT_EQ(m_aSeen[0].m_Record.m_nKind, c.kind);
            // The record carries the name without the file's ending, while the favourite below is
            // compared with it.
            EXPECT_EQ(Utf8(m_aSeen[0].m_Record.m_csName), c.tile);
        }
        if (c.deleteFirst)
        {
            // The category was read again: its tile is gone.
            EXPECT_EQ(TileNamed(*pane, c.tile), nullptr);
        }
        CQK3ResourceCategory& chosen = m_pManager->Collection()->Favourites();
        // Loading a file adds one favourite. The ruler entry, which has no file, and the file that
        // is gone add none.
        EXPECT_EQ(chosen.ObjectCount(), favourites + (c.favourite ? 1 : 0));
        if (c.favourite && chosen.ObjectCount() > 0)
        {
            bool found = false;
            for (long k = 0; k < chosen.ObjectCount(); ++k)
                found = found || Utf8(chosen.ObjectFileByIndex(k)->FullName()) == c.favourite;
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(m_pManager->PlacingFlag(), 0);
        EXPECT_TRUE(pane->Visible());
    }
}

// The pane hides, solo mode goes on and the placing flag is raised for the length of the drag.
// Each has to be undone also when no stencil comes of it, or the pane would stay away after one
// bad file.
TEST_F(CFrisketPaneTest, ADragOutPlacesTheStencilAndPutsPaneSoloModeAndPlacingBackOnEveryWayOut)
{
    // From the press, the second point is 3 right and 4 down, the last 60 right and 30 down.
    const gCPoint press(200, 200), inside(203, 204), out(260, 230);
    const struct
    {
        const char* name;
        const char* category;
        const char* tile;
        bool goneDuringPress;
        // The command expected between the two solo mode commands, or 0 when none is sent.
        long commandMade;
        long answer;
    } cases[] = {
        {"the ruler entry", "Guides", "Ruler", false, Pane::kCreateRulerAtPoint, 0},
        {"a file", "Shapes", "Circle", false, Pane::kLoadStencilFromStream, 0},
        // Checked at the press, gone by the time the drag begins.
        {"a file that will not open", "Shapes", "Circle", true, 0, 24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_aSeen.clear();
        Pane* pane = ShownPane(Category(c.category));
        CQK2Button* tile = TileNamed(*pane, c.tile);
        ASSERT_NE(tile, nullptr);
        const std::string path = m_Shipped + "/" + c.category + "/" + c.tile + ".png";
        // Called during the press, it takes the file away at the second point, after the check at
        // the press and before the pointer leaves. It holds references to this round's locals, so
        // it is taken off again right after the press.
        app.m_fnBeat = [&]()
        {
            if (c.goneDuringPress && app.m_ptCursor.x == inside.x)
                fs::remove(path);
        };
        EXPECT_EQ(PressWell(*pane, tile, {press, inside, out, out}), c.answer);
        app.m_fnBeat = nullptr;

        // A file that opens gives solo, load, solo; one that does not gives solo, solo.
        std::vector<long> expected = {Pane::kSetPanelSoloMode};
        if (c.commandMade)
            expected.push_back(c.commandMade);
        expected.push_back(Pane::kSetPanelSoloMode);
        // ASSERT, as the lines below index into m_aSeen and need these entries to exist.
        ASSERT_EQ(CommandIds(), expected);
        EXPECT_EQ(m_aSeen.front().m_nValue, 1);
        EXPECT_EQ(m_aSeen.back().m_nValue, 0);
        if (c.commandMade)
        {
            // Entry 0 is solo mode going on, so the making command is entry 1.
            const SCommandSeen& made = m_aSeen[1];
            ASSERT_TRUE(made.m_fRecord);
            // Made under the pointer, while the pane is out of the way and
            // the manager places it.
            EXPECT_EQ(made.m_Record.m_nX, CFrisketConstructionInfo::kNoPlacementRequest);
            EXPECT_EQ(made.m_Record.m_nY, CFrisketConstructionInfo::kNoPlacementRequest);
            EXPECT_FALSE(made.m_fPaneVisible);
            EXPECT_EQ(made.m_nPlacing, 1);
        }
        EXPECT_TRUE(pane->Visible());
        EXPECT_EQ(m_pManager->PlacingFlag(), 0);
        // Nothing modal may be left on top, or it would stand in the way of the next press.
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        if (!c.goneDuringPress)
            continue;
        // A later press on another tile is a plain click again.
        m_aSeen.clear();
        ASSERT_EQ(pane->SelectGroup(Category("Guides"), 0), 0);
        // The tile is looked up after the change of group. Getting kCreateRuler and not
        // kCreateRulerAtPoint shows that the failed drag left nothing behind.
        EXPECT_EQ(Press(*pane, TileNamed(*pane, "Ruler"), {press}), 2);
        EXPECT_EQ(CommandIds(), (std::vector<long>{Pane::kCreateRuler}));
    }
}

// Differs from the drag that fails halfway: here the file is missed at the press itself, so not
// even solo mode is sent, though the path runs far enough for a drag. The category is read again
// instead.
TEST_F(CFrisketPaneTest, AFileGoneBeforeThePressCannotBeDragged)
{
    Pane* pane = ShownPane(Category("Shapes"));
    CQK2Button* tile = TileNamed(*pane, "Circle");
    ASSERT_NE(tile, nullptr);
    fs::remove(m_Shipped + "/Shapes/Circle.png");
    EXPECT_EQ(Press(*pane, tile, {gCPoint(200, 200), gCPoint(300, 300), gCPoint(300, 300)}), 2);
    EXPECT_TRUE(CommandIds().empty());
    EXPECT_EQ(Tiles(*pane), (std::vector<std::string>{kLongName}));
}

// The stencil's state is changed directly on the widget throughout, so a tile can learn of it only
// through the messages sent by hand.
TEST_F(CFrisketPaneTest, StencilChangesReachTheirTilesOnlyWhileTileUpdatesRun)
{
    CFrisketWidget* stencil = AddStencil(true);
    Pane* pane = ShownPane(Pane::kCanvasGroup);
    ASSERT_EQ(pane->TileCount(), 1);
    CWidget* eye = pane->TileButton(0)->Root()->FindByID(uint32_t(Pane::kVisibilityButtonID));
    ASSERT_NE(eye, nullptr);
    (void)stencil->CWidget::SetVisibility(0, 0);
    CQK3FrisketManager::SRequest request;
    request.m_pStencil = stencil;
    // The message carries the request's address as a number, so the request has to outlive both
    // flips below.
    const int64_t flip = int64_t(reinterpret_cast<intptr_t>(&request));

    // The stencils hidden for a change of the view: the tiles wait.
    EXPECT_EQ(pane->ProcessData(CQK3FrisketManager::kMsgViewChangeNotice, nullptr, 0, 1), 0);
    // The value 0 in the notice stops the tile updates, and 1 starts them again.
    EXPECT_EQ(pane->UpdateFlag(), 0);
    EXPECT_EQ(pane->ProcessData(CQK3FrisketManager::kMsgFlipX, nullptr, flip, 1), 0);
    // The stencil is already hidden, but the flip was ignored, so the eye still shows the old
    // state.
    EXPECT_EQ(eye->GetUserData(Pane::kDataIcon), 0u);
    EXPECT_EQ(pane->ProcessData(CQK3FrisketManager::kMsgViewChangeNotice, nullptr, 1, 1), 0);
    EXPECT_EQ(pane->ProcessData(CQK3FrisketManager::kMsgFlipX, nullptr, flip, 1), 0);
    // The same flip now gets through. The tile reads the stencil's visibility anew on it, although
    // flipping has nothing to do with being hidden.
    EXPECT_EQ(eye->GetUserData(Pane::kDataIcon), 1u);
    EXPECT_EQ(eye->Opacity(), 255u);

    // Shown again elsewhere: its eye opens.
    (void)stencil->CWidget::SetVisibility(1, 0);
    // Here the value is the stencil's own address, not that of a request as with the flip.
    EXPECT_EQ(pane->ProcessData(CFrisketWidget::kMsgVisibilityChanged, nullptr,
                                int64_t(reinterpret_cast<intptr_t>(stencil)), 1),
              0);
    EXPECT_EQ(eye->GetUserData(Pane::kDataIcon), 0u);

    // A change of the list rebuilds the page, tile updates on again.
    (void)AddStencil(false);
    // Stops the updates once more, so that the rebuild is seen to work while they are off and to
    // turn them on again.
    EXPECT_EQ(pane->ProcessData(CQK3FrisketManager::kMsgViewChangeNotice, nullptr, 0, 1), 0);
    EXPECT_EQ(pane->ProcessData(msgFrisketsChanged, nullptr, 0, 1), 0);
    EXPECT_EQ(pane->UpdateFlag(), 1);
    EXPECT_EQ(pane->TileCount(), 2);
}

TEST_F(CFrisketPaneTest, TheMenuButtonsOpenTheStencilsListAndThePanesMenu)
{
    CFrisketWidget* ruler = AddStencil(false);
    ASSERT_EQ(ruler->SetType(CFrisketWidget::kTypeRuler), 0);
    (void)ruler->SetModeBase(2);
    Pane* pane = ShownPane(Pane::kCanvasGroup);
    ASSERT_EQ(pane->TileCount(), 1);
    CWidget* widget = pane->TileButton(0)->Root()->FindByID(uint32_t(Pane::kStencilMenuButtonID));
    CQK3PushButton* button = nullptr;
    // HandleLocalButton wants the button object, while the tile only gives its widget, so the two
    // are matched through Root.
    for (long k = 0; k < pane->ButtonCount(); ++k)
        if (pane->Button(k)->Root() == widget)
            button = pane->Button(k);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(pane->HandleLocalButton(button), 2);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    // A reference into the list of popups, good while no further menu is opened.
    const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
    EXPECT_EQ(info.m_nTextListID, Pane::kStencilMenuID);
    EXPECT_EQ(info.m_aDisabled, (std::vector<uint32_t>{0xB2D05F62, 0xB2D05F63}));
    // kItemHidden is ticked because the stencil was added hidden. The comparison also fixes the
    // order of the entries.
    EXPECT_EQ(info.m_aTicked, (std::vector<uint32_t>{Pane::kItemHidden, 0xB2D05F5F}));
    // The menu is aimed at the stencil and not at the pane. The cast makes both sides pointers to
    // the same base class.
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(ruler));
}
} // namespace frisketpanetest
