// Replaying recorded strokes: the fields of stroke lines, the header's
// blocks, tool settings changed during a stroke, the press's layer checks
// and what ends a stroke.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "CEraserNew.h"
#include "COilPaintNew.h"
#include "CSelectionToolFace.h"
#include "StrokeReplayTestSupport.h"

namespace
{
// The oil brush that notes what the press found in it before it painted.
class CWatchedOil : public COilPaintNew
{
public:
    using COilPaintNew::ToolDown;
    // The notes are taken before the base class handles the press, so they show what the replay
    // handed to the brush and not what painting left in it.
    long ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point) override
    {
        ++m_nPresses;
        // The window is copied whole, so its size at the press can be checked as well as its
        // points.
        m_aWindowAtPress.assign(std::begin(m_aWindow), std::end(m_aWindow));
        GetRandomWords(m_nFirstAtPress, m_nSecondAtPress);
        return COilPaintNew::ToolDown(canvas, navs, point);
    }
    long m_nPresses = 0;
    std::vector<CToolBase::CStrokePoint> m_aWindowAtPress;
    uint32_t m_nFirstAtPress = 0;
    uint32_t m_nSecondAtPress = 0;
};

// Counting the presses of this tool and of the oil brush apart tells which of the two a replayed
// stroke was sent to.
class CWatchedEraser : public CEraserNew
{
public:
    using CEraserNew::ToolDown;
    long ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point) override
    {
        ++m_nPresses;
        return CEraserNew::ToolDown(canvas, navs, point);
    }
    long m_nPresses = 0;
};

// A selection brush as the press sees it: its combine mode at the press.
class CTestSelectionTool : public COilPaintNew, public CSelectionToolFace
{
public:
    CTestSelectionTool() { m_nType = 4922; }
    using COilPaintNew::ToolDown;
    long ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point) override
    {
        // The mode is noted at the press because it is put back when the stroke ends; a look at
        // m_nMode afterwards would not show what the press saw.
        m_aModesAtPress.push_back(m_nMode);
        return COilPaintNew::ToolDown(canvas, navs, point);
    }
    long SelectionMode() const override { return 0; }
    long CombineMode() const override { return m_nMode; }
    void SetCombineMode(long mode) override { m_nMode = mode; }
    long HandleCanvasDragLoop(CCanvas&) override { return 0; }
    long HandleCanvasMoveLoop(CCanvas&) override { return 0; }
    long m_nMode = 0;
    std::vector<long> m_aModesAtPress;
};

// A complete press line at (40, 50) that names each field the tests read. It belongs inside an
// open stroke header; the press itself reaches the tool only when that header closes.
const std::string kPress = "\t\t<EventPt>\tWait: 0.000s\tLoc: (40, 50)\tPr: 0.8\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO\tIv: NO\t</EventPt>";

// Puts the oil brush in use and gives the canvas the eraser separately, so an inverted press has a
// second tool to go to. Most tests feed whole lines through Lines; some set m_csLine and call
// ProcessEventStroke directly to see what is left of the line.
class StrokeLinesTest : public StrokeReplayTest
{
public:
    StrokeLinesTest()
    {
        NewPainting(120, 100);
        Use(m_Oil);
        // This pointer is not owned by the test's canvas setup: the eraser is a member of the
        // fixture and has to stay alive while a stroke can use it.
        m_Canvas.SetEraserPointer(&m_Eraser);
        m_Eraser.InitializeTool();
    }
    // The tools go before the manager: a stroke it holds ends first.
    ~StrokeLinesTest() override { m_Manager.Reset(); }
    // The lines interpreted in turn: the last one's answer.
    long Lines(const std::vector<std::string>& lines)
    {
        // Only the last answer is returned, so a refusal in an earlier line goes unnoticed here.
        // Tests that care about each line call Interpret themselves. An empty list answers 0.
        long r = 0;
        for (const std::string& line : lines)
            r = Interpret(m_Manager, line);
        return r;
    }
    // Opens the blocks around a stroke header.
    void OpenHeader() { (void)Lines({"<Events>", "<StrokeEvent>", "\t<StrokeHeader>"}); }

