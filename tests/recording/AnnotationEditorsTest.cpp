#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CCanvas.h"
#include "CCanvasHighlightOverlayManager.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CMLTxEdWidget.h"
#include "CNativePath.h"
#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3BubbleAnnotationEditor.h"
#include "CQK3BubbleGeometry.h"
#include "CQK3SpotlightAnnotationEditor.h"
#include "CScriptManager.h"
#include "CTextList.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"
#include "gCResourceIndex.h"

namespace
{
// A backbone whose canvas is the test's.
class CCanvasBackbone : public CFakeBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGetCanvas && !flag && value)
        {
            *reinterpret_cast<CCanvasFace**>(value) = m_pCanvas;
            return 0;
        }
        return CFakeBackbone::ProcessData(id, data, value, flag);
    }
    CCanvasFace* m_pCanvas = nullptr;
};

// The editors built from the program's resources, over a script manager
// that records into a file of the test's.
class AnnotationEditorsTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        fake.m_pScript = &script;
        fake.m_pCanvas = &canvas;
        m_pFake = std::make_unique<CScopedBackboneModule>(&fake);
        m_Path = std::filesystem::temp_directory_path() /
                 ("annotation-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".tmp");
        const std::u16string path = m_Path.u16string();
        script.m_pRecordFileRef = std::make_unique<gCFRef>(gCString(path.c_str()));
        script.m_pRecordFile = std::make_unique<gCFile>();
        ASSERT_EQ(script.m_pRecordFile->Open(script.m_pRecordFileRef.get(), 0), 0);
        script.SetScriptState(CScriptManager::kStateRecording);
    }
    void TearDown() override
    {
        CCanvasHighlightOverlayManager::Install(nullptr);
        m_aOwned.clear();
        m_pFake.reset();
        script.m_pRecordFile.reset();
        std::error_code error;
        std::filesystem::remove(m_Path, error);
        CBuiltPaneFixture::TearDown();
    }
    static std::string Ascii(const gCString& text)
    {
        std::string out;
        for (long k = 0; k < text.GetLength(); ++k)
            out += text[k] < 0x80 ? char(text[k]) : '?';
        return out;
    }
    // The statements written so far, one per line, without their time.
    std::vector<std::string> Statements()
    {
        EXPECT_EQ(script.m_pRecordFile->Flush(), 0);
        std::ifstream in(m_Path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text;
        for (size_t k = 0; k + 1 < bytes.size(); k += 2)
            text += bytes[k + 1] ? '?' : bytes[k];
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        {
            const std::string line = text.substr(start, end - start);
            const size_t tab = line.find('\t');
            lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return lines;
    }

    CScriptManager script;
    CCanvasBackbone fake;
    CFakeCanvas canvas;
    std::unique_ptr<CScopedBackboneModule> m_pFake;
    std::filesystem::path m_Path;
};

TEST_F(AnnotationEditorsTest, EveryTextTheAnnotationsNameExists)
{
    const uint32_t ids[] = {130050, 130070, 130071, 0xB2D06074, 0xB2D06075, 0xB2D05ECC,
                            0xB2D0607C, 0xB2D06077, 0xB2D0607F, 0xB2D0608B, 0xB2D0608F};
    for (uint32_t id : ids)
    {
        const std::string text = Ascii(m_Strings.GetString(id, 0));
        EXPECT_FALSE(text.empty() || text.rfind("%%", 0) == 0) << std::hex << id;
    }
}

TEST_F(AnnotationEditorsTest, LastingNotesTakeIdsFromZeroAndHoldingNotesTakeNone)
{
    EXPECT_EQ(CQK3BubbleAnnotationEditor::TakeNoteID(script, false), 0);
    EXPECT_EQ(CQK3BubbleAnnotationEditor::TakeNoteID(script, true), -1);
    EXPECT_EQ(CQK3BubbleAnnotationEditor::TakeNoteID(script, false), 1);
    EXPECT_EQ(CQK3BubbleAnnotationEditor::Accept(script, gCString(u"first"), false, 300, 126, 2, 0.5f,
                                                 gCRPoint(40.0f, 50.0f)),
              0);
    EXPECT_EQ(CQK3BubbleAnnotationEditor::Accept(script, gCString(u"wait"), true, 300, 148, 0, 0.0f,
                                                 gCRPoint(1.0f, 2.0f)),
              0);
    // An empty note writes nothing.
    EXPECT_EQ(CQK3BubbleAnnotationEditor::Accept(script, gCString(), false, 300, 126, 2, 0.5f, gCRPoint()), 0);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"NoteBox(\"first\", 300, 126, 40, 50, 2, 0.5, 2)",
                                                      "NoteBox(\"wait\", 300, 148, 1, 2, 0, 0, -1)"}));
    script.m_pRecordFile.reset();
    (void)script.Reset();
    EXPECT_EQ(CQK3BubbleAnnotationEditor::TakeNoteID(script, false), 0);
}

