#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDynamicTransformInfo.h"
#include "CFakeBackbone.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellnavtransformtest
{
using namespace DocumentTest;

// A cell that differs from its neighbours in every field. About one in
// eight is transparent with height and colour bits left (paint that an
// exact copy must keep byte for byte) and some are half transparent.
CPaintCell PatternCell(uint32_t seed, int32_t x, int32_t y)
{
    const uint32_t h = (seed + 1) * 2654435761u ^ uint32_t(x) * 40503u ^ uint32_t(y) * 2246822519u;
    const uint32_t h2 = h * 2654435761u + 12345u;
    CPaintCell cell;
    const uint32_t kind = h2 >> 29;
    const uint32_t alpha = kind == 0 ? 0 : kind < 3 ? 1 + (h2 >> 8) % 254 : 255;
    cell.m_pxColour = CPixel(alpha << 24 | (h & 0xFFFFFF));
    cell.m_nHeight = uint16_t(h >> 9);
    cell.m_nShine = uint8_t(h2 >> 3);
    cell.m_nMetal = uint8_t(h2 >> 17);
    return cell;
}

// The bilinear mix of four cells as the transform's samplers take it: the
// zero cell when all four are empty.
CPaintCell Mix(const CPaintCell& tl, const CPaintCell& tr, const CPaintCell& bl,
               const CPaintCell& br, int32_t fx, int32_t fy)
{
    CPaintCell out;
    if (tl.IsEmpty() && tr.IsEmpty() && bl.IsEmpty() && br.IsEmpty())
        return out;
    out.Blerp(tl, tr, bl, br, fx, fy);
    return out;
}

// Whole-cell averages as a shrinking transform forms them: alpha over the
// count, colour weighted by alpha, wet by majority.
CPaintCell Average(const std::vector<CPaintCell>& cells, uint64_t count)
{
    uint64_t a = 0, r = 0, g = 0, b = 0, height = 0, shine = 0, wet = 0, metal = 0;
    for (const CPaintCell& c : cells)
    {
        a += c.m_pxColour.A();
        r += c.m_pxColour.A() * c.m_pxColour.R();
        g += c.m_pxColour.A() * c.m_pxColour.G();
        b += c.m_pxColour.A() * c.m_pxColour.B();
        height += c.m_nHeight;
        shine += c.m_nShine & 0xFE;
        wet += c.m_nShine & 1;
        metal += c.m_nMetal;
    }
    CPaintCell out;
    if (a)
        out.m_pxColour =
            CPixel(uint32_t(a / count), uint32_t(r / a), uint32_t(g / a), uint32_t(b / a));
    out.m_nHeight = uint16_t(height / count);
    out.m_nShine = uint8_t(((shine / count) & 0xFE) | (wet > count / 2 ? 1 : 0));
    out.m_nMetal = uint8_t(metal / count);
    return out;
}

CDynamicTransformInfo Move(float dx, float dy)
{
    CDynamicTransformInfo info;
    info.m_rOffsetX = dx;
    info.m_rOffsetY = dy;
    return info;
}

class PaintCellTransform : public ::testing::Test
{
protected:
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_Scope{&m_Backbone};

    // The source map transformed into a new map of the same size.
    SCells Run(CPaintCellMap& source, const CDynamicTransformInfo& info, CImage16* mask = nullptr,
               long expected = 0)
    {
        CPaintCellMap destination(source.Width(), source.Height());
        {
            CPaintCellNav to(&destination, nullptr), from(&source, nullptr);
            EXPECT_EQ(to.Transform(from, info, mask), expected);
        }
        return Read(destination);
    }
};

TEST_F(PaintCellTransform, WholeCellMoveCopiesEveryCellExactly)
{
    // Across tile borders both ways, paint up to every edge.
    CPaintCellMap source(300, 200);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(1, x, y); });
    const SCells before = Read(source);
    m_Backbone.m_fWholePixelMoves = 1;

    const SCells result = Run(source, Move(3.0f, -2.0f));

    // Three right and two up: what left the map is gone, what it uncovered
    // (the first three columns and the last two rows) is empty.
    ExpectCells(result, [&before](int32_t x, int32_t y) { return before.At(x - 3, y + 2); });
    ASSERT_EQ(m_Backbone.CountOf(msgXFormWholePixelMoves), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgXFormWholePixelMoves)[0].m_nFlag, 0);
}

