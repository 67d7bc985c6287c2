/*
 * Lays single watercolour blobs on a small layer and checks what reaches the layer, the transit,
 * the colour well and the undo records. A blob is one segment of no length, set up by the fixture
 * and run through StrokeMain, whose result is checked before the cells are: 2 for a blob that went
 * through, 5 for one whose band failed. Other tests set the brush's fields and call a single step,
 * such as geometry, pick-up or take-up. The map and the undo double outlive a blob, so a test that
 * lays several must repaint, clear or take a snapshot in between.
 */
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CWaterColour.h"
#include "WaterColourRim.h"
#include "TransitToolTestSupport.h"
#include "gCMemFile.h"

namespace
{
class CWaterColourTest : public CTransitToolTest
{
protected:
    CWaterColourTest()
    {
        water.InitializeTool();
        // By the formula that SizeFor inverts, 0.3 gives 0.3 · 117 + 3 = 38.1 pixels at full
        // pressure. Tests that set no size of their own depend on this for their cell counts.
        water.SetToolSize(0.3f);
        // The well full of the current colour, as at a press.
        water.LoadToolHead();
    }

    // The tool size that gives a blob diameter px at full pressure.
    static float SizeFor(float px) { return (px - 3.0f) / 117.0f; }

    // Both ends of the segment are the same point, so one blob is laid instead of a run. The
    // rectangle handed to StrokeMain is dropped.
    long Blob(float x, float y)
    {
        Between(water, Point(x, y), Point(x, y));
        gCRect area;
        return water.StrokeMain(&navs, area);
    }

    // The block reaches 30 cells each way from (150, 100), so a disc of 38 pixels laid there stays
    // inside it, while one laid at x = 118 straddles its left edge at 120.
    void WetUnderpaint()
    {
        CPaintCell wet;
        wet.m_pxColour = CPixel(0xFFC03020u);
        wet.m_nShine = 1;
        gCRect block(120, 70, 180, 130);
        CPaintCellNav(map, &block).Fill(wet);
    }

    CWaterColour water;
};

TEST_F(CWaterColourTest, SmallBlobsUseATenPixelSquareAndWideOnesAReducedScale)
{
    // 5 and 7.4 pixels both expect the floor of 10. Above it D follows u until it is held at 78:
    // the row of 76.6 is the first where the two part, 79 against 78.
    const struct
    {
        float px;
        int32_t u, D;
    } cases[] = {{5.0f, 10, 10}, {7.4f, 10, 10}, {20.0f, 22, 22}, {75.0f, 77, 77}, {76.6f, 79, 78}, {120.0f, 122, 78}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.px);
        water.SetToolSize(SizeFor(c.px));
        Between(water, Point(100, 100), Point(100, 100));
        const CWaterColour::SBlob b = water.Geometry();
        EXPECT_NEAR(b.px, c.px, 1e-3f);
        EXPECT_EQ(b.u, c.u);
        EXPECT_EQ(b.D, c.D);
        // The division drops the half: with D = 78 the blob starts 39 cells before kCentre and
        // ends 38 after it, with D = 77 it reaches 38 either way.
        EXPECT_EQ(b.blobFirst, CWaterColour::kCentre - c.D / 2);
    }
}

TEST_F(CWaterColourTest, PaintLoadZeroRunsDryAtSegment66AndLoadOneNever)
{
    // The rows for load 0 fit a loss of 1000 a segment: 65536 - 65 · 1000 = 536 is left at segment
    // 65, and at 66 the loss of 66000 exceeds the whole, so the factor must stop at 0 and not turn
    // negative. A flat wash takes no loss even at load 0.
    const struct
    {
        float load;
        int32_t flatWash;
        int32_t segment;
        long factor;
    } cases[] = {
        {0.0f, 0, 0, 65536}, {0.0f, 0, 65, 536},  {0.0f, 0, 66, 0},      {0.0f, 0, 5000, 0},
        {1.0f, 0, 66, 65536}, {1.0f, 0, 100000, 65536}, {0.0f, 1, 5000, 65536},
    };
    for (const auto& c : cases)
    {
        water.m_rSegPaintLoad = c.load;
        water.m_fFlatWash = c.flatWash;
        water.m_nSegmentIndex = c.segment;
        EXPECT_EQ(water.PickUpFactor(), c.factor) << c.load << " " << c.segment;
    }
}

