#include <gtest/gtest.h>

#include <cmath>

#include "CLayer.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "FrisketManagerFixture.h"

namespace
{
struct SStencilView
{
    float scale;
    float turns;
    bool direct;
};
} // namespace

// --- The stencil byte of the mask ---

TEST_F(CFrisketManagerTest, OverlappingTranslucentStencilsGiveTheLargerCoverageAndKeepTheSelectionByte)
{
    // Unscaled and unturned the stencils' pictures are read straight; zoomed
    // or turned each writes its own mask. Both give the same coverage.
    const SStencilView views[] = {{1.0f, 0.0f, true}, {2.0f, 0.0f, false}, {1.0f, 0.25f, false}};
    for (const SStencilView& view : views)
    {
        SCOPED_TRACE(view.scale);
        SCOPED_TRACE(view.turns);
        ui.m_aRequests.clear();
        (void)manager->ProcessData(CQK3FrisketManager::kMsgRemoveAllQuietly, nullptr, 0, 1);
        View(view.scale, view.turns);
        EXPECT_EQ(manager->UseDirectMaskPath(), view.direct);
        FillMask(0x4000);
        // Centres at (180, 150) and (220, 150): they overlap from x 190 to 210.
        ASSERT_TRUE(Stencil(frisket_test::Filled(60, 60, 100), 0, gCRPoint(-20.0f, 0.0f)));
        ASSERT_TRUE(Stencil(frisket_test::Filled(60, 60, 180), 0, gCRPoint(20.0f, 0.0f)));
        EXPECT_EQ(canvas.m_fStencilMask, 1);
        EXPECT_EQ(Mask(165, 150), 0x4000 | 100);
        EXPECT_EQ(Mask(200, 150), 0x4000 | 180);
        EXPECT_EQ(Mask(235, 160), 0x4000 | 180);
        EXPECT_EQ(Mask(120, 150), 0x4000);
        EXPECT_EQ(Mask(200, 100), 0x4000);
    }
}

