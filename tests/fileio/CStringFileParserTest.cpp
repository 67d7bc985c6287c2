// The string-file generator: settings, id numbering, fixed ids from a
// resource listing, the records and the header it writes, and writing a
// table.
#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "CStringFileParser.h"
#include "ResourceTestSupport.h"

namespace
{
// Each test gets a temporary folder of its own, which also serves as the application root, so a
// script's "OUTPUT=out.gsf" lands beside script.txt. The folder is declared before the guard
// because the guard's constructor takes a path from it.
class StringFileParserTest : public ::testing::Test
{
protected:
    StringFileParserTest() : m_Roots(m_Folder.Path(""), gCString()) {}

    // Writes the text as UTF-16LE (with a byte-order mark) and opens it.
    long OpenText(gCFile& file, const std::string& name, std::u16string_view text)
    {
        Bytes bytes{0xFF, 0xFE};
        const Bytes units = Utf16Bytes(text);
        bytes.insert(bytes.end(), units.begin(), units.end());
        WriteFileBytes(m_Folder.Native(name), bytes);
        gCFRef ref(m_Folder.Path(name));
        return file.Open(&ref, 1);
    }

    // Runs a whole script, with an optional listing.
    long Run(std::u16string_view script, std::u16string_view listing = {})
    {
        gCFile scriptFile;
        EXPECT_EQ(OpenText(scriptFile, "script.txt", script), 0);
        gCFile listingFile;
        // An empty listing text means no listing at all: ParseFile then gets a null pointer, not
        // an unopened file.
        if (!listing.empty())
        {
            EXPECT_EQ(OpenText(listingFile, "listing.txt", listing), 0);
        }
        // A fresh parser for each run starts the id counter at 3000000000 again.
        CStringFileParser parser;
        return parser.ParseFile(&scriptFile, listing.empty() ? nullptr : &listingFile);
    }

    // The records of a written string-table file, by id.
    std::vector<std::pair<uint32_t, std::u16string>> ReadRecords(const std::string& name)
    {
        gCFile file;
        gCFRef ref(m_Folder.Path(name));
        EXPECT_EQ(file.Open(&ref, 1), 0);
        gCStringTable table;
        // Names are switched on before the records are appended, since the strings built below
        // need both the name and the text.
        EXPECT_EQ(0, table.SetKeepNames(1));
        EXPECT_EQ(table.AppendFromRes(&file, 0), 0);
        std::vector<std::pair<uint32_t, std::u16string>> records;
        for (long k = 0; k < table.GetCount(); ++k)
            records.emplace_back(table.GetIDByIndex(k), Units(table.GetStringNameByIndex(k)) +
                                                            u"=" +
                                                            Units(table.GetStringByIndex(k)));
        return records;
    }

    CTempFolder m_Folder;
    CRootsGuard m_Roots;
};

using RecordList = std::vector<std::pair<uint32_t, std::u16string>>;

// Each OFFSET line adds to the first id, so 5 and 7 give 3000000012, and a negative one lowers it.
// The key may be in small letters, but a space before the equals sign makes it an unknown setting
// without effect. In " 42abc" the leading blank is passed over and the number ends at the first
// letter.
TEST_F(StringFileParserTest, OffsetsMoveTheFirstIdAndAddUp)
{
    const struct
    {
        std::u16string settings;
        uint32_t first;
    } cases[] = {
        {u"", 3000000000u},
        {u"OFFSET=1000\r\n", 3000001000u},
        {u"OFFSET=5\r\nOFFSET=7\r\n", 3000000012u},
        {u"offset=3\r\n", 3000000003u},
        {u"OFFSET =3\r\n", 3000000000u},
        {u"OFFSET=-1000000000\r\n", 2000000000u},
        {u"OFFSET= 42abc\r\n", 3000000042u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.settings.begin(), c.settings.end()));
        ASSERT_EQ(Run(u"OUTPUT=out.gsf\r\n" + c.settings + u"+strings\r\nA=a\r\nB=b\r\n"), 0);
        // The second string shows that counting goes on by one from the moved start.
        EXPECT_EQ(ReadRecords("out.gsf"), (RecordList{{c.first, u"A=a"}, {c.first + 1, u"B=b"}}));
    }
}

