// The way of a key from the window to a command: the assign-shortcut
// dialog first, then whatever owns the keys for now (a stroke, text being
// edited, the transform overlay), the selection's nudge, and the table.
#include <algorithm>
#include <memory>

#include "CBackdropStub.h"
#include "CFakeCanvas.h"
#include "CFakePane.h"
#include "CQK3AssignShortcutDialogFace.h"
#include "MessageIds.h"
#include "ShortcutTestSupport.h"
#include "gCRPoint.h"

namespace shortcuttest
{

namespace
{
// The assign-shortcut dialog: it takes every combination and keeps them.
class CAssignDialog : public CFakePane, public CQK3AssignShortcutDialogFace
{
public:
    // Returns 2, the result the cases expect from ProcessShortcut when a key was used; 0 means it
    // was left alone. The arguments are kept in the order received: shift, then command, then
    // option.
    long HandleIncomingShortcut(uint32_t key, long shift, long command, long option) override
    {
        m_aKeys.push_back({key, shift, command, option});
        return 2;
    }
    std::vector<std::tuple<uint32_t, long, long, long>> m_aKeys;
};

// What the backbone answers about the text layer, the tool and the
// selection, and the nudges it is sent.
class CKeyOwners : public gCCmdTarget
{
public:
    // The value argument carries the address of the caller's variable, so answers are written
    // through it and the return value stays 0. Flag 0 asks and flag 1 sends. The width of each
    // write must match what the caller passes: int32_t for the tool, long for the two yes-or-no
    // answers.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        void* at = reinterpret_cast<void*>(static_cast<intptr_t>(value));
        if (id == msgTextLayerEditing && flag == 0 && at)
            *static_cast<long*>(at) = m_fEditing;
        else if (id == msgCurrentToolType && flag == 0 && at)
            *static_cast<int32_t*>(at) = m_nTool;
        else if (id == msgHasSelection && flag == 0 && at)
            *static_cast<long*>(at) = m_fSelection;
        else if (id == msgNudgeSelection && flag == 1 && at)
            m_aNudges.push_back(*static_cast<gCRPoint*>(at));
        return 0;
    }
    long m_fEditing = 0;
    int32_t m_nTool = 4902;
    long m_fSelection = 0;
    std::vector<gCRPoint> m_aNudges;
};

// One state per case; Enter turns it into the dialog, canvas, overlay, tool and selection settings
// that the handler will find.
enum class EState
{
    kIdle,
    kDialog,      // the dialog shown, capturing keys
    kDialogIdle,  // the dialog shown, not capturing
    kStroke,      // a press or view gesture on the canvas
    kText,        // a text layer edited
    kOverlay,     // the transform overlay attached and shown
    kSelecting,   // the selection tool, a selection
    kNoSelection, // the selection tool, none
    kOtherTool,   // another tool, a selection
};

class CShortcutHandlerTest : public CShortcutTest
{
protected:
    // The table is built so that a wrong route shows. Z is bound twice, differing in Shift alone,
    // and Left is bound to a command, so a nudge can be told from a table lookup. Record takes
    // ctrl before shift, the reverse of ProcessShortcut.
    void SetUp() override
    {
        // Makers are registered statically and outlive a fixture, so they are cleared before and
        // after each test.
        CQK3UIManagerFace::ForgetMakers();
        CQK3UIManagerFace::RegisterPanelMaker(int32_t(CQK3AssignShortcutDialogFace::kPanelID),
                                              []() -> CQK3PaneFace*
                                              {
                                                  CFakePane::s_nNextID = int32_t(
                                                      CQK3AssignShortcutDialogFace::kPanelID);
                                                  return new CAssignDialog;
                                              });
        COwnedTable table(
            {Record('Z', kUndo, 1), Record('Z', kRedo, 1, 1), Record(kLeft, kPencil)});
        ASSERT_EQ(m_Manager.ReplaceShortcuts(&table.m_aTable), 0);
        ASSERT_EQ(m_Handler.SetupHandler(&m_Manager), 0);
        m_Backbone.m_pForward = &m_Owners;
        m_Backbone.m_pCanvas = &m_Canvas;
    }
    void TearDown() override { CQK3UIManagerFace::ForgetMakers(); }

