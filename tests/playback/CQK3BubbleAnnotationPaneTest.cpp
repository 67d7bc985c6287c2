// A script's note box built from the program's resources: where its tail
// and the pane go, how a waiting note holds and resumes playback, and which
// notes a dismissal or the script's end closes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CFakeBackbone.h"
#include "CMLTxEdWidget.h"
#include "CQK2Control.h"
#include "CQK3BubbleAnnotationPane.h"
#include "CScriptManager.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "PodPaneTestSupport.h"

namespace
{
// The fake backbone hands out the fixture's own script manager, so closing a note pane in a test
// changes the state of this script, and the tests read the outcome there.
class NoteBoxPaneTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up leaves this function at once, so no backbone is
        // installed over a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        fake.m_pScript = &script;
        m_pFake = std::make_unique<CScopedBackboneModule>(&fake);
    }
    void TearDown() override
    {
        // The panes go first, while the backbone, the script and the base fixture they were built
        // on still exist. The base is torn down last for the same reason.
        m_aOwned.clear();
        m_pFake.reset();
        (void)script.Reset();
        CBuiltPaneFixture::TearDown();
    }
    // A note set up and shown as the interface shows it.
    CQK3BubbleAnnotationPane* Show(int32_t id, int32_t wait, int32_t clickToDismiss = 0)
    {
        // The line break in the text gives each note at least two rows, which the height test at
        // the end counts on.
        CQK3BubbleAnnotationData note(id, wait, gCString(u"Look at the sky here.\nThen press on."));
        // For a note that does not wait, this flag decides whether it gets a control to click: 1
        // gives one control, 0 gives none.
        note.m_fMadeByRecording = clickToDismiss;
        note.m_rWidth = 200.0f;
        note.m_nSide = 0;
        note.m_rTailPosition = 0.25f;
        auto pane = std::make_unique<CQK3BubbleAnnotationPane>();
        // The set-up data travels as an integer holding the address of a local, so that address is
        // good only until this helper returns.
        EXPECT_EQ(pane->SetupRoot(&target, parent, int64_t(reinterpret_cast<intptr_t>(&note))), 0);
        pane->m_fDestroyOnHide = 0; // the test owns it
        EXPECT_EQ(pane->Show(0, 1, 0, &target), 0);
        CQK3BubbleAnnotationPane* made = pane.get();
        // The raw pointer is taken before the move. The list then owns the pane until tear-down,
        // so a test may go on asking a closed note whether it is visible.
        m_aOwned.push_back(std::move(pane));
        return made;
    }
    // The script plays and a waiting note has made it wait.
    void WaitOnNote()
    {
        // The order matters: the state held before the wait is the one that closing the note
        // brings back, so playing has to be set first.
        script.SetScriptState(CScriptManager::kStatePlaying);
        script.SetScriptState(CScriptManager::kStateWaitingOnBox);
    }

    // Members are destroyed in reverse order, so the installed module goes before the backbone it
    // points to, and the backbone before the script.
    CScriptManager script;
    CFakeBackbone fake;
    std::unique_ptr<CScopedBackboneModule> m_pFake;
};

