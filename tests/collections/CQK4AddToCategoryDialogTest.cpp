// The add-to-category dialog over the collection fixture tree, built from
// the shipped layout of its contents in the control pane's test frame: the
// names it takes, the questions it asks, the file it hands its owner, and
// the folders it leaves alone.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CollectionTestSupport.h"
#include "CollectionsLibrary.h"
#include "ControlPaneTestSupport.h"
#include "CQK3PopupListControl.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3TextEdit.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "CStringPrompt.h"
#include "CTxEdWidget.h"
#include "PaneTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace addtocategorytest
{
namespace fs = std::filesystem;
using collectiontest::Utf8;
using Dialog = CQK4AddToCategoryDialog;

// The shipped contents: from the category list to the line before the next
// section of the application's resource source.
std::string ShippedContents()
{
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/../../resources/system.grf.txt");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t from = text.find("vers 2\ntxlt 150906 ");
    const size_t to = text.find("\n# ", from);
    EXPECT_NE(from, std::string::npos);
    return from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
}

std::string Resources()
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    return panetest::Description() + controlpanetest::Description(7399) + "imag 130001 \"Push Button Skin 24\" \"" +
           images + "push-button-24.png\"\nimag 130504 \"Text Field Skin 24\" \"" + images +
           "text-field-24.png\"\n"
           "widget txwg 130301 \"Push Button Label\"\ncolour colr 0xFF202020\nint actv 0\nreal fpsz 12\n"
           "int xcnt 1\nreal ypos 5\nint vsbl 1\n"
           "widget txwg 130426 \"Popup List Text\"\ncolour colr 0xFF202020\nint actv 0\nint vsbl 1\n"
           "real fpsz 14\nreal xpos 12\nreal ypos 3\n"
           "widget tewg 130502 \"Text Field Editor\"\nint vsbl 1\nreal fpsz 12\nreal xpos 6\nreal ypos 2\n"
           "int xszr 2\nreal xsiz 12\nreal ysiz 20\n" +
           ShippedContents();
}

// What the owners were handed: the file's path and the request's id.
struct SHanded
{
    std::string m_sPath;
    int32_t m_nRequest;
    bool operator==(const SHanded&) const = default;
};

// The owner of a request: it notes the file it is handed (into a log that
// outlives it) and would write it.
class CFileOwner : public CQK3UIBaseObject
{
public:
    explicit CFileOwner(std::vector<SHanded>& log) : m_Log(log) {}
    long ProcessData(uint32_t id, const void* data, int64_t value, long) override
    {
        if (id != msgCategoryFileChosen)
            return 0;
        const auto* dialog = static_cast<const Dialog*>(data);
        const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(value));
        m_Log.push_back({file ? Utf8(file->FileReference()) : "(none)", dialog ? dialog->Setup().m_nRequestID : -2});
        return 0;
    }
    std::vector<SHanded>& m_Log;
};

// A question as the UI manager was asked to show it.
struct SAsked
{
    int32_t m_nQuestion = -1;
    std::string m_sMessage;
    int32_t m_nFirst = -1;
    int32_t m_nSecond = -1;
};

class CAddToCategoryTest : public panetest::CPaneFixture
{
protected:
    std::string Resources() const override { return addtocategorytest::Resources(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(panetest::CPaneFixture::SetUp());
        const std::pair<uint32_t, const char16_t*> texts[] = {
            {Dialog::kUnusableText, u"Unusable"},
            {Dialog::kEmptyNameText, u"Empty “|”."},
            {Dialog::kReplaceText, u"Replace “|”?@Sure"},
            {Dialog::kInstalledText, u"Installed@Hide it"},
            {Dialog::kAddCategoryFailedText, u"No category"},
            {Dialog::kDefaultName, u"Untitled"},
            {CQK3ResourceCollection::kFavouritesTitle, u"Favourites"},
            {uint32_t(Dialog::kCategoryPopupID), u"Category"}};
        for (const auto& [id, text] : texts)
            ASSERT_EQ(strings.AddEntry(id, gCString(text), gCString()), 0);
        app.SetStringTable(&strings);
        ui.SetPanelAnimation(0);
        RegisterCollectionsLibrary();
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& c)
        {
            if (c.m_nId != Dialog::kShowYesNoDialog)
                return;
            const auto* ask = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(c.m_nValue));
            m_aAsked.push_back({ask->m_nQuestionID, Utf8(ask->m_sMessage), ask->m_nFirstLabel, ask->m_nSecondLabel});
        };

