/*
 * These tests drive the backdrop's keyboard handling, its fading notice and its footprints, and
 * read the results from the recording module m_Spine. A key goes through KeyDown, where running
 * footprints swallow it first. Otherwise it is offered to the backbone, then to the overlay, and
 * only then acts as one of the backdrop's own keys. View changes appear as stored settings with a
 * start and an end announcement around them. Time never has to pass: the tests move the start of a
 * timer back and then call the beat function themselves.
 */
#include <gtest/gtest.h>

#include "BackdropTestSupport.h"
#include "CImWidget.h"
#include "CRoRectWidget.h"
#include "CTimeStep.h"
#include "CFakeScriptManager.h"
#include "CTxWidget.h"
#include "MessageIds.h"

using namespace appcoretest;

namespace
{
// The interface is built after the base fixture, because the notice, the overlay and the key tests
// need the widgets below the backdrop.
class CVTLBackdropInputTest : public CBackdropTest
{
protected:
    void SetUp() override
    {
        CBackdropTest::SetUp();
        SetUpInterface();
    }
    long Key(uint32_t key, CWidget*& handled)
    {
        // KeyDown reports the widget that took the key through this reference. Clearing it first
        // makes a non-null value afterwards proof that the key was taken.
        handled = nullptr;
        return m_pBackdrop->KeyDown(handled, key);
    }
    long Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        return m_pBackdrop->KeyDown(handled, key);
    }
    // The view-change announcements: starts (0) and ends (1).
    long Announcements(int64_t phase) const
    {
        long n = 0;
        for (const auto& r : m_Spine.RequestsOf(msgViewChange))
            n += r.m_nValue == phase;
        return n;
    }
    // Only requests with flag 1 count, so reading the current setting during a key press is not
    // mistaken for a change.
    long Sets(uint32_t id) const
    {
        long n = 0;
        for (const auto& r : m_Spine.RequestsOf(id))
            n += r.m_nFlag == 1;
        return n;
    }
    // This is null until the first notice is shown, so the index helpers below may be called only
    // after that.
    CRoRectWidget* Notice() { return m_pBackdrop->m_pNotice; }
    long IconIndex() { return dynamic_cast<CImWidget*>(Notice()->FindByID(CVTLBackdrop::kNoticeIconID))->ImageIndex(); }
    long TextIndex()
    {
        return dynamic_cast<CTxWidget*>(Notice()->FindByID(CVTLBackdrop::kNoticeTextID))->GetTextIndex();
    }
    // Lets the notice's ramp run to its end.
    void Fade()
    {
        auto* step = dynamic_cast<CTimeStep*>(Notice()->GetUserObject(0));
        ASSERT_NE(step, nullptr);
        // The timer keeps its start in three units. All of them move back by the same five
        // seconds, so the elapsed time agrees whichever one the ramp reads.
        step->m_timTimer.m_nStartMilliSeconds -= 5000;
        step->m_timTimer.m_nStartMicroSeconds -= 5000000;
        step->m_timTimer.m_nStartSeconds -= 5;
        EXPECT_EQ(CVTLBackdrop::PanelNoticeHeart(m_pBackdrop, Notice()), 0);
    }
};

// Writes 1 into the value of the selection tool's Escape request, as the
// tool does while a selection is being made.
class CUsingSelectionTool : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // The value carries the address of a 32-bit integer that the sender reads after the call.
        // It is tested for zero before the write, and the request is recorded in either case.
        if (id == msgViewAboutToChange && flag && value && m_fUse)
            *reinterpret_cast<int32_t*>(value) = 1;
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    bool m_fUse = false;
};
} // namespace

