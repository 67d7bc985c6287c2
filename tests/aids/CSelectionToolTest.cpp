/*
 * Drives the selection tool through its public entries, with fakes standing in for the
 * application, user interface, cursors, scripts, clock and undo, and reads the results back from
 * the canvas's mask. The first tests need no canvas: they check the mode arithmetic and the
 * settings record. The gesture tests script a pointer path and held keys, let the tool's own loop
 * consume them, then inspect the mask, the recorded commands and the rubber band line. The brush
 * tests run strokes in start, main, end order. In the mask a high byte of 0 means selected and 255
 * unselected, so many expected values look inverted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CFakeCursorManager.h"
#include "CFakeScriptManager.h"
#include "CSelectionTool.h"
#include "CToolProperty.h"
#include "SelectionTestSupport.h"
#include "TransitToolTestSupport.h"
#include "gCMemFile.h"

namespace
{
constexpr uint32_t kSelShift = CAppBase::kKeyShift;
constexpr uint32_t kSelAlt = CAppBase::kKeyOption;
constexpr uint32_t kSelEscape = 27;
// The command id that DeselectCommands counts. The tool asks for a deselect by command, and the
// fake user interface merely records it, so tests look for this id and not for a changed mask.
constexpr long kSelDeselectAll = 0xB2DFA118;

// A cursor manager whose line keeps its points as the real one does: the
// last point is the one the rubber band moves.
class CSelChainCursors : public CFakeCursorManager
{
public:
    void PrepareForLineProxy(const gCRPoint& start) override
    {
        // Starting a line drops the points of an earlier one, so it begins with exactly one fixed
        // point.
        m_aLineProxy.assign(1, start);
        Sync();
    }
    void RenderLineProxy(const gCRPoint& end, long) override
    {
        if (m_aLineProxy.empty())
            return;
        // With the start alone, a copy of it is added first. The copy becomes the moving end and
        // the start stays put; without this step the first drag would overwrite the polygon's
        // first corner.
        if (m_aLineProxy.size() == 1)
            m_aLineProxy.push_back(m_aLineProxy[0]);
        m_aLineProxy.back() = end;
        Sync();
    }
    void AddLineProxyPoint(const gCRPoint& point, long) override
    {
        m_aLineProxy.push_back(point);
        Sync();
    }
    void ChangeLineProxyPoint(long index, const gCRPoint& point, long) override
    {
        // An index out of range is ignored. The number of points does not change here, so there is
        // no need to sync the count.
        if (index >= 0 && size_t(index) < m_aLineProxy.size())
            m_aLineProxy[size_t(index)] = point;
    }
    void RemoveLineProxy(long redraw) override
    {
        // The count is not synced after the clear: the tests rely on the base call leaving
        // m_nLineProxyPoints at 0.
        CFakeCursorManager::RemoveLineProxy(redraw);
        m_aLineProxy.clear();
    }
    void RenderCircleProxy(const gCRPoint& first, const gCRPoint& second, long) override
    {
        m_aOvals.push_back({first, second});
    }
    void RemoveCircleProxy(const gCRPoint&, const gCRPoint&, long) override { ++m_nOvalRemovals; }

    std::vector<std::pair<gCRPoint, gCRPoint>> m_aOvals;
    long m_nOvalRemovals = 0;

private:
    void Sync() { m_nLineProxyPoints = long(m_aLineProxy.size()); }
};

// A tool whose temporary image can be refused.
class CSelRefusingTool : public CSelectionTool
{
public:
    // When set, MakeTemporaryImage returns 5 without touching the image, as if it could not be
    // made. The script entries are expected to hand that same 5 to their caller.
    bool m_fRefuse = false;

protected:
    long MakeTemporaryImage(CImage16& image, int32_t width, int32_t height) override
    {
        return m_fRefuse ? 5 : CSelectionTool::MakeTemporaryImage(image, width, height);
    }
};

std::vector<uint32_t> SelectionPropertyIDs(CToolBase& tool)
{
    // The tool hands over ownership of the listed properties, so each is deleted once its id is
    // taken. The ids keep the order of the list, which means the comparisons also fix the order in
    // which settings appear.
    gCArray<CToolProperty*> list;
    EXPECT_EQ(tool.GetPropertyList(&list), 0);
    std::vector<uint32_t> ids;
    for (long i = 0; i < list.GetSize(); ++i)
    {
        ids.push_back(list[i]->m_nSettingID);
        delete list[i];
    }
    return ids;
}

long LoadSelectionWords(CToolBase& tool, const std::vector<uint32_t>& words)
{
    gCMemFile file;
    for (uint32_t w : words)
        EXPECT_EQ(file.WriteUint32(w), 0);
    // Writing leaves the position at the end, so the file must be rewound before the tool reads.
    // The length passed is in bytes: nine words make 36.
    EXPECT_EQ(file.SetFilePos(0), 0);
    return tool.LoadLocalToolData(file, long(4 * words.size()));
}

uint32_t RealWord(float f)
{
    // Copies the bits of the float rather than converting its value, so that it can travel as a
    // plain word: 0.5f becomes 0x3F000000, not 0.
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

// --- The addition modes ---

TEST(SelectionAdditionMode, CombinesByTheTable)
{
    const struct
    {
        // With a the new and b the old selectedness, the results by mode are a; a + b − ab/255; b
        // − a but not below 0; the absolute difference; and ab/255. Fractions are dropped at the
        // end: for (200, 100) mode 1 gives 300 − 78.4 = 221.6, hence 221, and mode 4 gives 78.
        long a, b;
        long results[5];
    } cases[] = {
        {128, 128, {128, 191, 0, 0, 64}},
        {200, 100, {200, 221, 0, 100, 78}},
        {100, 200, {100, 221, 100, 100, 78}},
        {0, 255, {0, 255, 255, 255, 0}},
        {255, 0, {255, 255, 0, 255, 0}},
    };
    for (const auto& c : cases)
        for (long mode = 0; mode < 5; ++mode)
        {
            SCOPED_TRACE(testing::Message() << "(" << c.a << ", " << c.b << ") mode " << mode);
            EXPECT_EQ(CSelectionTool::ApplyAdditionMode(mode, c.a, c.b), c.results[mode]);
        }
    // A mode outside 0 to 4 gives 0; it is not held to the nearest valid mode, unlike the mode
    // setting.
    for (long mode : {-1L, 5L, 99L})
        EXPECT_EQ(CSelectionTool::ApplyAdditionMode(mode, 128, 128), 0);
    // The brush's intersect grows the unselected part instead.
    EXPECT_EQ(CSelectionTool::BrushCombine(4, 255, 128), 128 + 255 * 128 * 127 / 65025);
    // In mode 1 the brush agrees with the first row of the table above.
    EXPECT_EQ(CSelectionTool::BrushCombine(1, 128, 128), 191);
}

// --- Settings ---

TEST(SelectionToolSettings, ListsWhatEachKindShows)
{
    CSelectionTool tool;
    const uint32_t kind = CSelectionTool::kSettingKind, mode = CSelectionTool::kSettingMode,
                   feather = CSelectionTool::kSettingFeather, deselect = CSelectionTool::kSettingDeselect,
                   invert = CSelectionTool::kSettingInvert;
    // The list depends on the kind: the wand puts its three own settings after the feather, while
    // the brush has no feather and ends with the size.
    tool.m_nSelectionKind = CSelectionTool::kRectangle;
    EXPECT_EQ(SelectionPropertyIDs(tool), (std::vector<uint32_t>{kind, mode, feather, deselect, invert}));
    tool.m_nSelectionKind = CSelectionTool::kMagicWand;
    EXPECT_EQ(SelectionPropertyIDs(tool),
              (std::vector<uint32_t>{kind, mode, feather, CSelectionTool::kSettingTolerance,
                                     CSelectionTool::kSettingSoftEdge, CSelectionTool::kSettingCurrentLayerOnly,
                                     deselect, invert}));
    tool.m_nSelectionKind = CSelectionTool::kBrush;
    EXPECT_EQ(SelectionPropertyIDs(tool),
              (std::vector<uint32_t>{kind, mode, CToolBase::kSettingWeight, CToolBase::kSettingBlendStrength,
                                     CSelectionTool::kSettingHardness, CSelectionTool::kSettingFlowRegulationOff,
                                     deselect, invert, CToolBase::kSettingSize}));

    // The flow setting reads as "regulation off".
    EXPECT_EQ(tool.SetToolProperty(CSelectionTool::kSettingFlowRegulationOff, 1.0f), 0);
    EXPECT_EQ(tool.ContinuousFlowRegulation(), 0);
    EXPECT_EQ(tool.GetToolProperty(CSelectionTool::kSettingFlowRegulationOff), 1.0f);
    EXPECT_EQ(tool.SetToolProperty(CSelectionTool::kSettingFlowRegulationOff, 0.0f), 0);
    EXPECT_EQ(tool.ContinuousFlowRegulation(), 1);
    EXPECT_EQ(tool.GetToolProperty(CSelectionTool::kSettingFlowRegulationOff), 0.0f);
    // Kinds and modes are rounded and held to their range.
    EXPECT_EQ(tool.SetToolProperty(mode, 3.6f), 0);
    EXPECT_EQ(tool.GetToolProperty(mode), 4.0f);
    // A value out of range is not an error: the call still returns 0, and −7 is stored as 0, just
    // as 3.6 above was rounded up to the highest mode, 4.
    EXPECT_EQ(tool.SetToolProperty(mode, -7.0f), 0);
    EXPECT_EQ(tool.GetToolProperty(mode), 0.0f);
    EXPECT_EQ(tool.SetToolProperty(CSelectionTool::kSettingHardness, 3.0f), 0);
    EXPECT_EQ(tool.GetToolProperty(CSelectionTool::kSettingHardness), 1.0f);
}

TEST(SelectionToolSettings, RecordRoundTripsAndLoadsClamped)
{
    CSelectionTool tool;
    tool.m_nSelectionKind = 3;
    tool.m_nAdditionMode = 2;
    // The four reals of the record differ from each other, so two of them swapped between saving
    // and loading would be noticed.
    tool.m_rFeather = 0.25f;
    tool.m_rTolerance = 0.5f;
    tool.m_fSoftEdge = 0;
    tool.m_fCurrentLayerOnly = 1;
    tool.m_fRegulateFlow = 1;
    tool.m_arMergeParams[0] = 0.75f;
    tool.m_rHardness = 0.125f;
    gCMemFile file;
    ASSERT_EQ(tool.SaveLocalToolData(file), 0);
    // Nine words of 4 bytes: two integers, two reals, three flags and two reals.
    // LoadSelectionWords below builds its records in the same order, so a change of the layout
    // must be made in both places.
    EXPECT_EQ(file.Length(), 36);
    ASSERT_EQ(file.SetFilePos(0), 0);
    CSelectionTool back;
    ASSERT_EQ(back.LoadLocalToolData(file, 36), 0);
    EXPECT_EQ(back.m_nSelectionKind, 3);
    EXPECT_EQ(back.m_nAdditionMode, 2);
    EXPECT_EQ(back.m_rFeather, 0.25f);
    EXPECT_EQ(back.m_rTolerance, 0.5f);
    EXPECT_EQ(back.m_fSoftEdge, 0);
    EXPECT_EQ(back.m_fCurrentLayerOnly, 1);
    EXPECT_EQ(back.m_fRegulateFlow, 1);
    EXPECT_EQ(back.m_arMergeParams[0], 0.75f);
    EXPECT_EQ(back.m_rHardness, 0.125f);

    const struct
    {
        // What a damaged or foreign record turns into. In the first row kind 9 is held to 5, mode
        // −3 to 0, the real 2.0 to 1.0, and the flag 7 is read as 1. The last row is within range
        // and must come through unchanged.
        int32_t kind, mode;
        float real;
        uint32_t flag;
        int32_t wantKind, wantMode;
        float wantReal;
    } cases[] = {
        {9, -3, 2.0f, 7, 5, 0, 1.0f},
        {-1, 7, -0.5f, 1, 0, 4, 0.0f},
        {4, 1, 0.5f, 0, 4, 1, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " mode " << c.mode);
        CSelectionTool loaded;
        // One real fills all four real fields and one flag all three flags, so each row tests the
        // limits of every field at once.
        ASSERT_EQ(LoadSelectionWords(loaded, {uint32_t(c.kind), uint32_t(c.mode), RealWord(c.real), RealWord(c.real), c.flag, c.flag,
                                     c.flag, RealWord(c.real), RealWord(c.real)}),
                  0);
        EXPECT_EQ(loaded.m_nSelectionKind, c.wantKind);
        EXPECT_EQ(loaded.m_nAdditionMode, c.wantMode);
        EXPECT_EQ(loaded.m_rFeather, c.wantReal);
        EXPECT_EQ(loaded.m_rTolerance, c.wantReal);
        EXPECT_EQ(loaded.m_arMergeParams[0], c.wantReal);
        EXPECT_EQ(loaded.m_rHardness, c.wantReal);
        EXPECT_EQ(loaded.m_fSoftEdge, c.flag ? 1 : 0);
        EXPECT_EQ(loaded.m_fRegulateFlow, c.flag ? 1 : 0);
    }
}

// --- The gestures ---

// The selection tool on a 60 × 40 document shown unscaled at (20, 10) in a
// 100 × 60 window, with a cursor manager, a script manager and the tool
// current.
class SelectionToolTest : public CSelectionTest
{
protected:
    SelectionToolTest()
    {
        ui.m_pCursorManager = &cursors;
        backbone.m_pScript = &script;
        backbone.m_pTool = &tool;
        Painting(100, 60, kWidth, kHeight, kLeft, kTop);
        CSelectionUtilsFace::m_pInstalled = &utils;
    }
    ~SelectionToolTest() override
    {
        // The installed pointer is static and refers to a member of this fixture, so it must be
        // reset before the fixture goes, or a later test would reach a dead object.
        CSelectionUtilsFace::m_pInstalled = nullptr;
        // The canvas, a member of the base, tells the cursor manager it goes
        // only after this fixture's own cursor manager is gone.
        ui.m_pCursorManager = nullptr;
    }

    static constexpr int32_t kWidth = 60, kHeight = 40, kLeft = 20, kTop = 10;

    // Nothing selected (every high byte 255), and the document's square
    // (x0, y0) .. (x1, y1) fully selected.
    void SelectSquare(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        // The far sides are exclusive: a square from 10 to 20 selects pixels 10 to 19, and pixel
        // 20 is the first free one. The tests rely on this when they probe the corners.
        std::vector<uint16_t> m(size_t(kWidth * kHeight), 0xFF00);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                m[size_t(y * kWidth + x)] = 0;
        SetMask(m);
        // The mask's values alone do not make a selection. Without this flag a press inside the
        // square would not be taken as a press on the selection.
        canvas.SetHasSelectionMask(1);
    }
    uint16_t At(int32_t x, int32_t y)
    {
        // Returns the whole 16-bit value. Callers shift it right by 8, since the selectedness sits
        // in the high byte.
        CImNav16 nav(canvas.SelectionMask());
        return nav.Row(y)[x];
    }
    // A press at the first window point held through the rest, released at
    // the last, with the keys held.
    long Gesture(std::vector<gCPoint> path, std::set<uint32_t> keys = {})
    {
        // The loop is entered with the button already down, so the keys, the pointer and the
        // button must be set before the call. Points left over from an earlier gesture are dropped
        // first.
        app.m_aKeysDown = keys;
        app.m_ptCursor = path.front();
        app.m_fLButtonDown = 1;
        app.m_aPointerScript.clear();
        for (size_t i = 1; i < path.size(); ++i)
            app.m_aPointerScript.push_back({path[i], 1});
        // The release repeats the last point, so it adds no movement of its own. A path that names
        // the same point twice is therefore a plain click.
        app.m_aPointerScript.push_back({path.back(), 0});
        const long r = tool.HandleCanvasDragLoop(canvas);
        // Keys left down would change the mode of the next gesture or of a move loop run after
        // this one.
        app.m_aKeysDown.clear();
        return r;
    }
    long DeselectCommands() const
    {
        // Counts since the list was last cleared. Gesture does not clear it, so a test that runs
        // several cases does so itself.
        return long(std::count_if(ui.m_aCommands.begin(), ui.m_aCommands.end(),
                                  [](const CFakeUIManager::CCommand& c) { return c.m_nId == kSelDeselectAll; }));
    }
    // The pointer (on the desktop) over a point of the window, and over a
    // point of the document.
    gCPoint Desk(int32_t x, int32_t y) const
    {
        // The conversion changes the point in place, hence the local copy.
        gCPoint p(x, y);
        m_pBackdrop->LocalToDesktop(p);
        return p;
    }
    // The document is shown unscaled, so its pixel is reached by adding the offset: (15, 15) lies
    // at (35, 25) in the window.
    gCPoint W(int32_t x, int32_t y) const { return Desk(x + kLeft, y + kTop); }

    CSelChainCursors cursors;
    CFakeScriptManager script;
    CSelRefusingTool tool;
};

TEST_F(SelectionToolTest, PlainClickDeselectsInReplaceModeOnly)
{
    const struct
    {
        const char* name;
        gCPoint press;
        std::set<uint32_t> keys;
        long commands;
    } cases[] = {
        {"outside the selection", W(40, 30), {}, 1},
        {"inside the selection", W(15, 15), {}, 1},
        {"moving less than 4 pixels", W(15, 15), {}, 1},
        {"with Shift (add)", W(40, 30), {kSelShift}, 0},
        {"with Alt (subtract)", W(40, 30), {kSelAlt}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectSquare(10, 10, 20, 20);
        ui.m_aCommands.clear();
        const std::vector<uint16_t> before = Mask();
        std::vector<gCPoint> path{c.press, c.press};
        // The pointer strays by at most 3 pixels, which must still count as a click. Inside the
        // selection a longer way would drag it instead.
        if (std::string(c.name) == "moving less than 4 pixels")
            path = {c.press, gCPoint(c.press.x + 2, c.press.y + 1), gCPoint(c.press.x + 3, c.press.y)};
        EXPECT_EQ(Gesture(path, c.keys), 0);
        EXPECT_EQ(DeselectCommands(), c.commands);
        // The mask stays untouched even where a deselect was asked for, because the fake records
        // the command without carrying it out.
        EXPECT_EQ(Mask(), before);
        EXPECT_EQ(tool.m_nAdditionMode, CSelectionTool::kReplace);
    }
}

TEST_F(SelectionToolTest, PressInsideDragsTheSelectionAndRecordsTheMove)
{
    SelectSquare(10, 10, 20, 20);
    script.m_nState = CScriptManagerFace::kRecording;
    EXPECT_EQ(Gesture({W(15, 15), W(18, 15), W(22, 17), W(25, 18)}), 0);
    EXPECT_EQ(DeselectCommands(), 0);
    // Moved by (10, 3): the old corner is free, the new one selected.
    EXPECT_EQ(At(10, 10) >> 8, 255);
    // The square of 10 by 10 pixels now runs from (20, 13) to (29, 22), both included; (30, 22) is
    // the first pixel past it.
    EXPECT_EQ(At(20, 13) >> 8, 0);
    EXPECT_EQ(At(29, 22) >> 8, 0);
    EXPECT_EQ(At(30, 22) >> 8, 255);
    // The drag passes through several points but is recorded as one pan with the total offset, so
    // that playback moves the selection once.
    ASSERT_EQ(script.m_aSelectionPans.size(), 1u);
    EXPECT_EQ(script.m_aSelectionPans[0].x, 10.0f);
    EXPECT_EQ(script.m_aSelectionPans[0].y, 3.0f);
    // This offset is static and shared by all canvases. Left over after the drag, it would shift
    // the selection of whatever comes next.
    EXPECT_EQ(CSelectionUtils::m_ptPanSelection.x, 0);
    EXPECT_EQ(CSelectionUtils::m_ptPanSelection.y, 0);
}

TEST_F(SelectionToolTest, ModifiersChooseTheModeOfOneGesture)
{
    // A rectangle over the document's whole pixels (5, 5) .. (35, 25),
    // pressed inside the selected square (10, 10) .. (20, 20).
    const struct
    {
        const char* name;
        std::set<uint32_t> keys;
        uint16_t inBoth, onlyNew;
    } cases[] = {
        {"Alt subtracts", {kSelAlt}, 255, 255},
        {"Shift adds", {kSelShift}, 0, 0},
        {"Shift and Alt intersect", {kSelShift, kSelAlt}, 0, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectSquare(10, 10, 20, 20);
        ui.m_aCommands.clear();
        EXPECT_EQ(Gesture({W(5, 5), W(12, 9), W(25, 18), W(35, 25)}, c.keys), 0);
        // The old square lies wholly inside the new rectangle. Subtracting therefore leaves
        // nothing selected, adding selects both probes, and intersecting keeps the square but not
        // (30, 22), which only the rectangle covers.
        EXPECT_EQ(At(15, 15) >> 8, c.inBoth);
        EXPECT_EQ(At(30, 22) >> 8, c.onlyNew);
        EXPECT_EQ(At(12, 12) >> 8, c.inBoth);
        EXPECT_EQ(At(50, 35) >> 8, 255);
        EXPECT_EQ(DeselectCommands(), 0);
        EXPECT_EQ(tool.m_nAdditionMode, CSelectionTool::kReplace);
    }
}

TEST_F(SelectionToolTest, RectangleOverTheWholeDocumentLeavesNoSelection)
{
    SelectSquare(10, 10, 20, 20);
    // Pressed outside the selection, beyond the document's corner.
    EXPECT_EQ(Gesture({Desk(kLeft - 8, kTop - 8), Desk(kLeft + 30, kTop + 20),
                       Desk(kLeft + kWidth + 8, kTop + kHeight + 8)}),
              0);
    // Selecting every pixel is treated as having no selection at all: the mask is 0 everywhere and
    // the flag is off, although a selection existed before the gesture.
    EXPECT_EQ(canvas.HasSelectionMask(), 0);
    EXPECT_EQ(At(0, 0) >> 8, 0);
    EXPECT_EQ(At(kWidth - 1, kHeight - 1) >> 8, 0);
    EXPECT_EQ(cursors.m_nLineProxyPoints, 0);
}

TEST_F(SelectionToolTest, RectangleReplacesAndEscapeLeavesTheSelection)
{
    // A mask of zeros with the flag off is the state without a selection. The flag matters here:
    // the press at (5, 5) must start a rectangle and not drag the fully selected area.
    canvas.SetHasSelectionMask(0);
    FillMask(0);
    EXPECT_EQ(Gesture({W(5, 5), W(20, 15), W(30, 20)}), 0);
    EXPECT_EQ(canvas.HasSelectionMask(), 1);
    EXPECT_EQ(At(15, 12) >> 8, 0);
    EXPECT_EQ(At(40, 30) >> 8, 255);
    // The rectangle's outline was drawn while it grew, closed on its start.
    EXPECT_EQ(std::find(undo.m_aRecords.begin(), undo.m_aRecords.end(),
                        CRecordingUndoRecorder::CRecord{"StartProtect", CSelectionTool::kUndoSelection, 0}) !=
                  undo.m_aRecords.end(),
              true);

    const std::vector<uint16_t> before = Mask();
    ui.m_aCommands.clear();
    // Set up by hand because Gesture holds its keys from the start and ends with a release. Here
    // the button stays down, so the loop has to end through Escape.
    app.m_aKeysDown = {};
    app.m_ptCursor = W(2, 2);
    app.m_fLButtonDown = 1;
    app.m_aPointerScript = {{W(20, 20), 1}, {W(40, 30), 1}, {W(45, 32), 1}};
    // Escape goes down only when the pointer has reached (40, 30), by which time the rectangle is
    // well under way and there is an outline to remove.
    app.m_fnBeat = [this] {
        if (app.m_ptCursor.x == W(40, 30).x)
            app.m_aKeysDown = {kSelEscape};
    };
    EXPECT_EQ(tool.HandleCanvasDragLoop(canvas), 0);
    app.m_fnBeat = nullptr;
    app.m_aKeysDown.clear();
    EXPECT_EQ(Mask(), before);
    // A drag given up must not be mistaken for a plain click, which would have asked for a
    // deselect in replace mode.
    EXPECT_EQ(DeselectCommands(), 0);
    EXPECT_EQ(cursors.m_nLineProxyPoints, 0);
}

TEST_F(SelectionToolTest, PolygonClosesOnADoubleClickOrOnItsFirstPoint)
{
    tool.m_nSelectionKind = CSelectionTool::kPolygon;
    canvas.SetHasSelectionMask(0);
    const auto starts = [this] {
        return std::count(undo.m_aRecords.begin(), undo.m_aRecords.end(),
                          CRecordingUndoRecorder::CRecord{"StartProtect", CSelectionTool::kUndoSelection, 0});
    };
    for (int closing = 0; closing < 2; ++closing)
    {
        SCOPED_TRACE(closing ? "near the first point" : "double click");
        // A press inside the last round's polygon would move it instead.
        canvas.SetHasSelectionMask(0);
        cursors.RemoveLineProxy(0);
        undo.m_aRecords.clear();
        // The first corner dragged to the second, then two clicks.
        EXPECT_EQ(Gesture({W(10, 10), W(30, 10)}), 0);
        // The two corners of the drag plus the loose end that follows the pointer. Each further
        // click fixes a corner and adds a new loose end, so the count stays one above the number
        // of corners.
        EXPECT_EQ(cursors.m_nLineProxyPoints, 3);
        // The move loop answers 2 while a polygon is in progress and 0 once it has been dropped,
        // as the right button shows at the end of this test.
        EXPECT_EQ(tool.HandleCanvasMoveLoop(canvas), 2);
        app.m_ptCursor = W(30, 30);
        EXPECT_EQ(tool.HandleCanvasMoveLoop(canvas), 2);
        EXPECT_EQ(Gesture({W(30, 30), W(30, 30)}), 0);
        EXPECT_EQ(cursors.m_nLineProxyPoints, 4);
        // Collecting corners must not open an undo step; that happens once, when the polygon
        // closes.
        EXPECT_EQ(starts(), 0);
        if (closing)
        {
            // One pixel from the first corner in both directions: near enough to close the
            // polygon, with no need to hit the corner exactly.
            app.m_ptCursor = W(11, 11);
            EXPECT_EQ(tool.HandleCanvasMoveLoop(canvas), 2);
            EXPECT_EQ(Gesture({W(11, 11), W(11, 11)}), 0);
        }
        else
        {
            // 300 milliseconds after the last click, and a pixel away from it, still make a double
            // click. The 600 used further down are too many.
            clock.AdvanceMilliSeconds(300);
            EXPECT_EQ(Gesture({W(31, 31), W(31, 31)}), 0);
        }
        EXPECT_EQ(starts(), 1);
        EXPECT_EQ(cursors.m_nLineProxyPoints, 0);
        EXPECT_EQ(DeselectCommands(), 0);
    }

    // Too late for a double click: the click adds a corner.
    canvas.SetHasSelectionMask(0);
    cursors.RemoveLineProxy(0);
    undo.m_aRecords.clear();
    EXPECT_EQ(Gesture({W(10, 10), W(30, 10)}), 0);
    app.m_ptCursor = W(30, 30);
    EXPECT_EQ(tool.HandleCanvasMoveLoop(canvas), 2);
    EXPECT_EQ(Gesture({W(30, 30), W(30, 30)}), 0);
    clock.AdvanceMilliSeconds(600);
    EXPECT_EQ(Gesture({W(30, 30), W(30, 30)}), 0);
    EXPECT_EQ(starts(), 0);
    // Four corners, the last two at the same place, and the loose end.
    EXPECT_EQ(cursors.m_nLineProxyPoints, 5);
    // The right button drops the polygon in progress.
    app.m_fRButtonDown = 1;
    EXPECT_EQ(tool.HandleCanvasMoveLoop(canvas), 0);
    app.m_fRButtonDown = 0;
    EXPECT_EQ(cursors.m_nLineProxyPoints, 0);
}

TEST_F(SelectionToolTest, ArrowsMoveTheSelectionOrDropThePolygon)
{
    SelectSquare(10, 10, 20, 20);
    script.m_nState = CScriptManagerFace::kRecording;
    backbone.m_pForward = &tool;
    gCRPoint by(1.0f, 0.0f);
    EXPECT_EQ(tool.ProcessData(msgNudgeSelection, nullptr, Addr(&by), 1), 0);
    // The first nudge takes the square to columns 11 to 20, the second to rows 20 to 29. Each
    // probe pair reads a pixel just left behind and one just gained.
    EXPECT_EQ(At(10, 10) >> 8, 255);
    EXPECT_EQ(At(20, 10) >> 8, 0);
    by = gCRPoint(0.0f, 10.0f);
    EXPECT_EQ(tool.ProcessData(msgNudgeSelection, nullptr, Addr(&by), 1), 0);
    EXPECT_EQ(At(11, 19) >> 8, 255);
    EXPECT_EQ(At(11, 29) >> 8, 0);
    // Unlike the steps of a drag, each nudge is recorded as a pan of its own.
    ASSERT_EQ(script.m_aSelectionPans.size(), 2u);
    EXPECT_EQ(script.m_aSelectionPans[1].y, 10.0f);

    // A kind change, the nudge and a view change drop the polygon in progress.
    tool.m_nSelectionKind = CSelectionTool::kPolygon;
    cursors.PrepareForLineProxy(gCRPoint(5, 5));
    EXPECT_EQ(tool.ProcessData(msgNudgeSelection, nullptr, Addr(&by), 1), 0);
    EXPECT_EQ(cursors.m_nLineProxyPoints, 0);
    // The line has to be started again for each case, since the check before it has just removed
    // it.
    cursors.PrepareForLineProxy(gCRPoint(5, 5));
    int32_t used = 0;
    EXPECT_EQ(tool.ProcessData(msgViewAboutToChange, nullptr, Addr(&used), 1), 0);
    // The tool answers through the integer passed in: 1 tells the sender that the message was
    // used.
    EXPECT_EQ(used, 1);
    EXPECT_EQ(cursors.m_nLineProxyPoints, 0);
    cursors.PrepareForLineProxy(gCRPoint(5, 5));
    EXPECT_EQ(tool.SetToolProperty(CSelectionTool::kSettingKind, 0.0f), 0);
    EXPECT_EQ(cursors.m_nLineProxyPoints, 0);
    EXPECT_FALSE(ui.RequestsOf(msgToolPropertiesChanged).empty());
}

TEST_F(SelectionToolTest, BrushArrowsChangeSizeAndWeightByAHundredthPerPixel)
{
    tool.m_nSelectionKind = CSelectionTool::kBrush;
    backbone.m_pForward = &tool;
    const struct
    {
        // Across changes the size and down lowers the weight, by 0.01 per pixel: a move of −10
        // down takes the weight from 0.5 to 0.6. Both are held between 0 and 1, so 0.995 + 0.1
        // ends at 1 and a weight of 0 stays there.
        float size, weight;
        gCRPoint by;
        float wantSize, wantWeight;
    } cases[] = {
        {0.5f, 0.5f, gCRPoint(1, 0), 0.51f, 0.5f},   {0.5f, 0.5f, gCRPoint(-10, 0), 0.4f, 0.5f},
        {0.5f, 0.5f, gCRPoint(0, 1), 0.5f, 0.49f},   {0.5f, 0.5f, gCRPoint(0, -10), 0.5f, 0.6f},
        {0.995f, 0.0f, gCRPoint(10, 10), 1.0f, 0.0f}, {0.5f, 0.98f, gCRPoint(0, -10), 0.5f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "by (" << c.by.x << ", " << c.by.y << ")");
        tool.SetToolSize(c.size);
        tool.SetToolWeight(c.weight);
        gCRPoint by = c.by;
        EXPECT_EQ(tool.ProcessData(msgNudgeSelection, nullptr, Addr(&by), 1), 0);
        EXPECT_NEAR(tool.ToolSize(), c.wantSize, 1e-5f);
        EXPECT_NEAR(tool.ToolWeight(), c.wantWeight, 1e-5f);
    }
}

TEST_F(SelectionToolTest, FeatherOrWandWithoutTheirImageChangeNothing)
{
    SelectSquare(10, 10, 20, 20);
    const std::vector<uint16_t> before = Mask();
    tool.m_fRefuse = true;
    tool.m_rFeather = 0.2f;
    // The corners go top left, top right, bottom left, bottom right; they are not listed around
    // the outline.
    gCRPoint corners[4] = {gCRPoint(2, 2), gCRPoint(30, 2), gCRPoint(2, 30), gCRPoint(30, 30)};
    EXPECT_EQ(tool.ScriptDoSelectionRectangle(corners, CSelectionTool::kAdd), 5);
    EXPECT_EQ(Mask(), before);
    // Without a feather the rectangle could do without a temporary image, but the wand needs one
    // for its fill, so the refusal still reaches it.
    tool.m_rFeather = 0.0f;
    EXPECT_EQ(tool.ScriptDoSelectionWand(gCRPoint(5, 5), CSelectionTool::kReplace), 5);
    EXPECT_EQ(Mask(), before);
    EXPECT_EQ(canvas.HasSelectionMask(), 1);

    // With its image the feathered rectangle is added, softly at its edge.
    tool.m_fRefuse = false;
    tool.m_rFeather = 0.02f;
    EXPECT_EQ(tool.ScriptDoSelectionRectangle(corners, CSelectionTool::kAdd), 0);
    EXPECT_EQ(At(15, 15) >> 8, 0);
    // The side lies at y = 2, between these two rows. The feather spreads to both sides of it, so
    // each row must be partly selected.
    for (int32_t y : {1, 2})
    {
        EXPECT_GT(At(16, y) >> 8, 0) << y;
        EXPECT_LT(At(16, y) >> 8, 255) << y;
    }
    EXPECT_EQ(At(50, 35) >> 8, 255);
}

TEST_F(SelectionToolTest, ScriptEntriesWithoutACanvasFail)
{
    // The canvas is looked up before anything else is used: the empty polygon also ends with 6,
    // which differs from the 5 of a refused image.
    backbone.m_aAnswers[msgGetCanvas] = 0;
    backbone.m_pForward = nullptr;
    gCRPoint corners[4];
    gCArray<gCRPoint> points;
    EXPECT_EQ(tool.ScriptDoSelectionRectangle(corners, 0), 6);
    EXPECT_EQ(tool.ScriptDoSelectionEllipse(gCRPoint(5, 5), 4, 3, 0, 0), 6);
    EXPECT_EQ(tool.ScriptDoSelectionPolygon(points, 0), 6);
    EXPECT_EQ(tool.ScriptDoSelectionWand(gCRPoint(5, 5), 0), 6);
}

// --- The brush ---

class SelectionBrushTest : public CTransitToolTest
{
protected:
    SelectionBrushTest()
    {
        tool.m_nSelectionKind = CSelectionTool::kBrush;
        tool.SetupInputEffects();
        CSelectionUtilsFace::m_pInstalled = &utils;
    }
    // As in the gesture fixture, the static pointer must not outlive the member it refers to.
    ~SelectionBrushTest() override { CSelectionUtilsFace::m_pInstalled = nullptr; }

    void FillMask(uint16_t value)
    {
        CImNav16 nav(canvas.SelectionMask());
        nav.Fill(value);
    }
    uint16_t MaskAt(int32_t x, int32_t y)
    {
        CImNav16 nav(canvas.SelectionMask());
        return nav.Row(y)[x];
    }
    // One stroke from (x0, y) to (x1, y), dab by dab.
    void Stroke(float x0, float x1, float y)
    {
        gCRect area;
        // The stroke opens with a segment of no length. From 50 to 150 the main calls then end at
        // 52, 54 and so on to 148, and the end call covers the last 2 pixels. Main answers 2 while
        // the stroke goes on; start and end answer 0.
        Between(tool, Point(x0, y), Point(x0, y));
        ASSERT_EQ(tool.StrokeStart(&navs, area), 0);
        for (float x = x0 + 2.0f; x < x1; x += 2.0f)
        {
            Between(tool, Point(x - 2.0f, y), Point(x, y));
            ASSERT_EQ(tool.StrokeMain(&navs, area), 2);
        }
        Between(tool, Point(x1 - 2.0f, y), Point(x1, y));
        ASSERT_EQ(tool.StrokeEnd(&navs, area), 0);
        tool.m_pCanvas = nullptr;
    }

    CSelectionTool tool;
    CSelectionUtils utils;
};

TEST_F(SelectionBrushTest, EraserStrokeSubtractsAndTheModeReturns)
{
    tool.m_nAdditionMode = CSelectionTool::kAdd;
    tool.SetToolSize(0.2f);
    // All of it tinted (unselected).
    FillMask(0xFF00);
    canvas.SetHasSelectionMask(1);
    {
        // The subtract mode holds for the life of this object, and its destructor puts the old
        // mode back. The stroke must therefore run inside the braces.
        CSelectionTool::CTmpErase erase(&tool);
        EXPECT_EQ(tool.m_nAdditionMode, CSelectionTool::kSubtract);
        Stroke(50.0f, 150.0f, 100.0f);
    }
    EXPECT_EQ(tool.m_nAdditionMode, CSelectionTool::kAdd);
    // Under the stroke the tint is gone; away from it it stays.
    EXPECT_EQ(MaskAt(100, 100) >> 8, 0);
    // This row lies 50 pixels below the stroke, well out of the brush's reach.
    EXPECT_EQ(MaskAt(100, 150) >> 8, 255);
    EXPECT_EQ(MaskAt(10, 10) >> 8, 255);
    // Nothing is left in transit to be merged as paint.
    EXPECT_EQ(Covered(Transit()), 0);
    EXPECT_EQ(map->m_fTransitUsed, 0);

    // In replace mode the stroke starts from an empty mask and paints the
    // tint under it.
    tool.m_nAdditionMode = CSelectionTool::kReplace;
    Stroke(50.0f, 150.0f, 100.0f);
    EXPECT_EQ(MaskAt(100, 100) >> 8, 255);
    // This pixel still held 255 after the eraser stroke, so reading 0 here proves that the old
    // mask was emptied before painting.
    EXPECT_EQ(MaskAt(100, 150) >> 8, 0);
}

TEST_F(SelectionToolTest, TheBrushTintShowsTheStrokeInProgressAsItWillBeCommitted)
{
    SelectSquare(10, 10, 20, 20);
    ASSERT_EQ(CSelectionUtils::BuildEdgeMap(&canvas, m_pBackdrop), 0);
    tool.m_nSelectionKind = CSelectionTool::kBrush;
    CPaintCellMap* map = canvas.ActiveLayerCells();
    ASSERT_NE(map, nullptr);
    {
        // A stroke in progress across (10, 15) .. (39, 15).
        CPaintCellNav cells(map, nullptr);
        for (int32_t x = 10; x < 40; ++x)
        {
            // The cells are given full coverage directly, without running a stroke, so the mask
            // itself stays as SelectSquare left it.
            cells.StartTransitAt(x, 15);
            uint16_t* t = cells.GetNextTransit(0);
            ASSERT_NE(t, nullptr);
            *t = 65535;
        }
    }
    const uint32_t paper = 0xFF808080u;
    const auto tinted = [&](long mode, int32_t x, int32_t y)
    {
        // Each call draws on fresh grey paper, so a pixel that differs from the paper was tinted
        // by this mode alone. The probe adds the document's offset because the image covers the
        // window.
        tool.m_nAdditionMode = int32_t(mode);
        CImage image;
        EXPECT_EQ(image.Create(100, 60), 0);
        CImNav(&image).Fill(CPixel(paper));
        EXPECT_EQ(utils.RenderMarquee(&canvas, m_pBackdrop, gCRect(0, 0, 100, 60), &image), 0);
        return CImNav(&image).Row(y + kTop)[x + kLeft].Value() != paper;
    };
    const struct
    {
        // The brush works on the tint, which marks unselected area. Adding puts 255 over the
        // square's 0 and tints it; subtracting takes 255 from 255 at (30, 15) and clears it;
        // intersecting with the square's 0 leaves 0.
        long mode;
        int32_t x, y;
        bool tint;
    } cases[] = {
        // The stroke over the selected square and over unselected area.
        {CSelectionTool::kAdd, 15, 15, true},     {CSelectionTool::kAdd, 30, 15, true},
        {CSelectionTool::kSubtract, 15, 15, false}, {CSelectionTool::kSubtract, 30, 15, false},
        {CSelectionTool::kReplace, 15, 15, true}, {CSelectionTool::kIntersect, 15, 15, false},
        // Away from the stroke the selection shows as it is.
        {CSelectionTool::kSubtract, 15, 12, false}, {CSelectionTool::kSubtract, 30, 20, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tinted(c.mode, c.x, c.y), c.tint) << "mode " << c.mode << " at (" << c.x << ", " << c.y << ")";
    // This stroke has no end call to clear its transit values, so they are zeroed by hand before
    // the canvas goes.
    map->ZeroTransit();
}
