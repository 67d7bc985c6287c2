// The blur widget: what lies beneath is blurred at full strength whenever
// the widget is drawn, and an unchanged radius costs nothing.
#include <gtest/gtest.h>

#include <memory>

#include "CBlur.h"
#include "CBlurWidget.h"
#include "CImNav.h"
#include "CImage.h"
#include "WidgetTestSupport.h"

namespace
{
// Left half black, right half white, a half-transparent alpha.
std::unique_ptr<CImage> Edge()
{
    auto image = std::make_unique<CImage>(20, 10, 0);
    CImNav nav(image.get());
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x)
            nav.Row(y)[x] = CPixel(x < 10 ? 0x80000000u : 0x80FFFFFFu);
    return image;
}

// The bounds are taken from the first image, so the second must be at least as large.
bool Same(CImage* a, CImage* b)
{
    CImNav na(a), nb(b);
    for (int32_t y = 0; y < na.m_nHeight; ++y)
        for (int32_t x = 0; x < na.m_nWidth; ++x)
            if (na.Row(y)[x].Value() != nb.Row(y)[x].Value())
                return false;
    return true;
}

// Counts the two calls by which a change becomes visible and passes them on, so the widget behaves
// as it would without the counters.
class CCountingBlurWidget : public CBlurWidget
{
public:
    long InvalidateClient(long redraw) override
    {
        ++m_nInvalidations;
        return CBlurWidget::InvalidateClient(redraw);
    }
    long PassRedraw() override
    {
        ++m_nRedraws;
        return CBlurWidget::PassRedraw();
    }
    int m_nInvalidations = 0;
    int m_nRedraws = 0;
};
} // namespace

TEST(CBlurWidgetTest, OpacityZeroLeavesTheTargetAndAnyOtherBlursAtFullStrength)
{
    auto expected = Edge();
    // Success is nonzero here, unlike the widget calls, which return 0. The radius 4 has to match
    // the widget's default, which the next test checks.
    ASSERT_NE(CBlur::GaussianBlurRGB(expected.get(), 4.0f), 0);
    for (uint32_t opacity : {0u, 1u, 128u, 255u})
    {
        CBlurWidget widget;
        ASSERT_EQ(widget.SetSize(20, 10, 0), 0);
        auto target = Edge();
        ASSERT_EQ(widget.RenderArea(gCRect(0, 0, 20, 10), target.get(), opacity), 0);
        auto untouched = Edge();
        // Opacity acts as a switch: 1 and 128 must give the same pixels as 255, not a weaker blur.
        EXPECT_TRUE(Same(target.get(), opacity ? expected.get() : untouched.get())) << "opacity " << opacity;
        EXPECT_EQ(CImNav(target.get()).Row(5)[3].A(), 0x80u); // alpha is left alone
    }
}

TEST(CBlurWidgetTest, TheSameRadiusWithoutRedrawDoesNothingAndANewOneInvalidates)
{
    CCountingBlurWidget widget;
    EXPECT_EQ(widget.BlurRadius(), 4.0f);
    // 4 is the radius already set and no redraw is asked for, so the call must return without
    // touching either counter.
    ASSERT_EQ(widget.SetBlurRadius(4.0f, 0), 0);
    EXPECT_EQ(widget.m_nInvalidations, 0);
    EXPECT_EQ(widget.m_nRedraws, 0);
    ASSERT_EQ(widget.SetBlurRadius(2.5f, 0), 0);
    // The count is still from construction on, so exactly one invalidation belongs to the change
    // to 2.5.
    EXPECT_EQ(widget.m_nInvalidations, 1);
    EXPECT_EQ(widget.BlurRadius(), 2.5f);
    ASSERT_EQ(widget.SetVariableWidthBlur(1, 0), 0);
    EXPECT_EQ(widget.VariableWidthBlur(), 1);
    EXPECT_EQ(widget.TypeID(), 0x626C7767u);
}