    CWatchedOil m_Oil;
    CWatchedEraser m_Eraser;
};

// Each case feeds its lines into a freshly opened header and checks the fields while the header is
// still open. Clamping, turning and reckoning must therefore happen as a line is read, not at the
// press.
TEST_F(StrokeLinesTest, StrokeLinesFillTheHeaderAsTheirFieldsSay)
{
    // The value is pi / 2 radians, a quarter of a full circle. On the 0 to 1 scale of Ro and Bt it
    // amounts to 0.25.
    const float halfTurn = float(std::numbers::pi / 2.0);
    struct SCase
    {
        const char* m_pName;
        float m_rAngle;
        std::vector<std::string> m_aLines;
        // The answer of the last line only; 2 where the line was taken.
        long m_nResult;
        std::function<void(StrokeLinesTest&)> m_fnCheck;
    };
    // Counts are cut to whole numbers and held within 0 to 20, so 25 gives 20, -3 gives 0 and 2.9
    // gives 2. Pressure is held within 0 to 1. A seed line without its comma answers 6 and leaves
    // the first seed at all ones, although a number stood in front of the gap.
    const std::vector<SCase> cases = {
        {"count above twenty", 0.0f, {"\t\t<Smooth>\tCount:\t25"}, 2,
         [](StrokeLinesTest& t) { EXPECT_EQ(t.m_Manager.m_nSmoothCount, 20); }},
        {"count below zero", 0.0f, {"\t\t<Smooth>\tCount: -3"}, 2,
         [](StrokeLinesTest& t) { EXPECT_EQ(t.m_Manager.m_nSmoothCount, 0); }},
        {"count truncated", 0.0f, {"\t\t<Smooth>\tCount: 2.9"}, 2,
         [](StrokeLinesTest& t) { EXPECT_EQ(t.m_Manager.m_nSmoothCount, 2); }},
        {"pressure above one", 0.0f, {"<EventPt>\tLoc: (1, 2)\tPr: 1.5\t</EventPt>"}, 2,
         [](StrokeLinesTest& t) { EXPECT_EQ(t.m_Manager.m_StrokeHeader.m_tpPress.m_rPressure, 1.0f); }},
        {"pressure below zero", 0.0f, {"<EventPt>\tLoc: (1, 2)\tPr: -0.2\t</EventPt>"}, 2,
         [](StrokeLinesTest& t) { EXPECT_EQ(t.m_Manager.m_StrokeHeader.m_tpPress.m_rPressure, 0.0f); }},
        {"turned tilt direction and barrel", halfTurn, {"<EventPt>\tLoc: (1, 2)\tRo: 0.5\tBt: 0.75\t</EventPt>"}, 2,
         [](StrokeLinesTest& t)
         {
             // Ro lands in the tilt direction and Bt in the rotation. The turn adds 0.25 to both:
             // 0.5 becomes 0.75, while 0.75 reaches 1 and wraps to 0.
             EXPECT_NEAR(t.m_Manager.m_StrokeHeader.m_tpPress.m_rTiltDirection, 0.75f, 1e-6f);
             EXPECT_NEAR(t.m_Manager.m_StrokeHeader.m_tpPress.m_rRotation, 0.0f, 1e-6f);
         }},
        {"turned the other way round", halfTurn, {"<EventPt>\tLoc: (1, 2)\tRo: 0.75\tBt: 0.5\t</EventPt>"}, 2,
         [](StrokeLinesTest& t)
         {
             // With the two values exchanged it is the tilt direction that wraps to 0, so each
             // field has to wrap by itself.
             EXPECT_NEAR(t.m_Manager.m_StrokeHeader.m_tpPress.m_rTiltDirection, 0.0f, 1e-6f);
             EXPECT_NEAR(t.m_Manager.m_StrokeHeader.m_tpPress.m_rRotation, 0.75f, 1e-6f);
         }},
        {"direction turned, not moved", halfTurn, {"<OldHd>\tLoc: (0, 0)\tDr: (1, 0)\tHd: (0, 2)\t</OldHd>"}, 2,
         [](StrokeLinesTest& t)
         {
             // Dr and Hd are directions, so only the rotation applies and lengths stay as they
             // are. A quarter turn takes (x, y) to (-y, x): (1, 0) becomes (0, 1) and (0, 2)
             // becomes (-2, 0).
             const CToolBase::CSegInterp& seg = t.m_Manager.m_StrokeHeader.m_segStart;
             EXPECT_NEAR(seg.m_ptTangent.x, 0.0f, 1e-6f);
             EXPECT_NEAR(seg.m_ptTangent.y, 1.0f, 1e-6f);
             EXPECT_NEAR(seg.m_ptLeft.x, -2.0f, 1e-6f);
             EXPECT_NEAR(seg.m_ptLeft.y, 0.0f, 1e-6f);
         }},
        {"flags and previous points", 0.0f,
         {"<EventPt>\tLoc: (3, 4)\tRv: YES\tIv: YES\t</EventPt>", "<PrevA>\tLoc: (5, 6)\tRv: YES\t</PrevA>",
          "<PrevB>\tLoc: (7, 8)\t</PrevB>", "<Recorded>\tNO\t</Recorded>"},
         2,
         [](StrokeLinesTest& t)
         {
             // PrevA fills m_ptLast and PrevB fills m_ptPrev. The same key Rv means the header's
             // reversed flag in the EventPt line but the break flag of the point in a PrevA line.
             const CStrokeHeaderInfo& h = t.m_Manager.m_StrokeHeader;
             EXPECT_EQ(h.m_fReversed, 1);
             EXPECT_EQ(h.m_fInverted, 1);
             EXPECT_EQ(h.m_ptLast.m_rX, 5.0f);
             EXPECT_EQ(h.m_ptLast.m_fBreak, 1);
             EXPECT_EQ(h.m_ptPrev.m_rY, 8.0f);
             EXPECT_EQ(h.m_fRecorded, 0);
         }},
        {"seeds", 0.0f, {"<RandSeed>\t0x00000005, 0x0FFFFFFF7\t</RandSeed>"}, 2,
         [](StrokeLinesTest& t)
         {
             // The second seed is written with nine hexadecimal digits, a zero in front of the
             // eight that count. Reading has to take all nine and still end at 0xFFFFFFF7.
             EXPECT_EQ(t.m_Manager.m_StrokeHeader.m_nRandomZ, 5u);
             EXPECT_EQ(t.m_Manager.m_StrokeHeader.m_nRandomW, 0xFFFFFFF7u);
         }},
        {"seeds without their comma", 0.0f, {"<RandSeed>\t0x00000005 0x00000007\t</RandSeed>"}, 6,
         [](StrokeLinesTest& t) { EXPECT_EQ(t.m_Manager.m_StrokeHeader.m_nRandomZ, 0xFFFFFFFFu); }},
        {"fields in any order, the first of a key counting", 0.0f,
         {"<EventPt>\tIv: YES\tBt: 0.25\tPr: 0.3\tRv: YES\tLoc: (9, 10)\tPr: 0.9\tRo: 0.5\tFw: 0.125\tTi: 0.5\t"
          "Loc: (1, 1)\tIv: NO\t</EventPt>"},
         2,
         [](StrokeLinesTest& t)
         {
             // Loc, Pr and Iv each stand twice in this line. The first one wins: (9, 10) over (1,
             // 1), 0.3 over 0.9 and YES over NO.
             const CStrokeHeaderInfo& h = t.m_Manager.m_StrokeHeader;
             EXPECT_EQ(h.m_tpPress.m_rX, 9.0f);
             EXPECT_EQ(h.m_tpPress.m_rY, 10.0f);
             EXPECT_EQ(h.m_tpPress.m_rPressure, 0.3f);
             EXPECT_EQ(h.m_tpPress.m_rTiltAltitude, 0.5f);
             EXPECT_EQ(h.m_tpPress.m_rTiltDirection, 0.5f);
             EXPECT_EQ(h.m_tpPress.m_rWheel, 0.125f);
             EXPECT_EQ(h.m_tpPress.m_rRotation, 0.25f);
             EXPECT_EQ(h.m_fReversed, 1);
             EXPECT_EQ(h.m_fInverted, 1);
         }},
        {"reckoned values among plain ones", 0.0f,
         {"<EventPt>\tLoc: (2 * 3, 4)\tPr: (0.5 * 0.5)\tTi: 0.5\tRv: YES\t</EventPt>"}, 2,
         [](StrokeLinesTest& t)
         {
             // A value may be a product, with or without brackets of its own: 2 * 3 gives 6 and
             // (0.5 * 0.5) gives 0.25. The plain fields behind it must still be found.
             const CStrokeHeaderInfo& h = t.m_Manager.m_StrokeHeader;
             EXPECT_EQ(h.m_tpPress.m_rX, 6.0f);
             EXPECT_EQ(h.m_tpPress.m_rY, 4.0f);
             EXPECT_EQ(h.m_tpPress.m_rPressure, 0.25f);
             EXPECT_EQ(h.m_tpPress.m_rTiltAltitude, 0.5f);
             EXPECT_EQ(h.m_fReversed, 1);
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // The reset drops the header the previous case left open. The rotation has to be in place
        // before the first line, since points are turned as they are read.
        m_Manager.Reset();
        m_Manager.m_Transform.m_rRotation = c.m_rAngle;
        OpenHeader();
        EXPECT_EQ(Lines(c.m_aLines), c.m_nResult);
        c.m_fnCheck(*this);
    }
}

// Twenty is the limit on both sides: the count is cut to it, and a further point is refused with 4
// and an alert while the twenty already stored stay.
TEST_F(StrokeLinesTest, TheTwentyFirstSmoothingPointIsRefused)
{
    OpenHeader();
    ASSERT_EQ(Interpret(m_Manager, "\t\t<Smooth>\tCount: 20"), 2);
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(Interpret(m_Manager, "\t\t\tLoc: (" + std::to_string(k) + ", 1)\tPr: 0.5"), 2);
    EXPECT_EQ(Interpret(m_Manager, "\t\t\tLoc: (21, 1)\tPr: 0.5"), 4);
    EXPECT_TRUE(Alerted("Too many smoothing points."));
    EXPECT_EQ(m_Manager.m_StrokeHeader.m_aSmoothPoints.GetSize(), 20);
}

// Fields and closing tag may share a line. Reading the fields must stop in front of the tag, so
// that the tag is still there to be interpreted next.
TEST_F(StrokeLinesTest, FieldsFollowedByAClosingTagLeaveTheTag)
{
    OpenHeader();
    (void)Lines({"\t\t<PrevA>"});
    m_Manager.m_csLine = gCString(u"Loc: (1, 2)\tPr: 0.5\t</PrevA> trailing");
    EXPECT_EQ(m_Manager.ProcessEventStroke(), 2);
    EXPECT_EQ(Text(m_Manager.m_csLine), "</PrevA> trailing");
    // Setting the line anew drops the tag left from the first call. With no tag behind the fields,
    // the line has to be used up completely.
    m_Manager.m_csLine = gCString(u"Loc: (1, 2)\tPr: 0.5");
    EXPECT_EQ(m_Manager.ProcessEventStroke(), 2);
    EXPECT_TRUE(m_Manager.m_csLine.IsEmpty());
}

// Checks the value each setting arrives with, and that a malformed line sends no setting at all.
TEST_F(StrokeLinesTest, ToolSettingsAreScaledAndReadUpToTheirBrace)
{
    struct SCase
    {
        const char* m_pLine;
        float m_rScale;
        uint32_t m_nID;
        float m_rValue;
    };
    // Lengths are multiplied by the transform's scale: 10 at scale 2 arrives as 20, and 3 at scale
    // 3 as 9. At scale 0 the length does not vanish but arrives as 0.01.
    const SCase cases[] = {
        {"ToolProp { 0xB2D05E64, 10 } rest", 2.0f, 0xB2D05E64u, 20.0f},
        {"ToolProp { 0xB2D05E64, 10 }", 0.0f, 0xB2D05E64u, 0.01f},
        {"ToolProp {0xB2D05E64, 10}", 1.0f, 0xB2D05E64u, 10.0f},
        {"ToolProp { 0xB2D05E55, 3 }", 3.0f, 0xB2D05E55u, 9.0f},
        // Not a length: never scaled.
        {"ToolProp { 0xB2D05E11, 0.25 }", 2.0f, 0xB2D05E11u, 0.25f},
    };
    (void)Lines({"<Events>", "<StrokeEvent>"});
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pLine);
        // Cleared for each case, so a size of one proves that this line sent exactly one setting.
        m_Spine.m_aToolSettings.clear();
        m_Manager.m_Transform.m_rScaleX = m_Manager.m_Transform.m_rScaleY = c.m_rScale;
        // The range constructor widens char by char, which is enough because these lines are plain
        // ASCII.
        m_Manager.m_csLine = gCString(std::u16string(c.m_pLine, c.m_pLine + std::strlen(c.m_pLine)).c_str());
        EXPECT_EQ(m_Manager.ProcessEventStroke(), 0);
        ASSERT_EQ(m_Spine.m_aToolSettings.size(), 1u);
        EXPECT_EQ(m_Spine.m_aToolSettings[0].m_nSettingID, c.m_nID);
        EXPECT_NEAR(m_Spine.m_aToolSettings[0].m_rValue, c.m_rValue, 1e-5f);
        EXPECT_EQ(m_Manager.m_fToolNoticePending, 1);
    }
    EXPECT_EQ(Text(m_Manager.m_csLine), "");
    struct SBad
    {
        const char16_t* m_pLine;
        long m_nResult;
    };
    // A missing brace on either side answers 16. Empty braces answer 1 and a lone number 2, so
    // callers can tell these apart from a line that was taken, which answers 0.
    for (const SBad bad : {SBad{u"ToolProp 0xB2D05E64, 10 }", 16}, SBad{u"ToolProp { 0xB2D05E64, 10", 16},
                           SBad{u"ToolProp { }", 1}, SBad{u"ToolProp { 10 }", 2}})
    {
        m_Spine.m_aToolSettings.clear();
        m_Manager.m_csLine = gCString(bad.m_pLine);
        EXPECT_EQ(m_Manager.ProcessEventStroke(), bad.m_nResult);
        EXPECT_TRUE(m_Spine.m_aToolSettings.empty());
    }
}