        fs::copy(fs::path(PIGMORA_TEST_DATA) / "collections", m_Temp.Root(), fs::copy_options::recursive);
        m_pCollection = std::make_unique<CQK3ResourceCollection>();
        m_pCollection->SetValidityProc(&collectiontest::ValidTestFile);
        gCFolderRef installed, user;
        ASSERT_EQ(installed.SetReference(CTempFolder::Text(Installed())), 0);
        ASSERT_EQ(user.SetReference(CTempFolder::Text(User())), 0);
        m_pOwner = std::make_unique<CFileOwner>(m_aHanded);
        ASSERT_EQ(m_pCollection->SetupCollection(0, m_pOwner.get(), &installed, &user, 0, -1), 0);
        m_Request.m_pCollection = m_pCollection.get();
        m_Request.m_nRequestID = 77;
        m_Request.m_csTitle = gCString(u"Save Swatches");
        m_Request.m_csExtension = gCString(u".x");
    }
    void TearDown() override
    {
        ui.m_fnOnCommand = nullptr;
        for (CQK3PaneFace* pane : m_aMade)
            (void)ui.RemovePanel(pane);
        ui.DeleteRemovedPanels();
        CQK3UIManagerFace::ForgetMakers();
        app.SetStringTable(nullptr);
        panetest::CPaneFixture::TearDown();
    }

    std::string Installed(const std::string& name = "") const { return m_Temp.Root() + "/installed/Things/" + name; }
    std::string User(const std::string& name = "") const { return m_Temp.Root() + "/user/Things/" + name; }

    // The dialog shown for the request as the command shows it.
    Dialog* Show()
    {
        auto* dialog = dynamic_cast<Dialog*>(ui.CreatePanel(Dialog::kPanelID, m_pOwner.get(), parent));
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return nullptr;
        m_aMade.push_back(dialog);
        EXPECT_EQ(dialog->Show(0, 1, int64_t(reinterpret_cast<intptr_t>(&m_Request)), m_pOwner.get()), 0);
        return dialog;
    }
    static CQK3PopupListControl* Popup(Dialog* dialog)
    {
        return dynamic_cast<CQK3PopupListControl*>(dialog->GetControl(Dialog::kCategoryPopupID));
    }
    static CTxEdWidget* Editor(Dialog* dialog)
    {
        auto* field = dynamic_cast<CQK3TextEdit*>(dialog->GetControl(Dialog::kNameFieldID));
        return field ? field->TextEdit() : nullptr;
    }
    std::string Shown(Dialog* dialog) const
    {
        CQK3PopupListControl* popup = Popup(dialog);
        return popup && popup->List() ? Utf8(popup->List()->GetTextByIndex(popup->Value())) : "(none)";
    }
    void Choose(Dialog* dialog, const char16_t* category)
    {
        Popup(dialog)->UpdateValue(m_pCollection->CategoryIndexByName(gCString(category)), 0);
    }
    // Types the name and presses Return in the name field.
    void Enter(Dialog* dialog, const gCString& name)
    {
        ASSERT_NE(Editor(dialog), nullptr);
        (void)Editor(dialog)->SetText(name, 1, 0);
        CWidget* handled = nullptr;
        (void)Dialog::TextEditKey(dialog, Editor(dialog), handled, CQK3ControlPane::kKeyReturn);
    }
    // Answers the question the dialog asked last with a button.
    void Answer(Dialog* dialog, long button)
    {
        ASSERT_FALSE(m_aAsked.empty());
        CQK3YesNoDialog question;
        question.m_nQuestionID = m_aAsked.back().m_nQuestion;
        (void)dialog->ProcessData(msgYesNoAnswer, &question, button, 1);
    }

    gCStringTable strings;
    CTempFolder m_Temp;
    std::vector<SHanded> m_aHanded;
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
    std::unique_ptr<CFileOwner> m_pOwner;
    CQK4AddToCategorySetup m_Request;
    std::vector<SAsked> m_aAsked;
    std::vector<CQK3PaneFace*> m_aMade;
};

