#pragma once
#include <cstdint>

class gCStream;

// Reads a tagged block {int32 tag, int64 size, records}, whose records are
// the persistence records {int32 tag, int64 size, payload} of
// gCPersistencyUtils. Every length check of such a block is made here: the
// block must lie within the stream and each record within the block, and
// after a record the reader goes on at the record's end however much of the
// payload its owner read, so an unknown record, or a known one too short for
// its value, is simply stepped over.
//
//     gCRecordReader reader(stream);
//     if (long r = reader.OpenBlock(kTag)) return r;
//     for (bool more; !(r = reader.Next(more)) && more;)
//         switch (reader.Tag()) ...
class gCRecordReader
{
public:
    explicit gCRecordReader(gCStream* stream) : m_pStream(stream) {}

    // Reads the block's tag and size. 6 for a null stream or another tag;
    // 16 for a size that is negative or runs past the stream's end; a read
    // error as it comes. A stream that ends right after the header holds an
    // empty block: 0, and Next finds no record.
    [[nodiscard]] long OpenBlock(uint32_t tag);
    // Reads the records that run from the stream's position to its end,
    // with no block header around them (a payload made of records, handed
    // over on its own). 6 for a null stream; else 0, or the position's read
    // error.
    [[nodiscard]] long OpenRun();

    // Moves to the next record of the block, past the whole of the one
    // before. `more` is false at the end of the block or of the stream;
    // else the record's tag and size are at hand and the stream stands at
    // its payload. 16 for a record header cut short by the block's end or a
    // record size that is negative or overruns the block; a seek or read
    // error as it comes. Every failure leaves `more` false.
    [[nodiscard]] long Next(bool& more);

    int32_t Tag() const { return m_nTag; }
    int64_t Size() const { return m_nSize; }
    // True when the record's payload holds at least `bytes`.
    bool Fits(int64_t bytes) const { return m_nSize >= bytes; }
    gCStream* Stream() const { return m_pStream; }

private:
    gCStream* m_pStream;
    // Where the block ends, and where the next record starts.
    int64_t m_nEnd = 0;
    int64_t m_nNext = 0;
    int32_t m_nTag = 0;
    int64_t m_nSize = 0;
};
