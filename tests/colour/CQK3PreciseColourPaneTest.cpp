/*
 * Each test opens a pane with Open, drives it through the entry points a user's action reaches
 * (slider values, presses, typed text, menu choices, CloseModalPane) and reads the outcome from
 * pane->Colour(), the widgets and the recording objects. Those recorders share the test's state:
 * m_Opener keeps what is sent to it, while colours, toolUI, screens, app and menus stand for the
 * rest of the program. What they record adds up within a test, so a count is either cleared just
 * before the step it judges or relies on the earlier steps having added nothing. The test sets
 * app's cursor script, keys and button before sending the press that reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CCoWidget.h"
#include "CQK3PreciseColourPane.h"
#include "PreciseColourTestSupport.h"

// The modal precise colour pane: its indicators and pictures for each type,
// the picker and bar drags, its sliders (ranges, clamping, typed text), the
// screen sampling, and what reaches its opener or the backbone when it
// closes.
namespace precisepanetest
{
using namespace precisetest;
using Pane = CQK3PreciseColourPane;

// An opener that keeps every colour handed back to it (the record lives
// only for the call).
class CColourOpener : public gCCmdTarget
{
public:
    // The colour arrives as an address packed into the 64-bit value, so it is dereferenced and
    // copied here, before the call returns. The answer is 0 for every id, known or not.
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        m_aIds.push_back(id);
        // A colour message with value 0 is still listed in m_aIds but adds nothing to m_aPicked,
        // so the two lists together tell a missing message from an empty one.
        if (id == msgColourPicked && value)
            m_aPicked.push_back(*reinterpret_cast<const CColourHi::CColourPoint*>(intptr_t(value)));
        return 0;
    }
    // Ids of all messages in order of arrival, not only the colour ones.
    std::vector<uint32_t> m_aIds;
    std::vector<CColourHi::CColourPoint> m_aPicked;
};

// The test framework builds a new fixture object for each test, so m_Opener starts empty every
// time; within one test it is shared by all the panes opened.
class PreciseColourPaneTest : public CPreciseFixture
{
protected:
    // The pane shown for the colour, answering the opener (null: the UI
    // manager, as a command without a target does).
    Pane* Open(const CColourHi::CColourPoint& colour, gCCmdTarget* opener)
    {
        // The failure check below is an EXPECT because an ASSERT returns without a value and would
        // not compile in a function that returns a pointer.
        Pane* pane = Make<Pane>();
        // Callers mostly pass a temporary colour, which dies at the end of the statement calling
        // Open. The pane therefore has to hold its own copy by the time Show returns, or the later
        // reads of Colour() would fail.
        EXPECT_EQ(pane->Show(0, 0, At(&colour), opener ? opener : &toolUI), 0);
        return pane;
    }
    CColourOpener m_Opener;
};

TEST_F(PreciseColourPaneTest, TheContentsHoldEveryControlWithTheSlidersInARing)
{
    Pane* pane = Open(HLS(0.2f, 0.4f, 0.6f), &m_Opener);
    for (long id : {Pane::kStartSwatchID, Pane::kMainPickerID, Pane::kVertPickerID, Pane::kTypeButtonID})
        EXPECT_NE(pane->GetControl(id), nullptr) << id;
    ASSERT_NE(pane->MainPicker(), nullptr);
    ASSERT_NE(pane->VertPicker(), nullptr);
    ASSERT_NE(pane->ColourSwatch(), nullptr);
    const long ring[] = {Pane::kHueSliderID, Pane::kLightnessSliderID, Pane::kSaturationSliderID,
                         Pane::kRedSliderID, Pane::kGreenSliderID,     Pane::kBlueSliderID};
    // The neighbours are taken modulo 6 so that the ends join: for k = 0 the next is lightness (1)
    // and the previous is blue (5). Adding 5 stands for subtracting 1, since k is unsigned and 0 -
    // 1 would wrap to a huge index.
    for (size_t k = 0; k < 6; ++k)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(ring[k]));
        ASSERT_NE(slider, nullptr) << ring[k];
        EXPECT_EQ(slider->m_pNextSlider, pane->GetControl(ring[(k + 1) % 6]));
        EXPECT_EQ(slider->m_pPreviousSlider, pane->GetControl(ring[(k + 5) % 6]));
    }
    // The pickers take the frame's shape: opaque inside, rounded corners.
    CImage* picture = pane->MainPicker()->Image();
    ASSERT_NE(picture, nullptr);
    CImNav nav(picture);
    EXPECT_EQ(nav.Row(picture->GetHeight() / 2)[picture->GetWidth() / 2].A(), 0xFFu);
    // Only less than half opaque is asked for, so a corner pixel partly covered by a smoothed edge
    // still passes.
    EXPECT_LT(nav.Row(0)[0].A(), 0x80u);
}

TEST_F(PreciseColourPaneTest, TheIndicatorsMarkTheColourForEachType)
{
    // The colour's own values: hue 0.5, lightness 0.25, saturation 0.6, and
    // the channels these give.
    const CColourHi::CColourPoint colour = HLS(0.5f, 0.25f, 0.6f);
    Pane* pane = Open(colour, &m_Opener);
    CImWidget* main = pane->MainPicker();
    CImWidget* bar = pane->VertPicker();
    // Each indicator is the first child of its picker, so both need at least one child before
    // Child(0) is used below.
    ASSERT_TRUE(main && bar && main->ChildCount() && bar->ChildCount());
    CWidget* cross = main->Child(0);
    CWidget* marker = bar->Child(0);
    const struct
    {
        long type;
        // Fractions from 0 to 1: x runs left to right, while y and bar run from the bottom up,
        // which is why the expected positions use 1 - y and 1 - bar.
        float x, y, bar;
    } cases[] = {
        {0, colour.m_rHue, colour.m_rLightness, colour.m_rSaturation},
        {1, colour.m_rHue, colour.m_rSaturation, colour.m_rLightness},
        {2, colour.m_rLightness, colour.m_rSaturation, colour.m_rHue},
        {3, colour.m_rRed, colour.m_rGreen, colour.m_rBlue},
        {4, colour.m_rRed, colour.m_rBlue, colour.m_rGreen},
        {5, colour.m_rBlue, colour.m_rGreen, colour.m_rRed},
    };
    // Rounds halves away from zero: 44.5 gives 45 and -5.5 gives -6. The negative branch matters
    // because an indicator centred near the left or top edge starts at a negative coordinate, and
    // the cast alone cuts towards zero.
    const auto round = [](double v) { return int32_t(v > 0 ? v + 0.5 : v - 0.5); };
    const double W = main->Width(), H = main->Height(), w = cross->Width(), h = cross->Height();
    // Read before any type is set, so the loop can show that no type moves the marker sideways.
    const int32_t markerX = marker->ClientRect().left;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(pane->SetPickerType(c.type), 0);
        // The value picks a pixel from 0 to W - 1 for the centre, and half the cross-hair's width
        // leads back to its left edge. With W = 101, w = 11 and x = 0.5 this is 50 - 5.5 = 44.5,
        // so 45.
        EXPECT_EQ(cross->ClientRect().left, round((W - 1) * c.x - w / 2));
        EXPECT_EQ(cross->ClientRect().top, round((H - 1) * (1.0 - c.y) - h / 2));
        // The bar counts its full height; the marker keeps its column.
        EXPECT_EQ(marker->ClientRect().top, round(bar->Height() * (1.0 - c.bar) - marker->Height() / 2.0));
        EXPECT_EQ(marker->ClientRect().left, markerX);
    }
    // Hue 0.5 and lightness 0.25 in type 0: the centre at a half and three
    // quarters of the picker less half the cross-hair.
    ASSERT_EQ(pane->SetPickerType(0), 0);
    EXPECT_EQ(cross->ClientRect().left, round((W - 1) * 0.5 - w / 2));
    EXPECT_EQ(cross->ClientRect().top, round((H - 1) * 0.75 - h / 2));
}

TEST_F(PreciseColourPaneTest, TheSecondTypesBottomRowIsGreyWhateverTheHue)
{
    // Hue runs across this type's picker and saturation up it, so the bottom row has saturation 0
    // in every column. The expected grey is about half lightness, not the 0.3 of the colour given,
    // so the picker is not painted at the pane's own lightness.
    for (float hue : {0.0f, 0.33f, 0.8f})
    {
        SCOPED_TRACE(hue);
        Pane* pane = Open(HLS(hue, 0.3f, 0.9f), &m_Opener);
        ASSERT_EQ(pane->SetPickerType(1), 0);
        CImWidget* main = pane->MainPicker();
        const int32_t bottom = main->Image()->GetHeight() - 1;
        for (int32_t column = 0; column < main->Image()->GetWidth(); ++column)
            ASSERT_EQ(RGBAt(main, column, bottom), 0x808080u) << column;
        // The row above it has colour again.
        EXPECT_NE(RGBAt(main, main->Image()->GetWidth() - 1, 0), 0x808080u);
    }
}

TEST_F(PreciseColourPaneTest, DraggingTheThirdTypesBarToTheTopGivesRed)
{
    // Lightness 0.5 with saturation 1 makes the result a pure colour, so the hue reached by the
    // bar alone decides the pixel checked below.
    Pane* pane = Open(HLS(0.6f, 0.5f, 1.0f), &m_Opener);
    ASSERT_EQ(pane->SetPickerType(2), 0);
    CImWidget* bar = pane->VertPicker();
    // Pressed low on the bar, dragged above its top edge.
    EXPECT_EQ(Press(pane, Pane::kVertPickerID, {DesktopOf(bar, {5, 100}), DesktopOf(bar, {5, -30})}), 2);
    // The point 30 above the bar is clamped to its top, hue 1. It is not folded back to 0,
    // although both hues are the same red.
    EXPECT_FLOAT_EQ(pane->Colour().m_rHue, 1.0f);
    EXPECT_EQ(pane->Colour().Pixel().Colour(), 0xFF0000u);
    EXPECT_EQ(CBackdrop::TopModal(), pane->Root()) << "the drag's capture ended";
    // A modal pane's drag leaves the backbone alone.
    EXPECT_TRUE(colours.m_aMainSets.empty());
}

TEST_F(PreciseColourPaneTest, DraggingInThePickerSetsTheTypesTwoValues)
{
    Pane* pane = Open(HLS(0.1f, 0.5f, 0.5f), &m_Opener);
    ASSERT_EQ(pane->SetPickerType(3), 0);
    CImWidget* main = pane->MainPicker();
    const int32_t right = main->Width() - 1, bottom = main->Height() - 1;
    // Right edge, bottom edge: red 1, green 0; blue stays.
    const float blue = pane->Colour().m_rBlue;
    // The point lies 20 beyond both edges and is clamped to the corner rather than ignored. Green
    // runs from the bottom up, so the bottom edge means 0.
    EXPECT_EQ(Press(pane, Pane::kMainPickerID, {DesktopOf(main, {right + 20, bottom + 20})}), 2);
    EXPECT_FLOAT_EQ(pane->Colour().m_rRed, 1.0f);
    EXPECT_FLOAT_EQ(pane->Colour().m_rGreen, 0.0f);
    EXPECT_FLOAT_EQ(pane->Colour().m_rBlue, blue);
    // The tint and tone type changes nothing by the picker.
    const CColourHi::CColourPoint before = pane->Colour();
    ASSERT_EQ(pane->SetPickerType(Pane::kDiamondType), 0);
    (void)Press(pane, Pane::kMainPickerID, {DesktopOf(main, {0, 0})});
    EXPECT_SAME_COLOUR(pane->Colour(), before);
}

TEST_F(PreciseColourPaneTest, SliderValuesAreClampedAndAppliedToTheirValue)
{
    const struct
    {
        long slider;
        float value;
        // A pointer to member lets one loop read back whichever field the slider of that row sets.
        float CColourHi::CColourPoint::*field;
        float expected;
    } cases[] = {
        {Pane::kHueSliderID, 0.25f, &CColourHi::CColourPoint::m_rHue, 0.25f},
        {Pane::kLightnessSliderID, -0.5f, &CColourHi::CColourPoint::m_rLightness, 0.0f},
        {Pane::kSaturationSliderID, 1.5f, &CColourHi::CColourPoint::m_rSaturation, 1.0f},
        {Pane::kRedSliderID, 2.0f, &CColourHi::CColourPoint::m_rRed, 1.0f},
        {Pane::kGreenSliderID, -1.0f, &CColourHi::CColourPoint::m_rGreen, 0.0f},
        {Pane::kBlueSliderID, 0.75f, &CColourHi::CColourPoint::m_rBlue, 0.75f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slider);
        // A new pane for each row, since setting a channel also shifts hue, lightness and
        // saturation and would change the start of the next row.
        Pane* pane = Open(HLS(0.5f, 0.5f, 0.5f), &m_Opener);
        EXPECT_EQ(SlideTo(pane, c.slider, c.value), 0);
        EXPECT_FLOAT_EQ(pane->Colour().*c.field, c.expected);
        // The sliders and the swatch follow.
        EXPECT_FLOAT_EQ(SliderValue(pane, c.slider), c.expected);
        // The swatch shows the colour opaque, so the alpha is forced to 0xFF before the two pixels
        // are compared.
        CPixel shown = pane->Colour().Pixel();
        shown.SetAlpha(0xFF);
        EXPECT_EQ(dynamic_cast<CCoWidget*>(pane->ColourSwatch())->GetClientColour().Value(), shown.Value());
    }
}

TEST_F(PreciseColourPaneTest, TheChannelSlidersShow0To255AndTheOthersPercent)
{
    Pane* pane = Open(RGB(1.0f, 0.5f, 0.0f), &m_Opener);
    auto* red = dynamic_cast<CQK4Slider*>(pane->GetControl(Pane::kRedSliderID));
    auto* hue = dynamic_cast<CQK4Slider*>(pane->GetControl(Pane::kHueSliderID));
    auto* green = dynamic_cast<CQK4Slider*>(pane->GetControl(Pane::kGreenSliderID));
    ASSERT_TRUE(red && hue && green);
    EXPECT_FLOAT_EQ(red->DisplayValue(), 255.0f);
    // DisplayValue gives the scaled value before rounding: 0.5 × 255 = 127.5.
    EXPECT_FLOAT_EQ(green->DisplayValue(), 127.5f) << "shown rounded, as 128";
    // Hue 1 and hue 0 are the same red, yet the slider has to keep them apart as 100 and 0, or it
    // would jump from one end to the other.
    SlideTo(pane, Pane::kHueSliderID, 1.0f);
    EXPECT_FLOAT_EQ(hue->DisplayValue(), 100.0f);
    SlideTo(pane, Pane::kHueSliderID, 0.0f);
    EXPECT_FLOAT_EQ(hue->DisplayValue(), 0.0f);
}

TEST_F(PreciseColourPaneTest, TypedTextThatIsNoNumberChangesNothing)
{
    Pane* pane = Open(RGB(0.2f, 0.4f, 0.6f), &m_Opener);
    auto* red = dynamic_cast<CQK4Slider*>(pane->GetControl(Pane::kRedSliderID));
    ASSERT_NE(red, nullptr);
    const CColourHi::CColourPoint before = pane->Colour();
    // Besides plain letters, these are beginnings of a number that lack digits: a lone sign, a
    // lone point and an exponent with nothing before it.
    for (const char16_t* text : {u"abc", u"-", u".", u"e5"})
    {
        SCOPED_TRACE(gCString(text).Ascii().c_str());
        gCString answer(text);
        // The answer is 0 for refused and accepted text alike, so only the comparison of colours
        // tells whether the text was used.
        EXPECT_EQ(red->ProcessData(msgPromptAccepted, nullptr, At(&answer), 1), 0);
        EXPECT_SAME_COLOUR(pane->Colour(), before);
    }
    // A number is read whatever the locale: 51 of 255 is a fifth.
    gCString answer(u"51");
    EXPECT_EQ(red->ProcessData(msgPromptAccepted, nullptr, At(&answer), 1), 0);
    EXPECT_FLOAT_EQ(pane->Colour().m_rRed, 0.2f);
    gCString percent(u"40");
    auto* hue = dynamic_cast<CQK4Slider*>(pane->GetControl(Pane::kHueSliderID));
    ASSERT_NE(hue, nullptr);
    // Typed text is in the slider's display units, here percent: 40 / 100 = 0.4, up from nothing
    // like it, as the start colour's hue is about 0.58.
    EXPECT_EQ(hue->ProcessData(msgPromptAccepted, nullptr, At(&percent), 1), 0);
    EXPECT_FLOAT_EQ(pane->Colour().m_rHue, 0.4f);
}

TEST_F(PreciseColourPaneTest, ASampleTakesLightnessAndKeepsWhatItCannotTell)
{
    // All three values differ from what the samples below would give, so a kept value can be told
    // from a taken one.
    const CColourHi::CColourPoint start = HLS(0.3f, 0.4f, 0.7f);
    const struct
    {
        const char* name;
        uint32_t pixel;
        bool changes;
        // The values expected after the sample. White and black say nothing of hue or saturation,
        // so 0.3 and 0.7 stay; a grey does say that saturation is 0, but not which hue. The rows
        // that change nothing leave these at 0 and are not compared with them.
        float hue, lightness, saturation;
    } cases[] = {
        {"white keeps hue and saturation", 0xFFFFFFFF, true, 0.3f, 1.0f, 0.7f},
        {"black keeps hue and saturation", 0xFF000000, true, 0.3f, 0.0f, 0.7f},
        {"grey keeps hue, takes saturation 0", 0xFF808080, true, 0.3f, 128.0f / 255.0f, 0.0f},
        {"a colour is taken whole", 0xFFFF0000, true, 0.0f, 0.5f, 1.0f},
        {"transparent is ignored", 0x00FF0000, false, 0, 0, 0},
        {"nothing read is ignored", 0, false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pane* pane = Open(start, &m_Opener);
        // The return value tells whether the sample changed the colour, which is false for a pixel
        // with alpha 0.
        EXPECT_EQ(pane->ApplySample(c.pixel), c.changes);
        if (!c.changes)
        {
            EXPECT_SAME_COLOUR(pane->Colour(), start);
            continue;
        }
        EXPECT_FLOAT_EQ(pane->Colour().m_rHue, c.hue);
        EXPECT_NEAR(pane->Colour().m_rLightness, c.lightness, 1e-6f);
        EXPECT_FLOAT_EQ(pane->Colour().m_rSaturation, c.saturation);
    }
    // The colour's own pixel changes nothing.
    Pane* pane = Open(start, &m_Opener);
    // A pixel holds only 8 bits a channel, so taking the pane's own pixel back would round its
    // finer float values. Sampling it has to count as no change.
    EXPECT_FALSE(pane->ApplySample(start.Pixel().Value()));
    EXPECT_SAME_COLOUR(pane->Colour(), start);
}

TEST_F(PreciseColourPaneTest, APressOutsideSamplesTheScreenOnScreensOnlyUntilRelease)
{
    Pane* pane = Open(HLS(0.3f, 0.4f, 0.7f), &m_Opener);
    // Pixels are planted at both points, so a read off the screens would show in the read count,
    // not just pass as an empty result.
    screens.m_Pixels[{100, 100}] = 0xFF00FF00u;
    screens.m_Pixels[{-20, 50}] = 0xFFFF0000u; // left of every screen
    app.m_ptCursor = gCPoint(900, 600);
    app.m_fLButtonDown = 1;
    app.m_aScript = {gCPoint(-20, 50), gCPoint(100, 100), gCPoint(100, 100)};
    // The message goes to the pane's root with the backdrop as its data, the way a press that no
    // pane claimed arrives. The call returns only when the sampling loop has ended.
    EXPECT_EQ(pane->Root()->PassMessage(msgUnclaimedButtonDownL, backdrop, 0), 0);
    EXPECT_EQ(pane->Colour().Pixel().Colour(), 0x00FF00u);
    EXPECT_EQ(screens.m_nPixelReads, 1) << "off every screen nothing is read; the same point once";
    // The button is up again after the loop, so each further round below has to set it down anew.
    EXPECT_EQ(app.m_fLButtonDown, 0);
    // The swatch shows the sample; nothing reaches the backbone yet.
    EXPECT_EQ(dynamic_cast<CCoWidget*>(pane->ColourSwatch())->GetClientColour().Value(), 0xFF00FF00u);
    EXPECT_TRUE(colours.m_aMainSets.empty());
    // Escape ends the loop before anything is read.
    screens.m_nPixelReads = 0;
    app.m_fLButtonDown = 1;
    app.m_aKeysDown = {Pane::kEscapeKey};
    app.m_aScript = {gCPoint(100, 100), gCPoint(100, 100)};
    EXPECT_EQ(pane->Root()->PassMessage(msgUnclaimedButtonDownL, backdrop, 0), 0);
    EXPECT_EQ(screens.m_nPixelReads, 0);
    // Another message of the root samples nothing.
    app.m_aKeysDown.clear();
    app.m_fLButtonDown = 1;
    app.m_aScript = {gCPoint(100, 100)};
    EXPECT_EQ(Pane::RootMessage(pane, pane->Root(), msgUnclaimedButtonDownR, nullptr, 0), 0);
    EXPECT_EQ(screens.m_nPixelReads, 0);
}

TEST_F(PreciseColourPaneTest, OnlyOKCommitsToTheOpenerOrAsTheOpaqueBackboneColour)
{
    // The alpha of 0.5 tells the two ways out apart: an opener gets it unchanged, the backbone
    // gets 1.
    const CColourHi::CColourPoint given = HLS(0.7f, 0.3f, 0.8f, 0.5f);
    colours.m_State.m_colMain = RGB(0.1f, 0.1f, 0.1f);
    const CColourHi::CColourPoint backboneBefore = colours.m_State.m_colMain;
    {
        // Cancel: neither the opener nor the backbone hears anything.
        Pane* pane = Open(given, &m_Opener);
        SlideTo(pane, Pane::kRedSliderID, 0.9f);
        // Opening the pane and moving the slider may already have sent messages, so only those
        // sent by the closing are kept.
        m_Opener.m_aIds.clear();
        EXPECT_EQ(pane->CloseModalPane(Pane::kCancelID), 0);
        // It only hears that the pane went.
        EXPECT_TRUE(m_Opener.m_aPicked.empty());
        // This also catches a colour message without a colour, which would leave m_aPicked empty.
        EXPECT_EQ(std::count(m_Opener.m_aIds.begin(), m_Opener.m_aIds.end(), msgColourPicked), 0);
        EXPECT_TRUE(colours.m_aMainSets.empty());
        EXPECT_SAME_COLOUR(colours.m_State.m_colMain, backboneBefore);
    }
    {
        // OK with an opener: the colour goes to it, alpha as it was.
        Pane* pane = Open(given, &m_Opener);
        SlideTo(pane, Pane::kRedSliderID, 0.9f);
        EXPECT_EQ(pane->CloseModalPane(Pane::kOKID), 0);
        // The list still spans the cancelled pane above, so exactly one entry means that OK sent
        // one colour and Cancel none.
        ASSERT_EQ(m_Opener.m_aPicked.size(), 1u);
        EXPECT_FLOAT_EQ(m_Opener.m_aPicked[0].m_rRed, 0.9f);
        EXPECT_FLOAT_EQ(m_Opener.m_aPicked[0].m_rAlpha, 0.5f);
        EXPECT_TRUE(colours.m_aMainSets.empty());
    }
    {
        // OK with the UI manager as the opener: the backbone's colour, opaque.
        Pane* pane = Open(given, nullptr);
        SlideTo(pane, Pane::kRedSliderID, 0.9f);
        EXPECT_EQ(pane->CloseModalPane(Pane::kOKID), 0);
        ASSERT_EQ(colours.m_aMainSets.size(), 1u);
        EXPECT_FLOAT_EQ(colours.m_State.m_colMain.m_rRed, 0.9f);
        EXPECT_FLOAT_EQ(colours.m_State.m_colMain.m_rAlpha, 1.0f);
    }
}

TEST_F(PreciseColourPaneTest, AColourFromTheDiamondChangesOnlyTheModalPanesCopy)
{
    Pane* pane = Open(HLS(0.1f, 0.5f, 0.5f), &m_Opener);
    const CColourHi::CColourPoint picked = HLS(0.6f, 0.2f, 0.9f);
    // The message is sent straight to the pane, with the colour's address as its value, so the
    // diamond need not be showing.
    EXPECT_EQ(pane->ProcessData(CDiamondPicker::kPickToTarget, nullptr, At(&picked), 1), 0);
    EXPECT_SAME_COLOUR(pane->Colour(), picked);
    EXPECT_TRUE(colours.m_aMainSets.empty());
    EXPECT_FLOAT_EQ(SliderValue(pane, Pane::kHueSliderID), 0.6f);
}

TEST_F(PreciseColourPaneTest, TheStartSwatchRestoresTheColourThePaneOpenedWith)
{
    const CColourHi::CColourPoint given = HLS(0.4f, 0.6f, 0.2f);
    Pane* pane = Open(given, &m_Opener);
    // The control's root is the widget that carries the fill colour; the cast gives null if it is
    // of another type.
    auto* start = dynamic_cast<CCoWidget*>(pane->GetControl(Pane::kStartSwatchID)->Root());
    ASSERT_NE(start, nullptr);
    CPixel shown = given.Pixel();
    shown.SetAlpha(0xFF);
    EXPECT_EQ(start->GetClientColour().Value(), shown.Value());
    // Moving blue to 1 also shifts hue, lightness and saturation, so the restore has to bring back
    // the whole colour, not one channel.
    SlideTo(pane, Pane::kBlueSliderID, 1.0f);
    EXPECT_EQ(pane->HandleLocalButtonDown(pane->GetControl(Pane::kStartSwatchID), 0), 0);
    EXPECT_SAME_COLOUR(pane->Colour(), given);
}

TEST_F(PreciseColourPaneTest, TheTypeMenuTicksTheTypeAndItsChoiceIsKeptForTheNextPane)
{
    // Set before the pane opens, since the pane takes its first type from here.
    toolUI.m_nPrecisePickerStyle = 4;
    Pane* pane = Open(HLS(0.4f, 0.6f, 0.2f), &m_Opener);
    EXPECT_EQ(pane->PickerType(), 4) << "the type chosen last in any precise pane";
    EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControl(Pane::kTypeButtonID), 0), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, Pane::kTypeMenu);
    // Type 4 is ticked by the entry ending in C7; the next id, ending in C8, is the choice that
    // gives type 5 below.
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_aTicked, std::vector<uint32_t>{0xB2DFA0C7});
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, pane);
    // The choice comes back from the menu's list: the BGR picker.
    EXPECT_EQ(pane->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(Pane::kTypeMenu)),
                                int64_t(0xB2DFA0C8), 1),
              2);
    EXPECT_EQ(pane->PickerType(), 5);
    // The choice is written back to the UI manager at once, without waiting for the pane to close.
    EXPECT_EQ(toolUI.m_nPrecisePickerStyle, 5);
    // A choice from another menu is not the pane's.
    (void)pane->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(100009)),
                            int64_t(0xB2DFA0C3), 1);
    // The id sent is close to the pane's own entries, but the list it names is another, so the
    // list decides before the id is looked at.
    EXPECT_EQ(pane->PickerType(), 5);
    // The diamond replaces both pickers.
    ASSERT_EQ(pane->SetPickerType(Pane::kDiamondType), 0);
    // Both pickers are hidden, not removed: their pointers stay valid and can still be asked.
    EXPECT_FALSE(pane->MainPicker()->Visible());
    EXPECT_FALSE(pane->VertPicker()->Visible());
    ASSERT_NE(pane->DiamondPicker().Root(), nullptr);
    EXPECT_TRUE(pane->DiamondPicker().Root()->Visible());
    EXPECT_EQ(pane->SetPickerType(7), 6) << "no such type";
    // The refused type leaves the stored choice at the diamond, so a bad number never reaches the
    // next pane.
    EXPECT_EQ(toolUI.m_nPrecisePickerStyle, Pane::kDiamondType);
}
} // namespace precisepanetest