TEST_F(PaintCellTransform, ShiftBlendsNeighboursByTheFraction)
{
    struct Case
    {
        const char* m_pName;
        float m_rDx, m_rDy;
        int32_t m_fWhole;
        // The source cell that destination (0, 0) starts from and the
        // fractions toward the next column and row.
        int32_t m_nX0, m_nY0, m_nFx, m_nFy;
    };
    const Case cases[] = {
        {"half a cell right, setting off", 0.5f, 0.0f, 0, -1, 0, 128, 0},
        {"(0.4, 0.6) with the setting on rounds to (0, 1)", 0.4f, 0.6f, 1, 0, -1, 0, 0},
        {"(0.4, 0.6) with the setting off", 0.4f, 0.6f, 0, -1, -1, 154, 102},
        {"(-2.25, 1) with the setting off", -2.25f, 1.0f, 0, 2, -1, 64, 0},
        {"(-2.25, 1) with the setting on rounds to (-2, 1)", -2.25f, 1.0f, 1, 2, -1, 0, 0},
    };
    CPaintCellMap source(140, 40);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(2, x, y); });
    const SCells before = Read(source);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        m_Backbone.m_fWholePixelMoves = c.m_fWhole;
        const SCells result = Run(source, Move(c.m_rDx, c.m_rDy));
        ExpectCells(result,
                    [&](int32_t x, int32_t y)
                    {
                        const int32_t sx = c.m_nX0 + x, sy = c.m_nY0 + y;
                        if (c.m_nFx == 0 && c.m_nFy == 0)
                            return before.At(sx, sy);
                        CPaintCell out;
                        out.Blerp(before.At(sx, sy), before.At(sx + 1, sy), before.At(sx, sy + 1),
                                  before.At(sx + 1, sy + 1), c.m_nFx, c.m_nFy);
                        return out;
                    });
    }
}

TEST_F(PaintCellTransform, ShiftReadsMissingTilesAsAbsentAndMakesNoTileForThem)
{
    // Only the tile at (1, 1) has paint.
    CPaintCellMap source(256, 256);
    Paint(source, [](int32_t x, int32_t y)
          { return x >= 128 && y >= 128 ? PatternCell(3, x, y) : CPaintCell(); });
    ASSERT_EQ(TileCount(source), 1);
    const SCells before = Read(source);
    m_Backbone.m_fWholePixelMoves = 0;

    CPaintCellMap destination(256, 256);
    {
        CPaintCellNav to(&destination, nullptr), from(&source, nullptr);
        ASSERT_EQ(to.Transform(from, Move(0.5f, 0.5f), nullptr), 0);
    }

    // Every cell whose four sources lie in missing tiles stays without one.
    EXPECT_EQ(TileCount(destination), 1);
    EXPECT_NE(destination.GetTile(4, 1), nullptr);
    const SCells result = Read(destination);
    // Its lower-right source alone present: three zero cells and that one.
    CPaintCell corner;
    corner.Blerp(CPaintCell(), CPaintCell(), CPaintCell(), before.At(128, 128), 128, 128);
    EXPECT_TRUE(Same(result.At(128, 128), corner)) << Describe(result.At(128, 128));
    EXPECT_FALSE(result.At(128, 128).IsEmpty());
    ExpectCells(result,
                [&before](int32_t x, int32_t y)
                {
                    CPaintCell out;
                    out.Blerp(before.At(x - 1, y - 1), before.At(x, y - 1), before.At(x - 1, y),
                              before.At(x, y), 128, 128);
                    return x < 128 || y < 128 ? CPaintCell() : out;
                });
}

