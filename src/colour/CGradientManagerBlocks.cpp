// The gradient block, the point records inside it, and the gradient file
// around it.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CGradientManager.h"
#include "CImNav.h"
#include "CImage.h"
#include "GradientSupport.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"
#include "gCStream.h"

using CQKGradient = CGradientManager::CQKGradient;
using CQKGradientPoint = CGradientManager::CQKGradientPoint;
using CQKAlphaPoint = CGradientManager::CQKAlphaPoint;
using P = gCPersistencyUtils;

using gradients::Unit;

namespace gradientblocks
{
constexpr uint32_t kSourceTag = 0xFF0043A2u;
constexpr uint32_t kColourTag = 0xFF0043A3u;
constexpr uint32_t kColourPositionTag = 0xFF0043A4u;
constexpr uint32_t kColourMidpointTag = 0xFF0043A5u;
constexpr uint32_t kOpacityTag = 0xFF0043C2u;
constexpr uint32_t kAlphaPositionTag = 0xFF0043C3u;
constexpr uint32_t kAlphaMidpointTag = 0xFF0043C4u;
// A header item longer than this is no header.
constexpr int64_t kMaxHeaderBytes = 4096;

// A real record's value held to 0..1; a record too short for it changes
// nothing.
void ReadUnit(gCStream& stream, int64_t size, float& value)
{
    float read = 0.0f;
    if (size >= 4 && stream.ReadReal(read) == 0)
        value = Unit(read);
}

// The records of a payload of `size` bytes at the stream's position, each
// handed to `handle` (stream at its payload, tag, size); the stream is left
// at the payload's end. 16 when the stream is shorter than the payload; 17
// when a record's header or size runs past the payload, which ends the
// walk (a size taken as negative would lead back to a record already read).
template <class Handle> long WalkRecords(gCStream& stream, int64_t size, Handle&& handle)
{
    int64_t start = 0;
    if (long r = stream.GetFilePos(start))
        return r;
    if (size < 0 || size > stream.Length() - start)
        return 16;
    // The payload is read from its own copy, so that no record, and no
    // string inside one, can reach past it.
    gCMemFile payload;
    if (size > 0)
    {
        if (long r = payload.WriteStream(&stream, uint64_t(start), uint64_t(size)))
            return r;
        if (long r = payload.Rewind())
            return r;
    }
    long result = 0;
    gCRecordReader reader(&payload);
    if (long r = reader.OpenRun())
        result = r;
    else
        for (bool more = false;;)
        {
            if (reader.Next(more) != 0)
            {
                result = 17;
                break;
            }
            if (!more)
                break;
            (void)handle(payload, uint32_t(reader.Tag()),
                         reader.Size()); // a record that cannot be used is passed over
        }
    if (long r = stream.SetFilePos(start + size))
        return r;
    return result;
}

// UTF-16 units of `size` bytes at the stream's position up to a 16-bit NUL.
long ReadUnits(gCStream& stream, int64_t size, gCString& text)
{
    if (size < 0 || size > stream.Length() - stream.GetFilePos())
        return 16;
    std::vector<unsigned char> bytes(size_t(size / 2 * 2));
    if (!bytes.empty())
        if (long r = stream.ReadBlock(bytes.data(), int64_t(bytes.size())))
            return r;
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const char16_t unit = char16_t(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0)
            break;
        units += unit;
    }
    text = units.c_str();
    return 0;
}

// A text record without the tabs, spaces and line ends around it.
long ReadText(gCStream& stream, int64_t size, gCString& text)
{
    if (long r = ReadUnits(stream, size, text))
        return r;
    text.Trim(gCString(u"\t \r\n"));
    return 0;
}

// A name record without the line end the writer puts after every name. A
// name's own blanks stay: names imported from other gradient files may
// begin or end with them, and trimming here changed such a name at its
// first save and reopen.
long ReadName(gCStream& stream, int64_t size, gCString& name)
{
    if (long r = ReadUnits(stream, size, name))
        return r;
    const long n = name.GetLength();
    if (n >= 2 && name[n - 2] == u'\r' && name[n - 1] == u'\n')
        name = name.GetLeft(n - 2);
    return 0;
}

