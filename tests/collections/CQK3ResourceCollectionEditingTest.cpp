// A collection's category menus, and the deleting and renaming of its files.
#include "CollectionTestSupport.h"

#include "CQK3YesNoDialogSetup.h"
#include "CResourcePool.h"
#include "CTextList.h"

namespace collectiontest
{
namespace
{
class CCollectionEditingTest : public CCollectionTest
{
protected:
    // The collection's sub-menus in the list pool, by name.
    std::vector<std::string> PooledMenus(const CQK3ResourceCollection& collection)
    {
        std::vector<std::string> names;
        CResourcePool* pool = m_App.GetPool(eResourcePoolLists);
        const std::string prefix = "QK3RCMG_" + std::to_string(collection.UID()) + "_";
        for (long k = 0; pool && k < pool->GetSize(); ++k)
        {
            const std::string name = Utf8(pool->GetResourceAtIndex(k)->GetName());
            if (name.starts_with(prefix))
                names.push_back(name.substr(prefix.size()));
        }
        return names;
    }
    static std::vector<std::string> Items(CTextList& list)
    {
        std::vector<std::string> items;
        for (long k = 0; k < list.GetCount(); ++k)
            items.push_back(Utf8(list.GetTextByIndex(k)) + " #" + std::to_string(list.ID(k)));
        return items;
    }
};

TEST_F(CCollectionEditingTest, EmptyCategoriesAddNothingToTheMenuNotEvenTheSeparator)
{
    auto collection = MakeCollection(false);
    for (long held : {0L, 1L})
    {
        CTextList list;
        if (held)
        {
            ASSERT_EQ(list.Add(gCString(u"New Sticker"), 7), 0);
        }
        EXPECT_EQ(collection->GenerateCollectionMenu(&list), 0);
        EXPECT_EQ(list.GetCount(), held);
        EXPECT_TRUE(PooledMenus(*collection).empty());
    }
    EXPECT_EQ(collection->GenerateCollectionMenu(nullptr), 6);
}

// Each category with objects is an item "name>sub-menu" after a separator;
// the sub-menus are pooled under the collection's id. The next generation
// replaces them, and clearing takes them out of the pool. A '>' of a folder
// name is shown as a look-alike and the folder stays as it is.
TEST_F(CCollectionEditingTest, MenusListTheCategoriesAndOnlyTheLastGenerationIsPooled)
{
    m_UI.m_aCommandNames[CQK3ResourceCollection::kSeparatorCommand] = gCString(u"-");
    Touch(User("Dry>Wet/Mist.x"));
    auto collection = MakeCollection();
    CTextList list;
    ASSERT_EQ(list.Add(gCString(u"New Sticker"), 7), 0);
    ASSERT_EQ(collection->GenerateCollectionMenu(&list), 0);
    const long oils = collection->CategoryUIDByName(gCString(u"Oils"));
    const long things = collection->CategoryUIDByName(gCString(u"Things"));
    const std::string uid = std::to_string(collection->UID());
    auto id = [](long n) { return " #" + std::to_string(n); };
    EXPECT_EQ(Items(list),
              (std::vector<std::string>{
                  "New Sticker #7", "-" + id(int32_t(CQK3ResourceCollection::kSeparatorCommand)),
                  "Things>QK3RCMG_" + uid + "_Things" + id(things + 100), "Oils>QK3RCMG_" + uid + "_Oils" + id(oils + 100),
                  "Pastels>QK3RCMG_" + uid + "_Pastels" + id(collection->CategoryUIDByName(gCString(u"Pastels")) + 100),
                  "Dry\u203AWet>QK3RCMG_" + uid + "_Dry\u203AWet" +
                      id(collection->CategoryUIDByName(gCString(u"Dry>Wet")) + 100),
                  "Mine>QK3RCMG_" + uid + "_Mine" + id(collection->CategoryUIDByName(gCString(u"Mine")) + 100)}));
    EXPECT_TRUE(fs::is_directory(User("Dry>Wet")));
    EXPECT_EQ(PooledMenus(*collection),
              (std::vector<std::string>{"Things", "Oils", "Pastels", "Dry\u203AWet", "Mine"}));
    auto* sub = dynamic_cast<CTextList*>(m_App.FindResourceByName(eResourcePoolLists, CTempFolder::Text("QK3RCMG_" + uid + "_Oils")));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetResourceID(), oils + 100);
    EXPECT_EQ(Items(*sub), (std::vector<std::string>{"Harbour #100", "Meadow #101", "Sunset #102", "Sunset #103",
                                                     "Sunset 2 #104"}));

