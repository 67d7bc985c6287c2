/*
 * Exercises CSelectionUtils on masks of 16-bit cells whose high byte holds the selection, 0x00 for
 * fully selected and 0xFF for unselected, while the low byte has to survive every change. A test
 * sets up a window and document with Painting, writes cells with SetMask or FillMask, makes the
 * call and then compares the mask, the flag, the undo records or the backdrop's outline. Outline
 * tests check the box and bits left by BuildEdgeMap against ReferenceOutline, a slow per-pixel
 * search fed by a mapping function, and the marquee test checks drawn colours against Ant in the
 * same spirit. Tests that depend on time advance the clock by hand. The last test puts a real
 * CVTLUndoManager in place of the recording one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "gCFolderRef.h"
#include "SelectionTestSupport.h"

namespace
{
// What SelectionExtents gives while the flag is clear. A null canvas gives a rectangle of zeros
// instead, so the two cases can be told apart.
const gCRect kNoSelection(-1, -1, -1, -1);
} // namespace

TEST_F(CSelectionTest, InvertingTwiceGivesEveryValueBack)
{
    Painting(64, 48, 4, 4);
    // The 7 in the low byte is a marker that must come through both inversions: 0x0007 ^ 0xFF00 is
    // 0xFF07, and the same step again gives 0x0007.
    FillMask(0x0007);
    ASSERT_EQ(utils.InvertSelection(&canvas), 0);
    EXPECT_EQ(Mask(), std::vector<uint16_t>(16, 0xFF07));
    EXPECT_EQ(canvas.HasSelectionMask(), 1);
    ASSERT_EQ(utils.InvertSelection(&canvas), 0);
    EXPECT_EQ(Mask(), std::vector<uint16_t>(16, 0x0007));
    // An inversion that ends with every cell fully selected clears the flag, although SelectAll,
    // which leaves the same high bytes, sets it.
    EXPECT_EQ(canvas.HasSelectionMask(), 0);
    // Each change makes masked paint final first and is one record over the
    // whole mask.
    EXPECT_EQ(ui.CountOf(msgEndPendingEdits), 2);
    EXPECT_EQ(UndoCalls(), (std::vector<std::string>{"StartProtect", "ProtectArea", "EndProtect", "StartProtect",
                                                     "ProtectArea", "EndProtect"}));
    // The first argument recorded for StartProtect is the kind of the undo record.
    EXPECT_EQ(undo.m_aRecords.front().m_nFirst, CSelectionUtils::kUndoSelection);
    EXPECT_EQ(undo.m_aProtected.front(), gCRect(0, 0, 4, 4));
}

TEST_F(CSelectionTest, SelectAllDeselectAllAndTheExtents)
{
    Painting(64, 48, 6, 5);
    // Three cells count as selected: (2, 1) with 0x8005, (1, 2) with 0x0000 and (3, 2) with
    // 0x00FF. A partly selected cell counts and the low byte does not, so the extents are 1 to 4
    // across and 1 to 3 down, right and bottom exclusive.
    SetMask({0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, //
             0xFF00, 0xFF00, 0x8005, 0xFF00, 0xFF00, 0xFF00, //
             0xFF00, 0x0000, 0xFF00, 0x00FF, 0xFF00, 0xFF00, //
             0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, //
             0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00});
    // With the flag clear nothing counts as selected.
    EXPECT_EQ(utils.SelectionExtents(&canvas), kNoSelection);
    canvas.SetHasSelectionMask(1);
    EXPECT_EQ(utils.SelectionExtents(&canvas), gCRect(1, 1, 4, 3));
    EXPECT_EQ(utils.SelectionExtents(nullptr), gCRect(0, 0, 0, 0));

    ASSERT_EQ(utils.SelectAll(&canvas, nullptr), 0);
    // Only the high bytes are cleared. Index 8 is row 1, column 2 and keeps its 0x05; index 15 is
    // row 2, column 3 and keeps its 0xFF.
    std::vector<uint16_t> all(30, 0x0000);
    all[8] = 0x0005;
    all[15] = 0x00FF;
    EXPECT_EQ(Mask(), all);
    EXPECT_EQ(canvas.HasSelectionMask(), 1);
    EXPECT_EQ(utils.SelectionExtents(&canvas), gCRect(0, 0, 6, 5));

    // The cells are the same before and after, so the flag alone tells "all selected" from "no
    // selection" here.
    ASSERT_EQ(utils.DeselectAll(&canvas), 0);
    EXPECT_EQ(Mask(), all);
    EXPECT_EQ(canvas.HasSelectionMask(), 0);
    // Deselecting again with the flag clear makes no record.
    undo.m_aRecords.clear();
    ui.m_aRequests.clear();
    ASSERT_EQ(utils.DeselectAll(&canvas), 0);
    EXPECT_TRUE(undo.m_aRecords.empty());
    EXPECT_EQ(ui.CountOf(msgEndPendingEdits), 0);
}

TEST_F(CSelectionTest, ALayersAlphaBecomesTheSelection)
{
    Painting(64, 48, 4, 4);
    // The new high byte is 255 less the alpha: 128 gives 127, which is 0x7F, and a missing tile
    // counts as alpha 0 and gives 0xFF. A wholly opaque layer leaves the flag clear, as nothing is
    // held back.
    struct SCase
    {
        int alpha; // -1: nothing painted, no tile
        uint16_t value;
        long flag;
    } cases[] = {{255, 0x0007, 0}, {128, 0x7F07, 1}, {-1, 0xFF07, 1}};
    for (const SCase& c : cases)
    {
        // A new project for each case keeps cells painted by an earlier one out of the case that
        // needs a layer without tiles.
        CProjectInfo project(4, 4, nullptr);
        ASSERT_EQ(canvas.CreateProject(&project), 0);
        auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
        ASSERT_NE(layer, nullptr);
        if (c.alpha >= 0)
        {
            CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
            CPaintCell cell;
            // The colour channels differ from the alphas under test, so reading the wrong channel
            // would show in the mask.
            cell.m_pxColour = CPixel(uint32_t(c.alpha) << 24 | 0x102030u);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    cells.SetRandomCell(x, y, &cell);
        }
        // The high byte 0xC0 is none of the expected results, so a mask left untouched fails the
        // comparison.
        FillMask(0xC007);
        ASSERT_EQ(utils.CopyAlphaToSelection(&canvas, layer), 0);
        EXPECT_EQ(Mask(), std::vector<uint16_t>(16, c.value)) << "alpha " << c.alpha;
        EXPECT_EQ(canvas.HasSelectionMask(), c.flag) << "alpha " << c.alpha;
    }
    EXPECT_EQ(utils.CopyAlphaToSelection(&canvas, nullptr), 0);
}

// ---------------------------------------------------------------------------
// The outline

namespace
{
// The outline as plain per-pixel code would find it for an unturned view of
// scale `scale` with the document's corner at (left, top): the pixels at
// least half selected whose eight neighbours inside the box are not all
// such pixels.
struct SReference
{
    // One byte per window pixel, row after row, nonzero on the outline.
    std::vector<uint8_t> bits;
    // Bounds of the pixels selected to any degree, so it can be filled while no bit is set.
    gCRect box;
};

// Where window pixel (x, y) lies in the document; false outside it.
using MapFn = std::function<bool(int32_t x, int32_t y, int32_t& dx, int32_t& dy)>;

// The first pass maps each window pixel to a cell, grows the box and marks pixels at least half
// selected. The second drops a marked pixel when its whole 3 by 3 neighbourhood is marked, so a
// lone 3 by 3 block loses only its middle. The map must itself refuse negative positions, because
// only the upper bounds are tested here.
SReference ReferenceOutline(const std::vector<uint16_t>& mask, int32_t w, int32_t h, int32_t bw, int32_t bh,
                            const MapFn& map)
{
    SReference out;
    std::vector<uint8_t> first(size_t(bw) * size_t(bh), 0);
    // The limits start inside out, so the first hit sets all four, and r still at -1 afterwards
    // means that nothing was found.
    int32_t l = bw, t = bh, r = -1, b = -1;
    for (int32_t y = 0; y < bh; ++y)
        for (int32_t x = 0; x < bw; ++x)
        {
            int32_t dx = 0, dy = 0;
            if (!map(x, y, dx, dy) || dx >= w || dy >= h)
                continue;
            const uint16_t m = mask[size_t(dy) * size_t(w) + size_t(dx)];
            // From 0xFF00 up a cell is unselected whatever its low byte. A cell of 0x9000 gets
            // past this and widens the box, but is not below 0x8000 and so leaves no mark.
            if (m >= 0xFF00)
                continue;
            l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            first[size_t(y) * size_t(bw) + size_t(x)] = m < 0x8000;
        }
    out.box = r < 0 ? gCRect() : gCRect(l, t, r + 1, b + 1);
    out.bits.assign(first.size(), 0);
    const auto set = [&](int32_t x, int32_t y)
    {
        // These limits also keep the index valid: without the column test, x = -1 would read the
        // last pixel of the row above.
        if (y < t || y > b || x < 0 || x >= bw)
            return false;
        // Pixels beyond the words of the box count as unset.
        if ((x >> 5) < (l >> 5) || (x >> 5) > (r >> 5))
            return false;
        return first[size_t(y) * size_t(bw) + size_t(x)] != 0;
    };
    for (int32_t y = 0; y < bh; ++y)
        for (int32_t x = 0; x < bw; ++x)
        {
            if (!first[size_t(y) * size_t(bw) + size_t(x)])
                continue;
            bool all = true;
            for (int32_t j = -1; j <= 1 && all; ++j)
                for (int32_t i = -1; i <= 1 && all; ++i)
                    all = set(x + i, y + j);
            out.bits[size_t(y) * size_t(bw) + size_t(x)] = !all;
        }
    return out;
}
} // namespace

TEST_F(CSelectionTest, TheOutlineMatchesAPlainErosionOnRandomMasks)
{
    // Unturned views map by plain division; a turned view is walked pixel
    // by pixel in 16.16 steps, which must come out as the same steps
    // multiplied out.
    struct SCase
    {
        int32_t left, top, scale;
        float turns;
    } cases[] = {{7, 5, 1, 0.0f}, {-13, 3, 1, 0.0f}, {33, -9, 1, 0.0f}, {5, 6, 2, 0.0f}, {10, 10, 1, 0.1f},
                 {10, 10, 1, 0.5f}};
    const int32_t bw = 101, bh = 70, w = 80, h = 50;
    // A constant seed, so that a failure can be repeated.
    std::mt19937 random(95);
    for (const SCase& c : cases)
    {
        Painting(bw, bh, w, h);
        canvas.m_rScale = float(c.scale);
        canvas.m_rRotation = c.turns;
        canvas.m_rcView = gCRect(c.left, c.top, c.left + w * c.scale, c.top + h * c.scale);
        // Taken only after scale, rotation and view rectangle are set, since the walk is worked
        // out from the canvas.
        const CSelectionUtils::SWalk walk = CSelectionUtils::ViewWalk(canvas);
        if (c.turns == 0.0f)
        {
            // Without a turn, a step right stays in the same document row and a step down in the
            // same column.
            EXPECT_EQ(walk.m_nRightY, 0);
            EXPECT_EQ(walk.m_nDownX, 0);
        }
        const MapFn map = [&](int32_t x, int32_t y, int32_t& dx, int32_t& dy)
        {
            if (c.turns == 0.0f)
            {
                // Integer division rounds towards zero: at scale 2 the pixel just left of the
                // document gives -1 / 2 = 0 and would pass for column 0. The test on x and y in
                // the return value is what refuses it.
                dx = (x - c.left) / c.scale;
                dy = (y - c.top) / c.scale;
                return x >= c.left && y >= c.top;
            }
            // The low 16 bits are the fraction, so 0x18000 is 1.5 and falls in cell 1. The sign is
            // tested on the full value, before the fraction is dropped.
            const int64_t fx = walk.m_nStartX + x * walk.m_nRightX + y * walk.m_nDownX;
            const int64_t fy = walk.m_nStartY + x * walk.m_nRightY + y * walk.m_nDownY;
            dx = int32_t(fx >> 16);
            dy = int32_t(fy >> 16);
            return fx >= 0 && fy >= 0;
        };
        for (int trial = 0; trial < 3; ++trial)
        {
            // Ragged blobs of selected, partly selected and unselected cells.
            std::vector<uint16_t> mask(size_t(w) * size_t(h), 0xFF00);
            for (int blob = 0; blob < 12; ++blob)
            {
                const int32_t cx = int32_t(random() % w), cy = int32_t(random() % h);
                const int32_t radius = 2 + int32_t(random() % 9);
                // The values fall on both sides of the half-selected limit: 0x9000 is partly
                // selected and belongs to the box only, while 0x7F00 and 0 are marked for the
                // outline. The random low byte must not sway the result, and even 0x7FFF stays
                // below 0x8000.
                const uint16_t value = uint16_t((random() % 4 == 0 ? 0x9000 : random() % 3 == 0 ? 0x7F00 : 0) |
                                                (random() & 0xFF));
                // The loop is clamped to the document, and the last condition skips about one cell
                // in eleven, which leaves holes and ragged rims for the erosion to follow.
                for (int32_t y = std::max(0, cy - radius); y < std::min(h, cy + radius); ++y)
                    for (int32_t x = std::max(0, cx - radius); x < std::min(w, cx + radius); ++x)
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius && random() % 11)
                            mask[size_t(y) * size_t(w) + size_t(x)] = value;
            }
            SetMask(mask);
            // The box and the bits are written into the backdrop, which is where the comparisons
            // below read them.
            ASSERT_EQ(CSelectionUtils::BuildEdgeMap(&canvas, m_pBackdrop), 0);
            const SReference expected = ReferenceOutline(mask, w, h, bw, bh, map);
            EXPECT_EQ(m_pBackdrop->m_rcSelection, expected.box) << "view at " << c.left << ", " << c.top;
            EXPECT_EQ(WrongBits(expected.bits, bw, bh), 0)
                << "view at " << c.left << ", " << c.top << ", trial " << trial;
        }
        EndPainting();
    }
}

TEST_F(CSelectionTest, LoneSelectedCellsAreFoundWhereverTheSamplesFall)
{
    // Rows of an unturned view are tested whole before they are sampled: a
    // lone cell unlike the rest at either end of the part of a row in view,
    // or one that no sample falls on when zoomed out, must come out exactly
    // as the samples see it, whatever the zoom, on an unselected mask and on
    // a wholly selected one (whose rows are set without sampling).
    struct SCell
    {
        int32_t x, y;
    };
    struct SCase
    {
        const char* name;
        float scale;
        int32_t left, top;
        std::vector<SCell> cells;
        // The defaults describe an unselected document with fully selected lone cells; cases that
        // give only five values rely on them.
        uint16_t rest = 0xFF00;
        uint16_t lone = 0;
    };
    const int32_t bw = 101, bh = 70, w = 80, h = 50;
    // With the corner at -13, cell 13 lands on window column 0 and cell 12 on -1, just out of
    // view. At scale 2 with the corner at -40, cell 70 covers columns 100 and 101, and only the
    // first lies in the window of 101. The value 0x7FFF is the highest that still counts as half
    // selected.
    const SCase cases[] = {
        {"one to one, left end of the row in view", 1.0f, -13, 3, {{13, 4}}},
        {"one to one, right end of the document", 1.0f, 7, 5, {{79, 9}, {0, 30}}},
        {"one to one, a cell just out of view", 1.0f, -13, 3, {{12, 4}}},
        {"zoomed in", 2.0f, -40, -20, {{20, 10}, {70, 40}}},
        {"zoomed out, between samples", 0.5f, 9, 4, {{1, 0}, {79, 49}, {33, 20}}},
        {"zoomed out, on samples", 0.5f, 9, 4, {{0, 0}, {78, 48}, {34, 20}}},
        {"zoomed out to a quarter", 0.25f, 3, 2, {{4, 8}, {5, 9}, {76, 48}}},
        {"zoomed out past a quarter", 0.2f, 3, 2, {{5, 5}, {6, 6}, {75, 45}}},
        {"all selected, one to one", 1.0f, -13, 3, {}, 0},
        {"all selected, rows off word boundaries", 1.0f, 7, 5, {}, 0x7FFF},
        {"all selected but lone cells", 1.0f, -13, 3, {{13, 4}, {79, 20}, {40, 30}}, 0, 0xFF00},
        {"all selected but partly selected cells", 1.0f, 7, 5, {{0, 0}, {79, 9}}, 0, 0x9000},
        {"all selected, zoomed in", 2.0f, -40, -20, {{20, 10}}, 0, 0xFF00},
        {"all selected, zoomed out, holes off samples", 0.5f, 9, 4, {{1, 0}, {33, 20}}, 0, 0xFF00},
        {"all selected, zoomed out, holes on samples", 0.5f, 9, 4, {{0, 0}, {34, 20}}, 0, 0xFF00},
        {"all selected, zoomed out past a quarter", 0.2f, 3, 2, {{5, 5}}, 0, 0xFF00},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Painting(bw, bh, w, h);
        canvas.m_rScale = c.scale;
        canvas.m_rRotation = 0.0f;
        canvas.m_rcView = gCRect(c.left, c.top, c.left + int32_t(float(w) * c.scale),
                                 c.top + int32_t(float(h) * c.scale));
        const CSelectionUtils::SWalk walk = CSelectionUtils::ViewWalk(canvas);
        // Follows the walk instead of dividing: at scales below one some cells are skipped, and
        // which ones depends on where the walk starts and how far it steps.
        const MapFn map = [&](int32_t x, int32_t y, int32_t& dx, int32_t& dy)
        {
            const int64_t fx = walk.m_nStartX + x * walk.m_nRightX + y * walk.m_nDownX;
            const int64_t fy = walk.m_nStartY + x * walk.m_nRightY + y * walk.m_nDownY;
            dx = int32_t(fx >> 16);
            dy = int32_t(fy >> 16);
            return fx >= 0 && fy >= 0;
        };
        std::vector<uint16_t> mask(size_t(w) * size_t(h), c.rest);
        for (const SCell& cell : c.cells)
            mask[size_t(cell.y) * size_t(w) + size_t(cell.x)] = c.lone;
        SetMask(mask);
        ASSERT_EQ(CSelectionUtils::BuildEdgeMap(&canvas, m_pBackdrop), 0);
        const SReference expected = ReferenceOutline(mask, w, h, bw, bh, map);
        EXPECT_EQ(m_pBackdrop->m_rcSelection, expected.box);
        // An empty box must also be reported as nothing selected, even when the mask does hold
        // selected cells that are out of view or that no sample falls on.
        EXPECT_EQ(canvas.NothingSelected(), expected.box.IsEmpty() ? 1 : 0);
        EXPECT_EQ(WrongBits(expected.bits, bw, bh), 0);
        EndPainting();
    }
}

TEST_F(CSelectionTest, ALoneCellAnywhereAlongARowInViewIsFound)
{
    // A row in view is tested whole, many cells a step: a lone cell unlike
    // the rest at each place along it in turn, on an unselected mask and on
    // a wholly selected one, must come out as the samples see it.
    struct SCase
    {
        const char* name;
        uint16_t rest, lone;
    };
    // The last pair, 0x7FFF and 0x8000, differ by one across the half-selected limit, so the lone
    // cell is a hole in the marked pixels though still inside the box.
    const SCase cases[] = {
        {"unselected, one selected", 0xFF00, 0},
        {"unselected, one partly selected", 0xFFFF, 0x9000},
        {"all selected, one unselected", 0, 0xFF00},
        {"all selected, one partly selected", 0x7FFF, 0x8000},
    };
    // The 80 cells take window columns 7 to 86, so the row starts and ends inside a 32-pixel word
    // and crosses the boundaries at 32 and 64.
    const int32_t bw = 101, bh = 12, w = 80, h = 4, left = 7, top = 5;
    const MapFn map = [&](int32_t x, int32_t y, int32_t& dx, int32_t& dy)
    {
        dx = x - left;
        dy = y - top;
        return x >= left && y >= top;
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int32_t at = 0; at < w; ++at)
        {
            SCOPED_TRACE(at);
            Painting(bw, bh, w, h);
            canvas.m_rScale = 1.0f;
            canvas.m_rRotation = 0.0f;
            canvas.m_rcView = gCRect(left, top, left + w, top + h);
            std::vector<uint16_t> mask(size_t(w) * size_t(h), c.rest);
            // Row 1 of four, so the lone cell has unaltered rows both above and below it.
            mask[size_t(w) + size_t(at)] = c.lone;
            SetMask(mask);
            ASSERT_EQ(CSelectionUtils::BuildEdgeMap(&canvas, m_pBackdrop), 0);
            const SReference expected = ReferenceOutline(mask, w, h, bw, bh, map);
            EXPECT_EQ(m_pBackdrop->m_rcSelection, expected.box);
            EXPECT_EQ(WrongBits(expected.bits, bw, bh), 0);
            EndPainting();
        }
    }
}

TEST_F(CSelectionTest, PartlySelectedPixelsHaveExtentsButNoOutline)
{
    Painting(64, 48, 20, 10, 3, 4);
    FillMask(0xFF00);
    std::vector<uint16_t> mask = Mask();
    // 0x9000 is selected by less than half: enough for the extents, too little for an outline bit.
    for (int32_t x = 5; x < 9; ++x)
        mask[size_t(2 * 20 + x)] = 0x9000;
    SetMask(mask);
    canvas.SetHasSelectionMask(1);
    ASSERT_EQ(CSelectionUtils::BuildEdgeMap(&canvas, m_pBackdrop), 0);
    // In window coordinates: cells 5 to 8 of row 2, with the document's corner at (3, 4), are
    // pixels 8 to 11 of row 6. SelectionExtents gives the same cells in document coordinates.
    EXPECT_EQ(m_pBackdrop->m_rcSelection, gCRect(8, 6, 12, 7));
    EXPECT_EQ(utils.SelectionExtents(&canvas), gCRect(5, 2, 9, 3));
    long bits = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            bits += Bit(x, y);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(canvas.NothingSelected(), 0);
}

TEST_F(CSelectionTest, ASelectionOutOfViewRefusesStrokes)
{
    // The window begins at document column 150, so the one selected cell, column 10, would land at
    // -140.
    Painting(64, 48, 200, 100, -150, 0);
    FillMask(0xFF00);
    std::vector<uint16_t> mask = Mask();
    mask[10] = 0;
    SetMask(mask);
    ASSERT_EQ(CSelectionUtils::BuildEdgeMap(&canvas, m_pBackdrop), 0);
    EXPECT_EQ(canvas.NothingSelected(), 1);
    EXPECT_EQ(ui.CountOf(msgNothingSelected), 1);
    EXPECT_TRUE(m_pBackdrop->m_rcSelection.IsEmpty());
}

TEST_F(CSelectionTest, AnOutlineOfAWindowNotAWholeNumberOfWordsWideKeepsToItsRows)
{
    // 33 pixels: a row is two words, the second holding one pixel.
    Painting(33, 20, 33, 20);
    ASSERT_EQ(m_pBackdrop->m_pMarqueeBits->GetWidth(), 2);
    // No call of BuildEdgeMap is needed here, since SelectAll brings the backdrop's outline up to
    // date itself.
    ASSERT_EQ(utils.SelectAll(&canvas, nullptr), 0);
    EXPECT_EQ(m_pBackdrop->m_rcSelection, gCRect(0, 0, 33, 20));
    for (int32_t y = 0; y < 20; ++y)
    {
        // Column 32 is the only pixel of the second word. Neighbours outside the window count as
        // unset, so the outer columns are outline on every row, while column 16 is outline only on
        // the first and last.
        EXPECT_TRUE(Bit(32, y)) << "right edge, row " << y;
        EXPECT_TRUE(Bit(0, y)) << "left edge, row " << y;
        EXPECT_EQ(Bit(16, y), y == 0 || y == 19) << "row " << y;
    }
    // Not a whole word's worth of bits for the rows is no outline at all.
    auto narrow = std::make_unique<CImage>();
    // One word holds 32 bits, one short of the 33 pixels in a row, so BuildEdgeMap has to refuse
    // it.
    ASSERT_EQ(narrow->Create(1, 20), 0);
    m_pBackdrop->m_pMarqueeBits = std::move(narrow);
    EXPECT_EQ(CSelectionUtils::BuildEdgeMap(&canvas, m_pBackdrop), 6);
}

// ---------------------------------------------------------------------------
// The ants

namespace
{
// The expected colour of one outline pixel: a checkerboard of cells 32 by 8 pixels, tilted along
// the direction (1, 2), that moves right and pulses in brightness as the cycle grows.
CPixel Ant(int32_t x, int32_t y, long cycle)
{
    // Brightness rises and falls over 128 cycles, between 0 and 64: cycle 37 gives 37 and cycle
    // 100 gives 128 - 100 = 28.
    long g = cycle % 128;
    if (g > 63)
        g = 128 - g;
    // The division is between integers, so the pattern moves one whole pixel every four cycles;
    // cycle 37 has moved it by 9.
    const float s = float(cycle / 4);
    const auto round = [](float v) { return long(v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f)); };
    const long u = round(0.4472136f * (float(x) - s) + 0.8944272f * float(y));
    const long v = round(0.8944272f * (float(x) - s) - 0.4472136f * float(y));
    // Odd squares are dark, 32 to 96, and even ones light, 160 to 224, so the two never meet and
    // both fit in a byte.
    const uint32_t grey = uint32_t(((u >> 5) ^ (v >> 3)) & 1 ? g + 32 : g + 160);
    return CPixel(0xFFu, grey, grey, grey);
}
} // namespace

TEST_F(CSelectionTest, AntsMarchAlongTheDocumentEdgeOnly)
{
    Painting(64, 48, 40, 30, 10, 10);
    ASSERT_EQ(utils.SelectAll(&canvas, nullptr), 0);
    const uint32_t paper = 0xFF123456u;
    for (long cycle : {0L, 37L, 100L})
    {
        // The phase is shared by the whole class; setting it by hand makes the colours
        // predictable.
        CSelectionUtils::m_nRenderCycle = cycle;
        CImage image;
        ASSERT_EQ(image.Create(64, 48), 0);
        {
            CImNav nav(&image);
            nav.Fill(CPixel(paper));
        }
        ASSERT_EQ(utils.RenderMarquee(&canvas, m_pBackdrop, gCRect(0, 0, 64, 48), &image), 0);
        CImNav nav(&image);
        long wrong = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                // The document covers columns 10 to 49 and rows 10 to 39. Its one-pixel frame
                // carries ants, and pixels inside or outside that frame must keep the paper
                // colour.
                const bool edge = x >= 10 && x < 50 && y >= 10 && y < 40 && (x == 10 || x == 49 || y == 10 || y == 39);
                const uint32_t expected = edge ? Ant(x, y, cycle).Value() : paper;
                wrong += nav.Row(y)[x].Value() != expected;
            }
        EXPECT_EQ(wrong, 0) << "cycle " << cycle;
    }
    // Nothing while a stroke is painted, or once the selection is gone.
    const auto untouched = [&]
    {
        CImage image;
        EXPECT_EQ(image.Create(64, 48), 0);
        CImNav(&image).Fill(CPixel(paper));
        (void)utils.RenderMarquee(&canvas, m_pBackdrop, gCRect(0, 0, 64, 48), &image);
        CImNav nav(&image);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                if (nav.Row(y)[x].Value() != paper)
                    return false;
        return true;
    };
    // The selection and its outline are still there; the stroke flag alone must hold the drawing
    // back.
    canvas.m_fInStroke = 1;
    EXPECT_TRUE(untouched());
    canvas.m_fInStroke = 0;
    ASSERT_EQ(utils.DeselectAll(&canvas), 0);
    EXPECT_TRUE(untouched());
}

TEST_F(CSelectionTest, TheAntsAreRefreshedNoMoreOftenThanTheLastRefreshTook)
{
    Painting(300, 300, 300, 300);
    ASSERT_EQ(utils.SelectAll(&canvas, nullptr), 0);
    // Clears what is already invalid, so that the region read below comes from InvalidateMarquee
    // alone.
    m_pBackdrop->ResetInvalidationRegion();
    // Pretends that the last refresh took 40 ms. The paced call at 39 ms must do nothing, and the
    // one at 40 ms must go through.
    CSelectionUtils::m_nLastRenderTime = 40;
    CSelectionUtils::m_timMarquee.StartTimer();
    clock.AdvanceMilliSeconds(39);
    utils.InvalidateMarquee(&canvas, m_pBackdrop, 1, 0);
    EXPECT_TRUE(m_pBackdrop->InvalidRegion().IsEmpty());
    clock.AdvanceMilliSeconds(1);
    utils.InvalidateMarquee(&canvas, m_pBackdrop, 1, 0);
    const CRegion& invalid = m_pBackdrop->InvalidRegion();
    EXPECT_EQ(invalid.GetBounds(), gCRect(0, 0, 300, 300));
    // Only the tiles' outline pixels: the middle of the painting is left.
    for (long i = 0; i < invalid.GetCount(); ++i)
    {
        const gCRect& r = invalid.Rects()[i];
        // No rectangle may contain the point (150, 150), although the bounds of the region span
        // the whole painting.
        EXPECT_FALSE(r.left <= 150 && r.right > 150 && r.top <= 150 && r.bottom > 150);
    }
    // The phase follows the time since the animation began, 16 ms a step.
    EXPECT_EQ(CSelectionUtils::m_nRenderCycle, long(CSelectionUtils::m_timColourTimer.ElapsedMilliSeconds() / 16));
    EXPECT_EQ(CSelectionUtils::m_nLastRenderTime, 0);
    // Unpaced, the refresh comes at once.
    m_pBackdrop->ResetInvalidationRegion();
    // The clock has not moved since the last refresh, so a paced call would have to wait; the
    // third argument of 0 skips that wait.
    CSelectionUtils::m_nLastRenderTime = 1000;
    utils.InvalidateMarquee(&canvas, m_pBackdrop, 0, 0);
    EXPECT_FALSE(m_pBackdrop->InvalidRegion().IsEmpty());
}

// ---------------------------------------------------------------------------
// Moving the selection

TEST_F(CSelectionTest, KeyboardNudgesWithinThreeSecondsAreOneRecord)
{
    Painting(64, 48, 16, 8);
    ASSERT_EQ(utils.SelectAll(&canvas, nullptr), 0);
    undo.m_aRecords.clear();
    // Counts the undo records opened by keyboard moves, leaving out other kinds and the other
    // calls that belong to a record.
    const auto starts = [&]
    {
        long n = 0;
        for (const auto& r : undo.m_aRecords)
            n += r.m_sName == "StartProtect" && r.m_nFirst == CSelectionUtils::kUndoKeyboardMove;
        return n;
    };
    // The nudges come at 0, 1000 and 2000 ms, and the clock stands at 3000 when the loop ends.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(CSelectionUtils::PanSelection(&canvas, m_pBackdrop, gCRPoint(1, 0), 1, 0), 0);
        clock.AdvanceMilliSeconds(1000);
    }
    EXPECT_EQ(starts(), 1);
    // The next nudge comes at 5500 ms, 3500 after the third, which is past the three seconds and
    // opens a second record.
    clock.AdvanceMilliSeconds(2500);
    ASSERT_EQ(CSelectionUtils::PanSelection(&canvas, m_pBackdrop, gCRPoint(1, 0), 1, 0), 0);
    EXPECT_EQ(starts(), 2);
    // A drag's move is a record of its own, of the selection kind.
    ASSERT_EQ(CSelectionUtils::PanSelection(&canvas, m_pBackdrop, gCRPoint(1, 0), 0, 0), 0);
    EXPECT_EQ(starts(), 2);
    EXPECT_EQ(undo.m_nLastRecordType, CSelectionUtils::kUndoSelection);
}

TEST_F(CSelectionTest, MovingPastTheEdgeLosesWhatLeaves)
{
    Painting(64, 48, 8, 4);
    // Columns 5 and 6 selected; the low bytes must stay where they are.
    std::vector<uint16_t> mask(32);
    // The low byte numbers the cells from 0 to 31, so one that travelled with the selection would
    // be noticed.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            mask[size_t(y * 8 + x)] = uint16_t((x == 5 || x == 6 ? 0x0000 : 0xFF00) | (x + 8 * y));
    SetMask(mask);
    canvas.SetHasSelectionMask(1);
    // Column 5 moves to 7, the last one, and column 6 would move to 8, outside the document, and
    // is dropped.
    ASSERT_EQ(CSelectionUtils::PanSelection(&canvas, m_pBackdrop, gCRPoint(2, 0), 0, 0), 0);
    std::vector<uint16_t> moved = Mask();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(moved[size_t(y * 8 + x)], uint16_t((x == 7 ? 0x0000 : 0xFF00) | (x + 8 * y)))
                << x << ", " << y;
    // Back again: the column that left stays lost, and what moves in from
    // outside is not selected.
    ASSERT_EQ(CSelectionUtils::PanSelection(&canvas, m_pBackdrop, gCRPoint(-2, 0), 0, 0), 0);
    // Column 7 returns to 5. Columns 6 and 7 would be filled from 8 and 9, which do not exist, and
    // so become unselected.
    moved = Mask();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(moved[size_t(y * 8 + x)], uint16_t((x == 5 ? 0x0000 : 0xFF00) | (x + 8 * y)))
                << x << ", " << y;
    EXPECT_EQ(utils.SelectionExtents(&canvas), gCRect(5, 0, 6, 4));
}

// ---------------------------------------------------------------------------
// With the real undo log

TEST_F(CSelectionTest, AChangeIsOneStepOfTheHistory)
{
    // Declared outside the inner block, so the folder outlives the log created there.
    CTempFolder folder;
    gCFolderRef scratch;
    ASSERT_EQ(scratch.SetReference(CTempFolder::Text(folder.Native("scratch"))), 0);
    backbone.m_ScratchDirectory = scratch;
    // The setting is static and would carry over into other tests, so its value is kept and put
    // back at the end.
    const bool savedUseTemp = CVTLUndoManager::m_fUseTemp;
    CVTLUndoManager::m_fUseTemp = false;
    {
        Painting(64, 48, 37, 21);
        CVTLUndoManager log;
        ASSERT_EQ(log.Initialise(37, 21, &canvas), 0);
        backbone.m_pUndo = &log;
        std::vector<uint16_t> mask(37 * 21);
        // The factor is odd, so its multiples differ in their low 16 bits for all 777 cells, and a
        // cell restored to the wrong place cannot go unnoticed.
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = uint16_t((i * 7919) & 0xFFFF);
        SetMask(mask);
        canvas.SetHasSelectionMask(1);

        ASSERT_EQ(utils.InvertSelection(&canvas), 0);
        std::vector<uint16_t> inverted = mask;
        for (uint16_t& v : inverted)
            v ^= 0xFF00;
        ASSERT_EQ(Mask(), inverted);
        // An argument of 1 undoes and 0 redoes.
        ASSERT_EQ(log.DoUndoRedo(1), 0);
        EXPECT_EQ(Mask(), mask);
        EXPECT_EQ(canvas.HasSelectionMask(), 1);
        ASSERT_EQ(log.DoUndoRedo(0), 0);
        EXPECT_EQ(Mask(), inverted);
        // Three nudges in a row are undone in one step.
        ASSERT_EQ(utils.SelectAll(&canvas, nullptr), 0);
        const std::vector<uint16_t> all = Mask();
        // The clock is not advanced between the nudges, so they fall within the time that joins
        // them into one record.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(CSelectionUtils::PanSelection(&canvas, m_pBackdrop, gCRPoint(0, 1), 1, 0), 0);
        // Makes sure that the nudges changed something; otherwise the comparison after the undo
        // would prove nothing.
        ASSERT_NE(Mask(), all);
        ASSERT_EQ(log.DoUndoRedo(1), 0);
        EXPECT_EQ(Mask(), all);
        // The log is destroyed at the end of this block, so the backbone has to stop pointing at
        // it first.
        backbone.m_pUndo = &undo;
    }
    CVTLUndoManager::m_fUseTemp = savedUseTemp;
}
