#include "gCPsdIO.h"

#include <cstring>

#include "CImNavBase.h"
#include "CImageBase.h"
#include "CMemBlock.h"
#include "CMemBlockT.h"
#include "CPixel.h"
#include "PsdBytes.h"
#include "gCMemFile.h"
#include "gCStream.h"


gCPsdIO::CTextLayerData::CTextLayerData() = default;
gCPsdIO::CTextLayerData::~CTextLayerData() = default;
gCPsdIO::CLayerRecord::CLayerRecord() = default;
gCPsdIO::CLayerRecord::~CLayerRecord() = default;
gCPsdIO::~gCPsdIO() = default;

gCPsdIO::CLayerRecordList::~CLayerRecordList()
{
    DeleteAll();
}

void gCPsdIO::CLayerRecordList::DeleteAll()
{
    for (long k = 0; k < GetSize(); ++k)
        delete GetData()[k];
    RemoveAll();
}

// Named, so that its helpers never meet another file's in a unity build.
namespace psdio
{
constexpr uint32_t k8BPS = gCPsdIO::FourCC("8BPS");

// Where one plane's samples of a row go. `samples` holds the row's samples,
// `step` bytes apart (the first, high-order byte of a 16-bit sample).
using PlaneProc = void (*)(void* row, const uint8_t* samples, int32_t width, int32_t step);

template <int Shift> void SetChannel(void* row, const uint8_t* s, int32_t width, int32_t step)
{
    auto* p = static_cast<CPixel*>(row);
    for (int32_t x = 0; x < width; ++x)
        p[x] = CPixel((p[x].Value() & ~(0xFFu << Shift)) | uint32_t(s[x * step]) << Shift);
}

void SetGrey32(void* row, const uint8_t* s, int32_t width, int32_t step)
{
    auto* p = static_cast<CPixel*>(row);
    for (int32_t x = 0; x < width; ++x)
        p[x] = CPixel(0xFF000000u + uint32_t(s[x * step]) * 0x010101u);
}

void SetGrey8(void* row, const uint8_t* s, int32_t width, int32_t step)
{
    auto* p = static_cast<uint8_t*>(row);
    for (int32_t x = 0; x < width; ++x)
        p[x] = s[x * step];
}

// RGB into grey, plane by plane: red, then the mean with green, then a
// third of blue.
void MixGreen8(void* row, const uint8_t* s, int32_t width, int32_t step)
{
    auto* p = static_cast<uint8_t*>(row);
    for (int32_t x = 0; x < width; ++x)
        p[x] = uint8_t((p[x] + s[x * step]) / 2);
}

void MixBlue8(void* row, const uint8_t* s, int32_t width, int32_t step)
{
    auto* p = static_cast<uint8_t*>(row);
    for (int32_t x = 0; x < width; ++x)
        p[x] = uint8_t((2 * p[x] + s[x * step]) / 3);
}

void Ignore(void*, const uint8_t*, int32_t, int32_t) {}

PlaneProc ProcFor(int32_t bytesPerPixel, uint16_t colourMode, int32_t plane)
{
    if (bytesPerPixel == 4)
    {
        if (colourMode == 1)
            return plane == 0 ? SetGrey32 : SetChannel<24>;
        static const PlaneProc kRGBA[4] = {SetChannel<16>, SetChannel<8>, SetChannel<0>,
                                           SetChannel<24>};
        return plane < 4 ? kRGBA[plane] : Ignore;
    }
    if (colourMode == 1)
        return plane == 0 ? SetGrey8 : Ignore;
    static const PlaneProc kGrey[3] = {SetGrey8, MixGreen8, MixBlue8};
    return plane < 3 ? kGrey[plane] : Ignore;
}

// Whether a document of that size may be read from that many bytes. Up to
// 256 MB of pixels whatever the file; beyond, the file must hold a byte for
// every 4096 bytes of pixels, as the platform's decoders ask, so that a
// header a few bytes long cannot make gigabytes be allocated and filled.
bool Affordable(const gCPsdIO::SHeader& header, int32_t bytesPerPixel, int64_t fileBytes)
{
    constexpr uint64_t kFreePixelBytes = uint64_t(256) << 20;
    constexpr uint64_t kBytesPerFileByte = 4096;
    const uint64_t bytes = uint64_t(header.nWidth) * uint64_t(header.nHeight) * uint64_t(bytesPerPixel);
    return bytes <= kFreePixelBytes || bytes / kBytesPerFileByte <= uint64_t(fileBytes);
}

// Whether the layer records are the one our single-image writer gives a
// transparent image, whose merged image holds straight colours.
bool OwnSingleImage(const gCPsdIO::CLayerRecordList& records)
{
    return records.GetSize() == 1 && records[0]->m_csName == gCString(gCPsdIO::kOwnLayerName);
}

void UnblendImage(CImageBase& image)
{
    CImNavBase nav(&image, nullptr);
    if (!nav.m_pPixels)
        return;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        auto* p = reinterpret_cast<CPixel*>(static_cast<unsigned char*>(nav.m_pPixels) +
                                            ptrdiff_t(y) * nav.m_nRowBytes);
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            p[x] = CPixel(gCPsdIO::UnblendWhite(p[x].Value()));
    }
}