TEST(NoteBoxGeometryTest, TheTailFollowsItsSideAndPlace)
{
    struct SRow
    {
        long m_nSide;
        float m_rPosition;
        int32_t m_nIndex;
        gCPoint m_ptOrigin;
    };
    // Body (25, 25) - (225, 125) in a root of 250 x 150; a tail 20 x 25.
    const gCRect body{25, 25, 225, 125};
    // The root is the body with 25 pixels added on each side, which leaves room for a tail 25 deep
    // on whichever side it sits.
    const gCPoint root(250, 150), tail(20, 25);
    // Below one half the tail starts at its place: side 0 at 0.25 gives 25 + 0.25 * 200 = 75. From
    // one half on it uses the side's other image and ends there: 0.75 gives 25 + 150 - 20 = 155.
    // Side 4 has no tail, hence index -1 and the origin.
    const SRow rows[] = {
        {0, 0.25f, 2, gCPoint(75, 0)},   {0, 0.75f, 3, gCPoint(155, 0)},   {1, 0.25f, 1, gCPoint(0, 50)},
        {1, 0.5f, 0, gCPoint(0, 50)},    {2, 0.5f, 7, gCPoint(105, 125)},  {2, 0.1f, 6, gCPoint(45, 125)},
        {3, 0.2f, 5, gCPoint(230, 45)},  {3, 0.9f, 4, gCPoint(230, 90)},   {4, 0.5f, -1, gCPoint(0, 0)},
    };
    for (const SRow& row : rows)
    {
        // Side and place make one number for the failure message: side 1 at 0.5 reads 150.
        SCOPED_TRACE(row.m_nSide * 100 + long(row.m_rPosition * 100));
        const int32_t index = CQK3BubbleAnnotationPane::TailImageIndex(row.m_nSide, row.m_rPosition);
        EXPECT_EQ(index, row.m_nIndex);
        // The computed index is passed on, so a wrong index can also make the origin checks of the
        // same row fail.
        const gCPoint at = CQK3BubbleAnnotationPane::TailOrigin(row.m_nSide, row.m_rPosition, index, body, root, tail);
        EXPECT_EQ(at.x, row.m_ptOrigin.x);
        EXPECT_EQ(at.y, row.m_ptOrigin.y);
    }
}

TEST(NoteBoxGeometryTest, ANoteStaysWholeOnTheDesktop)
{
    const gCRect desktop{0, 0, 1280, 800};
    // The frame is the root with the offset of 4 on each side: 250 + 8 = 258 and 150 + 8 = 158.
    const gCPoint body(200, 100), root(250, 150), offset(4, 4), frame(258, 158);
    struct SRow
    {
        long m_nSide;
        gCPoint m_ptPoint;
        gCPoint m_ptPlace;
    };
    // Only the first row needs no holding: 400 - 75 - 6 = 319, and 319 + 258 = 577 is well inside
    // 1280. In the second, 1270 - 81 = 1189 would end at 1447, so the frame is moved back to 1022.
    // In the last, 10 - 81 is negative and becomes 0.
    const SRow rows[] = {
        // Top tail at a quarter: the tip (25 + 50) left of the point, the
        // root's offset in the frame and the frame's border taken off.
        {0, gCPoint(400, 300), gCPoint(400 - 75 - 6, 300 - 7)},
        // Near the right edge: pulled left so that the frame ends there.
        {0, gCPoint(1270, 300), gCPoint(1280 - 258, 300 - 7)},
        // A right tail puts the pane left of the point; near the top it is
        // held on the desktop.
        {3, gCPoint(600, 10), gCPoint(600 - 250 - 6, 0)},
        // A bottom tail near the bottom-left corner.
        {2, gCPoint(10, 790), gCPoint(0, 790 - 150 - 7)},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_ptPoint.x);
        const gCPoint at =
            CQK3BubbleAnnotationPane::PanePlace(row.m_nSide, 0.25f, row.m_ptPoint, body, root, offset, frame, desktop);
        EXPECT_EQ(at.x, row.m_ptPlace.x);
        EXPECT_EQ(at.y, row.m_ptPlace.y);
    }
}

