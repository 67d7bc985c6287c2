// The auto-painter's controller and the parts of its dialog, built on a test
// backdrop: the idle heartbeat, sliders shown, stored and dragged to their
// ends, a switch and a shiny button that act only when released over them,
// and the tabs that show the pages and the painter's weights.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CClockService.h"
#include "CFakeUIManager.h"
#include "CHeadlessClockService.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CShinyWidget.h"
#include "CSimpleAutoPainter.h"
#include "CTxWidget.h"
#include "CVurerUruda2000.h"
#include "CWidgetEffectGlow.h"
#include "CWidgetEffectShadow.h"
#include "CWindowDouble.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace vurertest
{
// A 500 by 300 dialog on a 600 by 400 backdrop in a test window, with the controller pointed at
// the dialog. Tests add sliders, switches and pages to the dialog and call the controller's
// pointer procedures directly with a scripted pointer.
class CVurerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.m_pUIManager = &ui;
        window = new CWindowDouble;
        // The rectangle runs from 100 to 700 and from 50 to 450, which is the 600 by 400 the
        // backdrop is sized to below.
        window->m_rcClientArea = gCRect(100, 50, 700, 450);
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        CAppBase::m_pMainWnd = window;
        ASSERT_EQ(CAppBase::m_awndWindows.Add(window), 0);
        app.StartHeartbeat();
        ASSERT_EQ(backdrop->SetSize(600, 400, 0), 0);
        backdrop->CreationComplete();
        dialog = new CWidget;
        (void)dialog->SetVisibility(1, 0);
        (void)dialog->SetSize(500, 300, 0);
        // The dialog joins the backdrop's tree, so TearDown deletes just the window and never the
        // dialog by itself.
        ASSERT_EQ(backdrop->AddChild(dialog, 0), 0);
        controller.m_pDialog = dialog;
    }
    void TearDown() override
    {
        // The controller is a member and outlives TearDown, so it must let go of the dialog before
        // the window goes. The application's static pointers are cleared first as well, or the
        // next test would find a deleted window in them.
        controller.m_pDialog = nullptr;
        CAppBase::m_pMainWnd = nullptr;
        CAppBase::m_awndWindows.RemoveAll();
        delete window;
    }

    // A desktop point at (x, y) of the widget.
    static gCPoint At(CWidget* widget, int32_t x, int32_t y)
    {
        // The point starts in the widget's own coordinates and is converted in place, so it stays
        // right wherever the widget lies.
        gCPoint p(x, y);
        widget->LocalToDesktop(p);
        return p;
    }
    // A press at `from` held through the steps and released at the last.
    void Press(CWidget* widget, CWidget::PointProcType proc, gCPoint from, std::vector<gCPoint> moves)
    {
        // The cursor and the button are set before the procedure runs, as it is entered with the
        // button already down.
        app.m_ptCursor = from;
        app.m_fLButtonDown = 1;
        // Each move is paired with the button state at that point: two moves become (first, 1) and
        // (second, 0). At least one move is needed, since the last one is the release.
        for (size_t k = 0; k < moves.size(); ++k)
            app.m_aPointerScript.push_back({moves[k], k + 1 < moves.size() ? 1L : 0L});
        CWidget* handled = nullptr;
        // The local point is (0, 0) for every press, so differing results come from the cursor and
        // the script.
        gCPoint local(0, 0);
        EXPECT_EQ(proc(&controller, widget, handled, local), 0);
        EXPECT_EQ(handled, widget);
    }
    std::u16string Shown(uint32_t id)
    {
        // The slider with this ID must exist, as the group is used unchecked; a value text that is
        // absent or of another type gives an empty string.
        auto* text = dynamic_cast<CTxWidget*>(dialog->FindByID(id)->FindByID(CVurerUruda2000::kValueTextID));
        const gCString s = text ? text->String() : gCString();
        return std::u16string(s.c_str(), size_t(s.GetLength()));
    }

    // The modules and services precede the scopes that install them, and the controller comes
    // last, so it is destroyed while they are still installed.
    CAppDouble app;
    CFakeUIManager ui;
    CScopedUIModule m_Module{&ui};
    CHeadlessClockService clock{uint64_t(1) << 40};
    CScopedService<CClockService> m_InstallClock{&clock};
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    CWidget* dialog = nullptr;
    CVurerUruda2000 controller;
};

constexpr uint32_t kSlider = WidgetTag("skdr");

