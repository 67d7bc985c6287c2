// The memory stream: its growth rule, positions past the end, lengths, its
// strings with their NULs, borrowed blocks and copies.
#include <cstring>
#include <memory>

#include "FailingMemory.h"
#include "FileioTestSupport.h"
#include "gCMemFile.h"

using namespace std::literals;

namespace
{
// Growth is triggered when the length reaches the capacity, not when it would pass it. With a
// capacity of 2048, 2047 bytes cause no growth, while one more byte, which would still have
// fitted, takes the capacity to 4096. One spare byte therefore remains behind the data.
TEST(MemFileTest, GrowsOnlyWhenTheCapacityIsReachedAndThenByTheMargin)
{
    gCMemFile file;
    EXPECT_EQ(file.GetCapacity(), 2048u);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.m_nStreamKind, 2);
    const Bytes bytes(2047, 1);
    ASSERT_EQ(file.WriteBlock(bytes.data(), 2047), 0);
    EXPECT_EQ(file.GetCapacity(), 2048u);
    ASSERT_EQ(file.WriteUint8(2), 0);
    EXPECT_EQ(file.GetSize(), 2048u);
    EXPECT_EQ(file.GetCapacity(), 4096u);
    // Writing inside the data overwrites it and changes no length.
    ASSERT_EQ(file.SetFilePos(10), 0);
    ASSERT_EQ(file.WriteInt32(-1), 0);
    EXPECT_EQ(file.GetSize(), 2048u);
}

// Growing by a fixed margin would copy the whole file again every 2048
// bytes; a file written in small pieces must be copied only a bounded number
// of times, whatever the pieces, and hold exactly what was written.
TEST(MemFileTest, ManySmallWritesReallocateABoundedNumberOfTimes)
{
    // One pattern of writing. Whole pieces are written until the total is reached, so the end can
    // overshoot it: 7-byte pieces aimed at 3000000 stop at 3000004.
    struct SCase
    {
        size_t piece;
        size_t total;
        bool throughPositions; // the end moved on by SetFilePos, then filled
        bool borrowed;         // over a block of the caller's
    };
    // Past 8 MiB the block is made afresh instead of lengthened in place.
    for (const SCase& c : {SCase{1, 200000, false, false}, SCase{7, 3000000, false, false},
                           SCase{3000, 6000000, false, false}, SCase{13, 1000000, true, false},
                           SCase{65536, 12000000, false, false}, SCase{40000, 10000000, true, true}})
    {
        CMemBlock block;
        // The borrowed block has to hold something at first; SetLength(0) below then empties it,
        // so both kinds of file start at length 0.
        ASSERT_TRUE(block.Resize(1, 0));
        std::unique_ptr<gCMemFile> owned = c.borrowed ? std::make_unique<gCMemFile>(&block)
                                                      : std::make_unique<gCMemFile>();
        gCMemFile& file = *owned;
        if (c.borrowed)
        {
            ASSERT_EQ(file.SetLength(0), 0);
        }
        Bytes expected;
        expected.reserve(c.total);
        uint32_t seed = uint32_t(c.piece);
        Bytes piece(c.piece);
        uint64_t capacity = file.GetCapacity();
        int reallocations = 0;
        while (expected.size() < c.total)
        {
            // Every piece differs from its neighbours, so a byte out of place shows.
            seed = seed * 1664525u + 1013904223u;
            for (size_t k = 0; k < piece.size(); ++k)
                piece[k] = uint8_t((seed >> 24) + k * 7);
            if (c.throughPositions)
            {
                // Seeking one piece past the end and back must leave the length alone, so that the
                // write below still begins at the old end.
                const int64_t at = int64_t(expected.size());
                ASSERT_EQ(file.SetFilePos(at + int64_t(c.piece)), 0);
                ASSERT_EQ(file.SetFilePos(at), 0);
            }
            ASSERT_EQ(file.WriteBlock(piece.data(), int64_t(piece.size())), 0);
            expected.insert(expected.end(), piece.begin(), piece.end());
            // A changed capacity stands for a reallocation, since the file keeps no count of its
            // own.
            if (file.GetCapacity() != capacity)
            {
                // This is what keeps the copying bounded. If each growth leaves at least as much
                // room as there is data, the length must double before the next one.
                EXPECT_GE(file.GetCapacity(), 2 * file.GetSize()) << c.piece;
                capacity = file.GetCapacity();
                ++reallocations;
            }
        }
        // Doubling from 2048 bytes: one growth per doubling of the length.
        int doublings = 0;
        // For 200000 bytes n runs from 2048 to 131072, which makes 7 doublings, so at most 8
        // reallocations are accepted.
        for (size_t n = 2048; n < expected.size(); n *= 2)
            ++doublings;
        EXPECT_LE(reallocations, doublings + 1) << c.piece;
        EXPECT_EQ(file.GetSize(), expected.size());
        EXPECT_EQ(file.GetFilePos(), int64_t(expected.size()));
        EXPECT_TRUE(MemBytes(file) == expected) << c.piece;
        if (c.borrowed)
        {
            // Growth may move the bytes, but the file must go on using the caller's CMemBlock
            // object and not swap in one of its own.
            EXPECT_EQ(file.GetBlock(), &block);
        }
        // A large growth that cannot be had leaves the file as it was.
        {
            CFailingMemory failing;
            // The seek succeeds even while memory fails, because it allocates nothing. The write
            // at capacity + 1 is what needs the growth, and it reports 5.
            ASSERT_EQ(file.SetFilePos(int64_t(file.GetCapacity()) + 1), 0);
            EXPECT_EQ(file.WriteUint8(1), 5);
        }
        EXPECT_EQ(file.GetSize(), expected.size());
        EXPECT_TRUE(MemBytes(file) == expected) << c.piece;
    }
}

