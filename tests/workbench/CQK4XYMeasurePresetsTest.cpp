// The measure's size presets, on the resources built beside the program:
// the preset button's menu from the shipped and the user's folders, built-in
// and saved sizes applied, and the current size saved under a typed name.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CExecutableRootsService.h"
#include "CQK3FileLocationManager.h"
#include "CQK3PromptPane.h"
#include "CQK3SizePreset.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4XYMeasure.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "PodPaneTestSupport.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

namespace measurepresetstest
{
namespace fs = std::filesystem;
using M = CQK4XYMeasure;

// The bytes are copied into the returned string within the one expression, so the result does not
// depend on how long the object from Ascii() lives.
std::string Utf8(const gCString& text)
{
    return std::string(text.Ascii().c_str());
}

// Tries to change the entry first and adds it when ChangeEntry returns nonzero, so a text can be
// set whether or not the table already has that id. The ASSERT needs a void function and ends this
// helper, not the caller.
void SetText(gCStringTable& table, uint32_t id, const char16_t* text)
{
    if (table.ChangeEntry(id, gCString(text)))
    {
        ASSERT_EQ(table.AddEntry(id, gCString(text), gCString()), 0);
    }
}

// A prompt's answer as the string prompt gives it.
class CAnswerPrompt : public CQK3PromptPane
{
};

// Sets up a real measure on its built widget tree, with the user's folders and the application
// root redirected into a temporary folder. Tests write preset files there, send the measure the
// messages the interface would send, then look at its fields, its menu and the files on disk.
class CQK4XYMeasurePresetsTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        m_Root = m_Temp.Root();
        // Bound by reference, so the old value and the flag are stored in m_aVariables itself,
        // where TearDown finds them. This has to come before anything asks for the user's folder,
        // or the tests would work in the real home.
        for (auto& [name, before, had, folder] : m_aVariables)
        {
            const char* value = std::getenv(name);
            // Kept apart from the text because a variable that was unset and one that was set to
            // an empty string both give "", yet TearDown must unset the first and set the second.
            had = value != nullptr;
            before = value ? value : "";
            setenv(name, (m_Root + "/" + folder).c_str(), 1);
        }
        // Makes Resources but not the Size Presets folder inside it: the first test checks that
        // building the menu creates that one.
        fs::create_directories(m_Root + "/app/Resources");
        m_Roots.SetApplicationRoot(gCString((m_Root + "/app/").c_str()));
        m_Roots.SetSupportRoot(gCString((m_Root + "/").c_str()));
        // The system table's texts the presets read.
        SetText(m_Strings, 225, u"Pigmora|unused");
        SetText(m_Strings, 284, u"Resources");
        SetText(m_Strings, 226, u"Resources:Size Presets|Size Presets");
        SetText(m_Strings, 214, u".sizepreset");
        SetText(m_Strings, CQK3SizePreset::kHeaderText, u"PigmoraSizePreset");
        // The menu takes the Manage item's label from this command name; the first test looks for
        // it at index 2.
        toolUI.m_aCommandNames[long(M::kManageSizePresets)] = gCString(u"Manage Size Presets");
        // The views slide on the test's clock: each beat ends a slide.
        app.m_fnBeat = [this] { clock.AdvanceMilliSeconds(1000); };
        CQK4XYMeasureSetup setup;
        setup.m_nWidth = 500;
        setup.m_nHeight = 400;
        setup.m_rResolution = 150.0f;
        setup.m_fResolutionEditable = 1;
        // Kept in a member because SetupRoot gets its address as an integer; the local setup ends
        // with this function.
        m_Setup = setup;
        m_pTree = CWidget::CreateFromRes(M::kResourceID, &m_BuiltFile, &m_BuiltIndex);
        ASSERT_NE(m_pTree, nullptr);
        ASSERT_EQ(parent->AddChild(m_pTree, 0), 0);
        m_pMeasure = std::make_unique<M>();
        ASSERT_EQ(m_pMeasure->SetupRoot(m_pTree, &target, int64_t(reinterpret_cast<intptr_t>(&m_Setup)), 150700), 0);
    }
    void TearDown() override
    {
        // The beat captures this fixture, so it is dropped before the members it uses start to go.
        app.m_fnBeat = nullptr;
        // The measure goes before the tree it was set up on, so its destructor still finds the
        // widgets in place.
        m_pMeasure.reset();
        if (m_pTree)
            (void)parent->RemoveChild(m_pTree, 0);
        podpanetest::CBuiltPaneFixture::TearDown();
        for (const auto& [name, before, had, folder] : m_aVariables)
            if (had)
                setenv(name, before.c_str(), 1);
            else
                unsetenv(name);
    }

    std::string Shipped() const { return m_Root + "/app/Resources/Size Presets"; }
    std::string UserFolder() const
    {
        gCFolderRef folder;
        EXPECT_EQ(CQK3FileLocationManager::GetUserFolderForID(M::kPresetKind, &folder, 1), 0);
        std::string path = Utf8(folder.Reference());
        // Trailing slashes are cut because parent_path() of "a/b/" is "a/b" but of "a/b" is "a".
        // The test for escaping names needs the enclosing folder, and another test puts a plain
        // file at this very path.
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        return path;
    }
    // A preset file written by the class itself.
    static void Write(const std::string& path, float w, float h, float dpi, int32_t units, int32_t type)
    {
        // The folder may not exist yet, as with the shipped one, which SetUp leaves out.
        fs::create_directories(fs::path(path).parent_path());
        CQK3SizePreset preset;
        // The values go in unchecked, so a test can also write a preset with a negative size. A
        // type of 0 stands for the print view and 1 for the pixel view.
        preset.m_rWidth = w;
        preset.m_rHeight = h;
        preset.m_rResolution = dpi;
        preset.m_nUnits = units;
        preset.m_nSizingType = type;
        gCFRef file(gCString(path.c_str()));
        ASSERT_EQ(preset.WritePreset(&file), 0);
    }
    static std::string Bytes(const std::string& path)
    {
        // A file that cannot be opened gives an empty string, not a failure.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The menu as texts and ids.
    std::vector<std::pair<std::string, int32_t>> Menu() const
    {
        std::vector<std::pair<std::string, int32_t>> items;
        // A null list gives an empty result, so callers can compare sizes without checking for a
        // menu first.
        CTextList* list = m_pMeasure->m_pPresetMenu;
        for (long k = 0; list && k < list->GetCount(); ++k)
            items.push_back({Utf8(list->GetTextByIndex(k)), list->ID(k)});
        return items;
    }
    std::vector<std::string> PresetNames() const
    {
        // Presets carry their index as id, counted from 0, so the range 0 to 999 picks them out
        // from the fixed items and the heading.
        std::vector<std::string> names;
        for (const auto& [text, id] : Menu())
            if (id >= 0 && id < 1000)
                names.push_back(text);
        return names;
    }
    // The menu's id travels as an integer in the pointer argument and the item in the value. The
    // result must be 2 even for items that change nothing, such as the heading or a preset index
    // that does not exist.
    void Choose(long item) { EXPECT_EQ(m_pMeasure->ProcessLocalData(msgPopupMenuChoice, reinterpret_cast<void*>(intptr_t(M::kPresetMenuID)), item, 1), 2); }
    // The name prompt answered with the text.
    void Answer(const char16_t* name)
    {
        // The custom data marks the prompt as the answer to the save item. The prompt is cast to
        // its base before it becomes an untyped pointer, since the receiver can only cast back to
        // the type that went in. Prompt and text live just for this call, and the result is
        // ignored because refused names come through here too.
        CAnswerPrompt prompt;
        (void)prompt.m_aCustomData.Add(CQK3StringPromptCustomData(M::kPromptKey, int64_t(M::kSaveSizeItem)));
        gCString text(name);
        (void)m_pMeasure->ProcessLocalData(msgPromptAccepted, static_cast<CQK3PromptPane*>(&prompt),
                                           int64_t(reinterpret_cast<intptr_t>(&text)), 1);
    }

    CTempFolder m_Temp;
    std::string m_Root;
    // Name, old value, whether it was set, and the subfolder of the temporary root that replaces
    // it.
    std::tuple<const char*, std::string, bool, const char*> m_aVariables[3] = {
        {"HOME", "", false, "home"}, {"XDG_CONFIG_HOME", "", false, "config"}, {"XDG_DATA_HOME", "", false, "data"}};
    CExecutableRootsService m_Roots;
    // Declared after m_Roots because it takes its address; members are destroyed in reverse order,
    // so the service is uninstalled before the object behind it goes.
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CQK4XYMeasureSetup m_Setup;
    CWidget* m_pTree = nullptr;
    std::unique_ptr<M> m_pMeasure;
};

