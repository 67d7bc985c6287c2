// The fill tool's flood fill, which the painter waits on after a click
// (budget 400 ms each, single thread), in ns per cell of the layer:
// - BM_FloodFillFlat: a 4096 × 4096 layer of one colour, filled whole;
// - BM_FloodFillMaze: a 4096 × 4096 maze of one-cell walls and three-cell
//   corridors, every corridor reached by one winding fill, so that the walk
//   turns at every few cells and pushes a seed at every junction.
// Each iteration fills the transit afresh; emptying it is not timed.
//
// The gradient and texture fills over a whole 4096 × 4096 layer, on 1 and 8
// workers (budget with 8: 150 ms for a gradient, 200 ms for a texture):
// - BM_GradientFillLinear, BM_GradientFillRadial: a three-colour gradient
//   with a soft alpha step, dragged down the layer and from its centre;
// - BM_TextureFill: a 256 × 256 texture at its own size.
// Each reports whether its cells match the single worker's ("identical").
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CFillTool.h"
#include "CGradientManager.h"
#include "CImNav.h"
#include "CImage.h"
#include "CTextureFillManager.h"
#include "CThreadPool.h"
#include "MessageIds.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "gCCmdTarget.h"

namespace
{
constexpr int32_t kSide = 4096;
constexpr uint32_t kPaper = 0xFFF0E8D8u;
constexpr uint32_t kWall = 0xFF202020u;

// A perfect maze over 1024 × 1024 rooms of 4 × 4 cells: a room's top row and
// left column are wall unless a passage opens them, so walls are one cell
// thick and corridors three.
void PaintMaze(CPaintCellMap& map)
{
    constexpr int32_t kRooms = kSide / 4;
    std::vector<uint8_t> open(size_t(kRooms) * kRooms, 0); // bit 1 north open, bit 2 west open
    std::vector<uint8_t> seen(size_t(kRooms) * kRooms, 0);
    std::vector<int32_t> stack{0};
    seen[0] = 1;
    uint32_t seed = 41;
    while (!stack.empty())
    {
        const int32_t room = stack.back();
        const int32_t rx = room % kRooms, ry = room / kRooms;
        int32_t choices[4], n = 0;
        if (ry > 0 && !seen[size_t(room - kRooms)])
            choices[n++] = room - kRooms;
        if (ry + 1 < kRooms && !seen[size_t(room + kRooms)])
            choices[n++] = room + kRooms;
        if (rx > 0 && !seen[size_t(room - 1)])
            choices[n++] = room - 1;
        if (rx + 1 < kRooms && !seen[size_t(room + 1)])
            choices[n++] = room + 1;
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        seed = seed * 1664525u + 1013904223u;
        const int32_t next = choices[(seed >> 16) % uint32_t(n)];
        if (next == room - kRooms)
            open[size_t(room)] |= 1;
        else if (next == room + kRooms)
            open[size_t(next)] |= 1;
        else if (next == room - 1)
            open[size_t(room)] |= 2;
        else
            open[size_t(next)] |= 2;
        seen[size_t(next)] = 1;
        stack.push_back(next);
    }
    CPaintCellNav nav(&map, nullptr);
    CPaintCell paper, wall;
    paper.m_pxColour = CPixel(kPaper);
    wall.m_pxColour = CPixel(kWall);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            const uint8_t o = open[size_t(y / 4) * kRooms + size_t(x / 4)];
            const bool isWall = (x % 4 == 0 && y % 4 == 0) || (y % 4 == 0 && !(o & 1)) || (x % 4 == 0 && !(o & 2));
            nav.SetRandomCell(x, y, isWall ? &wall : &paper);
        }
}

void FloodFill(benchmark::State& state, bool maze)
{
    CPaintCellMap map(kSide, kSide);
    if (maze)
        PaintMaze(map);
    else
    {
        CPaintCellNav nav(&map, nullptr);
        CPaintCell paper;
        paper.m_pxColour = CPixel(kPaper);
        nav.Fill(paper);
    }
    CPaintCellNav cells(&map, nullptr);
    CLayerNavs navs;
    navs.m_pLayerCells = &cells;
    CFillTool tool;
    tool.m_pxSeed = CPixel(kPaper);
    const gCPoint start(kSide / 2 + 1, kSide / 2 + 1);
    for (auto _ : state)
    {
        state.PauseTiming();
        map.ZeroTransit();
        state.ResumeTiming();
        if (tool.FillSpans(start, &navs, map) != 0)
            state.SkipWithError("the fill failed");
    }
    // Seconds per cell, which the report shows in nanoseconds.
    state.counters["per_cell"] = benchmark::Counter(double(kSide) * double(kSide),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_FloodFillFlat(benchmark::State& state)
{
    FloodFill(state, false);
}
void BM_FloodFillMaze(benchmark::State& state)
{
    FloodFill(state, true);
}
BENCHMARK(BM_FloodFillFlat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloodFillMaze)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Gradient and texture fills ---

using CQKGradient = CGradientManager::CQKGradient;

// The backbone as far as the fill asks it: the current gradient.
class CGradientBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        if (id == msgCurrentGradient && flag == 0 && value)
            *reinterpret_cast<CQKGradient**>(static_cast<intptr_t>(value)) = &m_Gradient;
        return 0;
    }
    CQKGradient m_Gradient;
};