TEST_F(AnnotationEditorsTest, TheNoteEditorIsBuiltAroundItsTextAndWritesItsNoteOnOK)
{
    const int32_t setup[2] = {0, CScriptManager::kStateRecording};
    script.SetScriptState(CScriptManager::kStateRecordingPaused);
    auto editor = std::make_unique<CQK3BubbleAnnotationEditor>();
    ASSERT_EQ(editor->SetupRoot(&target, nullptr, int64_t(reinterpret_cast<intptr_t>(setup))), 0);
    ASSERT_NE(editor->TextEditor(), nullptr);
    EXPECT_NE(editor->GetControl(CQK3BubbleAnnotationEditor::kAcceptID), nullptr);
    EXPECT_NE(editor->GetControl(CQK3BubbleAnnotationEditor::kCancelID), nullptr);
    // The bubble's height is the text's (one row) plus 110.
    CWidget* bubble = editor->Contents()->FindByID(uint32_t(CQK3BubbleAnnotationEditor::kBubbleID));
    ASSERT_NE(bubble, nullptr);
    const long row = editor->TextEditor()->GetRowHeight();
    EXPECT_EQ(bubble->Height(), bubblegeometry::BubbleHeight(bubblegeometry::TextHeight(row > 0 ? row : 18, 1), false));
    ASSERT_EQ(editor->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(Ascii(editor->TextEditor()->GetString()), Ascii(m_Strings.GetString(0xB2D06074, 0)));
    ASSERT_EQ(editor->TextEditor()->SetText(u"Look here", 0), 0);
    CQK2Control* ok = editor->GetControl(CQK3BubbleAnnotationEditor::kAcceptID);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(editor->HandleLocalButtonClick(ok, 0), 2);
    const std::vector<std::string> lines = Statements();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("NoteBox(\"Look here\", 300, ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(", 0)"), std::string::npos) << lines[0];
    // The recording goes on: it was running when the editor was asked for.
    EXPECT_EQ(script.State(), CScriptManager::kStateRecording);
    editor.release(); // a pane that hid is destroyed by its own hiding
}

// Keys reach the pane's root first, which claims them before it hands them
// on: typed there, a note replaces the selected start text, Backspace
// takes a letter back, and Escape cancels without a line.
TEST_F(AnnotationEditorsTest, KeysTypedAtTheNoteEditorsRootGoIntoItsText)
{
    const int32_t setup[2] = {0, CScriptManager::kStateRecording};
    script.SetScriptState(CScriptManager::kStateRecordingPaused);
    auto editor = std::make_unique<CQK3BubbleAnnotationEditor>();
    ASSERT_EQ(editor->SetupRoot(&target, nullptr, int64_t(reinterpret_cast<intptr_t>(setup))), 0);
    ASSERT_EQ(editor->Show(0, 0, 0, nullptr), 0);
    for (char16_t key : std::u16string(u"Harbourr\b"))
    {
        CWidget* handled = nullptr;
        EXPECT_EQ(CQK3ControlPane::RootKey(editor.get(), nullptr, handled, uint32_t(key)), 0);
    }
    EXPECT_EQ(Ascii(editor->TextEditor()->GetString()), "Harbour");
    CWidget* handled = nullptr;
    EXPECT_EQ(CQK3ControlPane::RootKey(editor.get(), nullptr, handled, 27), 0);
    EXPECT_TRUE(Statements().empty());
    editor.release(); // a pane that hid is destroyed by its own hiding
}

// A key that adds a row to the note, or takes one away, makes the bubble
// (and the pane round it) glide to its new height by the clock, frame by
// frame, rather than jump; a key that keeps the rows keeps the height.
TEST_F(AnnotationEditorsTest, TheNoteEditorGlidesToTheHeightOfItsTextAsRowsAreTyped)
{
    const int32_t setup[2] = {0, CScriptManager::kStateRecording};
    script.SetScriptState(CScriptManager::kStateRecordingPaused);
    auto* editor = new CQK3BubbleAnnotationEditor;
    m_aOwned.emplace_back(editor);
    ASSERT_EQ(editor->SetupRoot(&target, parent, int64_t(reinterpret_cast<intptr_t>(setup))), 0);
    ASSERT_EQ(editor->Show(0, 0, 0, nullptr), 0);
    CWidget* bubble = editor->Bubble();
    ASSERT_NE(bubble, nullptr);
    const long row = editor->TextEditor()->GetRowHeight() > 0 ? editor->TextEditor()->GetRowHeight() : 18;
    const auto heightFor = [&](long rows)
    { return bubblegeometry::BubbleHeight(bubblegeometry::TextHeight(row, rows), false); };
    // Each beat is 20 ms; the heights the bubble and the pane show at each.
    std::vector<std::pair<long, long>> frames;
    app.m_fnBeat = [&]
    {
        frames.emplace_back(bubble->Height(), editor->ControlRoot()->Height());
        clock.AdvanceMilliSeconds(20);
    };
    const auto type = [&](char16_t key)
    {
        frames.clear();
        CWidget* handled = nullptr;
        EXPECT_EQ(CQK3ControlPane::RootKey(editor, nullptr, handled, uint32_t(key)), 0);
    };
    type(u'a');
    EXPECT_EQ(bubble->Height(), heightFor(1));
    EXPECT_TRUE(frames.empty()) << "the same rows: no glide";
    const struct
    {
        char16_t key;
        long from, to;
    } cases[] = {{u'\r', heightFor(1), heightFor(2)}, {u'\r', heightFor(2), heightFor(3)},
                 {u'\b', heightFor(3), heightFor(2)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        type(c.key);
        EXPECT_EQ(bubble->Height(), c.to);
        EXPECT_EQ(editor->ControlRoot()->Height(), bubble->Height());
        ASSERT_GE(frames.size(), 2u);
        bool between = false;
        for (size_t k = 0; k < frames.size(); ++k)
        {
            const long h = frames[k].first;
            EXPECT_EQ(frames[k].second, h) << "the pane follows the bubble";
            EXPECT_TRUE(c.to > c.from ? h >= c.from && h <= c.to : h <= c.from && h >= c.to) << h;
            if (k > 0)
            {
                EXPECT_TRUE(c.to > c.from ? h >= frames[k - 1].first : h <= frames[k - 1].first) << h;
            }
            between = between || (h != c.from && h != c.to);
        }
        EXPECT_TRUE(between) << "some frame shows a height on the way";
    }
    EXPECT_EQ(Ascii(editor->TextEditor()->GetString()), "a\r");
}

// The note editor shown, its note three lines long (a bubble high enough
// for a tail on the left or right); pointer presses are scripted.
class NoteEditorDragTest : public AnnotationEditorsTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnnotationEditorsTest::SetUp());
        script.SetScriptState(CScriptManager::kStateRecordingPaused);
        editor = new CQK3BubbleAnnotationEditor;
        m_aOwned.emplace_back(editor);
        ASSERT_EQ(editor->SetupRoot(&target, parent, int64_t(reinterpret_cast<intptr_t>(m_Setup))), 0);
        ASSERT_EQ(editor->Show(0, 0, 0, nullptr), 0);
        // The bar and the bubble's height glide by the clock: each beat is
        // 20 ms.
        app.m_fnBeat = [this] { clock.AdvanceMilliSeconds(20); };
        for (char16_t key : std::u16string(u"a\rb\rc"))
        {
            CWidget* handled = nullptr;
            ASSERT_EQ(CQK3ControlPane::RootKey(editor, nullptr, handled, uint32_t(key)), 0);
        }
        bubble = editor->Bubble();
        ASSERT_NE(bubble, nullptr);
        ASSERT_GE(bubble->Height(), bubblegeometry::kMinSideHeight);
    }
    void TearDown() override
    {
        // Shown, the editor hides (and would go) only when its note is done.
        app.m_aScript.clear();
        AnnotationEditorsTest::TearDown();
    }
    // A press on the control at its centre, the pointer then going to the
    // places (bubble coordinates) and the button going up.
    long Drag(int32_t id, const std::vector<gCPoint>& places)
    {
        CQK2Control* control = editor->GetControl(id);
        CWidget* widget = editor->Contents()->FindByID(uint32_t(id));
        EXPECT_TRUE(control && widget);
        if (!control || !widget)
            return -1;
        const gCRect r = widget->ClientRect();
        gCPoint press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        bubble->LocalToDesktop(press);
        app.m_ptCursor = press;
        app.m_fLButtonDown = 1;
        for (gCPoint at : places)
        {
            bubble->LocalToDesktop(at);
            app.m_aScript.push_back(at);
        }
        return editor->HandleLocalButtonDown(control, 0);
    }
    CWidget* Bar() const { return editor->Contents()->FindByID(uint32_t(CQK3BubbleAnnotationEditor::kButtonBarID)); }
    CWidget* Widget(int32_t id) const { return editor->Contents()->FindByID(uint32_t(id)); }

    const int32_t m_Setup[2] = {0, CScriptManager::kStateRecording};
    CQK3BubbleAnnotationEditor* editor = nullptr;
    CWidget* bubble = nullptr;
};

