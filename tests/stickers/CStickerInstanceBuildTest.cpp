/*
 * Builds small synthetic sticker sheets, draws them and compares the resulting pixels and bounds
 * with values worked out by hand. Most tests follow one path: a helper makes a sheet, Values fills
 * a variation record for it, SetInstanceVariation draws into m_imBuilt and sets m_rcBounds, and
 * Built or a local lambda reads the pixels back. The fixture installs a fake UI, backbone and
 * renderer first, because drawing reaches them through the installed modules. Pixel indexes are
 * relative to the image, so a document position has to have the bounds' left and top subtracted
 * before it is looked up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CColourSpace.h"
#include "CFakeBackbone.h"
#include "CFakeRenderer.h"
#include "CImNav.h"
#include "CPoolForTest.h"
#include "CRecordingModule.h"
#include "CSticker.h"
#include "CStickerInstance.h"
#include "CStickerSheet.h"
#include "CThreadSettings.h"
#include "StickerTestSupport.h"
#include "gCMaths.h"

using namespace stickertest;

namespace
{
// A sheet of one sticker; its largest side is the sticker's.
std::unique_ptr<CStickerSheet> OneSticker(const std::vector<std::pair<long, CImageBase*>>& maps,
                                          int32_t w, int32_t h)
{
    auto sheet = std::make_unique<CStickerSheet>();
    for (const auto& [index, image] : maps)
        EXPECT_EQ(sheet->SetImage(0, index, image), 0);
    // The drawn size is measured against this largest side: size 16 on a side of 64 draws at a
    // quarter. With the size equal to the side, as in most tests here, one map pixel covers one
    // drawn pixel and colours can be compared exactly.
    sheet->m_nLargestWidth = w;
    sheet->m_nLargestHeight = h;
    sheet->m_fLoaded = 1;
    return sheet;
}

// Left half one colour, right half another.
CImage* Halves(int32_t w, int32_t h, uint32_t left, uint32_t right)
{
    CImage* image = Colour(w, h, left);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = w / 2; x < w; ++x)
            SetPixel(image, x, y, right);
    return image;
}

// A map whose values vary over the sticker, so that relief, gloss and
// metal change from pixel to pixel.
CImageBase* Ramp(int32_t w, int32_t h, uint32_t seed, bool colour)
{
    // The cast gives both arms of the conditional one pointer type, as the colour and grey helpers
    // return different image classes.
    CImageBase* image = colour ? static_cast<CImageBase*>(Colour(w, h, 0)) : Grey(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // Multiplying by the seed and keeping the low byte makes neighbours differ sharply.
            // With seed 7, pixel (1, 0) gives 37 * 7 = 259, which wraps to 3, and pixel (1, 1)
            // gives 48 * 7 = 336, which wraps to 80.
            const uint32_t v = (uint32_t(x * 37 + y * 11) * seed) & 0xFF;
            // Only a frame three pixels wide has varying alpha; the inside is opaque. Pixel (2, 0)
            // gets 80 and pixel (0, 0) gets 0, so the edges exercise partly and fully clear source
            // pixels.
            const uint32_t alpha =
                (x > 2 && y > 2 && x < w - 3 && y < h - 3) ? 255 : (x * 40 + y * 20) & 0xFF;
            SetPixel(image, x, y,
                     colour ? (alpha << 24 | v << 16 | (255 - v) << 8 | (v ^ 0x5A)) : v);
        }
    return image;
}

// Fills all map indexes from 0 to 7, each from its own seed (7, 20, 33 and so on up to 98), so
// that reading one map in place of another changes the result. Maps 0 and 4 are colour images and
// the rest are grey.
std::unique_ptr<CStickerSheet> LitSheet(int32_t side)
{
    std::vector<std::pair<long, CImageBase*>> maps;
    for (long k = 0; k < 8; ++k)
        maps.push_back({k, Ramp(side, side, uint32_t(k * 13 + 7), k == 0 || k == 4)});
    return OneSticker(maps, side, side);
}

class StickerBuildTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        // The sine and cosine table has to be filled before a test builds a rotated sticker.
        InitSinCosLut();
        m_Backbone.m_pRenderer = &m_Renderer;
        // Light that depends on every input, so a wrong normal, gloss or
        // metal shows in the bytes.
        m_Renderer.m_fnLight =
            [](const C3RPoint& n, CPixel c, long gloss, long metal, CPixel* glint)
        {
            // Clamping in signed arithmetic before the cast back matters: a channel of 20 lowered
            // by 90 must become 0, not wrap to a huge unsigned number.
            const auto lift = [](uint32_t v, long d)
            { return uint32_t(std::clamp<long>(long(v) + d, 0, 255)); };
            // The glint output is optional, so it is written only when the caller supplies a place
            // for it. The function keeps no state of its own, so a pixel's light depends on its
            // arguments alone, whichever worker asks and in whatever order.
            if (glint)
                *glint = CPixel(255, uint32_t(gloss), uint32_t(metal - 1), uint32_t(gloss));
            return CPixel(c.A(), lift(c.R(), RoundFloatToLong(n.x * 90.0f)),
                          lift(c.G(), RoundFloatToLong(n.y * 90.0f)),
                          lift(c.B(), gloss / 4 - metal / 8));
        };
    }
    static CStickerInstanceVariationParam Values(CStickerSheet* sheet, float size, gCRPoint origin)
    {
        CStickerInstanceVariationParam v;
        v.m_pSheet = sheet;
        v.m_rSize = size;
        v.m_ptOrigin = origin;
        // A new record carries a visible shadow, which would enlarge the bounds. Alpha zero
        // switches it off, and tests that want a shadow set a colour themselves.
        v.m_pxShadowColour = 0;
        return v;
    }
    static std::vector<uint32_t> Built(const CStickerInstance& instance)
    {
        return Pixels(instance.m_imBuilt.get());
    }

    CRecordingModule m_UI;
    // Members are built in declaration order and destroyed in reverse, so each installer is given
    // a finished module and goes away before that module does. Keep each pair in this order.
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CFakeRenderer m_Renderer;
};

TEST_F(StickerBuildTest, AColourOnlyStickerIsDrawnFlatWithItsBoundsFromTheRotatedRectangle)
{
    auto sheet = OneSticker({{0, Colour(100, 50, 0xFF204060u)}}, 100, 50);
    CStickerInstance instance;
    ASSERT_EQ(
        instance.SetInstanceVariation(Values(sheet.get(), 100.0f, gCRPoint(200.5f, 100.5f)), 1, 0),
        0);
    // The sticker covers x 150.5 to 250.5 and y 75.5 to 125.5. Rounding outward gives 150 to 251
    // and 75 to 126, and one more pixel on each side gives these bounds, 103 by 53.
    EXPECT_EQ(instance.m_rcBounds, gCRect(149, 74, 252, 127));
    ASSERT_NE(instance.m_imBuilt, nullptr);
    EXPECT_EQ(instance.m_imBuilt->GetWidth(), 103);
    EXPECT_EQ(instance.m_imBuilt->GetHeight(), 53);
    // With only a colour map there is nothing to light, so the renderer must not be called.
    EXPECT_EQ(m_Renderer.m_nLitPixels.load(), 0);
    // Away from the edges the colours are copied unchanged.
    EXPECT_EQ(Built(instance)[size_t(26 * 103 + 51)], 0xFF204060u);
}

TEST_F(StickerBuildTest, OpacityAndShadowDecideWhatIsDrawn)
{
    auto sheet = OneSticker({{0, Colour(40, 40, 0xFF808080u)}}, 40, 40);
    CStickerInstance clear;
    CStickerInstanceVariationParam v = Values(sheet.get(), 40.0f, gCRPoint(50.0f, 50.0f));
    // The shadow here is opaque black, yet each pixel must come out clear: opacity scales the
    // shadow as well as the sticker.
    v.m_rOpacity = 0.0f;
    v.m_pxShadowColour = 0xFF000000u;
    ASSERT_EQ(clear.SetInstanceVariation(v, 1, 0), 0);
    for (uint32_t p : Built(clear))
        ASSERT_EQ(p >> 24, 0u);

    CStickerInstance shadowed;
    v.m_rOpacity = 1.0f;
    v.m_ptShadowOffset = gCPoint(5, 5);
    ASSERT_EQ(shadowed.SetInstanceVariation(v, 1, 0), 0);
    CStickerInstance plain;
    // Only the alpha of the shadow colour decides whether there is one; the white in the lower
    // bytes must have no effect on the bounds.
    v.m_pxShadowColour = 0x00FFFFFFu;
    ASSERT_EQ(plain.SetInstanceVariation(v, 1, 0), 0);
    EXPECT_EQ(plain.m_rcBounds, gCRect(29, 29, 71, 71));
    EXPECT_EQ(plain.m_imBuilt->GetWidth(), 42);
    // The shadow grows the image by its blur's reach and offset, and shows
    // dark beside the sticker.
    const long margin = RoundFloatToLong(3.0f * 2.5f);
    // The blur is still at its default of 3, and it reaches 2.5 times that far. Moving the shadow
    // 5 right and down takes 5 off its reach on the left and top and adds 5 on the right and
    // bottom, hence margin - 5 here and margin + 5 below.
    const int32_t grown = int32_t(margin) - 5;
    EXPECT_EQ(shadowed.m_rcBounds,
              gCRect(29 - grown, 29 - grown, 71 + 5 + int32_t(margin), 71 + 5 + int32_t(margin)));
    const std::vector<uint32_t> pixels = Built(shadowed);
    const int32_t w = shadowed.m_imBuilt->GetWidth();
    EXPECT_EQ(pixels[size_t((20 + grown) * w + 20 + grown)], 0xFF808080u);
    // This is document position (60, 73). The sticker ends at 70, while the shadow's own square
    // runs from 35 to 75, so only shadow can colour the pixel.
    const uint32_t beside = pixels[size_t((71 + 2 - 29 + grown) * w + (60 - 29 + grown))];
    EXPECT_GT(beside >> 24, 0u);
    EXPECT_EQ(beside & 0xFFFFFF, 0u);
}

TEST_F(StickerBuildTest, AQuarterTurnStandsTheStickerUpAndBothMirrorsMakeAHalfTurn)
{
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    auto sheet = OneSticker({{0, Halves(60, 30, red, blue)}}, 60, 30);
    const auto build = [&](float angle, int32_t mirrorH, int32_t mirrorV)
    {
        auto instance = std::make_unique<CStickerInstance>();
        CStickerInstanceVariationParam v = Values(sheet.get(), 60.0f, gCRPoint(100.0f, 100.0f));
        v.m_rAngle = angle;
        v.m_fMirrorHoriz = mirrorH;
        v.m_fMirrorVert = mirrorV;
        EXPECT_EQ(instance->SetInstanceVariation(v, 1, 0), 0);
        return instance;
    };
    const auto at = [](const CStickerInstance& i, int32_t x, int32_t y)
    {
        // Takes document coordinates, which must lie inside the bounds, as nothing checks the
        // index.
        return Built(
            i)[size_t((y - i.m_rcBounds.top) * i.m_imBuilt->GetWidth() + (x - i.m_rcBounds.left))];
    };
    const auto upright = build(0.0f, 0, 0);
    EXPECT_EQ(at(*upright, 80, 100), red);
    EXPECT_EQ(at(*upright, 120, 100), blue);
    const auto quarter = build(0.25f, 0, 0);
    EXPECT_GT(quarter->m_rcBounds.Height(), quarter->m_rcBounds.Width());
    // At 0.25 of a turn the 60 by 30 sticker spans about y 70 to 130, so these points fall in
    // different halves. Either order passes: the direction of rotation is left open, but a mix of
    // colours is not.
    const uint32_t top = at(*quarter, 100, 80), bottom = at(*quarter, 100, 120);
    EXPECT_TRUE((top == red && bottom == blue) || (top == blue && bottom == red))
        << std::hex << top << " " << bottom;
    const auto half = build(0.5f, 0, 0);
    const auto mirrored = build(0.0f, 1, 1);
    EXPECT_EQ(at(*half, 80, 100), blue);
    EXPECT_EQ(at(*mirrored, 80, 100), blue);
    EXPECT_EQ(at(*mirrored, 120, 100), red);
    EXPECT_EQ(at(*half, 120, 100), red);
}

TEST_F(StickerBuildTest, ASmallDrawingReadsAReducedMapAndFailsWithoutOne)
{
    auto sheet = OneSticker({{0, Colour(64, 64, 0xFF10A010u)}}, 64, 64);
    CStickerInstance reduced;
    ASSERT_EQ(
        reduced.SetInstanceVariation(Values(sheet.get(), 16.0f, gCRPoint(30.0f, 30.0f)), 1, 0), 0);
    // The 16 pixel drawing spans 22 to 38 and its bounds start at 21, so (9, 9) is the sticker's
    // centre, where no edge blending can alter the colour.
    EXPECT_EQ(Built(reduced)[size_t(9 * reduced.m_imBuilt->GetWidth() + 9)], 0xFF10A010u);

    // A relief map that came after the reduced copies were made has none.
    ASSERT_EQ(sheet->Sticker(0)->PrepareHelperMaps(), 0);
    ASSERT_EQ(sheet->SetImage(0, 1, Grey(64, 64, 9)), 0);
    CStickerInstance missing;
    EXPECT_EQ(
        missing.SetInstanceVariation(Values(sheet.get(), 16.0f, gCRPoint(30.0f, 30.0f)), 1, 0), 25);
}

TEST_F(StickerBuildTest, ShiftsMoveHueAroundTheCircleAndLightnessToWhite)
{
    auto sheet = OneSticker({{0, Colour(30, 30, 0xFF00FFFFu)}}, 30, 30);
    CStickerInstanceVariationParam v = Values(sheet.get(), 30.0f, gCRPoint(40.0f, 40.0f));
    v.m_rHueShift = 0.6f;
    CStickerInstance hue;
    ASSERT_EQ(hue.SetInstanceVariation(v, 1, 0), 0);
    float h = 0, l = 0, s = 0;
    CColourSpace::RGBtoHLS(0.0f, 1.0f, 1.0f, h, l, s);
    ASSERT_FLOAT_EQ(h, 0.5f);
    CPixel expected(0xFF000000u);
    // Cyan has hue 0.5, so a shift of 0.6 gives 1.1, which must wrap to 0.1 and not stop at 1. The
    // expected pixel goes through the same conversion class, so rounding does not have to be
    // allowed for.
    expected.SetHLS(0.5f + 0.6f - 1.0f, l, s);
    EXPECT_EQ(Built(hue)[size_t(16 * hue.m_imBuilt->GetWidth() + 16)], expected.Value());

    v.m_rHueShift = 0.0f;
    v.m_rLightnessShift = 1.0f;
    CStickerInstance light;
    ASSERT_EQ(light.SetInstanceVariation(v, 1, 0), 0);
    long drawn = 0;
    for (uint32_t p : Built(light))
        if (p >> 24)
        {
            ++drawn;
            EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
        }
    // Without this count the loop would also pass on an empty picture. The sticker alone covers 30
    // * 30 pixels; edge pixels may add more.
    EXPECT_GE(drawn, 30 * 30);
}

TEST_F(StickerBuildTest, SparkleStaysWithinAByteAndLeavesWhiteAlone)
{
    CStickerInstance instance;
    // The picture is put in place by hand, as SparkleChunk works on an already built image. The
    // sparkle image is smaller than the picture, and the pixels checked below lie within both.
    instance.m_imBuilt.reset(Colour(8, 6, 0xFF808080u));
    SetPixel(instance.m_imBuilt.get(), 3, 3, 0x80FFFFFFu);
    SetPixel(instance.m_imBuilt.get(), 4, 3, 0xFFF0F010u);
    std::unique_ptr<CImage> sparkle(Colour(6, 5, 0xFFFFFFFFu));
    CImNav nav(sparkle.get());
    ASSERT_EQ(instance.SparkleChunk(nav, 0, 6), 0);
    const std::vector<uint32_t> pixels = Built(instance);
    EXPECT_EQ(pixels[3 * 8 + 3], 0x80FFFFFFu);
    // Full sparkle (boost 255 per channel) saturates and keeps alpha.
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[3 * 8 + 4], 0xFFFFFFFFu);
}

TEST_F(StickerBuildTest, ALitStickerWithShadowBuildsTheSameBytesOnAnyNumberOfWorkers)
{
    auto sheet = LitSheet(64);
    // The fractional origin and the angle make pixels blend from several map pixels, so a
    // difference in how rows are split or rounded between workers would show.
    CStickerInstanceVariationParam v = Values(sheet.get(), 70.0f, gCRPoint(80.25f, 60.75f));
    v.m_rAngle = 0.1f;
    v.m_rHueShift = 0.2f;
    v.m_rOpacity = 0.8f;
    v.m_pxShadowColour = 0xC0102030u;
    v.m_rShadowBlur = 4.0f;
    v.m_ptShadowOffset = gCPoint(3, -2);
    std::vector<uint32_t> first;
    gCRect bounds;
    const struct
    {
        // The first entry, with the switch off, supplies the reference picture; the later ones
        // must match it byte for byte.
        long processors, enabled;
    } settings[] = {{4, 0}, {1, 1}, {2, 1}, {3, 1}, {8, 1}};
    for (const auto& s : settings)
    {
        CPoolForTest pool(s.processors, s.enabled);
        CStickerInstance instance;
        m_Renderer.m_nLitPixels = 0;
        ASSERT_EQ(instance.SetInstanceVariation(v, 1, 0), 0);
        EXPECT_GT(m_Renderer.m_nLitPixels.load(), 0);
        if (first.empty())
        {
            first = Built(instance);
            bounds = instance.m_rcBounds;
            continue;
        }
        EXPECT_EQ(instance.m_rcBounds, bounds);
        EXPECT_TRUE(Built(instance) == first)
            << s.processors << " processors, switch " << s.enabled;
    }
    // Compressed, the same picture (clear pixels keep no colour).
    CStickerInstance compressed;
    ASSERT_EQ(compressed.SetInstanceVariation(v, 1, 1), 0);
    EXPECT_TRUE(compressed.m_imBuilt->IsCompressed());
    ASSERT_EQ(compressed.m_imBuilt->Decompress(), 0);
    const auto visible = [](std::vector<uint32_t> pixels)
    {
        // Compression may drop the colour under alpha zero, so both pictures have it cleared
        // before they are compared. Pixels with some alpha must still match exactly.
        for (uint32_t& p : pixels)
            p = p >> 24 ? p : 0;
        return pixels;
    };
    EXPECT_TRUE(visible(Built(compressed)) == visible(first));
}

TEST_F(StickerBuildTest, AnAbsurdScaleIsClippedToWhereTheStickerCanBeSeen)
{
    auto sheet = OneSticker({{0, Colour(50, 50, 0xFF336699u)}}, 50, 50);
    CStickerInstanceVariationParam v = Values(sheet.get(), 2000.0f, gCRPoint(32.0f, 32.0f));
    // Size 2000 times scale 1000 asks for a side of 2,000,000 pixels, far too large to allocate.
    // The build has to clip to the limit before it creates the image.
    v.m_rScale = 1000.0f;
    v.m_pxShadowColour = 0x80000000u;
    CStickerInstance limited;
    limited.m_rcLimit = gCRect(0, 0, 64, 64);
    ASSERT_EQ(limited.SetInstanceVariation(v, 1, 1), 0);
    ASSERT_NE(limited.m_imBuilt, nullptr);
    // Up to 40 extra pixels on each side of the limit are accepted, so the image may be at most
    // 144 wide.
    EXPECT_LE(limited.m_imBuilt->GetWidth(), 64 + 2 * 40);
    EXPECT_LE(limited.m_imBuilt->GetHeight(), 64 + 2 * 40);
    EXPECT_EQ(limited.Hit(gCPoint(10, 10)), 1);
    CStickerInstance unlimited;
    v.m_rScale = 1000.0f;
    ASSERT_EQ(unlimited.SetInstanceVariation(v, 1, 1), 0);
    // With no limit set, kMaxReach is what bounds the image. The sum is done in 64 bits so that
    // the check itself cannot overflow.
    EXPECT_LE(int64_t(unlimited.m_imBuilt->GetWidth()),
              2 * int64_t(CStickerInstance::kMaxReach) + 64);
}
} // namespace

namespace
{
TEST_F(StickerBuildTest, ASheetThumbnailDrawsEveryStickerAtItsPlace)
{
    auto sheet = std::make_unique<CStickerSheet>();
    ASSERT_EQ(sheet->SetImage(0, 0, Colour(40, 40, 0xFFC02020u)), 0);
    ASSERT_EQ(sheet->SetImage(1, 0, Colour(40, 40, 0xFF2020C0u)), 0);
    sheet->Sticker(0)->SetSheetPosition(gCRPoint(0.25f, 0.5f));
    sheet->Sticker(1)->SetSheetPosition(gCRPoint(0.75f, 0.5f));
    sheet->m_ptSize = gCPoint(800, 400);
    sheet->m_fLoaded = 1;
    ASSERT_EQ(sheet->GenerateThumbnail(), 0);
    ASSERT_NE(sheet->m_pThumbnail, nullptr);
    ASSERT_EQ(sheet->m_pThumbnail->GetWidth(), 400);
    ASSERT_EQ(sheet->m_pThumbnail->GetHeight(), 200);
    const std::vector<uint32_t> pixels = Pixels(sheet->m_pThumbnail.get());
    // The 800 by 400 sheet is halved, so the sheet fractions 0.25 and 0.75 land at x 100 and 300,
    // and 0.5 at y 100. Even at its full 40 pixels a sticker would reach only 20 from its centre,
    // so the two clear points below lie well outside both.
    EXPECT_EQ(pixels[100 * 400 + 100], 0xFFC02020u);
    EXPECT_EQ(pixels[100 * 400 + 300], 0xFF2020C0u);
    EXPECT_EQ(pixels[100 * 400 + 200], 0u);
    EXPECT_EQ(pixels[10 * 400 + 100], 0u);
}
} // namespace
