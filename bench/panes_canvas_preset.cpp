// The canvas preset file a painter waits for when a preset is saved or
// applied: a paper with a 512 x 512 grain and a 256 x 256 coloured-paper
// pattern written into memory (both encoded as PNG) and read back (both
// decoded). The anchor is zlib deflating the same pixels at its default
// level, the bulk of what PNG encoding costs.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "BenchSupport.h"
#include "CAppBase.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3CanvasPreset.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "gCFTypeList.h"
#include "gCMemFile.h"
#include "gCStringTable.h"

namespace
{
// One scene, built on first use, serves the three benchmarks. Its constructor fills a preset with
// varied pixels and prepares a raw buffer of the same pixel volume. The write and read benchmarks
// pass the preset through a memory file, while the anchor deflates the raw buffer. This class
// supplies the application object, whose string table the scene owns.
class CBenchApp : public CAppBase
{
public:
    explicit CBenchApp(gCStringTable* table) { m_pStringTable = table; }
    // The table is only borrowed, so the pointer is cleared before the base destructor runs.
    ~CBenchApp() override { m_pStringTable = nullptr; }
    long IsSystemCursorVisible() const override { return 1; }
    void HideSystemCursor() override {}
    void ShowSystemCursor() override {}
    long IsFenwixCursorVisible() const override { return 0; }
    void HideFenwixCursor() override {}
    void ShowFenwixCursor() override {}
};

constexpr int32_t kGrainSide = 512;
constexpr int32_t kPatternSide = 256;

// The application, the codecs and a preset of varied pixels.
struct SScene
{
    // Members are constructed before this body runs, so the application and the codec service are
    // already in place.
    SScene()
    {
        (void)strings.AddEntry(CQK3CanvasPreset::kHeaderTextID, gCString(u"Pigmora Canvas Preset"), gCString());
        (void)gCFTypeList::InitOSImageTypeList();
        const std::vector<uint32_t> varied = BenchSupport::VariedPixels(7, size_t(kGrainSide) * kGrainSide);
        CImage8 grain(kGrainSide, kGrainSide);
        {
            CImNav8 nav(&grain);
            for (int32_t y = 0; y < kGrainSide; ++y)
                for (int32_t x = 0; x < kGrainSide; ++x)
                    nav.Row(y)[x] = uint8_t(varied[size_t(y) * kGrainSide + size_t(x)]);
        }
        CImage pattern(kPatternSide, kPatternSide);
        {
            CImNav nav(&pattern);
            // The scope ends the navigator before the image is handed to the preset. Alpha is
            // forced opaque: 0x12345678 becomes 0xFF345678.
            for (int32_t y = 0; y < kPatternSide; ++y)
                for (int32_t x = 0; x < kPatternSide; ++x)
                    nav.Row(y)[x] = CPixel(0xFF000000u | varied[size_t(y) * kPatternSide + size_t(x)]);
        }
        (void)preset.SetGrainImage(static_cast<const CImage8*>(&grain));
        (void)preset.SetPatternImage(static_cast<const CImage*>(&pattern));
        // 262,144 grain bytes plus 65,536 pattern pixels of 4 bytes make 524,288.
        raw.assign(size_t(kGrainSide) * kGrainSide + size_t(kPatternSide) * kPatternSide * 4, 0);
        // The buffer is twice as long as the pixel list. The second pass is no copy of the first:
        // byte 0 takes bits 0-7 of pixel 0, byte 262,144 takes its bits 8-15.
        for (size_t k = 0; k < raw.size(); ++k)
            raw[k] = uint8_t(varied[k % varied.size()] >> (8 * (k % 3)));
    }
    // Declaration order matters: the app keeps the address of the strings and the installer that
    // of the codecs, and destruction runs in reverse.
    gCStringTable strings;
    CBenchApp app{&strings};
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> install{&codecs};
    CQK3CanvasPreset preset;
    std::vector<uint8_t> raw;
};

SScene& Scene()
{
    static SScene scene;
    return scene;
}

void BM_WriteCanvasPreset(benchmark::State& state)
{
    SScene& scene = Scene();
    for (auto _ : state)
    {
        gCMemFile out;
        if (CQK3CanvasPreset::WritePersistencyData(&out, &scene.preset.CanvasInfo(), &scene.preset.ColouredPaperInfo()))
            state.SkipWithError("the preset was not written");
        benchmark::DoNotOptimize(out.Length());
    }
}
BENCHMARK(BM_WriteCanvasPreset)->Unit(benchmark::kMillisecond);

void BM_ReadCanvasPreset(benchmark::State& state)
{
    SScene& scene = Scene();
    gCMemFile written;
    // Written once before the loop, so encoding stays out of the reading time.
    if (CQK3CanvasPreset::WritePersistencyData(&written, &scene.preset.CanvasInfo(), &scene.preset.ColouredPaperInfo()))
        state.SkipWithError("the preset was not written");
    for (auto _ : state)
    {
        CQK3CanvasPreset read;
        // A zero return is not enough: both images must also be present.
        if (read.InitialiseFromPresetFile(&written, gCString()) || !read.GrainImage() || !read.PatternImage())
            state.SkipWithError("the preset was not read");
        benchmark::DoNotOptimize(read.GrainImage());
    }
}
BENCHMARK(BM_ReadCanvasPreset)->Unit(benchmark::kMillisecond);

void BM_ZlibAnchor(benchmark::State& state)
{
    SScene& scene = Scene();
    // compressBound gives the worst-case size, so the output cannot run out of room.
    std::vector<uint8_t> out(compressBound(uLong(scene.raw.size())));
    for (auto _ : state)
    {
        // compress2 takes the capacity in size and overwrites it with the compressed length, so it
        // must be set again on each pass.
        uLongf size = uLongf(out.size());
        if (compress2(out.data(), &size, scene.raw.data(), uLong(scene.raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_ZlibAnchor)->Unit(benchmark::kMillisecond);
} // namespace
