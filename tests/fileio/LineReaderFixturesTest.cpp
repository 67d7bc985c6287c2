// The UTF-16 line readers over files made by iconv (see
// tests/data/fileio/make-fixtures.sh): with and without a byte-order mark,
// byte-swapped after a swapped mark and back after a native one, with CR LF,
// LF and CR line ends. Every file holds the same four lines.
#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
const char* const kFixtures[] = {"utf16le-crlf.txt", "utf16-bom-lf.txt", "utf16be-bom-cr.txt",
                                 "utf16-switch-crlf.txt"};
const std::u16string kLines[] = {u"alpha", u"beta \u00FF", u"\u03B3\u03AC\u03BC\u03BC\u03B1",
                                 u"last"};

class LineReaderFixtures : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        m_sPath = std::string(PIGMORA_TEST_DATA) + "/fileio/" + GetParam();
        ASSERT_TRUE(FileExists(m_sPath));
        m_Ref = gCFRef(CTempFolder::Text(m_sPath));
        ASSERT_EQ(m_File.Open(&m_Ref, 1), 0);
    }

    // Reads lines until the reader answers 16.
    template <class Read> std::vector<std::u16string> ReadAll(Read read)
    {
        std::vector<std::u16string> lines;
        gCString text;
        long result;
        while ((result = read(text)) == 0 && lines.size() < 10)
            lines.push_back(Units(text));
        EXPECT_EQ(result, 16);
        return lines;
    }

    std::string m_sPath;
    gCFRef m_Ref;
    gCFile m_File;
};

INSTANTIATE_TEST_SUITE_P(Iconv, LineReaderFixtures, ::testing::ValuesIn(kFixtures),
                         [](const auto& info)
                         {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_P(LineReaderFixtures, PairedReaderOnADiskFile)
{
    const auto lines = ReadAll([&](gCString& t) { return m_File.ReadString(t); });
    EXPECT_EQ(lines, (std::vector<std::u16string>{kLines[0] + u"\n", kLines[1] + u"\n",
                                                  kLines[2] + u"\n", kLines[3]}));
}

TEST_P(LineReaderFixtures, PairedReaderOnAMemoryFile)
{
    gCMemFile memory;
    const Bytes bytes = ReadFileBytes(m_sPath);
    ASSERT_EQ(memory.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    ASSERT_EQ(memory.Rewind(), 0);
    const auto lines = ReadAll([&](gCString& t) { return memory.ReadString2(t); });
    EXPECT_EQ(lines, (std::vector<std::u16string>{kLines[0] + u"\n", kLines[1] + u"\n",
                                                  kLines[2] + u"\n", kLines[3]}));
}

TEST_P(LineReaderFixtures, NulOrLineEndReaderOnADiskFile)
{
    const auto lines = ReadAll([&](gCString& t) { return m_File.ReadString2(t); });
    EXPECT_EQ(lines, (std::vector<std::u16string>(std::begin(kLines), std::end(kLines))));
}

// Lines of every length around the readers' chunks and the file's buffer
// read the same from disk as from memory, and as they were written.
TEST(LineReaderLargeFile, DiskAndMemoryGiveTheSameLines)
{
    CTempFolder folder;
    std::u16string text;
    std::vector<std::u16string> written;
    const char16_t* ends[] = {u"\r\n", u"\n", u"\r"};
    for (int k = 0; k < 400; ++k)
    {
        const size_t length = (size_t(k) * 211) % 5000;
        std::u16string line(length, char16_t(u'a' + k % 26));
        if (k % 7 == 0 && length > 0)
            line[length / 2] = u'\u00FF';
        written.push_back(line + u"\n");
        text += line + ends[k % 3];
    }
    const Bytes bytes = Utf16Bytes(text);
    WriteFileBytes(folder.Native("large.txt"), bytes);

    gCFile file;
    gCFRef ref(folder.Path("large.txt"));
    ASSERT_EQ(file.Open(&ref, 1), 0);
    gCMemFile memory;
    ASSERT_EQ(memory.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    ASSERT_EQ(memory.Rewind(), 0);
    for (size_t k = 0; k < written.size(); ++k)
    {
        gCString fromDisk, fromMemory;
        ASSERT_EQ(file.ReadString(fromDisk), 0) << k;
        ASSERT_EQ(memory.ReadString2(fromMemory), 0) << k;
        ASSERT_EQ(Units(fromDisk), written[k]) << k;
        ASSERT_EQ(Units(fromMemory), written[k]) << k;
        ASSERT_EQ(file.GetFilePos(), memory.GetFilePos()) << k;
    }
    gCString end;
    EXPECT_EQ(file.ReadString(end), 16);
    EXPECT_EQ(memory.ReadString2(end), 16);
}

// The line-end reader over a file, lines of every length around its chunk
// and the file's buffer, against a direct reading of the units: a line ends
// at NUL, CR or LF, and a LF that a line starts with is the rest of a CR LF.
// Going back to an earlier line (as a script's loop does) reads it again
// the same.
TEST(LineReaderLargeFile, TheLineEndReaderEndsEachLineWhereTheUnitsSay)
{
    CTempFolder folder;
    std::u16string text;
    const char16_t ends[] = {u'\r', u'\n', u'\r', u'\0'};
    for (int k = 0; k < 400; ++k)
    {
        const size_t length = (size_t(k) * 307) % 6000 + 1;
        std::u16string line(length, char16_t(u'a' + k % 26));
        if (k % 5 == 0)
            line[length / 3] = u'\u20AC';
        text += line;
        text += ends[k % 4];
        if (k % 4 == 0)
            text += u'\n';
    }
    WriteFileBytes(folder.Native("large.txt"), Utf16Bytes(text));
    // The line starting at unit `at`, and the unit after its end.
    const auto expected = [&](size_t at, size_t& next)
    {
        if (at < text.size() && text[at] == u'\n')
            ++at;
        size_t end = at;
        while (end < text.size() && text[end] != u'\0' && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        next = end + 1;
        return text.substr(at, end - at);
    };

    gCFile file;
    gCFRef ref(folder.Path("large.txt"));
    ASSERT_EQ(file.Open(&ref, 1), 0);
    std::vector<size_t> starts;
    size_t at = 0;
    for (int k = 0; at < text.size(); ++k)
    {
        starts.push_back(at);
        ASSERT_EQ(file.GetFilePos(), int64_t(2 * at)) << k;
        gCString read;
        ASSERT_EQ(file.ReadString2(read), 0) << k;
        ASSERT_EQ(Units(read), expected(at, at)) << k;
        if (k % 37 == 36)
        {
            // Back three lines, and on again from there.
            at = starts[starts.size() - 3];
            starts.resize(starts.size() - 3);
            ASSERT_EQ(file.SetFilePos(int64_t(2 * at)), 0);
        }
    }
    gCString end;
    EXPECT_EQ(file.ReadString2(end), 16);
}
} // namespace
