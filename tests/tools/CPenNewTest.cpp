/*
 * Checks a felt pen from single cells up to a whole stroke. The fixture builds by hand the state a
 * segment needs, in order: current colour, pressures, input effects, loaded heads, paper extents,
 * segment kind and tip width. Single cells are then painted at the middle or edge of the tip and
 * their channels compared, while settings and widths are read from the pen directly. The last test
 * runs a stroke across a red block to see the head carry colour along.
 */
#include <cmath>
#include <vector>

#include "CPenNew.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
class FeltPenTest : public CStrokeTest
{
protected:
    FeltPenTest()
    {
        pen.InitializeTool();
        pen.m_pCanvas = &canvas;
    }

    // The pen ready to lay a body segment at full pressure over paper
    // extents 0..200, its head loaded with the colour.
    void Ready(CPixel colour, float pressure = 1.0f)
    {
        backbone.SetCurrentColour(colour);
        pen.m_segStart.m_Point.m_rPressure = pen.m_segEnd.m_Point.m_rPressure = pressure;
        pen.CalcInputEffectsBeforeStrokeSegment();
        pen.LoadToolHead();
        // Both ends get the same head, so a cell anywhere along the segment meets one colour.
        std::copy(std::begin(pen.m_segEnd.m_aHead), std::end(pen.m_segEnd.m_aHead), pen.m_segStart.m_aHead);
        for (auto* seg : {&pen.m_segStart, &pen.m_segEnd})
        {
            seg->m_nPaperMin = 0;
            seg->m_nPaperMax = 200;
        }
        // The width is asked for its side effect only: the pen keeps it in m_rLastPixelSize.
        pen.m_nSegmentKind = CToolBase::kSegmentBody;
        (void)pen.ToolPixelSize(Sample(0, 0, pressure));
    }

    // Takes the cell by value, so the caller's own cell stays unpainted. The point is the middle
    // of a 20 pixel wide tip, and 256 is full coverage.
    CPaintCell Laid(CPaintCell cell, long grain = 100)
    {
        EXPECT_EQ(pen.PutToSurface(cell, grain, gCRPoint(0.5f, 0.5f), 20.0f, 256), 0);
        return cell;
    }

    CPenNew pen;
};

TEST_F(FeltPenTest, SettingsListDefaultsAndLocalData)
{
    gCArray<CToolProperty*> list;
    ASSERT_EQ(pen.GetPropertyList(&list), 0);
    const uint32_t ids[] = {3000000052u, 3000000055u, 3000000056u, 3000000067u, 3000000100u};
    const int32_t kinds[] = {5, 5, 5, 2, 6};
    ASSERT_EQ(list.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list[i]->m_nSettingID, ids[i]);
        EXPECT_EQ(list[i]->m_nKind, kinds[i]);
        // The list hands its properties over to the caller, who has to delete them.
        delete list[i];
    }
    // Given 0.3, the setting reads back as 1: it is held as a flag, not as the number passed in.
    ASSERT_EQ(pen.SetToolProperty(CPenNew::kSettingSolidInk, 0.3f), 0);
    EXPECT_EQ(pen.GetToolProperty(CPenNew::kSettingSolidInk), 1.0f);
    ASSERT_EQ(pen.SetToolProperty(CPenNew::kSettingWetness, 0.8f), 0);
    ASSERT_EQ(pen.SetToolProperty(CPenNew::kSettingSoftness, 0.1f), 0);
    gCMemFile file;
    ASSERT_EQ(pen.SaveLocalToolData(file), 0);
    EXPECT_EQ(file.Length(), 12);
    CPenNew back;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(file, 12), 0);
    EXPECT_EQ(back.m_rSoftness, 0.1f);
    EXPECT_EQ(back.m_rWetness, 0.8f);
    EXPECT_EQ(back.m_fSolidInk, 1);
    // Without the flag (an older block) solid ink stays off.
    CPenNew older;
    // The flag lies past the first 8 of the 12 bytes, so this shorter load must leave it at its
    // default. The file is rewound because the load before it read to the end.
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(older.LoadLocalToolData(file, 8), 0);
    EXPECT_EQ(older.m_fSolidInk, 0);
    pen.ResetTool();
    EXPECT_EQ(pen.GetToolProperty(CPenNew::kSettingSolidInk), 0.0f);
    EXPECT_EQ(pen.GetToolProperty(CPenNew::kSettingWetness), 0.5f);
    EXPECT_EQ(pen.InputEffect(CToolBase::kInputWheel, CToolBase::kSettingSize), 1.0f);
    EXPECT_EQ(pen.InputEffect(CToolBase::kInputPressure, CPenNew::kSettingWetness), 0.0f);
}

TEST_F(FeltPenTest, WhiteInkWithoutSolidInkLeavesNoMark)
{
    Ready(CPixel(0xFFFFFFFFu));
    EXPECT_EQ(pen.m_pxLoadedColour.A(), 0u);
    EXPECT_EQ(Laid(CPaintCell()).m_pxColour.A(), 0u);
    // A light colour loads at mid lightness, less opaque.
    Ready(CPixel(0xFFFF8080u));
    // FF8080 has a lightness of (255 + 128) / 2, about 192. Brought down to mid lightness at the
    // same hue it becomes pure red, hence R 255 and G 0, and the lost lightness shows as lower
    // alpha.
    EXPECT_GT(pen.m_pxLoadedColour.A(), 0u);
    EXPECT_LT(pen.m_pxLoadedColour.A(), 255u);
    EXPECT_EQ(pen.m_pxLoadedColour.R(), 255u);
    EXPECT_EQ(pen.m_pxLoadedColour.G(), 0u);
    // Solid ink keeps white as it is and marks.
    pen.m_fSolidInk = 1;
    Ready(CPixel(0xFFFFFFFFu));
    EXPECT_EQ(pen.m_pxLoadedColour.Value(), 0xFFFFFFFFu);
    CPaintCell dark;
    dark.m_pxColour = CPixel(0xFF000000u);
    EXPECT_NE(Laid(dark).m_pxColour.Value(), 0xFF000000u);
}

