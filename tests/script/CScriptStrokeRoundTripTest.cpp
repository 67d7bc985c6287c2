// Strokes recorded while painting, saved as a script and played back on
// fresh paintings of the same size: the same cells every time, and the
// painting as it was drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "CAirBrushNew.h"
#include "COilPaintNew.h"
#include "CPencilNew.h"
#include "CStrokeCursors.h"
#include "StrokeReplayTestSupport.h"

namespace
{
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

struct SToolMaker
{
    const char* m_pName;
    std::function<std::unique_ptr<CToolBase>()> m_fnMake;
    // Of every thousand painted cells, how many a playback may give
    // otherwise than the painting by more than two levels.
    long m_nPerThousandOff = 0;
};

class StrokeRoundTripTest : public StrokeReplayTest
{
public:
    ~StrokeRoundTripTest() override { m_Manager.Reset(); }

    // One stroke as the canvas plays a stylus's: press, samples 20 ms
    // apart, release, the cursors opened for each. Where the stylus stands
    // still at one point for a while (`restTicks` at `restAt`), the canvas
    // gives the tool that point again at every pass of its stroke loop
    // (`restTickMs` apart; the idle timer paces it at 10 ms at most, the
    // stroke's own loop as fast as the tool lays paint).
    void LiveStroke(CToolBase& tool, const std::vector<CTabletPoint>& points, size_t restAt = 0,
                    int restTicks = 0, uint64_t restTickMs = 10)
    {
        CLayer* layer = ActiveLayer();
        ASSERT_NE(layer, nullptr);
        auto call = [&](const std::function<long(CLayerNavs*)>& step)
        {
            CStrokeCursors cursors;
            ASSERT_EQ(cursors.Build(m_Canvas, *layer), 0);
            ASSERT_EQ(step(cursors.Navs()), 0);
        };
        CTabletPoint first = points.front();
        call([&](CLayerNavs* navs) { return tool.ToolDown(&m_Canvas, navs, first); });
        for (size_t k = 1; k + 1 < points.size(); ++k)
        {
            Tick(20);
            CTabletPoint p = points[k];
            call([&](CLayerNavs* navs) { return tool.ToolMove(&m_Canvas, navs, p, 1); });
            for (int t = 0; k == restAt && t < restTicks; ++t)
            {
                Tick(restTickMs);
                CTabletPoint same = points[k];
                call([&](CLayerNavs* navs) { return tool.ToolMove(&m_Canvas, navs, same, 1); });
            }
        }
        Tick(20);
        CTabletPoint last = points.back();
        call([&](CLayerNavs* navs) { return tool.ToolUp(&m_Canvas, navs, last); });
    }

    // Three strokes of changing pressure, tilt and direction.
    static std::vector<std::vector<CTabletPoint>> Strokes()
    {
        std::vector<std::vector<CTabletPoint>> strokes;
        for (int s = 0; s < 3; ++s)
        {
            std::vector<CTabletPoint> points;
            for (int i = 0; i < 40; ++i)
            {
                CTabletPoint p;
                p.m_rX = 60.0f + float(i) * 12.5f;
                p.m_rY = 100.0f + float(s) * 120.0f + 40.0f * std::sin(float(i) * 0.3f + float(s));
                p.m_rPressure = 0.35f + 0.6f * std::fabs(std::cos(float(i) * 0.21f));
                p.m_rTiltAltitude = 0.7f;
                p.m_rTiltDirection = 0.1f + 0.013f * float(i);
                points.push_back(p);
            }
            strokes.push_back(points);
        }
        return strokes;
    }

    // A new painting with the tool in hand, recording; the tool counts as
    // described before, as the description is a command line and the test
    // makes the tool current itself.
    void StartRecordingWith(CToolBase& live)
    {
        NewPainting(kWidth, kHeight);
        m_Project.m_nWidth = kWidth;
        m_Project.m_nHeight = kHeight;
        m_Spine.m_pProjectInfo = &m_Project;
        Use(live);
        ASSERT_EQ(m_Manager.StartRecording(0), 0);
        ASSERT_EQ(m_Manager.m_aRecordedToolIDs.AddKey(uint32_t(live.Type())), 0);
    }

    // Ends the recording into the file of that name in the test's folder,
    // and puts the tool down; `drawn` gets the cells as drawn.
    void StopRecordingTo(const std::string& name, std::vector<uint64_t>& drawn)
    {
        m_Manager.m_Chosen = m_Folder / name;
        ASSERT_EQ(m_Manager.StopRecording(1), 0);
        drawn = Cells();
        m_Spine.m_pCurrentTool = nullptr;
        m_Spine.m_pTool = nullptr;
    }

