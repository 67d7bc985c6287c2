/*
 * Checks the line routines of CLine: clipping, weighted and alpha-composited drawing, keeping
 * within a navigator's area, invalidating the strip a line covers, and dashes. The drawing tests
 * fill a CImage with kBack through a CImNav, draw, and read the pixels back. Expected colours for
 * blended lines come from CPixel's own blending, so those tests pin the weight a pixel gets rather
 * than the blending arithmetic. The invalidation test needs no image and reads what CWidgetDouble
 * recorded.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "CWidgetFace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLine.h"

namespace
{
constexpr uint32_t kBack = 0xFF000000;
constexpr uint32_t kInk = 0xFFFFFFFF;

struct SPixelWeight
{
    int32_t x, y;
    // Out of 255, the scale Blend255 is given.
    uint32_t weight;
};

// What a pixel of the background becomes when blended toward the ink.
uint32_t Blended(uint32_t weight, uint32_t ink = kInk)
{
    CPixel p(kBack);
    p.Blend255(weight, CPixel(ink));
    return p.Value();
}

// Every pixel of the image: the weighted ones as blended, the rest
// untouched.
void ExpectWeights(CImage& image, const std::vector<SPixelWeight>& weights)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            uint32_t expected = kBack;
            // Entries replace one another rather than add up: of two for the same pixel the later
            // wins. One lying outside the image is never compared, so coordinates must fit the
            // image.
            for (const SPixelWeight& w : weights)
                if (w.x == x && w.y == y)
                    expected = Blended(w.weight);
            EXPECT_EQ(nav.Row(y)[x].Value(), expected) << x << "," << y;
        }
}

TEST(CLine, ClipCutsTheLineToThePixelsOfTheRectangle)
{
    struct SCase
    {
        float in[4];
        long result;
        float out[4];
    };
    // The rectangle's right and bottom edges are exclusive, so a line running to x = 10 is cut at
    // 7, not 8.
    const SCase cases[] = {
        {{1, 2, 6, 7}, 0, {1, 2, 6, 7}},     {{-10, 5, 10, 5}, 0, {0, 5, 7, 5}},
        {{-5, 1, -1, 6}, 2, {-5, 1, -1, 6}}, {{3, -4, 3, 20}, 0, {3, 0, 3, 7}},
        {{-2, -2, 10, 10}, 0, {0, 0, 7, 7}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.in[0] << "," << c.in[1] << " to " << c.in[2] << "," << c.in[3]);
        float x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
        EXPECT_EQ(CLine::Clip(x0, y0, x1, y1, gCRect(0, 0, 8, 8)), c.result);
        // Clip changes the ends in place. For a line wholly outside, only the result code is
        // checked, and the out values in its row are filler.
        if (c.result == 0)
        {
            EXPECT_FLOAT_EQ(x0, c.out[0]);
            EXPECT_FLOAT_EQ(y0, c.out[1]);
            EXPECT_FLOAT_EQ(x1, c.out[2]);
            EXPECT_FLOAT_EQ(y1, c.out[3]);
        }
    }
}

TEST(CLine, LineRawSharesEachPositionBetweenTwoPixels)
{
    struct SCase
    {
        float x0, y0, x1, y1;
        std::vector<SPixelWeight> weights;
    };
    // The leftmost pixel gets 254, one less than the others, and drawing from 10 to 0 must give
    // the same row.
    std::vector<SPixelWeight> row0{{0, 0, 254}};
    for (int32_t x = 1; x <= 10; ++x)
        row0.push_back({x, 0, 255});
    // A start at 0.5 leaves half of pixel 0 inked (126), and an end at 3.5 puts half into pixel 4
    // (127). A line within one pixel is weighted by its length: 2.25 to 2.75 gives 0.5 × 255, cut
    // to 127. An empty list means the whole image must stay background.
    const SCase cases[] = {
        {0, 0, 10, 0, row0},
        {10, 0, 0, 0, row0},
        {0.5f, 2, 3.5f, 2, {{0, 2, 126}, {1, 2, 255}, {2, 2, 255}, {3, 2, 255}, {4, 2, 127}}},
        {2.25f, 3, 2.75f, 3, {{2, 3, 127}}},
        {2, 3, 2.998f, 3, {{2, 3, 254}}},
        {3, 2, 3, 2.998f, {{3, 2, 253}}},
        {4, 4, 4, 4, {}},
        // Half-way rows share the ink between a row and the one below.
        {0,
         1.5f,
         2,
         1.5f,
         {{0, 1, 126}, {0, 2, 127}, {1, 1, 127}, {1, 2, 128}, {2, 1, 127}, {2, 2, 128}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
        CImage image(12, 6);
        CImNav nav(&image);
        nav.Fill(CPixel(kBack));
        CLine::LineRaw(c.x0, c.y0, c.x1, c.y1, CPixel(kInk), &nav);
        ExpectWeights(image, c.weights);
    }
}

TEST(CLine, AlphaLinesCompositeByTheInksAlpha)
{
    CImage image(8, 4);
    CImNav nav(&image);
    nav.Fill(CPixel(kBack));
    const CPixel ink(0x80FF0000);
    CLine::AlphaLineRaw(0, 1, 5, 1, ink, &nav);
    // The weight is used twice, as the ink's alpha and as the blend amount.
    auto composited = [&](uint32_t w)
    {
        CPixel p(kBack), c(ink);
        c.SetAlpha(w);
        p.AlphaBlend255(w, c);
        return p.Value();
    };
    // The ink's alpha is 0x80, so a fully covered pixel weighs 128. Both ends, 0 and 5, are
    // included at full weight.
    for (int32_t x = 0; x <= 5; ++x)
        EXPECT_EQ(nav.Row(1)[x].Value(), composited(128)) << x;
    EXPECT_EQ(nav.Row(1)[6].Value(), kBack);
    EXPECT_EQ(nav.Row(2)[2].Value(), kBack);
    // Half a pixel at each end: (256 × 255 × 128) >> 16.
    nav.Fill(CPixel(kBack));
    CLine::AlphaLine(0.5f, 2, 3.5f, 2, CPixel(0xFF00FF00), &nav);
    auto full = [&](uint32_t w)
    {
        CPixel p(kBack), c(0xFF00FF00);
        c.SetAlpha(w);
        p.AlphaBlend255(w, c);
        return p.Value();
    };
    EXPECT_EQ(nav.Row(2)[0].Value(), full(127));
    EXPECT_EQ(nav.Row(2)[2].Value(), full(255));
    EXPECT_EQ(nav.Row(2)[4].Value(), full(127));
}

TEST(CLine, LinesNeverWriteOutsideTheNavigator)
{
    // A navigator over the middle of an image; the frame around it must
    // stay as it is, whatever lines are drawn and however they end.
    CImage image(48, 48);
    const gCRect inner(8, 8, 40, 40);
    // The fixed seed repeats the same lines on each run, so a reported round can be reproduced.
    std::mt19937 random(3);
    // Gives -20.00 to 59.99, past both sides of the area and of the image. The cast comes before
    // the subtraction because the generator's result is unsigned and would wrap below zero.
    auto coordinate = [&]() { return float(int32_t(random() % 8000) - 2000) / 100.0f; };
    for (int round = 0; round < 400; ++round)
    {
        CImNav(&image).Fill(CPixel(kBack));
        {
            CImNav nav(&image, &inner);
            // Declared one by one so the draws happen in this order; as call arguments their order
            // would be unspecified.
            const float x0 = coordinate(), y0 = coordinate(), x1 = coordinate(), y1 = coordinate();
            if (round % 2)
                CLine::Line(x0, y0, x1, y1, CPixel(kInk), &nav);
            else
                CLine::AlphaLineRaw(x0, y0, x1, y1, CPixel(kInk), &nav);
        }
        CImNav nav(&image);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
            {
                if (!inner.Contains(gCPoint(x, y)))
                {
                    // ASSERT ends the test at the first stray pixel instead of reporting a flood
                    // of them.
                    ASSERT_EQ(nav.Row(y)[x].Value(), kBack) << round << ": " << x << "," << y;
                }
            }
    }
}

// Records what the lines ask of a widget.
class CWidgetDouble : public CWidgetFace
{
public:
    CWidgetDouble(int32_t width, int32_t height) : m_nWidth(width), m_nHeight(height) {}
    int32_t Width() override { return m_nWidth; }
    int32_t Height() override { return m_nHeight; }
    long InvalidateArea(const gCRect& rect, long redraw) override
    {
        m_aAreas.push_back(rect);
        m_aFlags.push_back(redraw);
        return 0;
    }
    long PassRedraw() override
    {
        ++m_nRedraws;
        return 0;
    }

    int32_t m_nWidth, m_nHeight;
    // Filled in step: the flag at an index belongs to the area at that index.
    std::vector<gCRect> m_aAreas;
    std::vector<long> m_aFlags;
    long m_nRedraws = 0;
};

TEST(CLine, InvalidateLineInvalidatesThePiecesOfAThickLine)
{
    CWidgetDouble flat(200, 100);
    CLine::InvalidateLine(gCRPoint(10, 20), gCRPoint(110, 20), 4, &flat, 1);
    EXPECT_EQ(flat.m_aAreas, std::vector<gCRect>{gCRect(8, 17, 114, 24)});
    // The area itself is passed with 0; the redraw asked for by the last argument arrives as a
    // single PassRedraw call.
    EXPECT_EQ(flat.m_aFlags, std::vector<long>{0});
    EXPECT_EQ(flat.m_nRedraws, 1);

    // A diagonal in pieces of 20 along y, ends exchanged so y grows.
    CWidgetDouble square(200, 200);
    CLine::InvalidateLine(gCRPoint(100, 100), gCRPoint(0, 0), 0, &square, 0);
    // Each piece starts at the y where the one before ends, while neighbours overlap by 3 in x (19
    // to 22, 39 to 42). The comparison also fixes their order.
    const std::vector<gCRect> pieces{gCRect(-1, 0, 22, 20), gCRect(19, 20, 42, 40),
                                     gCRect(39, 40, 62, 60), gCRect(59, 60, 82, 80),
                                     gCRect(79, 80, 104, 102)};
    EXPECT_EQ(square.m_aAreas, pieces);
    EXPECT_EQ(square.m_nRedraws, 0);

    // Wholly outside, or of no length: only the redraw asked for.
    CWidgetDouble none(50, 50);
    CLine::InvalidateLine(gCRPoint(60, 0), gCRPoint(90, 40), 2, &none, 1);
    CLine::InvalidateLine(gCRPoint(5, 5), gCRPoint(5, 5), 2, &none, 1);
    EXPECT_TRUE(none.m_aAreas.empty());
    EXPECT_EQ(none.m_nRedraws, 2);
    // Nothing is checked afterwards: returning from a null widget without crashing is the test.
    CLine::InvalidateLine(gCRPoint(0, 0), gCRPoint(5, 5), 2, nullptr, 1);
}

TEST(CLine, RenderDashedLineAlternatesRunsOfEight)
{
    CImage image(64, 16);
    CImNav(&image).Fill(CPixel(kBack));
    const CPixel colour1(0xFFFF0000), colour2(0xFF0000FF);
    CLine::RenderDashedLine(colour1, colour2, gCRPoint(0, 5), gCRPoint(40, 5), gCRect(0, 0, 64, 16),
                            &image);
    CImNav nav(&image);
    for (int32_t x = 0; x < 64; ++x)
    {
        // Runs start with colour2: x 0 to 7 is colour2, 8 to 15 colour1. The end point is drawn
        // too, so x = 40 is a lone colour1 pixel (40 / 8 = 5, odd).
        const uint32_t expected = x > 40 ? kBack : (x / 8) % 2 ? colour1.Value() : colour2.Value();
        EXPECT_EQ(nav.Row(5)[x].Value(), expected) << x;
        EXPECT_EQ(nav.Row(4)[x].Value(), kBack) << x;
        EXPECT_EQ(nav.Row(6)[x].Value(), kBack) << x;
    }
    // Only the area given is drawn into.
    CImNav(&image).Fill(CPixel(kBack));
    CLine::RenderDashedLine(colour1, colour2, gCRPoint(0, 0), gCRPoint(63, 15),
                            gCRect(10, 2, 30, 12), &image);
    long drawn = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if (nav.Row(y)[x].Value() != kBack)
            {
                ++drawn;
                EXPECT_TRUE(gCRect(10, 2, 30, 12).Contains(gCPoint(x, y))) << x << "," << y;
            }
    // The area spans 20 columns, so more than 20 pixels means that some columns have ink in two
    // rows. It also keeps the check above from passing on an empty image.
    EXPECT_GT(drawn, 20);
}
} // namespace
