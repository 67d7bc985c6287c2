// The resource pane's tabs, groups, pages and notices, over a copy of the
// collections' fixture tree: Things (the installed root with Root.x), Oils
// (installed Meadow.y, Sunset 2.x, Sunset.x; the user's oils with
// Harbour.x, Sunset.x), Pastels (Dusk.x) and the user's Mine (Own.x,
// own.y).
#include "ResourcePaneTestSupport.h"

#include "CStartupUIManager.h"
#include "MessageIds.h"

using namespace resourcepanetest;

namespace
{
class CResourcePaneTest : public CResourcePaneFixture
{
};

std::vector<long> TabGroups(const CQK3ResourcePane& pane)
{
    // A tab keeps the id of its group in user data slot 1 of its root widget, and that id is what
    // selecting a group takes.
    std::vector<long> ids;
    for (long k = 0; k < pane.GroupButtonCount(); ++k)
        ids.push_back(long(pane.GroupButton(k)->Root()->GetUserData(1)));
    return ids;
}
} // namespace

TEST_F(CResourcePaneTest, SetsUpOnTheShippedContentsWithATabPerCategory)
{
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->PageScrollBar(), nullptr);
    EXPECT_NE(pane->m_pGroupScrollBar, nullptr);
    // The favourites' tab is there as soon as the pane is set up, before any category tab is
    // built.
    ASSERT_EQ(pane->FixedGroupButtonCount(), 1);
    EXPECT_EQ(pane->FixedGroupButton(0)->Root()->GetUserData(1), 3u);

    ASSERT_EQ(pane->PrepareForShow(0, 0, 0), 0);
    // The installed categories come first, then Mine, which exists only on the user's side. The
    // user's oils folder gets no tab of its own, as it is merged into Oils.
    EXPECT_EQ(TabGroups(*pane), (std::vector<long>{CategoryID("Things"), CategoryID("Oils"), CategoryID("Pastels"),
                                                    CategoryID("Mine")}));
    // Tabs stack without overlapping, and the list is as tall as they are.
    CWidget* last = pane->GroupButton(3)->Root()->Parent();
    // The bottom of a client rectangle is the last row inside it, hence the 1 added to get a
    // height.
    EXPECT_EQ(pane->GroupList()->Height(), last->ClientRect().bottom + 1);
    // No favourites: the first category shows, its tab locked on.
    EXPECT_EQ(pane->SelectedGroup(), CategoryID("Things"));
    // Objects() gives file names with their extension, Tiles() the titles without it.
    EXPECT_EQ(pane->Objects(), (std::vector<std::string>{"Root.x"}));
    EXPECT_EQ(pane->GroupButton(0)->m_nLockState, 1);
    EXPECT_EQ(pane->GroupButton(1)->m_nLockState, 0);

    // A click on a tab shows its category and moves the lock.
    ASSERT_EQ(pane->HandleButton(pane->GroupButton(3)), 2);
    // The click was answered with 2, the pane's sign that it handled the button.
    EXPECT_EQ(pane->SelectedGroup(), CategoryID("Mine"));
    EXPECT_EQ(pane->Tiles(), (std::vector<std::string>{"Own", "own"}));
    EXPECT_EQ(pane->GroupButton(3)->m_nLockState, 1);
    EXPECT_EQ(pane->GroupButton(0)->m_nLockState, 0);
    // Group 2 is the group shown last.
    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kLastGroup, 0), 0);
    EXPECT_EQ(pane->SelectedGroup(), CategoryID("Mine"));
}

TEST_F(CResourcePaneTest, TheDefaultGroupWithoutCategoriesOrFavouritesChangesNothing)
{
    CQK3ResourceCollection* empty = MakeCollection(m_Temp.Root() + "/none/app/", m_Temp.Root() + "/none/user/", false);
    ASSERT_EQ(empty->CategoryCount(), 0);
    CTestResourcePane* pane = MakePane(empty);
    ASSERT_NE(pane, nullptr);
    // Finding nothing to show counts as success, not as an error.
    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kDefaultGroup, 1), 0);
    // The value before a first selection: the default group found neither favourites nor a
    // category to turn into.
    EXPECT_EQ(pane->SelectedGroup(), -1);
    EXPECT_EQ(pane->TileCount(), 0);
    // The favourites' tab must not look selected while no group is shown.
    EXPECT_EQ(pane->FixedGroupButton(0)->m_nLockState, 0);
}

