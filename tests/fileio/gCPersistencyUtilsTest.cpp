// Tagged records: the exact bytes of each writer on both streams, string
// sizes in both text modes, image records through the encoder, and the
// reading side's header check.
#include "gCPersistencyUtils.h"
#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
using P = gCPersistencyUtils;

// Builds the 12 bytes expected before a payload: a 4-byte tag, then an 8-byte size, both lowest
// byte first. The casts to unsigned let a negative tag or size yield its two's complement bytes.
Bytes Header(int32_t tag, int64_t size)
{
    Bytes out;
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(uint32_t(tag) >> (8 * k)));
    for (int k = 0; k < 8; ++k)
        out.push_back(uint8_t(uint64_t(size) >> (8 * k)));
    return out;
}

// Takes the first array by value, so the caller's copy stays as it was and calls can be nested.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives each test a new file on disk, open for writing and reading. A failed open in SetUp is
// fatal, and the test body is then skipped.
class DiskRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCFRef ref(m_Folder.Path("records"));
        ASSERT_EQ(m_File.Open(&ref, 0), 0);
    }
    // What the file holds once its buffered bytes have been handed over.
    Bytes Written()
    {
        // Not fatal, because GoogleTest's ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_EQ(m_File.Flush(), 0);
        return ReadFileBytes(m_Folder.Native("records"));
    }

    // Declared before the file, so the file object is destroyed first, while the folder object
    // still exists.
    CTempFolder m_Folder;
    gCFile m_File;
};

TEST(PersistencyTest, AnInt32RecordIsSixteenBytes)
{
    gCMemFile file;
    EXPECT_EQ(P::WritePersistencyData(&file, 7, int32_t(5)), 0);
    // The bytes are spelled out instead of built with Header, so the layout is checked
    // independently of that helper.
    EXPECT_EQ(MemBytes(file), (Bytes{0x07, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0}));
}