TEST_F(StrokeLinesTest, APointWithoutLocationPaintsNothing)
{
    (void)Lines({"<Events>", "<StrokeEvent>", "\t<StrokeHeader>", kPress, "\t</StrokeHeader>"});
    // A stroke must really be under way; otherwise the unchanged cells at the end would prove
    // nothing.
    ASSERT_EQ(m_Oil.m_nPresses, 1);
    const std::vector<uint64_t> before = Cells();
    m_Manager.m_csLine = gCString(u"Pr: 0.5\tTi: 1");
    EXPECT_EQ(m_Manager.ProcessEventStroke(), 2);
    // A point line without Loc does not keep the 40 of the press. The coordinate goes to -1e20,
    // which marks a point that lies nowhere.
    EXPECT_EQ(m_Manager.m_StrokeHeader.m_tpPress.m_rX, -1.0e20f);
    CScriptManager::CStrokeRecord nowhere = m_Manager.m_StrokeHeader.EventPoint();
    // Such a point is passed over with the answer 0, so the stroke can go on after it.
    EXPECT_EQ(m_Manager.ProcessStrokePoint(nowhere, -1), 0);
    EXPECT_TRUE(Cells() == before);
}

// The protection opens with the press, when the header closes, and lasts until the closing tag of
// the stroke, however many points come between.
TEST_F(StrokeLinesTest, AStrokePaintsFromPressToReleaseInsideOneProtection)
{
    EXPECT_EQ(Lines({"<Events>", "<StrokeEvent>", "\t<StrokeHeader>", kPress, "\t</StrokeHeader>"}), 2);
    EXPECT_EQ(CountOf("StartProtect"), 1);
    EXPECT_EQ(m_Canvas.m_pStrokeTool, &m_Oil);
    // The points run from x = 44 to x = 80 in steps of 4, long enough for a stroke that covers
    // many cells.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(Interpret(m_Manager, "\tWait: 0.010s\tLoc: (" + std::to_string(40 + 4 * k) +
                                           ", 50)\tPr: 0.8\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO\tIv: NO"),
                  2);
    EXPECT_EQ(CountOf("EndProtect"), 0);
    EXPECT_EQ(Interpret(m_Manager, "</StrokeEvent>"), 2);
    EXPECT_EQ(CountOf("EndProtect"), 1);
    // Both the canvas and the manager must let go of the stroke, or the tool would stay referenced
    // after its end.
    EXPECT_EQ(m_Canvas.m_pStrokeTool, nullptr);
    EXPECT_EQ(m_Manager.m_pStrokeCanvas, nullptr);
    EXPECT_GT(PaintedCells(), 100);
}

