// A collection's categories found under its two roots, its favourites, the
// remembered choice, the names it allows, and the block it keeps in the
// preferences across a real shut-down and start.
#include "CollectionTestSupport.h"

#include "CQK3PersistencyManager.h"
#include "CStartupUIManager.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace collectiontest
{
namespace
{
constexpr long kStickerBlock = 0xFF003702;

gCString Text(const std::u16string& units)
{
    return gCString(units.c_str());
}

class CResourceCollectionTest : public CCollectionTest
{
protected:
    void TearDown() override { Stop(); }

    static std::vector<std::string> Names(CQK3ResourceCollection& collection)
    {
        std::vector<std::string> names;
        for (long k = 0; k < collection.CategoryCount(); ++k)
            names.push_back(Utf8(collection.CategoryNameByIndex(k)));
        return names;
    }
    static std::vector<std::string> Favourites(CQK3ResourceCollection& collection)
    {
        std::vector<std::string> names;
        CQK3ResourceCategory& favourites = collection.Favourites();
        for (long k = 0; k < favourites.ObjectCount(); ++k)
            names.push_back(Utf8(favourites.ObjectFileByIndex(k)->FileName()));
        return names;
    }

    // The start: the start-up UI manager with its settings store over the
    // test's preferences, then the owner's collection set up with its block.
    void Start()
    {
        auto* ui = new CStartupUIManager;
        m_App.m_pUIManager = ui;
        gCCmdTarget::SetUIModule(ui);
        ASSERT_EQ(ui->Setup(), 0);
        (void)m_Owner.RegisterSelf();
        m_pCollection = MakeCollection(true, kStickerBlock);
        m_Owner.m_pCollection = m_pCollection.get();
    }
    // The orderly end: the preferences written, then everything gone.
    void ShutDown()
    {
        ASSERT_NE(m_App.UIManager(), nullptr);
        ASSERT_EQ(m_App.UIManager()->WritePreferences(), 0);
        Stop();
    }
    void Stop()
    {
        m_Owner.m_pCollection = nullptr;
        m_pCollection.reset();
        if (!m_App.m_pUIManager)
            return;
        (void)m_Owner.UnregisterSelf();
        gCCmdTarget::SetUIModule(&m_UI);
        delete m_App.m_pUIManager;
        m_App.m_pUIManager = nullptr;
    }
    std::string PrefsFile() const { return m_Temp.Root() + "/config/Pigmora/Pigmora4.prs"; }

    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
};

// The installed root is the first category, then its folders, then the
// folder only the user has. The user's "oils" joins the installed "Oils"
// and the category keeps the installed name.
TEST_F(CResourceCollectionTest, FoldersOfBothRootsMakeTheCategoriesInOrder)
{
    auto collection = MakeCollection();
    EXPECT_EQ(Names(*collection), (std::vector<std::string>{"Things", "Oils", "Pastels", "Mine"}));
    CQK3ResourceCategory* oils = collection->CategoryByIndex(1);
    ASSERT_NE(oils, nullptr);
    EXPECT_EQ(Utf8(oils->PrimaryFolder()->Reference()), Installed("Oils/"));
    ASSERT_NE(oils->Synonym(), nullptr);
    EXPECT_EQ(Utf8(oils->Synonym()->Reference()), User("oils/"));
    EXPECT_EQ(Utf8(collection->CategoryByIndex(3)->PrimaryFolder()->Reference()), User("Mine/"));
    EXPECT_EQ(collection->ObjectCount(), 1 + 5 + 1 + 2);

    // Without the root as a category the user root pairs with nothing.
    auto noRoot = std::make_unique<CQK3ResourceCollection>();
    noRoot->m_fRootIsCategory = 0;
    const gCFolderRef app = Folder(Installed());
    const gCFolderRef user = Folder(User());
    ASSERT_EQ(noRoot->SetupCollection(0, &m_Owner, &app, &user, 1, -1), 0);
    EXPECT_TRUE(noRoot->CategoriesListed());
    EXPECT_EQ(Names(*noRoot), (std::vector<std::string>{"Oils", "Pastels", "Mine"}));
}

TEST_F(CResourceCollectionTest, SetUpRefusesMissingPartsAndMakesTheRoots)
{
    CQK3ResourceCollection collection;
    const gCFolderRef app = Folder(m_Temp.Root() + "/new/installed/");
    const gCFolderRef user = Folder(m_Temp.Root() + "/new/user/");
    EXPECT_EQ(collection.SetupCollection(0, nullptr, &app, &user, 0, -1), 6);
    EXPECT_EQ(collection.SetupCollection(0, &m_Owner, nullptr, &user, 0, -1), 6);
    EXPECT_EQ(collection.SetupCollection(0, &m_Owner, &app, nullptr, 0, -1), 6);
    ASSERT_EQ(collection.SetupCollection(0, &m_Owner, &app, &user, 0, -1), 0);
    EXPECT_TRUE(fs::is_directory(m_Temp.Root() + "/new/installed"));
    EXPECT_TRUE(fs::is_directory(m_Temp.Root() + "/new/user"));
}

TEST_F(CResourceCollectionTest, LookupsByIdNeverScanWhileLookupsByNameDo)
{
    auto collection = MakeCollection();
    EXPECT_FALSE(collection->CategoriesListed());
    for (long id = 1000; id < CQK3ResourceCategory::m_nNextUID; ++id)
        EXPECT_EQ(collection->CategoryByUID(id), nullptr);
    EXPECT_EQ(collection->CategoryIndexByName(gCString(u"Oils")), -1);
    EXPECT_FALSE(collection->CategoriesListed());

    CQK3ResourceCategory* oils = collection->CategoryByName(gCString(u"OILS"));
    ASSERT_NE(oils, nullptr);
    EXPECT_TRUE(collection->CategoriesListed());
    EXPECT_GE(oils->UID(), 1000);
    EXPECT_EQ(collection->CategoryByUID(oils->UID()), oils);
    EXPECT_EQ(collection->CategoryUIDByName(gCString(u"oils")), oils->UID());
    EXPECT_EQ(collection->CategoryIndexByUID(oils->UID()), 1);
    EXPECT_EQ(collection->ItemByUID(oils->UID(), 4), oils->ObjectFileByIndex(4));
    EXPECT_EQ(collection->ItemByUID(oils->UID(), 5), nullptr);

    gCArray<gCFRef*> found;
    EXPECT_EQ(collection->FindItemsWithName(gCString(u"own"), &found), 0);
    ASSERT_EQ(found.GetSize(), 1);
    EXPECT_EQ(Utf8(found[0]->Reference()), User("Mine/Own.x"));
}

// Installed means inside the installed root, canonical paths compared
// exactly: a user folder "things" beside the installed "Things" is not.
TEST_F(CResourceCollectionTest, InstalledFilesAndFoldersOfTheCollectionComparePathsExactly)
{
    auto collection = MakeCollection();
    ASSERT_EQ(collection->CategoryCount(), 4);
    Touch(m_Temp.Root() + "/installed/things/Lookalike.x");
    fs::create_directory_symlink(Installed("Oils"), m_Temp.Root() + "/linked");
    struct SFile
    {
        std::string m_sPath;
        long m_nInstalled;
    };
    for (const SFile& f : {SFile{Installed("Root.x"), 1}, SFile{Installed("Oils/Sunset.x"), 1},
                           SFile{m_Temp.Root() + "/linked/Sunset.x", 1}, SFile{User("oils/Sunset.x"), 0},
                           SFile{m_Temp.Root() + "/installed/things/Lookalike.x", 0}})
    {
        SCOPED_TRACE(f.m_sPath);
        gCFRef file = File(f.m_sPath);
        EXPECT_EQ(collection->IsInstalledItem(&file), f.m_nInstalled);
    }
    EXPECT_EQ(collection->IsInstalledItem(nullptr), 0);

    struct SFolder
    {
        std::string m_sPath;
        long m_nIn;
    };
    for (const SFolder& f : {SFolder{Installed("Oils"), 1}, SFolder{User("oils/"), 1}, SFolder{User("Mine"), 1},
                             SFolder{Installed("oils/"), 0}, SFolder{User("Oils/"), 0}, SFolder{User("Pastels/"), 0}})
    {
        SCOPED_TRACE(f.m_sPath);
        gCFolderRef folder = Folder(f.m_sPath);
        EXPECT_EQ(collection->IsFolderInCollection(&folder), f.m_nIn);
    }
    EXPECT_EQ(collection->IsFolderInCollection(nullptr), 0);
}

// Ten favourites at most, newest first; a file already there changes
// nothing and is not announced; files that are not of the kind are refused.
TEST_F(CResourceCollectionTest, FavouritesKeepTheTenNewestOnce)
{
    auto collection = MakeCollection();
    for (int n = 1; n <= 11; ++n)
        Touch(User("Mine/Fav" + std::to_string(n) + ".x"));
    for (int n = 1; n <= 10; ++n)
    {
        gCFRef file = File(User("Mine/Fav" + std::to_string(n) + ".x"));
        EXPECT_EQ(collection->AddFavourite(&file, 1), 0);
    }
    ASSERT_EQ(m_UI.CountOf(msgFavouriteAdded), 10);
    EXPECT_EQ(m_UI.RequestsOf(msgFavouriteAdded).back().m_pData, collection.get());
    EXPECT_EQ(m_UI.RequestsOf(msgFavouriteAdded).back().m_nValue, 9);

    gCFRef again = File(User("Mine/Fav4.x"));
    gCFRef eleventh = File(User("Mine/Fav11.x"));
    gCFRef notOfTheKind = File(Installed("Oils/readme.txt"));
    gCFRef missing = File(User("Mine/Gone.x"));
    for (gCFRef* file : {&again, &notOfTheKind, &missing, static_cast<gCFRef*>(nullptr)})
        EXPECT_EQ(collection->AddFavourite(file, 1), 0);
    EXPECT_EQ(m_UI.CountOf(msgFavouriteAdded), 10);
    EXPECT_EQ(Favourites(*collection).front(), "Fav10");

    EXPECT_EQ(collection->AddFavourite(&eleventh, 0), 0);
    EXPECT_EQ(m_UI.CountOf(msgFavouriteAdded), 10);
    EXPECT_EQ(Favourites(*collection), (std::vector<std::string>{"Fav11", "Fav10", "Fav9", "Fav8", "Fav7", "Fav6", "Fav5",
                                                                 "Fav4", "Fav3", "Fav2"}));
}

TEST_F(CResourceCollectionTest, TheFavouritesTitleIsNoCategoryNameInAnyCase)
{
    auto collection = MakeCollection();
    collection->SetCategoryNameValidProc([](gCString) -> long { return 1; });
    for (const char16_t* name : {u"Favourites", u"FAVOURITES", u"fAvOuRiTeS"})
        EXPECT_EQ(collection->IsCategoryNameValid(gCString(name)), 0) << Utf8(gCString(name));
    EXPECT_EQ(collection->IsCategoryNameValid(gCString(u"Favourites 2")), 1);
    collection->SetCategoryNameValidProc([](gCString name) -> long { return name == u"Allowed"; });
    EXPECT_EQ(collection->IsCategoryNameValid(gCString(u"Allowed")), 1);
    EXPECT_EQ(collection->IsCategoryNameValid(gCString(u"Other")), 0);
}

// A new category is a folder under the user root, found by the rescan. A
// name that is taken by the favourites, refused by the owner or that would
// leave the user root makes nothing.
TEST_F(CResourceCollectionTest, AddCategoryMakesTheFolderAndRefusesNamesThatLeaveTheRoot)
{
    auto collection = MakeCollection();
    collection->SetCategoryNameValidProc([](gCString name) -> long { return name != u"Refused"; });
    ASSERT_EQ(collection->AddCategory(gCString(u"Watercolours"), 0), 0);
    EXPECT_TRUE(fs::is_directory(User("Watercolours")));
    EXPECT_NE(collection->CategoryByName(gCString(u"Watercolours")), nullptr);
    EXPECT_EQ(Names(*collection).back(), "Watercolours");

    for (const std::u16string& name : {std::u16string(u"../Escaped"), std::u16string(u"a/b"), std::u16string(u"."),
                                       std::u16string(u".."), std::u16string(u""), std::u16string(u"a:b"),
                                       std::u16string(u"favourites"), std::u16string(u"Refused")})
    {
        SCOPED_TRACE(Utf8(Text(name)));
        EXPECT_EQ(collection->AddCategory(Text(name), 0), 6);
    }
    EXPECT_FALSE(fs::exists(m_Temp.Root() + "/user/Escaped"));
    EXPECT_FALSE(fs::exists(User("a")));
    EXPECT_EQ(Names(*collection), (std::vector<std::string>{"Things", "Oils", "Pastels", "Mine", "Watercolours"}));
}

TEST_F(CResourceCollectionTest, TheRememberedChoiceFollowsTheSelection)
{
    auto collection = MakeCollection();
    CQK3ResourceCategory* oils = collection->CategoryByName(gCString(u"Oils"));
    ASSERT_NE(oils, nullptr);
    // Without a select callback the choice is only remembered.
    EXPECT_EQ(collection->SelectItem(oils->UID(), 1), 2);
    EXPECT_EQ(Utf8(collection->LastCategory()), "Oils");
    EXPECT_EQ(Utf8(collection->LastItem()), Installed("Oils/Meadow.y"));
    collection->SetSelectItemProc([](CQK3ResourceCollection*, long, long index) -> long { return 40 + index; });
    EXPECT_EQ(collection->SelectItem(oils->UID(), 9), 49);
    EXPECT_EQ(Utf8(collection->LastCategory()), "Oils");
    EXPECT_EQ(Utf8(collection->LastItem()), "");

    // By file: the path must be the object's exactly.
    gCFRef harbour = File(User("oils/Harbour.x"));
    gCFRef otherCase = File(User("oils/harbour.x"));
    EXPECT_EQ(collection->UpdateSelectedItemData(oils->UID(), &harbour), 0);
    EXPECT_EQ(Utf8(collection->LastItem()), User("oils/Harbour.x"));
    EXPECT_EQ(collection->UpdateSelectedItemData(oils->UID(), &otherCase), 0);
    EXPECT_EQ(Utf8(collection->LastCategory()), "Oils");
    EXPECT_EQ(Utf8(collection->LastItem()), "");
    EXPECT_EQ(collection->UpdateSelectedItemData(-5, &harbour), 0);
    EXPECT_EQ(Utf8(collection->LastCategory()), "");

    EXPECT_EQ(collection->SetLastCategoryByName(gCString(u"pastels")), 0);
    EXPECT_EQ(Utf8(collection->LastCategory()), "Pastels");
    EXPECT_EQ(collection->SetLastCategoryByName(gCString(u"Nowhere")), 0);
    EXPECT_EQ(Utf8(collection->LastCategory()), "Pastels");
    EXPECT_EQ(collection->UpdateSelectedItemData(oils->UID(), 0L), 0);
    EXPECT_EQ(collection->ClearSelectedItemData(1), 0);
    EXPECT_EQ(Utf8(collection->LastCategory()), "Oils");
    EXPECT_EQ(Utf8(collection->LastItem()), "");
    EXPECT_EQ(collection->ClearSelectedItemData(0), 0);
    EXPECT_EQ(Utf8(collection->LastCategory()), "");
}

// The painter marks three favourites and picks a file; the program ends and
// starts again: the favourites in their order, the category and the file
// come back. A favourite deleted while the program was closed does not.
// With no favourites left, the choice still comes back.
TEST_F(CResourceCollectionTest, FavouritesAndTheChoiceSurviveARestart)
{
    Start();
    for (const char* path : {"Mine/Own.x", "oils/Harbour.x", "Mine/own.y"})
    {
        gCFRef file = File(User(path));
        ASSERT_EQ(m_pCollection->AddFavourite(&file, 0), 0);
    }
    CQK3ResourceCategory* oils = m_pCollection->CategoryByName(gCString(u"Oils"));
    ASSERT_NE(oils, nullptr);
    EXPECT_EQ(m_pCollection->SelectItem(oils->UID(), 0), 2);
    ShutDown();

    Start();
    EXPECT_EQ(Favourites(*m_pCollection), (std::vector<std::string>{"own", "Harbour", "Own"}));
    EXPECT_EQ(Utf8(m_pCollection->LastCategory()), "Oils");
    EXPECT_EQ(Utf8(m_pCollection->LastItem()), User("oils/Harbour.x"));
    ShutDown();

    fs::remove(User("Mine/own.y"));
    Start();
    EXPECT_EQ(Favourites(*m_pCollection), (std::vector<std::string>{"Harbour", "Own"}));
    while (m_pCollection->Favourites().ObjectCount())
        (void)m_pCollection->Favourites().DeleteObjectByIndex(0);
    ShutDown();

    Start();
    EXPECT_EQ(Favourites(*m_pCollection), std::vector<std::string>{});
    EXPECT_EQ(Utf8(m_pCollection->LastCategory()), "Oils");
    EXPECT_EQ(Utf8(m_pCollection->LastItem()), User("oils/Harbour.x"));
    EXPECT_TRUE(m_App.m_aErrors.empty());
}

// A saved block whose record claims more bytes than it holds, or a negative
// length, ends the reading: what came before stays, nothing is reported.
TEST_F(CResourceCollectionTest, ADamagedBlockKeepsWhatWasReadBeforeTheDamage)
{
    auto collection = MakeCollection();
    using P = gCPersistencyUtils;
    for (int64_t badLength : {int64_t(-8), int64_t(1) << 40, int64_t(5)})
    {
        SCOPED_TRACE(badLength);
        while (collection->Favourites().ObjectCount())
            (void)collection->Favourites().DeleteObjectByIndex(0);
        gCMemFile block;
        ASSERT_EQ(P::WritePersistencyData(&block, CQK3ResourceCollection::kFavouriteTag, CTempFolder::Text(User("Mine/Own.x"))), 0);
        ASSERT_EQ(block.WriteInt32(CQK3ResourceCollection::kFavouriteTag), 0);
        ASSERT_EQ(block.WriteInt64(badLength), 0);
        ASSERT_EQ(block.WriteInt32(0x41424344), 0);
        EXPECT_EQ(collection->ReadPersistencyData(&block), 0);
        EXPECT_EQ(Favourites(*collection), std::vector<std::string>{"Own"});
    }
    EXPECT_TRUE(m_App.m_aErrors.empty());
}
} // namespace
} // namespace collectiontest
