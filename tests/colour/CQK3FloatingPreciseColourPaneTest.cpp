/*
 * Drives the pane from both sides and checks that the two agree. In one direction a test scripts a
 * drag, a slider or a button and reads what the fixture's `colours` and `toolUI` recorded; in the
 * other it sends messages with a sender, a value's address and a flag, then reads the pane's
 * colour, sliders and trace mode. `colours` is the shared state, so a test that wants the pane to
 * start from certain values sets them before opening it.
 */
#include <gtest/gtest.h>

#include "CCoWidget.h"
#include "CQK3FloatingPreciseColourPane.h"
#include "CText.h"
#include "CTxWidget.h"
#include "PreciseColourTestSupport.h"

// The floating precise colour pane: every change is the backbone's colour
// at once, it follows the colour and the metallic value changed elsewhere
// without echoing its own, trace mode, and the notice's layout.
namespace floatingprecisetest
{
using namespace precisetest;
using Pane = CQK3FloatingPreciseColourPane;

class FloatingPreciseColourPaneTest : public CPreciseFixture
{
protected:
    // The base set-up runs first, and a fatal failure in it leaves at once, so the sender switch
    // is only set on a fixture that is ready. The echo tests need announcements that carry their
    // sender.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPreciseFixture::SetUp());
        colours.m_fPassSender = true;
    }
    // Shows the pane without a start colour or a receiver.
    Pane* Open()
    {
        Pane* pane = Make<Pane>();
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        return pane;
    }
    // Dereferences the pane's contents, so it must not be used once msgDeleteAllPanels has taken
    // them. An unknown id is not caught here either.
    static CWidget* Widget(Pane* pane, long id) { return pane->Contents()->FindByID(uint32_t(id)); }

    // Lent to `colours.m_pTracing` by address; the fixture keeps it alive for the whole test.
    CImage m_Tracing{4, 4};
};

TEST_F(FloatingPreciseColourPaneTest, ItShowsTheBackbonesColourAndMetalWithTheMetalSliderInTheRing)
{
    colours.m_State.m_colMain = HLS(0.3f, 0.6f, 0.4f);
    colours.m_State.m_rMetallic = 0.25f;
    Pane* pane = Open();
    EXPECT_SAME_COLOUR(pane->Colour(), colours.m_State.m_colMain);
    EXPECT_FLOAT_EQ(SliderValue(pane, Pane::kMetalSliderID), 0.25f);
    EXPECT_EQ(pane->GetControl(Pane::kStartSwatchID), nullptr) << "no start colour here";
    const long ring[] = {Pane::kHueSliderID, Pane::kLightnessSliderID, Pane::kSaturationSliderID,
                         Pane::kRedSliderID, Pane::kGreenSliderID,     Pane::kBlueSliderID,
                         Pane::kMetalSliderID};
    // Adding 6 modulo 7 steps back one place without going below zero: for k = 0 the previous
    // slider is index 6, the metal slider, and for k = 6 the next one is index 0, the hue slider.
    for (size_t k = 0; k < 7; ++k)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(ring[k]));
        ASSERT_NE(slider, nullptr) << ring[k];
        EXPECT_EQ(slider->m_pNextSlider, pane->GetControl(ring[(k + 1) % 7]));
        EXPECT_EQ(slider->m_pPreviousSlider, pane->GetControl(ring[(k + 6) % 7]));
    }
    // Shown again, nothing is made twice.
    const long controls = pane->ControlCount();
    EXPECT_EQ(pane->Hide(0, 0, 0), 0);
    EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(pane->ControlCount(), controls);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr) << "not modal";
}