TEST_F(StrokeLinesTest, ThePressGivesTheToolItsSeedsAndFirstThreeSmoothingPoints)
{
    // Words of the tool's own, different from any seed in the lines, show whether the press left
    // them alone.
    m_Oil.SetRandomWords(11, 12);
    std::vector<std::string> lines = {"<Events>", "<StrokeEvent>", "\t<StrokeHeader>", kPress,
                                      "\t\t<RandSeed>\t0x0FFFFFFFF, 0x0FFFFFFFF\t</RandSeed>", "\t\t<Smooth>\tCount: 5"};
    for (int k = 0; k < 5; ++k)
        lines.push_back("\t\t\tLoc: (" + std::to_string(10 + k) + ", 7)\tPr: 0.5");
    lines.insert(lines.end(), {"\t\t</Smooth>", "\t</StrokeHeader>"});
    EXPECT_EQ(Lines(lines), 2);
    ASSERT_EQ(m_Oil.m_nPresses, 1);
    // All ones: the tool's own words stay.
    EXPECT_EQ(m_Oil.m_nFirstAtPress, 11u);
    EXPECT_EQ(m_Oil.m_nSecondAtPress, 12u);
    // Five smoothing points are in the header, but the tool's window holds three: those with x =
    // 10, 11 and 12.
    ASSERT_EQ(m_Oil.m_aWindowAtPress.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m_Oil.m_aWindowAtPress[size_t(k)].m_rX, float(10 + k));
    (void)Interpret(m_Manager, "</StrokeEvent>");

    // The second stroke reuses the lines. Entry 4 gets real seeds and entry 5 a count of 4, and
    // taking out entry 6, the first point, leaves four points to match; a block short of its count
    // would be refused.
    lines[4] = "\t\t<RandSeed>\t0x00000005, 0x00000007\t</RandSeed>";
    lines[5] = "\t\t<Smooth>\tCount: 4";
    lines.erase(lines.begin() + 6);
    // The first line is left out because the events block is still open from the stroke before.
    EXPECT_EQ(Lines(std::vector<std::string>(lines.begin() + 1, lines.end())), 2);
    EXPECT_EQ(m_Oil.m_nFirstAtPress, 5u);
    EXPECT_EQ(m_Oil.m_nSecondAtPress, 7u);
}