TEST_F(NoteBoxPaneTest, AWaitingNoteIsModalAndItsKeysResumePlayback)
{
    for (uint32_t key : {CQK3BubbleAnnotationPane::kKeyReturn, CQK3BubbleAnnotationPane::kKeyEnter,
                         CQK3BubbleAnnotationPane::kKeyEscape})
    {
        SCOPED_TRACE(key);
        // Each key needs a fresh wait and a fresh note, because the key before it closed the note
        // and the script was reset.
        WaitOnNote();
        CQK3BubbleAnnotationPane* note = Show(-1, 1);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->m_fModal, 1);
        EXPECT_TRUE(note->Visible());
        CWidget* handled = nullptr;
        // Other keys leave it up.
        EXPECT_EQ(CQK3BubbleAnnotationPane::RootKey(note, nullptr, handled, 'a'), 0);
        EXPECT_TRUE(note->Visible());
        // The result is 0 for a key that closes the note and for one that does not, so only
        // visibility and script state tell them apart.
        EXPECT_EQ(CQK3BubbleAnnotationPane::RootKey(note, nullptr, handled, key), 0);
        EXPECT_FALSE(note->Visible());
        EXPECT_EQ(script.State(), CScriptManager::kStatePlaying);
        (void)script.Reset();
    }
}

TEST_F(NoteBoxPaneTest, AClickOnAWaitingNoteResumesPlaybackAsItWas)
{
    // Paused playback stays paused.
    script.SetScriptState(CScriptManager::kStatePlaybackPaused);
    // The wait starts from a pause here, so closing the note must lead back to the pause and not
    // to playing.
    script.SetScriptState(CScriptManager::kStateWaitingOnBox);
    CQK3BubbleAnnotationPane* note = Show(-1, 1);
    ASSERT_NE(note, nullptr);
    ASSERT_GE(note->ControlCount(), 1);
    // The click arrives as a message with the control as its sender, so the route from message to
    // button handler is covered too.
    EXPECT_EQ(note->ProcessLocalData(msgControlClicked, note->ControlAt(0), 0, 1), 0);
    EXPECT_FALSE(note->Visible());
    EXPECT_EQ(script.State(), CScriptManager::kStatePlaybackPaused);
}

TEST_F(NoteBoxPaneTest, ANoteThatDoesNotWaitKeepsItsKeysAndTheScriptGoing)
{
    script.SetScriptState(CScriptManager::kStatePlaying);
    CQK3BubbleAnnotationPane* note = Show(5, 0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->m_fModal, 0);
    CWidget* handled = nullptr;
    // Return closes a waiting note, but this one is not modal and must leave the key without
    // effect.
    EXPECT_EQ(CQK3BubbleAnnotationPane::RootKey(note, nullptr, handled, CQK3BubbleAnnotationPane::kKeyReturn), 0);
    EXPECT_TRUE(note->Visible());
    EXPECT_EQ(script.State(), CScriptManager::kStatePlaying);
}

TEST_F(NoteBoxPaneTest, ADismissalClosesTheNotesOfItsIdOrAll)
{
    script.SetScriptState(CScriptManager::kStatePlaying);
    std::vector<CQK3BubbleAnnotationPane*> notes = {Show(5, 0), Show(5, 0), Show(7, 0)};
    for (CQK3BubbleAnnotationPane* note : notes)
        ASSERT_NE(note, nullptr);
    // Every note gets the same message with id 5. The two notes of that id close and the one with
    // id 7 ignores it; later 6 matches nothing and -1 closes whatever the id.
    for (CQK3BubbleAnnotationPane* note : notes)
        (void)note->ProcessLocalData(msgDismissNoteBox, nullptr, 5, 1);
    EXPECT_FALSE(notes[0]->Visible());
    EXPECT_FALSE(notes[1]->Visible());
    EXPECT_TRUE(notes[2]->Visible());
    (void)notes[2]->ProcessLocalData(msgDismissNoteBox, nullptr, 6, 1);
    EXPECT_TRUE(notes[2]->Visible());
    (void)notes[2]->ProcessLocalData(msgDismissNoteBox, nullptr, -1, 1);
    EXPECT_FALSE(notes[2]->Visible());
}

