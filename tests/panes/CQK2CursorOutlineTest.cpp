// The brush outline and the shape previews: when the outline shows, what
// its move invalidates, the shape each tool draws, the invalidated band
// covering every pixel the tube touches (both renders compared over the
// whole window image), and the same pixels from any number of band workers.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "CImNav.h"
#include "CImage.h"
#include "CursorTestSupport.h"

namespace cursortest
{
namespace
{
// The background that every pixel test compares with. It differs from both greys of the dashed
// outline, so those count as drawn.
constexpr uint32_t kPaper = 0xFF6080A0u;
constexpr float kPi = 3.14159265358979f;

// A test sets up the tool, calls MoveTo to store the outline's place and shape, and calls Render
// to get the pixels. The window image is 1000 by 700 with the view's origin at (100, 50), so the
// helpers convert between the two. Invalidated rectangles pile up in the widget until a test
// clears them.
class COutlineTest : public CCursorFixture
{
protected:
    void SetUp() override
    {
        CCursorFixture::SetUp();
        // A failed assertion in the base SetUp returns from that function only; without this check
        // the next line could use a manager that was not made.
        if (HasFatalFailure())
            return;
        manager->m_nCursorStyle = 1;
    }
    // The window image with the outline drawn over plain paper, in the
    // given number of bands rendered at once on threads of their own.
    std::vector<uint32_t> Render(int bands = 1)
    {
        CImage image;
        EXPECT_EQ(image.SetSize(1000, 700), 0);
        {
            // The block ends this accessor before the workers start to draw into the image.
            CImNav nav(&image);
            for (int32_t y = 0; y < 700; ++y)
                for (int32_t x = 0; x < 1000; ++x)
                    nav.Row(y)[x] = CPixel(kPaper);
        }
        std::vector<std::thread> workers;
        // Rounded up, so the bands reach the bottom: for 8 bands it is 707 / 8 = 88.
        const int32_t step = (700 + bands - 1) / bands;
        for (int b = 0; b < bands; ++b)
        {
            // Each band starts where the previous one ends, and the last is cut at the image: with
            // 8 bands it runs from 616 to 700 and not to 704.
            const gCRect band(0, b * step, 1000, std::min(700, (b + 1) * step));
            // The band is captured by value because the loop variable ends with each pass, while
            // the image outlives the threads. All workers call the same manager at once.
            workers.emplace_back([this, band, &image] { (void)manager->RenderArea(band, &image); });
        }
        // Every worker has to finish before the pixels are read, and a thread still joinable when
        // destroyed would end the program.
        for (std::thread& t : workers)
            t.join();
        CImNav nav(&image);
        // Filled row by row, so pixel (x, y) of the window is at y * 1000 + x, the index the other
        // helpers use.
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 1000; ++x)
                pixels.push_back(nav.Row(y)[x].Value());
        return pixels;
    }
    // Whether the pixel of the view (widget coordinates) differs from paper.
    static bool Drawn(const std::vector<uint32_t>& image, float x, float y)
    {
        // Rounds down and not toward zero, so -0.5 belongs to pixel -1. View point (300, 250)
        // becomes image pixel (400, 300). There is no range check: callers stay within -100 to 899
        // across and -50 to 649 down.
        const auto ix = int32_t(std::floor(x)) + 100, iy = int32_t(std::floor(y)) + 50;
        return image[size_t(iy) * 1000 + size_t(ix)] != kPaper;
    }
    // The outline moved to the view point; what it invalidated stays in
    // the widget's list.
    long MoveTo(float x, float y)
    {
        const CTabletPoint p = At(x, y);
        // The tests read the result as 0 when the outline shows and 2 when it does not. Earlier
        // rectangles are not cleared here.
        return manager->InvalidateOutlineCursorLocation(&p, 0);
    }
    // Every pixel that differs between the two renders lies in an
    // invalidated rectangle: the number that do not.
    long Uncovered(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) const
    {
        long missed = 0;
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 1000; ++x)
            {
                const size_t i = size_t(y) * 1000 + size_t(x);
                // The rectangles are in widget coordinates, hence the offsets. This finds only
                // areas that are too small; invalidating everything would pass, so the band test
                // also limits the area.
                if (before[i] != after[i] && !widget->Covered(x - 100, y - 50))
                    ++missed;
            }
        return missed;
    }
    // The box of the drawn pixels, in view coordinates.
    static gCRect DrawnBox(const std::vector<uint32_t>& image)
    {
        // Starts inside out, so that any drawn pixel replaces all four sides. If nothing was drawn
        // it stays that way, with left at 100000 and a width of -200000, and later tests check for
        // those numbers.
        gCRect box(100000, 100000, -100000, -100000);
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 1000; ++x)
                if (image[size_t(y) * 1000 + size_t(x)] != kPaper)
                    box = gCRect(std::min(box.left, x - 100), std::min(box.top, y - 50),
                                 std::max(box.right, x - 99), std::max(box.bottom, y - 49));
        return box;
    }
};

