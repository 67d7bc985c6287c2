// Shortcut files: what a line may hold, what reading does to the table, and
// files written and read back.
#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CTempFolder.h"
#include "ShortcutTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"

namespace shortcuttest
{
namespace fs = std::filesystem;

namespace
{
class CShortcutFileTest : public CShortcutTest
{
protected:
    gCFRef Ref(const std::string& name) const
    {
        gCFRef ref;
        EXPECT_EQ(ref.SetFileReference(CTempFolder::Text(m_Temp.Root() + "/" + name)), 0);
        return ref;
    }
    long Read(const fs::path& path, gCArray<CShortcutKeyData*>* table)
    {
        gCFRef ref;
        EXPECT_EQ(ref.SetFileReference(CTempFolder::Text(path.string())), 0);
        gCFile file;
        if (long r = file.Open(&ref, 1))
            return r;
        const long r = m_Manager.ReadShortcutFile(&file, table);
        EXPECT_EQ(file.Close(), 0);
        return r;
    }
    std::string Bytes(const std::string& name) const
    {
        std::ifstream in(m_Temp.Root() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Utf16(const std::string& ascii)
    {
        std::string bytes;
        for (char c : ascii)
            bytes += std::string{c, '\0'};
        return bytes;
    }

    CTempFolder m_Temp;
    CQK3ShortcutManager m_Manager{&m_UI};
};

const fs::path kMixed = fs::path(PIGMORA_BUILT_FIXTURES) / "commands/mixed.sck";
} // namespace

TEST_F(CShortcutFileTest, EveryFormOfALineReadsAsItShould)
{
    ASSERT_EQ(Read(kMixed, nullptr), 0);
    // Comments and blank lines add nothing; a name alone binds key 0; the
    // comma written first is the key; fields in any order and case, in the
    // language's words or the English ones, key names in any case; a line
    // without a name, an unknown name and an unknown key name are skipped.
    EXPECT_EQ(RowsOf(m_Manager), (std::vector<SRow>{
                                     {'Z', 1, 0, 0, kUndo, 0},
                                     {'Z', 1, 1, 0, kRedo, 0},
                                     {',', 1, 0, 0, kCopy, 0},
                                     {0, 0, 0, 0, kPaste, 0},
                                     {127, 0, 0, 0, kClear, 0},
                                     {kLeft, 0, 1, 0, kPencil, 0},
                                     {kF13, 1, 0, 0, kSave, 0},
                                     {' ', 0, 0, 1, kSelectAll, 0},
                                 }));
    EXPECT_EQ(m_Manager.At(0)->m_fIgnoreShift, 0);
    EXPECT_EQ(m_Manager.At(2)->m_fIgnoreShift, 1);
}

TEST_F(CShortcutFileTest, ReadingIntoAnotherTableLeavesTheManagersAndIntoItsOwnEmptiesItFirst)
{
    COwnedTable loaded({Record('Q', kCut, 1)});
    ASSERT_EQ(m_Manager.ReplaceShortcuts(&loaded.m_aTable), 0);

    COwnedTable other({Record('K', kUndo)});
    ASSERT_EQ(Read(kMixed, &other.m_aTable), 0);
    EXPECT_EQ(other.m_aTable.GetSize(), 9) << "appended to what it held";
    EXPECT_EQ(RowOf(*other.m_aTable[0]), SRow('K', 0, 0, 0, kUndo, 0));
    EXPECT_EQ(RowsOf(m_Manager), (std::vector<SRow>{{'Q', 1, 0, 0, kCut, 0}}));

    // A file that yields nothing still empties the manager's table.
    std::ofstream(m_Temp.Root() + "/comments.sck", std::ios::binary) << Utf16("// nothing\r\n\r\n");
    ASSERT_EQ(Read(fs::path(m_Temp.Root()) / "comments.sck", nullptr), 0);
    EXPECT_EQ(m_Manager.Count(), 0);
}

TEST_F(CShortcutFileTest, EveryKeyAUserCanBindIsWrittenInEnglishAndReadsBackInOrder)
{
    std::vector<CShortcutKeyData> records;
    std::vector<uint32_t> keys = {9, 13, 27, 127, ' ', kF1, kF13, kF20};
    for (uint32_t code = 0xFFFFFF00; code <= kF20; ++code)
        keys.push_back(code);
    for (uint32_t c = 0x21; c < 0x7F; ++c)
        if (c < 'a' || c > 'z') // letters arrive as capitals
            keys.push_back(c);
    // Letters beyond ASCII as they arrive too: a capital, or, where the
    // capital is two letters (ß, ﬀ), the letter itself.
    for (uint32_t c : {0xC9u, 0x391u, 0xDFu, 0xFB00u})
        keys.push_back(c);
    const uint32_t commands[] = {kUndo, kRedo, kCut, kCopy, kPaste, kClear, kPencil, kSave};
    for (size_t k = 0; k < keys.size(); ++k)
        records.push_back(Record(keys[k], commands[k % 8], int32_t(k & 1), int32_t(k >> 1 & 1),
                                 int32_t(k >> 2 & 1)));
    COwnedTable table(records);

    gCFRef ref = Ref("all.sck");
    ASSERT_EQ(m_Manager.WriteShortcutsToFile(&ref, &table.m_aTable), 0);
    EXPECT_TRUE(Shown().empty());
    const std::string bytes = Bytes("all.sck");
    // No byte-order mark; the English words although the language has its
    // own; CR LF.
    EXPECT_EQ(bytes.substr(0, bytes.find(Utf16("\r\n"))),
              Utf16("Undo:\tKey: TAB, Ctrl: No, Shift: No, Alt: No, "));

    COwnedTable back;
    ASSERT_EQ(Read(fs::path(m_Temp.Root()) / "all.sck", &back.m_aTable), 0);
    EXPECT_EQ(RowsOf(back.m_aTable), RowsOf(table.m_aTable));

    // The user changes the language: the file still reads, whatever words
    // the new language has.
    m_App.Add(235, "Taste:");
    m_App.Add(239, "Ja");
    COwnedTable again;
    ASSERT_EQ(Read(fs::path(m_Temp.Root()) / "all.sck", &again.m_aTable), 0);
    EXPECT_EQ(RowsOf(again.m_aTable), RowsOf(table.m_aTable));
}

TEST_F(CShortcutFileTest, RecordsNoLineCanHoldAreLeftOutAndAnUnknownCommandsLineIsSkipped)
{
    COwnedTable table({Record(0, kUndo), Record(CQK3ShortcutManager::kNoKey, kUndo),
                       Record('\n', kUndo), Record('R', 0x12345678), Record('S', kSave, 1)});
    gCFRef ref = Ref("some.sck");
    ASSERT_EQ(m_Manager.WriteShortcutsToFile(&ref, &table.m_aTable), 0);
    EXPECT_EQ(Bytes("some.sck"), Utf16(":\tKey: R, Ctrl: No, Shift: No, Alt: No, \r\n"
                                       "File Save:\tKey: S, Ctrl: Yes, Shift: No, Alt: No, \r\n"));
    ASSERT_EQ(Read(fs::path(m_Temp.Root()) / "some.sck", nullptr), 0);
    EXPECT_EQ(RowsOf(m_Manager), (std::vector<SRow>{{'S', 1, 0, 0, kSave, 0}}));
}

TEST_F(CShortcutFileTest, AFileWithoutOneShortcutOrCommentIsRefusedAndOneWithThemIsNot)
{
    // A file saved by a text editor in UTF-8 reads as one line of other
    // characters; it must not pass for an empty set of shortcuts.
    const struct
    {
        const char* name;
        std::string bytes;
        long expected;
        int count;
    } cases[] = {
        {"saved in UTF-8", "Undo:\tKey: Z, Ctrl: Yes, \r\nRedo:\tKey: Y, Ctrl: Yes, \r\n", 16, 0},
        {"UTF-8 of one line", "Undo:\tKey: Z, Ctrl: Yes, \r\n", 16, 0},
        {"only lines of unknown commands", Utf16("No Such Command:\tKey: Z, \r\nNor This:\tKey: Y, \r\n"), 16, 0},
        {"an unknown command and a comment", Utf16("// from another version\r\nNor This:\tKey: Y, \r\n"), 0, 0},
        {"an unknown command and a shortcut", Utf16("Nor This:\tKey: Y, \r\nUndo:\tKey: Z, Ctrl: Yes, \r\n"), 0, 1},
        {"blank lines only", Utf16("\r\n  \t\r\n"), 0, 0},
        {"empty", "", 0, 0},
    };
    for (const auto& c : cases)
    {
        std::ofstream(m_Temp.Root() + "/case.sck", std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(Read(fs::path(m_Temp.Root()) / "case.sck", nullptr), c.expected) << c.name;
        EXPECT_EQ(m_Manager.Count(), c.count) << c.name;
    }
}

TEST_F(CShortcutFileTest, WithoutItsWordsAFileIsNeitherReadNorWritten)
{
    COwnedTable loaded({Record('Q', kCut, 1)});
    ASSERT_EQ(m_Manager.ReplaceShortcuts(&loaded.m_aTable), 0);
    // The English copy alone still serves.
    m_App.Remove(236);
    ASSERT_EQ(Read(kMixed, nullptr), 0);
    EXPECT_EQ(m_Manager.Count(), 8);

    ASSERT_EQ(m_Manager.ReplaceShortcuts(&loaded.m_aTable), 0);
    m_App.Remove(CQK3ShortcutManager::EnglishTextOf(236));
    EXPECT_EQ(Read(kMixed, nullptr), 22);
    EXPECT_EQ(RowsOf(m_Manager), (std::vector<SRow>{{'Q', 1, 0, 0, kCut, 0}})) << "untouched";
    gCFRef ref = Ref("none.sck");
    EXPECT_EQ(m_Manager.WriteShortcutsToFile(&ref, nullptr), 22);
    EXPECT_FALSE(fs::exists(m_Temp.Root() + "/none.sck"));
    EXPECT_EQ(m_Manager.ReadShortcutFile(nullptr, nullptr), 6);
}

TEST_F(CShortcutFileTest, AFileOrALineBeyondAnyShortcutFileIsRefused)
{
    COwnedTable loaded({Record('Q', kCut, 1)});
    ASSERT_EQ(m_Manager.ReplaceShortcuts(&loaded.m_aTable), 0);
    const std::string line = Utf16("Undo:\tKey: Z, Ctrl: Yes, \r\n");
    {
        std::ofstream big(m_Temp.Root() + "/big.sck", std::ios::binary);
        for (size_t written = 0; written <= size_t(CQK3ShortcutManager::kMaxFileBytes);
             written += line.size())
            big << line;
    }
    EXPECT_EQ(Read(fs::path(m_Temp.Root()) / "big.sck", nullptr), 16);
    EXPECT_EQ(RowsOf(m_Manager), (std::vector<SRow>{{'Q', 1, 0, 0, kCut, 0}})) << "untouched";

    std::ofstream(m_Temp.Root() + "/long.sck", std::ios::binary)
        << line << Utf16("Redo:\tKey: Y, Ctrl: Yes, // " + std::string(4100, 'x') + "\r\n") << line;
    EXPECT_EQ(Read(fs::path(m_Temp.Root()) / "long.sck", nullptr), 16);
    EXPECT_EQ(RowsOf(m_Manager), (std::vector<SRow>{{'Z', 1, 0, 0, kUndo, 0}}))
        << "what came before it";
}

TEST_F(CShortcutFileTest, AFileOfTheLargestSizeIsReadInAMoment)
{
    // Each line names a command, one the table does not have and one it
    // has: a line's command is looked up by name and its key among the
    // special keys' names, and neither may cost the whole table's texts.
    const std::string lines = Utf16("Q\r\nUndo\r\n");
    {
        std::ofstream big(m_Temp.Root() + "/big.sck", std::ios::binary);
        for (size_t written = 0; written + lines.size() <= size_t(CQK3ShortcutManager::kMaxFileBytes);
             written += lines.size())
            big << lines;
    }
    const std::clock_t start = std::clock();
    ASSERT_EQ(Read(fs::path(m_Temp.Root()) / "big.sck", nullptr), 0);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_EQ(m_Manager.Count(), long(CQK3ShortcutManager::kMaxFileBytes / lines.size()));
    EXPECT_LT(seconds, 1.0) << "of processor time";
}

TEST_F(CShortcutFileTest, AFailedWriteKeepsThePreviousFileAndIsReportedOnce)
{
    std::vector<CShortcutKeyData> records;
    for (uint32_t key = 'A'; key <= 'Z'; ++key)
        records.push_back(Record(key, kSave, 1));
    COwnedTable table(records);
    const std::string before = Utf16("Undo:\tKey: Z, Ctrl: Yes, \r\n");
    std::ofstream(m_Temp.Root() + "/kept.sck", std::ios::binary) << before;
    gCFRef kept = Ref("kept.sck");
    {
        // Files may not grow past 64 bytes now, the owner of the
        // process included: the new file fails half-way.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small{64, limit.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const long r = m_Manager.WriteShortcutsToFile(&kept, &table.m_aTable);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(r, 0) << "told to the user, not to the caller";
    }
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Bytes("kept.sck"), before);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_Temp.Root()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left";

    // A folder that is not there: reported once too.
    gCFRef missing = Ref("gone/kept.sck");
    EXPECT_EQ(m_Manager.WriteShortcutsToFile(&missing, &table.m_aTable), 0);
    EXPECT_EQ(Shown().size(), 2u);
}
} // namespace shortcuttest
