// The disk stream: open modes, a closed stream, refused writes, 64-bit
// positions, its two UTF-16 readers and its 8-bit line reader, and the read
// buffer staying true to the file.
#include <fcntl.h>
#include <sys/stat.h>

#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFile.h"

using namespace std::literals;

namespace
{
class FileTest : public ::testing::Test
{
protected:
    // Opens a file of the folder, made with the given bytes first.
    long OpenWith(gCFile& file, const std::string& name, const Bytes& bytes, long mode = 0)
    {
        WriteFileBytes(m_Folder.Native(name), bytes);
        gCFRef ref(m_Folder.Path(name));
        return file.Open(&ref, mode);
    }

    CTempFolder m_Folder;
};

TEST_F(FileTest, OpenModesCreateKeepOrEmptyTheFile)
{
    // Read a row as mode, file there before, result of Open, file there after, size after. {1,
    // false, 14, false, 0} says mode 1 fails with 14 on a missing file and makes none; {4, true,
    // 6, true, 100} says an unknown mode is refused with 6 and the 100 bytes stay. Modes 2 and 3
    // both empty an existing file.
    struct
    {
        long mode;
        bool exists;
        long result;
        bool existsAfter;
        size_t sizeAfter;
    } cases[] = {
        {0, false, 0, true, 0},  {0, true, 0, true, 100}, {1, false, 14, false, 0},
        {1, true, 0, true, 100}, {2, false, 0, true, 0},  {2, true, 0, true, 0},
        {3, true, 0, true, 0},   {4, true, 6, true, 100}, {-1, false, 6, false, 0},
    };
    int k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.exists ? " existing" : " missing"));
        const std::string name = "file" + std::to_string(k++);
        if (c.exists)
            WriteFileBytes(m_Folder.Native(name), Bytes(100, 7));
        gCFile file;
        gCFRef ref(m_Folder.Path(name));
        EXPECT_EQ(file.Open(&ref, c.mode), c.result);
        EXPECT_EQ(file.IsOpen(), c.result == 0);
        EXPECT_EQ(FileExists(m_Folder.Native(name)), c.existsAfter);
        if (c.existsAfter)
        {
            EXPECT_EQ(ReadFileBytes(m_Folder.Native(name)).size(), c.sizeAfter);
        }
        if (c.result == 0)
        {
            EXPECT_EQ(file.GetFilePos(), 0);
            EXPECT_TRUE(file.GetFileName() == m_Folder.Path(name));
        }
    }
}

TEST_F(FileTest, AFolderOrAFileInAMissingFolderCannotBeOpened)
{
    gCFile file;
    gCFRef folder(m_Folder.Path(""));
    EXPECT_EQ(file.Open(&folder, 1), 14);
    EXPECT_EQ(file.Open(&folder, 0), 14);
    gCFRef missing(m_Folder.Path("no/such/file"));
    EXPECT_EQ(file.Open(&missing, 2), 14);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, ABadReferenceLeavesAnOpenFileOpenAndABadModeClosesIt)
{
    gCFile file;
    ASSERT_EQ(OpenWith(file, "a", {1, 2, 3}), 0);
    gCFRef empty;
    // An empty or null reference is refused with 6 while the current file stays open. With a
    // usable reference the file has been closed by the time mode 9 is refused, also with 6, so a
    // caller has to ask IsOpen to learn which of the two happened.
    EXPECT_EQ(file.Open(&empty, 0), 6);
    EXPECT_EQ(file.Open(static_cast<gCFRef*>(nullptr), 0), 6);
    EXPECT_TRUE(file.IsOpen());
    gCFRef ref(m_Folder.Path("a"));
    EXPECT_EQ(file.Open(&ref, 9), 6);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close(), 0);
}

