/*
 * Checks which settings the chalk tool exposes and what it lays into single paint cells. The
 * fixture ties the tool to a test canvas. Ready fixes colour, pressure, paper extents and segment
 * kind, and Laid then sends one cell straight through PutToSurface, so no whole stroke has to run.
 * Ready must come before Laid, since the result depends on the state it leaves in both segment
 * ends. The speckle test also sets the static put-cell coordinates, which PutToSurface does not
 * take as arguments.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "CChalkNew.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
class ChalkTest : public CStrokeTest
{
protected:
    ChalkTest()
    {
        chalk.InitializeTool();
        chalk.m_pCanvas = &canvas;
    }

    // Both segment ends get the same pressure and extents, so neither varies along the segment.
    // The extents are written after CalcInputEffectsBeforeStrokeSegment, so the values passed in
    // are the ones that stand when a cell is laid. Equal lo and hi mean paper without relief.
    void Ready(float pressure, int32_t lo, int32_t hi, int32_t kind = CToolBase::kSegmentBody)
    {
        backbone.SetCurrentColour(CPixel(0xFFD0C040u));
        chalk.m_segStart.m_Point.m_rPressure = chalk.m_segEnd.m_Point.m_rPressure = pressure;
        chalk.CalcInputEffectsBeforeStrokeSegment();
        for (auto* seg : {&chalk.m_segStart, &chalk.m_segEnd})
        {
            seg->m_nPaperMin = lo;
            seg->m_nPaperMax = hi;
        }
        chalk.m_nSegmentKind = kind;
    }

    // The cell is taken by value, so the caller's own cell stays unchanged and can be compared
    // with the result.
    CPaintCell Laid(CPaintCell cell, long grain, float x = 0.5f, float y = 0.5f)
    {
        EXPECT_EQ(chalk.PutToSurface(cell, grain, gCRPoint(x, y), 30.0f, 256), 0);
        return cell;
    }

    CChalkNew chalk;
};

TEST_F(ChalkTest, SettingsListAndNoLocalData)
{
    gCArray<CToolProperty*> list;
    // The list is filled with heap objects that the caller owns, hence the two deletes below.
    ASSERT_EQ(chalk.GetPropertyList(&list), 0);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0]->m_nSettingID, 3000000052u);
    EXPECT_EQ(list[0]->m_nKind, 5);
    EXPECT_EQ(list[1]->m_nSettingID, 3000000100u);
    EXPECT_EQ(list[1]->m_nKind, 6);
    delete list[0];
    delete list[1];
    EXPECT_EQ(chalk.Type(), 4903);
    EXPECT_EQ(chalk.NeedsMixFromSurface(), 0);
    EXPECT_EQ(chalk.InputEffect(CToolBase::kInputWheel, CToolBase::kSettingSize), 1.0f);
    EXPECT_EQ(chalk.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingSize), 0.0f);
    ASSERT_EQ(chalk.SetToolProperty(CToolBase::kSettingWeight, 0.25f), 0);
    ASSERT_EQ(chalk.SetToolProperty(CToolBase::kSettingSize, 0.2f), 0);
    EXPECT_EQ(chalk.GetToolProperty(CToolBase::kSettingWeight), 0.25f);
    EXPECT_EQ(chalk.GetToolProperty(CToolBase::kSettingSize), 0.2f);
    EXPECT_EQ(chalk.GetToolProperty(3000000055u), 0.0f);
    EXPECT_FLOAT_EQ(chalk.ToolAdvance(16.0f), 3.6f);
    // At size 0.2 this is 2.5 + 14.5 = 17 pixels.
    EXPECT_FLOAT_EQ(chalk.ToolPixelSize(Sample(0, 0, 1.0f)), 2.5f + 72.5f * 0.2f);
    EXPECT_FLOAT_EQ(chalk.m_aHeadPairs[60][0], 0.9025f);
    EXPECT_FLOAT_EQ(chalk.m_aHeadPairs[0][0], 0.0f);
    gCMemFile file;
    ASSERT_EQ(chalk.SaveLocalToolData(file), 0);
    EXPECT_EQ(file.Length(), 0);
}

TEST_F(ChalkTest, FlatPaperLaysAsFullAsPressureAllows)
{
    Ready(1.0f, 90, 90);
    for (long grain : {0L, 90L, 255L})
    {
        const CPaintCell out = Laid(CPaintCell(), grain);
        EXPECT_EQ(out.m_pxColour.A(), 255u) << grain;
        EXPECT_EQ(out.m_pxColour.Value() & 0xFFFFFFu, 0xD0C040u);
    }
    // With relief a light touch catches only the grain's tops.
    Ready(0.1f, 0, 200);
    EXPECT_EQ(Laid(CPaintCell(), 0).m_pxColour.A(), 0u);
    EXPECT_GT(Laid(CPaintCell(), 200).m_pxColour.A(), 0u);
}

TEST_F(ChalkTest, ACellWithoutChalkKeepsItsPaintButIsScraped)
{
    Ready(0.1f, 0, 200);
    chalk.m_Random.SetWords(7, 9);
    CPaintCell paint;
    paint.m_pxColour = CPixel(0xFF102030u);
    paint.m_nHeight = 5000;
    paint.m_nShine = 121;
    paint.m_nMetal = 33;
    const CPaintCell out = Laid(paint, 0);
    EXPECT_EQ(out.m_pxColour.Value(), paint.m_pxColour.Value());
    EXPECT_EQ(out.m_nShine, paint.m_nShine);
    EXPECT_EQ(out.m_nMetal, paint.m_nMetal);
    // The height must fall strictly, although the colour, shine and metal of the same cell are
    // untouched.
    EXPECT_LT(out.m_nHeight, paint.m_nHeight);
    // The generator's words never change while cells are laid.
    (void)Laid(paint, 200);
    EXPECT_EQ(chalk.m_Random.GetFirst(), 7u);
    EXPECT_EQ(chalk.m_Random.GetSecond(), 9u);
}

TEST_F(ChalkTest, NeverWetsNorRaisesACell)
{
    CPaintCell wet;
    wet.m_pxColour = CPixel(0x80FFFFFFu);
    wet.m_nHeight = 3000;
    wet.m_nShine = 201;
    for (float pressure : {0.0f, 0.5f, 1.0f})
        for (int32_t kind = -1; kind <= 4; ++kind)
        {
            Ready(pressure, 10, 200, kind);
            for (float x = 0.0f; x <= 1.0f; x += 0.25f)
                for (long grain : {0L, 100L, 200L})
                {
                    const CPaintCell out = Laid(wet, grain, x);
                    EXPECT_LE(out.m_nHeight, wet.m_nHeight);
                    // The starting shine, 201, is odd. Its low bit may survive only where the
                    // colour did not change; a cell that took chalk must come out with the bit
                    // cleared.
                    EXPECT_EQ(out.m_nShine & 1, out.m_pxColour.Value() == wet.m_pxColour.Value() ? 1 : 0);
                }
        }
}

// The speckle differs from cell to cell, yet a cell's draw is the same
// whoever lays it.
TEST_F(ChalkTest, SpeckleVariesByCellAndRepeatsForTheSameCell)
{
    backbone.SetCurrentMetallicity(1.0f);
    Ready(1.0f, 90, 90);
    std::vector<uint32_t> metals;
    for (int32_t x = 0; x < 16; ++x)
    {
        // The cell's position reaches the tool through these statics, so they must be set before
        // each cell is laid.
        CToolBase::m_nPutCellX = x;
        CToolBase::m_nPutCellY = 3;
        metals.push_back(Laid(CPaintCell(), 90).m_nMetal);
        EXPECT_EQ(Laid(CPaintCell(), 90).m_nMetal, metals.back());
    }
    // std::unique drops only neighbouring duplicates, so the values are sorted first. At least 11
    // of the 16 must differ.
    std::sort(metals.begin(), metals.end());
    EXPECT_GT(std::unique(metals.begin(), metals.end()) - metals.begin(), 10);
}
} // namespace