// A refused growth returns 5 and must leave length, capacity and contents as they were. The block
// of 5000 bytes would end at 5003, well past the 2048 available, so it cannot be written without
// growing.
TEST(MemFileTest, GrowthThatCannotBeHadChangesNothing)
{
    gCMemFile file;
    ASSERT_EQ(file.WriteBlock("abc", 3), 0);
    const Bytes big(5000, 1);
    {
        CFailingMemory failing;
        EXPECT_EQ(file.WriteBlock(big.data(), int64_t(big.size())), 5);
        EXPECT_EQ(file.SetLength(100000), 5);
        ASSERT_EQ(file.SetFilePos(100000), 0);
        EXPECT_EQ(file.WriteUint8(1), 5);
        // The failed write at 100000 leaves the position out there, so it is put back to the end
        // of the data by hand.
        ASSERT_EQ(file.SetFilePos(3), 0);
    }
    EXPECT_EQ(file.GetSize(), 3u);
    EXPECT_EQ(file.GetFilePos(), 3);
    EXPECT_EQ(file.GetCapacity(), 2048u);
    EXPECT_EQ(MemBytes(file), (Bytes{'a', 'b', 'c'}));
    // A negative amount is a bad argument, 6, as opposed to the 5 for memory that cannot be had.
    EXPECT_EQ(file.GrowBy(-1), 6);
    // Memory works again here, so the 5 comes from the size alone. Adding even one spare byte to
    // UINT64_MAX would wrap to 0, and a length that wrapped could pass for a tiny request.
    EXPECT_EQ(file.SetLength(UINT64_MAX), 5);
}

