// Saving and opening a large painting: 4096 × 4096 cells, ten paint layers,
// each painted with noise over about half its area, saved as a painting file
// (spilled layers, the temporary file beside the target, the rename) and
// opened again. Beside it the floor a full save cannot beat: the composite
// alone encoded as PNG with zlib, when zlib is found (filter 0, level 6).
// Figures in seconds, with the file's bytes as a counter.
//
// The anchor for the painting file (PngLayers, when libpng is found): every
// one of the ten layers' cell colours as an 8-bit RGBA PNG of the painting's
// size, written by libpng at zlib level 1 with no row filter (the quickest
// PNG a writer makes), into memory, and read back row by row. save_s and
// open_s are the seconds of all ten; taking the colours out of the cells is
// not counted. A PNG carries the colour alone, half the bytes of a cell,
// whose relief height, shine and metal the painting file keeps as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPaintingWorld.h"
#include "CQK3ProjectIO.h"
#include "gCFRef.h"

#ifdef PIGMORA_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef PIGMORA_HAVE_LIBPNG
#include <chrono>
#include <cstring>

#include <png.h>
#endif

namespace
{
constexpr int32_t kSide = 4096;
constexpr int kLayers = 10;

// Noise over the left half of even layers and the top half of odd ones.
void PaintNoise(CLayer& layer, int index)
{
    CPaintCellMap& map = layer.PaintCellMap();
    const gCRect half = index % 2 ? gCRect(0, 0, kSide, kSide / 2) : gCRect(0, 0, kSide / 2, kSide);
    CPaintCellNav nav(&map, &half);
    uint32_t state = 2654435761u * uint32_t(index + 1);
    for (int32_t y = half.top; y < half.bottom; ++y)
    {
        nav.StartAt(half.left, y);
        for (int32_t x = half.left; x < half.right; ++x)
        {
            state = state * 1664525u + 1013904223u;
            CPaintCell* cell = nav.GetNext(0);
            cell->m_pxColour = CPixel(state | 0xFF000000u);
            cell->m_nHeight = uint16_t(state >> 9);
            cell->m_nShine = uint8_t(state >> 5) & 0xFE;
            cell->m_nMetal = uint8_t(state >> 13);
        }
    }
}

std::string TempPath(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + std::to_string(getpid()) + ".ptg";
}

struct SPainting
{
    SPainting()
    {
        if (m_World.MakeDocument(kSide, kSide) != 0)
            return;
        for (int k = 0; k < kLayers; ++k)
        {
            auto* layer = dynamic_cast<CLayer*>(k ? m_World.AddLayer(CLayerBase::kLayerPaint) : m_World.m_Layers.Layer(0));
            if (!layer)
                return;
            PaintNoise(*layer, k);
        }
        m_fMade = true;
    }
    CPaintingDoubles m_World;
    bool m_fMade = false;
};

SPainting& Painting()
{
    static SPainting painting;
    return painting;
}

long FileBytes(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

void SavePainting(benchmark::State& state)
{
    SPainting& painting = Painting();
    if (!painting.m_fMade)
    {
        state.SkipWithError("the painting could not be made");
        return;
    }
    const std::string path = TempPath("bench-painting-");
    CProjectInfo request;
    request.m_csName = gCString(u"Bench");
    request.m_refFile = gCFRef(gCString(path.c_str()));
    for (auto _ : state)
        if (CQK3ProjectIO::SaveProject(&request) != 0)
            state.SkipWithError("the save failed");
    state.counters["file_bytes"] = double(FileBytes(path));
}

void OpenPainting(benchmark::State& state)
{
    SPainting& painting = Painting();
    const std::string path = TempPath("bench-painting-");
    CProjectInfo request;
    request.m_csName = gCString(u"Bench");
    request.m_refFile = gCFRef(gCString(path.c_str()));
    if (!painting.m_fMade || (FileBytes(path) == 0 && CQK3ProjectIO::SaveProject(&request) != 0))
    {
        state.SkipWithError("no painting to open");
        return;
    }
    for (auto _ : state)
        if (CQK3ProjectIO::ImportV1Project(&request) != 0)
            state.SkipWithError("the open failed");
    state.counters["layers"] = double(painting.m_World.m_Layers.m_aLayers.GetSize());
    std::remove(path.c_str());
}

#ifdef PIGMORA_HAVE_ZLIB
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    const uint32_t n = uint32_t(data.size());
    for (int s = 24; s >= 0; s -= 8)
        png.push_back(uint8_t(n >> s));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, png.data() + start, uInt(png.size() - start)));
    for (int s = 24; s >= 0; s -= 8)
        png.push_back(uint8_t(crc >> s));
}