TEST_F(CWaterColourTest, ThinningOneHalfGivesTheSameConstantsByEitherFormula)
{
    // The half and the largest float below it fall on either side of the switch between the
    // formulas. If they disagreed, the paint would jump as the thinning passes the half.
    for (float t : {0.5f, std::nextafter(0.5f, 0.0f)})
    {
        float E1, E2, Z;
        CWaterColour::ThinningConstants(t, E1, E2, Z);
        EXPECT_NEAR(E1, 0.5f, 1e-6f);
        EXPECT_NEAR(E2, 0.35f, 1e-6f);
        EXPECT_NEAR(Z, 0.6f, 1e-6f);
    }
}

TEST_F(CWaterColourTest, AfterResetTheBlendModeIsNormalNotTheConstructedWatercolour)
{
    // No InitializeTool here, so the first two checks read the constructor's own values.
    CWaterColour fresh;
    EXPECT_EQ(fresh.m_nBlendMode, 27);
    EXPECT_EQ(fresh.m_fAutoClean, 1);
    fresh.ResetTool();
    EXPECT_EQ(fresh.m_nBlendMode, 0);
}

TEST_F(CWaterColourTest, DryPaintChangesOnlyTheTransit)
{
    WetUnderpaint();
    const std::vector<uint64_t> before = Cells();
    water.m_fDryPaint = 1;
    ASSERT_EQ(Blob(150, 100), 2);
    EXPECT_TRUE(Cells() == before);
    // Without this an idle blob would pass too, since it also leaves the layer as it was.
    EXPECT_GT(Covered(Transit()), 100);
}

TEST_F(CWaterColourTest, PaintModeLaysWetPaintAndSeepsFurtherIntoWetPaint)
{
    ASSERT_EQ(Blob(100, 100), 2);
    const long dry = PaintedCells();
    ASSERT_GT(dry, 50);
    {
        // The cursor lets go of its tile before the map is cleared.
        CPaintCellNav cells(map, nullptr);
        const CPaintCell* centre = cells.GetRandomCell(100, 100);
        ASSERT_NE(centre, nullptr);
        EXPECT_TRUE(centre->IsWet());
    }

    // The same blob over wet paint reaches further than the dry core.
    map->Zero();
    CPaintCell wet;
    wet.m_pxColour = CPixel(0x01FFFFFFu);
    wet.m_nShine = 1;
    gCRect block(60, 60, 140, 140);
    CPaintCellNav(map, &block).Fill(wet);
    // A count of painted cells would mix in the underpaint, so the second blob is measured by the
    // cells that differ from this snapshot.
    const std::vector<uint64_t> under = Cells();
    ASSERT_EQ(Blob(100, 100), 2);
    const std::vector<uint64_t> after = Cells();
    long changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        changed += after[i] != under[i];
    EXPECT_GT(changed, dry);
}

// A flat wash has no edge: every cell of the inner half of the disc gets
// the same paint.
TEST_F(CWaterColourTest, AFlatWashIsEvenWithoutAnEdge)
{
    water.m_fFlatWash = 1;
    ASSERT_EQ(Blob(100, 100), 2);
    // Geometry works from the segment that Blob left set, so this is the radius of the blob just
    // laid.
    const float r = water.Geometry().r;
    CPaintCellNav cells(map, nullptr);
    const CPaintCell* centre = cells.GetRandomCell(100, 100);
    ASSERT_NE(centre, nullptr);
    // Colour and second word are packed into one number, so a difference in height or shine fails
    // the comparison as well as one in colour.
    const uint64_t first = uint64_t(centre->m_pxColour.Value()) << 32 | centre->SecondWord();
    long inner = 0;
    for (int32_t y = 80; y <= 120; ++y)
        for (int32_t x = 80; x <= 120; ++x)
        {
            const float d = std::hypot(float(x - 100), float(y - 100));
            if (d > r / 2.0f)
                continue;
            const CPaintCell* c = cells.GetRandomCell(x, y);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(uint64_t(c->m_pxColour.Value()) << 32 | c->SecondWord(), first) << x << "," << y;
            ++inner;
        }
    EXPECT_GT(inner, 20);
}

TEST_F(CWaterColourTest, ALayerThatPreservesTransparencyKeepsEveryAlpha)
{
    CPaintCell half;
    // Half transparent on purpose: over opaque cells the alpha would stay at 255 even if the
    // layer's setting were ignored.
    half.m_pxColour = CPixel(0x80808080u);
    half.m_nShine = 1;
    gCRect block(60, 60, 140, 140);
    CPaintCellNav(map, &block).Fill(half);
    navs.m_pLayer->SetLayerPreserveTransparency(1);
    ASSERT_EQ(Blob(100, 100), 2);
    CPaintCellNav cells(map, nullptr);
    long changed = 0;
    for (int32_t y = 60; y < 140; ++y)
        for (int32_t x = 60; x < 140; ++x)
        {
            const CPaintCell* c = cells.GetRandomCell(x, y);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->m_pxColour.A(), 0x80u);
            changed += c->m_pxColour.Value() != 0x80808080u;
        }
    // Shows that paint did arrive, so the steady alpha isn't just the sign of a blob that laid
    // nothing.
    EXPECT_GT(changed, 0);
    navs.m_pLayer->SetLayerPreserveTransparency(0);
}

