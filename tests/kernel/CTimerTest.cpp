/*
 * Checks timers, stepped values, time tracks and event sequences against a clock that the tests
 * set by hand, so no result depends on real time. The fixture puts its clock in place before a
 * test body runs, and objects built afterwards take their start from it. A typical test sets the
 * clock, builds the object, moves the clock and then asks for a value with CalcVal or GetEvent.
 * Those calls also bring the running state up to date, so the tests read it after the call, not
 * straight after moving the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CComplexTimeStep.h"
#include "CHeadlessClockService.h"
#include "CScopedService.h"
#include "CTimeStep.h"
#include "CTimeTrack.h"
#include "CTimer.h"
#include "gCMaths.h"

namespace
{
// Every timer of a test reads this clock, which moves only when told.
class TimerTest : public ::testing::Test
{
protected:
    // Sets the clock to a number of milliseconds after the test's origin.
    void At(uint64_t ms) { clock.SetMicroSeconds(kOrigin + ms * 1000); }

    // Far from zero, so no reading is accidentally an initial value.
    static constexpr uint64_t kOrigin = 700000000000000ull;
    CHeadlessClockService clock{kOrigin};

private:
    // Must stay declared after the clock: members are built in order and destroyed in reverse, so
    // the clock exists for as long as it is installed.
    CScopedService<CClockService> m_Install{&clock};
};

TEST_F(TimerTest, ReadsTheInstalledClock)
{
    clock.SetMicroSeconds(123456789);
    EXPECT_EQ(CTimer::MicroSeconds(), 123456789u);
    EXPECT_EQ(CTimer::MilliSeconds(), 123456u); // truncated
    CTimer timer;
    EXPECT_EQ(timer.m_nStartMicroSeconds, 123456789u);
    EXPECT_EQ(timer.m_nStartMilliSeconds, 123456u);
    EXPECT_EQ(timer.m_nStartSeconds, CClockService::kReferenceDate + 123);
}

TEST_F(TimerTest, ElapsedTimeIsRightAcrossTheWrapOfTheMillisecondClock)
{
    // The start is 2^32 - 10 and 25 ms later the low 32 bits read 15. Unsigned subtraction wraps,
    // so 15 - (2^32 - 10) still gives 25; a signed or 64-bit difference of the truncated values
    // would not.
    clock.SetMilliSeconds(0xFFFFFFFFull - 9); // 10 ms before the low 32 bits wrap
    CTimer timer;
    clock.AdvanceMilliSeconds(25);
    EXPECT_EQ(timer.ElapsedMilliSeconds(), 25u);
    EXPECT_EQ(uint32_t(CTimer::MilliSeconds()) - timer.m_nStartMilliSeconds, 25u);
}

TEST_F(TimerTest, ElapsedSecondsCountsWholeSecondsSinceTheLastStart)
{
    CTimer timer;
    clock.AdvanceMilliSeconds(1999);
    EXPECT_EQ(timer.ElapsedSeconds(), 1);
    clock.AdvanceMilliSeconds(1);
    EXPECT_EQ(timer.ElapsedSeconds(), 2);
    timer.StartTimer();
    EXPECT_EQ(timer.ElapsedSeconds(), 0);
}

TEST_F(TimerTest, ATimeStepArrivesInWholeStepsAndStopsOnItsEndValue)
{
    At(0);
    CTimeStep step(0, 0, 1, 1, 0);
    // 800 down to 0 in 3500 ms at one step per 40 ms gives -800 * 40 / 3500 = -9.142857 per step.
    // The duration is 87.5 intervals, so arrival takes 88 whole steps, at 3520 ms and not at 3500.
    step.SetDuration(800, 0, 3500, 40);
    EXPECT_NEAR(step.m_rStepSize, -9.142857f, 1e-5f);
    struct
    {
        uint64_t ms;
        float value;
        long running;
    } cases[] = {
        {0, 800, 1}, {39, 800, 1}, {3519, -1, 1}, {3520, 0, 0}, {5000, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "at " << c.ms << " ms");
        At(c.ms);
        const float v = step.CalcVal();
        // A negative value in the table marks a moment where only the direction matters: after 87
        // steps about 4.57 is left, and the step has to be still running.
        if (c.value >= 0)
            EXPECT_EQ(v, c.value) << c.ms << " ms";
        else
            EXPECT_GT(v, 0.0f) << c.ms << " ms"; // still on its way
        EXPECT_EQ(step.m_fRunning, c.running) << c.ms << " ms";
    }
}

TEST_F(TimerTest, ATimeStepShapesItsLinearValueByItsCurve)
{
    At(0);
    CTimeStep step(0, 100, 100, 20, 1); // 20 every 100 ms
    At(250);                            // two steps: 40 linear
    // The two steps give a linear fraction of 40 / 100 = 0.4, and the smooth curve 3t² - 2t³ turns
    // that into 0.352, so the result is 35.2.
    EXPECT_FLOAT_EQ(step.CalcVal(), 100 * (3 * 0.4f * 0.4f - 2 * 0.4f * 0.4f * 0.4f));
    EXPECT_FLOAT_EQ(step.m_rCurrent, 40); // the linear value is kept
    step.m_nCurve = CTimeStep::kLinear;
    EXPECT_FLOAT_EQ(step.CalcVal(), 40);
    step.m_nCurve = CTimeStep::kOvershoot; // the time counts at 0.8: 200 ms, two steps
    At(0);
    step.SetVal(0);
    At(300);
    // 300 ms scaled by 0.8 is 240 ms, which holds two whole intervals and so a fraction of 0.4.
    // Unscaled time would give three steps and 0.6.
    EXPECT_FLOAT_EQ(step.CalcVal(), 100 * Overshoot(0.4f, 0.75f));
}

TEST_F(TimerTest, ATimeStepWithEqualStartAndEndIsNotRunning)
{
    // The last argument asks for a run, but with no distance to cover the step counts as finished
    // once its value has been read.
    CTimeStep step(1750, 1750, 1, 1, 1);
    EXPECT_EQ(step.CalcVal(), 1750);
    EXPECT_EQ(step.m_fRunning, 0);
}

TEST_F(TimerTest, ZeroIntervalsStepsAndDurationsNeverGiveNaN)
{
    // None of these settings can make progress, so the value has to stay at the start and the step
    // has to keep running, however late it is asked. Minus zero has its own row because it
    // compares equal to zero, yet a division by it gives an infinity of the opposite sign.
    struct
    {
        const char* what;
        float start, end, interval, step;
    } held[] = {
        {"zero interval", 5, 10, 0, 1},
        {"negative interval", 5, 10, -40, 1},
        {"zero step up", 0, 10, 40, 0},
        {"zero step down", 10, 0, 40, 0},
        {"minus zero step down", 10, 0, 40, -0.0f},
    };
    for (const auto& c : held)
    {
        // The clock goes back before each construction, because the previous round left it at
        // 100000 ms and the new step starts its time here.
        At(0);
        CTimeStep step(c.start, c.end, c.interval, c.step, 1);
        for (uint64_t ms : {0ull, 40ull, 100000ull})
        {
            At(ms);
            EXPECT_EQ(step.CalcVal(), c.start) << c.what << " at " << ms;
            EXPECT_EQ(step.m_fRunning, 1) << c.what;
        }
    }
    // A duration of 0 arrives with the first step.
    At(0);
    // Even with no duration the start value is still seen at 0 ms; the end value comes when the
    // first 40 ms interval is complete, and the step stops there.
    CTimeStep step(0, 0, 1, 1, 0);
    step.SetDuration(0, 10, 0, 40);
    EXPECT_EQ(step.CalcVal(), 0);
    At(40);
    EXPECT_EQ(step.CalcVal(), 10);
    EXPECT_EQ(step.m_fRunning, 0);
}

// The curves are called directly with a fraction and a parameter, so no clock and no fixture are
// needed. The parameter of 0.75 given to the linear and the unknown curve must have no effect.
TEST(CTimeStepCurves, BiasAndGainOfOneHalfAreLinear)
{
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 1.0f})
    {
        EXPECT_FLOAT_EQ(CTimeStep::ApplyCurve(CTimeStep::kBias, t, 0.5f), t);
        EXPECT_FLOAT_EQ(CTimeStep::ApplyCurve(CTimeStep::kGain, t, 0.5f), t);
        EXPECT_FLOAT_EQ(CTimeStep::ApplyCurve(CTimeStep::kLinear, t, 0.75f), t);
        EXPECT_FLOAT_EQ(CTimeStep::ApplyCurve(7, t, 0.75f), t); // unknown: linear
    }
    EXPECT_FLOAT_EQ(CTimeStep::ApplyCurve(CTimeStep::kSmooth, 0.5f, 0.75f), 0.5f);
    EXPECT_LT(CTimeStep::ApplyCurve(CTimeStep::kBias, 0.5f, 0.25f), 0.5f);
    EXPECT_GT(CTimeStep::ApplyCurve(CTimeStep::kBias, 0.5f, 0.75f), 0.5f);
}

TEST_F(TimerTest, ASmoothOnceTrackEndsExactlyOnItsEndValue)
{
    At(0);
    CTimeTrack track(0, 1, 1000, 0, CTimeTrack::kOnce, 1);
    EXPECT_EQ(track.m_fRunning, 1);
    At(500);
    EXPECT_FLOAT_EQ(track.CalcVal(), 0.5f);
    At(999);
    // The track keeps its default curve here. At a fraction of 0.999 the smooth curve gives about
    // 0.999997, above the bound of 0.999 but still short of the end, so the track may not stop
    // yet.
    const float nearly = track.CalcVal();
    EXPECT_LT(nearly, 1.0f);
    EXPECT_GT(nearly, 0.999f);
    EXPECT_EQ(track.m_fRunning, 1);
    for (uint64_t ms : {1000ull, 1500ull})
    {
        At(ms);
        EXPECT_EQ(track.CalcVal(), 1.0f);
        EXPECT_EQ(track.m_fRunning, 0);
    }
}

TEST_F(TimerTest, APingPongTrackGoesUpThenDownOnItsSteps)
{
    At(0);
    // The 1000 ms are one direction, so a full cycle takes 2000 ms. Rounding down to a step comes
    // after the phase is folded back: at 1999 ms the folded phase is 0.001, or 0.2 steps, which
    // gives 0. Rounding first would give 1.
    CTimeTrack track(0, 200, 1000, 200, CTimeTrack::kPingPong, 1);
    track.m_nCurve = CTimeStep::kLinear;
    struct
    {
        uint64_t ms;
        float value;
    } cases[] = {
        {0, 0},     {250, 50}, {999, 199}, {1000, 200}, {1250, 150},
        {1750, 50}, {1999, 0}, {2000, 0},  {2250, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "at " << c.ms << " ms");
        At(c.ms);
        EXPECT_NEAR(track.CalcVal(), c.value, 1e-4) << c.ms << " ms";
    }
    // The phase takes only the values k / 200.
    for (uint64_t ms = 0; ms < 2000; ms += 7)
    {
        At(ms);
        const float v = track.CalcVal();
        // With 200 steps over a range of 200 each step is worth exactly 1, so a fractional value
        // would mean that the phase was not rounded to a step.
        EXPECT_NEAR(v, std::round(v), 1e-4) << ms << " ms";
    }
    EXPECT_EQ(track.m_fRunning, 1); // never stops on its own
}

TEST_F(TimerTest, ALoopTrackJumpsBackToItsStartEveryPeriod)
{
    At(0);
    CTimeTrack track(10, 20, 100, 0, CTimeTrack::kLoop, 1);
    track.m_nCurve = CTimeStep::kLinear;
    At(99);
    EXPECT_NEAR(track.CalcVal(), 19.9f, 1e-4f);
    // A complete period already belongs to the next round, so the value is 10 again and not 20. In
    // the same way 350 ms leaves 50 ms of the fourth round, halfway from 10 to 20.
    At(100);
    EXPECT_FLOAT_EQ(track.CalcVal(), 10);
    At(350);
    EXPECT_FLOAT_EQ(track.CalcVal(), 15);
    EXPECT_EQ(track.m_fRunning, 1);
}

TEST_F(TimerTest, AnOvershootOnceTrackRunsPastTheEndBeforeItStops)
{
    At(0);
    CTimeTrack track(0, 1, 1000, 0, CTimeTrack::kOnce, 1);
    track.m_nCurve = CTimeStep::kOvershoot;
    At(1000); // counts as 800 ms: the peak
    EXPECT_FLOAT_EQ(track.CalcVal(), 1.075f);
    // The end is judged by the scaled time, so the track still runs after its nominal 1000 ms. It
    // stops at 1250 ms, where 1250 * 0.8 reaches the period.
    EXPECT_EQ(track.m_fRunning, 1);
    At(1150); // 920 ms: the dip
    EXPECT_FLOAT_EQ(track.CalcVal(), 0.9625f);
    At(1250);
    EXPECT_EQ(track.CalcVal(), 1.0f);
    EXPECT_EQ(track.m_fRunning, 0);
}

TEST_F(TimerTest, ATrackWithoutAPeriodHoldsItsStartValue)
{
    for (auto repeat : {CTimeTrack::kOnce, CTimeTrack::kLoop, CTimeTrack::kPingPong})
    {
        At(0);
        CTimeTrack track(3, 8, 0, 0, repeat, 1);
        At(500);
        EXPECT_EQ(track.CalcVal(), 3.0f) << "repeat " << repeat;
    }
    At(0);
    // An unknown repeat type is handled like a missing period, even though 50 ms of a valid 100 ms
    // period have passed.
    CTimeTrack other(3, 8, 100, 0, CTimeTrack::ERepeatType(9), 1); // unknown repeat type
    At(50);
    EXPECT_EQ(other.CalcVal(), 3.0f);
    CTimeTrack flat(4, 4, 100, 0, CTimeTrack::kLoop, 1);
    EXPECT_EQ(flat.CalcVal(), 4.0f);
}

TEST_F(TimerTest, SetStoresTheTrackAndRunsOnlyWhenToldTo)
{
    At(0);
    CTimeTrack track(0, 1, 100, 0, CTimeTrack::kLoop, 1);
    track.m_nCurve = CTimeStep::kLinear;
    At(500);
    track.Set(0, 10, 1000, 0, CTimeTrack::kOnce, 0);
    EXPECT_EQ(track.m_fRunning, 0);
    EXPECT_EQ(track.m_nCurve, CTimeStep::kLinear); // kept
    EXPECT_FLOAT_EQ(track.CalcVal(), 5.0f);        // timer not restarted: 500 ms
    // Setting the track with the run flag restarts its timer at the present clock, so the same
    // track that read 5 a moment ago reads 0.
    track.Set(0, 10, 1000, 0, CTimeTrack::kOnce, 1);
    EXPECT_EQ(track.m_fRunning, 1);
    EXPECT_FLOAT_EQ(track.CalcVal(), 0.0f);
}

// One recorded GetEvent call: its result with the id and value as they stood afterwards.
struct SDelivery
{
    long result;
    uint32_t id;
    float value;
};

TEST_F(TimerTest, AComplexStepPlaysItsEventsInTurnEndingOnExactValues)
{
    At(0);
    CComplexTimeStep steps;
    uint32_t id = 0;
    float value = -1;
    EXPECT_EQ(steps.GetEvent(id, value), 2); // not started
    ASSERT_EQ(steps.AddEvent(1, 0, 10, 100, 10), 0);
    ASSERT_EQ(steps.AddEvent(2, 10, 0, 100, 10), 0);
    steps.Start();
    ASSERT_EQ(steps.IsRunning(), 1);

    std::vector<SDelivery> delivered;
    // The 400 ms limit ends the loop even if the sequence never finishes. Calls that bring no new
    // value are skipped, while the call that finds the sequence over is recorded as the closing
    // entry.
    for (uint64_t ms = 0; ms <= 400 && steps.IsRunning(); ms += 5)
    {
        At(ms);
        const long r = steps.GetEvent(id, value);
        if (r == 0 || !steps.IsRunning())
            delivered.push_back({r, id, value});
    }
    ASSERT_GE(delivered.size(), 5u);
    EXPECT_EQ(delivered.front().id, 1u);
    EXPECT_EQ(delivered.front().value, 0.0f);
    EXPECT_EQ(delivered.back().result, 2);
    EXPECT_EQ(steps.IsRunning(), 0);

    // Event 1 rises to exactly 10, then event 2 starts on exactly 10 and
    // falls to exactly 0; no value is delivered twice in a row.
    size_t i = 0;
    // Below the first value of 0, so that the first entry passes the strictly rising test too.
    float last = -1;
    for (; i < delivered.size() && delivered[i].id == 1; ++i)
    {
        EXPECT_GT(delivered[i].value, last);
        last = delivered[i].value;
    }
    EXPECT_EQ(last, 10.0f);
    ASSERT_LT(i, delivered.size());
    EXPECT_EQ(delivered[i].value, 10.0f);
    // Skips the first entry of event 2, which repeats the 10 that event 1 ended on, and stops
    // before the closing entry, which carries a result of 2 and no new step. The final 0 is
    // therefore in the last entry but one.
    for (++i; i + 1 < delivered.size(); ++i)
    {
        EXPECT_EQ(delivered[i].id, 2u);
        EXPECT_LT(delivered[i].value, delivered[i - 1].value);
    }
    EXPECT_EQ(delivered[delivered.size() - 2].value, 0.0f);
    EXPECT_EQ(delivered.back().id, 2u);
}

TEST_F(TimerTest, AComplexStepCanJumpToItsEndOrBeAborted)
{
    At(0);
    CComplexTimeStep steps;
    steps.Start();
    EXPECT_EQ(steps.IsRunning(), 0); // nothing to play
    steps.End();
    EXPECT_EQ(steps.IsRunning(), 0);

    steps.AddEvent(7, 0, 1, 100, 10);
    steps.AddEvent(8, 1, 5, 100, 10);
    steps.AddEvent(9, 5, 3, 100, 10);
    steps.RemoveEventByID(8);
    steps.RemoveEventByID(42); // none: nothing happens
    EXPECT_EQ(steps.GetCount(), 2);

    uint32_t id = 0;
    float value = 0;
    // Jumping to the end works without a start before it. The end value of the last event left in
    // the list is delivered once, and the next call reports that nothing is left.
    steps.End();
    EXPECT_EQ(steps.GetEvent(id, value), 0);
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(steps.GetEvent(id, value), 2); // played out
    EXPECT_EQ(steps.IsRunning(), 0);

    steps.Start();
    EXPECT_EQ(steps.GetEvent(id, value), 0);
    steps.Abort();
    EXPECT_EQ(steps.GetEvent(id, value), 2);

    // Removing events while it plays never leaves it pointing past the list.
    steps.End();
    // This takes a position counted from zero, not an id, so it removes event 9 while that event
    // is the one about to be delivered. The sequence falls back to the end value of event 7.
    steps.RemoveEvent(1);
    EXPECT_EQ(steps.GetEvent(id, value), 0);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(value, 1.0f);
    steps.RemoveAll();
    EXPECT_EQ(steps.GetEvent(id, value), 2);
    EXPECT_EQ(steps.IsRunning(), 0);
}
} // namespace