TEST_F(CAddToCategoryTest, TheRecordStartsEmptyAndCopiesWhole)
{
    const CQK4AddToCategorySetup fresh;
    EXPECT_EQ(fresh.m_pCollection, nullptr);
    EXPECT_EQ(fresh.m_nRequestID, -1);
    for (const gCString* text : {&fresh.m_csTitle, &fresh.m_csName, &fresh.m_csExtension, &fresh.m_csCategory})
        EXPECT_TRUE(text->IsEmpty());
    CQK4AddToCategorySetup copy;
    m_Request.m_csName = gCString(u"Dawn");
    m_Request.m_csCategory = gCString(u"Oils");
    copy = m_Request;
    EXPECT_EQ(copy.m_pCollection, m_pCollection.get());
    EXPECT_EQ(copy.m_nRequestID, 77);
    EXPECT_EQ(Utf8(copy.m_csTitle + copy.m_csName + copy.m_csExtension + copy.m_csCategory), "Save SwatchesDawn.xOils");
}

// The command shows the dialog for the owner; a request without a
// collection fails with 24 and shows nothing. A request left as made but
// for its collection proposes the default name, adds no extension and
// answers with its id, -1.
TEST_F(CAddToCategoryTest, TheCommandShowsTheDialogOnlyForARequestWithACollection)
{
    const auto handler = CQK3UIManagerFace::CommandHandlerFor(0xB2DFA19F);
    ASSERT_NE(handler, nullptr);
    CQK4AddToCategorySetup bare;
    EXPECT_EQ(handler(ui, int64_t(reinterpret_cast<intptr_t>(&bare)), m_pOwner.get(), 1), 24);
    auto* refused = dynamic_cast<Dialog*>(ui.GetPanel(Dialog::kPanelID, nullptr, 0, nullptr));
    EXPECT_TRUE(!refused || !refused->m_fShown);

    bare.m_pCollection = m_pCollection.get();
    EXPECT_EQ(handler(ui, int64_t(reinterpret_cast<intptr_t>(&bare)), m_pOwner.get(), 1), 0);
    Dialog* dialog = nullptr;
    for (long k = 0; k < ui.PanelCount(); ++k)
        if (auto* made = dynamic_cast<Dialog*>(ui.GetPanelFromArray(k)); made && made->m_fShown)
            dialog = made;
    ASSERT_NE(dialog, nullptr);
    m_aMade.push_back(dialog);
    EXPECT_EQ(Utf8(Editor(dialog)->String()), "Untitled");
    Choose(dialog, u"Mine");
    CWidget* handled = nullptr;
    (void)Dialog::TextEditKey(dialog, Editor(dialog), handled, 3);
    EXPECT_FALSE(dialog->m_fShown);
    EXPECT_EQ(m_aHanded, (std::vector<SHanded>{{User("Mine/Untitled"), -1}}));
}

