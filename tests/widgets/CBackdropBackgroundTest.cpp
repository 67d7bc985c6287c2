/*
 * Paints a CBackdrop's background into a private image and compares the pixels with values worked
 * out separately in the test. SBackground ties the two together: a test sets the backdrop's public
 * fields, paints the whole image or a rectangle of it, then reads single pixels back. For gradient
 * position, a table of numbered colours turns a painted pixel back into a table index, which is
 * checked against LinearIndex, RadialIndex or a plain row formula. Fields persist between paints,
 * so later steps in a test build on the earlier settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CBackdrop.h"
#include "CGradient.h"
#include "CImNav.h"
#include "CImage.h"
#include "WidgetTestSupport.h"
#include "gCMaths.h"

namespace
{
// A backdrop of a size, drawn into an image of its own.
struct SBackground
{
    // The backdrop and the image must have the same size, because Paint uses one rectangle for
    // both.
    SBackground(int32_t width, int32_t height) : image(width, height, 0)
    {
        EXPECT_EQ(backdrop.SetSize(width, height, 0), 0);
    }
    long Paint(const gCRect& rect) { return backdrop.RenderArea(rect, &image, 255); }
    long PaintAll() { return Paint(gCRect(0, 0, image.GetWidth(), image.GetHeight())); }
    // Rectangles exclude their right and bottom edges, so x + 1 and y + 1 enclose exactly one
    // pixel. The point must lie inside the image.
    uint32_t At(int32_t x, int32_t y)
    {
        const gCRect at(x, y, x + 1, y + 1);
        CImNav nav(&image, &at);
        return nav.GetPixels()->m_nValue;
    }

    CBackdrop backdrop;
    CImage image;
};

// A gradient whose table entry i is opaque with i in its low bits, so that
// a painted pixel names the entry it came from. The backdrop owns it.
CGradient* NumberedGradient()
{
    // The two end colours do not matter, since the loop replaces what Rebuild puts in the table.
    // The numbering has to come after Rebuild to survive.
    auto* gradient = new CGradient(CPixel(0xFF000000u), CPixel(0xFFFFFFFFu));
    gradient->Rebuild();
    for (uint32_t i = 0; i < CGradient::kTableSize; ++i)
        gradient->m_anLut[i] = 0xFF000000u | i;
    // The array has one slot beyond its kTableSize entries. It is made transparent, unlike the
    // opaque numbered ones.
    gradient->m_anLut[CGradient::kTableSize] = 0;
    return gradient;
}

// The entry a pixel painted at full gradient opacity came from.
int32_t Entry(uint32_t pixel)
{
    // Twelve bits hold 0 to 4095. This works only while the entry is laid on opaquely; at a lower
    // opacity the base colour would mix into the number.
    return int32_t(pixel & 0xFFF);
}

// A colour laid over a base as the background lays its gradient.
uint32_t Over(uint32_t base, uint32_t colour)
{
    // Uses CPixel's own blend, so expectations share its rounding. Any gradient opacity must
    // already be worked into the alpha of the colour passed in.
    CPixel p(base);
    p.Blend(CPixel(colour));
    return p.m_nValue;
}

// Rounds halves away from zero, since the cast truncates: 2.5 gives 3 and −2.5 gives −3.
int64_t Round(float v)
{
    return int64_t(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// The table index of a pixel as the angled gradient computes it, written
// from its description and left unclamped.
int64_t LinearIndex(float angle, int32_t W, int32_t H, int32_t x, int32_t y)
{
    // The angle is counted in full turns, so 0.25 is a quarter turn.
    const float theta = angle * 6.2831855f;
    const float s = std::sin(theta), c = std::cos(theta);
    // The length of the area measured along the gradient's direction: H at angle 0, W at a quarter
    // turn. Dividing by it spreads the table between opposite edges or corners.
    const float m = std::fabs(float(H) * c) + std::fabs(float(W) * s);
    // Index steps per pixel in 16.16 fixed point. At angle 0 with H = 50, dy is about 5367316, or
    // 81.9 entries per row.
    const int32_t dx = int32_t(Round((s / m) * 65535.0f * -4095.0f));
    const int32_t dy = int32_t(Round((c / m) * 65535.0f * 4095.0f));
    // The constant is 4095 × 32767, about half the table in fixed point, so the middle of the area
    // gets index 2047. H * dy and W * dx stay near 268 million at most, because m is at least as
    // large as either of its terms, and so fit in 32 bits.
    const int32_t offset = 134180865 - (H * dy) / 2 - (W * dx) / 2;
    // The shift rounds down, not towards zero, so a sum just below zero gives −1.
    return (int64_t(x) * dx + int64_t(y) * dy + offset) >> 16;
}

// The same for the radial gradient.
int64_t RadialIndex(float centreX, float centreY, int32_t W, int32_t H, int32_t x, int32_t y)
{
    // The centre is rounded to a whole pixel, but the reach below uses the exact fraction. A width
    // of 101 puts the centre at 51 while the reach is 50.5.
    const int64_t cx = Round(centreX * float(W)), cy = Round(centreY * float(H));
    const float rx = std::max(centreX, 1.0f - centreX) * float(W);
    const float ry = std::max(centreY, 1.0f - centreY) * float(H);
    // Entries per pixel of distance, so that the farthest corner gets 4095. For 100 × 60 about the
    // middle the reach is √(50² + 30²), about 58.3, and k about 70.2.
    const float k = 4095.0f / std::sqrt(rx * rx + ry * ry);
    const float d = std::sqrt(float((x - cx) * (x - cx) + (y - cy) * (y - cy)));
    return Round(d * k);
}

TEST(CBackdropBackground, TheDefaultsPaintTheColourAndAnOpaqueWindowIgnoresItsAlpha)
{
    struct
    {
        uint32_t colour;
        int32_t transparent;
        uint32_t painted;
    } cases[] = {
        {0xFF303050, 0, 0xFF303050},
        {0x80303050, 0, 0xFF303050},
        {0x80303050, 1, 0x80303050},
        {0x00000000, 1, 0x00000000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.colour << " transparent " << c.transparent);
        SBackground bg(7, 5);
        // Checked before the next line replaces the colour, which is why each case needs a new
        // backdrop.
        EXPECT_EQ(bg.backdrop.m_pxBackground.m_nValue, 0xFF303050u) << "the default colour";
        bg.backdrop.m_pxBackground = CPixel(c.colour);
        bg.backdrop.m_fTransparentWindow = c.transparent;
        ASSERT_EQ(bg.PaintAll(), 0);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x)
                ASSERT_EQ(bg.At(x, y), c.painted) << x << "," << y;
    }
}

TEST(CBackdropBackground, AGradientAtOpacityZeroIsNotDrawnAndAt255KeepsItsOwnAlpha)
{
    SBackground bg(4, 4);
    // Equal end colours make position irrelevant, so one pixel is enough to check.
    bg.backdrop.m_pGradient = new CGradient(CPixel(0x80FF0000u), CPixel(0x80FF0000u));
    EXPECT_EQ(bg.backdrop.m_nGradientOpacity, 200) << "the default opacity";
    bg.backdrop.m_nGradientOpacity = 0;
    ASSERT_EQ(bg.PaintAll(), 0);
    EXPECT_EQ(bg.At(2, 2), 0xFF303050u);
    // At 255 the table colour keeps its alpha (0x80): half red over the
    // base, which stays opaque.
    bg.backdrop.m_nGradientOpacity = 255;
    // The expected value starts from the plain background again: a repaint must lay the colour
    // down afresh, not blend over the previous result.
    ASSERT_EQ(bg.PaintAll(), 0);
    EXPECT_EQ(bg.At(2, 2), Over(0xFF303050u, 0x80FF0000u));
    // At 200: the top byte of 201 × 0x80FF00.
    bg.backdrop.m_nGradientOpacity = 200;
    ASSERT_EQ(bg.PaintAll(), 0);
    // The product takes in the red byte below the alpha, which carries: the top byte is 0x65
    // (101), where 0x80 × 201 / 256 alone would give 100.
    EXPECT_EQ(bg.At(2, 2), Over(0xFF303050u, ((201u * 0x80FF00u) & 0xFF000000u) | 0xFF0000u));
}

TEST(CBackdropBackground, TheVerticalGradientGivesOneColourPerRowAQuarterTurnOnePerColumn)
{
    SBackground bg(100, 60);
    bg.backdrop.m_pGradient = NumberedGradient();
    bg.backdrop.m_nGradientOpacity = 255;
    ASSERT_EQ(bg.PaintAll(), 0);
    // Rows scale by 4096, not by the 4095 of LinearIndex: row 1 gets entry 68 and row 59 gets
    // 4027, where LinearIndex would give 4026.
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(Entry(bg.At(x, y)), y * 4096 / 60) << x << "," << y;

    // At a quarter turn the cosine is so small that dy rounds to 0 in LinearIndex, leaving the
    // column alone to decide. The index falls from about 4094 in column 0 to 40 in column 99.
    bg.backdrop.m_rGradientAngle = 0.25f;
    ASSERT_EQ(bg.PaintAll(), 0);
    for (int32_t x = 0; x < 100; ++x)
        for (int32_t y = 1; y < 60; ++y)
            ASSERT_EQ(bg.At(x, y), bg.At(x, 0)) << x << "," << y;
    EXPECT_LT(Entry(bg.At(99, 0)), Entry(bg.At(0, 0))) << "the colour runs along (−sin θ, cos θ)";
}

TEST(CBackdropBackground, TheRadialGradientRunsFromItsCentreToTheFarthestCorner)
{
    SBackground bg(100, 60);
    bg.backdrop.m_pGradient = NumberedGradient();
    bg.backdrop.m_nGradientOpacity = 255;
    bg.backdrop.m_fRadialGradient = 1;
    ASSERT_EQ(bg.PaintAll(), 0);
    EXPECT_EQ(Entry(bg.At(50, 30)), 0);
    // The centre (50, 30) is a whole pixel here, so the corner's distance equals the reach exactly
    // and no clamping is involved.
    EXPECT_EQ(Entry(bg.At(0, 0)), 4095);
    for (int32_t y = 0; y < 60; y += 7)
        for (int32_t x = 0; x < 100; x += 3)
            ASSERT_EQ(Entry(bg.At(x, y)), RadialIndex(0.5f, 0.5f, 100, 60, x, y)) << x << "," << y;
}

TEST(CBackdropBackground, IndexesThatRoundPastTheTableAreHeldToItsEnds)
{
    // Odd sizes put the rounded centre half a pixel off, so the far corner
    // lies beyond the reach; some angles give −1 at a corner.
    struct
    {
        int32_t w, h;
        int32_t radial;
        float angle, cx, cy;
    } cases[] = {
        {101, 101, 1, 0.0f, 0.5f, 0.5f}, {33, 17, 1, 0.0f, 0.3f, 0.7f}, {64, 48, 0, 0.125f, 0, 0},
        {64, 48, 0, 0.375f, 0, 0},       {50, 50, 0, 0.5f, 0, 0},       {31, 77, 0, 0.8f, 0, 0},
    };
    // Gathered over all cases from the unclamped index, so the test fails if the sizes and angles
    // stop exercising either clamp. Radial indexes cannot be negative; only the angled cases can
    // set below.
    bool below = false, above = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " radial " << c.radial << " angle " << c.angle);
        SBackground bg(c.w, c.h);
        bg.backdrop.m_pGradient = NumberedGradient();
        bg.backdrop.m_nGradientOpacity = 255;
        bg.backdrop.m_fRadialGradient = c.radial;
        bg.backdrop.m_rGradientAngle = c.angle;
        bg.backdrop.m_rGradientCentreX = c.cx;
        bg.backdrop.m_rGradientCentreY = c.cy;
        ASSERT_EQ(bg.PaintAll(), 0);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
            {
                const int64_t raw = c.radial ? RadialIndex(c.cx, c.cy, c.w, c.h, x, y)
                                             : LinearIndex(c.angle, c.w, c.h, x, y);
                below = below || raw < 0;
                above = above || raw > 4095;
                // For 101 × 101 the corner (0, 0) has a raw index of 4136 and must show entry
                // 4095.
                ASSERT_EQ(Entry(bg.At(x, y)), std::clamp<int64_t>(raw, 0, 4095)) << x << "," << y;
                ASSERT_EQ(bg.At(x, y) >> 24, 0xFFu) << "never the empty entry past the table";
            }
    }
    EXPECT_TRUE(below) << "a case reaches below the table";
    EXPECT_TRUE(above) << "a case reaches above it";
}

// A picture of 3 × 2 distinct colours.
CImage* Picture()
{
    // Row and column sit in separate hex digits, so (2, 1) is 0xFF000012. The caller takes
    // ownership.
    auto* picture = new CImage(3, 2, 0);
    CImNav nav(picture);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(y * 16 + x));
    return picture;
}

TEST(CBackdropBackground, ATiledPictureContinuesAcrossSeparatelyPaintedRectangles)
{
    SBackground bg(10, 5);
    bg.backdrop.m_imBackground = Picture();
    // The cuts at x = 4 and y = 3 fall inside a 3 × 2 tile. Pixel (4, 0) must show picture column
    // 1; tiling that restarted at each rectangle would show column 0.
    ASSERT_EQ(bg.Paint(gCRect(0, 0, 4, 5)), 0);
    ASSERT_EQ(bg.Paint(gCRect(4, 0, 10, 3)), 0);
    ASSERT_EQ(bg.Paint(gCRect(4, 3, 10, 5)), 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(bg.At(x, y), 0xFF000000u | uint32_t((y % 2) * 16 + x % 3)) << x << "," << y;

    // A gradient lies over the picture pixel by pixel.
    bg.backdrop.m_pGradient = new CGradient(CPixel(0x40FFFFFFu), CPixel(0x40FFFFFFu));
    ASSERT_EQ(bg.PaintAll(), 0);
    // Pixel (4, 1) lies over picture pixel (1, 1), hence 0x11. The default opacity of 200 turns
    // alpha 0x40 into 0x33.
    EXPECT_EQ(bg.At(4, 1), Over(0xFF000000u | 0x11u, ((201u * 0x40FFFFu) & 0xFF000000u) | 0xFFFFFFu));
}

TEST(CBackdropBackground, AStretchedPictureIsSampledBilinearly)
{
    SBackground bg(6, 4);
    bg.backdrop.m_imBackground = Picture();
    bg.backdrop.m_fStretchBackground = 1;
    ASSERT_EQ(bg.PaintAll(), 0);
    // Steps of ((3 << 16) − 65536) / 6 and ((2 << 16) − 65536) / 4.
    const int64_t sx = ((int64_t(3) << 16) - 65536) / 6, sy = ((int64_t(2) << 16) - 65536) / 4;
    auto pixel = [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y * 16 + x); };
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            // The steps are 21845 and 16384. Column 5 lands at 109225: picture column 1 with a
            // fraction of 170 out of 256, so the last picture column is approached but not
            // reached.
            const int64_t px = x * sx, py = y * sy;
            const int32_t u = int32_t(px >> 16), v = int32_t(py >> 16);
            // The right and lower neighbours are held to the picture's last column and row.
            const int32_t u1 = std::min(u + 1, 2), v1 = std::min(v + 1, 1);
            const uint32_t expected = Blerp(pixel(u, v), pixel(u1, v), pixel(u, v1), pixel(u1, v1),
                                            uint32_t(px >> 8) & 0xFF, uint32_t(py >> 8) & 0xFF);
            ASSERT_EQ(bg.At(x, y), expected) << x << "," << y;
        }
    // A picture of one pixel fills the whole.
    delete bg.backdrop.m_imBackground;
    // The field is a plain pointer, so the old picture is deleted by hand before its replacement
    // is stored.
    bg.backdrop.m_imBackground = new CImage(1, 1, 0);
    {
        CImNav nav(bg.backdrop.m_imBackground);
        nav.Fill(CPixel(0xFF123456u));
    }
    // With one pixel both step formulas give 0, so the whole area samples that pixel.
    ASSERT_EQ(bg.PaintAll(), 0);
    EXPECT_EQ(bg.At(5, 3), 0xFF123456u);
}

TEST(CBackdropBackground, ALargeAreaPaintsTheSameAsTheSameAreaPaintedInSmallPieces)
{
    // Over a large area the gradient's colours are prepared once; small
    // areas compute each pixel's. Both must agree bit for bit.
    struct
    {
        int32_t radial;
        float angle;
        bool picture;
        int32_t transparent;
    } cases[] = {{1, 0.0f, false, 0}, {0, 0.3f, false, 0}, {0, 0.7f, false, 1}, {1, 0.0f, true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "radial " << c.radial << " angle " << c.angle << " picture "
                                          << c.picture);
        // Separate backdrops and images keep the two ways of painting from sharing state; each
        // also gets its own gradient and picture, because a backdrop owns them.
        SBackground whole(200, 100), pieces(200, 100);
        for (SBackground* bg : {&whole, &pieces})
        {
            // The alpha varies along the gradient, so blending is compared as well as the choice
            // of colour.
            bg->backdrop.m_pGradient = new CGradient(CPixel(0x20000040u), CPixel(0xC0FFE0A0u));
            (void)bg->backdrop.m_pGradient->AddPoint(CPixel(0x80FF0000u), 0.4f);
            bg->backdrop.m_fRadialGradient = c.radial;
            bg->backdrop.m_rGradientAngle = c.angle;
            bg->backdrop.m_fTransparentWindow = c.transparent;
            // The half alpha matters only in the transparent case; an opaque window paints this
            // colour with alpha 0xFF.
            bg->backdrop.m_pxBackground = CPixel(0x80405060u);
            if (c.picture)
                bg->backdrop.m_imBackground = Picture();
        }
        ASSERT_EQ(whole.PaintAll(), 0);
        // Twenty pieces of 40 × 25 cover the area exactly, without overlap, so no pixel is painted
        // twice.
        for (int32_t y = 0; y < 100; y += 25)
            for (int32_t x = 0; x < 200; x += 40)
                ASSERT_EQ(pieces.Paint(gCRect(x, y, x + 40, y + 25)), 0);
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x)
                ASSERT_EQ(whole.At(x, y), pieces.At(x, y)) << x << "," << y;
    }
}
} // namespace