TEST_F(CQK4XYMeasurePresetsTest, WithoutSavedPresetsTheMenuHoldsTheFixedItemsAndManageWithoutHeading)
{
    CQK2Control* button = m_pMeasure->GetLocalControl(M::kPresetButtonID);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Active(), 1);
    EXPECT_EQ(m_pMeasure->ProcessLocalData(msgControlClicked, button, 0, 1), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, M::kPresetMenuID);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_pTextList, m_pMeasure->m_pPresetMenu);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, m_pMeasure.get());
    // Just the ids are compared below; the texts show a reader which line is meant. Separators
    // share the heading's id, and eight entries mean that no heading line was added.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Save Current Size...", int32_t(M::kSaveSizeItem)}, {"-", int32_t(M::kPresetHeading)},
        {"Manage Size Presets", int32_t(M::kManageSizePresets)}, {"-", int32_t(M::kPresetHeading)},
        {"Window Size", int32_t(M::kWindowSizeItem)}, {"640 x 480", int32_t(M::k640Item)},
        {"800 x 600", int32_t(M::k800Item)}, {"1024 x 768", int32_t(M::k1024Item)}};
    // Must stop the test on a mismatch, as the loop indexes the menu by the expected count.
    ASSERT_EQ(Menu().size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(Menu()[k].second, expected[k].second) << k;
    EXPECT_EQ(Menu()[2].first, "Manage Size Presets");
    // The shipped folder is made when missing.
    EXPECT_TRUE(fs::is_directory(Shipped()));

    // Running "Manage Size Presets" goes through the interface.
    Choose(M::kManageSizePresets);
    ASSERT_FALSE(toolUI.m_aCommands.empty());
    EXPECT_EQ(toolUI.m_aCommands.back().m_nId, long(M::kManageSizePresets));
}