TEST_F(CResourcePaneTest, TheDefaultGroupShowsTheFavouritesAndLocksTheirTab)
{
    gCFRef harbour = File(User("oils/Harbour.x"));
    ASSERT_EQ(m_pCollection->AddFavourite(&harbour, 0), 0);
    gCFRef dusk = File(Installed("Pastels/Dusk.x"));
    ASSERT_EQ(m_pCollection->AddFavourite(&dusk, 0), 0);
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->PrepareForShow(0, 0, 0), 0);
    // One favourite is enough to make this the default group in place of the first category.
    EXPECT_EQ(pane->SelectedGroup(), CQK3ResourcePane::kFavouritesGroup);
    // Harbour was added first, so the page does not follow the order of adding.
    EXPECT_EQ(pane->Objects(), (std::vector<std::string>{"Dusk.x", "Harbour.x"}));
    EXPECT_EQ(pane->FixedGroupButton(0)->m_nLockState, 1);
    // The lock is shared by fixed and category tabs: with the favourites' tab on, every category
    // tab must be off.
    for (long k = 0; k < pane->GroupButtonCount(); ++k)
        EXPECT_EQ(pane->GroupButton(k)->m_nLockState, 0) << k;
}

TEST_F(CResourcePaneTest, AShortLastRowGetsOneFillerInTheCorner)
{
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->PrepareForShow(0, 0, 0), 0);
    struct SCase
    {
        long tiles, perRow;
        bool filler;
    };
    // Three tiles at two per row leave a gap and so get a filler, as does a single one. Four fill
    // their rows, one per row can never be short, and an empty page has no last row.
    for (const SCase& c : {SCase{3, 2, true}, SCase{4, 2, false}, SCase{1, 2, true}, SCase{3, 1, false},
                           SCase{0, 2, false}})
    {
        SCOPED_TRACE(std::to_string(c.tiles) + " at " + std::to_string(c.perRow));
        // Both values are forced on the pane, so the layout is tested without needing that many
        // files.
        pane->m_nContentCount = c.tiles;
        pane->m_nTilesPerRow = int32_t(c.perRow);
        ASSERT_EQ(pane->UpdatePageContents(pane->SelectedGroup(), 0), 0);
        CWidget* list = pane->PageList();
        EXPECT_EQ(list->ChildCount(), c.tiles + (c.filler ? 1 : 0));
        CWidget* filler = list->FindByID(CQK3ResourcePane::kFillerID);
        ASSERT_EQ(filler != nullptr, c.filler);
        if (filler)
        {
            EXPECT_EQ(filler->ClientRect().right, list->Width());
            // One less than the height, as bottom names the last row inside the list.
            EXPECT_EQ(filler->ClientRect().bottom, list->Height() - 1);
        }
        // Two tiles of 90 share a row of the page.
        if (c.tiles >= 3)
        {
            // This holds for the case of one per row as well, so the forced count decides about
            // the filler but does not move the tiles. Each position leaves one unit of space: 91
            // after a tile 90 wide.
            EXPECT_EQ(pane->TileButton(1)->Root()->ClientRect().left, 91);
            EXPECT_EQ(pane->TileButton(2)->Root()->ClientRect().top, 61);
        }
        // The label for an empty page stays in place all the time and is merely shown or hidden.
        EXPECT_EQ(pane->m_pPageArea->FindByID(CQK3ResourcePane::kEmptyLabelID)->Visible(), c.tiles == 0 ? 1 : 0);
    }
}

TEST_F(CResourcePaneTest, ALongCategoryNameShrinksToNinePointsAndAShortOneKeepsItsSize)
{
    fs::create_directories(User("An Exceptionally Long Category Name For A Tab"));
    Touch(User("An Exceptionally Long Category Name For A Tab/Item.x"));
    // The collection does not know the new folder until it is rescanned, and the tabs are built
    // from the collection.
    ASSERT_EQ(m_pCollection->RescanCollection(), 0);
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->UpdateGroupList(), 0);
    auto title = [&](const std::string& name) -> CTxWidget*
    {
        for (long k = 0; k < pane->GroupButtonCount(); ++k)
        {
            // The title is not inside the button's root but beside it, so the search starts from
            // their common parent.
            CWidget* tab = pane->GroupButton(k)->Root()->Parent();
            // Gives null both when there is no such widget and when it is of another type; the
            // loop then goes on to the next tab.
            auto* text = dynamic_cast<CTxWidget*>(tab->FindByID(CQK3ResourcePane::kTabTitleID));
            if (text && Utf8(text->String()) == name)
                return text;
        }
        return nullptr;
    };
    CTxWidget* longTitle = title("An Exceptionally Long Category Name For A Tab");
    CTxWidget* shortTitle = title("Oils");
    ASSERT_NE(longTitle, nullptr);
    ASSERT_NE(shortTitle, nullptr);
    // Shrinking stops at nine points even if the name is still too wide.
    EXPECT_FLOAT_EQ(longTitle->FontPointHeight(), 9.0f);
    // The smaller text sits two units lower than the usual 6.
    EXPECT_EQ(longTitle->ClientRect().top, 8);
    EXPECT_FLOAT_EQ(shortTitle->FontPointHeight(), 12.0f);
    EXPECT_EQ(shortTitle->ClientRect().top, 6);
}