// The name as typed: blanks and the nine characters no file name takes go
// from its ends, those of them that are no separator stay inside; a name
// left empty gets the empty-name message, and one that would put the file
// elsewhere (a separator, "." or "..") is refused as unusable. The
// dialog stays open for both.
TEST_F(CAddToCategoryTest, NamesAreTrimmedAndThoseThatLeaveTheFolderRefused)
{
    struct SCase
    {
        gCString m_sTyped;
        long m_nError;
        std::string m_sMessage;
        std::string m_sFile;
    };
    const SCase cases[] = {
        {gCString(u" \t \r\n "), 6, "Empty “”.", ""},
        {gCString(u"\\/:*?<>\"|"), 6, "Empty “”.", ""},
        // Blanks and those characters mixed: trimmed until neither is left.
        {gCString(u" / ? "), 6, "Empty “”.", ""},
        {gCString(u"? Evening \t*"), 0, "", "Mine/Evening.x"},
        {gCString(u"  *Evening?| \t"), 0, "", "Mine/Evening.x"},
        {gCString(u"Ev*e<n>i|n\"g?"), 0, "", "Mine/Ev*e<n>i|n\"g.x"},
        {gCString(u"a/b"), 22, "Unusable", ""},
        {gCString(u"../../x"), 22, "Unusable", ""},
        {gCString(u".."), 22, "Unusable", ""},
        {gCString(u"."), 22, "Unusable", ""},
        {gCString(u"a:b"), 22, "Unusable", ""},
        {gCString(u"a\\b"), 22, "Unusable", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Utf8(c.m_sTyped));
        app.m_aErrors.clear();
        app.m_aErrorTexts.clear();
        m_aHanded.clear();
        Dialog* dialog = Show();
        ASSERT_NE(dialog, nullptr);
        Choose(dialog, u"Mine");
        Enter(dialog, c.m_sTyped);
        if (c.m_nError)
        {
            EXPECT_EQ(app.m_aErrors, std::vector<long>{c.m_nError});
            ASSERT_EQ(app.m_aErrorTexts.size(), 1u);
            EXPECT_NE(Utf8(app.m_aErrorTexts[0]).find(c.m_sMessage), std::string::npos) << Utf8(app.m_aErrorTexts[0]);
            EXPECT_TRUE(dialog->m_fShown);
            EXPECT_TRUE(m_aHanded.empty());
            (void)dialog->CloseModalPane(CQK3ControlPane::kCancelID);
        }
        else
        {
            EXPECT_TRUE(app.m_aErrors.empty());
            EXPECT_FALSE(dialog->m_fShown);
            EXPECT_EQ(m_aHanded, (std::vector<SHanded>{{User(c.m_sFile), 77}}));
        }
    }
    // Nothing was made beside the category's own files.
    std::vector<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(m_Temp.Root()))
        made.push_back(entry.path().lexically_relative(m_Temp.Root()).string());
    for (const std::string& path : made)
        EXPECT_TRUE(path.starts_with("installed") || path.starts_with("user/Things/Mine") || path == "user" ||
                    path.starts_with("user/Things/oils") || path == "user/Things")
            << path;
}

// A name the user's folder already holds asks before replacing: the second
// button keeps the dialog with nothing handed over and the proposal
// forgotten; asked again, the first button hands that file over. The user's
// file of that name in other letters is the one replaced.
TEST_F(CAddToCategoryTest, AnExistingUserFileIsReplacedOnlyOnTheFirstButton)
{
    for (const char16_t* typed : {u"Own", u"OWN"})
    {
        SCOPED_TRACE(Utf8(gCString(typed)));
        m_aHanded.clear();
        m_aAsked.clear();
        Dialog* dialog = Show();
        ASSERT_NE(dialog, nullptr);
        Choose(dialog, u"Mine");
        Enter(dialog, gCString(typed));
        ASSERT_EQ(m_aAsked.size(), 1u);
        EXPECT_EQ(uint32_t(m_aAsked[0].m_nQuestion), Dialog::kReplaceQuestion);
        EXPECT_EQ(m_aAsked[0].m_sMessage, "Replace “Own.x”?\rSure");
        EXPECT_EQ(uint32_t(m_aAsked[0].m_nFirst), Dialog::kReplaceLabel);
        EXPECT_EQ(uint32_t(m_aAsked[0].m_nSecond), Dialog::kKeepLabel);
        ASSERT_NE(dialog->TargetFile(), nullptr);

        Answer(dialog, 0);
        EXPECT_TRUE(dialog->m_fShown);
        EXPECT_EQ(dialog->TargetFile(), nullptr);
        EXPECT_TRUE(m_aHanded.empty());

        Enter(dialog, gCString(typed));
        ASSERT_EQ(m_aAsked.size(), 2u);
        Answer(dialog, 1);
        EXPECT_FALSE(dialog->m_fShown);
        EXPECT_EQ(m_aHanded, (std::vector<SHanded>{{User("Mine/Own.x"), 77}}));
        EXPECT_EQ(Utf8(m_pCollection->LastCategory()), "Mine");
    }
}

