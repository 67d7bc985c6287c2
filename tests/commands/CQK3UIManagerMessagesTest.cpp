// The UI manager as the interface's message hub: the registered objects and
// the broadcast, the tool group's notice, the interface colour, and the
// quit's closing of the panes.
#include <functional>
#include <string>

#include "CColourHi.h"
#include "CFakePane.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3SpotlightAnnotationEditorFace.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"
#include "SGroupCommand.h"

using namespace commandtest;

namespace
{
// CLoggingTarget logs this id and msgGroupCommand and ignores other ids, so unrelated traffic from
// the manager can't disturb the order the tests compare.
constexpr uint32_t kMessage = 0xFF00ABCD;

// An object that notes, in a log the test shares, its name for each message
// it hears, answers as it is told, and may act while it hears one.
class CLoggingTarget : public gCCmdTarget
{
public:
    CLoggingTarget(std::string name, std::vector<std::string>& log) : m_sName(std::move(name)), m_rLog(log) {}
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // The early 0 keeps other messages out of the log, leaves the group fields as they were
        // and lets the manager go on to the next target.
        if (id != kMessage && id != msgGroupCommand)
            return 0;
        // The name is logged before the callback runs, so a target that removes itself in the
        // callback still counts as having heard the message.
        m_rLog.push_back(m_sName);
        if (id == msgGroupCommand)
        {
            m_pGroupSender = data;
            // The value carries the address of the sender's SGroupCommand. It is copied here so
            // that the test can read the command after the sender's call has returned.
            m_Group = *reinterpret_cast<const SGroupCommand*>(value);
            m_nGroupFlag = flag;
        }
        // The callback runs inside the manager's broadcast, so what it registers or removes
        // changes the list in the middle of the walk.
        if (m_fnOnMessage)
            m_fnOnMessage();
        return m_nAnswer;
    }
    std::string m_sName;
    // The log is held by reference and must outlive the target.
    std::vector<std::string>& m_rLog;
    long m_nAnswer = 0;
    std::function<void()> m_fnOnMessage;
    const void* m_pGroupSender = nullptr;
    SGroupCommand m_Group;
    // The notice is sent with flag 1, so a value still at -1 shows that none arrived.
    long m_nGroupFlag = -1;
};

class CMessagesTest : public CCommandTest
{
protected:
    // Registers targets "a", "b", "c", "d" in that order.
    void RegisterFour()
    {
        // ASSERT_EQ needs a function returning void, and a failure leaves only this helper, not
        // the test that called it. The manager gets raw pointers; m_aTargets owns the objects.
        for (const char* name : {"a", "b", "c", "d"})
        {
            m_aTargets.push_back(std::make_unique<CLoggingTarget>(name, m_aLog));
            ASSERT_EQ(m_UI.RegisterTarget(m_aTargets.back().get()), 0);
        }
    }
    // Indexes by order of registration, without a range check: T(0) is "a" and T(2) is "c".
    // RegisterFour must have run first.
    CLoggingTarget& T(size_t k) { return *m_aTargets[k]; }
    // Sends kMessage once and returns a copy of the names in the order they heard it. The copy
    // survives the clearing of the log by the next call. The answer is what the manager itself
    // must return, 0 when no target took the message.
    std::vector<std::string> Broadcast(long answer = 0)
    {
        m_aLog.clear();
        EXPECT_EQ(m_UI.ProcessData(kMessage, nullptr, 0, 1), answer);
        return m_aLog;
    }

    // Declared before m_aTargets because members are destroyed in reverse order: the targets go
    // first, while the log they refer to still exists.
    std::vector<std::string> m_aLog;
    std::vector<std::unique_ptr<CLoggingTarget>> m_aTargets;
};
} // namespace

