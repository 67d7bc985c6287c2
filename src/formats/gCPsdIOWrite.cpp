// The PSD writer: a framework image as a single-image document.
#include <algorithm>
#include <cmath>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMemBlock.h"
#include "CMemBlockT.h"
#include "CStretcher.h"
#include "PsdBytes.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"
#include "gCStream.h"

using PsdBytes::U16;
using PsdBytes::U32;
using PsdBytes::U8;
using PsdBytes::Write16;
using PsdBytes::Write32;
using PsdBytes::WriteFields;

// Named, so that its helpers never meet another file's in a unity build.
namespace psdiowrite
{
constexpr uint32_t k8BIM = gCPsdIO::FourCC("8BIM");

// Layer channels by index: alpha, red, green, blue.
constexpr int32_t kLayerShift[4] = {24, 16, 8, 0};

// One byte plane of 32-bit pixels, or the bytes of an 8-bit image, row by
// row: what the packer and the raw writer read.
struct SPixelPlane
{
    CImNav& nav;
    int32_t shift;
    int32_t Width() const { return nav.m_nWidth; }
    int32_t Height() const { return nav.m_nHeight; }
    const uint32_t* Row(int32_t y) const { return reinterpret_cast<const uint32_t*>(nav.Row(y)); }
    uint16_t Length(int32_t y) const { return gCPsdIO::CalcRLERowLength(Row(y), Width(), shift); }
    void Pack(int32_t y, uint8_t* out, int32_t size) const
    {
        gCPsdIO::WriteCompressedRowToBuffer(Row(y), Width(), shift, out, size);
    }
    void Raw(int32_t y, uint8_t* out) const
    {
        const uint32_t* row = Row(y);
        for (int32_t x = 0; x < Width(); ++x)
            out[x] = uint8_t(row[x] >> shift);
    }
};

struct SBytePlane
{
    CImNav8& nav;
    int32_t Width() const { return nav.m_nWidth; }
    int32_t Height() const { return nav.m_nHeight; }
    uint16_t Length(int32_t y) const { return gCPsdIO::CalcRLERowLength(nav.Row(y), Width()); }
    void Pack(int32_t y, uint8_t* out, int32_t size) const
    {
        gCPsdIO::WriteCompressedRowToBuffer(nav.Row(y), Width(), out, size);
    }
    void Raw(int32_t y, uint8_t* out) const
    {
        for (int32_t x = 0; x < Width(); ++x)
            out[x] = nav.Row(y)[x];
    }
};

// Packs each row into one buffer as long as the longest row and writes it.
template <class Plane>
long WritePackedRows(gCStream& stream, const Plane& plane, const uint16_t* lengths, CMemBlock& buffer)
{
    for (int32_t y = 0; y < plane.Height(); ++y)
    {
        const uint16_t length = lengths[y];
        if (length == 0)
            return 5;
        if (buffer.m_nCount < length && !buffer.Resize(length, 0))
            return 5;
        plane.Pack(y, buffer.m_pData, length);
        if (long r = stream.WriteBlock(buffer.m_pData, length))
            return r;
    }
    return 0;
}

// Every row's packed length into `lengths`; answers their sum plus 2 ×
// rows (the packed channel's size), or 0 for no rows or no memory.
template <class Plane> uint64_t RowLengths(const Plane& plane, CMemBlockT<uint16_t>& lengths)
{
    if (plane.Height() < 1 || !lengths.Resize((unsigned long)plane.Height(), 0))
        return 0;
    uint64_t total = 0;
    for (int32_t y = 0; y < plane.Height(); ++y)
        total += lengths.m_pData[y] = plane.Length(y);
    return total + 2 * uint64_t(plane.Height());
}

// A packed channel: its row lengths, then its rows.
template <class Plane> long WritePackedChannel(gCStream& stream, const Plane& plane, const uint16_t* lengths)
{
    for (int32_t y = 0; y < plane.Height(); ++y)
        if (long r = Write16(stream, lengths[y]))
            return r;
    CMemBlock buffer;
    return WritePackedRows(stream, plane, lengths, buffer);
}

template <class Plane> long WriteRawRows(gCStream& stream, const Plane& plane)
{
    CMemBlock row;
    if (!row.Resize((unsigned long)plane.Width(), 0))
        return 5;
    for (int32_t y = 0; y < plane.Height(); ++y)
    {
        plane.Raw(y, row.m_pData);
        if (long r = stream.WriteBlock(row.m_pData, plane.Width()))
            return r;
    }
    return 0;
}

// The image data section: every row's packed length first, then packed
// planes when they come out smaller than raw ones.
template <class Plane> long WriteImageData(gCStream& stream, const Plane* planes, int32_t count)
{
    const int32_t height = planes[0].Height(), width = planes[0].Width();
    const uint64_t rows = uint64_t(height) * uint64_t(count);
    CMemBlockT<uint16_t> lengths;
    if (!lengths.Resize((unsigned long)rows, 0))
        return 5;
    uint64_t packed = 0;
    for (int32_t p = 0; p < count; ++p)
        for (int32_t y = 0; y < height; ++y)
            packed += lengths.m_pData[size_t(p) * size_t(height) + size_t(y)] = planes[p].Length(y);
    if (packed + 2 * rows >= rows * uint64_t(width))
    {
        if (long r = Write16(stream, 0))
            return r;
        for (int32_t p = 0; p < count; ++p)
            if (long r = WriteRawRows(stream, planes[p]))
                return r;
        return 0;
    }
    if (long r = Write16(stream, 1))
        return r;
    CMemBlockT<uint16_t> table;
    if (!table.Resize((unsigned long)rows, 0))
        return 5;
    for (uint64_t k = 0; k < rows; ++k)
        table.m_pData[k] = PsdBytes::Swap16(lengths.m_pData[k]);
    if (long r = stream.WriteBlock(table.m_pData, int64_t(rows * 2)))
        return r;
    CMemBlock buffer;
    for (int32_t p = 0; p < count; ++p)
        if (long r = WritePackedRows(stream, planes[p], lengths.m_pData + size_t(p) * size_t(height), buffer))
            return r;
    return 0;
}

// A memory stream's bytes written out whole.
long WriteMemory(gCStream& stream, gCMemFile& memory)
{
    const uint64_t size = memory.GetSize();
    return size ? stream.WriteBlock(memory.GetBlock()->m_pData, int64_t(size)) : 0;
}

long RoundHalfAway(float v)
{
    return long(v < 0 ? v - 0.5f : v + 0.5f);
}

// The JPEG thumbnail resource: at most 112 pixels on the longer side, the
// smaller image enlarged.
long WriteThumbnail(gCStream& data, CImageBase* image)
{
    const float scale = std::fmin(112.0f / float(image->GetWidth()), 112.0f / float(image->GetHeight()));
    // A side of a very thin image would round to nothing.
    const long width = std::max(1L, RoundHalfAway(float(image->GetWidth()) * scale));
    const long height = std::max(1L, RoundHalfAway(float(image->GetHeight()) * scale));
    CImage thumbnail{int32_t(width), int32_t(height)};
    if (!thumbnail.HasPixels())
        return 5;
    long r = 0;
    if (image->GetBitsPerPixel() == 32)
        r = CStretcher::StretchBlit(&thumbnail, image, 1);
    else
    {
        CImage colour(image);
        r = colour.HasPixels() ? CStretcher::StretchBlit(&thumbnail, &colour, 1) : 5;
    }
    if (r)
        return r;
    gCMemFile jpeg;
    if (long r2 = gCImageIO::WriteImage(jpeg, &thumbnail, gCString(u"JPG"), gCImageIO::m_sDefaultSaveParams))
        return r2;
    const uint32_t rowBytes = (uint32_t(width) * 24 + 31) / 32 * 4;
    const uint32_t size = uint32_t(jpeg.GetSize());
    // Format 1 (JPEG), the size, the row bytes and total of its 24-bit
    // rows, the JPEG's size, 24 bits, 1 plane.
    if (long r2 = WriteFields(data, {U32(1), U32(uint32_t(width)), U32(uint32_t(height)), U32(rowBytes),
                                     U32(rowBytes * uint32_t(height)), U32(size), U16(24), U16(1)}))
        return r2;
    return WriteMemory(data, jpeg);
}

long WriteResourceData(gCStream& data, uint16_t id, CImageBase* image,
                       const gCPsdIO::CPSDResolutionInfo& resolution)
{
    switch (id)
    {
    case 1005:
        return WriteFields(data, {U32(resolution.m_nHRes), U16(resolution.m_nHResUnit),
                                  U16(resolution.m_nWidthUnit), U32(resolution.m_nVRes),
                                  U16(resolution.m_nVResUnit), U16(resolution.m_nHeightUnit)});
    case 1011:
    {
        const uint8_t zeros[8] = {};
        return data.WriteBlock(zeros, sizeof zeros);
    }
    case 1034:
        return data.WriteUint8(0);
    case 1036:
        if (!image || !image->HasPixels() || image->GetWidth() < 1 || image->GetHeight() < 1)
            return 0;
        return WriteThumbnail(data, image);
    case 1037:
        return Write32(data, 30);
    case 1044:
        return Write32(data, 0);
    case 10000:
        return WriteFields(data, {U16(1), U8(0), U8(0), U32(0), U16(2)});
    default:
        return 0;
    }
}

long WriteHeader(gCStream& stream, CImageBase* image, uint16_t channels)
{
    const bool colour = image->GetBytesPerPixel() == 4;
    // Signature, version 1, 6 reserved bytes, channels, sides, 8 bits a
    // sample, RGB or greyscale; then no colour mode data.
    return WriteFields(stream, {U32(gCPsdIO::FourCC("8BPS")), U16(1), U32(0), U16(0), U16(channels),
                                U32(uint32_t(image->GetHeight())), U32(uint32_t(image->GetWidth())), U16(8),
                                U16(colour ? 3 : 1), U32(0)});
}

long WriteResources(gCStream& stream, CImageBase* image, const gCPsdIO::CPSDResolutionInfo& resolution)
{
    gCMemFile resources;
    for (uint16_t id : {uint16_t(1005), uint16_t(1037), uint16_t(1034), uint16_t(1036)})
        if (long r = gCPsdIO::WriteImageResource(resources, id, image, resolution))
            return r;
    if (long r = Write32(stream, uint32_t(resources.GetSize())))
        return r;
    return WriteMemory(stream, resources);
}

// The layer and mask section: for an image with transparency one layer
// whose count -1 says the merged image's first alpha plane is its
// transparency; otherwise empty.
long WriteLayerSection(gCStream& stream, CImageBase* image, bool transparent)
{
    const int64_t section = stream.GetFilePos();
    if (long r = Write32(stream, 0))
        return r;
    if (!transparent)
        return 0;
    const int64_t info = stream.GetFilePos();
    long r = Write32(stream, 0);
    if (!r)
        r = Write16(stream, 0xFFFF);
    gCPsdIO::CLayerRecord record;
    if (!r)
        r = gCPsdIO::WriteLayerInfo(stream, image, record);
    if (!r)
        r = gCPsdIO::WriteLayerPixelData(stream, image, record);
    if (!r)
        r = PsdBytes::Patch32(stream, info, uint32_t(stream.GetFilePos() - info - 4));
    // Global layer mask info: none.
    if (!r)
        r = Write32(stream, 0);
    if (!r)
        r = PsdBytes::Patch32(stream, section, uint32_t(stream.GetFilePos() - section - 4));
    return r;
}
} // namespace psdiowrite