TEST_F(CResourcePaneTest, ACategoryNoticeReselectsOnlyACategoryOfItsOwnCollection)
{
    // A second collection with the same kind of tree, so its categories look like the pane's own
    // and only the collection they belong to tells them apart.
    CQK3ResourceCollection* other = MakeCollection(m_Temp.Root() + "/other/app/", m_Temp.Root() + "/other/user/");
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Show(0, 0, 0, &target), 0);
    ASSERT_EQ(pane->SelectedGroup(), CategoryID("Things"));
    CQK3ResourceCategory* foreign = other->CategoryByIndex(0);
    ASSERT_NE(foreign, nullptr);
    (void)ui.ProcessData(msgCategoryListed, foreign, foreign->UID(), 1);
    // The foreign category is ignored entirely, not looked up by its name or id in the pane's own
    // collection.
    EXPECT_EQ(pane->SelectedGroup(), CategoryID("Things"));

    // Its own category is shown afresh, with the file added since.
    Touch(User("Mine/Fresh.x"));
    CQK3ResourceCategory* mine = m_pCollection->CategoryByName(G("Mine"));
    (void)ui.ProcessData(msgCategoryListed, mine, mine->UID(), 1);
    // Things was on the page until now, so the notice switches to the listed category even when
    // another one is shown.
    EXPECT_EQ(pane->SelectedGroup(), CategoryID("Mine"));
    // Fresh.x was added without a rescan, so the notice alone is enough to read the folder again.
    EXPECT_EQ(pane->Tiles(), (std::vector<std::string>{"Fresh", "Own", "own"}));
}

TEST_F(CResourcePaneTest, AFavouriteAddedToItsCollectionShowsOnTheShownFavouritesPage)
{
    CQK3ResourceCollection* other = MakeCollection(m_Temp.Root() + "/other/app/", m_Temp.Root() + "/other/user/");
    gCFRef harbour = File(User("oils/Harbour.x"));
    ASSERT_EQ(m_pCollection->AddFavourite(&harbour, 0), 0);
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Show(0, 0, 0, &target), 0);
    ASSERT_EQ(pane->SelectedGroup(), CQK3ResourcePane::kFavouritesGroup);
    gCFRef dusk = File(Installed("Pastels/Dusk.x"));
    // This changes the collection but not the page; the page catches up when the notice arrives,
    // as the two checks below show.
    ASSERT_EQ(m_pCollection->AddFavourite(&dusk, 0), 0);
    (void)ui.ProcessData(msgFavouriteAdded, other, 0, 1);
    EXPECT_EQ(pane->Objects(), (std::vector<std::string>{"Harbour.x"})) << "another collection's notice";
    (void)ui.ProcessData(msgFavouriteAdded, m_pCollection, 1, 1);
    EXPECT_EQ(pane->Objects(), (std::vector<std::string>{"Dusk.x", "Harbour.x"}));
}

TEST_F(CResourcePaneTest, ARescanOfTheCollectionsShowsTheFilesAddedSince)
{
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Show(0, 0, 0, &target), 0);
    ASSERT_EQ(pane->GroupButtonCount(), 4);
    Touch(User("Charcoal/Smudge.x"));
    // Lands in the installed root, which is the category on the page now, while the file before it
    // makes a new category.
    Touch(Installed("Smooth.y"));

    // A static hook shared by all tests, set back to null further down so that it does not stay on
    // for the next one.
    CQK3UIManagerFace::m_pCollectionRescan = &CQK3ResourceCollection::RescanAll;
    // The collections are read again first and the notice is sent after, so the pane rebuilds from
    // up to date contents.
    ASSERT_EQ(CQK3ResourceCollection::RescanAll(), 0);
    (void)ui.ProcessData(msgCollectionsRescanned, &ui, 0, 1);
    CQK3UIManagerFace::m_pCollectionRescan = nullptr;
    EXPECT_EQ(pane->GroupButtonCount(), 5);
    // The shown group is kept over the rescan, although the list of tabs grew from four to five.
    EXPECT_EQ(pane->SelectedGroup(), CategoryID("Things"));
    EXPECT_EQ(pane->Tiles(), (std::vector<std::string>{"Root", "Smooth"}));
    ASSERT_EQ(pane->SelectGroup(CategoryID("Charcoal"), 0), 0);
    EXPECT_EQ(pane->Tiles(), (std::vector<std::string>{"Smudge"}));
}