TEST_F(CMessagesTest, RegisteringIsOncePerObjectAndRemovingTheUnknownChangesNothing)
{
    RegisterFour();
    // A second registration is answered with 0 like the first, but the count stays at 4. Otherwise
    // "b" would hear a message twice.
    EXPECT_EQ(m_UI.RegisterTarget(&T(1)), 0);
    EXPECT_EQ(m_UI.TargetCount(), 4);
    CLoggingTarget stranger("x", m_aLog);
    // Removing an object that was never registered also answers 0, so callers may remove without
    // checking. A null pointer is refused with 6 by both calls.
    EXPECT_EQ(m_UI.RemoveTarget(&stranger), 0);
    EXPECT_EQ(m_UI.TargetCount(), 4);
    EXPECT_EQ(m_UI.RegisterTarget(nullptr), 6);
    EXPECT_EQ(m_UI.RemoveTarget(nullptr), 6);
    // The walk runs from the newest registration to the oldest, so a, b, c, d hear in the order d,
    // c, b, a. The expected lists in the other broadcast tests rest on this.
    EXPECT_EQ(Broadcast(), (std::vector<std::string>{"d", "c", "b", "a"}));
    m_UI.RemoveTarget(&T(1));
    EXPECT_EQ(Broadcast(), (std::vector<std::string>{"d", "c", "a"}));
}

TEST_F(CMessagesTest, ChangesToTheListDuringABroadcastLeaveTheWalkWhole)
{
    // Each row gives who hears the broadcast in which "c" acts, and who hears the one after it.
    // "c" stands second in the walk, so "d" has already heard and "b" has not. Removing "b"
    // therefore takes it out of the current round too, while a newcomer waits for the next round
    // and then comes first.
    struct SRow
    {
        const char* what;
        // Run by "c" as it hears the message.
        std::function<void()> act;
        std::vector<std::string> heard;
        std::vector<std::string> heardNext;
    };
    // Lives outside m_aTargets, as only one row registers it, and is declared before the rows
    // because a lambda captures it by reference.
    CLoggingTarget late("late", m_aLog);
    const SRow rows[] = {
        {"c removes itself", [this] { m_UI.RemoveTarget(&T(2)); }, {"d", "c", "b", "a"},
         {"d", "b", "a"}},
        {"c removes b, not heard yet", [this] { m_UI.RemoveTarget(&T(1)); }, {"d", "c", "a"},
         {"d", "c", "a"}},
        {"c removes d, already heard", [this] { m_UI.RemoveTarget(&T(3)); }, {"d", "c", "b", "a"},
         {"c", "b", "a"}},
        {"c registers a newcomer", [this, &late] { (void)m_UI.RegisterTarget(&late); },
         {"d", "c", "b", "a"}, {"late", "d", "c", "b", "a"}},
    };
    for (const SRow& row : rows)
    {
        // The old targets can be destroyed here because the end of the previous pass took them off
        // the manager's list. Removing "late" does nothing while it is not registered, so the rows
        // don't depend on their order.
        m_aTargets.clear();
        m_UI.RemoveTarget(&late);
        RegisterFour();
        T(2).m_fnOnMessage = row.act;
        EXPECT_EQ(Broadcast(), row.heard) << row.what;
        // With the action gone, the second broadcast shows just the lasting effect of the change.
        T(2).m_fnOnMessage = nullptr;
        EXPECT_EQ(Broadcast(), row.heardNext) << row.what;
        // The targets must leave the manager before the next pass frees them. One that a row has
        // already removed is simply removed again, which changes nothing.
        for (auto& target : m_aTargets)
            m_UI.RemoveTarget(target.get());
    }
    // The manager belongs to the fixture and outlives this local, so the raw pointer must be taken
    // back before the test returns. The other tests remove their local listeners for the same
    // reason.
    m_UI.RemoveTarget(&late);
}

TEST_F(CMessagesTest, ATargetAnsweringHandledEndsTheBroadcast)
{
    RegisterFour();
    // 2 is the "handled" answer. "c" is second in the walk, so "b" and "a" hear nothing and the
    // manager passes the 2 back.
    T(2).m_nAnswer = 2;
    // The sender learns that the message was taken.
    EXPECT_EQ(Broadcast(2), (std::vector<std::string>{"d", "c"}));
}

