/*
 * Drives an eraser tool in two ways: one cell at a time through PutToSurface, and by whole strokes
 * over the fixture's canvas. The cell tests call Ready to set weight, softness, pressure and
 * segment kind, then pass cells built by Paint through Erased and compare what comes back with
 * what went in. The stroke tests send a press, moves and a release, over the paint map or over a
 * sticker layer put in its place. Tools keep their settings between calls, so a test that wants
 * another weight or softness calls Ready again.
 */
#include <cmath>
#include <vector>

#include "CEraserNew.h"
#include "CFakeStickerLayer.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
class EraserTest : public CStrokeTest
{
protected:
    EraserTest()
    {
        eraser.InitializeTool();
        // The cell tests call PutToSurface with no ToolDown before it, and ToolDown is the call
        // that is handed the canvas, so the canvas is set here.
        eraser.m_pCanvas = &canvas;
    }

    // A body segment at the pressure with the weight and softness.
    void Ready(float weight, float softness, float pressure = 1.0f, int32_t kind = CToolBase::kSegmentBody)
    {
        eraser.SetToolWeight(weight);
        eraser.m_rSoftness = softness;
        eraser.m_segStart.m_Point.m_rPressure = eraser.m_segEnd.m_Point.m_rPressure = pressure;
        // Pressure drives the weight by default; here it is the plain weight.
        ASSERT_EQ(eraser.SetInputEffect(CToolBase::kInputPressure, CToolBase::kSettingWeight, 0.0f), 0);
        // This comes after the settings above, because it works out the input effects for the
        // segment from them.
        eraser.CalcInputEffectsBeforeStrokeSegment();
        eraser.m_nSegmentKind = kind;
    }

    // The cell comes in by value, so the caller's cell keeps its old values and can be compared
    // with the result.
    CPaintCell Erased(CPaintCell cell, float x = 0.5f, float y = 0.5f, uint32_t coverage = 256)
    {
        EXPECT_EQ(eraser.PutToSurface(cell, 0, gCRPoint(x, y), 40.0f, coverage), 0);
        return cell;
    }

    // An opaque cell of the given height. The low bit of the shine is the wet flag and the rest is
    // the gloss: 201 is a wet cell of gloss 200, and 200 is the same cell dry.
    static CPaintCell Paint(uint16_t height, uint8_t shine = 201, uint8_t metal = 100)
    {
        CPaintCell c;
        c.m_pxColour = CPixel(0xFF8040C0u);
        c.m_nHeight = height;
        c.m_nShine = shine;
        c.m_nMetal = metal;
        return c;
    }

    CEraserNew eraser;
};

TEST_F(EraserTest, SettingsListDefaultsAndLocalData)
{
    gCArray<CToolProperty*> list;
    ASSERT_EQ(eraser.GetPropertyList(&list), 0);
    const uint32_t ids[] = {3000000052u, 3000000055u, 3000000100u};
    const int32_t kinds[] = {5, 5, 6};
    ASSERT_EQ(list.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(list[i]->m_nSettingID, ids[i]);
        EXPECT_EQ(list[i]->m_nKind, kinds[i]);
        // The caller owns the listed properties, so each is deleted once it has been checked.
        delete list[i];
    }
    EXPECT_EQ(eraser.Type(), 4906);
    EXPECT_EQ(eraser.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingWeight), 1.0f);
    EXPECT_EQ(eraser.InputEffect(CToolBase::kInputPressure, CEraserNew::kSettingSoftness), 0.0f);
    EXPECT_EQ(eraser.InputEffect(CToolBase::kInputWheel, CToolBase::kSettingSize), 1.0f);
    ASSERT_EQ(eraser.SetToolProperty(CEraserNew::kSettingSoftness, 0.2f), 0);
    ASSERT_EQ(eraser.SetToolProperty(CToolBase::kSettingWeight, 0.7f), 0);
    EXPECT_EQ(eraser.GetToolProperty(CToolBase::kSettingWeight), 0.7f);
    EXPECT_EQ(eraser.GetToolProperty(12345u), 0.0f);
    EXPECT_FLOAT_EQ(eraser.ToolAdvance(24.0f), 3.0f);
    eraser.SetToolSize(0.5f);
    EXPECT_FLOAT_EQ(eraser.ToolPixelSize(Sample(0, 0, 0.3f)), 1.0f + 99.0f * 0.51f);
    gCMemFile file;
    ASSERT_EQ(eraser.SaveLocalToolData(file), 0);
    // The block is a single four-byte real, the softness. The weight of 0.7 set above is not part
    // of it.
    EXPECT_EQ(file.Length(), 4);
    CEraserNew back;
    // Writing left the position at the end of the file, so it is rewound before the block is read
    // back.
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(file, 4), 0);
    EXPECT_EQ(back.m_rSoftness, 0.2f);
    // A softness out of range is held to 0 .. 1.
    gCMemFile wild;
    ASSERT_EQ(wild.WriteReal(7.0f), 0);
    ASSERT_EQ(wild.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(wild, 4), 0);
    EXPECT_EQ(back.m_rSoftness, 1.0f);
    eraser.ResetTool();
    EXPECT_EQ(eraser.GetToolProperty(CEraserNew::kSettingSoftness), 0.5f);
}