// Each drag starts where the last one left the tail; a place that is no
// target leaves the tail where it was. A tail on top sends the bar of a
// bubble under 330 wide to the bottom left, a tail at the bottom to the top
// left.
TEST_F(NoteEditorDragTest, TheTailsGripGoesOnlyWhereItHasASideAndTheBarKeepsOutOfItsWay)
{
    const long w = bubble->Width(), h = bubble->Height();
    ASSERT_EQ(w, 300);
    struct SCase
    {
        gCPoint to;
        int32_t side;
        gCPoint grip;
        int32_t corner;
    };
    const SCase cases[] = {
        {gCPoint(150, 5), bubblegeometry::kTop, gCPoint(150, 10), bubblegeometry::kBottomLeft},
        {gCPoint(5, 5), bubblegeometry::kTop, gCPoint(150, 10), bubblegeometry::kBottomLeft},
        {gCPoint(5, 70), bubblegeometry::kLeft, gCPoint(10, 70), bubblegeometry::kBottomLeft},
        {gCPoint(int32_t(w - 5), 60), bubblegeometry::kRight, gCPoint(int32_t(w - 40), 60), bubblegeometry::kBottomLeft},
        {gCPoint(150, int32_t(h / 2)), bubblegeometry::kRight, gCPoint(int32_t(w - 40), 60), bubblegeometry::kBottomLeft},
        {gCPoint(int32_t(w - 60), int32_t(h - 5)), bubblegeometry::kBottom, gCPoint(int32_t(w - 80), int32_t(h - 40)),
         bubblegeometry::kTopLeft},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(Drag(CQK3BubbleAnnotationEditor::kPointGripID, {c.to}), 2);
        EXPECT_EQ(editor->Side(), c.side) << c.to.x << "," << c.to.y;
        EXPECT_EQ(editor->GripCentre(), c.grip) << c.to.x << "," << c.to.y;
        EXPECT_EQ(editor->Corner(), c.corner) << c.to.x << "," << c.to.y;
        EXPECT_EQ(int32_t(Bar()->GetUserData(0)), c.corner);
        const gCPoint corner = bubblegeometry::CornerPosition(c.corner, w, h, Bar()->Width(), Bar()->Height());
        EXPECT_EQ(Bar()->ClientRect().left, corner.x);
        EXPECT_EQ(Bar()->ClientRect().top, corner.y);
        // The grip sits on its place and the tail leaves from it.
        CWidget* grip = Widget(CQK3BubbleAnnotationEditor::kPointGripID);
        EXPECT_EQ(grip->ClientRect().left + grip->Width() / 2, c.grip.x);
        EXPECT_EQ(int32_t(grip->GetUserData(0)), c.side);
        const int32_t index = bubblegeometry::TailImageIndex(c.side, c.grip.x, c.grip.y, w, h);
        EXPECT_EQ(int32_t(grip->GetUserData(1)), index);
        const gCPoint tail = bubblegeometry::TailOrigin(index, grip->ClientRect().left, grip->ClientRect().top,
                                                        c.grip.x, c.grip.y, w);
        EXPECT_EQ(Widget(CQK3BubbleAnnotationEditor::kTailID)->ClientRect().left, tail.x);
        EXPECT_EQ(Widget(CQK3BubbleAnnotationEditor::kTailID)->ClientRect().top, tail.y);
    }
    // Where the tail ended is what OK writes: the bottom, 220 of 300 along.
    ASSERT_EQ(editor->TextEditor()->SetText(u"Here", 0), 0);
    EXPECT_EQ(editor->HandleLocalButtonClick(editor->GetControl(CQK3BubbleAnnotationEditor::kAcceptID), 0), 2);
    const std::vector<std::string> lines = Statements();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(", 2, 0.85, 0)"), std::string::npos) << lines[0];
    m_aOwned.back().release(); // a pane that hid is destroyed by its own hiding
}

