/*
 * Pins down what CPixelMix computes when it mixes a top pixel over a bottom one: exact bytes for
 * chosen pairs, and properties that must hold in each mode. MixOne runs a single pixel through the
 * navigator form and is the yardstick for the formula table, the alpha test and the comparison of
 * the area forms. Overlay is also held against CLayerMix::Overlay. The last two tests fix the
 * edges: only the rectangle shared by all three areas is written, bad arguments give 6, and a
 * compressed image gives 5.
 */
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CLayerMix.h"
#include "CPixelMix.h"

namespace
{
using P = CPixelMix;

// One pixel of top over bottom through the navigator form of a mode.
uint32_t MixOne(P::EMixMode mode, uint32_t top, uint32_t bottom)
{
    CImage dst(1, 1);
    CImNav d(&dst);
    CImage b(1, 1);
    CImNav nb(&b);
    nb.Fill(CPixel(bottom));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
    // compile in a function that returns a pixel.
    EXPECT_EQ(P::Mix(&d, CPixel(top), &nb, mode), 0);
    return d.Row(0)[0].Value();
}

TEST(CPixelMix, Formulas)
{
    // The three partly opaque kNormal rows fit bottom + ((top + 1 − bottom) × alpha >> 8): 0x64
    // over 0x32 at alpha 0x80 is 50 + (51 × 128 >> 8) = 75 = 0x4B. The opaque kScreen row fits 255
    // − ((255 − 100) × (255 − 50) >> 8) = 131 = 0x83. Top and bottom alpha differ in each row, so
    // a result carrying the top's alpha is noticed.
    struct
    {
        P::EMixMode mode;
        uint32_t top, bottom, expected;
    } cases[] = {
        // Full alpha replaces the colour and keeps the bottom's alpha.
        {P::kNormal, 0xFF123456, 0x40ABCDEF, 0x40123456},
        // A bias of one step toward the top: 254 and 2 at alpha 254.
        {P::kNormal, 0xFEFFFFFF, 0x77000000, 0x77FEFEFE},
        {P::kNormal, 0xFE000000, 0x77FFFFFF, 0x77020202},
        {P::kNormal, 0x80646464, 0x33323232, 0x334B4B4B},
        // A white top leaves the bottom; black gives black.
        {P::kMultiply, 0xFFFFFFFF, 0x40ABCDEF, 0x40ABCDEF},
        {P::kMultiply, 0xFF000000, 0x40ABCDEF, 0x40000000},
        {P::kMultiply, 0x80646464, 0x33323232, 0x33222222},
        {P::kScreen, 0xFF646464, 0x33323232, 0x33838383},
        // Stepped on the inverted channel.
        {P::kScreen, 0x80646464, 0x33323232, 0x335B5B5B},
        {P::kDodge, 0xFFFFFFFF, 0x20000000, 0x20FFFFFF},
        {P::kDodge, 0x80646464, 0x33323232, 0x335A5A5A},
        {P::kBurn, 0xFF000000, 0x20FFFFFF, 0x20000000},
        {P::kBurn, 0x80646464, 0x33323232, 0x33222222},
        // Not a no-op at top alpha 0.
        {P::kSoftLight, 0x00FF0000, 0xFF800000, 0xFF810000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MixOne(c.mode, c.top, c.bottom), c.expected)
            << c.mode << std::hex << " " << c.top << " " << c.bottom;
}

TEST(CPixelMix, BottomAlphaAlwaysStays)
{
    // The alphas 0, 1, 0x80, 0xFE and 0xFF cover both ends, their neighbours and the middle.
    const uint32_t tops[] = {0x00FF8040, 0x01FFFFFF, 0x80102030, 0xFE00FF00, 0xFFFFFFFF, 0xFF000000};
    const uint32_t bottoms[] = {0x00000000, 0x40102030, 0xFFFFFFFF, 0x80C86432};
    for (int m = 0; m < P::kModeCount; ++m)
        for (uint32_t t : tops)
            for (uint32_t b : bottoms)
            {
                const uint32_t got = MixOne(P::EMixMode(m), t, b);
                EXPECT_EQ(got >> 24, b >> 24) << m;
                // Top alpha 0 changes nothing, SoftLight apart.
                if (t >> 24 == 0 && m != P::kSoftLight)
                {
                    EXPECT_EQ(got, b) << m;
                }
            }
}

TEST(CPixelMix, OverlayIsTheLayerOverlay)
{
    uint32_t seed = 99;
    std::vector<uint32_t> tops, bottoms;
    // 200000 pairs fill the 400 × 500 images below exactly: pair i lands in row i / 400, column i
    // % 400. The fixed seed gives the same pairs on each run.
    for (int i = 0; i < 200000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t t = seed;
        seed = seed * 1664525u + 1013904223u;
        EXPECT_EQ(P::Overlay(t, seed).Value(), CLayerMix::Overlay(t, seed).Value());
        tops.push_back(t);
        bottoms.push_back(seed);
    }
    // The area form agrees too.
    CImage top(400, 500), bottom(400, 500), dst(400, 500);
    {
        CImNav t(&top), b(&bottom);
        for (int32_t y = 0; y < 500; ++y)
            for (int32_t x = 0; x < 400; ++x)
            {
                t.Row(y)[x] = tops[size_t(y * 400 + x)];
                b.Row(y)[x] = bottoms[size_t(y * 400 + x)];
            }
    }
    ASSERT_EQ(P::Overlay(&dst, &top, &bottom), 0);
    CImNav d(&dst);
    for (int32_t y = 0; y < 500; ++y)
        for (int32_t x = 0; x < 400; ++x)
            ASSERT_EQ(d.Row(y)[x].Value(),
                      CLayerMix::Overlay(tops[size_t(y * 400 + x)], bottoms[size_t(y * 400 + x)]).Value());
}

TEST(CPixelMix, FormsAndTheDispatcherAgree)
{
    // The shared area is min(4, 5, 3) × min(3, 2, 2) = 3 × 2, which is all of a and b, so the
    // loops below may compare each of their pixels.
    CImage top(4, 3), bottom(5, 2), a(3, 2), b(3, 2);
    uint32_t seed = 3;
    for (CImage* image : {&top, &bottom})
    {
        CImNav nav(image);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                nav.Row(y)[x] = CPixel(seed = seed * 1664525u + 1013904223u);
    }
    using Areas = long (*)(CImNav*, CImNav*, CImNav*);
    // Indexed by the mode's number, so the order must be that of EMixMode. The Areas type selects
    // the navigator overload; Overlay, for one, also has pixel and image forms.
    const Areas named[] = {&P::Normal, &P::Multiply, &P::Screen, &P::Overlay,
                           &P::Dodge,  &P::Burn,     &P::SoftLight};
    CImNav t(&top), bt(&bottom), na(&a), nb(&b);
    for (int m = 0; m < P::kModeCount; ++m)
    {
        ASSERT_EQ(P::Mix(&na, &t, &bt, P::EMixMode(m)), 0);
        ASSERT_EQ(named[m](&nb, &t, &bt), 0);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
            {
                EXPECT_EQ(na.Row(y)[x].Value(), nb.Row(y)[x].Value()) << m;
                EXPECT_EQ(na.Row(y)[x].Value(), MixOne(P::EMixMode(m), t.Row(y)[x], bt.Row(y)[x]))
                    << m;
            }
        // The image form and a constant bottom.
        ASSERT_EQ(P::Mix(&b, &top, &bottom, P::EMixMode(m)), 0);
        // nb still looks at the pixels of b, so it now reads what the image form has just written
        // there.
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(nb.Row(y)[x].Value(), na.Row(y)[x].Value()) << m;
        ASSERT_EQ(P::Mix(&na, &t, CPixel(0x80336699), P::EMixMode(m)), 0);
        EXPECT_EQ(na.Row(1)[2].Value(), MixOne(P::EMixMode(m), t.Row(1)[2], 0x80336699)) << m;
    }
}

TEST(CPixelMix, ExactlyTheCommonAreaIsWritten)
{
    // No image has the shared size itself: it is min(6, 4, 5) × min(6, 3, 2) = 4 × 2, the width
    // coming from top and the height from bottom.
    CImage dst(6, 6), top(4, 3), bottom(5, 2);
    CImNav d(&dst), t(&top), b(&bottom);
    d.Fill(CPixel(0x11223344));
    t.Fill(CPixel(0xFF808080));
    b.Fill(CPixel(0xFF404040));
    ASSERT_EQ(P::Mix(&d, &t, &b, P::kNormal), 0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(d.Row(y)[x].Value(), y < 2 && x < 4 ? 0xFF808080u : 0x11223344u) << x << "," << y;
}

TEST(CPixelMix, BadArguments)
{
    CImage a(2, 2), empty;
    CImNav na(&a), ne(&empty);
    na.Fill(CPixel(0x12345678));
    // A mode outside 0..6 is refused before anything is looked at.
    for (int m : {7, 100, -1})
    {
        // A bare nullptr would fit both the navigator and the image overloads, hence the casts.
        EXPECT_EQ(P::Mix(static_cast<CImNav*>(nullptr), nullptr, static_cast<CImNav*>(nullptr),
                         P::EMixMode(m)),
                  6);
        EXPECT_EQ(P::Mix(&na, &na, &na, P::EMixMode(m)), 6);
        EXPECT_EQ(P::Mix(&a, &a, &a, P::EMixMode(m)), 6);
        EXPECT_EQ(P::Mix(&na, &na, CPixel(0), P::EMixMode(m)), 6);
        EXPECT_EQ(P::Mix(&na, CPixel(0), &na, P::EMixMode(m)), 6);
    }
    EXPECT_EQ(P::Mix(&na, nullptr, &na, P::kMultiply), 6);
    EXPECT_EQ(P::Mix(&na, &ne, &na, P::kMultiply), 6);
    EXPECT_EQ(P::Mix(&na, CPixel(0xFF000000), &ne, P::kMultiply), 6);
    EXPECT_EQ(P::Mix(&a, &empty, &a, P::kMultiply), 6);
    EXPECT_EQ(P::Mix(&a, static_cast<CImage*>(nullptr), &a, P::kMultiply), 6);
    // The refused calls with a destination all name a or na, so the old value here shows that this
    // pixel was not written before the refusal.
    EXPECT_EQ(na.Row(1)[1].Value(), 0x12345678u);

    CImage flat(16, 16), dst(16, 16);
    {
        CImNav nav(&flat);
        nav.Fill(CPixel(0xFF204060));
    }
    ASSERT_EQ(flat.Compress(), 0);
    ASSERT_TRUE(flat.IsCompressed());
    // Sizes and mode are valid, so the compressed bottom alone causes the 5.
    EXPECT_EQ(P::Mix(&dst, &dst, &flat, P::kScreen), 5);
}
} // namespace
