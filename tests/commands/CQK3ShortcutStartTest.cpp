// The table at the start, in a home of the test's own: the language's
// default file the first time, then the user's current file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "CExecutableRootsService.h"
#include "CRootsService.h"
#include "CTempFolder.h"
#include "ShortcutTestSupport.h"

namespace shortcuttest
{
namespace fs = std::filesystem;

namespace
{
const fs::path kBuiltDefault =
    fs::path(PIGMORA_BUILT_RESOURCES) / "Languages/EN/defaultshortcuts.sck";

// The shortcut lines of the shipped source of the default file.
long ShippedLines()
{
    // A source that cannot be opened yields no lines and a count of 0, which the first test rules
    // out before it trusts the number.
    std::ifstream in(fs::path(PIGMORA_TEST_DATA) /
                     "../../resources/shortcuts/defaultshortcuts.sck.txt");
    long lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.find(":\t") != std::string::npos && line.rfind("//", 0) != 0;
    return lines;
}

std::string Bytes(const fs::path& path)
{
    // Binary mode keeps the carriage returns and the two-byte characters untouched, so files can
    // be compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CShortcutStartTest : public CShortcutTest
{
protected:
    void SetUp() override
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive a change of the environment.
        const char* before = std::getenv("XDG_DATA_HOME");
        m_fHadData = before != nullptr;
        m_sDataBefore = before ? before : "";
        setenv("XDG_DATA_HOME", (Root() / "data").c_str(), 1);
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Temp.Root() + "/"));
        fs::create_directories(Languages() / "EN");
        ASSERT_EQ(m_App.SetupLanguageCode(), 0);
        // The text is exactly 12 characters long, and the test of the missing file compares that
        // many at the end of the alert.
        m_App.Add(CQK3ShortcutManager::kNoFileText, "no shortcuts");
        // The shipped words, as the built string tables hold them.
        const std::vector<std::pair<uint32_t, std::string>> words = {
            {235, "Key:"}, {236, "Shift:"}, {237, "Ctrl:"},
            {238, "Alt:"}, {239, "Yes"},    {240, "No"}};
        // The shortcut file is written in these words, as in "Key: Y, Ctrl: Yes", so they must be
        // in place before a manager reads or writes one.
        for (const auto& [id, text] : words)
            m_App.Add(id, text);
    }
    void TearDown() override
    {
        // A variable that was unset is removed again rather than left empty, so later tests in the
        // same process see the environment as it was.
        if (m_fHadData)
            setenv("XDG_DATA_HOME", m_sDataBefore.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    fs::path Root() const { return fs::path(m_Temp.Root()); }
    fs::path Resources() const { return Root() / "app/Resources"; }
    fs::path Languages() const { return Resources() / "Languages"; }
    fs::path Current() const { return Root() / "data/Pigmora/currentshortcuts.sck"; }

    std::unique_ptr<CQK3ShortcutManager> Start()
    {
        // Each call makes a fresh manager, and the caller decides when that run ends by letting go
        // of the pointer.
        auto manager = std::make_unique<CQK3ShortcutManager>(&m_UI);
        // Finding no default file is not a failure of the setup: it still answers 0 and leaves an
        // empty table.
        EXPECT_EQ(manager->SetupShortcuts(), 0);
        return manager;
    }
    // The keys of the application, as the window offers them.
    long Press(uint32_t key, long shift, long ctrl)
    {
        return m_App.m_pShortcutManager
                   ? m_App.m_pShortcutManager->ProcessShortcut(key, shift, ctrl, 0)
                   : 0;
    }

    CTempFolder m_Temp;
    CExecutableRootsService m_Roots;
    // Declared after m_Roots, so the installation is undone before the service it points to is
    // destroyed.
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    bool m_fHadData = false;
    std::string m_sDataBefore;
};
} // namespace

TEST_F(CShortcutStartTest, TheFirstStartFindsTheDefaultFileWhereverItShips)
{
    const struct
    {
        const char* what;
        bool inLanguage, inResources, languageFolder;
        long records;
    } cases[] = {
        {"the language's folder", true, true, true, ShippedLines()},
        {"the resource folder, the language's lacking it", false, true, true, ShippedLines()},
        {"the resource folder, the language's folder gone", false, true, false, ShippedLines()},
        {"nowhere", false, false, true, 0},
    };
    // Without this floor, an unreadable source would make the expected count 0 and an empty table
    // would pass.
    ASSERT_GT(ShippedLines(), 40);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The current file written by the case before would be read in place of the default, so it
        // has to go for each case to be a first start.
        fs::remove_all(Root() / "data");
        fs::remove_all(Languages() / "EN");
        fs::remove(Resources() / "defaultshortcuts.sck");
        if (c.languageFolder)
            fs::create_directories(Languages() / "EN");
        // copy_file throws if the target exists or its folder is missing. The removals above deal
        // with the first, and inLanguage is set only together with languageFolder for the second.
        if (c.inLanguage)
            fs::copy_file(kBuiltDefault, Languages() / "EN/defaultshortcuts.sck");
        if (c.inResources)
            fs::copy_file(kBuiltDefault, Resources() / "defaultshortcuts.sck");
        m_Alerts.Clear();
        m_UI.m_aCalls.clear();
        {
            auto manager = Start();
            EXPECT_EQ(manager->Count(), c.records)
                << "every shipped line names a command and a key";
            EXPECT_EQ(m_App.m_pShortcutManager, manager->Handler())
                << "keys come to it from now on";
            if (c.records)
            {
                EXPECT_TRUE(Shown().empty());
                ASSERT_TRUE(fs::exists(Current())) << "read from the next start on";
                // The saved file is read back into a separate array and compared row by row with
                // the live table, so a field lost in writing or reading shows up.
                COwnedTable written;
                gCFRef ref;
                ASSERT_EQ(ref.SetFileReference(CTempFolder::Text(Current().string())), 0);
                gCFile file;
                ASSERT_EQ(file.Open(&ref, 1), 0);
                ASSERT_EQ(manager->ReadShortcutFile(&file, &written.m_aTable), 0);
                ASSERT_EQ(file.Close(), 0);
                // This array only borrows the manager's records, to give RowsOf the same kind of
                // input as the file's.
                gCArray<CShortcutKeyData*> table;
                for (long k = 0; k < manager->Count(); ++k)
                    ASSERT_EQ(table.Add(manager->At(k)), 0);
                EXPECT_EQ(RowsOf(written.m_aTable), RowsOf(table));
                // The keys a painter tries first.
                EXPECT_EQ(Press('Z', 0, 1), 2);
                // Shift alone tells Redo from Undo here. Of the four presses only the first two
                // run something, which gives the two calls expected below.
                EXPECT_EQ(Press('Z', 1, 1), 2);
                EXPECT_EQ(Press('Z', 0, 0), 0);
                EXPECT_EQ(Press('Y', 0, 1), 0);
                ASSERT_EQ(m_UI.m_aCalls.size(), 2u);
                EXPECT_EQ(m_UI.m_aCalls[0].m_nID, kUndo);
                EXPECT_EQ(m_UI.m_aCalls[1].m_nID, kRedo);
            }
            else
            {
                ASSERT_EQ(Shown().size(), 1u);
                const std::string shown = Shown()[0];
                // Only the last 12 characters are compared, so whatever the alert puts before the
                // text is left open.
                EXPECT_EQ(shown.substr(shown.size() - 12), "no shortcuts");
                EXPECT_FALSE(fs::exists(Current()));
                EXPECT_EQ(Press('Z', 0, 1), 0) << "keys pass on";
                EXPECT_TRUE(m_UI.m_aCalls.empty());
            }
        }
        EXPECT_EQ(m_App.m_pShortcutManager, nullptr) << "not once the manager is gone";
    }
}

