/*
 * Tests how paint cells and images are stretched into one another by StretchHiQ and
 * StretchHiQToDest. A restatement of the resampling works out each destination cell on its own:
 * Expected takes a box average when either axis steps by two source cells or more, and a bilinear
 * sample otherwise. Stretch runs the real member on the same grid, and ExpectSameGrid compares the
 * two results. Further tests hold hand-worked values against the members, and the last ones check
 * the return codes and that a call which refuses or has nothing to do leaves its destination as it
 * was.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"
#include "ImagePixels.h"
#include "gCMaths.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellnavstretchtest
{
using namespace DocumentTest;

// --- Cells and grids ---

// Cells of every kind: absent, transparent with relief, faint, half and
// opaque paint, wet or dry, so that every branch of the mixing is taken.
SCells RandomGrid(int32_t w, int32_t h, uint32_t seed)
{
    // A fixed seed gives the same grid on every run, so a mismatch can be reproduced from the case
    // that reported it.
    std::mt19937 random(seed);
    SCells grid(w, h);
    for (CPaintCell& c : grid.cells)
        c = RandomCell(random, random() % 6);
    return grid;
}

// Pixels run row by row from the top, and the vector must hold at least width × height of them,
// since the index is not checked. The width comes from the cursor.
void FillImage(CImage& image, const std::vector<uint32_t>& pixels)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(pixels[size_t(y) * nav.m_nWidth + x]);
}

// Colour-only grid of an image's pixels.
SCells GridOfPixels(int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    // The vector must not hold more than w × h pixels, because its length drives the loop.
    SCells grid(w, h);
    for (size_t k = 0; k < pixels.size(); ++k)
        grid.cells[k] = Cell(pixels[k]);
    return grid;
}

// Compares two grids, naming the first few cells that differ.
void ExpectSameGrid(const SCells& expected, const SCells& actual)
{
    // The sizes must agree before the cells are compared, as the lookup below reads the expected
    // grid at the actual grid's coordinates. A failed ASSERT leaves only this helper; the calling
    // test carries on.
    ASSERT_EQ(expected.w, actual.w);
    ASSERT_EQ(expected.h, actual.h);
    ExpectCells(actual, [&expected](int32_t x, int32_t y) { return expected.At(x, y); });
}

// --- The resampling restated, one destination cell at a time ---

enum class EKind
{
    ImageToCells,
    CellsToCells,
    CellsToImage
};

// Source cells per destination cell in 16.16 fixed point, rounded down. 255 cells into 128 give
// 255 × 65536 / 128 = 130560 = 0x1FE00, a little under two. 64-bit operands keep the shift from
// overflowing for large sides.
int64_t Step(int64_t source, int64_t destination)
{
    return (source << 16) / destination;
}

// One axis at two or more switches both axes to the box average. 8 × 2 into 4 × 4 has steps
// 0x20000 and 0x8000, so it takes the box path although its height grows.
bool BoxPath(int32_t sw, int32_t sh, int32_t dw, int32_t dh)
{
    return Step(sw, dw) >= 0x20000 || Step(sh, dh) >= 0x20000;
}

// The source cells [first, end) under destination index i.
std::pair<int64_t, int64_t> Block(int64_t i, int64_t step)
{
    // The end is at least first + 1, so an axis that enlarges still reads one cell: at step
    // 0x8000, indices 0 and 1 both give [0, 1). As the step is rounded down, the last block may
    // stop short of the source's end: 7 cells into 3 give [0, 2), [2, 4) and [4, 6).
    const int64_t first = (i * step) >> 16;
    return {first, std::max(first + 1, ((i + 1) * step) >> 16)};
}

// Averages a block with colour weighted by alpha, so that transparent cells thin the result
// without tinting it: one opaque red cell beside a transparent one gives full red at alpha 255 / 2
// = 127. Height, shine and metal are plain means over the whole block, transparent cells included.
CPaintCell BoxCell(const SCells& s, int32_t i, int32_t j, int32_t dw, int32_t dh, EKind kind)
{
    const auto [x0, x1] = Block(i, Step(s.w, dw));
    const auto [y0, y1] = Block(j, Step(s.h, dh));
    const uint64_t area = uint64_t((x1 - x0) * (y1 - y0));
    uint64_t sa = 0, sr = 0, sg = 0, sb = 0, height = 0, shine = 0, metal = 0, wet = 0;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
        {
            const CPaintCell& c = s.At(int32_t(x), int32_t(y));
            const uint64_t a = c.m_pxColour.A();
            sa += a;
            sr += c.m_pxColour.R() * a;
            sg += c.m_pxColour.G() * a;
            sb += c.m_pxColour.B() * a;
            height += c.m_nHeight;
            // The lowest bit of the shine byte is the wet flag, so it is left out of the mean here
            // and counted by itself below.
            shine += c.m_nShine & 0xFE;
            metal += c.m_nMetal;
            wet += c.m_nShine & 1;
        }
    CPaintCell out;
    // Without any alpha there is no weight to divide by, and the colour stays as constructed.
    if (sa != 0)
        out.m_pxColour =
            CPixel(uint32_t(sa / area), uint32_t(sr / sa), uint32_t(sg / sa), uint32_t(sb / sa));
    // Images hold colour alone, so the other fields are carried over only between two cell maps.
    if (kind == EKind::CellsToCells)
    {
        out.m_nHeight = uint16_t(height / area);
        // The mean of even values can be odd, as (2 + 4) / 2 = 3 is, so its low bit is masked
        // again before the wet flag goes in. A tie counts as dry.
        out.m_nShine = uint8_t(((shine / area) & 0xFE) | (2 * wet > area ? 1 : 0));
        out.m_nMetal = uint8_t(metal / area);
    }
    return out;
}

// Where one destination index falls on one source axis: the two neighbours to mix and the share of
// the second.
struct SSample
{
    // Source indices within the axis. They are equal where the sample lies before the first cell
    // or on the last one, so there is nothing to mix.
    int32_t a, b;
    // Share of b, from 0 to 255. Even the largest fraction, 0xFFFF, gives 255 by both formulas in
    // Sample.
    uint32_t weight;
    // Kept apart from a, because a clamped index of 0 looks the same as a true position at 0, and
    // image edges treat the two differently.
    bool negative;
};

// Places destination index i on a source axis in 16.16 fixed point. The position never passes the
// last source cell, since the start is a whole cell or more short of what the rounded-down steps
// could add up to, or half a cell for the smallest steps.
SSample Sample(int64_t i, int32_t sourceSide, int32_t destinationSide, bool smooth)
{
    const int64_t step = Step(sourceSide, destinationSide);
    // Steps up to 0x7FFF start half a cell before the source; larger ones start at step - 1 cell.
    // Equal sizes therefore start at 0, doubling at -0x8000, and 4 cells into 3 (step 0x15555) at
    // 0x5555, which puts index 2 at 0x2FFFF.
    const int64_t p = (step <= 0x7FFF ? -0x8000 : step - 0x10000) + i * step;
    SSample s;
    s.negative = p < 0;
    s.a = p < 0 ? 0 : int32_t(p >> 16);
    s.b = p < 0 || s.a >= sourceSide - 1 ? s.a : s.a + 1;
    // For a negative position the conversion wraps and still yields some fraction. It picks
    // between two equal neighbours, so it has no say in which cell is read.
    const uint64_t f = uint64_t(p) & 0xFFFF;
    // The smooth weight is 3f² - 2f³ in integers. For f = 0x4000, f² >> 16 is 4096, times 0x30000
    // - 0x8000 = 163840 is 671088640, and >> 24 leaves 40, where the linear weight is 64.
    s.weight =
        smooth ? uint32_t((((f * f) >> 16) * (0x30000 - 2 * f)) >> 24) : uint32_t((p >> 8) & 0xFF);
    return s;
}

// A first or last image column: vertical neighbours only, a transparent one
// taking its partner's colour bits.
uint32_t EdgeColour(uint32_t top, uint32_t bottom, uint32_t fy)
{
    // Lending the colour bits keeps a meaningless colour under zero alpha from bleeding into the
    // mix. When both are transparent, top takes bottom's bits and bottom stays as it is, so the
    // result has bottom's colour.
    const uint32_t t = (top >> 24) != 0 ? top : bottom & 0xFFFFFF;
    const uint32_t b = (top >> 24) != 0 && (bottom >> 24) == 0 ? top & 0xFFFFFF : bottom;
    // Adding one from 128 upwards stretches weights of 0 to 255 over 0 to 256, so that 255 reaches
    // the bottom pixel in full.
    return CPixel::LerpPixel256(CPixel(t), CPixel(b), fy >= 128 ? fy + 1 : fy).Value();
}

// Mixes the four cells around the sample point, by a rule that depends on the kind of call. Each
// axis has its own step, neighbours and weight.
CPaintCell BilinearCell(const SCells& s, int32_t i, int32_t j, int32_t dw, int32_t dh, EKind kind,
                        bool smooth)
{
    const SSample sx = Sample(i, s.w, dw, smooth), sy = Sample(j, s.h, dh, smooth);
    const CPaintCell &tl = s.At(sx.a, sy.a), &tr = s.At(sx.b, sy.a), &bl = s.At(sx.a, sy.b),
                     &br = s.At(sx.b, sy.b);
    CPaintCell out;
    switch (kind)
    {
    case EKind::ImageToCells:
        // Only columns with a real right-hand neighbour mix four pixels. An image one pixel wide
        // has none, so all of its columns go through EdgeColour.
        if (!sx.negative && sx.a < s.w - 1)
            out.m_pxColour = CPixel(SafeBlerp(tl.m_pxColour, tr.m_pxColour, bl.m_pxColour,
                                              br.m_pxColour, sx.weight, sy.weight));
        else
            out.m_pxColour = CPixel(EdgeColour(tl.m_pxColour, bl.m_pxColour, sy.weight));
        break;
    case EKind::CellsToCells:
        // Four empty cells skip the mix, and the result stays a cell as constructed.
        if (!(tl.IsEmpty() && tr.IsEmpty() && bl.IsEmpty() && br.IsEmpty()))
            out.Blerp(tl, tr, bl, br, int32_t(sx.weight), int32_t(sy.weight));
        break;
    case EKind::CellsToImage:
        // Unlike the image source above, this direction has no separate rule for edge columns:
        // there the left and right neighbours are simply the same cell.
        out.m_pxColour = CPixel(SafeBlerp(tl.m_pxColour, tr.m_pxColour, bl.m_pxColour,
                                          br.m_pxColour, sx.weight, sy.weight));
        break;
    }
    return out;
}

// The path is a parameter here, so that a test can also work out the result of the path that
// should not be taken.
SCells Expected(const SCells& source, int32_t dw, int32_t dh, EKind kind, bool smooth, bool box)
{
    SCells out(dw, dh);
    for (int32_t j = 0; j < dh; ++j)
        for (int32_t i = 0; i < dw; ++i)
            out.Ref(i, j) = box ? BoxCell(source, i, j, dw, dh, kind)
                               : BilinearCell(source, i, j, dw, dh, kind, smooth);
    return out;
}

// Chooses the path from the sizes by BoxPath's rule.
SCells Expected(const SCells& source, int32_t dw, int32_t dh, EKind kind, bool smooth = false)
{
    return Expected(source, dw, dh, kind, smooth, BoxPath(source.w, source.h, dw, dh));
}

// --- Running each member on a grid ---

const char* KindName(EKind kind)
{
    switch (kind)
    {
    case EKind::ImageToCells:
        return "image into cells";
    case EKind::CellsToCells:
        return "cells into cells";
    case EKind::CellsToImage:
        return "cells into image";
    }
    return "?";
}

// Opaque paint under every cell of a cursor's rectangle, so that each value
// a stretch writes, transparent ones too, lands in a tile and reads back.
void Underpaint(CPaintCellNav& nav)
{
    // Height, shine and metal are all nonzero, so a field that a stretch leaves unwritten shows up
    // as a difference.
    const CPaintCell under = Cell(0xFF0A0B0C, 77, 0x33, 88);
    for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
            nav.SetNext(&under);
    }
}

// The grid (colours only where an image takes it) stretched to dw × dh by
// the member of that kind; cell rectangles sit inside larger maps, off their
// origin and across tile borders. Cell destinations are underpainted.
SCells Stretch(const SCells& source, int32_t dw, int32_t dh, EKind kind, int32_t linear = 1)
{
    // Right and bottom are exclusive, so the rectangles measure exactly w × h. The two origins
    // differ on both axes, so confusing one rectangle's offset with the other's would shift the
    // result.
    const gCRect sourceRect{125, 3, 125 + source.w, 3 + source.h};
    const gCRect destinationRect{126, 2, 126 + dw, 2 + dh};
    SCells out(dw, dh);
    long result = -1;
    if (kind == EKind::ImageToCells)
    {
        CImage image(source.w, source.h);
        std::vector<uint32_t> pixels;
        for (const CPaintCell& c : source.cells)
            pixels.push_back(c.m_pxColour.Value());
        FillImage(image, pixels);
        CPaintCellMap map(destinationRect.right + 5, destinationRect.bottom + 5);
        CPaintCellNav nav(&map, &destinationRect);
        Underpaint(nav);
        CImNav from(&image);
        result = nav.StretchHiQ(from);
        out = Read(nav);
    }
    else
    {
        CPaintCellMap sourceMap(sourceRect.right + 3, sourceRect.bottom + 3);
        CPaintCellNav sourceNav(&sourceMap, &sourceRect);
        Paint(sourceNav, [&source](int32_t x, int32_t y) { return source.At(x, y); });
        if (kind == EKind::CellsToCells)
        {
            CPaintCellMap map(destinationRect.right + 5, destinationRect.bottom + 5);
            CPaintCellNav nav(&map, &destinationRect);
            Underpaint(nav);
            // Of the three calls only this one takes the linear argument; the others ignore what
            // was passed to Stretch.
            result = nav.StretchHiQ(sourceNav, linear);
            out = Read(nav);
        }
        else
        {
            CImage image(dw, dh);
            // A fill that any pixel skipped by the stretch would keep and so give away.
            FillImage(image, std::vector<uint32_t>(size_t(dw) * dh, 0xDEADBEEF));
            {
                CImNav to(&image);
                result = sourceNav.StretchHiQToDest(to);
            }
            out = GridOfPixels(dw, dh, Pixels(image));
        }
    }
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a grid.
    EXPECT_EQ(result, 0);
    return out;
}

// --- Which path a call takes ---

TEST(CPaintCellNavStretch, PathFollowsTheLargerStepOfTheTwoAxes)
{
    struct SCase
    {
        const char* name;
        int32_t sw, sh, dw, dh;
        bool box;
    };
    // The path is written out by hand for each case, so this table checks the threshold without
    // relying on BoxPath.
    const SCase cases[] = {
        {"exact halving both ways, step 0x20000", 8, 6, 4, 3, true},
        {"exact halving of the width only", 8, 3, 4, 3, true},
        {"exact halving of the height only", 3, 8, 3, 4, true},
        {"twice as wide, half as tall: box both ways", 8, 2, 4, 4, true},
        {"just under halving, step 0x1FE00", 255, 3, 128, 3, false},
        {"just under halving in height, step 0x1FE00", 3, 255, 3, 128, false},
        {"threefold shrink", 9, 9, 3, 3, true},
    };
    for (const SCase& c : cases)
        for (EKind kind : {EKind::ImageToCells, EKind::CellsToCells, EKind::CellsToImage})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + KindName(kind));
            const SCells source = RandomGrid(c.sw, c.sh, uint32_t(c.sw * 131 + c.dh));
            // Both results are computed with the path forced, and the case's flag picks the one
            // that the member must match.
            const SCells box = Expected(source, c.dw, c.dh, kind, false, true);
            const SCells bilinear = Expected(source, c.dw, c.dh, kind, false, false);
            ExpectSameGrid(c.box ? box : bilinear, Stretch(source, c.dw, c.dh, kind));
        }
}

// The steps just under two that sides below 32768 can reach (0x1FFFF itself
// needs a destination of 65536) sample: a 2 × 2 box would blend the cell
// beside each sample, which lies 0xFFFC / 65536 of a cell away.
TEST(CPaintCellNavStretch, LargestStepBelowTwoStillSamples)
{
    constexpr int32_t sw = 32767, dw = 16384;
    ASSERT_EQ(Step(sw, dw), 0x1FFFC);
    CPaintCellMap sourceMap(sw, 1);
    CPaintCellNav source(&sourceMap, nullptr);
    // Paint only near the end, where the sample and box positions differ.
    const int32_t first = sw - 40;
    const SCells paint = RandomGrid(40, 1, 7);
    source.StartAt(first, 0);
    for (int32_t x = 0; x < 40; ++x)
        source.SetNext(&paint.At(x, 0));
    // The same paint as in the source map, laid out as a full-width grid for the restatement to
    // read.
    SCells whole(sw, 1);
    for (int32_t x = 0; x < 40; ++x)
        whole.Ref(first + x, 0) = paint.At(x, 0);

    CImage image(dw, 1);
    {
        CImNav to(&image);
        ASSERT_EQ(source.StretchHiQToDest(to), 0);
    }
    // The last column shows how the paths part: it samples source cell 32766 at fraction 0, while
    // its box would average cells 32765 and 32766.
    const SCells expected = Expected(whole, dw, 1, EKind::CellsToImage, false, false);
    const SCells got = GridOfPixels(dw, 1, Pixels(image));
    const SCells boxed = Expected(whole, dw, 1, EKind::CellsToImage, false, true);
    int differsFromBox = 0;
    // The last 25 columns cover all the paint and a little before it: column 16359 samples at
    // source cell 32718, and the paint begins at 32727.
    for (int32_t i = dw - 25; i < dw; ++i)
    {
        SCOPED_TRACE("column " + std::to_string(i));
        EXPECT_TRUE(Same(expected.At(i, 0), got.At(i, 0)))
            << Describe(expected.At(i, 0)) << " / " << Describe(got.At(i, 0));
        differsFromBox += !Same(boxed.At(i, 0), got.At(i, 0));
    }
    EXPECT_GT(differsFromBox, 0) << "the painted columns do not tell the paths apart";
}

// --- Box average ---

TEST(CPaintCellNavStretch, ExactHalvingAveragesTwoByTwoBlocks)
{
    SCells source(4, 2);
    // Block 0: all fields differ; block 1: half transparent paint.
    source.Ref(0, 0) = Cell(0xFF102030, 100, 0x11, 10);
    source.Ref(1, 0) = Cell(0x80FF0000, 300, 0x40, 20);
    // With zero alpha its white adds nothing to the colour, yet its height, shine and metal count
    // in full.
    source.Ref(0, 1) = Cell(0x00FFFFFF, 500, 0x20, 30);
    source.Ref(1, 1) = Cell(0x40000000, 1, 0x81, 41);
    source.Ref(2, 0) = Cell(0x80204060);
    SCells got = Stretch(source, 2, 1, EKind::CellsToCells);
    // Alpha (255 + 128 + 0 + 64) / 4; red (16 × 255 + 255 × 128) / 447 and
    // so on; height 901 / 4; shine (16 + 64 + 32 + 128) / 4 & 0xFE, dry with
    // two wet cells of four; metal 101 / 4. The second block's one cell
    // keeps its colour at a quarter of its alpha.
    EXPECT_TRUE(Same(got.At(0, 0), Cell(0x6F52121B, 225, 0x3C, 25))) << Describe(got.At(0, 0));
    EXPECT_TRUE(Same(got.At(1, 0), Cell(0x20204060))) << Describe(got.At(1, 0));
}

// Two wet cells of four are a tie, 2 × 2 > 4 is false, and the result is dry; three give 6 > 4 and
// a wet one.
TEST(CPaintCellNavStretch, BlockIsWetWhenMoreThanHalfItsCellsAre)
{
    for (int wetCells = 0; wetCells <= 4; ++wetCells)
    {
        SCOPED_TRACE(std::to_string(wetCells) + " wet cells of 4");
        SCells source(2, 2);
        for (int k = 0; k < 4; ++k)
            source.cells[size_t(k)] = Cell(0xFF808080, 0, uint8_t(0x40 | (k < wetCells ? 1 : 0)));
        const SCells got = Stretch(source, 1, 1, EKind::CellsToCells);
        EXPECT_EQ(got.At(0, 0).IsWet(), wetCells >= 3);
        EXPECT_EQ(got.At(0, 0).m_nShine & 0xFE, 0x40);
    }
}

// Three cells into one step by 0x30000, so this is a box average: alpha 255 / 3 = 85 = 0x55, and
// red 255 × 255 / 255 = 255. The outcome must not depend on where in the block the paint lies.
TEST(CPaintCellNavStretch, LoneOpaqueCellAmongAbsentOnesKeepsItsColourAtAThirdAlpha)
{
    for (int32_t at = 0; at < 3; ++at)
        for (EKind kind : {EKind::ImageToCells, EKind::CellsToCells, EKind::CellsToImage})
        {
            SCOPED_TRACE(std::string(KindName(kind)) + ", red at " + std::to_string(at));
            SCells source(3, 1);
            source.Ref(at, 0) = Cell(0xFFFF0000);
            const SCells got = Stretch(source, 1, 1, kind);
            EXPECT_TRUE(Same(got.At(0, 0), Cell(0x55FF0000))) << Describe(got.At(0, 0));
        }
}

// Sums of a large block pass 32 bits: 90000 cells of opaque white paint
// at full height sum 90000 × 255 × 255 in each channel.
TEST(CPaintCellNavStretch, LargeBlockSumsDoNotWrap)
{
    // 90000 × 255 × 255 is 5852250000, past the 32-bit limit of 4294967295, and the height sum,
    // 90000 × 65535 = 5898150000, passes it too.
    SCells source(300, 300);
    for (CPaintCell& c : source.cells)
        c = Cell(0xFFFFFFFF, 65535, 0xFF, 255);
    for (EKind kind : {EKind::ImageToCells, EKind::CellsToCells, EKind::CellsToImage})
    {
        SCOPED_TRACE(KindName(kind));
        const SCells got = Stretch(source, 1, 1, kind);
        const CPaintCell expected =
            kind == EKind::CellsToCells ? Cell(0xFFFFFFFF, 65535, 0xFF, 255) : Cell(0xFFFFFFFF);
        EXPECT_TRUE(Same(got.At(0, 0), expected)) << Describe(got.At(0, 0));
    }
}

// --- Bilinear sample ---

TEST(CPaintCellNavStretch, EqualSizeCopiesCellForCellAndMakesNoTileForEmptyCells)
{
    // Paint in the first tile column only; the second stays empty.
    constexpr int32_t w = 200, h = 6;
    SCells source(w, h);
    std::mt19937 random(3);
    // The alpha is 1 to 255 and never 0, so a source cell is either painted or left empty.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 100; ++x)
            if (random() % 3 != 0)
                source.Ref(x, y) = Cell(uint32_t(1 + random() % 255) << 24 | (random() & 0xFFFFFF),
                                       uint16_t(random()), uint8_t(random()), uint8_t(random()));
    CPaintCellMap sourceMap(w, h), map(w, h);
    CPaintCellNav from(&sourceMap, nullptr), nav(&map, nullptr);
    Paint(from, [&source](int32_t x, int32_t y) { return source.At(x, y); });
    // Paint already under the empty source cells is cleared, not kept.
    const CPaintCell old = Cell(0xFF00FF00, 9, 9, 9);
    for (int32_t y = 0; y < h; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < 100; ++x)
            nav.SetNext(&old);
    }
    // Pins the starting point: the old paint has made the first tile and nothing else.
    ASSERT_EQ(TileCount(map), 1);

    // Equal sizes put every sample at fraction 0, where both weights are 0, so the two modes must
    // give the same exact copy.
    for (int32_t linear : {1, 0})
    {
        SCOPED_TRACE(linear ? "linear" : "smoothstep");
        ASSERT_EQ(nav.StretchHiQ(from, linear), 0);
        ExpectSameGrid(source, Read(nav));
        EXPECT_EQ(TileCount(map), 1);
    }
}

// Doubling starts half a cell out: the first column takes source column 0
// alone, the second samples columns 0 and 1 at fraction 0 and the last takes
// the last source column alone. The height of a source column is 256 × its
// index, so a destination height is 256 × (left column) + fraction.
TEST(CPaintCellNavStretch, DoublingClampsAtBothEnds)
{
    SCells source(4, 1);
    for (int32_t x = 0; x < 4; ++x)
        source.Ref(x, 0) =
            Cell(0xFF000000 | uint32_t(x * 60), uint16_t(256 * x), uint8_t(x == 0), 0);
    const SCells got = Stretch(source, 8, 1, EKind::CellsToCells);
    // The columns sample at -0.5, 0, 0.5, 1, 1.5, 2, 2.5 and 3, the first being clamped to 0.
    const uint16_t heights[8] = {0, 0, 128, 256, 384, 512, 640, 768};
    for (int32_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE("column " + std::to_string(i));
        EXPECT_EQ(got.At(i, 0).m_nHeight, heights[i]);
    }
    EXPECT_TRUE(Same(got.At(0, 0), source.At(0, 0))) << Describe(got.At(0, 0));
    EXPECT_TRUE(Same(got.At(1, 0), source.At(0, 0))) << Describe(got.At(1, 0));
    EXPECT_TRUE(Same(got.At(7, 0), source.At(3, 0))) << Describe(got.At(7, 0));
}

// Through heights 256 × column as above: the result's height is
// 256 × (left column) + the weight.
TEST(CPaintCellNavStretch, WeightsAtChosenFractions)
{
    struct SCase
    {
        const char* name;
        int32_t sw, dw, column;
        int32_t linear;
        uint16_t height;
    };
    // 2 cells into 8 step by 0x4000 from -0x8000, so columns 3, 4 and 5 lie at 0x4000, 0x8000 and
    // 0xC000. 4 cells into 3 put column 2 at 0x2FFFF, the largest fraction after source column 2.
    const SCase cases[] = {
        {"smooth 0x4000", 2, 8, 3, 0, 40},
        {"smooth 0x8000", 2, 8, 4, 0, 128},
        {"smooth 0xC000", 2, 8, 5, 0, 216},
        {"smooth 0xFFFF", 4, 3, 2, 0, 2 * 256 + 255},
        {"linear 0x4000", 2, 8, 3, 1, 64},
        {"linear 0xC000", 2, 8, 5, 1, 192},
        {"linear 0xFFFF", 4, 3, 2, 1, 2 * 256 + 255},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SCells source(c.sw, 1);
        for (int32_t x = 0; x < c.sw; ++x)
            source.Ref(x, 0) = Cell(0xFF000000, uint16_t(256 * x));
        const SCells got = Stretch(source, c.dw, 1, EKind::CellsToCells, c.linear);
        EXPECT_EQ(got.At(c.column, 0).m_nHeight, c.height);
    }
}

// An image 2 wide stretched to 4 has its first destination column before
// the first pixel and its last on the last pixel: both mix the two rows only,
// by k = fy + (fy >= 128). Rows 3, 4 and 5 of 16 from 4 lie at fractions
// 64, 128 and 192 between source rows 0 and 1.
TEST(CPaintCellNavStretch, ImageEdgeColumnsMixVerticallyOnly)
{
    struct SCase
    {
        const char* name;
        uint32_t top, bottom;
        uint32_t atHalf; // row 4: fy 128, k 129
    };
    // In the second case the transparent top borrows green, so only alpha is mixed: 128 × 129 /
    // 256 is 64.5, stored as 0x40, and 0x123456 leaves no trace.
    const SCase cases[] = {
        {"opaque red over opaque blue", 0xFFFF0000, 0xFF0000FF, 0xFF7F0080},
        {"transparent over half green", 0x00123456, 0x8000FF00, 0x4000FF00},
        {"opaque red over transparent", 0xFFFF0000, 0x00ABCDEF, 0x7FFF0000},
        {"both transparent", 0x00123456, 0x00ABCDEF, 0x00ABCDEF},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two columns by four rows: row 0 is the top colour and the other three rows are the
        // bottom one.
        std::vector<uint32_t> pixels(8, c.bottom);
        pixels[0] = pixels[1] = c.top;
        CImage image(2, 4);
        FillImage(image, pixels);
        CPaintCellMap map(4, 16);
        CPaintCellNav nav(&map, nullptr);
        // Needed to read back the colour bits of transparent results, which would get no tile in
        // an empty map.
        Underpaint(nav);
        CImNav from(&image);
        ASSERT_EQ(nav.StretchHiQ(from), 0);
        const SCells got = Read(nav);
        for (int32_t column : {0, 3})
        {
            SCOPED_TRACE("column " + std::to_string(column));
            EXPECT_EQ(got.At(column, 4).m_pxColour.Value(), c.atHalf);
            const uint32_t fy[3] = {64, 128, 192};
            for (int32_t r = 0; r < 3; ++r)
            {
                EXPECT_EQ(got.At(column, 3 + r).m_pxColour.Value(),
                          EdgeColour(c.top, c.bottom, fy[r]))
                    << "row " << 3 + r;
                EXPECT_EQ(got.At(column, 3 + r).SecondWord(), 0u) << "row " << 3 + r;
            }
        }
        // Transparent results are empty cells: no tile for them.
        if ((c.top | c.bottom) >> 24 == 0)
        {
            CPaintCellMap fresh(4, 16);
            CPaintCellNav into(&fresh, nullptr);
            ASSERT_EQ(into.StretchHiQ(from), 0);
            EXPECT_EQ(TileCount(fresh), 0);
        }
    }
}

TEST(CPaintCellNavStretch, CellsIntoImageTreatAbsentCellsAsTransparent)
{
    // Paint in the middle rows of one tile only; the rest has no tile.
    SCells source(300, 20);
    const SCells paint = RandomGrid(60, 8, 11);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 60; ++x)
            source.Ref(40 + x, 6 + y) = paint.At(x, y);
    // The first size halves both sides exactly and takes the box path; the other two, one larger
    // and one smaller than the source, are sampled.
    for (const auto& [dw, dh] : {std::pair{150, 10}, std::pair{400, 33}, std::pair{200, 15}})
    {
        SCOPED_TRACE(std::to_string(dw) + " x " + std::to_string(dh));
        const SCells got = Stretch(source, dw, dh, EKind::CellsToImage);
        ExpectSameGrid(Expected(source, dw, dh, EKind::CellsToImage), got);
        EXPECT_EQ(got.At(dw - 1, dh - 1).m_pxColour.Value(), 0u) << "absent cells give 0";
    }
}

// --- Against the restatement on random cells ---

TEST(CPaintCellNavStretch, EveryMemberMatchesItsFormulasOnRandomCells)
{
    struct SCase
    {
        const char* name;
        int32_t sw, sh, dw, dh;
    };
    // Shrinks by 3 and by 2.6, wide to tall (150 into 40) and the single destination cell take the
    // box path; the rest are sampled. With one source cell, every sample has that cell as all four
    // neighbours.
    const SCase cases[] = {
        {"shrink by three", 90, 60, 30, 20},
        {"shrink by 2.6 and 1.3", 130, 40, 50, 30},
        {"shrink just under two", 131, 67, 66, 34},
        {"equal", 37, 21, 37, 21},
        {"enlarge across tiles", 70, 9, 211, 40},
        {"enlarge by 1.5", 40, 30, 60, 45},
        {"wide to tall", 150, 4, 40, 21},
        {"one source cell", 1, 1, 5, 3},
        {"to one cell", 7, 5, 1, 1},
    };
    for (const SCase& c : cases)
    {
        const SCells source = RandomGrid(c.sw, c.sh, uint32_t(c.sw * 7 + c.dh));
        for (EKind kind : {EKind::ImageToCells, EKind::CellsToCells, EKind::CellsToImage})
            for (int32_t linear : {1, 0})
            {
                // Only the stretch between cell maps has a smoothstep mode, so the other kinds
                // would just repeat the linear run.
                if (linear == 0 && kind != EKind::CellsToCells)
                    continue;
                SCOPED_TRACE(std::string(c.name) + ", " + KindName(kind) +
                             (linear ? "" : ", smoothstep"));
                SCells expected = Expected(source, c.dw, c.dh, kind, linear == 0);
                ExpectSameGrid(expected, Stretch(source, c.dw, c.dh, kind, linear));
            }
    }
}

// --- Refusals ---

TEST(CPaintCellNavStretch, SidesBeyond16Dot16AreRefusedWithNothingWritten)
{
    struct SCase
    {
        const char* name;
        EKind kind;
        int32_t sw, sh, dw, dh;
        long result;
    };
    // 32768 cells in 16.16 are 2^31, one more than a signed 32-bit value can hold, while 32767
    // still fit. The last row checks that side of the limit, where the call must succeed.
    const SCase cases[] = {
        {"image 32768 wide", EKind::ImageToCells, 32768, 2, 4, 4, 6},
        {"cells 32768 tall from an image", EKind::ImageToCells, 4, 4, 2, 32768, 6},
        {"cells from cells 32768 wide", EKind::CellsToCells, 32768, 1, 4, 4, 6},
        {"cells 32768 wide from cells", EKind::CellsToCells, 4, 4, 32768, 1, 6},
        {"image from cells 32768 tall", EKind::CellsToImage, 2, 32768, 4, 4, 6},
        {"image 32768 wide from cells", EKind::CellsToImage, 4, 4, 32768, 1, 6},
        {"cells 32767 wide into one pixel", EKind::CellsToImage, 32767, 1, 1, 1, 0},
    };
    const CPaintCell paint = Cell(0xFF336699, 5, 3, 7);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        long result = -1;
        if (c.kind == EKind::ImageToCells)
        {
            CImage image(c.sw, c.sh);
            FillImage(image, std::vector<uint32_t>(size_t(c.sw) * c.sh, 0xFF336699));
            CPaintCellMap map(c.dw, c.dh);
            CPaintCellNav nav(&map, nullptr);
            CImNav from(&image);
            result = nav.StretchHiQ(from);
            EXPECT_EQ(TileCount(map), c.result == 0 ? 1 : 0);
        }
        else
        {
            CPaintCellMap sourceMap(c.sw, c.sh);
            CPaintCellNav source(&sourceMap, nullptr);
            // One painted cell every 4096 rows gives the source some paint without filling it: 8
            // cells when it is 32768 tall.
            for (int32_t y = 0; y < c.sh; y += 4096)
            {
                source.StartAt(0, y);
                source.SetNext(&paint);
            }
            if (c.kind == EKind::CellsToCells)
            {
                CPaintCellMap map(c.dw, c.dh);
                CPaintCellNav nav(&map, nullptr);
                result = nav.StretchHiQ(source, 1);
                // The map starts without tiles, so a count of 0 shows that the refused call stored
                // nothing.
                EXPECT_EQ(TileCount(map), 0);
            }
            else
            {
                CImage image(c.dw, c.dh);
                const std::vector<uint32_t> before(size_t(c.dw) * c.dh, 0xDEADBEEF);
                FillImage(image, before);
                {
                    CImNav to(&image);
                    result = source.StretchHiQToDest(to);
                }
                // In the accepted case one opaque cell among 32767 averages to alpha 255 / 32767 =
                // 0, but its colour survives the weighting. That gives 0x00336699 by BoxCell's
                // formula, which still differs from the fill.
                if (c.result != 0)
                    EXPECT_EQ(Pixels(image), before);
                else
                    EXPECT_NE(Pixels(image), before);
            }
        }
        EXPECT_EQ(result, c.result);
    }
}

// An empty side is not an error: each call returns 0, unlike the refusals for size and memory.
TEST(CPaintCellNavStretch, EmptySourceOrDestinationWritesNothing)
{
    const CPaintCell paint = Cell(0xFF336699, 5, 3, 7);
    CPaintCellMap sourceMap(8, 8);
    CPaintCellNav source(&sourceMap, nullptr);
    source.StartAt(3, 3);
    source.SetNext(&paint);
    CImage image(8, 8);
    FillImage(image, std::vector<uint32_t>(64, 0xFF336699));
    const gCRect outside{20, 20, 30, 30}, inside{1, 1, 5, 5};

    CPaintCellMap map(8, 8);
    CPaintCellNav missing(&map, &outside), whole(&map, nullptr);
    CPaintCellNav emptySource(&sourceMap, &outside);
    // Makes sure that the cursor outside the map really has no area, as the first two checks below
    // depend on it.
    ASSERT_LE(missing.m_nAreaWidth, 0);
    {
        SCOPED_TRACE("cells outside the map, from an image");
        CImNav from(&image);
        EXPECT_EQ(missing.StretchHiQ(from), 0);
    }
    {
        SCOPED_TRACE("cells outside the map, from cells");
        EXPECT_EQ(missing.StretchHiQ(source, 1), 0);
    }
    {
        SCOPED_TRACE("cells from an image rectangle outside it");
        CImNav from(&image, &outside);
        ASSERT_EQ(from.m_nWidth, 0);
        EXPECT_EQ(whole.StretchHiQ(from), 0);
    }
    {
        SCOPED_TRACE("cells from cells outside their map");
        EXPECT_EQ(whole.StretchHiQ(emptySource, 1), 0);
    }
    // Holds for all four calls above, since they share this map.
    EXPECT_EQ(TileCount(map), 0);

    CImage target(8, 8);
    const std::vector<uint32_t> before(64, 0xDEADBEEF);
    FillImage(target, before);
    {
        SCOPED_TRACE("image rectangle outside it, from cells");
        CImNav to(&target, &outside);
        EXPECT_EQ(source.StretchHiQToDest(to), 0);
    }
    {
        SCOPED_TRACE("image from cells outside their map");
        // This rectangle lies within the target, so only the empty source can keep the call from
        // writing.
        CImNav to(&target, &inside);
        EXPECT_EQ(emptySource.StretchHiQToDest(to), 0);
    }
    EXPECT_EQ(Pixels(target), before);
}

// 8 cells into 2 step by four and take the box path, 8 into 16 are sampled, so both paths are made
// to run short of memory.
TEST(CPaintCellNavStretch, NoScratchMemoryRefusesWithNothingWritten)
{
    const CPaintCell paint = Cell(0xFF336699, 5, 3, 7);
    for (const auto& [dw, name] : {std::pair{2, "box"}, std::pair{16, "bilinear"}})
    {
        SCOPED_TRACE(name);
        CPaintCellMap sourceMap(8, 8), map(dw, dw);
        CPaintCellNav source(&sourceMap, nullptr), nav(&map, nullptr);
        source.StartAt(0, 0);
        source.SetNext(&paint);
        CImage image(8, 8), target(dw, dw);
        FillImage(image, std::vector<uint32_t>(64, 0xFF336699));
        const std::vector<uint32_t> before(size_t(dw) * dw, 0xDEADBEEF);
        FillImage(target, before);
        {
            CImNav from(&image), to(&target);
            // Declared after the maps, images and cursors, so that they are set up beforehand, and
            // its scope ends before the tile count and the pixels are read.
            CFailingMemory failing;
            EXPECT_EQ(nav.StretchHiQ(from), 5);
            EXPECT_EQ(nav.StretchHiQ(source, 1), 5);
            EXPECT_EQ(source.StretchHiQToDest(to), 5);
        }
        EXPECT_EQ(TileCount(map), 0);
        EXPECT_EQ(Pixels(target), before);
    }
}
} // namespace paintcellnavstretchtest