TEST_F(COutlineTest, ThePreciseStyleShowsNoOutlineUnlessShiftIsHeld)
{
    manager->m_nCursorStyle = 0;
    // The empty list checked next shows that a hidden outline also causes no repainting.
    EXPECT_EQ(MoveTo(300, 200), 2);
    EXPECT_TRUE(widget->m_aInvalid.empty());
    app.m_aKeysDown = {CAppBase::kKeyShift};
    EXPECT_EQ(MoveTo(300, 200), 0);
    EXPECT_FALSE(widget->m_aInvalid.empty());
}

TEST_F(COutlineTest, AnOutlineShowsFromARadiusOfEightPixels)
{
    Use(CToolBase::kCrayon).m_rDiameter = 15.8f;
    EXPECT_EQ(MoveTo(300, 200), 2) << "radius 7.9";
    EXPECT_TRUE(widget->m_aInvalid.empty());
    Tool().m_rDiameter = 16.0f;
    EXPECT_EQ(MoveTo(300, 200), 0) << "radius 8.0";
    EXPECT_FALSE(widget->m_aInvalid.empty());
    // The radius of 8.0 that just passed becomes 4.0 on screen at half scale, so the outline is
    // hidden again.
    canvas.m_rScale = 0.5f;
    EXPECT_EQ(MoveTo(300, 200), 2) << "the view's scale counts";
}

TEST_F(COutlineTest, AMoveThatLeavesTheFootprintAsItWasInvalidatesNothing)
{
    ASSERT_EQ(MoveTo(300, 200), 0);
    // The first move invalidates as the outline appears; that has to be cleared to see what the
    // repeat adds.
    widget->m_aInvalid.clear();
    ASSERT_EQ(MoveTo(300, 200), 0);
    EXPECT_TRUE(widget->m_aInvalid.empty());
    // A quarter of a pixel is enough to count as a move, so positions are not compared after
    // rounding to whole pixels.
    ASSERT_EQ(MoveTo(300.25f, 200), 0);
    EXPECT_FALSE(widget->m_aInvalid.empty());
}

TEST_F(COutlineTest, TheOilBrushOvalKeepsATenthOfItsLengthAndItsFlagMakesARectangle)
{
    CCursorTool& oil = Use(CToolBase::kOilBrush);
    // The radius is 100 and the oval's half-length 0.9 of it, 90. The aspect of 0.01 would give a
    // half-width of 0.9, which is raised to a tenth of the length, 9.
    oil.m_rDiameter = 200.0f;
    oil.m_rAspect = 0.01f;
    oil.m_rTurn = 0.0f; // the length lies across the window
    ASSERT_EQ(MoveTo(300, 250), 0);
    const std::vector<uint32_t> needle = Render();
    const gCRect box = DrawnBox(needle);
    // a = 90 pixels along the turn; b at least 9, never the 0.9 asked.
    EXPECT_NEAR(box.Width(), 180, 3);
    // Twice the half-width of 9 is 18; the bounds leave room for the line's thickness and for
    // rounding.
    EXPECT_GE(box.Height(), 17);
    EXPECT_LE(box.Height(), 21);
    // Above 10:1 the outline is a dashed grey line, not a tube.
    for (uint32_t p : needle)
    {
        if (p != kPaper)
        {
            // The match is exact, so the dashed line may not blend with the paper at its edges.
            EXPECT_TRUE(p == 0xFF202020u || p == 0xFFB0B0B0u) << std::hex << p;
        }
    }

    oil.m_rAspect = 0.5f;
    // The flag turns the oval into a rectangle, which takes the full radius of 100 and not 0.9 of
    // it, and with an aspect of 0.5 a second half-side of 50.
    oil.m_rFlag = 1.0f;
    ASSERT_EQ(MoveTo(300, 250), 0);
    EXPECT_EQ(manager->m_Location.m_nMode, 1);
    const gCRect rectangle = DrawnBox(Render());
    // The rectangle's half-sides are the radius and the aspect radius.
    EXPECT_NEAR(rectangle.Width(), 2 * 100 + 4.5, 3);
    EXPECT_NEAR(rectangle.Height(), 2 * 50 + 4.5, 3);
}

