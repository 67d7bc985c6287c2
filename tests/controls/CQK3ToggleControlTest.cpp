/*
 * Binds toggles to widget trees built from test resources and checks the skinned bar, the
 * highlight laid over it, clicking, label fitting and panel tinting. The state is read back in
 * three ways that have to agree: the control's own state, its reported value, and the regions cut
 * out of the highlight effect. Messages and value requests land in the fixture's recorder, so a
 * test can also prove that nothing was sent. A last fixture runs without the skin to show that
 * binding and switching do not depend on it.
 */
#include <memory>
#include <string>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3ToggleControl.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "ToggleTestSupport.h"

namespace toggletest
{
// Points of the older toggle's root: on its label, on the off indicator and
// on the on indicator.
const gCPoint kOnOldLabel(20, 12);
const gCPoint kOnOffIndicator(158, 12);
const gCPoint kOnOnIndicator(182, 12);

// Rectangles are half-open: a point on the left or top edge counts as inside, one on the right or
// bottom edge does not. One containing rectangle is enough.
bool Excluded(const CWidgetEffectBase* effect, gCPoint at)
{
    const gCArray<gCRect>& rects = effect->Exclusion().Rects();
    for (long k = 0; k < rects.GetSize(); ++k)
        if (at.x >= rects[k].left && at.x < rects[k].right && at.y >= rects[k].top && at.y < rects[k].bottom)
            return true;
    return false;
}

class CQK3ToggleControlTest : public CToggleFixture
{
protected:
    CQK3ToggleControl* Make(int32_t tree = kOldToggleRoot, long id = -1)
    {
        return Bind<CQK3ToggleControl>(tree, CImWidget::kTypeID, id);
    }
    // Relies on the highlight being the first effect over the root; callers check for null before
    // using it.
    static CWidgetEffectBase* HighlightOf(CQK3ToggleControl* t) { return t->Root()->EffectOver(0); }
};

TEST_F(CQK3ToggleControlTest, SetUpSkinsTheBarAndKeepsTheHighlightOffIt)
{
    CQK3ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Kind(), 4);
    auto* bar = dynamic_cast<CImWidget*>(t->Root());
    ASSERT_NE(bar, nullptr);
    CImage* picture = bar->Image();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->IsPoolOwned()) << "the bar's own picture";
    EXPECT_EQ(picture->GetWidth(), 200);
    EXPECT_EQ(picture->GetHeight(), 24);
    // The skin's rounded ends clear at the corners, its middle opaque.
    auto copy = std::make_unique<CImage>();
    ASSERT_EQ(copy->Create(200, 24), 0);
    ASSERT_EQ(CStretcher::Blit(copy.get(), picture), 0);
    CImNav nav(copy.get());
    EXPECT_EQ(nav.Row(0)[0].A(), 0u);
    EXPECT_EQ(nav.Row(12)[100].A(), 255u);
    CWidgetEffectBase* highlight = HighlightOf(t);
    ASSERT_NE(highlight, nullptr);
    // Straight after binding both indicators are excluded, even the off one, although the state is
    // already 0. Tinting starts with the first SetIndicatorState.
    for (gCPoint at : {kOnOldLabel, kOnOffIndicator, kOnOnIndicator})
        EXPECT_TRUE(Excluded(highlight, at)) << at.x;
    EXPECT_EQ(t->State(), 0);
}

// Only the indicator of the present state shows through the highlight;
// without indicators the state is not changed at all.
TEST_F(CQK3ToggleControlTest, OnlyThePresentIndicatorIsTinted)
{
    CQK3ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    CWidgetEffectBase* highlight = HighlightOf(t);
    ASSERT_NE(highlight, nullptr);
    // On, off, on again: each step must cut out the indicator that the step before had uncovered,
    // so an exclusion lost on the way shows up in the second or third round.
    for (long on : {1L, 0L, 1L})
    {
        SCOPED_TRACE(on);
        ASSERT_EQ(t->SetIndicatorState(on, 1), 0);
        EXPECT_EQ(t->State(), on);
        EXPECT_TRUE(Excluded(highlight, kOnOldLabel));
        EXPECT_EQ(Excluded(highlight, kOnOnIndicator), on == 0);
        EXPECT_EQ(Excluded(highlight, kOnOffIndicator), on != 0);
        EXPECT_EQ(ValueOf(t), on ? 1.0f : 0.0f);
    }

    CQK3ToggleControl* blind = Make(kOldToggleWithoutIndicators);
    ASSERT_NE(blind, nullptr);
    // The call reports success although the state stays 0, so a zero result alone does not prove a
    // change.
    ASSERT_EQ(blind->SetIndicatorState(1, 1), 0);
    EXPECT_EQ(blind->State(), 0);
    EXPECT_EQ(SetValue(blind, 1.0f), 0);
    EXPECT_EQ(ValueOf(blind), 0.0f);
    EXPECT_TRUE(reports.m_aRequests.empty());
}