struct SFillScene
{
    SFillScene()
    {
        CThreadPool::SetApplicationPool(&pool);
        gCCmdTarget::SetBackboneModule(&backbone);
        const float colours[3][4] = {{0.0f, 0.9f, 0.2f, 0.1f}, {0.4f, 0.2f, 0.7f, 0.3f}, {1.0f, 0.1f, 0.3f, 0.9f}};
        for (const auto& c : colours)
        {
            CGradientManager::CQKGradientPoint p;
            p.m_rPosition = c[0];
            p.m_nColourSource = CGradientManager::CQKGradientPoint::kOwnColour;
            p.m_Colour = C3RPoint(c[1], c[2], c[3]);
            (void)backbone.m_Gradient.AddColourPoint(p);
        }
        for (const float at : {0.0f, 1.0f})
        {
            CGradientManager::CQKAlphaPoint a;
            a.m_rPosition = at;
            a.m_rOpacity = at == 0.0f ? 1.0f : 0.4f;
            (void)backbone.m_Gradient.AddAlphaPoint(a);
        }
        CTextureFillManager::CTexture texture;
        texture.m_pImage = new CImage(256, 256);
        {
            CImNav nav(texture.m_pImage);
            for (int32_t y = 0; y < 256; ++y)
                for (int32_t x = 0; x < 256; ++x)
                    nav.Row(y)[x] = CPixel(255, uint32_t(x), uint32_t(y), uint32_t((x * y) & 255));
        }
        CTextureFillManager::CTexture* pointer = &texture;
        (void)textures.ProcessData(msgFillTexture, nullptr, reinterpret_cast<int64_t>(&pointer), 1);
        tool.m_pTextureFill = &textures;
        navs.m_pLayerCells = &cells;
    }
    ~SFillScene()
    {
        gCCmdTarget::SetBackboneModule(nullptr);
        CThreadPool::SetApplicationPool(nullptr);
    }

    // One fill of the whole layer; false when it failed.
    bool Run(long type, long shape, const CTabletPoint& from, const CTabletPoint& to)
    {
        tool.m_nFillType = int32_t(type);
        tool.m_nGradientShape = int32_t(shape);
        gCRect area;
        return tool.GradientTextureFillCanvas(&navs, from, to, area) == 2;
    }

    std::vector<uint64_t> Snapshot()
    {
        std::vector<uint64_t> out;
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 0; y < kSide; y += 7)
            for (int32_t x = 0; x < kSide; x += 5)
            {
                const CPaintCell* c = nav.GetRandomCell(x, y);
                out.push_back(c ? uint64_t(c->m_pxColour.Value()) << 32 | c->SecondWord() : 0);
            }
        return out;
    }

    CThreadPool pool{20};
    CGradientBackbone backbone;
    CTextureFillManager textures;
    CPaintCellMap map{kSide, kSide};
    CPaintCellNav cells{&map, nullptr};
    CLayerNavs navs;
    CFillTool tool;
};

CTabletPoint At(float x, float y)
{
    CTabletPoint p;
    p.m_rX = x;
    p.m_rY = y;
    p.m_rPressure = 1.0f;
    return p;
}

void GradientTextureFill(benchmark::State& state, long type, long shape, const CTabletPoint& from,
                         const CTabletPoint& to)
{
    static SFillScene scene;
    CAppBase::m_fMultiThreadEnabled = 1;
    // The single worker's cells, to hold the others to.
    CAppBase::m_nProcessorCount = 1;
    scene.map.Zero();
    if (!scene.Run(type, shape, from, to))
    {
        state.SkipWithError("the fill failed");
        return;
    }
    const std::vector<uint64_t> single = scene.Snapshot();
    CAppBase::m_nProcessorCount = long(state.range(0));
    bool identical = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.map.Zero();
        state.ResumeTiming();
        if (!scene.Run(type, shape, from, to))
            state.SkipWithError("the fill failed");
        state.PauseTiming();
        identical = identical && scene.Snapshot() == single;
        state.ResumeTiming();
    }
    state.counters["identical"] = identical ? 1.0 : 0.0;
}

void BM_GradientFillLinear(benchmark::State& state)
{
    GradientTextureFill(state, CFillTool::kFillGradient, 0, At(100, 50), At(3900, 4000));
}
void BM_GradientFillRadial(benchmark::State& state)
{
    GradientTextureFill(state, CFillTool::kFillGradient, 1, At(2048, 2048), At(2048, 3500));
}
void BM_TextureFill(benchmark::State& state)
{
    GradientTextureFill(state, CFillTool::kFillTexture, 0, At(30, 40), At(300, 300));
}
BENCHMARK(BM_GradientFillLinear)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GradientFillRadial)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextureFill)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