TEST_F(StringFileParserTest, ARecordCarriesItsSizeAndBothLines)
{
    ASSERT_EQ(Run(u"// a comment\r\n\r\noutput=out.gsf\r\n+strings\r\na=bc\r\n"), 0);
    // The file is compared byte for byte: id, size, name line, text line. So nothing may stand
    // before the first record or after the last.
    CBytesWriter expected;
    expected.Uint32(3000000000u);
    expected.Int32(14);
    expected.Line(u"a");
    expected.Line(u"bc");
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("out.gsf")), expected.m_aBytes);
    // Without a HEADER line only the string-table file is written.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Root()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no set order, so the names are sorted before they
    // are compared. The script is among them because Run wrote it there.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.gsf", "script.txt"}));
}

TEST_F(StringFileParserTest, StringLinesAndWhatIsSkipped)
{
    // Unknown settings and lines without an equals sign do not stop the run. In the strings part a
    // skipped line uses up no id: Eq follows First directly with 3000000001, though four lines lie
    // between them. A comment is skipped even when it holds an equals sign, and the last line
    // counts without a line end.
    ASSERT_EQ(Run(u"OUTPUT=out.gsf\r\nUNKNOWN=1\r\nno equals sign\r\n+strings\r\n"
                  u"First=one|two\r\n"
                  u"Empty=\r\n"
                  u"// Comment=not a string\r\n"
                  u"\r\n"
                  u"just words\r\n"
                  u"Eq=a=b\r\n"
                  u"Last=end"),
              0);
    EXPECT_EQ(ReadRecords("out.gsf"), (RecordList{{3000000000u, u"First=one|two"},
                                                  {3000000001u, u"Eq=a=b"},
                                                  {3000000002u, u"Last=end"}}));
}

TEST_F(StringFileParserTest, ListedNamesKeepTheirIds)
{
    // The line after "+entry" gives an id and a name, parted at the first hyphen, so
    // "77-Other-Name" keeps the hyphen in its name. The line after "+header" is no entry, and an
    // entry without a hyphen is passed over without failing the run.
    const std::u16string listing = u"+resources\r\n"
                                   u"+entry\r\n"
                                   u"1010001-ErrorText1\r\n"
                                   u"+header\r\n"
                                   u"ignored-line\r\n"
                                   u"+entry\r\n"
                                   u"no separator\r\n"
                                   u"+entry\r\n"
                                   u"77-Other-Name\r\n";
    ASSERT_EQ(Run(u"OUTPUT=out.gsf\r\n+strings\r\nA=a\r\nErrorText1=Generic Failure.\r\nB=b\r\n"
                  u"Other-Name=x\r\nignored=y\r\n",
                  listing),
              0);
    // A fixed id does not move the counter: A takes 3000000000, ErrorText1 its listed 1010001, and
    // B goes on with 3000000001.
    EXPECT_EQ(ReadRecords("out.gsf"), (RecordList{{3000000000u, u"A=a"},
                                                  {1010001u, u"ErrorText1=Generic Failure."},
                                                  {3000000001u, u"B=b"},
                                                  {77u, u"Other-Name=x"},
                                                  {3000000002u, u"ignored=y"}}));
}

TEST_F(StringFileParserTest, TheListingIsReadFromItsPositionWhichIsRestored)
{
    gCFile listing;
    ASSERT_EQ(OpenText(listing, "listing.txt", u"+entry\r\n5-Five\r\n"), 0);
    // Position 2 is just past the two bytes of the byte-order mark. Parsing reads to the end and
    // must then put the position back for the caller.
    ASSERT_EQ(listing.SetFilePos(2), 0);
    CStringFileParser parser;
    ASSERT_EQ(parser.ParseResFile(&listing), 0);
    EXPECT_EQ(listing.GetFilePos(), 2);
    // A listing is optional, so a null or unopened file answers 0 here, while ParseFile answers 6
    // for such a script.
    EXPECT_EQ(parser.ParseResFile(nullptr), 0);
    gCFile closed;
    EXPECT_EQ(parser.ParseResFile(&closed), 0);
}

