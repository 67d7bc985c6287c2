/*
 * Exercises the shadow editing pane by calling its own handlers and reading back its sliders, its
 * preview shadow and its record. A pane is set up on the fixture's target and parent, then shown
 * with a setup record that points at the shadow to edit and with an opener that records what it is
 * sent. Mouse input is scripted beforehand: cursor, button state and the points to visit are
 * stored in the fake application, and the pane's button handler then runs the whole press before
 * it returns. Edits reach the pane as messages whose value is the address of a float or a colour
 * point. Panes are collected as they are made and given up at the end of each test.
 */
#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CColourHi.h"
#include "CQK3ShadowEditPane.h"
#include "CQK3ShadowEditSetup.h"
#include "CQK4Slider.h"
#include "CWidgetEffectShadow.h"
#include "ToolSettingsTestSupport.h"

// The shadow editor: what it shows of the record it is opened with, its
// sliders' changes, the offset drag and its limits, the swatch's click and
// hold, and what reaches the opener on OK, Cancel and Escape.
namespace shadoweditpanetest
{
using namespace toolsettingstest;

class ShadowEditPaneTest : public CToolSettingsFixture
{
protected:
    // The editor goes to the UI manager once hidden, as the program's does:
    // the test hands over what it made and was not hidden at its end.
    void TearDown() override
    {
        // Panes that a test has already hidden are in this list too, so the answer to the removal
        // is not checked.
        for (CQK3PaneFace* pane : m_aMade)
            (void)toolUI.RemovePanel(pane);
        // The panes were set up on the fixture's target and parent, so they are deleted before the
        // base takes its part down.
        toolUI.DeleteRemovedPanels();
        CToolSettingsFixture::TearDown();
    }
    // Makes a pane that is set up but not yet shown, so that a test can also try showing it
    // without a record. A failed setup is reported but the pane is still returned.
    CQK3ShadowEditPane* Make()
    {
        auto* pane = new CQK3ShadowEditPane;
        // Noted before the setup, so that the pane is handed over at the end even when the setup
        // fails.
        m_aMade.push_back(pane);
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        return pane;
    }
    // The editor opened with the record, answering the opener.
    CQK3ShadowEditPane* OpenWith(const CShadowSettings& shadow)
    {
        CQK3ShadowEditPane* pane = Make();
        CQK3ShadowEditSetup setup;
        // The setup holds a pointer to the caller's record and is itself gone when this function
        // returns, so the pane must have taken what it needs by the end of Show.
        setup.m_pShadow = &shadow;
        EXPECT_EQ(pane->Show(0, 0, Address(&setup), &m_Opener), 0);
        return pane;
    }
    // A missing slider is reported with its ID and gives -1, a position that no test expects, so
    // the comparison that follows fails as well instead of reading through null.
    float SliderValue(CQK3ShadowEditPane* pane, long id)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(id));
        EXPECT_NE(slider, nullptr) << id;
        return slider ? slider->Value() : -1.0f;
    }
    // A press on the control with the pointer moving through the desktop
    // points and the button let go after the last.
    long Press(CQK3ShadowEditPane* pane, long id, gCPoint from, std::initializer_list<gCPoint> path)
    {
        // The script has to be complete before the handler is called: the handler follows the
        // press to its release and returns only then, leaving no chance to move the pointer from
        // outside.
        app.m_ptCursor = from;
        app.m_fLButtonDown = 1;
        app.m_aScript.assign(path.begin(), path.end());
        return pane->HandleLocalButtonDown(pane->GetControl(id), 0);
    }
    // Turns a point within a widget into the desktop coordinates the cursor uses. The conversion
    // changes the by-value copy in place; when the widget is missing the point comes back
    // unconverted with the failure reported.
    gCPoint DesktopOf(CQK3ShadowEditPane* pane, long id, gCPoint local)
    {
        CWidget* widget = pane->Contents()->FindByID(uint32_t(id));
        EXPECT_NE(widget, nullptr);
        if (widget)
            widget->LocalToDesktop(local);
        return local;
    }

    // Shared by every pane a test opens, so a test that opens several clears its requests between
    // them.
    CRecordingModule m_Opener;
    // Plain pointers that own nothing; deletion goes through the UI manager.
    std::vector<CQK3PaneFace*> m_aMade;
};