// With no height to use up, the amount at full weight is 280 · 256 / 240, about 299, which is more
// than the alpha of 255. At half weight it is about 149, so the alpha falls to 106 in the first
// pass and to 0 in the second.
TEST_F(EraserTest, ThinPaintGoesInOnePassAtFullWeightAndTwoAtHalf)
{
    struct SCase
    {
        float weight;
        int passes;
    };
    for (const SCase c : {SCase{1.0f, 1}, SCase{0.5f, 2}})
    {
        Ready(c.weight, 0.0f);
        CPaintCell cell = Paint(0);
        for (int pass = 1; pass <= c.passes; ++pass)
        {
            cell = Erased(cell);
            // The alpha must reach zero on the last pass and not before it.
            EXPECT_EQ(cell.m_pxColour.A() == 0, pass == c.passes) << c.weight << " pass " << pass;
        }
        EXPECT_EQ(cell.m_nMetal, 0u);
        EXPECT_EQ(cell.m_nShine, 0u);
    }
}

// Height first; colour, gloss and metallicity only by what is left once it
// is used up, and the wet flag cleared only then.
TEST_F(EraserTest, HeightGoesFirstThenTheRestOfTheAmount)
{
    Ready(0.25f, 0.0f);
    CPaintCell cell = Paint(500);
    int passes = 0;
    // The limit on passes ends the loop with a failed count, rather than a hang, if the height
    // ever stopped falling.
    while (cell.m_nHeight > 0 && passes < 20)
    {
        const CPaintCell before = cell;
        cell = Erased(cell);
        ++passes;
        // J is the amount one pass removes, and it grows with the height. From 500 it is 208, then
        // 153 from 292, then 112 from 139, which leaves 27. The fourth pass has J = 82 and uses up
        // the height.
        const int64_t J = std::lround((before.m_nHeight + 280.0) * 0.25 * 256.0 / 240.0);
        if (cell.m_nHeight > 0)
        {
            EXPECT_EQ(cell.m_nHeight, before.m_nHeight - J);
            EXPECT_EQ(cell.m_pxColour.Value(), before.m_pxColour.Value());
            EXPECT_EQ(cell.m_nShine, before.m_nShine);
            EXPECT_EQ(cell.m_nMetal, before.m_nMetal);
            continue;
        }
        // R is what is left of the amount after the height is gone: 82 - 27 = 55. The alpha
        // becomes 200, the shine 200 - 110 = 90 with the wet bit cleared, and the metallicity 45.
        const int64_t R = J - before.m_nHeight;
        EXPECT_EQ(cell.m_pxColour.A(), uint32_t(255 - R));
        EXPECT_EQ(cell.m_pxColour.Value() & 0xFFFFFFu, before.m_pxColour.Value() & 0xFFFFFFu);
        EXPECT_EQ(cell.m_nShine, uint8_t(200 - 2 * R));
        EXPECT_EQ(cell.m_nMetal, uint8_t(100 - R));
    }
    EXPECT_EQ(passes, 4);
    // Thicker paint takes more passes.
    CPaintCell thick = Paint(2000);
    int thickPasses = 0;
    while (thick.m_nHeight > 0 && thickPasses < 40)
    {
        thick = Erased(thick);
        ++thickPasses;
    }
    EXPECT_GT(thickPasses, passes);
}

TEST_F(EraserTest, FullHeightSaturatesInsteadOfWrapping)
{
    Ready(1.0f, 0.0f);
    // J = (65535 + 280)·256/240 = 70202, past the 16-bit height.
    const CPaintCell out = Erased(Paint(65535));
    EXPECT_EQ(out.m_nHeight, 0u);
    EXPECT_EQ(out.m_pxColour.A(), 0u);
    EXPECT_EQ(out.m_nMetal, 0u);
}

TEST_F(EraserTest, NeverRaisesAChannelNorWetsACell)
{
    for (float softness : {0.0f, 0.5f, 1.0f})
        for (int32_t kind = -1; kind <= 4; ++kind)
        {
            Ready(0.8f, softness, 0.7f, kind);
            // Steps of an eighth are exact in binary, so both loops reach 1.0 and the edges of the
            // segment are tested too.
            for (float x = 0.0f; x <= 1.0f; x += 0.125f)
                for (float y = 0.0f; y <= 1.0f; y += 0.125f)
                    for (uint16_t h : {uint16_t(0), uint16_t(30), uint16_t(4000)})
                    {
                        // The cell starts dry, with an even shine, so an odd shine afterwards
                        // would mean that erasing had made it wet.
                        const CPaintCell before = Paint(h, 200);
                        const CPaintCell after = Erased(before, x, y, 200);
                        EXPECT_LE(after.m_nHeight, before.m_nHeight);
                        EXPECT_LE(after.m_pxColour.A(), before.m_pxColour.A());
                        EXPECT_LE(after.m_nShine, before.m_nShine);
                        EXPECT_LE(after.m_nMetal, before.m_nMetal);
                        EXPECT_EQ(after.m_nShine & 1, 0);
                    }
        }
}