// The name of an installed item asks whether to hide it; only the first
// button makes the category's user folder and hands over the new file
// there. The second makes nothing.
TEST_F(CAddToCategoryTest, AnInstalledNameAsksAndYesHandsOverANewUserFile)
{
    ASSERT_FALSE(fs::exists(User("Pastels")));
    Dialog* dialog = Show();
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, u"Pastels");
    Enter(dialog, gCString(u"dusk"));
    ASSERT_EQ(m_aAsked.size(), 1u);
    EXPECT_EQ(uint32_t(m_aAsked[0].m_nQuestion), Dialog::kInstalledQuestion);
    EXPECT_EQ(m_aAsked[0].m_sMessage, "Installed\rHide it");
    EXPECT_EQ(uint32_t(m_aAsked[0].m_nFirst), Dialog::kInstalledLabel);
    Answer(dialog, 0);
    EXPECT_TRUE(dialog->m_fShown);
    EXPECT_FALSE(fs::exists(User("Pastels")));

    Enter(dialog, gCString(u"Dusk"));
    Answer(dialog, 1);
    EXPECT_FALSE(dialog->m_fShown);
    EXPECT_EQ(m_aHanded, (std::vector<SHanded>{{User("Pastels/Dusk.x"), 77}}));
    EXPECT_TRUE(fs::is_directory(User("Pastels")));
    EXPECT_TRUE(fs::exists(Installed("Pastels/Dusk.x")));
}

// The user's own file of the name in another file kind is neither replaced
// nor taken for an installed item: the new file is handed over unasked.
TEST_F(CAddToCategoryTest, AUserFileOfAnotherKindIsNoReasonToAsk)
{
    m_Request.m_csExtension = gCString(u".y");
    Dialog* dialog = Show();
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, u"Oils");
    Enter(dialog, gCString(u"Harbour"));
    EXPECT_TRUE(m_aAsked.empty());
    EXPECT_EQ(m_aHanded, (std::vector<SHanded>{{User("oils/Harbour.y"), 77}}));
    EXPECT_TRUE(fs::exists(User("oils/Harbour.x")));
}

// The request's category is found whatever its letter case; none named
// starts in the category last used, an unknown one in the first.
TEST_F(CAddToCategoryTest, TheRequestedCategoryIsMatchedWithoutRegardToCase)
{
    ASSERT_EQ(m_pCollection->SetLastCategoryByName(gCString(u"Oils")), 0);
    const std::pair<const char16_t*, std::string> cases[] = {
        {u"PASTELS", "Pastels"}, {u"mine", "Mine"}, {u"", "Oils"}, {u"Gouache", "Things"}};
    for (const auto& [asked, shown] : cases)
    {
        m_Request.m_csCategory = gCString(asked);
        Dialog* dialog = Show();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Shown(dialog), shown) << Utf8(gCString(asked));
        (void)dialog->CloseModalPane(0);
    }
}

// Escape in the name field and Cancel close the dialog handing nothing
// over, and the category chosen gets no user folder.
TEST_F(CAddToCategoryTest, ClosingWithoutOKHandsNothingOverAndMakesNoFolder)
{
    for (int way : {0, 1})
    {
        Dialog* dialog = Show();
        ASSERT_NE(dialog, nullptr);
        Choose(dialog, u"Pastels");
        (void)Editor(dialog)->SetText(gCString(u"Evening"), 1, 0);
        if (way == 0)
        {
            CWidget* handled = nullptr;
            (void)Dialog::TextEditKey(dialog, Editor(dialog), handled, CQK3ControlPane::kKeyEscape);
        }
        else
            (void)dialog->CloseModalPane(CQK3ControlPane::kCancelID);
        EXPECT_FALSE(dialog->m_fShown);
    }
    EXPECT_TRUE(m_aHanded.empty());
    EXPECT_FALSE(fs::exists(User("Pastels")));
    EXPECT_TRUE(m_pCollection->LastCategory().IsEmpty());
}