TEST_F(CResourcePaneTest, AModalChoiceAcceptedReachesTheTargetAndIsRemembered)
{
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    // Set before the pane is prepared, as is the target that will receive the choice.
    pane->m_fModal = 1;
    pane->m_pTarget = &target;
    ASSERT_EQ(pane->PrepareForShow(0, 0, 0), 0);
    ASSERT_EQ(pane->SelectGroup(CategoryID("Pastels"), 0), 0);
    const std::string dusk = Installed("Pastels/Dusk.x");
    // Stands in for a click on a tile: the choice is held as a file reference until the pane is
    // hidden.
    pane->SetModalObjectRef(G(dusk));
    // Cancel hands nothing over.
    target.m_aRequests.clear();
    ASSERT_EQ(pane->PrepareForHide(0, 0, CQK3ControlPane::kCancelID), 0);
    EXPECT_TRUE(target.m_aRequests.empty());
    ASSERT_EQ(pane->PrepareForHide(0, 0, CQK3ControlPane::kOKID), 0);
    ASSERT_EQ(target.m_aRequests.size(), 1u);
    EXPECT_EQ(target.m_aRequests[0].m_nId, msgCanvasPickerChoice);
    // The request carries the pane itself, not the file, so the target has to ask the pane for the
    // choice while it still exists.
    EXPECT_EQ(target.m_aRequests[0].m_pData, pane);
    // The category is remembered by name in the collection.
    EXPECT_EQ(Utf8(m_pCollection->LastCategory()), "Pastels");
    // A chosen file that went meanwhile is not handed over.
    fs::remove(dusk);
    target.m_aRequests.clear();
    // The pane checks again that the file exists. It still hides with result 0; the target simply
    // hears nothing.
    ASSERT_EQ(pane->PrepareForHide(0, 0, CQK3ControlPane::kOKID), 0);
    EXPECT_TRUE(target.m_aRequests.empty());
}

TEST_F(CResourcePaneTest, TemporaryShowsKeepThePageAndAFullShowBuildsItAgain)
{
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->PrepareForShow(0, 0, 0), 0);
    ASSERT_EQ(pane->SelectGroup(CategoryID("Mine"), 0), 0);
    Touch(User("Mine/Later.x"));
    // The last argument marks a temporary show, which leaves the page as it was: Later.x is on
    // disk but gets no tile yet.
    ASSERT_EQ(pane->PrepareForShow(0, 0, 1), 0);
    EXPECT_EQ(pane->Tiles(), (std::vector<std::string>{"Own", "own"}));
    // A temporary hide keeps the page's objects, ready for the next temporary show.
    ASSERT_EQ(pane->DoPostHideOperations(1), 0);
    EXPECT_EQ(pane->PageObjectCount(), 2);
    ASSERT_EQ(pane->PrepareForShow(0, 0, 0), 0);
    // A full show reads the files again but returns to the group shown before, not to the default
    // one.
    EXPECT_EQ(pane->SelectedGroup(), CategoryID("Mine"));
    EXPECT_EQ(pane->Tiles(), (std::vector<std::string>{"Later", "Own", "own"}));
    ASSERT_EQ(pane->DoPostHideOperations(0), 0);
    // A full hide lets go of the page's objects, so they cannot be relied on until the next full
    // show.
    EXPECT_EQ(pane->PageObjectCount(), 0);
}

TEST_F(CResourcePaneTest, TabsTakeTheInterfaceColourUnlessItIsDull)
{
    CTestResourcePane* pane = MakePane(m_pCollection);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->UpdateGroupList(), 0);
    struct SCase
    {
        uint32_t colour, category;
    };
    // A lively green, a grey, a dark red and a near white.
    for (const SCase& c : {SCase{0xFF40C040u, 0xFF40C040u}, SCase{0xFF808080u, 0xFFD0D0D0u},
                           SCase{0xFF600000u, 0xFFD0D0D0u}, SCase{0xFFFFFAFAu, 0xFFD0D0D0u}})
    {
        SCOPED_TRACE(c.colour);
        ASSERT_EQ(pane->UpdateLocalPanelStyle(CPixel(c.colour)), 0);
        // The colour is set on the root widget of the tab's button, so that is where it is read
        // back.
        auto* tab = dynamic_cast<CCoWidget*>(pane->GroupButton(0)->Root());
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(uint32_t(tab->GetClientColour()), c.category);
        // The blend mode is the same for a taken colour and for the fallback.
        EXPECT_EQ(tab->BlendMode(), 5);
    }
}
