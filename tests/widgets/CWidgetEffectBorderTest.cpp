#include <gtest/gtest.h>

#include "CImWidget.h"
#include "CWidgetEffectBorder.h"
#include "CWidgetEffectCutout.h"
#include "EffectTestSupport.h"
#include "PictureWidgetSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace widgeteffectbordertest
{
// The colour with its alpha scaled by an effect opacity.
CPixel Scaled(uint32_t colour, uint32_t opacity)
{
    return CPixel((((colour >> 24) * (opacity + 1)) >> 8) << 24 | (colour & 0x00FFFFFFu));
}

// The red channel of the pixel at local (x, y): how little black a cutout
// laid there (255: none).
uint32_t Red(CEffectCanvas& canvas, int32_t x, int32_t y)
{
    return (canvas.At(x, y) >> 16) & 0xFFu;
}

TEST(CWidgetEffectBorder, AOnePixelOwnerIsBlendedFourTimesInOrder)
{
    COwnerWidget owner(1, 1);
    auto* border = new CWidgetEffectBorder;
    ASSERT_EQ(owner.AddEffectO(border, 0, 0), 0);
    EXPECT_EQ(border->Area(), gCRect(0, 0, 1, 1));
    using B = CWidgetEffectBorder;
    const uint32_t left = 0x80FF0000u, top = 0x8000FF00u, right = 0x800000FFu, bottom = 0x80FFFFFFu;
    ASSERT_EQ(border->SetEdgeColour(B::kLeft, CPixel(left), 0), 0);
    ASSERT_EQ(border->SetEdgeColour(B::kTop, CPixel(top), 0), 0);
    ASSERT_EQ(border->SetEdgeColour(B::kRight, CPixel(right), 0), 0);
    ASSERT_EQ(border->SetEdgeColour(B::kBottom, CPixel(bottom), 0), 0);
    CEffectCanvas canvas(1, 1, 2, 0xFF000000u);
    ASSERT_EQ(border->RenderEffect(gCRect(0, 0, 1, 1), canvas.Image(), 200), 0);
    CPixel expected(0xFF000000u);
    for (uint32_t colour : {left, top, right, bottom})
        expected.Blend(Scaled(colour, 200));
    EXPECT_EQ(canvas.At(0, 0), expected.Value());
}

TEST(CWidgetEffectBorder, DrawsOnlyTheEdgesTheDirtyRectangleTouches)
{
    COwnerWidget owner(10, 10);
    auto* border = new CWidgetEffectBorder;
    ASSERT_EQ(owner.AddEffectO(border, 0, 0), 0);
    CEffectCanvas canvas(10, 10, 2, 0xFF000000u);
    ASSERT_EQ(border->RenderEffect(gCRect(2, 2, 8, 8), canvas.Image(), 255), 0);
    for (int32_t y = -2; y < 12; ++y)
        for (int32_t x = -2; x < 12; ++x)
            ASSERT_EQ(canvas.At(x, y), 0xFF000000u) << x << ", " << y;
    // The default top colour at opacity 255 keeps alpha (160 × 256) >> 8 =
    // 160; the right edge is drawn in the dark colour.
    ASSERT_EQ(border->RenderEffect(gCRect(2, 0, 10, 5), canvas.Image(), 255), 0);
    CPixel topEdge(0xFF000000u);
    topEdge.Blend(CPixel(0xA0FFFFFFu));
    EXPECT_EQ(canvas.At(5, 0), topEdge.Value());
    EXPECT_EQ(canvas.At(5, 1), 0xFF000000u);
    EXPECT_EQ(canvas.At(2, 3), 0xFF000000u) << "the rectangle's left is not the owner's";
    CPixel rightEdge(0xFF000000u);
    rightEdge.Blend(CPixel(0x80000000u));
    EXPECT_EQ(canvas.At(9, 3), rightEdge.Value());
    // Thickness and patterns are kept, not drawn.
    EXPECT_EQ(border->EdgeStyle(CWidgetEffectBorder::kTop), 0xFFFFFFFFu);
    ASSERT_EQ(border->SetBorderThickness(3.0f, 0), 0);
    EXPECT_EQ(border->BorderThickness(), 3.0f);
}

TEST(CWidgetEffectCutout, IsDarkestAlongTheEdgesFacingAwayFromTheOffset)
{
    // Offset (1, 1), radius 1 (c = 2) on an opaque 20 × 20 owner.
    COwnerWidget owner(20, 20);
    auto* cutout = new CWidgetEffectCutout;
    ASSERT_EQ(owner.AddEffectU(cutout, 0, 0), 0);
    ASSERT_NE(cutout->Mask(), nullptr);
    EXPECT_EQ(cutout->Area(), gCRect(0, 0, 20, 20));
    CEffectCanvas canvas(20, 20, 2);
    ASSERT_EQ(cutout->RenderEffect(gCRect(0, 0, 20, 20), canvas.Image(), 255), 0);
    EXPECT_LT(Red(canvas, 10, 0), 200u) << "top inner edge";
    EXPECT_LT(Red(canvas, 0, 10), 200u) << "left inner edge";
    EXPECT_GT(Red(canvas, 10, 10), 250u) << "the interior is near clear";
    EXPECT_GT(Red(canvas, 10, 19), Red(canvas, 10, 0)) << "the bottom edge faces the offset";
    EXPECT_GT(Red(canvas, 19, 10), Red(canvas, 0, 10));
    EXPECT_EQ(canvas.At(-1, 10), 0xFFFFFFFFu) << "nothing outside the owner";
}

TEST(CWidgetEffectCutout, AnOffsetBeyondTheMarginLaysTheOwnersCoverage)
{
    // Offset (0, 5) with c = 2: rows 0 to 2 sample above the work image.
    COwnerWidget opaque(20, 20);
    auto* cutout = new CWidgetEffectCutout;
    ASSERT_EQ(opaque.AddEffectU(cutout, 0, 0), 0);
    ASSERT_EQ(cutout->ShadowOffset(gCPoint(0, 5), 0), 0);
    CEffectCanvas canvas(20, 20, 0);
    ASSERT_EQ(cutout->RenderEffect(gCRect(0, 0, 20, 20), canvas.Image(), 255), 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(canvas.At(x, y), 0xFF000000u) << "rows of 255 on an opaque owner: " << x << ", " << y;

    // A shaped owner: there the moved copy counts as nothing, so its
    // transparent pixels stay unpainted rather than taking full colour.
    CImage* picture = Solid(20, 20, 0xFF808080u);
    {
        CImNav nav(picture);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 10; x < 20; ++x)
                nav.Row(y)[x] = CPixel(0u);
    }
    CImWidget shaped;
    ASSERT_EQ(shaped.SetImage(picture, 1, 0), 0);
    auto* inner = new CWidgetEffectCutout;
    ASSERT_EQ(inner->ShadowOffset(gCPoint(0, 5), 0), 0);
    ASSERT_EQ(shaped.AddEffectU(inner, 0, 0), 0);
    CEffectCanvas drawn(20, 20, 0);
    ASSERT_EQ(inner->RenderEffect(gCRect(0, 0, 20, 20), drawn.Image(), 255), 0);
    EXPECT_EQ(drawn.At(5, 1), 0xFF000000u) << "covered";
    EXPECT_EQ(drawn.At(15, 1), 0xFFFFFFFFu) << "outside the shape";
}

TEST(CWidgetEffectCutout, OffsetBeforeAnOwnerOnlyStores)
{
    CWidgetEffectCutout cutout;
    EXPECT_EQ(cutout.ShadowOffset(gCPoint(4, -3), 1), 0);
    EXPECT_EQ(cutout.Offset(), gCPoint(4, -3));
    EXPECT_EQ(cutout.Mask(), nullptr) << "no coverage yet";
    EXPECT_EQ(cutout.SetColour(CPixel(0x00123456u), 0), 0);
    EXPECT_EQ(cutout.Colour().Value(), 0xFF123456u);
}

} // namespace widgeteffectbordertest