TEST_F(COutlineTest, ThePaintRollerShowsACircleWithALineHoveringAndARectanglePressing)
{
    CCursorTool& roller = Use(CToolBase::kPaintRoller);
    // A radius of 50 and an aspect radius of 10. The circle therefore passes 50 above the centre,
    // at y = 200, and the rectangle's long side lies 10 below it, at y = 260.
    roller.m_rDiameter = 100.0f;
    roller.m_rAspect = 0.2f;
    ASSERT_EQ(MoveTo(300, 250), 0);
    std::vector<uint32_t> image = Render();
    EXPECT_TRUE(Drawn(image, 300, 250)) << "the line crosses the centre";
    EXPECT_TRUE(Drawn(image, 300, 200)) << "the circle of the radius";
    EXPECT_FALSE(Drawn(image, 300, 260));

    app.m_fLButtonDown = 1;
    // The shape is taken over by the move, not by the drawing, so a changed button needs another
    // MoveTo before Render.
    ASSERT_EQ(MoveTo(300, 250), 0);
    image = Render();
    EXPECT_FALSE(Drawn(image, 300, 250)) << "a rectangle has no line across";
    EXPECT_TRUE(Drawn(image, 300, 260)) << "the long side, at the aspect radius";
    EXPECT_FALSE(Drawn(image, 300, 200));
}

TEST_F(COutlineTest, TheAirbrushOutlineLeansWithTheTilt)
{
    CCursorTool& air = Use(CToolBase::kAirbrush);
    air.m_rDiameter = 100.0f; // r = 45 after the 0.9
    air.m_rTilt = 1.0f;
    ASSERT_EQ(MoveTo(300, 250), 0);
    std::vector<uint32_t> image = Render();
    // The circle of 45 around (300, 250) passes through (345, 250) and (300, 205), and its centre
    // stays empty.
    EXPECT_TRUE(Drawn(image, 345, 250)) << "upright: a circle of radius × 0.9";
    EXPECT_TRUE(Drawn(image, 300, 205));
    EXPECT_FALSE(Drawn(image, 300, 250));

    air.m_rTilt = 0.0f;
    ASSERT_EQ(MoveTo(300, 250), 0);
    image = Render();
    // Shifted by 1.2 × 45 = 54 and stretched along the turn's direction.
    const float top = 250.0f - 54.0f - 45.0f / std::sqrt(0.9375f);
    // Half a pixel inward from the computed edge, so the point tested falls on the tube and not
    // beside it.
    EXPECT_TRUE(Drawn(image, 300, top + 0.5f));
    EXPECT_FALSE(Drawn(image, 345, 250));
    EXPECT_TRUE(Drawn(image, 300, 250.0f - 54.0f + 45.0f / std::sqrt(0.9375f) - 0.5f));
}

// One outline to test. The rows below are filled by position, so the order of the six floats must
// match them.
struct SShape
{
    const char* what;
    long tool;
    float diameter, aspect, turn, tilt, flag, kind;
    bool pressing;
};

