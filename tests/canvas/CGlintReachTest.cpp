// The widths a dirty lit render lights and writes, against the rectangle the
// canvas shows and a sampled point saves.
#include <gtest/gtest.h>

#include "CGlintReach.h"
#include "RendererTestSupport.h"

namespace
{
class CGlintReachTest : public CRendererTest
{
};

// Render writes exactly the rows and columns Written gives for a dirty
// rectangle, lights every written pixel, and lights pairs of rows from an
// even one and pairs of columns from an even one (whole glint pixels).
TEST_F(CGlintReachTest, AWrittenRectangleIsWhatTheRenderWritesAndLitCoversIt)
{
    Project(61, 47);
    const gCRect rects[] = {gCRect(0, 0, 1, 1),     gCRect(60, 46, 61, 47), gCRect(20, 20, 21, 21),
                            gCRect(21, 21, 22, 22), gCRect(10, 11, 40, 30), gCRect(11, 10, 41, 31),
                            gCRect(0, 5, 61, 6),    gCRect(30, 0, 31, 47)};
    CGlintReach reach;
    for (const gCRect& rect : rects)
    {
        canvas.ResetInvLut();
        canvas.AddDirtyRect(rect);
        ASSERT_TRUE(reach.Measure(canvas));
        const gCRect written = CGlintReach::Written(rect, 61, 47);
        EXPECT_EQ(reach.WrittenTop(), written.top) << rect.left << "," << rect.top;
        EXPECT_EQ(reach.WrittenBottom(), written.bottom - 1) << rect.left << "," << rect.top;
        reach.WrittenOnCanvas(canvas);
        for (int32_t y = written.top; y < written.bottom; ++y)
        {
            EXPECT_EQ(canvas.m_aRowMinX.m_pData[y], written.left) << rect.left << "," << rect.top << " row " << y;
            EXPECT_EQ(canvas.m_aRowMaxX.m_pData[y], written.right - 1) << rect.left << "," << rect.top << " row " << y;
        }
        reach.LitOnCanvas(canvas);
        EXPECT_EQ(reach.LitTop() % 2, 0);
        EXPECT_LE(reach.LitTop(), written.top);
        EXPECT_GE(reach.LitBottom(), written.bottom - 1);
        for (int32_t y = written.top; y < written.bottom; ++y)
        {
            const int32_t lo = canvas.m_aRowMinX.m_pData[y], hi = canvas.m_aRowMaxX.m_pData[y];
            EXPECT_TRUE(lo <= written.left && hi >= written.right - 1 && lo % 2 == 0 && (hi % 2 == 1 || hi == 60))
                << rect.left << "," << rect.top << " row " << y << ": " << lo << " to " << hi;
        }
        reach.Restore(canvas);
        EXPECT_EQ(canvas.m_nDirtyTop, rect.top);
        EXPECT_EQ(canvas.m_aRowMinX.m_pData[rect.top], rect.left);
    }
}
} // namespace
