// The transition widget: snapshots, frames and the six procedures' edge
// cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CImNav16.h"
#include "CImage16.h"
#include "CTransitionWidget.h"
#include "XFormTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace transitionwidgettest
{
CPixel At(CImage* image, int32_t x, int32_t y)
{
    CImNav nav(image);
    return nav.Row(y)[x];
}

// The context must point to an int, which is raised by one per call; m_pTransitionContext is set
// to one before this procedure is used.
long CountingProc(void* context, CTransitionWidget*, float)
{
    ++*static_cast<int*>(context);
    return 0;
}

class CTransitionWidgetTest : public CBackdropFixture
{
protected:
    void SetUp() override
    {
        CBackdropFixture::SetUp();
        // The random state is shared between widgets, so it is reset to give a repeatable noise
        // field whatever ran before.
        CTransitionWidget::ResetRandomState();
        transition = new CTransitionWidget;
        (void)transition->SetVisibility(1, 0);
        (void)transition->SetPosition(20, 10, 0);
        (void)transition->SetSize(60, 50, 0);
        ASSERT_EQ(backdrop->AddChild(transition, 0), 0);
    }
    // A varied picture widget of the backdrop, attached to a slot.
    CImWidget* AttachPicture(long second, gCRect rect, uint32_t seed)
    {
        // rect is in the backdrop's coordinates and the transition sits at (20, 10), so the
        // snapshot's offset is rect's corner less (20, 10). second is 0 for the first slot and 1
        // for the second.
        CImWidget* w = PictureWidget(rect.left, rect.top, rect.Width(), rect.Height(), seed);
        EXPECT_EQ(backdrop->AddChild(w, 0), 0);
        EXPECT_EQ(transition->Attach(w, second), 0);
        return w;
    }
    long Frame(CTransitionWidget::TransitionProc proc, float x)
    {
        transition->m_pTransitionProc = proc;
        return transition->Transition(x, 0);
    }

    CTransitionWidget* transition = nullptr;
};

TEST_F(CTransitionWidgetTest, WithoutSnapshotsNoProcedureRunsButTheImageIsSized)
{
    int calls = 0;
    transition->m_pTransitionContext = &calls;
    ASSERT_EQ(Frame(&CountingProc, 0.5f), 0);
    // The context is set and still the count is 0, so the procedure was not called; the image is
    // made at 60 × 50 all the same.
    EXPECT_EQ(calls, 0);
    ASSERT_NE(transition->Image(), nullptr);
    EXPECT_EQ(transition->Image()->GetWidth(), 60);
    EXPECT_EQ(transition->Image()->GetHeight(), 50);
    EXPECT_FLOAT_EQ(transition->m_rFraction, 0.5f);
    AttachPicture(0, gCRect(25, 15, 45, 35), 3);
    ASSERT_EQ(Frame(&CountingProc, 0.25f), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(CTransitionWidgetTest, AttachTakesTheWidgetAtItsPlaceAndNullEmptiesTheSlot)
{
    CImWidget* w = AttachPicture(1, gCRect(25, 15, 45, 35), 3);
    ASSERT_NE(transition->SecondImage(), nullptr);
    EXPECT_EQ(transition->SecondOffset(), gCPoint(5, 5));
    EXPECT_EQ(At(transition->SecondImage(), 3, 4), At(w->Image(), 3, 4));
    EXPECT_EQ(w->Parent(), backdrop);
    // Set by hand so that the −1 afterwards shows Attach dropping the fraction of an earlier
    // frame.
    transition->m_rFraction = 0.5f;
    ASSERT_EQ(transition->Attach(w, 1), 0);
    EXPECT_FLOAT_EQ(transition->m_rFraction, -1.0f);
    ASSERT_EQ(transition->Attach(nullptr, 1), 0);
    EXPECT_EQ(transition->SecondImage(), nullptr);
}

TEST_F(CTransitionWidgetTest, AHiddenWidgetIsShownOnlyForItsSnapshot)
{
    CImWidget* w = PictureWidget(30, 20, 10, 10, 9);
    (void)w->SetVisibility(0, 0);
    ASSERT_EQ(backdrop->AddChild(w, 0), 0);
    ASSERT_EQ(transition->Attach(w, 0), 0);
    EXPECT_EQ(w->Visible(), 0);
    EXPECT_EQ(At(transition->FirstImage(), 5, 5), At(w->Image(), 5, 5));
    // m_pBlendProc is static and so shared; after the snapshot it must be the ordinary one, or
    // later drawing would blend differently.
    EXPECT_EQ(CPixel::m_pBlendProc, &CPixel::BlendProc);
}

TEST_F(CTransitionWidgetTest, FadeOutOfOneSnapshotRunsFromWholeToClear)
{
    CImWidget* w = AttachPicture(0, gCRect(20, 10, 50, 40), 4);
    ASSERT_EQ(Frame(&CTransitionWidget::FadeOut, 0.0f), 0);
    EXPECT_EQ(At(transition->Image(), 7, 9), At(w->Image(), 7, 9));
    EXPECT_EQ(transition->AreaOfEffect(), gCRect(0, 0, 30, 30));
    ASSERT_EQ(Frame(&CTransitionWidget::FadeOut, 1.0f), 0);
    EXPECT_EQ(At(transition->Image(), 7, 9).A(), 0u);
    EXPECT_EQ(At(transition->Image(), 7, 9).Colour(), At(w->Image(), 7, 9).Colour());
}

TEST_F(CTransitionWidgetTest, ShrinkOutReportsATinyDestinationWithoutDrawingIt)
{
    AttachPicture(0, gCRect(20, 10, 60, 50), 4);
    ASSERT_EQ(Frame(&CTransitionWidget::ShrinkOut, 0.96f), 0);
    // 40 × (1 − 0.96) = 1.6, so the destination is under 3 pixels wide: it is still reported,
    // while the image stays clear.
    const gCRect area = transition->AreaOfEffect();
    EXPECT_FALSE(area.IsEmpty());
    EXPECT_LT(area.Width(), 3);
    CImNav nav(transition->Image());
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            ASSERT_EQ(nav.Row(y)[x].Value(), 0u) << x << ", " << y;
    // Halfway it is drawn, centred on the snapshot's centre.
    ASSERT_EQ(Frame(&CTransitionWidget::ShrinkOut, 0.5f), 0);
    EXPECT_EQ(transition->AreaOfEffect(), gCRect(10, 10, 30, 30));
    EXPECT_EQ(At(transition->Image(), 20, 20).A(), 255u);
}

TEST_F(CTransitionWidgetTest, SpinOutAtNoSizeDrawsNothing)
{
    AttachPicture(0, gCRect(20, 10, 60, 50), 4);
    ASSERT_EQ(Frame(&CTransitionWidget::SpinOut, 0.5f), 0);
    EXPECT_FALSE(transition->AreaOfEffect().IsEmpty());
    ASSERT_EQ(Frame(&CTransitionWidget::SpinOut, 1.0f), 0);
    EXPECT_TRUE(transition->AreaOfEffect().IsEmpty());
    // The frame at 0.5 came first, so a clear image here also shows that nothing of it is left
    // behind.
    CImNav nav(transition->Image());
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            ASSERT_EQ(nav.Row(y)[x].A(), 0u);
}

TEST_F(CTransitionWidgetTest, WibbleOutDisplacesThenDissolvesInNoiseOrderThenFades)
{
    // Reaching 80 pixels beyond the widget, further than any displacement
    // here, so every sample is of the picture.
    AttachPicture(0, gCRect(-60, -70, 140, 120), 4);
    // t = 1 − x: at 0.8 and above only displacement.
    ASSERT_EQ(Frame(&CTransitionWidget::WibbleOut, 0.2f), 0);
    EXPECT_EQ(transition->AreaOfEffect(), gCRect(0, 0, 60, 50));
    // Starts at 1 and stops one short of the far sides, since the border is not written.
    for (int32_t y = 1; y < 49; ++y)
        for (int32_t x = 1; x < 59; ++x)
            ASSERT_EQ(At(transition->Image(), x, y).A(), 255u) << x << ", " << y;
    // Below 0.8 the noisier pixels go first.
    ASSERT_EQ(Frame(&CTransitionWidget::WibbleOut, 0.5f), 0);
    CImNav16 noise(transition->NoiseField());
    // Noise comes first in the pair, so sorting puts the least noisy pixels at the front and the
    // noisiest at the back.
    std::vector<std::pair<uint16_t, uint32_t>> order;
    // Samples thrown beyond the picture are empty (0); dissolved pixels
    // keep their colour.
    for (int32_t y = 15; y < 35; ++y)
        for (int32_t x = 15; x < 45; ++x)
            if (At(transition->Image(), x, y).Value() != 0)
                order.push_back({noise.Row(y)[x], At(transition->Image(), x, y).A()});
    // The window holds 30 × 20 = 600 pixels, some of which may be dropped as empty. More than 300
    // left gives quarters of at least 75, enough for a mean and no division by zero.
    ASSERT_GT(order.size(), 300u);
    std::sort(order.begin(), order.end());
    auto meanAlpha = [&](size_t from, size_t to)
    {
        double sum = 0;
        for (size_t k = from; k < to; ++k)
            sum += order[k].second;
        return sum / double(to - from);
    };
    const size_t quarter = order.size() / 4;
    // The quarter with the highest noise must average over 40 levels of alpha less than the
    // quarter with the lowest.
    EXPECT_LT(meanAlpha(order.size() - quarter, order.size()) + 40.0, meanAlpha(0, quarter));
    // Below 0.2 everything fades further.
    ASSERT_EQ(Frame(&CTransitionWidget::WibbleOut, 0.85f), 0);
    // x = 0.85 gives t = 0.15, so even pixels that have not dissolved must be down to about half
    // alpha.
    for (int32_t y = 15; y < 35; ++y)
        for (int32_t x = 15; x < 45; ++x)
            ASSERT_LE(At(transition->Image(), x, y).A(), 128u);
    // The border is never written.
    EXPECT_EQ(At(transition->Image(), 0, 20).Value(), 0u);
}

TEST_F(CTransitionWidgetTest, TheNoiseFieldIsSharedAndMadeAgainOnlyForANewSize)
{
    AttachPicture(0, gCRect(20, 10, 80, 60), 4);
    ASSERT_EQ(Frame(&CTransitionWidget::WibbleOut, 0.5f), 0);
    CImage16* field = transition->NoiseField();
    std::vector<uint16_t> before;
    {
        CImNav16 nav(field);
        before.assign(nav.Row(0), nav.Row(0) + nav.m_nWidth);
    }
    ASSERT_EQ(Frame(&CTransitionWidget::NoiseBlendOut, 0.5f), 0);
    EXPECT_EQ(transition->NoiseField(), field);
    {
        CImNav16 nav(field);
        EXPECT_EQ(std::vector<uint16_t>(nav.Row(0), nav.Row(0) + nav.m_nWidth), before);
    }
    // A new size draws a new field from the advanced random state.
    (void)transition->SetSize(61, 50, 0);
    ASSERT_EQ(Frame(&CTransitionWidget::WibbleOut, 0.5f), 0);
    // Fetched again, since field may no longer be valid after the size changed.
    CImNav16 nav(transition->NoiseField());
    EXPECT_EQ(nav.m_nWidth, 61);
    // Just the first 60 values are taken from the new row of 61; otherwise the lengths alone would
    // make the two differ.
    EXPECT_NE(std::vector<uint16_t>(nav.Row(0), nav.Row(0) + 60), before);
    // The last row of an even height holds no samples: it repeats the one
    // above rather than falling to 0.
    EXPECT_EQ(nav.Row(49)[10], nav.Row(48)[10]);
    // Rules out that both rows match because both are 0.
    EXPECT_NE(nav.Row(49)[10], 0);
}

TEST_F(CTransitionWidgetTest, AWipeWithNoPixelInItsBandReportsNoArea)
{
    AttachPicture(0, gCRect(20, 10, 80, 60), 4);
    ASSERT_EQ(Frame(&CTransitionWidget::WipeOut, 0.0f), 0);
    EXPECT_TRUE(transition->AreaOfEffect().IsEmpty());
    ASSERT_EQ(Frame(&CTransitionWidget::WipeOut, 0.5f), 0);
    EXPECT_FALSE(transition->AreaOfEffect().IsEmpty());
}

TEST_F(CTransitionWidgetTest, AtOneBothSnapshotsGiveTheSecondAloneUntinted)
{
    (void)transition->SetClientColour(CPixel(0xFFFF0000u), 0);
    AttachPicture(0, gCRect(20, 10, 50, 40), 4);
    // The first covers 0 to 30 and the second 10 to 40 in the widget, so they overlap and (2, 2)
    // belongs to the first alone.
    CImWidget* second = AttachPicture(1, gCRect(30, 20, 60, 50), 5);
    for (auto proc : {&CTransitionWidget::NoiseBlendOut, &CTransitionWidget::WipeOut, &CTransitionWidget::FadeOut})
    {
        ASSERT_EQ(Frame(proc, 1.0f), 0);
        CImage* out = transition->Image();
        // Takes every third pixel of the second's area; the second starts at (10, 10), hence the
        // 10 taken off. The red client colour must not show in the values compared.
        for (int32_t y = 10; y < 40; y += 3)
            for (int32_t x = 10; x < 40; x += 3)
                ASSERT_EQ(At(out, x, y), At(second->Image(), x - 10, y - 10)) << x << ", " << y;
        // The first's part outside the second is clear.
        EXPECT_EQ(At(out, 2, 2).A(), 0u);
        // A wipe that has ended has no pixel in its band and reports no area, though the image
        // still holds the second; the other two report one.
        EXPECT_EQ(transition->AreaOfEffect().IsEmpty(), proc == &CTransitionWidget::WipeOut);
    }
}

TEST_F(CTransitionWidgetTest, ASnapshotReachingBeyondTheWidgetReadsTheNoiseFieldWithinIt)
{
    // Larger than the widget and placed above and left of it: its own
    // positions run past the field's width and height.
    AttachPicture(0, gCRect(0, 0, 110, 90), 6);
    // The snapshot spans −20 to 90 across and −10 to 80 down. Its own x runs to 109 against a
    // field 60 wide, so a lookup by snapshot position would leave the field; the area is cut to
    // the widget.
    EXPECT_EQ(transition->FirstOffset(), gCPoint(-20, -10));
    ASSERT_EQ(Frame(&CTransitionWidget::NoiseBlendOut, 0.3f), 0);
    EXPECT_EQ(transition->AreaOfEffect(), gCRect(0, 0, 60, 50));
}

} // namespace transitionwidgettest