long gCPsdIO::WriteImage(gCStream& stream, CImageBase* image, const CPSDResolutionInfo& resolution)
{
    if (!image || !image->HasPixels() || image->GetWidth() < 1 || image->GetHeight() < 1)
        return 0;
    // Paintings may be larger than the format allows; a document the reader
    // would refuse is not written.
    if (image->GetWidth() > kMaxSide || image->GetHeight() > kMaxSide)
        return 6;
    auto* colour = dynamic_cast<CImage*>(image);
    auto* grey = dynamic_cast<CImage8*>(image);
    if (!colour && !grey)
        return 6;
    if (grey)
    {
        CImNav8 nav(grey);
        if (!nav.m_pPixels)
            return 5;
        long r = psdiowrite::WriteHeader(stream, image, 1);
        if (!r)
            r = psdiowrite::WriteResources(stream, image, resolution);
        if (!r)
            r = psdiowrite::WriteLayerSection(stream, image, false);
        const psdiowrite::SBytePlane plane{nav};
        if (!r)
            r = psdiowrite::WriteImageData(stream, &plane, 1);
        return r;
    }
    CImNav nav(colour);
    if (!nav.m_pPixels)
        return 5;
    const bool transparent = nav.HasTransparency() != 0;
    long r = psdiowrite::WriteHeader(stream, image, transparent ? 4 : 3);
    if (!r)
        r = psdiowrite::WriteResources(stream, image, resolution);
    if (!r)
        r = psdiowrite::WriteLayerSection(stream, image, transparent);
    const psdiowrite::SPixelPlane planes[4] = {{nav, 16}, {nav, 8}, {nav, 0}, {nav, 24}};
    if (!r)
        r = psdiowrite::WriteImageData(stream, planes, transparent ? 4 : 3);
    return r;
}

