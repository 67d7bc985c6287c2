// Behaviour shared by both streams: the stored form of every value, the
// byte-swapped reads, points and rectangles, reads cut short by the end, the
// paired line reader and copying between streams.
#include <cmath>
#include <cstring>
#include <memory>

#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"

using namespace std::literals;

namespace
{
enum class Kind
{
    Disk,
    Memory
};

class StreamTest : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override { Reopen("stream.bin"); }

    // A new, empty stream of the kind under test; a disk one in a file of
    // the given name.
    void Reopen(const std::string& name)
    {
        m_sName = name;
        if (GetParam() == Kind::Disk)
        {
            auto file = std::make_unique<gCFile>();
            gCFRef ref(m_Folder.Path(name));
            ASSERT_EQ(file->Open(&ref, 0), 0);
            m_pStream = std::move(file);
        }
        else
            m_pStream = std::make_unique<gCMemFile>();
    }

    gCStream& S() { return *m_pStream; }

    // Everything the stream holds, from its start. The disk file's buffered
    // bytes reach the file when it is flushed.
    Bytes Written()
    {
        if (GetParam() == Kind::Disk)
        {
            EXPECT_EQ(static_cast<gCFile&>(*m_pStream).Flush(), 0);
            return ReadFileBytes(m_Folder.Native(m_sName));
        }
        return MemBytes(static_cast<gCMemFile&>(*m_pStream));
    }