// A layer spilled out of memory is read back for a blob and spilled again
// once the blob is done: every cursor the blob made lets go of the map,
// its growth's, rows' and coverage's too.
TEST_F(CWaterColourTest, ABlobOnASpilledLayerLeavesItSpilled)
{
    WetUnderpaint();
    // The first blob lies wholly over the wet block, the second across its edge. The second round
    // also unloads a map already left spilled by the first, and that must return 0 as well.
    for (const float x : {150.0f, 118.0f})
    {
        SCOPED_TRACE(x);
        ASSERT_EQ(map->Unload(), 0);
        ASSERT_TRUE(map->IsSpilled());
        ASSERT_EQ(Blob(x, 100.0f), 2);
        EXPECT_TRUE(map->IsSpilled());
    }
}

TEST_F(CWaterColourTest, ABandThatFailsIsReportedForEveryWorkerCount)
{
    CThreadPool pool(8);
    CThreadPool::SetApplicationPool(&pool);
    water.m_fDryPaint = 1;
    // A well without pixels cannot be locked.
    (void)water.m_tileWell.Create(0, 0);
    // Makes sure the well really is too small; otherwise the blobs below would have no reason to
    // fail.
    ASSERT_LT(water.m_tileWell.GetWidth(), CWaterColour::kImageSide);
    // One processor keeps the work on this thread and four spread it over workers; the failure has
    // to reach the caller by both routes.
    for (long processors : {1L, 4L})
    {
        CThreadSettings settings(1, processors);
        EXPECT_EQ(Blob(150, 100), 5) << processors;
    }
    // The pool is local to the test, so the application must let go of it before it is destroyed.
    CThreadPool::SetApplicationPool(nullptr);
}

// With workers the protection runs on one of them, through the undo
// manager's form for workers; without, on this thread.
TEST_F(CWaterColourTest, AWorkerProtectsThroughTheSafeForm)
{
    CThreadPool pool(8);
    CThreadPool::SetApplicationPool(&pool);
    const struct
    {
        long processors;
        const char* call;
    } cases[] = {{1, "ProtectArea"}, {4, "ProtectAreaSafe"}};
    for (const auto& c : cases)
    {
        CThreadSettings settings(1, c.processors);
        // Drops the previous round's record, so that the count of one below belongs to this blob
        // alone.
        undo.m_aRecords.clear();
        ASSERT_EQ(Blob(150, 100), 2);
        ASSERT_EQ(undo.m_aRecords.size(), 1u) << c.processors;
        EXPECT_EQ(undo.m_aRecords[0].m_sName, c.call);
    }
    CThreadPool::SetApplicationPool(nullptr);
}