TEST_F(PaintCellTransform, QuarterScaleAveragesBlocksOfFourByFour)
{
    // 64 square: the result covers cells 24 .. 39, each the block
    // 4(x - 24) .. 4(x - 24) + 3 of the source, the last block included.
    CPaintCellMap source(64, 64);
    Paint(source,
          [](int32_t x, int32_t y)
          {
              CPaintCell cell = PatternCell(4, x, y);
              // Block (0, 0) has 8 wet cells, block (1, 0) has 9.
              if (y < 4 && x < 8)
              {
                  const int32_t k = (y * 4 + (x & 3));
                  const bool wet = x < 4 ? k < 8 : k < 9;
                  cell.m_nShine = uint8_t((cell.m_nShine & 0xFE) | (wet ? 1 : 0));
              }
              return cell;
          });
    const SCells before = Read(source);
    CDynamicTransformInfo info;
    info.m_rScaleX = info.m_rScaleY = 0.25f;

    const SCells result = Run(source, info);

    auto block = [&before](int32_t bx, int32_t by)
    {
        std::vector<CPaintCell> cells;
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 4; ++i)
                cells.push_back(before.At(4 * bx + i, 4 * by + j));
        return Average(cells, 16);
    };
    ExpectCells(result,
                [&block](int32_t x, int32_t y)
                {
                    const bool inside = x >= 24 && x < 40 && y >= 24 && y < 40;
                    return inside ? block(x - 24, y - 24) : CPaintCell();
                });
    EXPECT_FALSE(result.At(24, 24).IsWet()) << "8 of 16 wet stays dry";
    EXPECT_TRUE(result.At(25, 24).IsWet()) << "9 of 16 wet is wet";
    // Scaling is never a whole-cell move: the setting is not asked.
    EXPECT_EQ(m_Backbone.CountOf(msgXFormWholePixelMoves), 0);
}

TEST_F(PaintCellTransform, FullyPaintedMapShrinksToFullyPaintedBlocks)
{
    // An opaque layer stays opaque up to its last column and row.
    CPaintCellMap source(64, 64);
    Paint(source,
          [](int32_t x, int32_t y) {
              return CPaintCell{CPixel(0xFF000000u | uint32_t(x * 4 + y)), 7, 0, 0};
          });
    CDynamicTransformInfo info;
    info.m_rScaleX = info.m_rScaleY = 0.25f;
    const SCells result = Run(source, info);
    for (int32_t y = 24; y < 40; ++y)
        for (int32_t x = 24; x < 40; ++x)
            EXPECT_EQ(result.At(x, y).m_pxColour.A(), 255u) << "cell (" << x << ", " << y << ")";
}

TEST_F(PaintCellTransform, ShrinkingOneAxisAveragesBilinearSamplesAlongIt)
{
    // A quarter across, full height, half a cell down: four samples per
    // cell along the row, each between source rows y - 1 and y.
    CPaintCellMap source(64, 16);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(5, x, y); });
    const SCells before = Read(source);
    CDynamicTransformInfo info;
    info.m_rScaleX = 0.25f;
    info.m_rOffsetY = 0.5f;

    const SCells result = Run(source, info);

    ExpectCells(result,
                [&before](int32_t x, int32_t y)
                {
                    if (x < 24 || x >= 40)
                        return CPaintCell();
                    std::vector<CPaintCell> samples;
                    for (int32_t i = 4 * (x - 24); i < 4 * (x - 24) + 4; ++i)
                    {
                        const CPaintCell s = Mix(before.At(i, y - 1), before.At(i + 1, y - 1),
                                                 before.At(i, y), before.At(i + 1, y), 0, 128);
                        if (!s.IsEmpty())
                            samples.push_back(s);
                    }
                    return Average(samples, 4);
                });
}

