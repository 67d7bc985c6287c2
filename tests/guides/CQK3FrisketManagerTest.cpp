/*
 * Drives one stencil manager through direct calls and through numbered requests to ProcessData,
 * then checks the stencils it made, the canvas mask, and the requests and placements that the
 * fixture's backbone, ui and script objects counted. Those counts build up within a test, so
 * checks compare with a total or with a count taken just before. Stencil positions are measured
 * from the painting's centre, while mask positions count from its top left corner, so the origin
 * (0, 0) lies at mask pixel (200, 150) of a 400 × 300 painting. TEST_F builds a new fixture for
 * each test, but the static id seed of CFrisketWidget outlives it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CLayer.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CFakeUIManager.h"
#include "FrisketManagerFixture.h"
#include "SDocResize.h"
#include "gCMemFile.h"
#include "gCStringTable.h"

namespace
{
using Request = CQK3FrisketManager::SRealRequest;

// A null face gives null here, and so does a face of another class, so one ASSERT_TRUE on the
// result covers both a failed creation and a wrong type.
CFrisketWidget* AsStencil(CFrisketWidgetFace* face)
{
    return dynamic_cast<CFrisketWidget*>(face);
}

// Fills the half-open rectangle: the right column and bottom row stay unpainted, so (190, 140,
// 210, 160) paints x from 190 to 209 and y from 140 to 159.
void PaintRect(CLayer& layer, const gCRect& rect)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(0xFF204080u);
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            nav.SetRandomCell(x, y, &cell);
}
} // namespace

// --- Making stencils ---

TEST_F(CFrisketManagerTest, ANewImageStencilShowsItsLongerSideAtASixthOfTheViewAtEveryZoom)
{
    // Must come before the first stencil is made, because the announcements' payloads are read
    // back only after the loop has ended.
    backbone.KeepPayload<CQK3FrisketManager::SAnnouncement>(CQK3FrisketManager::kMsgStencilAdded);
    std::vector<CFrisketWidgetFace*> made;
    for (const float zoom : {0.5f, 1.0f, 2.0f})
    {
        SCOPED_TRACE(zoom);
        View(zoom, 0.0f);
        CFrisketWidget* stencil =
            AsStencil(manager->CreateFrisket(frisket_test::Filled(60, 30, 255), 0, 0, 200, 150, gCString(u"Leaf")));
        ASSERT_TRUE(stencil);
        // The longer side on screen is (400 + 300) / 6 = 116.67 pixels, so the scale makes up for
        // the zoom: for a 60 pixel image it is about 3.89 at zoom 0.5, 1.94 at zoom 1 and 0.97 at
        // zoom 2.
        EXPECT_NEAR(stencil->Scale() * 60.0f * zoom, (400.0f + 300.0f) / 6.0f, 1e-3f);
        // Placed at the view's centre, which shows the painting's centre.
        EXPECT_NEAR(stencil->Origin().x, 0.0f, 1e-3f);
        EXPECT_NEAR(stencil->Origin().y, 0.0f, 1e-3f);
        EXPECT_EQ(stencil->Name(), gCString(u"Leaf"));
        EXPECT_EQ(stencil->Parent(), host);
        made.push_back(stencil);
    }
    // Stencils of earlier rounds stay in the list, so the loop leaves three, in the order they
    // were made.
    EXPECT_EQ(manager->FrisketCount(), 3);
    // Each was announced with its place in the list, and marked the
    // painting changed.
    const auto told = backbone.RequestsOf(CQK3FrisketManager::kMsgStencilAdded);
    ASSERT_EQ(told.size(), 3u);
    for (size_t k = 0; k < told.size(); ++k)
    {
        SCOPED_TRACE(k);
        const auto* announced = told[k].Payload<CQK3FrisketManager::SAnnouncement>();
        ASSERT_NE(announced, nullptr);
        // The index is the stencil's place after it was appended: 0, 1, then 2.
        EXPECT_EQ(announced->m_nIndex, int32_t(k));
        EXPECT_EQ(announced->m_pStencil, made[k]);
    }
    EXPECT_EQ(backbone.CountOf(msgDocumentModified), 3);

    // A ruler made at zoom 2 has scale 0.5.
    View(2.0f, 0.0f);
    CFrisketWidget* ruler = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 200, 150, gCString()));
    ASSERT_TRUE(ruler);
    EXPECT_EQ(ruler->Type(), CFrisketWidget::kTypeRuler);
    // A ruler's scale is 1 / zoom, here 1 / 2, with no part for the view's size. The view acts on
    // the ruler's length instead, as the next test shows.
    EXPECT_FLOAT_EQ(ruler->Scale(), 0.5f);
}

// The length is (width + height) / 6 × 1.219, cut to a whole number and then held within bounds
// that depend on who makes the ruler: 100 to 1000 for a new one, 10 to 10000 for one recreated by
// a script. A 20 × 10 view gives 30 / 6 × 1.219 = 6.1, which a script's ruler raises to 10; a
// 40000 × 30000 view gives about 14222, lowered to 10000.
TEST_F(CFrisketManagerTest, ARulersLengthFollowsTheViewWithinItsBoundsAndItsUnitTheBackbones)
{
    const struct
    {
        int32_t width, height;
        bool script;
        float length;
    } cases[] = {
        {100, 100, false, 100.0f},    // 33 × 1.219 is below the least
        {400, 300, false, 142.0f},    // 116.7 × 1.219, truncated
        {4000, 3000, false, 1000.0f}, // above the most
        {20, 10, true, 10.0f},        // recreated by a script: 10 .. 10000
        {400, 300, true, 142.0f},
        {40000, 30000, true, 10000.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        (void)area->SetSize(c.width, c.height, 0);
        CFrisketWidget* ruler = nullptr;
        if (c.script)
        {
            // The width is added to the id so that each scripted case has its own (920, 1300,
            // 40900). Rulers of earlier cases are still listed, and a shared id could find one of
            // those instead.
            ASSERT_EQ(manager->ProcessScriptLoadedFrisket(900 + uint32_t(c.width), 1, 1, gCRPoint(), 1.0f, 0.0f,
                                                          gCRPoint(), nullptr),
                      0);
            ruler = manager->GetFrisketByUniqueID(900 + uint32_t(c.width));
        }
        else
            ruler = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 10, 10, gCString()));
        ASSERT_TRUE(ruler);
        EXPECT_EQ(ruler->RulerLength(), c.length);
    }
    // The second unit is the backbone's measuring unit; pixels become
    // inches.
    for (const auto& [unit, expected] : {std::pair{2, 2L}, std::pair{0, 1L}, std::pair{3, 3L}})
    {
        // The setting has to be stored before the ruler is made, since each round checks the unit
        // that a new ruler starts with. Unit 0 becomes 1 and the others pass unchanged.
        backbone.StoreSetting(msgUnits, int32_t(unit));
        CFrisketWidget* ruler = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 10, 10, gCString()));
        ASSERT_TRUE(ruler);
        EXPECT_EQ(ruler->Unit23(), expected) << unit;
    }
}

// Pins down the generator's first three numbers from the words (0, 0), then starts the manager's
// generator from the same words, so that the place can be worked out by hand. A change in the
// number or order of draws moves the ruler and fails here.
TEST_F(CFrisketManagerTest, ARandomPlaceComesFromTheManagersGenerator)
{
    CRandom words(0, 0);
    EXPECT_NEAR(words.NextReal(), 0.2773993164f, 1e-7f);
    EXPECT_NEAR(words.NextReal(), 0.5621957965f, 1e-7f);
    EXPECT_NEAR(words.NextReal(), 0.4870190322f, 1e-7f);

    manager->Random().SetWords(0, 0);
    // The place (-1, -1) asks for a random one.
    CFrisketWidget* ruler = AsStencil(manager->CreateFrisket(nullptr, 1, 1, -1, -1, gCString()));
    ASSERT_TRUE(ruler);
    // In a window: x from the third draw, y from the second.
    EXPECT_NEAR(ruler->Origin().x, 400.0f * (0.7f + 0.2f * 0.4870190322f) - 200.0f, 1e-3f);
    // Worked through, x is 400 × 0.7974 - 200 = 118.96 and y is 300 × 0.6687 - 150 = 50.60. Taking
    // off half the view turns a view position into one measured from the centre.
    EXPECT_NEAR(ruler->Origin().y, 300.0f * (0.5f + 0.3f * 0.5621957965f) - 150.0f, 1e-3f);
}

// The random x runs from 0.7 to 0.9 of the view's width, so up to 360 of 400, which is past the
// 329 where a 142 pixel ruler still fits. The place therefore has to be held back by half the
// ruler's drawn length, and several seeds are tried at each zoom so that draws near the far end
// come up.
TEST_F(CFrisketManagerTest, ARulerPlacedAtRandomLiesWhollyInTheView)
{
    // The place keeps to the right of a 400 × 300 view, where a ruler of
    // 142 centred past 329 would end beyond the edge; at zoom 2 it is 100
    // long (its least), drawn 100 wide; at zoom 0.75 the painting shows in
    // the view's middle 300 × 225 only, and the ruler lies on it.
    const struct
    {
        float zoom;
        gCRect painting;
    } views[] = {{1.0f, gCRect(0, 0, 400, 300)},
                 {2.0f, gCRect(0, 0, 400, 300)},
                 {0.75f, gCRect(50, 37, 350, 262)}};
    for (const auto& v : views)
        for (uint32_t seed = 0; seed < 24; ++seed)
        {
            SCOPED_TRACE(testing::Message() << v.zoom << " " << seed);
            View(v.zoom, 0.0f);
            // Fixed words for each seed make a failure repeatable; the trace names the zoom and
            // seed to run again.
            manager->Random().SetWords(seed, 7 * seed + 1);
            CFrisketWidget* ruler = AsStencil(manager->CreateFrisket(nullptr, 1, 1, -1, -1, gCString()));
            ASSERT_TRUE(ruler);
            const gCRPoint centre = ruler->Centre(), extent = ruler->Extent();
            // Works on the ruler's two ends, half its extent either side of the centre, carried
            // into view pixels where the painting's edges are given. The tolerance of 0.001 allows
            // for float rounding.
            const gCRPoint left = manager->TranslateCanvasToFrisket(gCRPoint(centre.x - extent.x * 0.5f, centre.y));
            const gCRPoint right = manager->TranslateCanvasToFrisket(gCRPoint(centre.x + extent.x * 0.5f, centre.y));
            EXPECT_GE(left.x, float(v.painting.left) - 1e-3f);
            EXPECT_LE(right.x, float(v.painting.right) + 1e-3f);
            // Guards the edge checks: a ruler shrunk to almost nothing would pass them too.
            EXPECT_GT(right.x - left.x, 99.0f);
            EXPECT_GE(left.y, float(v.painting.top) - 1e-3f);
            EXPECT_LE(left.y, float(v.painting.bottom) + 1e-3f);
        }
}

TEST_F(CFrisketManagerTest, WithoutACanvasNothingIsMadeAndTheImageStaysTheCallers)
{
    manager->SetCanvas(nullptr);
    // Other tests hand over the result of Filled and keep no owner. Here the image stays in a
    // unique_ptr, because a refused creation must leave it with the caller: had the manager freed
    // it, it would be freed twice.
    std::unique_ptr<CImage8> image(frisket_test::Filled(20, 20, 255));
    EXPECT_EQ(manager->CreateFrisket(image.get(), 0, 0, 10, 10, gCString()), nullptr);
    EXPECT_EQ(manager->FrisketCount(), 0);
    EXPECT_TRUE(image->HasPixels());
}

// --- Requests ---

TEST_F(CFrisketManagerTest, PlacementRequestsAreHeldProtectedOnceAndAlwaysRecorded)
{
    script.m_nState = 1;
    CFrisketWidget* stencil = AsStencil(manager->CreateFrisket(frisket_test::Filled(60, 60, 255), 0, 0, 200, 150,
                                                               gCString()));
    ASSERT_TRUE(stencil);
    // Rotation counts in turns and wraps into 0 to 1, so 1.25 becomes 0.25 and -0.25 becomes 0.75;
    // scale is capped at 100 and aspect is held between 0.1 and 10. Each row stores a value
    // different from the one before it, which is why each must add exactly one undo record.
    const struct
    {
        uint32_t id;
        float asked, stored;
    } cases[] = {
        {CQK3FrisketManager::kMsgRotation, 1.25f, 0.25f},
        {CQK3FrisketManager::kMsgRotation, -0.25f, 0.75f},
        {CQK3FrisketManager::kMsgScale, 200.0f, 100.0f},
        {CQK3FrisketManager::kMsgAspect, 0.01f, 0.1f},
        {CQK3FrisketManager::kMsgAspect, 20.0f, 10.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.asked);
        const long protects = backbone.CountOf(msgProtectStencilTransform0);
        const int recorded = script.m_nPlacements;
        Request set{stencil, c.asked};
        // The last argument gives the direction: 1 sets the stencil from m_rValue, 0 writes the
        // stencil's value into it.
        ASSERT_EQ(manager->ProcessData(c.id, nullptr, frisket_test::Addr(&set), 1), 0);
        Request get{stencil, 0.0f};
        ASSERT_EQ(manager->ProcessData(c.id, nullptr, frisket_test::Addr(&get), 0), 0);
        EXPECT_FLOAT_EQ(get.m_rValue, c.stored);
        EXPECT_EQ(backbone.CountOf(msgProtectStencilTransform0), protects + 1);
        const auto protect = backbone.RequestsOf(msgProtectStencilTransform0).back();
        // The cast matters because the address travels as a plain integer. A pointer to a base
        // class can differ in value from one to the derived object, and nothing corrects that once
        // it is a number.
        EXPECT_EQ(protect.m_nValue, frisket_test::Addr(static_cast<CFrisketWidgetFace*>(stencil)));
        EXPECT_GT(script.m_nPlacements, recorded);

        // The same value again: no undo record, but still recorded.
        const int again = script.m_nPlacements;
        // What counts as the same is the value after wrapping or capping: 1.25 asked again comes
        // to 0.25, which the stencil already has, so nothing is protected.
        ASSERT_EQ(manager->ProcessData(c.id, nullptr, frisket_test::Addr(&set), 1), 0);
        EXPECT_EQ(backbone.CountOf(msgProtectStencilTransform0), protects + 1);
        EXPECT_EQ(script.m_nPlacements, again + 1);
    }

    // Resetting scale and aspect brings both back to 1.
    Request reset{stencil, 0.0f};
    // Scale stands at 100 and aspect at 10 from the last rows, so one request has to change both.
    ASSERT_EQ(manager->ProcessData(CQK3FrisketManager::kMsgResetScale, nullptr, frisket_test::Addr(&reset), 1), 0);
    EXPECT_FLOAT_EQ(stencil->Scale(), 1.0f);
    EXPECT_FLOAT_EQ(stencil->Aspect(), 1.0f);
    // A request for no listed stencil is ignored.
    Request stray{nullptr, 0.5f};
    EXPECT_EQ(manager->ProcessData(CQK3FrisketManager::kMsgRotation, nullptr, frisket_test::Addr(&stray), 1), 0);
}

TEST_F(CFrisketManagerTest, RemovingStencilsIsRecordedOnlyWhenThereAreAny)
{
    // The value 0 names no single stencil and means all of them. With an empty list there is
    // nothing to protect, yet the ui is still told, again with 0.
    ASSERT_EQ(manager->ProcessData(msgRemoveFrisket, nullptr, 0, 1), 0);
    EXPECT_EQ(backbone.CountOf(msgProtectStencilTransform1), 0);
    ASSERT_EQ(ui.CountOf(msgStencilRemoved), 1);
    EXPECT_EQ(ui.RequestsOf(msgStencilRemoved)[0].m_nValue, 0);

    CFrisketWidget* first = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 100, 100, gCString()));
    CFrisketWidget* second = AsStencil(manager->CreateFrisket(nullptr, 1, 2, 300, 200, gCString()));
    ASSERT_TRUE(first && second);
    // Read now, while the stencil still exists, since the notice after its removal is checked
    // against this id.
    const uint32_t id = first->UniqueID();
    // One stencil, named by its face as the history names it.
    ASSERT_EQ(manager->ProcessData(msgRemoveFrisket, nullptr,
                                   frisket_test::Addr(static_cast<CFrisketWidgetFace*>(first)), 1),
              0);
    ASSERT_EQ(backbone.CountOf(msgProtectStencilTransform1), 1);
    EXPECT_EQ(backbone.RequestsOf(msgProtectStencilTransform1)[0].m_nValue,
              frisket_test::Addr(static_cast<CFrisketWidgetFace*>(first)));
    EXPECT_EQ(manager->FrisketCount(), 1);
    EXPECT_EQ(manager->FrisketAt(0), second);
    EXPECT_EQ(ui.RequestsOf(msgStencilRemoved).back().m_nValue, int64_t(id));
    // Then all of them.
    ASSERT_EQ(manager->ProcessData(msgRemoveFrisket, nullptr, 0, 1), 0);
    EXPECT_EQ(manager->FrisketCount(), 0);
    // Removal also takes the widgets off the host, so neither a stencil nor a pin widget stays
    // behind as a child.
    EXPECT_EQ(host->ChildCount(), 0);
    EXPECT_EQ(backbone.CountOf(msgProtectStencilTransform1), 2);
    EXPECT_EQ(ui.RequestsOf(msgStencilRemoved).back().m_nValue, 0);
}

TEST_F(CFrisketManagerTest, TheHistoryFindsStencilsByIndexAndIdAndCountsThem)
{
    CFrisketWidget* first = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 100, 100, gCString()));
    CFrisketWidget* second = AsStencil(manager->CreateFrisket(nullptr, 2, 1, 300, 200, gCString()));
    ASSERT_TRUE(first && second);
    int32_t count = 0;
    ASSERT_EQ(manager->ProcessData(msgFrisketCount, nullptr, frisket_test::Addr(&count), 0), 0);
    EXPECT_EQ(count, 2);
    SFrisketAtIndex at;
    at.m_nIndex = 1;
    ASSERT_EQ(manager->ProcessData(msgFrisketAtIndex, nullptr, frisket_test::Addr(&at), 0), 0);
    EXPECT_EQ(at.m_pWidget, static_cast<CFrisketWidgetFace*>(second));
    at.m_nIndex = 2;
    ASSERT_EQ(manager->ProcessData(msgFrisketAtIndex, nullptr, frisket_test::Addr(&at), 0), 0);
    // The index 2 is one past the end. The same struct still held the second stencil from the call
    // before, so the manager has to write null into it rather than leave it alone; the request
    // itself still returns 0.
    EXPECT_EQ(at.m_pWidget, nullptr);
    SFrisketById byId;
    byId.m_nID = first->UniqueID();
    ASSERT_EQ(manager->ProcessData(msgFrisketById, nullptr, frisket_test::Addr(&byId), 0), 0);
    EXPECT_EQ(byId.m_pWidget, static_cast<CFrisketWidgetFace*>(first));
    EXPECT_EQ(manager->GetIndexForFrisket(second), 1);
    EXPECT_EQ(manager->GetFrisketByOldUID(first->UniqueID()), nullptr); // made here, no stored id
}

// The cover is the reverse of the paint. Three cases are made on the same layer, from empty
// through a small square to fully painted, and the order matters because the paint is never taken
// off again.
TEST_F(CFrisketManagerTest, AStencilFromAPaintedLayerCoversWhatTheLayerLeavesFree)
{
    auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
    ASSERT_TRUE(layer);
    // Starts the mask at 0, so that any 255 found later was put there by the stencil.
    FillMask(0);

    // An empty layer leaves everything free of paint: the stencil covers
    // the whole painting, to its outermost pixels.
    SFrisketFromLayer empty;
    empty.m_nLayer = 0;
    ASSERT_EQ(manager->ProcessData(msgMakeFrisketFromLayer, nullptr, frisket_test::Addr(&empty), 1), 0);
    ASSERT_TRUE(empty.m_pWidget);
    EXPECT_EQ(manager->FrisketCount(), 1);
    EXPECT_EQ(ui.CountOf(CQK3FrisketManager::kMsgFromLayerDone), 1);
    for (const gCPoint& at : {gCPoint(0, 0), gCPoint(kWidth - 1, kHeight - 1), gCPoint(200, 150), gCPoint(0, 299)})
        EXPECT_EQ(Mask(at.x, at.y) & 0xFF, 255) << at.x << ", " << at.y;
    // A layer that does not exist still makes nothing.
    SFrisketFromLayer missing;
    // A missing layer is not reported as an error: the request returns 0, and the null widget is
    // the sign that nothing was made.
    missing.m_nLayer = 7;
    ASSERT_EQ(manager->ProcessData(msgMakeFrisketFromLayer, nullptr, frisket_test::Addr(&missing), 1), 0);
    EXPECT_EQ(missing.m_pWidget, nullptr);
    EXPECT_EQ(manager->FrisketCount(), 1);
    (void)manager->ProcessData(CQK3FrisketManager::kMsgRemoveAllQuietly, nullptr, 0, 1);
    FillMask(0);

    // A painted square: free inside it, covered in the margin around it.
    PaintRect(*layer, gCRect(190, 140, 210, 160));
    SFrisketFromLayer square;
    // This flag asks for the undo record. The two requests before it left the flag alone, and the
    // count of 1 below shows that they added none.
    square.m_nFlag = 1;
    ASSERT_EQ(manager->ProcessData(msgMakeFrisketFromLayer, nullptr, frisket_test::Addr(&square), 1), 0);
    ASSERT_TRUE(square.m_pWidget);
    EXPECT_EQ(Mask(200, 150) & 0xFF, 0);
    EXPECT_EQ(Mask(170, 150) & 0xFF, 255);
    EXPECT_EQ(Mask(200, 120) & 0xFF, 255);
    // The margin is limited: 20 pixels left of the square, at x = 170, is covered, but 70 pixels
    // left, at x = 120, lies outside the stencil and stays free.
    EXPECT_EQ(Mask(120, 150) & 0xFF, 0);
    ASSERT_EQ(backbone.CountOf(msgProtectStencilFromLayer), 1);
    EXPECT_EQ(backbone.RequestsOf(msgProtectStencilFromLayer)[0].m_pData, square.m_pWidget);

    // The whole layer painted: the stencil covers nothing of the painting.
    // Its own mask is exact; the picture read straight at zoom 1 is softened
    // at its edges, over the painting's outermost pixel.
    (void)manager->ProcessData(CQK3FrisketManager::kMsgRemoveAllQuietly, nullptr, 0, 1);
    PaintRect(*layer, gCRect(0, 0, kWidth, kHeight));
    SFrisketFromLayer whole;
    ASSERT_EQ(manager->ProcessData(msgMakeFrisketFromLayer, nullptr, frisket_test::Addr(&whole), 1), 0);
    ASSERT_TRUE(whole.m_pWidget);
    EXPECT_EQ(MaxMask(gCRect(2, 2, kWidth - 2, kHeight - 2)), 0u);
    View(2.0f, 0.0f);
    // Requested after the zoom change so that the mask is made again at zoom 2; the check then
    // needs no inset at the border.
    ASSERT_EQ(manager->ProcessData(CQK3FrisketManager::kMsgRemask, nullptr, 0, 1), 0);
    EXPECT_EQ(MaxMask(), 0u);
    EXPECT_EQ(backbone.CountOf(msgProtectStencilFromLayer), 1); // not asked this time
}

TEST_F(CFrisketManagerTest, TheViewChangeHidesStencilsAndShowsAgainOnlyThoseThatWereShown)
{
    CFrisketWidget* shown = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 100, 100, gCString()));
    CFrisketWidget* hidden = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 300, 200, gCString()));
    ASSERT_TRUE(shown && hidden);
    // One stencil is hidden beforehand, to tell bringing back what was shown from simply showing
    // everything.
    ASSERT_EQ(hidden->SetShow(0, 0, 0), 0);
    // Two starts of a change before its end (a resize inside a turn) do not
    // lose what was shown.
    ASSERT_EQ(manager->ProcessData(msgViewChange, nullptr, 0, 1), 0);
    // The value 0 starts a change and 1 ends it. If this second start noted visibility afresh, it
    // would find both stencils hidden and the end would show neither.
    ASSERT_EQ(manager->ProcessData(msgViewChange, nullptr, 0, 1), 0);
    EXPECT_FALSE(shown->Visible());
    EXPECT_FALSE(hidden->Visible());
    ASSERT_EQ(manager->ProcessData(msgViewChange, nullptr, 1, 1), 0);
    EXPECT_TRUE(shown->Visible());
    EXPECT_FALSE(hidden->Visible());
    const auto notices = ui.RequestsOf(CQK3FrisketManager::kMsgViewChangeNotice);
    // The ui gets a notice for each request, the repeated start included: 0, 0, 1.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].m_nValue, 0);
    EXPECT_EQ(notices[2].m_nValue, 1);
}

TEST_F(CFrisketManagerTest, HidingAllStencilsIsOneUndoRecordAndLetsPaintThrough)
{
    FillMask(0);
    // The two stencils centre on mask pixels (200, 150) and (300, 150). The first is checked
    // before hiding, the second after showing again.
    ASSERT_TRUE(Stencil(frisket_test::Filled(40, 40, 255), 0, gCRPoint(0.0f, 0.0f)));
    ASSERT_TRUE(Stencil(frisket_test::Filled(40, 40, 255), 0, gCRPoint(100.0f, 0.0f)));
    ASSERT_EQ(Mask(200, 150) & 0xFF, 255);
    ASSERT_EQ(manager->SetAllStencilVisibilityStates(0, 1), 0);
    ASSERT_EQ(backbone.CountOf(msgProtectStencilTransform0), 1);
    // The value 0 stands for all stencils at once, which is how two of them need just one record.
    EXPECT_EQ(backbone.RequestsOf(msgProtectStencilTransform0)[0].m_nValue, 0);
    EXPECT_EQ(MaxMask(), 0u);
    EXPECT_EQ(canvas.m_fStencilMask, 0);
    ASSERT_EQ(manager->SetAllStencilVisibilityStates(1, 1), 0);
    EXPECT_EQ(Mask(300, 150) & 0xFF, 255);
}

// Covers both kinds of resize: one that stretches the contents, and one that only moves the old
// painting within a canvas of another size.
TEST_F(CFrisketManagerTest, StencilsStayOverTheirPlaceWhenTheDocumentIsResized)
{
    CFrisketWidget* stencil = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 250, 100, gCString()));
    ASSERT_TRUE(stencil);
    const gCRPoint origin = stencil->Origin();
    ASSERT_EQ(stencil->SetPin(gCRPoint(4.0f, -6.0f), 0), 0);
    const float scale = stencil->Scale();

    // Scaled contents: everything grows with the width, the origin's y with
    // the height.
    SDocResize stretch;
    stretch.m_nWidth = 800;
    stretch.m_nHeight = 450;
    stretch.m_fStretch = 1;
    ASSERT_EQ(manager->ProcessData(msgDocumentResized, nullptr, frisket_test::Addr(&stretch), 1), 0);
    EXPECT_FLOAT_EQ(stencil->Scale(), scale * 2.0f);
    // Both parts of the pin offset follow the width's factor, 800 / 400 = 2, so -6 becomes -12 and
    // not -9. Only the origin's y uses the height's factor, 450 / 300 = 1.5; an origin of (50,
    // -50) would go to (100, -75).
    EXPECT_EQ(stencil->PinOffset(), gCRPoint(8.0f, -12.0f));
    EXPECT_FLOAT_EQ(stencil->Origin().x, origin.x * 2.0f);
    EXPECT_FLOAT_EQ(stencil->Origin().y, origin.y * 1.5f);

    // A larger canvas with the old painting at (30, 10): the stencil keeps
    // its place on the painting.
    const gCRPoint before = stencil->Origin();
    SDocResize grow;
    grow.m_nWidth = 500;
    grow.m_nHeight = 340;
    grow.m_ptOffset = gCPoint(30, 10);
    ASSERT_EQ(manager->AdjustFrisketsForDocResize(grow), 0);
    // Positions count from the centre, which moves by half the growth: (500 - 400) / 2 = 50 across
    // and (340 - 300) / 2 = 20 down. The old painting moved by (30, 10), so a stencil shifts by
    // (-20, -10) to stay on it. The old size is still 400 × 300 here, not the 800 × 450 of the
    // request above.
    EXPECT_FLOAT_EQ(stencil->Origin().x, before.x - (50.0f - 30.0f));
    EXPECT_FLOAT_EQ(stencil->Origin().y, before.y - (20.0f - 10.0f));
}

TEST_F(CFrisketManagerTest, AStencilBlockComesBackAsAStencilInItsPlace)
{
    CFrisketWidget* ruler = AsStencil(manager->CreateFrisket(nullptr, 1, 2, 120, 80, gCString()));
    ASSERT_TRUE(ruler);
    Request turn{ruler, 0.125f};
    ASSERT_EQ(manager->ProcessData(CQK3FrisketManager::kMsgRotation, nullptr, frisket_test::Addr(&turn), 1), 0);
    gCMemFile block;
    ASSERT_EQ(ruler->SaveData(block, 1), 0);
    const int64_t length = block.Length();
    // Writing left the position at the end of the block, so it has to go back to 0 before loading.
    ASSERT_EQ(block.SetFilePos(0), 0);
    ASSERT_EQ(manager->ProcessData(msgLoadFrisket, &block, length, 1), 0);
    ASSERT_EQ(manager->FrisketCount(), 2);
    CFrisketWidget* loaded = manager->FrisketAt(1);
    EXPECT_EQ(loaded->Type(), CFrisketWidget::kTypeRuler);
    EXPECT_EQ(loaded->Mode(), 2);
    EXPECT_FLOAT_EQ(loaded->Rotation(), 0.125f);
    EXPECT_EQ(loaded->Origin(), ruler->Origin());
    EXPECT_EQ(loaded->Parent(), host);
    // The loaded stencil keeps the saved id as its old id. The ruler it was saved from was made
    // here and has no stored id, so the search finds the loaded one alone.
    EXPECT_EQ(manager->GetFrisketByOldUID(ruler->UniqueID()), loaded);

    // A damaged block makes nothing.
    gCMemFile damaged;
    ASSERT_EQ(damaged.WriteUint32(CFrisketWidgetFace::kBlockTag), 0);
    // The tag is right, so the load gets past it, but the next value is 2 to the power 40 in a
    // stream of just 12 bytes.
    ASSERT_EQ(damaged.WriteInt64(int64_t(1) << 40), 0);
    ASSERT_EQ(damaged.SetFilePos(0), 0);
    EXPECT_NE(manager->LoadFrisketFromProjectFile(&damaged, damaged.Length()), 0);
    EXPECT_EQ(manager->FrisketCount(), 2);
    // Each stencil is one child of the host, plus one more if it has a pin widget: 2 or 4 for two
    // stencils. A failed load that left a widget behind would show up here.
    EXPECT_EQ(host->ChildCount(), ruler->PinWidget() ? 4 : 2);
}

TEST_F(CFrisketManagerTest, AScriptRecreatesAStencilFromExactlyOneSource)
{
    // An image stencil (type 0) needs a stream to read from, and a ruler (type 1) must come
    // without one. Either mismatch returns 6 and makes nothing.
    EXPECT_EQ(manager->ProcessScriptLoadedFrisket(5, 0, 1, gCRPoint(), 1.0f, 0.0f, gCRPoint(), nullptr), 6);
    gCMemFile stream;
    EXPECT_EQ(manager->ProcessScriptLoadedFrisket(5, 1, 1, gCRPoint(), 1.0f, 0.0f, gCRPoint(), &stream), 6);
    EXPECT_EQ(manager->FrisketCount(), 0);

    ASSERT_EQ(manager->ProcessScriptLoadedFrisket(77, 1, 2, gCRPoint(10.0f, -5.0f), 0.75f, 0.3f,
                                                  gCRPoint(3.0f, 4.0f), nullptr),
              0);
    // Unlike a stencil loaded from a block, this one takes the script's id as its own unique id.
    CFrisketWidget* ruler = manager->GetFrisketByUniqueID(77);
    ASSERT_TRUE(ruler);
    EXPECT_EQ(ruler->Mode(), 2);
    EXPECT_EQ(ruler->Origin(), gCRPoint(10.0f, -5.0f));
    EXPECT_FLOAT_EQ(ruler->Scale(), 0.75f);
    EXPECT_FLOAT_EQ(ruler->Rotation(), 0.3f);
    EXPECT_EQ(ruler->PinOffset(), gCRPoint(3.0f, 4.0f));
    EXPECT_EQ(backbone.CountOf(CQK3FrisketManager::kMsgStencilAdded), 1);
    // The two refused calls above count as well, so a total of 1 also shows that they left no
    // record.
    ASSERT_EQ(backbone.CountOf(msgProtectStencilLoaded), 1);
    EXPECT_EQ(backbone.RequestsOf(msgProtectStencilLoaded)[0].m_nValue,
              frisket_test::Addr(static_cast<CFrisketWidgetFace*>(ruler)));
}

TEST_F(CFrisketManagerTest, NoCategoryMayTakeTheNameOfTheStencilsOnTheCanvas)
{
    gCStringTable strings;
    ASSERT_EQ(strings.AddEntry(CQK3FrisketManager::kOnCanvasGroupText, gCString(u"On Canvas"), gCString()), 0);
    app.SetStringTable(&strings);
    // Case is ignored, but the whole name has to match: a longer name that begins the same way is
    // allowed, and so is an empty one.
    for (const char16_t* name : {u"On Canvas", u"on canvas", u"ON CANVAS"})
        EXPECT_EQ(CQK3FrisketManager::IsCollectionCategoryNameValid(gCString(name)), 0);
    for (const char16_t* name : {u"On Canvas 2", u"Shapes", u""})
        EXPECT_EQ(CQK3FrisketManager::IsCollectionCategoryNameValid(gCString(name)), 1);
    // The table is a local object, so the app must let go of it before it is destroyed. The checks
    // above use EXPECT, which carries on after a failure; an ASSERT would return and skip this
    // line.
    app.SetStringTable(nullptr);
}

TEST_F(CFrisketManagerTest, ANewDocumentStartsTheStencilIdsAgain)
{
    // A value other than 0 is set first, so that the reset can be seen. The first stencil of the
    // new document then takes the seed's own value, making 0 a valid id.
    CFrisketWidget::m_nFrisketIDSeed = 40;
    ASSERT_EQ(manager->ProcessData(msgCreateProject, nullptr, 0, 1), 0);
    EXPECT_EQ(CFrisketWidget::m_nFrisketIDSeed, 0);
    CFrisketWidget* ruler = AsStencil(manager->CreateFrisket(nullptr, 1, 1, 10, 10, gCString()));
    ASSERT_TRUE(ruler);
    EXPECT_EQ(ruler->UniqueID(), 0u);
}

TEST_F(CFrisketManagerTest, AChoiceOfTheStencilMenuRunsItsCommandAndOtherMenusAreLeftAlone)
{
    CFakeUIManager commands;
    // Declared after the manager it points to, so it is destroyed first, as locals go in reverse
    // order.
    CScopedUIModule scoped(&commands);
    // The top bit is set, so where long has 32 bits this is a negative number. Sending and
    // comparing the same long constant keeps both sides equal either way.
    constexpr long kCreateRuler = long(0xB2DFA105);
    // The menu's id travels in the pointer argument as a plain number; it is not an address and
    // must not be followed.
    const auto list = [](long id) { return reinterpret_cast<const void*>(static_cast<intptr_t>(id)); };
    // The result 2 says that the choice was dealt with here, while the 0 below lets it go on.
    EXPECT_EQ(manager->ProcessData(msgPopupMenuChoice, list(CQK3FrisketManager::kPopupListID), kCreateRuler, 1), 2);
    ASSERT_EQ(commands.m_aCommands.size(), 1u);
    EXPECT_EQ(commands.m_aCommands[0].m_nId, kCreateRuler);
    // Another menu's choice goes on to its own target.
    EXPECT_EQ(manager->ProcessData(msgPopupMenuChoice, list(100024), kCreateRuler, 1), 0);
    EXPECT_EQ(commands.m_aCommands.size(), 1u);
}
