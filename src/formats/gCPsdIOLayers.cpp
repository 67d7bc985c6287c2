// The layer records of a PSD's layer info section.
#include <memory>

#include "CMemBlock.h"
#include "PsdBytes.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"
#include "gCStream.h"


// Named, so that its helpers never meet another file's in a unity build.
namespace psdiolayers
{
constexpr uint32_t k8BIM = gCPsdIO::FourCC("8BIM");
// A record without channels or extra data: bounds, channel count, blend
// signature and key, opacity, clipping, flags, filler and the extra data's
// length.
constexpr uint64_t kSmallestRecord = 16 + 2 + 4 + 4 + 4 + 4;
constexpr uint32_t kLuni = gCPsdIO::FourCC("luni");
constexpr uint32_t kLsct = gCPsdIO::FourCC("lsct");
constexpr uint32_t kTySh = gCPsdIO::FourCC("TySh");
constexpr uint32_t kTySh5 = gCPsdIO::FourCC("tySh");

// Skips a length-prefixed part of the extra data; 17 when it passes `end`.
long SkipInside(gCStream& stream, int64_t end)
{
    uint32_t length = 0;
    if (long r = stream.ReadUint32Flip(length))
        return r;
    if (int64_t(length) > end - stream.GetFilePos())
        return 17;
    return stream.SetFilePos(stream.GetFilePos() + int64_t(length));
}

// The Pascal name, padded with its length byte to a multiple of 4 bytes.
long ReadName(gCStream& stream, gCPsdIO::CLayerRecord& record, int64_t end)
{
    const int64_t start = stream.GetFilePos();
    uint8_t length = 0;
    if (long r = stream.ReadUint8(length))
        return r;
    if (length != 0)
    {
        if (int64_t(length) > end - stream.GetFilePos())
            return 17;
        char bytes[256];
        if (long r = stream.ReadBlock(bytes, length))
            return r;
        if (long r = record.m_csName.CopyStringFromBuffer(bytes, length))
            return r;
    }
    return stream.SetFilePos(start + ((int64_t(length) + 4) & ~int64_t(3)));
}

// A section divider: its type, and the blend key of the group it opens.
long ReadSection(gCStream& stream, gCPsdIO::CLayerRecord& record, uint32_t length)
{
    if (length >= 4)
    {
        uint32_t type = 0;
        if (long r = stream.ReadUint32Flip(type))
            return r;
        record.m_nSectionType = int32_t(type);
    }
    // The signature and key follow the type in every block that has room
    // for them, also in the longer form that adds a sub-type after them.
    if (length < 12)
    {
        record.m_nBlendKey = gCPsdIO::FourCC("pass");
        return 0;
    }
    uint32_t signature = 0;
    if (long r = stream.ReadUint32Flip(signature))
        return r;
    if (signature == k8BIM)
        return stream.ReadUint32Flip(record.m_nBlendKey);
    return 0;
}

// A type tool block is kept whole, header and data, for the text reader.
long CopyTextBlock(gCStream& stream, gCPsdIO::CLayerRecord& record, uint32_t key, uint32_t length)
{
    if (length > uint64_t(PsdBytes::Remaining(stream)))
        return 17;
    if (!record.m_pTextData)
    {
        record.m_pTextData.reset(new gCPsdIO::CTextLayerData);
        if (!record.m_pTextData)
            return 5;
    }
    std::unique_ptr<gCMemFile> copy(new gCMemFile);
    if (!copy)
        return 5;
    long r = PsdBytes::Write32(*copy, k8BIM);
    if (!r)
        r = PsdBytes::Write32(*copy, key);
    if (!r)
        r = PsdBytes::Write32(*copy, length);
    if (!r)
        r = copy->GrowBy(int64_t(length));
    if (r)
        return r;
    if (length != 0)
        if (long r2 = stream.ReadBlock(copy->GetBlock()->m_pData + 12, int64_t(length)))
            return r2;
    if (long r2 = copy->SetFilePos(12))
        return r2;
    record.m_pTextData->m_pBlockCopy = std::move(copy);
    gCMemFile& block = *record.m_pTextData->m_pBlockCopy;
    if (long r2 = gCPsdIO::ReadTextLayerInfo(block, record, key))
        return r2;
    // Whoever takes the copy over finds it where the block's data begins.
    return block.SetFilePos(12);
}

// The additional layer information blocks up to `end`.
long ReadAdditionalInfo(gCStream& stream, gCPsdIO::CLayerRecord& record, int64_t end)
{
    while (end - stream.GetFilePos() >= 12)
    {
        const int64_t start = stream.GetFilePos();
        uint32_t signature = 0, key = 0, length = 0;
        if (long r = stream.ReadUint32Flip(signature))
            return r;
        if (signature != k8BIM)
            break;
        long r = stream.ReadUint32Flip(key);
        if (!r)
            r = stream.ReadUint32Flip(length);
        if (r)
            return r;
        if (int64_t(length) > end - start - 12)
            break;
        if (key == kLuni && length >= 4)
        {
            // A name that does not fit the block is no name: the Pascal one
            // stays, as it does for any other failure here.
            const uint32_t most = (length - 4) / 2;
            gCString name = record.m_csName;
            if (gCPsdIO::ReadUniString(stream, name, most) == 0)
                record.m_csName = name;
        }
        else if (key == kLsct)
            r = ReadSection(stream, record, length);
        else if (key == kTySh || key == kTySh5)
            r = CopyTextBlock(stream, record, key, length);
        if (r)
            return r;
        // Blocks are not padded: the length is used as it stands.
        if (long r2 = stream.SetFilePos(start + 12 + int64_t(length)))
            return r2;
    }
    return 0;
}

// Bounds and channels; 17 for too many channels or a length past the end.
long ReadRecordChannels(gCStream& stream, gCPsdIO::CLayerRecord& record, uint16_t colourMode)
{
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    long r = stream.ReadInt32Flip(top);
    if (!r)
        r = stream.ReadInt32Flip(left);
    if (!r)
        r = stream.ReadInt32Flip(bottom);
    if (!r)
        r = stream.ReadInt32Flip(right);
    if (r)
        return r;
    record.m_rcBounds = right < left || bottom < top ? gCRect() : gCRect(left, top, right, bottom);
    uint16_t channels = 0;
    if (long r2 = stream.ReadUint16Flip(channels))
        return r2;
    if (channels > gCPsdIO::kMaxLayerChannels)
        return 17;
    if (long r2 = record.m_aChannels.SetSize(channels, -1))
        return r2;
    const int64_t length = stream.Length();
    for (uint16_t c = 0; c < channels; ++c)
    {
        gCPsdIO::CChannelInfo& info = record.m_aChannels.GetData()[c];
        if (long r2 = stream.ReadInt16Flip(info.m_nID))
            return r2;
        if (long r2 = stream.ReadUint32Flip(info.m_nLength))
            return r2;
        if (int64_t(info.m_nLength) > length)
            return 17;
        if (colourMode == 1 && info.m_nID == 0)
            info.m_nID = 3;
    }
    return 0;
}

// One record; `ended` is set when its blend signature is not '8BIM'.
long ReadRecord(gCStream& stream, gCPsdIO::CLayerRecord& record, uint16_t colourMode, bool& ended)
{
    if (long r = ReadRecordChannels(stream, record, colourMode))
        return r;
    uint32_t signature = 0;
    if (long r = stream.ReadUint32Flip(signature))
        return r;
    if (signature != k8BIM)
    {
        ended = true;
        return 0;
    }
    uint8_t clipping = 0, filler = 0;
    long r = stream.ReadUint32Flip(record.m_nBlendKey);
    if (!r)
        r = stream.ReadUint8(record.m_nOpacity);
    if (!r)
        r = stream.ReadUint8(clipping);
    if (!r)
        r = stream.ReadUint8(record.m_nFlags);
    if (!r)
        r = stream.ReadUint8(filler);
    uint32_t extra = 0;
    if (!r)
        r = stream.ReadUint32Flip(extra);
    if (r || extra == 0)
        return r;
    // Refused before anything inside it is read or allocated.
    if (extra > uint64_t(PsdBytes::Remaining(stream)))
        return 17;
    const int64_t start = stream.GetFilePos(), end = start + int64_t(extra);
    r = SkipInside(stream, end); // layer mask data
    if (!r)
        r = SkipInside(stream, end); // blending ranges
    if (!r)
        r = ReadName(stream, record, end);
    if (!r)
        r = ReadAdditionalInfo(stream, record, end);
    if (r)
        return r;
    return stream.SetFilePos(end);
}
} // namespace psdiolayers