// Positions run from 0 to 1 over each range. A radius of 4 out of 50 stands at 0.08, an offset of
// 2 between -50 and 50 at (2 + 50) / 100 = 0.52, and the opacity is its own position.
TEST_F(ShadowEditPaneTest, TheDefaultsShowAsTheirSliderPositions)
{
    CQK3ShadowEditPane* pane = OpenWith(CShadowSettings());
    ASSERT_NE(pane, nullptr);
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK3ShadowEditPane::kOpacitySliderID), 0.625f);
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK3ShadowEditPane::kRadiusSliderID), 0.08f);
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK3ShadowEditPane::kOffsetXSliderID), 0.52f);
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK3ShadowEditPane::kOffsetYSliderID), 0.52f);
    ASSERT_NE(pane->m_pPreviewShadow, nullptr);
    EXPECT_FLOAT_EQ(pane->m_pPreviewShadow->Radius(), 4.0f);
    // The product is 159.375, which goes down to 159.
    EXPECT_EQ(pane->m_pPreviewShadow->Opacity(), 159) << "0.625 x 255 rounded half away";
    EXPECT_EQ(pane->m_pPreviewShadow->Offset(), gCPoint(2, 2));
    auto* swatch = dynamic_cast<CCoWidget*>(pane->Contents()->FindByID(CQK3ShadowEditPane::kSwatchID));
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->GetClientColour().Value(), 0xFF000000u);
    // The opener's record is copied, not kept.
    EXPECT_EQ(pane->m_nTargetID, 0);
    // Tab takes typed entry from the radius to the opacity, the offsets and
    // round.
    const long ring[] = {CQK3ShadowEditPane::kRadiusSliderID, CQK3ShadowEditPane::kOpacitySliderID,
                         CQK3ShadowEditPane::kOffsetXSliderID, CQK3ShadowEditPane::kOffsetYSliderID};
    // Adding 3 modulo 4 steps back by one without a negative index: for k = 0 the next slider is
    // entry 1, the opacity, and the previous one is entry 3, the vertical offset.
    for (size_t k = 0; k < 4; ++k)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(ring[k]));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->m_pNextSlider, pane->GetControl(ring[(k + 1) % 4]));
        EXPECT_EQ(slider->m_pPreviousSlider, pane->GetControl(ring[(k + 3) % 4]));
    }
}

// PrepareForShow is called directly to see its answer for the two ways a record can be lacking: no
// setup at all, and a setup whose shadow pointer was never filled in. Both must give 6 and leave
// the pane without a record.
TEST_F(ShadowEditPaneTest, OpeningWithoutARecordFails)
{
    CQK3ShadowEditPane* pane = Make();
    EXPECT_EQ(pane->PrepareForShow(0, 0, 0), 6);
    CQK3ShadowEditSetup empty;
    EXPECT_EQ(pane->PrepareForShow(0, 0, Address(&empty)), 6);
    EXPECT_EQ(pane->Shadow(), nullptr);
}

TEST_F(ShadowEditPaneTest, SlidersWriteTheirValuesIntoTheRecord)
{
    CQK3ShadowEditPane* pane = OpenWith(CShadowSettings());
    ASSERT_NE(pane, nullptr);
    struct SCase
    {
        long m_nSlider;
        float m_rValue;
        // Exactly one of the two member pointers is set in each row; the comparison takes the
        // whole-number member whenever this one is null.
        float CShadowSettings::*m_pReal;
        int32_t CShadowSettings::*m_pWhole;
        float m_rExpected;
    };
    // Radius is position × 50 and offset is position × 100 - 50, so 0.005 gives -49.5 and then
    // -50, 0.755 gives 25.5 and then 26, and 0.245 gives -25.5 and then -26.
    const SCase cases[] = {
        {CQK3ShadowEditPane::kRadiusSliderID, 0.5f, &CShadowSettings::m_rRadius, nullptr, 25.0f},
        {CQK3ShadowEditPane::kOpacitySliderID, 0.3f, &CShadowSettings::m_rOpacity, nullptr, 0.3f},
        // Half a pixel rounds away from zero.
        {CQK3ShadowEditPane::kOffsetXSliderID, 0.005f, nullptr, &CShadowSettings::m_nOffsetX, -50.0f},
        {CQK3ShadowEditPane::kOffsetXSliderID, 0.755f, nullptr, &CShadowSettings::m_nOffsetX, 26.0f},
        {CQK3ShadowEditPane::kOffsetYSliderID, 0.245f, nullptr, &CShadowSettings::m_nOffsetY, -26.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nSlider);
        // The message carries the address of the float, so the value needs a variable that lasts
        // through the call.
        float value = c.m_rValue;
        EXPECT_EQ(pane->ProcessData(msgControlValueChanged, pane->GetControl(c.m_nSlider), Address(&value), 1), 0);
        const CShadowSettings& shadow = *pane->Shadow();
        EXPECT_FLOAT_EQ(c.m_pReal ? shadow.*c.m_pReal : float(shadow.*c.m_pWhole), c.m_rExpected);
    }
    // The rows run on one pane in order, so the preview ends with the last horizontal and the last
    // vertical offset of the table. Reordering the rows changes this result.
    EXPECT_EQ(pane->m_pPreviewShadow->Offset(), gCPoint(26, -26));
}

