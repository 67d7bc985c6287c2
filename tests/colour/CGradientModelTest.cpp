// The user's gradient: evaluation straight from its points (the current
// colours followed, positions held, hard edges, the two halves of a segment,
// smoothness), point ids, moves and deletions, and the preview strip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "CGradientEvaluator.h"
#include "CImNav.h"
#include "CImage.h"
#include "GradientTestSupport.h"

namespace gradienttest
{
namespace
{
constexpr float kTol = 1e-4f;

void ExpectRGBA(const SRGBA& c, float r, float g, float b, float a, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(c.m_rRed, r, kTol);
    EXPECT_NEAR(c.m_rGreen, g, kTol);
    EXPECT_NEAR(c.m_rBlue, b, kTol);
    EXPECT_NEAR(c.m_rAlpha, a, kTol);
}

// A gradient of n colour and alpha points at distinct random positions with
// random values, midpoints and the given smoothness.
CQKGradient Random(std::mt19937& rng, int n, float smoothness)
{
    // Midpoints stay between 0.05 and 0.95, so both halves of a segment have a width.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), mid(0.05f, 0.95f);
    CQKGradient gradient;
    gradient.m_rSmoothness = smoothness;
    for (int i = 0; i < n; ++i)
    {
        CQKGradientPoint p;
        // Each point lies in the first half of its own n-th part, so positions rise and never
        // meet: with n = 4, point 1 lands within 0.25 to 0.375 and point 2 starts at 0.5.
        p.m_rPosition = (float(i) + unit(rng) * 0.5f) / float(n);
        p.m_rMidpoint = mid(rng);
        p.m_nColourSource = 0;
        p.m_Colour = C3RPoint(unit(rng), unit(rng), unit(rng));
        EXPECT_EQ(gradient.AddColourPoint(p), 0);
        CQKAlphaPoint a;
        a.m_rPosition = (float(i) + unit(rng) * 0.5f) / float(n);
        a.m_rMidpoint = mid(rng);
        // At least 0.05, because a fully transparent result has its colour set to 0 and could not
        // be compared with the point's.
        a.m_rOpacity = 0.05f + 0.95f * unit(rng);
        EXPECT_EQ(gradient.AddAlphaPoint(a), 0);
    }
    return gradient;
}
} // namespace

TEST_F(CGradientTest, AnEmptyGradientRunsFromTheMainToTheSecondaryColourAndFollowsThem)
{
    // This same const object gives new colours after SetMain and SetSecondary below: they are
    // looked up at evaluation and not stored in the gradient.
    const CQKGradient empty;
    EXPECT_EQ(empty.m_rSmoothness, 1.0f);
    ExpectRGBA(empty.PointAt(0.0f, 0), 1, 0, 0, 1, "start");
    ExpectRGBA(empty.PointAt(1.0f, 0), 0, 0, 1, 1, "end");
    ExpectRGBA(empty.PointAt(0.5f, 0), 0.5f, 0, 0.5f, 1, "middle");
    m_Backbone.SetMain(0, 1, 0);
    m_Backbone.SetSecondary(1, 1, 1);
    ExpectRGBA(empty.PointAt(0.0f, 0), 0, 1, 0, 1, "new main");
    ExpectRGBA(empty.PointAt(1.0f, 0), 1, 1, 1, 1, "new secondary");
}

TEST_F(CGradientTest, OneColourPointIsThatColourEverywhereAndFollowsItsSource)
{
    // Source 0 is the point's own colour, 1 the main and 2 the secondary one. The same own colour
    // is stored in each case, so sources 1 and 2 have to pass it over.
    struct
    {
        int32_t source;
        float r, g, b;
    } const cases[] = {{0, 0.2f, 0.4f, 0.6f}, {1, 1, 0, 0}, {2, 0, 0, 1}};
    for (const auto& c : cases)
    {
        const CQKGradient g = Make({{0.3f, 0.2f, 0.4f, 0.6f, 0.5f, c.source}});
        for (float x : {-1.0f, 0.0f, 0.3f, 0.7f, 1.0f, 2.0f})
            ExpectRGBA(g.PointAt(x, 0), c.r, c.g, c.b, 1, "single");
        EXPECT_EQ(g.m_aColourPoints[0].ActualColour(), C3RPoint(c.r, c.g, c.b));
    }
}

TEST_F(CGradientTest, PositionsAreHeldReversedMirrorsAndTheEndValuesHoldBeyondTheEndPoints)
{
    // Colour and alpha have end points of their own, 0.2 and 0.8 for one, 0.3 and 0.6 for the
    // other, and each is held beyond its own.
    const CQKGradient g =
        Make({{0.2f, 0, 0, 0}, {0.8f, 1, 1, 1}}, {{0.3f, 0.25f}, {0.6f, 0.75f}}, 0.5f);
    ExpectRGBA(g.PointAt(-3.0f, 0), 0, 0, 0, 0.25f, "below 0");
    ExpectRGBA(g.PointAt(0.1f, 0), 0, 0, 0, 0.25f, "before the first");
    ExpectRGBA(g.PointAt(0.9f, 0), 1, 1, 1, 0.75f, "after the last");
    ExpectRGBA(g.PointAt(7.0f, 0), 1, 1, 1, 0.75f, "above 1");
    ExpectRGBA(g.PointAt(std::nanf(""), 0), 0, 0, 0, 0.25f, "not a number");
    // Steps of 1/16 and their 1 - x are exact as floats, so both calls work on the very same
    // position and can be compared without a tolerance.
    for (float x = -0.25f; x <= 1.25f; x += 0.0625f)
    {
        const SRGBA a = g.PointAt(x, 1), b = g.PointAt(1.0f - x, 0);
        EXPECT_EQ(a.m_rRed, b.m_rRed) << x;
        EXPECT_EQ(a.m_rAlpha, b.m_rAlpha) << x;
    }
}

TEST_F(CGradientTest, TwoPointsAtOnePositionMakeAHardEdge)
{
    // At exactly 0.5 the later of the two points counts, while just before it the curve still
    // nears the earlier one's 0.2. The order in the list thus decides which side of the edge a
    // point colours.
    const CQKGradient g = Make(
        {{0.0f, 0, 0, 0}, {0.5f, 0.2f, 0.2f, 0.2f}, {0.5f, 0.9f, 0.9f, 0.9f}, {1.0f, 1, 1, 1}});
    EXPECT_NEAR(g.PointAt(0.4999f, 0).m_rRed, 0.2f, 1e-3f);
    ExpectRGBA(g.PointAt(0.5f, 0), 0.9f, 0.9f, 0.9f, 1, "at the edge");
    EXPECT_GT(g.PointAt(0.5001f, 0).m_rRed, 0.9f - 1e-3f);
}

TEST_F(CGradientTest, WithoutSmoothnessASegmentIsTwoStraightPiecesMeetingAtTheMidpoint)
{
    // Midpoint 0.25: the mean 0.5 is reached a quarter of the way.
    const CQKGradient bent = Make({{0.0f, 0, 0, 0}, {1.0f, 1, 1, 1, 0.25f}}, {}, 0.0f);
    // The midpoint belongs to the point that ends the segment, so it is given with the second one.
    const CQKGradient straight = Make({{0.0f, 0, 0, 0}, {1.0f, 1, 1, 1, 0.5f}}, {}, 0.0f);
    // With the midpoint at 0.25, x = 0.75 is (0.75 - 0.25) / 0.75 = 2/3 of the way through the
    // second piece, which rises from 0.5 to 1: 0.5 + 0.5 * 2/3 = 0.8333. At 0.125 it is halfway
    // through the first, 0.25.
    struct
    {
        float x, bent, straight;
    } const cases[] = {{0.0f, 0.0f, 0.0f},      {0.125f, 0.25f, 0.125f},    {0.25f, 0.5f, 0.25f},
                       {0.625f, 0.75f, 0.625f}, {0.75f, 0.8333333f, 0.75f}, {1.0f, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(bent.PointAt(c.x, 0).m_rGreen, c.bent, kTol) << c.x;
        EXPECT_NEAR(straight.PointAt(c.x, 0).m_rGreen, c.straight, kTol) << c.x;
    }
}

// Whatever the smoothness, the curve passes through each point's value and
// each segment's mean at its midpoint; fully smooth, it stays within 0..1.
TEST_F(CGradientTest, PointsAndMidpointsHoldTheirValuesForAnySmoothness)
{
    // The seed is fixed, so a failing trial comes back under the same number on the next run.
    std::mt19937 rng(93);
    for (int trial = 0; trial < 40; ++trial)
    {
        // Every fourth trial is fully smooth, and the others step through sixths from 0 to 1:
        // trial 9 gives 9 % 7 = 2, so 0.333. The point counts run from 2 to 7.
        const float smoothness = trial % 4 == 0 ? 1.0f : float(trial % 7) / 6.0f;
        const CQKGradient g = Random(rng, 2 + trial % 6, smoothness);
        const auto& cp = g.m_aColourPoints;
        for (long i = 0; i < cp.GetSize(); ++i)
        {
            const SRGBA at = g.PointAt(cp[i].m_rPosition, 0);
            EXPECT_NEAR(at.m_rRed, cp[i].m_Colour.x, kTol) << trial << " point " << i;
            EXPECT_NEAR(at.m_rBlue, cp[i].m_Colour.z, kTol) << trial << " point " << i;
            if (i == 0)
                continue;
            // The midpoint is a fraction of the gap to the previous point: with positions 0.2 and
            // 0.6 and a midpoint of 0.25 it lies at 0.2 + 0.25 * 0.4 = 0.3. The first point ends
            // no segment and was skipped above.
            const float d = cp[i - 1].m_rPosition, m = cp[i].m_rPosition;
            const SRGBA mid = g.PointAt(d + cp[i].m_rMidpoint * (m - d), 0);
            EXPECT_NEAR(mid.m_rGreen, (cp[i - 1].m_Colour.y + cp[i].m_Colour.y) / 2, 1e-3f)
                << trial << " mid " << i;
        }
        const auto& ap = g.m_aAlphaPoints;
        for (long i = 0; i < ap.GetSize(); ++i)
            EXPECT_NEAR(g.PointAt(ap[i].m_rPosition, 0).m_rAlpha, ap[i].m_rOpacity, kTol) << trial;
        // The range is checked at each smoothness, not only at 1. ASSERT ends the test at the
        // first bad sample, where EXPECT could report thousands.
        for (int k = 0; k <= 1000; ++k)
        {
            const SRGBA c = g.PointAt(float(k) / 1000.0f, 0);
            for (float v : {c.m_rRed, c.m_rGreen, c.m_rBlue, c.m_rAlpha})
                ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << trial << " at " << k << ": " << v;
        }
    }
}

TEST_F(CGradientTest, TheOddCornersGiveTheContinuousValue)
{
    // A midpoint of 0 evaluated at the previous point's position gives the
    // previous point's value, not a division of nothing by nothing.
    for (float smoothness : {0.0f, 0.5f, 1.0f})
    {
        const CQKGradient g = Make({{0.2f, 0.1f, 0.1f, 0.1f}, {0.8f, 0.9f, 0.9f, 0.9f, 0.0f}},
                                   {{0.2f, 0.3f}, {0.8f, 0.9f, 0.0f}}, smoothness);
        ExpectRGBA(g.PointAt(0.2f, 0), 0.1f, 0.1f, 0.1f, 0.3f, "midpoint 0");
    }
    // Fully transparent is no colour at all.
    const CQKGradient clear = Make({{0.0f, 1, 1, 1}}, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    ExpectRGBA(clear.PointAt(0.0f, 0), 0, 0, 0, 0, "transparent");
}

// The exact values a range of gradients give, pinned as hashes of their
// bits, and the same bits from the gradient prepared for many evaluations:
// the fill paints them cell by cell, so a faster evaluation must give every
// one of them unchanged. The positions run densely over 0..1 and beyond it,
// onto and either side of every point, and NaN, both ways round.
TEST_F(CGradientTest, EvaluationKeepsItsExactValues)
{
    // Points of source 1 and 2 and the case without points take these colours, so the hashes hold
    // for these values alone.
    m_Backbone.SetMain(0.8f, 0.3f, 0.05f);
    m_Backbone.SetSecondary(0.1f, 0.6f, 0.9f);
    const struct
    {
        const char* what;
        CQKGradient gradient;
        uint64_t expected;
    } cases[] = {
        {"no points", Make({}, {}, 1.0f), 0xd3954f4d8506117bull},
        {"three colours, soft alpha",
         Make({{0.0f, 0.9f, 0.2f, 0.1f}, {0.4f, 0.2f, 0.7f, 0.3f}, {1.0f, 0.1f, 0.3f, 0.9f}},
              {{0.0f, 1.0f}, {1.0f, 0.4f}}, 1.0f),
         0xb82eafd4a127b17dull},
        {"hard edges, odd midpoints, current colours",
         Make({{0.1f, 0.0f, 1.0f, 0.5f, 0.5f, 0},
               {0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 1},
               {0.3f, 1.0f, 1.0f, 1.0f, 0.5f, 0},
               {0.55f, 0.2f, 0.9f, 0.4f, 1.0f, 2},
               {0.9f, 0.7f, 0.1f, 0.6f, 0.2f, 0}},
              {{0.0f, 0.0f}, {0.25f, 1.0f, 0.0f}, {0.5f, 0.2f, 1.0f}, {0.5f, 0.9f}, {0.8f, 0.6f, 0.3f}},
              0.6f),
         0x9337b0a6d6b5ff28ull},
        {"without smoothness",
         Make({{0.0f, 0.3f, 0.6f, 0.9f}, {0.2f, 1.0f, 0.0f, 0.5f, 0.8f}, {0.7f, 0.0f, 1.0f, 0.2f, 0.1f},
               {1.0f, 0.5f, 0.5f, 0.0f, 0.6f}},
              {{0.3f, 0.7f}, {0.6f, 0.1f, 0.7f}}, 0.0f),
         0xfcdee492a242e3aaull},
        {"overshooting curves held to 0..1",
         Make({{0.0f, 0.0f, 1.0f, 0.0f}, {0.15f, 1.0f, 0.0f, 1.0f}, {0.3f, 0.0f, 1.0f, 0.0f, 0.9f},
               {0.45f, 1.0f, 0.0f, 1.0f, 0.1f}, {0.6f, 0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f}},
              {{0.0f, 1.0f}, {0.1f, 0.0f}, {0.2f, 1.0f}, {0.9f, 0.05f}}, 1.0f),
         0x1afffc5756370e37ull},
    };
    for (const auto& c : cases)
    {
        std::vector<float> positions{std::nanf(""), -1.0f, 2.0f};
        // 8321 positions in steps of 1/8192, from just below 0 to just above 1, each exact as a
        // float.
        for (int k = -64; k <= 8192 + 64; ++k)
            positions.push_back(float(k) / 8192.0f);
        // nextafter gives the neighbouring float on each side, the closest a position can come to
        // a hard edge without lying on it.
        const auto around = [&](float p)
        {
            positions.push_back(p);
            positions.push_back(std::nextafter(p, -1.0f));
            positions.push_back(std::nextafter(p, 2.0f));
        };
        for (long i = 0; i < c.gradient.m_aColourPoints.GetSize(); ++i)
            around(c.gradient.m_aColourPoints[i].m_rPosition);
        for (long i = 0; i < c.gradient.m_aAlphaPoints.GetSize(); ++i)
            around(c.gradient.m_aAlphaPoints[i].m_rPosition);
        CGradientManager::CCurrentColours colours;
        const CGradientEvaluator prepared(c.gradient, colours);
        uint64_t h = 1469598103934665603ull;
        int differing = 0;
        // The hash depends on the order: direction, then position, then red, green, blue and
        // alpha. Reordering these or adding a position changes the expected values although no
        // colour has changed.
        for (const long reversed : {0L, 1L})
            for (const float x : positions)
            {
                const SRGBA v = c.gradient.PointAt(x, reversed), w = prepared.PointAt(x, reversed);
                // Bytes are compared and not floats, so 0 and -0 count as different. Only the
                // first three differences are printed, but all are counted for the check at the
                // end.
                if (std::memcmp(&v, &w, sizeof v) != 0 && ++differing <= 3)
                    ADD_FAILURE() << c.what << ": the prepared gradient differs at " << x << " reversed " << reversed;
                for (const float f : {v.m_rRed, v.m_rGreen, v.m_rBlue, v.m_rAlpha})
                {
                    uint32_t bits;
                    std::memcpy(&bits, &f, sizeof bits);
                    h = (h ^ bits) * 1099511628211ull;
                }
            }
        EXPECT_EQ(h, c.expected) << c.what << std::hex << " 0x" << h;
        EXPECT_EQ(differing, 0) << c.what;
    }
}

TEST_F(CGradientTest, IdsNumberThePointsAndUnknownIdsChangeNothing)
{
    CQKGradient g =
        Make({{0.1f, 0, 0, 0}, {0.5f, 1, 0, 0}, {0.9f, 0, 1, 0}}, {{0.2f, 1.0f}, {0.7f, 0.5f}});
    g.SetUniqueIDs();
    // Colour points are numbered first, 0 to 2, then alpha points, 3 and 4, which leaves 5 as the
    // next id. Both kinds share one range, so PointWithID can look for either and answers with the
    // base type.
    EXPECT_EQ(CGradientManager::m_nUniqueIDSeed, 5u);
    EXPECT_EQ(g.ColourPointIndexWithID(2), 2);
    EXPECT_EQ(g.AlphaPointIndexWithID(4), 1);
    EXPECT_EQ(g.PointWithID(3),
              static_cast<CGradientManager::CQKGradientPointBase*>(g.AlphaPointWithID(3)));
    EXPECT_EQ(g.PointWithID(9), nullptr);

    const CQKGradient before = g;
    // Each of these calls gets an id unknown to its kind: 9 belongs to no point, 1 and 0 to colour
    // points, 3 to an alpha point. The answer is 2 each time.
    EXPECT_EQ(g.MoveGradientPointWithID(9, 0.3f), 2);
    EXPECT_EQ(g.MoveAlphaPointWithID(1, 0.3f), 2); // a colour point's id
    EXPECT_EQ(g.DeleteGradientPointWithID(3), 2);
    EXPECT_EQ(g.DeleteAlphaPointWithID(0), 2);
    ASSERT_EQ(g.m_aColourPoints.GetSize(), 3);
    ASSERT_EQ(g.m_aAlphaPoints.GetSize(), 2);
    for (long i = 0; i < 3; ++i)
        EXPECT_EQ(g.m_aColourPoints[i].m_rPosition, before.m_aColourPoints[i].m_rPosition);

    // A move keeps the id and the order; the position is held to 0..1.
    ASSERT_EQ(g.MoveGradientPointWithID(0, 5.0f), 0);
    // Held to 1, the point passes those at 0.5 and 0.9 and goes from index 0 to 2. An index taken
    // before a move may name another point afterwards; the id does not.
    EXPECT_EQ(g.ColourPointIndexWithID(0), 2);
    EXPECT_EQ(g.m_aColourPoints[2].m_rPosition, 1.0f);
    ASSERT_EQ(g.MoveAlphaPointWithID(4, -1.0f), 0);
    EXPECT_EQ(g.AlphaPointIndexWithID(4), 0);
    EXPECT_EQ(g.DeleteGradientPointWithID(1), 0);
    EXPECT_EQ(g.ColourPointWithID(1), nullptr);
    EXPECT_EQ(g.m_aColourPoints.GetSize(), 2);
}

TEST_F(CGradientTest, SettersAndResetHoldTheirValues)
{
    CQKGradientPoint p;
    p.SetColour(C3RPoint(-1.0f, 0.5f, 3.0f));
    EXPECT_EQ(p.m_Colour, C3RPoint(0.0f, 0.5f, 1.0f));
    CQKGradient g = Make({{0.5f, 1, 1, 1}}, {{0.5f, 0.5f}}, 0.25f);
    g.m_csName = u"Dusk";
    g.Reset();
    EXPECT_TRUE(g.m_csName.IsEmpty());
    EXPECT_EQ(g.m_rSmoothness, 1.0f);
    // A capacity of 0 means the storage itself was given back, which an array that is merely
    // emptied need not do.
    EXPECT_EQ(g.m_aColourPoints.GetCapacity(), 0);
    EXPECT_EQ(g.m_aAlphaPoints.GetCapacity(), 0);
}

TEST_F(CGradientTest, TheStripIsDrawnOverACheckerboard)
{
    // Red fading out from opaque to clear, left to right.
    const CQKGradient g = Make({{0.0f, 1, 0, 0}}, {{0.0f, 1.0f}, {1.0f, 0.0f}}, 0.0f);
    CImage image(9, 8);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0x12345678));
        // The arguments after the target are reversed, horizontal and keepAlpha. Without keepAlpha
        // the strip comes out opaque, and the alpha of 0x12 filled in before is gone.
        ASSERT_EQ(g.RenderProxy(nav, 0, 1, 0), 0);
        EXPECT_EQ(nav.Row(0)[0].Value(), 0xFFFF0000u);
        EXPECT_EQ(nav.Row(0)[8].Value(), 0xFFC0C0C0u); // bare checkerboard
        EXPECT_EQ(nav.Row(4)[8].Value(), 0xFFF0F0F0u);
        // Reversed, the colour is at the right.
        ASSERT_EQ(g.RenderProxy(nav, 1, 1, 1), 0);
        EXPECT_EQ(nav.Row(3)[8].Value(), 0xFFFF0000u);
        // keepAlpha: the target's alpha bytes stay.
        nav.Fill(CPixel(0x12345678));
        ASSERT_EQ(g.RenderProxy(nav, 0, 0, 1), 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 9; ++x)
                ASSERT_EQ(nav.Row(y)[x].A(), 0x12u);
        EXPECT_EQ(nav.Row(0)[5].Value(), 0x12FF0000u); // vertical: row 0 is the start
    }
    // A strip drawn across and the same strip drawn down a turned target
    // are each other's transpose, pixel for pixel, checkerboard included,
    // at sizes that end inside a square.
    for (long reversed : {0L, 1L})
        for (long keepAlpha : {0L, 1L})
        {
            SCOPED_TRACE(testing::Message() << reversed << keepAlpha);
            CImage across(13, 11), down(11, 13);
            CImNav a(&across), d(&down);
            // The alpha byte varies from pixel to pixel but agrees at matching places of both
            // targets, so a kept alpha taken from the wrong pixel shows. Bits above the low eight
            // are shifted out.
            for (int32_t y = 0; y < 11; ++y)
                for (int32_t x = 0; x < 13; ++x)
                    a.Row(y)[x] = d.Row(x)[y] = CPixel(uint32_t(x * 37 + y * 11) << 24 | 0x00123456u);
            ASSERT_EQ(g.RenderProxy(a, reversed, 1, keepAlpha), 0);
            ASSERT_EQ(g.RenderProxy(d, reversed, 0, keepAlpha), 0);
            for (int32_t y = 0; y < 11; ++y)
                for (int32_t x = 0; x < 13; ++x)
                    ASSERT_EQ(a.Row(y)[x].Value(), d.Row(x)[y].Value()) << x << "," << y;
            // At x = 12 and y = 9 the sum is 444 + 99 = 543, whose low byte is 31; without
            // keepAlpha the byte is 0xFF.
            EXPECT_EQ(a.Row(9)[12].Value() >> 24, keepAlpha ? uint32_t(12 * 37 + 9 * 11) & 0xFF : 0xFFu);
        }
    // A one-pixel strip shows the start.
    CImage one(1, 1);
    {
        CImNav nav(&one);
        ASSERT_EQ(g.RenderProxy(nav, 0, 1, 0), 0);
        EXPECT_EQ(nav.Row(0)[0].Value(), 0xFFFF0000u);
    }
    // Run-length pixels are not drawn into.
    CImage flat(64, 64);
    {
        // The block ends this navigator before Compress changes how the pixels are stored.
        CImNav nav(&flat);
        nav.Fill(CPixel(0xFF000000));
    }
    ASSERT_EQ(flat.Compress(), 0);
    // Makes sure of the run-length form first; otherwise the answer of 8 below would prove nothing
    // about it.
    ASSERT_TRUE(flat.IsCompressed());
    CImNav compressed(&flat);
    EXPECT_EQ(g.RenderProxy(compressed, 0, 1, 0), 8);
}
} // namespace gradienttest
