#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "CPaintCell.h"
#include "CTubeNew.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
class TubeTest : public CStrokeTest
{
protected:
    TubeTest()
    {
        tube.InitializeTool();
        tube.m_pCanvas = &canvas;
        tube.RebuildToolHead();
        for (CToolBase::CSegInterp* s : {&tube.m_segStart, &tube.m_segEnd})
            s->m_nPaperMin = s->m_nPaperMax = 0;
    }

    // The cell after one deposit of a segment of that kind.
    CPaintCell Lay(CPaintCell cell, int32_t kind, float x, float y, uint32_t coverage, float pressure = 1.0f,
                   float width = 40.0f)
    {
        tube.m_nSegmentKind = kind;
        tube.m_segStart.m_Point.m_rPressure = tube.m_segEnd.m_Point.m_rPressure = pressure;
        (void)tube.PutToSurface(cell, 0, gCRPoint(x, y), width, coverage);
        return cell;
    }

    static CPaintCell Cell(uint32_t colour, uint16_t height, uint8_t shine)
    {
        CPaintCell c;
        c.m_pxColour = CPixel(colour);
        c.m_nHeight = height;
        c.m_nShine = shine;
        return c;
    }

    CTubeNew tube;
};

bool Same(const CPaintCell& a, const CPaintCell& b)
{
    return a.m_pxColour.Value() == b.m_pxColour.Value() && a.SecondWord() == b.SecondWord();
}

TEST_F(TubeTest, TheEdgesOfTheBandPushNoWetPaintAside)
{
    const CPaintCell wet = Cell(0xFF20C040u, 5000, 0xFD);
    // A flat deposit profile: the tube lays paint right up to its edges.
    tube.SetToolSize(0.2f);
    // From about 70.6 pixels a head cell spans less than 1.7 pixels and the
    // edges are sampled exactly.
    for (float width : {75.0f, 120.0f})
    {
        EXPECT_EQ(tube.GetToolHeadArrayVal(tube.m_rCrossProfile, 0.0f, width), 0.0f);
        // The edge of head cell 0, on either side of the band as the
        // reversed state turns it.
        for (int32_t reversed : {0, 1})
        {
            tube.m_fReversed = reversed;
            const CPaintCell c = Lay(wet, CToolBase::kSegmentBody, 0.5f, float(reversed), 256, 1.0f, width);
            EXPECT_EQ(c.m_nHeight, 5000) << width << " " << reversed;
            EXPECT_NE(c.m_pxColour.Value(), wet.m_pxColour.Value()) << width << " " << reversed;
        }
        tube.m_fReversed = 0;
        // In the middle the band pushes the wet paint away before it lays its
        // own.
        EXPECT_NE(Lay(wet, CToolBase::kSegmentBody, 0.5f, 0.5f, 256, 0.3f, width).m_nHeight, 5000) << width;
    }
    EXPECT_FLOAT_EQ(tube.m_rCrossProfile[59], std::pow(std::sin(3.14159265f * 59.0f / 119.0f), 2.0f));
}

TEST_F(TubeTest, NarrowToolsHaveAFlatDepositProfile)
{
    // The ramp is round(a/10 · a/120) cells wide, a the width at full
    // pressure (71 · size + 4, at most 110).
    struct SCase
    {
        float size;
        int ramp;
    };
    for (const SCase c : {SCase{0.1f, 0}, SCase{0.28f, 0}, SCase{0.3f, 1}, SCase{1.0f, 5}, SCase{3.0f, 10}})
    {
        tube.SetToolSize(c.size);
        for (int i = 0; i < CToolBase::kHeadCells; ++i)
        {
            const int edge = std::min(i, CToolBase::kHeadCells - 1 - i);
            const float want = edge < c.ramp ? float(edge) / float(c.ramp) : 1.0f;
            EXPECT_FLOAT_EQ(tube.m_aHeadPairs[i][0], want) << c.size << " cell " << i;
        }
        EXPECT_FLOAT_EQ(tube.m_aHeadPairs[60][1], 1.0f);
        EXPECT_FLOAT_EQ(tube.m_aHeadPairs[0][1], 0.0f);
    }
}

TEST_F(TubeTest, SizeOneOrMoreGivesTheFullHeapAndTheWidestRidges)
{
    auto band = [&](float size)
    {
        tube.SetToolSize(size);
        std::vector<uint64_t> out;
        for (int k = 0; k < 60; ++k)
        {
            tube.m_rStrokeLength = float(k) * 3.7f;
            tube.m_rStepDistance = 4.0f;
            for (int32_t kind : {CToolBase::kSegmentBody, CToolBase::kSegmentEndCap})
            {
                const CPaintCell c = Lay(CPaintCell(), kind, 0.3f, 0.5f, 256, 1.0f, 60.0f);
                out.push_back(uint64_t(c.m_pxColour.Value()) << 32 | c.SecondWord());
            }
        }
        return out;
    };
    const std::vector<uint64_t> one = band(1.0f);
    EXPECT_EQ(band(1.5f), one);
    EXPECT_EQ(band(4.0f), one);
    EXPECT_NE(band(0.5f), one);
}

