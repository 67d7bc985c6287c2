// The smudge engine's blends, one dab (one segment at the engine's own
// spacing) per iteration over varied wet paint on a 1200 × 800 document:
// first argument the blend (2 soft, 3 blur, 4 mix-master), second the dab's
// width in pixels (50 or 150), third the processor count the engine is
// told (1, or 8 for all workers). The mix-master takes its buffered path
// only at 150 pixels on more than two processors; at 50 pixels its
// particles stay small enough for the direct path on any count. Times are
// per dab, in milliseconds. No outside library anchors these figures.
#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CSmudgeNew.h"
#include "StrokeBenchScene.h"
#include "gCMaths.h"

namespace
{
constexpr int32_t kWidth = 1200;
constexpr int32_t kHeight = 800;

SStrokeScene& Scene()
{
    static SStrokeScene scene(kWidth, kHeight);
    return scene;
}

void Underpaint(SStrokeScene& scene)
{
    CPaintCellNav nav(scene.map, nullptr);
    const uint32_t colours[3] = {0xFFC03020u, 0xFF2050C0u, 0xC040A040u};
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            CPaintCell c;
            c.m_pxColour = CPixel(colours[(x / 9 + y / 13) % 3]);
            c.m_nHeight = uint16_t((x * 37 + y * 11) % 3000);
            c.m_nShine = uint8_t(201 + 2 * ((x + y) % 20));
            c.m_nMetal = uint8_t((x * 5) % 256);
            nav.SetRandomCell(x, y, &c);
        }
}

void BM_SmudgeDab(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    InitSinCosLut();
    const int32_t blend = int32_t(state.range(0));
    const float width = float(state.range(1));
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = long(state.range(2));
    scene.map->Zero();
    Underpaint(scene);
    CSmudgeNew engine;
    engine.InitializeTool();
    engine.m_pCanvas = &scene.canvas;
    engine.m_nBlendType = blend;
    engine.SetToolSize((width - 3.0f) / 147.0f);
    engine.m_rSegBlurAmount = 0.5f;
    engine.m_rSegParticleTravel = 0.7f;
    const float step = engine.ToolAdvance(width);
    float x = 150.0f, y = 200.0f;
    engine.m_nSegmentIndex = 1;
    engine.m_ptLastDrawn = gCRPoint(x, y);
    for (auto _ : state)
    {
        x += step;
        if (x > float(kWidth) - 150.0f)
        {
            x = 150.0f;
            y = y > 500.0f ? 200.0f : y + 150.0f;
            engine.m_ptLastDrawn = gCRPoint(x - step, y);
        }
        engine.m_segEnd.m_Point.m_rX = x;
        engine.m_segEnd.m_Point.m_rY = y;
        gCRect area;
        const long r = engine.StrokeMain(&scene.navs, area);
        if (r != 0 && r != 2)
        {
            state.SkipWithError("the dab failed");
            return;
        }
    }
    (void)engine.ToolUpStrokeCompleted(&scene.canvas, &scene.navs); // shrinks the buffers; no merge to fail
}
} // namespace

BENCHMARK(BM_SmudgeDab)
    ->ArgNames({"blend", "px", "cpus"})
    ->ArgsProduct({{2, 3, 4}, {50, 150}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
