#include <gtest/gtest.h>

#include "eFileType.h"
#include "gCFRef.h"
#include "gCFileIconManager.h"

namespace
{
TEST(gCFileIconManager, AsksForIconsAnswerNoIcon)
{
    gCFileIconManager icons;
    gCFRef ref(gCString(u"/w/picture.png"));
    EXPECT_EQ(icons.GetIcon(ref, 0), nullptr);
    EXPECT_EQ(icons.GetIcon(ref, 32), nullptr);
    EXPECT_EQ(icons.GetMacIcon(MakeMacType("8BPS"), 0), nullptr);
    // Messages are the command target's own: none is handled.
    EXPECT_EQ(icons.Message(1, nullptr, 0), 0);
}
} // namespace