TEST_F(TubeTest, LightPressureLaysNoRidgesAndNoRim)
{
    // The body: along the stroke the heights vary by the fine grain only,
    // unless the tube is pressed firmly.
    auto body = [&](float pressure)
    {
        std::vector<int32_t> heights;
        for (int k = 0; k < 200; ++k)
        {
            tube.m_rStrokeLength = float(k) * 0.7f;
            tube.m_rStepDistance = 1.0f;
            heights.push_back(Lay(CPaintCell(), CToolBase::kSegmentBody, 0.0f, 0.5f, 256, pressure).m_nHeight);
        }
        return heights;
    };
    auto spread = [](const std::vector<int32_t>& v)
    { return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()); };
    const std::vector<int32_t> light = body(0.5f);
    EXPECT_EQ(body(0.2f), light);
    EXPECT_LE(spread(light), 80);
    EXPECT_GT(spread(body(1.0f)), 150);

    // A single dab: at or below half pressure the dab is the same whatever
    // the pressure; firm pressure raises a rim.
    auto dab = [&](float pressure)
    {
        std::vector<int32_t> heights;
        for (int j = 0; j <= 20; ++j)
            for (int i = 0; i <= 20; ++i)
                heights.push_back(
                    Lay(CPaintCell(), CToolBase::kSegmentSingleDab, float(i) / 20.0f, float(j) / 20.0f, 256, pressure)
                        .m_nHeight);
        return heights;
    };
    const std::vector<int32_t> soft = dab(0.5f), firm = dab(1.0f);
    EXPECT_EQ(dab(0.1f), soft);
    long raised = 0;
    for (size_t i = 0; i < soft.size(); ++i)
        raised += firm[i] > soft[i] + 50;
    EXPECT_GT(raised, 20);
}

TEST_F(TubeTest, NoCoverageLeavesTheCellUnchanged)
{
    const CPaintCell cells[] = {CPaintCell(), Cell(0xFF8040C0u, 30000, 0x80), Cell(0x80FFFFFFu, 1200, 0xFB)};
    for (int32_t kind = -1; kind <= 4; ++kind)
        for (const CPaintCell& c : cells)
            for (float x : {0.0f, 0.5f, 0.9f})
                EXPECT_TRUE(Same(Lay(c, kind, x, 0.45f, 0), c)) << kind << " " << x;
}

TEST_F(TubeTest, ASymmetryCloneLaysTheSameProfile)
{
    tube.SetToolSize(0.8f);
    tube.SetToolWeight(0.3f);
    gCMemFile file;
    ASSERT_EQ(tube.SaveToolData(file), 0);
    CTubeNew clone;
    clone.InitializeTool();
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(clone.LoadToolData(file, 1), 0);
    EXPECT_EQ(clone.ToolSize(), 0.8f);
    EXPECT_EQ(clone.ToolWeight(), 0.3f);
    for (int i = 0; i < CToolBase::kHeadCells; ++i)
    {
        EXPECT_EQ(clone.m_aHeadPairs[i][0], tube.m_aHeadPairs[i][0]) << i;
        EXPECT_EQ(clone.m_aHeadPairs[i][1], tube.m_aHeadPairs[i][1]) << i;
        EXPECT_EQ(clone.m_rCrossProfile[i], tube.m_rCrossProfile[i]) << i;
    }
}

TEST_F(TubeTest, SettingsAndNoise)
{
    EXPECT_EQ(ListedSettings(tube), (SettingList{{3000000052u, 5}, {3000000100u, 6}}));
    EXPECT_EQ(tube.SetToolProperty(3000000100u, 0.7f), 0);
    EXPECT_EQ(tube.GetToolProperty(3000000100u), 0.7f);
    EXPECT_EQ(tube.GetToolProperty(12345u), 0.0f);
    EXPECT_EQ(tube.InputEffect(CToolBase::kInputWheel, CToolBase::kSettingSize), 1.0f);
    CTabletPoint p;
    p.m_rPressure = 0.0f;
    EXPECT_FLOAT_EQ(tube.ToolPixelSize(p), 71.0f * 0.7f * 0.4f + 4.0f);
    p.m_rPressure = 1.0f;
    EXPECT_FLOAT_EQ(tube.ToolPixelSize(p), 71.0f * 0.7f + 4.0f);
    EXPECT_FLOAT_EQ(tube.ToolAdvance(40.0f), 6.6f);

    // The one-dimensional lattice noise, against values worked out by hand
    // from its hash.
    struct SCase
    {
        int32_t u;
        uint32_t seed, want;
    };
    for (const SCase c : {SCase{0, 0, 13619}, SCase{0x18000, 7, 12103}, SCase{-0x2C000, 12345, 54119},
                          SCase{123456789, 3, 6936}})
    {
        tube.m_Random.SetWords(c.seed, 0);
        EXPECT_EQ(tube.Noise1(c.u), c.want) << c.u;
    }
}

// The tube's noise follows the stroke length up to the start of the
// segment being written, and the segment's own length.
class CLengthWatchingTube : public CTubeNew
{
public:
    long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width, uint32_t coverage) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (m_aSeen.empty() || m_aSeen.back().first != m_rStrokeLength || m_aSeen.back().second != m_rStepDistance)
                m_aSeen.emplace_back(m_rStrokeLength, m_rStepDistance);
        }
        return CTubeNew::PutToSurface(cell, grain, position, width, coverage);
    }
    std::mutex m_Lock;
    std::vector<std::pair<float, float>> m_aSeen;
};

TEST_F(TubeTest, EachSegmentSeesTheLengthUpToItsStart)
{
    CLengthWatchingTube t;
    t.InitializeTool();
    t.SetToolSize(0.4f);
    ASSERT_EQ(Stroke(t, Line(30.0f, 100.0f, 250.0f, 110.0f, 30)), 0);
    ASSERT_GT(t.m_aSeen.size(), 5u);
    EXPECT_EQ(t.m_aSeen.front().first, 0.0f);
    float total = 0.0f;
    for (size_t i = 1; i < t.m_aSeen.size(); ++i)
    {
        total += t.m_aSeen[i - 1].second;
        EXPECT_NEAR(t.m_aSeen[i].first, total, 1e-2f) << i;
    }
    EXPECT_GT(total, 150.0f);
    EXPECT_GT(PaintedCells(), 1000);
}
} // namespace
