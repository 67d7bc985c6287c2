/*
 * Checks a shadow widget through its two falloff tables, one for columns and one for rows, and
 * through what it draws from them. Full strength at a pixel needs 1.0 in both its column and its
 * row entry, and an axis without a chosen side holds 1.0 throughout. Changed settings reach the
 * tables when they are rebuilt, so tests call RebuildLUT before reading them, while RenderArea
 * brings stale tables up to date itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CShadWidget.h"
#include "CWidgetConstructor.h"
#include "EffectTestSupport.h"
#include "WidgetResourceSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace shadwidgettest
{
double Gauss(double t)
{
    return std::exp(-0.5 * t * t);
}

std::unique_ptr<CShadWidget> Sized(int32_t w, int32_t h)
{
    auto widget = std::make_unique<CShadWidget>();
    EXPECT_EQ(widget->SetSize(w, h, 0), 0);
    (void)widget->SetVisibility(1, 0);
    EXPECT_EQ(widget->RebuildLUT(), 0);
    return widget;
}

TEST(CShadWidget, DefaultsFadeTowardsTheBottomOverTheWholeHeight)
{
    auto widget = Sized(10, 6);
    EXPECT_EQ(widget->GetClientColour().Value(), 0xFF000000u);
    EXPECT_EQ(widget->GetShadowLocation(), CShadWidget::kBottom);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(widget->LUTX().m_pData[i], 1.0f);
    // The bell's 3.5 widths are spread over 6 − 1 = 5 steps of 0.7. Row 2 lies at 1.4, and
    // exp(−0.98) is 0.375.
    const double rows[] = {1.0, 0.783, 0.375, 0.110, 0.020, 0.002};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(widget->LUTY().m_pData[i], rows[i], 0.0005) << i;
}

TEST(CShadWidget, AFixedRadiusFadesOverItsOwnWidthOnEachChosenSide)
{
    // Location 12 (left and right), radius 6, 60 wide: n = 21.
    auto widget = Sized(60, 4);
    ASSERT_EQ(widget->SetShadowLocation(CShadWidget::kLeft | CShadWidget::kRight, 0), 0);
    ASSERT_EQ(widget->SetShadowRadius(6.0f, 0), 0);
    ASSERT_EQ(widget->RebuildLUT(), 0);
    const float* x = widget->LUTX().m_pData;
    for (int i = 0; i < 21; ++i)
    {
        // Each band is 3.5 × 6 = 21 columns. The left one falls from full strength at column 20 to
        // its weakest at column 0, the right one from column 39, which is 60 − 21, to column 59.
        EXPECT_NEAR(x[20 - i], Gauss(i / 6.0), 1e-6) << i;
        EXPECT_NEAR(x[39 + i], Gauss(i / 6.0), 1e-6) << i;
    }
    for (int i = 21; i < 39; ++i)
        EXPECT_EQ(x[i], 1.0f) << "18 columns in the middle: " << i;
    // Back to a negative radius: the fitted bell again.
    ASSERT_EQ(widget->SetShadowRadius(-1.0f, 0), 0);
    ASSERT_EQ(widget->RebuildLUT(), 0);
    // With both sides fitted, one bell spans the whole width from −3.5 to 3.5. Column 10 lies at 2
    // × 10 × 3.5 / 59 − 3.5, about −2.31.
    const double step = 3.5 / 59.0;
    EXPECT_NEAR(x[0], Gauss(-3.5), 1e-6);
    EXPECT_NEAR(x[10], Gauss(2.0 * step * 10.0 - 3.5), 1e-6);
    EXPECT_NEAR(x[59], Gauss(3.5), 1e-6);
}

TEST(CShadWidget, FlatAndFullStrengthBands)
{
    // Location 0: a flat band of the client colour at the opacity; where
    // both tables are 1.0, opacity 255 gives alpha 255.
    for (uint32_t opacity : {128u, 255u})
    {
        auto widget = Sized(8, 8);
        ASSERT_EQ(widget->SetShadowLocation(0, 0), 0);
        CEffectCanvas canvas(8, 8, 0);
        ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 8, 8), canvas.Image(), opacity), 0);
        CPixel expected(0xFFFFFFFFu);
        // The default client colour is black, so the opacity shifted into the alpha byte is the
        // whole source pixel: 128 gives 0x80000000.
        expected.Blend(CPixel(opacity << 24));
        for (const auto& [x, y] : {std::pair{0, 0}, {7, 7}, {3, 5}})
            EXPECT_EQ(canvas.At(x, y), expected.Value()) << opacity;
    }
}

TEST(CShadWidget, AOnePixelSideWithTheFittedFalloffIsFull)
{
    // The sticker dialog's one-pixel strips: 3.5 / (1 − 1) would put NaN
    // into the alpha.
    auto widget = Sized(1, 12);
    ASSERT_EQ(widget->SetShadowLocation(CShadWidget::kLeft | CShadWidget::kRight | CShadWidget::kBottom, 0), 0);
    ASSERT_EQ(widget->RebuildLUT(), 0);
    EXPECT_EQ(widget->LUTX().m_pData[0], 1.0f);
    CEffectCanvas canvas(1, 12, 0);
    ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 1, 12), canvas.Image(), 255), 0);
    // The fade towards the bottom starts at 1.0 in row 0, so the top pixel gets the client colour
    // at full strength.
    EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
    for (bool oneRight : {true, false})
    {
        auto strip = Sized(1, 1);
        ASSERT_EQ(strip->SetShadowLocation(oneRight ? CShadWidget::kRight : CShadWidget::kTop, 0), 0);
        ASSERT_EQ(strip->RebuildLUT(), 0);
        EXPECT_EQ(strip->LUTX().m_pData[0] * strip->LUTY().m_pData[0], 1.0f);
    }
}

TEST(CShadWidget, TablesFollowTheSizeLazily)
{
    CShadWidget widget;
    EXPECT_EQ(widget.RebuildLUT(), 0);
    EXPECT_EQ(widget.LUTDirty(), 1) << "no area: stays stale";
    CEffectCanvas canvas(4, 4, 0);
    EXPECT_EQ(widget.RenderArea(gCRect(0, 0, 4, 4), canvas.Image(), 255), 0);
    ASSERT_EQ(widget.SetSize(4, 4, 0), 0);
    EXPECT_EQ(widget.RenderArea(gCRect(0, 0, 4, 4), canvas.Image(), 255), 0);
    EXPECT_EQ(widget.LUTDirty(), 0);
    // SizeChanged marks the tables stale without rebuilding them; that is left to the next
    // RebuildLUT or draw.
    EXPECT_EQ(widget.SizeChanged(), 0);
    EXPECT_EQ(widget.LUTDirty(), 1);
}

class CShadResources : public CWidgetResFixture
{
};

TEST_F(CShadResources, ChunksSetRadiusAndSides)
{
    Compiled("widget shwg 1 \"Strip\"\nreal swrd 6.0\nint swst 1\nint swsb 0\nint swsl 1\nint swsr 1\n"
             "values brde 0 0xA0FFFFFF 0xA0FFFFFF 0x80000000 0x80000000 1 1 1 1 3 1.0 255 0\n");
    std::unique_ptr<CWidget> loaded(CWidgetConstructor::Construct(gCString(u"Strip"), CShadWidget::kTypeID, nullptr, nullptr));
    auto* strip = dynamic_cast<CShadWidget*>(loaded.get());
    ASSERT_NE(strip, nullptr) << ::testing::PrintToString(Alerts());
    EXPECT_EQ(strip->ShadowRadius(), 6.0f);
    // The default side is the bottom; swsb 0 clears it, while the other three chunks set theirs.
    EXPECT_EQ(strip->GetShadowLocation(), CShadWidget::kTop | CShadWidget::kLeft | CShadWidget::kRight);
    EXPECT_NE(strip->EffectUnder(0), nullptr) << "effect chunks reach the colour widget's parser";
}

} // namespace shadwidgettest
