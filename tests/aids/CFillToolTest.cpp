/*
 * Checks the flood fill of CFillTool together with its settings, its stored record and its texture
 * menu. Two helpers drive the fill: FillAt calls StrokeMain and leaves the amounts in the map's
 * transit, where tests read them, while Click sends a press and a release through ToolDown and
 * ToolUp, after which the paint itself has changed. The transit stays from one FillAt to the next
 * unless a test clears it. The tests of GenFillAlpha fix the amount a cell takes for a given
 * clicked colour.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CBlendModeSetting.h"
#include "CFakeMenuManager.h"
#include "CFillTool.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayerBlend.h"
#include "CThreadSettings.h"
#include "CToolProperty.h"
#include "MessageIds.h"
#include "TransitToolTestSupport.h"
#include "gCMemFile.h"

namespace
{
constexpr uint32_t kRed = 0xFFC03020u;
constexpr uint32_t kBlue = 0xFF2030C0u;

// The fill tool on the stroke tests' 300 × 200 document, whose one layer the
// test paints first.
class FillToolTest : public CTransitToolTest
{
protected:
    FillToolTest() { fill.InitializeTool(); }

    void Paint(CPaintCellMap* into, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
    {
        CPaintCellNav nav(into, nullptr);
        CPaintCell cell;
        cell.m_pxColour = CPixel(colour);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                nav.SetRandomCell(x, y, &cell);
    }
    void Paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
    {
        Paint(map, x0, y0, x1, y1, colour);
    }

    // The fill's one call of a stroke at the point: the transit only.
    long FillAt(float x, float y, gCRect* out = nullptr)
    {
        // StrokeMain reads the canvas and the end of the segment from members, so both are set by
        // hand. It returns 2 when the fill ran, even if it covered nothing, and 0 when it was
        // refused.
        fill.m_pCanvas = &canvas;
        fill.m_segEnd.m_Point.m_rX = x;
        fill.m_segEnd.m_Point.m_rY = y;
        gCRect area;
        const long r = fill.StrokeMain(&navs, area);
        fill.m_pCanvas = nullptr;
        if (out)
            *out = area;
        return r;
    }

    // A click through the stroke engine, which merges the fill.
    long Click(float x, float y)
    {
        CTabletPoint press = Sample(x, y);
        if (long r = fill.ToolDown(&canvas, &navs, press))
            return r;
        CTabletPoint release = Sample(x, y);
        return fill.ToolUp(&canvas, &navs, release);
    }

    uint32_t ColourAt(int32_t x, int32_t y)
    {
        CPaintCellNav nav(map, nullptr);
        const CPaintCell* c = nav.GetRandomCell(x, y);
        return c ? c->m_pxColour.Value() : 0;
    }

    // A ring of red around (100, 100): outer square 60 wide, wall 4 thick.
    void Ring()
    {
        // The walls take rows and columns 70 to 73 and 126 to 129, which leaves a hole of 60 - 2 ×
        // 4 = 52 cells a side, 74 to 125.
        Paint(70, 70, 130, 74, kRed);
        Paint(70, 126, 130, 130, kRed);
        Paint(70, 70, 74, 130, kRed);
        Paint(126, 70, 130, 130, kRed);
    }

    CFillTool fill;
};

// At tolerance 0.1 the limit is 0.1 × 255 = 25.5, so on empty paint alpha 25 is taken and 26 is
// not. Each step of alpha costs about 65535 / 25.5 = 2570. The half-transparent copy of the seed
// gets its own alpha spread to 16 bits, 128 × 257 = 32896. In each row the hard amount is 65535
// where the soft one is above 0, and 0 elsewhere.
TEST(FillAmount, GivesTheStatedAmounts)
{
    const struct
    {
        uint32_t seed, cell;
        float tolerance;
        uint32_t soft, hard;
    } cases[] = {
        // A click on empty paint against cells of alpha 0, 1, 10, 25, 26.
        {0x00000000u, 0x00000000u, 0.1f, 65535, 65535},
        {0x00000000u, 0x01646464u, 0.1f, 62966, 65535},
        {0x00000000u, 0x0A646464u, 0.1f, 39837, 65535},
        {0x00000000u, 0x19646464u, 0.1f, 1290, 65535},
        {0x00000000u, 0x1A646464u, 0.1f, 0, 0},
        // A painted seed against near colours, a half-transparent copy of
        // itself and itself.
        {0xFF646464u, 0xFF6E6464u, 0.1f, 50757, 65535},
        {0xFF646464u, 0xFF786E64u, 0.1f, 32488, 65535},
        {0xFF646464u, 0x80646464u, 0.1f, 32896, 65535},
        {0xFF646464u, 0xFF646464u, 0.1f, 65535, 65535},
        // Beyond the tolerance, on empty paint, and with no tolerance.
        {0xFF646464u, 0xFF9A6464u, 0.1f, 0, 0},
        {0xFF646464u, 0x00646464u, 0.1f, 0, 0},
        {0xFF646464u, 0xFF646465u, 0.0f, 0, 0},
        {0xFF646464u, 0xFF646464u, 0.0f, 65535, 65535},
        {0x00000000u, 0x01000000u, 0.0f, 0, 0},
        // The whole range at tolerance 1: a byte's full step is 255/257 of
        // the 16-bit scale, which leaves a sliver.
        {0xFF000000u, 0xFFFFFFFFu, 1.0f, 255, 65535},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.seed << " against " << c.cell << " at " << c.tolerance);
        EXPECT_EQ(CFillTool::GenFillAlpha(CPixel(c.seed), CPixel(c.cell), c.tolerance, 1), c.soft);
        EXPECT_EQ(CFillTool::GenFillAlpha(CPixel(c.seed), CPixel(c.cell), c.tolerance, 0), c.hard);
    }
}

TEST(FillAmount, FallsAsTheColourMovesAwayAndNeverJumps)
{
    // Just inside the tolerance the amount is small, and it never grows
    // with the distance.
    uint32_t previous = 65535;
    for (uint32_t d = 0; d < 40; ++d)
    {
        // Adds d to red, green and blue alike. The largest d, 39, gives 100 + 39 = 139, so no
        // channel carries into the next.
        const uint32_t a = CFillTool::GenFillAlpha(CPixel(0xFF646464u), CPixel(0xFF646464u + (d << 16) + (d << 8) + d),
                                                   0.1f, 1);
        EXPECT_LE(a, previous) << d;
        previous = a;
    }
    EXPECT_LT(CFillTool::GenFillAlpha(CPixel(0xFF646464u), CPixel(0xFF7E7E7Eu), 0.1f, 1), 2000u);
    EXPECT_EQ(CFillTool::GenFillAlpha(CPixel(0xFF646464u), CPixel(0xFF7F7F7Fu), 0.1f, 1), 0u);
}

// The corners (74, 74) and (125, 125) touch the wall, so they show a gap left along it. Undo is
// checked at rows 74, 91, 108 and 125; row 60, which the fill does not reach, must stay unsaved.
TEST_F(FillToolTest, ClickInsideARingFillsTheInsideWithTheColourAndLeavesTheOutside)
{
    Ring();
    const std::vector<uint64_t> before = Cells();
    ASSERT_EQ(Click(100, 100), 0);
    const CPixel colour = backbone.CurrentColour();
    EXPECT_EQ(ColourAt(100, 100), colour.Value());
    EXPECT_EQ(ColourAt(74, 74), colour.Value());
    EXPECT_EQ(ColourAt(125, 125), colour.Value());
    EXPECT_EQ(ColourAt(72, 100), kRed);
    const auto changed = ChangedCells(before, Cells(), [](int32_t x, int32_t y)
                                      { return x >= 74 && x < 126 && y >= 74 && y < 126; });
    EXPECT_EQ(changed.changed, 52 * 52);
    EXPECT_EQ(changed.uncovered, 0);
    // Every filled row was saved for undo first.
    for (int32_t y = 74; y < 126; y += 17)
        EXPECT_TRUE(ProtectedForUndo(100, y)) << y;
    EXPECT_FALSE(ProtectedForUndo(100, 60));
}

// Columns 0 to 99 and two of the wall's four columns are covered, 102 × 200 cells. The faint paint
// at alpha 25 takes the full 65535, although GenFillAlpha at tolerance 0.1 gives it a soft amount
// of 1290. The row members are inclusive, so the last is 199.
TEST_F(FillToolTest, AnEmptyAreaTakesOnlyCellsOfAlphaBelow26)
{
    Paint(40, 0, 50, kHeight, 0x19646464u);  // alpha 25: passed through
    Paint(100, 0, 104, kHeight, 0x1A646464u); // alpha 26: a wall
    gCRect area;
    ASSERT_EQ(FillAt(10, 10, &area), 2);
    EXPECT_EQ(TransitAt(10, 10), 65535);
    EXPECT_EQ(TransitAt(99, 199), 65535);
    // The walk stops at the wall; the fill covers the faint paint it passed
    // and the wall's first two columns, all translucent, whole.
    EXPECT_EQ(TransitAt(45, 150), 65535);
    EXPECT_EQ(TransitAt(100, 5), 65535);
    EXPECT_EQ(TransitAt(101, 5), 65535);
    EXPECT_EQ(TransitAt(102, 5), 0);
    EXPECT_EQ(TransitAt(150, 5), 0);
    EXPECT_EQ(Covered(Transit()), 102 * kHeight);
    EXPECT_EQ(area, gCRect(0, 0, 102, kHeight));
    EXPECT_EQ(fill.m_nFirstRow, 0);
    EXPECT_EQ(fill.m_nLastRow, kHeight - 1);
}

TEST_F(FillToolTest, TheFillReachesUnderTheAntiAliasedEdgeOfARing)
{
    // A ring whose opaque wall has soft edges on both sides: outside a band
    // of alpha 30, inside bands of alpha 160 and 30 (beyond the tolerance)
    // and, next to the hole, one of alpha 12 (within it). The fill reaches
    // the opaque wall with no cell left translucent in between, and the
    // outside keeps its soft edge.
    const uint32_t kDark = 0x202020u;
    // Each square overwrites the middle of the one before, so they must go from large to small.
    // That makes column 60 alpha 30, 61 to 63 opaque, 64 alpha 160, 65 alpha 30, 66 alpha 12 and
    // the hole from 67.
    Paint(60, 60, 140, 140, (30u << 24) | kDark);
    Paint(61, 61, 139, 139, 0xFF000000u | kDark);
    Paint(64, 64, 136, 136, (160u << 24) | kDark);
    Paint(65, 65, 135, 135, (30u << 24) | kDark);
    Paint(66, 66, 134, 134, (12u << 24) | kDark);
    Paint(67, 67, 133, 133, 0u);
    // A packed cell keeps its colour in the upper 32 bits, which is why the check of the outside
    // shifts by 32.
    const std::vector<uint64_t> before = Cells();
    ASSERT_EQ(Click(100, 100), 0);
    const CPixel colour = backbone.CurrentColour();
    for (int32_t y = 55; y < 145; ++y)
        for (int32_t x = 55; x < 145; ++x)
        {
            // hole takes in the soft inner bands, 64 to 66, where alpha must reach 255 but the
            // colour may mix with the dark paint. The exact fill colour is asked for from 67 on,
            // where the cells were empty.
            const bool hole = x >= 64 && x < 136 && y >= 64 && y < 136;
            const bool wall = !hole && x >= 61 && x < 139 && y >= 61 && y < 139;
            const uint32_t c = ColourAt(x, y);
            if (hole)
            {
                ASSERT_EQ(c >> 24, 255u) << x << "," << y;
                if (x >= 67 && x < 133 && y >= 67 && y < 133)
                {
                    ASSERT_EQ(c, colour.Value()) << x << "," << y;
                }
            }
            else if (wall)
                ASSERT_EQ(c, 0xFF000000u | kDark) << x << "," << y;
            else
                ASSERT_EQ(uint64_t(c), before[size_t(y) * kWidth + size_t(x)] >> 32) << x << "," << y;
        }
}

// The transit is not cleared between the two calls, so the second fill meets the amounts of the
// first. (80, 120) lies in the same region, reached round the blue square, and equal transits show
// that amounts do not add up.
TEST_F(FillToolTest, ASecondFillInsideTheFirstAddsNothing)
{
    Ring();
    Paint(90, 90, 110, 110, kBlue);
    ASSERT_EQ(FillAt(100, 80), 2);
    const std::vector<uint16_t> first = Transit();
    EXPECT_EQ(first[size_t(100) * kWidth + 100], 0); // the blue square is not reached
    ASSERT_EQ(FillAt(80, 120), 2);
    EXPECT_EQ(Transit(), first);
}

TEST_F(FillToolTest, CopiesAndClicksOutsideTheLayerFillNothing)
{
    fill.m_nCopyIndex = 1;
    fill.m_pCanvas = &canvas;
    gCRect area;
    fill.m_segEnd.m_Point.m_rX = 10.0f;
    fill.m_segEnd.m_Point.m_rY = 10.0f;
    EXPECT_EQ(fill.StrokeEnd(&navs, area), 0);
    EXPECT_EQ(fill.StrokeMain(&navs, area), 0);
    fill.m_nCopyIndex = 0;
    EXPECT_EQ(Covered(Transit()), 0);
    for (const gCRPoint p : {gCRPoint(-1.0f, 10.0f), gCRPoint(10.0f, -0.6f), gCRPoint(299.5f, 10.0f),
                             gCRPoint(10.0f, 200.0f)})
        EXPECT_EQ(FillAt(p.x, p.y), 0) << p.x << ", " << p.y;
    EXPECT_EQ(Covered(Transit()), 0);
    EXPECT_EQ(map->m_fTransitUsed, 0);
}

// Columns 0 to 139 are open, 140 to 149 closed by the low byte and the rest by the high byte. A
// click on a closed cell still returns 2, unlike one outside the layer, but covers nothing.
TEST_F(FillToolTest, TheSelectionClosesCellsAndStopsTheWalk)
{
    CImage16 mask(kWidth, kHeight);
    CImNav16 maskNav(&mask);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            maskNav.Row(y)[x] = x >= 150 ? 0xFF00 : x >= 140 ? 0x00FF : 0;
    navs.m_pMask = &maskNav;
    EXPECT_EQ(FillAt(200, 50), 2); // outside the selection
    EXPECT_EQ(FillAt(145, 50), 2); // fully under a stencil
    EXPECT_EQ(Covered(Transit()), 0);
    ASSERT_EQ(FillAt(20, 50), 2);
    EXPECT_EQ(Covered(Transit()), 140 * kHeight);
    EXPECT_EQ(TransitAt(139, 0), 65535);
    EXPECT_EQ(TransitAt(140, 0), 0);
    navs.m_pMask = nullptr;
}

// The order of the rows matters: the second layer is added at the first row that asks for it and
// stays, so rows without it must come first. Comparing the merged layers, the wall at columns 150
// and 151 stops the fill; comparing the current layer alone, the fill crosses it.
TEST_F(FillToolTest, TheMergedLayersDecideUnlessTheCurrentLayerAlone)
{
    // The red wall lies on a second layer above the painted one.
    const struct
    {
        bool second;
        int32_t currentOnly;
        bool crosses;
    } cases[] = {{false, 0, true}, {false, 1, true}, {true, 0, false}, {true, 1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "second layer " << c.second << ", current only " << c.currentOnly);
        if (c.second && canvas.LayerCount() < 2)
        {
            ASSERT_EQ(canvas.m_LayerManager.AddLayerNoUndo(1, CLayerBase::kLayerPaint), 0);
            auto* top = dynamic_cast<CLayer*>(canvas.m_LayerManager.m_aLayers[1]);
            ASSERT_NE(top, nullptr);
            Paint(&top->PaintCellMap(), 150, 0, 152, kHeight, kRed);
        }
        // Nothing merges the transit here, so amounts from the row before would still lie beyond
        // the wall.
        map->ZeroTransit();
        fill.m_fCurrentLayerOnly = c.currentOnly;
        ASSERT_EQ(FillAt(20, 20), 2);
        EXPECT_EQ(TransitAt(250, 20) != 0, c.crosses);
        EXPECT_EQ(TransitAt(149, 20), 65535);
    }
}

// Opacity 0.75, a blend mode and two rows of a colour near to the clicked grey bring partial
// amounts into the compared cells, where a rounding that differed between workers would show.
TEST_F(FillToolTest, FillsAreCellIdenticalWithOneAndEightWorkers)
{
    std::vector<uint64_t> results[2];
    const long workers[2] = {1, 8};
    for (int k = 0; k < 2; ++k)
    {
        CThreadSettings keep(1, workers[k]);
        map->Zero();
        Ring();
        Paint(0, 0, kWidth, 20, 0xFF646464u);
        Paint(0, 20, kWidth, 22, 0xFF6E6464u); // a soft edge row
        fill.m_arMergeParams[0] = 0.75f;
        ASSERT_TRUE(CBlendModeSetting::ModeFromValue(7.0f, fill.m_nBlendMode));
        ASSERT_EQ(Click(100, 100), 0);
        ASSERT_EQ(Click(150, 5), 0);
        results[k] = Cells();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0][size_t(100) * kWidth + 100], 0u);
}

// --- Settings ---

TEST_F(FillToolTest, SettingsAreHeldToTheirRangesAndTheBlendModeGoesByIndex)
{
    const struct
    {
        uint32_t id;
        float value, got;
    } cases[] = {
        {CFillTool::kSettingTolerance, -0.5f, 0.0f},       {CFillTool::kSettingTolerance, 0.25f, 0.25f},
        {CFillTool::kSettingTolerance, 3.0f, 1.0f},        {CToolBase::kSettingBlendStrength, 1.5f, 1.0f},
        {CToolBase::kSettingBlendStrength, -1.0f, 0.0f},   {CFillTool::kSettingSoftEdge, 0.3f, 1.0f},
        {CFillTool::kSettingCurrentLayerOnly, 0.0f, 0.0f}, {CFillTool::kSettingGradientShape, 3.6f, 4.0f},
        {CFillTool::kSettingGradientShape, 9.0f, 4.0f},    {CFillTool::kSettingTextureScale, 2.0f, 1.0f},
        {CFillTool::kSettingFlipVertical, -2.0f, 1.0f},    {CBlendModeSetting::kSettingID, 7.0f, 7.0f},
        {CBlendModeSetting::kSettingID, 40.0f, 7.0f},      {0xB2D05E99u, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " = " << c.value);
        ASSERT_EQ(fill.SetToolProperty(c.id, c.value), 0);
        EXPECT_EQ(fill.GetToolProperty(c.id), c.got);
    }
    // The property speaks in indexes into the translation table, while the member holds the mode
    // found there.
    EXPECT_EQ(fill.m_nBlendMode, CLayerBlend::m_anBlendModeTranslationTable[7].m_nMode);
    // A fill with a negative tolerance set before is no fill at all.
    ASSERT_EQ(fill.SetToolProperty(CFillTool::kSettingTolerance, -1.0f), 0);
    EXPECT_EQ(CFillTool::GenFillAlpha(CPixel(0u), CPixel(0x01000000u), fill.m_rTolerance, 1), 0u);
}

// The type is rounded and clamped, 1.4 to 1 and 7 to 2, and each change sends the pane one
// message. The first three settings are common to the types; the rest depend on the type chosen.
TEST_F(FillToolTest, TheFillTypeChoosesTheSettingsAndTellsThePane)
{
    const struct
    {
        float type;
        int32_t stored;
        std::vector<uint32_t> ids;
    } cases[] = {
        {0.0f, 0, {150150, 3000000071u, 3000000101u, 3000000087u, 3000000088u, 3000000068u}},
        {1.4f, 1, {150150, 3000000071u, 3000000101u, 150153, 150151, 3000000075u, 150157}},
        {2.0f, 2, {150150, 3000000071u, 3000000101u, 150166, 3000000666u, 3000000147u, 3000000541u, 3000000542u}},
        {7.0f, 2, {150150, 3000000071u, 3000000101u, 150166, 3000000666u, 3000000147u, 3000000541u, 3000000542u}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ui.m_aRequests.clear();
        ASSERT_EQ(fill.SetToolProperty(CFillTool::kSettingFillType, c.type), 0);
        EXPECT_EQ(fill.FillType(), c.stored);
        ASSERT_EQ(ui.CountOf(msgToolPropertiesChanged), 1);
        EXPECT_EQ(ui.RequestsOf(msgToolPropertiesChanged)[0].m_nValue, 150150);
        gCArray<CToolProperty*> list;
        ASSERT_EQ(fill.GetPropertyList(&list), 0);
        std::vector<uint32_t> ids;
        for (long i = 0; i < list.GetSize(); ++i)
        {
            ids.push_back(list[i]->m_nSettingID);
            // GetPropertyList hands its objects over, so the caller deletes them.
            delete list[i];
        }
        EXPECT_EQ(ids, c.ids);
    }
    // The mark outlasts its type: it is still 1 although the type is now 2.
    EXPECT_EQ(fill.m_fGradientUsed, 1);
    EXPECT_EQ(fill.m_fTextureUsed, 1);
    // Outside a released stroke the gradient and texture fills paint nothing.
    EXPECT_EQ(FillAt(20, 20), 0);
    EXPECT_EQ(Covered(Transit()), 0);
}

TEST_F(FillToolTest, ResetGivesTheDefaultsAndHandsOnAFreshGradient)
{
    fill.m_rTolerance = 0.5f;
    fill.m_fSoftEdge = 0;
    fill.m_fCurrentLayerOnly = 1;
    fill.m_nFillType = 2;
    fill.m_rTextureScale = 0.9f;
    fill.m_fTextureUsed = 1;
    backbone.m_aRequests.clear();
    fill.ResetTool();
    EXPECT_EQ(fill.m_rTolerance, 0.1f);
    EXPECT_EQ(fill.m_fSoftEdge, 1);
    EXPECT_EQ(fill.m_fCurrentLayerOnly, 0);
    EXPECT_EQ(fill.m_nFillType, 0);
    EXPECT_EQ(fill.m_rTextureScale, 4.0f / 19.0f);
    EXPECT_EQ(fill.m_fUseTextureScale, 1);
    EXPECT_EQ(fill.m_fTextureUsed, 0);
    EXPECT_EQ(fill.m_arMergeParams[0], 1.0f);
    EXPECT_EQ(backbone.CountOf(msgCurrentGradient), 1);
    // A new tool compares the active layer alone.
    EXPECT_EQ(CFillTool().m_fCurrentLayerOnly, 1);
}

// --- The settings record ---

std::vector<uint8_t> Record(std::initializer_list<uint32_t> words)
{
    // Writes each word lowest byte first, whatever the machine's own order: 0x12345678 becomes 78
    // 56 34 12.
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(w >> (8 * k)));
    return out;
}

uint32_t Bits(float v)
{
    // Copies the bit pattern so that a float can stand among a record's words: 1.0f becomes
    // 0x3F800000.
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// The record is 12 words of 4 bytes. The first 5, 20 bytes, end with the opacity; the next 3, up
// to byte 32, hold fill type, shape and reverse; the last 4 hold the texture settings. The new
// tool is given other values first, so that a field missing from a short record can be seen to
// keep them. The gradient-used mark follows from the loaded type.
TEST_F(FillToolTest, TheSettingsRecordRoundTripsAndShortRecordsKeepWhatTheyLack)
{
    fill.m_rTolerance = 0.375f;
    fill.m_fSoftEdge = 0;
    fill.m_fCurrentLayerOnly = 1;
    fill.m_nBlendMode = 9;
    fill.m_arMergeParams[0] = 0.5f;
    fill.m_nFillType = 1;
    fill.m_nGradientShape = 3;
    fill.m_fReverseGradient = 1;
    fill.m_fUseTextureScale = 0;
    fill.m_rTextureScale = 0.625f;
    fill.m_fFlipHorizontal = 1;
    fill.m_fFlipVertical = 1;
    gCMemFile file;
    ASSERT_EQ(fill.SaveLocalToolData(file), 0);
    ASSERT_EQ(file.Length(), 48);
    const std::vector<uint8_t> bytes = Bytes(file);
    for (const long length : {48L, 32L, 20L})
    {
        SCOPED_TRACE(length);
        Fill(file, bytes);
        CFillTool other;
        other.m_fFlipVertical = 0;
        other.m_rTextureScale = 0.125f;
        other.m_nGradientShape = 2;
        ASSERT_EQ(other.LoadLocalToolData(file, length), 0);
        EXPECT_EQ(file.GetFilePos(), length);
        EXPECT_EQ(other.m_rTolerance, 0.375f);
        EXPECT_EQ(other.m_fSoftEdge, 0);
        EXPECT_EQ(other.m_nBlendMode, 9);
        EXPECT_EQ(other.m_arMergeParams[0], 0.5f);
        EXPECT_EQ(other.m_nGradientShape, length >= 32 ? 3 : 2);
        EXPECT_EQ(other.m_fGradientUsed, length >= 32 ? 1 : 0);
        EXPECT_EQ(other.m_rTextureScale, length == 48 ? 0.625f : 0.125f);
        EXPECT_EQ(other.m_fFlipVertical, length == 48 ? 1 : 0);
    }
}

TEST_F(FillToolTest, StoredValuesAreHeldToTheirRanges)
{
    gCMemFile file;
    // Tolerance -2 goes to 0, opacity 5 to 1, fill type -3 to 0, shape 12 to 4 and texture scale
    // -0.5 to 0, while non-zero switches become 1. The blend mode 99 is not clamped to a top value
    // but becomes 0.
    Fill(file, Record({Bits(-2.0f), 7, 0, 99, Bits(5.0f), uint32_t(-3), 12, 4, 9, Bits(-0.5f), 0, 2}));
    ASSERT_EQ(fill.LoadLocalToolData(file, 48), 0);
    EXPECT_EQ(fill.m_rTolerance, 0.0f);
    EXPECT_EQ(fill.m_fSoftEdge, 1);
    EXPECT_EQ(fill.m_nBlendMode, 0);
    EXPECT_EQ(fill.m_arMergeParams[0], 1.0f);
    EXPECT_EQ(fill.m_nFillType, 0);
    EXPECT_EQ(fill.m_nGradientShape, 4);
    EXPECT_EQ(fill.m_fReverseGradient, 1);
    EXPECT_EQ(fill.m_fUseTextureScale, 1);
    EXPECT_EQ(fill.m_rTextureScale, 0.0f);
    EXPECT_EQ(fill.m_fFlipVertical, 1);
    Fill(file, Record({0, 0, 0, 0, 0, 5, 0, 0}));
    ASSERT_EQ(fill.LoadLocalToolData(file, 32), 0);
    EXPECT_EQ(fill.m_nFillType, 2);
    EXPECT_EQ(fill.m_fTextureUsed, 1);
}

TEST_F(FillToolTest, ATaggedBlockThatLeavesTheRecordEndsTheLoad)
{
    const std::vector<uint8_t> fixed = Record({0, 1, 0, 0, Bits(1.0f), 0, 0, 0, 1, 0, 0, 0});
    // Appends to a valid 48-byte record a 12-byte head, the tag and a 64-bit size with its low
    // word first, and then the payload. size is what the head claims and payload what is really
    // there, so the two can disagree.
    const auto block = [&](uint32_t tag, int64_t size, size_t payload)
    {
        std::vector<uint8_t> out = fixed;
        const std::vector<uint8_t> head = Record({tag, uint32_t(uint64_t(size)), uint32_t(uint64_t(size) >> 32)});
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), payload, uint8_t(0xAB));
        return out;
    };
    // The size counts the payload alone: 8 fits the 8 bytes present, 9 runs one byte past the
    // record. A refused block ends the load with 16.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        long result;
    } cases[] = {
        {"an unknown block is passed over", block(0x12345678u, 8, 8), 0},
        {"a negative size", block(0x12345678u, -8, 8), 16},
        {"a size past the record", block(0x12345678u, 9, 8), 16},
        {"a huge size", block(0xFF004480u, int64_t(1) << 40, 8), 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCMemFile file;
        Fill(file, c.bytes);
        // The stream goes on after the record: a stray seek would land there.
        ASSERT_EQ(file.SetFilePos(int64_t(c.bytes.size())), 0);
        ASSERT_EQ(file.WriteInt32(0x7777), 0);
        ASSERT_EQ(file.SetFilePos(0), 0);
        EXPECT_EQ(fill.LoadLocalToolData(file, long(c.bytes.size())), c.result);
        if (c.result == 0)
        {
            EXPECT_EQ(file.GetFilePos(), int64_t(c.bytes.size()));
        }
    }
    // A record longer than the stream.
    gCMemFile shortFile;
    // The record has 48 + 12 + 8 = 68 bytes, so the stated length of 80 runs past the end of the
    // stream.
    Fill(shortFile, block(0x12345678u, 8, 8));
    EXPECT_EQ(fill.LoadLocalToolData(shortFile, 80), 16);
}

// --- The texture menu ---

TEST_F(FillToolTest, ThePatternPickerOpensTheTextureMenuAndItsItemsRunTheirCommands)
{
    CFakeMenuManager menus;
    ui.m_pMenuManager = &menus;
    // The event one past msgPatternPickerFirst opens no menu, and a tool with a copy index other
    // than 0 ignores even the right one; both still return 0.
    EXPECT_EQ(fill.HandleTexturePickerEvent(msgPatternPickerFirst + 1), 0);
    fill.m_nCopyIndex = 2;
    EXPECT_EQ(fill.HandleTexturePickerEvent(msgPatternPickerFirst), 0);
    fill.m_nCopyIndex = 0;
    EXPECT_TRUE(menus.m_aPopups.empty());
    // The pane hands the picker's message on as a signed number.
    ASSERT_EQ(fill.SetToolProperty(CFillTool::kSettingTexture, float(int32_t(msgPatternPickerFirst))), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, 150210);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(&fill));

    // The menu's id travels in the data pointer as a number, not as an address to read. The third
    // choice repeats item 124500 under another menu id and runs no command, which leaves two.
    const void* menu = reinterpret_cast<const void*>(intptr_t(150210));
    EXPECT_EQ(fill.ProcessData(msgPopupMenuChoice, menu, 0xB2D060C5u, 1), 0);
    EXPECT_EQ(fill.ProcessData(msgPopupMenuChoice, menu, 124500, 1), 0);
    EXPECT_EQ(fill.ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(150211)), 124500, 1), 0);
    ASSERT_EQ(ui.m_aCommands.size(), 2u);
    EXPECT_EQ(uint32_t(ui.m_aCommands[0].m_nId), 0xB2DFA1BBu);
    EXPECT_EQ(ui.m_aCommands[0].m_nValue, 0);
    EXPECT_EQ(uint32_t(ui.m_aCommands[1].m_nId), 0xB2DFA18Cu);
    EXPECT_EQ(ui.m_aCommands[1].m_nValue, -1);
    ui.m_pMenuManager = nullptr;
}
} // namespace
