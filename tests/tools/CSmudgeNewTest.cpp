// The smudge engine's soft and blur blends and its lifecycle, through its
// stroke entry points on a real canvas and layer.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "CPaintCellTileNav.h"
#include "CSmudgeNew.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "StrokeTestSupport.h"

namespace
{
// An engine that counts the dab sizes computed away from the thread that
// made it.
class CSizeWatchingSmudge : public CSmudgeNew
{
public:
    float ToolPixelSize(const CTabletPoint& point) override
    {
        if (std::this_thread::get_id() != m_Owner)
            m_nOffThread.fetch_add(1);
        return CSmudgeNew::ToolPixelSize(point);
    }
    std::thread::id m_Owner = std::this_thread::get_id();
    std::atomic<int> m_nOffThread{0};
};

class SmudgeTest : public CStrokeTest
{
protected:
    SmudgeTest()
    {
        engine.InitializeTool();
        engine.m_pCanvas = &canvas;
    }

    static CToolBase::CStrokePoint Point(float x, float y, float pressure = 1.0f)
    {
        CToolBase::CStrokePoint p;
        p.m_rX = x;
        p.m_rY = y;
        p.m_rPressure = pressure;
        return p;
    }

    // One segment of a stroke under way, from a to b.
    long Segment(CSmudgeNew& t, gCRPoint a, gCRPoint b, int32_t index = 1)
    {
        t.m_pCanvas = &canvas;
        t.m_segEnd.m_Point = Point(b.x, b.y);
        t.m_ptLastDrawn = a;
        t.m_nSegmentIndex = index;
        gCRect area;
        return t.StrokeMain(&navs, area);
    }

    // Paint that varies in every channel: stripes of three colours, part
    // of them translucent, with heights, gloss and metal changing across.
    void Underpaint(int32_t left = 40, int32_t top = 40, int32_t right = 260, int32_t bottom = 160)
    {
        CPaintCellNav nav(map, nullptr);
        const uint32_t colours[3] = {0xFFC03020u, 0xFF2050C0u, 0x8040A040u};
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
            {
                CPaintCell c;
                c.m_pxColour = CPixel(colours[(x / 7 + y / 11) % 3]);
                c.m_nHeight = uint16_t((x * 37 + y * 11) % 3000);
                c.m_nShine = uint8_t(200 + 2 * ((x + y) % 20) + (x % 2));
                c.m_nMetal = uint8_t((x * 5) % 256);
                nav.SetRandomCell(x, y, &c);
            }
    }

    // The underpaint alone on the layer; the cells it leaves.
    std::vector<uint64_t> Repaint()
    {
        map->Zero();
        Underpaint();
        return Cells();
    }

    // A fresh engine of that blend at that size.
    static void Ready(CSmudgeNew& t, int32_t type, float size)
    {
        t.InitializeTool();
        t.m_nBlendType = type;
        t.SetToolSize(size);
    }

