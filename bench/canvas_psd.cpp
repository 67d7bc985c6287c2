// Layered PSD export and import of a 10-layer 2048 × 2048 painting, with the
// real renderer on all workers.
//
// Export: every layer lit alone into the composite and written as four
// packed channels, then the raw merged image, into memory; the argument is
// the processors the lighting may be split over (0 all of the machine's).
// Import: the exported document read back into a new painting of 10 layers.
// ImageMagickRead: ImageMagick reading the same document from a file into
// nothing (`convert file.psd null:`), the independent reader's time for the
// same bytes; skipped when ImageMagick is missing.
// "per_px" is the time per document pixel and layer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CFakeBackbone.h"
#include "CHeadlessImageCodecService.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK2PSDIO.h"
#include "CQK3Renderer.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CThreadPool.h"
#include "DocumentBenchSupport.h"
#include "MessageIds.h"
#include "gCFTypeList.h"
#include "gCMemFile.h"

namespace
{
constexpr int32_t kSide = 2048;
constexpr long kLayers = 10;

struct SPainting
{
    SPainting()
    {
        CThreadPool::SetApplicationPool(&pool);
        CAppBase::m_nProcessorCount = CThreadPool::CalculateProcessorCount();
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pForward = &canvas;
        // The painting is made here; the import's request for it is answered.
        backbone.m_aAnswers[msgCreateProject] = 0;
        backbone.m_aAnswers[msgResolution] = 0;
        const std::vector<CImageCodecService::SImageType> types = {
            {gCString(u"JPEG image"), gCString(u"image/jpeg"), gCString(u"jpg"), {gCString(u"jpeg")}, 0},
        };
        codecs.SetImageTypes(types, types);
        codecs.SetEncodedBytes({0xFF, 0xD8, 0xFF, 0xD9});
        (void)gCFTypeList::InitOSImageTypeList();
        (void)canvas.Initialise();
        (void)renderer.SetupRenderer();
        NewPainting();
        CLayerManager& layers = canvas.m_LayerManager;
        for (long k = 1; k < kLayers; ++k)
            (void)layers.AddLayerNoUndo(k, CLayerBase::kLayerPaint);
        layers.RebuildLayerGroupInfo();
        for (long k = 0; k < kLayers; ++k)
            DocumentBench::PaintAll(dynamic_cast<CLayer*>(layers.m_aLayers[k])->PaintCellMap(), uint32_t(1000 + k));
    }
    ~SPainting()
    {
        gCFTypeList::ClearOSImageTypeList();
        CThreadPool::SetApplicationPool(nullptr);
        CAppBase::m_nProcessorCount = 1;
    }

    void NewPainting()
    {
        CProjectInfo project(kSide, kSide, nullptr);
        (void)canvas.CreateProject(&project);
        canvas.m_LayerManager.m_imPaperTexture.reset();
        canvas.m_LayerManager.m_rPaperOpacity = 0.0f;
    }

    std::vector<uint8_t> Export()
    {
        gCMemFile file;
        CProjectInfo project(0, 0, nullptr);
        if (CQK2PSDIO::WriteImage(file, canvas, project) != 0)
            return {};
        const uint8_t* p = file.GetBlock()->m_pData;
        return std::vector<uint8_t>(p, p + file.GetSize());
    }

    CThreadPool pool{20};
    CFakeBackbone backbone;
    CScopedBackboneModule scoped{&backbone};
    CHeadlessImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs{&codecs};
    CQK3Renderer renderer;
    CCanvas canvas;
};

SPainting& Painting()
{
    static SPainting painting;
    return painting;
}

void PerPixel(benchmark::State& state)
{
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * kSide * kSide * kLayers,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Export(benchmark::State& state)
{
    SPainting& p = Painting();
    const long all = CThreadPool::CalculateProcessorCount();
    CAppBase::m_nProcessorCount = state.range(0) > 0 ? long(state.range(0)) : all;
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes = p.Export();
        if (bytes.empty())
            state.SkipWithError("the export failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    CAppBase::m_nProcessorCount = all;
    PerPixel(state);
}
BENCHMARK(BM_Export)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import(benchmark::State& state)
{
    SPainting& p = Painting();
    const std::vector<uint8_t> bytes = p.Export();
    for (auto _ : state)
    {
        state.PauseTiming();
        p.NewPainting();
        gCMemFile file;
        (void)file.WriteBlock(bytes.data(), int64_t(bytes.size()));
        (void)file.SetFilePos(0);
        state.ResumeTiming();
        CProjectInfo project(0, 0, nullptr);
        if (CQK2PSDIO::ReadImage(file, p.canvas, project) != 0 || p.canvas.LayerCount() != kLayers)
            state.SkipWithError("the import failed");
    }
    PerPixel(state);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickRead(benchmark::State& state)
{
    if (std::system("identify -version 2>/dev/null | grep -q ImageMagick") != 0)
    {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    const std::vector<uint8_t> bytes = Painting().Export();
    char path[] = "/tmp/pigmora-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
    {
        state.SkipWithError("no scratch file");
        return;
    }
    close(fd);
    const std::string command = std::string("convert ") + path + " null: 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ImageMagick failed");
    unlink(path);
    PerPixel(state);
}
BENCHMARK(BM_ImageMagickRead)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