TEST_F(CQK4XYMeasurePresetsTest, ShippedThenUserPresetsAreListedSortedUnderTheHeadingSkippingBadFiles)
{
    // Written out of order, so the sorted result cannot come from the order of writing. The
    // folders are sorted separately: "Alpha" follows "b shipped" because the user's presets come
    // after the shipped ones.
    Write(Shipped() + "/b shipped.sizepreset", 1920, 1080, 72, 0, 1);
    Write(Shipped() + "/A shipped.sizepreset", 210, 297, 300, 2, 0);
    const std::string user = UserFolder();
    Write(user + "/zeta.sizepreset", 10, 15, 300, 3, 0);
    Write(user + "/Alpha.sizepreset", 640, 480, 72, 0, 1);
    // A readable file whose width of -640 keeps it off the list. A width of -1 is different: the
    // next test shows such a preset listed but without effect when chosen.
    Write(user + "/negative.sizepreset", -640, 480, 72, 0, 1);
    // A file that is cut inside its records, and one that is no preset.
    std::string cut = Bytes(user + "/zeta.sizepreset");
    // Dropping the last 30 bytes of a good preset leaves a valid beginning, so reading fails part
    // of the way through and not at the header.
    cut.resize(cut.size() - 30);
    std::ofstream(user + "/cut.sizepreset", std::ios::binary) << cut;
    std::ofstream(user + "/notes.txt") << "not a preset";

    ASSERT_EQ(m_pMeasure->SetupSizePresetList(), 0);
    EXPECT_EQ(PresetNames(), (std::vector<std::string>{"A shipped", "b shipped", "Alpha", "zeta"}));
    const auto menu = Menu();
    // Eight fixed entries at 0 to 7, the heading at 8, then four presets at 9 to 12, which makes
    // 13.
    ASSERT_EQ(menu.size(), 8u + 1u + 4u);
    EXPECT_EQ(menu[8].second, int32_t(M::kPresetHeading));
    // Ids run on across both folders: "A shipped" is 0, "b shipped" 1, "Alpha" 2 and "zeta" 3.
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(menu[size_t(9 + k)].second, k);

    // Rebuilt from disk every time, without doubling anything.
    ASSERT_EQ(m_pMeasure->SetupSizePresetList(), 0);
    EXPECT_EQ(Menu().size(), 13u);
    EXPECT_EQ(m_pMeasure->m_aPresets.GetSize(), 4);
}