// The width follows twice the pointer's move (the left grip counting a
// move to the left), held to 210 .. 700; the text is always 120 narrower,
// the bubble as high as the text's rows need, the grips on its edges and
// the tail on its side.
TEST_F(NoteEditorDragTest, TheWidthGripsResizeTheBubbleWithinItsLimits)
{
    struct SCase
    {
        int32_t grip;
        int32_t dx;
        long width;
    };
    const SCase cases[] = {
        {CQK3BubbleAnnotationEditor::kRightGripID, 50, 400},
        {CQK3BubbleAnnotationEditor::kLeftGripID, -100, 600},
        {CQK3BubbleAnnotationEditor::kRightGripID, 400, 700},
        {CQK3BubbleAnnotationEditor::kLeftGripID, 400, 210},
        {CQK3BubbleAnnotationEditor::kLeftGripID, -20, 250},
    };
    const long row = editor->TextEditor()->GetRowHeight();
    ASSERT_GT(row, 0);
    for (const SCase& c : cases)
    {
        CWidget* grip = Widget(c.grip);
        const gCRect r = grip->ClientRect();
        // The pointer goes the way in two moves.
        const gCPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_EQ(Drag(c.grip, {gCPoint(middle.x + c.dx / 2, middle.y), gCPoint(middle.x + c.dx, middle.y)}), 2);
        const long w = bubble->Width(), h = bubble->Height();
        EXPECT_EQ(w, c.width) << c.dx;
        EXPECT_EQ(editor->Contents()->Width(), c.width);
        EXPECT_EQ(editor->TextEditor()->Width(), c.width - 120);
        EXPECT_EQ(h, bubblegeometry::BubbleHeight(
                         bubblegeometry::TextHeight(row, editor->TextEditor()->GetRowCount()), false));
        EXPECT_EQ(Widget(CQK3BubbleAnnotationEditor::kRightGripID)->ClientRect().right, w - 2);
        // The tail started at the bottom, 80 from the right: it stays on
        // the bubble.
        EXPECT_EQ(editor->Side(), bubblegeometry::kBottom);
        EXPECT_LE(editor->GripCentre().x, w - 80);
        EXPECT_EQ(editor->GripCentre().y, h - 40);
        EXPECT_EQ(int32_t(Bar()->GetUserData(0)), editor->Corner());
    }
}