long gCPsdIO::WriteImageResource(gCStream& stream, uint16_t id, CImageBase* image,
                                 const CPSDResolutionInfo& resolution)
{
    gCMemFile data;
    if (long r = psdiowrite::WriteResourceData(data, id, image, resolution))
        return r;
    if (data.GetSize() % 2)
        if (long r = data.WriteUint8(0))
            return r;
    // An empty name is its length byte and one pad byte.
    if (long r = WriteFields(stream, {U32(psdiowrite::k8BIM), U16(id), U16(0), U32(uint32_t(data.GetSize()))}))
        return r;
    return psdiowrite::WriteMemory(stream, data);
}

long gCPsdIO::WriteLayerInfo(gCStream& stream, CImageBase* image, CLayerRecord& record)
{
    if (!image)
        return 6;
    // Top, left, bottom, right; four channels.
    if (long r = WriteFields(stream, {U32(0), U32(0), U32(uint32_t(image->GetHeight())),
                                      U32(uint32_t(image->GetWidth())), U16(4)}))
        return r;
    if (record.m_aChannels.SetSize(4, -1) != 0)
        return 5;
    for (int32_t c = 0; c < 4; ++c)
    {
        CChannelInfo& channel = record.m_aChannels.GetData()[c];
        channel.m_nID = int16_t(c - 1);
        if (long r2 = Write16(stream, uint16_t(channel.m_nID)))
            return r2;
        channel.m_nLengthPos = stream.GetFilePos();
        if (long r2 = Write32(stream, 0))
            return r2;
    }
    // Opacity, clipping, flags and filler.
    if (long r = WriteFields(stream, {U32(psdiowrite::k8BIM), U32(FourCC("norm")), U8(255), U8(0), U8(8), U8(0)}))
        return r;
    // Extra data: no mask, no blending ranges, the name as a Pascal string
    // of 12 bytes.
    gCMemFile extra;
    long r = WriteFields(extra, {U32(0), U32(0), U8(sizeof kOwnLayerName - 1)});
    if (!r)
        r = extra.WriteBlock(kOwnLayerName, sizeof kOwnLayerName - 1);
    if (!r)
        r = Write32(stream, uint32_t(extra.GetSize()));
    if (!r)
        r = psdiowrite::WriteMemory(stream, extra);
    return r;
}

