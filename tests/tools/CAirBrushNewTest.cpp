/*
 * Sprays single segments with the airbrush and reads back the coverage they leave in the transit
 * map, then checks the thread split, the settings and the stored tool data. A segment's two ends
 * are set first and StrokeMain then sprays it, taking the hardness and spatter in use from their
 * settings. Coverage adds up in the map, so tests that compare two sprays zero it in between. The
 * density table, the particle images and the marks of their last build are static and outlive a
 * brush, so a test that watches them being rebuilt first puts the marks into a known state.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "CAirBrushNew.h"
#include "CBlendModeSetting.h"
#include "CImNav16.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CWorkSplit.h"
#include "TransitToolTestSupport.h"
#include "gCMemFile.h"

namespace
{
class CAirBrushNewTest : public CTransitToolTest
{
protected:
    CAirBrushNewTest()
    {
        // By the size rule used further down, 149 × size + 1, this is a spot about 30.8 pixels
        // across. Tests that need another size set it afterwards.
        air.InitializeTool();
        air.SetToolSize(0.2f);
    }

    // One segment sprayed from (x0, y0) to (x1, y1).
    long Spray(float x0, float y0, float x1, float y1, float altitude = 1.0f, float direction = 0.0f)
    {
        // StrokeStart is not needed before this. Equal start and end points give one spot at that
        // place, which is how most tests use it; the changed area is dropped, so a test that needs
        // it calls StrokeMain itself.
        Between(air, Point(x0, y0, 1.0f, altitude, direction), Point(x1, y1, 1.0f, altitude, direction));
        gCRect area;
        return air.StrokeMain(&navs, area);
    }

    CAirBrushNew air;
};

TEST_F(CAirBrushNewTest, TheFirstPointSpraysNothingAndEveryLaterOneSpraysAtItsPosition)
{
    Between(air, Point(100, 100), Point(100, 100));
    // Starts out non-empty, so finding it empty afterwards proves that StrokeStart cleared it.
    gCRect area(1, 2, 3, 4);
    EXPECT_EQ(air.StrokeStart(&navs, area), 0);
    EXPECT_TRUE(area.IsEmpty());
    EXPECT_EQ(Covered(Transit()), 0);
    // The centroid must lie at x = 140, the end of the segment, and not at 120, its middle: the
    // spray falls at the point reached and is not spread along the way.
    EXPECT_EQ(Spray(100, 100, 140, 100), 2);
    const gCRPoint c = Centroid();
    EXPECT_NEAR(c.y, 100.0f, 0.5f);
    EXPECT_NEAR(c.x, 140.0f, 0.5f);
    EXPECT_FLOAT_EQ(air.m_rStrokeLength, 40.0f);
}

// A stretched spot (tilt setting) shows which way it sprays: its coverage
// leans away from the stroke point.
TEST_F(CAirBrushNewTest, AnUprightStylusSpraysAlongTheStrokeAndReversedTurnsHalfATurn)
{
    // An even, round spot would have its centroid on the stroke point and show no direction at
    // all.
    air.m_rTilt = 0.8f;
    // Gives the offset of the coverage's centroid from the segment's end. The map is zeroed first,
    // since coverage of an earlier spray would pull the centroid over.
    auto lean = [&](float x1, float y1, int32_t reversed, float direction)
    {
        map->ZeroTransit();
        air.m_fReversed = reversed;
        EXPECT_EQ(Spray(150, 100, x1, y1, 1.0f, direction), 2);
        const gCRPoint c = Centroid();
        return gCRPoint(c.x - x1, c.y - y1);
    };
    const gCRPoint east = lean(160, 100, 0, 0.0f);
    // A lean near zero would let the comparisons below pass without showing anything, hence the
    // least length of one pixel.
    ASSERT_GT(std::hypot(east.x, east.y), 1.0f);
    // The tilt direction does not matter while the stylus is upright.
    const gCRPoint eastTilted = lean(160, 100, 0, 0.4f);
    EXPECT_NEAR(eastTilted.x, east.x, 1e-3f);
    EXPECT_NEAR(eastTilted.y, east.y, 1e-3f);
    const gCRPoint reversed = lean(160, 100, 1, 0.0f);
    EXPECT_NEAR(reversed.x, -east.x, 0.05f);
    EXPECT_NEAR(reversed.y, -east.y, 0.05f);
    // A stroke down instead of right turns the lean by a quarter: the length stays the same and
    // the dot product of the two offsets is 0. The checks do not tell which way it turned.
    const gCRPoint south = lean(150, 110, 0, 0.0f);
    EXPECT_NEAR(std::hypot(south.x, south.y), std::hypot(east.x, east.y), 0.05f);
    EXPECT_NEAR(south.x * east.x + south.y * east.y, 0.0f, 0.05f);
}

TEST_F(CAirBrushNewTest, ATiltedStylusSpraysByItsTiltDirectionAndAnAltitudeOfZeroStaysFinite)
{
    // The factor is the altitude itself, 0.5 for 0.5, but it does not drop below kMinTiltFactor.
    // With that floor a stylus lying flat still gives a spot of limited length, which the cell
    // counts below confirm: more than none, less than the whole map.
    EXPECT_FLOAT_EQ(air.CursorTilt(Point(0, 0, 1.0f, 0.0f)), CAirBrushNew::kMinTiltFactor);
    EXPECT_FLOAT_EQ(air.CursorTilt(Point(0, 0, 1.0f, 0.5f)), 0.5f);
    EXPECT_EQ(Spray(150, 100, 150, 100, 0.0f, 0.3f), 2);
    const long covered = Covered(Transit());
    EXPECT_GT(covered, 0);
    EXPECT_LT(covered, kWidth * kHeight);
}

TEST_F(CAirBrushNewTest, SpatterOneLaysOnlyParticlesAndSpatterBelowOneStep255thLaysNone)
{
    air.SetToolSize(0.4f);
    // Spatter 1: the density table is empty; only particles lie, scattered.
    air.m_rSpatterSetting = 1.0f;
    // BuildLUT runs within the spray, so the spatter in use and the density table can be checked
    // only after it.
    ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    EXPECT_EQ(air.m_rSpatter, 1.0f);
    EXPECT_TRUE(std::all_of(std::begin(CAirBrushNew::m_rAirGauss), std::end(CAirBrushNew::m_rAirGauss),
                            [](float v) { return v == 0.0f; }));
    const long particles = Covered(Transit());
    const float r = air.m_rLastPixelSize / 2.0f;
    EXPECT_GT(particles, 0);
    // Scattered particles leave gaps, so they must cover less than nine tenths of the disc. At
    // size 0.4 the spot is about 60.6 across, the radius 30.3 and the disc about 2884 cells, which
    // puts the limit near 2595.
    EXPECT_LT(particles, long(3.1416f * r * r * 0.9f));

    // Below 1/255 the spatter is 0: the same spot as without any.
    map->ZeroTransit();
    air.m_rSpatterSetting = 0.0f;
    ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    const std::vector<uint16_t> plain = Transit();
    map->ZeroTransit();
    // 0.0039 × 255 is 0.9945, just short of one step. The comparison can be exact because at
    // spatter 0 no random particle is laid.
    air.m_rSpatterSetting = 0.0039f;
    ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    EXPECT_EQ(air.m_rSpatter, 0.0f);
    EXPECT_TRUE(Transit() == plain);
}

TEST_F(CAirBrushNewTest, HardnessOneGivesAHardSpotAndFullOrEmptyParticles)
{
    air.m_rHardnessSetting = 1.0f;
    ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    // Collects the distinct coverage values other than zero. A soft edge would add a range of
    // them; a hard spot leaves exactly one, close to full.
    std::set<uint16_t> values;
    for (uint16_t v : Transit())
        if (v)
            values.insert(v);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_GE(*values.begin(), 65000);

    // Particles: each cell holds some number of full hits.
    map->ZeroTransit();
    air.m_rSpatterSetting = 1.0f;
    ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    // A full particle sample at full intensity fills a cell at once.
    long particles = 0;
    for (uint16_t v : Transit())
        if (v)
        {
            ++particles;
            EXPECT_EQ(v, 65535);
        }
    EXPECT_GT(particles, 0);
}

TEST_F(CAirBrushNewTest, ASprayUnderThreePixelsHasRadiusOneAndAHalfAndLessIntensity)
{
    // Diameter exactly 3, and 149 × 0.01 + 1 = 2.49.
    air.SetToolSize(2.0f / 149.0f);
    ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    const std::vector<uint16_t> full = Transit();
    map->ZeroTransit();
    air.SetToolSize(0.01f);
    ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    EXPECT_NEAR(air.m_rLastPixelSize, 2.49f, 1e-4f);
    const std::vector<uint16_t> small = Transit();
    // Both sprays cover the same number of cells, as the radius is held at 1.5. Only the intensity
    // shrinks with the diameter: 2.49 / 3 = 0.83 of the full spot at its centre.
    EXPECT_EQ(Covered(small), Covered(full));
    const size_t centre = size_t(100) * kWidth + 150;
    EXPECT_NEAR(double(small[centre]) / double(full[centre]), 2.49 / 3.0, 0.01);
}

TEST_F(CAirBrushNewTest, CoverageNeverPassesFullAndAFullCellIsNotCountedAsChanged)
{
    // The map is deliberately not zeroed here, so forty sprays pile up on one place.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    EXPECT_GE(TransitAt(150, 100), 65500);
    // Every cell of the spot full: another segment changes nothing.
    {
        // These 100 × 100 cells centred on (150, 100) hold the whole spot of about 31 pixels. The
        // navigator's coordinates count from the rectangle's corner, so both loops start at 0.
        gCRect spot(100, 50, 200, 150);
        CPaintCellNav nav(map, &spot);
        for (int32_t y = 0; y < 100; ++y)
        {
            nav.StartTransitAt(0, y);
            for (int32_t x = 0; x < 100; ++x)
                nav.SetNextTransit(65535);
        }
    }
    // Has to come after the sprays above, which marked rows as dirty, and before the next one, so
    // that a dirty row could stem only from that last spray. The range must then still hold its
    // two empty marks.
    canvas.ResetInvLut();
    ASSERT_EQ(Spray(150, 100, 150, 100), 2);
    EXPECT_EQ(canvas.m_nDirtyTop, CCanvas::kEmptyMin);
    EXPECT_EQ(canvas.m_nDirtyBottom, CCanvas::kEmptyMax);
}

// Undo restores what the stroke protected; the spatter of a stretched spot
// lands behind the footprint.
TEST_F(CAirBrushNewTest, EveryCellWrittenLiesInAProtectedRectangle)
{
    air.SetToolSize(0.5f);
    air.m_rTilt = 0.9f;
    air.m_rSpatterSetting = 0.7f;
    for (float direction : {0.0f, 0.3f, 0.55f, 0.8f})
    {
        map->ZeroTransit();
        // Rectangles protected for an earlier direction could otherwise hide a cell that this one
        // left unprotected.
        undo.m_aProtected.clear();
        ASSERT_EQ(Spray(150, 100, 150, 100, 0.3f, direction), 2);
        const std::vector<uint16_t> t = Transit();
        // Counts covered cells that lie in none of the protected rectangles, whose right and
        // bottom edges are exclusive. The check for more than 100 covered cells keeps an empty
        // spray from passing.
        long outside = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (t[size_t(y) * kWidth + size_t(x)])
                    outside += std::none_of(undo.m_aProtected.begin(), undo.m_aProtected.end(),
                                            [&](const gCRect& r)
                                            { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
        EXPECT_GT(Covered(t), 100) << direction;
        EXPECT_EQ(outside, 0) << direction;
    }
}

TEST_F(CAirBrushNewTest, TheTablesRebuildOnlyWhenHardnessSpatterOrTheBuildingTypeChanges)
{
    // Copies the pixels of all the particle images into one list, so that two states of the shared
    // images can be compared as values.
    auto particles = []
    {
        std::vector<uint16_t> out;
        for (CImage16& image : CAirBrushNew::m_aParticle)
        {
            CImNav16 nav(&image);
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
                out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.m_nWidth);
        }
        return out;
    };
    // Each step builds on the state the step before it left. A builtBy of 0 leaves the recorded
    // type alone; the last step records another type, which must renew the density table but not
    // the particles.
    const struct
    {
        const char* name;
        float hardness, spatter;
        long builtBy;
        bool newParticles, newDensity;
    } steps[] = {
        {"first", 0.3f, 0.2f, 0, true, true},
        {"same", 0.3f, 0.2f, CToolBase::kAirbrush, false, false},
        {"hardness", 0.6f, 0.2f, CToolBase::kAirbrush, true, false},
        {"spatter", 0.6f, 0.5f, CToolBase::kAirbrush, false, true},
        {"another type built the table", 0.6f, 0.5f, CToolBase::kCloneBrush, false, true},
    };
    // Marks far from any setting used here make the first step rebuild both tables, whatever
    // earlier tests left in the static state.
    CAirBrushNew::m_rLastBuildHard = CAirBrushNew::m_rLastBuildSpat = -1000.0f;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.builtBy)
            CAirBrushNew::m_nLutRebuiltBy = step.builtBy;
        const std::vector<uint16_t> before = particles();
        // A mark written over the first density entry: if it is still there after BuildLUT, the
        // table was not rebuilt.
        CAirBrushNew::m_rAirGauss[0] = -7.0f;
        // The generator moves on, so rebuilt particles always differ.
        (void)air.m_Random.Next();
        // BuildLUT is called directly here, without a spray that would carry the settings over, so
        // the values in use are set themselves.
        air.m_rHardness = step.hardness;
        air.m_rSpatter = step.spatter;
        air.BuildLUT();
        EXPECT_EQ(particles() != before, step.newParticles);
        EXPECT_EQ(CAirBrushNew::m_rAirGauss[0] != -7.0f, step.newDensity);
        EXPECT_EQ(CAirBrushNew::m_nLutRebuiltBy, CToolBase::kAirbrush);
    }
    // The density falls from the centre to the zero point at the edge.
    EXPECT_GT(CAirBrushNew::m_rAirGauss[0], CAirBrushNew::m_rAirGauss[20000]);
    // The last step rebuilt the table, so entry 0 holds a real density again and not the -7
    // written there as a mark.
    EXPECT_EQ(CAirBrushNew::m_rAirGauss[CAirBrushNew::kGaussEntries - 1], CAirBrushNew::m_rAirGaussZeroPoint);
}

// The outline cursor turns with the segment's normal, along the stroke (and
// half a turn more when reversed) for an upright stylus.
TEST_F(CAirBrushNewTest, TheCursorTurnsWithTheNormalAndTheReversedFlag)
{
    const float pi = 3.1415927f;
    // With the same normal, the tilted stylus gives 1.5π and the upright one π. Reversing adds
    // half a turn: π + π is a full turn, which comes back as 0.
    const struct
    {
        float altitude;
        int32_t reversed;
        float radians;
    } cases[] = {{0.5f, 0, 1.5f * pi}, {1.0f, 0, pi}, {1.0f, 1, 0.0f}};
    air.m_segEnd.m_ptNormal = gCRPoint(0.0f, 1.0f);
    for (const auto& c : cases)
    {
        air.m_fReversed = c.reversed;
        EXPECT_NEAR(air.CursorRotation(Point(0, 0, 1.0f, c.altitude)), c.radians, 1e-4f)
            << c.altitude << " " << c.reversed;
    }
}

// A footprint of 11 rows or fewer stays on the calling thread as one band;
// a taller one is split over the workers, four bands for each of the four
// threads taking part.
TEST_F(CAirBrushNewTest, OnlyAFootprintTallerThanElevenRowsIsBanded)
{
    CThreadPool pool(8);
    // The pool is a local object, so the application's pointer to it is set back to null before
    // the test returns; left in place, it would point to a destroyed pool.
    CThreadPool::SetApplicationPool(&pool);
    CThreadSettings settings(1, 4);
    const struct
    {
        float size;
        long bands;
    } cases[] = {{0.05f, 1}, {0.4f, 16}};
    // By 149 × size + 1 the spots are about 8.5 and 60.6 pixels across, one on each side of the
    // limit of 11 rows. A new brush for each case keeps the band count from carrying over.
    for (const auto& c : cases)
    {
        CAirBrushNew fresh;
        fresh.InitializeTool();
        fresh.SetToolSize(c.size);
        Between(fresh, Point(150, 100), Point(150, 100));
        gCRect area;
        ASSERT_EQ(fresh.StrokeMain(&navs, area), 2);
        EXPECT_EQ(area.bottom - area.top > 11, c.bands > 1) << c.size;
        EXPECT_EQ(fresh.m_aThreadData.GetSize(), c.bands) << c.size;
    }
    CThreadPool::SetApplicationPool(nullptr);
}

// Held spots go to the workers only for shares of their cells that pay for
// a thread's hand-over, half the least work that is split: a spot too small
// to split stays on the calling thread, and spots of more than the least
// work in all but less than twice it, which stayed there while each thread
// needed the whole of it, are shared. The values are those of one thread
// either way.
TEST_F(CAirBrushNewTest, ConcurrentHeldSpotsGoToTheWorkersOnlyForSharesThatPay)
{
    // The bounds apply to the cells held before the flush. They make sure that each case falls
    // into the range it is meant for, even if the spot's shape changes.
    const struct
    {
        int spots;
        float size;
        int64_t fewest, most;
        bool shared;
    } cases[] = {{1, 0.4f, 1, CWorkSplit::kLeastCells - 1, false},
                 {3, 0.8f, CWorkSplit::kLeastCells, 2 * CWorkSplit::kLeastCells - 1, true}};
    for (const auto& c : cases)
    {
        auto run = [&](long workers, CThreadPool& pool)
        {
            CThreadPool::SetApplicationPool(&pool);
            CThreadSettings settings(1, workers);
            CWorkSplit::m_nLeastCells = CWorkSplit::kLeastCells; // as strokes are split; the guard puts it back
            map->ZeroTransit();
            CAirBrushNew fresh;
            fresh.InitializeTool();
            fresh.SetToolSize(c.size);
            // With this set, StrokeMain only collects its spots and FlushHeldWork lays them, so
            // the transit map may be read only after the flush.
            fresh.m_fHoldWork = true;
            for (int k = 0; k < c.spots; ++k)
            {
                // Centres at 90, 130 and 170. At size 0.8 the spots are about 120 across and
                // overlap heavily, so the result also depends on how coverage from several spots
                // adds up in one cell.
                const float x = 90.0f + 40.0f * float(k);
                Between(fresh, Point(x, 100), Point(x, 100));
                gCRect area;
                EXPECT_EQ(fresh.StrokeMain(&navs, area), 2);
            }
            EXPECT_GE(fresh.m_nHeldCells, c.fewest) << c.spots;
            EXPECT_LE(fresh.m_nHeldCells, c.most) << c.spots;
            fresh.FlushHeldWork();
            CThreadPool::SetApplicationPool(nullptr);
            return Transit();
        };
        // Two pools, so that the threads started by one run are not counted for the other. A pool
        // with no threads shows that the spray stayed on the calling thread.
        CThreadPool alonePool(8), sharedPool(8);
        const std::vector<uint16_t> alone = run(1, alonePool);
        const std::vector<uint16_t> shared = run(4, sharedPool);
        // Two blank maps would be equal as well, so the reference has to hold some coverage.
        EXPECT_GT(Covered(alone), 0) << c.spots;
        EXPECT_EQ(alonePool.GetThreadCount(), 0) << c.spots;
        EXPECT_EQ(sharedPool.GetThreadCount() > 0, c.shared) << c.spots;
        EXPECT_TRUE(shared == alone) << c.spots;
    }
}

TEST_F(CAirBrushNewTest, SettingsReadBackAndTheBlendModeIsAPositionInTheList)
{
    gCArray<CToolProperty*> list;
    ASSERT_EQ(air.GetPropertyList(&list), 0);
    // The order is checked along with the ids: the list must return the properties in exactly this
    // sequence.
    const uint32_t ids[] = {3000000071u, 3000000052u, 3000000057u, 3000000058u, 3000000101u,
                            3000000111u, 3000000093u, 3000000059u, 3000000100u};
    ASSERT_EQ(list.GetSize(), long(std::size(ids)));
    for (long i = 0; i < list.GetSize(); ++i)
        EXPECT_EQ(list[i]->m_nSettingID, ids[i]);
    EXPECT_EQ(list[0]->m_nKind, CToolProperty::kChoice);
    EXPECT_EQ(list[0]->m_nExtra1, 23);
    EXPECT_EQ(list[0]->m_nExtra2, 50144);
    EXPECT_EQ(list[0]->m_nExtra3, 50145);
    // GetPropertyList hands over its entries, and the caller has to delete them.
    for (long i = 0; i < list.GetSize(); ++i)
        delete list[i];

    ASSERT_EQ(air.SetToolProperty(CBlendModeSetting::kSettingID, 7.0f), 0);
    EXPECT_EQ(air.m_nBlendMode, 7);
    // A mode out of range is not an error: the call returns 0 and the mode stays at 7.
    ASSERT_EQ(air.SetToolProperty(CBlendModeSetting::kSettingID, 28.0f), 0);
    EXPECT_EQ(air.m_nBlendMode, 7);
    EXPECT_EQ(air.GetToolProperty(CBlendModeSetting::kSettingID), 7.0f);
    // The setting is the opposite of the flag behind it: continuous flow 0 turns the regulation
    // on, and 1 turns it off.
    ASSERT_EQ(air.SetToolProperty(CAirBrushNew::kSettingContinuousFlow, 0.0f), 0);
    EXPECT_EQ(air.ContinuousFlowRegulation(), 1);
    EXPECT_EQ(air.GetToolProperty(CAirBrushNew::kSettingContinuousFlow), 0.0f);
    ASSERT_EQ(air.SetToolProperty(CAirBrushNew::kSettingContinuousFlow, 1.0f), 0);
    EXPECT_EQ(air.ContinuousFlowRegulation(), 0);
}

TEST_F(CAirBrushNewTest, LocalDataRoundTripsAndOlderShorterDataKeepsTheRest)
{
    air.m_rTilt = 0.25f;
    air.m_rTaperDistance = 0.5f;
    air.m_fRegulateFlow = 1;
    air.m_nBlendMode = 9;
    air.m_arMergeParams[0] = 0.75f;
    air.m_rHardnessSetting = 0.125f;
    air.m_rSpatterSetting = 0.375f;
    gCMemFile file;
    ASSERT_EQ(air.SaveLocalToolData(file), 0);
    // Seven values of four bytes. The cases below show where they lie: the flow flag ends at byte
    // 12, the mode fills 12 to 15, the strength 16 to 19, and the hardness comes after that.
    ASSERT_EQ(file.Length(), 28);
    const std::vector<uint8_t> bytes = Bytes(file);

    // Data that ends early leaves the remaining members as they were: at 12 bytes the mode stays
    // 3, the strength 1 and the hardness 0. A stored mode out of range, 30 or -4, becomes 0
    // instead, unlike SetToolProperty, which keeps the old one.
    const struct
    {
        const char* name;
        long length;
        int32_t storedMode;
        int32_t mode;
        float strength, hardness;
    } cases[] = {
        {"whole", 28, 9, 9, 0.75f, 0.125f},
        {"ends after the flow flag", 12, 9, 3, 1.0f, 0.0f},
        {"ends after the strength", 20, 9, 9, 0.75f, 0.0f},
        {"a mode above the modes", 28, 30, 0, 0.75f, 0.125f},
        {"a negative mode", 28, -4, 0, 0.75f, 0.125f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = bytes;
        // Overwrites the mode in place at offset 12. The file always gets all 28 bytes; only the
        // length handed to LoadLocalToolData says where the data ends.
        std::memcpy(&data[12], &c.storedMode, 4);
        Fill(file, data);
        CAirBrushNew other;
        // Differs from both the stored 9 and the fallback 0, so the three outcomes of kept, loaded
        // and replaced can be told apart.
        other.m_nBlendMode = 3;
        ASSERT_EQ(other.LoadLocalToolData(file, c.length), 0);
        EXPECT_EQ(other.m_rTilt, 0.25f);
        EXPECT_EQ(other.m_fRegulateFlow, 1);
        EXPECT_EQ(other.m_nBlendMode, c.mode);
        EXPECT_EQ(other.m_arMergeParams[0], c.strength);
        EXPECT_EQ(other.m_rHardnessSetting, c.hardness);
    }
}
} // namespace