TEST_F(CFrisketManagerTest, EachModeWritesOnlyWhatItDoes)
{
    const struct
    {
        long mode;
        bool masks, guides;
    } cases[] = {{0, true, false}, {1, true, true}, {2, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        (void)manager->ProcessData(CQK3FrisketManager::kMsgRemoveAllQuietly, nullptr, 0, 1);
        FillMask(0);
        ClearEdges(0);
        CFrisketWidget* stencil = Stencil(frisket_test::Filled(60, 60, 255), c.mode, gCRPoint(0.0f, 0.0f));
        ASSERT_TRUE(stencil);
        EXPECT_EQ(MaxMask(), c.masks ? 255u : 0u);
        EXPECT_EQ(canvas.m_fStencilMask, c.masks ? 1 : 0);
        EXPECT_EQ(Edge(200, 150), c.guides ? 255 : 0);
        EXPECT_EQ(MaxEdge(), c.guides ? 255u : 0u);
        EXPECT_EQ(canvas.m_fStencilGuides, c.guides ? 1 : 0);

        // Hidden, it does neither, and the flags follow.
        ASSERT_EQ(stencil->SetShow(0, 0, 0), 0);
        EXPECT_EQ(MaxMask(), 0u);
        EXPECT_EQ(MaxEdge(), 0u);
        EXPECT_EQ(canvas.m_fStencilMask, 0);
        EXPECT_EQ(canvas.m_fStencilGuides, 0);
    }
}

TEST_F(CFrisketManagerTest, OnlyTheChangedAreasAreRewritten)
{
    ASSERT_TRUE(Stencil(frisket_test::Filled(40, 40, 255), 0, gCRPoint(0.0f, 0.0f)));
    // Coverage written by hand outside the stencil's old and new areas
    // survives; inside them it is what the stencils say.
    CImNav16 nav(canvas.m_pSelectionMask.get(), nullptr);
    nav.Row(10)[10] = 77;
    nav.Row(150)[120] = 77;
    EXPECT_EQ(manager->MaskArea(gCRect(100, 100, 140, 200), gCRect(180, 130, 220, 170)), 0);
    EXPECT_EQ(Mask(10, 10), 77);
    EXPECT_EQ(Mask(120, 150), 0);
    EXPECT_EQ(Mask(200, 150), 255);
}

TEST_F(CFrisketManagerTest, AMirroredViewMasksThroughTheStencilsAndMapsPointsAsTheCanvasDoes)
{
    canvas.m_fFlipHorizontal = 1;
    EXPECT_FALSE(manager->UseDirectMaskPath());
    // The manager's mappings agree with the canvas's, both ways.
    const gCRPoint document(100.0f, 40.0f);
    gCRPoint view = manager->TranslateCanvasToFrisket(document);
    gCRPoint expected = document;
    canvas.UnTranslate(expected);
    EXPECT_EQ(view, expected);
    EXPECT_NEAR(view.x, 300.0f, 1e-3f);
    const gCRPoint back = manager->TranslateFrisketToCanvas(view);
    EXPECT_NEAR(back.x, document.x, 1e-3f);
    EXPECT_NEAR(back.y, document.y, 1e-3f);
    // The mask lies where the stencil lies on the painting.
    ASSERT_TRUE(Stencil(frisket_test::Filled(40, 40, 255), 0, gCRPoint(-100.0f, 0.0f)));
    EXPECT_EQ(Mask(100, 150) & 0xFF, 255);
    EXPECT_EQ(Mask(300, 150) & 0xFF, 0);
}

// --- Merging masked paint ---

TEST_F(CFrisketManagerTest, PaintUnderAHalfCoveringStencilIsPulledBackAtTheNextMergeRequest)
{
    auto* active = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
    ASSERT_TRUE(active);
    CLayer* temp = canvas.m_LayerManager.m_pTempMaskLayer.get();
    ASSERT_TRUE(temp);
    FillMask(0);
    ASSERT_TRUE(Stencil(frisket_test::Filled(60, 60, 128), 0, gCRPoint(0.0f, 0.0f)));
    ASSERT_EQ(Mask(200, 150), 128);

    // A stroke painted red where the layer was blue, keeping the blue tile
    // in the temporary layer; one cell outside the stencil too.
    CPaintCell blue, red;
    blue.m_pxColour = CPixel(0xFF0000FFu);
    red.m_pxColour = CPixel(0xFFFF0000u);
    {
        CPaintCellNav before(&temp->PaintCellMap(), nullptr);
        CPaintCellNav after(&active->PaintCellMap(), nullptr);
        for (const gCPoint p : {gCPoint(200, 150), gCPoint(120, 150)})
        {
            before.SetRandomCell(p.x, p.y, &blue);
            after.SetRandomCell(p.x, p.y, &red);
        }
    }
    // Openness f = (255 - 128) × 255: the cell moves back by 255 - f / 255.
    CPaintCell expected = red;
    expected.Lerp255(blue, 255 - (127 * 255) / 255);
    ASSERT_EQ(manager->ProcessData(msgEndPendingEdits, nullptr, 0, 1), 0);
    CPaintCellNav merged(&active->PaintCellMap(), nullptr);
    EXPECT_EQ(merged.GetRandomCell(200, 150)->m_pxColour.Value(), expected.m_pxColour.Value());
    EXPECT_NE(expected.m_pxColour.Value(), red.m_pxColour.Value());
    EXPECT_EQ(merged.GetRandomCell(120, 150)->m_pxColour.Value(), red.m_pxColour.Value());
    // The temporary layer is empty afterwards.
    for (long i = 0; i < temp->PaintCellMap().SlotCount(); ++i)
        EXPECT_EQ(temp->PaintCellMap().GetTile(i, 1), nullptr) << i;
}

TEST_F(CFrisketManagerTest, WithoutMaskingOrSelectionTheMergeLeavesThePaint)
{
    auto* active = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
    CLayer* temp = canvas.m_LayerManager.m_pTempMaskLayer.get();
    ASSERT_TRUE(active && temp);
    CPaintCell blue, red;
    blue.m_pxColour = CPixel(0xFF0000FFu);
    red.m_pxColour = CPixel(0xFFFF0000u);
    CPaintCellNav(&temp->PaintCellMap(), nullptr).SetRandomCell(5, 5, &blue);
    CPaintCellNav(&active->PaintCellMap(), nullptr).SetRandomCell(5, 5, &red);
    FillMask(0x0080);
    canvas.m_fStencilMask = 0;
    ASSERT_EQ(manager->MergeCurrentAndTempLayer(), 0);
    EXPECT_EQ(CPaintCellNav(&active->PaintCellMap(), nullptr).GetRandomCell(5, 5)->m_pxColour.Value(),
              red.m_pxColour.Value());
}

// --- Guidance ---

TEST_F(CFrisketManagerTest, AStrokeStartedOnCoverageLandsOnTheNearestFreePixel)
{
    EdgeRect(gCRect(100, 100, 200, 200), 255);
    gCRPoint point(150.0f, 150.0f);
    ASSERT_EQ(manager->FirstUnmaskedPoint(point, 0), 0);
    // The nearest free pixels lie at 49.5 pixels, below or right of the
    // block; the bottom row is met first.
    EXPECT_NEAR(point.x, 150.0f, 0.6f);
    EXPECT_GT(point.y, 199.4f);
    EXPECT_LT(point.y, 200.5f);
    EXPECT_LT(Edge(int32_t(std::floor(point.x + 0.5f)), int32_t(std::floor(point.y + 0.5f))), 128);
    ASSERT_EQ(manager->GuidedPoints().GetSize(), 1);

    // A free start stays as it is.
    gCRPoint free(20.0f, 30.0f);
    ASSERT_EQ(manager->FirstUnmaskedPoint(free, 2), 0);
    EXPECT_EQ(free, gCRPoint(20.0f, 30.0f));
    EXPECT_EQ(manager->GuidedPoints().GetSize(), 3);
}

TEST_F(CFrisketManagerTest, AStrokeOnAWhollyCoveredMapIsRefusedAndLeftWhereItWas)
{
    ClearEdges(255);
    gCRPoint point(150.0f, 150.0f);
    EXPECT_EQ(manager->FirstUnmaskedPoint(point, 0), 2);
    EXPECT_EQ(point, gCRPoint(150.0f, 150.0f));
}

TEST_F(CFrisketManagerTest, AStrokeRunIntoAnEdgeStopsAtItsLastFreePointAndRepeatsIt)
{
    EdgeRect(gCRect(100, 0, 200, kHeight), 255);
    gCRPoint start(50.0f, 150.0f);
    ASSERT_EQ(manager->FirstUnmaskedPoint(start, 0), 0);
    gCRPoint stop;
    for (int step = 0; step < 3; ++step)
    {
        gCArray<gCRPoint> path;
        ASSERT_EQ(manager->PathUnmaskedPoints(gCRPoint(150.0f, 150.0f), path, 0), 0);
        ASSERT_EQ(path.GetSize(), 1) << step;
        if (step == 0)
            stop = path[0];
        EXPECT_EQ(path[0], stop) << step;
    }
    EXPECT_GT(stop.x, 98.5f);
    EXPECT_LT(stop.x, 99.5f);
    EXPECT_NEAR(stop.y, 150.0f, 0.6f);

    // Turned back, it leaves the edge, and through free space it goes
    // straight to its target.
    gCArray<gCRPoint> leaving;
    ASSERT_EQ(manager->PathUnmaskedPoints(gCRPoint(20.0f, 140.0f), leaving, 0), 0);
    ASSERT_GE(leaving.GetSize(), 1);
    EXPECT_LT(leaving[0].x, stop.x);
    gCArray<gCRPoint> back;
    ASSERT_EQ(manager->PathUnmaskedPoints(gCRPoint(20.0f, 140.0f), back, 0), 0);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back[0], gCRPoint(20.0f, 140.0f));
}