// Points of one position keep the order they were written in: each point
// goes after every point at or before its position. The list's own rule for
// ties puts a point before the first of its equals, which turned the colours
// of three or more stops at one position round at every save and load.
template <class Point> long InsertAsWritten(gCDictionary<Point>& list, const Point& point)
{
    const Point* begin = list.GetData();
    const Point* end = begin + list.GetSize();
    const Point* at = std::upper_bound(begin, end, point, [](const Point& a, const Point& b)
                                       { return a.m_rPosition < b.m_rPosition; });
    return list.InsertAt(long(at - begin), point);
}

bool IsHeader(const gCString& text)
{
    return gCString::CompareStringsNoCase(text, gCString(CQKGradient::kHeaderText)) == 0;
}

// The items of a gradient file from the stream's position, each handed to
// `visit` (item, size, stream at its payload), which answers a result to
// stop with or nothing to go on. 0 at the end; 17 for an item whose size is
// negative or runs past the file; a read error as it comes.
template <class Visit> long WalkItems(gCStream& stream, Visit&& visit)
{
    for (;;)
    {
        int64_t at = 0;
        if (long r = stream.GetFilePos(at))
            return r;
        if (stream.Length() - at < 12)
            return 0;
        int32_t item = 0;
        int64_t size = 0;
        if (long r = stream.ReadInt32(item))
            return r;
        if (long r = stream.ReadInt64(size))
            return r;
        const int64_t payload = at + 12;
        if (size < 0 || size > stream.Length() - payload)
            return 17;
        if (std::optional<long> r = visit(item, size))
            return *r;
        if (long r = stream.SetFilePos(payload + size))
            return r;
    }
}

// The header item at the stream: 1 when it is ours, 0 when not, or the
// read's failure as a negative number.
long ReadHeader(gCStream& stream, int64_t size)
{
    if (size > kMaxHeaderBytes)
        return 0;
    gCString text;
    if (ReadText(stream, size, text) != 0)
        return -16;
    return IsHeader(text) ? 1 : 0;
}

// The payload of an item, whole. 24 when it cannot be held or read.
long ReadPayload(gCStream& stream, int64_t size, gCMemFile& into)
{
    if (size > int64_t(INT32_MAX))
        return 24;
    if (size > 0 && into.WriteStream(&stream, uint64_t(stream.GetFilePos()), uint64_t(size)) != 0)
        return 24;
    if (into.Rewind() != 0)
        return 24;
    return 0;
}

long WriteBlock(gCStream& stream, uint32_t tag, const gCMemFile& payload)
{
    static const unsigned char none = 0;
    const int64_t size = int64_t(payload.GetSize());
    return P::WritePersistencyBlock(&stream, int32_t(tag),
                                    size ? payload.GetBlock()->m_pData : &none, size);
}
} // namespace gradientblocks

using namespace gradientblocks;

// --- Points ---

long CQKGradientPoint::SaveData(gCStream& stream) const
{
    if (long r = P::WritePersistencyData(&stream, int32_t(kSourceTag), uint32_t(m_nColourSource)))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kColourTag), m_Colour))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kColourPositionTag), m_rPosition))
        return r;
    return P::WritePersistencyData(&stream, int32_t(kColourMidpointTag), m_rMidpoint);
}

long CQKGradientPoint::LoadData(gCStream& stream, int64_t size)
{
    return WalkRecords(stream, size,
                       [this](gCStream& s, uint32_t tag, int64_t n)
                       { return ParseLoadBlock(s, tag, n); });
}

long CQKGradientPoint::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    switch (tag)
    {
    case kSourceTag:
    {
        uint32_t source = 0;
        if (size < 4 || stream.ReadUint32(source) != 0)
            return 0;
        m_nColourSource = std::clamp(int32_t(source), int32_t(0), int32_t(2));
        return 0;
    }
    case kColourTag:
    {
        C3RPoint colour;
        if (size >= 12 && stream.Read3RPoint(colour) == 0)
            SetColour(colour);
        return 0;
    }
    case kColourPositionTag:
        ReadUnit(stream, size, m_rPosition);
        return 0;
    case kColourMidpointTag:
        ReadUnit(stream, size, m_rMidpoint);
        return 0;
    default:
        return 0;
    }
}

long CQKAlphaPoint::SaveData(gCStream& stream) const
{
    if (long r = P::WritePersistencyData(&stream, int32_t(kOpacityTag), m_rOpacity))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kAlphaPositionTag), m_rPosition))
        return r;
    return P::WritePersistencyData(&stream, int32_t(kAlphaMidpointTag), m_rMidpoint);
}