    // Puts bytes in the stream and rewinds it.
    void Load(const Bytes& bytes)
    {
        ASSERT_EQ(S().WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        ASSERT_EQ(S().Rewind(), 0);
    }

    CTempFolder m_Folder;
    std::string m_sName;
    std::unique_ptr<gCStream> m_pStream;
};

INSTANTIATE_TEST_SUITE_P(Streams, StreamTest, ::testing::Values(Kind::Disk, Kind::Memory),
                         [](const auto& info)
                         { return std::string(info.param == Kind::Disk ? "Disk" : "Memory"); });

TEST_P(StreamTest, EveryValueTypeIsStoredLittleEndianAndReadsBack)
{
    ASSERT_EQ(S().WriteInt8(char(-2)), 0);
    ASSERT_EQ(S().WriteUint8(0xAB), 0);
    ASSERT_EQ(S().WriteInt16(-2), 0);
    ASSERT_EQ(S().WriteUint16(0x1234), 0);
    ASSERT_EQ(S().WriteInt32(-2), 0);
    ASSERT_EQ(S().WriteUint32(0x12345678u), 0);
    ASSERT_EQ(S().WriteFlag(0x01000001), 0);
    ASSERT_EQ(S().WriteInt64(-2), 0);
    ASSERT_EQ(S().WriteUint64(0x0102030405060708ull), 0);
    ASSERT_EQ(S().WriteReal(1.5f), 0);
    ASSERT_EQ(S().WriteReal64(-0.25), 0);
    ASSERT_EQ(S().WritePoint(gCPoint(5, -6)), 0);
    ASSERT_EQ(S().WriteRPoint(gCRPoint(0.5f, 2.0f)), 0);
    ASSERT_EQ(S().Write3Point(C3Point(1, 2, 3)), 0);
    ASSERT_EQ(S().Write3RPoint(C3RPoint(1.0f, 2.0f, 3.0f)), 0);
    ASSERT_EQ(S().WriteRect(gCRect(1, 2, 3, 4)), 0);
    ASSERT_EQ(S().WriteRRect(gCRRect(1.0f, 2.0f, 3.0f, 4.0f)), 0);

    const Bytes expected = {0xFE, 0xAB, 0xFE, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56,
                            0x34, 0x12, 0x01, 0x00, 0x00, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00,
                            0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0xBF,
                            // point 5, -6
                            0x05, 0x00, 0x00, 0x00, 0xFA, 0xFF, 0xFF, 0xFF,
                            // real point 0.5, 2
                            0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40,
                            // 3-D point
                            0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                            // real 3-D point 1, 2, 3
                            0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,
                            // rectangle {left 1, top 2, right 3, bottom 4} travels as 2, 1, 4, 3
                            0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                            0x03, 0x00, 0x00, 0x00,
                            // real rectangle: 2, 1, 4, 3
                            0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x40,
                            0x00, 0x00, 0x40, 0x40};
    EXPECT_EQ(Written(), expected);
    EXPECT_EQ(S().Length(), int64_t(expected.size()));

    ASSERT_EQ(S().Rewind(), 0);
    char i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0, flag = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float real = 0;
    double real64 = 0;
    gCPoint point;
    gCRPoint rpoint;
    C3Point point3;
    C3RPoint rpoint3;
    gCRect rect;
    gCRRect rrect;
    EXPECT_EQ(S().ReadInt8(i8), 0);
    EXPECT_EQ(S().ReadUint8(u8), 0);
    EXPECT_EQ(S().ReadInt16(i16), 0);
    EXPECT_EQ(S().ReadUint16(u16), 0);
    EXPECT_EQ(S().ReadInt32(i32), 0);
    EXPECT_EQ(S().ReadUint32(u32), 0);
    EXPECT_EQ(S().ReadFlag(flag), 0);
    EXPECT_EQ(S().ReadInt64(i64), 0);
    EXPECT_EQ(S().ReadUint64(u64), 0);
    EXPECT_EQ(S().ReadReal(real), 0);
    EXPECT_EQ(S().ReadReal64(real64), 0);
    EXPECT_EQ(S().ReadPoint(point), 0);
    EXPECT_EQ(S().ReadRPoint(rpoint), 0);
    EXPECT_EQ(S().Read3Point(point3), 0);
    EXPECT_EQ(S().Read3RPoint(rpoint3), 0);
    EXPECT_EQ(S().ReadRect(rect), 0);
    EXPECT_EQ(S().ReadRRect(rrect), 0);
    EXPECT_EQ(i8, char(-2));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(flag, 0x01000001);
    EXPECT_EQ(i64, -2);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(real, 1.5f);
    EXPECT_EQ(real64, -0.25);
    EXPECT_EQ(point, gCPoint(5, -6));
    EXPECT_EQ(rpoint, gCRPoint(0.5f, 2.0f));
    EXPECT_EQ(point3, C3Point(1, 2, 3));
    EXPECT_EQ(rpoint3, C3RPoint(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(rect, gCRect(1, 2, 3, 4));
    EXPECT_EQ(rrect, gCRRect(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_TRUE(S().FileEnd());
    EXPECT_EQ(S().ReadInt8(i8), 16);
}

TEST_P(StreamTest, FlipReadsReverseTheBytesOfEveryWidth)
{
    Load({0x00, 0x00, 0x01, 0x02});
    int32_t value = 0;
    EXPECT_EQ(S().ReadInt32Flip(value), 0);
    EXPECT_EQ(value, 0x102);

    ASSERT_EQ(S().Rewind(), 0);
    const Bytes big = {0x01, 0x02, 0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02,
                       0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                       0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x3F, 0xC0,
                       0x00, 0x00, 0xBF, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Load(big);
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float real = 0;
    double real64 = 0;
    EXPECT_EQ(S().ReadInt16Flip(i16), 0);
    EXPECT_EQ(S().ReadUint16Flip(u16), 0);
    EXPECT_EQ(S().ReadInt32Flip(i32), 0);
    EXPECT_EQ(S().ReadUint32Flip(u32), 0);
    EXPECT_EQ(S().ReadInt64Flip(i64), 0);
    EXPECT_EQ(S().ReadUint64Flip(u64), 0);
    EXPECT_EQ(S().ReadRealFlip(real), 0);
    EXPECT_EQ(S().ReadReal64Flip(real64), 0);
    EXPECT_EQ(i16, 0x0102);
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(i32, 0x01020304);
    EXPECT_EQ(u32, 0x01020304u);
    EXPECT_EQ(i64, 0x0102030405060708);
    EXPECT_EQ(u64, 0x0102030405060708u);
    EXPECT_EQ(real, 1.5f);
    EXPECT_EQ(real64, -0.25);
}

TEST_P(StreamTest, AFailedFlipReadLeavesTheValueAsItWas)
{
    Load({0x01, 0x02});
    int32_t value = 0x11223344;
    EXPECT_EQ(S().ReadInt32Flip(value), 16);
    EXPECT_EQ(value, 0x11223344);
    double real = 3.0;
    EXPECT_EQ(S().ReadReal64Flip(real), 16);
    EXPECT_EQ(real, 3.0);
}

TEST_P(StreamTest, ByteOrderMarkIsFFFE)
{
    EXPECT_EQ(S().WriteUnicodeEndianID(), 0);
    EXPECT_EQ(Written(), (Bytes{0xFF, 0xFE}));
}

// A value that the end of the data cuts in two is no value: the read fails,
// keeps nothing of it and consumes what was left.
TEST_P(StreamTest, AFixedSizeReadCutShortByTheEndFailsWith16)
{
    Load({0xAA, 0xBB});
    int32_t value = 7;
    EXPECT_EQ(S().ReadInt32(value), 16);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(S().GetFilePos(), 2);
    EXPECT_TRUE(S().FileEnd());
    EXPECT_EQ(S().ReadInt32(value), 16);

    ASSERT_EQ(S().SetFilePos(1), 0);
    double real = 1.0;
    EXPECT_EQ(S().ReadReal64(real), 16);
    EXPECT_EQ(real, 1.0);
    ASSERT_EQ(S().SetFilePos(1), 0);
    gCRect rect(9, 9, 9, 9);
    EXPECT_EQ(S().ReadRect(rect), 16);
    EXPECT_EQ(rect, gCRect(9, 9, 9, 9));
}

TEST_P(StreamTest, ABlockReadCutShortCopiesWhatThereIsAndFailsWith16)
{
    Load({1, 2, 3});
    uint8_t buffer[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(S().ReadBlock(buffer, 0), 0);
    EXPECT_EQ(S().ReadBlock(buffer, -1), 6);
    EXPECT_EQ(S().ReadBlock(buffer, 5), 16);
    EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{1, 2, 3, 9, 9}));
    EXPECT_EQ(S().GetFilePos(), 3);
    EXPECT_EQ(S().ReadBlock(buffer, 0), 0);
    EXPECT_EQ(S().ReadBlock(buffer, 1), 16);
}

TEST_P(StreamTest, PointAndRectangleReadsStopAtTheFirstFailure)
{
    Load({1, 0, 0, 0, 2, 0, 0, 0, 3, 0});
    C3Point point(7, 7, 7);
    EXPECT_EQ(S().Read3Point(point), 16);
    EXPECT_EQ(point, C3Point(1, 2, 7));
}

TEST_P(StreamTest, PairedLineReaderHandsBackOneLFForEachLineEnd)
{
    // a b CR LF c d NUL e LF CR f CR g LF h
    Load(Utf16Bytes(u"ab\r\ncd\0e\n\rf\rg\nh"sv));
    struct
    {
        long result;
        std::u16string text;
    } expected[] = {{0, u"ab\n"}, {0, u"cd"}, {0, u"e\n"}, {0, u"f\n"}, {0, u"g\n"}, {0, u"h"}};
    for (const auto& line : expected)
    {
        gCString text;
        EXPECT_EQ(GetParam() == Kind::Disk ? S().ReadString(text) : S().ReadString2(text),
                  line.result);
        EXPECT_EQ(Units(text), line.text);
    }
    gCString text(u"unchanged");
    EXPECT_EQ(GetParam() == Kind::Disk ? S().ReadString(text) : S().ReadString2(text), 16);
    EXPECT_EQ(Units(text), u"unchanged");
}

TEST_P(StreamTest, PairedLineReaderCarriesAPairAcrossItsChunks)
{
    // The reader takes a 256-byte chunk first, then 2048-byte ones: in each
    // case the CR is the last unit of a chunk (the first, the second, or in
    // the middle of the second), its LF the first of the next; a lone CR
    // ends the second line at its own first chunk's boundary.
    for (const size_t length : {size_t(127), size_t(1023), size_t(1151)})
    {
        SCOPED_TRACE(length);
        Reopen("pair" + std::to_string(length) + ".bin");
        std::u16string first(length, u'x');
        std::u16string second(127, u'y');
        Load(Utf16Bytes(first + u"\r\n" + second + u"\rz"));
        gCString text;
        auto read = [&]
        { return GetParam() == Kind::Disk ? S().ReadString(text) : S().ReadString2(text); };
        EXPECT_EQ(read(), 0);
        EXPECT_EQ(Units(text), first + u"\n");
        EXPECT_EQ(S().GetFilePos(), int64_t(2 * length + 4));
        EXPECT_EQ(read(), 0);
        EXPECT_EQ(Units(text), second + u"\n");
        EXPECT_EQ(read(), 0);
        EXPECT_EQ(Units(text), u"z");
    }
}

// The paired reader's rules read over the whole data at once, one unit after
// another, with no chunks: what each line read should hand back.
struct SModelLine
{
    long result = 0;
    std::u16string text;
    int64_t position = 0;
    int32_t flip = 0;
};

SModelLine ModelPairedLine(const Bytes& bytes, int64_t start, int32_t flip, const std::u16string& before)
{
    SModelLine out{0, before, start, flip};
    std::u16string text;
    char16_t previous = 0;
    bool anything = false;
    for (int64_t at = start; at + 1 < int64_t(bytes.size()); at += 2)
    {
        char16_t unit = char16_t(bytes[size_t(at)] | bytes[size_t(at) + 1] << 8);
        if (out.flip)
            unit = char16_t(unit << 8 | unit >> 8);
        int64_t end = -1;
        if (previous == u'\r')
        {
            text.back() = u'\n';
            end = unit == u'\n' ? at + 2 : at;
        }
        else if (previous == u'\n')
            end = unit == u'\r' ? at + 2 : at;
        else if (unit == 0xFEFF)
            continue;
        else if (unit == 0)
        {
            end = at + 2;
            anything = true;
        }
        else if (unit == 0xFFFE)
        {
            out.flip = out.flip ? 0 : 1;
            continue;
        }
        else
        {
            text += unit;
            anything = true;
        }
        if (end >= 0)
        {
            out.text = text;
            out.position = end;
            return out;
        }
        previous = unit;
    }
    out.position = int64_t(bytes.size());
    if (!anything)
    {
        out.result = 16;
        return out;
    }
    if (previous == u'\r')
        text.back() = u'\n';
    out.text = text;
    return out;
}

TEST_P(StreamTest, PairedLineReaderMatchesTheRulesOnLinesOfEveryLengthAndEnd)
{
    // Lines of a few units to several chunks long, whose ends, marks and
    // swapped runs fall anywhere against the reader's chunks, an odd byte
    // left at the end now and then.
    const char16_t alphabet[] = {u'a', u'b', u'\u00FF', u'\u0100', u'\r', u'\n', 0, 0xFEFF, 0xFFFE};
    uint32_t seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        Reopen("rules" + std::to_string(round) + ".bin");
        std::u16string units;
        const uint32_t lines = 1 + next() % 12;
        for (uint32_t l = 0; l < lines; ++l)
        {
            // Mostly short lines, some past the first chunk, a few past the
            // second.
            const uint32_t kind = next() % 8;
            const uint32_t length = kind < 5 ? next() % 40 : kind < 7 ? 100 + next() % 300 : 1000 + next() % 1500;
            for (uint32_t k = 0; k < length; ++k)
                units += next() % 16 == 0 ? alphabet[4 + next() % 5] : alphabet[next() % 4];
            units += alphabet[4 + next() % 3];
            if (next() % 3 == 0)
                units += alphabet[4 + next() % 2];
        }
        Bytes bytes = Utf16Bytes(units);
        if (next() % 4 == 0)
            bytes.push_back(uint8_t('q'));
        Load(bytes);
        S().m_fFlipUnicode = 0;
        gCString text(u"before");
        std::u16string before = u"before";
        int64_t position = 0;
        int32_t flip = 0;
        for (int read = 0; read < 10000 && position < int64_t(bytes.size()); ++read)
        {
            const SModelLine expected = ModelPairedLine(bytes, position, flip, before);
            const long result = GetParam() == Kind::Disk ? S().ReadString(text) : S().ReadString2(text);
            ASSERT_EQ(result, expected.result) << "read " << read;
            ASSERT_EQ(Units(text), expected.text) << "read " << read;
            ASSERT_EQ(S().GetFilePos(), expected.position) << "read " << read;
            ASSERT_EQ(S().m_fFlipUnicode, expected.flip) << "read " << read;
            if (result != 0)
                break;
            position = expected.position;
            flip = expected.flip;
            before = expected.text;
        }
    }
}

TEST_P(StreamTest, SwappedMarkSwapsTheRestUntilANativeMark)
{
    // FE FF (0xFFFE read natively), then big-endian "a" LF, big-endian
    // U+00FF and LF, then FF FE (a native mark) and little-endian "b".
    Load({0xFE, 0xFF, 0x00, 'a', 0x00, 0x0A, 0x00, 0xFF, 0x00, 0x0A, 0xFF, 0xFE, 'b', 0x00});
    auto read = [&](gCString& t)
    { return GetParam() == Kind::Disk ? S().ReadString(t) : S().ReadString2(t); };
    gCString text;
    EXPECT_EQ(read(text), 0);
    EXPECT_EQ(Units(text), u"a\n");
    EXPECT_EQ(S().m_fFlipUnicode, 1);
    // The flag outlives the line and governs the next read.
    EXPECT_EQ(read(text), 0);
    EXPECT_EQ(Units(text), u"\u00FF\n");
    EXPECT_EQ(read(text), 0);
    EXPECT_EQ(Units(text), u"b");
    EXPECT_EQ(S().m_fFlipUnicode, 0);
}

TEST_P(StreamTest, TextAsAsciiSwitchesStringsTo8Bits)
{
    ASSERT_EQ(S().SetReadWriteTextAsAscii(1), 0);
    EXPECT_EQ(S().m_fTextAsAscii, 1);
    ASSERT_EQ(S().WriteString(gCString(u"caf\u00E9"), 1), 0);
    Bytes expected = {'c', 'a', 'f', 0x8E, 0x0D, 0x0A};
    if (GetParam() == Kind::Memory)
        expected.push_back(0);
    EXPECT_EQ(Written(), expected);
    ASSERT_EQ(S().Rewind(), 0);
    gCString text;
    EXPECT_EQ(S().ReadString(text), 0);
    // The disk reader keeps the pair's first byte; the memory reader one LF.
    EXPECT_EQ(Units(text), GetParam() == Kind::Disk ? u"caf\u00E9\r" : u"caf\u00E9\n");
}

TEST_P(StreamTest, WriteStreamCopiesAClampedRangeFromEitherKindOfSource)
{
    ASSERT_EQ(S().WriteBlock("head", 4), 0);

    gCMemFile memory;
    ASSERT_EQ(memory.WriteBlock("0123456789", 10), 0);
    ASSERT_EQ(memory.SetFilePos(7), 0);
    EXPECT_EQ(S().WriteStream(&memory, 2, 3), 0);
    // Straight out of an owning memory file: its position stays.
    EXPECT_EQ(memory.GetFilePos(), 7);

    CTempFolder folder;
    gCFile disk;
    gCFRef ref(folder.Path("source.bin"));
    ASSERT_EQ(disk.Open(&ref, 0), 0);
    ASSERT_EQ(disk.WriteBlock("abcdefgh", 8), 0);
    EXPECT_EQ(S().WriteStream(&disk, 6, 100), 0);
    // Through a buffer: the source is left after what was copied.
    EXPECT_EQ(disk.GetFilePos(), 8);

    EXPECT_EQ(S().WriteStream(&memory, 11, 5), 0);
    EXPECT_EQ(S().WriteStream(nullptr, 0, 5), 6);
    EXPECT_EQ(Written(), (Bytes{'h', 'e', 'a', 'd', '2', '3', '4', 'g', 'h'}));
    EXPECT_EQ(S().GetFilePos(), 9);
}
} // namespace