// A reader that seeks by a length it was handed must meet the end there,
// not data made up to meet it: a damaged record's length once grew a stream
// by gigabytes. A writer that seeks past the end and writes still gets the
// gap, zeroed, as on a disk file.
TEST(MemFileTest, PositionsPastTheEndGrowNothingUntilAWriteThere)
{
    // Both kinds of block start with the same three bytes, and the same answers are expected from
    // each.
    for (const bool borrowed : {false, true})
    {
        SCOPED_TRACE(borrowed ? "borrowed block" : "own block");
        CMemBlock block;
        ASSERT_TRUE(block.Resize(3, 0));
        std::memcpy(block.m_pData, "abc", 3);
        std::unique_ptr<gCMemFile> owned = borrowed ? std::make_unique<gCMemFile>(&block)
                                                    : std::make_unique<gCMemFile>();
        gCMemFile& file = *owned;
        if (!borrowed)
        {
            ASSERT_EQ(file.WriteBlock("abc", 3), 0);
        }
        const uint64_t capacity = file.GetCapacity();
        // A position of one tebibyte is accepted and reported back, while length and capacity stay
        // put: the position is only a number until something is written there.
        EXPECT_EQ(file.SetFilePos(int64_t(1) << 40), 0);
        EXPECT_EQ(file.GetFilePos(), int64_t(1) << 40);
        EXPECT_EQ(file.GetSize(), 3u);
        EXPECT_EQ(file.Length(), 3);
        EXPECT_EQ(file.GetCapacity(), capacity);
        EXPECT_TRUE(file.FileEnd());
        uint8_t byte = 7;
        // The fixed-size and string reads answer 16 at the end. ReadBufferLen differs: it succeeds
        // and tells of the end through a count of 0, so its callers must look at the count.
        EXPECT_EQ(file.ReadUint8(byte), 16);
        char buffer[4] = {};
        EXPECT_EQ(file.ReadBlock(buffer, 4), 16);
        int64_t got = -1;
        EXPECT_EQ(file.ReadBufferLen(buffer, 4, got), 0);
        EXPECT_EQ(got, 0);
        gCString text(u"kept");
        EXPECT_EQ(file.ReadString(text), 16);
        EXPECT_EQ(file.ReadAsciiString(text), 16);
        EXPECT_EQ(file.SetFilePos(-1), 6);

        // The data ends at 3 and the write lands at 6, so bytes 3 to 5 become the zeroed gap and
        // the length becomes 7.
        ASSERT_EQ(file.SetFilePos(6), 0);
        ASSERT_EQ(file.WriteUint8(9), 0);
        EXPECT_EQ(MemBytes(file), (Bytes{'a', 'b', 'c', 0, 0, 0, 9}));
        EXPECT_EQ(file.GetFilePos(), 7);
        EXPECT_EQ(file.Rewind(), 0);
        EXPECT_FALSE(file.FileEnd());
        EXPECT_EQ(file.FastForward(), 0);
        EXPECT_EQ(file.GetFilePos(), 7);
    }
}

// Shrinking gives memory back and pulls the position in with the end, here from 5000 to 10. The
// capacity becomes the length plus the one spare byte, 11. Lengthening to 20 then has to grow
// again, to 20 + 2048 = 2068.
TEST(MemFileTest, SetLengthShrinksTheBlockAndZeroesWhatItAdds)
{
    gCMemFile file;
    // A filler other than 0 makes old bytes distinguishable from the zeros that SetLength must put
    // in.
    const Bytes bytes(5000, 0xEE);
    ASSERT_EQ(file.WriteBlock(bytes.data(), 5000), 0);
    ASSERT_EQ(file.SetLength(10), 0);
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_EQ(file.GetFilePos(), 10);
    EXPECT_EQ(file.GetCapacity(), 11u);

    ASSERT_EQ(file.SetLength(20), 0);
    EXPECT_EQ(file.GetCapacity(), 2068u);
    const Bytes data = MemBytes(file);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 10), Bytes(10, 0xEE));
    EXPECT_EQ(Bytes(data.begin() + 10, data.end()), Bytes(10, 0));
}