// Uses no fixture, so the controller has no dialog, window or painter to work with.
TEST(CVurerUruda2000Idle, WithoutADialogOrARunTheHeartbeatGivesNothing)
{
    CVurerUruda2000 controller;
    EXPECT_EQ(controller.CreateTestUI(nullptr), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(controller.Heartbeat(), 0);
    EXPECT_EQ(controller.m_pPainter, nullptr);
    EXPECT_EQ(controller.GetSliderVal(kSlider), 0.0f);
    // Without a dialog, reading a slider gives a plain 0, while writing one reports failure with
    // 6.
    EXPECT_EQ(controller.SetSliderVal(kSlider, 0.5f), 6);
    EXPECT_EQ(controller.GetCheckboxVal(kSlider), 0);
    EXPECT_EQ(controller.SelectTab(1), 0);
}

TEST_F(CVurerTest, ASliderShowsItsValueAndPutsItsKnobByIt)
{
    // The slider is 200 wide and 16 high, and its last argument, 1, makes it bipolar, running from
    // -1 to 1 instead of 0 to 1.
    ASSERT_EQ(controller.SetupSlider(dialog, gCRect(20, 40, 220, 56), gCString(u"Direction"), kSlider, 0.0f, 1),
              0);
    // Taller than wide: no slider.
    EXPECT_EQ(controller.SetupSlider(dialog, gCRect(0, 0, 10, 40), gCString(), WidgetTag("skxs"), 0.0f, 0), 0);
    // The call for the tall rectangle returned 0 all the same, so the absent widget is the only
    // sign that nothing was made.
    EXPECT_EQ(dialog->FindByID(WidgetTag("skxs")), nullptr);
    CWidget* chan = dialog->FindByID(kSlider)->FindByID(CVurerUruda2000::kTrackID);
    CWidget* knob = dialog->FindByID(kSlider)->FindByID(CVurerUruda2000::kKnobID);
    // The knob's left edge can move over the slider's width less the knob's own width.
    const int32_t travel = 200 - (knob->ClientRect().right - knob->ClientRect().left);
    // A bipolar value v puts the knob at travel * (v + 1) / 2. For 0.254 that is 1.254 / 2 = 0.627
    // of the travel, and the text drops to a whole 25%.
    const struct
    {
        float value;
        const char16_t* text;
        int32_t knobLeft;
    } cases[] = {{-1.0f, u"-100%", 0}, {0.0f, u"0%", (travel + 1) / 2}, {1.0f, u"100%", travel},
                 {0.254f, u"25%", int32_t(travel * 0.627f + 0.5f)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(controller.SetSliderVal(kSlider, c.value), 0);
        EXPECT_EQ(Shown(kSlider), c.text);
        // One pixel of slack covers the rounding of the knob's place.
        EXPECT_NEAR(knob->ClientRect().left - chan->ClientRect().left, c.knobLeft, 1);
        // The value comes back as 0.254, not as the 0.25 of the text or the nearest pixel's value,
        // so showing it loses no precision.
        EXPECT_NEAR(controller.GetSliderVal(kSlider), c.value, 1e-6);
    }
}

TEST_F(CVurerTest, ASliderDraggedPastEitherEndStopsThere)
{
    // The two sliders lie in one dialog, the bipolar one at y 100 to 116 and the other at 40 to
    // 56, so they need different IDs and do not overlap.
    for (const long bipolar : {1L, 0L})
    {
        SCOPED_TRACE(bipolar);
        const uint32_t id = bipolar ? kSlider : WidgetTag("skln");
        ASSERT_EQ(controller.SetupSlider(dialog, gCRect(20, 40 + 60 * bipolar, 220, 56 + 60 * bipolar), gCString(),
                                         id, 0.5f, bipolar),
                  0);
        CWidget* chan = dialog->FindByID(id)->FindByID(CVurerUruda2000::kTrackID);
        // The value follows the last point: the drag passes 150 with the button held and ends far
        // left of the track, which gives the low end.
        Press(chan, CVurerUruda2000::SliderProc, At(chan, 100, 8), {At(chan, 150, 8), At(chan, -400, 8)});
        EXPECT_EQ(controller.GetSliderVal(id), bipolar ? -1.0f : 0.0f);
        // A single step is both move and release, and its point still counts. Its y of 30 is below
        // the 16-high slider, so a drag is not dropped for leaving the track.
        Press(chan, CVurerUruda2000::SliderProc, At(chan, 100, 8), {At(chan, 900, 30)});
        EXPECT_EQ(controller.GetSliderVal(id), 1.0f);
        // 100 is the middle of the 200-wide track, so the value is 0 or 0.5. One pixel is worth a
        // little over 2 / 200 = 0.01 on the bipolar slider, which the tolerance of 0.02 allows
        // for.
        Press(chan, CVurerUruda2000::SliderProc, At(chan, 100, 8), {At(chan, 100, 8)});
        EXPECT_NEAR(controller.GetSliderVal(id), bipolar ? 0.0f : 0.5f, 0.02f);
    }
}

TEST_F(CVurerTest, ASwitchOrAShinyButtonActsOnlyWhenReleasedOverIt)
{
    const uint32_t id = WidgetTag("skrn");
    ASSERT_EQ(controller.SetupCheckbox(dialog, gCRect(20, 200, 120, 220), gCString(u"Random"), id, 0), 0);
    CWidget* group = dialog->FindByID(id);
    // The group is 100 wide, so a release at x 400 is outside it and the switch stays off.
    Press(group, CVurerUruda2000::CheckboxButtonDown, At(group, 20, 10), {At(group, 400, 10)});
    EXPECT_EQ(controller.GetCheckboxVal(id), 0);
    // Leaving the group with the button held does not cancel the press; what decides is the
    // release at (30, 12), back inside.
    Press(group, CVurerUruda2000::CheckboxButtonDown, At(group, 20, 10), {At(group, 400, 10), At(group, 30, 12)});
    EXPECT_EQ(controller.GetCheckboxVal(id), 1);
    // The half that is on glows, the other does not.
    auto glowOf = [&](uint32_t half)
    {
        CWidget* w = group->FindByID(half);
        // A half may carry other effects, so the first four places are searched for a glow. The -1
        // tells a missing glow from one whose opacity is 0.
        for (long k = 0; k < 4; ++k)
            if (auto* glow = dynamic_cast<CWidgetEffectGlow*>(w->EffectUnder(k)))
                return glow->Opacity();
        return -1;
    };
    EXPECT_EQ(glowOf(CVurerUruda2000::kYesID), 220);
    EXPECT_EQ(glowOf(CVurerUruda2000::kNoID), 0);

    auto* cancel = new CShinyWidget;
    ASSERT_EQ(controller.SetupShiny(cancel, gCRect(300, 200, 380, 230), 8.0f, 2.0f, CVurerUruda2000::kCancelID,
                                    gCString(u"Stop"), 14, CPixel(0xFFC04040u)),
              0);
    ASSERT_EQ(dialog->AddChild(cancel, 0), 0);
    // A painter marked as painting gives the stop button something to end without a real run.
    controller.m_pPainter = std::make_unique<CSimpleAutoPainter>();
    controller.m_pPainter->m_fPainting = 1;
    // The button is 80 wide: the first step is over it, but the release at x 200 is not, so
    // painting goes on.
    Press(cancel, CVurerUruda2000::ShinyButtonDown, At(cancel, 10, 10), {At(cancel, 10, 10), At(cancel, 200, 10)});
    EXPECT_EQ(controller.m_pPainter->m_fPainting, 1);
    Press(cancel, CVurerUruda2000::ShinyButtonDown, At(cancel, 10, 10), {At(cancel, 12, 12)});
    EXPECT_EQ(controller.m_pPainter->m_fPainting, 0);
    // The pressed look is gone after the release: shadow and bevel as set up.
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(cancel->EffectUnder(0));
    // The shadow is used in the checks below, so a missing one has to end the test here.
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->Radius(), 2.0f);
    EXPECT_EQ(shadow->Offset(), gCPoint(2, 2));
    EXPECT_EQ(shadow->Opacity(), 180);
    EXPECT_EQ(cancel->m_rBlurRadius, 2.0f);
}

TEST_F(CVurerTest, SelectTabShowsItsPageAndFillsTheVariationSliders)
{
    auto* strip = new CWidget;
    strip->SetResourceID(int32_t(CVurerUruda2000::kTabsID));
    ASSERT_EQ(dialog->AddChild(strip, 0), 0);
    // The controller finds tabs by consecutive IDs, so tab i must carry kFirstTabID + i.
    for (uint32_t i = 0; i < 6; ++i)
    {
        auto* tab = new CWidget;
        tab->SetResourceID(int32_t(CVurerUruda2000::kFirstTabID + i));
        ASSERT_EQ(strip->AddChild(tab, 0), 0);
    }
    const uint32_t pageIDs[] = {CVurerUruda2000::kBasicPageID, CVurerUruda2000::kVariationPageID,
                                CVurerUruda2000::kColourPageID};
    for (uint32_t pageID : pageIDs)
    {
        auto* page = new CWidget;
        page->SetResourceID(int32_t(pageID));
        ASSERT_EQ(dialog->AddChild(page, 0), 0);
    }
    CWidget* variation = dialog->FindByID(CVurerUruda2000::kVariationPageID);
    // The eight variation sliders also have consecutive IDs, k matching the column of the
    // painter's weights that slider k shows.
    for (uint32_t k = 0; k < 8; ++k)
        ASSERT_EQ(controller.SetupSlider(variation, gCRect(10, 30 + 30 * int32_t(k), 110, 42 + 30 * int32_t(k)),
                                         gCString(), CVurerUruda2000::kFirstVariationID + k, 0.0f, 1),
                  0);
    ASSERT_EQ(controller.AutoPaint(nullptr, nullptr), 6); // makes the painter; nothing to paint on
    auto* painter = dynamic_cast<CSimpleAutoPainter*>(controller.m_pPainter.get());
    ASSERT_NE(painter, nullptr);

    // Tabs 2 and 3 share the variation page, so choosing between them changes the sliders' values
    // and not the page.
    const struct
    {
        long tab;
        int page;
    } cases[] = {{0, 0}, {2, 1}, {3, 1}, {5, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tab);
        ASSERT_EQ(controller.SelectTab(c.tab), 0);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(dialog->FindByID(pageIDs[p])->Visible(), p == c.page ? 1 : 0);
        CWidget* tab = strip->FindByID(CVurerUruda2000::kFirstTabID + uint32_t(c.tab));
        // The chosen tab becomes the strip's first child and its top is set to 11.
        EXPECT_EQ(strip->GetChildIndex(tab), 0);
        EXPECT_EQ(tab->ClientRect().top, 11);
        if (c.page != 1)
            continue;
        // The row of weights is the tab number less one, so tab 2 shows row 1 and tab 3 shows row
        // 2.
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_NEAR(controller.GetSliderVal(CVurerUruda2000::kFirstVariationID + k),
                        painter->m_rVariationWeight[c.tab - 1][k], 1e-6);
    }
    // The direction row's distance weight is 1; the size row's random 0.02.
    ASSERT_EQ(controller.SelectTab(3), 0);
    EXPECT_NEAR(controller.GetSliderVal(CVurerUruda2000::kFirstVariationID + 4), 1.0f, 1e-6);
    // A slider moved on a variation tab writes the painter's weight.
    ASSERT_EQ(controller.SetSliderVal(CVurerUruda2000::kFirstVariationID + 2, -0.5f), 0);
    // Tab 3 is still selected, so slider 2 writes to row 3 - 1 = 2, column 2.
    EXPECT_EQ(painter->m_rVariationWeight[2][2], -0.5f);
    // Going back to tab 2 refills the same sliders from row 1, whose last weight is 0.02.
    EXPECT_EQ(controller.SelectTab(2), 0);
    EXPECT_NEAR(controller.GetSliderVal(CVurerUruda2000::kFirstVariationID + 7), 0.02f, 1e-6);
}
} // namespace vurertest