TEST_F(CQK4XYMeasurePresetsTest, PresetsAndBuiltInSizesFillTheFields)
{
    const std::string user = UserFolder();
    // The letters in front fix the sorted order, so the ids 0 to 3 used below match the order of
    // these four lines.
    Write(user + "/a card.sizepreset", 10, 15, 300, 3, 0);
    Write(user + "/b low.sizepreset", 2, 3, 5, 1, 0);
    Write(user + "/c hd.sizepreset", 1920, 1080, 72, 0, 1);
    Write(user + "/d unset.sizepreset", -1, 100, 72, 0, 1);
    ASSERT_EQ(m_pMeasure->SetupSizePresetList(), 0);
    ASSERT_EQ(PresetNames().size(), 4u);

    // The rows run in order on one measure, and each starts from what the row before left. The
    // rows that change nothing therefore repeat the earlier numbers: 1920 x 1080 stays through
    // items 3 and 99, and 800 x 600 through the heading. Moving a row changes what the later ones
    // must expect.
    const struct
    {
        long item;
        int32_t w, h;
        float dpi;
        int32_t units, view;
    } cases[] = {
        {0, 1181, 1772, 300.0f, 3, 0}, // round(300 / 2.54 x 10), round(300 / 2.54 x 15)
        {1, 20, 30, 10.0f, 1, 0},      // resolution 5 taken as 10
        {2, 1920, 1080, 72.0f, 1, 1},  // a pixel preset keeps the units
        {3, 1920, 1080, 72.0f, 1, 1},  // not valid: nothing changes
        {99, 1920, 1080, 72.0f, 1, 1}, // no such preset
        {long(M::k800Item), 800, 600, 72.0f, 1, 1},
        {long(M::kPresetHeading), 800, 600, 72.0f, 1, 1},
    };
    for (const auto& c : cases)
    {
        Choose(c.item);
        EXPECT_EQ(m_pMeasure->CurrentWidth(), c.w) << c.item;
        EXPECT_EQ(m_pMeasure->CurrentHeight(), c.h) << c.item;
        EXPECT_EQ(m_pMeasure->m_rDPI, c.dpi) << c.item;
        EXPECT_EQ(m_pMeasure->m_nUnits, c.units) << c.item;
        EXPECT_EQ(m_pMeasure->m_nSizingType, c.view) << c.item;
    }
    // A built-in size from the print view: 72 dpi and the pixel view.
    Choose(0);
    // The table ends in the pixel view at 72 dpi, so preset 0 first brings back the print view at
    // 300 dpi; otherwise the checks below would pass without any switch.
    ASSERT_EQ(m_pMeasure->m_nSizingType, 0);
    Choose(long(M::k1024Item));
    EXPECT_EQ(m_pMeasure->CurrentWidth(), 1024);
    EXPECT_EQ(m_pMeasure->CurrentHeight(), 768);
    EXPECT_EQ(m_pMeasure->m_rDPI, 72.0f);
    EXPECT_EQ(m_pMeasure->m_nSizingType, 1);
}

