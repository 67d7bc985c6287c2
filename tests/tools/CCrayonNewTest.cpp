/*
 * Checks the crayon's settings, its saved data and what it lays into single cells in its blended
 * and speckled styles. Most tests call Ready, which sets the pressure, loads the head with colour
 * and fixes the paper extents, and then push one cell through PutToSurface with Laid. Ready has to
 * come first, since the deposit depends on the head and the extents it leaves in both segment
 * ends. The last test runs whole strokes instead, because colour pickup shows only in the head
 * after moving over paint.
 */
#include <cmath>
#include <vector>

#include "CCrayonNew.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
class CrayonTest : public CStrokeTest
{
protected:
    CrayonTest()
    {
        crayon.InitializeTool();
        crayon.m_pCanvas = &canvas;
    }

    // A body segment at the pressure over paper extents lo .. hi, the head
    // loaded with the colour.
    void Ready(float pressure, float softness, int32_t lo = 0, int32_t hi = 200, int32_t kind = CToolBase::kSegmentBody)
    {
        backbone.SetCurrentColour(CPixel(0xFF2050A0u));
        crayon.m_rSoftness = softness;
        crayon.m_segStart.m_Point.m_rPressure = crayon.m_segEnd.m_Point.m_rPressure = pressure;
        crayon.CalcInputEffectsBeforeStrokeSegment();
        // The head is emptied before loading, so that colour from an earlier Ready cannot mix into
        // this one when a test calls it in a loop.
        for (auto& cell : crayon.m_segEnd.m_aHead)
            cell = CToolBase::CHeadCell{};
        crayon.LoadToolHead();
        // The loaded head is copied to the start as well, so both ends of the segment carry the
        // same paint and the position along it does not change the colour.
        std::copy(std::begin(crayon.m_segEnd.m_aHead), std::end(crayon.m_segEnd.m_aHead), crayon.m_segStart.m_aHead);
        for (auto* seg : {&crayon.m_segStart, &crayon.m_segEnd})
        {
            seg->m_nPaperMin = lo;
            seg->m_nPaperMax = hi;
        }
        crayon.m_nSegmentKind = kind;
    }

    // Works on its own copy of the cell, so each call is a single pass over the same starting
    // paint.
    CPaintCell Laid(CPaintCell cell, long grain, float x = 0.5f, float y = 0.5f)
    {
        EXPECT_EQ(crayon.PutToSurface(cell, grain, gCRPoint(x, y), 30.0f, 256), 0);
        return cell;
    }

    CCrayonNew crayon;
};