TEST_F(EraserTest, ASingleDabErasesOnlyTheInscribedDisc)
{
    // The dab fills a unit square, and the disc has radius 0.5 about its middle. The point (0.5,
    // 0.85) is 0.35 away and is erased; (0.1, 0.9) is about 0.57 away and is not. The point (0,
    // 0.5) lies exactly on the rim and counts as outside.
    Ready(1.0f, 0.0f, 1.0f, CToolBase::kSegmentSingleDab);
    struct SCase
    {
        float x, y;
        bool erases;
    };
    for (const SCase c : {SCase{0.5f, 0.5f, true}, SCase{0.2f, 0.5f, true}, SCase{0.5f, 0.85f, true},
                          SCase{0.05f, 0.05f, false}, SCase{0.95f, 0.9f, false}, SCase{0.1f, 0.9f, false},
                          SCase{0.0f, 0.5f, false}})
    {
        const CPaintCell out = Erased(Paint(0), c.x, c.y);
        EXPECT_EQ(out.m_pxColour.A() < 255, c.erases) << c.x << ", " << c.y;
    }
}

TEST_F(EraserTest, SoftnessZeroIsEvenSoftnessOneFades)
{
    // The height taken from very thick paint at a place across the stroke. At weight 0.5 a pass
    // takes about 32149 of the 60000, so the height never runs out and the difference shows the
    // whole amount.
    auto taken = [&](float y)
    {
        CPaintCell cell = Paint(60000);
        cell = Erased(cell, 0.5f, y);
        return 60000 - int32_t(cell.m_nHeight);
    };
    Ready(0.5f, 0.0f);
    const int32_t middle = taken(0.5f);
    EXPECT_GT(middle, 0);
    for (float y : {0.02f, 0.1f, 0.3f, 0.7f, 0.98f})
        EXPECT_EQ(taken(y), middle) << y;
    Ready(0.5f, 1.0f);
    EXPECT_NEAR(taken(0.5f), middle, middle / 100);
    EXPECT_LT(taken(0.3f), middle);
    EXPECT_LT(taken(0.1f), taken(0.3f));
    EXPECT_LT(taken(0.02f), middle / 10);
}

TEST_F(EraserTest, OnAStickerLayerNoCellChangesButTheStrokeAdvances)
{
    CFakeStickerLayer stickers;
    CLayerNavs onStickers = navs;
    onStickers.m_pLayer = &stickers;
    // The strokes below are sent through navs, so the sticker layer is swapped in there and the
    // paint layer is kept in onStickers until it is swapped back.
    std::swap(navs, onStickers);
    const std::vector<uint64_t> before = Cells();
    // The stroke length is measured before the release, which ends it.
    const std::vector<CTabletPoint> points = Line(20, 100, 220, 100, 30, 0.8f);
    CTabletPoint press = points.front();
    ASSERT_EQ(eraser.ToolDown(&canvas, &navs, press), 0);
    // The first and last points are left out, as they go to ToolDown and ToolUp.
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        clock.AdvanceMilliSeconds(20);
        CTabletPoint p = points[i];
        ASSERT_EQ(eraser.ToolMove(&canvas, &navs, p, 1), 0);
    }
    EXPECT_GT(eraser.m_rStrokeLength, 150.0f);
    CTabletPoint release = points.back();
    ASSERT_EQ(eraser.ToolUp(&canvas, &navs, release), 0);
    std::swap(navs, onStickers);
    EXPECT_TRUE(Cells() == before);
    ASSERT_GT(stickers.m_aEraserDabs.size(), 5u);
    const auto& dab = stickers.m_aEraserDabs.back();
    EXPECT_NEAR(dab.m_rRadius, eraser.ToolPixelSize(Sample(0, 0, 0.8f)) / 2.0f, 1e-3f);
    EXPECT_NEAR(dab.m_rPressure, 0.8f, 1e-5f);
    EXPECT_NEAR(dab.m_ptCentre.y, 100.0f, 1e-3f);
    // A locked layer's refusal does not stop the stroke.
    stickers.m_nEraserResult = 6;
    std::swap(navs, onStickers);
    EXPECT_EQ(Stroke(eraser, Line(20, 120, 220, 120, 30, 0.8f)), 0);
    // The sticker layer is local to this test and is gone before the fixture is, so navs must not
    // be left pointing at it.
    std::swap(navs, onStickers);
}

TEST_F(EraserTest, AStrokeErasesPaint)
{
    CPaintCell red;
    red.m_pxColour = CPixel(0xFFE02020u);
    gCRect block(0, 0, kWidth, kHeight);
    CPaintCellNav(map, &block).Fill(red);
    ASSERT_EQ(Stroke(eraser, Line(20, 100, 280, 100, 40)), 0);
    CPaintCellNav nav(map, nullptr);
    EXPECT_LT(nav.GetRandomCell(150, 100)->m_pxColour.A(), 255u);
    // A cell 90 rows above the stroke is the control: it must keep its full alpha.
    EXPECT_EQ(nav.GetRandomCell(150, 10)->m_pxColour.A(), 255u);
}
} // namespace
