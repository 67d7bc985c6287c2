/*
 * Writes values as records of a 12-byte header and a payload, and reads such headers back with
 * their bounds checked. Values of fixed size go through WriteRecord with their byte count given up
 * front. Text and images have no size known for certain beforehand, so text has its size field
 * corrected after writing and an image is encoded into memory first. The size has to match the
 * payload exactly, because a reader finds the next record by it.
 */
#include "gCPersistencyUtils.h"

#include "CImageEncoderFace.h"
#include "gCMemFile.h"
#include "gCStream.h"

namespace
{
// Four bytes of tag and eight of size make the 12 that ReadPersistencyHeader and gCRecordReader
// count on; a change here must be made there too.
long WriteHeader(gCStream* stream, int32_t tag, int64_t size)
{
    if (long r = stream->WriteInt32(tag))
        return r;
    return stream->WriteInt64(size);
}

// The payload comes as a callable so that the stream is not touched before the null test and the
// header. Its byte count is not compared with `size`, so each caller's number must equal what its
// stream call writes.
template <class Payload>
long WriteRecord(gCStream* stream, int32_t tag, int64_t size, Payload payload)
{
    if (!stream)
        return 6;
    if (long r = WriteHeader(stream, tag, size))
        return r;
    return payload();
}
} // namespace

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, char value)
{
    return WriteRecord(stream, tag, 1, [&] { return stream->WriteInt8(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, unsigned char value)
{
    return WriteRecord(stream, tag, 1, [&] { return stream->WriteUint8(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, int32_t value)
{
    return WriteRecord(stream, tag, 4, [&] { return stream->WriteInt32(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, uint32_t value)
{
    return WriteRecord(stream, tag, 4, [&] { return stream->WriteUint32(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, float value)
{
    return WriteRecord(stream, tag, 4, [&] { return stream->WriteReal(value); });
}

// The overload chosen fixes the record's size: the same number passed as int64_t takes 8 bytes and
// as int32_t takes 4, so changing a variable's type at a call changes the stored format.
long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, int64_t value)
{
    return WriteRecord(stream, tag, 8, [&] { return stream->WriteInt64(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, uint64_t value)
{
    return WriteRecord(stream, tag, 8, [&] { return stream->WriteUint64(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, double value)
{
    return WriteRecord(stream, tag, 8, [&] { return stream->WriteReal64(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, const gCPoint& value)
{
    return WriteRecord(stream, tag, 8, [&] { return stream->WritePoint(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, const gCRPoint& value)
{
    return WriteRecord(stream, tag, 8, [&] { return stream->WriteRPoint(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, const C3RPoint& value)
{
    return WriteRecord(stream, tag, 12, [&] { return stream->Write3RPoint(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, const gCRect& value)
{
    return WriteRecord(stream, tag, 16, [&] { return stream->WriteRect(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, const gCRRect& value)
{
    return WriteRecord(stream, tag, 16, [&] { return stream->WriteRRect(value); });
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, gCString value)
{
    if (!stream)
        return 6;
    // Units of the text plus CR LF, and a NUL on a memory file.
    const int64_t unit = stream->m_fTextAsAscii ? 1 : 2;
    const int64_t nul = stream->m_nStreamKind == 1 ? 0 : 1;
    // The expected size, with 2 for CR LF. "abc" as UTF-16 gives (3 + 2) * 2 = 10 bytes on a
    // stream of kind 1 and 12 elsewhere; as 8-bit text it gives 5 and 6.
    const int64_t size = (int64_t(value.GetLength()) + 2 + nul) * unit;
    if (long r = stream->WriteInt32(tag))
        return r;
    // Tag and size are written separately here because the size field's own position is needed for
    // the correction below.
    const int64_t sizeAt = stream->GetFilePos();
    if (long r = stream->WriteInt64(size))
        return r;
    const int64_t payloadAt = stream->GetFilePos();
    if (long r = stream->WriteString(value, 1))
        return r;
    // 8-bit text can come out shorter than the string (a character pair
    // becomes one '?', a long text is cut): the size tells what is there.
    const int64_t end = stream->GetFilePos();
    if (end - payloadAt == size)
        return 0;
    // Goes back over the size field and then returns to the end, so that the next record follows
    // the text. For example, 8-bit "a" plus a character pair on a stream of kind 1 is expected to
    // take 5 bytes but takes 4, and 4 is stored.
    if (long r = stream->SetFilePos(sizeAt))
        return r;
    if (long r = stream->WriteInt64(end - payloadAt))
        return r;
    return stream->SetFilePos(end);
}

long gCPersistencyUtils::WritePersistencyData(gCStream* stream, int32_t tag, CImageBase* image,
                                              const gCString& format)
{
    if (!stream)
        return 6;
    // Encoded aside, so that an encoder failing half-way leaves nothing of
    // its output behind the record.
    gCMemFile encoded;
    const long encodeResult =
        CImageEncoderFace::Write(encoded, image, format, CImageEncoderFace::m_sDefaultParams);
    const int64_t size = encodeResult == 0 ? encoded.Length() : 0;
    // The header is written even when encoding failed, so the records stay in step; if this write
    // fails as well, its error is the one returned.
    if (long r = WriteHeader(stream, tag, size))
        return r;
    if (encodeResult)
        return encodeResult;
    // Start and count are given outright, so the copy does not depend on the position the encoder
    // left.
    return stream->WriteStream(&encoded, 0, uint64_t(size));
}

long gCPersistencyUtils::WritePersistencyBlock(gCStream* stream, int32_t tag, const void* bytes,
                                               int64_t count)
{
    // Null bytes are refused even for a count of 0; a valid pointer with count 0 gives a record
    // that is only a header.
    if (!stream || !bytes || count < 0)
        return 6;
    if (long r = WriteHeader(stream, tag, count))
        return r;
    return stream->WriteBlock(bytes, count);
}

long gCPersistencyUtils::ReadPersistencyHeader(gCStream* stream, int32_t& tag, int64_t& size,
                                               int64_t end)
{
    if (!stream)
        return 6;
    const int64_t length = stream->Length();
    // An `end` past the stream is cut back to the stream's length, so an enclosing block cannot
    // widen the range.
    const int64_t limit = end < 0 || end > length ? length : end;
    int64_t position = 0;
    if (stream->GetFilePos(position) != 0 || limit - position < 12)
        return 16;
    int32_t readTag = 0;
    int64_t readSize = 0;
    if (long r = stream->ReadInt32(readTag))
        return r;
    if (long r = stream->ReadInt64(readSize))
        return r;
    // Subtracting keeps a huge size from overflowing, as adding it to the position could. With the
    // header at 100 and the limit at 150, the largest payload accepted is 38.
    if (readSize < 0 || readSize > limit - position - 12)
        return 16;
    // The caller's values are set only once every check has passed, so a failure leaves them as
    // they were.
    tag = readTag;
    size = readSize;
    return 0;
}
