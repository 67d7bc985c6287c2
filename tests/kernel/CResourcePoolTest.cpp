// Resource pools: ownership marks, deletion, lookups, and the application's
// six pools with the search of all pools that leaves the fonts out.
#include <gtest/gtest.h>

#include "CAppBase.h"
#include "CResourcePool.h"
#include "FailingMemory.h"
#include "gCResourceObject.h"

namespace
{
// A resource with a given identity that counts its deletions.
class CCountedResource : public gCResourceObject
{
public:
    // The counter is optional. When given, it must outlive the resource, which is why the tests
    // declare it before the pool that may delete the object.
    CCountedResource(int32_t id, const char16_t* name, int* deletions = nullptr)
        : m_pDeletions(deletions)
    {
        m_nResourceID = id;
        m_csName = name;
    }
    ~CCountedResource() override
    {
        if (m_pDeletions)
            ++*m_pDeletions;
    }

private:
    int* m_pDeletions;
};

// Answers the cursor questions with fixed values and does nothing else, which is enough to create
// an application object for its pools.
class CPoolTestApp : public CAppBase
{
public:
    long IsSystemCursorVisible() const override { return 1; }
    void HideSystemCursor() override {}
    void ShowSystemCursor() override {}
    long IsFenwixCursorVisible() const override { return 0; }
    void HideFenwixCursor() override {}
    void ShowFenwixCursor() override {}
};

TEST(CResourcePool, AddMarksTheObjectAndRemoveAtGivesItBack)
{
    int deletions = 0;
    CResourcePool pool;
    auto* a = new CCountedResource(1, u"a", &deletions);
    auto* b = new CCountedResource(2, u"b", &deletions);
    EXPECT_EQ(a->IsPoolOwned(), 0);
    ASSERT_EQ(pool.Add(a), 0);
    ASSERT_EQ(pool.Add(b), 0);
    EXPECT_EQ(a->IsPoolOwned(), 1);
    EXPECT_EQ(pool.GetSize(), 2);

    // RemoveAt clears the mark without deleting, and b moves down to index 0, so the DestroyAt(0)
    // below deletes b and not a.
    pool.RemoveAt(0);
    EXPECT_EQ(a->IsPoolOwned(), 0);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(pool.GetIndex(a), -1);
    EXPECT_EQ(pool.GetIndex(b), 0);

    pool.DestroyAt(0);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(pool.GetSize(), 0);
    // After RemoveAt the object belongs to the caller again, so it has to be deleted here.
    delete a;
    EXPECT_EQ(deletions, 2);
}

TEST(CResourcePool, IndexesOutsideThePoolChangeNothing)
{
    int deletions = 0;
    CResourcePool pool;
    auto* a = new CCountedResource(1, u"a", &deletions);
    ASSERT_EQ(pool.Add(a), 0);
    // The indexes lie just below the range, at the size itself and far beyond it; with one object
    // only 0 is valid.
    for (long index : {-1L, 1L, 100L})
    {
        pool.RemoveAt(index);
        pool.DestroyAt(index);
    }
    EXPECT_EQ(pool.GetSize(), 1);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(a->IsPoolOwned(), 1);
}

TEST(CResourcePool, AddThatCannotGrowLeavesTheObjectOutAndUnmarked)
{
    CResourcePool pool;
    // The object can live on the stack only because Add fails. Had the pool taken it, the pool's
    // destructor would delete it.
    CCountedResource object(1, u"a");
    {
        CFailingMemory failing;
        EXPECT_EQ(pool.Add(&object), 5);
    }
    EXPECT_EQ(pool.GetSize(), 0);
    // An object that was refused must stay unmarked, since the mark says that a pool will delete
    // it.
    EXPECT_EQ(object.IsPoolOwned(), 0);
}

TEST(CResourcePool, LookupsFindTheFirstMatchInPoolOrder)
{
    CResourcePool pool;
    // Two objects share both id and name, so the lookups below show that the earlier one wins.
    auto* first = new CCountedResource(7, u"Brush");
    auto* second = new CCountedResource(7, u"Brush");
    auto* unnamed = new CCountedResource(-1, u"");
    auto* lower = new CCountedResource(8, u"brush");
    for (auto* object : {first, second, unnamed, lower})
        ASSERT_EQ(pool.Add(object), 0);

    EXPECT_EQ(pool.FindByName(gCString(u"Brush")), first);
    // Names are compared with case: "brush" passes over the two "Brush" entries, and "BRUSH"
    // matches none.
    EXPECT_EQ(pool.FindByName(gCString(u"brush")), lower);
    EXPECT_EQ(pool.FindByName(gCString()), unnamed);
    EXPECT_EQ(pool.FindByName(gCString(u"BRUSH")), nullptr);
    EXPECT_EQ(pool.FindByID(7), first);
    // The stored id is -1 as a signed number, which is 0xFFFFFFFF in the unsigned form used for
    // the search.
    EXPECT_EQ(pool.FindByID(0xFFFFFFFFu), unnamed);
    EXPECT_EQ(pool.FindByID(9), nullptr);

    EXPECT_EQ(pool.GetResourceAtIndex(1), second);
    // Here an index out of range is moved to the nearest end, -5 to 0 and 99 to 3, unlike in
    // RemoveAt and DestroyAt, which ignore it. Only an empty pool gives null.
    EXPECT_EQ(pool.GetResourceAtIndex(-5), first);
    EXPECT_EQ(pool.GetResourceAtIndex(99), lower);
    EXPECT_EQ(CResourcePool().GetResourceAtIndex(0), nullptr);
}

TEST(CResourcePool, EmptyAndTheDestructorDeleteEveryObject)
{
    int deletions = 0;
    {
        CResourcePool pool;
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(pool.Add(new CCountedResource(k, u"x", &deletions)), 0);
        pool.Empty();
        EXPECT_EQ(deletions, 3);
        EXPECT_EQ(pool.GetSize(), 0);
        // Empty leaves the pool usable, so one more object is added for the destructor to delete:
        // 3 + 1 = 4.
        ASSERT_EQ(pool.Add(new CCountedResource(9, u"y", &deletions)), 0);
    }
    EXPECT_EQ(deletions, 4);
}

TEST(CAppBasePools, ASearchOfAllPoolsTakesPoolsZeroToFourInOrderButNeverTheFonts)
{
    CPoolTestApp app;
    auto* font = new CCountedResource(5, u"Font");
    auto* image = new CCountedResource(1, u"Shared");
    auto* list = new CCountedResource(1, u"Shared");
    auto* icon = new CCountedResource(3, u"Icon");
    ASSERT_EQ(app.GetPool(eResourcePoolFonts)->Add(font), 0);
    ASSERT_EQ(app.GetPool(eResourcePoolImages)->Add(image), 0);
    ASSERT_EQ(app.GetPool(eResourcePoolLists)->Add(list), 0);
    ASSERT_EQ(app.GetPool(eResourcePoolFileIcons)->Add(icon), 0);

    // The font is the only resource with id 5, so a null answer means that the font pool was not
    // searched.
    EXPECT_EQ(app.FindResourceByID(eResourcePoolAll, 5), nullptr);
    EXPECT_EQ(app.FindResourceByName(eResourcePoolAll, gCString(u"Font")), nullptr);
    EXPECT_EQ(app.FindResourceByID(eResourcePoolFonts, 5), font);
    EXPECT_EQ(app.FindResourceByName(eResourcePoolFonts, gCString(u"Font")), font);

    // The image was added first, but the list is found: the order of the pools decides, not the
    // order of adding.
    EXPECT_EQ(app.FindResourceByID(eResourcePoolAll, 1), list);
    EXPECT_EQ(app.FindResourceByName(eResourcePoolAll, gCString(u"Shared")), list);
    EXPECT_EQ(app.FindResourceByID(eResourcePoolImages, 1), image);
    EXPECT_EQ(app.FindResourceByID(eResourcePoolAll, 3), icon);
    EXPECT_EQ(app.FindResourceByID(eResourcePoolReserved3, 3), nullptr);

    // These types lie below and above the valid ones, 6 being the first past the six pools. They
    // give null rather than reaching outside the pools.
    for (int type : {-2, 6, 100})
    {
        EXPECT_EQ(app.GetPool(EResourcePoolType(type)), nullptr);
        EXPECT_EQ(app.FindResourceByID(EResourcePoolType(type), 1), nullptr);
        EXPECT_EQ(app.FindResourceByName(EResourcePoolType(type), gCString(u"Shared")), nullptr);
    }
}

TEST(CAppBasePools, TheApplicationDeletesEverySharedResourceWhenItGoes)
{
    int deletions = 0;
    {
        CPoolTestApp app;
        // Each pool gets one object, fonts included: they are left out of the general search but
        // not of the clean-up.
        for (long type = 0; type < kResourcePoolCount; ++type)
            ASSERT_EQ(app.GetPool(EResourcePoolType(type))
                          ->Add(new CCountedResource(int32_t(type), u"r", &deletions)),
                      0);
        // These stay null in an application that has been constructed but has loaded nothing.
        EXPECT_EQ(app.GetResourceFile(), nullptr);
        EXPECT_EQ(app.GetResourceIndex(), nullptr);
        EXPECT_EQ(app.GetStringTable(), nullptr);
    }
    EXPECT_EQ(deletions, int(kResourcePoolCount));
}
} // namespace
