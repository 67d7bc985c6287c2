// Copying a painted 4096 x 4096 paint layer to the clipboard, flavour by
// flavour, with the platform's encoders (Qt, offscreen without a display):
// the PNG image as the copy encodes it, the PDF page (the colours weighted
// by alpha first, as the copy does), the layer's own blocks, and the whole
// copy with all three. The canvas's part (lighting the layer) is stood in
// for by handing over a prepared picture, so the whole copy costs the three
// flavours plus one picture copy. Reported in ms per copy.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CClipboardService.h"
#include "CFakeBackbone.h"
#include "CImage.h"
#include "CImageCodecService.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CPasteboard.h"
#include "CQtClipboardService.h"
#include "CQtStartup.h"
#include "CRecordingModule.h"
#include "DocumentBenchSupport.h"
#include "MessageIds.h"
#include "SLayerExport.h"
#include "gCMemFile.h"

namespace
{
constexpr int32_t kSide = 4096;

// The Qt clipboard's PDF writer, with what is put kept in memory: the bench
// measures the flavours, not the hand-over to the display server.
class CMemoryClipboard : public CQtClipboardService
{
public:
    long Put(const std::vector<SFlavour>& flavours) override
    {
        m_nBytes = 0;
        for (const SFlavour& f : flavours)
            m_nBytes += f.aBytes.size();
        m_nFlavours = flavours.size();
        return 0;
    }
    size_t m_nBytes = 0;
    size_t m_nFlavours = 0;
};

// A backbone that lights the layer as the canvas does: a new picture of the
// document's size handed over in the request.
class CLightingBackbone : public CFakeBackbone
{
public:
    explicit CLightingBackbone(const std::vector<uint32_t>& picture) : m_Picture(picture) {}
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgExportLayerImage)
            return CFakeBackbone::ProcessData(id, data, value, flag);
        auto* request = reinterpret_cast<SLayerExport*>(value);
        auto image = std::make_unique<CImage>();
        void* base = nullptr;
        if (!request || image->SetSize(kSide, kSide) || image->Lock(base) || !base)
            return 5;
        const int32_t rowBytes = image->GetLockedRowBytes();
        for (int32_t y = 0; y < kSide; ++y)
            std::memcpy(static_cast<uint8_t*>(base) + int64_t(rowBytes) * y, &m_Picture[size_t(y) * kSide],
                        size_t(kSide) * 4);
        (void)image->Unlock();
        request->m_pImage = image.release();
        return 0;
    }

private:
    const std::vector<uint32_t>& m_Picture;
};

class CByteCounter : public CImageCodecService::CByteSink
{
public:
    bool Put(const void*, uint64_t count) override
    {
        m_nBytes += count;
        return true;
    }
    uint64_t m_nBytes = 0;
};

// The Qt application with its services, a painted layer and its picture,
// made once and kept to the end.
class CClipboardBench
{
public:
    static CClipboardBench& Get()
    {
        static CClipboardBench bench;
        return bench;
    }

    CLayerManager m_Manager;
    std::vector<uint32_t> m_aPicture;
    CMemoryClipboard m_Clipboard;
    bool m_fReady = false;

    CImageCodecService::SPixels Pixels(std::vector<uint32_t>& pixels)
    {
        CImageCodecService::SPixels out;
        out.pPixels = pixels.data();
        out.nWidth = kSide;
        out.nHeight = kSide;
        out.nRowBytes = kSide * 4;
        out.nBitsPerPixel = 32;
        return out;
    }

private:
    CClipboardBench() : m_pStartup(new CQtStartup(m_nArgc, m_aArgv))
    {
        if (m_Manager.AddLayerNoUndo(0, CLayerBase::kLayerPaint) != 0)
            return;
        auto* layer = dynamic_cast<CLayer*>(m_Manager.Layer(0));
        if (!layer || layer->SetSize(kSide, kSide) != 0)
            return;
        DocumentBench::PaintAll(layer->PaintCellMap());
        m_aPicture.resize(size_t(kSide) * kSide);
        uint32_t seed = 99;
        for (uint32_t& px : m_aPicture)
            px = DocumentBench::Next(seed);
        m_fReady = true;
    }

    int m_nArgc = 1;
    char m_aName[6] = "bench";
    char* m_aArgv[2] = {m_aName, nullptr};
    CQtStartup* m_pStartup;
};

void BM_CopyFlavourPNG(benchmark::State& state)
{
    CClipboardBench& bench = CClipboardBench::Get();
    if (!bench.m_fReady)
        return state.SkipWithError("no layer");
    CImageCodecService::SResolution resolution;
    resolution.rHorizontal = 72;
    resolution.rVertical = 72;
    for (auto _ : state)
    {
        CByteCounter sink;
        if (CImageCodecService::Current()->Encode(bench.Pixels(bench.m_aPicture), CPasteboard::kPNGType,
                                                  CPasteboard::kPNGQuality, resolution, sink))
            return state.SkipWithError("no PNG encoder");
        benchmark::DoNotOptimize(sink.m_nBytes);
    }
}
BENCHMARK(BM_CopyFlavourPNG)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyFlavourPDF(benchmark::State& state)
{
    CClipboardBench& bench = CClipboardBench::Get();
    if (!bench.m_fReady)
        return state.SkipWithError("no layer");
    for (auto _ : state)
    {
        std::vector<uint32_t> pixels = bench.m_aPicture;
        for (uint32_t& px : pixels)
        {
            const uint32_t a = px >> 24;
            if (a == 0 || a == 255)
                continue;
            px = (a << 24) | ((((px >> 16) & 0xFF) * a / 255) << 16) | ((((px >> 8) & 0xFF) * a / 255) << 8) |
                 ((px & 0xFF) * a / 255);
        }
        std::vector<uint8_t> pdf;
        if (bench.m_Clipboard.WritePDFPage(bench.Pixels(pixels), pdf))
            return state.SkipWithError("no PDF writer");
        benchmark::DoNotOptimize(pdf.data());
    }
}
BENCHMARK(BM_CopyFlavourPDF)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyFlavourPrivate(benchmark::State& state)
{
    CClipboardBench& bench = CClipboardBench::Get();
    if (!bench.m_fReady)
        return state.SkipWithError("no layer");
    auto* layer = dynamic_cast<CLayer*>(bench.m_Manager.Layer(0));
    for (auto _ : state)
    {
        gCMemFile stream;
        if (layer->SaveLayerData(&stream, 1, 0, nullptr, nullptr))
            return state.SkipWithError("write failed");
        benchmark::DoNotOptimize(stream.GetSize());
    }
}
BENCHMARK(BM_CopyFlavourPrivate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyLayerAllFlavours(benchmark::State& state)
{
    CClipboardBench& bench = CClipboardBench::Get();
    if (!bench.m_fReady)
        return state.SkipWithError("no layer");
    CLightingBackbone backbone(bench.m_aPicture);
    CScopedBackboneModule scope(&backbone);
    CClipboardService* previous = CClipboardService::Install(&bench.m_Clipboard);
    for (auto _ : state)
    {
        if (bench.m_Manager.CopyLayerToClipboard(0) != 0)
            state.SkipWithError("copy failed");
        benchmark::DoNotOptimize(bench.m_Clipboard.m_nBytes);
    }
    state.counters["MB put"] = double(bench.m_Clipboard.m_nBytes) / 1e6;
    state.counters["flavours"] = double(bench.m_Clipboard.m_nFlavours);
    CClipboardService::Install(previous);
}
BENCHMARK(BM_CopyLayerAllFlavours)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