    // A file goes; the next menu is made from the rescanned categories and
    // only its sub-menus stay in the pool.
    fs::remove(User("Mine/own.y"));
    fs::remove(User("Mine/Own.x"));
    ASSERT_EQ(collection->RescanCollection(), 0);
    CTextList second;
    ASSERT_EQ(collection->GenerateCollectionMenu(&second), 0);
    EXPECT_EQ(second.GetCount(), 4);
    EXPECT_EQ(PooledMenus(*collection), (std::vector<std::string>{"Things", "Oils", "Pastels", "Dry\u203AWet"}));
    EXPECT_EQ(collection->ClearCollectionMenus(), 0);
    EXPECT_TRUE(PooledMenus(*collection).empty());
}

// Deleting by name takes the first object of that name whatever its
// extension; installed files are never deleted.
TEST_F(CCollectionEditingTest, DeletingTakesTheFirstMatchAndNeverAnInstalledFile)
{
    auto collection = MakeCollection();
    ASSERT_EQ(collection->CategoryCount(), 4);
    const long mine = collection->CategoryUIDByName(gCString(u"Mine"));
    const long oils = collection->CategoryUIDByName(gCString(u"Oils"));
    ASSERT_GE(mine, 1000);
    struct SCase
    {
        long m_nCategory;
        const char16_t* m_pName;
        long m_nResult;
        const char* m_pGone;
    };
    for (const SCase& c : {SCase{mine, u"OWN", 0, "user/Things/Mine/Own.x"}, SCase{oils, u"meadow", 6, nullptr},
                           SCase{oils, u"sunset", 6, nullptr}, SCase{mine, u"Nobody", 6, nullptr},
                           SCase{-1, u"own", 6, nullptr}})
    {
        SCOPED_TRACE(Utf8(gCString(c.m_pName)));
        EXPECT_EQ(collection->DeleteResourceObject(c.m_nCategory, gCString(c.m_pName)), c.m_nResult);
        if (c.m_pGone)
        {
            EXPECT_FALSE(fs::exists(m_Temp.Root() + "/" + c.m_pGone));
        }
    }
    EXPECT_EQ(Objects(*collection->CategoryByUID(mine)), std::vector<std::string>{"user:own.y"});
    EXPECT_EQ(collection->CategoryByUID(oils)->ObjectCount(), 5);
    for (const char* kept : {"Oils/Meadow.y", "Oils/Sunset.x", "Oils/Sunset 2.x"})
        EXPECT_TRUE(fs::exists(Installed(kept))) << kept;
    EXPECT_EQ(collection->DeleteResourceObject(mine, 1), 6);
}

// The file the list names cannot be deleted (a folder stands in its place:
// a read-only folder would not stop a test run as root): 1, and the list
// keeps it.
TEST_F(CCollectionEditingTest, AFailedDeleteAnswersOneAndKeepsTheList)
{
    auto collection = MakeCollection();
    CQK3ResourceCategory* mine = collection->CategoryByName(gCString(u"Mine"));
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->ObjectCount(), 2);
    fs::remove(User("Mine/Own.x"));
    fs::create_directories(User("Mine/Own.x/inside"));
    EXPECT_EQ(collection->DeleteResourceObject(mine->UID(), 0), 1);
    EXPECT_EQ(Objects(*mine), (std::vector<std::string>{"user:Own.x", "user:own.y"}));
}

// A rename keeps folder and extension and the object's place in the list.
// Onto a name that is taken it tells the user once, renames nothing and
// answers 2, not the 0 of a rename that happened.
TEST_F(CCollectionEditingTest, RenamingOntoATakenNameShowsTheMessageAndChangesNothing)
{
    std::vector<std::string> shown;
    m_UI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& c) {
        const auto* setup = reinterpret_cast<const CQK3YesNoDialogSetup*>(static_cast<intptr_t>(c.m_nValue));
        shown.push_back(std::to_string(c.m_nId == CQK3ResourceCollection::kShowYesNoDialog) + " " +
                        std::to_string(uint32_t(setup->m_nQuestionID)) + " " + Utf8(setup->m_sMessage) + " " +
                        std::to_string(uint32_t(setup->m_nFirstLabel)) + " " + std::to_string(setup->m_fSingleButton));
    };
    auto collection = MakeCollection();
    CQK3ResourceCategory* oils = collection->CategoryByName(gCString(u"Oils"));
    ASSERT_NE(oils, nullptr);
    const std::vector<std::string> before = Objects(*oils);
    EXPECT_EQ(collection->RenameResourceObject(oils->UID(), gCString(u"harbour"), gCString(u"Sunset")), 2);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_UI.m_aCommands[0].m_pTarget, collection.get());
    EXPECT_EQ(shown, std::vector<std::string>{"1 3000000646 That name is taken.\nChoose another. 3000000015 1"});
    EXPECT_EQ(Objects(*oils), before);
    EXPECT_TRUE(fs::exists(User("oils/Harbour.x")));
    EXPECT_TRUE(fs::exists(User("oils/Sunset.x")));

    EXPECT_EQ(collection->RenameResourceObject(oils->UID(), 0, gCString(u"Lighthouse")), 0);
    EXPECT_FALSE(fs::exists(User("oils/Harbour.x")));
    EXPECT_TRUE(fs::exists(User("oils/Lighthouse.x")));
    EXPECT_EQ(Utf8(oils->ObjectFileByIndex(0)->Reference()), User("oils/Lighthouse.x"));
    EXPECT_EQ(collection->RenameResourceObject(oils->UID(), gCString(u"Nobody"), gCString(u"X")), 6);
    EXPECT_EQ(m_UI.m_aCommands.size(), 1u);
}

// Names that would move the file out of its folder are refused before the
// disk is touched.
TEST_F(CCollectionEditingTest, RenamesOutOfTheFolderAreRefused)
{
    auto collection = MakeCollection();
    CQK3ResourceCategory* mine = collection->CategoryByName(gCString(u"Mine"));
    ASSERT_NE(mine, nullptr);
    for (const char16_t* name : {u"../Escaped", u"a/b", u".", u"..", u"/tmp/x", u""})
    {
        SCOPED_TRACE(Utf8(gCString(name)));
        EXPECT_EQ(collection->RenameResourceObject(mine->UID(), 0, gCString(name)), 6);
    }
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    EXPECT_FALSE(fs::exists(User("Escaped.x")));
    EXPECT_EQ(Objects(*mine), (std::vector<std::string>{"user:Own.x", "user:own.y"}));
    EXPECT_TRUE(m_UI.m_aCommands.empty());
}
} // namespace
} // namespace collectiontest
