#include <string>
#include <vector>

#include "CMaskWidget.h"
#include "CQK3PushButton.h"
#include "CQK4ToggleControl.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectShadow.h"
#include "ToggleTestSupport.h"
#include "gCImageList8.h"

namespace toggletest
{
// Backdrop points over the toggle's bare root and over its button, and
// desktop points to release over each of them and beside the toggle.
const gCPoint kOnToggle(25, 47);
const gCPoint kOnButton(202, 47);
const gCPoint kReleaseOnToggle(125, 97);
const gCPoint kReleaseOnButton(302, 97);
const gCPoint kReleaseBeside(300, 200);

class CQK4ToggleControlTest : public CToggleFixture
{
protected:
    CQK4ToggleControl* Make() { return Bind<CQK4ToggleControl>(kToggleRoot, CWidget::kTypeID); }
    static CTxWidget* LabelOf(CQK4ToggleControl* t)
    {
        return dynamic_cast<CTxWidget*>(t->Root()->FindByID(CQK4ToggleControl::kLabelID));
    }
    static CMaskWidget* IconOf(CQK4ToggleControl* t)
    {
        return dynamic_cast<CMaskWidget*>(t->Button()->Root()->FindByID(CQK3PushButton::kIconID));
    }
    // The on look: the second mark, a shallow shadow and the highlight held
    // lit; the off look: the first mark, a deep shadow and the highlight
    // free to follow the pointer.
    static void ExpectLook(CQK4ToggleControl* t, bool on)
    {
        CQK3PushButton* button = t->Button();
        ASSERT_NE(button, nullptr);
        CMaskWidget* icon = IconOf(t);
        ASSERT_NE(icon, nullptr);
        gCImageList8* marks = icon->ImageList();
        ASSERT_NE(marks, nullptr);
        ASSERT_EQ(marks->GetCount(), 2);
        EXPECT_EQ(icon->Image(), marks->Image(on ? 1 : 0));
        EXPECT_TRUE(icon->Visible());
        auto* shadow = dynamic_cast<CWidgetEffectShadow*>(button->Root()->EffectUnder(0));
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->Offset().x, on ? 0 : 2);
        EXPECT_EQ(shadow->Offset().y, on ? 0 : 2);
        EXPECT_EQ(shadow->Radius(), on ? 1.0f : 3.0f);
        EXPECT_EQ(button->m_nLockState, on ? 1 : 0);
        if (on)
        {
            ASSERT_NE(button->m_pHighlightEffect, nullptr);
            EXPECT_EQ(button->m_pHighlightEffect->Opacity(), 180);
        }
    }
};

TEST_F(CQK4ToggleControlTest, SetUpBindsTheButtonWithTheMarksAndShowsOff)
{
    CQK4ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Kind(), 4);
    ASSERT_NE(t->Button(), nullptr);
    EXPECT_EQ(t->Button()->ID(), CQK4ToggleControl::kButtonID);
    EXPECT_EQ(t->Button()->Target(), t) << "the button reports to the toggle";
    ExpectLook(t, false);
    EXPECT_TRUE(alerts.Shown().empty());

    // Without label or button the toggle still keeps and reports its state.
    auto* bare = Bind<CQK4ToggleControl>(kBareToggleRoot, CWidget::kTypeID);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Button(), nullptr);
    EXPECT_EQ(SetValue(bare, 1.0f), 0);
    EXPECT_EQ(ValueOf(bare), 1.0f);
}