TEST_F(PaintCellTransform, QuarterTurnSamplesBilinearly)
{
    // A quarter turn about the centre of a 64 square, moved half a cell: the
    // destination cell (x, y) samples the source at (64 - y, x - 0.5).
    CPaintCellMap source(64, 64);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(6, x, y); });
    const SCells before = Read(source);
    CDynamicTransformInfo info;
    info.m_rRotation = 0.25f;
    info.m_rOffsetX = 0.5f;

    const SCells result = Run(source, info);

    ExpectCells(result,
                [&before](int32_t x, int32_t y)
                {
                    const int32_t sx = 64 - y, sy = x - 1;
                    return Mix(before.At(sx, sy), before.At(sx + 1, sy), before.At(sx, sy + 1),
                               before.At(sx + 1, sy + 1), 0, 128);
                });
    EXPECT_EQ(m_Backbone.CountOf(msgXFormWholePixelMoves), 0);
}

TEST_F(PaintCellTransform, MirrorWithoutTurnTakesTheAffinePath)
{
    struct Case
    {
        const char* m_pName;
        int32_t m_fMirrorH, m_fMirrorV;
    };
    const Case cases[] = {{"horizontal", 1, 0}, {"vertical", 0, 1}, {"both", 1, 1}};
    CPaintCellMap source(40, 24);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(7, x, y); });
    const SCells before = Read(source);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CDynamicTransformInfo info;
        info.m_fMirrorH = c.m_fMirrorH;
        info.m_fMirrorV = c.m_fMirrorV;
        const SCells result = Run(source, info);
        ExpectCells(result,
                    [&](int32_t x, int32_t y)
                    {
                        const int32_t sx = c.m_fMirrorH ? 39 - x : x,
                                      sy = c.m_fMirrorV ? 23 - y : y;
                        // A bilinear sample at a whole cell.
                        return Mix(before.At(sx, sy), before.At(sx + 1, sy), before.At(sx, sy + 1),
                                   before.At(sx + 1, sy + 1), 0, 0);
                    });
    }
}

TEST_F(PaintCellTransform, MirroredWholeCellMoveRoundsTheStart)
{
    // Mirrored and moved half a cell: with the setting on the start rounds
    // to a whole cell, with it off the cells blend halfway.
    CPaintCellMap source(64, 8);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(8, x, y); });
    const SCells before = Read(source);
    CDynamicTransformInfo info;
    info.m_fMirrorH = 1;
    info.m_rOffsetX = 0.5f;

    m_Backbone.m_fWholePixelMoves = 1;
    ExpectCells(Run(source, info),
                [&before](int32_t x, int32_t y)
                {
                    return Mix(before.At(64 - x, y), before.At(65 - x, y), before.At(64 - x, y + 1),
                               before.At(65 - x, y + 1), 0, 0);
                });
    m_Backbone.m_fWholePixelMoves = 0;
    ExpectCells(Run(source, info),
                [&before](int32_t x, int32_t y)
                {
                    return Mix(before.At(63 - x, y), before.At(64 - x, y), before.At(63 - x, y + 1),
                               before.At(64 - x, y + 1), 128, 0);
                });
}

