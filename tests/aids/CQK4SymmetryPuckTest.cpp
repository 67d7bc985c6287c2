#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

#include "CAppBase.h"
#include "CFakeBackbone.h"
#include "CFakePane.h"
#include "CFakeScriptManager.h"
#include "CMaskWidget.h"
#include "CPaintSymmetryManager.h"
#include "CProjectInfo.h"
#include "CQK2Control.h"
#include "CQK4SymmetryPuck.h"
#include "CRecordingUndoRecorder.h"
#include "DragNoticeChecks.h"
#include "PodPaneTestSupport.h"
#include "gCImageList8.h"

// The symmetry puck built from the shipped resources over a real symmetry
// manager: its face and kind icon, where it sits, the press that opens the
// menu, the move, turn and segment drags as the pointer and the held keys
// take them, and drags whose painting, pane or puck is not there.
namespace pucktest
{
using Manager = CPaintSymmetryManager;
using Puck = CQK4SymmetryPuck;

int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The canvas's view: the painting shown at twice its size, its corner 100
// pixels in and 50 down; every other request goes to the symmetry manager,
// as the backbone hands its messages on.
class CView : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgTranslatePoint || id == msgUnTranslatePoint)
        {
            if (auto* p = reinterpret_cast<gCRPoint*>(intptr_t(value)))
                *p = id == msgTranslatePoint ? gCRPoint((p->x - 100.0f) / 2.0f, (p->y - 50.0f) / 2.0f)
                                             : gCRPoint(p->x * 2.0f + 100.0f, p->y * 2.0f + 50.0f);
            return 0;
        }
        return m_pManager ? m_pManager->ProcessData(id, data, value, flag) : 0;
    }
    Manager* m_pManager = nullptr;
};

// The offsets of a drag from its press, a pixel at a time (or `stride`)
// along the longer axis.
std::vector<gCPoint> Steps(long dx, long dy, long stride = 1)
{
    std::vector<gCPoint> path;
    const long n = std::max(std::abs(dx), std::abs(dy));
    for (long i = stride; i < n + stride; i += stride)
    {
        const long k = std::min(i, n);
        path.push_back(gCPoint(int32_t(dx * k / n), int32_t(dy * k / n)));
    }
    return path;
}

// Offsets from a press 10 pixels right of the puck's middle: out to 40
// pixels, then round the middle from its right, from one turn to another in
// so many steps.
std::vector<gCPoint> RoundTheMiddle(double fromTurn, double toTurn, int steps)
{
    std::vector<gCPoint> path;
    for (int r = 11; r <= 40; ++r)
        path.push_back(gCPoint(r - 10, 0));
    for (int k = 1; k <= steps; ++k)
    {
        const double t = 6.283185307179586 * (fromTurn + (toTurn - fromTurn) * k / steps);
        path.push_back(gCPoint(int32_t(std::lround(40.0 * std::cos(t))) - 10,
                               int32_t(std::lround(40.0 * std::sin(t)))));
    }
    return path;
}

class SymmetryPuckTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        view.m_pManager = &manager;
        spine.m_pSymmetry = &manager;
        spine.m_pUndo = &undo;
        spine.m_pScript = &script;
        spine.m_pProjectInfo = &project;
        spine.m_pForward = &view;
        script.m_nState = CScriptManagerFace::kRecording;
        m_Spine.emplace(&spine);
        puck = MakePane<Puck>();
        ASSERT_NE(puck, nullptr);
        ASSERT_EQ(puck->Show(0, 0, 0, nullptr), 0);
    }
    void TearDown() override
    {
        app.m_fnBeat = nullptr;
        m_aOwned.clear();
        m_Spine.reset();
        CBuiltPaneFixture::TearDown();
    }

    CWidget* Button() const
    {
        CQK2Control* control = puck->GetControl(Puck::kButtonID);
        return control ? control->Root() : nullptr;
    }
    CMaskWidget* Icon() const
    {
        CWidget* button = Button();
        return button ? dynamic_cast<CMaskWidget*>(button->FindByID(uint32_t(Puck::kKindIconID))) : nullptr;
    }
    // The puck's middle in the main window.
    gCPoint Middle() const
    {
        const gCRect& r = puck->Root()->ClientRect();
        return gCPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A press on the puck (its middle and the offset) passed down the
    // widget tree, the pointer then taken through the offsets from the
    // press with the keys held; the button goes up after the last.
    void Press(const std::vector<gCPoint>& path, std::set<uint32_t> keys = {}, gCPoint offset = gCPoint())
    {
        CWidget* button = Button();
        ASSERT_NE(button, nullptr);
        gCPoint at(button->Width() / 2 + offset.x, button->Height() / 2 + offset.y);
        button->LocalToDesktop(at);
        app.m_ptCursor = at;
        gCPoint local = at;
        backdrop->DesktopToLocal(local);
        CWidget* found = nullptr;
        gCPoint probe = local;
        (void)backdrop->PassRolloverTest(found, probe);
        (void)backdrop->PassRolloverTest();
        app.m_aScript.clear();
        for (const gCPoint& p : path)
            app.m_aScript.push_back(gCPoint(at.x + p.x, at.y + p.y));
        app.m_aKeysDown = keys;
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        (void)backdrop->PassButtonDownL(handled, local);
        app.m_fLButtonDown = 0;
        app.m_aKeysDown.clear();
    }
    long Protections() const
    {
        long n = 0;
        for (const auto& r : undo.m_aRecords)
            n += r.m_sName == "ProtectSymmetryChange";
        return n;
    }

    Manager manager;
    CView view;
    CRecordingUndoRecorder undo;
    CFakeScriptManager script;
    CProjectInfo project{400, 300, nullptr};
    CFakeBackbone spine;
    std::optional<CScopedBackboneModule> m_Spine;
    Puck* puck = nullptr;
};

