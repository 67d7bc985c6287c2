// Cutting a picture into a sticker sheet, which the painter waits for after
// pressing OK in the import or creator dialog: eight 4096 x 4096 maps (two
// colour maps and six 8-bit maps) into a 10 x 10 grid, the thumbnail
// included, within a budget of 1.5 s. The application's worker pool is up,
// as in the running program.
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "CImNavBase.h"
#include "CStickerMapSet.h"
#include "CStickerSheet.h"
#include "CThreadPool.h"

namespace
{
std::unique_ptr<CImageBase> StickerMapSetPicture(long map, int32_t side)
{
    std::unique_ptr<CImageBase> image = CStickerMapSet::MakeMapImage(map);
    (void)image->Create(side, side);
    CImNavBase nav(image.get(), nullptr);
    for (int32_t y = 0; y < side; ++y)
    {
        auto* row = static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
        for (int32_t x = 0; x < nav.m_nRowBytes; ++x)
            row[x] = (unsigned char)((x * 7 + y * 3 + map) | (CStickerMapSet::IsColourMap(map) && x % 4 == 3 ? 0x80 : 0));
    }
    return image;
}

void BM_ConvertToStickerSheet(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    CThreadPool pool(static_cast<unsigned long>(sysconf(_SC_NPROCESSORS_ONLN)));
    CThreadPool::SetApplicationPool(&pool);
    CStickerMapSet set;
    for (long map = 0; map < CStickerMapSet::kMapCount; ++map)
        set.SetMap(map, StickerMapSetPicture(map, side));
    set.SetGrid(10, 10);
    for (auto _ : state)
    {
        CStickerSheet sheet;
        if (set.ConvertToStickerSheet(sheet) != 0)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(sheet.m_pThumbnail.get());
    }
    state.counters["budget_ms"] = 1500;
    CThreadPool::SetApplicationPool(nullptr);
}
BENCHMARK(BM_ConvertToStickerSheet)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
