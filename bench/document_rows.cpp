// Stored rows of a painted 4096² layer, all five channels (colour, height,
// wet flag, shine, metal) as a layer block holds them: writing run-length
// and raw rows, measuring the run-length size ahead of writing, and reading
// both back. Throughput counts the paint cells' 8 bytes each, so the figures
// of both encodings compare; `block_MB` is what the five blocks take.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "gCMemFile.h"

namespace
{
constexpr int32_t kSide = 4096;
constexpr int64_t kCells = int64_t(kSide) * kSide;

// A painted layer as strokes leave it: an unpainted border, and inside it
// bands of one colour a few dozen cells long with relief that rises
// smoothly along them, shine and metal per band, wet paint in the lower
// half.
std::unique_ptr<CPaintCellMap> PaintedLayer()
{
    auto map = std::make_unique<CPaintCellMap>(kSide, kSide);
    CPaintCellNav nav(map.get(), nullptr);
    const CPaintCell empty{};
    for (int32_t y = 0; y < kSide; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < kSide; ++x)
        {
            if (x < kSide / 8 || x >= kSide - kSide / 8 || y < kSide / 8 || y >= kSide - kSide / 8)
            {
                nav.SetNext(&empty);
                continue;
            }
            const uint32_t band = uint32_t(x / 40 + (y / 24) * 131);
            CPaintCell cell;
            cell.m_pxColour = CPixel(0xFF000000u | (band * 2654435761u >> 8));
            cell.m_nHeight = uint16_t(band % 5 == 0 ? 0 : (x % 40) * 300 + y % 24);
            cell.m_nShine = uint8_t(150 + (band % 4) * 26 + (y >= kSide / 2 ? 1 : 0));
            cell.m_nMetal = uint8_t(band % 3 == 0 ? 0 : 120);
            nav.SetNext(&cell);
        }
    }
    return map;
}

CPaintCellMap& Layer()
{
    static const std::unique_ptr<CPaintCellMap> layer = PaintedLayer();
    return *layer;
}

// The five blocks of the layer written into the stream from its start.
bool StoreAll(gCMemFile& stream, int32_t raw)
{
    if (stream.Rewind() != 0)
        return false;
    for (int32_t channel = 0; channel < 5; ++channel)
        if (Layer().RLECompress(stream, nullptr, channel, 1, raw) != 0)
            return false;
    return true;
}

// A stream with room for the raw blocks, so that writing measures the rows
// rather than the stream's growth.
std::unique_ptr<gCMemFile> RoomyStream()
{
    auto stream = std::make_unique<gCMemFile>();
    if (stream->SetLength(uint64_t(kCells) * 10 + 1024) != 0)
        return nullptr;
    return stream;
}

void Store(benchmark::State& state, int32_t raw)
{
    std::unique_ptr<gCMemFile> stream = RoomyStream();
    if (!stream)
        return state.SkipWithError("no memory for the stream");
    int64_t bytes = 0;
    for (auto _ : state)
    {
        if (!StoreAll(*stream, raw))
            return state.SkipWithError("writing failed");
        bytes = stream->GetFilePos();
    }
    state.SetBytesProcessed(state.iterations() * kCells * int64_t(sizeof(CPaintCell)));
    state.counters["block_MB"] = double(bytes) / 1e6;
}

void Load(benchmark::State& state, int32_t raw)
{
    std::unique_ptr<gCMemFile> stream = RoomyStream();
    if (!stream || !StoreAll(*stream, raw))
        return state.SkipWithError("writing failed");
    CPaintCellMap target;
    for (auto _ : state)
    {
        if (stream->Rewind() != 0)
            return state.SkipWithError("no stream");
        for (int32_t channel = 0; channel < 5; ++channel)
            if (target.RLEExpand(*stream, channel, 1) != 0)
                return state.SkipWithError("reading failed");
    }
    state.SetBytesProcessed(state.iterations() * kCells * int64_t(sizeof(CPaintCell)));
}

// RLECompress, run-length rows (StoreRow splitting each row into runs).
void StoreRuns(benchmark::State& state)
{
    Store(state, 0);
}
BENCHMARK(StoreRuns)->Unit(benchmark::kMillisecond);

void StoreRaw(benchmark::State& state)
{
    Store(state, 1);
}
BENCHMARK(StoreRaw)->Unit(benchmark::kMillisecond);

// CalcRLESize of every channel: the layer writer measures before it writes.
void MeasureRuns(benchmark::State& state)
{
    for (auto _ : state)
        for (int32_t channel = 0; channel < 5; ++channel)
        {
            int32_t useRle = 0;
            benchmark::DoNotOptimize(Layer().CalcRLESize(nullptr, channel, useRle));
        }
    state.SetBytesProcessed(state.iterations() * kCells * int64_t(sizeof(CPaintCell)));
}
BENCHMARK(MeasureRuns)->Unit(benchmark::kMillisecond);

// RLEExpand of run-length rows (LoadCompressedRow).
void LoadRuns(benchmark::State& state)
{
    Load(state, 0);
}
BENCHMARK(LoadRuns)->Unit(benchmark::kMillisecond);

// RLEExpand of raw rows (LoadUncompressedRow).
void LoadRaw(benchmark::State& state)
{
    Load(state, 1);
}
BENCHMARK(LoadRaw)->Unit(benchmark::kMillisecond);
} // namespace