TEST_F(CShortcutStartTest, TheNextStartReadsTheUsersCurrentFileAsTheyLeftIt)
{
    fs::copy_file(kBuiltDefault, Languages() / "EN/defaultshortcuts.sck");
    (void)Start();
    ASSERT_TRUE(fs::exists(Current()));

    // Changed between the runs: Redo on Ctrl+Y, nothing else.
    const std::u16string line = u"Redo:\tKey: Y, Ctrl: Yes, \r\n";
    // The file holds two bytes for each character, so the length in bytes is twice the number of
    // char16_t units.
    const std::string changed(reinterpret_cast<const char*>(line.data()), line.size() * 2);
    // The stream is a temporary: it is flushed and closed at the end of the statement, before the
    // next manager reads the file.
    std::ofstream(Current(), std::ios::binary | std::ios::trunc) << changed;
    auto manager = Start();
    // One row shows that the defaults are not merged in. Shift and Alt, which the line does not
    // mention, are read as 0.
    EXPECT_EQ(RowsOf(*manager), (std::vector<SRow>{{'Y', 1, 0, 0, kRedo, 0}}));
    EXPECT_EQ(Bytes(Current()), changed) << "not written again";
    EXPECT_TRUE(Shown().empty());
}
TEST_F(CShortcutStartTest, TheShippedKeysRunWhatAPainterExpects)
{
    fs::copy_file(kBuiltDefault, Languages() / "EN/defaultshortcuts.sck");
    auto manager = Start();
    ASSERT_TRUE(Shown().empty());
    // The same letter appears with different modifiers on purpose: O opens with Ctrl and picks oil
    // without, and N with Ctrl makes a new painting or, with Shift added, a new layer. Signs typed
    // with Shift arrive as their own code, such as '}' or '+'.
    const struct
    {
        const char* what;
        uint32_t key;
        long shift, ctrl;
        uint32_t command;
    } cases[] = {
        {"new", 'N', 0, 1, 0xB2DFA042},
        {"open", 'O', 0, 1, 0xB2DFA043},
        {"save", 'S', 0, 1, kSave},
        {"save as", 'S', 1, 1, 0xB2DFA045},
        {"export", 'E', 0, 1, 0xB2DFA047},
        {"quit", 'Q', 0, 1, 0xB2DFA111},
        {"undo", 'Z', 0, 1, kUndo},
        {"redo", 'Z', 1, 1, kRedo},
        {"new layer", 'N', 1, 1, 0xB2DFA053},
        {"Delete clears", 127, 0, 0, kClear},
        {"Backspace too", 8, 0, 0, kClear},
        {"oil", 'O', 0, 0, 0xB2DFA06E},
        {"pencil", 'P', 0, 0, kPencil},
        {"watercolour", 'W', 0, 0, 0xB2DFA07D},
        {"eraser", 'E', 0, 0, 0xB2DFA078},
        {"larger", ']', 0, 0, 0xB2DFA086},
        {"smaller", '[', 0, 0, 0xB2DFA088},
        {"a little larger", '}', 1, 0, 0xB2DFA085},
        {"zoom in", '=', 0, 1, 0xB2DFA08E},
        {"zoom in with Shift", '+', 1, 1, 0xB2DFA08E},
        {"zoom out", '-', 0, 1, 0xB2DFA08F},
        {"flip across", 'H', 0, 0, 0xB2DFA098},
        {"flip upside down", 'V', 0, 0, 0xB2DFA099},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_UI.m_aCalls.clear();
        EXPECT_EQ(Press(c.key, c.shift, c.ctrl), 2);
        // An assert, since the next line reads the first call and must not run on an empty list.
        ASSERT_EQ(m_UI.m_aCalls.size(), 1u);
        EXPECT_EQ(m_UI.m_aCalls[0].m_nID, c.command);
    }
    // Each combination once: no record hides behind another.
    for (long a = 0; a < manager->Count(); ++a)
        for (long b = a + 1; b < manager->Count(); ++b)
            EXPECT_FALSE(manager->At(a)->SameCombination(*manager->At(b))) << a << " and " << b;
}
} // namespace shortcuttest
