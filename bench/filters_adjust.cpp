#include <cstdint>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CColourAdjust.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerNoise.h"
#include "CPaintCellNav.h"
#include "CThreadPool.h"

#include "BenchPool.h"

// The colour adjustment and the noise over a 4000 x 3000 painted layer: the
// colour loop on one thread (tables only, through hue and lightness, and
// colourising; from the cells and from the rendered layer), and Gaussian
// per-channel noise on 1 and 4 workers.
namespace
{
// Every cell painted with a varied opaque colour and a height.
struct CScene
{
    // `run`: how many cells along a row share a colour, as strokes of one
    // paint do.
    CScene(int32_t width, int32_t height, int32_t run = 1)
    {
        (void)source.SetSize(width, height);
        (void)into.SetSize(width, height);
        // The destination's tiles exist already, as a layer's own do.
        CPaintCellNav cells(&source.PaintCellMap(), nullptr);
        CPaintCellNav written(&into.PaintCellMap(), nullptr);
        (void)rendered.SetSize(width, height);
        CImNav pixels(&rendered);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < height; ++y)
        {
            cells.StartAt(0, y);
            written.StartAt(0, y);
            CPixel* row = pixels.Row(y);
            for (int32_t x = 0; x < width; ++x)
            {
                if (x % run == 0)
                    seed = seed * 1664525u + 1013904223u;
                CPaintCell cell;
                cell.m_pxColour = CPixel(seed | 0xFF000000u);
                cell.m_nHeight = uint16_t(seed >> 8);
                cells.SetNext(&cell);
                written.SetNext(&cell);
                row[x] = cell.m_pxColour;
            }
        }
    }
    CLayer source;
    CLayer into;
    // The same colours as the layer draws them, for Flatten.
    CImage rendered;
};

CScene& Scene()
{
    static CScene scene(4000, 3000);
    return scene;
}

CScene& RunsScene()
{
    static CScene scene(4000, 3000, 32);
    return scene;
}

// Arguments: 0 brightness and contrast (tables), 1 with hue and saturation,
// 2 colourising as well; 0 a new colour every cell, 1 runs of 32 cells of
// one colour; 0 from the cells, 1 from the rendered layer (Flatten).
void BM_ColourAdjust(benchmark::State& state)
{
    CScene& scene = state.range(1) ? RunsScene() : Scene();
    CColourAdjust::SSettings settings;
    settings.m_rBrightness = 0.25f;
    settings.m_rContrast = 0.3f;
    if (state.range(0))
    {
        settings.m_rHueShift = 0.1f;
        settings.m_rSaturation = 0.2f;
    }
    if (state.range(0) == 2)
    {
        settings.m_fColourize = 1;
        settings.m_rColourizeHue = 0.6f;
    }
    const CColourAdjust adjust(settings);
    const gCRect rect(0, 0, 4000, 3000);
    for (auto _ : state)
    {
        if (state.range(2))
            benchmark::DoNotOptimize(adjust.AdjustRendered(&scene.into, &scene.rendered, rect));
        else
            adjust.AdjustCells(&scene.into, &scene.source, rect);
    }
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_ColourAdjust)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({2, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({2, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Argument: workers.
void BM_GaussianNoise(benchmark::State& state)
{
    CScene& scene = Scene();
    CBenchPool pool(state.range(0));
    CLayerNoise::SSettings settings;
    settings.m_rAmount = 0.5f;
    settings.m_fGaussian = 1;
    settings.m_fMonochrome = 0;
    settings.m_nSeed = 4242;
    for (auto _ : state)
        CLayerNoise::Apply(settings, &scene.into, &scene.source, gCRect(0, 0, 4000, 3000), pool.Pool(),
                           int32_t(state.range(0)));
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_GaussianNoise)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