// A press on the bubble outside its controls moves the pane, and the note's
// text keeps the keys.
TEST_F(NoteEditorDragTest, APressOnTheBubbleMovesThePane)
{
    const gCRect before = editor->Root()->ClientRect();
    app.m_ptCursor = gCPoint(0, 0);
    bubble->LocalToDesktop(app.m_ptCursor);
    app.m_ptCursor.x += 150;
    app.m_ptCursor.y += 20;
    app.m_fLButtonDown = 1;
    app.m_aScript = {gCPoint(app.m_ptCursor.x + 15, app.m_ptCursor.y + 10),
                     gCPoint(app.m_ptCursor.x + 30, app.m_ptCursor.y + 20)};
    gCPoint at(150, 20);
    CWidget* handled = nullptr;
    EXPECT_EQ(CQK3BubbleAnnotationEditor::BubbleClick(editor, bubble, handled, at), 0);
    const gCRect after = editor->Root()->ClientRect();
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
    EXPECT_TRUE(editor->TextEditor()->IsFocusInHierarchy());
}

TEST_F(AnnotationEditorsTest, ASetupWithoutItsWordsIsRefused)
{
    auto editor = std::make_unique<CQK3BubbleAnnotationEditor>();
    EXPECT_NE(editor->SetupRoot(&target, parent, 0), 0);
}

