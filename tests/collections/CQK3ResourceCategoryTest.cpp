// The categories of a collection: what they list from their two folders,
// their lookups by name, and the free names they make.
#include "CollectionTestSupport.h"

namespace collectiontest
{
namespace
{
class CResourceCategoryTest : public CCollectionTest
{
};

TEST_F(CResourceCategoryTest, WithoutAValidityTestNothingIsListedAndNothingAdded)
{
    auto collection = MakeCollection(false);
    ASSERT_EQ(collection->CategoryCount(), 4);
    EXPECT_EQ(collection->ObjectCount(), 0);
    CQK3ResourceCategory* oils = collection->CategoryByName(gCString(u"Oils"));
    ASSERT_NE(oils, nullptr);
    EXPECT_EQ(oils->AddObject(new gCFRef(File(Installed("Oils/Sunset.x"))), -1), 6);
    EXPECT_EQ(oils->ObjectCount(), 0);
}

// The installed "Oils" and the user's "oils" are one category; Sunset.x is
// in both and is listed twice. Files that are not of the kind are left out;
// the list is sorted by name whatever the case.
TEST_F(CResourceCategoryTest, BothFoldersAreListedSortedAndAFileInBothTwice)
{
    auto collection = MakeCollection();
    CQK3ResourceCategory* oils = collection->CategoryByName(gCString(u"oils"));
    ASSERT_NE(oils, nullptr);
    EXPECT_EQ(Objects(*oils), (std::vector<std::string>{"user:Harbour.x", "installed:Meadow.y", "installed:Sunset.x",
                                                        "user:Sunset.x", "installed:Sunset 2.x"}));
    // Each file was opened once for the test.
    EXPECT_EQ(g_nValidityCalls, 6);
    EXPECT_EQ(oils->ObjectCount(), 5);
    EXPECT_EQ(g_nValidityCalls, 6);
}

TEST_F(CResourceCategoryTest, LookupsByNameIgnoreCaseAndExtension)
{
    auto collection = MakeCollection();
    CQK3ResourceCategory* oils = collection->CategoryByName(gCString(u"Oils"));
    ASSERT_NE(oils, nullptr);
    struct SCase
    {
        const char16_t* m_pName;
        long m_nIndex;
    };
    for (const SCase& c : {SCase{u"sunset", 2}, SCase{u"MEADOW", 1}, SCase{u"Sunset 2", 4}, SCase{u"Sunset.x", -1},
                           SCase{u"readme", -1}, SCase{u"", -1}})
    {
        SCOPED_TRACE(Utf8(gCString(c.m_pName)));
        EXPECT_EQ(oils->ObjectIndexByName(gCString(c.m_pName)), c.m_nIndex);
        EXPECT_EQ(oils->ObjectFileByName(gCString(c.m_pName)), c.m_nIndex < 0 ? nullptr : oils->ObjectFileByIndex(c.m_nIndex));
    }
    EXPECT_EQ(Utf8(oils->ObjectFileByName(gCString(u"sunset"))->Reference()), Installed("Oils/Sunset.x"));
}

TEST_F(CResourceCategoryTest, IndexesOutsideTheListFindNothingAndDeleteNothing)
{
    auto collection = MakeCollection();
    CQK3ResourceCategory* oils = collection->CategoryByName(gCString(u"Oils"));
    ASSERT_NE(oils, nullptr);
    const long count = oils->ObjectCount();
    for (long index : {-1L, count, count + 7})
    {
        EXPECT_EQ(oils->ObjectFileByIndex(index), nullptr);
        EXPECT_EQ(oils->FolderForObject(index), nullptr);
        EXPECT_EQ(oils->DeleteObjectByIndex(index), 0);
        EXPECT_EQ(oils->ObjectCount(), count);
    }
    EXPECT_TRUE(fs::exists(Installed("Oils/Sunset 2.x")));
    // Deleting an entry leaves its file alone.
    EXPECT_EQ(oils->DeleteObjectByIndex(count - 1), 0);
    EXPECT_EQ(oils->ObjectCount(), count - 1);
    EXPECT_TRUE(fs::exists(Installed("Oils/Sunset 2.x")));
}

// Each object's folder is the one that holds it: the installed "Oils" or
// the user's "oils", never taken for each other.
TEST_F(CResourceCategoryTest, TheFolderOfAnObjectIsTheOneThatHoldsIt)
{
    auto collection = MakeCollection();
    CQK3ResourceCategory* oils = collection->CategoryByName(gCString(u"Oils"));
    ASSERT_NE(oils, nullptr);
    ASSERT_EQ(oils->ObjectCount(), 5);
    EXPECT_EQ(oils->FolderForObject(0), oils->Synonym());
    EXPECT_EQ(oils->FolderForObject(2), oils->PrimaryFolder());
    EXPECT_EQ(oils->FolderForObject(3), oils->Synonym());
}

TEST_F(CResourceCategoryTest, NamesAndSynonymsOfCategories)
{
    CQK3ResourceCategory bare(1);
    EXPECT_EQ(Utf8(bare.CategoryName()), "");
    EXPECT_EQ(bare.CategorySynonym(1), nullptr);
    EXPECT_EQ(bare.InitialiseCategory(nullptr, nullptr, nullptr), 6);
    EXPECT_EQ(bare.SetSynonym(nullptr), 6);

    auto collection = MakeCollection();
    // A category that lives only under the user root puts new files in its
    // own folder and takes no synonym.
    CQK3ResourceCategory* mine = collection->CategoryByName(gCString(u"Mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->CategorySynonym(1), mine->PrimaryFolder());
    EXPECT_EQ(mine->Synonym(), nullptr);
    // An installed category without a user folder gets one, made on disk;
    // the root category's synonym is the user root itself.
    CQK3ResourceCategory* pastels = collection->CategoryByName(gCString(u"Pastels"));
    ASSERT_NE(pastels, nullptr);
    EXPECT_EQ(pastels->CategorySynonym(0), nullptr);
    ASSERT_NE(pastels->CategorySynonym(1), nullptr);
    EXPECT_EQ(Utf8(pastels->Synonym()->Reference()), User("Pastels/"));
    EXPECT_TRUE(fs::is_directory(User("Pastels")));
    CQK3ResourceCategory* root = collection->CategoryByIndex(0);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->CategorySynonym(1), nullptr);
    EXPECT_EQ(Utf8(root->CategorySynonym(1)->Reference()), User());
}

TEST_F(CResourceCategoryTest, AFreeNameTakesTheFirstFreeSuffix)
{
    struct SCase
    {
        const char* m_pFile;
        long m_nResult;
        const char* m_pAfter;
    };
    for (const SCase& c : {SCase{"Oils/Sunset.x", 2, "Oils/Sunset 3.x"}, SCase{"Oils/Meadow.y", 2, "Oils/Meadow 2.y"},
                           SCase{"Oils/Dawn.x", 0, "Oils/Dawn.x"}})
    {
        SCOPED_TRACE(c.m_pFile);
        gCFRef file = File(Installed(c.m_pFile));
        EXPECT_EQ(CQK3ResourceCategory::GenerateUniqueReference(file), c.m_nResult);
        EXPECT_EQ(Utf8(file.Reference()), Installed(c.m_pAfter));
    }
}

// Every suffix from 2 to 998 is taken (empty files made here): no free name
// is found and the reference stays as it was. Freeing 998 makes it the
// answer; 999 is never offered.
TEST_F(CResourceCategoryTest, AFullSuffixRangeFindsNoFreeName)
{
    const std::string folder = m_Temp.Root() + "/full/";
    fs::create_directories(folder);
    std::ofstream(folder + "Sunset.x").put('x');
    for (int n = 2; n <= 998; ++n)
        std::ofstream(folder + "Sunset " + std::to_string(n) + ".x");
    gCFRef file = File(folder + "Sunset.x");
    EXPECT_EQ(CQK3ResourceCategory::GenerateUniqueReference(file), 24);
    EXPECT_EQ(Utf8(file.Reference()), folder + "Sunset.x");
    fs::remove(folder + "Sunset 998.x");
    EXPECT_EQ(CQK3ResourceCategory::GenerateUniqueReference(file), 2);
    EXPECT_EQ(Utf8(file.Reference()), folder + "Sunset 998.x");
}
} // namespace
} // namespace collectiontest
