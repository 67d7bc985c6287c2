// Writing and reading a 4096² RGBA image as a PSD document, as a large
// painting is exported and opened again. The picture has smooth gradients
// (rows that pack), a band of noise (rows that do not) and soft
// transparency, so the document carries its transparent layer and four
// packed or raw planes. The JPEG thumbnail's encoding is scripted (the
// headless codec) so that only the document's own work is measured; its
// stretch from 4096² to 112² is included.
//
// Beside it, where ImageMagick's convert is on the path: the same image
// converted from raw RGBA bytes to PSD and from PSD back to raw bytes, each
// a whole process reading and writing files in the temporary folder. Figures
// in ms per document.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CScopedService.h"
#include "gCFTypeList.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"

namespace
{
constexpr int32_t kSide = 4096;

void PaintPicture(CImage& image)
{
    CImNav nav(&image);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            uint32_t r = uint32_t(x >> 4) & 0xFF, g = uint32_t(y >> 4) & 0xFF, b = 128;
            if (y >= 1024 && y < 1536)
            {
                seed = seed * 1664525u + 1013904223u;
                r = seed >> 24;
                g = (seed >> 16) & 0xFF;
                b = (seed >> 8) & 0xFF;
            }
            const uint32_t a = x < 3072 ? 255 : uint32_t(4095 - x) >> 2;
            nav.Row(y)[x] = CPixel(a << 24 | r << 16 | g << 8 | b);
        }
}

// The codec service and type lists the thumbnail is written through.
struct SCodecs
{
    SCodecs()
    {
        const std::vector<CImageCodecService::SImageType> types = {
            {gCString(u"JPEG image"), gCString(u"image/jpeg"), gCString(u"jpg"), {}, 0}};
        codecs.SetImageTypes(types, types);
        codecs.SetEncodedBytes(std::vector<uint8_t>(4000, 0x55));
        (void)gCFTypeList::InitOSImageTypeList();
    }
    ~SCodecs() { gCFTypeList::ClearOSImageTypeList(); }
    CHeadlessImageCodecService codecs;
    CScopedService<CImageCodecService> install{&codecs};
};

CImage& Picture()
{
    static CImage image(kSide, kSide);
    static bool painted = (PaintPicture(image), true);
    (void)painted;
    return image;
}

gCMemFile& Document()
{
    static gCMemFile file;
    if (file.GetSize() == 0)
    {
        SCodecs codecs;
        gCPsdIO psd;
        (void)psd.WriteImage(file, &Picture(), gCPsdIO::m_ResInfo);
    }
    return file;
}

std::string Temp(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

bool HaveConvert()
{
    return std::system("convert -version >/dev/null 2>&1") == 0 &&
           std::system("identify -version 2>/dev/null | grep -q ImageMagick") == 0;
}

void BM_PsdWrite(benchmark::State& state)
{
    SCodecs codecs;
    CImage& image = Picture();
    // Room for the whole document first: the memory file grows 2048 bytes
    // at a time, which would be measured instead of the writer.
    gCMemFile file;
    (void)file.SetLength(uint64_t(kSide) * kSide * 9 / 2);
    for (auto _ : state)
    {
        (void)file.SetFilePos(0);
        gCPsdIO psd;
        benchmark::DoNotOptimize(psd.WriteImage(file, &image, gCPsdIO::m_ResInfo));
        state.counters["MB"] = double(file.GetFilePos()) / 1048576.0;
    }
}
BENCHMARK(BM_PsdWrite)->Unit(benchmark::kMillisecond);

void BM_PsdRead(benchmark::State& state)
{
    gCMemFile& file = Document();
    CImage image;
    for (auto _ : state)
    {
        (void)file.Rewind();
        gCPsdIO psd;
        benchmark::DoNotOptimize(psd.ReadImage(file, &image));
    }
}
BENCHMARK(BM_PsdRead)->Unit(benchmark::kMillisecond);

// The same document as another program would have written it (its layer
// named otherwise): the merged image is divided back from white as well.
void BM_PsdReadOtherProgram(benchmark::State& state)
{
    gCMemFile& ours = Document();
    const unsigned char* bytes = ours.GetBlock()->m_pData;
    std::string copy(reinterpret_cast<const char*>(bytes), size_t(ours.GetSize()));
    const size_t name = copy.find(gCPsdIO::kOwnLayerName);
    if (name == std::string::npos)
    {
        state.SkipWithError("the document holds no layer of ours");
        return;
    }
    copy.replace(name, sizeof gCPsdIO::kOwnLayerName - 1, "Foreground ");
    gCMemFile file;
    (void)file.WriteBlock(copy.data(), int64_t(copy.size()));
    CImage image;
    for (auto _ : state)
    {
        (void)file.Rewind();
        gCPsdIO psd;
        benchmark::DoNotOptimize(psd.ReadImage(file, &image));
    }
}
BENCHMARK(BM_PsdReadOtherProgram)->Unit(benchmark::kMillisecond);

void BM_ImageMagickToPsd(benchmark::State& state)
{
    if (!HaveConvert())
    {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    {
        CImNav nav(&Picture());
        std::ofstream out(Temp("bench.rgba"), std::ios::binary);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                const uint32_t p = nav.Row(y)[x].Value();
                const char rgba[4] = {char(p >> 16), char(p >> 8), char(p), char(p >> 24)};
                out.write(rgba, 4);
            }
    }
    const std::string command = "convert -size 4096x4096 -depth 8 rgba:'" + Temp("bench.rgba") + "' '" +
                                Temp("bench-im.psd") + "'";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_ImageMagickToPsd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImageMagickFromPsd(benchmark::State& state)
{
    if (!HaveConvert())
    {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    {
        gCMemFile& file = Document();
        std::ofstream out(Temp("bench.psd"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.GetBlock()->m_pData), std::streamsize(file.GetSize()));
    }
    const std::string command = "convert -define psd:alpha-unblend=off '" + Temp("bench.psd") +
                                "[0]' -depth 8 rgba:'" + Temp("bench-out.rgba") + "'";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_ImageMagickFromPsd)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
