/*
 * Shows a panel in each test and drives it with pointer paths, gestures, messages or menu choices,
 * then reads the outcome from the panel's own fields and from the fixture's recorders, such as
 * spine, script, menus and answers. Untilt gives the frame a fixed size and an upright position,
 * so the expected numbers can be worked out by hand. Points are written in frame coordinates and
 * turned into desktop points by Desktop, so they have to be taken after the size and the rotation
 * are set. The recorders go on counting within a test, so a later check either clears them first
 * or expects the running total.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CCloneBrush.h"
#include "CGestureData.h"
#include "CQK2Control.h"
#include "CTabletServices.h"
#include "DragNoticeChecks.h"
#include "ReferenceTestSupport.h"

// A reference panel driven by the pointer through its window, by gestures,
// by its tray's buttons and by its menu: resizing, zooming, panning,
// picking colours and the clone source, the right press and the cursor.
namespace reftest
{
using Ref = CQK2Reference;

class ReferenceInteractionTest : public CReferenceFixture
{
protected:
    // The centre of the pane's root on the desktop, as the resize takes it.
    static gCPoint RootCentre(Ref& panel)
    {
        // The root's rectangle is given in its parent's coordinates, so it is the parent that
        // converts it to the desktop. A root without a parent keeps its rectangle as it stands.
        gCRect root = panel.Root()->ClientRect();
        if (panel.Root()->Parent())
            panel.Root()->Parent()->LocalToDesktop(root);
        return gCPoint((root.left + root.right) / 2, (root.top + root.bottom) / 2);
    }
    // The image area's middle on the desktop.
    static gCPoint ImageMiddle(Ref& panel)
    {
        return Desktop(panel, gCPoint(int32_t(panel.m_pFrame->Width() / 2), int32_t(panel.m_pFrame->Height() / 2)));
    }
    // Steps of a pixel from the point by the offset.
    static std::vector<gCPoint> Line(gCPoint from, long dx, long dy)
    {
        // The longer of the two offsets sets the number of steps, so no step moves more than a
        // pixel along either axis. The start point is left out and the last step lands exactly on
        // the point plus the offset. For (20, 10) there are 20 steps: the first moves y by 10 * 1
        // / 20 = 0, the second by 1. An offset of (0, 0) gives an empty path.
        std::vector<gCPoint> path;
        const long n = std::max(std::abs(dx), std::abs(dy));
        for (long i = 1; i <= n; ++i)
            path.push_back(gCPoint(int32_t(from.x + dx * i / n), int32_t(from.y + dy * i / n)));
        return path;
    }
    long ColoursSent() const { return spine.CountOf(msgSetCurrentColour); }
};

TEST_F(ReferenceInteractionTest, ACornerDragScalesTheFrameWithTheDistanceAndStopsAtOneHundredAndTwenty)
{
    // The factor scales both sides until the shorter one would fall under 120; from there the
    // shorter side is 120 and the other keeps the aspect. 300 x 200 at 0.5 would be 150 x 100, so
    // it becomes 180 x 120, and 0.2 ends at the same size. 100 x 300 at 0.9 would be 90 x 270 and
    // so grows to 120 x 360.
    const struct
    {
        long w, h;
        double f;
        long wantW, wantH;
    } cases[] = {{300, 200, 0.8, 240, 160}, {300, 200, 0.5, 180, 120}, {300, 200, 0.2, 180, 120},
                 {100, 300, 0.9, 120, 360}, {300, 200, 1.5, 450, 300}};
    for (const auto& c : cases)
    {
        Ref* panel = Show(400, 400);
        ASSERT_NE(panel, nullptr);
        Untilt(*panel, c.w, c.h);
        // The frame's top-left corner (zone 0) and the drag toward or away
        // from the root's centre.
        const gCPoint press = Desktop(*panel, gCPoint(0, 1));
        const gCPoint centre = RootCentre(*panel);
        // This point lies on the line from the centre through the press, at f times the distance
        // of the press. With f at 0.5 the pointer ends halfway to the centre, with 1.5 half as far
        // out again.
        const gCPoint to(int32_t(std::lround(centre.x + (press.x - centre.x) * c.f)),
                         int32_t(std::lround(centre.y + (press.y - centre.y) * c.f)));
        Press(*panel, press, {gCPoint(press.x + 1, press.y), to});
        EXPECT_EQ(panel->m_pFrame->Width(), c.wantW) << c.w << "x" << c.h << " at " << c.f;
        EXPECT_EQ(panel->m_pFrame->Height(), c.wantH) << c.w << "x" << c.h << " at " << c.f;
        EXPECT_EQ(panel->m_pImageWidget->Width(), c.wantW - 20);
        EXPECT_EQ(panel->m_pTray->Width(), c.wantW);
        // The frame has a border of 10 on either side, so a frame 240 wide leaves 220 for the
        // picture's 400 columns, a scale of 0.55.
        EXPECT_FLOAT_EQ(panel->m_rDisplayScale, float(c.wantW - 20) / 400.0f);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(ReferenceInteractionTest, APinchKeepsTheFrameBetweenOneHundredTwentyAndOneThousand)
{
    Ref* panel = Show(400, 200);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 300, 150);
    // Both limits keep the aspect of 2 to 1. Ten times 300 x 150 is stopped by the width at 1000 x
    // 500. A tenth would be 30 x 15 and is stopped by the height, which gives 240 x 120.
    const struct
    {
        float m;
        long w, h;
    } cases[] = {{2.0f, 600, 300}, {10.0f, 1000, 500}, {0.1f, 240, 120}, {1.0f, 300, 150}};
    for (const auto& c : cases)
    {
        CWidget* handled = nullptr;
        CGestureData data;
        ASSERT_EQ(Ref::GestureProc(panel, panel->m_pFrame, handled, gCPoint(), data, CWidget::eGestureBegin), 0);
        data.m_rMagnification = c.m;
        // The gesture's rotation is a fraction of a full turn and is taken off the panel's angle.
        // 0 - 0.25 wraps round to 0.75 of a turn instead of staying negative.
        data.m_rRotation = 0.25f;
        ASSERT_EQ(Ref::GestureProc(panel, panel->m_pFrame, handled, gCPoint(), data, CWidget::eGestureChange), 0);
        ASSERT_EQ(Ref::GestureProc(panel, panel->m_pFrame, handled, gCPoint(), data, CWidget::eGestureEnd), 0);
        EXPECT_EQ(panel->m_pFrame->Width(), c.w) << c.m;
        EXPECT_EQ(panel->m_pFrame->Height(), c.h) << c.m;
        // A quarter turn back from upright.
        EXPECT_NEAR(panel->m_rRotation, 6.2831855f * 0.75f, 1e-4);
        // The same panel serves all the cases and a pinch scales the size it finds, so the angle
        // and the size go back to the start before the next case.
        panel->m_rRotation = 0.0f;
        ASSERT_EQ(panel->ApplyFrameSize(300, 150), 0);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
    EXPECT_EQ(script.m_aRefLines.size(), 0u) << "nothing records while no script records";
}

TEST_F(ReferenceInteractionTest, CtrlDragsZoomInToTheRightAndNeverBelowOneToTheLeft)
{
    Ref* panel = Show(400, 200);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 300, 150);
    const gCPoint middle = ImageMiddle(*panel);
    // The picture starts at zoom 1, the lowest value, so 60 pixels to the left change nothing. The
    // next press goes 50 to the right and ends at zoom 2, so the earlier leftward pixels are not
    // held against it.
    Press(*panel, middle, Line(middle, -60, 0), {CAppBase::kKeyCommand});
    EXPECT_EQ(panel->m_rZoom, 1.0f);
    Press(*panel, middle, Line(middle, 50, 0), {CAppBase::kKeyCommand});
    EXPECT_NEAR(panel->m_rZoom, 2.0f, 1e-4);
    // The middle of the visible part stays: half the picture's width over
    // the zoom lies before it.
    EXPECT_NEAR(panel->m_ptContentOffset.x, 200.0f - 100.0f, 1e-3);
    // Back to the left, no lower than the whole picture.
    Press(*panel, middle, Line(middle, -80, 0), {CAppBase::kKeyCommand});
    EXPECT_EQ(panel->m_rZoom, 1.0f);
    // Vertical moves zoom nothing.
    Press(*panel, middle, Line(middle, 0, 40), {CAppBase::kKeyCommand});
    EXPECT_EQ(panel->m_rZoom, 1.0f);
}

TEST_F(ReferenceInteractionTest, ShiftDragsMoveThePictureWithThePointerWhateverTheTurn)
{
    const float quarter = 6.2831855f / 4.0f;
    for (const float rotation : {0.0f, quarter})
    {
        Ref* panel = Show(400, 200);
        ASSERT_NE(panel, nullptr);
        Untilt(*panel, 300, 150);
        // The rotation has to be in place and the container updated before ImageMiddle is asked
        // for, since the desktop point depends on both.
        panel->m_rRotation = rotation;
        (void)panel->UpdateContainerSize(0);
        const gCPoint middle = ImageMiddle(*panel);
        Press(*panel, middle, Line(middle, 20, 0), {CAppBase::kKeyShift});
        // The pointer went 20 right; the offset goes the opposite way
        // along the picture's own axes.
        EXPECT_NEAR(panel->m_ptContentOffset.x, -20.0f * std::cos(rotation), 1e-3) << rotation;
        // Upright, the offset becomes (-20, 0). At a quarter turn the cosine is 0 and the sine 1,
        // so the same drag gives (0, 20): a move across the desktop is a move along the picture's
        // height.
        EXPECT_NEAR(panel->m_ptContentOffset.y, 20.0f * std::sin(rotation), 1e-3) << rotation;
    }
}

TEST_F(ReferenceInteractionTest, AltWithTheCloneBrushSetsTheSourceAtTheReleaseAndSendsNoColour)
{
    CCloneBrush clone;
    answers.m_nTool = Ref::kCloneTool;
    answers.m_pTool = &clone;
    Ref* panel = Show(300, 150);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 320, 170);
    // A frame of 320 x 170 less the borders leaves 300 x 150, the picture's own size. Frame points
    // are therefore picture points plus 10 on both axes.
    const gCPoint press = Desktop(*panel, gCPoint(40, 40));
    // The pointer passes over the picture; Alt is held through the release.
    Press(*panel, press,
          {Desktop(*panel, gCPoint(45, 40)), Desktop(*panel, gCPoint(55, 45)), Desktop(*panel, gCPoint(70, 50))},
          {CAppBase::kKeyOption});
    EXPECT_EQ(ColoursSent(), 0);
    ASSERT_TRUE(clone.SourceSet());
    EXPECT_EQ(clone.m_ptSource, gCPoint(60, 40)) << "frame (70, 50) is picture (60, 40)";
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(ReferenceInteractionTest, AltWithThePencilSendsAColourAtEachOpaqueStep)
{
    // The left half opaque, the right half clear.
    Ref* panel = Show(300, 150, 150);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 320, 170);
    const gCPoint press = Desktop(*panel, gCPoint(40, 40));
    // The five points up to x = 90 fall on picture columns 40 to 80, in the opaque half. The four
    // from x = 200 on fall on columns 190 to 250, which are clear and send nothing. The press at x
    // = 40 sends no colour of its own when moves follow, so the first colour comes from x = 50.
    std::vector<gCPoint> path;
    for (int32_t x : {50, 60, 70, 80, 90, 200, 220, 240, 260})
        path.push_back(Desktop(*panel, gCPoint(x, 40)));
    Press(*panel, press, path, {CAppBase::kKeyOption});
    ASSERT_EQ(answers.m_aColours.size(), 5u);
    // Picture (40, 30): red 40, green 30, blue 77.
    EXPECT_FLOAT_EQ(answers.m_aColours[0][0], 40.0f / 255.0f);
    EXPECT_FLOAT_EQ(answers.m_aColours[0][1], 30.0f / 255.0f);
    EXPECT_FLOAT_EQ(answers.m_aColours[0][2], 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(answers.m_aColours[4][0], 80.0f / 255.0f);
    // A click that lets go before the pointer moves picks the colour under
    // it all the same.
    answers.m_aColours.clear();
    Press(*panel, Desktop(*panel, gCPoint(60, 20)), {}, {CAppBase::kKeyOption});
    ASSERT_EQ(answers.m_aColours.size(), 1u);
    // Frame (60, 20) is picture (50, 10), and the picture's red holds the column.
    EXPECT_FLOAT_EQ(answers.m_aColours[0][0], 50.0f / 255.0f);
    // The sampler picks without Alt.
    answers.m_aColours.clear();
    answers.m_nTool = Ref::kSamplerTool;
    Press(*panel, press, {Desktop(*panel, gCPoint(45, 45))});
    EXPECT_EQ(answers.m_aColours.size(), 1u);
}

TEST_F(ReferenceInteractionTest, ARightPressOpensTheMenuUnlessItMovesSevenPixels)
{
    Ref* panel = Show(300, 150);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 320, 170);
    const gCPoint press = ImageMiddle(*panel);
    // Six across and back: a click.
    Press(*panel, press, {gCPoint(press.x + 3, press.y), gCPoint(press.x + 6, press.y), press}, {}, true);
    // The pointer strayed six pixels at the farthest, one short of what turns a right press into a
    // drag.
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, Ref::kMenuID);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(panel));
    EXPECT_TRUE(menus.m_aPopups[0].m_Info.m_aTicked.empty()) << "a shown panel has its hide item unticked";
    // Seven down: the window follows and no menu opens.
    const gCRect before = panel->PaletteWindow()->ClientArea();
    Press(*panel, press, {gCPoint(press.x, press.y + 7), gCPoint(press.x, press.y + 20), gCPoint(press.x, press.y + 20)},
          {}, true);
    // The popups are not cleared between the presses, so a count still at 1 means that this one
    // opened none.
    EXPECT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_NE(panel->PaletteWindow()->ClientArea().top, before.top);
    // With tablet services and the left button down as well: nothing.
    CTabletServices tablet;
    app.SetTabletServices(&tablet);
    app.m_fLButtonDown = 1;
    // The press goes straight to the window here and not through Press, so the test itself sets
    // the pointer and both buttons, converts the point to the window's coordinates and lets the
    // buttons go afterwards.
    CBackdrop* window = BackdropOf(*panel);
    gCPoint local = press;
    window->DesktopToLocal(local);
    app.m_ptCursor = press;
    app.m_fRButtonDown = 1;
    CWidget* handled = nullptr;
    (void)window->PassButtonDownR(handled, local);
    app.m_fLButtonDown = app.m_fRButtonDown = 0;
    EXPECT_EQ(menus.m_aPopups.size(), 1u);
}

TEST_F(ReferenceInteractionTest, TheMenusViewResetAndHideAndRemove)
{
    Ref* panel = Show(400, 200);
    ASSERT_NE(panel, nullptr);
    panel->m_rZoom = 3.0f;
    panel->m_ptContentOffset = gCRPoint(120.0f, -40.0f);
    script.m_nState = CScriptManagerFace::kRecording;
    // A menu choice arrives as a message, with the menu's ID in the pointer argument and the item
    // after it. The answer 2 is what the panel gives for a choice of its own.
    ASSERT_EQ(panel->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(Ref::kMenuID)),
                                 Ref::kItemResetView, 1),
              2);
    EXPECT_EQ(panel->m_rZoom, 1.0f);
    EXPECT_EQ(panel->m_ptContentOffset, gCRPoint(0.0f, 0.0f));
    EXPECT_EQ(spine.CountOf(msgReferenceChanged), 1);
    // Zoom and offset are reset together, so the script gets one line and the backbone one notice,
    // not one for each value.
    ASSERT_EQ(script.m_aRefLines.size(), 1u);
    EXPECT_EQ(script.m_aRefStates[0].m_rZoom, 1.0f);
    // Another menu's items are not the panel's.
    (void)panel->HandlePopupSelection(Ref::kMenuID + 1, Ref::kItemHide);
    EXPECT_TRUE(panel->Visible());
    (void)panel->HandlePopupSelection(Ref::kMenuID, Ref::kItemHide);
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(toolUI.RemovedPanelCount(), 0) << "hidden, the panel lives on";
    (void)panel->DoReferencePopupMenu();
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    ASSERT_EQ(menus.m_aPopups[0].m_Info.m_aTicked.size(), 1u);
    // The same item hides and shows the panel. Its tick marks the hidden state, and choosing it
    // again brings the panel back.
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_aTicked[0], Ref::kItemHide);
    (void)panel->HandlePopupSelection(Ref::kMenuID, Ref::kItemHide);
    EXPECT_TRUE(panel->Visible());
    // Remove asks the backbone to remove this panel.
    (void)panel->HandlePopupSelection(Ref::kMenuID, Ref::kItemRemove);
    const auto removals = spine.RequestsOf(msgDeleteReference);
    ASSERT_EQ(removals.size(), 1u);
    // The request carries the address of the panel's face, which differs from that of the panel
    // object, so the cast has to come before the address is taken.
    EXPECT_EQ(removals[0].m_nValue, At(static_cast<CQK3ReferencePanelFace*>(panel)));
}

TEST_F(ReferenceInteractionTest, TheCursorFollowsTheZonesAndGivesWayToAltAndTheSampler)
{
    Ref* panel = Show(400, 200);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 320, 170);
    const struct
    {
        // The top left corner answers 3, the top right 4, the top and left edges 6 and the picture
        // 7. The border at the bottom middle answers 7 as well, like the picture and unlike the
        // other two edges. A point outside the frame gives -1.
        int32_t x, y;
        int32_t cursor;
    } cases[] = {{3, 3, 3}, {316, 3, 4}, {160, 3, 6}, {3, 80, 6}, {160, 80, 7}, {160, 164, 7}, {-30, 80, -1}};
    for (const auto& c : cases)
    {
        app.m_ptCursor = Desktop(*panel, gCPoint(c.x, c.y));
        // 99 is a value that none of the cases expects, so an answer that was never written shows
        // up as a failure.
        int32_t answer = 99;
        (void)panel->ProcessData(msgCursorIDQuery, panel->m_pFrame, At(&answer), 0);
        EXPECT_EQ(answer, c.cursor) << c.x << ", " << c.y;
    }
    app.m_ptCursor = Desktop(*panel, gCPoint(160, 80));
    for (const bool alt : {true, false})
    {
        // The first pass holds Alt down, the second has no key down and the sampler as the tool.
        // Both ask at the middle of the picture, which answered 7 above.
        answers.m_nTool = alt ? 4901 : Ref::kSamplerTool;
        app.m_aKeysDown = alt ? std::set<uint32_t>{CAppBase::kKeyOption} : std::set<uint32_t>{};
        int32_t answer = 99;
        (void)panel->ProcessData(msgCursorIDQuery, panel->m_pFrame, At(&answer), 0);
        EXPECT_EQ(answer, -1) << alt;
    }
    app.m_aKeysDown.clear();
    // Another widget's cursor is not the panel's to answer.
    int32_t answer = 99;
    (void)panel->ProcessData(msgCursorIDQuery, parent, At(&answer), 0);
    // Still 99 means that nothing was written, which is not the same as the -1 the panel writes
    // about its own frame.
    EXPECT_EQ(answer, 99);
}

TEST_F(ReferenceInteractionTest, TheZoomButtonZoomsWhileHeldAndRecordsOnce)
{
    Ref* panel = Show(400, 200);
    ASSERT_NE(panel, nullptr);
    script.m_nState = CScriptManagerFace::kRecording;
    CQK2Control* zoom = panel->GetControl(Ref::kZoomButtonID);
    ASSERT_NE(zoom, nullptr);
    app.m_ptCursor = gCPoint(500, 500);
    // The steps and the held button are set up before the call because the whole drag has run by
    // the time it returns. The pointer ends 50 to the right, which doubles the zoom as in a Ctrl
    // drag, and the 5 pixels of height on the way add nothing. Three moves still leave a single
    // script line.
    app.m_aScript = {gCPoint(510, 500), gCPoint(530, 505), gCPoint(550, 500)};
    app.m_fLButtonDown = 1;
    EXPECT_EQ(panel->RefButtonClick(zoom->Root(), Ref::kZoomButtonID), 0);
    app.m_fLButtonDown = 0;
    EXPECT_NEAR(panel->m_rZoom, 2.0f, 1e-4);
    EXPECT_EQ(script.m_aRefLines.size(), 1u);
    EXPECT_EQ(spine.CountOf(msgReferenceChanged), 1);
    EXPECT_TRUE(panel->m_pTrayContents->Visible());
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(ReferenceInteractionTest, EveryDragTellsTheInterfaceAndLeavesThePanelItselfWhereItIs)
{
    enum EHow
    {
        kFrame,
        kFrameRight,
        kZoomButton,
        kPin,
    };
    // The field by is the whole way from the press to the release, and drag says whether that
    // counts as a drag. The right click strays only 6 pixels, so it is the one case that must give
    // no drag notice.
    struct SCase
    {
        const char* name;
        EHow how;
        gCPoint at; // in the frame
        gCPoint by;
        std::set<uint32_t> keys;
        bool drag;
    };
    const SCase cases[] = {
        {"a corner resizes", kFrame, {0, 1}, {30, 20}, {}, true},
        {"an edge turns", kFrame, {160, 3}, {40, -10}, {}, true},
        {"shift pans", kFrame, {160, 80}, {20, 0}, {CAppBase::kKeyShift}, true},
        {"ctrl zooms", kFrame, {160, 80}, {20, 0}, {CAppBase::kKeyCommand}, true},
        {"the picture moves the window", kFrame, {160, 80}, {20, 10}, {}, true},
        {"the right button moves the window", kFrameRight, {160, 80}, {0, 20}, {}, true},
        {"a right click opens the menu", kFrameRight, {160, 80}, {6, 0}, {}, false},
        {"the tray's zoom", kZoomButton, {}, {40, 0}, {}, true},
        {"the pin moves the window", kPin, {}, {25, 15}, {}, true},
    };
    dragnotices::Watch(toolUI);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref* panel = Show(400, 200);
        ASSERT_NE(panel, nullptr);
        Untilt(*panel, 320, 170);
        Ref* other = Show(200, 100);
        ASSERT_NE(other, nullptr);
        const dragnotices::CAreasHandedIn areas(toolUI, {panel, other});
        // Showing two panels leaves requests behind, so the lists are emptied here and hold only
        // what the drag itself causes.
        toolUI.m_aRequests.clear();
        toolUI.m_aDragCheck.clear();
        spine.m_aRequests.clear();
        // While the drag runs, the interface is to hide the other panel
        // should the pointer pass over it, and never the one dragged.
        bool draggedChecked = false, otherChecked = false;
        // The hook looks at the list while the drag is still running, since a look afterwards
        // could not tell what was in it on the way. The two flags only ever go from false to true,
        // so one sighting is enough.
        app.m_fnBeat = [&]
        {
            for (const auto& entry : toolUI.m_aDragCheck)
            {
                draggedChecked = draggedChecked || entry->m_pPane == panel;
                otherChecked = otherChecked || entry->m_pPane == other;
            }
        };
        gCPoint from = Desktop(*panel, c.at);
        if (c.how == kFrame || c.how == kFrameRight)
            Press(*panel, from, Line(from, c.by.x, c.by.y), c.keys, c.how == kFrameRight);
        else
        {
            CQK2Control* zoom = panel->GetControl(Ref::kZoomButtonID);
            CWidget* pin = panel->Root()->FindByID(uint32_t(Ref::kPinID));
            ASSERT_TRUE(zoom && pin);
            // The button and the pin take their path from the app and not from a frame point. The
            // start is replaced as well, because the release point is worked out from it below.
            from = gCPoint(500, 500);
            app.m_ptCursor = from;
            const std::vector<gCPoint> path = Line(from, c.by.x, c.by.y);
            app.m_aScript.assign(path.begin(), path.end());
            app.m_fLButtonDown = 1;
            CWidget* handled = nullptr;
            gCPoint point;
            if (c.how == kZoomButton)
                EXPECT_EQ(panel->RefButtonClick(zoom->Root(), Ref::kZoomButtonID), 0);
            else
                EXPECT_EQ(Ref::PinClick(panel, pin, handled, point), 0);
            app.m_fLButtonDown = 0;
        }
        // The hook refers to variables of this pass, so it is taken away before they go out of
        // scope.
        app.m_fnBeat = nullptr;
        const gCPoint last(from.x + c.by.x, from.y + c.by.y);
        if (c.drag)
        {
            EXPECT_TRUE(dragnotices::OneDrag(toolUI, panel, last));
            EXPECT_TRUE(otherChecked);
            EXPECT_FALSE(draggedChecked);
        }
        else
            EXPECT_TRUE(dragnotices::NoDrag(toolUI, panel));
        EXPECT_EQ(spine.CountOf(msgLayerChanged), 0) << "no paint was laid down";
        menus.m_aPopups.clear();
        (void)manager.DeletePanels();
        // Both panels go before the next case, so its checks see only the two panels it shows
        // itself.
        m_aPanels.clear();
        toolUI.DeleteRemovedPanels();
    }
}
} // namespace reftest