TEST_F(PaintCellTransform, FourCornerCellsWithACornerOffTheSourceGetNothing)
{
    // The quad is the map moved 2.5 cells right: destination cells 0 .. 2
    // have a corner left of the source and get nothing; every other cell
    // covers the right half of source column x - 3 and the left half of
    // column x - 2, so it is their even coverage-weighted average.
    CPaintCellMap source(32, 16);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(9, x, y); });
    const SCells before = Read(source);
    auto halves = [](const CPaintCell& a, const CPaintCell& b)
    {
        auto round = [](double v) { return uint32_t(v + 0.5); };
        CPaintCell out;
        const double alpha = 0.5 * a.m_pxColour.A() + 0.5 * b.m_pxColour.A();
        if (alpha > 0)
        {
            auto channel = [&](uint32_t ca, uint32_t cb)
            { return round((ca * 0.5 * a.m_pxColour.A() + cb * 0.5 * b.m_pxColour.A()) / alpha); };
            out.m_pxColour = CPixel(round(alpha), channel(a.m_pxColour.R(), b.m_pxColour.R()),
                                    channel(a.m_pxColour.G(), b.m_pxColour.G()),
                                    channel(a.m_pxColour.B(), b.m_pxColour.B()));
        }
        out.m_nHeight = uint16_t(round(0.5 * a.m_nHeight + 0.5 * b.m_nHeight));
        const uint32_t shine =
            uint32_t(0.5 * (a.m_nShine & 0xFE) + 0.5 * (b.m_nShine & 0xFE)) & 0xFE;
        out.m_nShine = uint8_t(shine | (a.IsWet() && b.IsWet() ? 1 : 0));
        out.m_nMetal = uint8_t(uint32_t(0.5 * a.m_nMetal + 0.5 * b.m_nMetal));
        return out;
    };

    for (int32_t mode : {1, 2})
    {
        SCOPED_TRACE(mode == 1 ? "bilinear" : "perspective");
        CDynamicTransformInfo info;
        info.m_nMode = mode;
        info.m_rcSource = gCRRect(0, 0, 32, 16);
        info.m_aCorners[0] = gCRPoint(2.5f, 0);
        info.m_aCorners[1] = gCRPoint(34.5f, 0);
        info.m_aCorners[2] = gCRPoint(34.5f, 16);
        info.m_aCorners[3] = gCRPoint(2.5f, 16);
        ExpectCells(
            Run(source, info), [&](int32_t x, int32_t y)
            { return x < 3 ? CPaintCell() : halves(before.At(x - 3, y), before.At(x - 2, y)); });
    }
}

TEST_F(PaintCellTransform, UnmovedFourCornerQuadCopiesEveryCell)
{
    // The quad is the map itself: every cell lies on the source, its last
    // column and row too.
    CPaintCellMap source(48, 20);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(10, x, y); });
    const SCells before = Read(source);
    for (int32_t mode : {1, 2})
    {
        SCOPED_TRACE(mode == 1 ? "bilinear" : "perspective");
        CDynamicTransformInfo info;
        info.m_nMode = mode;
        info.m_rcSource = gCRRect(0, 0, 48, 20);
        info.m_aCorners[0] = gCRPoint(0, 0);
        info.m_aCorners[1] = gCRPoint(48, 0);
        info.m_aCorners[2] = gCRPoint(48, 20);
        info.m_aCorners[3] = gCRPoint(0, 20);
        ExpectCells(Run(source, info),
                    [&before](int32_t x, int32_t y)
                    {
                        // Fully transparent cells keep no colour bits.
                        CPaintCell cell = before.At(x, y);
                        if (cell.m_pxColour.A() == 0)
                            cell.m_pxColour = CPixel(0);
                        return cell;
                    });
    }
}

TEST_F(PaintCellTransform, FourCornerReportsADistortionThatCannotBeMade)
{
    CPaintCellMap source(16, 16), destination(16, 16);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(11, x, y); });
    CDynamicTransformInfo info;
    info.m_nMode = 2;
    info.m_rcSource = gCRRect(0, 0, 16, 16);
    info.m_aCorners[1] = gCRPoint(16, 0);
    info.m_aCorners[2] = gCRPoint(16, 16);
    info.m_aCorners[3] = gCRPoint(0, 16);
    {
        CPaintCellNav to(&destination, nullptr), from(&source, nullptr);
        CFailingMemory failing;
        EXPECT_EQ(to.Transform(from, info, nullptr), 24);
    }
    EXPECT_EQ(TileCount(destination), 0);
}