// Three drags on one pane, each starting from the offset the one before left. From the default (2,
// 2) the first moves by (5, -3) to (7, -1).
TEST_F(ShadowEditPaneTest, DraggingTheOffsetStopsAtFiftyEachWay)
{
    CQK3ShadowEditPane* pane = OpenWith(CShadowSettings());
    ASSERT_NE(pane, nullptr);
    const gCPoint press = DesktopOf(pane, CQK3ShadowEditPane::kDragAreaID, gCPoint(20, 20));
    // Remembered so that the end of the drag can be checked to have restored the same top modal
    // widget.
    CWidget* modal = CBackdrop::TopModal();
    auto moved = [&](int32_t dx, int32_t dy) { return gCPoint(press.x + dx, press.y + dy); };
    const gCPoint near = moved(5, -3);
    const gCPoint far = moved(900, -700);
    EXPECT_EQ(Press(pane, CQK3ShadowEditPane::kDragAreaID, press, {near}), 2);
    EXPECT_EQ(pane->Shadow()->m_nOffsetX, 7);
    EXPECT_EQ(pane->Shadow()->m_nOffsetY, -1);
    // From (7, -1) the far point would give (907, -701); each axis is limited by itself to 50 and
    // -50.
    EXPECT_EQ(Press(pane, CQK3ShadowEditPane::kDragAreaID, press, {near, far}), 2);
    EXPECT_EQ(pane->Shadow()->m_nOffsetX, 50);
    EXPECT_EQ(pane->Shadow()->m_nOffsetY, -50);
    // The sliders must follow the drag: 50 is the right end of the range and -50 the left.
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK3ShadowEditPane::kOffsetXSliderID), 1.0f);
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK3ShadowEditPane::kOffsetYSliderID), 0.0f);
    EXPECT_EQ(pane->m_pPreviewShadow->Offset(), gCPoint(50, -50));
    EXPECT_EQ(CBackdrop::TopModal(), modal) << "the drag lets go of the area";
    // The way back starts at the limits: 50 - 900 and -50 + 900 are cut to -50 and 50.
    EXPECT_EQ(Press(pane, CQK3ShadowEditPane::kDragAreaID, press, {moved(-900, 900)}), 2);
    EXPECT_EQ(pane->Shadow()->m_nOffsetX, -50);
    EXPECT_EQ(pane->Shadow()->m_nOffsetY, 50);
}

TEST_F(ShadowEditPaneTest, AShortPressOnTheSwatchIsAClickAndAHeldOneOpensTheFloatingColour)
{
    struct SCase
    {
        // Milliseconds the clock advances on each beat of the held press.
        uint64_t m_nStep;
        size_t m_nTurns;
        // 0 leaves the press to become a click, 2 says that the press has been dealt with.
        long m_nAnswer;
        long m_nCommand; // run by the press itself
    };
    // The hold is measured while the button is still down: 2 × 250 ms is
    // 500 ms, 3 × 167 ms is 501 ms.
    const SCase cases[] = {
        {250, 2, 0, 0},
        {167, 3, 2, CQK3ShadowEditPane::kCmdFloatingColour},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nStep * c.m_nTurns);
        CShadowSettings shadow;
        // A half transparent colour, so that the full alpha expected in what is sent cannot simply
        // have been passed through.
        shadow.m_pxColour = CPixel(0x80336699u);
        CQK3ShadowEditPane* pane = OpenWith(shadow);
        ASSERT_NE(pane, nullptr);
        toolUI.m_aCommands.clear();
        CColourHi::CColourPoint sent;
        // The command's value is the address of a colour point, copied here while the command runs
        // because nothing promises that the point outlives it.
        toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
        { sent = *reinterpret_cast<const CColourHi::CColourPoint*>(intptr_t(command.m_nValue)); };
        app.m_fnBeat = [&] { Advance(c.m_nStep); };
        CWidget* modal = CBackdrop::TopModal();
        const gCPoint at = DesktopOf(pane, CQK3ShadowEditPane::kSwatchID, gCPoint(5, 5));
        // Every point is the same, so the two rows differ in elapsed time and not in movement.
        std::vector<gCPoint> path(c.m_nTurns, at);
        app.m_ptCursor = at;
        app.m_fLButtonDown = 1;
        app.m_aScript.assign(path.begin(), path.end());
        EXPECT_EQ(pane->HandleLocalButtonDown(pane->GetControl(CQK3ShadowEditPane::kSwatchID), 0), c.m_nAnswer);
        // The beat refers to this round's variables and must be gone before they are.
        app.m_fnBeat = nullptr;
        EXPECT_EQ(CBackdrop::TopModal(), modal) << "the hold lets go of the swatch";
        if (c.m_nCommand)
        {
            ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
            EXPECT_EQ(toolUI.m_aCommands[0].m_nId, c.m_nCommand);
            // The command names the pane as its target, which lets the picker's answer find its
            // way back to it.
            EXPECT_EQ(toolUI.m_aCommands[0].m_pTarget, static_cast<gCCmdTarget*>(pane));
            EXPECT_EQ(sent.Pixel().Value(), 0xFF336699u) << "with full alpha";
        }
        else
        {
            EXPECT_TRUE(toolUI.m_aCommands.empty());
            // The click that follows opens the precise picker.
            EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControl(CQK3ShadowEditPane::kSwatchID), 0), 0);
            ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
            EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK3ShadowEditPane::kCmdPreciseColour);
        }
        toolUI.m_fnOnCommand = nullptr;
    }
}

