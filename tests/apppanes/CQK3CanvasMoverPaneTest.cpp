/*
 * Runs a real navigator pane against fakes of the canvas, script manager and backbone, and judges
 * it by the messages it sends. The fixture installs the backbone before it builds the pane, so the
 * pane's view messages reach CView, which keeps scale and rotation and logs what arrives. Gestures
 * are scripted: a list of pointer places is queued, the button is held, and the pane's own drag
 * loop uses the places up. Tests then compare the logs, the shown texts, the commands sent and the
 * places left over. Resetting the view between cases gives each one empty logs and an upright 100
 * % start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCanvas.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeScriptManager.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CQK2Control.h"
#include "CQK3CanvasMoverPane.h"
#include "CQK3PromptPane.h"
#include "CQK3PushButton.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"

// The canvas navigator built from the shipped resources: the zoom and
// rotation it shows, the zoom, pan and ring drags, the buttons that move
// the pane when dragged, the clicks, and the two prompts with what they
// take and refuse.
namespace moverpanetest
{
using podpanetest::CBuiltPaneFixture;

int64_t At(const void* p)
{
    // Messages carry their payload as a 64-bit integer, so a pointer travels as a number and CView
    // casts it back. The object pointed to has to live until the call returns.
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The canvas's view as the backbone keeps it: every scale, rotation and
// move set, in order, and the begin (0) and end (1) of each change.
class CView : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        switch (id)
        {
        case msgSetViewScale:
        case msgSetViewRotation:
        {
            // The value is a pointer to a float for both messages. With flag 0 the kept number is
            // written into it, which is how the pane asks for the current view; with any other
            // flag the number is taken from it, kept and logged. A null pointer gives the error 6
            // and changes nothing.
            auto* v = reinterpret_cast<float*>(intptr_t(value));
            if (!v)
                return 6;
            float& kept = id == msgSetViewScale ? m_rScale : m_rRotation;
            if (!flag)
            {
                *v = kept;
                return 0;
            }
            kept = *v;
            (id == msgSetViewScale ? m_aScales : m_aRotations).push_back(*v);
            // The depth of dragging scopes is noted at the moment of the set, because it has
            // dropped back by the time a test could look. A 1 means the set came from inside
            // exactly one scope.
            m_aDragging.push_back(CCanvas::CCanvasDragging::m_nRefCount);
            return 0;
        }
        case msgDirectBlitView:
            // Steps are summed as well as counted, so a test can check the total way and the
            // number of messages apart from each other. A null step or a zero flag counts as no
            // move.
            if (const auto* by = reinterpret_cast<const gCPoint*>(intptr_t(value)); by && flag)
            {
                m_ptMoved.x += by->x;
                m_ptMoved.y += by->y;
                ++m_nMoves;
            }
            return 0;
        case msgViewChange:
            m_aChanges.push_back(long(value));
            return 0;
        default:
            return 0;
        }
    }
    float m_rScale = 1.0f;
    float m_rRotation = 0.0f;
    std::vector<float> m_aScales, m_aRotations;
    std::vector<long> m_aDragging, m_aChanges;
    gCPoint m_ptMoved;
    long m_nMoves = 0;
};

// A prompt that answers, as the string prompt does, with its custom data.
class CAnswer : public CQK3PromptPane
{
};

class MoverPaneTest : public CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        canvasWidget = new CWidget;
        (void)canvasWidget->SetSize(1000, 700, 0);
        // The backdrop takes the widget as a child here, and the fixture keeps just a plain
        // pointer to it, as it does for the pane, whose owner is m_aOwned.
        ASSERT_EQ(backdrop->AddChild(canvasWidget, 0), 0);
        canvas.m_pCanvasWidget = canvasWidget;
        spine.m_pCanvas = &canvas;
        spine.m_pScript = &script;
        spine.m_pForward = &view;
        // The backbone is installed after its pointers are filled in and before the pane is made,
        // so the pane finds the canvas, the script manager and the view from its first call on.
        m_Spine.emplace(&spine);
        pane = MakePane<CQK3CanvasMoverPane>();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        app.m_ptCursor = gCPoint(500, 300);
    }
    void TearDown() override
    {
        // The pane has to go first, while the backbone is still installed. The other way round,
        // its closing code would run without the fakes it was built with.
        m_aOwned.clear();
        m_Spine.reset();
        CBuiltPaneFixture::TearDown();
    }
    CQK2Control* Control(long id) const
    {
        for (long k = 0; k < pane->m_aControls.GetSize(); ++k)
            if (pane->m_aControls[k]->ID() == id)
                return pane->m_aControls[k];
        ADD_FAILURE() << "no control " << id;
        return nullptr;
    }
    // A press held while the pointer goes through the places (desktop),
    // let go after the last.
    long Press(long id, std::vector<gCPoint> places)
    {
        app.m_fLButtonDown = 1;
        // The places are queued before the call because HandleButtonDown does not return until the
        // gesture is decided: 2 for a drag, 0 when the click should follow. Places the pane never
        // asked for stay in m_aScript, which tells a test that a gesture ended early or never
        // waited.
        app.m_aScript.assign(places.begin(), places.end());
        const long r = pane->HandleButtonDown(Control(id));
        app.m_fLButtonDown = 0;
        return r;
    }
    // The places of a drag from the start by the steps along x.
    std::vector<gCPoint> AlongX(gCPoint start, std::vector<long> xs)
    {
        std::vector<gCPoint> places;
        for (long x : xs)
            places.push_back(gCPoint(start.x + x, start.y));
        return places;
    }
    gCString Shown(CTxWidget* text) const { return text ? text->String() : gCString(u"(none)"); }
    // The dial's point at the angle (clockwise from the right, as atan2 in
    // a y-down picture) and distance from its centre, on the desktop.
    gCPoint OnDial(float radians, float distance) const
    {
        // The centre is (size - 1) / 2 since pixel places are whole numbers: a dial 64 wide has
        // its middle at 31.5. The result is rounded to a whole pixel, so the angle the pane sees
        // is slightly off the one asked for, and tests on it need a tolerance.
        const float cx = float(pane->m_pDial->Width() - 1) * 0.5f, cy = float(pane->m_pDial->Height() - 1) * 0.5f;
        gCPoint p(int32_t(std::lround(cx + distance * std::cos(radians))),
                  int32_t(std::lround(cy + distance * std::sin(radians))));
        pane->m_pDial->LocalToDesktop(p);
        return p;
    }

    CView view;
    CFakeCanvas canvas;
    CFakeScriptManager script;
    CFakeBackbone spine;
    // Optional, so that installing can wait for SetUp. It is declared after the fakes because
    // members are destroyed in reverse order, which lets it go before the backbone it points to.
    std::optional<CScopedBackboneModule> m_Spine;
    CWidget* canvasWidget = nullptr;
    CQK3CanvasMoverPane* pane = nullptr;
};

TEST_F(MoverPaneTest, ZoomShowsWholePercentFromFiveToEightHundred)
{
    ASSERT_NE(pane->m_pZoomText, nullptr);
    // 12.0 would be 1200 % and stops at 800, and 0.04 and 0.01 are both lifted to 5. In between
    // the percentage is rounded, not cut: 0.125 is 12.5 and shows 13, 7.999 is 799.9 and shows
    // 800.
    const std::pair<float, const char16_t*> cases[] = {
        {1.0f, u"100%"}, {8.0f, u"800%"},  {12.0f, u"800%"}, {0.04f, u"5%"},
        {0.01f, u"5%"},  {2.5f, u"250%"}, {0.125f, u"13%"}, {7.999f, u"800%"},
    };
    for (const auto& [scale, shown] : cases)
    {
        EXPECT_EQ(pane->UpdateZoomIndicator(scale, 0), 0);
        EXPECT_EQ(Shown(pane->m_pZoomText), gCString(shown)) << scale;
    }
    // The canvas's own, on a broadcast and when asked.
    view.m_rScale = 3.0f;
    // -9999 is no scale but a request to read the view's own, so the text follows the 3.0 set
    // above and not the 5 % that clamping the argument would give.
    EXPECT_EQ(pane->UpdateZoomIndicator(-9999.0f, 0), 0);
    EXPECT_EQ(Shown(pane->m_pZoomText), gCString(u"300%"));
    float told = 0.5f;
    (void)pane->ProcessData(msgSetViewScale, nullptr, At(&told), 1);
    EXPECT_EQ(Shown(pane->m_pZoomText), gCString(u"50%"));
}

TEST_F(MoverPaneTest, RotationShowsWholeDegreesWithinOneTurn)
{
    ASSERT_NE(pane->m_pRotateText, nullptr);
    // Rounding comes before the wrap to one turn: 0.999 × 360 = 359.64 rounds to 360, which has to
    // show as 0° and not 360°. Negative turns count back from the top, so -0.25 is 270° and -3.5
    // is 180°.
    const std::pair<float, const char16_t*> cases[] = {
        {0.0f, u"0°"},    {0.999f, u"0°"},  {0.9988f, u"0°"},  {-0.25f, u"270°"}, {0.25f, u"90°"},
        {1.25f, u"90°"}, {0.5f, u"180°"}, {-3.5f, u"180°"}, {0.1f, u"36°"},
    };
    for (const auto& [turns, shown] : cases)
    {
        EXPECT_EQ(pane->UpdateRotateIndicator(turns, 0), 0);
        EXPECT_EQ(Shown(pane->m_pRotateText), gCString(shown)) << turns;
    }
    view.m_rRotation = 0.75f;
    // Exactly -1 asks for the view's own rotation, although other negative values are real
    // rotations, as -0.25 and -3.5 are above. Taken as a rotation it would show 0° instead of
    // 270°.
    EXPECT_EQ(pane->UpdateRotateIndicator(-1.0f, 0), 0);
    EXPECT_EQ(Shown(pane->m_pRotateText), gCString(u"270°"));
    float told = 0.5f;
    (void)pane->ProcessData(msgSetViewRotation, nullptr, At(&told), 1);
    EXPECT_EQ(Shown(pane->m_pRotateText), gCString(u"180°"));
}

// 1 % a pixel from the press, between 5 % and 800 %; a press that does not
// go 4 pixels sideways is a click.
TEST_F(MoverPaneTest, ZoomDragSetsOnePercentAPixelWithinItsRange)
{
    struct SCase
    {
        std::vector<long> xs;
        long result;
        float scale;
    };
    // Each case starts at 100 %. 150 pixels right gives 100 + 150 = 250 %; 300 left is already
    // below the floor and stays at 5 %, so the further way to -5000 changes nothing; 900 right
    // would be 1000 % and stops at 800. The last case strays 3 pixels at most and remains a click.
    const SCase cases[] = {
        {{2, 10, 80, 150}, 2, 2.5f},
        {{-10, -300, -5000}, 2, 0.05f},
        {{50, 900, 9000}, 2, 8.0f},
        {{1, 3, -3, 0}, 0, 1.0f},
    };
    for (const SCase& c : cases)
    {
        view = CView();
        const gCPoint start(500, 300);
        app.m_ptCursor = start;
        EXPECT_EQ(Press(CQK3CanvasMoverPane::kZoomControlID, AlongX(start, c.xs)), c.result);
        EXPECT_FLOAT_EQ(view.m_rScale, c.scale);
        if (c.result)
        {
            EXPECT_EQ(view.m_aChanges, (std::vector<long>{0, 1}));
            // A scale goes out only when it changed.
            for (size_t k = 1; k < view.m_aScales.size(); ++k)
                EXPECT_NE(view.m_aScales[k], view.m_aScales[k - 1]);
        }
        else
            EXPECT_TRUE(view.m_aScales.empty());
    }
}

TEST_F(MoverPaneTest, PanDragMovesTheViewByThePointersSteps)
{
    const gCPoint start(500, 300);
    app.m_ptCursor = start;
    // Five places make three moves: 502, 301 is still within the click's slack, and the repeated
    // 530, 290 is no step. The first step sent covers the slack as well, so the sum is the whole
    // way from the press: 470 - 500 = -30 and 350 - 300 = 50.
    EXPECT_EQ(Press(CQK3CanvasMoverPane::kPanControlID,
                    {gCPoint(502, 301), gCPoint(510, 300), gCPoint(530, 290), gCPoint(530, 290), gCPoint(470, 350)}),
              2);
    EXPECT_EQ(view.m_ptMoved.x, -30);
    EXPECT_EQ(view.m_ptMoved.y, 50);
    EXPECT_EQ(view.m_nMoves, 3) << "unchanged places send nothing";
    EXPECT_EQ(view.m_aChanges, (std::vector<long>{0, 1}));

    // Still: the click follows and resets the position.
    view = CView();
    app.m_ptCursor = start;
    EXPECT_EQ(Press(CQK3CanvasMoverPane::kPanControlID, {gCPoint(503, 297)}), 0);
    EXPECT_EQ(view.m_nMoves, 0);
    toolUI.m_aCommands.clear();
    EXPECT_EQ(pane->HandleButton(Control(CQK3CanvasMoverPane::kPanControlID)), 0);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK3CanvasMoverPane::kCmdResetPosition);
}

TEST_F(MoverPaneTest, ZoomControlClickOpensThePromptAndAltClickResetsTheScale)
{
    view.m_rScale = 1.5f;
    std::optional<int32_t> title, asker;
    gCString initial;
    bool validates = false;
    toolUI.m_fnOnCommand = [&](const auto& command)
    {
        if (command.m_nId != CQK3CanvasMoverPane::kCmdShowStringPrompt)
            return;
        // The value is a pointer to the prompt's setup, so what the test needs is copied out while
        // the command is being handled. The custom data names the control that asked; the pane
        // gets it back with the answer and uses it to tell a zoom from a rotation.
        const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(intptr_t(command.m_nValue));
        title = setup->m_nID;
        initial = setup->m_sText;
        validates = setup->m_pValidate != nullptr;
        for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
            if (setup->m_aCustomData[k].m_nKey == CQK3CanvasMoverPane::kPromptControlKey)
                asker = int32_t(setup->m_aCustomData[k].m_nValue);
    };
    EXPECT_EQ(pane->HandleButton(Control(CQK3CanvasMoverPane::kZoomControlID)), 0);
    EXPECT_EQ(title, std::optional<int32_t>(CQK3CanvasMoverPane::kZoomPromptText));
    EXPECT_EQ(asker, std::optional<int32_t>(CQK3CanvasMoverPane::kZoomControlID));
    // A scale of 1.5 is offered as the bare number 150 with no percent sign, in the form the
    // prompt's check accepts back.
    EXPECT_EQ(initial, gCString(u"150"));
    EXPECT_TRUE(validates);

    toolUI.m_fnOnCommand = nullptr;
    toolUI.m_aCommands.clear();
    // With this key held, 100 pixels sideways would be a clear drag but must return 0 and send no
    // scale. The click that follows then sends the reset command in place of the prompt.
    app.m_aKeysDown.insert(CAppBase::kKeyOption);
    EXPECT_EQ(Press(CQK3CanvasMoverPane::kZoomControlID, {gCPoint(600, 300)}), 0) << "no drag with Alt";
    EXPECT_TRUE(view.m_aScales.empty());
    EXPECT_EQ(pane->HandleButton(Control(CQK3CanvasMoverPane::kZoomControlID)), 0);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK3CanvasMoverPane::kCmdResetScale);
    app.m_aKeysDown.clear();
}

// Dragged more than 5 pixels, the rotation text and the 90, 180 and 270
// buttons carry the pane and swallow the click; the 0 button always clicks.
TEST_F(MoverPaneTest, RotationButtonsDragThePaneAfterFivePixelsButZeroAlwaysClicks)
{
    struct SCase
    {
        long id;
        gCPoint to;
        long result;
    };
    // The distance is judged on each axis by itself: 505, 295 is 5 off on both and still a click,
    // although the straight line is about 7.1 pixels. One axis reaching 6, as in 500, 294, is
    // enough to make it a drag.
    const SCase cases[] = {
        {CQK3CanvasMoverPane::kTurn90ID, gCPoint(506, 300), 2},
        {CQK3CanvasMoverPane::kTurn180ID, gCPoint(500, 294), 2},
        {CQK3CanvasMoverPane::kTurn270ID, gCPoint(520, 330), 2},
        {CQK3CanvasMoverPane::kRotationTextID, gCPoint(494, 300), 2},
        {CQK3CanvasMoverPane::kTurn90ID, gCPoint(505, 295), 0},
        {CQK3CanvasMoverPane::kRotationTextID, gCPoint(495, 305), 0},
        {CQK3CanvasMoverPane::kTurn0ID, gCPoint(540, 340), 0},
    };
    for (const SCase& c : cases)
    {
        app.m_ptCursor = gCPoint(500, 300);
        EXPECT_EQ(Press(c.id, {c.to, c.to}), c.result) << c.id << " to " << c.to.x << ", " << c.to.y;
        EXPECT_TRUE(view.m_aRotations.empty()) << "a press turns nothing";
        if (c.id == CQK3CanvasMoverPane::kTurn0ID)
        {
            EXPECT_EQ(app.m_aScript.size(), 2u) << "the 0 button does not wait for a drag";
        }
    }
}

TEST_F(MoverPaneTest, QuarterTurnButtonsTurnTheViewAsOneRecordedChange)
{
    script.m_nState = CScriptManagerFace::kRecording;
    const std::pair<long, float> cases[] = {
        {CQK3CanvasMoverPane::kTurn90ID, 0.25f},
        {CQK3CanvasMoverPane::kTurn180ID, 0.5f},
        {CQK3CanvasMoverPane::kTurn270ID, 0.75f},
        {CQK3CanvasMoverPane::kTurn0ID, 0.0f},
    };
    // The count is read after the pane was built and shown, and each click must raise it by
    // exactly one. A turn recorded twice or not at all fails at the button that did it.
    int recorded = script.m_nViewsRecorded;
    for (const auto& [id, turns] : cases)
    {
        view = CView();
        EXPECT_EQ(pane->HandleButton(Control(id)), 0);
        EXPECT_EQ(view.m_aRotations, std::vector<float>{turns}) << id;
        EXPECT_EQ(view.m_aDragging, std::vector<long>{1}) << "inside a dragging scope";
        EXPECT_EQ(view.m_aChanges, (std::vector<long>{0, 1}));
        EXPECT_EQ(script.m_nViewsRecorded, ++recorded);
    }
    script.m_nState = 0;
    EXPECT_EQ(pane->HandleButton(Control(CQK3CanvasMoverPane::kTurn90ID)), 0);
    EXPECT_EQ(script.m_nViewsRecorded, recorded) << "nothing recorded while no script records";
}

// The ring turns the view by the pointer's angle about the dial's centre;
// with Shift in 15-degree steps counted from upright; always within one
// turn.
TEST_F(MoverPaneTest, RingDragTurnsTheViewAndShiftSnapsToFifteenDegreesFromZero)
{
    ASSERT_NE(pane->m_pDial, nullptr);
    constexpr float kPi = 3.14159265f;
    struct SCase
    {
        float r0;
        float to; // the pointer's end angle; it starts at 0 (right)
        bool shift;
        float turns;
    };
    // The pointer's angle is added to r0 first and the sum is then snapped: 0.1 + 0.25 turns is
    // 126 degrees, or 8.4 steps of 15, which gives 8 steps. Without Shift the sum is just wrapped:
    // 0.9 + 0.25 = 1.15 becomes 0.15, and 0.1 - 0.25 = -0.15 becomes 0.85.
    const SCase cases[] = {
        {0.1f, kPi / 2, false, 0.35f},
        {0.1f, kPi / 2, true, 8.0f / 24.0f},  // 126 degrees: snapped to 120, not 0.1 + 90
        {0.02f, kPi / 4, true, 3.0f / 24.0f}, // 52.2 degrees: snapped to 45
        {0.9f, kPi / 2, false, 0.15f},        // past the full turn
        {0.1f, -kPi / 2, false, 0.85f},       // back past upright
    };
    for (const SCase& c : cases)
    {
        view = CView();
        view.m_rRotation = c.r0;
        if (c.shift)
            app.m_aKeysDown.insert(CAppBase::kKeyShift);
        app.m_ptCursor = OnDial(0.0f, 50.0f);
        app.m_fLButtonDown = 1;
        // The way is cut in thirds of at most 30 degrees, so the pointer passes along the arc in
        // the wanted direction and the turns in between are checked too.
        app.m_aScript = {OnDial(c.to / 3, 50.0f), OnDial(c.to * 2 / 3, 50.0f), OnDial(c.to, 50.0f)};
        CWidget* handled = nullptr;
        gCPoint at;
        EXPECT_EQ(CQK3CanvasMoverPane::RingProc(pane, pane->m_pDial, handled, at), 0);
        app.m_fLButtonDown = 0;
        app.m_aKeysDown.clear();
        ASSERT_FALSE(view.m_aRotations.empty());
        // The tolerance of 0.004 turns, about 1.4 degrees, covers the rounding of the dial points
        // to whole pixels. Snapped values get the much tighter check below, as they must lie on a
        // step.
        EXPECT_NEAR(view.m_aRotations.back(), c.turns, 0.004f) << c.r0 << " by " << c.to;
        for (float r : view.m_aRotations)
        {
            EXPECT_TRUE(r >= 0.0f && r < 1.0f) << r;
            if (c.shift)
            {
                EXPECT_NEAR(r * 24.0f, std::round(r * 24.0f), 1e-4f) << r;
            }
        }
        for (long dragging : view.m_aDragging)
            EXPECT_EQ(dragging, 1);
        EXPECT_EQ(view.m_aChanges, (std::vector<long>{0, 1}));
        EXPECT_EQ(CBackdrop::TopModal(), nullptr) << "the capture ends";
    }
    EXPECT_GT(canvas.m_nConstrained, 0);
}

// The framework cursor stays still while the view slides under it, and is
// brought to the pointer once the pan is over.
TEST_F(MoverPaneTest, PanDragHoldsTheFrameworkCursorUntilItEnds)
{
    app.m_ptCursor = gCPoint(500, 300);
    app.m_nCursorBeats = 0;
    EXPECT_EQ(Press(CQK3CanvasMoverPane::kPanControlID,
                    {gCPoint(510, 300), gCPoint(520, 310), gCPoint(530, 320), gCPoint(540, 330)}),
              2);
    EXPECT_EQ(view.m_nMoves, 4);
    // Four places moved the view, yet the framework cursor was updated a single time. The next
    // line checks that its heartbeat is running again afterwards.
    EXPECT_EQ(app.m_nCursorBeats, 1) << "once, at the end";
    EXPECT_EQ(app.CursorHeartRuns(), 1);

    // The zoom drag leaves it running.
    app.m_nCursorBeats = 0;
    EXPECT_EQ(Press(CQK3CanvasMoverPane::kZoomControlID, AlongX(gCPoint(500, 300), {10, 20, 30})), 2);
    EXPECT_GE(app.m_nCursorBeats, 3);
}

// A pane closed during one of its drags (a shortcut or command handled in
// the drag's heartbeat) still gives back the guides it hid and closes the
// canvas's view change, and the gesture is still recorded.
TEST_F(MoverPaneTest, DragsWhosePaneClosesMidwayGiveTheCanvasBack)
{
    CFakePaintSymmetryManager symmetry;
    symmetry.m_fActive = 1;
    spine.m_pSymmetry = &symmetry;
    script.m_nState = CScriptManagerFace::kRecording;
    enum EDrag
    {
        kPan,
        kZoom,
        kRing
    };
    for (EDrag drag : {kPan, kZoom, kRing})
    {
        SCOPED_TRACE(drag);
        view = CView();
        // Both guides are made visible anew for each drag, so the checks after it depend on that
        // drag alone and not on what the one before left behind.
        spine.m_XFormOverlay.m_fVisible = 1;
        symmetry.m_fVisible = 1;
        const int recorded = script.m_nViewsRecorded;
        const long constrained = canvas.m_nConstrained;
        // The first drag uses the pane from SetUp. Each later one needs a new pane, because the
        // drag before it destroyed its own.
        if (!pane)
        {
            pane = MakePane<CQK3CanvasMoverPane>();
            ASSERT_NE(pane, nullptr);
            ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        }
        // The pane goes on the drag's third beat, the button still down.
        int beats = 0;
        // Clearing the owner list destroys the pane inside its own drag loop, so the code after
        // the beat must not touch the pane again. Six places are queued and the pane goes on beat
        // three, which is why some must be left over. The hook refers to the local counter and is
        // removed before that goes out of scope.
        app.m_fnBeat = [&]() {
            if (++beats == 3)
                m_aOwned.clear();
        };
        const gCPoint start = drag == kRing ? OnDial(0.0f, 50.0f) : gCPoint(500, 300);
        app.m_ptCursor = start;
        std::vector<gCPoint> places;
        for (long k = 1; k <= 6; ++k)
            places.push_back(drag == kRing ? OnDial(0.1f * float(k), 50.0f) : gCPoint(start.x + 10 * k, start.y));
        app.m_fLButtonDown = 1;
        app.m_aScript.assign(places.begin(), places.end());
        if (drag == kRing)
        {
            CWidget* handled = nullptr;
            gCPoint at;
            EXPECT_EQ(CQK3CanvasMoverPane::RingProc(pane, pane->m_pDial, handled, at), 0);
        }
        else
            (void)pane->HandleButtonDown(Control(drag == kPan ? CQK3CanvasMoverPane::kPanControlID
                                                              : CQK3CanvasMoverPane::kZoomControlID));
        app.m_fLButtonDown = 0;
        app.m_fnBeat = nullptr;
        ASSERT_TRUE(m_aOwned.empty()) << "the pane closed during the drag";
        // The pointer dangles once the owner list has been cleared; null is also what makes the
        // next round build a new pane.
        pane = nullptr;
        EXPECT_FALSE(app.m_aScript.empty()) << "the drag ended with its pane";

        EXPECT_EQ(view.m_aChanges, (std::vector<long>{0, 1}));
        EXPECT_EQ(spine.m_XFormOverlay.Visible(), 1);
        EXPECT_EQ(symmetry.Visible(), 1);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        EXPECT_EQ(app.CursorHeartRuns(), 1);
        EXPECT_EQ(script.m_nViewsRecorded, recorded + 1);
        // The ring drag makes the canvas constrain itself once, even when its pane has gone; pan
        // and zoom do not.
        EXPECT_EQ(canvas.m_nConstrained, constrained + (drag == kRing ? 1 : 0));
    }
    // The symmetry manager is a local of this test, while the backbone lives on into TearDown and
    // must not keep a pointer to it.
    spine.m_pSymmetry = nullptr;
}

// The prompts' answers: numbers clamped to the range, anything else
// refused by the prompt and, should it come anyway, ignored.
TEST_F(MoverPaneTest, PromptAnswersSetNumbersAndRefuseText)
{
    struct SCase
    {
        long asker;
        const char16_t* text;
        bool sets;
        float value;
    };
    // Numbers are clamped, not wrapped: 2000 % becomes 8.0 and 1 % becomes 0.05. For rotation, 400
    // stops at 360, which is a full turn and so 0, and -90 stops at 0, whereas the rotation text
    // shows -0.25 turns as 270°. Spaces around a number are accepted, but a decimal comma,
    // trailing letters or an empty text are not.
    const SCase cases[] = {
        {CQK3CanvasMoverPane::kZoomControlID, u"200", true, 2.0f},
        {CQK3CanvasMoverPane::kZoomControlID, u"2000", true, 8.0f},
        {CQK3CanvasMoverPane::kZoomControlID, u"1", true, 0.05f},
        {CQK3CanvasMoverPane::kZoomControlID, u" 12.5 ", true, 0.125f},
        {CQK3CanvasMoverPane::kZoomControlID, u"abc", false, 0.0f},
        {CQK3CanvasMoverPane::kZoomControlID, u"", false, 0.0f},
        {CQK3CanvasMoverPane::kZoomControlID, u"1,5", false, 0.0f},
        {CQK3CanvasMoverPane::kRotationTextID, u"90", true, 0.25f},
        {CQK3CanvasMoverPane::kRotationTextID, u"400", true, 0.0f}, // clamped to the full turn: upright
        {CQK3CanvasMoverPane::kRotationTextID, u"360", true, 0.0f},
        {CQK3CanvasMoverPane::kRotationTextID, u"-90", true, 0.0f},
        {CQK3CanvasMoverPane::kRotationTextID, u"12x", false, 0.0f},
        {CQK3CanvasMoverPane::kTurn90ID, u"90", false, 0.0f}, // another asker: nothing
    };
    script.m_nState = CScriptManagerFace::kRecording;
    for (const SCase& c : cases)
    {
        view = CView();
        CAnswer prompt;
        ASSERT_EQ(prompt.m_aCustomData.Add(CQK3StringPromptCustomData(CQK3CanvasMoverPane::kPromptControlKey, c.asker)),
                  0);
        const gCString text(c.text);
        const int recorded = script.m_nViewsRecorded;
        (void)pane->ProcessData(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&prompt), At(&text), 1);
        // A refused answer must leave both logs empty, so this choice matters just for the cases
        // that set a value.
        const std::vector<float>& sent =
            c.asker == CQK3CanvasMoverPane::kZoomControlID ? view.m_aScales : view.m_aRotations;
        if (c.sets)
        {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_FLOAT_EQ(sent[0], c.value);
            EXPECT_EQ(view.m_aChanges, (std::vector<long>{0, 1}));
        }
        else
        {
            EXPECT_TRUE(view.m_aScales.empty() && view.m_aRotations.empty());
        }
        EXPECT_EQ(script.m_nViewsRecorded, recorded + 1) << "recorded after every answer";

        // What the prompt itself lets close.
        int32_t message = -1, question = -1;
        // The check sees the text and not who asked, so "90" passes it even for the 90 button,
        // whose answer the pane then ignores.
        const bool number = c.sets || c.asker == CQK3CanvasMoverPane::kTurn90ID;
        EXPECT_EQ(CQK3CanvasMoverPane::NumberOnly(nullptr, text, message, question), number ? 1 : 0);
    }
}
} // namespace moverpanetest

namespace moverpanetest
{
// The dial lights up in the accent's tick colour at once while its ring is
// dragged, and goes back to the idle colour over a quarter of a second.
TEST_F(MoverPaneTest, DialHighlightsWhileItsRingIsDraggedAndFadesAfter)
{
    CImWidget* dial = pane->m_pDial;
    ASSERT_NE(dial, nullptr);
    ASSERT_NE(dial->Image(), nullptr);
    // Counts pixels that have some alpha and exactly the given colour. Places where ticks or
    // labels are blended in drop out, which is why the tests ask for more than 1000 and not for a
    // fixed number.
    auto count = [&](CPixel colour)
    {
        CImNav nav(dial->Image());
        long n = 0;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                n += nav.Row(y)[x].A() && nav.Row(y)[x].Colour() == colour.Colour();
        return n;
    };
    const CPixel lit = CQK3CanvasMoverPane::TickColour(pane->m_pxAccent);
    EXPECT_EQ(dial->GetUserData(0), 0u);
    // Making the dial modal stands in for a held ring: the heartbeat goes by that state, so no
    // pointer script is needed. User data 0 holds the strength of the highlight, from 0 for idle
    // to 255 for fully lit, and jumps to 255 in a single beat.
    ASSERT_EQ(backdrop->DoSoftModal(dial), 0);
    EXPECT_EQ(CQK3CanvasMoverPane::RingHeartbeatProc(pane, dial), 0);
    EXPECT_EQ(dial->GetUserData(0), 255u);
    EXPECT_GT(count(lit), 1000) << "the ring in the accent's tick colour";

    ASSERT_EQ(backdrop->EndModal(), 0);
    // This beat sees the ring released and starts the fade. 100 of the 250 milliseconds later the
    // strength lies strictly between the ends, and another 300 carry it past the end, where it
    // must stop at 0.
    EXPECT_EQ(CQK3CanvasMoverPane::RingHeartbeatProc(pane, dial), 0);
    Advance(100);
    EXPECT_EQ(CQK3CanvasMoverPane::RingHeartbeatProc(pane, dial), 0);
    const uint32_t midway = dial->GetUserData(0);
    EXPECT_GT(midway, 0u);
    EXPECT_LT(midway, 255u) << "on its way down";
    Advance(300);
    EXPECT_EQ(CQK3CanvasMoverPane::RingHeartbeatProc(pane, dial), 0);
    EXPECT_EQ(dial->GetUserData(0), 0u);
    EXPECT_GT(count(CPixel(CQK3CanvasMoverPane::kIdleColour)), 1000) << "the ring idle again";
}
} // namespace moverpanetest