TEST_F(CVTLBackdropInputTest, F13TurnsTheViewATwelfthOfAQuarterAndQueuedPressesFoldIntoOneChange)
{
    for (int queued : {0, 2})
    {
        SCOPED_TRACE(queued);
        m_Spine.m_aRequests.clear();
        m_Spine.StoreSetting(msgSetViewRotation, 0.25f);
        // The waiting keys are now taken from m_aQueuedKeys. They are stored as characters from
        // FunctionKey, while KeyDown gets the FenwixF code of the same key.
        m_pBackdrop->m_fUseQueue = true;
        m_pBackdrop->m_aQueuedKeys.assign(size_t(queued), std::u16string(1, FunctionKey(13)));
        // A different key waiting behind them is left for its own turn.
        m_pBackdrop->m_aQueuedKeys.push_back(std::u16string(1, FunctionKey(14)));
        ASSERT_EQ(Key(FenwixF(13)), 0);
        // Each press is worth 1/72. With two presses queued, the one call stores 0.25 + 3/72,
        // about 0.2917, in a single set.
        EXPECT_FLOAT_EQ(m_Spine.Setting<float>(msgSetViewRotation), 0.25f + float(queued + 1) / 72.0f);
        EXPECT_EQ(Sets(msgSetViewRotation), 1);
        EXPECT_EQ(Announcements(0), 1);
        EXPECT_EQ(Announcements(1), 1);
        // The matching presses were taken out of the queue, or they would turn the view a second
        // time when their own turn came.
        EXPECT_EQ(m_pBackdrop->m_aQueuedKeys.size(), 1u);
        // The running sum is static and so outlives the key press. It must be back at zero, or the
        // next turn would start with the old amount.
        EXPECT_EQ(CVTLBackdrop::m_rRotateKeys, 0.0f);
    }
    // F14 turns the other way.
    m_pBackdrop->m_aQueuedKeys.clear();
    // The queue is empty here, so this turn is exactly one step back from 0.25.
    m_Spine.StoreSetting(msgSetViewRotation, 0.25f);
    ASSERT_EQ(Key(FenwixF(14)), 0);
    EXPECT_FLOAT_EQ(m_Spine.Setting<float>(msgSetViewRotation), 0.25f - 1.0f / 72.0f);
}

TEST_F(CVTLBackdropInputTest, ZoomKeysFoldIntoOneStepAndStopAtTheScaleLimits)
{
    m_pBackdrop->m_fUseQueue = true;
    struct SCase
    {
        float scale;
        int key;
        float expected;
    };
    // A step is 0.04. From 7.99 it would reach 8.03 and is held at 8; from 0.06 it would reach
    // 0.02 and is held at 0.05; from 1.0 it gives 1.04 unchanged.
    for (const SCase& c : {SCase{7.99f, 16, 8.0f}, SCase{0.06f, 15, 0.05f}, SCase{1.0f, 16, 1.04f}})
    {
        SCOPED_TRACE(c.scale);
        m_Spine.m_aRequests.clear();
        m_Spine.StoreSetting(msgSetViewScale, c.scale);
        ASSERT_EQ(Key(FenwixF(c.key)), 0);
        EXPECT_FLOAT_EQ(m_Spine.Setting<float>(msgSetViewScale), c.expected);
        EXPECT_EQ(Announcements(1), 1);
    }
    // Three presses waiting: the first two only add up, the third applies
    // the sum and ends the one view change.
    m_Spine.m_aRequests.clear();
    m_Spine.StoreSetting(msgSetViewScale, 1.0f);
    // Zooming folds the other way round from turning: a press that sees another one waiting adds
    // its step and leaves the queue alone. The loop therefore removes one waiting key after each
    // of the first two presses, as their arrival would.
    m_pBackdrop->m_aQueuedKeys = {std::u16string(1, FunctionKey(16)), std::u16string(1, FunctionKey(16))};
    for (int press = 0; press < 3; ++press)
    {
        ASSERT_EQ(Key(FenwixF(16)), 0);
        if (press < 2)
        {
            EXPECT_EQ(Sets(msgSetViewScale), 0);
            m_pBackdrop->m_aQueuedKeys.pop_front();
        }
    }
    EXPECT_EQ(Sets(msgSetViewScale), 1);
    // Three steps of 0.04 are added, not multiplied, which would give about 1.125. The tolerance
    // allows for rounding in the sum.
    EXPECT_NEAR(m_Spine.Setting<float>(msgSetViewScale), 1.12f, 1e-6f);
    EXPECT_EQ(Announcements(1), 1);
    EXPECT_EQ(CVTLBackdrop::m_rZoomKeys, 0.0f);
}