TEST_F(StringFileParserTest, TheHeaderDeclaresOneConstantPerString)
{
    // The folder must be there before the run. "gen:" in the script names it, with the colon in
    // place of a slash.
    ASSERT_EQ(mkdir(m_Folder.Native("gen").c_str(), 0700), 0);
    ASSERT_EQ(Run(u"OUTPUT=out.gsf\r\nHEADER=gen:Strings.h\r\nOFFSET=2\r\n+strings\r\nHello=Hi\r\n"
                  u"Skipped=\r\nBye=See you|Later\r\n"),
              0);
    const Bytes bytes = ReadFileBytes(m_Folder.Native("gen/Strings.h"));
    const std::string rule = "//" + std::string(95, '*');
    // Constant names are the string names with "es" in front, and the guard is made from the
    // header's file name with its dot turned into an underscore. With OFFSET=2, Hello gets
    // 3000000002. Skipped has an empty text and so takes neither a line nor an id, which leaves
    // 3000000003 for Bye.
    const std::string expected = rule +
                                 "\n// Strings.h: Contains string file enums.\n"
                                 "// Written by the string-file generator from a string script: "
                                 "edit the script.\n" +
                                 rule +
                                 "\n\n#ifndef PIGMORA_Strings_h_\n#define PIGMORA_Strings_h_\n\n"
                                 "enum {\n\n\t//String Entries.\n"
                                 "\tesHello = 3000000002UL,\n"
                                 "\tesBye = 3000000003UL,\n"
                                 "\n\n};\n\n#endif\n\n\n";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(StringFileParserTest, FailuresOfTheRun)
{
    // A script that ends before "+strings" writes no record.
    EXPECT_EQ(Run(u"OUTPUT=out.gsf\r\nOFFSET=1\r\n"), 16);
    EXPECT_EQ(ReadFileBytes(m_Folder.Native("out.gsf")), Bytes());
    // No output when the strings start.
    EXPECT_EQ(Run(u"+strings\r\nA=a\r\n"), 24);
    // An output in a folder that does not exist.
    EXPECT_EQ(Run(u"OUTPUT=missing:out.gsf\r\n+strings\r\n"), 14);
    EXPECT_EQ(Run(u"HEADER=missing:out.h\r\n+strings\r\n"), 24);

    CStringFileParser parser;
    // The cast picks the overload, as ParseFile takes either a script file or a string table and a
    // bare nullptr would fit both.
    EXPECT_EQ(parser.ParseFile(static_cast<gCFile*>(nullptr), nullptr), 6);
    gCFile closed;
    EXPECT_EQ(parser.ParseFile(&closed, nullptr), 6);
    // No output is open on this parser, so a real string answers 24. Neither this call nor the
    // next one moves the counter.
    EXPECT_EQ(parser.ParseEntry(gCString(u"a"), gCString(u"b")), 24);
    // A string with an empty text is no string, output or not.
    EXPECT_EQ(parser.ParseEntry(gCString(u"a"), gCString()), 0);
    EXPECT_EQ(parser.GetNextID(), 3000000000u);
}

TEST_F(StringFileParserTest, ATableIsWrittenWithEachEntrysOwnId)
{
    gCStringTable table;
    ASSERT_EQ(table.SetKeepNames(1), 0);
    // Two entries may share a name: both are written, told apart by their ids 7 and 9. Entry 11
    // has an empty text and is left out, while entry 12 has only an empty name and is kept.
    ASSERT_EQ(table.AddEntry(7, gCString(u"first"), gCString(u"Twice")), 0);
    ASSERT_EQ(table.AddEntry(9, gCString(u"second"), gCString(u"Twice")), 0);
    ASSERT_EQ(table.AddEntry(11, gCString(), gCString(u"Empty")), 0);
    ASSERT_EQ(table.AddEntry(12, gCString(u"unnamed"), gCString()), 0);

    CStringFileParser parser;
    EXPECT_EQ(parser.ParseFile(static_cast<gCStringTable*>(nullptr), nullptr), 6);
    gCFile output;
    gCFRef ref(m_Folder.Path("table.gsf"));
    ASSERT_EQ(output.Open(&ref, 2), 0);
    EXPECT_EQ(parser.ParseFile(&table, nullptr), 6);
    ASSERT_EQ(parser.ParseFile(&table, &output), 0);
    // ParseFile closes the output it was handed, so ReadRecords can open the same file for
    // reading.
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(ReadRecords("table.gsf"),
              (RecordList{{7, u"Twice=first"}, {9, u"Twice=second"}, {12, u"=unnamed"}}));
    // The ids come from the table, so the parser's own counter stays where it was.
    EXPECT_EQ(parser.GetNextID(), 3000000000u);
}
} // namespace