TEST_F(AnnotationEditorsTest, CancellingASpotlightBringsBackTheHighlightItReplacedOrRemovesANewOne)
{
    // A canvas without a view: the overlay keeps its highlight for it.
    CCanvas bare;
    CCanvasHighlightOverlayManager overlay;
    overlay.SetCanvas(&bare);
    CCanvasHighlightOverlayManager::Install(&overlay);
    ASSERT_EQ(overlay.DoCanvasHighlight(gCRPoint(10.0f, 20.0f), 80.0f, CPixel(0xFFFFFFFFu), 0), 0);
    CQK3SpotlightAnnotationEditor editor;
    ASSERT_EQ(editor.SetupRoot(nullptr, nullptr, 0), 0);
    EXPECT_EQ(editor.ShowEditor(nullptr), 24);

    CQK3SpotlightData shown;
    shown.m_rCentreX = 10.0f;
    shown.m_rCentreY = 20.0f;
    shown.m_rRadius = 80.0f;
    shown.m_pxColour = 0xFFFFFFFFu;
    shown.m_fFilled = 1;
    shown.m_nScriptState = CScriptManager::kStateRecording;
    ASSERT_EQ(editor.ShowEditor(&shown), 0);
    EXPECT_FALSE(editor.SetRadius(49.0f));
    EXPECT_TRUE(editor.SetRadius(120.0f));
    editor.ToggleColour();
    EXPECT_EQ(overlay.m_rRadius, 120.0f);
    EXPECT_EQ(uint32_t(overlay.m_pxColour), 0xFF000000u);
    editor.HideEditor(0);
    EXPECT_EQ(overlay.m_rRadius, 80.0f);
    EXPECT_EQ(uint32_t(overlay.m_pxColour), 0xFFFFFFFFu);
    EXPECT_FALSE(overlay.Fading());
    EXPECT_TRUE(Statements().empty());

    CQK3SpotlightData fresh;
    fresh.m_fNew = 1;
    fresh.m_nScriptState = CScriptManager::kStateRecording;
    ASSERT_EQ(editor.ShowEditor(&fresh), 0);
    EXPECT_EQ(editor.Radius(), 100.0f);
    (void)overlay.Heartbeat(); // the highlight comes up on the next beat
    editor.HideEditor(0);
    EXPECT_TRUE(overlay.Fading());

    // Return records the highlight the overlay shows: the key is claimed
    // and answered with 0, which the window does not report as a failure.
    ASSERT_EQ(editor.ShowEditor(&shown), 0);
    (void)overlay.Heartbeat(); // as above
    CWidget root;
    CWidget* handled = nullptr;
    EXPECT_EQ(CQK3SpotlightAnnotationEditor::RootKey(&editor, &root, handled, 'a'), 0);
    EXPECT_EQ(handled, nullptr) << "other keys go on to the window";
    EXPECT_TRUE(editor.Shown());
    EXPECT_EQ(CQK3SpotlightAnnotationEditor::RootKey(&editor, &root, handled, 13), 0);
    EXPECT_EQ(handled, &root);
    EXPECT_FALSE(editor.Shown());
    const std::vector<std::string> lines = Statements();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CanvasHighlight(10, 20, 80, 0x0FFFFFFFF)");
    EXPECT_EQ(script.State(), CScriptManager::kStateRecording);
}