// Clicks on the toggle or on its button flip it; a press released beside
// it changes and reports nothing.
TEST_F(CQK4ToggleControlTest, ClicksFlipTheToggleAndReportTheNewValue)
{
    struct
    {
        gCPoint press;
        gCPoint release;
        bool flips;
        const char* what;
    } cases[] = {
        {kOnToggle, kReleaseOnToggle, true, "a click on the toggle turns it on"},
        {kOnToggle, kReleaseOnToggle, true, "and another off"},
        {kOnButton, kReleaseOnButton, true, "a click on its button turns it on"},
        {kOnButton, kReleaseOnButton, true, "and off"},
        {kOnToggle, kReleaseBeside, false, "released beside the toggle"},
        {kOnButton, kReleaseBeside, false, "released beside the button"},
    };
    CQK4ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        reports.m_aRequests.clear();
        reports.m_aValues.clear();
        ui.m_aEnded.clear();
        const int32_t before = t->State();
        Press(c.press, c.release);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        const bool on = c.flips ? before == 0 : before != 0;
        EXPECT_EQ(t->State(), on ? 1 : 0);
        ExpectLook(t, on);
        if (c.flips)
        {
            // Only the new value: no press code, no click of the button.
            EXPECT_EQ(Heard(), std::vector<uint32_t>{msgControlValueChanged});
            EXPECT_EQ(reports.m_aValues, std::vector<float>{on ? 1.0f : 0.0f});
        }
        else
        {
            EXPECT_TRUE(Heard().empty());
        }
        if (c.press.x == kOnToggle.x)
        {
            EXPECT_TRUE(ui.m_aEnded.empty()) << "the toggle leaves the tip alone";
        }
    }
}

TEST_F(CQK4ToggleControlTest, TheValueRequestSetsAndReadsSilently)
{
    struct
    {
        float set;
        int32_t state;
        float read;
    } cases[] = {
        {0.5f, 1, 1.0f}, {0.0f, 0, 0.0f}, {-2.0f, 1, 1.0f}, {-0.0f, 0, 0.0f}, {1.0f, 1, 1.0f},
    };
    CQK4ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(SetValue(t, c.set), 0);
        EXPECT_EQ(t->State(), c.state);
        ExpectLook(t, c.state != 0);
        EXPECT_EQ(ValueOf(t), c.read);
    }
    EXPECT_TRUE(reports.m_aRequests.empty()) << "set and read silently";
    // No address to read or write: refused, nothing touched.
    EXPECT_EQ(t->ProcessData(msgControlValue, nullptr, 0, 1), 6);
    EXPECT_EQ(t->ProcessData(msgControlValue, nullptr, 0, 0), 6);
    EXPECT_EQ(t->State(), 1);
    // A click report from anything but its own button is not a click.
    CQK3PushButton other;
    EXPECT_EQ(t->ProcessData(msgControlClicked, &other, 0, 1), 0);
    EXPECT_EQ(t->State(), 1);
}

// The label at set-up: the control's text, moved by the language's offset,
// and when too wide for the toggle less 44 pixels shrunk a point at a time
// (at most six, not below 9 points) and placed by its size. The synthetic
// font makes a character half a point wide: the room is 156 pixels.
TEST_F(CQK4ToggleControlTest, TheLabelShrinksToFitAndSitsByItsSize)
{
    struct
    {
        float points;
        int chars; // of 'x'; 0: no text
        const char16_t* offset;
        float pointsAfter;
        int32_t top;
        const char* what;
    } cases[] = {
        {12, 6, nullptr, 12, kLabelTop, "fits: neither shrunk nor moved"},
        {12, 0, nullptr, 12, kLabelTop, "no text keeps the resource's"},
        {12, 6, u"2", 12, kLabelTop + 2, "string 294 moves it"},
        {12, 27, nullptr, 11, 9, "one point"},
        {12, 30, nullptr, 10, 10, "two points"},
        {12, 33, nullptr, 9, 10, "three points"},
        {12, 33, u"2", 9, 10, "placed by its size whatever the offset"},
        {12, 60, nullptr, 9, 10, "9 points is the least, even when still too wide"},
        {13, 24, nullptr, 12, 9, "13 points down to 12"},
        {13, 60, nullptr, 9, 10, "13 points down to 9"},
        {20, 60, nullptr, 14, kLabelTop, "six steps at most; 14 points keep their place"},
    };
    const uint32_t id = 0xB2D0A101u;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(strings.ClearContents(), 0);
        const std::u16string text(size_t(c.chars), u'x');
        if (c.chars)
        {
            ASSERT_EQ(strings.AddEntry(id, gCString(text.c_str()), gCString()), 0);
        }
        else
        {
            ASSERT_EQ(strings.AddEntry(id, gCString(u"%%"), gCString()), 0);
        }
        if (c.offset)
        {
            ASSERT_EQ(strings.AddEntry(294, gCString(c.offset), gCString()), 0);
        }
        CWidget* tree = Tree(kToggleRoot, CWidget::kTypeID);
        ASSERT_NE(tree, nullptr);
        auto* label = dynamic_cast<CTxWidget*>(tree->FindByID(CQK4ToggleControl::kLabelID));
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->SetFontPointHeight(c.points, 1, 0), 0);
        CQK4ToggleControl* t = BindTo<CQK4ToggleControl>(tree, id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(label->String(), gCString(c.chars ? text.c_str() : u"Toggle"));
        EXPECT_EQ(label->FontPointHeight(), c.pointsAfter);
        EXPECT_EQ(label->ClientRect().top, c.top);
        // Right-aligned, 34 pixels before the edge.
        EXPECT_EQ(label->ClientRect().left, 200 - label->Width() - 34);
    }
}