TEST_F(SymmetryPuckTest, ShowsItsFaceAndAKindIconAndTakesNoTrackpadGestures)
{
    ASSERT_NE(puck->Platter(), nullptr);
    CImage* face = puck->Platter()->Image();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetWidth(), 44);
    EXPECT_EQ(face->GetHeight(), 44);
    const CXFormWidget* xform = puck->Root();
    EXPECT_EQ(xform->m_fGestureMove, 0);
    EXPECT_EQ(xform->m_fGestureRotate, 0);
    EXPECT_EQ(xform->m_fGestureScale, 0);
    ASSERT_EQ(puck->m_aControls.GetSize(), 1);
    EXPECT_EQ(puck->GetControl(-1), nullptr);
    CMaskWidget* icon = Icon();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->Image(), nullptr);
    EXPECT_TRUE(icon->Visible());
    EXPECT_EQ(icon->Width(), 30);
    EXPECT_EQ(icon->Height(), 30);
    EXPECT_EQ(icon->Opacity(), 120);
    ASSERT_NE(icon->ImageList(), nullptr);
    EXPECT_EQ(icon->ImageList()->GetCount(), 2);
}

TEST_F(SymmetryPuckTest, RotateShowsIconZeroAndEveryMirrorKindIconOne)
{
    CMaskWidget* icon = Icon();
    ASSERT_NE(icon, nullptr);
    // Told by the message the kind changes with.
    for (const auto& [kind, shown] : {std::pair{3, 0L}, {0, 1L}, {3, 0L}, {1, 1L}, {3, 0L}, {2, 1L}, {3, 0L}, {4, 1L}})
    {
        int32_t told = kind;
        EXPECT_EQ(puck->ProcessData(msgSymmetryKind, nullptr, At(&told), 1), 0);
        EXPECT_EQ(icon->ImageIndex(), shown) << kind;
    }
    // A kind the manager would not keep is asked of it.
    manager.SetSymmetryType(Manager::kRotate, 0);
    for (int32_t told : {9, -1})
    {
        EXPECT_EQ(puck->ProcessData(msgSymmetryKind, nullptr, At(&told), 1), 0);
        EXPECT_EQ(icon->ImageIndex(), 0) << told;
    }
    // Shown again, it reads the kind.
    manager.SetSymmetryType(Manager::kMirrorV, 0);
    ASSERT_EQ(puck->Hide(0, 0, 0), 0);
    ASSERT_EQ(puck->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(icon->ImageIndex(), 1);
}

TEST_F(SymmetryPuckTest, SitsOnTheCentreAndFollowsTheGuideWhileShown)
{
    // The middle of 400 x 300 shown twice its size from (100, 50).
    EXPECT_EQ(Middle(), gCPoint(500, 350));
    gCRPoint moved(320.4f, 180.6f);
    (void)puck->ProcessData(Manager::kMsgGuideMoved, &manager, At(&moved), 1);
    EXPECT_EQ(Middle(), gCPoint(320, 181));

    ASSERT_EQ(puck->Hide(0, 0, 0), 0);
    gCRPoint unseen(700.0f, 500.0f);
    (void)puck->ProcessData(Manager::kMsgGuideMoved, &manager, At(&unseen), 1);
    EXPECT_EQ(Middle(), gCPoint(320, 181)) << "a hidden puck stays";
    manager.SetSymmetryCentre(gCRPoint(0.25f, 0.75f), 0);
    ASSERT_EQ(puck->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(Middle(), gCPoint(300, 500)) << "shown, it finds the centre";
}

TEST_F(SymmetryPuckTest, APressWithoutFourPixelsOfTravelOpensTheSymmetryMenuAndChangesNothing)
{
    for (const std::set<uint32_t>& keys : {std::set<uint32_t>{}, {CAppBase::kKeyOption}, {CAppBase::kKeyCommand}})
    {
        menus.m_aPopups.clear();
        Press({gCPoint(1, 0), gCPoint(4, -4), gCPoint(-4, 4), gCPoint(2, 2)}, keys);
        ASSERT_EQ(menus.m_aPopups.size(), 1u);
        EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, Puck::kSymmetryMenu);
        EXPECT_EQ(menus.m_aPopups[0].m_pTarget, puck);
    }
    EXPECT_EQ(manager.SegmentCount(), 4);
    EXPECT_EQ(manager.Rotation(), 0.0f);
    EXPECT_EQ(manager.SymmetryCentre().x, 0.5f);
    EXPECT_EQ(manager.SymmetryCentre().y, 0.5f);
    EXPECT_EQ(Protections(), 0);
    EXPECT_TRUE(script.m_aCommandLines.empty());
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(SymmetryPuckTest, AnAltDragStepsTheSegmentsEveryElevenPixelsWithinTwoToTwelve)
{
    struct SRow
    {
        int32_t kind;
        long segments;
        long across;
        std::vector<long> counts;
    };
    const SRow rows[] = {
        {Manager::kMirror, 4, 30, {4, 6, 8}},  {Manager::kRotate, 4, 30, {4, 5, 6}},
        {Manager::kMirror, 4, -30, {4, 2}},    {Manager::kRotate, 3, -30, {3, 2}},
        {Manager::kMirror, 12, 40, {12}},      {Manager::kRotate, 12, 25, {12}},
        {Manager::kMirror, 5, 11, {5, 6}},     {Manager::kMirror, 4, 10, {4}},
        // A painting's 20 is not pulled down by a step up.
        {Manager::kRotate, 20, 30, {20}},      {Manager::kRotate, 20, -11, {20, 12}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << ", " << row.segments << ", " << row.across);
        manager.SetSymmetryType(row.kind, 0);
        manager.SetSegmentCount(row.segments, 0);
        menus.m_aPopups.clear();
        undo.m_aRecords.clear();
        script.m_aCommandLines.clear();
        std::vector<long> seen{manager.SegmentCount()};
        app.m_fnBeat = [&]
        {
            if (manager.SegmentCount() != seen.back())
                seen.push_back(manager.SegmentCount());
        };
        Press(Steps(row.across, 0), {CAppBase::kKeyOption});
        app.m_fnBeat = nullptr;
        if (manager.SegmentCount() != seen.back())
            seen.push_back(manager.SegmentCount());
        EXPECT_EQ(seen, row.counts);
        EXPECT_TRUE(menus.m_aPopups.empty()) << "a drag opens no menu";
        EXPECT_EQ(Protections(), 1);
        EXPECT_EQ(script.m_aCommandLines.size(), 1u);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(SymmetryPuckTest, AMoveDragCarriesTheCentreWithThePuckAndShiftKeepsItToOneAxis)
{
    struct SRow
    {
        bool shift;
        gCPoint by;
        gCPoint offset;
        gCRPoint centre;
        gCPoint middle;
    };
    const SRow rows[] = {
        {false, gCPoint(40, 10), gCPoint(), gCRPoint(0.55f, 0.5f + 5.0f / 300.0f), gCPoint(540, 360)},
        {true, gCPoint(40, 10), gCPoint(), gCRPoint(0.55f, 0.5f), gCPoint(540, 350)},
        {true, gCPoint(10, 40), gCPoint(), gCRPoint(0.5f, 0.5f + 20.0f / 300.0f), gCPoint(500, 390)},
        // Grabbed off its middle, the middle still lands on the centre.
        {false, gCPoint(40, 0), gCPoint(7, -5), gCRPoint(0.55f, 0.5f), gCPoint(540, 350)},
        // Past the painting's edge the centre stays on it, and so does the
        // puck.
        {false, gCPoint(600, 0), gCPoint(), gCRPoint(1.0f, 0.5f), gCPoint(900, 350)},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.by.x << ", " << row.by.y << (row.shift ? " with Shift" : ""));
        manager.SetSymmetryCentre(gCRPoint(0.5f, 0.5f), 0);
        (void)puck->UpdatePuckPosition(0, nullptr, nullptr);
        ASSERT_EQ(Middle(), gCPoint(500, 350));
        menus.m_aPopups.clear();
        Press(Steps(row.by.x, row.by.y, row.by.x > 100 ? 10 : 1),
              row.shift ? std::set<uint32_t>{CAppBase::kKeyShift} : std::set<uint32_t>{}, row.offset);
        EXPECT_FLOAT_EQ(manager.SymmetryCentre().x, row.centre.x);
        EXPECT_FLOAT_EQ(manager.SymmetryCentre().y, row.centre.y);
        EXPECT_EQ(Middle(), row.middle);
        EXPECT_TRUE(menus.m_aPopups.empty());
    }
}

TEST_F(SymmetryPuckTest, ACtrlDragTurnsTheAxesAboutThePuckAndBackToItsStartKeepsTheRotation)
{
    // Pressed 10 pixels right of the puck's middle, out to 40 pixels and
    // round the middle from its right: a quarter of the way round turns the
    // axes a quarter.
    struct SRow
    {
        bool shift;
        double turn;
        float rotation;
    };
    for (const SRow& row : {SRow{false, 1.0, 0.1f}, SRow{false, 0.25, 0.35f}, SRow{true, 0.25, 8.0f / 24.0f},
                            SRow{false, -1.0, 0.1f}})
    {
        SCOPED_TRACE(testing::Message() << row.turn << (row.shift ? " with Shift" : ""));
        manager.SetSymmetryRotation(0.1f, 0);
        float furthest = 0.0f;
        app.m_fnBeat = [&] { furthest = std::max(furthest, std::fabs(manager.Rotation() - 0.1f)); };
        std::set<uint32_t> keys{CAppBase::kKeyCommand};
        if (row.shift)
            keys.insert(CAppBase::kKeyShift);
        std::vector<gCPoint> path = RoundTheMiddle(0.0, row.turn, 64);
        if (std::fabs(row.turn) == 1.0)
            for (int r = 39; r >= 10; --r)
                path.push_back(gCPoint(r - 10, 0));
        Press(path, keys, gCPoint(10, 0));
        app.m_fnBeat = nullptr;
        if (std::fabs(row.turn) == 1.0)
        {
            EXPECT_EQ(manager.Rotation(), 0.1f) << "back at the press, exactly where it was";
            EXPECT_GT(furthest, 0.2f) << "it turned on the way";
        }
        else
        {
            // The pointer's angle jumps a whole turn where it crosses the
            // left of the pivot; a whole turn more or less is the same axes.
            const double turns = double(manager.Rotation()) - double(row.rotation);
            EXPECT_NEAR(turns - std::round(turns), 0.0, 1e-5);
        }
        EXPECT_EQ(manager.SymmetryCentre().x, 0.5f) << "a turn moves no centre";
    }
}

TEST_F(SymmetryPuckTest, AxesTurnedPastHalfATurnKeepTheirRotationWithinOneTurn)
{
    struct SRow
    {
        double turn;
        float rotation;
    };
    for (const SRow row : {SRow{190.0 / 360.0, 190.0f / 360.0f}, SRow{-190.0 / 360.0, 170.0f / 360.0f},
                           SRow{370.0 / 360.0, 10.0f / 360.0f}, SRow{1.0, 0.0f}})
    {
        SCOPED_TRACE(row.turn * 360.0);
        manager.SetSymmetryRotation(0.0f, 0);
        std::vector<gCPoint> path = RoundTheMiddle(0.0, row.turn, 72);
        // A whole turn comes back to the press itself.
        if (row.turn == 1.0)
            for (int r = 39; r >= 10; --r)
                path.push_back(gCPoint(r - 10, 0));
        Press(path, {CAppBase::kKeyCommand}, gCPoint(10, 0));
        EXPECT_GE(manager.Rotation(), 0.0f);
        EXPECT_LT(manager.Rotation(), 1.0f);
        EXPECT_NEAR(manager.Rotation(), row.rotation, 0.004f);
    }
    EXPECT_EQ(manager.Rotation(), 0.0f) << "a whole turn leaves no rotation";
}

TEST_F(SymmetryPuckTest, EveryDragTellsTheInterfaceAndLeavesThePuckItselfWhereItIs)
{
    struct SRow
    {
        const char* name;
        std::set<uint32_t> keys;
        std::vector<gCPoint> path;
        bool drag;
    };
    const SRow rows[] = {
        {"moves", {}, Steps(40, 10), true},
        {"turns", {CAppBase::kKeyCommand}, RoundTheMiddle(0.0, 0.25, 16), true},
        {"steps the segments", {CAppBase::kKeyOption}, Steps(30, 0), true},
        {"a click opens the menu", {}, {gCPoint(1, 0), gCPoint(2, 2)}, false},
    };
    dragnotices::Watch(toolUI);
    // Another pane, which is to step aside should the pointer pass over it.
    CFakePane other;
    const dragnotices::CAreasHandedIn areas(toolUI, {puck, &other});
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        manager.SetSymmetryCentre(gCRPoint(0.5f, 0.5f), 0);
        (void)puck->UpdatePuckPosition(0, nullptr, nullptr);
        toolUI.m_aRequests.clear();
        toolUI.m_aDragCheck.clear();
        bool puckChecked = false, otherChecked = false;
        app.m_fnBeat = [&]
        {
            for (const auto& entry : toolUI.m_aDragCheck)
            {
                puckChecked = puckChecked || entry->m_pPane == puck;
                otherChecked = otherChecked || entry->m_pPane == &other;
            }
        };
        const gCPoint offset = row.keys.count(CAppBase::kKeyCommand) ? gCPoint(10, 0) : gCPoint();
        gCPoint from(Button()->Width() / 2 + offset.x, Button()->Height() / 2 + offset.y);
        Button()->LocalToDesktop(from);
        Press(row.path, row.keys, offset);
        app.m_fnBeat = nullptr;
        if (row.drag)
        {
            const gCPoint last(from.x + row.path.back().x, from.y + row.path.back().y);
            EXPECT_TRUE(dragnotices::OneDrag(toolUI, puck, last));
            EXPECT_TRUE(otherChecked);
            EXPECT_FALSE(puckChecked);
        }
        else
            EXPECT_TRUE(dragnotices::NoDrag(toolUI, puck));
        EXPECT_EQ(spine.CountOf(msgLayerChanged), 0) << "no paint was laid down";
    }
}

TEST_F(SymmetryPuckTest, AMoveDragWithoutAPaintingOrWithAnEmptyOneMovesNothing)
{
    CProjectInfo noWidth(0, 300, nullptr);
    CProjectInfo noHeight(400, 0, nullptr);
    for (CProjectInfo* painting : {static_cast<CProjectInfo*>(nullptr), &noWidth, &noHeight})
    {
        spine.m_pProjectInfo = painting;
        // The backbone answers no painting with a null.
        if (!painting)
            spine.m_aAnswers[msgGetProjectInfo] = 0;
        menus.m_aPopups.clear();
        Press(Steps(40, 10));
        spine.m_aAnswers.erase(msgGetProjectInfo);
        EXPECT_EQ(manager.SymmetryCentre().x, 0.5f);
        EXPECT_EQ(manager.SymmetryCentre().y, 0.5f);
        EXPECT_TRUE(menus.m_aPopups.empty()) << "still a drag, not a click";
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(SymmetryPuckTest, APuckHiddenOrGoneMidDragEndsTheDragAndKeepsWhatItDid)
{
    CWidget* button = Button();
    ASSERT_NE(button, nullptr);
    // Hidden after ten moves: the modal state ends with it, later moves
    // change nothing, and no menu opens.
    int beats = 0;
    float atHide = 0.0f;
    app.m_fnBeat = [&]
    {
        if (++beats == 10)
        {
            ASSERT_EQ(puck->Hide(0, 0, 0), 0);
            atHide = manager.SymmetryCentre().x;
        }
    };
    Press(Steps(40, 0));
    EXPECT_GT(atHide, 0.5f);
    EXPECT_EQ(manager.SymmetryCentre().x, atHide);
    EXPECT_NE(CBackdrop::TopModal(), button);
    EXPECT_TRUE(menus.m_aPopups.empty());
    EXPECT_EQ(script.m_aCommandLines.size(), 1u);

    // Gone: nothing of the puck is touched again, the line is written.
    ASSERT_EQ(puck->Show(0, 0, 0, nullptr), 0);
    script.m_aCommandLines.clear();
    CQK2Control* control = puck->GetControl(Puck::kButtonID);
    beats = 0;
    app.m_fnBeat = [&]
    {
        if (++beats == 10)
            m_aOwned.clear();
    };
    app.m_ptCursor = gCPoint(500, 350);
    app.m_aScript.clear();
    for (const gCPoint& p : Steps(40, 0))
        app.m_aScript.push_back(gCPoint(500 + p.x, 350 + p.y));
    app.m_fLButtonDown = 1;
    EXPECT_EQ(puck->HandleButtonDown(control), 2);
    app.m_fLButtonDown = 0;
    app.m_fnBeat = nullptr;
    puck = nullptr;
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    EXPECT_EQ(script.m_aCommandLines.size(), 1u);
}
} // namespace pucktest
