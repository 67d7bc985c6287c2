/*
 * Checks how symmetry turns one stroke into several: the manager works out how many figures to
 * paint, keeps a tool for each figure beyond the first, and maps stylus points and rotations for
 * them. On picks a kind and a segment count; SetRigParams then yields the count, angle and centre
 * that MungePoint takes, and they go stale when the kind or rotation changes. The figure count
 * also sits in the static CToolBase::m_nMultiToolCount, which outlives a test and reads 1 when
 * there are no copies. Painting tests compare the canvas cells, and the last tests send their
 * changes as messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CThreadSettings.h"
#include "SymmetryTestSupport.h"

namespace
{
using Manager = CPaintSymmetryManager;

// The four arguments are what the tests vary. The other fields get fixed non-zero values, so a
// mapping that drops one of them shows up when input and output are compared.
CTabletPoint Probe(float x, float y, float tilt, float pressure)
{
    CTabletPoint p;
    p.m_rX = x;
    p.m_rY = y;
    p.m_rTiltDirection = tilt;
    p.m_rPressure = pressure;
    p.m_rTiltAltitude = 0.625f;
    p.m_nReserved = 77;
    p.m_rRotation = 0.375f;
    p.m_rWheel = -0.5f;
    return p;
}

// A maker that fails from its third tool on.
long g_nMade = 0;
// The count lives outside the function because a registered maker takes no arguments, so a test
// must zero g_nMade just before the build it wants to fail.
CToolBase* FailingMaker()
{
    // The increment comes first: calls one and two return a tool, and call three and later return
    // null.
    return ++g_nMade > 2 ? nullptr : new CTestTool(CToolBase::kPencil);
}
} // namespace

// n counts the user's own tool as well, so the manager holds n - 1 copies. Copy(i) is zero-based
// but carries index i + 1, since index 0 belongs to the tool itself.
TEST_F(CSymmetryTest, KindAndSegmentsGiveTheCopiesPainted)
{
    struct SCase
    {
        // A plain mirror needs an even count, so 5 segments give 4 while 6 stay 6. Rotate takes
        // the number as it is, and the H, V and HV mirrors give 2, 2 and 4 even with 9 segments
        // set.
        long kind, segments, n;
    } cases[] = {
        {Manager::kMirror, 5, 4},   {Manager::kRotate, 5, 5}, {Manager::kMirrorH, 9, 2},
        {Manager::kMirrorV, 9, 2},  {Manager::kMirrorHV, 9, 4}, {Manager::kMirror, 6, 6},
        {Manager::kRotate, 100, 100},
    };
    for (const SCase& c : cases)
    {
        On(c.kind, c.segments);
        long n = 0;
        float angle = 0.0f;
        gCRPoint centre;
        manager.SetRigParams(n, angle, centre);
        EXPECT_EQ(n, c.n) << "kind " << c.kind << ", segments " << c.segments;
        EXPECT_EQ(manager.CopyCount(), c.n - 1) << "kind " << c.kind;
        EXPECT_EQ(CToolBase::m_nMultiToolCount, c.n) << "kind " << c.kind;
        for (long i = 0; i < manager.CopyCount(); ++i)
            EXPECT_EQ(manager.Copy(i)->m_nCopyIndex, i + 1);
        // Switching off must drop the copies and also put the static count back to 1, or later
        // strokes would still be counted as several tools.
        manager.SetUseSymmetry(0, 0);
        EXPECT_EQ(manager.CopyCount(), 0);
        EXPECT_EQ(CToolBase::m_nMultiToolCount, 1);
    }
}

TEST_F(CSymmetryTest, MirrorFourMapsEachCopyAndKeepsThePressure)
{
    NewDocument(100, 100);
    On(Manager::kMirror, 4);
    const CTabletPoint in = Probe(30.0f, 20.0f, 0.1f, 0.7f);
    struct SCase
    {
        // The centre is (50, 50) and tilt is measured in turns. From (30, 20) with tilt 0.1, the
        // first copy flips x: 100 - 30 = 70, tilt 1 - 0.1 = 0.9. The second is a half turn: (70,
        // 80), tilt 0.1 + 0.5 = 0.6. The third flips y: (30, 80), tilt 0.5 - 0.1 = 0.4.
        float x, y, tilt;
    } expected[] = {{70, 20, 0.9f}, {70, 80, 0.6f}, {30, 80, 0.4f}};
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    manager.SetRigParams(n, angle, centre);
    ASSERT_EQ(n, 4);
    for (long i = 0; i < 3; ++i)
    {
        CTabletPoint out;
        // The index here counts copies from zero, so i = 0 is the tool with copy index 1. The
        // unmapped point is the tool's own and is never asked for.
        manager.MungePoint(in, out, i, n, angle, centre);
        EXPECT_NEAR(out.m_rX, expected[i].x, 1e-3f) << "copy " << i + 1;
        EXPECT_NEAR(out.m_rY, expected[i].y, 1e-3f) << "copy " << i + 1;
        EXPECT_NEAR(out.m_rTiltDirection, expected[i].tilt, 1e-5f) << "copy " << i + 1;
        EXPECT_EQ(out.m_rPressure, 0.7f);
        EXPECT_EQ(out.m_rTiltAltitude, in.m_rTiltAltitude);
        EXPECT_EQ(out.m_nReserved, in.m_nReserved);
        EXPECT_EQ(out.m_rRotation, in.m_rRotation);
        EXPECT_EQ(out.m_rWheel, in.m_rWheel);
    }
}

TEST_F(CSymmetryTest, TurnedAxesAndTurnedCopies)
{
    NewDocument(100, 100);
    const CTabletPoint in = Probe(31.0f, 12.0f, 0.2f, 1.0f);
    // A quarter turn of the horizontal mirror is the vertical mirror.
    On(Manager::kMirrorH, 2);
    // The rotation is in turns, so 0.25 is 90 degrees. It has to be set before SetRigParams, which
    // hands the angle on to MungePoint.
    manager.SetSymmetryRotation(0.25f, 0);
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    manager.SetRigParams(n, angle, centre);
    CTabletPoint turned;
    manager.MungePoint(in, turned, 0, n, angle, centre);
    manager.SetSymmetryType(Manager::kMirrorV, 0);
    manager.SetSymmetryRotation(0.0f, 0);
    // Kind and rotation have both changed, so the angle from the first call no longer applies and
    // is fetched again.
    manager.SetRigParams(n, angle, centre);
    CTabletPoint vertical;
    manager.MungePoint(in, vertical, 0, n, angle, centre);
    EXPECT_NEAR(turned.m_rX, vertical.m_rX, 1e-3f);
    EXPECT_NEAR(turned.m_rY, vertical.m_rY, 1e-3f);
    // The vertical mirror keeps x and flips y about 50: (31, 12) goes to (31, 100 - 12) = (31,
    // 88).
    EXPECT_NEAR(vertical.m_rX, 31.0f, 1e-3f);
    EXPECT_NEAR(vertical.m_rY, 88.0f, 1e-3f);
    // Equal tilts give a difference of 0 or a whole turn. Adding 1.5 puts both at 0.5 after fmod,
    // away from the wrap at 0 and 1 where a tiny rounding error would look like a full turn.
    EXPECT_NEAR(std::fmod(turned.m_rTiltDirection - vertical.m_rTiltDirection + 1.5f, 1.0f), 0.5f, 1e-5f);

    // "Rotate" with 5 segments turns copy k by k/5 of a turn about the centre.
    On(Manager::kRotate, 5);
    manager.SetRigParams(n, angle, centre);
    ASSERT_EQ(n, 5);
    for (long i = 0; i < 4; ++i)
    {
        CTabletPoint out;
        manager.MungePoint(in, out, i, n, angle, centre);
        const float a0 = std::atan2(in.m_rY - 50.0f, in.m_rX - 50.0f);
        const float a1 = std::atan2(out.m_rY - 50.0f, out.m_rX - 50.0f);
        // The difference of two atan2 angles lies between -1 and 1 turns. Adding 2 makes it
        // positive before fmod, so a copy turned by 4/5 reads 0.8 and not -0.2.
        const float turns = std::fmod((a1 - a0) / Manager::kTwoPi + 2.0f, 1.0f);
        EXPECT_NEAR(turns, float(i + 1) / 5.0f, 1e-4f) << "copy " << i + 1;
        EXPECT_NEAR(std::hypot(out.m_rX - 50.0f, out.m_rY - 50.0f), std::hypot(in.m_rX - 50.0f, in.m_rY - 50.0f),
                    1e-3f);
        // Tilt turns along with the position and wraps at one turn: the last copy has 0.2 + 0.8,
        // which comes back to 0.
        EXPECT_NEAR(out.m_rTiltDirection, std::fmod(0.2f + float(i + 1) / 5.0f, 1.0f), 1e-5f);
    }
}

TEST_F(CSymmetryTest, ToolRotationsOfTheCopies)
{
    struct SCase
    {
        // Here copy 0 is the tool and keeps its rotation, unlike the zero-based index of
        // MungePoint. With symmetry off copy 1 keeps its 0.1 too. Mirrored copies reverse the turn
        // (0.1 becomes 0.9 or 0.4), turned ones add to it: copy 4 of 5 gives 0.5 + 0.8 = 1.3,
        // wrapped to 0.3.
        long active, kind, segments, copy;
        float rotation, expected;
    } cases[] = {
        {0, Manager::kMirror, 4, 1, 0.1f, 0.1f},  {1, Manager::kMirror, 4, 0, 0.1f, 0.1f},
        {1, Manager::kMirror, 4, 1, 0.1f, 0.9f},  {1, Manager::kMirror, 4, 2, 0.1f, 0.6f},
        {1, Manager::kMirror, 4, 3, 0.1f, 0.4f},  {1, Manager::kRotate, 5, 2, 0.1f, 0.5f},
        {1, Manager::kRotate, 5, 4, 0.5f, 0.3f},
    };
    for (const SCase& c : cases)
    {
        On(c.kind, c.segments);
        manager.SetUseSymmetry(c.active, 0);
        EXPECT_NEAR(manager.AdjustRotation(c.copy, c.rotation), c.expected, 1e-5f)
            << "kind " << c.kind << ", copy " << c.copy;
    }
}

// Having nothing to copy is not an error: SetToolArray returns 0, and the static count stays at 1
// even though symmetry is switched on.
TEST_F(CSymmetryTest, NoCanvasOrNoToolPaintsNoCopies)
{
    tool.InitializeTool();
    {
        CPaintSymmetryManager lone;
        lone.SetUseSymmetry(1, 0);
        EXPECT_EQ(lone.CopyCount(), 0);
        EXPECT_EQ(lone.SetToolArray(0), 0);
        EXPECT_EQ(CToolBase::m_nMultiToolCount, 1);
    }
    backbone.m_pTool = nullptr;
    manager.SetUseSymmetry(1, 0);
    EXPECT_EQ(manager.SetToolArray(0), 0);
    EXPECT_EQ(manager.CopyCount(), 0);
    EXPECT_EQ(CToolBase::m_nMultiToolCount, 1);
}

TEST_F(CSymmetryTest, AToolArrayThatFailsPartWayLeavesNoCopies)
{
    CVTLBackbone::RegisterTool(CToolBase::kPencil, &FailingMaker);
    g_nMade = 0;
    manager.SetSegmentCount(6, 0);
    manager.SetUseSymmetry(1, 0);
    // Zeroed again because switching symmetry on may already have used up the maker's two good
    // calls; the build below then gets two tools before it fails.
    g_nMade = 0;
    EXPECT_EQ(manager.SetToolArray(0), 5);
    // The tools made before the failure are not kept: a partly filled array would paint some
    // figures and miss others.
    EXPECT_EQ(manager.CopyCount(), 0);
    EXPECT_EQ(CToolBase::m_nMultiToolCount, 1);
}

TEST_F(CSymmetryTest, AStrokePaintsItsMirrorAsAMirroredStrokeWould)
{
    const std::vector<CTabletPoint> points = Line(30, 40, 110, 150, 12, 0.8f);
    std::vector<CTabletPoint> mirrored = points;
    // Reflects the stroke about the middle column, the same axis the horizontal mirror uses with
    // its centre in the middle.
    for (CTabletPoint& p : mirrored)
        p.m_rX = float(kWidth) - p.m_rX;
    std::unique_ptr<CToolBase> first = Twin(), second = Twin();

    On(Manager::kMirrorH, 2);
    ASSERT_EQ(SymmetryStroke(points), 0);
    const std::vector<uint64_t> painted = Cells();

    manager.SetUseSymmetry(0, 0);
    // A blank canvas is needed here, otherwise the reference strokes would land on top of the
    // picture just painted.
    NewDocument(kWidth, kHeight);
    ASSERT_EQ(PlainStroke(*first, points, 1), 0);
    ASSERT_EQ(PlainStroke(*second, mirrored, 0), 0);
    const std::vector<uint64_t> reference = Cells();

    // The drawn stroke stays in the left half, so cells painted on the right can come only from
    // the copy. Counting them shows that the mirror was really painted.
    long differing = 0, right = 0;
    for (size_t i = 0; i < painted.size(); ++i)
    {
        differing += painted[i] != reference[i];
        right += painted[i] != 0 && long(i % kWidth) >= kWidth / 2;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(right, 200) << "the mirror lies on the right half";
}

TEST_F(CSymmetryTest, AStrokeOnAnotherCanvasGetsNoCopies)
{
    CCanvas other;
    On(Manager::kMirrorH, 2);
    const std::vector<CTabletPoint> points = Line(30, 40, 110, 150, 8);
    CTabletPoint p = points.front();
    // The manager accepts the press and returns 0 but starts no copies, because the canvas passed
    // in is not the one it works with. The tool is driven directly on the real canvas alongside
    // it.
    EXPECT_EQ(manager.ToolDown(&other, &navs, p), 0);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, p), 0);
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        p = points[i];
        EXPECT_EQ(manager.ToolMove(&other, &navs, p), 0);
        ASSERT_EQ(tool.ToolMove(&canvas, &navs, p, 1), 0);
    }
    p = points.back();
    // The release passes to the tool's own, on the canvas it was given.
    EXPECT_EQ(manager.ToolUp(&tool, &canvas, &navs, p), 0);
    // Only the tool's own stroke should show, so the right half, where the mirror would fall, must
    // stay empty.
    long right = 0, left = 0;
    const std::vector<uint64_t> cells = Cells();
    for (size_t i = 0; i < cells.size(); ++i)
        (long(i % kWidth) >= kWidth / 2 ? right : left) += cells[i] != 0;
    EXPECT_GT(left, 200);
    EXPECT_EQ(right, 0);
}

TEST_F(CSymmetryTest, EightCopiesPaintTheSameCellsOnAnyWorkerCount)
{
    const std::vector<CTabletPoint> points = Line(150, 40, 210, 70, 10, 0.9f);
    std::vector<uint64_t> first;
    for (long workers : {1L, 2L, 8L})
    {
        CThreadSettings settings(workers > 1 ? 1 : 0, workers);
        NewDocument(kWidth, kHeight);
        // The tool is reset on each pass so that a state left by the previous stroke cannot pass
        // for a difference between worker counts.
        tool.InitializeTool();
        On(Manager::kRotate, 8);
        ASSERT_EQ(manager.CopyCount(), 7);
        ASSERT_EQ(SymmetryStroke(points), 0);
        const std::vector<uint64_t> cells = Cells();
        // The single-worker pass is the reference; the passes with 2 and 8 workers must match it
        // cell for cell.
        if (first.empty())
            first = cells;
        else
            EXPECT_TRUE(cells == first) << workers << " workers";
        long painted = 0;
        for (uint64_t c : cells)
            painted += c != 0;
        // Blank canvases would match as well, so this asks for more than 100 painted cells per
        // figure on average.
        EXPECT_GT(painted, 8 * 100) << workers << " workers";
    }
}

TEST_F(CSymmetryTest, ContinuousFlowCopiesTakeTurnsWhereTheStylusStands)
{
    On(Manager::kMirror, 4);
    ASSERT_EQ(manager.CopyCount(), 3);
    std::vector<CToolBase*> walk;
    for (long i = 0; i < 3; ++i)
        walk.push_back(manager.Copy(i));
    walk.push_back(&tool);
    for (CToolBase* t : walk)
        dynamic_cast<CTestTool*>(t)->m_fContinuous = 1;
    // A stroke begins with the first copy's turn, whatever the last left.
    CToolBase::m_nMultiToolDabSeqIndex = 2;
    CTabletPoint press = Sample(60, 60);
    (void)manager.ToolDown(&canvas, &navs, press);
    // The index was set to 2 beforehand, so reading 0 proves that the press reset it.
    EXPECT_EQ(CToolBase::m_nMultiToolDabSeqIndex, 0);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    for (CToolBase* t : walk)
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(t->m_aPointBuffer.Add(CToolBase::CStrokePoint(press)), 0);
    // Standing points in the order the canvas calls them: the copies, then
    // the tool.
    std::vector<long> order;
    // Each round moves the clock on by 5 ms and asks all four tools once. Only a return of 1
    // counts as a point, so a tool may be passed over when it is not its turn.
    for (int round = 0; round < 6; ++round)
    {
        clock.AdvanceMilliSeconds(5);
        for (CToolBase* t : walk)
            if (t->GenSmoothPoint(&canvas) == 1)
                order.push_back(t->m_nCopyIndex);
    }
    // Each copy's standing point comes in turn: two whole rounds of four.
    ASSERT_GE(order.size(), 7u);
    // With the tool as index 0 and the copies as 1 to 3, the order must run 1, 2, 3, 0 and round
    // again, from whichever index came first.
    for (size_t i = 1; i < 7; ++i)
        EXPECT_EQ(order[i], (order[i - 1] + 1) % 4) << "standing point " << i;
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(CSymmetryTest, SettingsThroughMessagesAreKeptForUndoAndHeldInRange)
{
    // Recording has to be on for the manager to write the command lines counted below.
    script.m_nState = CScriptManagerFace::kRecording;
    struct SCase
    {
        // Segment counts are held to 2 through 100: 150 is stored as 100, and both 1 and -4 as 2.
        int32_t set, stored;
    } cases[] = {{150, 100}, {1, 2}, {50, 50}, {-4, 2}};
    for (const SCase& c : cases)
    {
        // Cleared on each pass so that the front record belongs to this change and not to an
        // earlier one.
        undo.m_aRecords.clear();
        Set(Manager::kMsgSegments, c.set);
        int32_t got = 0;
        (void)manager.ProcessData(Manager::kMsgSegments, nullptr, int64_t(intptr_t(&got)), 0);
        EXPECT_EQ(got, c.stored) << "set " << c.set;
        ASSERT_FALSE(undo.m_aRecords.empty());
        EXPECT_EQ(undo.m_aRecords.front().m_sName, "ProtectSymmetryChange");
    }
    // One line is written per message, including those whose value was pulled into range.
    EXPECT_EQ(script.m_aCommandLines.size(), std::size(cases));

    // The rotation is kept as given; the centre is held to the painting.
    Set(Manager::kMsgRotation, 1.5f);
    EXPECT_EQ(manager.Rotation(), 1.5f);
    // Each coordinate is a fraction of the painting and is held to 0 through 1 on its own: 1.5
    // becomes 1 and -0.25 becomes 0.
    Set(Manager::kMsgCentre, gCRPoint(1.5f, -0.25f));
    EXPECT_EQ(manager.SymmetryCentre().x, 1.0f);
    EXPECT_EQ(manager.SymmetryCentre().y, 0.0f);
    Set(Manager::kMsgKind, int32_t(9));
    EXPECT_EQ(manager.Kind(), Manager::kMirror);
}

TEST_F(CSymmetryTest, AKindChangeRebuildsTheCopies)
{
    // Six mirror segments mean five copies. The messages below must shrink and regrow the array
    // without symmetry being switched off and on, and the static count must follow.
    On(Manager::kMirror, 6);
    ASSERT_EQ(manager.CopyCount(), 5);
    Set(Manager::kMsgKind, int32_t(Manager::kMirrorH));
    EXPECT_EQ(manager.CopyCount(), 1);
    EXPECT_EQ(CToolBase::m_nMultiToolCount, 2);
    Set(Manager::kMsgKind, int32_t(Manager::kMirrorHV));
    EXPECT_EQ(manager.CopyCount(), 3);
    EXPECT_EQ(CToolBase::m_nMultiToolCount, 4);
}

TEST_F(CSymmetryTest, ToolMessagesReachTheCopies)
{
    On(Manager::kMirror, 4);
    (void)manager.ProcessData(0xFF000012u, nullptr, 0, 1);
    // The message carries the address of the float, so the variable has to live until the call
    // returns.
    float weight = 0.25f;
    (void)manager.ProcessData(0xFF000024u, nullptr, int64_t(intptr_t(&weight)), 1);
    for (long i = 0; i < manager.CopyCount(); ++i)
    {
        EXPECT_EQ(manager.Copy(i)->AutoClean(), 0);
        EXPECT_EQ(manager.Copy(i)->ToolWeight(), 0.25f);
    }
    // A new tool rebuilds them; forgetting the tool drops them.
    (void)manager.ProcessData(msgSelectTool, nullptr, 0, 1);
    // The rebuilt copy takes its weight from the current tool, so the 0.25 sent to the old copies
    // does not carry over.
    EXPECT_EQ(manager.Copy(0)->ToolWeight(), tool.ToolWeight());
    (void)manager.ProcessData(msgForgetTool, nullptr, 0, 1);
    EXPECT_EQ(manager.CopyCount(), 0);
    EXPECT_EQ(CToolBase::m_nMultiToolCount, 1);
    // A new painting puts the defaults back and hides the puck.
    ui.m_aCommands.clear();
    (void)manager.ProcessData(msgCreateProject, nullptr, 0, 1);
    EXPECT_EQ(manager.UseSymmetry(), 0);
    EXPECT_EQ(manager.SegmentCount(), 4);
    // Stops the test here if no command was sent, since calling back() on an empty vector is
    // undefined.
    ASSERT_FALSE(ui.m_aCommands.empty());
    EXPECT_EQ(ui.m_aCommands.back().m_nId, Manager::kCmdPuckVisibility);
    EXPECT_EQ(ui.m_aCommands.back().m_nValue, 0);
}
