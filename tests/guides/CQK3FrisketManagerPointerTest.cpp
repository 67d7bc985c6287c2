// Stencils handled by the pointer: presses go through the real widget tree
// to the handlers the manager installs, drags follow a scripted pointer, and
// the undo log, the menus, the commands and the transform overlay are
// doubles that record what they were asked.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <set>
#include <vector>

#include "CFakeMenuManager.h"
#include "CFakeUIManager.h"
#include "CGestureData.h"
#include "CImNav.h"
#include "CWidgetEffectFrisketShadow.h"
#include "DragNoticeChecks.h"
#include "FrisketManagerFixture.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace frisketpointer
{
// Key codes as Hold puts them into the application double's set of keys down; the drag handlers
// see a modifier only through that set.
constexpr uint32_t kShift = 129;
constexpr uint32_t kAlt = 131;
constexpr uint32_t kCtrl = 133;
constexpr uint32_t kSpace = 143;
// Values that Tool stores under msgCurrentToolType. The tests rely on the stencil taking a plain
// click with the first and leaving it alone with the second.
constexpr int32_t kMoveTool = 4910;
constexpr int32_t kBrushTool = 4901;

using CXFormParams = CXFormOverlayManagerFace::CXFormParams;

// Adds menu and interface doubles to the manager fixture, and a Press that plays a whole drag in
// one call: the first event goes through the backdrop, the later moves are read from a script
// queued beforehand.
class CFrisketPointerTest : public CFrisketManagerTest
{
protected:
    // Starts with the brush, so a press without modifiers is not taken by a stencil unless a test
    // picks the Move tool itself.
    CFrisketPointerTest()
    {
        fakeUI.m_pMenuManager = &menus;
        Tool(kBrushTool);
        // A backdrop takes events once it has a size; the host passes
        // presses on, as the manager's set-up makes it.
        EXPECT_EQ(backdrop->SetSize(kWidth, kHeight, 0), 0);
        (void)host->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 0);
    }

    void Tool(int32_t type) { backbone.StoreSetting(msgCurrentToolType, type); }

    // A 40 × 40 stencil covering fully, its centre on the view's (200, 150).
    CFrisketWidget* Square()
    {
        // The picture spans x 180 to 220 and y 130 to 170 in the view, so the usual press points
        // (190, 162) and (185, 150) both lie on it, off its centre.
        return Stencil(frisket_test::Filled(40, 40, 255), 0, gCRPoint(0, 0));
    }

    // The ruler's picture made opaque, as its drawing makes its bar: its
    // grips take presses.
    static void Opaque(CFrisketWidget* ruler)
    {
        // An ASSERT leaves only this helper, not the test that called it, so callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE to stop as well.
        CImNav nav(ruler->Image());
        ASSERT_TRUE(nav.IsLocked());
        nav.Fill(CPixel(0xFF808080u));
    }

    // A left press at the view point, the pointer then visiting the points
    // with the button held, released at the last.
    CWidget* Press(const gCPoint& at, std::initializer_list<gCPoint> path, long* result = nullptr,
                   bool right = false)
    {
        // Cursor, button state and script must all be in place before the press is passed on: the
        // drag runs to its end inside that one call, and nothing can be fed to it afterwards.
        app.m_ptCursor = at;
        (right ? app.m_fRButtonDown : app.m_fLButtonDown) = 1;
        size_t k = 0;
        for (const gCPoint& p : path)
        {
            // The button reads as held at every point but the last. A path of two gives down, then
            // up; a path of one is released at its only point; an empty path queues nothing.
            const long down = ++k < path.size() ? 1 : 0;
            app.m_aPointerScript.push_back({p, right ? 0 : down, right ? down : 0});
        }
        // Stays null when no widget claims the press, which is how a test sees that a stencil let
        // it through.
        CWidget* handled = nullptr;
        gCPoint point = at;
        const long r = right ? backdrop->PassButtonDownR(handled, point)
                             : backdrop->PassButtonDownL(handled, point);
        if (result)
            *result = r;
        // A press nobody took leaves its script unread. Clearing it here, with both buttons, keeps
        // the leftover points out of the next press.
        app.m_fLButtonDown = app.m_fRButtonDown = 0;
        app.m_aPointerScript.clear();
        return handled;
    }
    CWidget* RightPress(const gCPoint& at, std::initializer_list<gCPoint> path,
                        long* result = nullptr)
    {
        return Press(at, path, result, true);
    }

    // Counts the undo records asked for since backbone.m_aRequests was last cleared, so a test
    // that loops over cases has to clear that list to count each drag by itself.
    long Protections() const { return backbone.CountOf(msgProtectStencilTransform0); }
    // Replaces the whole set rather than adding to it; Hold({}) releases every key.
    void Hold(std::initializer_list<uint32_t> keys) { app.m_aKeysDown = std::set<uint32_t>(keys); }

    CFakeMenuManager menus;
    CFakeUIManager fakeUI;
    // Has to stay below fakeUI: members are built in order and destroyed in reverse, so the fake
    // exists before its address is passed here and outlives this object.
    CScopedUIModule scopedFakeUI{&fakeUI};
    CFakeXFormOverlayManager& overlay = backbone.m_XFormOverlay;
};

