#include "CPSBrushImport.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "CImNav8.h"
#include "gCProgress.h"
#include "gCPsdIO.h"
#include "gCStream.h"

namespace
{
constexpr long kMalformed = 17;
// What a stream answers for a read past its end.
constexpr long kPastEnd = 16;
constexpr uint32_t kSignature = 0x3842494D; // "8BIM"
constexpr uint32_t kSampleKey = 0x73616D70; // "samp"

// The one way the reader takes numbers and skips bytes: big-endian reads of
// the stream, positions kept in 64 bits and checked against the file's
// length, and the bytes of tips counted against the file's allowance, with
// what the caller spends on each of their pixels besides.
class CReader
{
public:
    CReader(gCStream* stream, int64_t copyBytesPerPixel)
        : m_pStream(stream), m_nLength(stream->Length()), m_nBytesPerPixel(1 + copyBytesPerPixel)
    {
    }
    long U8(uint8_t& v) { return m_pStream->ReadUint8(v); }
    long U16(uint16_t& v) { return m_pStream->ReadUint16Flip(v); }
    long I16(int16_t& v) { return m_pStream->ReadInt16Flip(v); }
    long U32(uint32_t& v) { return m_pStream->ReadUint32Flip(v); }
    long I32(int32_t& v) { return m_pStream->ReadInt32Flip(v); }
    int64_t Position() { return m_pStream->GetFilePos(); }
    int64_t Length() const { return m_nLength; }
    long Seek(int64_t position) { return m_pStream->SetFilePos(position); }
    long Skip(int64_t n) { return Seek(Position() + n); }
    // Whether n more bytes lie inside the file.
    bool Holds(int64_t n) { return n >= 0 && Position() + n <= m_nLength; }
    // A tip of the size: 17 past the file's allowance, 5 without memory.
    long MakeTip(std::unique_ptr<CImage8>& tip, int64_t width, int64_t height)
    {
        // Each side is at most the largest a tip may have, so the product
        // cannot overflow.
        m_nAllocated += width * height * m_nBytesPerPixel;
        if (m_nAllocated > CPSBrushImport::kFileAllocationLimit)
            return kMalformed;
        std::unique_ptr<CImage8> made;
        try
        {
            made = std::make_unique<CImage8>();
        }
        catch (const std::bad_alloc&)
        {
            return 5;
        }
        if (made->SetSize(int32_t(width), int32_t(height)) || !made->HasPixels())
            return 5;
        tip = std::move(made);
        return 0;
    }
    gCStream* Stream() const { return m_pStream; }

private:
    gCStream* m_pStream;
    int64_t m_nLength;
    int64_t m_nBytesPerPixel;
    int64_t m_nAllocated = 0;
};

// The sampled brush after its bounds: depth, compression and pixels when
// the bounds are not empty, the depth is 8 and neither side passes the
// limit. `qualifies` tells whether a tip was read.
long ReadSample(CReader& in, std::unique_ptr<CImage8>& tip, bool& qualifies, CPSBrushImport::CBrushList* list)
{
    qualifies = false;
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    for (int32_t* v : {&top, &left, &bottom, &right})
        if (long r = in.I32(*v))
            return r;
    if (!(top < bottom && left < right))
        return 0;
    uint16_t depth = 0;
    if (long r = in.U16(depth))
        return r;
    const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
    if (depth != 8 || width > CPSBrushImport::kLargestSide || height > CPSBrushImport::kLargestSide)
        return 0;
    qualifies = true;
    std::unique_ptr<CImage8>* into = &tip;
    if (list)
    {
        // Version 6: the entry exists only for a brush that qualifies.
        if (long r = list->SetSize(list->GetSize() + 1, -1))
            return r;
        CPSBrushImport::CPSBrushStruct& added = list->GetData()[list->GetSize() - 1];
        added.m_nSpacing = 25;
        into = &added.m_pTip;
    }
    if (long r = in.MakeTip(*into, width, height))
        return r;
    uint8_t compression = 0;
    if (long r = in.U8(compression))
        return r;
    CImNav8 nav(into->get());
    if (!nav.GetPixels())
        return 5;
    if (compression)
        return CPSBrushImport::Decompress(in.Stream(), nav, depth);
    for (int32_t y = 0; y < int32_t(height); ++y)
        if (long r = in.Stream()->ReadBlock(nav.Row(y), width))
            return r;
    return 0;
}
} // namespace

long CPSBrushImport::GetBrushList(gCStream* stream, CBrushList& list, int64_t copyBytesPerPixel)
{
    if (!stream)
        return 22;
    uint16_t version = 0;
    if (long r = stream->ReadUint16Flip(version))
        return r;
    if (version == 1 || version == 2)
        return ReadV1and2Brushes(stream, list, version, copyBytesPerPixel);
    if (version == 6)
        return ReadV6Brushes(stream, list, copyBytesPerPixel);
    return kMalformed;
}