TEST_F(FloatingPreciseColourPaneTest, ADragSetsTheBackbonesColourOnEveryMoveWithItsAlpha)
{
    colours.m_State.m_colMain = HLS(0.3f, 0.6f, 0.4f, 0.5f);
    Pane* pane = Open();
    ASSERT_EQ(pane->SetPickerType(3), 0);
    CImWidget* main = pane->MainPicker();
    // The last pixel is at size minus one, and the picks there must give exactly 0 or 1, not a
    // value close to it.
    const int32_t right = main->Width() - 1, bottom = main->Height() - 1;
    EXPECT_EQ(Press(pane, Pane::kMainPickerID,
                    {DesktopOf(main, {0, bottom}), DesktopOf(main, {right, bottom}), DesktopOf(main, {right, bottom}),
                     DesktopOf(main, {right, 0})}),
              2);
    // Three places, the repeated one not sent again.
    ASSERT_EQ(colours.m_aMainSets.size(), 3u);
    // With picker type 3 red runs across and green runs up: the bottom left gives red 0, the
    // bottom right red 1, and the top right adds green 1.
    EXPECT_FLOAT_EQ(colours.m_aMainSets[0].m_rRed, 0.0f);
    EXPECT_FLOAT_EQ(colours.m_aMainSets[1].m_rRed, 1.0f);
    EXPECT_FLOAT_EQ(colours.m_aMainSets[2].m_rGreen, 1.0f);
    for (const auto& set : colours.m_aMainSets)
        EXPECT_FLOAT_EQ(set.m_rAlpha, 0.5f);
    // A slider does the same.
    SlideTo(pane, Pane::kBlueSliderID, 1.0f);
    ASSERT_EQ(colours.m_aMainSets.size(), 4u);
    EXPECT_FLOAT_EQ(colours.m_State.m_colMain.m_rBlue, 1.0f);
    EXPECT_FLOAT_EQ(colours.m_State.m_colMain.m_rAlpha, 0.5f);
}

TEST_F(FloatingPreciseColourPaneTest, ItFollowsColoursSetElsewhereButNotItsOwn)
{
    Pane* pane = Open();
    // The pod, a swatch or a script sets the colour: the backbone announces
    // it with their sender.
    gCCmdTarget other;
    CColourHi::CColourPoint elsewhere = HLS(0.8f, 0.3f, 0.9f);
    // Goes through the backbone, not straight to the pane, so this also covers the announcement
    // reaching the pane. The sender is some other target, which is why the pane takes the colour.
    EXPECT_EQ(gCCmdTarget::SetBackboneDataStatic(msgCurrentColour, &other, At(&elsewhere)), 0);
    EXPECT_SAME_COLOUR(pane->Colour(), elsewhere);
    EXPECT_FLOAT_EQ(SliderValue(pane, Pane::kHueSliderID), 0.8f);
    CPixel shown = elsewhere.Pixel();
    // The swatch shows the colour opaque, so the expected pixel gets full alpha before the
    // comparison.
    shown.SetAlpha(0xFF);
    EXPECT_EQ(dynamic_cast<CCoWidget*>(pane->ColourSwatch())->GetClientColour().Value(), shown.Value());
    // An announcement carrying the pane as sender is its own change coming
    // back: taken already, not again.
    CColourHi state;
    // Differs from the colour shown, so a pane that took its own echo would fail the next check.
    state.m_colMain = HLS(0.1f, 0.1f, 0.1f);
    EXPECT_EQ(pane->ProcessData(msgColourChanged, pane, At(&state), 1), 0);
    EXPECT_SAME_COLOUR(pane->Colour(), elsewhere);
    // The diamond's pick is shown and set as the current colour.
    const CColourHi::CColourPoint picked = HLS(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(pane->ProcessData(CDiamondPicker::kPickToTarget, nullptr, At(&picked), 1), 0);
    EXPECT_SAME_COLOUR(pane->Colour(), picked);
    EXPECT_SAME_COLOUR(colours.m_State.m_colMain, picked);
}

TEST_F(FloatingPreciseColourPaneTest, TraceModeNeedsAutoTraceAndATracingImage)
{
    colours.m_fAutoTrace = 1;
    Pane* pane = Open();
    // The notice and the ordinary group replace each other: exactly one is visible in either mode.
    // The sliders checked are inactive while the notice shows.
    const auto expectMode = [&](long on)
    {
        EXPECT_EQ(pane->TraceMode(), on);
        EXPECT_EQ(Widget(pane, Pane::kTraceOffGroupID)->Visible(), on ? 0 : 1);
        EXPECT_EQ(Widget(pane, Pane::kTraceNoticeID)->Visible(), on);
        for (long id : {Pane::kHueSliderID, Pane::kBlueSliderID, Pane::kMetalSliderID})
            EXPECT_EQ(pane->GetControl(id)->Active() ? 1 : 0, on ? 0 : 1) << id;
    };
    {
        SCOPED_TRACE("auto trace without a tracing image");
        expectMode(0);
    }
    {
        SCOPED_TRACE("a tracing image loaded");
        // The image has to be in place before the message, which carries no value: the pane must
        // look the image up for itself.
        colours.m_pTracing = &m_Tracing;
        EXPECT_EQ(pane->ProcessData(msgCloneSourceChanged, nullptr, 0, 1), 0);
        expectMode(1);
    }
    {
        SCOPED_TRACE("auto trace switched off");
        int32_t off = 0;
        // `colours.m_fAutoTrace` is still 1 here, so the mode can only go off if the pane believes
        // the value in the message.
        EXPECT_EQ(pane->ProcessData(msgTracingAutoTrace, nullptr, At(&off), 1), 0);
        expectMode(0);
        int32_t on = 1;
        // Flag 0 marks a request, not a change that has happened, so the mode stays off until the
        // same value comes with flag 1.
        EXPECT_EQ(pane->ProcessData(msgTracingAutoTrace, nullptr, At(&on), 0), 0);
        expectMode(0);
        EXPECT_EQ(pane->ProcessData(msgTracingAutoTrace, nullptr, At(&on), 1), 0);
        expectMode(1);
    }
    {
        SCOPED_TRACE("the tracing image cleared");
        // Automatic tracing is still on from the step before; losing the image alone must end the
        // mode.
        colours.m_pTracing = nullptr;
        EXPECT_EQ(pane->ProcessData(msgClearTracingImage, nullptr, 0, 1), 0);
        expectMode(0);
    }
    // The notice's button switches automatic tracing.
    toolUI.m_aCommands.clear();
    // The click only sends a command to the UI manager.
    EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControl(Pane::kTraceToggleID), 0), 0);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(uint32_t(toolUI.m_aCommands[0].m_nId), Pane::kToggleAutoTrace);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nValue, 0);
}