TEST_F(CFrisketPointerTest, APlainClickAttachesTheOverlayOnlyWithTheMoveTool)
{
    CFrisketWidget* stencil = Square();
    ASSERT_NE(stencil, nullptr);
    struct SCase
    {
        int32_t tool;
        bool taken;
    };
    // The Move tool comes first on purpose. The checks after the loop read what it attached, so
    // they also show that the two later clicks left the overlay as it was.
    for (const SCase c : {SCase{kMoveTool, true}, SCase{kBrushTool, false}, SCase{4911, false}})
    {
        SCOPED_TRACE(c.tool);
        overlay.m_aCalls.clear();
        Tool(c.tool);
        CWidget* handled = Press(gCPoint(190, 162), {});
        EXPECT_EQ(handled == stencil, c.taken);
        EXPECT_EQ(overlay.CountOf("AttachToObject"), c.taken ? 1 : 0);
        // The request list is not cleared between the cases, so this holds for all the clicks so
        // far: attaching the overlay is not itself a change to undo.
        EXPECT_EQ(Protections(), 0);
    }
    EXPECT_EQ(overlay.m_pAttached, manager.get());
    EXPECT_EQ(overlay.m_nIndex, 0);
    EXPECT_EQ(overlay.m_Params.m_nFlags, 175u);
}