TEST_F(NoteBoxPaneTest, AStoppedScriptTakesItsNotesWithIt)
{
    // The state messages below are sent by hand with the new state as their value; the script
    // itself stays in the playing state throughout.
    script.SetScriptState(CScriptManager::kStatePlaying);
    CQK3BubbleAnnotationPane* lasting = Show(3, 0);
    ASSERT_NE(lasting, nullptr);
    // A pause keeps it.
    (void)lasting->ProcessLocalData(CScriptManager::kMsgScriptState, &script, CScriptManager::kStatePlaybackPaused, 1);
    EXPECT_TRUE(lasting->Visible());
    (void)lasting->ProcessLocalData(CScriptManager::kMsgScriptState, &script, CScriptManager::kStateEnded, 1);
    EXPECT_FALSE(lasting->Visible());
}

TEST_F(NoteBoxPaneTest, AClickThatDismissesDuringPlaybackOnlyCloses)
{
    script.SetScriptState(CScriptManager::kStatePlaying);
    CQK3BubbleAnnotationPane* note = Show(4, 0, 1);
    ASSERT_NE(note, nullptr);
    // The dismissing click needs a control to land on, and this note has exactly one.
    ASSERT_EQ(note->ControlCount(), 1);
    EXPECT_EQ(note->HandleButton(note->ControlAt(0)), 0);
    EXPECT_FALSE(note->Visible());
    EXPECT_EQ(script.State(), CScriptManager::kStatePlaying);
    EXPECT_EQ(script.m_pRecordFile, nullptr);
}

TEST_F(NoteBoxPaneTest, AClickThatDismissesDuringRecordingWritesTheDismissal)
{
    // The process id in the name keeps test runs that overlap from writing to the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("note-box-record-" + std::to_string(getpid()) + ".tmp"))
                                 .string();
    script.m_pRecordFileRef = std::make_unique<gCFRef>(gCString(std::u16string(path.begin(), path.end()).c_str()));
    script.m_pRecordFile = std::make_unique<gCFile>();
    // The file is open before the state turns to recording, so the dismissal has somewhere to go
    // when the button is handled.
    ASSERT_EQ(script.m_pRecordFile->Open(script.m_pRecordFileRef.get(), 0), 0);
    script.SetScriptState(CScriptManager::kStateRecording);
    // A note that a click does not dismiss records nothing.
    CQK3BubbleAnnotationPane* plain = Show(3, 0, 0);
    CQK3BubbleAnnotationPane* note = Show(4, 0, 1);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(plain->ControlCount(), 0);
    ASSERT_EQ(note->ControlCount(), 1);
    EXPECT_EQ(note->HandleButton(note->ControlAt(0)), 0);
    EXPECT_FALSE(note->Visible());
    // The text is read back through a second stream while the script still has the file open, so
    // buffered output must reach the disk first.
    ASSERT_EQ(script.m_pRecordFile->Flush(), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // The record holds two bytes per character, low byte first. Taking each pair's low byte gives
    // plain text to search, and the bound k + 1 skips an odd byte at the end.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2)
        text += bytes[k] ? bytes[k] : '?';
    EXPECT_NE(text.find("DismissNoteBox(4)"), std::string::npos) << text;
    EXPECT_EQ(text.find("DismissNoteBox(3)"), std::string::npos);
    (void)script.m_pRecordFile->Close();
    std::filesystem::remove(path);
}

TEST_F(NoteBoxPaneTest, TheNoteIsTheRecordedWidthAndTallEnoughForItsText)
{
    CQK3BubbleAnnotationPane* waiting = Show(-1, 1);
    CQK3BubbleAnnotationPane* lasting = Show(2, 0);
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(lasting, nullptr);
    for (CQK3BubbleAnnotationPane* note : {waiting, lasting})
    {
        ASSERT_NE(note->TextWidget(), nullptr);
        EXPECT_GE(note->TextWidget()->GetRowCount(), 2);
    }
    // The waiting note keeps 22 pixels for its continue line.
    EXPECT_EQ(waiting->NoteRoot()->Width(), 250);
    // Both notes have the same text and width, so the continue line alone accounts for the
    // difference in height.
    EXPECT_EQ(waiting->NoteRoot()->Height() - lasting->NoteRoot()->Height(), 22);
}
} // namespace