long CQKAlphaPoint::LoadData(gCStream& stream, int64_t size)
{
    return WalkRecords(stream, size,
                       [this](gCStream& s, uint32_t tag, int64_t n)
                       { return ParseLoadBlock(s, tag, n); });
}

long CQKAlphaPoint::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    switch (tag)
    {
    case kOpacityTag:
        ReadUnit(stream, size, m_rOpacity);
        return 0;
    case kAlphaPositionTag:
        ReadUnit(stream, size, m_rPosition);
        return 0;
    case kAlphaMidpointTag:
        ReadUnit(stream, size, m_rMidpoint);
        return 0;
    default:
        return 0;
    }
}

// --- The block ---

long CQKGradient::SaveGradient(gCStream& stream) const
{
    if (m_csName.IsEmpty())
    {
        if (long r = stream.WriteInt32(int32_t(kNameTag)))
            return r;
        if (long r = stream.WriteInt64(0))
            return r;
    }
    else if (long r = P::WritePersistencyData(&stream, int32_t(kNameTag), m_csName))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kSmoothnessTag), m_rSmoothness))
        return r;
    const long colours = m_aColourPoints.GetSize();
    if (colours > 0)
    {
        if (long r = P::WritePersistencyData(&stream, int32_t(kColourCountTag), uint32_t(colours)))
            return r;
        for (long i = 0; i < colours; ++i)
        {
            gCMemFile point;
            if (long r = m_aColourPoints.GetData()[i].SaveData(point))
                return r;
            if (long r = WriteBlock(stream, kColourPointTag, point))
                return r;
        }
    }
    const long alphas = m_aAlphaPoints.GetSize();
    if (alphas > 0)
    {
        if (long r = P::WritePersistencyData(&stream, int32_t(kAlphaCountTag), uint32_t(alphas)))
            return r;
        for (long i = 0; i < alphas; ++i)
        {
            gCMemFile point;
            if (long r = m_aAlphaPoints.GetData()[i].SaveData(point))
                return r;
            if (long r = WriteBlock(stream, kAlphaPointTag, point))
                return r;
        }
    }
    return 0;
}

long CQKGradient::LoadGradient(gCStream& stream, int64_t size)
{
    if (size < 0 || size > stream.Length() - stream.GetFilePos())
        return 16;
    Reset();
    uint32_t colourCount = 0, alphaCount = 0;
    const long walked = WalkRecords(stream, size,
                                    [&](gCStream& s, uint32_t tag, int64_t n)
                                    { return ParseLoadBlock(s, tag, n, colourCount, alphaCount); });
    if (walked != 0)
        return walked;
    if (uint64_t(colourCount) != uint64_t(m_aColourPoints.GetSize()) ||
        uint64_t(alphaCount) != uint64_t(m_aAlphaPoints.GetSize()))
        return 17;
    return 0;
}

long CQKGradient::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size,
                                 uint32_t& colourCount, uint32_t& alphaCount)
{
    switch (tag)
    {
    case kNameTag:
    {
        // An empty name is written with no text at all, and reads back
        // empty (shown as untitled).
        gCString name;
        if (long r = ReadName(stream, size, name))
            return r;
        m_csName = name;
        return 0;
    }
    case kSmoothnessTag:
        ReadUnit(stream, size, m_rSmoothness);
        return 0;
    case kColourCountTag:
        if (m_aColourPoints.GetSize() > 0 || size < 4)
            return 0;
        return stream.ReadUint32(colourCount);
    case kAlphaCountTag:
        if (m_aAlphaPoints.GetSize() > 0 || size < 4)
            return 0;
        return stream.ReadUint32(alphaCount);
    case kColourPointTag:
    {
        if (uint64_t(m_aColourPoints.GetSize()) >= colourCount)
            return 0;
        CQKGradientPoint point;
        if (long r = point.LoadData(stream, size))
            return r;
        return InsertAsWritten(m_aColourPoints, point);
    }
    case kAlphaPointTag:
    {
        if (uint64_t(m_aAlphaPoints.GetSize()) >= alphaCount)
            return 0;
        CQKAlphaPoint point;
        if (long r = point.LoadData(stream, size))
            return r;
        return InsertAsWritten(m_aAlphaPoints, point);
    }
    default:
        return 0;
    }
}