// The shortage can only be known when the block closes, so the answer 4 belongs to the closing tag
// and not to the point line.
TEST_F(StrokeLinesTest, ASmoothingBlockShortOfItsCountIsReported)
{
    OpenHeader();
    EXPECT_EQ(Lines({"\t\t<Smooth>\tCount: 3", "\t\t\tLoc: (1, 1)", "\t\t</Smooth>"}), 4);
    EXPECT_TRUE(Alerted("Too few points in smoothing block?"));
}

// An inverted press with an ordinary brush goes to the canvas's eraser. A selection tool keeps the
// press and works in subtract mode for the length of the stroke instead.
TEST_F(StrokeLinesTest, TheEraserEndErasesWithTheEraserOrFromTheSelection)
{
    const std::string inverted =
        "\t\t<EventPt>\tWait: 0.000s\tLoc: (40, 50)\tPr: 0.8\tRv: NO\tIv: YES\t</EventPt>";
    (void)Lines({"<Events>", "<StrokeEvent>", "\t<StrokeHeader>", inverted, "\t</StrokeHeader>"});
    EXPECT_EQ(m_Eraser.m_nPresses, 1);
    EXPECT_EQ(m_Oil.m_nPresses, 0);
    EXPECT_EQ(m_Canvas.m_pStrokeTool, &m_Eraser);
    (void)Interpret(m_Manager, "</StrokeEvent>");

    CTestSelectionTool selection;
    Use(selection);
    // Starting from 1 and not from the initial 0 lets the last check tell a mode that was put back
    // from one that was merely cleared.
    selection.m_nMode = 1;
    (void)Lines({"<StrokeEvent>", "\t<StrokeHeader>", inverted, "\t</StrokeHeader>"});
    EXPECT_EQ(selection.m_aModesAtPress, std::vector<long>{CSelectionToolFace::kCombineSubtract});
    EXPECT_EQ(m_Eraser.m_nPresses, 1);
    (void)Interpret(m_Manager, "</StrokeEvent>");
    // The guard ends with the stroke.
    EXPECT_EQ(selection.m_nMode, 1);
}