// Texts set later must leave room for the button: they are measured
// against the width less 54, and a label once shrunk stays so.
TEST_F(CQK4ToggleControlTest, SetStringFitsAgainstTheWidthLessFiftyFour)
{
    // 25 characters at 12 points take 151 pixels: room enough at set-up
    // (156), too wide later (146), and 138 at 11 points.
    const std::u16string text(25, u'x');
    const uint32_t id = 0xB2D0A102u;
    ASSERT_EQ(strings.AddEntry(id, gCString(text.c_str()), gCString()), 0);
    CQK4ToggleControl* t = Bind<CQK4ToggleControl>(kToggleRoot, CWidget::kTypeID, id);
    ASSERT_NE(t, nullptr);
    CTxWidget* label = LabelOf(t);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->Width(), 151);
    EXPECT_EQ(label->FontPointHeight(), 12.0f) << "fits the set-up's room";
    EXPECT_EQ(label->ClientRect().top, kLabelTop);

    ASSERT_EQ(t->SetString(gCString(text.c_str()), 1, -1), 0);
    EXPECT_EQ(label->FontPointHeight(), 11.0f);
    EXPECT_EQ(label->Width(), 138);
    EXPECT_EQ(label->ClientRect().top, 9);
    EXPECT_EQ(label->ClientRect().left, 200 - 138 - 34) << "aligned as stored";

    ASSERT_EQ(t->SetString(gCString(u"On"), 0, 0), 0);
    EXPECT_EQ(label->String(), gCString(u"On"));
    EXPECT_EQ(label->FontPointHeight(), 11.0f) << "not grown back";
    EXPECT_EQ(label->ClientRect().left, 34);
    EXPECT_EQ(t->m_nTextAlignment, 0);
}

TEST_F(CQK4ToggleControlTest, AlignmentPlacesTheLabelThirtyFourPixelsFromAnEdge)
{
    CQK4ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    CTxWidget* label = LabelOf(t);
    ASSERT_NE(label, nullptr);
    // 16 characters at 9.875 points: an 80-pixel label.
    ASSERT_EQ(label->SetFontPointHeight(9.875f, 1, 0), 0);
    ASSERT_EQ(t->SetString(gCString(u"xxxxxxxxxxxxxxxx"), 0, -1), 0);
    ASSERT_EQ(label->Width(), 80);
    struct
    {
        long alignment;
        int32_t x;
    } cases[] = {{1, 86}, {0, 34}, {7, 34}, {1, 86}, {-1, 86}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        EXPECT_EQ(t->SetTextAlignment(c.alignment, 1), 0);
        EXPECT_EQ(t->m_nTextAlignment, c.alignment);
        EXPECT_EQ(label->ClientRect().left, c.x);
    }
    // SetString's -1 keeps the stored alignment.
    ASSERT_EQ(t->SetTextAlignment(0, 0), 0);
    ASSERT_EQ(t->SetString(gCString(u"xxxxxxxxxxxxxxxx"), 0, -1), 0);
    EXPECT_EQ(label->ClientRect().left, 34);

    // Without a label nothing is kept.
    auto* bare = Bind<CQK4ToggleControl>(kBareToggleRoot, CWidget::kTypeID);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->SetTextAlignment(0, 1), 0);
    EXPECT_EQ(bare->m_nTextAlignment, 1);
    EXPECT_EQ(bare->SetString(gCString(u"x"), 1, 0), 0);
}