TEST_F(CVTLBackdropInputTest, TheNoticeShowsOneReasonUntilItHasFadedAndUnknownMessagesAreIgnored)
{
    // This number lies between two known messages, so the backdrop must match each message exactly
    // and not accept a range.
    EXPECT_EQ(m_pBackdrop->ProcessData(0xFF0010C8, nullptr, 0, 1), 0);
    EXPECT_EQ(Notice(), nullptr);
    struct SCase
    {
        uint32_t message;
        long icon;
        long text;
    };
    // The icon and the text are chosen separately: 0xFF0010C9 and 0xFF0010CB share icon 2 but show
    // texts 5 and 2.
    const SCase cases[] = {{0xFF0010C6, 0, 0}, {0xFF0010C7, 1, 1}, {0xFF0010C9, 2, 5},
                           {0xFF0010CB, 2, 2}, {0xFF0010CC, 3, 3}, {0xFF0010CD, 4, 4}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(m_pBackdrop->ProcessData(c.message, nullptr, 0, 1), 0);
        ASSERT_NE(Notice(), nullptr);
        EXPECT_TRUE(Notice()->Visible());
        EXPECT_EQ(Notice()->Opacity(), 255u);
        EXPECT_EQ(IconIndex(), c.icon);
        EXPECT_EQ(TextIndex(), c.text);
        // The reason shows, not an empty box.
        EXPECT_TRUE(Notice()->FindByID(CVTLBackdrop::kNoticeIconID)->Visible());
        EXPECT_TRUE(Notice()->FindByID(CVTLBackdrop::kNoticeTextID)->Visible());
        // The notice has to be the first child each time it is shown, not only when it is made.
        EXPECT_EQ(m_pBackdrop->Child(0), Notice());
        // A second reason while it shows changes nothing.
        const SCase& other = c.message == 0xFF0010CD ? cases[0] : cases[5];
        EXPECT_EQ(m_pBackdrop->ProcessData(other.message, nullptr, 0, 1), 0);
        EXPECT_EQ(IconIndex(), c.icon);
        EXPECT_EQ(TextIndex(), c.text);
        // The next row depends on this, since a notice that is still showing would ignore its
        // message.
        Fade();
        EXPECT_FALSE(Notice()->Visible());
    }
}

TEST_F(CVTLBackdropInputTest, AnyKeyStopsTheFootprintsAndDoesNothingElse)
{
    EXPECT_EQ(m_pBackdrop->ProcessData(CVTLBackdrop::kFootprints, nullptr, 1, 1), 0);
    EXPECT_EQ(m_pBackdrop->m_nFootprintState, CVTLBackdrop::kFootWaiting);
    m_Spine.StoreSetting(msgSetViewRotation, 0.0f);
    CWidget* handled = nullptr;
    // F13 would normally turn the view. No rotation set and no offer to the backbone show that the
    // key was used up by stopping the footprints.
    EXPECT_EQ(Key(FenwixF(13), handled), 0);
    EXPECT_EQ(handled, m_pBackdrop);
    EXPECT_EQ(m_pBackdrop->m_nFootprintState, CVTLBackdrop::kFootOff);
    EXPECT_EQ(m_Spine.CountOf(CVTLBackdrop::kOfferKey), 0);
    EXPECT_EQ(Sets(msgSetViewRotation), 0);
    // Off by its message as well.
    EXPECT_EQ(m_pBackdrop->ProcessData(CVTLBackdrop::kFootprints, nullptr, 1, 1), 0);
    EXPECT_EQ(m_pBackdrop->ProcessData(CVTLBackdrop::kFootprints, nullptr, 0, 1), 0);
    EXPECT_EQ(m_pBackdrop->m_nFootprintState, CVTLBackdrop::kFootOff);
}

TEST_F(CVTLBackdropInputTest, TheFootprintsWalkAfterTwoSecondsAndDrawIntoTheWindowsImage)
{
    EXPECT_EQ(m_pBackdrop->ProcessData(CVTLBackdrop::kFootprints, nullptr, 1, 1), 0);
    // Hardly any time has passed since the start, so this call must leave the state at waiting.
    m_pBackdrop->DoFeet();
    EXPECT_EQ(m_pBackdrop->m_nFootprintState, CVTLBackdrop::kFootWaiting);
    // Three seconds pass the two-second wait, and 400 ms pass the 301 ms between steps, so the
    // next call may start the walk.
    m_pBackdrop->m_timFootprints.m_nStartSeconds -= 3;
    m_pBackdrop->m_timFootprintStep.m_nStartMilliSeconds -= 400;
    m_pBackdrop->DoFeet();
    EXPECT_EQ(m_pBackdrop->m_nFootprintState, CVTLBackdrop::kFootWalking);
    for (int step = 0; step < 3; ++step)
    {
        // Each step starts its interval anew, so the timer has to be moved back before each call.
        m_pBackdrop->m_timFootprintStep.m_nStartMilliSeconds -= 400;
        m_pBackdrop->DoFeet();
    }
    EXPECT_EQ(m_pBackdrop->m_nFootprintState, CVTLBackdrop::kFootWalking);
    EXPECT_GE(m_pWindow->m_aShownRects.size(), 1u);
    // Within 301 ms of the last step nothing is drawn.
    const size_t shown = m_pWindow->m_aShownRects.size();
    m_pBackdrop->DoFeet();
    EXPECT_EQ(m_pWindow->m_aShownRects.size(), shown);
}

