// The swatch manager's sets: adding, removing and changing swatches, what
// the interface and the board are told, and sorting each set.
#include <gtest/gtest.h>

#include "CFakePane.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK4AddToCategorySetup.h"
#include "SwatchTestSupport.h"
#include "gCFile.h"

namespace swatchtest
{
using CSwatchManagerTest = CSwatchTest;

// A painting's swatch is pinned to the board whether or not the interface
// is told; told, the backbone hears that the painting changed and the
// interface of the new id.
TEST_F(CSwatchManagerTest, AddingTellsTheInterfaceAndPinsLocalSwatches)
{
    int32_t global = -1, local = -1;
    ASSERT_EQ(Manager().AddSwatch(0, CPixel(0xFF112233u), Text("G"), 1, &global), 0);
    ASSERT_EQ(Manager().AddSwatch(1, CPixel(0xFF445566u), Text("L"), 0, &local), 0);
    EXPECT_EQ(Manager().AddSwatch(2, CPixel(0xFF000000u), Text("X"), 1, nullptr), 6);
    EXPECT_EQ(m_pToolbox->m_aPinned, (std::vector<std::pair<long, long>>{{local, 1}}));
    const auto added = m_UI.RequestsOf(msgSwatchAdded);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].m_nValue, global);
    EXPECT_EQ(m_Backbone.CountOf(msgDocumentModified), 0);
    ASSERT_EQ(Manager().AddSwatch(1, CPixel(0xFF000000u), Text("M"), 1, nullptr), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgDocumentModified), 1);
    EXPECT_EQ(Manager().SwatchCount(2), 3);
    EXPECT_EQ(Manager().SwatchCount(5), 0);

    CQK3SwatchManager::SSwatchQuery query{local, 0, nullptr};
    EXPECT_EQ(Manager().ProcessData(msgSwatchByUID, &m_UI, int64_t(reinterpret_cast<intptr_t>(&query)), 0), 0);
    ASSERT_NE(query.m_pSwatch, nullptr);
    EXPECT_EQ(Utf8(query.m_pSwatch->m_csName), "L");
}

// Removing: an unknown id changes and tells nothing; one swatch by its id,
// the rest keeping their order; a whole set by its number.
TEST_F(CSwatchManagerTest, RemovingTellsOnlyWhatWentAway)
{
    const int32_t a = Add(0, 1, "A");
    Add(0, 2, "B");
    Add(0, 3, "C");
    Add(1, 4, "D");
    Forget();
    EXPECT_EQ(Manager().RemoveSwatch(a + 1000, -1, 1), 0);
    EXPECT_TRUE(m_UI.m_aRequests.empty());
    EXPECT_EQ(Manager().RemoveSwatch(a + 1, -1, 1), 0);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Manager().RemoveSwatch(a, 1, 1), 0);
    EXPECT_EQ(Names(1), std::vector<std::string>{});
    EXPECT_EQ(Names(0), (std::vector<std::string>{"A", "C"}));
    const auto removed = m_UI.RequestsOf(msgSwatchesRemoved);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_TRUE(m_Backbone.m_aRequests.empty());
}

// A change keeps what it is not given: an empty name, a null colour.
TEST_F(CSwatchManagerTest, SetSwatchDataKeepsWhatItIsNotGiven)
{
    const int32_t uid = Add(1, 0xFF102030u, "Moss");
    const CPixel red(0xFFFF0000u);
    EXPECT_EQ(Manager().SetSwatchData(uid, &red, gCString()), 0);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Moss"}));
    EXPECT_EQ(Colours(1), (std::vector<uint32_t>{0xFFFF0000u}));
    EXPECT_EQ(Manager().SetSwatchData(uid, nullptr, Text("Poppy")), 0);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Poppy"}));
    EXPECT_EQ(Colours(1), (std::vector<uint32_t>{0xFFFF0000u}));
    EXPECT_EQ(Manager().SetSwatchData(uid + 1, &red, Text("X")), 6);
}