TEST_F(ShadowEditPaneTest, AChosenColourBecomesTheShadowsOpaqueColour)
{
    CQK3ShadowEditPane* pane = OpenWith(CShadowSettings());
    ASSERT_NE(pane, nullptr);
    CColourHi::CColourPoint point;
    point.SetPixel(CPixel(0x40FF8000u));
    // This message is accepted without a sender, and the alpha of 0x40 is replaced by 0xFF on the
    // way into the record.
    EXPECT_EQ(pane->ProcessData(msgColourPicked, nullptr, Address(&point), 1), 0);
    EXPECT_EQ(pane->Shadow()->m_pxColour.Value(), 0xFFFF8000u);
    // The floating picker's answer counts only when it names this pane.
    point.SetPixel(CPixel(0xFF0000FFu));
    // An answer meant for someone else is still answered with 0; that it was ignored shows in the
    // unchanged colour.
    EXPECT_EQ(pane->ProcessData(msgColourPickedForSender, &m_Opener, Address(&point), 1), 0);
    EXPECT_EQ(pane->Shadow()->m_pxColour.Value(), 0xFFFF8000u);
    EXPECT_EQ(pane->ProcessData(msgColourPickedForSender, pane, Address(&point), 1), 0);
    EXPECT_EQ(pane->Shadow()->m_pxColour.Value(), 0xFF0000FFu);
    EXPECT_EQ(pane->m_pPreviewShadow->Colour().Colour(), 0x0000FFu);
}

// The pane is closed in four ways after the same edit. Return must act as OK does and Escape as
// Cancel does.
TEST_F(ShadowEditPaneTest, OnlyOKSendsTheEditedRecordToTheOpener)
{
    struct SCase
    {
        const char* m_pHow;
        long m_nSent;
    };
    for (const SCase& c : {SCase{"ok", 1}, SCase{"cancel", 0}, SCase{"escape", 0}, SCase{"return", 1}})
    {
        SCOPED_TRACE(c.m_pHow);
        m_Opener.m_aRequests.clear();
        CQK3ShadowEditPane* pane = OpenWith(CShadowSettings());
        ASSERT_NE(pane, nullptr);
        // Moves the radius from its default of 4 to 25, so that an unedited record could not pass
        // for the edited one.
        float value = 0.5f;
        (void)pane->ProcessData(msgControlValueChanged, pane->GetControl(CQK3ShadowEditPane::kRadiusSliderID),
                                Address(&value), 1);
        float radius = -1.0f;
        m_Opener.m_aAnswers.clear();
        const std::string how = c.m_pHow;
        CWidget* handled = nullptr;
        if (how == "ok")
            (void)pane->HandleButtonClick(pane->GetControl(CQK3ControlPane::kOKID), 0);
        else if (how == "cancel")
            (void)pane->HandleButtonClick(pane->GetControl(CQK3ControlPane::kCancelID), 0);
        else
            (void)CQK3ControlPane::RootKey(pane, pane->Root(), handled,
                                           how == "escape" ? CQK3ControlPane::kKeyEscape
                                                           : CQK3ControlPane::kKeyReturn);
        const auto answers = m_Opener.RequestsOf(msgShadowEdited);
        ASSERT_EQ(long(answers.size()), c.m_nSent);
        if (c.m_nSent)
        {
            // The message names the pane as sender and carries the record's address as its value.
            EXPECT_EQ(answers[0].m_pData, static_cast<const void*>(pane));
            // The record is still the pane's while the opener reads it.
            radius = reinterpret_cast<const CShadowSettings*>(intptr_t(answers[0].m_nValue))->m_rRadius;
            EXPECT_FLOAT_EQ(radius, 25.0f);
        }
        // Hiding is expected for each of the four ways, whether or not anything was sent.
        EXPECT_FALSE(pane->Visible());
    }
}
} // namespace shadoweditpanetest
