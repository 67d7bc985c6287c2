/*
 * Checks the live transform preview by painting solid blocks into a 16 × 8 document, setting the
 * renderer's offset, rotation or quad fields, and reading pixels back from the composite. The
 * fixture makes the document and gives the composite a known colour; each test then sets its state
 * before it draws. The layer argument picks what moves: a layer index, -1 for the layers together,
 * or -2 for the untransformed picture. Transform fields stay set between draws, so later draws in
 * a test reuse them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CImNav16.h"
#include "RendererTestSupport.h"

namespace
{
// Live transforms over a 16 × 8 document with white paper, one paint layer
// and lighting left as it is (the preview is never lit).
class CDynamicTest : public CRendererTest
{
protected:
    CDynamicTest()
    {
        Project(16, 8);
        // Near-black, unlike the white paper, so a pixel that no draw has touched can be told from
        // one drawn as bare paper.
        Clear(*canvas.m_pComposite, CPixel(0xFF010101u));
    }

    // Takes the rectangle by value, so the clipping done by RenderDynamic does not reach the
    // caller.
    long Draw(long layer, gCRect rect = gCRect(0, 0, 16, 8), long local = 0)
    {
        return renderer.RenderDynamic(canvas.m_pComposite.get(), canvas, rect, layer, local);
    }

    std::vector<uint32_t> Row(int32_t y)
    {
        std::vector<uint32_t> out;
        for (int32_t x = 0; x < 16; ++x)
            out.push_back(At(x, y).Value());
        return out;
    }
};

constexpr uint32_t W = 0xFFFFFFFFu, R = 0xFFFF0000u, B = 0xFF0000FFu;

TEST_F(CDynamicTest, ARectangleOutsideOrEmptyDrawsNothing)
{
    // Starting at the right edge, wholly above and left, zero width, and zero height.
    for (gCRect rect :
         {gCRect(16, 0, 30, 8), gCRect(-9, -9, -1, 4), gCRect(3, 3, 3, 7), gCRect(2, 5, 9, 5)})
    {
        EXPECT_EQ(renderer.RenderDynamic(canvas.m_pComposite.get(), canvas, rect, -1, 0), 0);
        EXPECT_TRUE(rect.IsEmpty()) << "clipped in place";
    }
    EXPECT_EQ(Pixels(*canvas.m_pComposite), std::vector<uint32_t>(16 * 8, 0xFF010101u));
}

TEST_F(CDynamicTest, TheResetStateDrawsEveryLayerUntransformed)
{
    Fill(0, gCRect(2, 0, 5, 8), Cell(R));
    // Must have no effect: layer -2 ignores the offset, so the red stays in columns 2 to 4.
    renderer.m_rDynOffsetX = 4.0f;
    ASSERT_EQ(Draw(-2), 0);
    const std::vector<uint32_t> expected = {W, W, R, R, R, W, W, W, W, W, W, W, W, W, W, W};
    EXPECT_EQ(Row(3), expected);
    renderer.ResetDynamicRenderer();
    EXPECT_EQ(renderer.m_nDynLayer, -2);
    EXPECT_EQ(renderer.m_rDynOffsetX, 0.0f);
    ASSERT_EQ(Draw(-2), 0);
    EXPECT_EQ(Row(3), expected);
}

TEST_F(CDynamicTest, AWholePixelMoveCopiesTheCellsAndAPositionLockedLayerStays)
{
    Fill(0, gCRect(2, 0, 5, 8), Cell(R));
    // Rounds to 4 with whole-pixel moves, taking columns 2-4 to 6-8. Unrounded, the left edge
    // falls at 6.4, so column 6 is only partly red.
    renderer.m_rDynOffsetX = 4.4f;
    backbone.m_fWholePixelMoves = 1;
    ASSERT_EQ(Draw(0), 0);
    EXPECT_EQ(Row(3), (std::vector<uint32_t>{W, W, W, W, W, W, R, R, R, W, W, W, W, W, W, W}));
    // Without whole pixels the edges are blended.
    backbone.m_fWholePixelMoves = 0;
    ASSERT_EQ(Draw(0), 0);
    EXPECT_NE(At(6, 3).Value(), R);
    EXPECT_NE(At(6, 3).Value(), W);
    // In place once its position is locked.
    Paint(0).SetPreservePosition(1);
    ASSERT_EQ(Draw(0), 0);
    EXPECT_EQ(Row(3), (std::vector<uint32_t>{W, W, R, R, R, W, W, W, W, W, W, W, W, W, W, W}));
}

TEST_F(CDynamicTest, AnAllLayersTransformLeavesLockedLayersInPlace)
{
    Add(1);
    Regroup();
    Fill(0, gCRect(0, 0, 2, 8), Cell(R));
    Fill(1, gCRect(10, 0, 12, 8), Cell(B));
    Paint(1).SetLayerLockAll(1);
    renderer.m_rDynOffsetX = 3.0f;
    ASSERT_EQ(Draw(-1), 0);
    EXPECT_EQ(Row(2), (std::vector<uint32_t>{W, W, W, R, R, W, W, W, W, W, B, B, W, W, W, W}));
}

TEST_F(CDynamicTest, AMoveUnderASelectionLeavesUnselectedPaintAndShowsTheHole)
{
    Add(0);
    Regroup();
    // Layer 0 blue everywhere below; layer 1 red in columns 0-7, of which
    // columns 0-3 are selected and move right by 8.
    Fill(0, gCRect(0, 0, 16, 8), Cell(B));
    Fill(1, gCRect(0, 0, 8, 8), Cell(R));
    {
        CImNav16 mask(canvas.m_pSelectionMask.get());
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x)
                mask.Row(y)[x] = x < 4 ? 0 : 0xFF00;
    }
    canvas.m_fHasSelectionMask = 1;
    renderer.m_rDynOffsetX = 8.0f;
    ASSERT_EQ(Draw(1), 0);
    // Columns 0-3 show the blue below, 4-7 keep their unselected red, and 8-11 hold the moved red.
    EXPECT_EQ(Row(4), (std::vector<uint32_t>{B, B, B, B, R, R, R, R, R, R, R, R, B, B, B, B}));
}

TEST_F(CDynamicTest, AHalfTurnLandsWhereApplyingItWould)
{
    Fill(0, gCRect(2, 3, 3, 4), Cell(R));
    // Rotation is counted in whole turns, so 0.5 is 180 degrees.
    renderer.m_rDynRotation = 0.5f;
    ASSERT_EQ(Draw(0), 0);
    // The frame shared with the cell transform takes source cell c to
    // 16 - c across and 8 - r down.
    EXPECT_EQ(At(14, 5).Value(), R);
    EXPECT_EQ(At(2, 3).Value(), W);
}

TEST_F(CDynamicTest, AQuadMappingIsMadeAndDroppedWithEachCall)
{
    Fill(0, gCRect(0, 0, 16, 8), Cell(R));
    renderer.m_nDynMode = 2;
    renderer.m_rrDynSource = gCRRect(0, 0, 16, 8);
    // Clockwise from the top left. Halving the width brings source column 6 to 3, while column 12
    // would need source column 24, beyond the layer, and so shows paper.
    const gCRPoint corners[4] = {gCRPoint(0, 0), gCRPoint(8, 0), gCRPoint(8, 8), gCRPoint(0, 8)};
    std::copy(std::begin(corners), std::end(corners), renderer.m_ptDynCorners);
    ASSERT_EQ(Draw(0), 0);
    // The layer squeezed into the left half.
    EXPECT_EQ(At(3, 4).Value(), R);
    EXPECT_EQ(At(12, 4).Value(), W);
}
} // namespace
