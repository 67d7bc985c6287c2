// Interface languages on resource trees of the tests' own: the choice at the
// start, the language menu, choosing during the run and the preference file.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CQK3ProjectIO.h"
#include "CTextList.h"
#include "CVTLAppTestSupport.h"
#include "StringTableBytes.h"
#include "gCStringTable.h"

namespace fs = std::filesystem;
using namespace appcoretest;

namespace
{
// SetSelectedLanguage returns the first for a position or code without a folder, the second when
// the choice couldn't be written. The built English file also holds texts under both numbers, as
// the last test checks.
constexpr long kNotInstalled = 0xB2D05ED1, kNotSaved = 0xB2D05ED2;
constexpr uint32_t kAutoDetectCommand = 0xB2DFA120, kSeparatorCommand = 0xB2DFA1CE;
// Expected when the chosen folder's string file has no notice of its own. It has static storage,
// so the pointer a case table takes with c_str() stays valid.
const std::string kRestart = "Please restart Pigmora for changes to take effect.";

// A language folder: its name, and its string file's language name and
// notice (null: the key is missing); hasFile false leaves the file out.
struct SLanguage
{
    const char* folder;
    // The default lets {"EN"} alone describe a folder that the menu can list; a null name keeps
    // the folder installed but out of the menu.
    const char16_t* name = u"Some language";
    const char16_t* notice = nullptr;
    bool hasFile = true;
};

// Widens char by char without decoding, so it is right for ASCII only; a UTF-8 sequence would turn
// into several wrong units.
std::u16string Units(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Each test lays out its folders and preference file first and starts an application afterwards,
// because InitResFile is what reads them.
class CVTLAppLanguagesTest : public CVTLAppTest
{
protected:
    fs::path Languages() const { return m_Root / "Resources/Languages"; }
    fs::path PreferenceFile() const { return m_Root / "data/Pigmora/Language.pref"; }

    // The language root holds only the immutable strings and these folders.
    void MakeLanguages(const std::vector<SLanguage>& languages)
    {
        // Removes folders only, so files lying directly in the root, such as ImmutableStrings.gsf,
        // survive from one case to the next.
        for (const fs::directory_entry& entry : fs::directory_iterator(Languages()))
            if (entry.is_directory())
                fs::remove_all(entry.path());
        for (const SLanguage& language : languages)
        {
            const fs::path folder = Languages() / language.folder;
            fs::create_directories(folder);
            // The folder itself stays, so it still takes a position and can still be chosen.
            if (!language.hasFile)
                continue;
            CStringTableBytes table;
            // The title carries the folder's name and so reveals which string file was loaded:
            // "Pigmora FR" can only come from FR, while "Pigmora 0" means system.gsf is still in
            // use.
            table.Record(200, u"AppWindowTitle", u"Pigmora " + Units(language.folder));
            table.Record(0xB2D05E01, u"AutoDetectLanguageNotice", u"The system's language from the next start.");
            // A null leaves the record out altogether, which is a different case from a record
            // with an empty text.
            if (language.name)
                table.Record(1020001, u"QK3_StringFileLanguage", language.name);
            if (language.notice)
                table.Record(1020002, u"QK3_LanguageChangeNotification", language.notice);
            WriteStringTableBytes(folder / "Pigmora.gsf", table);
        }
    }
    // The code as the application writes it: UTF-16 units in the machine's
    // (little-endian) order, nothing else.
    static std::string PreferenceBytes(const std::u16string& code)
    {
        // Low byte first, with no byte order mark and no terminator: u"FR" becomes 46 00 52 00,
        // and an empty code gives an empty file.
        std::string bytes;
        for (char16_t u : code)
        {
            bytes.push_back(char(u & 0xFF));
            bytes.push_back(char(u >> 8));
        }
        return bytes;
    }
    void WritePreference(const std::u16string& code)
    {
        // An output stream doesn't create folders, so the parent has to exist before the file is
        // opened.
        fs::create_directories(PreferenceFile().parent_path());
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before an application starts. Opening truncates, so a longer earlier code leaves
        // nothing behind.
        std::ofstream(PreferenceFile(), std::ios::binary) << PreferenceBytes(code);
    }
    // The file's bytes; "missing" when there is none.
    std::string Preference() const
    {
        std::ifstream in(PreferenceFile(), std::ios::binary);
        // The word keeps a missing file apart from an empty one, which would read as an empty
        // string.
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("missing");
    }
    static std::string Title(CVTLApp& app) { return Utf8(app.GetStringTable()->GetString(200, 0)); }
};

// Runs one fresh start per case. A preference that names a folder wins; otherwise the system's
// language is tried, then EN, then the first folder in an order that ignores case.
TEST_F(CVTLAppLanguagesTest, TheStartChoosesTheLanguageAndItsStringFile)
{
    const struct
    {
        const char* name;
        std::vector<SLanguage> languages;
        const char16_t* preference; // null: no preference file
        // The system language's number as LanguageCodeOfOSID takes it: 8 gives CN, 7 gives SCN,
        // and -1 gives no code, which leads to the fallbacks.
        long system;
        const char* code;
        // Spelled with the folder's name on disk, not with the code: preference "fr" keeps the
        // code "fr" but loads from Languages:FR.
        const char* stringFile;
        const char* title;
    } cases[] = {
        // The folder is found whatever the case of the code, which stays as
        // the preference spells it.
        {"preference fr, folder FR", {{"EN"}, {"FR"}}, u"fr", -1, "fr", "Languages:FR:Pigmora.gsf", "Pigmora FR"},
        {"?? on Traditional Chinese", {{"CN"}, {"EN"}, {"SCN"}}, u"??", 8, "CN", "Languages:CN:Pigmora.gsf",
         "Pigmora CN"},
        {"?? on Simplified Chinese", {{"CN"}, {"EN"}, {"SCN"}}, u"??", 7, "SCN", "Languages:SCN:Pigmora.gsf",
         "Pigmora SCN"},
        {"no preference, unknown system language", {{"EN"}, {"FR"}}, nullptr, -1, "EN", "Languages:EN:Pigmora.gsf",
         "Pigmora EN"},
        {"the system's language has no folder", {{"DE"}, {"EN"}}, nullptr, 1, "EN", "Languages:EN:Pigmora.gsf",
         "Pigmora EN"},
        {"no EN: the first folder in upper case", {{"de"}, {"fr"}}, nullptr, -1, "DE", "Languages:de:Pigmora.gsf",
         "Pigmora de"},
        {"listed without regard to case", {{"ru"}, {"De"}}, nullptr, 15, "DE", "Languages:De:Pigmora.gsf",
         "Pigmora De"},
        {"a preference that leaves the root", {{"EN"}, {"FR"}}, u"../Languages/FR", -1, "EN",
         "Languages:EN:Pigmora.gsf", "Pigmora EN"},
        {"an empty preference file", {{"EN"}, {"JA"}}, u"", 9, "JA", "Languages:JA:Pigmora.gsf", "Pigmora JA"},
        // Without the language's string file the framework's stays, so the
        // interface keeps its texts.
        {"the chosen folder has no string file", {{"EN"}, {"FR", nullptr, nullptr, false}}, u"FR", -1, "FR",
         "system.gsf", "Pigmora 0"},
        {"an empty root", {}, u"FR", -1, "", "system.gsf", "Pigmora 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeLanguages(c.languages);
        // Without this, a case with a null preference would start from the file the case before it
        // wrote.
        fs::remove(PreferenceFile());
        if (c.preference)
            WritePreference(c.preference);
        m_Alerts.Clear();
        CTestApp app;
        // Has to be set before InitResFile, which makes the choice.
        app.m_nOSLanguage = c.system;
        ASSERT_EQ(app.InitResFile(), 0);
        EXPECT_EQ(Utf8(app.m_csLanguageCode), c.code);
        EXPECT_EQ(app.StringFileName(), c.stringFile);
        EXPECT_EQ(Title(app), c.title) << "the main string table is the chosen one";
        // Folders count whether or not they hold a string file, so the case with an empty FR
        // folder still expects 2.
        EXPECT_EQ(app.LanguageFolders().GetSize(), long(c.languages.size()));
        if (c.languages.empty())
        {
            // An empty root is reported by one alert, yet InitResFile has returned 0 and the
            // framework's texts stay. The assertion also guards the index below.
            ASSERT_EQ(m_Alerts.Shown().size(), 1u);
            EXPECT_NE(Utf8(m_Alerts.Shown()[0].message)
                          .find("Pigmora couldn't find any languages in your 'Languages' folder, you may need to "
                                "reinstall the application."),
                      std::string::npos);
        }
        else
        {
            EXPECT_TRUE(m_Alerts.Shown().empty());
        }
    }
}

// Entry 203 names the string file inside a language folder. With it gone no language can be set
// up, even though EN is installed, and the code stays empty.
TEST_F(CVTLAppLanguagesTest, WithoutTheLanguageFileNameTheStartFailsSilently)
{
    MakeLanguages({{"EN"}});
    // Replaces the whole immutable table with entries 201 and 285, so 203 is the one this test
    // leaves out on purpose.
    CStringTableBytes immutable;
    immutable.Record(201, u"LanguagePreferenceFile", u"Language.pref");
    immutable.Record(285, u"ProductIdentification", u"Pigmora 2");
    WriteStringTableBytes(Languages() / "ImmutableStrings.gsf", immutable);
    CTestApp app;
    EXPECT_EQ(app.InitResFile(), 24);
    EXPECT_EQ(app.SetupLanguageCode(), 6);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    EXPECT_EQ(Utf8(app.m_csLanguageCode), "");
    EXPECT_EQ(app.StringFileName(), "system.gsf");
}

TEST_F(CVTLAppLanguagesTest, TheBaseFontAndTheProviderFileAreLookedForInTheLanguageFolder)
{
    MakeLanguages({{"EN"}, {"FR"}});
    // The English texts, which name the base font's file and hold the links.
    fs::copy_file(fs::path(PIGMORA_BUILT_RESOURCES) / "Languages/EN/Pigmora.gsf", Languages() / "FR/Pigmora.gsf",
                  fs::copy_options::overwrite_existing);
    // Moved rather than copied, so a font found at all must have been found in the language
    // folder.
    fs::rename(m_Root / "Resources/BaseFont.grf", Languages() / "FR/BaseFont.grf");
    WriteStringTable(Languages() / "FR/provider.gsf", {{u"OEM_WebLink", u"https://fr.example/"}});
    // Lower case on purpose: the paths expected below use FR, the spelling on disk.
    WritePreference(u"fr");
    CTestApp app;
    ASSERT_EQ(app.InitResFile(), 0);
    EXPECT_EQ(app.BaseFontFile(), (Languages() / "FR/BaseFont.grf").string());
    // The link written under OEM_WebLink in provider.gsf is the text now read under this number.
    EXPECT_EQ(Utf8(app.GetStringTable()->GetEntry(0xB2D05E03)), "https://fr.example/");
    gCFolderRef folder;
    ASSERT_EQ(app.GetCurrentPigmoraLanguageFolder(&folder), 0);
    // The folder's path comes back with a closing slash, so the comparison adds one.
    EXPECT_EQ(Utf8(folder.Reference()), (Languages() / "FR").string() + "/");
    EXPECT_EQ(app.GetCurrentPigmoraLanguageFolder(nullptr), 6);
}

// An entry's id is the folder's position among all folders, not its line in the menu: Русский is
// the third language shown but has id 4, since FR and JA are skipped yet still counted.
// SetSelectedLanguage takes the same positions.
TEST_F(CVTLAppLanguagesTest, TheMenuListsTheNamedLanguagesUnderTheirFolderPositions)
{
    // DE 0, EN 1, FR 2 (no name), JA 3 (no string file), RU 4.
    MakeLanguages({{"DE", u"Deutsch"},
                   {"EN", u"English"},
                   {"FR", nullptr},
                   {"JA", nullptr, nullptr, false},
                   {"RU", u"Русский"}});
    CTestApp app;
    Start(app);
    using SEntry = std::pair<std::string, uint32_t>;
    const std::vector<SEntry> languages = {{"Deutsch", 0}, {"English", 1}, {"Русский", 4}};
    const struct
    {
        const char* name;
        // The automatic entry and its separator appear together or not at all. A name that is the
        // "%%String Table Error" text counts as missing, just like an absent one.
        std::map<long, std::u16string> commands;
        std::vector<SEntry> expected;
    } cases[] = {
        {"both command names",
         {{kAutoDetectCommand, u"Auto-Detect Lanugage"}, {kSeparatorCommand, u"-"}},
         {{"Auto-Detect Lanugage", kAutoDetectCommand}, {"-", kSeparatorCommand}, languages[0], languages[1],
          languages[2]}},
        {"no automatic-detection name: no separator", {{kSeparatorCommand, u"-"}}, languages},
        {"a missing automatic-detection name", {{kAutoDetectCommand, u"%%String Table Error"}}, languages},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        app.UI()->m_aCommandNames = c.commands;
        CTextList list;
        // An entry already in the list shows that filling it starts by emptying it.
        ASSERT_EQ(list.Add(gCString(u"left over"), 9), 0);
        ASSERT_EQ(app.GetFormattedLanguageList(&list), 0);
        std::vector<SEntry> shown;
        for (long k = 0; k < list.GetCount(); ++k)
            shown.emplace_back(Utf8(list.GetTextByIndex(k)), uint32_t(list.ID(k)));
        EXPECT_EQ(shown, c.expected);
    }
    EXPECT_EQ(app.GetFormattedLanguageList(nullptr), 6);
    // Entry 203 names the string file the language names are read from. Without it the call fails,
    // but the list is still emptied first.
    ASSERT_EQ(app.GetStringTable()->RemoveEntry(203), 0);
    CTextList list;
    ASSERT_EQ(list.Add(gCString(u"left over"), 9), 0);
    EXPECT_EQ(app.GetFormattedLanguageList(&list), 6);
    EXPECT_EQ(list.GetCount(), 0);
}

// The cases share one run and build on each other: a refused choice must leave the code and the
// file as the last accepted one set them. Position 4 is just past the four folders, so it still
// expects the DE stored by the case before.
TEST_F(CVTLAppLanguagesTest, AChoiceIsStoredAndAnnouncedForTheNextStart)
{
    // DE 0, EN 1, FR 2 (no notice), JA 3 (no string file).
    MakeLanguages({{"DE", u"Deutsch", u"Bitte neu starten."},
                   {"EN", u"English", u"Restart for English."},
                   {"FR", u"Français"},
                   {"JA", nullptr, nullptr, false}});
    const struct
    {
        const char* name;
        // A callable, because a choice goes either through the overload taking a position or
        // through the one taking a code. The 32-bit case narrows the automatic id and widens it
        // again, which may change its sign, and must still be understood.
        std::function<long(CVTLApp&)> choose;
        long result;
        const char* code;
        const char16_t* preference;
        // A refused choice shows nothing, and neither does an accepted one whose folder has no
        // string file. A file that merely lacks the notice gives kRestart.
        const char* notice; // null: none shown
    } cases[] = {
        {"by position", [](CVTLApp& app) { return app.SetSelectedLanguage(0L); }, 0, "DE", u"DE",
         "Bitte neu starten."},
        {"past the end", [](CVTLApp& app) { return app.SetSelectedLanguage(4L); }, kNotInstalled, "DE", u"DE",
         nullptr},
        {"negative", [](CVTLApp& app) { return app.SetSelectedLanguage(-1L); }, kNotInstalled, "DE", u"DE", nullptr},
        {"no notice in the string file", [](CVTLApp& app) { return app.SetSelectedLanguage(2L); }, 0, "FR", u"FR",
         kRestart.c_str()},
        {"no string file: no notice", [](CVTLApp& app) { return app.SetSelectedLanguage(3L); }, 0, "JA", u"JA",
         nullptr},
        {"the system's language", [](CVTLApp& app) { return app.SetSelectedLanguage(CVTLApp::kAutoDetectLanguage); },
         0, "??", u"??", "The system's language from the next start."},
        {"the system's language, as a 32-bit menu id",
         [](CVTLApp& app) { return app.SetSelectedLanguage(long(int32_t(CVTLApp::kAutoDetectLanguage))); }, 0, "??",
         u"??", "The system's language from the next start."},
        {"by code, kept as given", [](CVTLApp& app) { return app.SetSelectedLanguage(gCString(u"en")); }, 0, "en",
         u"en", "Restart for English."},
        {"by code, no such folder", [](CVTLApp& app) { return app.SetSelectedLanguage(gCString(u"XX")); },
         kNotInstalled, "en", u"en", nullptr},
        {"by code, outside the root",
         [](CVTLApp& app) { return app.SetSelectedLanguage(gCString(u"../Languages/EN")); }, kNotInstalled, "en",
         u"en", nullptr},
        {"by code, the system's", [](CVTLApp& app) { return app.SetSelectedLanguage(gCString(u"??")); }, 0, "??",
         u"??", "The system's language from the next start."},
    };
    {
        CTestApp app;
        Start(app);
        // Starting alone doesn't write a preference; the file appears with the first accepted
        // choice.
        ASSERT_EQ(Preference(), "missing");
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_Alerts.Clear();
            EXPECT_EQ(c.choose(app), c.result);
            EXPECT_EQ(Utf8(app.m_csLanguageCode), c.code);
            // Compared as raw bytes, so a byte order mark or a terminator in the file would fail
            // here.
            EXPECT_EQ(Preference(), PreferenceBytes(c.preference));
            if (c.notice)
            {
                ASSERT_EQ(m_Alerts.Shown().size(), 1u);
                EXPECT_EQ(Utf8(m_Alerts.Shown()[0].message), c.notice);
                EXPECT_EQ(Utf8(m_Alerts.Shown()[0].title), "Message");
            }
            else
            {
                EXPECT_TRUE(m_Alerts.Shown().empty());
            }
        }
        // The texts of this run stay; the automatic choice has no folder.
        EXPECT_EQ(Title(app), "Pigmora EN");
        gCFolderRef folder;
        EXPECT_EQ(app.GetCurrentPigmoraLanguageFolder(&folder), 24);
        // Stores DE for the start below, in place of the automatic choice.
        ASSERT_EQ(app.SetSelectedLanguage(0L), 0);
    }
    // The next start reads the choice back.
    CTestApp next;
    // Only now do the texts change: the first run kept the title of EN after all its choices.
    ASSERT_EQ(next.InitResFile(), 0);
    EXPECT_EQ(Utf8(next.m_csLanguageCode), "DE");
    EXPECT_EQ(Title(next), "Pigmora DE");
}

TEST_F(CVTLAppLanguagesTest, AChoiceThatCannotBeStoredSaysSo)
{
    MakeLanguages({{"DE", u"Deutsch", u"Bitte neu starten."}, {"EN", u"English"}});
    WritePreference(u"EN");
    CTestApp app;
    Start(app);
    // A file where the data folder should be.
    fs::remove_all(PreferenceFile().parent_path());
    // With a plain file in the folder's place, no file can be opened beneath it, so storing must
    // fail.
    std::ofstream(PreferenceFile().parent_path()) << "in the way";
    m_Alerts.Clear();
    EXPECT_EQ(app.SetSelectedLanguage(0L), kNotSaved);
    EXPECT_EQ(Utf8(app.m_csLanguageCode), "DE") << "the choice stands for this run";
    // DE does have a notice, but it would promise a change at the next start that wasn't stored,
    // so none is shown.
    EXPECT_TRUE(m_Alerts.Shown().empty());
    EXPECT_EQ(app.UpdateLanguagePreferenceFile(), 16);

    // Without the name of the preference file nothing is written either.
    fs::remove(PreferenceFile().parent_path());
    // Entry 201 holds the preference file's name. The blocking file is gone by now, and the update
    // still has to fail without it.
    ASSERT_EQ(app.GetStringTable()->RemoveEntry(201), 0);
    EXPECT_EQ(app.UpdateLanguagePreferenceFile(), 16);
    EXPECT_EQ(Preference(), "missing");
}

TEST_F(CVTLAppLanguagesTest, SystemLanguagesGiveTheirFolderCodes)
{
    // Numbers without a folder code, here -1 and 16, give an empty string. Chinese has two codes:
    // 7 is SCN and 8 is CN.
    const std::pair<long, const char*> cases[] = {
        {-1, ""}, {0, "EN"}, {1, "FR"}, {2, "DE"}, {6, "RU"}, {7, "SCN"}, {8, "CN"}, {9, "JA"}, {10, "ES"}, {11, "TR"},
        {12, "PT"}, {13, "PB"}, {14, "ESLA"}, {15, "KO"}, {16, ""},
    };
    for (const auto& [id, code] : cases)
        EXPECT_EQ(Utf8(CVTLApp::LanguageCodeOfOSID(id)), code) << id;
}

// Uses the built resources as they are, without MakeLanguages, so it checks the shipped texts
// themselves.
TEST_F(CVTLAppLanguagesTest, TheBuiltEnglishFileHoldsTheSystemTextsAndTheApplications)
{
    CTestApp app;
    ASSERT_EQ(app.InitResFile(), 0);
    EXPECT_EQ(Utf8(app.m_csLanguageCode), "EN");
    EXPECT_EQ(app.StringFileName(), "Languages:EN:" + Utf8(app.GetStringTable()->GetString(203, 0)));
    gCStringTable system;
    ASSERT_EQ(system.AppendFromRes(gCString(u"Resources:system.gsf"), 0), 0);
    // The language's file takes the place of system.gsf as the main table, so a system text
    // missing from it would be lost to the interface. Each one must be there under the same id
    // with the same text.
    for (long k = 0; k < system.GetCount(); ++k)
    {
        const uint32_t id = system.GetIDByIndex(k);
        EXPECT_EQ(Utf8(app.GetStringTable()->GetEntry(id)), Utf8(system.GetStringByIndex(k))) << id;
    }
    // A missing entry reads as a text that begins with "%%". Searching backwards from position 0
    // tests just the beginning, so 0 means missing and other results mean the text exists.
    for (uint32_t id : {100u, 201u, 203u, 285u, 0xB2D05E01u, 0xB2D05ED1u, 0xB2D05ED2u})
        EXPECT_NE(Utf8(app.GetStringTable()->GetEntry(id)).rfind("%%", 0), 0u) << id;
    EXPECT_EQ(Utf8(app.GetStringTable()->GetString(285, 0)), "Pigmora 2");
    // The painting file writes the product line compiled in; it must be the
    // one the string table names.
    EXPECT_EQ(Utf8(app.GetStringTable()->GetString(CQK3ProjectIO::kProductLineStringID, 0)),
              Utf8(gCString(CQK3ProjectIO::kProductLine)));
    CTextList list;
    ASSERT_EQ(app.GetFormattedLanguageList(&list), 0);
    // English is the one language listed, and without a name for the automatic command neither
    // that entry nor the separator is added.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(Utf8(list.GetTextByIndex(0)), "English");
}
} // namespace
