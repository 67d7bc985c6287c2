/*
 * Checks CMaskWidget, which draws its client colour through an 8-bit mask, either blended by alpha
 * or through one of the CLayerMix modes. The tests render into small targets and compare them with
 * values computed from colour, mask and opacity, or with a second widget that holds the same mask
 * in compressed form. Lists and masks held by a resource pool are shared between widgets and must
 * come through unchanged. The random generator in CLayerMix is shared state too, so it is reset
 * before each draw that is compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayerMix.h"
#include "CMaskWidget.h"
#include "CPayloadEffect.h"
#include "CResourcePool.h"
#include "ImagePixels.h"
#include "PamPicture.h"
#include "PictureWidgetSupport.h"
#include "WidgetTestSupport.h"
#include "gCImageList8.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace maskwidgettest
{
// The caller owns the new mask until a widget, a list or a pool takes it.
CImage8* Mask(int32_t width, int32_t height, uint8_t value)
{
    auto* mask = new CImage8(width, height);
    CImNav8(mask).Fill(value);
    return mask;
}

uint32_t At(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

// The mask carries coverage only and the client colour supplies what is drawn, so a visible result
// needs both. The widget takes the mask and its size.
std::unique_ptr<CMaskWidget> Showing(CImage8* mask, uint32_t colour)
{
    auto widget = std::make_unique<CMaskWidget>();
    (void)widget->SetVisibility(1, 0);
    (void)widget->SetClientColour(CPixel(colour), 0);
    EXPECT_EQ(widget->SetImage(mask, 1, 0), 0);
    return widget;
}

TEST(CMaskWidget, TheColourIsBlendedByItsAlphaScaledByTheMask)
{
    // The mask scales the colour's upper three bytes together, not the alpha alone. For mask 128,
    // 128 x 129 >> 8 would be 64, but the red byte below carries over and makes it 65.
    const struct
    {
        uint8_t mask;
        uint32_t opacity;
        uint32_t alpha; // the colour's alpha scaled by the mask
    } cases[] = {
        {255, 255, 128}, // red at alpha 128 through 255: weight 128, source alpha 128
        {0, 255, 0},     // untouched
        {128, 255, 65},  // the top byte of 0x80FF00 × 129
        {255, 127, 128}, // weight (128 × 128) >> 8 = 64
    };
    for (const auto& c : cases)
    {
        auto widget = Showing(Mask(2, 2, c.mask), 0x80FF0000);
        CImage target(2, 2);
        CImNav(&target).Fill(CPixel(0xFF0000FF));
        ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 2, 2), &target, c.opacity), 0);
        CPixel want(0xFF0000FF);
        // The scaled alpha is used twice: times (opacity + 1) >> 8 as the weight, and unreduced by
        // the opacity as the alpha of the source pixel.
        want.Blend255((c.alpha * (c.opacity + 1)) >> 8, CPixel(c.alpha << 24 | 0xFF0000));
        EXPECT_EQ(At(target, 1, 1), want.Value()) << int(c.mask) << " " << c.opacity;
    }
    // An opaque colour through a full mask at full opacity replaces.
    auto widget = Showing(Mask(2, 2, 255), 0xFF00FF00);
    CImage target(2, 2);
    ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 2, 2), &target, 255), 0);
    EXPECT_EQ(At(target, 0, 1), 0xFF00FF00u);
}

TEST(CMaskWidget, AnOpaqueBlitFillsTheColourAtFullAlphaWhateverTheMask)
{
    // A mask of 0 would normally hide everything. The opaque blit ignores it, along with the
    // opacity of 90 and the colour's own alpha of 0x20, and writes alpha 0xFF. Pixel (0, 0) stays
    // 0 because the rectangle starts at (1, 1).
    auto widget = Showing(Mask(4, 4, 0), 0x20123456);
    (void)widget->SetOpaqueBlit(1);
    CImage target(4, 4);
    ASSERT_EQ(widget->RenderArea(gCRect(1, 1, 4, 4), &target, 90), 0);
    EXPECT_EQ(At(target, 0, 0), 0u);
    EXPECT_EQ(At(target, 3, 3), 0xFF123456u);
}

TEST(CMaskWidget, AMixModeTakesCoverageAndOpacityAsItsStrength)
{
    // Sixteen steps of 17 spread the mask evenly from 0 to 255, so one row covers no, partial and
    // full coverage.
    std::unique_ptr<CImage8> values(new CImage8(16, 1));
    {
        CImNav8 nav(values.get());
        for (int32_t x = 0; x < 16; ++x)
            nav.Row(0)[x] = uint8_t(x * 17);
    }
    for (long mode : {5L, 12L, 20L, 27L})
    {
        auto widget = Showing(PlainCopy(*values), 0xC040A0E0);
        (void)widget->SetBlendMode(mode, 0);
        CImage target(16, 1);
        RandomRuns(target, uint32_t(mode));
        CImage before(16, 1);
        // Rendering overwrites the target, and a mix result depends on what was there, so the
        // background is kept for the expected values.
        ASSERT_EQ(before.Copy(&target), 0);
        ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 16, 1), &target, 200), 0);
        const CLayerMix::MixFunction mix = CLayerMix::GetMixFunction(CLayerMix::EMixMode(mode));
        for (int32_t x = 0; x < 16; ++x)
        {
            // Colour alpha 0xC0 is scaled by the mask, then by opacity 200 + 1, leaving the
            // strength in the top byte of t. At x = 15, a is 192 and 192 x 201 >> 8 gives 150; at
            // x = 0, a is 0. A t of at most 0xFFFFFF means strength 0, and the mix function is
            // then not applied.
            const uint32_t a = ((0xC040A0E0u >> 8) * (uint32_t(x * 17) + 1)) >> 24;
            const uint32_t t = a * (201u << 16);
            const CPixel was(At(before, x, 0));
            const uint32_t want = t <= 0xFFFFFF ? was.Value() : mix(CPixel((t & 0xFF000000u) | 0x40A0E0), was).Value();
            EXPECT_EQ(At(target, x, 0), want) << "mode " << mode << " at " << x;
        }
    }
    auto widget = Showing(Mask(2, 2, 255), 0xFFFFFFFF);
    (void)widget->SetBlendMode(40, 0);
    CImage target(2, 2);
    ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 2, 2), &target, 255), 0);
    EXPECT_EQ(At(target, 1, 1), 0u) << "no such mode: nothing drawn";
}

TEST(CMaskWidget, TheThresholdIsHitFromTheMaskValueOn)
{
    // Neighbouring values 127 and 128 pin the limit: a mask value equal to the threshold hits, one
    // below it misses. Point (2, 0) is just past the mask, so it can hit only at threshold 0.
    std::unique_ptr<CImage8> mask(Mask(2, 1, 127));
    CImNav8(mask.get()).Row(0)[1] = 128;
    auto widget = Showing(mask.release(), 0xFFFFFFFF);
    (void)widget->SetOpaqueThreshold(128);
    gCPoint low(0, 0), high(1, 0), outside(2, 0);
    EXPECT_EQ(widget->OpaquePixel(low), 0);
    EXPECT_EQ(widget->OpaquePixel(high), 1);
    EXPECT_EQ(widget->OpaquePixel(outside), 0);
    EXPECT_EQ(widget->OpaquePixelArea(low), 0) << "the gesture test is the plain one";
    (void)widget->SetOpaqueThreshold(0);
    EXPECT_EQ(widget->OpaquePixel(outside), 1);
}

TEST(CMaskWidget, ACompressedMaskBehavesAsThePlainOne)
{
    std::mt19937 random(8);
    for (int round = 0; round < 10; ++round)
    {
        CImage8 mask;
        if (round == 0)
        {
            CImage ring;
            ASSERT_TRUE(LoadPam(WidgetDataPath("ring.pam"), ring));
            AlphaOf(ring, mask);
        }
        else
        {
            ASSERT_EQ(mask.Create(int32_t(20 + random() % 60), int32_t(10 + random() % 40)), 0);
            RandomRuns(mask, uint32_t(round));
        }
        // Setting this bit keeps the colour's alpha at 16 or more, so no round compares drawings
        // of a colour that is nearly or wholly transparent.
        const uint32_t colour = uint32_t(random()) | 0x10000000u;
        auto plain = Showing(PlainCopy(mask), colour);
        auto packed = Showing(CompressedCopy(mask), colour);
        // Rounds 2, 5 and 8 use a random mode from 1 to 27; the others use mode 0.
        const long mode = round % 3 == 2 ? long(1 + random() % 27) : 0;
        (void)plain->SetBlendMode(mode, 0);
        (void)packed->SetBlendMode(mode, 0);
        for (int draw = 0; draw < 5; ++draw)
        {
            const int32_t l = int32_t(random() % 30) - 10, t = int32_t(random() % 30) - 10;
            const gCRect rect(l, t, l + int32_t(random() % 90), t + int32_t(random() % 60));
            const uint32_t opacity = draw == 0 ? 255 : uint32_t(random() % 256);
            CImage a(100, 70), b(100, 70);
            RandomRuns(a, uint32_t(round * 10 + draw));
            RandomRuns(b, uint32_t(round * 10 + draw));
            // The generator is shared by all widgets, and a mode that draws random numbers moves
            // it on. Resetting it to the same state before both renders gives each the same
            // numbers; without that the targets could differ although both widgets are right.
            CLayerMix::m_rndRand = CRandom(1, 2);
            ASSERT_EQ(plain->RenderArea(rect, &a, opacity), 0);
            CLayerMix::m_rndRand = CRandom(1, 2);
            ASSERT_EQ(packed->RenderArea(rect, &b, opacity), 0);
            EXPECT_EQ(Pixels(a), Pixels(b)) << "round " << round << " draw " << draw;
        }
        const uint32_t threshold = 1 + uint32_t(random() % 255);
        (void)plain->SetOpaqueThreshold(threshold);
        (void)packed->SetOpaqueThreshold(threshold);
        int differ = 0;
        for (int32_t y = -1; y <= mask.GetHeight(); ++y)
            for (int32_t x = -1; x <= mask.GetWidth(); ++x)
            {
                gCPoint p(x, y), q(x, y);
                differ += plain->OpaquePixel(p) != packed->OpaquePixel(q);
            }
        EXPECT_EQ(differ, 0) << "round " << round;
        // One column narrower and four rows taller than the mask, so both cutting off and leaving
        // rows uncovered are compared.
        CImage8 alphaA(mask.GetWidth() - 1, mask.GetHeight() + 4), alphaB(mask.GetWidth() - 1, mask.GetHeight() + 4);
        ASSERT_EQ(plain->GetAlpha(&alphaA), 0);
        ASSERT_EQ(packed->GetAlpha(&alphaB), 0);
        EXPECT_EQ(GreyLevels(alphaA), GreyLevels(alphaB));
        auto* seenA = new CPayloadEffect;
        auto* seenB = new CPayloadEffect;
        ASSERT_EQ(plain->AddEffectU(seenA, 0, 0), 0);
        ASSERT_EQ(packed->AddEffectU(seenB, 0, 0), 0);
        EXPECT_EQ(Pixels(seenA->m_Seen), Pixels(seenB->m_Seen));
        EXPECT_EQ(packed->Compressed(), 1);
    }
}

TEST(CMaskWidget, EffectsSeeTheColourShapedByTheMask)
{
    std::unique_ptr<CImage8> mask(Mask(3, 2, 0));
    CImNav8(mask.get()).Row(1)[2] = 200;
    auto widget = Showing(mask.release(), 0x40112233);
    auto* effect = new CPayloadEffect;
    ASSERT_EQ(widget->AddEffectB(effect, 2, 0), 0);
    // The effect gets the mask value as alpha, 200 = 0xC8, and the colour's own alpha of 0x40
    // plays no part. Where the mask is 0 the pixel still carries the colour, with alpha 0.
    EXPECT_EQ(Pixels(effect->m_Seen), (std::vector<uint32_t>{0x00112233, 0x00112233, 0x00112233, 0x00112233,
                                                              0x00112233, 0xC8112233}));
    EXPECT_EQ(widget->TotalRect(), gCRect(-2, -2, 5, 4));
}

TEST(CMaskWidget, ImageIndexFollowsAListThatAnotherWidgetAdvanced)
{
    CResourcePool pool;
    auto* list = new gCImageList8(1);
    for (uint8_t v : {10, 20, 30})
        ASSERT_EQ(list->Add(Mask(2, 2, v)), 0);
    ASSERT_EQ(pool.Add(list), 0);
    {
        // The current index lives in the list, not in the widgets. Setting frame 2 through one
        // therefore shows in the other, and advancing from 2 in a list of three wraps to 0 for
        // both, with mask value 10.
        CMaskWidget one, two;
        ASSERT_EQ(one.SetImageList(list), 0);
        ASSERT_EQ(two.SetImageList(list), 0);
        EXPECT_EQ(one.ImageIndex(), 0);
        ASSERT_EQ(two.SetImage(2L, 0, 0), 0);
        EXPECT_EQ(one.ImageIndex(), 2);
        ASSERT_EQ(one.AdvanceFrame(0, 0), 0);
        EXPECT_EQ(two.ImageIndex(), 0);
        EXPECT_EQ(CImNav8(one.Image()).Row(0)[0], 10);
        EXPECT_EQ(one.SetImage(3L, 0, 0), 6);
    }
    EXPECT_EQ(list->GetCount(), 3) << "the shared list outlives its users";
    CMaskWidget bare;
    EXPECT_EQ(bare.ImageIndex(), 0);
}

TEST(CMaskWidget, ASharedMaskIsCopiedBeforeItIsResized)
{
    CResourcePool pool;
    CImage8* shared = Mask(4, 4, 77);
    ASSERT_EQ(pool.Add(shared), 0);
    {
        CMaskWidget widget;
        (void)widget.SetClientColour(CPixel(0x99000000), 0);
        ASSERT_EQ(widget.SetImage(shared, 1, 0), 0);
        (void)widget.SetSize(6, 2, 0);
        ASSERT_NE(widget.Image(), shared);
        // The new 6 x 2 mask is filled with the client colour's alpha, 0x99, not with the old
        // values of 77.
        EXPECT_EQ(GreyLevels(*widget.Image()), std::vector<unsigned char>(12, 0x99));
    }
    // Read after the widget is gone, so its destructor too must have left the pooled mask alone.
    EXPECT_EQ(shared->GetWidth(), 4);
    EXPECT_EQ(GreyLevels(*shared), std::vector<unsigned char>(16, 77));
    // A widget of no area makes nothing.
    CMaskWidget flat;
    EXPECT_EQ(flat.SetSize(5, 0, 0), 0);
    EXPECT_EQ(flat.Image(), nullptr);
}

} // namespace maskwidgettest
