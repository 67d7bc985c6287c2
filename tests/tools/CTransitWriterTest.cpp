#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "CFakeCanvas.h"
#include "CTestTool.h"
#include "CTransitWriter.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace transitwritertest
{
struct SSpan
{
    int32_t y, left, right;
};

// The spans handed over by one writer, band after band, leave the canvas
// each row's widest reach and the widest of all, whatever their order:
// rows laid downwards one at a time as a blob lays them, rows with gaps,
// rows given twice or upwards, and rows far apart.
TEST(CTransitWriter, TheCanvasGetsEachRowsWidestSpanInAnyOrder)
{
    struct SCase
    {
        const char* name;
        std::vector<std::vector<SSpan>> bands;
    };
    const SCase cases[] = {
        {"downwards, a row each", {{{3, 5, 9}, {4, 2, 11}, {5, 4, 6}, {6, 7, 7}}}},
        {"downwards with a gap", {{{2, 8, 9}, {3, 1, 4}, {5, 6, 12}}}},
        {"a row twice", {{{4, 5, 9}, {5, 3, 6}, {5, 8, 14}, {6, 2, 2}}}},
        {"the last row again", {{{1, 4, 5}, {2, 6, 7}, {2, 1, 3}}}},
        {"upwards", {{{7, 5, 9}, {6, 1, 3}, {5, 8, 12}}}},
        {"far apart", {{{0, 4, 5}, {18, 9, 13}}}},
        {"an empty span", {{{3, 5, 9}, {4, 9, 5}, {5, 6, 8}}}},
        {"upwards, then downwards", {{{6, 1, 2}, {5, 3, 4}}, {{2, 7, 9}, {3, 0, 1}, {4, 5, 15}}}},
        {"downwards, then upwards", {{{2, 7, 9}, {3, 0, 1}}, {{9, 5, 6}, {8, 2, 14}}}},
    };
    for (const SCase& c : cases)
    {
        CFakeCanvas canvas;
        canvas.m_nWidth = 20;
        canvas.m_nHeight = 20;
        canvas.ResetInvLut();
        CTestTool tool;
        tool.m_pCanvas = &canvas;
        std::vector<int32_t> left(20, INT32_MAX), right(20, -1);
        int32_t top = INT32_MAX, bottom = -1, minX = INT32_MAX, maxX = -1;
        {
            CTransitWriter writer(tool, nullptr);
            for (const std::vector<SSpan>& band : c.bands)
            {
                for (const SSpan& s : band)
                {
                    writer.RowChanged(s.y, s.left, s.right);
                    if (s.right < s.left)
                        continue;
                    left[size_t(s.y)] = std::min(left[size_t(s.y)], s.left);
                    right[size_t(s.y)] = std::max(right[size_t(s.y)], s.right);
                    top = std::min(top, s.y);
                    bottom = std::max(bottom, s.y);
                    minX = std::min(minX, s.left);
                    maxX = std::max(maxX, s.right);
                }
                writer.Finish();
            }
        }
        EXPECT_EQ(canvas.m_aRowLeft, left) << c.name;
        EXPECT_EQ(canvas.m_aRowRight, right) << c.name;
        EXPECT_EQ(canvas.m_nMinY, top) << c.name;
        EXPECT_EQ(canvas.m_nMaxY, bottom) << c.name;
        EXPECT_EQ(canvas.m_nMinX, minX) << c.name;
        EXPECT_EQ(canvas.m_nMaxX, maxX) << c.name;
        tool.m_pCanvas = nullptr;
    }
}
} // namespace transitwritertest