// The ink 40 60 A0 meets a mark 10 FF 30. Red and blue of the mark are already darker than the ink
// and must stay exactly; only green, FF against 60, may come down.
TEST_F(FeltPenTest, ADarkerMarkKeepsItsDarkerChannels)
{
    Ready(CPixel(0xFF4060A0u));
    CPaintCell mark;
    mark.m_pxColour = CPixel(0xFF10FF30u);
    const CPaintCell out = Laid(mark);
    EXPECT_EQ(out.m_pxColour.R(), 0x10u);
    EXPECT_EQ(out.m_pxColour.B(), 0x30u);
    EXPECT_LT(out.m_pxColour.G(), 0xFFu);
}

TEST_F(FeltPenTest, SoftnessNarrowsTheTipAtLightPressure)
{
    struct SCase
    {
        float softness, pressure, expected;
    };
    const float full = (0.5f + 0.01f) * 50.0f;
    // The full width is 0.51 * 50 = 25.5. Softness 1 at no pressure stops at 2.5 instead of
    // reaching zero, and softness 0.5 at no pressure halves the width to 12.75.
    for (const SCase c : {SCase{1.0f, 0.0f, 2.5f}, SCase{1.0f, 1.0f, full}, SCase{0.0f, 0.0f, full},
                          SCase{0.0f, 0.5f, full}, SCase{0.5f, 0.0f, full * 0.5f}})
    {
        pen.m_rSoftness = c.softness;
        pen.CalcInputEffectsBeforeStrokeSegment();
        EXPECT_NEAR(pen.ToolPixelSize(Sample(0, 0, c.pressure)), c.expected, 1e-4f) << c.softness << " " << c.pressure;
    }
    EXPECT_NEAR(pen.m_rLastPixelSize, full * 0.5f, 1e-4f);
}

TEST_F(FeltPenTest, BrightColoursAreLaidWeaker)
{
    // Equal alpha and equal lightness handling: solid ink off, colours at or
    // below mid lightness, so the loaded alpha stays full.
    pen.m_rWetness = 0.0f;
    Ready(CPixel(0xFF202020u));
    const uint32_t dark = Laid(CPaintCell()).m_pxColour.A();
    Ready(CPixel(0xFF80FF00u)); // bytes sum to 383: full strength
    const uint32_t bright = Laid(CPaintCell()).m_pxColour.A();
    EXPECT_EQ(bright, dark);
    pen.m_fSolidInk = 1; // a white's strength with solid ink is not reduced
    Ready(CPixel(0xFFFFFF00u));
    pen.m_fSolidInk = 0;
    pen.m_pxLoadedColour = CPixel(0xFFFFFF00u);
    // The heads are overwritten with the same opaque yellow as the loaded colour, so a lower laid
    // alpha can come only from the brightness of the ink.
    for (auto* seg : {&pen.m_segStart, &pen.m_segEnd})
        for (auto& cell : seg->m_aHead)
            cell.m_pxColour = CPixel(0xFFFFFF00u); // sum 510: weaker
    EXPECT_LT(Laid(CPaintCell()).m_pxColour.A(), dark);
}

TEST_F(FeltPenTest, LightPressureNeverFlattensFirmPressureAlwaysDoes)
{
    CPaintCell body;
    body.m_pxColour = CPixel(0xFF808080u);
    body.m_nHeight = 1000;
    struct SCase
    {
        float pressure;
        bool flattens;
    };
    // E = min(1, 1.2·√P): P 0.1 gives 0.38, P 0.2 gives 0.54.
    for (const SCase c : {SCase{0.0f, false}, SCase{0.1f, false}, SCase{0.2f, true}, SCase{1.0f, true}})
    {
        Ready(CPixel(0xFF204080u), c.pressure);
        // The second value is the rim of the tip, where no ink is laid. Firm pressure must flatten
        // there too, so flattening follows the pressure and not the amount of ink.
        for (float x : {0.5f, 0.0f})
        {
            CPaintCell cell = body;
            // At the very edge of the tip the amount is 0.
            EXPECT_EQ(pen.PutToSurface(cell, 100, gCRPoint(0.5f, x), 20.0f, 256), 0);
            EXPECT_EQ(cell.m_nHeight < 1000, c.flattens) << c.pressure << " at " << x;
        }
    }
}

TEST_F(FeltPenTest, AStrokePaintsAndPicksUpColour)
{
    CPaintCell red;
    red.m_pxColour = CPixel(0xFFE02020u);
    // The block is 40 by 40, which gives the 1600 painted cells that the count below allows for
    // before the stroke adds its own.
    gCRect block(100, 80, 140, 120);
    CPaintCellNav(map, &block).Fill(red);
    backbone.SetCurrentColour(CPixel(0xFF2040C0u));
    ASSERT_EQ(Stroke(pen, Line(20, 100, 280, 100, 40)), 0);
    EXPECT_GT(PaintedCells(), 1600 + 1000);
    // Past the red block the head carries some of the red.
    CPaintCellNav nav(map, nullptr);
    // Column 150 lies past the block's right edge at 140, column 60 before its left edge at 100,
    // so only the first can show red picked up on the way.
    const CPaintCell* after = nav.GetRandomCell(150, 100);
    const CPaintCell* before = nav.GetRandomCell(60, 100);
    ASSERT_TRUE(after && before);
    EXPECT_GT(after->m_pxColour.R(), before->m_pxColour.R());
}
} // namespace