long CPSBrushImport::ReadV1and2Brushes(gCStream* stream, CBrushList& list, uint16_t version,
                                       int64_t copyBytesPerPixel)
{
    CReader in(stream, copyBytesPerPixel);
    uint16_t count = 0;
    if (long r = in.U16(count))
        return r;
    if (count == 0)
        return kMalformed;
    gCProgress progress(count, gCString(), 1);
    // The list grows by the records there are, not by the count the file
    // declares: four bytes may declare 65535 brushes, and a file cut short
    // would leave that many empty entries to name and show.
    const long first = list.GetSize();
    for (long k = 0; k < count; ++k)
    {
        if (long r = list.SetSize(first + k + 1, -1))
            return r;
        CPSBrushStruct& brush = list.GetData()[first + k];
        uint16_t type = 0, spacing = 0;
        uint32_t size = 0;
        if (long r = in.U16(type))
            return r;
        if (long r = in.U32(size))
            return r;
        // The next record is found by this length: one that passes the
        // file's end would send the reading where no bytes are. The file
        // is cut short there, as when a read meets its end.
        if (!in.Holds(int64_t(size)))
            return kPastEnd;
        const int64_t start = in.Position();
        const int64_t end = start + int64_t(size);
        if (long r = in.Skip(4))
            return r;
        if (long r = in.U16(spacing))
            return r;
        brush.m_nSpacing = spacing;
        if (version == 2)
        {
            // The name may not run past its record.
            uint32_t characters = 0;
            if (long r = in.U32(characters))
                return r;
            if (int64_t(characters) * 2 > end - in.Position())
                return kMalformed;
            if (long r = in.Skip(-4))
                return r;
            if (long r = gCPsdIO::ReadUniString(*stream, brush.m_csName, characters))
                return r;
        }
        bool advance = true;
        if (type == 2)
        {
            if (long r = in.Skip(9))
                return r;
            bool qualifies = false;
            if (long r = ReadSample(in, brush.m_pTip, qualifies, nullptr))
                return r;
            advance = qualifies;
        }
        else if (type == 1)
        {
            uint16_t diameter = 0, roundness = 0, hardness = 0;
            int16_t angle = 0;
            if (long r = in.U16(diameter))
                return r;
            if (long r = in.U16(roundness))
                return r;
            if (long r = in.I16(angle))
                return r;
            if (long r = in.U16(hardness))
                return r;
            if (diameter > 0)
            {
                // A diameter near the largest the field holds would be half
                // a gigabyte of tip and a long wait to draw.
                if (diameter > kLargestComputedDiameter)
                    return kMalformed;
                const int64_t side = int64_t(diameter) + 2;
                if (long r = in.MakeTip(brush.m_pTip, side, side))
                    return r;
                DrawComputedTip(*brush.m_pTip, diameter, roundness, angle, hardness);
            }
        }
        if (long r = in.Seek(end))
            return r;
        if (advance)
            (void)progress.Advance(1);
    }
    return 0;
}

long CPSBrushImport::ReadV6Brushes(gCStream* stream, CBrushList& list, int64_t copyBytesPerPixel)
{
    CReader in(stream, copyBytesPerPixel);
    uint16_t subVersion = 0;
    if (long r = in.U16(subVersion))
        return r;
    if (subVersion != 1 && subVersion != 2)
        return kMalformed;
    const int64_t filler = subVersion == 1 ? 10 : 264;
    for (;;)
    {
        // A file that ends before its sample section is malformed.
        if (!in.Holds(12))
            return kMalformed;
        uint32_t signature = 0, key = 0;
        int32_t length = 0;
        if (long r = in.U32(signature))
            return r;
        if (signature != kSignature)
            return kMalformed;
        if (long r = in.U32(key))
            return r;
        if (long r = in.I32(length))
            return r;
        // A length that is not positive, or that passes the file's end,
        // would move the reading backwards or nowhere.
        if (length < 1 || !in.Holds(length))
            return kMalformed;
        if (key != kSampleKey)
        {
            if (long r = in.Skip(length))
                return r;
            continue;
        }
        const int64_t sectionEnd = in.Position() + length;
        gCProgress progress(length, gCString(), 1);
        while (in.Position() < sectionEnd)
        {
            int32_t brushLength = 0;
            if (long r = in.I32(brushLength))
                return r;
            const int64_t next = in.Position() + ((int64_t(brushLength) + 3) & ~int64_t(3));
            if (brushLength < 1 || next > sectionEnd)
                return kMalformed;
            uint8_t idLength = 0;
            if (long r = in.U8(idLength))
                return r;
            if (long r = in.Skip(int64_t(idLength) + filler))
                return r;
            std::unique_ptr<CImage8> unused;
            bool qualifies = false;
            if (long r = ReadSample(in, unused, qualifies, &list))
                return r;
            if (long r = in.Seek(next))
                return r;
            (void)progress.Advance(long(next - (sectionEnd - length)) - progress.GetPosition());
        }
        return 0;
    }
}