TEST_F(CMessagesTest, TheToolInHandTellsEveryTargetTheToolGroupsCommand)
{
    RegisterFour();
    // Even a target that answers "handled" does not keep the notice from
    // the others.
    T(2).m_nAnswer = 2;
    m_aLog.clear();
    // The tool type travels in the value. The logging targets ignore msgSelectTool itself, so the
    // four names logged come from the msgGroupCommand notice it sets off. The 2 from "c" changes
    // neither the round nor the manager's own answer of 0.
    EXPECT_EQ(m_UI.ProcessData(msgSelectTool, nullptr, 4902, 1), 0); // the crayon
    EXPECT_EQ(m_aLog, (std::vector<std::string>{"d", "c", "b", "a"}));
    for (auto& target : m_aTargets)
    {
        // The notice names the manager as its sender and sets flag 1. Tool type 4902 has become
        // command 0xB2DFA074, the same command the preset test expects for that tool.
        EXPECT_EQ(target->m_pGroupSender, &m_UI);
        EXPECT_EQ(target->m_Group.m_nGroup, 0xB2DFA06Eu);
        EXPECT_EQ(target->m_Group.m_nCommand, 0xB2DFA074u);
        EXPECT_EQ(target->m_nGroupFlag, 1);
    }
    // Other messages carry no such notice.
    m_aLog.clear();
    (void)m_UI.ProcessData(0xFF000035, nullptr, 4902, 1);
    // The same tool type under another id leaves the log empty, so it is the message id, not the
    // value, that sets off the notice.
    EXPECT_TRUE(m_aLog.empty());
}

TEST_F(CMessagesTest, TheInterfaceColourIsKeptOpaqueAndItsLightTintFollows)
{
    // Keeping a colour forces its top byte to FF: 0x80102030 becomes 0xFF102030. The light tint
    // moves each channel four fifths of the way to 255 and drops the fraction: 0x30 is 48, and 48
    // + 207 * 0.8 = 213.6 gives 213, or 0xD5. Rounding to the nearest would give 0xD6 and fail the
    // last row.
    struct SRow
    {
        uint32_t given;
        uint32_t kept;
        uint32_t light;
    } const rows[] = {
        {0xFF000000u, 0xFF000000u, 0xFFCCCCCCu},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFFD3FF4Cu, 0xFFD3FF4Cu, 0xFFF6FFDBu},
        {0x80102030u, 0xFF102030u, 0xFFCFD2D5u},
    };
    // The default colour's tint.
    EXPECT_EQ(uint32_t(m_UI.GlobalColourLight()), 0xFFF6FFDBu);
    CRecordingModule listener;
    ASSERT_EQ(m_UI.RegisterTarget(&listener), 0);
    for (const SRow& row : rows)
    {
        // Cleared for each row, so the counts below belong to one colour alone.
        listener.m_aRequests.clear();
        uint32_t colour = row.given;
        // The value is the address of a 32-bit colour, not the colour itself. Flag 1 sets from
        // that address; flag 0, used below, writes to it.
        EXPECT_EQ(m_UI.ProcessData(msgPanelColour, nullptr, int64_t(reinterpret_cast<intptr_t>(&colour)), 1), 0);
        EXPECT_EQ(m_UI.PanelColour(), row.kept) << std::hex << row.given;
        EXPECT_EQ(uint32_t(m_UI.GlobalColourLight()), row.light) << std::hex << row.given;
        // The objects hear the colour as it is kept.
        ASSERT_EQ(listener.CountOf(msgPanelColour), 1);
        // This reads through the address the listener recorded, after the broadcast has returned,
        // so the storage it points to must still exist by then. For the last row the listener must
        // find 0xFF102030 there, not the 0x80102030 that was given.
        EXPECT_EQ(*reinterpret_cast<const uint32_t*>(listener.RequestsOf(msgPanelColour)[0].m_nValue), row.kept);
        // Asked, the colour is written back and nobody else is asked.
        uint32_t asked = 0;
        // No row keeps 0, so a match proves that the manager wrote to the address. The listener's
        // count stays at 1, whereas the settings in the next test go round when asked as well.
        EXPECT_EQ(m_UI.ProcessData(msgPanelColour, nullptr, int64_t(reinterpret_cast<intptr_t>(&asked)), 0), 0);
        EXPECT_EQ(asked, row.kept);
        EXPECT_EQ(listener.CountOf(msgPanelColour), 1);
    }
    m_UI.RemoveTarget(&listener);
}