namespace vurertest
{
TEST_F(CVurerTest, TheDialogFollowsADragInsideItsParentAndIsSetDownAfter)
{
    auto* shadow = new CWidgetEffectShadow;
    ASSERT_EQ(dialog->AddEffectU(shadow, 0, 0), 0);
    const gCPoint grip = At(dialog, 10, 10);
    // The dialog moves by the pointer's distance from the grip, not to the pointer: it starts at
    // (0, 0), and the last step, 60 right and 40 down, leaves it at (60, 40).
    Press(dialog, CVurerUruda2000::DragProc, grip, {gCPoint(grip.x + 50, grip.y + 30), gCPoint(grip.x + 60, grip.y + 40)});
    EXPECT_EQ(dialog->ClientRect().left, 60);
    EXPECT_EQ(dialog->ClientRect().top, 40);
    // The backdrop is 600 × 400 and the dialog 500 × 300.
    Press(dialog, CVurerUruda2000::DragProc, At(dialog, 10, 10), {gCPoint(5000, 5000), gCPoint(-5000, 5000)});
    // The dialog's left can run from 0 to 600 - 500 = 100 and its top from 0 to 400 - 300 = 100.
    // The release at (-5000, 5000) is therefore held to (0, 100), each axis on its own.
    EXPECT_EQ(dialog->ClientRect().left, 0);
    EXPECT_EQ(dialog->ClientRect().top, 100);
    EXPECT_EQ(shadow->Radius(), 5.0f);
    EXPECT_EQ(shadow->Offset(), gCPoint(3, 3));
    // The system cursor has to be showing once the drag is over, whatever was done with it on the
    // way.
    EXPECT_EQ(app.IsSystemCursorVisible(), 1);
}
} // namespace vurertest