long gCPsdIO::WriteLayerPixelData(gCStream& stream, CImageBase* image, CLayerRecord& record)
{
    auto* colour = dynamic_cast<CImage*>(image);
    if (!colour || record.m_aChannels.GetSize() < 4)
        return 6;
    CImNav nav(colour);
    if (!nav.m_pPixels)
        return 5;
    const uint64_t raw = uint64_t(nav.m_nWidth) * uint64_t(nav.m_nHeight);
    CMemBlockT<uint16_t> lengths;
    for (int32_t c = 0; c < 4; ++c)
    {
        // The rows' packed lengths, counted once: their sum decides whether
        // the channel is packed, and they make its row table.
        const psdiowrite::SPixelPlane plane{nav, psdiowrite::kLayerShift[c]};
        const uint64_t packed = psdiowrite::RowLengths(plane, lengths);
        if (packed == 0)
            return 5;
        const bool pack = packed < raw;
        if (long r = PsdBytes::Patch32(stream, record.m_aChannels[c].m_nLengthPos,
                                       uint32_t((pack ? packed : raw) + 2)))
            return r;
        if (long r = Write16(stream, pack ? 1 : 0))
            return r;
        if (long r = pack ? psdiowrite::WritePackedChannel(stream, plane, lengths.m_pData) : psdiowrite::WriteRawRows(stream, plane))
            return r;
    }
    return 0;
}

long gCPsdIO::WriteChannel(gCStream& stream, CImNav& nav, int32_t channel, long packed)
{
    const psdiowrite::SPixelPlane plane{nav, psdiowrite::kLayerShift[channel & 3]};
    if (!packed)
        return psdiowrite::WriteRawRows(stream, plane);
    CMemBlockT<uint16_t> lengths;
    if (psdiowrite::RowLengths(plane, lengths) == 0)
        return 5;
    return psdiowrite::WritePackedChannel(stream, plane, lengths.m_pData);
}

long gCPsdIO::WriteUniString(gCStream& stream, const gCString& text)
{
    long r = Write32(stream, uint32_t(text.GetLength()) + 1);
    for (long k = 0; !r && k < text.GetLength(); ++k)
        r = Write16(stream, uint16_t(text[k]));
    if (!r)
        r = Write16(stream, 0);
    return r;
}

long gCPsdIO::WriteDescriptorKey(gCStream& stream, uint32_t id, uint32_t textLength, const char* text)
{
    if (long r = Write32(stream, textLength))
        return r;
    if (textLength != 0)
        return text ? stream.WriteBlock(text, textLength) : 6;
    return Write32(stream, id);
}