TEST_F(CMessagesTest, TheKeptSettingsAreSetAndAskedByMessageAndStillGoRound)
{
    CRecordingModule listener;
    ASSERT_EQ(m_UI.RegisterTarget(&listener), 0);
    // Packs the address of a 32-bit setting into the 64-bit value of a message. The object must
    // live until the call returns.
    const auto address = [](int32_t* at) { return int64_t(reinterpret_cast<intptr_t>(at)); };
    for (const uint32_t id :
         {msgInkServices, msgTabletVendorServices, msgSwatchDisplayMode, msgInterfaceOptionA, msgInterfaceOptionB})
    {
        listener.m_aRequests.clear();
        // Gives a value from 1 to 4 by the low two bits of the id: low bits 2 give 3. It is never
        // 0, so a setting left at zero can't pass for one that was stored.
        int32_t set = 1 + int32_t(id & 3);
        EXPECT_EQ(m_UI.ProcessData(id, nullptr, address(&set), 1), 0) << std::hex << id;
        // -7 lies outside the range 1 to 4, so it can't be mistaken for a stored setting if
        // nothing is written.
        int32_t asked = -7;
        EXPECT_EQ(m_UI.ProcessData(id, nullptr, address(&asked), 0), 0) << std::hex << id;
        EXPECT_EQ(asked, set) << std::hex << id;
        // One for setting and one for asking: the manager answers from its own store and still
        // passes the message on.
        EXPECT_EQ(listener.CountOf(id), 2) << "the objects hear both: " << std::hex << id;
        // Without an address nothing is kept or written.
        EXPECT_EQ(m_UI.ProcessData(id, nullptr, 0, 1), 0);
        EXPECT_EQ(m_UI.ProcessData(id, nullptr, address(&asked), 0), 0);
        EXPECT_EQ(asked, set) << std::hex << id;
    }
    // The accessor must read the same stored value that the message set.
    EXPECT_EQ(m_UI.SwatchDisplayMode(), 1 + int32_t(msgSwatchDisplayMode & 3));
    m_UI.RemoveTarget(&listener);
}

TEST_F(CMessagesTest, ClosingThePanesIsDoneOnce)
{
    CRecordingModule pane;
    ASSERT_EQ(m_UI.RegisterTarget(&pane), 0);
    EXPECT_EQ(m_UI.DeletePanels(), 0);
    // The second call also answers 0 but sends nothing, so the pane's count stays at 1. Callers
    // can close the panes again without checking first.
    EXPECT_EQ(m_UI.DeletePanels(), 0);
    EXPECT_EQ(pane.CountOf(msgDeleteAllPanels), 1);
    EXPECT_EQ(pane.RequestsOf(msgDeleteAllPanels)[0].m_nFlag, 1);
    EXPECT_TRUE(m_UI.PanelsDeleted());
    m_UI.RemoveTarget(&pane);
}

TEST_F(CMessagesTest, WhatHasNothingToActOnMakesNothing)
{
    // No workbench is made only to be hidden.
    EXPECT_EQ(m_UI.SetWorkbenchVisibility(0, 0, 0), 0);
    EXPECT_EQ(m_UI.Workbench(0), nullptr);
    // A rescan without a list of kinds is refused, not followed.
    EXPECT_EQ(m_UI.RescanCollections(nullptr), 6);
    gCArray<gCPoint> kinds;
    ASSERT_EQ(kinds.Add(gCPoint(1, 0)), 0);
    EXPECT_EQ(m_UI.RescanCollections(&kinds), 0);
}