// Read into a caller's array, swatches carry the caller's set number and
// nothing is told or pinned.
TEST_F(CSwatchManagerTest, ACallersArrayIsFilledWithoutTellingOrPinning)
{
    Add(1, 0xFF010101u, "One");
    Add(1, 0xFF020202u, "Two");
    gCMemFile image;
    ASSERT_EQ(Manager().SaveSwatchesToStream(1, &image, nullptr), 0);
    Forget();
    gCArray<CQK3SwatchInfo*> previews;
    ASSERT_EQ(Manager().LoadSwatchesFromStream(-1, &image, 1, &previews), 0);
    ASSERT_EQ(previews.GetSize(), 2);
    for (long i = 0; i < previews.GetSize(); ++i)
    {
        EXPECT_EQ(previews[i]->m_nSet, -1);
        delete previews[i];
    }
    EXPECT_TRUE(m_UI.m_aRequests.empty());
    EXPECT_TRUE(m_Backbone.m_aRequests.empty());
    EXPECT_TRUE(m_pToolbox->m_aPinned.empty());
    EXPECT_EQ(Manager().LoadSwatchesFromStream(-1, &image, 1, nullptr), 6);
}

// Each colour key sorts by the component its name says: red, green, blue.
TEST_F(CSwatchManagerTest, EachComponentKeySortsByItsOwnComponent)
{
    // Red rises, green falls, blue is in the middle.
    Add(0, 0xFF10F080u, "a");
    Add(0, 0xFF308010u, "b");
    Add(0, 0xFF2010F0u, "c");
    struct SCase
    {
        int32_t key;
        std::vector<std::string> order;
    };
    for (const SCase& c : {SCase{CQK3SwatchManager::kSortRed, {"a", "c", "b"}},
                           SCase{CQK3SwatchManager::kSortGreen, {"c", "b", "a"}},
                           SCase{CQK3SwatchManager::kSortBlue, {"b", "a", "c"}}})
    {
        ASSERT_EQ(Manager().SortBy(c.key, 1, 0, 0), 0);
        EXPECT_EQ(Names(0), c.order) << c.key;
    }
}

// By name, the unnamed ("%%") come first; the same sort again reverses it,
// another key in between starts it ascending again; each set remembers its
// own last sort.
TEST_F(CSwatchManagerTest, SortingAgainReversesAndEachSetRemembersItsOwn)
{
    for (const char* name : {"beta", "%%", "Alpha"})
    {
        Add(0, 0xFF000000u, name);
        Add(1, 0xFF000000u, name);
    }
    const std::vector<std::string> up = {"%%", "Alpha", "beta"};
    const std::vector<std::string> down = {"beta", "Alpha", "%%"};
    Forget();
    ASSERT_EQ(Manager().SortBy(CQK3SwatchManager::kSortName, 1, 0, 1), 0);
    EXPECT_EQ(Names(0), up);
    ASSERT_EQ(Manager().SortBy(CQK3SwatchManager::kSortName, 1, 0, 1), 0);
    EXPECT_EQ(Names(0), down);
    ASSERT_EQ(Manager().SortBy(CQK3SwatchManager::kSortHue, 1, 0, 1), 0);
    ASSERT_EQ(Manager().SortBy(CQK3SwatchManager::kSortName, 1, 0, 1), 0);
    EXPECT_EQ(Names(0), up);
    const auto told = m_UI.RequestsOf(msgSwatchSetChanged);
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0].m_nValue, 0);

    // The local set's first sort by name is ascending, whatever the global
    // set went through; a global sort between two local ones leaves the
    // local direction to reverse.
    ASSERT_EQ(Manager().SortBy(CQK3SwatchManager::kSortName, 1, 1, 0), 0);
    EXPECT_EQ(Names(1), up);
    ASSERT_EQ(Manager().SortBy(CQK3SwatchManager::kSortName, 1, 0, 0), 0);
    ASSERT_EQ(Manager().SortBy(CQK3SwatchManager::kSortName, 1, 1, 0), 0);
    EXPECT_EQ(Names(1), down);
    EXPECT_EQ(Manager().SortParam(0, 1).m_fAscending, 0);
    EXPECT_EQ(Manager().SortParam(1, 1).m_nKey, 0);
    EXPECT_EQ(Manager().SortParam(0, 2).m_fAscending, 1);
}

