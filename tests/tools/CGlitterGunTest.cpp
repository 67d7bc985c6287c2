/*
 * Checks a glitter spraying tool by comparing whole canvases of cells packed into 64-bit values.
 * Spray sets up one segment by hand and runs StrokeMain once, while GlitterStroke sends a full
 * stroke through the tool; both seed the tool's generator first, so that two runs can be compared
 * cell by cell. Neither clears the map, so a test that wants a fresh result zeroes it beforehand.
 * Other tests cover masks, preserved alpha, undo, tracing and saved settings, and the last one
 * checks the plane a flake rests on with plain numbers and no canvas.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "CGlitterGun.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CWidget.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
class GlitterTest : public CStrokeTest
{
protected:
    GlitterTest()
    {
        glitter.InitializeTool();
        glitter.m_pCanvas = &canvas;
    }

    // One spray at (150, 100), the stroke heading along the tangent, from a
    // fixed state of the generator; the cells it leaves.
    std::vector<uint64_t> Spray(float tx, float ty, float tiltAltitude, float tiltDirection, int32_t corner = 0,
                                int32_t reversed = 0)
    {
        // Seeding on every call makes the flakes the same from one spray to the next, so a
        // difference in the cells comes from the arguments or from what was already on the map.
        glitter.m_Random.SetWords(9, 0);
        glitter.m_fReversed = reversed;
        for (CToolBase::CSegInterp* s : {&glitter.m_segStart, &glitter.m_segEnd})
        {
            // The segment runs four pixels to the right, from x = 146 to x = 150. The tangent is
            // set apart from it below, so a test can turn the heading without moving the spray.
            s->m_Point = CToolBase::CStrokePoint(Sample(s == &glitter.m_segStart ? 146.0f : 150.0f, 100.0f));
            s->m_Point.m_rTiltAltitude = tiltAltitude;
            s->m_Point.m_rTiltDirection = tiltDirection;
        }
        // The break is marked on the end point only. StrokeMain may flip m_fReversed when it meets
        // one, which is why that flag is set again for each spray.
        glitter.m_segEnd.m_Point.m_fBreak = corner;
        glitter.m_segEnd.m_ptTangent = gCRPoint(tx, ty);
        glitter.CalcInputEffectsBeforeStrokeSegment();
        gCRect area;
        EXPECT_EQ(glitter.StrokeMain(&navs, area), 2);
        return Cells();
    }

    // A stroke of the glitter alone: the cells it leaves.
    std::vector<uint64_t> GlitterStroke(CGlitterGun& g, int32_t strokeNum)
    {
        g.m_nStrokeNum = strokeNum;
        // The generator is seeded from the stroke number before the press, so that the number
        // alone decides the flakes of otherwise equal tools.
        g.m_Random.SetWords(uint32_t(strokeNum), 0);
        EXPECT_EQ(Stroke(g, Line(40.0f, 80.0f, 260.0f, 120.0f, 25)), 0);
        return Cells();
    }

    CGlitterGun glitter;
};

// Counts the cells that differ. Both vectors must have the same length, as the loop runs over the
// first and indexes the second with it.
long Changed(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
{
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST_F(GlitterTest, TheWeightSetsTheAttemptsPerSquarePixel)
{
    glitter.SetToolSize(1.0f);
    // An upright stylus at full pressure: a square box of 140 pixels.
    struct SCase
    {
        float weight, perPixel, slack;
    };
    // The rates fit 0.02 plus the square of the weight, over 50. For the box of 19600 pixels that
    // gives about 7.8 attempts at weight 0, 105.8 at 0.5 and 399.8 at 1. The slack widens as the
    // count grows.
    for (const SCase c : {SCase{0.0f, 0.02f / 50.0f, 1.0f}, SCase{1.0f, 1.02f / 50.0f, 12.0f},
                          SCase{0.5f, 0.27f / 50.0f, 4.0f}})
    {
        glitter.SetToolWeight(c.weight);
        (void)Spray(1.0f, 0.0f, 1.0f, 0.0f);
        EXPECT_NEAR(double(glitter.m_nLastAttempts), double(c.perPixel) * 140.0 * 140.0, c.slack) << c.weight;
    }
}

TEST_F(GlitterTest, FlakeRadiusFollowsTheFlakeSize)
{
    // Only the two ends of the range are checked: a radius of 1.6 at size 0 and of 6.8 at size 1.
    for (float size : {0.0f, 1.0f})
    {
        ASSERT_EQ(glitter.SetToolProperty(CGlitterGun::kSettingFlakeSize, size), 0);
        glitter.CalcInputEffectsBeforeStrokeSegment();
        EXPECT_FLOAT_EQ(glitter.FlakeRadius(), size == 0.0f ? 1.6f : 6.8f);
    }
}

TEST_F(GlitterTest, AnUprightStylusSpraysAlongTheStrokeAndTurnsAtEachCorner)
{
    glitter.SetToolSize(0.6f);
    glitter.SetToolWeight(1.0f);
    const std::vector<uint64_t> ahead = Spray(1.0f, 0.0f, 0.97f, 0.1f);
    // A blank cell packs to zero, so comparing with a vector of zeros counts the painted cells. It
    // also shows that the equal sprays below are not equal merely by being empty.
    EXPECT_GT(Changed(ahead, std::vector<uint64_t>(ahead.size(), 0)), 200);
    // Upright, the tilt's direction is not read.
    map->Zero();
    EXPECT_EQ(Spray(1.0f, 0.0f, 0.97f, 0.6f), ahead);
    map->Zero();
    const std::vector<uint64_t> backward = Spray(-1.0f, 0.0f, 0.97f, 0.1f);
    EXPECT_NE(backward, ahead);
    // A corner turns the spray half a turn: forwards now sprays as the
    // stroke heading back did.
    map->Zero();
    EXPECT_EQ(Spray(1.0f, 0.0f, 0.97f, 0.1f, 1, 0), backward);
    EXPECT_EQ(glitter.m_fReversed, 1);
    // A tilted stylus sprays by its tilt, not along the stroke.
    map->Zero();
    EXPECT_NE(Spray(1.0f, 0.0f, 0.5f, 0.1f), Spray(1.0f, 0.0f, 0.5f, 0.6f));
}

TEST_F(GlitterTest, TheSameStrokeNumberGivesTheSameGlitter)
{
    for (int32_t shape : {CGlitterGun::kSquare, CGlitterGun::kBlob, CGlitterGun::kMixed})
    {
        // Each run starts from a cleared map and a new tool, so nothing but the stroke number can
        // carry over or differ between runs of one shape.
        auto run = [&](int32_t strokeNum)
        {
            map->Zero();
            CGlitterGun g;
            g.InitializeTool();
            g.m_nFlakeShape = shape;
            g.m_rColourVariation = 0.5f;
            g.SetToolWeight(0.8f);
            return GlitterStroke(g, strokeNum);
        };
        const std::vector<uint64_t> first = run(3);
        EXPECT_GT(Changed(first, std::vector<uint64_t>(first.size(), 0)), 1000) << shape;
        EXPECT_EQ(run(3), first) << shape;
        // Another number must give other glitter, or the equality above would also hold for a tool
        // that ignored its number.
        EXPECT_NE(run(4), first) << shape;
    }
}

TEST_F(GlitterTest, UnselectedCellsStayAndPreservedAlphaNeverChanges)
{
    CImage16& mask = *canvas.m_pSelectionMask;
    {
        CImNav16 m(&mask);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m.Row(y)[x] = x < 150 ? 0xFFFF : 0;
    }
    CPaintCellMap& scratch = canvas.m_LayerManager.m_pTempMaskLayer->PaintCellMap();
    CPaintCellNav scratchCells(&scratch, nullptr);
    CImNav16 maskNav(&mask);
    // The masked stroke needs both: the mask to read and the scratch cells of the temporary mask
    // layer to work in. They are cleared again below, before the part on preserved alpha, which
    // runs without a mask.
    navs.m_pScratchCells = &scratchCells;
    navs.m_pMask = &maskNav;
    glitter.SetToolWeight(1.0f);
    const std::vector<uint64_t> after = GlitterStroke(glitter, 2);
    long right = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            // Cells are packed row by row, so the cell at (x, y) is at y · kWidth + x.
            const uint64_t c = after[size_t(y) * kWidth + size_t(x)];
            if (x < 150)
                ASSERT_EQ(c, 0u) << x << ", " << y;
            else
                right += c != 0;
        }
    EXPECT_GT(right, 300);

    navs.m_pScratchCells = nullptr;
    navs.m_pMask = nullptr;
    CPaintCell half;
    // The alpha is 0x64, or 100, well short of both ends, so that a rise and a fall would both
    // show.
    half.m_pxColour = CPixel(0x64102030u);
    half.m_nHeight = 300;
    map->Zero();
    CPaintCellNav(map, nullptr).Fill(half);
    navs.m_pLayer->SetLayerPreserveTransparency(1);
    const std::vector<uint64_t> before = Cells();
    CGlitterGun g;
    g.InitializeTool();
    g.SetToolWeight(1.0f);
    g.m_nFlakeShape = CGlitterGun::kBead;
    g.m_Random.SetWords(2, 0);
    ASSERT_EQ(Stroke(g, Line(40.0f, 80.0f, 260.0f, 120.0f, 25)), 0);
    const std::vector<uint64_t> kept = Cells();
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i] >> 56, before[i] >> 56) << i;
    EXPECT_GT(Changed(kept, before), 300);
}

TEST_F(GlitterTest, DomesOverThickPaintRestOnItsBaseAndFadeIn)
{
    // A sparse spray over a wide box, so that no two flakes meet.
    glitter.SetToolSize(1.0f);
    glitter.SetToolWeight(0.25f);
    for (int32_t shape : {CGlitterGun::kBead, CGlitterGun::kBlob})
    {
        glitter.m_nFlakeShape = shape;
        // The largest change of colour a spray makes over paint of that
        // height; every height stays within the dome over the paint's base.
        auto spray = [&](uint16_t height)
        {
            CPaintCell paint;
            paint.m_pxColour = CPixel(0xFFE0E0E0u);
            paint.m_nHeight = height;
            map->Zero();
            CPaintCellNav(map, nullptr).Fill(paint);
            (void)Spray(1.0f, 0.0f, 1.0f, 0.0f);
            // Both start at zero. The current colour is expected to darken the paint's red of
            // 0xE0, or 224, and the value returned is the largest such fall in the spray.
            int32_t most = 0;
            long changed = 0;
            CPaintCellNav nav(map, nullptr);
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                {
                    const CPaintCell* c = nav.GetRandomCell(x, y);
                    // Paint of height 1000 has to stay within 960 and 1040. For paint of height 30
                    // the lower bound stops at 0 and the upper one is 130, since a dome there
                    // rises from near the canvas itself.
                    EXPECT_GE(c->m_nHeight, height > 40 ? height - 40 : 0) << x << ", " << y;
                    EXPECT_LE(c->m_nHeight, std::max(height + 40, 130)) << x << ", " << y;
                    most = std::max(most, 0xE0 - int32_t(c->m_pxColour.R()));
                    changed += c->m_pxColour.Value() != 0xFFE0E0E0u;
                }
            EXPECT_GT(changed, 5) << shape << " over " << height;
            return most;
        };
        // Over paint thicker than 40 the dome rises less than 80 above the
        // paint's base, so its colour comes in only partly.
        EXPECT_LT(spray(1000), spray(30)) << shape;
    }
}

TEST_F(GlitterTest, EveryChangedCellWasProtectedForUndo)
{
    navs.m_nPaperDepth = 300;
    glitter.SetToolWeight(1.0f);
    glitter.m_nFlakeShape = CGlitterGun::kMixed;
    const std::vector<uint64_t> before = Cells();
    // The stroke runs off the canvas at its top left corner.
    ASSERT_EQ(Stroke(glitter, Line(-20.0f, -20.0f, 150.0f, 100.0f, 25)), 0);
    // True if one of the rectangles given to the undo covers the cell. The right and bottom edges
    // are outside a rectangle, so neighbouring ones do not overlap.
    auto isProtected = [&](int32_t x, int32_t y)
    {
        return std::any_of(undo.m_aProtected.begin(), undo.m_aProtected.end(),
                           [&](const gCRect& r)
                           { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
    };
    const SChangedCells cells = ChangedCells(before, Cells(), isProtected);
    EXPECT_GT(cells.changed, 300);
    // Each changed cell must lie in a protected rectangle, otherwise an undo would leave it
    // painted. The count before it guards against a stroke that changed nothing.
    EXPECT_EQ(cells.uncovered, 0);
}

// With auto trace a flake takes the tracing picture's colour under it, the
// same wherever the canvas widget lies in the window.
TEST_F(GlitterTest, AutoTracedFlakesTakeThePicturesColourWhereverTheCanvasWidgetLies)
{
    glitter.SetToolSize(0.6f);
    glitter.SetToolWeight(1.0f);
    // The plain spray is taken before there is a picture to trace, and serves as the control for
    // the traced ones.
    const std::vector<uint64_t> plain = Spray(1.0f, 0.0f, 0.97f, 0.1f);

    auto* picture = new CImage(kWidth, kHeight);
    ASSERT_TRUE(picture->HasPixels());
    {
        CImNav nav(picture);
        // One colour fills the whole picture, so any place on it gives a flake the same colour. A
        // second position of the widget can therefore change the result only if the lookup misses
        // the picture.
        for (int32_t y = 0; y < kHeight; ++y)
            std::fill_n(nav.Row(y), kWidth, CPixel(0xFFD02010u));
    }
    ASSERT_EQ(canvas.m_TracingManager.CloneSourceChanged(picture), 0);
    canvas.m_TracingManager.m_TracingDef.m_nFitMode = 0;
    canvas.m_TracingManager.m_TracingDef.m_fAutoTrace = 1;
    // At scale 1 with the whole canvas in view, a canvas pixel and a view pixel are the same size.
    canvas.m_rScale = 1.0f;
    canvas.m_rcView = gCRect(0, 0, kWidth, kHeight);
    CWidget window;
    (void)window.SetSize(1000, 800, 0);
    auto* area = new CWidget;
    (void)area->SetSize(kWidth, kHeight, 0);
    ASSERT_EQ(window.AddChild(area, 0), 0);
    canvas.m_pCanvasWidget = area;

    std::vector<std::vector<uint64_t>> traced;
    for (const gCPoint at : {gCPoint(0, 0), gCPoint(400, 300)})
    {
        (void)area->SetPosition(at.x, at.y, 0);
        map->Zero();
        traced.push_back(Spray(1.0f, 0.0f, 0.97f, 0.1f));
    }
    // The widgets belong to this test while the canvas belongs to the fixture and outlives them,
    // so the pointer is cleared before they go.
    canvas.m_pCanvasWidget = nullptr;
    EXPECT_NE(traced[0], plain);
    EXPECT_EQ(traced[1], traced[0]);
}

TEST_F(GlitterTest, SettingsAndLocalData)
{
    gCArray<CToolProperty*> list;
    ASSERT_EQ(glitter.GetPropertyList(&list), 0);
    const uint32_t ids[] = {3000000061u, 3000000052u, 3000000060u, 3000000062u, 3000000100u};
    const int32_t kinds[] = {12, 5, 5, 5, 6};
    ASSERT_EQ(list.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list[i]->m_nSettingID, ids[i]);
        EXPECT_EQ(list[i]->m_nKind, kinds[i]);
    }
    EXPECT_EQ(list[0]->m_nExtra1, 5);
    EXPECT_EQ(list[0]->m_nExtra2, 50100);
    EXPECT_EQ(list[0]->m_nExtra3, 50105);
    // The entries are deleted in a loop of their own, because the first one is still read after
    // the checks above.
    for (long i = 0; i < list.GetSize(); ++i)
        delete list[i];
    EXPECT_EQ(glitter.GetPropertyList(nullptr), 0);

    // The shape is held to the five shapes, as the tool data holds it.
    struct SShape
    {
        float set, got;
    };
    // The value is rounded to the nearest shape and then held to 0 .. 4: 2.5 gives 3, 1.4 gives 1,
    // -3 gives 0 and 7 gives 4.
    for (const SShape c : {SShape{2.5f, 3.0f}, SShape{-3.0f, 0.0f}, SShape{7.0f, 4.0f}, SShape{4.0f, 4.0f},
                           SShape{1.4f, 1.0f}})
    {
        ASSERT_EQ(glitter.SetToolProperty(CGlitterGun::kSettingFlakeShape, c.set), 0);
        EXPECT_EQ(glitter.GetToolProperty(CGlitterGun::kSettingFlakeShape), c.got) << c.set;
    }

    glitter.m_rReserved = 0.25f;
    glitter.m_rFlakeSize = 0.75f;
    glitter.m_rColourVariation = 0.5f;
    glitter.m_nFlakeShape = 2;
    gCMemFile file;
    ASSERT_EQ(glitter.SaveLocalToolData(file), 0);
    // Three reals and one 32-bit integer, of four bytes each.
    ASSERT_EQ(file.Length(), 16);
    ASSERT_EQ(file.SetFilePos(0), 0);
    CGlitterGun back;
    ASSERT_EQ(back.LoadLocalToolData(file, 16), 0);
    EXPECT_EQ(back.m_rReserved, 0.25f);
    EXPECT_EQ(back.m_rFlakeSize, 0.75f);
    EXPECT_EQ(back.m_rColourVariation, 0.5f);
    EXPECT_EQ(back.m_nFlakeShape, 2);

    // Out of range values are clamped; a block without the shape keeps it.
    gCMemFile odd;
    // The values are read back in the order reserved, flake size, colour variation, shape, so they
    // become 1, 0, 1 and, for the -6, 0.
    for (float v : {3.0f, -1.0f, 2.0f})
        ASSERT_EQ(odd.WriteReal(v), 0);
    ASSERT_EQ(odd.WriteInt32(-6), 0);
    ASSERT_EQ(odd.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(odd, 16), 0);
    EXPECT_EQ(back.m_rReserved, 1.0f);
    EXPECT_EQ(back.m_rFlakeSize, 0.0f);
    EXPECT_EQ(back.m_rColourVariation, 1.0f);
    EXPECT_EQ(back.m_nFlakeShape, 0);
    // The load above left the shape at 0, so it is set to 3 here to tell a kept shape from one
    // that was read again.
    back.m_nFlakeShape = 3;
    ASSERT_EQ(odd.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(odd, 12), 0);
    EXPECT_EQ(back.m_nFlakeShape, 3);
    // The length given decides how much is read: the position stops at 12 although the file goes
    // on with the shape.
    EXPECT_EQ(odd.GetFilePos(), 12);
}
// FlakePlane takes the heights at the four corners, which of them are on the canvas, a radius and
// the grain. It rewrites the heights in place and returns whether the flake can be laid. Corners 0
// and 2 face each other across the flake, as do 1 and 3.
TEST(GlitterFlakePlane, CornersOnTheCanvasMakeTheFlakesPlane)
{
    struct SCase
    {
        int64_t in[4];
        bool on[4];
        int64_t grain;
        bool laid;
        int64_t out[4];
    };
    const SCase cases[] = {
        // No corner on the canvas: nothing to rest on.
        {{0, 0, 0, 0}, {false, false, false, false}, 0, false, {}},
        // One corner on it: the plane leans from it to its diagonal.
        {{0, 0, 500, 0}, {false, false, true, false}, 0, true, {0, 500, 500, 0}},
        // The slope across the diagonal is limited to round(1.4 r) + 1.
        {{100, 95, 0, 90}, {true, true, true, true}, 0, true, {100, 54, 0, 46}},
        // Too tall above the grain for the height, unless the grain holds
        // it up.
        {{70000, 0, 0, 0}, {true, true, true, true}, 0, false, {}},
        {{70000, 0, 0, 0}, {true, true, true, true}, 10000, true, {70000, 0, 0, 70000}},
    };
    for (const SCase& c : cases)
    {
        // The call changes the heights, so it works on a copy and the case keeps its input for the
        // message.
        int64_t H[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        ASSERT_EQ(CGlitterGun::FlakePlane(H, c.on, 2.0f, c.grain), c.laid) << c.in[0] << " " << c.in[2];
        // A flake that is not laid has no plane, so its expected corners are left empty and are
        // not compared.
        if (!c.laid)
            continue;
        // Four corners lie in one plane exactly when the two diagonals have the same sum.
        EXPECT_EQ(H[0] + H[2], H[1] + H[3]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(H[k], c.out[k]) << k;
    }
}
} // namespace