namespace
{
// An object that runs the test's check each time it hears the message.
class CHearingTarget : public gCCmdTarget
{
public:
    // The callback runs while the manager is still handling the message, so it sees the state at
    // that very moment, not the state left after the call.
    CHearingTarget(uint32_t id, std::function<void()> onHeard) : m_nID(id), m_fnOnHeard(std::move(onHeard)) {}
    long ProcessData(uint32_t id, const void*, int64_t, long) override
    {
        if (id == m_nID)
        {
            ++m_nHeard;
            m_fnOnHeard();
        }
        // Answers 0 even for its own id, so that the message goes on to the other targets.
        return 0;
    }
    uint32_t m_nID;
    std::function<void()> m_fnOnHeard;
    int m_nHeard = 0;
};

// The panel id is a template argument because a maker is called without arguments and can't carry
// it. The static id must be set just before the pane is constructed; the dialog tests read it back
// through PanelID.
template <int32_t Panel> CQK3PaneFace* MakeDialog()
{
    CFakePane::s_nNextID = Panel;
    return new CFakePane;
}
} // namespace

TEST_F(CMessagesTest, AFloatingColourTheManagerAskedForBecomesTheMainColour)
{
    CRecordingModule listener;
    ASSERT_EQ(m_UI.RegisterTarget(&listener), 0);
    // Never registered: only its address is used, as a sender that is not the manager.
    CRecordingModule stranger;
    CColourHi::CColourPoint point;
    // Only a message whose sender is the manager itself is turned into msgCurrentColour for the
    // backbone. Another sender, or none, leaves the backbone alone.
    const struct
    {
        const void* sender;
        bool toBackbone;
    } rows[] = {{&m_UI, true}, {&stranger, false}, {nullptr, false}};
    for (const auto& row : rows)
    {
        m_Backbone.m_aRequests.clear();
        listener.m_aRequests.clear();
        EXPECT_EQ(m_UI.ProcessData(msgFloatingColourChosen, row.sender, Address(&point), 1), 0);
        const auto sent = m_Backbone.RequestsOf(msgCurrentColour);
        ASSERT_EQ(sent.size(), row.toBackbone ? 1u : 0u);
        if (row.toBackbone)
        {
            EXPECT_EQ(sent[0].m_pData, &m_UI);
            // The address of the colour is handed on unchanged, with no copy made, so the caller's
            // point must stay alive through the call.
            EXPECT_EQ(sent[0].m_nValue, Address(&point));
            EXPECT_EQ(sent[0].m_nFlag, 1);
        }
        EXPECT_EQ(listener.CountOf(msgFloatingColourChosen), 1) << "the panes hear it whoever asked";
    }
    m_UI.RemoveTarget(&listener);
}

