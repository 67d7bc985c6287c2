#pragma once
#include <cstdint>
#include <vector>

#include "gCRecordReader.h"
#include "gCString.h"

class gCStream;

// Walks the records {int32 tag, int64 length, payload} of a resource
// package, of one of its group or file blocks, or of an install receipt,
// from the stream's position to its end, through the one record reader.
//
// The walk ends where the stream leaves no room for a record with at least
// one payload byte after its length, so an empty record at the very end is
// never read. A record whose payload runs past the end is still handed out
// (its owner may skip it) and ends the walk after it; a negative length is
// damage, answered 24 before anything of the record is trusted.
class CQK3PackageRecordWalk
{
public:
    explicit CQK3PackageRecordWalk(gCStream* stream);

    // The next record, the stream standing at its payload; `more` false at
    // the end. 24 for a negative length, 6 for a null stream, a read or seek
    // failure as it comes; every failure leaves `more` false.
    [[nodiscard]] long Next(bool& more);

    int32_t Tag() const { return m_nTag; }
    int64_t Size() const { return m_nSize; }
    // True when the payload claims more bytes than the stream holds.
    bool Overruns() const { return m_fOverrun; }
    // True when the record holds an int32 that lies within the stream.
    bool HoldsInt32() const { return !m_fOverrun && m_nSize >= 4; }

    // The payload as text: UTF-16 units up to the first NUL or line end,
    // with tabs, spaces and line ends trimmed from both ends. Only what
    // lies within the stream is read. 0, or 16 when the read fails.
    [[nodiscard]] long ReadText(gCString& text);
    [[nodiscard]] long ReadInt32(int32_t& value);
    // The whole payload; 24 when it does not lie within the stream, 5 when
    // it cannot be held, 16 when the read fails.
    [[nodiscard]] long ReadPayload(std::vector<unsigned char>& bytes);

    // Trims tabs, spaces, line feeds and carriage returns from both ends.
    static gCString Trimmed(const gCString& text);

private:
    gCStream* m_pStream;
    gCRecordReader m_Reader;
    bool m_fOpened = false;
    bool m_fDone = false;
    bool m_fOverrun = false;
    int64_t m_nNext = 0;
    int32_t m_nTag = 0;
    int64_t m_nSize = 0;
};