TEST_F(COutlineTest, TheInvalidatedBandCoversEveryPixelTheTubeTouches)
{
    // The rows take in circles, ovals, the dashed needle, rectangles, blades and tilted shapes,
    // with turns off the axes, where a band of rectangles most easily misses a corner.
    const SShape shapes[] = {
        {"crayon circle", CToolBase::kCrayon, 120, 1, 0, 1, 0, 0, false},
        {"small circle", CToolBase::kWatercolour, 17, 1, 0, 1, 0, 0, false},
        {"oil oval", CToolBase::kOilBrush, 160, 0.6f, 0.7f, 1, 0, 0, false},
        {"oil oval, thin", CToolBase::kOilBrush, 200, 0.15f, 2.2f, 1, 0, 0, false},
        {"oil needle", CToolBase::kOilBrush, 200, 0.02f, 1.1f, 1, 0, 0, false},
        {"oil rectangle", CToolBase::kOilBrush, 150, 0.4f, 0.4f, 1, 1, 0, false},
        {"ink pen oval", CToolBase::kInkPen, 90, 0.3f, 5.5f, 1, 0, 0, false},
        {"knife", CToolBase::kPaletteKnife, 110, 0.05f, 0.9f, 1, 0, 0, false},
        {"knife pressing", CToolBase::kPaletteKnife, 110, 0.05f, 0.9f, 1, 0, 0, true},
        {"knife blade", CToolBase::kPaletteKnife, 110, 0.05f, 0.9f, 1, 0, 3, false},
        {"roller", CToolBase::kPaintRoller, 130, 0.2f, 2.5f, 1, 0, 0, false},
        {"roller pressing", CToolBase::kPaintRoller, 130, 0.2f, 2.5f, 1, 0, 0, true},
        {"airbrush upright", CToolBase::kAirbrush, 100, 1, 0.3f, 1, 0, 0, false},
        {"airbrush tilted", CToolBase::kAirbrush, 100, 1, 1.9f, 0.2f, 0, 0, false},
        {"clone brush flat", CToolBase::kCloneBrush, 140, 1, 4.0f, 0.0f, 0, 0, false},
    };
    for (const SShape& s : shapes)
    {
        CCursorTool& tool = Use(s.tool);
        tool.m_rDiameter = s.diameter;
        tool.m_rAspect = s.aspect;
        tool.m_rTurn = s.turn;
        tool.m_rTilt = s.tilt;
        tool.m_rFlag = s.flag;
        tool.m_rKind = s.kind;
        app.m_fLButtonDown = s.pressing;
        // Set to the row's own button state, so that the first move is not taken for a press or a
        // release.
        manager->m_fLastButtonDown = s.pressing;
        (void)MoveTo(250, 240);
        (void)MoveTo(251, 240); // the button state of the last update is the same
        const std::vector<uint32_t> before = Render();
        // Only the rectangles of the next move may remain. They have to cover both the pixels of
        // the old outline, to erase it, and those of the new one.
        widget->m_aInvalid.clear();
        // Moves by 12.5 and 7.25 pixels, so the fractional part of the position changes as well.
        ASSERT_EQ(MoveTo(263.5f, 247.25f), 0) << s.what;
        const std::vector<uint32_t> after = Render();
        // Two equal images would leave nothing to cover, and the next check would pass without
        // testing anything.
        ASSERT_NE(before, after) << s.what;
        EXPECT_EQ(Uncovered(before, after), 0) << s.what;
        // The ring's band, not the disc.
        if (s.tool == CToolBase::kCrayon)
        {
            // For the diameter of 120 this is 54, and the disc has about 9160 pixels. The
            // rectangles must stay below that although they hold the old ring and the new one.
            const float r = s.diameter / 2 * 0.9f;
            EXPECT_LT(widget->Area(), long(kPi * r * r)) << s.what;
        }
    }
}

TEST_F(COutlineTest, OneTwoFourAndEightBandWorkersDrawTheSamePixels)
{
    const SShape shapes[] = {
        {"oval", CToolBase::kOilBrush, 300, 0.5f, 0.8f, 1, 0, 0, false},
        {"tilted", CToolBase::kAirbrush, 260, 1, 2.0f, 0.3f, 0, 0, false},
        {"roller", CToolBase::kPaintRoller, 280, 0.2f, 1.0f, 1, 0, 0, false},
    };
    for (const SShape& s : shapes)
    {
        CCursorTool& tool = Use(s.tool);
        tool.m_rDiameter = s.diameter;
        tool.m_rAspect = s.aspect;
        tool.m_rTurn = s.turn;
        tool.m_rTilt = s.tilt;
        ASSERT_EQ(MoveTo(300, 250), 0);
        // The image drawn as one band is the reference; the others must match it pixel by pixel.
        const std::vector<uint32_t> one = Render(1);
        // The cuts fall at different rows each time. With 2 bands the cut is at image row 350,
        // which is view row 300 and goes through a shape centred at 250.
        for (int bands : {2, 4, 8})
            EXPECT_EQ(Render(bands), one) << s.what << " in " << bands << " bands";
        EXPECT_EQ(manager->m_fOutlineDrawn, 1);
    }
}

TEST_F(COutlineTest, NothingIsDrawnWhileForcedOrWhileTheViewIsDragged)
{
    ASSERT_EQ(MoveTo(300, 250), 0);
    const std::vector<uint32_t> shown = Render();
    // The width of an empty box: this makes sure there is an outline that can disappear below.
    ASSERT_NE(DrawnBox(shown).Width(), -200000);
    canvas.m_fViewDragging = 1;
    EXPECT_EQ(DrawnBox(Render()).left, 100000);
    canvas.m_fViewDragging = 0;
    // Dragging is switched off first, so that the missing outline can only be due to this flag.
    manager->m_Location.m_fForce = 1;
    EXPECT_EQ(DrawnBox(Render()).left, 100000);
    EXPECT_EQ(manager->m_fOutlineDrawn, 0);
}

// --- Shape previews ---