TEST_F(FileTest, AClosedStreamAnswersWithoutTouchingAnything)
{
    gCFile file;
    int32_t value = 5;
    uint8_t byte = 0;
    gCString text(u"kept");
    int64_t position = 3;
    // GetFilePos() returns the code 17 where a position is expected, and GetFileLength below
    // returns 1, so on a closed stream both look like real values. The overload with a reference
    // parameter keeps code and position apart and leaves the caller's 3 alone.
    EXPECT_EQ(file.GetFilePos(), 17);
    EXPECT_EQ(file.GetFilePos(position), 17);
    EXPECT_EQ(position, 3);
    EXPECT_TRUE(file.FileEnd());
    EXPECT_EQ(file.GetFileLength(), 1);
    EXPECT_EQ(file.ReadInt32(value), 17);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(file.ReadBlock(&byte, 1), 17);
    EXPECT_EQ(file.ReadString(text), 17);
    EXPECT_EQ(file.ReadString2(text), 17);
    EXPECT_EQ(file.ReadAsciiString(text), 17);
    EXPECT_TRUE(text == u"kept");
    EXPECT_EQ(file.ReadBuffer(&byte, 1), 6);
    EXPECT_EQ(file.WriteInt32(1), 17);
    EXPECT_EQ(file.WriteBlock(&byte, 1), 17);
    EXPECT_EQ(file.WriteString(text, 1), 17);
    EXPECT_EQ(file.WriteAsciiString(text, 1), 17);
    EXPECT_EQ(file.WriteBuffer(&byte, 1), 6);
    EXPECT_EQ(file.SetFilePos(0), 17);
    EXPECT_EQ(file.SetLength(0), 6);
    EXPECT_EQ(file.Rewind(), 17);
    EXPECT_EQ(file.FastForward(), 17);
}

TEST_F(FileTest, WritesTheOperatingSystemRefusesAreReported)
{
    // A read-only handle refuses every write; the file stays as it was.
    gCFile readOnly;
    ASSERT_EQ(OpenWith(readOnly, "ro", {1, 2, 3, 4}, 1), 0);
    EXPECT_EQ(readOnly.WriteInt32(7), 16);
    EXPECT_EQ(readOnly.WriteBlock("xy", 2), 16);
    EXPECT_EQ(readOnly.WriteString(gCString(u"ab"), 1), 16);
    EXPECT_EQ(readOnly.WriteAsciiString(gCString(u"ab"), 1), 16);
    EXPECT_EQ(readOnly.WriteBuffer("xy", 2), 16);
    EXPECT_EQ(readOnly.SetLength(1), 16);
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("ro")), (Bytes{1, 2, 3, 4}));

    // A device that is always full. Small writes wait in the buffer, so
    // their failure is answered by the next write, Flush or Close; a block
    // of a buffer's size or more is handed over, and answered, at once.
    if (!FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    gCFile full;
    gCFRef device(gCString(u"/dev/full"));
    ASSERT_EQ(full.Open(&device, 0), 0);
    // One byte fits in the buffer, so the write succeeds and the device's refusal surfaces at
    // Flush. That answer clears the failure, which is why the second Flush gives 0.
    EXPECT_EQ(full.WriteInt8('x'), 0);
    EXPECT_EQ(full.Flush(), 16);
    EXPECT_EQ(full.Flush(), 0) << "a failure is answered once";

    EXPECT_EQ(full.WriteReal64(1.0), 0);
    // The seek answers 0 although the eight bytes written before it can't be stored; the failure
    // is held for the WriteInt32 that follows. A good SetFilePos is therefore no proof that
    // earlier writes arrived.
    ASSERT_EQ(full.SetFilePos(100), 0);
    EXPECT_EQ(full.WriteInt32(1), 16) << "the next write answers the earlier failure";

    gCMemFile source;
    ASSERT_EQ(source.WriteBlock("abc", 3), 0);
    EXPECT_EQ(full.WriteStream(&source, 0, 3), 0);
    EXPECT_EQ(full.Close(), 16);

    ASSERT_EQ(full.Open(&device, 0), 0);
    const Bytes block(size_t(gCFile::kBufferSize), 1);
    EXPECT_EQ(full.WriteBlock(block.data(), int64_t(block.size())), 16);
    EXPECT_EQ(full.Close(), 0);
}

TEST_F(FileTest, PositionsAreSixtyFourBit)
{
    gCFile file;
    gCFRef ref(m_Folder.Path("sparse"));
    ASSERT_EQ(file.Open(&ref, 0), 0);
    // 5 << 30 plus 3 is 5,368,709,123, above the 4,294,967,295 that 32 bits can hold. A position
    // cut to 32 bits would come back as 1,073,741,827 and fail the checks below.
    const int64_t far = (int64_t(5) << 30) + 3;
    ASSERT_EQ(file.SetFilePos(far), 0);
    ASSERT_EQ(file.WriteInt32(0x01020304), 0);
    EXPECT_EQ(file.GetFilePos(), far + 4);
    EXPECT_EQ(file.GetFileLength(), far + 4);
    EXPECT_EQ(file.Length(), far + 4);
    ASSERT_EQ(file.SetFilePos(far), 0);
    int32_t value = 0;
    EXPECT_EQ(file.ReadInt32(value), 0);
    EXPECT_EQ(value, 0x01020304);
    EXPECT_TRUE(file.FileEnd());
    ASSERT_EQ(file.SetLength(10), 0);
    EXPECT_EQ(file.GetFilePos(), 10);
    EXPECT_EQ(file.GetFileLength(), 10);
}

