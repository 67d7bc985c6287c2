/*
 * Checks when a progress indicator sends its open, show, position and close messages and how it
 * treats the answers. A gCProgress sends open when it is constructed and close when it is
 * destroyed, which is why several tests keep it in an inner block. Messages reach the application
 * first and then the targets added to it, where CRecorder notes them with the time and replies.
 * Time comes from an installed clock that moves only when a test advances it, so each test decides
 * exactly which update crosses the 200 ms or 50 ms limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "AppDouble.h"
#include "CHeadlessClockService.h"
#include "CScopedService.h"
#include "gCProgress.h"

namespace
{
// One message as it arrived. The data pointer is the gCProgress that sent it, and the time is read
// from the test clock at arrival.
struct SMessage
{
    uint32_t id;
    void* data;
    uint64_t value;
    uint64_t atMilliSeconds;
};

// A hub target that records the progress messages it is offered and answers
// each id as it is told.
class CRecorder : public gCCmdTarget
{
public:
    explicit CRecorder(CHeadlessClockService& clock) : m_Clock(clock) {}
    long Message(uint32_t id, void* data, uint64_t value) override
    {
        // Noting the time reads the clock too, so with a CCountingClock each recorded message adds
        // one to the read count.
        m_aSeen.push_back({id, data, value, m_Clock.MicroSeconds() / 1000});
        auto answer = m_aAnswers.find(id);
        // Zero, the default, lets the work go on. A non-zero answer to open or show cancels the
        // indicator, while one to a position is only handed back to the caller.
        return answer == m_aAnswers.end() ? 0 : answer->second;
    }
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const SMessage& m : m_aSeen)
            ids.push_back(m.id);
        return ids;
    }
    CHeadlessClockService& m_Clock;
    std::vector<SMessage> m_aSeen;
    std::map<uint32_t, long> m_aAnswers;
};

// A clock that counts how often it is read.
class CCountingClock : public CHeadlessClockService
{
public:
    uint64_t MicroSeconds() override
    {
        ++m_nReads;
        return CHeadlessClockService::MicroSeconds();
    }
    long m_nReads = 0;
};

class ProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the clock far from zero, an indicator that measured from zero instead of from its
        // own start would show at its very first update.
        m_Clock.SetMilliSeconds(1000000);
        ASSERT_EQ(m_App.AddMessageTarget(&m_Recorder), 0);
    }

    // Members are built in the order written and destroyed in reverse. The clock must come first,
    // as it has to exist before it is installed and must outlive the installation and the recorder
    // that refers to it.
    CCountingClock m_Clock;
    CScopedService<CClockService> m_Install{&m_Clock};
    CAppDouble m_App;
    CRecorder m_Recorder{m_Clock};
};

constexpr uint32_t kOpen = gCProgress::kOpen, kShow = gCProgress::kShow,
                   kPosition = gCProgress::kPosition, kClose = gCProgress::kClose;

TEST_F(ProgressTest, AnOperationEndingWithin200MsSendsOnlyOpenAndClose)
{
    {
        gCProgress progress(100, gCString(u"Saving"), 0);
        // Nineteen steps of 10 ms end at 190 ms, one step short of the moment at which the
        // indicator would show.
        for (long k = 1; k <= 19; ++k)
        {
            m_Clock.AdvanceMilliSeconds(10);
            EXPECT_EQ(progress.Advance(1), 0);
        }
        EXPECT_FALSE(progress.IsShown());
    }
    EXPECT_EQ(m_Recorder.Ids(), (std::vector<uint32_t>{kOpen, kClose}));
    for (const SMessage& m : m_Recorder.m_aSeen)
        EXPECT_EQ(m.value, 0u);
}

TEST_F(ProgressTest, ShowsAt200MsThenReportsAtMostEvery50Ms)
{
    const uint64_t start = m_Clock.MicroSeconds() / 1000;
    {
        gCProgress progress(1000, gCString(u"Merging"), 0);
        for (long k = 1; k <= 40; ++k)
        {
            m_Clock.AdvanceMilliSeconds(10);
            // A maximum of -1 keeps the one already set, here the 1000 given to the constructor.
            progress.SetPos(k, -1);
        }
    }
    // Updates come every 10 ms. At 250 exactly 50 ms have passed since the report at 200, which is
    // not more than 50, so the next report waits until 260. In the same way 320 and 380 follow;
    // the next would be 440, after the loop has ended at 400.
    std::vector<uint64_t> shows, positions;
    for (const SMessage& m : m_Recorder.m_aSeen)
    {
        if (m.id == kShow)
            shows.push_back(m.atMilliSeconds - start);
        if (m.id == kPosition)
            positions.push_back(m.atMilliSeconds - start);
    }
    EXPECT_EQ(shows, (std::vector<uint64_t>{200}));
    // The first position comes in the same update as the show message, then
    // with the first update more than 50 ms after the last report.
    EXPECT_EQ(positions, (std::vector<uint64_t>{200, 260, 320, 380}));
    ASSERT_GE(m_Recorder.m_aSeen.size(), 3u);
    EXPECT_EQ(m_Recorder.m_aSeen[1].id, kShow);
    EXPECT_EQ(m_Recorder.m_aSeen[2].id, kPosition);
    // The update at 200 ms is the twentieth, so its position is 20 of 1000, or 0.02. Scaled, that
    // is 335544.3, sent as 335544.
    EXPECT_EQ(m_Recorder.m_aSeen[2].value, uint64_t(std::lround(0.02 * 16777215)));
    EXPECT_EQ(m_Recorder.m_aSeen.back().id, kClose);
}

TEST_F(ProgressTest, PositionsAreScaledTo24BitsAndRoundedHalfAwayFromZero)
{
    gCProgress progress(10, gCString(u"Filling"), 0);
    m_Clock.AdvanceMilliSeconds(300);
    // The full scale is 16777215. Half of it is 8388607.5, which rounds up to 8388608, and a
    // quarter is 4194303.75, giving 4194304. The float nearest to 0.9999999 is 1 - 2/16777216,
    // which gives 16777213. A negative fraction counts as 0.
    const struct
    {
        float fraction;
        uint64_t value;
    } table[] = {{0.5f, 8388608}, {0.0f, 0}, {0.25f, 4194304}, {-0.5f, 0}, {0.9999999f, 16777213}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(::testing::Message() << "fraction " << row.fraction);
        m_Recorder.m_aSeen.clear();
        EXPECT_EQ(progress.SetPos(row.fraction), 0);
        ASSERT_FALSE(m_Recorder.m_aSeen.empty()) << row.fraction;
        EXPECT_EQ(m_Recorder.m_aSeen.back().id, kPosition);
        EXPECT_EQ(m_Recorder.m_aSeen.back().value, row.value) << row.fraction;
        EXPECT_EQ(m_Recorder.m_aSeen.back().data, &progress);
        // More than 50 ms must pass between reports, so 51 is the smallest whole step that lets
        // the next row through.
        m_Clock.AdvanceMilliSeconds(51);
    }
    // A fraction past the end is reported as the end.
    m_Recorder.m_aSeen.clear();
    // This check has to come last, because an indicator that has reached its end ignores later
    // positions.
    EXPECT_EQ(progress.SetPos(3.0f), 0);
    EXPECT_EQ(m_Recorder.m_aSeen.back().value, 16777215u);
}

TEST_F(ProgressTest, AtItsEndAnIndicatorStaysThereUntilSetSteps)
{
    gCProgress progress(10, gCString(u"Rotating"), 0);
    m_Clock.AdvanceMilliSeconds(300);
    EXPECT_EQ(progress.SetPos(1.0f), 0);
    // The wait rules out the 50 ms limit as the reason for the silence below: the update is
    // dropped because the indicator is at its end.
    m_Clock.AdvanceMilliSeconds(100);
    m_Recorder.m_aSeen.clear();
    EXPECT_EQ(progress.SetPos(0.3f), 0);
    EXPECT_TRUE(m_Recorder.m_aSeen.empty());
    EXPECT_EQ(progress.GetFraction(), 1.0f);
    progress.SetSteps(10);
    EXPECT_EQ(progress.GetFraction(), 0.0f);
    EXPECT_EQ(progress.SetPos(7, -1), 0);
    EXPECT_EQ(progress.GetFraction(), 0.7f);
    ASSERT_FALSE(m_Recorder.m_aSeen.empty());
    // The float 0.7f lies slightly below 0.7, so the product is about 11744050.3. An exact 0.7
    // would give 11744050.5 and round up to 11744051.
    EXPECT_EQ(m_Recorder.m_aSeen.back().value, 11744050u);
}

// A part of a longer work reports its own fractions: they stand for their
// share of the whole, its end is not the whole's, and the whole goes on.
TEST_F(ProgressTest, WithinASpanAFractionStandsForItsShareOfTheWhole)
{
    gCProgress progress(10, gCString(u"Reading"), 0);
    m_Clock.AdvanceMilliSeconds(300);
    // The whole is from + fraction * (to - from). For the second row that is 0.25 + 0.5 * 0.25 =
    // 0.375, for the fourth -0.5 + 0.6 * 1.25 = 0.25. No row brings the whole to 1, since the
    // indicator would then ignore the rows after it.
    const struct
    {
        float from, to, fraction, whole;
    } table[] = {{0.25f, 0.5f, 0.0f, 0.25f}, {0.25f, 0.5f, 0.5f, 0.375f}, {0.25f, 0.5f, 1.0f, 0.5f},
                 // A part whose own positions start past its beginning.
                 {-0.5f, 0.75f, 0.6f, 0.25f}, {-0.5f, 0.75f, 1.0f, 0.75f},
                 {0.0f, 1.0f, 0.8f, 0.8f}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(::testing::Message() << row.from << ".." << row.to << " at " << row.fraction);
        // A span is measured against the whole work and replaces the one before. If spans were
        // nested, repeating 0.25..0.5 would give a different result each time.
        progress.SetSpan(row.from, row.to);
        m_Recorder.m_aSeen.clear();
        EXPECT_EQ(progress.SetPos(row.fraction), 0);
        EXPECT_FLOAT_EQ(progress.GetFraction(), row.whole);
        ASSERT_FALSE(m_Recorder.m_aSeen.empty());
        EXPECT_EQ(m_Recorder.m_aSeen.back().value, uint64_t(std::lround(double(row.whole) * 16777215.0)));
        m_Clock.AdvanceMilliSeconds(51);
    }
}

TEST_F(ProgressTest, AZeroMaximumReportsZeroInsteadOfDividingByZero)
{
    gCProgress progress(0, gCString(u"Scanning"), 0);
    m_Clock.AdvanceMilliSeconds(300);
    EXPECT_EQ(progress.Advance(3), 0);
    EXPECT_EQ(progress.GetFraction(), 0.0f);
    // Lets the second report through the 50 ms limit, so that the explicit maximum of zero below
    // is tested by a message of its own.
    m_Clock.AdvanceMilliSeconds(100);
    EXPECT_EQ(progress.SetPos(0, 0), 0);
    for (const SMessage& m : m_Recorder.m_aSeen)
        EXPECT_LE(m.value, 16777215u);
    EXPECT_EQ(m_Recorder.m_aSeen.back().id, kPosition);
    EXPECT_EQ(m_Recorder.m_aSeen.back().value, 0u);
}

TEST_F(ProgressTest, ModeTwoIsSilentButKeepsTimeAndTheCursor)
{
    // The cursor starts hidden so that both changes can be seen: the indicator makes it visible
    // while it lives, and its destructor hides it again.
    m_App.HideSystemCursor();
    {
        gCProgress progress(10, gCString(u"Quiet"), gCProgress::kSilent);
        EXPECT_EQ(m_App.IsSystemCursorVisible(), 1);
        m_Clock.AdvanceMilliSeconds(250);
        EXPECT_EQ(progress.SetPos(1.0f), 0);
        // The 200 ms limit still switches the state to shown in silent mode, although no message
        // is sent.
        EXPECT_TRUE(progress.IsShown());
        EXPECT_EQ(progress.SetPos(0.2f), 0);
        EXPECT_EQ(progress.GetFraction(), 1.0f);
    }
    EXPECT_TRUE(m_Recorder.m_aSeen.empty());
    EXPECT_EQ(m_App.IsSystemCursorVisible(), 0);
}

TEST_F(ProgressTest, ANonZeroAnswerToOpenCancelsWithoutReadingTheClock)
{
    // The answer must be in place before the indicator is made, because open is sent from its
    // constructor.
    m_Recorder.m_aAnswers[kOpen] = 1;
    gCProgress progress(10, gCString(u"Importing"), 1);
    EXPECT_EQ(progress.GetMode(), 1);
    // Taken after construction, which may read the clock itself. From here the count must stand
    // still, as a cancelled indicator returns 4 before it looks at the time.
    const long reads = m_Clock.m_nReads;
    m_Clock.AdvanceMilliSeconds(500);
    EXPECT_EQ(progress.SetPos(0.5f), 4);
    EXPECT_EQ(progress.Advance(1), 4);
    EXPECT_EQ(progress.SetPos(2, 10), 4);
    EXPECT_EQ(m_Clock.m_nReads, reads);
    EXPECT_EQ(m_Recorder.Ids(), (std::vector<uint32_t>{kOpen}));
    // SetSteps ends the cancellation.
    progress.SetSteps(10);
    EXPECT_EQ(progress.Advance(1), 0);
}

TEST_F(ProgressTest, AnswersToShowCancelAndAnswersToPositionsArePassedOn)
{
    // The update that sends show returns the answer itself, here 7. Later updates find the
    // indicator cancelled and return 4.
    m_Recorder.m_aAnswers[kShow] = 7;
    gCProgress cancelled(10, gCString(u"A"), 0);
    m_Clock.AdvanceMilliSeconds(200);
    EXPECT_EQ(cancelled.SetPos(0.1f), 7);
    EXPECT_EQ(cancelled.SetPos(0.2f), 4);

    m_Recorder.m_aAnswers.clear();
    m_Recorder.m_aAnswers[kPosition] = 9;
    gCProgress refused(10, gCString(u"B"), 0);
    m_Clock.AdvanceMilliSeconds(200);
    EXPECT_EQ(refused.SetPos(0.1f), 9);
    // Not cancelled, and the timer was not restarted: the next update
    // reports again at once.
    m_Recorder.m_aSeen.clear();
    m_Recorder.m_aAnswers.clear();
    EXPECT_EQ(refused.SetPos(0.2f), 0);
    EXPECT_EQ(m_Recorder.Ids(), (std::vector<uint32_t>{kPosition}));
}

TEST_F(ProgressTest, TheApplicationItselfIsAskedBeforeTheHub)
{
    // Answers open with 3, which ends the chain there, and everything else with 0, which passes
    // the message on to the added targets.
    class CAnsweringApp : public CAppDouble
    {
    public:
        long Message(uint32_t id, void*, uint64_t) override
        {
            return id == gCProgress::kOpen ? 3 : 0;
        }
    };
    // The recorder moves from the fixture's application to the inner one, which the indicator
    // talks to while it exists.
    m_App.RemoveMessageTarget(&m_Recorder);
    {
        CAnsweringApp app;
        ASSERT_EQ(app.AddMessageTarget(&m_Recorder), 0);
        gCProgress progress(10, gCString(u"Chain"), 0);
        // A fraction of -1 marks an indicator that was cancelled.
        EXPECT_EQ(progress.GetFraction(), -1.0f);
        EXPECT_TRUE(m_Recorder.m_aSeen.empty()); // the chain ended at the application
    }
    // Close is sent even though open was refused. The application answers it with 0, so this time
    // the message travels on to the recorder.
    EXPECT_EQ(m_Recorder.Ids(), (std::vector<uint32_t>{kClose}));
}
} // namespace