TEST_F(COutlineTest, TheLinePreviewsChain)
{
    manager->PrepareForLineProxy(gCRPoint(50, 60));
    EXPECT_EQ(manager->LineProxyPointCount(), 1);
    // With one point in the chain, the call adds a copy of it and moves the copy to (200, 90); the
    // start stays at (50, 60).
    manager->RenderLineProxy(gCRPoint(200, 90), 0);
    ASSERT_EQ(manager->LineProxyPointCount(), 2) << "the start is doubled, the copy follows the pointer";
    EXPECT_EQ(manager->m_aProxyPoints[1].x, 200.0f);
    manager->AddLineProxyPoint(gCRPoint(260, 300), 0);
    // The chain has three points here, with indices 0 to 2, so 7 must change nothing.
    manager->ChangeLineProxyPoint(7, gCRPoint(1, 1), 0);
    EXPECT_EQ(manager->m_aProxyPoints[2].x, 260.0f) << "an index outside the chain is ignored";
    widget->m_aInvalid.clear();
    const std::vector<uint32_t> before = Render();
    // The middle point belongs to both segments, so the old and the new place of each has to be
    // invalidated.
    manager->ChangeLineProxyPoint(1, gCRPoint(180, 150), 0);
    const std::vector<uint32_t> after = Render();
    EXPECT_EQ(Uncovered(before, after), 0);
    // Halfway between (50, 60) and the moved point (180, 150).
    EXPECT_TRUE(Drawn(after, 115, 105)) << "on the segment from the start";
    widget->m_aInvalid.clear();
    manager->RemoveLineProxy(0);
    // The image taken before the removal is compared with one drawn after it, so the rectangles
    // must cover the whole chain that went away.
    EXPECT_EQ(Uncovered(after, Render()), 0);
    EXPECT_EQ(manager->LineProxyPointCount(), 0);

    manager->PrepareForLineProxy(gCRPoint(50, 60));
    widget->m_aInvalid.clear();
    manager->RemoveLineProxy(0);
    EXPECT_TRUE(widget->m_aInvalid.empty()) << "a single point has no segment";
    EXPECT_EQ(manager->LineProxyPointCount(), 0);
}

TEST_F(COutlineTest, TheEllipsePreviewFitsItsRectangle)
{
    struct SCase
    {
        gCRPoint a, b;
        float radius, aspect, turn;
    };
    // The radii are stored divided by 0.9, because the outline draws ovals at 0.9 of their radius.
    // An empty rectangle gets a half-size of 2. One of 200 by 60 gives 100 and 30; one of 40 by
    // 200 gives 100 and 20 with a quarter turn, since the longer half always comes first.
    const SCase cases[] = {
        {{100, 100}, {100, 100}, 2 / 0.9f, 2 / 0.9f, 0},
        {{100, 100}, {300, 160}, 100 / 0.9f, 30 / 0.9f, 0},
        {{100, 100}, {140, 300}, 100 / 0.9f, 20 / 0.9f, kPi / 2},
    };
    for (const SCase& c : cases)
    {
        manager->RenderCircleProxy(c.a, c.b, 0);
        EXPECT_EQ(manager->m_Location.m_nType, CQK2CursorManager::kOvalPreview);
        EXPECT_FLOAT_EQ(manager->m_Location.m_rRadius, c.radius);
        EXPECT_FLOAT_EQ(manager->m_Location.m_rAspectRadius, c.aspect);
        EXPECT_FLOAT_EQ(manager->m_Location.m_rRotation, c.turn);
        EXPECT_FLOAT_EQ(manager->m_Location.m_rZoom, 1.0f);
        widget->m_aInvalid.clear();
        manager->RenderCircleProxy(c.a, c.b, 0);
        EXPECT_TRUE(widget->m_aInvalid.empty()) << "the same rectangle again";
    }
    widget->m_aInvalid.clear();
    // Still shows the ellipse of the last case, which the next call has to erase.
    const std::vector<uint32_t> before = Render();
    manager->RenderCircleProxy(gCRPoint(120, 110), gCRPoint(330, 250), 0);
    const std::vector<uint32_t> after = Render();
    EXPECT_EQ(Uncovered(before, after), 0);
    // The rectangle from (120, 110) to (330, 250) has its centre at x = 225, and the ellipse
    // touches its top side there.
    EXPECT_TRUE(Drawn(after, 225, 110));
    widget->m_aInvalid.clear();
    // Given the same corners as the preview it takes away.
    manager->RemoveCircleProxy(gCRPoint(120, 110), gCRPoint(330, 250), 0);
    const std::vector<uint32_t> gone = Render();
    EXPECT_EQ(Uncovered(after, gone), 0);
    EXPECT_EQ(DrawnBox(gone).left, 100000) << "nothing shows until the next outline update";
}
} // namespace
} // namespace cursortest