// The colour button opens the shipped colour menu at itself, the colour in
// use ticked; an item chosen shows the highlight in its colour, and OK
// records that colour. The click alone changes nothing.
TEST_F(AnnotationEditorsTest, TheColourButtonsMenuShowsTheHighlightBlackOrWhite)
{
    using S = CQK3SpotlightAnnotationEditor;
    {
        const std::string path = std::string(PIGMORA_BUILT_RESOURCES) + "/Menus.grf";
        gCString text;
        ASSERT_TRUE(CNativePath::ToString(path.data(), path.size(), text));
        gCFRef ref(text);
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        gCResourceIndex index;
        ASSERT_EQ(index.SetupIndex(&file), 0);
        CTextList* list = CTextList::CreateSharedFromRes(S::kColourMenu, &file, &index, nullptr);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 2);
        EXPECT_EQ(Ascii(list->GetTextByIndex(0)), "Black");
        EXPECT_EQ(uint32_t(list->ID(0)), S::kBlackItem);
        EXPECT_EQ(Ascii(list->GetTextByIndex(1)), "White");
        EXPECT_EQ(uint32_t(list->ID(1)), S::kWhiteItem);
    }
    CCanvas bare;
    fake.m_pCanvas = &bare;
    CCanvasHighlightOverlayManager overlay;
    overlay.SetCanvas(&bare);
    CCanvasHighlightOverlayManager::Install(&overlay);
    S editor;
    ASSERT_EQ(editor.SetupRoot(nullptr, parent, 0), 0);
    CQK2Control* button = editor.Control(S::kColourID);
    ASSERT_NE(button, nullptr);
    CQK3SpotlightData shown;
    shown.m_rCentreX = 300.0f;
    shown.m_rCentreY = 200.0f;
    shown.m_rRadius = 90.0f;
    shown.m_fFilled = 1;
    shown.m_nScriptState = CScriptManager::kStateRecording;
    ASSERT_EQ(editor.ShowEditor(&shown), 0);

    const void* colourMenu = reinterpret_cast<const void*>(intptr_t(S::kColourMenu));
    const struct
    {
        uint32_t item;
        uint32_t colour;
    } choices[] = {{S::kWhiteItem, S::kWhite}, {S::kWhiteItem, S::kWhite}, {S::kBlackItem, S::kBlack},
                   {S::kWhiteItem, S::kWhite}};
    uint32_t before = S::kBlack;
    for (const auto& c : choices)
    {
        SCOPED_TRACE(std::to_string(c.item) + " from " + std::to_string(before));
        menus.m_aPopups.clear();
        EXPECT_EQ(editor.ProcessData(msgControlClicked, button, 0, 1), 2);
        ASSERT_EQ(menus.m_aPopups.size(), 1u);
        const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
        EXPECT_EQ(info.m_nTextListID, S::kColourMenu);
        EXPECT_EQ(menus.m_aPopups[0].m_pTarget, &editor);
        EXPECT_EQ(info.m_pAnchor, button->Root());
        EXPECT_EQ(info.m_aTicked, std::vector<uint32_t>{before == S::kBlack ? S::kBlackItem : S::kWhiteItem});
        EXPECT_EQ(info.m_fOnlyTheseTicks, 1);
        EXPECT_EQ(editor.Colour(), before);
        EXPECT_EQ(editor.ProcessData(msgPopupMenuChoice, colourMenu, int64_t(c.item), 1), 2);
        EXPECT_EQ(editor.Colour(), c.colour);
        EXPECT_EQ(uint32_t(overlay.m_pxColour), c.colour);
        before = c.colour;
    }
    // Another menu's choice is not the editor's.
    EXPECT_EQ(editor.ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(112036)),
                                 int64_t(S::kBlackItem), 1),
              0);
    EXPECT_EQ(editor.Colour(), S::kWhite);

    (void)overlay.Heartbeat(); // the highlight comes up on the next beat
    editor.HideEditor(1);
    const std::vector<std::string> lines = Statements();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CanvasHighlight(300, 200, 90, 0x0FFFFFFFF)");
}