TEST_F(CrayonTest, SettingsListDefaultsAndLocalData)
{
    gCArray<CToolProperty*> list;
    ASSERT_EQ(crayon.GetPropertyList(&list), 0);
    const uint32_t ids[] = {4903u, 3000000052u, 3000000055u, 3000000100u};
    const int32_t kinds[] = {12, 5, 5, 6};
    ASSERT_EQ(list.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(list[i]->m_nSettingID, ids[i]);
        EXPECT_EQ(list[i]->m_nKind, kinds[i]);
    }
    EXPECT_EQ(list[0]->m_nExtra1, 2);
    EXPECT_EQ(list[0]->m_nExtra2, 150130);
    for (int i = 0; i < 4; ++i)
        delete list[i];
    EXPECT_EQ(crayon.Type(), 4902);
    EXPECT_EQ(crayon.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingSize), 0.0f);
    EXPECT_EQ(crayon.InputEffect(CToolBase::kInputWheel, CToolBase::kSettingSize), 1.0f);
    EXPECT_EQ(crayon.InputEffect(CToolBase::kInputWheel, CCrayonNew::kSettingSoftness), 0.0f);
    ASSERT_EQ(crayon.SetToolProperty(CCrayonNew::kSettingStyle, 0.4f), 0);
    // Anything but zero selects the speckled style: 0.4 reads back as 1, where rounding would have
    // given 0.
    EXPECT_EQ(crayon.GetToolProperty(CCrayonNew::kSettingStyle), 1.0f);
    EXPECT_EQ(crayon.NeedsMixFromSurface(), 0);
    ASSERT_EQ(crayon.SetToolProperty(CCrayonNew::kSettingSoftness, 0.3f), 0);
    ASSERT_EQ(crayon.SetToolProperty(CToolBase::kSettingWeight, 0.6f), 0);
    ASSERT_EQ(crayon.SetToolProperty(CToolBase::kSettingSize, 0.4f), 0);
    // The settings pane reads back every setting the list offers.
    EXPECT_EQ(crayon.GetToolProperty(CCrayonNew::kSettingSoftness), 0.3f);
    EXPECT_EQ(crayon.GetToolProperty(CToolBase::kSettingWeight), 0.6f);
    EXPECT_EQ(crayon.GetToolProperty(CToolBase::kSettingSize), 0.4f);
    EXPECT_FLOAT_EQ(crayon.ToolPixelSize(Sample(0, 0, 1.0f)), 2.5f + 72.5f * 0.4f);
    // Without pressure the variable part shrinks to 0.8 of itself: 2.5 + 23.2 = 25.7 pixels,
    // against 31.5 at full pressure.
    EXPECT_FLOAT_EQ(crayon.ToolPixelSize(Sample(0, 0, 0.0f)), 2.5f + 72.5f * 0.4f * 0.8f);
    EXPECT_FLOAT_EQ(crayon.ToolAdvance(16.0f), 3.6f);
    gCMemFile file;
    ASSERT_EQ(crayon.SaveLocalToolData(file), 0);
    // Eight bytes hold the softness and then the style, four bytes each. The order matters,
    // because a four-byte block must still load as softness alone.
    EXPECT_EQ(file.Length(), 8);
    CCrayonNew back;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(file, 8), 0);
    EXPECT_EQ(back.m_rSoftness, 0.3f);
    EXPECT_EQ(back.m_fSpeckled, 1);
    // A block without the style (an older one) keeps the blended style.
    CCrayonNew older;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(older.LoadLocalToolData(file, 4), 0);
    EXPECT_EQ(older.m_fSpeckled, 0);
    crayon.ResetTool();
    EXPECT_EQ(crayon.GetToolProperty(CCrayonNew::kSettingStyle), 0.0f);
    // Pixel sizes start at 2.5, so -1 matches none of them.
    EXPECT_EQ(crayon.m_rLastProfileSize, -1.0f);
    // The reset returned the crayon to the blended style, which mixes from the surface; the
    // speckled style set earlier answered 0.
    EXPECT_EQ(crayon.NeedsMixFromSurface(), 1);
}

// On flat paper the grain term is -0.05 and the mark is as full as the
// pressure allows: at full pressure the cap, 230 + 25·softness, whatever
// the grain.
TEST_F(CrayonTest, FlatPaperLaysAsFullAsTheCapAllows)
{
    for (int32_t speckled : {0, 1})
        for (float softness : {0.0f, 0.5f, 1.0f})
        {
            crayon.m_fSpeckled = speckled;
            Ready(1.0f, softness, 120, 120);
            // The expected alphas are 230, 243 and 255 for softness 0, 0.5 and 1; the middle one
            // is 242.5 rounded up. Style and grain must make no difference.
            for (long grain : {0L, 120L, 255L})
                EXPECT_EQ(Laid(CPaintCell(), grain).m_pxColour.A(), uint32_t(std::lround(230.0f + 25.0f * softness)))
                    << speckled << " " << softness << " " << grain;
        }
    // With relief, a light touch catches only the grain's tops.
    Ready(0.4f, 0.5f, 0, 200);
    EXPECT_EQ(Laid(CPaintCell(), 0).m_pxColour.A(), 0u);
    EXPECT_GT(Laid(CPaintCell(), 200).m_pxColour.A(), 0u);
}