TEST_F(PaintCellTransform, MaskMovesSelectedPaintOverPaintThatStays)
{
    // Opaque paint everywhere, half-transparent paint in the selected
    // rectangle 8 .. 15 square; the moved rectangle lands partly on opaque
    // paint that stays, and what it leaves is empty.
    CPaintCellMap source(32, 32);
    auto selected = [](int64_t x, int64_t y) { return x >= 8 && x < 16 && y >= 8 && y < 16; };
    Paint(source,
          [&selected](int32_t x, int32_t y)
          {
              CPaintCell cell = PatternCell(12, x, y);
              cell.m_pxColour.SetAlpha(selected(x, y) ? 128 : 255);
              return cell;
          });
    const SCells before = Read(source);
    CImage16 mask(32, 32);
    {
        CImNav16 nav(&mask);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                nav.Row(y)[x] = selected(x, y) ? 0x0000 : 0xFF00;
    }

    struct Case
    {
        const char* m_pName;
        CDynamicTransformInfo m_Info;
        // The source cell that lands on destination (x, y).
        std::function<std::pair<int64_t, int64_t>(int32_t, int32_t)> m_From;
    };
    CDynamicTransformInfo mirror;
    mirror.m_fMirrorH = 1;
    const Case cases[] = {
        {"whole-cell move four right", Move(4.0f, 0.0f),
         [](int32_t x, int32_t y) { return std::pair<int64_t, int64_t>(x - 4, y); }},
        {"mirror", mirror,
         [](int32_t x, int32_t y) { return std::pair<int64_t, int64_t>(31 - x, y); }},
    };
    m_Backbone.m_fWholePixelMoves = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        const SCells result = Run(source, c.m_Info, &mask);
        ExpectCells(result,
                    [&](int32_t x, int32_t y)
                    {
                        const auto [sx, sy] = c.m_From(x, y);
                        const CPaintCell moved =
                            selected(sx, sy) ? before.At(sx, sy) : CPaintCell();
                        if (selected(x, y))
                            return moved;
                        CPaintCell staying = before.At(x, y);
                        staying.Blend(moved);
                        return staying;
                    });
    }
}

TEST_F(PaintCellTransform, HalfSelectedPaintPartlyMovesAndPartlyStays)
{
    // A mask at half selection everywhere: each cell keeps 127/255 of its
    // paint in place and 128/255 of its left neighbour lands over it.
    CPaintCellMap source(20, 6);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(16, x, y); });
    const SCells before = Read(source);
    CImage16 mask(20, 6);
    {
        CImNav16 nav(&mask);
        nav.Fill(0x8000);
    }
    m_Backbone.m_fWholePixelMoves = 1;
    ExpectCells(Run(source, Move(1.0f, 0.0f), &mask),
                [&before](int32_t x, int32_t y)
                {
                    CPaintCell moved = before.At(x - 1, y);
                    moved.Lerp255(CPaintCell(), 128);
                    CPaintCell staying = before.At(x, y);
                    staying.Lerp255(CPaintCell(), 127);
                    staying.Blend(moved);
                    return staying;
                });
}

TEST_F(PaintCellTransform, InvalidInputIsRefusedWithTheDestinationUntouched)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* m_pName;
        std::function<void(CDynamicTransformInfo&)> m_Change;
        int32_t m_nSourceWidth = 16, m_nDestWidth = 16;
        bool m_fSameMap = false, m_fOddMask = false;
    };
    const Case cases[] = {
        {"scale x 0", [](CDynamicTransformInfo& i) { i.m_rScaleX = 0; }},
        {"scale y negative", [](CDynamicTransformInfo& i) { i.m_rScaleY = -1; }},
        {"rotation not a number", [nan](CDynamicTransformInfo& i) { i.m_rRotation = nan; }},
        {"offset infinite", [inf](CDynamicTransformInfo& i) { i.m_rOffsetY = -inf; }},
        {"scale infinite", [inf](CDynamicTransformInfo& i) { i.m_rScaleX = inf; }},
        {"corner not a number in a move",
         [nan](CDynamicTransformInfo& i) { i.m_aCorners[2].y = nan; }},
        {"corner infinite in a distortion",
         [inf](CDynamicTransformInfo& i)
         {
             i.m_nMode = 1;
             i.m_aCorners[1].x = inf;
         }},
        {"source rectangle not a number",
         [nan](CDynamicTransformInfo& i)
         {
             i.m_nMode = 2;
             i.m_rcSource.right = nan;
         }},
        {"source side 32768", [](CDynamicTransformInfo&) {}, 32768, 16},
        {"destination side 32768", [](CDynamicTransformInfo&) {}, 16, 32768},
        {"source and destination one map", [](CDynamicTransformInfo&) {}, 16, 16, true},
        {"mask of another size", [](CDynamicTransformInfo&) {}, 16, 16, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CPaintCellMap source(c.m_nSourceWidth, 16), destination(c.m_nDestWidth, 16);
        Paint(source, [](int32_t x, int32_t y) { return PatternCell(13, x, y); });
        Paint(destination,
              [](int32_t x, int32_t y) { return x < 3 ? PatternCell(14, x, y) : CPaintCell(); });
        const SCells before = Read(c.m_fSameMap ? source : destination);
        const long tiles = TileCount(c.m_fSameMap ? source : destination);
        CDynamicTransformInfo info = Move(1.0f, 0.0f);
        c.m_Change(info);
        CImage16 mask(8, 8);
        {
            CPaintCellNav to(c.m_fSameMap ? &source : &destination, nullptr),
                from(&source, nullptr);
            EXPECT_EQ(to.Transform(from, info, c.m_fOddMask ? &mask : nullptr), 6);
        }
        CPaintCellMap& written = c.m_fSameMap ? source : destination;
        EXPECT_EQ(TileCount(written), tiles);
        ExpectCells(Read(written), [&before](int32_t x, int32_t y) { return before.At(x, y); });
    }
}

