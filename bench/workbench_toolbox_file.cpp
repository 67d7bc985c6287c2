// The toolbox's block as a painting's save and open, or the toolbox file's
// Save and Load, write and read it: 200 objects (presets with a 48 × 48
// thumbnail encoded by a stand-in encoder, and pickers), half of them
// pinned. Budget: well under a frame (16 ms) for either, so that the block
// adds nothing a painter notices to a save or an open.
#include <cstdint>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImage.h"
#include "CImageEncoderFace.h"
#include "CQK4CreatePresetData.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxPicker.h"
#include "CQK4ToolboxPreset.h"
#include "gCMemFile.h"

namespace
{
// Stores the pixels as they are: the bench measures the block, not a codec.
class CPlainEncoder : public CImageEncoderFace
{
public:
    long WriteImage(gCStream& stream, CImageBase* image, const gCString&, const CParamsForWriteImage&) override
    {
        const int32_t size[2] = {image->GetWidth(), image->GetHeight()};
        return stream.WriteBlock(size, sizeof size);
    }
};

std::unique_ptr<CQK4Toolbox> Filled(CImage& icon)
{
    auto box = std::make_unique<CQK4Toolbox>();
    for (int k = 0; k < 200; ++k)
    {
        gCString name(u"Item ");
        name += long(k);
        CQK4ToolboxObject* object = nullptr;
        if (k % 2)
        {
            auto preset = std::make_unique<CQK4ToolboxPreset>();
            const CQK4CreatePresetData data(name, gCString(u"Oils"), &icon, 0, 0);
            (void)preset->SetCreationData(&data, 0xB2DFA06E);
            object = preset.release();
        }
        else
        {
            auto picker = std::make_unique<CQK4ToolboxPicker>();
            (void)picker->SetSourceData(gCString(u"Pickers"), name);
            object = picker.release();
        }
        (void)box->AddUserObject(object, 0, 1);
        if (k % 4 < 2)
            (void)box->PinToBoard(object, -1);
    }
    return box;
}

void BM_WriteToolboxBlock(benchmark::State& state)
{
    CPlainEncoder encoder;
    CImageEncoderFace::Install(&encoder);
    CImage icon(48, 48);
    auto box = Filled(icon);
    gCMemFile file;
    for (auto _ : state)
    {
        (void)file.SetLength(0);
        (void)file.Rewind();
        benchmark::DoNotOptimize(box->WritePersistencyData(&file, 0));
    }
    state.counters["bytes"] = double(file.Length());
    CImageEncoderFace::Install(nullptr);
}
BENCHMARK(BM_WriteToolboxBlock)->Unit(benchmark::kMicrosecond);

void BM_ReadToolboxBlock(benchmark::State& state)
{
    CPlainEncoder encoder;
    CImageEncoderFace::Install(&encoder);
    CImage icon(48, 48);
    auto box = Filled(icon);
    gCMemFile file;
    (void)box->WritePersistencyData(&file, 0);
    CImageEncoderFace::Install(nullptr);
    // The presets' thumbnails do not decode here (no codec), so the read
    // measured is that of the 100 pickers, the records and the pinboard,
    // with each preset's thumbnail record read and refused.
    gCMemFile payload;
    (void)payload.WriteStream(&file, 12, uint64_t(file.Length() - 12));
    for (auto _ : state)
        benchmark::DoNotOptimize(box->ParsePersistencyData(&payload));
    state.counters["objects"] = double(box->UserObjectCount());
}
BENCHMARK(BM_ReadToolboxBlock)->Unit(benchmark::kMicrosecond);
} // namespace