TEST_F(FileTest, NegativePositionsAreRefused)
{
    gCFile file;
    ASSERT_EQ(OpenWith(file, "a", {1, 2, 3}), 0);
    ASSERT_EQ(file.SetFilePos(2), 0);
    EXPECT_EQ(file.SetFilePos(-1), 16);
    EXPECT_EQ(file.GetFilePos(), 2);
    EXPECT_EQ(file.FastForward(), 0);
    EXPECT_EQ(file.GetFilePos(), 3);
    uint8_t byte = 0;
    EXPECT_EQ(file.ReadBlock(&byte, 0), 0);
}

TEST_F(FileTest, StringsAreWrittenWithoutANul)
{
    gCFile file;
    gCFRef ref(m_Folder.Path("s"));
    ASSERT_EQ(file.Open(&ref, 2), 0);
    EXPECT_EQ(file.WriteString(gCString(u"ab"), 1), 0);
    EXPECT_EQ(file.WriteAsciiString(gCString(u"ab"), 1), 0);
    EXPECT_EQ(file.WriteString(gCString(), 0), 0);
    EXPECT_EQ(file.WriteString(gCString(), 1), 0);
    // The second argument 1 adds CR LF, 0 adds nothing. The 16 bytes are 8 for "ab" and its line
    // end in UTF-16, 4 for the 8-bit form, none for the empty text with 0 and 4 for the bare line
    // end. Flush must come first, since ReadFileBytes looks at the disk and not at the stream's
    // buffer.
    ASSERT_EQ(file.Flush(), 0);
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("s")), (Bytes{0x61, 0, 0x62, 0, 0x0D, 0, 0x0A, 0, 0x61,
                                                          0x62, 0x0D, 0x0A, 0x0D, 0, 0x0A, 0}));
}

TEST_F(FileTest, NulOrLineEndReaderGivesOneLineForEachCRLF)
{
    gCFile file;
    ASSERT_EQ(OpenWith(file, "lines", Utf16Bytes(u"ab\r\ncd\r\n")), 0);
    gCString text;
    EXPECT_EQ(file.ReadString2(text), 0);
    EXPECT_EQ(Units(text), u"ab");
    // Offset 6 lies after "ab" and CR, with LF still unread; the next call skips that LF before it
    // reads "cd". At the third call just the last LF is left, which isn't a line: the answer is 16
    // and text keeps "cd".
    EXPECT_EQ(file.GetFilePos(), 6);
    EXPECT_EQ(file.ReadString2(text), 0);
    EXPECT_EQ(Units(text), u"cd");
    EXPECT_EQ(file.ReadString2(text), 16);
    EXPECT_EQ(Units(text), u"cd");
}

TEST_F(FileTest, NulOrLineEndReaderEndsLinesAtNulCRAndLF)
{
    gCFile file;
    // The sv suffix keeps the embedded NUL and what follows it; as a plain C string the text would
    // end after "a". Each CR LF counts as one end, so the second pair gives one empty line, and
    // "e", which no terminator closes, is still given with 0.
    ASSERT_EQ(OpenWith(file, "lines", Utf16Bytes(u"a\0b\rc\nd\r\n\r\ne"sv)), 0);
    for (std::u16string expected : {u"a", u"b", u"c", u"d", u"", u"e"})
    {
        gCString text;
        EXPECT_EQ(file.ReadString2(text), 0);
        EXPECT_EQ(Units(text), expected);
    }
    gCString text;
    EXPECT_EQ(file.ReadString2(text), 16);
}