// A composite of the painting's size as PNG: noise like the layers' over the
// whole picture, as the layers composite, in 8-bit RGBA rows with filter 0.
void EncodeCompositePng(benchmark::State& state)
{
    std::vector<uint8_t> rows(size_t(kSide) * (size_t(kSide) * 4 + 1));
    uint32_t seed = 1;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        rows[i] = i % (size_t(kSide) * 4 + 1) == 0 ? 0 : uint8_t(seed >> 24);
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<uint8_t> header = {0, 0, 0x10, 0, 0, 0, 0x10, 0, 8, 6, 0, 0, 0};
        Chunk(png, "IHDR", header);
        uLongf packed = compressBound(uLong(rows.size()));
        std::vector<uint8_t> idat(packed);
        if (compress2(idat.data(), &packed, rows.data(), uLong(rows.size()), 6) != Z_OK)
            state.SkipWithError("zlib failed");
        idat.resize(packed);
        Chunk(png, "IDAT", idat);
        Chunk(png, "IEND", {});
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(EncodeCompositePng)->Unit(benchmark::kSecond)->Iterations(2);
#endif

#ifdef PIGMORA_HAVE_LIBPNG
void PngWriteBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

struct SPngSource
{
    const std::vector<uint8_t>* pBytes;
    size_t nAt;
};

void PngReadBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* in = static_cast<SPngSource*>(png_get_io_ptr(png));
    if (in->nAt + size > in->pBytes->size())
        png_error(png, "short");
    std::memcpy(data, in->pBytes->data() + in->nAt, size);
    in->nAt += size;
}

bool EncodePng(const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngWriteBytes, nullptr);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < kSide; ++y)
        png_write_row(png, rgba.data() + size_t(y) * kSide * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool DecodePng(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgba)
{
    SPngSource source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngReadBytes);
    png_read_info(png, info);
    const bool whole = png_get_image_width(png, info) == uint32_t(kSide) &&
                       png_get_image_height(png, info) == uint32_t(kSide);
    for (int32_t y = 0; whole && y < kSide; ++y)
        png_read_row(png, rgba.data() + size_t(y) * kSide * 4, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return whole;
}

// The layer's cell colours as RGBA rows.
void LayerColours(CLayer& layer, std::vector<uint8_t>& rgba)
{
    CPaintCellMap& map = layer.PaintCellMap();
    const gCRect all(0, 0, kSide, kSide);
    CPaintCellNav nav(&map, &all);
    for (int32_t y = 0; y < kSide; ++y)
    {
        nav.StartAt(0, y);
        uint8_t* out = rgba.data() + size_t(y) * kSide * 4;
        for (int32_t x = 0; x < kSide; ++x, out += 4)
        {
            const CPaintCell* cell = nav.GetNext(1);
            const uint32_t p = cell ? cell->m_pxColour.Value() : 0;
            out[0] = uint8_t(p >> 16);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p);
            out[3] = uint8_t(p >> 24);
        }
    }
}

void PngLayers(benchmark::State& state)
{
    SPainting& painting = Painting();
    if (!painting.m_fMade)
    {
        state.SkipWithError("the painting could not be made");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4), back(rgba.size());
    std::vector<std::vector<uint8_t>> pngs(kLayers);
    double save = 0, open = 0;
    size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = 0;
        for (int k = 0; k < kLayers; ++k)
        {
            state.PauseTiming();
            auto* layer = dynamic_cast<CLayer*>(painting.m_World.m_Layers.Layer(k));
            if (layer)
                LayerColours(*layer, rgba);
            state.ResumeTiming();
            const Clock::time_point start = Clock::now();
            if (!layer || !EncodePng(rgba, pngs[size_t(k)]))
                state.SkipWithError("libpng failed");
            save += std::chrono::duration<double>(Clock::now() - start).count();
            bytes += pngs[size_t(k)].size();
        }
        const Clock::time_point start = Clock::now();
        for (int k = 0; k < kLayers; ++k)
            if (!DecodePng(pngs[size_t(k)], back))
                state.SkipWithError("libpng failed");
        open += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["save_s"] = benchmark::Counter(save, benchmark::Counter::kAvgIterations);
    state.counters["open_s"] = benchmark::Counter(open, benchmark::Counter::kAvgIterations);
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(PngLayers)->Unit(benchmark::kSecond)->Iterations(2);
#endif
} // namespace

BENCHMARK(SavePainting)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(OpenPainting)->Unit(benchmark::kSecond)->Iterations(2);