// The full-scale take-up in vector lanes against the portable one over
// rectangles whose columns stay inside the well's square, and over wider
// ones whose outer columns all take the square's edge cell, one after
// another in both orders: a disc reaching past the square takes paint up
// there, into a well of random cells.
TEST_F(CWaterColourTest, TheFullScaleTakeUpInVectorLanesIsThePortableOneInsideAndPastTheWellSquare)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    WetUnderpaint();
    water.SetToolSize(SizeFor(10.0f));
    Between(water, Point(150.3f, 100.2f), Point(150.3f, 100.2f));
    CWaterColour::SBlob b = water.Geometry();
    ASSERT_EQ(b.D, b.u);
    // Stretched from the blob's own radius to the whole side, so that the disc covers the square's
    // corners and the columns beyond. With a side of 12, a column 5 past the edge lies about 11
    // from the centre and is still inside.
    b.r = float(b.u);
    constexpr int32_t kSide = CWaterColour::kImageSide;
    std::vector<CPaintCell> start(size_t(kSide * kSide));
    std::mt19937 random(41);
    for (CPaintCell& cell : start)
    {
        const uint64_t bits = (uint64_t(random()) << 32 | random()) & 0x0000FFFFFFFFFFFFu;
        std::memcpy(static_cast<void*>(&cell), &bits, sizeof bits);
    }
    const int32_t left = b.rX - (b.u >> 1), top = b.rY - (b.u >> 1);
    const gCRect own(left, top, left + b.u, top + b.u);
    // The plain rectangle comes back after the wide one, so anything the edge columns left behind
    // would show. The last two rows widen one side only.
    const struct
    {
        int32_t wider, right;
    } cases[] = {{0, 0}, {3, 3}, {0, 0}, {0, 5}, {2, 0}};
    for (const auto& c : cases)
    {
        const gCRect rect(own.left - c.wider, own.top, own.right + c.right, own.bottom);
        SCOPED_TRACE(testing::Message() << "wider " << c.wider << ", right " << c.right);
        // Made once for each rectangle, so both versions of the take-up read the same map.
        ASSERT_EQ(water.MakeDiffuseMap(&navs, b, rect), 0);
        std::vector<uint64_t> wells[2], layers[2];
        for (const bool vector : {false, true})
        {
            // The take-up changes the well, so each version starts again from the same layer and
            // the same random cells. Index 0 holds the portable result, index 1 the vector one.
            WetUnderpaint();
            CPaintCellMap::CPaintCellTileNav well(&water.m_tileWell, nullptr);
            ASSERT_TRUE(well.IsLocked());
            for (int32_t y = 0; y < kSide; ++y)
                std::memcpy(static_cast<void*>(well.Row(y)), &start[size_t(y * kSide)], kSide * sizeof(CPaintCell));
            WaterColourRim::m_fVectorRows = vector;
            const long r = water.SampleBlob(&navs, b, rect, b.blobFirst, b.D);
            // The switch is shared by the whole program. It is put back before the result is
            // asserted, because a failed assertion leaves the test at once and later tests would
            // then run without vector lanes.
            WaterColourRim::m_fVectorRows = true;
            ASSERT_EQ(r, 0);
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x)
                    wells[vector].push_back(well.Row(y)[x].Bits());
            layers[vector] = Cells();
        }
        size_t taken = 0;
        for (size_t i = 0; i < start.size(); ++i)
            taken += wells[0][i] != start[i].Bits();
        // Two versions that took up next to nothing would agree without proving much.
        EXPECT_GT(taken, size_t(b.D)) << "too little taken up to tell";
        for (size_t i = 0; i < wells[0].size(); ++i)
            ASSERT_EQ(wells[1][i], wells[0][i]) << "well cell " << i % kSide << ", " << i / kSide;
        EXPECT_TRUE(layers[1] == layers[0]);
    }
}

TEST_F(CWaterColourTest, SettingsHidePurityWhileDryAndLocalDataKeepsPurityWhenShort)
{
    auto ids = [&]
    {
        gCArray<CToolProperty*> list;
        EXPECT_EQ(water.GetPropertyList(&list), 0);
        std::vector<uint32_t> out;
        for (long i = 0; i < list.GetSize(); ++i)
        {
            out.push_back(list[i]->m_nSettingID);
            // The list's entries belong to the caller, who has to delete them.
            delete list[i];
        }
        return out;
    };
    EXPECT_EQ(ids().size(), 8u);
    ASSERT_EQ(water.SetToolProperty(CWaterColour::kSettingDryPaint, 1.0f), 0);
    EXPECT_EQ(ids().size(), 7u);
    ASSERT_EQ(water.SetToolProperty(CWaterColour::kSettingPurity, 0.8f), 0);
    // Purity is stored as its complement: 1 - 0.8 = 0.2.
    EXPECT_NEAR(water.m_rWellPickup, 0.2f, 1e-6f);

    water.m_rThinning = 0.25f;
    gCMemFile file;
    ASSERT_EQ(water.SaveLocalToolData(file), 0);
    ASSERT_EQ(file.Length(), 20);
    // The pick-up is in the last four of the 20 bytes. Data of 16 bytes ends before it, so the
    // loaded tool must keep its 0.9, while thinning and the dry flag still arrive. The merge
    // parameter goes from 0.3 to 1 at either length.
    for (long length : {20L, 16L})
    {
        ASSERT_EQ(file.SetFilePos(0), 0);
        CWaterColour other;
        other.m_rWellPickup = 0.9f;
        other.m_arMergeParams[0] = 0.3f;
        ASSERT_EQ(other.LoadLocalToolData(file, length), 0);
        EXPECT_EQ(other.m_rThinning, 0.25f);
        EXPECT_EQ(other.m_fDryPaint, 1);
        EXPECT_NEAR(other.m_rWellPickup, length == 20 ? 0.2f : 0.9f, 1e-6f);
        EXPECT_EQ(other.m_arMergeParams[0], 1.0f);
    }
}
} // namespace