TEST_F(CQK4XYMeasurePresetsTest, SavingAsksForANameAndAnExistingNameFirstAsks)
{
    Choose(long(M::kSaveSizeItem));
    ASSERT_FALSE(toolUI.m_aCommands.empty());
    EXPECT_EQ(toolUI.m_aCommands.back().m_nId, M::kShowStringPrompt);
    EXPECT_EQ(toolUI.m_aCommands.back().m_pTarget, m_pMeasure.get());

    // The print view in centimetres: the print edits' values are kept.
    m_pMeasure->m_nUnits = 3;
    // At the 150 dpi from SetUp, 1181 pixels are 1181 / 150 x 2.54 = 19.998 cm and 1772 pixels are
    // 30.006 cm.
    ASSERT_EQ(m_pMeasure->UpdateSizeEdits(1, gCPoint(1181, 1772), 0), 0);
    ASSERT_EQ(m_pMeasure->SetSizingType(0, 1, 0), 0);
    Answer(u"Postcard");
    const std::string file = UserFolder() + "/Postcard.sizepreset";
    ASSERT_TRUE(fs::exists(file));
    CQK3SizePreset read;
    gCFRef ref(gCString(file.c_str()));
    ASSERT_EQ(read.ReadPreset(&ref), 0);
    // As the print edits show them: 1181 and 1772 pixels at 150 dpi.
    EXPECT_NEAR(read.m_rWidth, 20.0f, 0.011f);
    // The tolerance leaves room for edits that show two decimals: 30.006 shown as 30.01 is 0.01
    // away from 30.
    EXPECT_NEAR(read.m_rHeight, 30.0f, 0.011f);
    EXPECT_EQ(read.m_rResolution, 150.0f);
    EXPECT_EQ(read.m_nUnits, 3);
    EXPECT_EQ(read.m_nSizingType, 0);
    // The bytes are kept to prove later that a declined overwrite left the file untouched.
    const std::string first = Bytes(file);

    // The same name again asks; the second answer writes nothing.
    ASSERT_EQ(m_pMeasure->SetSizingType(1, 1, 0), 0);
    // A size and view unlike the saved ones, so that an overwrite would show in the file.
    ASSERT_EQ(m_pMeasure->UpdateSizeEdits(1, gCPoint(300, 200), 0), 0);
    std::string message;
    // The setup arrives as an address inside the command's value, so its id and message are read
    // while the command is being handled.
    toolUI.m_fnOnCommand = [&](const auto& command)
    {
        if (command.m_nId == M::kShowYesNoDialog)
        {
            const auto* setup = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(command.m_nValue));
            EXPECT_EQ(setup->m_nQuestionID, M::kOverwriteQuestion);
            message = Utf8(setup->m_sMessage);
        }
    };
    Answer(u"Postcard");
    EXPECT_NE(message.find("Postcard"), std::string::npos);
    EXPECT_EQ(message.find('@'), std::string::npos);
    // The target file is held while the question is open, since the answer message brings no name
    // or path of its own.
    ASSERT_NE(m_pMeasure->m_pPendingPresetFile, nullptr);
    CQK3YesNoDialog dialog;
    // The answer is matched to its question by this id, so the stand-alone dialog must carry it.
    dialog.m_nQuestionID = M::kOverwriteQuestion;
    EXPECT_EQ(m_pMeasure->ProcessLocalData(msgYesNoAnswer, &dialog, 2, 1), 2);
    // Declining also drops the held file, so the next save starts afresh and has to ask again.
    EXPECT_EQ(m_pMeasure->m_pPendingPresetFile, nullptr);
    EXPECT_EQ(Bytes(file), first);

    // The first answer replaces it with the pixel size.
    Answer(u"Postcard");
    EXPECT_EQ(m_pMeasure->ProcessLocalData(msgYesNoAnswer, &dialog, 1, 1), 2);
    ASSERT_EQ(read.ReadPreset(&ref), 0);
    EXPECT_EQ(read.m_rWidth, 300.0f);
    // The pixel view saves units 0, although the measure was set to centimetres earlier in this
    // test.
    EXPECT_EQ(read.m_nUnits, 0);
    EXPECT_EQ(read.m_nSizingType, 1);
    // Neither the question nor the declined overwrite counts as an error.
    EXPECT_TRUE(app.m_aErrors.empty());
}