TEST_F(CVTLBackdropInputTest, EscapeGoesToTheSelectionToolElseStopsVoiceNotes)
{
    CUsingSelectionTool tool;
    m_Spine.m_pForward = &tool;
    struct SCase
    {
        int32_t type;
        bool toolUsesIt;
        long requests;
        int stops;
    };
    // Tool type 4922 is asked first through msgViewAboutToChange, and voice notes stop only if it
    // leaves the value at 0. Any use of Escape by the tool keeps the notes playing. Type 4900 is
    // not asked at all, so its row has no request and one stop.
    const SCase cases[] = {{4922, true, 1, 0}, {4922, false, 1, 1}, {4900, false, 0, 1}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        m_Spine.StoreSetting(msgCurrentToolType, c.type);
        tool.m_fUse = c.toolUsesIt;
        tool.m_aRequests.clear();
        m_pBackdrop->m_nVoiceStops = 0;
        CWidget* handled = nullptr;
        EXPECT_EQ(Key(27, handled), 0);
        EXPECT_EQ(handled, m_pBackdrop);
        EXPECT_EQ(tool.CountOf(msgViewAboutToChange), c.requests);
        EXPECT_EQ(m_pBackdrop->m_nVoiceStops, c.stops);
    }
    // The tool is a local object and ends before the fixture's module does, so the pointer to it
    // is removed.
    m_Spine.m_pForward = nullptr;
}

TEST_F(CVTLBackdropInputTest, EscapeStopsTheScriptPlayersVoiceNote)
{
    m_Spine.StoreSetting(msgCurrentToolType, 4900);
    CWidget* handled = nullptr;
    // Without a script player there is nothing to stop.
    EXPECT_EQ(Key(27, handled), 0);
    CFakeScriptManager script;
    m_Spine.m_pScript = &script;
    EXPECT_EQ(Key(27, handled), 0);
    EXPECT_EQ(script.m_nSoundStops, 1);
    m_Spine.m_pScript = nullptr;
}

TEST_F(CVTLBackdropInputTest, KeysAreOfferedToTheBackboneAndTheOverlayFirstAndOnlyOwnKeysAreTaken)
{
    struct SCase
    {
        uint32_t key;
        long backboneAnswer;
        bool overlayTakes;
        long result;
        bool taken;
        long rotations;
    };
    // A backbone answer of 2 means taken and becomes 0, while 7 is passed on as a failure; in both
    // cases the key counts as handled. Only an answer of 0 lets the overlay and then the backdrop
    // see it. F11 is taken without any effect, but F4 and a plain letter stay free for others.
    const SCase cases[] = {
        {FenwixF(13), 2, false, 0, true, 0},  // the backbone took it
        {FenwixF(13), 7, false, 7, true, 0},  // its failure comes back
        {FenwixF(13), 0, true, 0, true, 0},   // the overlay took it
        {FenwixF(13), 0, false, 0, true, 1},  // the backdrop's own
        {FenwixF(11), 0, false, 0, true, 0},  // taken, nothing done
        {FenwixF(4), 0, false, 0, false, 0},  // without Option: not taken
        {uint32_t('q'), 0, false, 0, false, 0},
    };
    int dummy = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.key);
        m_Spine.m_aRequests.clear();
        m_Spine.m_aAnswers[CVTLBackdrop::kOfferKey] = c.backboneAnswer;
        // Both pointers are written in each row, also with null, because the overlay lives on from
        // row to row and would otherwise keep taking keys.
        m_Spine.m_XFormOverlay.m_pAttached = c.overlayTakes ? &dummy : nullptr;
        m_Spine.m_XFormOverlay.m_pKeyTaker = c.overlayTakes ? m_pBackdrop->m_pInterfaceRoot : nullptr;
        m_Spine.StoreSetting(msgSetViewRotation, 0.0f);
        CWidget* handled = nullptr;
        EXPECT_EQ(Key(c.key, handled), c.result);
        EXPECT_EQ(handled != nullptr, c.taken);
        // The offer is made exactly once for each key, even for those the backdrop does not take
        // itself.
        EXPECT_EQ(m_Spine.CountOf(CVTLBackdrop::kOfferKey), 1);
        EXPECT_EQ(Sets(msgSetViewRotation), c.rotations);
    }
}