// Keys outside the range clamp to the nearest; a parameter list of several
// keys compares them in order.
TEST_F(CSwatchManagerTest, KeysClampAndSeveralKeysCompareInOrder)
{
    Add(0, 0xFF200000u, "b");
    Add(0, 0xFF100000u, "b");
    Add(0, 0xFF300000u, "a");
    ASSERT_EQ(Manager().SortBy(-5, 1, 0, 0), 0);
    EXPECT_EQ(Manager().SortParam(0, 0).m_nKey, CQK3SwatchManager::kSortName);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(Manager().ClearSortParams(3), 0);
    ASSERT_EQ(Manager().AddSortParam({CQK3SwatchManager::kSortName, 0, 0}, 0), 0);
    ASSERT_EQ(Manager().AddSortParam({CQK3SwatchManager::kSortRed, 1, 0}, 0), 0);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"b", "b", "a"}));
    EXPECT_EQ(Colours(0), (std::vector<uint32_t>{0xFF100000u, 0xFF200000u, 0xFF300000u}));
}
} // namespace swatchtest

namespace swatchtest
{
// Set up with the shipped texts and folders, the collection lists the
// shipped palettes as a category of swatch files.
TEST_F(CSwatchManagerTest, SetUpListsTheShippedPalettes)
{
    gCStringTable shipped;
    {
        gCFRef ref(Text(PIGMORA_BUILT_RESOURCES "/Languages/EN/Pigmora.gsf"));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        ASSERT_EQ(shipped.AppendFromRes(&file, 1), 0);
    }
    m_App.SetStringTable(&shipped);
    ASSERT_EQ(Manager().SetupManager(), 0);
    CQK3ResourceCollection* collection = Manager().Collection();
    ASSERT_NE(collection, nullptr);
    CQK3ResourceCategory* palettes = collection->CategoryByName(Text("Palettes"));
    ASSERT_NE(palettes, nullptr);
    EXPECT_EQ(palettes->ObjectCount(), 3);
    // Without preferences the global set starts empty.
    EXPECT_EQ(Manager().SwatchCount(0), 0);
    m_App.SetStringTable(&m_Strings);
}
} // namespace swatchtest

namespace swatchtest
{
// A command that loads from the collection opens its pane and waits; only
// the collection pane's answer is taken, and loads as the command asks.
// Saving a set to the collection asks the add-to-category dialog with the
// set as the request's id.
TEST_F(CSwatchManagerTest, TheCollectionPanesAnswerLoadsAsThePendingCommandAsks)
{
    Add(1, 0xFF000000u, "Kept");
    EXPECT_EQ(Manager().GetFromCollectionForCommand(CQK3SwatchManager::kAddLocalFromCollection, nullptr), 0);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(uint32_t(m_UI.m_aCommands[0].m_nId), 0xB2DFA1BCu);
    EXPECT_EQ(m_UI.m_aCommands[0].m_pTarget, static_cast<gCCmdTarget*>(&Manager()));

    gCFRef fixture(Text(PIGMORA_TEST_DATA "/colour/three-swatches.swatches"));
    const int64_t file = int64_t(reinterpret_cast<intptr_t>(&fixture));
    // The canvas picker's choice comes under the same number.
    EXPECT_EQ(Manager().ProcessData(msgCollectionFileChosen, &m_UI, file, 1), 0);
    EXPECT_EQ(Manager().SwatchCount(1), 1);
    EXPECT_EQ(Manager().PendingCommand(), CQK3SwatchManager::kAddLocalFromCollection);

    CFakePane::s_nNextID = CQK3SwatchManager::kCollectionPanel;
    CQK3UIManagerFace::RegisterPanelMaker(CQK3SwatchManager::kCollectionPanel,
                                          [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    CQK3PaneFace* pane = m_UI.GetPanel(CQK3SwatchManager::kCollectionPanel, &Manager(), 1, nullptr);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Manager().ProcessData(msgCollectionFileChosen, pane, file, 1), 0);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Kept", "Moss", "%%", "Rose"}));
    EXPECT_EQ(Manager().PendingCommand(), -1);
    CFakePane::s_nNextID = 0;

    int32_t requested = -2;
    m_UI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (uint32_t(command.m_nId) == 0xB2DFA19Fu)
            requested = reinterpret_cast<const CQK4AddToCategorySetup*>(command.m_nValue)->m_nRequestID;
    };
    EXPECT_EQ(Manager().SaveSwatchesToCollection(1), 0);
    EXPECT_EQ(requested, 1);
    m_UI.m_fnOnCommand = nullptr;
}
} // namespace swatchtest
