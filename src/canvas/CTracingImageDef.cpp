/*
 * Stores the tracing settings as a run of tagged records and reads them back. As read, a record is
 * a 32-bit tag, a 64-bit payload size and the payload. The reader steps by that size, so records
 * may come in any order and a missing one leaves its field as it was. Both directions share the
 * tag numbers and must agree on the payload type behind each.
 */
#include "CTracingImageDef.h"

#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace
{
// These numbers are part of the stored data: renumbering one would send existing records to the
// wrong field.
enum : int32_t
{
    kTracingTagVisible = 0,
    kTracingTagAutoTrace = 1,
    kTracingTagFitMode = 2,
    kTracingTagOpacity = 3,
    kTracingTagExtra = 4,
    kTracingTagScale = 5,
    kTracingTagOffset = 6,
    kTracingTagPath = 7,
};
} // namespace

long CTracingImageDef::PersistTracingDef(gCStream* stream) const
{
    if (!stream)
        return 6;
    using P = gCPersistencyUtils;
    if (long r = P::WritePersistencyData(stream, kTracingTagVisible, m_fVisible))
        return r;
    if (long r = P::WritePersistencyData(stream, kTracingTagAutoTrace, m_fAutoTrace))
        return r;
    if (long r = P::WritePersistencyData(stream, kTracingTagFitMode, m_nFitMode))
        return r;
    if (long r = P::WritePersistencyData(stream, kTracingTagOpacity, m_rOpacity))
        return r;
    if (long r = P::WritePersistencyData(stream, kTracingTagExtra, m_rExtra))
        return r;
    if (long r = P::WritePersistencyData(stream, kTracingTagScale, m_rScale))
        return r;
    if (long r = P::WritePersistencyData(stream, kTracingTagOffset, m_ptOffset))
        return r;
    return P::WritePersistencyData(stream, kTracingTagPath, m_csPath);
}

long CTracingImageDef::InitialiseFromStream(gCStream* stream)
{
    if (!stream)
        return 6;
    // The records are taken to fill the rest of the stream, so nothing else may follow them.
    const int64_t end = stream->Length();
    for (;;)
    {
        const int64_t at = stream->GetFilePos();
        if (at >= end)
            return 0;
        // A header cut short, or a size that is negative or runs past the
        // stream, ends the record: seeking by it would leave the stream.
        if (end - at < 12)
            return 2;
        int32_t tag = 0;
        int64_t size = 0;
        if (stream->ReadInt32(tag) || stream->ReadInt64(size))
            return 2;
        // Comparing with what is left, instead of adding the size to the position, keeps a huge
        // size from overflowing.
        const int64_t payload = stream->GetFilePos();
        if (size < 0 || size > end - payload)
            return 2;
        long r = 0;
        switch (tag)
        {
        case kTracingTagVisible:
            r = stream->ReadInt32(m_fVisible);
            break;
        case kTracingTagAutoTrace:
            r = stream->ReadInt32(m_fAutoTrace);
            break;
        case kTracingTagFitMode:
            r = stream->ReadInt32(m_nFitMode);
            break;
        case kTracingTagOpacity:
            r = stream->ReadReal(m_rOpacity);
            break;
        case kTracingTagExtra:
            r = stream->ReadReal(m_rExtra);
            break;
        case kTracingTagScale:
            r = stream->ReadReal(m_rScale);
            break;
        case kTracingTagOffset:
        {
            // Both halves are read before the offset is set, so a failed second read leaves the
            // old pair whole.
            int32_t x = 0, y = 0;
            r = stream->ReadInt32(x);
            if (!r)
                r = stream->ReadInt32(y);
            if (!r)
                m_ptOffset = gCPoint(x, y);
            break;
        }
        case kTracingTagPath:
        {
            gCString path;
            r = stream->ReadString(path);
            if (!r)
            {
                path.Trim(gCString(u"\t \n\r"));
                m_csPath = path;
            }
            break;
        }
        default:
            break;
        }
        if (r)
            return 2;
        // Seeks to the payload's stated end however much was read, which is what skips an unknown
        // tag. With a header at 0 and a size of 4, the next record starts at 16.
        if (long s = stream->SetFilePos(payload + size))
            return s;
    }
}