TEST_F(CQK3ToggleControlTest, AClickFlipsItAndAPressReleasedBesideDoesNothing)
{
    CQK3ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    const gCPoint press(20 + 60, 30 + 12);
    // The release point is the press point (80, 42) shifted by (100, 50), giving (180, 92). Taking
    // the same shift off (300, 200) leaves (200, 150), well below a bar that spans 30 to 54.
    const gCPoint over(100 + 20 + 60, 50 + 30 + 12);
    Press(press, gCPoint(300, 200));
    EXPECT_EQ(t->State(), 0);
    EXPECT_TRUE(Heard().empty());
    Press(press, over);
    EXPECT_EQ(t->State(), 1);
    Press(press, over);
    EXPECT_EQ(t->State(), 0);
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{msgControlValueChanged, msgControlValueChanged}));
    EXPECT_EQ(reports.m_aValues, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_TRUE(ui.m_aEnded.empty());
}

// The older toggle leaves 70 pixels beside its label (room 130 here) and
// places a shrunk label higher than the newer one does.
TEST_F(CQK3ToggleControlTest, TheLabelFitsBesideTheIndicators)
{
    // The figures fit a character half as wide as the point size: 22 characters at 12 points need
    // 132, over the 130 available, and at 11 need 121. Forty characters stop at 9 points, though
    // they would still need 180.
    struct
    {
        float points;
        int chars;
        float pointsAfter;
        int32_t top;
    } cases[] = {
        {12, 10, 12, kLabelTop}, {12, 22, 11, 5}, {12, 24, 10, 6}, {14, 19, 13, 3}, {12, 40, 9, 6},
    };
    const uint32_t id = 0xB2D0A103u;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chars);
        // Each round reuses the same string id, so the previous text has to go first.
        ASSERT_EQ(strings.ClearContents(), 0);
        const std::u16string text(size_t(c.chars), u'x');
        ASSERT_EQ(strings.AddEntry(id, gCString(text.c_str()), gCString()), 0);
        CWidget* tree = Tree(kOldToggleRoot, CImWidget::kTypeID);
        ASSERT_NE(tree, nullptr);
        auto* label = dynamic_cast<CTxWidget*>(tree->FindByID(CQK3ToggleControl::kLabelID));
        ASSERT_NE(label, nullptr);
        // The size must be set before binding, because binding fits the label starting from it.
        ASSERT_EQ(label->SetFontPointHeight(c.points, 1, 0), 0);
        ASSERT_NE(BindTo<CQK3ToggleControl>(tree, id), nullptr);
        EXPECT_EQ(label->String(), gCString(text.c_str()));
        EXPECT_EQ(label->FontPointHeight(), c.pointsAfter);
        EXPECT_EQ(label->ClientRect().top, c.top);
    }
    CQK3ToggleControl* t = Make();
    ASSERT_EQ(t->SetString(gCString(u"Later"), 1), 0);
    EXPECT_EQ(dynamic_cast<CTxWidget*>(t->Root()->FindByID(CQK3ToggleControl::kLabelID))->String(),
              gCString(u"Later"));
}

TEST_F(CQK3ToggleControlTest, DullPanelColoursGreyTheHighlight)
{
    CQK3ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    auto* highlight = dynamic_cast<CWidgetEffectGradient*>(HighlightOf(t));
    ASSERT_NE(highlight, nullptr);
    // Grey comes first, so the second round also proves that a vivid colour undoes the greying.
    for (uint32_t colour : {0xFF808080u, 0xFFE03020u})
    {
        // The colour's address travels in the value argument, not in the data pointer.
        EXPECT_EQ(t->ProcessData(msgPanelColour, nullptr, int64_t(reinterpret_cast<intptr_t>(&colour)), 1), 0);
        const bool dull = colour == 0xFF808080u;
        EXPECT_EQ(highlight->Gradient().m_aPoints[1].m_pxColour.Value(), dull ? 0xFFD0D0D0u : colour);
        EXPECT_EQ(highlight->BlendMode(), dull ? 5 : 27);
    }
}

class CQK3ToggleWithoutSkinTest : public CToggleFixture
{
protected:
    bool WithSkin() const override { return false; }
};

TEST_F(CQK3ToggleWithoutSkinTest, AMissingSkinFailsTheRebuildButNotTheSetUp)
{
    auto* t = Bind<CQK3ToggleControl>(kOldToggleRoot, CImWidget::kTypeID);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->RebuildContents(0), 24);
    EXPECT_EQ(t->UpdateForSizeChange(0), 24);
    ASSERT_EQ(t->SetIndicatorState(1, 0), 0);
    EXPECT_EQ(t->State(), 1) << "it still works as a toggle";
}
} // namespace toggletest