// Skips a section whose 32-bit length comes first; 17 when it passes the end.
long SkipSection(gCStream& stream)
{
    uint32_t length = 0;
    if (long r = stream.ReadUint32Flip(length))
        return r;
    if (length > uint64_t(PsdBytes::Remaining(stream)))
        return 17;
    return stream.SetFilePos(stream.GetFilePos() + int64_t(length));
}
} // namespace psdio

long gCPsdIO::TypeOf(gCStream& stream)
{
    const int64_t at = stream.GetFilePos();
    uint32_t signature = 0;
    if (stream.ReadUint32Flip(signature) != 0)
        signature = 0;
    // Put back for the next type test, whatever the read did.
    (void)stream.SetFilePos(at);
    return signature == psdio::k8BPS ? 1 : 0;
}

long gCPsdIO::ReadHeader(gCStream& stream, SHeader& header)
{
    uint32_t signature = 0;
    if (long r = stream.ReadUint32Flip(signature))
        return r;
    if (signature != psdio::k8BPS)
        return 17;
    uint16_t version = 0;
    if (long r = stream.ReadUint16Flip(version))
        return r;
    if (version != 1)
        return 17;
    uint8_t reserved[6];
    if (long r = stream.ReadBlock(reserved, sizeof reserved))
        return r;
    long r = stream.ReadUint16Flip(header.nChannels);
    if (!r)
        r = stream.ReadInt32Flip(header.nHeight);
    if (!r)
        r = stream.ReadInt32Flip(header.nWidth);
    if (!r)
        r = stream.ReadUint16Flip(header.nDepth);
    if (!r)
        r = stream.ReadUint16Flip(header.nColourMode);
    if (r)
        return r;
    if (header.nColourMode != 1 && header.nColourMode != 3)
        return 10;
    if (header.nDepth != 8 && header.nDepth != 16)
        return 10;
    if (header.nHeight > kMaxSide || header.nWidth > kMaxSide)
        return 17;
    if (header.nHeight < 1 || header.nWidth < 1)
        return 10;
    if (header.nChannels > kMaxChannels)
        return 17;
    return 0;
}

long gCPsdIO::ReadImage(gCStream& stream, CImageBase* image)
{
    if (!image)
        return 6;
    // The merged image is written as 4-byte pixels or single bytes; an
    // image of another depth would take them wrongly.
    if (image->GetBytesPerPixel() != 4 && image->GetBytesPerPixel() != 1)
        return 6;
    SHeader header;
    if (long r = ReadHeader(stream, header))
        return r;
    if (!psdio::Affordable(header, image->GetBytesPerPixel(), PsdBytes::Remaining(stream)))
        return 17;
    if (long r = image->SetSize(header.nWidth, header.nHeight))
        return r;
    // Colour mode data and image resources.
    for (int section = 0; section < 2; ++section)
        if (long r = psdio::SkipSection(stream))
            return r;

    uint32_t layerAndMask = 0;
    if (long r = stream.ReadUint32Flip(layerAndMask))
        return r;
    const int64_t sectionStart = stream.GetFilePos();
    if (layerAndMask > uint64_t(PsdBytes::Remaining(stream)))
        return 17;
    const int64_t sectionEnd = sectionStart + int64_t(layerAndMask);
    // Only whether the merged image carries its transparency is learnt from
    // the layers, and only an image with alpha wants it.
    int32_t mergedAlpha = 0;
    bool blendedOverWhite = false;
    if (layerAndMask != 0 && image->GetBitsPerPixel() >= 32)
    {
        uint32_t layerInfo = 0;
        if (layerAndMask < 4)
            return 17;
        if (long r = stream.ReadUint32Flip(layerInfo))
            return r;
        const int64_t infoStart = stream.GetFilePos();
        if (layerInfo > uint64_t(sectionEnd - infoStart))
            return 17;
        if (layerInfo != 0)
        {
            CLayerRecordList records;
            if (long r = ReadLayerRecords(stream, records, header.nColourMode, mergedAlpha))
                return r;
            blendedOverWhite = mergedAlpha && !psdio::OwnSingleImage(records);
            if (long r = stream.SetFilePos(infoStart + int64_t(layerInfo)))
                return r;
        }
    }
    if (long r = stream.SetFilePos(sectionEnd))
        return r;
    if (long r = ReadFlatImage(stream, image, header.nColourMode, header.nDepth / 8, header.nChannels,
                               mergedAlpha))
        return r;
    // Only pixels the file gave have white to take out: a picture the
    // reader could not decode is the opaque black or the clear one it was
    // given, which a few hundred bytes may declare at millions of pixels.
    if (blendedOverWhite && mergedAlpha && image->GetBytesPerPixel() == 4)
        psdio::UnblendImage(*image);
    return 0;
}