// An adjustment reaching the interface opens its dialog, for the UI
// manager, before the objects hear it: the dialog is among them to apply
// it. A replayed one names its dialog in the request's second word.
TEST_F(CMessagesTest, AnAdjustmentOpensItsDialogBeforeItGoesRound)
{
    // The makers are shared by all managers, so they are forgotten before the test and again at
    // its end. Otherwise they would reach into other tests.
    CQK3UIManagerFace::ForgetMakers();
    CQK3UIManagerFace::RegisterPanelMaker(int32_t(CQK3UIManager::kBlurPanel), &MakeDialog<122120>);
    CQK3UIManagerFace::RegisterPanelMaker(int32_t(CQK3UIManager::kContrastPanel), &MakeDialog<122121>);
    CQK3UIManagerFace::RegisterPanelMaker(int32_t(CQK3UIManager::kNoisePanel), &MakeDialog<122122>);
    // The second word chooses the dialog: 0 contrast, 2 blur, 3 noise. The whole 32 bits count, so
    // 0x80000002 is not taken for 2 and opens nothing.
    struct SRequest
    {
        int32_t layer;
        uint32_t adjustment;
    };
    uint8_t parameters[16] = {};
    const gCString text = Text("LayerAdjustment");
    const struct
    {
        const char* what;
        uint32_t id;
        bool request; // data: a replay request rather than parameters
        uint32_t adjustment;
        bool value;
        long flag;
        long panel; // the dialog open when the objects hear it; 0 none
    } rows[] = {
        {"colour adjustment", msgApplyColourAdjustment, false, 0, true, 1, 122121},
        {"blur", msgApplyBlur, false, 0, true, 1, 122120},
        {"noise", msgApplyNoise, false, 0, true, 1, 122122},
        {"replayed contrast", msgReplayAdjustment, true, 0, true, 1, 122121},
        {"replayed blur", msgReplayAdjustment, true, 2, true, 1, 122120},
        {"replayed noise", msgReplayAdjustment, true, 3, true, 1, 122122},
        {"replayed unknown kind", msgReplayAdjustment, true, 1, true, 1, 0},
        {"replayed kind with a high bit", msgReplayAdjustment, true, 0x80000002u, true, 1, 0},
        {"blur without a value", msgApplyBlur, false, 0, false, 1, 0},
        {"blur asked, not set", msgApplyBlur, false, 0, true, 0, 0},
        {"replay without a request", msgReplayAdjustment, false, 0, true, 1, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Starts at -1 to tell a message never heard from one heard with no dialog open, which
        // gives 0.
        long openWhenHeard = -1;
        CHearingTarget listener(row.id,
                                [&]
                                {
                                    openWhenHeard = m_UI.PanelCount() == 1 ? m_UI.GetPanelFromArray(0)->PanelID() : 0;
                                });
        ASSERT_EQ(m_UI.RegisterTarget(&listener), 0);
        SRequest request{7, row.adjustment};
        // Three cases: a replay row with a request gets its address, a replay row without one gets
        // null, and the direct adjustments get the parameter block.
        const void* data = row.request ? static_cast<const void*>(&request)
                                       : row.id == msgReplayAdjustment ? nullptr : parameters;
        EXPECT_EQ(m_UI.ProcessData(row.id, data, row.value ? Address(&text) : 0, row.flag), 0);
        EXPECT_EQ(listener.m_nHeard, 1);
        EXPECT_EQ(openWhenHeard, row.panel);
        if (row.panel)
        {
            ASSERT_EQ(m_UI.PanelCount(), 1);
            // The cast holds because the makers registered above build nothing but CFakePane.
            auto* dialog = static_cast<CFakePane*>(m_UI.GetPanelFromArray(0));
            EXPECT_EQ(dialog->m_pTarget, &m_UI);
            // Open already, the dialog is not made again.
            EXPECT_EQ(m_UI.ProcessData(row.id, data, Address(&text), 1), 0);
            EXPECT_EQ(m_UI.PanelCount(), 1);
            // RemovePanel only takes the dialog off the open list; DeleteRemovedPanels then frees
            // it. Both are needed for the next row to start with no pane open.
            EXPECT_EQ(m_UI.RemovePanel(dialog), 0);
            m_UI.DeleteRemovedPanels();
        }
        m_UI.RemoveTarget(&listener);
    }
    CQK3UIManagerFace::ForgetMakers();
}

namespace
{
class CPresets : public gCCmdTarget, public CQK3PresetManagerFace
{
public:
    long DoPresetPopupMenu() override { return 0; }
    long ForgetSelectedPreset(long command) override
    {
        m_aForgotten.push_back(command);
        return 0;
    }
    std::vector<long> m_aForgotten;
};
} // namespace

// A tool whose settings were changed by hand no longer shows the preset
// chosen last as its own.
TEST_F(CMessagesTest, ChangedToolSettingsMakeTheToolsPresetForgotten)
{
    CRecordingModule listener;
    ASSERT_EQ(m_UI.RegisterTarget(&listener), 0);
    // The manager learns the current tool from the backbone, so each row stores its tool type
    // before sending the message.
    m_Backbone.StoreSetting(msgCurrentToolType, int32_t(4902));
    // Without a preset manager there is nothing to forget.
    EXPECT_EQ(m_UI.ProcessData(msgToolSettingsModified, nullptr, 0, 1), 0);
    auto made = std::make_unique<CPresets>();
    // The reference is taken before the pointer is moved. From then on the manager owns the object
    // and the test only looks into it.
    CPresets& presets = *made;
    m_UI.AdoptManager(CQK3PresetManagerFace::kManagerKey, std::move(made));
    // A preset is forgotten only when the flag is 1, no data comes along and the tool type has a
    // command: 4902 gives 0xB2DFA074 and 4900 gives 0xB2DFA06E, but 4907 gives none. In each case
    // the message still goes round once.
    const struct
    {
        const char* what;
        int32_t tool;
        const void* data;
        long flag;
        std::vector<long> forgotten;
    } rows[] = {
        {"the crayon's settings changed", 4902, nullptr, 1, {0xB2DFA074}},
        {"the oil brush's", 4900, nullptr, 1, {0xB2DFA06E}},
        {"a message with data is another's", 4902, &listener, 1, {}},
        {"asked, not told", 4902, nullptr, 0, {}},
        {"a tool type without a command", 4907, nullptr, 1, {}},
    };
    for (const auto& row : rows)
    {
        presets.m_aForgotten.clear();
        listener.m_aRequests.clear();
        m_Backbone.StoreSetting(msgCurrentToolType, row.tool);
        EXPECT_EQ(m_UI.ProcessData(msgToolSettingsModified, row.data, 0, row.flag), 0) << row.what;
        EXPECT_EQ(presets.m_aForgotten, row.forgotten) << row.what;
        EXPECT_EQ(listener.CountOf(msgToolSettingsModified), 1) << row.what;
    }
    m_UI.RemoveTarget(&listener);
}

namespace
{
// The objects the quit closes, noting in one log what each was asked.
std::vector<std::string> g_aClosing;

class CClosingScript : public CFakeScriptManager
{
public:
    long Stop() override
    {
        g_aClosing.push_back("script stops");
        return 0;
    }
};
class CClosingEditor : public CQK3SpotlightAnnotationEditorFace
{
public:
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return 0; }
    long ShowEditor(const void*) override { return 0; }
    void HideEditor(long redraw) override { g_aClosing.push_back("editor hides " + std::to_string(redraw)); }
};
class CClosingReferences : public gCCmdTarget, public CQK3ReferenceManagerFace
{
public:
    void UpdateSubCanvasReferences(CCanvas*, const gCRect&, long) override {}
    void UpdateSubCanvasResizeCanvas(CCanvas*) override {}
    long DeletePanels() override
    {
        g_aClosing.push_back("references close");
        return 0;
    }
};
class CClosingPane : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t, long) override
    {
        if (id == msgDeleteAllPanels)
            g_aClosing.push_back("panes close");
        return 0;
    }
};
} // namespace