TEST_F(CQK4ToggleControlTest, AnInactiveToggleIsDimAndTakesNoClick)
{
    CQK4ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->SetActive(0, 1, 1), 0);
    EXPECT_EQ(t->Active(), 0);
    EXPECT_EQ(t->Root()->Opacity(), 128u);
    ASSERT_EQ(t->SetActive(0, 1, 1), 0);
    EXPECT_EQ(t->Root()->Opacity(), 128u);
    for (gCPoint at : {kOnToggle, kOnButton})
    {
        Press(at, gCPoint(100 + at.x, 50 + at.y));
        EXPECT_EQ(t->State(), 0);
    }
    EXPECT_TRUE(Heard().empty());
    ASSERT_EQ(t->SetActive(1, 1, 0), 0);
    EXPECT_EQ(t->Active(), 1);
    EXPECT_EQ(t->Root()->Opacity(), 255u);
    Press(kOnToggle, kReleaseOnToggle);
    EXPECT_EQ(t->State(), 1);

    CQK4ToggleControl unbound;
    EXPECT_EQ(unbound.Active(), 0);
    EXPECT_EQ(unbound.SetActive(1, 1, 1), 0);
}

// A pane resets its controls' animations when it shows again: an on toggle
// stays lit. The panel colour reaches the button's highlight.
TEST_F(CQK4ToggleControlTest, ResetsKeepAnOnToggleLitAndThePanelColourTintsTheButton)
{
    CQK4ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(SetValue(t, 1.0f), 0);
    ASSERT_EQ(t->ResetAnimations(), 0);
    ExpectLook(t, true);
    ASSERT_EQ(SetValue(t, 0.0f), 0);
    ASSERT_EQ(t->ResetAnimations(), 0);
    ExpectLook(t, false);
    EXPECT_EQ(t->Button()->m_pHighlightEffect->Opacity(), 0);

    uint32_t colour = 0xFF2060E0u;
    EXPECT_EQ(t->ProcessData(msgPanelColour, nullptr, int64_t(reinterpret_cast<intptr_t>(&colour)), 1), 0);
    auto* highlight = dynamic_cast<CWidgetEffectGradient*>(t->Button()->m_pHighlightEffect);
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->Gradient().m_aPoints[0].m_pxColour.Value(), colour);
    EXPECT_EQ(highlight->BlendMode(), 27);
}

// A press that reaches the root while its own press loop holds the modal
// stack is left alone; and once the toggle is gone, its widgets call
// nothing of it.
TEST_F(CQK4ToggleControlTest, NestedPressesAndPressesAfterTheToggleWentDoNothing)
{
    CQK4ToggleControl* t = Make();
    ASSERT_NE(t, nullptr);
    CWidget* tree = t->Root();
    ASSERT_EQ(backdrop->DoModal(tree), 0);
    CWidget* handled = nullptr;
    gCPoint at(5, 17);
    EXPECT_EQ(CQK4ToggleControl::RootClick(t, tree, handled, at), 0);
    EXPECT_EQ(handled, tree);
    EXPECT_EQ(t->State(), 0);
    EXPECT_EQ(CBackdrop::TopModal(), tree);
    (void)backdrop->EndModal();

    m_aControls.clear();
    Press(kOnToggle, kReleaseOnToggle);
    Press(kOnButton, kReleaseOnButton);
    EXPECT_TRUE(Heard().empty());
}
} // namespace toggletest