// --- The gradient file ---

long CQKGradient::ExportToQKGrad(gCStream* stream) const
{
    if (!stream)
        return 6;
    if (long r = stream->Rewind())
        return r;
    if (P::WritePersistencyData(stream, kHeaderItem, gCString(kHeaderText)) != 0 ||
        P::WritePersistencyData(stream, kVersionItem, kFileVersion) != 0)
        return 16;
    {
        CImage preview(kPreviewWidth, kPreviewHeight);
        long drawn = 8;
        {
            CImNav nav(&preview);
            drawn = RenderProxy(nav, 0, 1, 0);
        }
        gCMemFile png;
        if (drawn == 0 &&
            gCImageIO::WriteImage(png, &preview, gCString(u"PNG"),
                                  gCImageIO::m_sDefaultSaveParams) == 0 &&
            png.GetSize() > 0)
            if (long r = WriteBlock(*stream, uint32_t(kPreviewItem), png))
                return r;
    }
    gCMemFile block;
    if (long r = SaveGradient(block))
        return r;
    if (long r = WriteBlock(*stream, uint32_t(kBlockItem), block))
        return r;
    // A shorter file written over a longer one leaves no old tail.
    const int64_t end = stream->GetFilePos();
    if (stream->Length() > end)
        return stream->SetLength(uint64_t(end));
    return 0;
}

long CQKGradient::InitialiseFromQKGrad(gCStream* stream)
{
    if (!stream)
        return 6;
    bool header = false;
    int32_t version = 0;
    return WalkItems(*stream,
                     [&](int32_t item, int64_t size) -> std::optional<long>
                     {
                         switch (item)
                         {
                         case kHeaderItem:
                         {
                             const long found = ReadHeader(*stream, size);
                             if (found < 0)
                                 return 16;
                             if (found == 0)
                                 return 6;
                             header = true;
                             return std::nullopt;
                         }
                         case kVersionItem:
                             if (size < 4 || stream->ReadInt32(version) != 0)
                                 return 16;
                             return std::nullopt;
                         case kBlockItem:
                         {
                             if (!header || version != kFileVersion)
                                 return 6;
                             gCMemFile block;
                             if (long r = ReadPayload(*stream, size, block))
                                 return r;
                             // Read aside: a damaged block leaves the gradient as it was.
                             CQKGradient read;
                             if (long r = read.LoadGradient(block, size))
                                 return r;
                             if (long r = Copy(read))
                                 return r;
                             return std::nullopt;
                         }
                         default:
                             return std::nullopt;
                         }
                     });
}

long CQKGradient::GetPreviewFromQKGrad(gCStream* stream, CImage* image)
{
    if (!stream || !image)
        return 6;
    if (long r = stream->Rewind())
        return r;
    if (stream->Length() == 0)
        return 6;
    bool header = false;
    std::optional<long> preview;
    const long walked = WalkItems(*stream,
                                  [&](int32_t item, int64_t size) -> std::optional<long>
                                  {
                                      if (item == kHeaderItem)
                                      {
                                          const long found = ReadHeader(*stream, size);
                                          if (found < 0)
                                              return 16;
                                          if (found == 0)
                                              return 6;
                                          header = true;
                                      }
                                      else if (item == kPreviewItem)
                                      {
                                          if (!header)
                                              return 6;
                                          gCMemFile png;
                                          if (long r = ReadPayload(*stream, size, png))
                                              return r;
                                          preview = gCImageIO::ReadImage(png, image) == 0 ? 0 : 24;
                                          return preview;
                                      }
                                      return std::nullopt;
                                  });
    if (preview)
        return *preview;
    return walked != 0 ? walked : 6;
}

long CQKGradient::IsQKGrad(gCStream* stream)
{
    if (!stream)
        return 0;
    bool found = false;
    (void)WalkItems(*stream,
                    [&](int32_t item, int64_t size) -> std::optional<long>
                    {
                        if (item != kHeaderItem)
                            return std::nullopt;
                        const long header = ReadHeader(*stream, size);
                        if (header < 0)
                            return 0;
                        if (header == 1)
                        {
                            found = true;
                            return 0;
                        }
                        return std::nullopt;
                    });     // a damaged item ends the search
    (void)stream->Rewind(); // the answer stands either way
    return found ? 1 : 0;
}