namespace psdio
{
// Every stored byte s at every alpha a, divided back from white: the colour
// adds s − (255 − a) above the white that shows through, and that is a / 255
// of it. 64 KB, made once, instead of three divisions a pixel.
struct SUnblendTable
{
    SUnblendTable()
    {
        for (uint32_t a = 1; a < 255; ++a)
            for (uint32_t s = 0; s < 256; ++s)
            {
                const int32_t lifted = int32_t(s) - int32_t(255 - a);
                const uint32_t c = lifted <= 0 ? 0 : (uint32_t(lifted) * 255 + a / 2) / a;
                aColour[a << 8 | s] = uint8_t(c > 255 ? 255 : c);
            }
    }
    uint8_t aColour[256 * 256] = {};
};
} // namespace psdio

uint32_t gCPsdIO::UnblendWhite(uint32_t pixel)
{
    const uint32_t a = pixel >> 24;
    if (a == 0 || a == 255)
        return pixel;
    static const psdio::SUnblendTable table;
    const uint8_t* row = table.aColour + (a << 8);
    return (pixel & 0xFF000000u) | uint32_t(row[(pixel >> 16) & 0xFF]) << 16 |
           uint32_t(row[(pixel >> 8) & 0xFF]) << 8 | row[pixel & 0xFF];
}

long gCPsdIO::ReadFlatImage(gCStream& stream, CImageBase* image, uint16_t colourMode,
                            int32_t bytesPerSample, int32_t channels, int32_t& mergedAlpha)
{
    if (!image || (bytesPerSample != 1 && bytesPerSample != 2))
        return 6;
    const int32_t colourPlanes = colourMode == 1 ? 1 : 3;
    // The row table and the planes are the file's channels: colour planes
    // it does not hold would be read from another plane's rows, and a
    // transparency plane it does not hold leaves the image opaque.
    if (colourPlanes > channels)
        return 17;
    if (colourPlanes + 1 > channels)
        mergedAlpha = 0;
    const int32_t planes = colourPlanes + (mergedAlpha ? 1 : 0);
    const int32_t bytesPerPixel = image->GetBytesPerPixel();
    CImNavBase nav(image, nullptr);
    if (!nav.m_pPixels)
        return 5;
    const int32_t width = nav.m_nWidth, height = nav.m_nHeight;
    auto rowAt = [&](int32_t y) {
        return static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
    };
    if (!mergedAlpha && bytesPerPixel == 4)
        for (int32_t y = 0; y < height; ++y)
        {
            auto* p = reinterpret_cast<CPixel*>(rowAt(y));
            for (int32_t x = 0; x < width; ++x)
                p[x] = CPixel(0xFF000000u);
        }

    uint16_t compression = 0;
    if (long r = stream.ReadUint16Flip(compression))
        return r;
    if (compression != 0 && compression != 1)
    {
        mergedAlpha = 0;
        return 0;
    }
    CMemBlock row;
    if (!row.Resize((unsigned long)width * (unsigned long)bytesPerSample, 0))
        return 5;

    if (compression == 1)
    {
        const uint64_t entries = uint64_t(channels) * uint64_t(height);
        if (entries * 2 > uint64_t(PsdBytes::Remaining(stream)))
            return 16;
        CMemBlockT<uint16_t> counts;
        if (!counts.Resize((unsigned long)entries, 0))
            return 5;
        if (long r = stream.ReadBlock(counts.m_pData, int64_t(entries * 2)))
            return r;
        for (int32_t p = 0; p < planes; ++p)
        {
            const psdio::PlaneProc proc = psdio::ProcFor(bytesPerPixel, colourMode, p);
            for (int32_t y = 0; y < height; ++y)
            {
                const uint16_t count = PsdBytes::Swap16(counts.m_pData[size_t(p) * size_t(height) + size_t(y)]);
                if (long r = DeRLE(stream, row, bytesPerSample, count))
                    return r;
                proc(rowAt(y), row.m_pData, width, bytesPerSample);
            }
        }
        return 0;
    }
    for (int32_t p = 0; p < planes; ++p)
    {
        const psdio::PlaneProc proc = psdio::ProcFor(bytesPerPixel, colourMode, p);
        for (int32_t y = 0; y < height; ++y)
        {
            if (long r = stream.ReadBlock(row.m_pData, int64_t(row.m_nCount)))
                return r;
            proc(rowAt(y), row.m_pData, width, bytesPerSample);
        }
    }
    return 0;
}