// Each case prepares the active layer, closes the header and expects one notice, no press on
// either tool and no painted cell.
TEST_F(StrokeLinesTest, APressOnALayerThatCannotTakeTheToolSendsItsNotice)
{
    struct SCase
    {
        const char* m_pName;
        std::function<void(StrokeLinesTest&)> m_fnPrepare;
        uint32_t m_nNotice;
        long m_nResult;
    };
    const std::vector<SCase> cases = {
        {"eraser on a text layer",
         [](StrokeLinesTest& t)
         {
             t.Use(t.m_Eraser);
             t.ActiveLayer()->SetLayerType(CLayerBase::kLayerText);
         },
         msgToolNotForLayer, 4},
        {"hidden layer", [](StrokeLinesTest& t) { t.ActiveLayer()->m_fGroupVisible = 0; }, msgLayerHidden, 4},
        // The canvas's own readying refuses it: nothing painted, reading
        // goes on.
        {"locked layer", [](StrokeLinesTest& t) { t.ActiveLayer()->SetLayerLockAll(1); }, msgLayerLocked, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        NewPainting(120, 100);
        Use(m_Oil);
        m_Manager.Reset();
        c.m_fnPrepare(*this);
        // Cleared after the preparation, so the count below covers only what the press itself
        // sends.
        m_UI.m_aRequests.clear();
        // The press counters run on through all cases, so each case compares with their sum at its
        // start.
        const long presses = m_Oil.m_nPresses + m_Eraser.m_nPresses;
        (void)Lines({"<Events>", "<StrokeEvent>", "\t<StrokeHeader>", kPress});
        // Closing the header is what triggers the press, so this line carries the answer of the
        // layer checks.
        EXPECT_EQ(Interpret(m_Manager, "\t</StrokeHeader>"), c.m_nResult);
        EXPECT_EQ(m_UI.CountOf(c.m_nNotice), 1);
        EXPECT_EQ(m_Oil.m_nPresses + m_Eraser.m_nPresses, presses);
        EXPECT_EQ(m_Manager.m_pStrokeCanvas, nullptr);
        EXPECT_EQ(PaintedCells(), 0);
        // All three settings are undone whichever case ran, so no case depends on what another did
        // to the layer.
        ActiveLayer()->SetLayerType(CLayerBase::kLayerPaint);
        ActiveLayer()->m_fGroupVisible = 1;
        ActiveLayer()->SetLayerLockAll(0);
    }
}

// A stroke may be cut off without its closing tag. Stop and Reset must then close the protection
// and drop the tool and canvas pointers themselves.
TEST_F(StrokeLinesTest, StopInTheMiddleOfAStrokeReleasesItAndEndsTheProtection)
{
    m_Manager.SetScriptState(CScriptManager::kStatePlaybackPaused);
    (void)Lines({"<Events>", "<StrokeEvent>", "\t<StrokeHeader>", kPress, "\t</StrokeHeader>",
                 "\tWait: 0.010s\tLoc: (60, 50)\tPr: 0.8"});
    ASSERT_EQ(CountOf("StartProtect"), 1);
    ASSERT_EQ(CountOf("EndProtect"), 0);
    (void)m_Manager.Stop();
    EXPECT_EQ(CountOf("EndProtect"), 1);
    EXPECT_EQ(m_Canvas.m_pStrokeTool, nullptr);
    EXPECT_EQ(m_Manager.m_pStrokeTool, nullptr);
    EXPECT_EQ(m_Manager.m_pStrokeCanvas, nullptr);
    // Reset alike, and a second end does nothing more.
    (void)Lines({"<Events>", "<StrokeEvent>", "\t<StrokeHeader>", kPress, "\t</StrokeHeader>"});
    // The counts go on from the first stroke: two starts by now, and exactly two ends after both
    // resets.
    ASSERT_EQ(CountOf("StartProtect"), 2);
    (void)m_Manager.Reset();
    (void)m_Manager.Reset();
    EXPECT_EQ(CountOf("EndProtect"), 2);
}

// The current colour is sent when it is forced or when hue, lightness, saturation or metallicity
// differ from what is stored; otherwise the call answers 0 and sends nothing.
TEST_F(StrokeLinesTest, ColoursAreSentOnlyWhenTheyDifferOrAreForced)
{
    // Three floats in the order hue, lightness, saturation, the form in which the stored colour is
    // compared.
    struct SHls
    {
        float h, l, s;
    };
    m_Manager.m_Transform.m_cpColour.SetHLS(0.25f, 0.5f, 0.75f);
    m_Manager.m_Transform.m_rMetal = 0.5f;
    // The stored setting is filled from the colour point and not from the literals above, so it
    // equals what SetHLS kept, rounding included.
    const CColourHi::CColourPoint& c = m_Manager.m_Transform.m_cpColour;
    m_Spine.StoreSetting(msgMainColourHLS, SHls{c.m_rHue, c.m_rLightness, c.m_rSaturation});
    m_Spine.StoreSetting(msgSetCurrentMetallicity, 0.5f);
    struct SCase
    {
        long m_nForce;
        float m_rStoredMetal;
        long m_nSent;
    };
    // Equal and not forced sends nothing. Forcing sends once, and so does a stored metallicity of
    // 0.25 against 0.5 although the colour itself matches.
    for (const SCase k : {SCase{0, 0.5f, 0}, SCase{1, 0.5f, 1}, SCase{0, 0.25f, 1}})
    {
        m_Spine.StoreSetting(msgSetCurrentMetallicity, k.m_rStoredMetal);
        // Cleared after the settings are stored, so that only the requests of the call below are
        // counted.
        m_Spine.m_aRequests.clear();
        EXPECT_EQ(m_Manager.SetPigmoraColours(k.m_nForce), 0);
        EXPECT_EQ(m_Spine.CountOf(msgCurrentColour), k.m_nSent);
    }
}
} // namespace