// Runs both styles through a grid of softness, pressure, segment kind, position and grain, because
// these limits must hold for every combination and not just for typical strokes.
TEST_F(CrayonTest, OnePassNeverPassesTheCapNorWetsNorRaises)
{
    CPaintCell wet;
    wet.m_pxColour = CPixel(0x80FFFFFFu);
    wet.m_nHeight = 3000;
    wet.m_nShine = 201;
    for (int32_t speckled : {0, 1})
        for (float softness : {0.0f, 0.5f, 1.0f})
            for (float pressure : {0.0f, 0.3f, 1.0f})
                for (int32_t kind = -1; kind <= 4; ++kind)
                {
                    crayon.m_fSpeckled = speckled;
                    Ready(pressure, softness, 10, 200, kind);
                    const uint32_t cap = uint32_t(std::lround(230.0f + 25.0f * softness));
                    for (float x = 0.0f; x <= 1.0f; x += 0.25f)
                        for (long grain : {0L, 100L, 200L})
                        {
                            // The cap is tested on a clear cell, so the alpha found is what one
                            // pass added.
                            EXPECT_LE(Laid(CPaintCell(), grain, x).m_pxColour.A(), cap);
                            const CPaintCell out = Laid(wet, grain, x);
                            EXPECT_LE(out.m_nHeight, wet.m_nHeight);
                            // The shine starts odd, at 201. The low bit may stay set only if the
                            // colour is unchanged; any cell that took crayon must have it cleared.
                            EXPECT_EQ(out.m_nShine & 1, out.m_pxColour.Value() == wet.m_pxColour.Value() ? 1 : 0);
                        }
                }
}

// No pressure on a fully soft crayon leaves no deposit: nothing is laid
// (not a division by zero).
TEST_F(CrayonTest, NoDepositLaysNothing)
{
    Ready(0.0f, 1.0f);
    EXPECT_EQ(Laid(CPaintCell(), 100).m_pxColour.Value(), 0u);
}

TEST_F(CrayonTest, TheProfilesZeroEdgesRefreshOnlySlightly)
{
    Ready(1.0f, 0.5f);
    EXPECT_EQ(crayon.m_aHeadPairs[0][0], 0.0f);
    CPaintCell surface;
    surface.m_pxColour = CPixel(0xFFFF0000u);
    struct SCase
    {
        long index;
        int32_t gloss;
    };
    // d = 3 at the edge: weight 4 moves the gloss (230·4 + 127) >> 8 = 4;
    // d = nint(255·0.9025) = 230 in the middle: (230·231 + 127) >> 8.
    for (const SCase c : {SCase{0, 4}, SCase{60, (230 * 231 + 127) >> 8}})
    {
        CToolBase::CHeadCell head{};
        crayon.MixCellFromSurface(&surface, &head, c.index);
        EXPECT_EQ(head.m_nGloss, c.gloss) << c.index;
        EXPECT_GT(head.m_pxColour.A(), 0u);
    }
    CToolBase::CHeadCell untouched{};
    // A null surface cell is accepted and leaves the head cell as it was.
    crayon.MixCellFromSurface(nullptr, &untouched, 60);
    EXPECT_EQ(untouched.m_pxColour.Value(), 0u);
    EXPECT_EQ(untouched.m_nGloss, 0);
}

TEST_F(CrayonTest, OnlyTheBlendedStylePicksUpColour)
{
    CPaintCell red;
    red.m_pxColour = CPixel(0xFFE02020u);
    gCRect block(100, 80, 140, 120);
    // Draws one stroke with a fresh crayon on a zeroed map and returns the colours left in its
    // head. The line runs from x 20 to 150 at y 100, so it crosses the red block at 100 to 140 and
    // ends just beyond it. Any difference between two runs of one style can then come only from
    // the red.
    auto headAfter = [&](int32_t speckled, bool overRed)
    {
        map->Zero();
        if (overRed)
            CPaintCellNav(map, &block).Fill(red);
        CCrayonNew t;
        t.InitializeTool();
        t.m_fSpeckled = speckled;
        EXPECT_EQ(Stroke(t, Line(20, 100, 150, 100, 20)), 0);
        std::vector<uint32_t> colours;
        for (const auto& cell : t.m_segEnd.m_aHead)
            colours.push_back(cell.m_pxColour.Value());
        return colours;
    };
    // The speckled style must end with the same head whether or not it crossed red, while the
    // blended style must not.
    EXPECT_TRUE(headAfter(1, true) == headAfter(1, false));
    EXPECT_FALSE(headAfter(0, true) == headAfter(0, false));
    EXPECT_GT(PaintedCells(), 1000);
}
} // namespace