long gCPsdIO::DeRLE(gCStream& stream, CMemBlock& row, int32_t, uint32_t packedCount)
{
    if (packedCount == 0)
        return 5;
    // A packed row count is 16 bits in the file, so one buffer of that size
    // per thread holds any row, and rows are read without an allocation
    // each.
    thread_local unsigned char packed[65536];
    if (packedCount > sizeof packed)
        return 16;
    if (long r = stream.ReadBlock(packed, int64_t(packedCount)))
        return r;
    const uint64_t capacity = row.m_nCount;
    unsigned char* out = row.m_pData;
    uint64_t written = 0;
    uint32_t at = 0;
    // Runs and literals count bytes at every depth: the high and low bytes
    // of 16-bit samples are packed as they lie, as every writer of the
    // format packs them. Every read stays inside the packed bytes and every
    // write inside the row: a run that the data cut short or that passes the
    // row is damage.
    while (at < packedCount)
    {
        const int8_t header = int8_t(packed[at++]);
        if (header == -128)
            continue;
        if (header >= 0)
        {
            const uint32_t bytes = uint32_t(header) + 1;
            if (bytes > packedCount - at || bytes > capacity - written)
                return 16;
            std::memcpy(out + written, packed + at, bytes);
            at += bytes;
            written += bytes;
            continue;
        }
        const uint32_t repeat = uint32_t(1 - header);
        if (at >= packedCount || repeat > capacity - written)
            return 16;
        std::memset(out + written, packed[at++], repeat);
        written += repeat;
    }
    if (written < capacity)
        std::memset(out + written, 0, size_t(capacity - written));
    return 0;
}

long gCPsdIO::ReadUniString(gCStream& stream, gCString& text, uint32_t maxCount)
{
    uint32_t count = 0;
    if (long r = stream.ReadUint32Flip(count))
        return r;
    if (count > maxCount)
        return 16;
    if (count == 0)
        return 0;
    if (count == 0xFFFFFFFFu)
        return 5;
    if (uint64_t(count) * 2 > uint64_t(PsdBytes::Remaining(stream)))
        return 16;
    CMemBlockT<char16_t> units;
    if (!units.Resize((unsigned long)count + 1, 0))
        return 5;
    if (long r = stream.ReadBlock(units.m_pData, int64_t(count) * 2))
        return r;
    for (uint32_t k = 0; k < count; ++k)
        units.m_pData[k] = char16_t(PsdBytes::Swap16(uint16_t(units.m_pData[k])));
    units.m_pData[count] = 0;
    // Up to the first 0: a count that includes the terminator gives the
    // text without it.
    text = units.m_pData;
    return 0;
}

long gCPsdIO::ProcessImageResourceChunk(gCStream& stream, uint16_t id, uint32_t length)
{
    if (length == 0)
        return 5;
    if (length > uint64_t(PsdBytes::Remaining(stream)))
        return 16;
    CMemBlock data;
    if (!data.Resize(length, 0))
        return 5;
    if (long r = stream.ReadBlock(data.m_pData, int64_t(length)))
        return r;
    // A shorter record cannot fill the 16 bytes; it is left unread.
    if (id == 1005 && length >= 16)
    {
        const unsigned char* p = data.m_pData;
        auto u16 = [p](int at) { return uint16_t(p[at] << 8 | p[at + 1]); };
        auto u32 = [p](int at) {
            return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 |
                   uint32_t(p[at + 3]);
        };
        m_ResInfo = CPSDResolutionInfo{u32(0), u16(4), u16(6), u32(8), u16(12), u16(14)};
    }
    return 0;
}