// Wide strings are stored as two bytes per unit, low byte first, closed by a two-byte NUL. A
// nonzero lineEnd puts CR and LF before the NUL. An empty string without a line end writes nothing
// at all, not even the NUL, so a reader cannot count on finding one string per call.
TEST(MemFileTest, StringsEndInANul)
{
    struct
    {
        std::u16string text;
        long lineEnd;
        Bytes bytes;
    } cases[] = {
        {u"ab", 0, {0x61, 0, 0x62, 0, 0, 0}},
        {u"", 0, {}},
        {u"", 1, {0x0D, 0, 0x0A, 0, 0, 0}},
        {u"ab", 1, {0x61, 0, 0x62, 0, 0x0D, 0, 0x0A, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << ::testing::PrintToString(c.text) << " line end " << c.lineEnd);
        gCMemFile file;
        EXPECT_EQ(file.WriteString(gCString(c.text.c_str()), c.lineEnd), 0);
        EXPECT_EQ(MemBytes(file), c.bytes);
    }
    // Here a character and the NUL take one byte each. The second call, empty and without a line
    // end, adds nothing, which leaves a single NUL at the end.
    gCMemFile ascii;
    EXPECT_EQ(ascii.WriteAsciiString(gCString(u"ab"), 1), 0);
    EXPECT_EQ(ascii.WriteAsciiString(gCString(), 0), 0);
    EXPECT_EQ(MemBytes(ascii), (Bytes{0x61, 0x62, 0x0D, 0x0A, 0}));
}

TEST(MemFileTest, ReadStringReadsToEachNulAndToTheEnd)
{
    gCMemFile file;
    ASSERT_EQ(file.WriteString(gCString(u"ab"), 0), 0);
    ASSERT_EQ(file.WriteString(gCString(u"cd"), 0), 0);
    // Three bytes give one whole unit, 'e', and half of another. The stray 'f' never reaches the
    // text, yet the position still moves over it to 6 + 6 + 3 = 15.
    ASSERT_EQ(file.WriteBlock("e\0f", 3), 0);
    ASSERT_EQ(file.Rewind(), 0);
    gCString text;
    EXPECT_EQ(file.ReadString(text), 0);
    EXPECT_EQ(Units(text), u"ab");
    EXPECT_EQ(file.ReadString(text), 0);
    EXPECT_EQ(Units(text), u"cd");
    // No NUL before the end: what there is, the end, and 16.
    EXPECT_EQ(file.ReadString(text), 16);
    EXPECT_EQ(Units(text), u"e");
    EXPECT_EQ(file.GetFilePos(), 15);
    EXPECT_EQ(file.ReadString(text), 16);
}

// A CR LF or LF CR pair right before the end of a string becomes one LF, while a lone CR stays.
// The count of 11 leaves out the literal's own NUL, so "d\r" is ended by the end of the data. That
// still returns 0, unlike ReadString, which returns 16 for an unterminated string; 16 comes here
// once nothing is left.
TEST(MemFileTest, ReadAsciiStringTurnsAFinalPairIntoOneLF)
{
    gCMemFile file;
    ASSERT_EQ(file.WriteBlock("ab\r\n\0c\n\r\0d\r", 11), 0);
    ASSERT_EQ(file.Rewind(), 0);
    gCString text;
    EXPECT_EQ(file.ReadAsciiString(text), 0);
    EXPECT_EQ(Units(text), u"ab\n");
    EXPECT_EQ(file.GetFilePos(), 5);
    EXPECT_EQ(file.ReadAsciiString(text), 0);
    EXPECT_EQ(Units(text), u"c\n");
    EXPECT_EQ(file.ReadAsciiString(text), 0);
    EXPECT_EQ(Units(text), u"d\r");
    EXPECT_EQ(file.ReadAsciiString(text), 16);
}

// A short read is a success: from position 1 of 3 bytes, a request for 8 yields 2, and the next
// one yields 0.
TEST(MemFileTest, ReadBufferLenTellsHowManyBytesCame)
{
    gCMemFile file;
    ASSERT_EQ(file.WriteBlock("abc", 3), 0);
    ASSERT_EQ(file.SetFilePos(1), 0);
    char buffer[8] = {};
    int64_t got = -1;
    EXPECT_EQ(file.ReadBufferLen(buffer, 8, got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(file.ReadBufferLen(buffer, 8, got), 0);
    EXPECT_EQ(got, 0);
}

// The file works directly in the caller's block, whose whole count is taken as the initial length.
// After a growth the count includes the margin, so the block alone no longer tells where the data
// ends.
TEST(MemFileTest, ABorrowedBlockIsTheDataAndOutlivesTheFile)
{
    CMemBlock block;
    ASSERT_TRUE(block.Resize(10, 1));
    block.m_pData[0] = 42;
    {
        gCMemFile file(&block);
        EXPECT_EQ(file.m_nStreamKind, 0);
        EXPECT_EQ(file.Length(), 10);
        uint8_t byte = 0;
        EXPECT_EQ(file.ReadUint8(byte), 0);
        EXPECT_EQ(byte, 42);
        // Growing it grows the caller's block.
        ASSERT_EQ(file.FastForward(), 0);
        ASSERT_EQ(file.WriteUint8(7), 0);
        EXPECT_EQ(block.m_nCount, 11u + 2048u);
    }
    // The bytes are reached through m_pData afresh, since the growth may have moved them; a
    // pointer taken before it could dangle.
    EXPECT_EQ(block.m_pData[0], 42);
    EXPECT_EQ(block.m_pData[10], 7);
}

// A null block is not an empty file. Reads return 17 and leave the value as it was, and anything
// that needs room returns 5. Position 0 is accepted, but 5 is refused with 6, although a file with
// data accepts positions past its end.
TEST(MemFileTest, WithoutDataReadsAndPositionsAreRefused)
{
    gCMemFile file(nullptr);
    int32_t value = 3;
    gCString text;
    EXPECT_EQ(file.ReadInt32(value), 17);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(file.ReadString(text), 17);
    EXPECT_EQ(file.ReadString2(text), 17);
    EXPECT_EQ(file.ReadAsciiString(text), 17);
    EXPECT_EQ(file.Rewind(), 17);
    EXPECT_EQ(file.SetFilePos(0), 0);
    EXPECT_EQ(file.SetFilePos(5), 6);
    EXPECT_EQ(file.GrowBy(1), 5);
    EXPECT_EQ(file.SetLength(1), 5);
    EXPECT_EQ(file.WriteInt32(1), 5);
    EXPECT_TRUE(file.FileEnd());
}

// The copy drops its former contents, goes back to position 0 and owns its memory, kind 2, even
// though the source borrows its block.
TEST(MemFileTest, CopyMakesAnOwnedCopyOfTheData)
{
    CMemBlock block;
    ASSERT_TRUE(block.Resize(4, 0));
    std::memcpy(block.m_pData, "wxyz", 4);
    gCMemFile source(&block);
    gCMemFile copy;
    ASSERT_EQ(copy.WriteBlock("old", 3), 0);
    EXPECT_EQ(copy.Copy(source), 0);
    EXPECT_EQ(copy.m_nStreamKind, 2);
    EXPECT_EQ(copy.GetFilePos(), 0);
    EXPECT_EQ(MemBytes(copy), (Bytes{'w', 'x', 'y', 'z'}));
    // Changing the source's block afterwards shows that the two share no bytes.
    block.m_pData[0] = 'W';
    EXPECT_EQ(MemBytes(copy)[0], 'w');
}

// The second argument picks the start: 0 copies from the beginning and hands over the source's
// position, 6; 1 copies from the current position and leaves the destination at 0. The third is a
// byte count, with -1 for everything to the end. The source stays at 6 throughout, or the later
// copies would not start with '6'.
TEST(MemFileTest, CopyToReplacesTheDestinationsData)
{
    gCMemFile source;
    ASSERT_EQ(source.WriteBlock("0123456789", 10), 0);
    ASSERT_EQ(source.SetFilePos(6), 0);
    gCMemFile whole;
    ASSERT_EQ(whole.WriteBlock("old data", 8), 0);
    EXPECT_EQ(source.CopyTo(whole, 0, -1), 0);
    EXPECT_EQ(MemBytes(whole), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    EXPECT_EQ(whole.GetFilePos(), 6);
    gCMemFile tail;
    EXPECT_EQ(source.CopyTo(tail, 1, -1), 0);
    EXPECT_EQ(MemBytes(tail), (Bytes{'6', '7', '8', '9'}));
    EXPECT_EQ(tail.GetFilePos(), 0);
    gCMemFile part;
    EXPECT_EQ(source.CopyTo(part, 1, 2), 0);
    EXPECT_EQ(MemBytes(part), (Bytes{'6', '7'}));
    // Of the negative counts tried, -1 has a meaning and -5 is refused. A file cannot be copied
    // onto itself, because replacing the destination's data would destroy the source.
    EXPECT_EQ(source.CopyTo(part, 1, -5), 6);
    EXPECT_EQ(source.CopyTo(source, 0, -1), 6);
}
} // namespace
