// Loading the localised command names and the menu resource file from a
// resource tree of the test's own, and each failure reported once.
#include <filesystem>
#include <fstream>

#include "CExecutableRootsService.h"
#include "CRootsService.h"
#include "CTempFolder.h"
#include "CommandTestSupport.h"
#include "StringTableBytes.h"
#include "gCErrors.h"
#include "gCResourceIndex.h"

using namespace commandtest;
namespace fs = std::filesystem;

namespace
{
// The framework's text of a code, as the report heads its message.
std::string CodeText(long code)
{
    gCString text;
    GetErrorString(code, &text);
    return Utf8(text);
}

class CCommandStringsTest : public CCommandTest
{
protected:
    // The ASSERT at the end is fatal, and GoogleTest doesn't run a test's body after a fatal
    // failure in SetUp, so the tests can rely on a language having been chosen.
    void SetUp() override
    {
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Temp.Root() + "/"));
        WriteNames(Languages() / "EN/Commands.gsf");
        // copy_file creates no folders and refuses an existing target, so app/Resources has to be
        // there by now and Menus.grf must not.
        fs::copy_file(fs::path(PIGMORA_BUILT_RESOURCES) / "Menus.grf", Resources() / "Menus.grf");
        ASSERT_EQ(m_App.SetupLanguageCode(), 0);
    }

    fs::path Resources() const { return fs::path(m_Temp.Root()) / "app/Resources"; }
    fs::path Languages() const { return Resources() / "Languages"; }

    // A command-name table: "File New" in its own words, a text that is no
    // text, and the separator.
    static void WriteNames(const fs::path& path)
    {
        CStringTableBytes table;
        // The record ids are the command ids that the tests look up. 0xB2DFA045 is left out on
        // purpose, to stand for a command without a name.
        table.Record(0xB2DFA042, u"CommandFileNew", u"New Painting");
        table.Record(0xB2DFA043, u"CommandFileOpen", u"%%");
        table.Record(0xB2DFA044, u"CommandFileSave", u"%%Not yet");
        table.Record(0xB2DFA1CE, u"CommandMenuSeparator", u"-");
        WriteStringTableBytes(path, table);
    }

    CTempFolder m_Temp;
    CExecutableRootsService m_Roots;
    // It takes the address of m_Roots and so must be declared after it. Members are destroyed in
    // reverse order, which ends the installation before the service itself goes.
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
};
} // namespace

TEST_F(CCommandStringsTest, LoadsTheNamesAndTheMenuFile)
{
    EXPECT_TRUE(m_UI.GetLocalisedStringForCommandID(0xB2DFA042).IsEmpty()); // no table yet
    ASSERT_EQ(m_UI.SetupCommandIDStrings(), 0);
    EXPECT_TRUE(Shown().empty());
    ASSERT_TRUE(m_UI.CommandStrings());
    EXPECT_TRUE(m_UI.MenuResourceFile().IsOpen());
    EXPECT_TRUE(m_UI.MenuResourceIndex());

    // Two rows begin with "%%" and both must come back empty: the mark counts as a prefix, so
    // "%%Not yet" is no name either. An id without a record gives the same empty string.
    const struct
    {
        uint32_t id;
        const char* name;
    } rows[] = {{0xB2DFA042, "New Painting"}, {0xB2DFA043, ""}, {0xB2DFA044, ""},
                {0xB2DFA045, ""} /* missing */, {0xB2DFA1CE, "-"}};
    for (const auto& row : rows)
        EXPECT_EQ(Utf8(m_UI.GetLocalisedStringForCommandID(row.id)), row.name) << std::hex << row.id;
}

TEST_F(CCommandStringsTest, AMenuFileWithoutAnIndexIsNoFailure)
{
    // The temporary stream closes at the end of the statement, so the four bytes are on disk
    // before the setup opens the file.
    std::ofstream(Resources() / "Menus.grf", std::ios::binary | std::ios::trunc) << "vers";
    EXPECT_EQ(m_UI.SetupCommandIDStrings(), 0);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(m_UI.MenuResourceFile().IsOpen());
    // An open file doesn't imply an index, so the two have to be tested separately.
    EXPECT_FALSE(m_UI.MenuResourceIndex());
}

TEST_F(CCommandStringsTest, EachFailureIsReportedOnceWithItsCode)
{
    // Both messages carry the text of code 24, although the calls themselves answer 16 or 6: the
    // code shown and the code returned are different things.
    const std::string names = CodeText(24) + "\nnames failed", menus = CodeText(24) + "\nmenus failed";
    // A command-name table one folder up, which no name may reach.
    WriteNames(Languages() / "Commands.gsf");
    std::ofstream(Resources() / "Escaped.grf") << "vers";
    // The result tells the causes apart: 16 when the name is good but its file is gone, 6 when the
    // text gives no acceptable name.
    const struct
    {
        const char* what;
        std::function<void()> change;
        long result;
        std::string shown;
    } rows[] = {
        {"names file missing", [this] { fs::remove(Languages() / "EN/Commands.gsf"); }, 16, names},
        {"text 207 missing", [this] { m_App.Remove(207); }, 6, names},
        {"text 207 no text", [this] { m_App.Add(207, "%%"); }, 6, names},
        {"207 up a folder", [this] { m_App.Add(207, "../Commands.gsf"); }, 6, names},
        {"207 with a slash", [this] { m_App.Add(207, "EN/Commands.gsf"); }, 6, names},
        {"207 with a colon", [this] { m_App.Add(207, "EN:Commands.gsf"); }, 6, names},
        {"207 empty", [this] { m_App.Add(207, ""); }, 6, names},
        {"text 208 missing", [this] { m_App.Remove(208); }, 6, menus},
        {"208 up a folder", [this] { m_App.Add(208, "../app/Resources/Escaped.grf"); }, 6, menus},
        {"208 with a slash", [this] { m_App.Add(208, "Languages/EN/Menus.grf"); }, 6, menus},
        {"menu file missing", [this] { fs::remove(Resources() / "Menus.grf"); }, 16, menus},
    };
    // Each row starts from a new manager, no alerts, both good names and both good files, because
    // the row before may have spoilt one of them. The change must come after this repair.
    for (const auto& row : rows)
    {
        CChosenResultsUI ui;
        m_Alerts.Clear();
        m_App.Add(CQK3UIManager::kCommandNamesFileText, "Commands.gsf");
        m_App.Add(CQK3UIManager::kMenuFileText, "Menus.grf");
        WriteNames(Languages() / "EN/Commands.gsf");
        fs::copy_file(fs::path(PIGMORA_BUILT_RESOURCES) / "Menus.grf", Resources() / "Menus.grf",
                      fs::copy_options::overwrite_existing);
        row.change();
        EXPECT_EQ(ui.SetupCommandIDStrings(), row.result) << row.what;
        // Comparing with a list of one checks the count as well as the words, so a second report
        // of the same failure would be noticed.
        EXPECT_EQ(Shown(), std::vector<std::string>{row.shown}) << row.what;
        if (row.shown == names)
        {
            EXPECT_FALSE(ui.CommandStrings()) << row.what;
        }
    }
}

TEST_F(CCommandStringsTest, WithoutALanguageFolderTheNamesFailWith24)
{
    // The folder goes after SetUp has already chosen the language. The answer is then 24, not the
    // 16 given when only the file in it is gone.
    fs::remove_all(Languages() / "EN");
    EXPECT_EQ(m_UI.SetupCommandIDStrings(), 24);
    EXPECT_EQ(Shown(), std::vector<std::string>{CodeText(24) + "\nnames failed"});
    EXPECT_FALSE(m_UI.CommandStrings());
}
