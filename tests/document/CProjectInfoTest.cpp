/*
 * Pins down the starting state of a project record and what its five-argument constructor keeps.
 * Compile-time checks cover copying and destruction, and the first test reads the defaults. The
 * second builds records on the heap, destroys each one and then uses the canvas settings again,
 * which shows that the record merely borrowed them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "CCanvasInfo.h"
#include "CProjectInfo.h"

// The painting's description: what a record starts as, and what the record
// made from a size, a name, a tracing path and canvas settings keeps.
namespace
{
static_assert(!std::is_copy_constructible_v<CProjectInfo> && !std::is_copy_assignable_v<CProjectInfo>,
              "a record is never copied whole");
// Without a virtual destructor, deleting a derived record through a CProjectInfo pointer would be
// undefined.
static_assert(std::has_virtual_destructor_v<CProjectInfo>);

TEST(CProjectInfoTest, ADefaultRecordIs800By600At72DotsAnInchInPixelsUnchangedWithoutFileTracingOrCanvas)
{
    const CProjectInfo info;
    EXPECT_EQ(info.m_nWidth, 800);
    EXPECT_EQ(info.m_nHeight, 600);
    EXPECT_EQ(info.m_rResolution, 72.0f);
    EXPECT_EQ(info.m_nUnits, 0);
    EXPECT_EQ(info.m_fModified, 0);
    EXPECT_TRUE(info.m_refFile.FileReference().IsEmpty());
    EXPECT_TRUE(info.m_csTracingFile.IsEmpty());
    EXPECT_EQ(info.m_pCanvasInfo, nullptr);
    // The default name is not an empty string, so a check for emptiness alone would not recognise
    // it.
    EXPECT_TRUE(info.m_csName == gCString(u"%%%")) << "a name that reads as none";
}

TEST(CProjectInfoTest, TheFiveArgumentRecordBorrowsTheCanvasInfoAndKeepsAnEmptyNameEmpty)
{
    CCanvasInfo canvas;
    canvas.m_nPaperOpacity = 200;
    struct SCase
    {
        const char16_t* m_pName;
        const char16_t* m_pTracing;
    };
    for (const SCase& c : {SCase{u"Harbour", u"/pictures/harbour.png"}, SCase{u"", u""}})
    {
        SCOPED_TRACE(c.m_pName[0] ? "named" : "empty");
        auto info = std::make_unique<CProjectInfo>(1024, 768, gCString(c.m_pName), gCString(c.m_pTracing), &canvas);
        EXPECT_EQ(info->m_nWidth, 1024);
        EXPECT_EQ(info->m_nHeight, 768);
        EXPECT_TRUE(info->m_csName == gCString(c.m_pName));
        EXPECT_TRUE(info->m_csTracingFile == gCString(c.m_pTracing));
        EXPECT_EQ(info->m_pCanvasInfo, &canvas);
        EXPECT_EQ(info->m_rResolution, 72.0f);
        EXPECT_EQ(info->m_nUnits, 0);
        EXPECT_EQ(info->m_fModified, 0);
        EXPECT_TRUE(info->m_refFile.FileReference().IsEmpty());
        // The record goes before the canvas settings do. They live on the stack, so a record that
        // deleted them would fail here.
        info.reset();
        // The canvas settings outlive the record untouched.
        EXPECT_EQ(canvas.m_nPaperOpacity, 200);
        canvas.m_nPaperOpacity = 201;
        EXPECT_EQ(canvas.m_nPaperOpacity, 201);
        // Restores the value that the next round expects.
        canvas.m_nPaperOpacity = 200;
    }
}
} // namespace
