// The dial widget on its own: the values pointer positions give along the
// default arc and in its gap, the setters' refusals and holds, and the ring
// it paints, checked pixel by pixel against the arc's geometry worked out
// here: no ink beyond the soft band at the minimum, the whole arc with
// softened ends at the maximum, the whole ring for equal angles, the base
// layer's pixels kept outside the ink, and shared layers left to their pool.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "CImNav.h"
#include "CImage.h"
#include "CQK3DialWidget.h"
#include "CResourcePool.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace dialwidgettest
{
constexpr double kTwoPi = 6.283185307179586;

// A dial of 101 × 101 pixels with the defaults: centre (50, 100), the arc
// the upper half from the left (minimum) over the top to the right.
std::unique_ptr<CQK3DialWidget> Dial(int32_t w = 101, int32_t h = 101)
{
    auto dial = std::make_unique<CQK3DialWidget>();
    EXPECT_EQ(dial->SetSize(w, h, 0), 0);
    EXPECT_NE(dial->Image(), nullptr);
    return dial;
}

TEST(CQK3DialWidgetTest, PointerPositionsGiveValuesAlongTheArcAndEndsInTheGap)
{
    auto dial = Dial();
    struct SCase
    {
        const char* where;
        gCPoint at;
        float minimum, maximum;
        float expected;
    };
    const SCase cases[] = {
        {"straight up", {50, 20}, 0.0f, 1.0f, 0.5f},
        {"straight left", {10, 100}, 0.0f, 1.0f, 0.0f},
        {"straight right", {90, 100}, 0.0f, 1.0f, 1.0f},
        {"up and left", {15, 65}, 0.0f, 1.0f, 0.25f},
        {"up and right", {85, 65}, 0.0f, 1.0f, 0.75f},
        {"below, left", {20, 130}, 0.0f, 1.0f, 0.0f},
        {"far below, just left", {49, 400}, 0.0f, 1.0f, 0.0f},
        {"below, right", {80, 130}, 0.0f, 1.0f, 1.0f},
        {"far below, just right", {51, 400}, 0.0f, 1.0f, 1.0f},
        {"straight up, range 10 to 20", {50, 20}, 10.0f, 20.0f, 15.0f},
        {"below left, range 10 to 20", {20, 130}, 10.0f, 20.0f, 10.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(dial->SetRange(c.minimum, c.maximum, 0), 0);
        EXPECT_NEAR(dial->ValueFromPoint(c.at), c.expected, 1e-5f);
    }
}

TEST(CQK3DialWidgetTest, SettersHoldTheValueInsideTheRangeAndRefuseEmptyRanges)
{
    auto dial = Dial();
    EXPECT_FLOAT_EQ(dial->Value(), 0.3f);
    EXPECT_EQ(dial->SetRange(1.0f, 1.0f, 0), 6);
    EXPECT_EQ(dial->SetRange(2.0f, 1.0f, 0), 6);
    EXPECT_EQ(dial->RangeMinimum(), 0.0f);
    EXPECT_EQ(dial->RangeMaximum(), 1.0f);
    EXPECT_EQ(dial->SetValue(2.0f, 0), 0);
    EXPECT_EQ(dial->Value(), 1.0f);
    EXPECT_EQ(dial->SetValue(-1.0f, 0), 0);
    EXPECT_EQ(dial->Value(), 0.0f);
    // A new range takes the value inside it.
    EXPECT_EQ(dial->SetRange(0.5f, 0.8f, 0), 0);
    EXPECT_EQ(dial->Value(), 0.5f);
}

TEST(CQK3DialWidgetTest, SettingTheValueFromAPointAnswersItUnheld)
{
    // An arc from 1.2 to 1.5 turns: pointers a little past straight up
    // come before its start and map below the minimum.
    auto dial = Dial();
    ASSERT_EQ(dial->SetZeroPointAngle(1.2f, 0), 0);
    ASSERT_EQ(dial->SetOnePointAngle(1.5f, 0), 0);
    const double a = 0.1 * kTwoPi;
    const gCPoint at(50 + int32_t(std::lround(60.0 * std::sin(a))), 100 - int32_t(std::lround(60.0 * std::cos(a))));
    const float unheld = dial->SetValueFromPoint(at, 0);
    EXPECT_LT(unheld, -0.2f);
    EXPECT_EQ(dial->Value(), 0.0f);
    EXPECT_EQ(dial->ContentsDirty(), 1);
}

TEST(CQK3DialWidgetTest, AnglesThatLeaveNoArcAfterANegativeZeroPointAreRefused)
{
    struct SCase
    {
        float zero, one;
        bool settingZero;
        float angle;
        long expected;
    };
    // Only a negative zero point with an arc of no length is refused;
    // equal angles from 0 up ink the whole ring instead.
    const SCase cases[] = {
        {-0.25f, 0.25f, false, 0.75f, 6},
        {0.1f, 0.75f, true, -0.25f, 6},
        {-0.5f, 0.25f, false, 0.5f, 6},
        {0.25f, 0.5f, false, 0.25f, 0},
        {-0.25f, 0.25f, false, 0.5f, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.zero << " " << c.one << " " << c.angle);
        auto dial = Dial();
        ASSERT_EQ(dial->SetZeroPointAngle(c.zero, 0), 0);
        ASSERT_EQ(dial->SetOnePointAngle(c.one, 0), 0);
        const long r = c.settingZero ? dial->SetZeroPointAngle(c.angle, 0) : dial->SetOnePointAngle(c.angle, 0);
        EXPECT_EQ(r, c.expected);
        if (r)
        {
            // The pair before stays, and a pointer anywhere finds a value.
            EXPECT_EQ(dial->ZeroPointAngle(), c.zero);
            EXPECT_EQ(dial->OnePointAngle(), c.one);
            for (const gCPoint at : {gCPoint(50, 20), gCPoint(95, 95), gCPoint(5, 95), gCPoint(50, 150)})
            {
                EXPECT_TRUE(std::isfinite(dial->ValueFromPoint(at)));
            }
        }
    }
}

// The ring's geometry worked out independently of the painting: for each
// pixel its distance from the centre, its angle in turns (a turn later
// below the zero point's band) and the band's half-width there.
struct SRing
{
    float rIn, rOut, cx, cy, z0, o1;
    SRing(int32_t w, int32_t h, float inner, float outer, float zero, float one)
    {
        const float s = float(std::max(w, h) - 1);
        rIn = inner * s - 1.0f;
        rOut = outer * s - 1.0f;
        cx = float(w - 1) * 0.5f;
        cy = float(h - 1) * 1.0f;
        z0 = zero < 0.0f ? zero + 1.0f : zero;
        o1 = one < z0 ? one + 1.0f : one;
    }
    void At(int32_t j, int32_t i, float& d, float& g, float& w) const
    {
        const double dx = cx - j, dy = cy - i;
        d = float(std::sqrt(dx * dx + dy * dy));
        w = d == 0.0f ? 0.0f : 0.008f / std::exp(d / rOut);
        g = float(std::atan2(dx, -dy) / kTwoPi + 0.5);
        if (g < z0 - w)
            g += 1.0f;
    }
};

// Runs the check on every pixel of the painted dial.
void ForEachPixel(CQK3DialWidget& dial, const std::function<void(int32_t, int32_t, CPixel)>& check)
{
    ASSERT_EQ(dial.MakeContents(), 0);
    EXPECT_EQ(dial.ContentsDirty(), 0);
    CImNav nav(dial.Image());
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t i = 0; i < nav.m_nHeight; ++i)
        for (int32_t j = 0; j < nav.m_nWidth; ++j)
            check(j, i, nav.Row(i)[j]);
}

TEST(CQK3DialWidgetTest, TheInkRunsFromTheZeroPointToTheValueWithSoftEnds)
{
    struct SCase
    {
        const char* what;
        float zero, one, value;
    };
    const SCase cases[] = {
        {"minimum", -0.25f, 0.25f, 0.0f},
        {"maximum", -0.25f, 0.25f, 1.0f},
        {"middle", -0.25f, 0.25f, 0.5f},
        {"a longer arc from below left", -0.375f, 0.375f, 0.8f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto dial = Dial();
        ASSERT_EQ(dial->SetZeroPointAngle(c.zero, 0), 0);
        ASSERT_EQ(dial->SetOnePointAngle(c.one, 0), 0);
        ASSERT_EQ(dial->SetValue(c.value, 0), 0);
        const SRing ring(101, 101, 0.275f, 0.465f, c.zero, c.one);
        const float v = ring.z0 + c.value * (ring.o1 - ring.z0);
        int inked = 0, softened = 0;
        ForEachPixel(*dial,
                     [&](int32_t j, int32_t i, CPixel p)
                     {
                         float d = 0.0f, g = 0.0f, w = 0.0f;
                         ring.At(j, i, d, g, w);
                         // Off the ring, or beyond either soft end: no ink.
                         // (Margins keep the two computations' last bits
                         // out of the verdict.)
                         constexpr float e = 1e-4f;
                         if (d < ring.rIn - 1.0f - e || d > ring.rOut + 1.0f + e || g <= ring.z0 - w - e ||
                             g >= v + w + e)
                         {
                             ASSERT_EQ(p.A(), 0u) << j << "," << i;
                             return;
                         }
                         if (p.A())
                         {
                             EXPECT_EQ(p.Colour(), 0x7ECF2Fu) << j << "," << i;
                         }
                         const bool solid = d >= ring.rIn + e && d <= ring.rOut - e;
                         if (solid && g >= ring.z0 + w + e && g <= v - w - e)
                         {
                             EXPECT_EQ(p.A(), 255u) << j << "," << i;
                             ++inked;
                         }
                         else if (solid && p.A() > 0 && p.A() < 255)
                             ++softened;
                     });
        EXPECT_EQ(inked > 0, c.value > 0.0f);
        EXPECT_GT(softened, 0);
    }
}

TEST(CQK3DialWidgetTest, AtTheMaximumBothEndsSoftenOverAboutSixThousandthsOfATurnOutside)
{
    // Along the outer radius, the alpha falls from whole to nothing across
    // 2 × 0.008 / e turns round each end.
    auto dial = Dial();
    ASSERT_EQ(dial->SetValue(1.0f, 0), 0);
    const SRing ring(101, 101, 0.275f, 0.465f, -0.25f, 0.25f);
    const float band = 2.0f * 0.008f / std::exp(1.0f);
    EXPECT_NEAR(band, 0.0059f, 0.0001f);
    int softened = 0;
    ForEachPixel(*dial,
                 [&](int32_t j, int32_t i, CPixel p)
                 {
                     float d = 0.0f, g = 0.0f, w = 0.0f;
                     ring.At(j, i, d, g, w);
                     // Whole coverage, just inside the outer radius.
                     if (d > ring.rOut - 1e-4f || d < ring.rOut - 2.0f || p.A() == 0 || p.A() == 255)
                         return;
                     // A part-inked pixel there lies within the band of one
                     // end.
                     const float fromEnd = std::min(std::fabs(g - ring.z0), std::fabs(g - ring.o1));
                     ++softened;
                     EXPECT_LT(fromEnd, w + 2e-4f) << j << "," << i;
                     EXPECT_LT(w, band / 2.0f * 1.05f);
                 });
    EXPECT_GT(softened, 0);
}

TEST(CQK3DialWidgetTest, EqualAnglesInkTheWholeRingWhateverTheValue)
{
    auto dial = Dial();
    ASSERT_EQ(dial->SetZeroPointAngle(0.25f, 0), 0);
    ASSERT_EQ(dial->SetOnePointAngle(0.25f, 0), 0);
    ASSERT_EQ(dial->SetValue(0.0f, 0), 0);
    const SRing ring(101, 101, 0.275f, 0.465f, 0.25f, 0.25f);
    int solid = 0;
    ForEachPixel(*dial,
                 [&](int32_t j, int32_t i, CPixel p)
                 {
                     float d = 0.0f, g = 0.0f, w = 0.0f;
                     ring.At(j, i, d, g, w);
                     if (d >= ring.rIn + 1e-4f && d <= ring.rOut - 1e-4f)
                     {
                         EXPECT_EQ(p.A(), 255u) << j << "," << i;
                         ++solid;
                     }
                 });
    EXPECT_GT(solid, 1000);
}

// An opaque image of the size, every pixel the colour.
CImage* Plain(int32_t w, int32_t h, uint32_t colour)
{
    auto* image = new CImage(w, h);
    CImNav nav(image);
    nav.Fill(CPixel(colour));
    return image;
}

TEST(CQK3DialWidgetTest, TheInkIsMixedOntoTheBaseLayerAndLayersOfAnotherSizeAreLeftOut)
{
    auto dial = Dial();
    ASSERT_EQ(dial->SetValue(1.0f, 0), 0);
    // The base keeps its alpha everywhere and its colour away from the ink;
    // the ink lightens it and mixes its colour in under the arc.
    ASSERT_EQ(dial->SetBaseLayerImage(Plain(101, 101, 0x80606060u), 0), 0);
    ForEachPixel(*dial,
                 [&](int32_t j, int32_t i, CPixel p)
                 {
                     EXPECT_EQ(p.A(), 0x80u);
                     if (j == 50 && i == 60)
                     {
                         EXPECT_NE(p.Colour(), 0x606060u) << "under the arc";
                     }
                     if (j == 50 && i == 90)
                     {
                         EXPECT_EQ(p.Colour(), 0x606060u) << "in the hollow";
                     }
                 });
    // A base of another size is not copied: the ink stands alone.
    ASSERT_EQ(dial->SetBaseLayerImage(Plain(50, 50, 0xFF606060u), 0), 0);
    ForEachPixel(*dial,
                 [&](int32_t j, int32_t i, CPixel p)
                 {
                     if (j == 50 && i == 90)
                     {
                         EXPECT_EQ(p.Value(), 0u);
                     }
                 });
}

TEST(CQK3DialWidgetTest, ATopLayerIsMixedOverWhatIsPainted)
{
    auto dial = Dial();
    ASSERT_EQ(dial->SetValue(1.0f, 0), 0);
    ASSERT_EQ(dial->SetBaseLayerImage(Plain(101, 101, 0xFFFFFFFFu), 0), 0);
    // Multiply by black: every painted pixel goes black, its alpha kept.
    ASSERT_EQ(dial->SetTopLayerImage(Plain(101, 101, 0xFF000000u), 0), 0);
    ForEachPixel(*dial,
                 [&](int32_t, int32_t, CPixel p)
                 {
                     EXPECT_EQ(p.Value(), 0xFF000000u);
                 });
}

TEST(CQK3DialWidgetTest, LayersAPoolSharesOutliveTheirReplacementAndTheWidget)
{
    CResourcePool pool;
    CImage* sharedBase = Plain(101, 101, 0xFF808080u);
    CImage* sharedTop = Plain(101, 101, 0xFFFFFFFFu);
    ASSERT_EQ(pool.Add(sharedBase), 0);
    ASSERT_EQ(pool.Add(sharedTop), 0);
    {
        auto dial = Dial();
        ASSERT_EQ(dial->SetBaseLayerImage(sharedBase, 0), 0);
        ASSERT_EQ(dial->SetTopLayerImage(sharedTop, 0), 0);
        // Replacements made here are the widget's own and go with it.
        ASSERT_EQ(dial->SetBaseLayerImage(Plain(101, 101, 0xFF101010u), 0), 0);
        ASSERT_EQ(dial->SetTopLayerImage(Plain(101, 101, 0xFFFFFFFFu), 0), 0);
        ASSERT_EQ(dial->SetBaseLayerImage(sharedBase, 0), 0);
        ASSERT_EQ(dial->SetTopLayerImage(sharedTop, 0), 0);
    }
    // Still the pool's, and whole.
    CImNav base(sharedBase);
    ASSERT_TRUE(base.IsLocked());
    EXPECT_EQ(base.Row(50)[50].Value(), 0xFF808080u);
    EXPECT_EQ(sharedTop->IsPoolOwned(), 1);
}

TEST(CQK3DialWidgetTest, DrawingPaintsAStaleDialFirst)
{
    auto dial = Dial();
    ASSERT_EQ(dial->MakeContents(), 0);
    ASSERT_EQ(dial->SetValue(1.0f, 0), 0);
    EXPECT_EQ(dial->ContentsDirty(), 1);
    CImage target(101, 101);
    ASSERT_EQ(dial->RenderArea(gCRect(0, 0, 101, 101), &target, 255), 0);
    EXPECT_EQ(dial->ContentsDirty(), 0);
    // The right end of the arc is inked now.
    CImNav nav(dial->Image());
    EXPECT_EQ(nav.Row(98)[88].A(), 255u);
}
} // namespace dialwidgettest