TEST_F(CQK4XYMeasurePresetsTest, NamesThatWouldLeaveTheFolderAreRefusedAndNothingIsWritten)
{
    const struct
    {
        // Besides a slash, two dots in a row are refused anywhere in a name, so "x..y" fails
        // although it would stay in the folder. Spaces and parentheses are accepted.
        std::u16string name;
        int32_t valid;
    } cases[] = {{u"Postcard", 1}, {u"A5 (portrait)", 1}, {u"../x", 0}, {u"a/b", 0}, {u"..", 0}, {u"x..y", 0}};
    for (const auto& c : cases)
    {
        const gCString name(c.name.c_str());
        int32_t message = -2, title = -2;
        EXPECT_EQ(M::IsPresetNameValid(nullptr, name, message, title), c.valid);
        gCFRef out;
        // The file lookup must agree with the name check: 0 for an accepted name, 6 for a refused
        // one.
        EXPECT_EQ(m_pMeasure->GetFileRefForSizePreset(name, &out), c.valid ? 0 : 6);
    }
    gCFRef out;
    EXPECT_EQ(m_pMeasure->GetFileRefForSizePreset(gCString(), &out), 6);
    // A missing output gives the same 6, even with a good name.
    EXPECT_EQ(m_pMeasure->GetFileRefForSizePreset(gCString(u"x"), nullptr), 6);

    // An unsafe or empty answer that reaches the control is reported and
    // writes nothing, inside the folder or outside it.
    const std::string user = UserFolder();
    for (const char16_t* name : {u"../escaped", u""})
        Answer(name);
    // One error for each of the two answers; the count must hold before the entries are indexed.
    ASSERT_EQ(app.m_aErrors.size(), 2u);
    EXPECT_EQ(app.m_aErrors[0], 6);
    EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(M::kNoPresetFileText, 0));
    // is_empty throws on a path that does not exist, so this also needs the folder to be there.
    EXPECT_TRUE(fs::is_empty(user));
    // "../escaped" would land beside the presets folder, so the enclosing folder is checked as
    // well.
    EXPECT_FALSE(fs::exists(fs::path(user).parent_path() / "escaped.sizepreset"));
}

TEST_F(CQK4XYMeasurePresetsTest, AMissingFolderTextGivesNoMenuAndAnUnusableUserFolderTheFixedItems)
{
    // A good shipped preset is present on purpose: when the user's folder fails, the menu falls
    // back to its eight fixed items and leaves this one out too.
    Write(Shipped() + "/shipped.sizepreset", 640, 480, 72, 0, 1);
    // The user's folder cannot be made: a file stands where it belongs.
    const std::string user = UserFolder();
    // The folder has to go first, because a file cannot be opened for writing where a directory
    // stands.
    fs::remove_all(user);
    std::ofstream(user) << "in the way";
    ASSERT_EQ(m_pMeasure->SetupSizePresetList(), 0);
    EXPECT_EQ(Menu().size(), 8u);
    EXPECT_TRUE(PresetNames().empty());

    // SetUp gave this entry the names of the presets folder. With this text in its place the list
    // setup returns 24, and a click on the button opens no menu.
    SetText(m_Strings, 226, u"%%missing");
    EXPECT_EQ(m_pMeasure->SetupSizePresetList(), 24);
    CQK2Control* button = m_pMeasure->GetLocalControl(M::kPresetButtonID);
    (void)m_pMeasure->ProcessLocalData(msgControlClicked, button, 0, 1);
    EXPECT_TRUE(menus.m_aPopups.empty());
}
} // namespace measurepresetstest