long CPSBrushImport::Decompress(gCStream* stream, CImNav8& tip, uint16_t)
{
    const int32_t width = tip.m_nWidth, height = tip.m_nHeight;
    if (!tip.GetPixels() || height <= 0)
        return 5;
    std::vector<uint16_t> counts;
    std::vector<uint8_t> packed;
    try
    {
        counts.resize(size_t(height));
        packed.reserve(size_t(width) * 2 + 2);
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    for (uint16_t& count : counts)
        if (long r = stream->ReadUint16Flip(count))
            return r;
    for (int32_t y = 0; y < height; ++y)
    {
        packed.resize(counts[size_t(y)]);
        if (!packed.empty())
            if (long r = stream->ReadBlock(packed.data(), int64_t(packed.size())))
                return r;
        uint8_t* row = tip.Row(y);
        int32_t x = 0;
        size_t at = 0;
        // Runs that would pass the row's end are cut at it.
        while (at < packed.size() && x < width)
        {
            const uint8_t control = packed[at++];
            if (control < 128)
            {
                const size_t n = std::min<size_t>({size_t(control) + 1, packed.size() - at, size_t(width - x)});
                std::copy_n(packed.begin() + long(at), n, row + x);
                at += size_t(control) + 1;
                x += int32_t(n);
            }
            else if (control > 128)
            {
                if (at >= packed.size())
                    break;
                const int32_t n = std::min(257 - int32_t(control), width - x);
                std::fill_n(row + x, n, packed[at++]);
                x += n;
            }
        }
    }
    return 0;
}

long CPSBrushImport::FixDefaultNames(CBrushList& list, const gCString& baseName)
{
    for (long k = 0; k < list.GetSize(); ++k)
    {
        if (list[k].m_csName.GetLength() > 0)
            continue;
        gCString digits(u"000");
        digits += k + 1;
        list.GetData()[k].m_csName = baseName + digits.GetMid(digits.GetLength() - 3, 3);
    }
    return 0;
}

void CPSBrushImport::DrawComputedTip(CImage8& tip, int32_t diameter, int32_t roundness, int32_t angle,
                                     int32_t hardness)
{
    CImNav8 nav(&tip);
    if (!nav.GetPixels())
        return;
    const int32_t n = tip.GetWidth();
    const float theta = float(angle) / 360.0f * 6.2831855f;
    const float radius = float(diameter) * 0.5f;
    const float hard = float(hardness) / 110.0f;
    const float aspect = float(roundness + 10) / 110.0f;
    const float s = std::sin(theta), c = std::cos(theta);
    const float middle = float(n - 1) * 0.5f;
    // The tip is symmetric through its middle: (i, j) and (n-1-i, n-1-j)
    // have dx and dy negated exactly (they are whole or half numbers), so
    // u and v are negated exactly and the distance is the same. The lower
    // rows are the upper ones reversed, which halves the drawing of a large
    // tip (a diameter of thousands is tens of millions of exponentials).
    const int32_t height = tip.GetHeight();
    const int32_t drawn = (height + 1) / 2;
    for (int32_t i = 0; i < drawn; ++i)
    {
        uint8_t* row = nav.Row(i);
        for (int32_t j = 0; j < n; ++j)
        {
            const float dy = float(i) - middle, dx = float(j) - middle;
            const float u = s * dx + c * dy;
            const float v = (dx * c - dy * s) / aspect;
            const float d2 = u * u + v * v;
            if (d2 > radius * radius)
            {
                row[j] = 0;
                continue;
            }
            const float t = std::sqrt(d2) / radius;
            if (t <= hard)
                row[j] = 255;
            else if (hard < 1.0f)
            {
                const float e = (t - hard) / (1.0f - hard) * 3.5f;
                const float value = std::exp(-0.5f * (e * e)) * 255.0f;
                row[j] = uint8_t(std::clamp(long(value + 0.5f), 0L, 255L));
            }
        }
    }
    for (int32_t i = drawn; i < height; ++i)
    {
        const uint8_t* mirror = nav.Row(height - 1 - i);
        std::reverse_copy(mirror, mirror + n, nav.Row(i));
    }
}