TEST_F(CFrisketManagerTest, AStencilMovedOverTheStrokeMovesItAtTheNextStep)
{
    gCRPoint start(150.0f, 150.0f);
    ASSERT_EQ(manager->FirstUnmaskedPoint(start, 1), 0);
    EdgeRect(gCRect(130, 130, 170, 170), 255);
    gCArray<gCRPoint> path;
    ASSERT_EQ(manager->PathUnmaskedPoints(gCRPoint(151.0f, 150.0f), path, 1), 0);
    ASSERT_EQ(path.GetSize(), 1);
    const gCRPoint moved = path[0];
    EXPECT_LT(Edge(int32_t(std::floor(moved.x + 0.5f)), int32_t(std::floor(moved.y + 0.5f))), 128);
    EXPECT_LT(std::hypot(moved.x - 150.0f, moved.y - 150.0f), 22.0f);

    // A stroke index that never started has no path.
    gCArray<gCRPoint> none;
    EXPECT_EQ(manager->PathUnmaskedPoints(gCRPoint(1.0f, 1.0f), none, 5), 6);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(CFrisketManagerTest, AStrokeStartedInARulersBandLeavesTheBandNeverIntoAGapInIt)
{
    // A guiding ruler across the middle: 350 long, 65 wide, at (200, 150).
    CFrisketWidget* ruler = Ruler(1, gCRPoint(0.0f, 0.0f));
    ASSERT_TRUE(ruler);
    // Its band covered on the edge map, with a free gap inside it.
    EdgeRect(gCRect(25, 118, 375, 183), 255);
    EdgeRect(gCRect(200, 140, 203, 160), 0);
    EXPECT_LT(manager->DistSqToRulerEdge(ruler, gCRPoint(200.0f, 10.0f), 1), 0.0f);
    const float inside = manager->DistSqToRulerEdge(ruler, gCRPoint(200.0f, 140.0f), 1);
    EXPECT_NEAR(inside, 22.5f * 22.5f, 0.01f); // 10 above the centre, the top edge at 32.5

    gCRPoint point(206.0f, 150.0f);
    ASSERT_EQ(manager->FirstUnmaskedPoint(point, 0), 0);
    EXPECT_TRUE(point.y < 118.0f || point.y > 182.0f) << point.x << ", " << point.y;
    EXPECT_NEAR(point.x, 206.0f, 1.0f);
}

TEST_F(CFrisketManagerTest, AFreePixelIsNudgedTowardItsCoveringNeighbours)
{
    const struct
    {
        uint8_t left, centre, right;
        float fx;
    } cases[] = {
        {0, 0, 0, 0.5f},                                 // nothing near
        {255, 0, 0, (255 - 128) / 256.0f},               // covered on the left
        {0, 0, 255, 1.0f - (255 - 128) / 256.0f},        // covered on the right
        {100, 50, 0, 0.5f + 50.0f * 0.5f / 128.0f},      // a slope falling to the right
        {0, 100, 50, 0.5f + (0.0f - 50.0f) / 128.0f},    // rising on the left, falling on the right
    };
    for (const auto& c : cases)
    {
        CImage8 image(3, 3);
        CImNav8 nav(&image, nullptr);
        for (int32_t y = 0; y < 3; ++y)
        {
            nav.Row(y)[0] = c.left;
            nav.Row(y)[1] = c.centre;
            nav.Row(y)[2] = c.right;
        }
        gCRPoint p(1.3f, 1.7f);
        CQK3FrisketManager::TweakOutlinePoint(p, nav);
        EXPECT_NEAR(p.x, 1.0f + c.fx, 1e-5f) << int(c.left) << " " << int(c.centre) << " " << int(c.right);
        EXPECT_NEAR(p.y, 1.5f, 1e-5f);
    }
    // A covered pixel stays as it is.
    CImage8 image(3, 3);
    CImNav8 nav(&image, nullptr);
    nav.Row(1)[1] = 200;
    gCRPoint p(1.3f, 1.7f);
    CQK3FrisketManager::TweakOutlinePoint(p, nav);
    EXPECT_EQ(p, gCRPoint(1.3f, 1.7f));
}

// Deleting a stencil while a script is recorded writes its deletion; every
// stencil of a removal of all is written; nothing outside a recording.
TEST_F(CFrisketManagerTest, DeletedStencilsAreRecordedWhileAScriptIsRecorded)
{
    CFrisketWidget* a = Ruler(CFrisketWidget::kModeGuide, gCRPoint(0.0f, 0.0f));
    CFrisketWidget* b = Ruler(CFrisketWidget::kModeGuide, gCRPoint(10.0f, 0.0f));
    CFrisketWidget* c = Ruler(CFrisketWidget::kModeGuide, gCRPoint(20.0f, 0.0f));
    ASSERT_TRUE(a && b && c);
    const uint32_t ids[3] = {a->UniqueID(), b->UniqueID(), c->UniqueID()};
    auto address = [](CFrisketWidget* w) { return int64_t(reinterpret_cast<intptr_t>(w)); };
    EXPECT_EQ(manager->ProcessData(CQK3FrisketManager::kMsgRemove, nullptr, address(a), 1), 0);
    EXPECT_TRUE(script.m_aRemoved.empty());
    script.m_nState = CScriptManagerFace::kRecording;
    EXPECT_EQ(manager->ProcessData(CQK3FrisketManager::kMsgRemove, nullptr, address(b), 1), 0);
    EXPECT_EQ(script.m_aRemoved, std::vector<uint32_t>{ids[1]});
    EXPECT_EQ(manager->ProcessData(CQK3FrisketManager::kMsgRemove, nullptr, 0, 1), 0);
    EXPECT_EQ(script.m_aRemoved, (std::vector<uint32_t>{ids[1], ids[2]}));
    EXPECT_EQ(manager->FrisketCount(), 0);
}