// The spotlight's handle and grip follow the pointer: the highlight moves
// with the handle while its centre stays on the root, the radius follows
// the grip down to 50, and once a drag ends the bar goes to the side where
// it fits and a grip off the root is mirrored onto it.
TEST_F(AnnotationEditorsTest, TheSpotlightsHandleAndGripMoveAndSizeTheHighlight)
{
    CCanvas bare;
    fake.m_pCanvas = &bare;
    CCanvasHighlightOverlayManager overlay;
    overlay.SetCanvas(&bare);
    CCanvasHighlightOverlayManager::Install(&overlay);
    app.m_fnBeat = [this] { clock.AdvanceMilliSeconds(20); };
    CQK3SpotlightAnnotationEditor editor;
    ASSERT_EQ(editor.SetupRoot(nullptr, parent, 0), 0);
    ASSERT_NE(editor.Root(), nullptr);
    CWidget* handle = editor.Root()->FindByID(uint32_t(CQK3SpotlightAnnotationEditor::kHandleID));
    CWidget* grip = editor.Root()->FindByID(uint32_t(CQK3SpotlightAnnotationEditor::kGripID));
    CWidget* bar = editor.Root()->FindByID(uint32_t(CQK3SpotlightAnnotationEditor::kButtonBarID));
    ASSERT_TRUE(handle && grip && bar);
    CQK3SpotlightData shown;
    shown.m_rCentreX = 300.0f;
    shown.m_rCentreY = 300.0f;
    shown.m_rRadius = 100.0f;
    shown.m_fFilled = 1;
    shown.m_nScriptState = CScriptManager::kStateRecording;
    ASSERT_EQ(editor.ShowEditor(&shown), 0);
    const auto centre = [](CWidget* widget)
    {
        const gCRect r = widget->ClientRect();
        return gCPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    ASSERT_EQ(centre(handle), gCPoint(300, 300));
    ASSERT_EQ(centre(grip), gCPoint(400, 300));
    // The pointer taken from the widget's centre through the places (root
    // coordinates), the button then going up.
    const auto drag = [&](CWidget* widget, std::vector<gCPoint> places, void (CQK3SpotlightAnnotationEditor::*follow)())
    {
        app.m_ptCursor = centre(widget);
        editor.Root()->LocalToDesktop(app.m_ptCursor);
        for (gCPoint& at : places)
            editor.Root()->LocalToDesktop(at);
        app.m_aScript.assign(places.begin(), places.end());
        app.m_fLButtonDown = 1;
        (editor.*follow)();
    };

    // Off the root the handle stays where it was last.
    drag(handle, {gCPoint(350, 320), gCPoint(-20, 320)}, &CQK3SpotlightAnnotationEditor::HandlePOIDrag);
    EXPECT_EQ(centre(handle), gCPoint(350, 320));
    EXPECT_EQ(centre(grip), gCPoint(450, 320));
    EXPECT_EQ(editor.CentreX(), 350.0f);
    EXPECT_EQ(editor.CentreY(), 320.0f);
    EXPECT_EQ(overlay.m_ptPosition.x, 350.0f);
    EXPECT_EQ(overlay.m_ptPosition.y, 320.0f);
    // Above the handle, the grip's distance up, as there is room.
    EXPECT_EQ(bar->GetUserData(0), 0u);
    EXPECT_EQ(bar->ClientRect().top, 320 - 100 - bar->Height() / 2);
    EXPECT_EQ(bar->ClientRect().left, 350 - bar->Width() / 2);

    // 30 from the handle is too small a radius; 80 is taken.
    drag(grip, {gCPoint(380, 320), gCPoint(350, 400)}, &CQK3SpotlightAnnotationEditor::HandleGripDrag);
    EXPECT_EQ(editor.Radius(), 80.0f);
    EXPECT_EQ(overlay.m_rRadius, 80.0f);
    EXPECT_EQ(centre(grip), gCPoint(350, 400));

    // Near the top the bar goes below the handle.
    drag(handle, {gCPoint(350, 60)}, &CQK3SpotlightAnnotationEditor::HandlePOIDrag);
    EXPECT_EQ(bar->GetUserData(0), 1u);
    EXPECT_EQ(bar->ClientRect().top, 60 + 80 - bar->Height() / 2);
    // Near the bottom the grip, off the root, is mirrored above the
    // handle, and the bar goes above.
    drag(handle, {gCPoint(350, 650)}, &CQK3SpotlightAnnotationEditor::HandlePOIDrag);
    EXPECT_EQ(centre(grip), gCPoint(350, 570));
    EXPECT_EQ(bar->GetUserData(0), 0u);
    EXPECT_EQ(bar->ClientRect().top, 650 - 80 - bar->Height() / 2);

    // OK records where the highlight ended.
    (void)overlay.Heartbeat(); // the highlight comes up on the next beat
    editor.HideEditor(1);
    const std::vector<std::string> lines = Statements();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CanvasHighlight(350, 650, 80, 0x0FF000000)");
}
} // namespace