long gCPsdIO::ReadLayerRecords(gCStream& stream, CLayerRecordList& records, uint16_t colourMode,
                               int32_t& mergedAlpha)
{
    int16_t signedCount = 0;
    if (long r = stream.ReadInt16Flip(signedCount))
        return r;
    mergedAlpha = signedCount < 0 ? 1 : 0;
    const long count = signedCount < 0 ? -long(signedCount) : long(signedCount);
    records.DeleteAll();
    if (count < 1)
        return 0;
    // A count the bytes cannot hold is damage, refused before anything is
    // made for it: a few bytes could otherwise claim 32767 layers.
    if (uint64_t(count) * psdiolayers::kSmallestRecord > uint64_t(PsdBytes::Remaining(stream)))
        return 17;
    if (long r = records.SetSize(count, -1))
        return r;
    for (long k = 0; k < count; ++k)
    {
        records.GetData()[k] = new CLayerRecord;
        if (!records.GetData()[k])
        {
            records.DeleteAll();
            return 5;
        }
    }
    for (long k = 0; k < count; ++k)
    {
        bool ended = false;
        if (long r = psdiolayers::ReadRecord(stream, *records.GetData()[k], colourMode, ended))
            return r;
        if (ended)
        {
            // Only the records read whole are layers; the rest were never
            // in the file.
            for (long j = k; j < count; ++j)
                delete records.GetData()[j];
            records.RemoveAt(k, count - k);
            break;
        }
    }
    return 0;
}

