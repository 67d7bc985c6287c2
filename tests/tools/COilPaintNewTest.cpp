/*
 * Tests an oil brush whose head is a row of cells, each with its own colour, height, load, gloss
 * and metallicity. Paint passes both ways: MixCellFromSurface and MixCellsFromSurface change the
 * head from the canvas, and PutToSurface lays the head's paint on a cell. Some tests call these
 * steps directly on a head filled by hand, others run whole strokes and look at the map and the
 * head afterwards. The rest check the settings and their saved form, the noise, and the size of
 * the brush. Derived values are worked out by the setup calls, which have to follow a change of
 * settings.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "COilPaintNew.h"
#include "LatticeNoise.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
class OilBrushTest : public CStrokeTest
{
protected:
    OilBrushTest()
    {
        oil.InitializeTool();
        oil.m_pCanvas = &canvas;
    }

    // The load is in the upper 16 bits of the word and the height in the lower 16, so 20000u << 16
    // is a load of 20000 with no height, and a plain 400 is height alone.
    static uint32_t LoadOf(const CToolBase::CHeadCell& cell) { return cell.m_nHeightLoad >> 16; }

    COilPaintNew oil;
};

TEST_F(OilBrushTest, SettingsListDefaultsAndValues)
{
    gCArray<CToolProperty*> list;
    ASSERT_EQ(oil.GetPropertyList(&list), 0);
    const uint32_t ids[] = {3000000052u, 3000000053u, 3000000054u, 3000000064u, 3000000063u,
                            3000000072u, 3000000073u, 150158u,     3000000074u, 3000000100u};
    const int32_t kinds[] = {5, 5, 5, 2, 2, 5, 5, 5, 2, 6};
    ASSERT_EQ(list.GetSize(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(list[i]->m_nSettingID, ids[i]) << i;
        EXPECT_EQ(list[i]->m_nKind, kinds[i]) << i;
        delete list[i];
    }
    struct SCase
    {
        uint32_t id;
        float set, got, reset;
    };
    // Sliders keep the value they are given, while a switch turns anything but zero into 1, as 0.4
    // shows for the first of them. An unknown id such as 123 is accepted without an error and
    // reads as 0.
    for (const SCase c : {SCase{3000000053u, 0.8f, 0.8f, 0.25f}, SCase{3000000054u, 0.1f, 0.1f, 0.5f},
                          SCase{3000000064u, 0.4f, 1.0f, 0.0f}, SCase{3000000063u, 0.0f, 0.0f, 1.0f},
                          SCase{3000000072u, 0.3f, 0.3f, 1.0f}, SCase{3000000073u, 0.2f, 0.2f, 0.0f},
                          SCase{150158u, 0.9f, 0.9f, 0.5f}, SCase{3000000074u, 1.0f, 1.0f, 0.0f},
                          SCase{3000000052u, 0.7f, 0.7f, 0.5f}, SCase{123u, 1.0f, 0.0f, 0.0f}})
    {
        ASSERT_EQ(oil.SetToolProperty(c.id, c.set), 0);
        EXPECT_EQ(oil.GetToolProperty(c.id), c.got) << c.id;
    }
    // The loop above moved each of these settings away from its default, so the reset has
    // something to restore.
    oil.ResetTool();
    for (uint32_t id : {3000000053u, 3000000054u, 3000000064u, 3000000063u, 3000000072u, 3000000073u, 150158u,
                        3000000074u, 3000000052u})
        EXPECT_EQ(oil.GetToolProperty(id), (id == 3000000053u   ? 0.25f
                                            : id == 3000000054u ? 0.5f
                                            : id == 3000000063u || id == 3000000072u ? 1.0f
                                            : id == 150158u || id == 3000000052u     ? 0.5f
                                                                                     : 0.0f))
            << id;
    EXPECT_EQ(oil.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingSize), 1.0f);
    EXPECT_EQ(oil.InputEffect(CToolBase::kInputWheel, COilPaintNew::kSettingThinning), 1.0f);
    EXPECT_EQ(oil.InputEffect(CToolBase::kInputRotation, CToolBase::kSettingToolAngle), 1.0f);
    EXPECT_EQ(oil.AutoCleanable(), 1);
}

TEST_F(OilBrushTest, LocalDataRoundTripsAndOlderShorterBlocksLoad)
{
    // The five reals all differ, so two of them written or read in the wrong order would be
    // noticed.
    oil.m_rThinning = 0.7f;
    oil.m_rPaintLoad = 0.2f;
    oil.m_fSquareEnds = 1;
    oil.m_fDryPaint = 1;
    oil.m_rHeadAspect = 0.4f;
    oil.m_rToolAngle = 0.3f;
    oil.m_rBristleTexture = 0.9f;
    gCMemFile file;
    ASSERT_EQ(oil.SaveLocalToolData(file), 0);
    // Seven values of four bytes each. The switches take as much room as the reals.
    EXPECT_EQ(file.Length(), 28);
    COilPaintNew back;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(file, 28), 0);
    EXPECT_EQ(back.m_rThinning, 0.7f);
    EXPECT_EQ(back.m_rPaintLoad, 0.2f);
    EXPECT_EQ(back.m_fSquareEnds, 1);
    EXPECT_EQ(back.m_fDryPaint, 1);
    EXPECT_EQ(back.m_rHeadAspect, 0.4f);
    EXPECT_EQ(back.m_rToolAngle, 0.3f);
    EXPECT_EQ(back.m_rBristleTexture, 0.9f);
    // An older block of two values leaves the rest as they were; values are
    // held to 0..1.
    COilPaintNew older;
    gCMemFile shortFile;
    ASSERT_EQ(shortFile.WriteReal(3.0f), 0);
    ASSERT_EQ(shortFile.WriteReal(-1.0f), 0);
    ASSERT_EQ(shortFile.SetFilePos(0), 0);
    // Eight bytes cover the first two values only, thinning and then paint load. They are held to
    // 1 and 0, and the bristle texture stays at the 0.5 the constructor gave it.
    ASSERT_EQ(older.LoadLocalToolData(shortFile, 8), 0);
    EXPECT_EQ(older.m_rThinning, 1.0f);
    EXPECT_EQ(older.m_rPaintLoad, 0.0f);
    EXPECT_EQ(older.m_rBristleTexture, 0.5f);
}

TEST_F(OilBrushTest, LatticeNoiseMatchesAnIndependentReference)
{
    // Values from a separate big-integer implementation of the hash.
    struct SCase
    {
        int32_t u, w;
        uint32_t seed, expected;
    };
    // The cases take in negative coordinates and both ends of the 32-bit range, where a sum or a
    // shift of the wrong width would give another value.
    for (const SCase c : {SCase{0, 0, 0, 17236}, SCase{0x18000, 0x2C000, 7, 30284},
                          SCase{-0x34567, 0x123456, 123456789, 56053},
                          SCase{0x7FFFFFFF, int32_t(0x80000000u), 0xFFFFFFFFu, 12219}})
        EXPECT_EQ(LatticeNoise(c.u, c.w, c.seed), c.expected) << c.u << " " << c.w;
    // The tool's noise is the lattice noise seeded with the first word of its generator: the seed
    // is 7 here, so the result matches the second case above. The 99 plays no part in it.
    oil.m_Random.SetWords(7, 99);
    EXPECT_EQ(oil.Noise(0x18000, 0x2C000), 30284u);
}

// The head takes paint up all at once, in wide lanes where the processor
// has them: over blank canvas in long and short runs, over paint, and off
// the canvas, for heads with and without paint and load, every thinning,
// load and bristle texture (and a few values out of range), both ways
// round, each head cell must come out as the general exchange of that cell
// alone leaves it.
TEST_F(OilBrushTest, PickUpOfTheWholeHeadIsEachCellsOwn)
{
    // The fixed seed gives the same rounds on every run, so the round and cell in a failure
    // message can be found again.
    std::mt19937 random(2024);
    auto unit = [&] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); };
    // Remembers whether wide lanes are in use here. The setting is shared by all tools, so it is
    // put back after the last round.
    const bool wide = CToolBase::m_fWideLanes;
    long compared = 0, changed = 0;
    for (int round = 0; round < 400; ++round)
    {
        COilPaintNew t;
        t.InitializeTool();
        const float thinnings[] = {0.0f, 0.2f, 0.5f, 0.6f, 1.0f};
        const float loads[] = {0.0f, 0.3f, 0.5f, 1.0f};
        // The thinning for the segment is set directly, without the input effects that would
        // otherwise work it out from the tool's setting.
        t.m_rSegThinning = round % 7 == 0 ? unit() : thinnings[random() % 5];
        t.m_rPaintLoad = loads[random() % 4];
        t.m_rBristleTexture = round % 3 == 0 ? 0.5f : unit();
        t.m_fDryPaint = random() % 5 == 0;
        t.m_fReversed = int32_t(random() % 2);
        t.m_nSmoothNoiseX = uint32_t(random());
        t.m_segEnd.m_Point.m_rPressure = round % 9 == 0 ? float(random() % 2) : unit();
        // Now and then a value no stroke gives, as a script may set: a
        // pressure below nothing, a bristle texture past any number.
        if (round % 13 == 5)
            t.m_segEnd.m_Point.m_rPressure = -0.5f;
        if (round % 13 == 6)
            t.m_rBristleTexture = std::numeric_limits<float>::infinity();
        // The derived values depend on the thinning, load and texture chosen above, so the setup
        // comes after them. The noise step is set after the setup, so that this value is the one
        // used in every exchange of the round.
        t.SetupDerivedTool();
        t.m_rNoiseStep = 10650.0f * (1.0f + unit()) + 21300.0f * unit();
        const int kind = round % 4;
        for (CToolBase::CHeadCell& cell : t.m_segEnd.m_aHead)
        {
            // Heads come in turn with no paint, with opaque paint, and twice with a mixture in
            // which about a third of the cells are empty.
            const uint32_t alpha = kind == 0 ? 0u : kind == 1 ? 255u : random() % 3 ? uint32_t(random() % 256) : 0u;
            cell.m_pxColour = CPixel(alpha << 24 | (uint32_t(random()) & 0xFFFFFFu));
            // About a quarter of the cells get no load. The load goes in the upper half of the
            // word and a random height in the lower half.
            cell.m_nHeightLoad = (random() % 4 ? uint32_t(random() % 60000) : 0u) << 16 | (uint32_t(random()) & 0xFFFFu);
            cell.m_nGloss = int32_t(random() % 256);
            cell.m_nMetallicity = random() % 2 ? 0 : int32_t(random() % 256);
        }
        // Blank canvas mostly, broken here and there by paint or the
        // canvas's edge, so that runs of eight blank cells start anywhere.
        CPaintCell surfaces[CToolBase::kHeadCells];
        bool onCanvas[CToolBase::kHeadCells];
        // Every fifth round has no break at all and so gives the longest blank runs. The others
        // have up to eleven, and about a third of those put a cell off the canvas instead of
        // painting it.
        const int breaks = round % 5 == 0 ? 0 : int(random() % 12);
        for (int32_t i = 0; i < CToolBase::kHeadCells; ++i)
        {
            surfaces[i] = CPaintCell();
            onCanvas[i] = true;
        }
        for (int b = 0; b < breaks; ++b)
        {
            const int32_t i = int32_t(random() % CToolBase::kHeadCells);
            if (random() % 3 == 0)
            {
                onCanvas[i] = false;
                continue;
            }
            surfaces[i].m_pxColour = CPixel(uint32_t(random()));
            surfaces[i].m_nHeight = uint16_t(random() % 9000);
            surfaces[i].m_nShine = uint8_t(random());
            surfaces[i].m_nMetal = uint8_t(random());
        }
        CToolBase::CHeadCell start[CToolBase::kHeadCells], alone[CToolBase::kHeadCells];
        // The exchange changes the head in place, so the starting head is kept and copied back
        // before each way of doing it.
        std::copy(std::begin(t.m_segEnd.m_aHead), std::end(t.m_segEnd.m_aHead), start);
        // Surface cells keep their order, and a reversed head is read from its far end: surface
        // cell 0 then meets head cell kHeadCells - 1. The index passed last stays that of the
        // surface. A null pointer stands for a place off the canvas.
        for (int32_t i = 0; i < CToolBase::kHeadCells; ++i)
            t.MixCellFromSurface(onCanvas[i] ? &surfaces[i] : nullptr,
                                 &t.m_segEnd.m_aHead[t.m_fReversed ? CToolBase::kHeadCells - 1 - i : i], i);
        std::copy(std::begin(t.m_segEnd.m_aHead), std::end(t.m_segEnd.m_aHead), alone);
        for (bool lanes : {false, true})
        {
            // Lanes are switched on only if they were in use to begin with. On a processor without
            // them both passes take the plain path.
            CToolBase::m_fWideLanes = wide && lanes;
            std::copy(std::begin(start), std::end(start), t.m_segEnd.m_aHead);
            t.MixCellsFromSurface(surfaces, onCanvas);
            for (int32_t i = 0; i < CToolBase::kHeadCells; ++i)
            {
                const CToolBase::CHeadCell& got = t.m_segEnd.m_aHead[i];
                // The cells are compared byte for byte, so a difference of one unit in any field
                // counts as a failure.
                ASSERT_EQ(std::memcmp(&alone[i], &got, sizeof got), 0)
                    << "round " << round << ", cell " << i << ", lanes " << lanes;
                changed += std::memcmp(&got, &start[i], sizeof got) != 0;
                ++compared;
            }
        }
    }
    CToolBase::m_fWideLanes = wide;
    EXPECT_EQ(compared, 400 * 2 * CToolBase::kHeadCells);
    // The exchanges change the heads: comparing untouched heads proves nothing.
    EXPECT_GT(changed, compared / 2);
}

TEST_F(OilBrushTest, FullLoadNeverLosesLoadAndAHalfLoadDoes)
{
    // Each load gets a new tool and a cleared map, so the second stroke does not pick up paint
    // left by the first.
    for (float load : {1.0f, 0.5f})
    {
        COilPaintNew t;
        t.InitializeTool();
        ASSERT_EQ(t.SetToolProperty(COilPaintNew::kSettingPaintLoad, load), 0);
        map->Zero();
        ASSERT_EQ(Stroke(t, Line(20, 100, 280, 110, 40)), 0);
        // The full load goes with the square of the setting: 55000 at 1 and 13750 at 0.5.
        const uint32_t full = uint32_t(std::lround(55000.0f * load * load));
        uint32_t lowest = full;
        // The cell that has lost the most decides. At full load not one cell may fall below the
        // start, at half load at least one must.
        for (const auto& cell : t.m_segEnd.m_aHead)
            lowest = std::min(lowest, LoadOf(cell));
        if (load == 1.0f)
            EXPECT_EQ(lowest, full);
        else
            EXPECT_LT(lowest, full);
        EXPECT_GT(PaintedCells(), 1000);
    }
}

TEST_F(OilBrushTest, NoLoadWithAutoCleanStartsEmptyAndSmearsWetPaint)
{
    ASSERT_EQ(oil.SetToolProperty(COilPaintNew::kSettingPaintLoad, 0.0f), 0);
    // Nothing on the canvas: nothing laid.
    ASSERT_EQ(Stroke(oil, Line(20, 100, 280, 100, 30)), 0);
    EXPECT_EQ(PaintedCells(), 0);
    CTabletPoint press = Sample(20, 100);
    // A press alone shows the head as it starts a stroke, before any move could bring paint into
    // it.
    ASSERT_EQ(oil.ToolDown(&canvas, &navs, press), 0);
    for (const auto& cell : oil.m_segEnd.m_aHead)
        EXPECT_EQ(cell.m_pxColour.A(), 0u);
    CTabletPoint up = Sample(20, 100);
    // The stroke has to be ended before the next one starts on the same tool.
    ASSERT_EQ(oil.ToolUp(&canvas, &navs, up), 0);
    // Wet red paint at the left is dragged to the right.
    map->Zero();
    CPaintCell wet;
    wet.m_pxColour = CPixel(0xFFC02020u);
    wet.m_nHeight = 3000;
    // The odd shine marks the paint as wet, with a gloss of 250.
    wet.m_nShine = 251;
    gCRect block(10, 80, 60, 120);
    CPaintCellNav(map, &block).Fill(wet);
    const long before = PaintedCells();
    // The stroke starts inside the red block, which ends at x = 60, and goes on to x = 200. With
    // no load of its own, the brush can only paint beyond the block with what it picked up there.
    ASSERT_EQ(Stroke(oil, Line(30, 100, 200, 100, 30)), 0);
    EXPECT_GT(PaintedCells(), before + 100);
}

TEST_F(OilBrushTest, DryPaintLeavesNoWetCellAndIgnoresWetPaintUnderTheHead)
{
    ASSERT_EQ(oil.SetToolProperty(COilPaintNew::kSettingDryPaint, 1.0f), 0);
    ASSERT_EQ(Stroke(oil, Line(20, 100, 280, 120, 40)), 0);
    long painted = 0;
    CPaintCellNav nav(map, nullptr);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (const CPaintCell* c = nav.GetRandomCell(x, y))
            {
                painted += c->m_pxColour.A() != 0;
                EXPECT_FALSE(c->IsWet()) << x << "," << y;
            }
    EXPECT_GT(painted, 1000);
    // The same exchange with wet red paint under the head: with dry paint
    // on, the head's colour and load stay as they were.
    CPaintCell wet;
    wet.m_pxColour = CPixel(0xFFC02020u);
    wet.m_nHeight = 5000;
    wet.m_nShine = 251;
    // The second turn, with dry paint off, is the control: the same head and surface must then
    // change the colour, so the first result is due to the setting and not to an exchange that
    // does nothing.
    for (int32_t dry : {1, 0})
    {
        oil.m_fDryPaint = dry;
        oil.m_rSegThinning = 0.25f;
        oil.m_segEnd.m_Point.m_rPressure = 1.0f;
        CToolBase::CHeadCell head{CPixel(0xFF2040C0u), 20000u << 16, 250, 0};
        oil.MixCellFromSurface(&wet, &head, 60);
        if (dry)
            EXPECT_EQ(head.m_pxColour.Value(), 0xFF2040C0u);
        else
            EXPECT_NE(head.m_pxColour.Value(), 0xFF2040C0u);
    }
}

TEST_F(OilBrushTest, ShortStrokesTaperUnlessTheEndsAreSquare)
{
    struct SCase
    {
        int32_t square;
        float length, expected;
    };
    // This comes to 48.96, the size with neither taper nor narrowing.
    const float full = 1.6f + 118.4f * 0.8f * 0.5f;
    // The taper is the logarithm of 1.09 + 0.4 times the length, divided by the logarithm of 20.
    // At length 10 that is about 0.54, for a size near 26.6. At 50 it passes 1 and is held to the
    // full size. At 0 it would give about 1.4, and the lower limit of 1.5 applies.
    for (const SCase c : {SCase{0, 0.0f, 1.5f}, SCase{0, 10.0f, full * std::log(1.09f + 4.0f) / 2.995732273553991f},
                          SCase{0, 50.0f, full}, SCase{1, 0.0f, full}})
    {
        oil.m_fSquareEnds = c.square;
        oil.m_rStrokeLength = c.length;
        EXPECT_NEAR(oil.ToolPixelSize(Sample(0, 0)), c.expected, 1e-3f) << c.square << " " << c.length;
    }
    // No load: no taper.
    oil.m_fSquareEnds = 0;
    oil.m_rStrokeLength = 0.0f;
    oil.m_rPaintLoad = 0.0f;
    EXPECT_NEAR(oil.ToolPixelSize(Sample(0, 0)), full, 1e-3f);
}

TEST_F(OilBrushTest, NarrowHeadNarrowsAlongTheToolAngle)
{
    // Square ends switch the taper off, so with a stroke length of zero the size still shows the
    // narrowing alone.
    oil.m_fSquareEnds = 1;
    oil.m_nSegmentIndex = 0;
    const float full = 1.6f + 118.4f * 0.8f * 0.5f;
    struct SCase
    {
        float aspect;
        gCRPoint tangent;
        float expected;
    };
    // Across its narrow side the head keeps 0.1 + 0.9 times the aspect of its size: a tenth at 0,
    // 0.55 at 0.5 and all of it at 1. A stroke heading the other way, along x, gets the full size
    // even at aspect 0.
    for (const SCase c : {SCase{0.0f, gCRPoint(0, 1), 0.1f * full}, SCase{0.0f, gCRPoint(1, 0), full},
                          SCase{0.5f, gCRPoint(0, 1), 0.55f * full}, SCase{1.0f, gCRPoint(0, 1), full}})
    {
        oil.m_rHeadAspect = c.aspect;
        oil.m_segEnd.m_ptTangent = c.tangent;
        EXPECT_NEAR(oil.ToolPixelSize(Sample(0, 0)), c.expected, 1e-3f) << c.aspect << " " << c.tangent.x;
    }
}

TEST_F(OilBrushTest, ThinningLowersTheLoadedAlphaAndFlattensTheProfiles)
{
    // The colour is set before the head is loaded, because LoadToolHead fills the cells from the
    // current colour.
    backbone.SetCurrentColour(CPixel(0xFF204080u));
    oil.m_rThinning = 1.0f;
    oil.CalcInputEffectsBeforeStrokeSegment();
    oil.m_fNeedsSetup = 1;
    oil.LoadToolHead();
    // 5 % of 255, as the alpha scaling rounds it.
    EXPECT_EQ(oil.m_segEnd.m_aHead[60].m_pxColour.A(), 13u);
    EXPECT_EQ(oil.m_segEnd.m_aHead[60].m_pxColour.Colour(), 0x204080u);
    EXPECT_EQ(oil.m_segEnd.m_aHead[60].m_nGloss, 250);
    // The default load of 0.5 gives 55000 · 0.25 = 13750. Thinning lowers the alpha but leaves the
    // load alone.
    EXPECT_EQ(LoadOf(oil.m_segEnd.m_aHead[60]), 13750u);
    // The pick-up profile's middle is pulled from 0.05 toward 0.6.
    EXPECT_GT(oil.m_aHeadPairs[60][1], 0.5f);
    oil.m_rThinning = 0.25f;
    // The profile is worked out again from the new thinning here. Without this call the checks
    // below would still see the flattened one.
    oil.CalcInputEffectsBeforeStrokeSegment();
    EXPECT_LT(oil.m_aHeadPairs[60][1], 0.1f);
    EXPECT_NEAR(oil.m_aHeadPairs[0][1], 1.0f, 0.1f);
    oil.LoadToolHead();
    // At a thinning of 0.25 the paint is loaded at its full alpha again.
    EXPECT_EQ(oil.m_segEnd.m_aHead[60].m_pxColour.A(), 255u);
}

TEST_F(OilBrushTest, ThinPaintShowsTheGrain)
{
    oil.m_nSegmentKind = CToolBase::kSegmentBody;
    oil.m_rSegThinning = 0.25f;
    // Both ends of the segment get the same head and the same grain range, so a cell between them
    // has only one kind of paint to take.
    for (auto* seg : {&oil.m_segStart, &oil.m_segEnd})
    {
        seg->m_nPaperMin = 0;
        seg->m_nPaperMax = 200;
        for (auto& cell : seg->m_aHead)
            cell = CToolBase::CHeadCell{CPixel(0xFF2040C0u), 0, 250, 0};
    }
    // Starting from zero means that even the lowest grain must take some colour.
    uint32_t last = 0;
    for (long grain : {10, 60, 120, 190})
    {
        // Each grain gets a blank cell of its own, so the alphas show single passes and do not add
        // up.
        CPaintCell cell;
        ASSERT_EQ(oil.PutToSurface(cell, grain, gCRPoint(0.5f, 0.5f), 40.0f, 256), 0);
        EXPECT_GT(cell.m_pxColour.A(), last) << grain;
        EXPECT_FALSE(cell.IsWet());
        last = cell.m_pxColour.A();
    }
    // Paint with body covers evenly and leaves the cell wet.
    for (auto* seg : {&oil.m_segStart, &oil.m_segEnd})
        for (auto& cell : seg->m_aHead)
            cell.m_nHeightLoad = 400;
    CPaintCell low, high;
    ASSERT_EQ(oil.PutToSurface(low, 10, gCRPoint(0.5f, 0.5f), 40.0f, 256), 0);
    ASSERT_EQ(oil.PutToSurface(high, 190, gCRPoint(0.5f, 0.5f), 40.0f, 256), 0);
    // Grains of 10 and 190, which gave different alphas for thin paint, must now give the same
    // one.
    EXPECT_EQ(low.m_pxColour.A(), high.m_pxColour.A());
    EXPECT_TRUE(low.IsWet());
    EXPECT_GT(low.m_nHeight, 0);
}
} // namespace