    // Writes the stroke, editing and selection flags for every state, but touches the dialog,
    // overlay and tool just for the states that need them. A caller going through several states
    // must therefore reset those three itself. It returns void because the ASSERT macros require
    // it.
    void Enter(EState state)
    {
        if (state == EState::kDialog || state == EState::kDialogIdle)
        {
            m_pDialog = dynamic_cast<CAssignDialog*>(
                m_UI.GetPanel(CQK3AssignShortcutDialogFace::kPanelID, nullptr, 1, nullptr));
            ASSERT_NE(m_pDialog, nullptr);
            ASSERT_EQ(m_pDialog->Show(0, 0, 0, nullptr), 0);
            // Showing the dialog is not enough to capture keys; this flag decides, which is what
            // separates kDialog from kDialogIdle.
            m_Handler.m_fActiveInModal = state == EState::kDialog ? 1 : 0;
        }
        m_Canvas.m_fInStrokeOrGesture = state == EState::kStroke ? 1 : 0;
        m_Owners.m_fEditing = state == EState::kText ? 1 : 0;
        if (state == EState::kOverlay)
        {
            CXFormOverlayManagerFace::CXFormParams params;
            ASSERT_EQ(m_Backbone.m_XFormOverlay.AttachToObject(params, nullptr, &m_Canvas, 0), 0);
        }
        if (state == EState::kSelecting || state == EState::kNoSelection)
            m_Owners.m_nTool = 4922;
        // kOtherTool has a selection but keeps the tool at 4902, while kNoSelection has the tool
        // but no selection. Together they show that a nudge needs both.
        m_Owners.m_fSelection = state == EState::kSelecting || state == EState::kOtherTool ? 1 : 0;
    }
    CQK3ShortcutManager m_Manager{&m_UI};
    CQK3ShortcutHandler m_Handler;
    CKeyOwners m_Owners;
    CFakeCanvas m_Canvas;
    CAssignDialog* m_pDialog = nullptr;
};
} // namespace