TEST_F(FloatingPreciseColourPaneTest, TheNoticeIsLaidOutOnceAndShrinksWithinItsLimits)
{
    // When the text does not fit, the smallest size is the larger of 9 and the starting size less
    // 6. From 14 points that is max(9, 8) = 9, from 20 points max(9, 14) = 14.
    const struct
    {
        const char* name;
        float points;
        int32_t parentWidth;
        float expected;
    } cases[] = {
        {"fits: left as it is", 14.0f, 4000, 14.0f},
        {"never below 9 points", 14.0f, 21, 9.0f},
        {"at most 6 points smaller", 20.0f, 21, 14.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a new pane, because a notice that already has its text is not laid out
        // again.
        Pane* pane = Make<Pane>();
        auto* notice = dynamic_cast<CTxWidget*>(Widget(pane, Pane::kNoticeTextID));
        ASSERT_NE(notice, nullptr);
        ASSERT_EQ(notice->SetFontPointHeight(c.points, 1, 0), 0);
        // The font size and the parent's width must be set before Show, which does the fitting.
        ASSERT_EQ(Widget(pane, Pane::kTraceNoticeID)->SetSize(c.parentWidth, 180, 0), 0);
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        EXPECT_FLOAT_EQ(notice->FontPointHeight(), c.expected);
        ASSERT_NE(notice->Text(), nullptr);
        EXPECT_EQ(notice->Text()->m_csText, gCString(u"Tracing colours\nClick to stop"));
        EXPECT_EQ(pane->Hide(0, 0, 0), 0);
    }
    // A text that is there is not touched at a later showing.
    Pane* pane = Make<Pane>();
    auto* notice = dynamic_cast<CTxWidget*>(Widget(pane, Pane::kNoticeTextID));
    ASSERT_EQ(notice->SetText(gCString(u"Kept"), 1, 0), 0);
    // At this width a layout would shrink the font, so an unchanged size proves that none took
    // place.
    ASSERT_EQ(Widget(pane, Pane::kTraceNoticeID)->SetSize(21, 180, 0), 0);
    const float points = notice->FontPointHeight();
    EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(notice->Text()->m_csText, gCString(u"Kept"));
    EXPECT_FLOAT_EQ(notice->FontPointHeight(), points);
}

TEST_F(FloatingPreciseColourPaneTest, TheMetalSliderFollowsOtherPanesAndSetsTheMetallicValue)
{
    Pane* pane = Open();
    // Another pane sets it: the slider moves.
    gCCmdTarget other;
    float elsewhere = 0.3f;
    EXPECT_EQ(pane->ProcessData(msgSetCurrentMetallicity, &other, At(&elsewhere), 1), 0);
    EXPECT_FLOAT_EQ(SliderValue(pane, Pane::kMetalSliderID), 0.3f);
    // The slider's own change reaches the backbone, clamped; the
    // backbone's announcement of it, sent with the pane as sender, leaves
    // the slider alone.
    EXPECT_EQ(SlideTo(pane, Pane::kMetalSliderID, 1.4f), 0);
    ASSERT_EQ(colours.m_aMetallic.size(), 1u);
    EXPECT_FLOAT_EQ(colours.m_aMetallic[0], 1.0f);
    // Still the other pane's 0.3: neither the 1.4 asked for nor the clamped 1.0 was written to the
    // slider.
    EXPECT_FLOAT_EQ(SliderValue(pane, Pane::kMetalSliderID), 0.3f);
    // A request (flag 0) moves nothing.
    float asked = 0.9f;
    // The sender and the value would both be accepted with flag 1, so only the flag can hold the
    // slider still.
    EXPECT_EQ(pane->ProcessData(msgSetCurrentMetallicity, &other, At(&asked), 0), 0);
    EXPECT_FLOAT_EQ(SliderValue(pane, Pane::kMetalSliderID), 0.3f);
}
TEST_F(FloatingPreciseColourPaneTest, AfterItsContentsWentAtTheEndItFollowsNothing)
{
    // With both conditions for trace mode met, the later trace messages would reach for the notice
    // and its group if the pane did not check that they are gone.
    colours.m_fAutoTrace = 1;
    colours.m_pTracing = &m_Tracing;
    Pane* pane = Open();
    EXPECT_EQ(pane->Hide(0, 0, 0), 0);
    // The program's end takes every pane's contents; the hidden pane still
    // hears what the backbone announces meanwhile.
    EXPECT_EQ(pane->ProcessData(msgDeleteAllPanels, nullptr, 0, 1), 0);
    EXPECT_EQ(pane->Contents(), nullptr);
    EXPECT_EQ(pane->ControlCount(), 0);
    CColourHi state;
    state.m_colMain = HLS(0.1f, 0.2f, 0.3f);
    gCCmdTarget other;
    float metal = 0.5f;
    int32_t on = 1;
    // Each message must answer 0 as usual although there is no widget left to update.
    EXPECT_EQ(pane->ProcessData(msgColourChanged, &other, At(&state), 1), 0);
    EXPECT_EQ(pane->ProcessData(msgSetCurrentMetallicity, &other, At(&metal), 1), 0);
    EXPECT_EQ(pane->ProcessData(msgTracingAutoTrace, &other, At(&on), 1), 0);
    EXPECT_EQ(pane->ProcessData(msgCloneSourceChanged, nullptr, 0, 1), 0);
    EXPECT_EQ(pane->ProcessData(CDiamondPicker::kPickToTarget, nullptr, At(&state.m_colMain), 1), 0);
    EXPECT_EQ(pane->SetPickerType(3), 6) << "no picker left to paint";
}
} // namespace floatingprecisetest