// At quit the script stops and the highlight editor hides before the panes
// close; the reference panels close after them; a second call does nothing.
TEST_F(CMessagesTest, ClosingTheInterfaceStopsTheScriptFirstAndTheReferencesLast)
{
    g_aClosing.clear();
    CClosingScript script;
    // The backbone now points at a local object, so the fixture's own script must be put back
    // before the test ends.
    m_Backbone.m_pScript = &script;
    // The maker is static and shared, so the old one is kept and put back as soon as the command
    // has made the editor.
    const CQK3UIManager::SpotlightEditorMaker before = CQK3UIManager::m_pfnSpotlightEditorMaker;
    CQK3UIManager::m_pfnSpotlightEditorMaker = []() -> CQK3SpotlightAnnotationEditorFace* { return new CClosingEditor; };
    uint8_t highlight[8] = {};
    // The qualified name calls the manager's own version even if the fixture's class overrides it.
    // The command makes the editor through the maker just installed.
    EXPECT_EQ(m_UI.CQK3UIManager::ExecuteTier2Command(0xB2DFA1B9, Address(highlight), nullptr), 0);
    CQK3UIManager::m_pfnSpotlightEditorMaker = before;
    ASSERT_NE(m_UI.SpotlightEditor(), nullptr);
    m_UI.AdoptManager(CQK3ReferenceManagerFace::kManagerKey, std::make_unique<CClosingReferences>());
    CClosingPane pane;
    ASSERT_EQ(m_UI.RegisterTarget(&pane), 0);

    EXPECT_EQ(m_UI.DeletePanels(), 0);
    EXPECT_EQ(g_aClosing,
              (std::vector<std::string>{"script stops", "editor hides 0", "panes close", "references close"}));
    g_aClosing.clear();
    // The log was emptied first, so the second call must ask nothing of the script, the editor,
    // the panes or the reference panels.
    EXPECT_EQ(m_UI.DeletePanels(), 0);
    EXPECT_TRUE(g_aClosing.empty());
    m_UI.RemoveTarget(&pane);
    m_Backbone.m_pScript = &m_Script;
}
