/*
 * Paints gradient and texture effects onto canvases of a known colour and compares the pixels with
 * values worked out from the gradient's table, the layer mix functions or the texture. Plain
 * owners show the geometry, while picture owners with transparent pixels show how the owner's
 * shape limits the paint. Changes made directly on the gradient object are followed by
 * GradientChanged before drawing. The last test counts living images to pin down which textures
 * the effect deletes.
 */
#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImWidget.h"
#include "CLayerMix.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectTexture.h"
#include "EffectTestSupport.h"
#include "PictureWidgetSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace widgeteffectgradienttest
{
// A gradient from black (first point) to red (last point) over an owner of
// w × h, in mode 0: the red channel of a pixel tells the table entry (0
// black, 4095 red).
struct CRedRamp
{
    // The canvas starts opaque blue, whose red channel is 0, so an unpainted pixel reads the same
    // as table entry 0 through Red; only comparing the whole pixel tells them apart.
    CRedRamp(int32_t w, int32_t h) : owner(w, h), canvas(w, h, 0, 0xFF0000FFu)
    {
        EXPECT_EQ(owner.AddEffectO(gradient, 0, 0), 0);
        // The result 1 is the new point's index: a fresh gradient already has its first point at
        // index 0.
        EXPECT_EQ(gradient->Gradient().AddPoint(CPixel(0xFFFF0000u), 1.0f), 1);
        EXPECT_EQ(gradient->GradientChanged(0), 0);
    }
    uint32_t Red(int32_t x, int32_t y) { return (canvas.At(x, y) >> 16) & 0xFFu; }
    long Draw() { return gradient->RenderEffect(gCRect(0, 0, owner.Width(), owner.Height()), canvas.Image(), 255); }

    COwnerWidget owner;
    // Handed to the owner in the constructor; the struct keeps the bare pointer for access and
    // does not delete it.
    CWidgetEffectGradient* gradient = new CWidgetEffectGradient;
    CEffectCanvas canvas;
};

// An image that counts its deletion, shared with the image pool or not.
class CCountedImage : public CImage
{
public:
    // The flag is what marks the image as belonging to the pool, and the count goes up here and
    // down in the destructor.
    CCountedImage(int32_t w, int32_t h, bool shared, int& living) : CImage(w, h), m_nLiving(living)
    {
        m_fPoolOwned = shared ? 1 : 0;
        ++m_nLiving;
    }
    ~CCountedImage() override { --m_nLiving; }

private:
    // Refers to the test's own counter, which must outlive every image that uses it.
    int& m_nLiving;
};

// One pixel of width is enough, as the entry depends on the row alone. Row 0 takes entry 0 and row
// 9 takes 9 × 4096 / 10 = 3686, so the last row stops short of entry 4095.
TEST(CWidgetEffectGradient, LinearAngle0UsesTheRowsTableEntries)
{
    CRedRamp ramp(1, 10);
    ASSERT_EQ(ramp.Draw(), 0);
    CGradient& g = ramp.gradient->Gradient();
    for (int32_t y = 0; y < 10; ++y)
    {
        const CPixel entry(g.m_anLut[y * 4096 / 10]);
        EXPECT_EQ(ramp.canvas.At(0, y), CLayerMix::Over(entry, CPixel(0xFF0000FFu)).Value()) << y;
    }
}

// Over 100 columns red changes by about 2.55 a column, so the limits 2 and 253 leave less than one
// column of play at either edge.
TEST(CWidgetEffectGradient, LinearAngleQuarterRunsFromTheRightEdgeToTheLeft)
{
    CRedRamp ramp(100, 10);
    ASSERT_EQ(ramp.gradient->SetAngle(0.25f, 0), 0);
    ASSERT_EQ(ramp.Draw(), 0);
    EXPECT_LE(ramp.Red(99, 5), 2u) << "the first point at the right edge";
    EXPECT_GE(ramp.Red(0, 5), 253u) << "the last point at the left edge";
    EXPECT_EQ(ramp.Red(40, 0), ramp.Red(40, 9)) << "constant down a column";
    EXPECT_GT(ramp.Red(40, 5), ramp.Red(60, 5));
}

// The corner (0, 0) lies about 70.7 pixels from the centre and must reach the end of the table.
// The points (50, 0) and (0, 50) are both 50 away, so they must match.
TEST(CWidgetEffectGradient, RadialFromTheCentreToTheFarthestCorner)
{
    CRedRamp ramp(100, 100);
    ASSERT_EQ(ramp.gradient->SetType(CWidgetEffectGradient::kRadial, 0), 0);
    ASSERT_EQ(ramp.Draw(), 0);
    EXPECT_EQ(ramp.Red(50, 50), 0u) << "entry 0";
    EXPECT_EQ(ramp.Red(0, 0), 255u) << "entry 4095";
    EXPECT_EQ(ramp.Red(50, 0), ramp.Red(0, 50));
}

TEST(CWidgetEffectGradient, AngularSeamLiesAboveTheCentreAndTurnsClockwise)
{
    const struct
    {
        float angle;
        int32_t beforeX, beforeY, afterX, afterY; // just anticlockwise and just clockwise of the seam
    } cases[] = {{0.0f, 48, 10, 52, 10}, {0.25f, 90, 48, 90, 52}};
    for (const auto& c : cases)
    {
        CRedRamp ramp(100, 100);
        ASSERT_EQ(ramp.gradient->SetType(CWidgetEffectGradient::kAngular, 0), 0);
        ASSERT_EQ(ramp.gradient->SetAngle(c.angle, 0), 0);
        ASSERT_EQ(ramp.Draw(), 0);
        EXPECT_GE(ramp.Red(c.beforeX, c.beforeY), 250u) << c.angle << ": the table ends before the seam";
        EXPECT_LE(ramp.Red(c.afterX, c.afterY), 5u) << c.angle << ": and starts after it";
    }
}

TEST(CWidgetEffectGradient, UnknownTypesAndModesPaintSafely)
{
    CRedRamp ramp(10, 10);
    ASSERT_EQ(ramp.gradient->SetType(3, 0), 0);
    ASSERT_EQ(ramp.Draw(), 0);
    // The untouched blue matters again below: the next draw on this canvas is compared with a mix
    // over plain blue.
    EXPECT_EQ(ramp.canvas.At(5, 5), 0xFF0000FFu) << "type 3 paints nothing";
    // A mode beyond 27 has no mix procedure: it is drawn as Over.
    ASSERT_EQ(ramp.gradient->SetType(CWidgetEffectGradient::kLinear, 0), 0);
    ASSERT_EQ(ramp.gradient->SetBlendMode(40, 0), 0);
    ASSERT_EQ(ramp.Draw(), 0);
    EXPECT_EQ(ramp.canvas.At(0, 9), CLayerMix::Over(CPixel(ramp.gradient->Gradient().m_anLut[9 * 4096 / 10]),
                                                    CPixel(0xFF0000FFu))
                                        .Value());
}

// The hole is at column 4 of row 3, since Row takes y first. Its pixel must keep the canvas
// colour, while its neighbour must change.
TEST(CWidgetEffectGradient, AShapedOwnerPaintsInsideItsShape)
{
    CImage* picture = Solid(10, 10, 0xFF000000u);
    CImNav(picture).Row(3)[4] = CPixel(0u);
    CImWidget owner;
    ASSERT_EQ(owner.SetImage(picture, 1, 0), 0);
    auto* gradient = new CWidgetEffectGradient;
    ASSERT_EQ(owner.AddEffectO(gradient, 0, 0), 0);
    ASSERT_NE(gradient->Cache(), nullptr);
    CEffectCanvas canvas(10, 10, 0, 0xFF0000FFu);
    ASSERT_EQ(gradient->RenderEffect(gCRect(0, 0, 10, 10), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(4, 3), 0xFF0000FFu) << "a transparent pixel of the owner";
    EXPECT_NE(canvas.At(5, 3), 0xFF0000FFu);
    // A mode beyond 27 draws from the cache as Over too.
    ASSERT_EQ(gradient->SetBlendMode(99, 0), 0);
    ASSERT_EQ(gradient->RenderEffect(gCRect(0, 0, 10, 10), canvas.Image(), 255), 0);
}

// Each change marks the table dirty and only the draw clears the mark, so several changes in a row
// cost one build. The pixels then show that the table used was built from the final colours.
TEST(CWidgetEffectGradient, AShapedOwnerChangedTwiceBeforeItsDrawBuildsItsRampAtTheDraw)
{
    CImage* picture = Solid(6, 5, 0xFF000000u);
    {
        CImNav nav(picture);
        // Coverage of about half, none and the smallest non-zero alpha, beside the full coverage
        // elsewhere, exercises the rounding of the scaled alpha.
        nav.Row(1)[2] = CPixel(0x80000000u);
        nav.Row(3)[0] = CPixel(0x00000000u);
        nav.Row(4)[5] = CPixel(0x01000000u);
    }
    CImWidget owner;
    ASSERT_EQ(owner.SetImage(picture, 1, 0), 0);
    auto* gradient = new CWidgetEffectGradient;
    ASSERT_EQ(owner.AddEffectO(gradient, 0, 0), 0);
    // As a tinted highlight: both ends take the tint, then the mode.
    gradient->Gradient().SetColourAtIndex(0, CPixel(0xC0D3FF4Cu));
    gradient->Gradient().SetColourAtIndex(1, CPixel(0xFF3070D0u));
    ASSERT_EQ(gradient->GradientChanged(0), 0);
    ASSERT_EQ(gradient->SetBlendMode(0, 0), 0);
    EXPECT_EQ(gradient->Gradient().m_fDirty, 1) << "a ramp built before the draw is built again";
    CEffectCanvas canvas(6, 5, 0, 0xFF204060u);
    ASSERT_EQ(gradient->RenderEffect(gCRect(0, 0, 6, 5), canvas.Image(), 255), 0);
    EXPECT_EQ(gradient->Gradient().m_fDirty, 0);
    // Reads the picture after it was handed to the owner, so the owner must still be holding it.
    CImNav shape(picture);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            const CPixel c = gradient->Gradient().GetColourAtPoint(long(y), 5L);
            const uint32_t a = shape.Row(y)[x].A();
            // The ramp colour's alpha is scaled by the owner's. An alpha of 192 under coverage 128
            // gives (192 × 129) >> 8 = 96; coverage 255 keeps 192, and coverage 0 gives 0.
            const CPixel laid((c.Value() & 0x00FFFFFFu) | ((c.A() * (a + 1)) >> 8) << 24);
            EXPECT_EQ(canvas.At(x, y), CLayerMix::Over(laid, CPixel(0xFF204060u)).Value()) << x << "," << y;
        }
}

// The effect's defaults are mode 5 and opaque yellow. Opacity 128 turns alpha 255 into (255 × 129)
// >> 8 = 128, so blue 0xC0 falls about halfway towards 0, to 0x60.
TEST(CWidgetEffectTexture, WithoutTextureMode5MultipliesByTheColourAtTheOpacity)
{
    COwnerWidget owner(8, 8);
    auto* texture = new CWidgetEffectTexture;
    ASSERT_EQ(owner.AddEffectO(texture, 0, 0), 0);
    CEffectCanvas canvas(8, 8, 0, 0xFF8040C0u);
    ASSERT_EQ(texture->RenderEffect(gCRect(0, 0, 8, 8), canvas.Image(), 128), 0);
    const CPixel tint((((255u * 129u) >> 8) << 24) | 0x00FFFF00u);
    EXPECT_EQ(canvas.At(3, 3), CLayerMix::GetMixFunction(CLayerMix::EMixMode(5))(tint, CPixel(0xFF8040C0u)).Value());
    EXPECT_EQ(canvas.At(3, 3) & 0xFFu, 0x60u) << "blue × 0 at about half strength";
    // A mode with no mix procedure is drawn as Over.
    ASSERT_EQ(texture->SetBlendMode(28, 0), 0);
    // A fresh canvas is needed, because the first one already carries the multiplied colour.
    CEffectCanvas over(8, 8, 0, 0xFF8040C0u);
    ASSERT_EQ(texture->RenderEffect(gCRect(0, 0, 8, 8), over.Image(), 128), 0);
    EXPECT_EQ(over.At(3, 3), CLayerMix::Over(tint, CPixel(0xFF8040C0u)).Value());
}

TEST(CWidgetEffectTexture, TilesFromTheOwnersCentre)
{
    // A 16-pixel texture on a 40-pixel owner starts at column
    // (16 − 40) / 2 mod 16 = 4.
    COwnerWidget owner(40, 2);
    auto* effect = new CWidgetEffectTexture;
    ASSERT_EQ(owner.AddEffectO(effect, 0, 0), 0);
    auto* texture = new CImage(16, 1);
    {
        CImNav nav(texture);
        // Each texel stores its own column number in blue, so a drawn pixel tells which column it
        // came from.
        for (int32_t x = 0; x < 16; ++x)
            nav.Row(0)[x] = CPixel(0xFF000000u | uint32_t(x));
    }
    ASSERT_EQ(effect->SetTexture(texture, 0), 0);
    ASSERT_EQ(effect->SetBlendMode(0, 0), 0);
    CEffectCanvas canvas(40, 2, 0, 0xFFFFFFFFu);
    ASSERT_EQ(effect->RenderEffect(gCRect(0, 0, 40, 2), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(0, 0) & 0xFFu, 4u);
    // Column 11 reads 4 + 11 = 15, the texture's last column, and column 12 starts again at 0.
    // Looking at row 1 also shows the one-row texture repeating downwards.
    EXPECT_EQ(canvas.At(11, 1) & 0xFFu, 15u);
    EXPECT_EQ(canvas.At(12, 1) & 0xFFu, 0u) << "wraps at the texture's width";
}

// The count goes from 1 to 2 with the unshared image and back to 1 when that is replaced by null.
// The inner block ends the effect's life before the last check, and the test deletes the shared
// image itself.
TEST(CWidgetEffectTexture, ReplacingASharedTextureDoesNotDeleteIt)
{
    int living = 0;
    auto* shared = new CCountedImage(4, 4, true, living);
    {
        CWidgetEffectTexture effect;
        ASSERT_EQ(effect.SetTexture(shared, 0), 0);
        ASSERT_EQ(effect.SetTexture(new CCountedImage(4, 4, false, living), 0), 0);
        EXPECT_EQ(living, 2) << "the shared texture stays";
        ASSERT_EQ(effect.SetTexture(nullptr, 0), 0);
        EXPECT_EQ(living, 1) << "the owned one goes when replaced";
        ASSERT_EQ(effect.SetTexture(shared, 0), 0);
    }
    EXPECT_EQ(living, 1) << "nor does the effect delete it when it goes";
    delete shared;
}

} // namespace widgeteffectgradienttest
