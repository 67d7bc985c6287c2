#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CGaussianPyramid.h"
#include "CImNav.h"
#include "CImage.h"
#include "CRotaterWidget.h"
#include "PictureWidgetSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace rotaterwidgettest
{
uint32_t At(CImage* image, int32_t x, int32_t y)
{
    return CImNav(image).Row(y)[x].Value();
}

TEST(CRotaterWidget, UprightAtScaleOneShowsTheSourceHalfAPixelOff)
{
    auto widget = std::make_unique<CRotaterWidget>();
    EXPECT_EQ(widget->TypeID(), 0x72747767u);
    ASSERT_EQ(widget->SetSize(8, 6, 0), 0);
    ASSERT_EQ(widget->SetSourceImage(Solid(8, 6, 0xFF4080C0u), 0), 0);
    EXPECT_TRUE(widget->Stale());
    CImage target(8, 6);
    ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 8, 6), &target, 255), 0);
    EXPECT_FALSE(widget->Stale());
    CImage* pic = widget->Image();
    for (int32_t y = 1; y < 6; ++y)
        for (int32_t x = 1; x < 8; ++x)
            EXPECT_EQ(At(pic, x, y), 0xFF4080C0u) << x << "," << y;
    // Column 0 samples half a pixel left of the source: half transparent,
    // which the alpha-weighted sample rounds to the source's colour or to
    // nothing.
    EXPECT_EQ(At(pic, 0, 3) & 0x00FFFFFFu, At(pic, 0, 3) ? 0x4080C0u : 0u);
}

TEST(CRotaterWidget, ShrinkingToAQuarterSamplesThePyramid)
{
    // Left half red, right half blue: the quarter-size level keeps the
    // split, with the edge column blurred.
    auto* source = new CImage(64, 32);
    {
        CImNav nav(source);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 64; ++x)
                nav.Row(y)[x] = CPixel(x < 32 ? 0xFFFF0000u : 0xFF0000FFu);
    }
    auto widget = std::make_unique<CRotaterWidget>();
    ASSERT_EQ(widget->SetSize(16, 8, 0), 0);
    ASSERT_EQ(widget->SetSourceImage(source, 0), 0);
    ASSERT_EQ(widget->MakeContents(), 0);
    const CGaussianPyramid& pyramid = widget->Pyramid();
    auto* level = static_cast<CImage*>(pyramid.ChooseLevelImage(0.25f));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetWidth(), 16) << "the quarter-size level";
    // The picture samples the level at x − 0.5: an interior pixel is the
    // level's blend of two columns.
    CImNav lv(level);
    for (int32_t x : {3, 8, 12})
        EXPECT_EQ(At(widget->Image(), x, 4), lv.SubSample((x << 16) - 32768, (4 << 16) - 32768).Value()) << x;
    EXPECT_NE(At(widget->Image(), 8, 4), 0xFFFF0000u) << "the split is blurred, as the level is";
}

TEST(CRotaterWidget, PointMappingRoundTripsWithTheHalfPixelOffsets)
{
    auto widget = std::make_unique<CRotaterWidget>();
    ASSERT_EQ(widget->SetSize(10, 10, 0), 0);
    ASSERT_EQ(widget->SetSourceImage(Solid(10, 10, 0xFF000000u), 0), 0);
    for (const gCRPoint p : {gCRPoint(0, 0), gCRPoint(3.5f, 7.25f), gCRPoint(9, 2)})
    {
        const gCRPoint back = widget->TranslateR(widget->UnTranslateR(p));
        EXPECT_FLOAT_EQ(back.x, p.x - 1.0f);
        EXPECT_FLOAT_EQ(back.y, p.y - 1.0f);
    }
    EXPECT_EQ(widget->UnTranslate(gCPoint(4, 4)), gCPoint(4, 4)) << "3.5 rounds away from zero";
    EXPECT_EQ(widget->Translate(gCPoint(4, 4)), gCPoint(4, 4));
}

// A rotater whose subclass sets the scale, as the widget leaves to one.
class CScaledRotater : public CRotaterWidget
{
public:
    void SetScale(float scale) { m_rScale = scale; }
};

TEST(CRotaterWidget, AScaleOfZeroDrawsNothingAndMapsWithoutDividing)
{
    auto widget = std::make_unique<CScaledRotater>();
    ASSERT_EQ(widget->SetSize(10, 10, 0), 0);
    ASSERT_EQ(widget->SetSourceImage(Solid(10, 10, 0xFF102030u), 0), 0);
    widget->SetScale(0.0f);
    ASSERT_EQ(widget->SourceContentChanged(0), 0);
    ASSERT_EQ(widget->MakeContents(), 0);
    for (int32_t x : {0, 5, 9})
        EXPECT_EQ(At(widget->Image(), x, 5), 0u);
    const gCRPoint p = widget->TranslateR(gCRPoint(3, 3));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(CRotaterWidget, APartialChangeResamplesOnlyTheBoxItReaches)
{
    auto widget = std::make_unique<CRotaterWidget>();
    ASSERT_EQ(widget->SetSize(10, 10, 0), 0);
    auto* source = Solid(10, 10, 0xFF000000u);
    ASSERT_EQ(widget->SetSourceImage(source, 0), 0);
    ASSERT_EQ(widget->MakeContents(), 0);
    CImNav(source).Fill(CPixel(0xFFFFFFFFu));
    ASSERT_EQ(widget->SourceContentChanged(gCRect(0, 0, 2, 2), 0), 0);
    EXPECT_EQ(At(widget->Image(), 1, 1), 0xFFFFFFFFu) << "inside the changed box";
    EXPECT_EQ(At(widget->Image(), 7, 7), 0xFF000000u) << "outside it the old picture stays";
}

} // namespace rotaterwidgettest