// The menu button opens the category menu for the dialog; its one item
// asks for the new category's name. The name answered becomes a category,
// listed and chosen; a name the collection refuses is told and changes
// nothing.
TEST_F(CAddToCategoryTest, ANewCategoryFromThePromptIsListedAndChosen)
{
    Dialog* dialog = Show();
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleLocalButtonDown(dialog->GetControl(Dialog::kMenuButtonID), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, Dialog::kCategoryMenuID);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(dialog));
    ASSERT_NE(menus.m_aPopups[0].m_Info.m_pTextList, nullptr);
    EXPECT_EQ(uint32_t(menus.m_aPopups[0].m_Info.m_pTextList->ID(0)), Dialog::kNewCategoryItem);

    int32_t promptID = 0;
    std::string promptText;
    std::vector<std::pair<int32_t, int64_t>> purposes;
    ui.m_fnOnCommand = [&](const CFakeUIManager::CCommand& c)
    {
        ASSERT_EQ(c.m_nId, Dialog::kShowStringPrompt);
        const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(intptr_t(c.m_nValue));
        promptID = setup->m_nID;
        promptText = Utf8(setup->m_sText);
        for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
            purposes.push_back({setup->m_aCustomData[k].m_nKey, setup->m_aCustomData[k].m_nValue});
    };
    EXPECT_EQ(dialog->HandlePopupSelection(Dialog::kCategoryMenuID, long(int32_t(Dialog::kNewCategoryItem))), 2);
    EXPECT_EQ(uint32_t(promptID), Dialog::kNewCategoryPrompt);
    EXPECT_EQ(promptText, "Untitled");
    EXPECT_EQ(purposes, (std::vector<std::pair<int32_t, int64_t>>{{Dialog::kPurposeKey, Dialog::kNewCategoryPrompt}}));

    CStringPrompt prompt;
    (void)prompt.m_aCustomData.Add(CQK3StringPromptCustomData(Dialog::kPurposeKey, Dialog::kNewCategoryPrompt));
    auto answer = [&](const char16_t* name)
    {
        const gCString text(name);
        (void)dialog->ProcessData(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&prompt),
                                  int64_t(reinterpret_cast<intptr_t>(&text)), 1);
    };
    answer(u"Watercolour");
    EXPECT_TRUE(fs::is_directory(User("Watercolour")));
    EXPECT_EQ(Shown(dialog), "Watercolour");
    EXPECT_EQ(Popup(dialog)->List()->GetCount(), m_pCollection->CategoryCount());

    const long listed = Popup(dialog)->List()->GetCount();
    answer(u"favourites");
    EXPECT_EQ(app.m_aErrors, std::vector<long>{6});
    ASSERT_EQ(app.m_aErrorTexts.size(), 1u);
    EXPECT_EQ(Utf8(app.m_aErrorTexts[0]), "No category");
    EXPECT_EQ(Popup(dialog)->List()->GetCount(), listed);
    EXPECT_EQ(Shown(dialog), "Watercolour");

    Enter(dialog, gCString(u"Wash"));
    EXPECT_EQ(m_aHanded, (std::vector<SHanded>{{User("Watercolour/Wash.x"), 77}}));
}

// The owner goes while the replace question is up: the answer hands
// nothing to anyone and the owner's collection is not touched.
TEST_F(CAddToCategoryTest, AnOwnerGoneDuringTheQuestionIsHandedNothing)
{
    Dialog* dialog = Show();
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, u"Mine");
    Enter(dialog, gCString(u"Own"));
    ASSERT_EQ(m_aAsked.size(), 1u);
    m_pOwner.reset();
    Answer(dialog, 1);
    EXPECT_FALSE(dialog->m_fShown);
    EXPECT_TRUE(m_aHanded.empty());
    EXPECT_TRUE(m_pCollection->LastCategory().IsEmpty());
}
} // namespace addtocategorytest