TEST_F(PaintCellTransform, AbsurdFiniteRecordsRunWithoutOverflow)
{
    // Values no user reaches but a damaged script may hold: positions and
    // footprints far past any map must neither wrap nor stop the walk.
    struct Case
    {
        const char* m_pName;
        std::function<void(CDynamicTransformInfo&)> m_Change;
        // Everything lands off the map.
        bool m_fEmpty;
    };
    const Case cases[] = {
        {"move by 3e38 cells", [](CDynamicTransformInfo& i) { i.m_rOffsetX = 3e38f; }, true},
        {"move by -2e9 cells, setting off", [](CDynamicTransformInfo& i) { i.m_rOffsetY = -2e9f; },
         true},
        {"turned and moved by 1e30 cells",
         [](CDynamicTransformInfo& i)
         {
             i.m_rRotation = 0.1f;
             i.m_rOffsetX = 1e30f;
         },
         true},
        {"scale 1e-30", [](CDynamicTransformInfo& i) { i.m_rScaleX = i.m_rScaleY = 1e-30f; },
         false},
        {"scale 1e-30 across only", [](CDynamicTransformInfo& i) { i.m_rScaleX = 1e-30f; }, false},
        {"scale 1e30", [](CDynamicTransformInfo& i) { i.m_rScaleX = i.m_rScaleY = 1e30f; }, false},
        {"rotation 1e38 turns", [](CDynamicTransformInfo& i) { i.m_rRotation = 1e38f; }, false},
    };
    CPaintCellMap source(16, 16);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(17, x, y); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        m_Backbone.m_fWholePixelMoves = 0;
        CDynamicTransformInfo info;
        c.m_Change(info);
        CPaintCellMap destination(16, 16);
        {
            CPaintCellNav to(&destination, nullptr), from(&source, nullptr);
            EXPECT_EQ(to.Transform(from, info, nullptr), 0);
        }
        if (c.m_fEmpty)
        {
            EXPECT_EQ(TileCount(destination), 0);
        }
    }
}

TEST_F(PaintCellTransform, FourCornerModesIgnoreTheScales)
{
    // The scales belong to the scale-and-rotate mode; a distortion record
    // that carries a zero scale is still applied.
    CPaintCellMap source(16, 16);
    Paint(source, [](int32_t x, int32_t y) { return PatternCell(15, x, y); });
    CDynamicTransformInfo info;
    info.m_nMode = 1;
    info.m_rScaleX = 0;
    info.m_rcSource = gCRRect(0, 0, 16, 16);
    info.m_aCorners[1] = gCRPoint(16, 0);
    info.m_aCorners[2] = gCRPoint(16, 16);
    info.m_aCorners[3] = gCRPoint(0, 16);
    const SCells result = Run(source, info);
    EXPECT_FALSE(result.At(8, 8).IsEmpty());
}
} // namespace paintcellnavtransformtest