TEST_F(CShortcutHandlerTest, EachKeyGoesWhereItBelongsNow)
{
    const struct
    {
        const char* what;
        EState state;
        uint32_t key;
        // Same order as the parameters of ProcessShortcut: 'Z', 0, 1, 0, 2 means Z with Ctrl and
        // neither Shift nor Alt, expected to return 2.
        long shift, ctrl, alt;
        long result;
        std::vector<uint32_t> ran;
        bool toDialog;
        // Offsets as x and y, with y growing downwards: Left is {-1, 0}, and Up with Shift is {0,
        // -10}.
        std::vector<std::pair<float, float>> nudges;
    } cases[] = {
        {"Ctrl+Z undoes", EState::kIdle, 'Z', 0, 1, 0, 2, {kUndo}, false, {}},
        {"a letter given in lower case", EState::kIdle, 'z', 0, 1, 0, 2, {kUndo}, false, {}},
        {"Ctrl+Shift+Z redoes", EState::kIdle, 'Z', 1, 1, 0, 2, {kRedo}, false, {}},
        {"a plain Z is typed", EState::kIdle, 'Z', 0, 0, 0, 0, {}, false, {}},
        {"Alt makes another combination", EState::kIdle, 'Z', 0, 1, 1, 0, {}, false, {}},
        {"an unbound key", EState::kIdle, 0xFFFFFF0C, 0, 0, 0, 0, {}, false, {}},
        {"the dialog takes a bound key", EState::kDialog, 'Z', 0, 1, 0, 2, {}, true, {}},
        {"and an unbound one", EState::kDialog, 'Q', 1, 0, 1, 2, {}, true, {}},
        {"a dialog not capturing takes nothing",
         EState::kDialogIdle,
         'Z',
         0,
         1,
         0,
         2,
         {kUndo},
         false,
         {}},
        {"a stroke keeps its keys", EState::kStroke, 'Z', 0, 1, 0, 0, {}, false, {}},
        {"text being edited", EState::kText, 'Z', 0, 1, 0, 0, {}, false, {}},
        {"the overlay's arrows", EState::kOverlay, kLeft, 0, 0, 0, 0, {}, false, {}},
        {"the overlay's other keys", EState::kOverlay, 'Z', 0, 1, 0, 0, {}, false, {}},
        {"Left nudges the selection",
         EState::kSelecting,
         kLeft,
         0,
         0,
         0,
         2,
         {},
         false,
         {{-1.0f, 0.0f}}},
        {"by ten with Shift", EState::kSelecting, kLeft, 1, 0, 0, 2, {}, false, {{-10.0f, 0.0f}}},
        {"Ctrl keeps the step", EState::kSelecting, kRight, 0, 1, 0, 2, {}, false, {{1.0f, 0.0f}}},
        {"up", EState::kSelecting, kUp, 1, 0, 0, 2, {}, false, {{0.0f, -10.0f}}},
        {"down", EState::kSelecting, kDown, 0, 0, 1, 2, {}, false, {{0.0f, 1.0f}}},
        {"other keys of the selection tool",
         EState::kSelecting,
         'Z',
         0,
         1,
         0,
         2,
         {kUndo},
         false,
         {}},
        {"no selection: the table's Left",
         EState::kNoSelection,
         kLeft,
         0,
         0,
         0,
         2,
         {kPencil},
         false,
         {}},
        {"another tool: the table's Left",
         EState::kOtherTool,
         kLeft,
         0,
         0,
         0,
         2,
         {kPencil},
         false,
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The fixture is shared by all the cases, so what the last one left behind is undone
        // before Enter sets up the next.
        m_UI.m_aCalls.clear();
        m_Owners.m_nTool = 4902;
        m_Owners.m_aNudges.clear();
        m_Handler.m_fActiveInModal = 0;
        // Null until the first dialog case has run; afterwards the pointer stays set, so the
        // dialog has to be hidden again.
        if (m_pDialog)
            (void)m_pDialog->Hide(0, 0, 0);
        m_Backbone.m_XFormOverlay.DetachFrom(&m_Canvas, 0);
        ASSERT_NO_FATAL_FAILURE(Enter(c.state));
        // Counted after Enter, which may have just created the dialog. Keys from earlier cases
        // stay in its list, so the difference is what this case added.
        const size_t dialogKeys = m_pDialog ? m_pDialog->m_aKeys.size() : 0;
        EXPECT_EQ(m_Handler.ProcessShortcut(c.key, c.shift, c.ctrl, c.alt), c.result);
        EXPECT_EQ(Ran(), c.ran);
        EXPECT_EQ(m_pDialog ? m_pDialog->m_aKeys.size() - dialogKeys : 0, c.toDialog ? 1u : 0u);
        if (c.toDialog)
        {
            // Ctrl arrives as command and Alt as option: the 'Q', 1, 0, 1 case must be stored as
            // shift 1, command 0, option 1.
            EXPECT_EQ(m_pDialog->m_aKeys.back(), std::make_tuple(c.key, c.shift, c.ctrl, c.alt));
        }
        std::vector<std::pair<float, float>> nudges;
        for (const gCRPoint& by : m_Owners.m_aNudges)
            nudges.push_back({by.x, by.y});
        EXPECT_EQ(nudges, c.nudges);
    }
}

TEST_F(CShortcutHandlerTest, UnderAModalWidgetOnlyTheCapturingDialogHearsKeys)
{
    CBackdropStub backdrop;
    backdrop.m_fModalUp = 1;
    ASSERT_NO_FATAL_FAILURE(Enter(EState::kDialog));
    // The system's delete key becomes the framework's 8 on its way.
    EXPECT_EQ(m_Handler.OSEntry(0x7F, &backdrop), 2);
    ASSERT_EQ(m_pDialog->m_aKeys.size(), 1u);
    EXPECT_EQ(std::get<0>(m_pDialog->m_aKeys[0]), 8u);

    // The dialog is still shown; with capturing off, the key must reach neither it nor the table,
    // so the count stays at 1 and no command runs.
    m_Handler.m_fActiveInModal = 0;
    EXPECT_EQ(m_Handler.OSEntry('Z', &backdrop), 0);
    EXPECT_EQ(m_pDialog->m_aKeys.size(), 1u);
    EXPECT_TRUE(m_UI.m_aCalls.empty());
}

TEST_F(CShortcutHandlerTest, TheMenusShowTheFirstShortcutOfACommand)
{
    uint32_t key = 0;
    // Starting at -1 proves that each value is written: the expected alt of 0 could not be told
    // from an untouched 0.
    long shift = -1, ctrl = -1, alt = -1;
    ASSERT_TRUE(m_Handler.GetShortcutForCommandID(kRedo, key, shift, ctrl, alt));
    EXPECT_EQ(std::make_tuple(key, shift, ctrl, alt), std::make_tuple(uint32_t('Z'), 1L, 1L, 0L));
    // kCopy has no record in the table, so the lookup reports false.
    EXPECT_FALSE(m_Handler.GetShortcutForCommandID(kCopy, key, shift, ctrl, alt));
    // Without a manager the handler leaves even Ctrl+Z alone, though the same key runs kUndo once
    // SetupHandler has been called. A null manager is refused with 6.
    CQK3ShortcutHandler unset;
    EXPECT_EQ(unset.ProcessShortcut('Z', 0, 1, 0), 0);
    EXPECT_EQ(unset.SetupHandler(nullptr), 6);
}
} // namespace shortcuttest