TEST_F(FileTest, EightBitLineReaderKeepsThePairsFirstByte)
{
    gCFile file;
    ASSERT_EQ(OpenWith(file, "ascii", {'a', 'b', 13, 10, 'c', 'd', 0, 0x8E, 10, 'x'}), 0);
    gCString text;
    EXPECT_EQ(file.ReadAsciiString(text), 0);
    // Of the pair, CR is kept and LF is consumed but dropped, hence position 4 for a text of three
    // units. Further on, a NUL ends the line and is dropped, while a lone LF is kept. Byte 0x8E
    // comes out as U+00E9, so bytes aren't simply widened to 16 bits.
    EXPECT_EQ(Units(text), u"ab\r");
    EXPECT_EQ(file.GetFilePos(), 4);
    EXPECT_EQ(file.ReadAsciiString(text), 0);
    EXPECT_EQ(Units(text), u"cd");
    EXPECT_EQ(file.GetFilePos(), 7);
    EXPECT_EQ(file.ReadAsciiString(text), 0);
    EXPECT_EQ(Units(text), u"\u00E9\n");
    EXPECT_EQ(file.GetFilePos(), 9);
    EXPECT_EQ(file.ReadAsciiString(text), 0);
    EXPECT_EQ(Units(text), u"x");
    EXPECT_EQ(file.ReadAsciiString(text), 16);
}

TEST_F(FileTest, TheReadBufferFollowsWritesAndTruncation)
{
    gCFile file;
    Bytes bytes(200000);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = uint8_t(k * 7);
    ASSERT_EQ(OpenWith(file, "big", bytes), 0);

    // Values that straddle the buffer's edge read whole.
    ASSERT_EQ(file.SetFilePos(gCFile::kBufferSize - 2), 0);
    uint32_t value = 0;
    EXPECT_EQ(file.ReadUint32(value), 0);
    uint32_t expected;
    std::memcpy(&expected, &bytes[gCFile::kBufferSize - 2], 4);
    EXPECT_EQ(value, expected);

    // A write inside what the buffer holds is what the next read sees.
    ASSERT_EQ(file.SetFilePos(gCFile::kBufferSize), 0);
    // On a little-endian machine this stores D4 C3 B2 A1. Reading from two bytes earlier takes the
    // two old bytes as the low half and D4 C3 as the high half, so the value is 0xC3D4 followed by
    // the old low 16 bits.
    ASSERT_EQ(file.WriteUint32(0xA1B2C3D4), 0);
    ASSERT_EQ(file.SetFilePos(gCFile::kBufferSize - 2), 0);
    EXPECT_EQ(file.ReadUint32(value), 0);
    EXPECT_EQ(value, uint32_t(0xC3D40000 | (expected & 0xFFFF)));

    // After truncation the buffer holds nothing past the new end.
    ASSERT_EQ(file.SetLength(gCFile::kBufferSize + 1), 0);
    ASSERT_EQ(file.SetFilePos(gCFile::kBufferSize), 0);
    EXPECT_EQ(file.ReadUint32(value), 16);
    EXPECT_TRUE(file.FileEnd());

    // Every value of a file larger than the buffer reads back in order.
    gCFile out;
    gCFRef ref(m_Folder.Path("values"));
    ASSERT_EQ(out.Open(&ref, 0), 0);
    for (int32_t k = 0; k < 100000; ++k)
        ASSERT_EQ(out.WriteInt32(k * 3), 0);
    ASSERT_EQ(out.Rewind(), 0);
    for (int32_t k = 0; k < 100000; ++k)
    {
        int32_t read = -1;
        ASSERT_EQ(out.ReadInt32(read), 0);
        ASSERT_EQ(read, k * 3);
    }
    EXPECT_TRUE(out.FileEnd());
}

TEST_F(FileTest, ARelativeReferenceOpensUnderItsRoot)
{
    CRootsGuard roots(m_Folder.Path(""), m_Folder.Path("support/"));
    ASSERT_EQ(mkdir(m_Folder.Native("Resources").c_str(), 0700), 0);
    WriteFileBytes(m_Folder.Native("Resources/a.bin"), {1, 2});
    gCFile file;
    gCFRelative relative(gCString(u"Resources:a.bin"), 0);
    ASSERT_EQ(file.Open(&relative, 1), 0);
    // The stream reports the resolved path, with the colon turned into '/', not the relative name
    // it was given.
    EXPECT_TRUE(file.GetFileName() == m_Folder.Path("Resources/a.bin"));
    EXPECT_EQ(file.GetFileLength(), 2);
    gCFRelative empty;
    EXPECT_EQ(file.Open(&empty, 1), 6);
}
} // namespace