    // Plays the loaded script without delays to its end: the cells.
    std::vector<uint64_t> Replay(const SToolMaker& maker, const std::filesystem::path& script)
    {
        NewPainting(kWidth, kHeight);
        std::unique_ptr<CToolBase> tool = maker.m_fnMake();
        Use(*tool);
        const gCFRef ref(gCString(script.u16string().c_str()));
        EXPECT_EQ(m_Manager.LoadScript(0, 0, &ref), 0);
        EXPECT_EQ(m_Manager.Play(0), 0);
        for (int k = 0; k < 20000 && m_Manager.State() == CScriptManager::kStatePlaying; ++k)
        {
            Tick();
            EXPECT_EQ(m_Manager.Heartbeat(), 0);
        }
        EXPECT_EQ(m_Manager.State(), CScriptManager::kStateLoaded);
        EXPECT_TRUE(m_Alerts.Shown().empty());
        std::vector<uint64_t> cells = Cells();
        m_Spine.m_pCurrentTool = nullptr;
        m_Spine.m_pTool = nullptr;
        return cells;
    }
};

// The colour channels and the paint's height of two cells: the largest
// difference of any of them.
int CellDistance(uint64_t a, uint64_t b)
{
    int most = 0;
    for (int shift = 0; shift < 64; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

TEST_F(StrokeRoundTripTest, RecordedStrokesPlayBackTheSameEveryTimeAndAsTheyWereDrawn)
{
    const std::vector<SToolMaker> makers = {
        {"oil brush", [] { return std::make_unique<COilPaintNew>(); }, 0},
        {"pencil", [] { return std::make_unique<CPencilNew>(); }, 0},
        // It flows by the clock, which a playback paces by the recorded
        // waits only to the heartbeat's step.
        {"airbrush", [] { return std::make_unique<CAirBrushNew>(); }, 2},
    };
    for (const SToolMaker& maker : makers)
    {
        SCOPED_TRACE(maker.m_pName);
        std::unique_ptr<CToolBase> live = maker.m_fnMake();
        ASSERT_NO_FATAL_FAILURE(StartRecordingWith(*live));
        for (const std::vector<CTabletPoint>& stroke : Strokes())
            ASSERT_NO_FATAL_FAILURE(LiveStroke(*live, stroke));
        std::vector<uint64_t> drawn;
        ASSERT_NO_FATAL_FAILURE(StopRecordingTo(std::string(maker.m_pName) + ".txt", drawn));
        live.reset();

        const std::vector<uint64_t> first = Replay(maker, m_Manager.m_Chosen);
        const std::vector<uint64_t> second = Replay(maker, m_Manager.m_Chosen);
        EXPECT_TRUE(first == second) << "two playbacks differ";

        long painted = 0, differing = 0;
        int largest = 0;
        for (size_t k = 0; k < drawn.size(); ++k)
        {
            painted += drawn[k] != 0;
            const int d = CellDistance(drawn[k], first[k]);
            differing += d > 2;

            largest = std::max(largest, d);
        }
        EXPECT_GT(painted, 5000);
        // The script keeps six significant digits of every value: within
        // two levels. The release, the last point of its stroke's lines, is
        // not also played as a move before it: that gave the oil brush's
        // ends a point the painted stroke never had, 2750 of its cells
        // otherwise.
        EXPECT_LE(differing, painted * maker.m_nPerThousandOff / 1000) << "largest difference " << largest;
    }
}

TEST_F(StrokeRoundTripTest, AnAirbrushThatRestedInItsStrokeLaysThePaintOfTheRestAgainWhenReplayed)
{
    // The live loop's pace during the rest: the idle timer's, and a loop
    // spinning as fast as the tool lays paint, which takes the resting
    // point once a sample interval where the replay's heartbeat comes every
    // 10 ms.
    struct SRest
    {
        int ticks;
        uint64_t tickMs;
    };
    for (const SRest rest : {SRest{80, 10}, SRest{800, 1}})
    {
        SCOPED_TRACE(std::to_string(rest.ticks) + " passes " + std::to_string(rest.tickMs) + " ms apart");
        const SToolMaker airbrush{"airbrush", [] { return std::make_unique<CAirBrushNew>(); }};
        std::unique_ptr<CToolBase> live = airbrush.m_fnMake();
        ASSERT_NO_FATAL_FAILURE(StartRecordingWith(*live));
        // Light pressure, so that the paint the rest lays shows against the
        // paint of the passing stroke, and does not reach full opacity.
        std::vector<CTabletPoint> points;
        for (int i = 0; i < 30; ++i)
        {
            CTabletPoint p;
            p.m_rX = 100.0f + float(i) * 14.0f;
            p.m_rY = 240.0f;
            p.m_rPressure = 0.1f;
            p.m_rTiltAltitude = 0.7f;
            points.push_back(p);
        }
        const size_t restAt = 15;
        ASSERT_NO_FATAL_FAILURE(LiveStroke(*live, points, restAt, rest.ticks, rest.tickMs));
        std::vector<uint64_t> drawn;
        ASSERT_NO_FATAL_FAILURE(StopRecordingTo("rest.txt", drawn));
        live.reset();

        const std::vector<uint64_t> replayed = Replay(airbrush, m_Manager.m_Chosen);
        ASSERT_EQ(replayed.size(), drawn.size());
        // The paint laid within 12 pixels of where the stylus stood (the sum
        // of the cells' opacity) is that of the painting within 12 %
        // (measured: 4 to 8 % more); without the flow while it rests the
        // replay lays half of it there, and given the resting point at
        // every heartbeat, more often than the live loop took it, 40 % more.
        // Elsewhere the replay covers the same cells, and as the strokes
        // without a rest do.
        const int restX = int(points[restAt].m_rX), restY = int(points[restAt].m_rY);
        long painted = 0, replayedPainted = 0, differing = 0;
        long paint = 0, replayedPaint = 0;
        for (size_t k = 0; k < drawn.size(); ++k)
        {
            const int x = int(k % size_t(kWidth)), y = int(k / size_t(kWidth));
            const int d2 = (x - restX) * (x - restX) + (y - restY) * (y - restY);
            painted += drawn[k] != 0;
            replayedPainted += replayed[k] != 0;
            if (d2 <= 12 * 12)
            {
                paint += long(drawn[k] >> 56);
                replayedPaint += long(replayed[k] >> 56);
            }
            else if (d2 > 40 * 40)
                differing += CellDistance(drawn[k], replayed[k]) > 2;
        }
        EXPECT_GT(painted, 3000);
        EXPECT_LE(std::abs(replayedPainted - painted), painted / 100);
        EXPECT_LE(differing, painted / 20);
        EXPECT_LE(std::abs(replayedPaint - paint), paint * 12 / 100) << paint << " laid, " << replayedPaint << " replayed";
    }
}
} // namespace