TEST(PersistencyTest, EachValueTypeWritesItsSizeAndPayload)
{
    // The argument's type picks the overload and with it the payload size, hence the explicit
    // casts and suffixes.
    gCMemFile file;
    ASSERT_EQ(P::WritePersistencyData(&file, 1, char(-1)), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 2, (unsigned char)(0xAB)), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 3, uint32_t(0x01020304)), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 4, 0.5f), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 5, int64_t(-2)), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 6, uint64_t(3)), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 7, 2.0), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 8, gCPoint(1, -1)), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 9, gCRPoint(1.0f, 2.0f)), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 10, C3RPoint(1.0f, 2.0f, 3.0f)), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 11, gCRect(1, 2, 3, 4)), 0);
    // The tag has its top bit set and is negative as an int32_t; its four bytes must still come
    // out unchanged.
    ASSERT_EQ(P::WritePersistencyData(&file, int32_t(0xFF000012u), gCRRect(1, 2, 3, 4)), 0);

    Bytes expected;
    expected = Concat(expected, Concat(Header(1, 1), {0xFF}));
    expected = Concat(expected, Concat(Header(2, 1), {0xAB}));
    expected = Concat(expected, Concat(Header(3, 4), {4, 3, 2, 1}));
    // 0.5f is 0x3F000000, so its one nonzero byte comes last.
    expected = Concat(expected, Concat(Header(4, 4), {0, 0, 0, 0x3F}));
    expected =
        Concat(expected, Concat(Header(5, 8), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    expected = Concat(expected, Concat(Header(6, 8), {3, 0, 0, 0, 0, 0, 0, 0}));
    expected = Concat(expected, Concat(Header(7, 8), {0, 0, 0, 0, 0, 0, 0, 0x40}));
    expected = Concat(expected, Concat(Header(8, 8), {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    expected = Concat(expected, Concat(Header(9, 8), {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}));
    expected = Concat(expected,
                      Concat(Header(10, 12), {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));
    // Within each pair of a rectangle the second constructor argument is written first: 1, 2, 3, 4
    // is stored as 2, 1, 4, 3. The float rectangle below follows the same order, while points keep
    // theirs.
    expected =
        Concat(expected, Concat(Header(11, 16), {2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}));
    expected = Concat(
        expected, Concat(Header(int32_t(0xFF000012u), 16),
                         {0, 0, 0, 0x40, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x40, 0, 0, 0x40, 0x40}));
    EXPECT_EQ(MemBytes(file), expected);
    EXPECT_EQ(P::WritePersistencyData(nullptr, 1, int32_t(1)), 6);
    EXPECT_EQ(P::WritePersistencyData(nullptr, 1, gCString(u"x")), 6);
}

TEST_F(DiskRecords, StringRecordsOnADiskFile)
{
    EXPECT_EQ(P::WritePersistencyData(&m_File, 1, gCString(u"ab")), 0);
    EXPECT_EQ(P::WritePersistencyData(&m_File, 2, gCString()), 0);
    ASSERT_EQ(m_File.SetReadWriteTextAsAscii(1), 0);
    EXPECT_EQ(P::WritePersistencyData(&m_File, 3, gCString(u"ab")), 0);
    // A CR LF is added to the text: four 2-byte units make 8. The empty string still has its line
    // end, 4 bytes, and in 8-bit mode "ab" takes 4. No NUL is stored on disk.
    Bytes expected = Concat(Header(1, 8), {0x61, 0, 0x62, 0, 0x0D, 0, 0x0A, 0});
    expected = Concat(expected, Concat(Header(2, 4), {0x0D, 0, 0x0A, 0}));
    expected = Concat(expected, Concat(Header(3, 4), {0x61, 0x62, 0x0D, 0x0A}));
    EXPECT_EQ(Written(), expected);
}

TEST(PersistencyTest, StringRecordsOnAMemoryFileCountTheirNul)
{
    gCMemFile file;
    EXPECT_EQ(P::WritePersistencyData(&file, 1, gCString(u"ab")), 0);
    ASSERT_EQ(file.SetReadWriteTextAsAscii(1), 0);
    EXPECT_EQ(P::WritePersistencyData(&file, 2, gCString(u"ab")), 0);
    // The NUL adds one unit to the disk sizes: 8 + 2 = 10 bytes in 16-bit mode, 4 + 1 = 5 in 8-bit
    // mode.
    Bytes expected = Concat(Header(1, 10), {0x61, 0, 0x62, 0, 0x0D, 0, 0x0A, 0, 0, 0});
    expected = Concat(expected, Concat(Header(2, 5), {0x61, 0x62, 0x0D, 0x0A, 0}));
    EXPECT_EQ(MemBytes(file), expected);
}

// 8-bit text can be shorter than the string it comes from; the record's
// size must be what was written, or a reader steps into the next record.
TEST_F(DiskRecords, AnAsciiStringRecordsSizeIsWhatWasWritten)
{
    ASSERT_EQ(m_File.SetReadWriteTextAsAscii(1), 0);
    // A character pair outside Mac OS Roman becomes one '?'.
    EXPECT_EQ(P::WritePersistencyData(&m_File, 1, gCString(u"a\U0001F600b")), 0);
    // The 8-bit form holds at most 4095 bytes.
    const std::u16string longText(5000, u'x');
    EXPECT_EQ(P::WritePersistencyData(&m_File, 2, gCString(longText.c_str())), 0);
    EXPECT_EQ(P::WritePersistencyData(&m_File, 3, int32_t(9)), 0);

    ASSERT_EQ(m_File.Rewind(), 0);
    int32_t tag = 0;
    int64_t size = 0;
    ASSERT_EQ(P::ReadPersistencyHeader(&m_File, tag, size), 0);
    // "a?b" and CR LF. Counting the string's four UTF-16 units would have given 6.
    EXPECT_EQ(size, 5);
    gCString text;
    // The text keeps the CR but not the LF, yet the LF has been consumed, since the next header is
    // read from here.
    EXPECT_EQ(m_File.ReadAsciiString(text), 0);
    EXPECT_EQ(Units(text), u"a?b\r");
    ASSERT_EQ(P::ReadPersistencyHeader(&m_File, tag, size), 0);
    EXPECT_EQ(tag, 2);
    // 4095 bytes of text and the CR LF.
    EXPECT_EQ(size, 4097);
    ASSERT_EQ(m_File.SetFilePos(m_File.GetFilePos() + size), 0);
    ASSERT_EQ(P::ReadPersistencyHeader(&m_File, tag, size), 0);
    EXPECT_EQ(tag, 3);
    int32_t value = 0;
    EXPECT_EQ(m_File.ReadInt32(value), 0);
    EXPECT_EQ(value, 9);
}

TEST(PersistencyTest, AnImageRecordHoldsWhatTheEncoderWrote)
{
    CRecordingImageEncoder encoder;
    encoder.m_aOutput = {0x89, 'P', 'N', 'G'};
    gCMemFile file;
    // The encoder's address stands in for an image. It is used to check that the same pointer
    // arrives.
    auto* image = reinterpret_cast<CImageBase*>(&encoder);
    EXPECT_EQ(P::WritePersistencyData(&file, 5, image, gCString(u"PNG")), 0);
    EXPECT_EQ(MemBytes(file), Concat(Header(5, 4), {0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(encoder.m_nCalls, 1);
    EXPECT_EQ(encoder.m_pImage, image);
    EXPECT_TRUE(encoder.m_csFormat == u"PNG");
    EXPECT_EQ(encoder.m_pParams, &CImageEncoderFace::m_sDefaultParams);
}

TEST_F(DiskRecords, AFailedImageEncodeLeavesAnEmptyRecordAndNothingBehindIt)
{
    // The encoder yields three bytes and still reports failure. The record must keep size 0 and
    // drop those bytes, so that the next record starts right after the header.
    CRecordingImageEncoder encoder;
    encoder.m_aOutput = {1, 2, 3};
    encoder.m_nResult = 6;
    EXPECT_EQ(P::WritePersistencyData(&m_File, 5, nullptr, gCString(u"PNG")), 6);
    EXPECT_EQ(P::WritePersistencyData(&m_File, 6, int32_t(1)), 0);
    EXPECT_EQ(Written(), Concat(Header(5, 0), Concat(Header(6, 4), {1, 0, 0, 0})));
}

TEST(PersistencyTest, WithoutAnEncoderAnImageRecordIsEmptyAnd10)
{
    gCMemFile file;
    EXPECT_EQ(P::WritePersistencyData(&file, 5, nullptr, gCString(u"PNG")), 10);
    // The header is written even though the call returns 10, so a reader can step over the empty
    // record.
    EXPECT_EQ(MemBytes(file), Header(5, 0));
}

TEST(PersistencyTest, BlockRecords)
{
    gCMemFile file;
    EXPECT_EQ(P::WritePersistencyBlock(&file, 1, nullptr, 4), 6);
    EXPECT_EQ(P::WritePersistencyBlock(&file, 1, "ab", -1), 6);
    EXPECT_EQ(P::WritePersistencyBlock(nullptr, 1, "ab", 2), 6);
    // The three refused calls above wrote nothing, not even a header. A length of zero, by
    // contrast, is valid and gives a bare header.
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(P::WritePersistencyBlock(&file, 2, "ab", 0), 0);
    EXPECT_EQ(P::WritePersistencyBlock(&file, 3, "ab", 2), 0);
    EXPECT_EQ(MemBytes(file), Concat(Header(2, 0), Concat(Header(3, 2), {'a', 'b'})));
}

TEST(PersistencyTest, AReaderStepsOverUnknownRecordsByTheirSize)
{
    gCMemFile file;
    const Bytes unknown(100, 0xCC);
    ASSERT_EQ(P::WritePersistencyData(&file, 1, int32_t(11)), 0);
    ASSERT_EQ(P::WritePersistencyBlock(&file, 99, unknown.data(), 100), 0);
    ASSERT_EQ(P::WritePersistencyData(&file, 2, gCString(u"name")), 0);
    ASSERT_EQ(file.Rewind(), 0);

    int32_t number = 0;
    gCString name;
    int32_t tag = 0;
    int64_t size = 0;
    int records = 0;
    // Any nonzero result ends the loop, be it the end of the data or a bad header; the record
    // count checked afterwards tells the two apart.
    while (P::ReadPersistencyHeader(&file, tag, size) == 0)
    {
        ++records;
        const int64_t payload = file.GetFilePos();
        if (tag == 1)
        {
            EXPECT_EQ(file.ReadInt32(number), 0);
        }
        else if (tag == 2)
        {
            EXPECT_EQ(file.ReadString(name), 0);
        }
        // Seeks from the payload's start, not from the current position, so it does not matter
        // whether the branch above read all, part or none of the record.
        ASSERT_EQ(file.SetFilePos(payload + size), 0);
    }
    EXPECT_EQ(records, 3);
    EXPECT_EQ(number, 11);
    // The string comes back with its line end, which has to go before the comparison.
    name.Trim(gCString(u" \t\r\n"));
    EXPECT_TRUE(name == u"name");
}

TEST(PersistencyTest, AHeaderWhoseSizeCannotBeTrueStopsTheReader)
{
    // An end of -1 leaves the stream's own end as the limit. In the third case the record ends at
    // 12 + 4 = 16, which fits the stream but not the block ending at 15.
    struct
    {
        Bytes bytes;
        int64_t end;
    } cases[] = {
        {Header(1, -1), -1},                      // negative
        {Concat(Header(1, 5), {1, 2, 3, 4}), -1}, // past the data
        {Concat(Header(1, 4), {1, 2, 3, 4}), 15}, // past the enclosing block
        {Bytes{1, 0, 0, 0, 4, 0, 0, 0}, -1},      // no room for the size
        {Bytes{1, 0}, -1},                        // no room for the tag
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bytes.size() << " bytes, end " << c.end);
        gCMemFile file;
        ASSERT_EQ(file.WriteBlock(c.bytes.data(), int64_t(c.bytes.size())), 0);
        ASSERT_EQ(file.Rewind(), 0);
        // Values that no case's header holds, so a refused header that still changed an output
        // would show.
        int32_t tag = -7;
        int64_t size = -7;
        EXPECT_EQ(P::ReadPersistencyHeader(&file, tag, size, c.end), 16);
        EXPECT_EQ(tag, -7);
        EXPECT_EQ(size, -7);
    }
    int32_t tag;
    int64_t size;
    EXPECT_EQ(P::ReadPersistencyHeader(nullptr, tag, size), 6);
}
} // namespace
