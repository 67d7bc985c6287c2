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
//
// The layered document (Layers5): five 4096² layers, each written as the
// layered export writes a layer (its record, then four channels, packed
// where packing pays) and the raw merged image after them, into a memory
// file that starts empty, as the export starts its stream; the thumbnail
// resource is made from the merged image. Reading it back takes the records
// and unpacks every channel of every layer into its own image, then the
// merged image. Beside them, ImageMagick's convert: writing turns six raw
// RGBA files (the merged image first, then the five layers, which is how it
// is told the first image of a list is the merged one) into one PSD with
// RLE packing; reading turns that PSD back into raw RGBA bytes of all six
// images. Each is a whole process, files included.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CMemBlock.h"
#include "PsdBytes.h"
#include "CImage.h"
#include "CScopedService.h"
#include "gCFTypeList.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"

namespace
{
constexpr int32_t kSide = 4096;

constexpr int kLayers = 5;

// Layer `k` of the layered document has its band of noise lower down, its
// blue brighter and its transparent edge narrower.
void PaintPicture(CImage& image, int k = 0)
{
    CImNav nav(&image);
    uint32_t seed = 12345 + uint32_t(k);
    const int32_t band = 1024 + 512 * k;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            uint32_t r = uint32_t(x >> 4) & 0xFF, g = uint32_t(y >> 4) & 0xFF, b = 128 + 20 * uint32_t(k);
            if (y >= band && y < band + 512)
            {
                seed = seed * 1664525u + 1013904223u;
                r = seed >> 24;
                g = (seed >> 16) & 0xFF;
                b = (seed >> 8) & 0xFF;
            }
            const uint32_t a = x < 3072 + 128 * k ? 255 : uint32_t(4095 - x) >> 2;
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

CImage& LayerPicture(int k)
{
    static std::unique_ptr<CImage> layers[kLayers];
    if (!layers[k])
    {
        layers[k] = std::make_unique<CImage>(kSide, kSide);
        PaintPicture(*layers[k], k);
    }
    return *layers[k];
}

// The layered document as the export writes it: header, resources, the
// records, every layer's channels, then the merged image raw (here the
// bottom layer stands for it).
long WriteLayered(gCStream& stream)
{
    using namespace PsdBytes;
    CImage& merged = LayerPicture(0);
    if (long r = WriteFields(stream, {U32(gCPsdIO::FourCC("8BPS")), U16(1), U32(0), U16(0), U16(3), U32(kSide),
                                      U32(kSide), U16(8), U16(3), U32(0)}))
        return r;
    {
        gCMemFile resources;
        for (uint16_t id : {uint16_t(1005), uint16_t(1037), uint16_t(1034), uint16_t(1036)})
            if (long r = gCPsdIO::WriteImageResource(resources, id, &merged, gCPsdIO::m_ResInfo))
                return r;
        if (long r = Write32(stream, uint32_t(resources.GetSize())))
            return r;
        if (long r = stream.WriteBlock(resources.GetBlock()->m_pData, int64_t(resources.GetSize())))
            return r;
    }
    const int64_t section = stream.GetFilePos();
    long r = Write32(stream, 0);
    const int64_t info = stream.GetFilePos();
    if (!r)
        r = Write32(stream, 0);
    if (!r)
        r = Write16(stream, kLayers);
    gCPsdIO::CLayerRecord records[kLayers];
    for (int k = 0; k < kLayers && !r; ++k)
        r = gCPsdIO::WriteLayerInfo(stream, &LayerPicture(k), records[k]);
    for (int k = 0; k < kLayers && !r; ++k)
        r = gCPsdIO::WriteLayerPixelData(stream, &LayerPicture(k), records[k]);
    if (!r)
        r = Patch32(stream, info, uint32_t(stream.GetFilePos() - info - 4));
    if (!r)
        r = Write32(stream, 0);
    if (!r)
        r = Patch32(stream, section, uint32_t(stream.GetFilePos() - section - 4));
    if (!r)
        r = Write16(stream, 0);
    CImNav nav(&merged);
    std::vector<uint8_t> row(kSide);
    for (int shift : {16, 8, 0})
        for (int32_t y = 0; y < kSide && !r; ++y)
        {
            const auto* pixels = reinterpret_cast<const uint32_t*>(nav.Row(y));
            for (int32_t x = 0; x < kSide; ++x)
                row[size_t(x)] = uint8_t(pixels[x] >> shift);
            r = stream.WriteBlock(row.data(), kSide);
        }
    return r;
}

gCMemFile& LayeredDocument()
{
    static gCMemFile file;
    if (file.GetSize() == 0)
    {
        SCodecs codecs;
        (void)WriteLayered(file);
    }
    return file;
}

// Every channel of every record into its layer's image, as the layered
// import unpacks them, then the merged image.
long ReadLayered(gCMemFile& file, std::vector<std::unique_ptr<CImage>>& layers, CImage& merged)
{
    using namespace PsdBytes;
    gCPsdIO::SHeader header;
    if (long r = gCPsdIO::ReadHeader(file, header))
        return r;
    for (int skip = 0; skip < 2; ++skip)
    {
        uint32_t length = 0;
        if (long r = file.ReadUint32Flip(length))
            return r;
        if (long r = file.SetFilePos(file.GetFilePos() + length))
            return r;
    }
    uint32_t section = 0, info = 0;
    if (long r = file.ReadUint32Flip(section))
        return r;
    const int64_t sectionEnd = file.GetFilePos() + section;
    if (long r = file.ReadUint32Flip(info))
        return r;
    gCPsdIO::CLayerRecordList records;
    int32_t mergedAlpha = 0;
    if (long r = gCPsdIO::ReadLayerRecords(file, records, header.nColourMode, mergedAlpha))
        return r;
    while (layers.size() < size_t(records.GetSize()))
        layers.push_back(std::make_unique<CImage>());
    CMemBlock row;
    std::vector<uint16_t> counts;
    for (long k = 0; k < records.GetSize(); ++k)
    {
        const gCPsdIO::CLayerRecord& record = *records.GetData()[k];
        const int32_t w = record.m_rcBounds.right - record.m_rcBounds.left;
        const int32_t h = record.m_rcBounds.bottom - record.m_rcBounds.top;
        CImage& layer = *layers[size_t(k)];
        if (long r = layer.SetSize(w, h))
            return r;
        if (!row.Resize((unsigned long)w, 0))
            return 5;
        CImNav nav(&layer);
        for (long c = 0; c < record.m_aChannels.GetSize(); ++c)
        {
            const gCPsdIO::CChannelInfo& channel = record.m_aChannels.GetData()[c];
            const int64_t start = file.GetFilePos();
            uint16_t compression = 0;
            if (long r = file.ReadUint16Flip(compression))
                return r;
            if (compression == 1)
            {
                counts.resize(size_t(h));
                if (long r = file.ReadBlock(counts.data(), int64_t(h) * 2))
                    return r;
            }
            const int shift = channel.m_nID == -1 ? 24 : 16 - 8 * channel.m_nID;
            for (int32_t y = 0; y < h; ++y)
            {
                long r = compression == 1 ? gCPsdIO::DeRLE(file, row, 1, Swap16(counts[size_t(y)]))
                                          : file.ReadBlock(row.m_pData, w);
                if (r)
                    return r;
                auto* pixels = reinterpret_cast<uint32_t*>(nav.Row(y));
                for (int32_t x = 0; x < w; ++x)
                    pixels[x] = (pixels[x] & ~(0xFFu << shift)) | uint32_t(row.m_pData[x]) << shift;
            }
            if (long r = file.SetFilePos(start + int64_t(channel.m_nLength)))
                return r;
        }
    }
    if (long r = file.SetFilePos(sectionEnd))
        return r;
    if (long r = merged.SetSize(header.nWidth, header.nHeight))
        return r;
    return gCPsdIO::ReadFlatImage(file, &merged, header.nColourMode, header.nDepth / 8, header.nChannels,
                                  mergedAlpha);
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
    for (auto _ : state)
    {
        // A fresh memory file, as an export starts one: its growth is part
        // of the writing.
        gCMemFile file;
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

namespace
{
void BM_PsdWriteLayers5(benchmark::State& state)
{
    SCodecs codecs;
    for (int k = 0; k < kLayers; ++k)
        (void)LayerPicture(k);
    for (auto _ : state)
    {
        gCMemFile file;
        if (WriteLayered(file) != 0)
            state.SkipWithError("the layered document was not written");
        state.counters["MB"] = double(file.GetSize()) / 1048576.0;
    }
}
BENCHMARK(BM_PsdWriteLayers5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsdReadLayers5(benchmark::State& state)
{
    gCMemFile& file = LayeredDocument();
    std::vector<std::unique_ptr<CImage>> layers;
    CImage merged;
    for (auto _ : state)
    {
        (void)file.Rewind();
        if (ReadLayered(file, layers, merged) != 0 || layers.size() != size_t(kLayers))
            state.SkipWithError("the layered document was not read");
    }
}
BENCHMARK(BM_PsdReadLayers5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The six raw files convert is given: the merged image, then the layers.
bool WriteRawLayers()
{
    for (int k = -1; k < kLayers; ++k)
    {
        CImNav nav(&LayerPicture(k < 0 ? 0 : k));
        std::ofstream out(Temp(("bench-layer" + std::to_string(k + 1) + ".rgba").c_str()), std::ios::binary);
        std::vector<char> row(size_t(kSide) * 4);
        for (int32_t y = 0; y < kSide; ++y)
        {
            const auto* pixels = reinterpret_cast<const uint32_t*>(nav.Row(y));
            for (int32_t x = 0; x < kSide; ++x)
            {
                const uint32_t p = pixels[x];
                row[size_t(x) * 4] = char(p >> 16);
                row[size_t(x) * 4 + 1] = char(p >> 8);
                row[size_t(x) * 4 + 2] = char(p);
                row[size_t(x) * 4 + 3] = char(p >> 24);
            }
            out.write(row.data(), std::streamsize(row.size()));
        }
        if (!out)
            return false;
    }
    return true;
}

std::string LayersToPsdCommand()
{
    std::string command = "convert -size 4096x4096 -depth 8";
    for (int k = 0; k <= kLayers; ++k)
        command += " rgba:'" + Temp(("bench-layer" + std::to_string(k) + ".rgba").c_str()) + "'";
    return command + " -compress RLE '" + Temp("bench-im-layers.psd") + "'";
}

void BM_ImageMagickLayers5ToPsd(benchmark::State& state)
{
    if (!HaveConvert() || !WriteRawLayers())
    {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    const std::string command = LayersToPsdCommand();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_ImageMagickLayers5ToPsd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickLayers5FromPsd(benchmark::State& state)
{
    if (!HaveConvert() || !WriteRawLayers() || std::system(LayersToPsdCommand().c_str()) != 0)
    {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    const std::string command = "convert -define psd:alpha-unblend=off '" + Temp("bench-im-layers.psd") +
                                "' -depth 8 rgba:'" + Temp("bench-im-layers-out.rgba") + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_ImageMagickLayers5FromPsd)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
