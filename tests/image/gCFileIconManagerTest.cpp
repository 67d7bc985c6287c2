/*
 * Checks that icon requests made without Initialise answer null, and that Initialise puts two
 * lists into the application's file-icon pool, once. The pool is reached through the application
 * object, so that object has to exist first; without it, or when memory fails, Initialise returns
 * 24.
 */
#include <gtest/gtest.h>

#include "FailingMemory.h"
#include "ImageResourceSupport.h"
#include "eFileType.h"
#include "gCFRef.h"
#include "gCFileIconManager.h"
#include "gCImageList.h"

namespace
{
using imagetest::CImageTestApp;

// Exposes the lists the manager made.
class CIconManager : public gCFileIconManager
{
public:
    gCImageList* Icons() const { return m_pIconList; }
    gCImageList* MacIcons() const { return m_pMacIconList; }
};

TEST(gCFileIconManager, AsksForIconsAnswerNoIcon)
{
    CImageTestApp app;
    gCFileIconManager icons;
    gCFRef ref(gCString(u"/w/picture.png"));
    EXPECT_EQ(icons.GetIcon(ref, 0), nullptr);
    EXPECT_EQ(icons.GetIcon(ref, 32), nullptr);
    EXPECT_EQ(icons.GetMacIcon(MakeMacType("8BPS"), 0), nullptr);
    // Messages are the command target's own: none is handled.
    EXPECT_EQ(icons.Message(1, nullptr, 0), 0);
}

TEST(gCFileIconManager, MakesItsListsOnceInTheFileIconPool)
{
    CImageTestApp app;
    // Declared after app and so destroyed before it: the pool, which owns the lists, outlives the
    // manager's pointers to them.
    CIconManager icons;
    ASSERT_EQ(icons.Initialise(), 0);
    ASSERT_NE(icons.Icons(), nullptr);
    ASSERT_NE(icons.MacIcons(), nullptr);
    CResourcePool* pool = app.GetPool(eResourcePoolFileIcons);
    EXPECT_GE(pool->GetIndex(icons.Icons()), 0);
    EXPECT_GE(pool->GetIndex(icons.MacIcons()), 0);
    EXPECT_EQ(icons.Icons()->IsPoolOwned(), 1);

    gCImageList* first = icons.Icons();
    EXPECT_EQ(icons.Initialise(), 0); // nothing new is made
    EXPECT_EQ(icons.Icons(), first);
    // The icon list and the Mac list; a second pair from the repeated call would make 4.
    EXPECT_EQ(pool->GetSize(), 2);
} // the pool deletes the lists; the manager does not

TEST(gCFileIconManager, WithoutAPoolOrMemoryNoListIsMade)
{
    // Has to come before app below, whose construction makes a pool available.
    CIconManager orphan; // no application object
    EXPECT_EQ(orphan.Initialise(), 24);
    EXPECT_EQ(orphan.Icons(), nullptr);

    CImageTestApp app;
    CIconManager icons;
    {
        CFailingMemory failing;
        EXPECT_EQ(icons.Initialise(), 24);
    }
    EXPECT_EQ(icons.Icons(), nullptr);
    // An empty pool shows that the failed call left no list registered.
    EXPECT_EQ(app.GetPool(eResourcePoolFileIcons)->GetSize(), 0);
}
} // namespace
