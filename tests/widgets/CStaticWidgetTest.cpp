// The static widget: a snapshot of what lies beneath, drawn opaquely in its
// place until it is let go.
#include "BackdropTestSupport.h"
#include "CStaticWidget.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace staticwidgettest
{
constexpr uint32_t kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kPanel = 0xFFFFFFFFu;

CImage* Blank(int32_t w, int32_t h)
{
    auto* image = new CImage(w, h, 0);
    CImNav(image).Fill(CPixel(0));
    return image;
}

class CStaticWidgetTest : public CBackdropFixture
{
protected:
    void SetUp() override
    {
        CBackdropFixture::SetUp();
        // A panel at (20, 10) holding what is frozen, so that the widget's
        // rectangle is not in backdrop coordinates.
        panel = new CCoWidget;
        ASSERT_EQ(backdrop->AddChild(panel, 0), 0);
        ASSERT_EQ(panel->SetVisibility(1, 0), 0);
        ASSERT_EQ(panel->SetPosition(20, 10, 0), 0);
        ASSERT_EQ(panel->SetSize(100, 60, 0), 0);
        beneath = new CTestWidget(kBlue, gCRect(0, 0, 25, 25));
        ASSERT_EQ(panel->AddChild(beneath, 0), 0);
        frozen = new CStaticWidget;
        ASSERT_EQ(panel->AddChild(frozen, 0), 0);
        ASSERT_EQ(frozen->SetVisibility(1, 0), 0);
        ASSERT_EQ(frozen->SetPosition(10, 10, 0), 0);
        ASSERT_EQ(frozen->SetSize(20, 20, 0), 0);
        ASSERT_EQ(frozen->SetImage(Blank(20, 20), 0, 0), 0);
        ASSERT_EQ(backdrop->InvalidateClient(0), 0);
        ASSERT_EQ(backdrop->PassRedraw(), 0);
    }
    // Everything drawn again, the live widget beneath now red.
    void ChangeBeneathAndRedraw()
    {
        beneath->m_nColour = kRed;
        beneath->m_nRenderCalls = 0;
        beneath->m_aRendered.clear();
        ASSERT_EQ(backdrop->InvalidateClient(0), 0);
        ASSERT_EQ(backdrop->PassRedraw(), 0);
    }

    CCoWidget* panel = nullptr;
    CTestWidget* beneath = nullptr;
    CStaticWidget* frozen = nullptr;
};

TEST_F(CStaticWidgetTest, WithoutAParentNothingIsCapturedAndTheWidgetStaysLive)
{
    CStaticWidget alone;
    ASSERT_EQ(alone.SetSize(10, 10, 0), 0);
    EXPECT_EQ(alone.GoStatic(), 0);
    EXPECT_EQ(alone.IsStatic(), 0);
    EXPECT_EQ(alone.OpaqueBlit(), 0);
    EXPECT_EQ(alone.TypeID(), 0x73747767u);
}

TEST_F(CStaticWidgetTest, AFrozenWidgetShowsItsSnapshotAndTheWidgetsBeneathAreNotDrawn)
{
    // Live, the widget draws nothing: what lies beneath shows.
    EXPECT_EQ(Pixel(35, 25), kBlue);
    ASSERT_EQ(frozen->GoStatic(), 0);
    EXPECT_EQ(frozen->IsStatic(), 1);
    EXPECT_EQ(frozen->OpaqueBlit(), 1);
    ChangeBeneathAndRedraw();
    // The part of the beneath widget outside the frozen area changed; the
    // frozen area keeps the blue it captured, at its place in the window.
    EXPECT_EQ(Pixel(25, 15), kRed);
    EXPECT_EQ(Pixel(35, 25), kBlue);
    EXPECT_EQ(Pixel(44, 34), kBlue);
    EXPECT_EQ(Pixel(47, 25), kPanel); // the panel beside the widget beneath, captured
    // The widget beneath was drawn only outside the frozen rectangle.
    EXPECT_GE(beneath->m_nRenderCalls, 1);
    for (const gCRect& r : beneath->m_aRendered)
        EXPECT_TRUE(r.Intersection(gCRect(10, 10, 30, 30)).IsEmpty())
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

TEST_F(CStaticWidgetTest, AfterUnStaticTheWidgetDrawsNothingAndIsNotOpaque)
{
    ASSERT_EQ(frozen->GoStatic(), 0);
    ASSERT_EQ(frozen->UnStatic(), 0);
    EXPECT_EQ(frozen->IsStatic(), 0);
    EXPECT_EQ(frozen->OpaqueBlit(), 0);
    ChangeBeneathAndRedraw();
    EXPECT_EQ(Pixel(35, 25), kRed);
    EXPECT_GE(beneath->m_nRenderCalls, 1);
}

} // namespace staticwidgettest
