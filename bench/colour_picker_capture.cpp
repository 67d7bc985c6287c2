// Making a custom colour picker from the window, from the moment the
// add-to-category dialog hands over the file: the frame hides, the window's
// picture inside it is composited, copied out and written as a PNG beside
// the target and put in its place. The painter waits for it between the
// dialog's OK and the new picker showing: the budget is 100 ms. The shipped
// frame is built from the resources beside the program in a 1000 × 700
// window over a picture of noise (which PNG compresses as badly as a
// painting's grain). The anchor encodes the same pixels with zlib alone.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#if PIGMORA_HAVE_ZLIB
#include <zlib.h>
#endif

#include "BuiltPaneScene.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2CustomColour.h"
#include "CQK4AddToCategoryDialog.h"
#include "CTempFolder.h"
#include "MessageIds.h"
#include "gCFRef.h"

namespace
{
// A picture of the window's size, every pixel from a seeded generator.
CImage* Noise(int32_t width, int32_t height)
{
    auto* picture = new CImage(width, height);
    CImNav nav(picture);
    uint32_t seed = 0x2545F491u;
    for (int32_t y = 0; y < height && nav.IsLocked(); ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            nav.Row(y)[x] = CPixel(0xFF, uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8));
        }
    return picture;
}

struct SCaptureScene
{
    SCaptureScene()
    {
        if (!scene.m_fReady)
            return;
        auto* below = new CImWidget;
        if (below->SetImage(Noise(1000, 700), 1, 0) || scene.parent->AddChild(below, 0))
            return;
        (void)below->SetVisibility(1, 0);
        scene.ui.SetPanelAnimation(0);
        pane = std::make_unique<CQK2CustomColour>();
        ok = pane->SetupRoot(&scene.ui, scene.parent, 0) == 0;
    }
    ~SCaptureScene() { pane.reset(); }

    // Shown, and answered with the file: 0 when the picture was written.
    bool SaveTo(const gCString& path)
    {
        if (pane->Show(0, 0, 0, nullptr))
            return false;
        CQK4AddToCategoryDialog dialog;
        dialog.m_Setup.m_nRequestID = CQK2CustomColour::kRequestID;
        gCFRef file(path);
        (void)pane->ProcessData(msgCategoryFileChosen, &dialog, int64_t(reinterpret_cast<intptr_t>(&file)), 1);
        return !pane->Visible();
    }

    benchpane::SBuiltPaneScene scene;
    std::unique_ptr<CQK2CustomColour> pane;
    CTempFolder folder;
    bool ok = false;
};

void BudgetShare(benchmark::State& state)
{
    // The share of the 100 ms a capture may take (1 is all of it).
    BenchSupport::ReportBudgetShare(state, 0.1);
}

void BM_CaptureToFile(benchmark::State& state)
{
    SCaptureScene capture;
    if (!capture.ok)
    {
        state.SkipWithError("the frame was not made");
        return;
    }
    const gCString path = capture.folder.Path("Capture.png");
    for (auto _ : state)
        if (!capture.SaveTo(path))
        {
            state.SkipWithError("the frame did not hide");
            return;
        }
    if (!std::filesystem::exists(capture.folder.Native("Capture.png")))
        state.SkipWithError("nothing was written");
    BudgetShare(state);
}
BENCHMARK(BM_CaptureToFile)->Unit(benchmark::kMillisecond);

#if PIGMORA_HAVE_ZLIB
// The anchor: the captured middle's 256 × 192 pixels, with a filter byte a
// row as PNG has, deflated at zlib's default level into memory.
void BM_ZlibAnchor(benchmark::State& state)
{
    std::unique_ptr<CImage> window(Noise(256, 192));
    std::vector<uint8_t> raw;
    {
        CImNav nav(window.get());
        for (int32_t y = 0; y < 192 && nav.IsLocked(); ++y)
        {
            raw.push_back(0);
            const auto* row = reinterpret_cast<const uint8_t*>(nav.Row(y));
            raw.insert(raw.end(), row, row + 256 * 4);
        }
    }
    std::vector<uint8_t> out(compressBound(uLong(raw.size())));
    for (auto _ : state)
    {
        uLongf size = uLongf(out.size());
        if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("zlib refused");
        benchmark::DoNotOptimize(size);
    }
    BudgetShare(state);
}
BENCHMARK(BM_ZlibAnchor)->Unit(benchmark::kMillisecond);
#endif
} // namespace