    static long Changed(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
    {
        long n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }

    CPaintCell CellAt(int32_t x, int32_t y)
    {
        CPaintCellNav nav(map, nullptr);
        const CPaintCell* c = nav.GetRandomCell(x, y);
        return c ? *c : CPaintCell();
    }

    CSmudgeNew engine;
};

TEST_F(SmudgeTest, BareEngineAnswersAsItsTableSays)
{
    EXPECT_EQ(engine.Type(), 4907);
    EXPECT_EQ(engine.SizeLowLimit(), 3.0f);
    EXPECT_EQ(engine.SizeHighLimit(), 150.0f);
    EXPECT_EQ(engine.ContinuousFlow(), 1);
    struct SCase
    {
        float x, advance;
    };
    for (const SCase c : {SCase{0.0f, 1.0f}, SCase{15.9f, 1.0f}, SCase{16.0f, 2.0f}, SCase{150.0f, 10.0f}})
        EXPECT_EQ(engine.ToolAdvance(c.x), c.advance) << c.x;
    for (long type : {0L, 2L, 3L, 4L})
    {
        engine.m_nBlendType = int32_t(type);
        EXPECT_EQ(engine.ContinuousFlowRegulation(), type == 2 ? 1 : 0) << type;
    }
    // The pixel size keeps its minimum of 3 but notes the size before it.
    engine.SetToolSize(0.01f);
    EXPECT_FLOAT_EQ(engine.ToolPixelSize(Point(0, 0)), 4.47f);
    engine.SetToolSize(1.0f);
    EXPECT_FLOAT_EQ(engine.ToolPixelSize(Point(0, 0)), 150.0f);
    ASSERT_EQ(engine.SetSettingAffectedByInput(CToolBase::kInputPressure,
                                               std::vector<CToolBase::CStylusInputEffect>{{CToolBase::kSettingSize, -1.0f}}.data(), 1),
              0);
    EXPECT_EQ(engine.ToolPixelSize(Point(0, 0, 1.0f)), 3.0f);
    EXPECT_EQ(engine.m_rLastPixelSize, 3.0f);

    EXPECT_EQ(engine.GetPropertyList(nullptr), 0);
    EXPECT_EQ(ListedSettings(engine), (SettingList{{3000000052u, 5}, {3000000100u, 6}}));
    ASSERT_EQ(engine.SetToolProperty(3000000052u, 0.3f), 0);
    ASSERT_EQ(engine.SetToolProperty(3000000055u, 0.9f), 0);
    EXPECT_EQ(engine.GetToolProperty(3000000052u), 0.3f);
    EXPECT_EQ(engine.GetToolProperty(3000000055u), 0.0f);
    EXPECT_EQ(engine.m_rBlurAmount, 0.1f);
}

TEST_F(SmudgeTest, FirstSegmentOnlyRecordsItsPoint)
{
    Underpaint();
    const std::vector<uint64_t> before = Cells();
    for (int32_t type : {2, 3, 4})
    {
        engine.m_nBlendType = type;
        ASSERT_EQ(Segment(engine, gCRPoint(10, 10), gCRPoint(100, 100), 0), 0) << type;
        EXPECT_EQ(engine.m_ptLastDrawn.x, 100.0f);
        EXPECT_EQ(engine.m_ptLastDrawn.y, 100.0f);
    }
    EXPECT_EQ(Changed(before, Cells()), 0);
    EXPECT_TRUE(undo.m_aProtected.empty());
}

// A segment without length: the soft blend has no direction and returns at
// once, protecting nothing; the blur and the mix-master still work the dab.
TEST_F(SmudgeTest, SegmentOfNoLengthChangesNothingOnlyWithTheSoftBlend)
{
    struct SCase
    {
        int32_t type;
        long result;
        bool changes;
    };
    for (const SCase c : {SCase{2, 2, false}, SCase{3, 2, true}, SCase{4, 2, true}})
    {
        undo.m_aProtected.clear();
        const std::vector<uint64_t> before = Repaint();
        CSmudgeNew t;
        Ready(t, c.type, 0.4f);
        t.m_rSegParticleTravel = 1.0f;
        EXPECT_EQ(Segment(t, gCRPoint(120, 100), gCRPoint(120, 100)), c.result) << c.type;
        EXPECT_EQ(Changed(before, Cells()) > 0, c.changes) << c.type;
        EXPECT_EQ(undo.m_aProtected.empty(), !c.changes) << c.type;
    }
}

// With carry 1 the buffer keeps what it first picked up, step after step;
// with carry 0 it holds exactly the cells one step behind the dab.
TEST_F(SmudgeTest, SmearCarryDecidesWhatTheBufferHolds)
{
    Underpaint(0, 0, kWidth, kHeight);
    const std::vector<uint64_t> original = Cells();
    auto at = [&](int32_t x, int32_t y) { return original[size_t(y) * kWidth + size_t(x)]; };
    auto word = [](const CPaintCell& c) { return uint64_t(c.m_pxColour.Value()) << 32 | c.SecondWord(); };
    engine.m_nBlendType = CSmudgeNew::kBlendSoft;
    engine.SetToolSize(0.0f);
    const float r = engine.ToolPixelSize(Point(0, 0)) / 2.0f;
    const float w = 2.0f * r;
    // One step from (100.3, 80) to (101.3, 80): the square's corner.
    const int32_t left = int32_t(std::lround(101.3f - w / 2.0f)) - 1, top = int32_t(std::lround(80.0f - w / 2.0f)) - 1;
    const int32_t across = int32_t(std::lround(101.3f + w / 2.0f)) + 1 - left;
    const int32_t down = int32_t(std::lround(80.0f + w / 2.0f)) + 1 - top;

    engine.m_rSegSmearCarry = 0.0f;
    engine.m_fClearSmearBuffer = 1;
    ASSERT_EQ(Segment(engine, gCRPoint(100.3f, 80.0f), gCRPoint(101.3f, 80.0f)), 2);
    {
        CPaintCellMap::CPaintCellTileNav buffer(&engine.m_tileSmear, nullptr);
        for (int32_t j = 0; j < down; ++j)
            for (int32_t i = 0; i < across; ++i)
                EXPECT_EQ(word(buffer.Row(j)[i]), at(left + i - 1, top + j)) << i << "," << j;
    }

    // Carry 1 from a fresh stroke: two more steps along, the buffer still
    // holds the first step's pick-up.
    map->Zero();
    Underpaint(0, 0, kWidth, kHeight);
    engine.m_rSegSmearCarry = 1.0f;
    engine.m_fClearSmearBuffer = 1;
    ASSERT_EQ(Segment(engine, gCRPoint(100.3f, 80.0f), gCRPoint(101.3f, 80.0f)), 2);
    ASSERT_EQ(Segment(engine, gCRPoint(101.3f, 80.0f), gCRPoint(103.3f, 80.0f)), 2);
    CPaintCellMap::CPaintCellTileNav buffer(&engine.m_tileSmear, nullptr);
    for (int32_t j = 0; j < down; ++j)
        for (int32_t i = 0; i < across; ++i)
            EXPECT_EQ(word(buffer.Row(j)[i]), at(left + i - 1, top + j)) << i << "," << j;
}

TEST_F(SmudgeTest, SoftStrokeDragsPaintAlongItsPath)
{
    // A red block, smeared from inside it out to the right.
    CPaintCell red;
    red.m_pxColour = CPixel(0xFFC02020u);
    gCRect block(40, 80, 100, 120);
    CPaintCellNav(map, &block).Fill(red);
    engine.m_nBlendType = CSmudgeNew::kBlendSoft;
    engine.SetToolSize(0.1f);
    ASSERT_EQ(Stroke(engine, Line(70, 100, 200, 100, 40)), 0);
    // The red now lies along the stroke right of the block, each step
    // taking what lies one step behind it.
    for (int32_t x : {110, 150, 190})
        EXPECT_EQ(CellAt(x, 100).m_pxColour.Value(), 0xFFC02020u) << x;
    // Nothing reached rows the dab never covered, nor the far side of the
    // block behind the stroke's start.
    EXPECT_EQ(CellAt(150, 80).m_pxColour.A(), 0u);
    EXPECT_EQ(CellAt(150, 120).m_pxColour.A(), 0u);
    EXPECT_EQ(CellAt(30, 100).m_pxColour.A(), 0u);
}

TEST_F(SmudgeTest, BlurOnTransparentCellsChangesNothing)
{
    // Tiles that exist but hold no paint, and the empty rest of the layer.
    CPaintCell clear;
    clear.m_pxColour = CPixel(0x00FF0000u);
    clear.m_nHeight = 0;
    gCRect part(0, 0, 128, 128);
    CPaintCellNav(map, &part).Fill(clear);
    const std::vector<uint64_t> before = Cells();
    engine.m_nBlendType = CSmudgeNew::kBlendBlur;
    engine.SetToolSize(0.5f);
    ASSERT_EQ(Segment(engine, gCRPoint(120, 100), gCRPoint(128, 100)), 2);
    EXPECT_EQ(Changed(before, Cells()), 0);
    EXPECT_EQ(map->GetTile(2, 1), nullptr);
}

TEST_F(SmudgeTest, BlurSoftensEdgesAndKeepsUniformChannels)
{
    // Two opaque colours meet at x = 150; height and metal are one value.
    CPaintCell a, b;
    a.m_pxColour = CPixel(0xFFFF0000u);
    b.m_pxColour = CPixel(0xFF0000FFu);
    a.m_nHeight = b.m_nHeight = 700;
    a.m_nMetal = b.m_nMetal = 30;
    a.m_nShine = b.m_nShine = 0xC9;
    gCRect left(0, 0, 150, kHeight), right(150, 0, kWidth, kHeight);
    CPaintCellNav(map, &left).Fill(a);
    CPaintCellNav(map, &right).Fill(b);
    engine.m_nBlendType = CSmudgeNew::kBlendBlur;
    engine.SetToolSize(0.5f);
    engine.m_rSegBlurAmount = 1.0f;
    ASSERT_EQ(Segment(engine, gCRPoint(150, 100), gCRPoint(150, 100)), 2);
    const CPaintCell edge = CellAt(149, 100);
    EXPECT_GT(edge.m_pxColour.B(), 0u);
    EXPECT_LT(edge.m_pxColour.R(), 255u);
    EXPECT_EQ(edge.m_pxColour.A(), 255u);
    EXPECT_EQ(edge.m_nHeight, 700);
    EXPECT_EQ(edge.m_nMetal, 30);
    // The wet flag is the cell's own.
    EXPECT_EQ(edge.m_nShine, 0xC9);
    // Far from the edge the dab leaves one colour as it was.
    EXPECT_EQ(CellAt(100, 100).m_pxColour.Value(), 0xFFFF0000u);
}

TEST_F(SmudgeTest, PreserveTransparencyKeepsAlphaAndShowsThePaper)
{
    navs.m_pLayer->SetLayerPreserveTransparency(1);
    const CPixel paper = canvas.m_LayerManager.m_pxPaperColour;
    for (int32_t type : {2, 3})
    {
        map->Zero();
        CPaintCell red;
        red.m_pxColour = CPixel(0xFFC02020u);
        gCRect block(150, 0, kWidth, kHeight);
        CPaintCellNav(map, &block).Fill(red);
        const std::vector<uint64_t> before = Cells();
        CSmudgeNew t;
        Ready(t, type, 0.3f);
        t.m_rSegBlurAmount = 1.0f;
        // From the empty side into the red: what is carried or blurred in is
        // less paint, which the paper makes up.
        ASSERT_EQ(Stroke(t, Line(110, 100, 190, 100, 20)), 0) << type;
        const std::vector<uint64_t> after = Cells();
        long lighter = 0;
        for (size_t i = 0; i < after.size(); ++i)
        {
            EXPECT_EQ(after[i] >> 56, before[i] >> 56) << type << " at " << i;
            const CPixel c(uint32_t(after[i] >> 32));
            lighter += c.A() == 255 && c.G() > 0x20 && c.G() <= paper.G();
        }
        EXPECT_GT(lighter, 20) << type;
    }
}

// Unselected pixels never change; a partly selected pixel's tile is in the
// scratch map, as the layer held it, before the pixel changes.
TEST_F(SmudgeTest, SelectionLeavesUnselectedPixelsAndCopiesPartlySelectedTiles)
{
    CImage16 selection(kWidth, kHeight);
    CImNav16 mask(&selection);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            mask.Row(y)[x] = x < 130 ? 0xFF00 : x < 150 ? 0x8000 : 0x0000;
    CPaintCellMap scratch(kWidth, kHeight);
    CPaintCellNav scratchCells(&scratch, nullptr);
    navs.m_pScratchCells = &scratchCells;
    navs.m_pMask = &mask;
    for (int32_t type : {2, 3, 4})
    {
        scratch.Zero();
        const std::vector<uint64_t> before = Repaint();
        CSmudgeNew t;
        Ready(t, type, 0.4f);
        t.m_rSegBlurAmount = 1.0f;
        t.m_rSegParticleTravel = 1.0f;
        ASSERT_EQ(Stroke(t, Line(100, 100, 180, 110, 20)), 0) << type;
        const std::vector<uint64_t> after = Cells();
        long partly = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const size_t i = size_t(y) * kWidth + size_t(x);
                if (x < 130)
                    EXPECT_EQ(after[i], before[i]) << type << " at " << x << "," << y;
                else if (x < 150 && after[i] != before[i])
                {
                    ++partly;
                    // Column 130 .. 149 lies in the second tile of its row.
                    const long index = long(y >> 7) * map->TilesPerRow() + 1;
                    CPaintCellMap::CPaintCellTile* copy = scratch.GetTile(index, 1);
                    ASSERT_NE(copy, nullptr) << type;
                    CPaintCellMap::CPaintCellTileNav held(copy, nullptr);
                    const CPaintCell& kept = held.Row(y & 127)[x & 127];
                    EXPECT_EQ(uint64_t(kept.m_pxColour.Value()) << 32 | kept.SecondWord(), before[i]) << type;
                }
            }
        EXPECT_GT(partly, 0) << type;
    }
    navs.m_pScratchCells = nullptr;
    navs.m_pMask = nullptr;
}

// A dab of more than 12 rows on two processors is cut into 2·2 + 1 = 5
// chunk records of max(4, rows/4 + 1) rows, made while their start lies
// inside the dab.
TEST_F(SmudgeTest, TallDabsAreCutIntoRowChunks)
{
    CThreadPool pool(4);
    CThreadPool::SetApplicationPool(&pool);
    CThreadSettings settings(1, 2);
    Underpaint();
    for (int32_t type : {2, 3})
    {
        CSmudgeNew t;
        Ready(t, type, 0.2f);
        ASSERT_EQ(Segment(t, gCRPoint(120, 100), gCRPoint(121, 100)), 2) << type;
        const float d = t.ToolPixelSize(Point(121, 100));
        const long rows = type == 2 ? std::lround(100.0f + d / 2.0f) + 1 - (std::lround(100.0f - d / 2.0f) - 1)
                                    : std::lround(100.0f + d / 2.0f) - std::lround(100.0f - d / 2.0f);
        const long per = std::max(4L, rows / 4 + 1);
        auto check = [&](const auto& records)
        {
            ASSERT_EQ(records.GetSize(), 5) << type;
            long covered = 0;
            for (long k = 0; k * per < rows; ++k)
            {
                EXPECT_EQ(records[k].m_nFirstRow, k * per) << type;
                EXPECT_EQ(records[k].m_nEndRow, std::min(rows, (k + 1) * per)) << type;
                covered = records[k].m_nEndRow;
            }
            EXPECT_EQ(covered, rows) << type;
        };
        if (type == 2)
            check(t.m_aSoftBlendThreadData);
        else
            check(t.m_aBlurBlendThreadData);
    }
    CThreadPool::SetApplicationPool(nullptr);
}

// The chunks share the dab's size, computed once before they start: no
// worker computes it (and writes the size it notes) while the others read
// it.
TEST_F(SmudgeTest, WorkersNeverComputeTheDabSize)
{
    CThreadPool pool(8);
    CThreadPool::SetApplicationPool(&pool);
    CThreadSettings settings(1, 8);
    for (int32_t type : {2, 3, 4})
    {
        const std::vector<uint64_t> before = Repaint();
        CSizeWatchingSmudge t;
        Ready(t, type, 1.0f);
        t.m_rSegBlurAmount = 1.0f;
        t.m_rSegParticleTravel = 1.0f;
        ASSERT_EQ(Segment(t, gCRPoint(140, 100), gCRPoint(150, 100)), 2) << type;
        if (type == 4)
        {
            EXPECT_FALSE(t.m_aParticleTiles.empty());
        }
        EXPECT_GT(Changed(before, Cells()), 1000) << type;
        EXPECT_EQ(t.m_nOffThread.load(), 0) << type;
    }
    CThreadPool::SetApplicationPool(nullptr);
}

TEST_F(SmudgeTest, StrokeCompletionShrinksTheBuffers)
{
    Underpaint();
    struct SCase
    {
        int32_t copy, copies;
        bool sharedShrink;
    };
    for (const SCase c : {SCase{0, 1, true}, SCase{0, 2, true}, SCase{1, 2, false}})
    {
        CSmudgeNew t;
        t.InitializeTool();
        t.SetToolSize(0.4f);
        t.m_rSegParticleTravel = 1.0f;
        for (int32_t type : {2, 3, 4})
        {
            t.m_nBlendType = type;
            ASSERT_EQ(Segment(t, gCRPoint(100, 100), gCRPoint(110, 100)), 2);
        }
        EXPECT_GT(t.m_tileSmear.GetWidth(), 1);
        EXPECT_EQ(CSmudgeNew::m_imParticleMask.GetWidth(), 50);
        EXPECT_GT(CSmudgeNew::m_imBlurAR.GetWidth(), 1);
        t.m_nCopyIndex = c.copy;
        CToolBase::m_nMultiToolCount = c.copies;
        ASSERT_EQ(t.ToolUpStrokeCompleted(&canvas, &navs), 0);
        EXPECT_EQ(t.m_tileSmear.GetWidth(), 1);
        EXPECT_EQ(t.m_tileSmear.GetHeight(), 1);
        EXPECT_TRUE(t.m_aParticleTiles.empty());
        for (const CImageBase* image : std::initializer_list<const CImageBase*>{
                 &CSmudgeNew::m_imBlurAR, &CSmudgeNew::m_imBlurGB, &CSmudgeNew::m_imBlurBumpShine,
                 &CSmudgeNew::m_imBlurReflect, &CSmudgeNew::m_imParticleMask})
        {
            EXPECT_EQ(image->GetWidth() == 1 && image->GetHeight() == 1, c.sharedShrink) << c.copy << "/" << c.copies;
        }
        CToolBase::m_nMultiToolCount = 1;
    }
}

// Undo can only put back what the canvas was asked to protect: every cell a
// blend changes lies in a protected rectangle.
TEST_F(SmudgeTest, EveryChangedCellWasProtectedForUndo)
{
    for (int32_t type : {2, 3, 4})
    {
        undo.m_aProtected.clear();
        const std::vector<uint64_t> before = Repaint();
        CSmudgeNew t;
        Ready(t, type, 0.5f);
        t.m_rSegParticleTravel = 1.0f;
        t.m_rSegBlurAmount = 1.0f;
        ASSERT_EQ(Stroke(t, Line(30, 50, 270, 150, 30)), 0) << type;
        const SChangedCells cells = ChangedCells(
            before, Cells(), [&](int32_t x, int32_t y) { return ProtectedForUndo(x, y); });
        EXPECT_GT(cells.changed, 500) << type;
        EXPECT_EQ(cells.uncovered, 0) << type;
    }
}

// The screen is redrawn where paint moved: every changed cell lies in the
// dirty extent of its row at some render.
TEST_F(SmudgeTest, EveryChangedCellIsMarkedDirty)
{
    for (int32_t type : {2, 3, 4})
    {
        canvas.m_aDirty.clear();
        const std::vector<uint64_t> before = Repaint();
        CSmudgeNew t;
        Ready(t, type, 0.3f);
        t.m_rSegParticleTravel = 1.0f;
        ASSERT_EQ(Stroke(t, Line(30, 60, 270, 140, 25)), 0) << type;
        const std::vector<uint64_t> after = Cells();
        ASSERT_FALSE(canvas.m_aDirty.empty());
        auto dirty = [&](int32_t x, int32_t y)
        {
            return std::any_of(canvas.m_aDirty.begin(), canvas.m_aDirty.end(),
                               [&](const auto& d)
                               { return d[size_t(2 * y)] <= x && d[size_t(2 * y + 1)] >= x; });
        };
        const SChangedCells cells = ChangedCells(before, after, dirty);
        EXPECT_GT(cells.changed, 300) << type;
        EXPECT_EQ(cells.uncovered, 0) << type;
    }
}

// Every blend gives the same cells for every number of workers that takes
// its path; the mix-master's buffered path (large particles, more than two
// processors) is compared among the counts that take it. The soft blend runs
// a shallow stroke (each chunk picks up from its own rows) and a steep one
// (pick-ups cross the chunks).
TEST_F(SmudgeTest, StrokesMatchForEveryWorkerCountOfOnePath)
{
    CThreadPool pool(20);
    CThreadPool::SetApplicationPool(&pool);
    struct SCase
    {
        int32_t type;
        float size, particle;
        std::vector<long> processors;
        bool steep = false;
    };
    for (const SCase& c : {SCase{2, 0.5f, 0.5f, {1, 2, 4, 8}}, SCase{2, 0.5f, 0.5f, {1, 2, 4, 8}, true},
                           SCase{3, 0.8f, 0.5f, {1, 2, 4, 8}}, SCase{4, 0.6f, 0.05f, {1, 2, 4, 8}},
                           SCase{4, 0.9f, 0.5f, {1, 2}}, SCase{4, 0.9f, 0.5f, {4, 8}}})
    {
        std::vector<std::vector<uint64_t>> results;
        for (long processors : c.processors)
        {
            CThreadSettings settings(1, processors);
            map->Zero();
            Underpaint();
            CSmudgeNew t;
            Ready(t, c.type, c.size);
            t.m_rSegParticleSize = c.particle;
            t.m_rSegParticleTravel = 0.7f;
            t.m_rSegBlurAmount = 0.6f;
            ASSERT_EQ(Stroke(t, c.steep ? Line(120, 40, 170, 240, 12) : Line(60, 70, 240, 130, 12)), 0);
            results.push_back(Cells());
        }
        EXPECT_GT(Changed(results[0], Repaint()), 1000) << c.type;
        for (size_t k = 1; k < results.size(); ++k)
            EXPECT_TRUE(results[k] == results[0]) << c.type << " size " << c.size << ", " << c.processors[k]
                                                  << " processors";
    }
    CThreadPool::SetApplicationPool(nullptr);
}
} // namespace