TEST_F(CFrisketPointerTest, ModifierDragsMoveTurnScaleAndStretch)
{
    struct SCase
    {
        const char* name;
        // An initializer_list only refers to its elements. Those written in the table below live
        // as long as the table, which is why the loop takes each case by reference and uses it at
        // once.
        std::initializer_list<uint32_t> keys;
        gCPoint from, to;
        gCRPoint origin;
        float rotation, scale, aspect;
    };
    // Turning: seen from the pin at (200, 150) the pointer goes from (-15, 0), half a turn, to (0,
    // 15), a quarter turn with y downwards. The change of -0.25 is stored as 0.75. Scaling and
    // stretching count the 100 pixels across and ignore the 20 up or down: 1 + 100 × 0.001 = 1.1
    // and 1 + 100 × 0.005 = 1.5.
    const SCase cases[] = {
        {"space moves", {kSpace}, {190, 162}, {220, 152}, {30, -10}, 0.0f, 1.0f, 1.0f},
        {"shift keeps the longer axis",
         {kSpace, kShift},
         {190, 162},
         {220, 152},
         {30, 0},
         0.0f,
         1.0f,
         1.0f},
        {"alt turns about the pin", {kAlt}, {185, 150}, {200, 165}, {0, 0}, 0.75f, 1.0f, 1.0f},
        {"ctrl scales 0.001 per pixel", {kCtrl}, {190, 162}, {290, 182}, {0, 0}, 0.0f, 1.1f, 1.0f},
        {"ctrl shift stretches 0.005 per pixel",
         {kCtrl, kShift},
         {190, 162},
         {290, 142},
         {0, 0},
         0.0f,
         1.0f,
         1.5f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFrisketWidget* stencil = Square();
        ASSERT_NE(stencil, nullptr);
        // Cleared after the stencil is made, so that only requests from the drag are counted.
        backbone.m_aRequests.clear();
        Hold(c.keys);
        // A stop halfway gives the drag two steps. A handler that added each step's full distance
        // from the press would overshoot, and one that recorded undo at each step would be counted
        // twice.
        const gCPoint half((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
        EXPECT_EQ(Press(c.from, {half, c.to}), stencil);
        EXPECT_NEAR(stencil->Origin().x, c.origin.x, 1e-3);
        EXPECT_NEAR(stencil->Origin().y, c.origin.y, 1e-3);
        EXPECT_NEAR(stencil->Rotation(), c.rotation, 1e-5);
        EXPECT_NEAR(stencil->Scale(), c.scale, 1e-5);
        EXPECT_NEAR(stencil->Aspect(), c.aspect, 1e-5);
        EXPECT_EQ(Protections(), 1) << "one undo record for the whole drag";
        // The quick drawing used during a drag must be off again, and the next check wants no
        // widget left holding the pointer.
        EXPECT_EQ(stencil->DoFast(), 0);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        Hold({});
        ASSERT_EQ(stencil->DeleteMe(0), 0);
    }
}

TEST_F(CFrisketPointerTest, ShiftTurnsInTwentyFourthsOfATurn)
{
    CFrisketWidget* stencil = Square();
    ASSERT_NE(stencil, nullptr);
    Hold({kAlt, kShift});
    // About 0.24 turn back from the start: the nearest step is 6/24.
    EXPECT_EQ(Press(gCPoint(185, 150), {gCPoint(198, 180)}), stencil);
    // From the centre the pointer ends at (-2, 30), about 0.261 of a turn, having started at 0.5.
    // The change, -0.239 × 24 = -5.75, rounds to -6 steps or -0.25, stored as 0.75. The path has
    // one point, so the place of release counts too.
    EXPECT_FLOAT_EQ(stencil->Rotation(), 0.75f);
}

TEST_F(CFrisketPointerTest, ADragThatChangesNothingLeavesNoUndoRecord)
{
    CFrisketWidget* stencil = Square();
    ASSERT_NE(stencil, nullptr);
    Hold({kSpace});
    // The stencil still claims the press although the pointer never leaves its spot; the undo
    // record waits for a real change.
    EXPECT_EQ(Press(gCPoint(190, 162), {gCPoint(190, 162), gCPoint(190, 162)}), stencil);
    EXPECT_EQ(Protections(), 0);
    EXPECT_EQ(stencil->Origin().x, 0.0f);
}

TEST_F(CFrisketPointerTest, RightButtonClicksOpenTheMenuAndDragsPastTheDeadZoneMove)
{
    struct SCase
    {
        const char* name;
        std::initializer_list<gCPoint> path;
        bool menu;
        float x;
    };
    // The zone is measured along each axis. (194, 158) is 4 off both ways, over 5.6 pixels in a
    // straight line, and still counts as a click, while (195, 162) is 5 off along x and starts a
    // drag. The move is counted from there: 215 - 195 = 20, not the 25 from the press.
    const SCase cases[] = {
        {"within 4 pixels", {{194, 158}, {193, 166}}, true, 0.0f},
        {"5 pixels away, then still", {{195, 162}, {195, 162}}, false, 0.0f},
        {"counted from where it left the zone", {{195, 162}, {215, 162}}, false, 20.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFrisketWidget* stencil = Square();
        ASSERT_NE(stencil, nullptr);
        menus.m_aPopups.clear();
        backbone.m_aRequests.clear();
        // Starts at a value the press is not expected to return, so the 0 checked below must have
        // come from the press.
        long result = -1;
        EXPECT_EQ(RightPress(gCPoint(190, 162), c.path, &result), stencil);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(menus.m_aPopups.size(), c.menu ? 1u : 0u);
        // Leaving the zone is enough for a record, even in the second case, where the stencil ends
        // up where it was.
        EXPECT_EQ(Protections(), c.menu ? 0 : 1) << "a drag is recorded as it leaves the dead zone";
        EXPECT_FLOAT_EQ(stencil->Origin().x, c.x);
        EXPECT_EQ(app.m_nSystemHides, 0) << "the cursors come back";
        if (c.menu)
        {
            const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
            EXPECT_EQ(info.m_nTextListID, 51200);
            EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(stencil));
            EXPECT_EQ(info.m_aTicked, std::vector<uint32_t>{0xB2D05F5Eu});
            EXPECT_TRUE(info.m_aDisabled.empty());
        }
        ASSERT_EQ(stencil->DeleteMe(0), 0);
    }
}

TEST_F(CFrisketPointerTest, ARulersMenuHasItsUnitsOrFailsWithoutThem)
{
    CFrisketWidget* ruler = Ruler(2, gCRPoint(0, 0));
    ASSERT_NE(ruler, nullptr);
    // Fixes the unit beforehand, since the ticks expected at the end depend on the ruler's state.
    ASSERT_EQ(ruler->SetUnit01(CFrisketWidget::kUnitMillimetres, 0), 0);
    ASSERT_NO_FATAL_FAILURE(Opaque(ruler));
    long result = 0;
    (void)RightPress(gCPoint(100, 150), {gCPoint(100, 150)}, &result);
    // The menu needs the lists 51202 and 51203. Without them the press fails with 24 and opens
    // nothing, rather than showing a menu that lacks its units.
    EXPECT_EQ(result, 24) << "no unit menus";
    EXPECT_TRUE(menus.m_aPopups.empty());

    // The menu double keeps only the addresses of these locals, so they have to live through the
    // second press.
    CTextList first, second;
    menus.m_aLists = {{51202, &first}, {51203, &second}};
    (void)RightPress(gCPoint(100, 150), {gCPoint(100, 150)}, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
    EXPECT_EQ(info.m_nTextListID, 51201);
    // Both comparisons are of whole vectors, so the order in which the menu code adds its items
    // matters as well as the items.
    EXPECT_EQ(info.m_aDisabled, (std::vector<uint32_t>{0xB2D05F62u, 0xB2D05F63u}));
    EXPECT_EQ(info.m_aTicked, (std::vector<uint32_t>{0xB2D05F5Fu, 0xB2D060D1u, 0xB2D060D3u}));
}

TEST_F(CFrisketPointerTest, ControlShiftRightDragRemovesTheStencilAndTouchesItNoMore)
{
    CFrisketWidget* stencil = Square();
    ASSERT_NE(stencil, nullptr);
    // Stands in for the program's command handler: the command's value is passed on as the
    // stencil's address, and the stencil is removed while its own press handler is still running.
    fakeUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (uint32_t(command.m_nId) == 0xB2DFA1ACu)
            (void)manager->ProcessData(CQK3FrisketManager::kMsgRemove, nullptr, command.m_nValue,
                                       1);
    };
    Hold({kCtrl, kShift});
    long result = -1;
    (void)RightPress(gCPoint(190, 162), {gCPoint(200, 162), gCPoint(210, 162), gCPoint(220, 162)},
                     &result);
    EXPECT_EQ(result, 0);
    // Three scripted points lie beyond the dead zone, yet one command is sent. From here on
    // `stencil` points at a deleted widget, so the checks look only at the manager, the backdrop
    // and the application.
    ASSERT_EQ(fakeUI.m_aCommands.size(), 1u);
    EXPECT_EQ(manager->FrisketCount(), 0);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    EXPECT_EQ(app.m_nSystemHides, 0);
}

TEST_F(CFrisketPointerTest, DraggingARulersEndKeepsTheOtherEnd)
{
    // The ruler lies across the view's middle, its ends at x 25 and 375.
    // The grabbed end keeps its distance from the pointer as it was at the
    // press (x 370, 5 short of the end), however far the first step the
    // drag takes lies from it (x 380).
    struct SCase
    {
        const char* name;
        std::initializer_list<uint32_t> keys;
        gCPoint to;
        float rotation, length;
        bool fixedEnd;
    };
    // The turn is measured at the ruler's old centre, not at its far end: from (200, 150) the
    // pointer at (390, 170) lies 190 across and 20 down, about 0.0167 of a turn.
    const float off = std::atan2(20.0f, 190.0f) / 6.2831855f;
    // Lengths follow from the 5 pixels kept between pointer and end. Released at x 390 the end is
    // at 395, and 395 - 25 = 370; with alt and 20 down it is the distance √(370² + 20²), about
    // 370.5. A length of 0 means only a lower bound is checked, and a false last field leaves the
    // other end unchecked.
    const SCase cases[] = {
        {"along the ruler", {}, {390, 150}, 0.0f, 370.0f, true},
        {"alt: only the length",
         {kAlt},
         {390, 170},
         0.0f,
         std::sqrt(370.0f * 370.0f + 400.0f),
         true},
        {"ctrl: only the angle", {kCtrl}, {390, 170}, off, 350.0f, false},
        {"both", {}, {390, 170}, off, 0.0f, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFrisketWidget* ruler = Ruler(2, gCRPoint(0, 0));
        ASSERT_NE(ruler, nullptr);
        ASSERT_NO_FATAL_FAILURE(Opaque(ruler));
        Hold(c.keys);
        EXPECT_EQ(Press(gCPoint(370, 150), {gCPoint(380, 150), c.to}), ruler);
        EXPECT_NEAR(ruler->Rotation(), c.rotation, 1e-4);
        if (c.length > 0.0f)
            EXPECT_NEAR(ruler->RulerLength(), c.length, 1e-2);
        else
            EXPECT_GT(ruler->RulerLength(), 355.0f);
        // Rotation is kept in turns, and cos and sin take radians.
        const float theta = ruler->Rotation() * 6.2831855f;
        const gCRPoint centre = ruler->Centre();
        const float half = ruler->RulerLength() * 0.5f;
        if (c.fixedEnd)
        {
            // The end that was not grabbed lies half a length back from the centre. Along the
            // ruler: the centre moves to 210, half of 370 is 185, and 210 - 185 = 25, where it
            // began.
            EXPECT_NEAR(centre.x - half * std::cos(theta), 25.0f, 1e-2);
            EXPECT_NEAR(centre.y - half * std::sin(theta), 150.0f, 1e-2);
        }
        EXPECT_EQ(Protections() > 0, true);
        Hold({});
        // Without this the next case would pass its undo check on the record left by this one.
        backbone.m_aRequests.clear();
        ASSERT_EQ(ruler->DeleteMe(0), 0);
    }
}

TEST_F(CFrisketPointerTest, EveryDragTellsTheInterfaceItsStartPlacesAndEndAndAClickNothing)
{
    struct SCase
    {
        const char* name;
        bool ruler;
        std::initializer_list<uint32_t> keys;
        bool right;
        gCPoint from;
        std::initializer_list<gCPoint> path;
        bool drag;
    };
    const SCase cases[] = {
        {"space moves", false, {kSpace}, false, {190, 162}, {{205, 157}, {220, 152}}, true},
        {"alt turns", false, {kAlt}, false, {185, 150}, {{190, 160}, {200, 165}}, true},
        {"ctrl scales", false, {kCtrl}, false, {190, 162}, {{240, 172}, {290, 182}}, true},
        {"ctrl shift stretches", false, {kCtrl, kShift}, false, {190, 162}, {{240, 152}, {290, 142}},
         true},
        {"a ruler's end", true, {}, false, {370, 150}, {{380, 150}, {390, 150}}, true},
        {"the right button moves", false, {}, true, {190, 162}, {{195, 162}, {215, 162}}, true},
        {"a right click opens the menu", false, {}, true, {190, 162}, {{194, 158}, {193, 166}}, false},
        {"a plain press paints", false, {}, false, {190, 162}, {{205, 157}, {220, 152}}, false},
    };
    // Set once for the whole table; the loop clears only the recorded requests, after the stencil
    // is made, so its creation is not taken for part of the drag.
    dragnotices::Watch(fakeUI);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFrisketWidget* stencil = c.ruler ? Ruler(2, gCRPoint(0, 0)) : Square();
        ASSERT_NE(stencil, nullptr);
        if (c.ruler)
        {
            ASSERT_NO_FATAL_FAILURE(Opaque(stencil));
        }
        fakeUI.m_aRequests.clear();
        backbone.m_aRequests.clear();
        Hold(c.keys);
        (void)Press(c.from, c.path, nullptr, c.right);
        Hold({});
        // The notices must end at the last scripted point, the place of release. std::rbegin is
        // used because an initializer_list has no back().
        if (c.drag)
            EXPECT_TRUE(dragnotices::OneDrag(fakeUI, manager.get(), *std::rbegin(c.path)));
        else
            EXPECT_TRUE(dragnotices::NoDrag(fakeUI, manager.get()));
        EXPECT_EQ(backbone.CountOf(msgLayerChanged), 0) << "no paint was laid down";
        menus.m_aPopups.clear();
        ASSERT_EQ(stencil->DeleteMe(0), 0);
    }
}

TEST_F(CFrisketPointerTest, TabCyclesThroughTheStencilsAndWraps)
{
    CFrisketWidget* a = Square();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(manager->SetXFormOverlay(0), 0);
    EXPECT_EQ(overlay.Play(8), 0);
    EXPECT_EQ(overlay.CountOf("AttachToObject"), 1) << "a single stencil keeps the overlay";

    CFrisketWidget* b = Stencil(frisket_test::Filled(20, 20, 255), 0, gCRPoint(-100, 0));
    CFrisketWidget* c = Ruler(2, gCRPoint(0, 100));
    ASSERT_TRUE(b && c);
    struct SStep
    {
        long code;
        int64_t index;
    };
    ASSERT_EQ(manager->SetXFormOverlay(1), 0);
    // With indices 0 to 2 and a start at 1, code 8 steps forward to 2 and wraps to 0; code 9 steps
    // back, wrapping from 0 to 2 and then reaching 1.
    for (const SStep step : {SStep{8, 2}, SStep{8, 0}, SStep{9, 2}, SStep{9, 1}})
    {
        EXPECT_EQ(overlay.Play(step.code), 0);
        EXPECT_EQ(overlay.m_nIndex, step.index) << "code " << step.code;
    }
    // Index 3 is one past the last stencil. Both the direct call and the callback refuse it with
    // 6.
    EXPECT_EQ(manager->SetXFormOverlay(3), 6);
    EXPECT_EQ(CQK3FrisketManager::XFormCallbackProc(manager.get(), 7, overlay.m_Params, 3), 6);
}

TEST_F(CFrisketPointerTest, TheOverlayDescribesTheStencilAndItsChangesComeBack)
{
    CFrisketWidget* ruler = Ruler(2, gCRPoint(10, -20));
    ASSERT_NE(ruler, nullptr);
    ASSERT_EQ(ruler->SetAspect(4.0f, 0), 0);
    ASSERT_EQ(ruler->SetRulerLength(200.0f, 0), 0);
    ASSERT_EQ(manager->SetXFormOverlay(0), 0);
    // A reference, not a copy: it shows whatever the double holds at the time, including the
    // values written into overlay.m_Params further down.
    const CXFormParams& xp = overlay.m_Params;
    EXPECT_EQ(xp.m_nFlags, 175u);
    // The bounds leave the origin out: 200 ± 100 across for the length of 200, although the ruler
    // is shifted by 10. The shift travels separately in m_ptOffset.
    EXPECT_FLOAT_EQ(xp.m_rcBounds.left, 100.0f);
    EXPECT_FLOAT_EQ(xp.m_rcBounds.right, 300.0f);
    EXPECT_FLOAT_EQ(xp.m_rcBounds.top, 150.0f - 32.5f);
    // Scale and aspect are split over the axes: aspect 4 at scale 1 becomes 2 and 0.5, whose ratio
    // is 4 and whose product is 1. Going back, 3 and 3 give aspect 3 / 3 = 1 and scale √(3 × 3) =
    // 3.
    EXPECT_FLOAT_EQ(xp.m_rScaleX, 2.0f);
    EXPECT_FLOAT_EQ(xp.m_rScaleY, 0.5f);
    EXPECT_FLOAT_EQ(xp.m_ptOffset.x, 10.0f);

    // Two changes, one undo record; the detach refreshes the areas.
    overlay.m_Params.m_ptOffset = gCRPoint(40, -20);
    EXPECT_EQ(overlay.Play(3), 0);
    overlay.m_Params.m_rScaleX = 3.0f;
    overlay.m_Params.m_rScaleY = 3.0f;
    overlay.m_Params.m_fFlipH = 1;
    EXPECT_EQ(overlay.Play(3), 0);
    EXPECT_EQ(Protections(), 1);
    EXPECT_FLOAT_EQ(ruler->Origin().x, 40.0f);
    EXPECT_FLOAT_EQ(ruler->Aspect(), 1.0f);
    EXPECT_FLOAT_EQ(ruler->Scale(), 3.0f);
    EXPECT_EQ(ruler->FlipX(), 1);
    EXPECT_FLOAT_EQ(ruler->Origin().x, 40.0f) << "a flip handed back moves nothing";
    EXPECT_EQ(overlay.Play(1), 0);
}

TEST_F(CFrisketPointerTest, AGestureScalesTurnsAndMovesWithOneUndoRecord)
{
    CFrisketWidget* stencil = Square();
    ASSERT_NE(stencil, nullptr);
    CWidget* handled = nullptr;
    CGestureData data;
    // A magnification of 1 is neutral; the other values are filled in only for the change, so
    // beginning the gesture moves nothing.
    data.m_rMagnification = 1.0f;
    const gCPoint at(20, 20);
    EXPECT_EQ(CQK3FrisketManager::GestureProc(manager.get(), stencil, handled, at, data,
                                              CWidget::eGestureBegin),
              0);
    EXPECT_EQ(handled, stencil);
    EXPECT_EQ(stencil->DoFast(), 1);
    data.m_rMagnification = 2.0f;
    data.m_rRotation = 0.25f;
    data.m_rX = 10.0f;
    EXPECT_EQ(CQK3FrisketManager::GestureProc(manager.get(), stencil, handled, at, data,
                                              CWidget::eGestureChange),
              0);
    EXPECT_EQ(CQK3FrisketManager::GestureProc(manager.get(), stencil, handled, at, data,
                                              CWidget::eGestureEnd),
              0);
    // The end call gets the same data as the change, and it is not applied twice: the scale is 2
    // rather than 4 and the shift 10 rather than 20. The rotation of 0.25 is taken backwards and
    // stored as 0.75.
    EXPECT_FLOAT_EQ(stencil->Scale(), 2.0f);
    EXPECT_FLOAT_EQ(stencil->Rotation(), 0.75f);
    EXPECT_FLOAT_EQ(stencil->Origin().x, 10.0f);
    EXPECT_EQ(Protections(), 1);
    EXPECT_EQ(stencil->DoFast(), 0);
}
// A stencil shadow that counts the full shadows it makes.
class CCountingShadow : public CWidgetEffectFrisketShadow
{
public:
    long WidgetChanged(CImage* image) override
    {
        // Counts before passing the call on, and only when DoB() is zero; shadows made from the
        // quick picture are left out.
        if (!DoB())
            ++m_nFull;
        return CWidgetEffectFrisketShadow::WidgetChanged(image);
    }
    int m_nFull = 0;
};

TEST_F(CFrisketPointerTest, AStencilPutDownMakesItsFullShadowOnceFromItsFullPicture)
{
    CFrisketWidget* stencil = Square();
    ASSERT_NE(stencil, nullptr);
    // The stencil's own shadow is taken off first, so the counting one replaces it instead of
    // adding a second.
    ASSERT_EQ(stencil->DestroyEffectU(0), 0);
    // Handed to the stencil and never deleted here; the pointer is kept only to read the count and
    // the mask while the stencil lives.
    auto* shadow = new CCountingShadow;
    ASSERT_EQ(stencil->AddEffectU(shadow, 0, 0), 0);
    // A turn draws the quick picture at every step; a move only moves it.
    for (const auto& keys :
         {std::initializer_list<uint32_t>{kAlt}, std::initializer_list<uint32_t>{kSpace}})
    {
        // Needed in each round, because the direct WidgetChanged call at the end of the previous
        // one was counted too.
        shadow->m_nFull = 0;
        Hold(keys);
        // Both rounds use the same stencil. The first turns it by exactly a quarter, which leaves
        // a square covering the same area, so the second press at (185, 150) still hits it.
        EXPECT_EQ(Press(gCPoint(185, 150), {gCPoint(190, 158), gCPoint(200, 165)}), stencil);
        EXPECT_EQ(stencil->DoFast(), 0);
        EXPECT_EQ(shadow->DoB(), 0);
        EXPECT_EQ(shadow->m_nFull, 1) << "made from the quick picture, then from the full one";
        // The shadow is the one the full picture casts.
        ASSERT_TRUE(shadow->Mask());
        // Copied out because the next call makes the mask again; comparing through the pointer
        // would compare the new mask with itself.
        const std::vector<uint8_t> made(shadow->Mask()->m_pData,
                                        shadow->Mask()->m_pData + shadow->Mask()->m_nCount);
        ASSERT_EQ(shadow->WidgetChanged(stencil->Image()), 0);
        const std::vector<uint8_t> again(shadow->Mask()->m_pData,
                                         shadow->Mask()->m_pData + shadow->Mask()->m_nCount);
        EXPECT_EQ(made, again);
    }
    Hold({});
}
} // namespace frisketpointer
