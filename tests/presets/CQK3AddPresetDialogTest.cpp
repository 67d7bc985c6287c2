// The add preset dialog over the built resources with the oil brush
// current: the names it takes and refuses, the category it needs, the
// replace question, the icon it hands on and the toolbox.
#include <filesystem>
#include <string>
#include <vector>

#include "CImage.h"
#include "CQK3AddPresetDialog.h"
#include "CQK3PopupListControl.h"
#include "CQK3TextEdit.h"
#include "CQK3ToggleControl.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4CreatePresetData.h"
#include "CQK4ToolboxFace.h"
#include "CRawImageCodec.h"
#include "CTxEdWidget.h"
#include "PresetManagerTestSupport.h"

namespace presettest
{
namespace addpresettest
{
using Dialog = CQK3AddPresetDialog;

// A toolbox that keeps the names it is given, installed while it lives.
class CAddPresetToolbox : public gCCmdTarget, public CQK4ToolboxFace
{
public:
    CAddPresetToolbox() { m_pInstalled = this; }
    ~CAddPresetToolbox() override { m_pInstalled = nullptr; }
    long HasContent() const override { return 0; }
    long AddLayer(long) override { return 0; }
    long AddPresetObject(const CQK4CreatePresetData& request, long tool) override
    {
        m_aKept.push_back(Utf8(request.m_csCategory) + "/" + Utf8(request.m_csName));
        m_nTool = tool;
        return 0;
    }
    std::vector<std::string> m_aKept;
    long m_nTool = 0;
};

// An image of one colour.
std::unique_ptr<CImage> Plain(int32_t w, int32_t h, uint32_t colour)
{
    auto image = std::make_unique<CImage>(w, h);
    void* pixels = nullptr;
    if (image->Lock(pixels) == 0 && pixels)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image->SW())[x] = colour;
        (void)image->Unlock();
    }
    return image;
}

uint32_t PixelAt(CImage& image, int32_t x, int32_t y)
{
    void* pixels = nullptr;
    if (image.Lock(pixels) || !pixels)
        return 0;
    const uint32_t p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image.SW())[x];
    (void)image.Unlock();
    return p;
}

class CQK3AddPresetDialogTest : public CPresetFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPresetFixture::SetUp());
        ui.SetPanelAnimation(0);
        fs::create_directories(Own("Mine"));
        fs::create_directories(Own("Other"));
        ASSERT_EQ(Oil()->RescanCollection(), 0);
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& c)
        {
            if (c.m_nId != Dialog::kShowYesNoDialog)
                return;
            const auto* ask = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(c.m_nValue));
            m_aAsked.push_back(ask->m_nQuestionID);
        };
    }
    void TearDown() override
    {
        ui.m_fnOnCommand = nullptr;
        for (auto& dialog : m_aDialogs)
            if (dialog->m_fShown)
                (void)dialog->Hide(0, 0, 0);
        m_aDialogs.clear();
        CPresetFixture::TearDown();
    }

    Dialog* Show()
    {
        auto dialog = std::make_unique<Dialog>();
        dialog->m_fDestroyOnHide = 0; // the test keeps it to look at
        EXPECT_EQ(dialog->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(dialog->Show(0, 1, 0, &target), 0);
        m_aDialogs.push_back(std::move(dialog));
        return m_aDialogs.back().get();
    }
    static CTxEdWidget* Editor(Dialog* dialog)
    {
        auto* field = dynamic_cast<CQK3TextEdit*>(dialog->GetControl(Dialog::kNameFieldID));
        return field ? field->TextEdit() : nullptr;
    }
    void Choose(Dialog* dialog, const char* category)
    {
        auto* popup = dynamic_cast<CQK3PopupListControl*>(dialog->GetControl(Dialog::kCategoryPopupID));
        ASSERT_NE(popup, nullptr);
        popup->UpdateValue(Oil()->CategoryIndexByName(G(category)), 0);
    }
    static void Key(Dialog* dialog, uint32_t key)
    {
        CWidget* handled = nullptr;
        (void)Dialog::TextEditKey(dialog, Editor(dialog), handled, key);
    }
    static void Enter(Dialog* dialog, const gCString& name)
    {
        ASSERT_NE(Editor(dialog), nullptr);
        (void)Editor(dialog)->SetText(name, 1, 0);
        Key(dialog, 13);
    }
    static void Answer(Dialog* dialog, uint32_t question, long button)
    {
        CQK3YesNoDialog asked;
        asked.m_nQuestionID = int32_t(question);
        (void)dialog->ProcessData(msgYesNoAnswer, &asked, button, 1);
    }
    // The files of the oil brush's own folders, relative to them.
    std::vector<std::string> OwnFiles()
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(Own()))
            if (entry.is_regular_file())
                files.push_back(entry.path().lexically_relative(Own()).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::vector<std::unique_ptr<Dialog>> m_aDialogs;
    std::vector<int32_t> m_aAsked;
};

// Shown: the tool's name proposed, the toggles on, off, off, the tool's
// own icon and the tool's categories listed.
TEST_F(CQK3AddPresetDialogTest, ShowsTheToolsNameCategoriesAndToggles)
{
    Dialog* dialog = Show();
    EXPECT_EQ(int32_t(dialog->ToolCommand()), int32_t(kOilBrushCommand));
    EXPECT_EQ(Utf8(Editor(dialog)->String()), "Oil Brush");
    ASSERT_NE(dialog->m_pCategoryList, nullptr);
    EXPECT_EQ(dialog->m_pCategoryList->GetCount(), Oil()->CategoryCount());
    const long states[] = {1, 0, 0};
    const int32_t ids[] = {Dialog::kApplySizeID, Dialog::kApplyColourID, Dialog::kAddToToolboxID};
    for (int k = 0; k < 3; ++k)
    {
        auto* toggle = dynamic_cast<CQK3ToggleControl*>(dialog->GetControl(ids[k]));
        ASSERT_NE(toggle, nullptr) << ids[k];
        EXPECT_EQ(toggle->State(), states[k]) << ids[k];
    }
    EXPECT_EQ(dialog->HasCustomIcon(), 0);
    ASSERT_NE(dialog->Preview(), nullptr);
    EXPECT_TRUE(dialog->Preview()->HasPixels());
}

// The name field begins 5 pixels after its label, however wide the
// label's text, and keeps the right edge it was laid out with.
TEST_F(CQK3AddPresetDialogTest, TheNameFieldStartsAfterItsLabel)
{
    Dialog* dialog = Show();
    ASSERT_NE(dialog->m_pContents, nullptr);
    CWidget* label = dialog->m_pContents->FindByID(uint32_t(Dialog::kNameLabelID));
    CWidget* field = dialog->m_pContents->FindByID(uint32_t(Dialog::kNameFieldID));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_GT(label->Width(), 0);
    EXPECT_EQ(field->ClientRect().left, label->ClientRect().right + 5);
    EXPECT_EQ(field->ClientRect().right, 260);
}

// Names: blanks and the nine characters go from the ends only; a name left
// empty is refused with 6 and the empty-name text; a name that would leave
// the category's folder is refused with 6. Refused names leave the dialog
// open and write nothing; accepted ones write the preset in the category.
TEST_F(CQK3AddPresetDialogTest, NamesAreTrimmedAndThoseThatLeaveTheFolderRefused)
{
    struct SCase
    {
        gCString m_sTyped;
        long m_nError;
        std::string m_sFile;
    };
    const SCase cases[] = {
        {G(" /name?"), 0, "Mine/name.toolpreset"},
        {G("  *Ev*e<ning| \t"), 0, "Mine/Ev*e<ning.toolpreset"},
        {G(" \t \r\n "), 6, ""},
        {G("\\/:*?<>\"|"), 6, ""},
        {G("  / ? "), 6, ""},
        {G("a/b"), 6, ""},
        {G("../x"), 6, ""},
        {G(".."), 6, ""},
        {G("."), 6, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Utf8(c.m_sTyped));
        m_Alerts.Clear();
        const auto before = OwnFiles();
        Dialog* dialog = Show();
        Choose(dialog, "Mine");
        Enter(dialog, c.m_sTyped);
        if (c.m_nError)
        {
            ASSERT_EQ(Alerts().size(), 1u);
            EXPECT_EQ(Alerts()[0].substr(0, Report(c.m_nError, gCString()).size()), Report(c.m_nError, gCString()));
            EXPECT_TRUE(dialog->m_fShown);
            EXPECT_EQ(OwnFiles(), before);
        }
        else
        {
            EXPECT_TRUE(Alerts().empty());
            EXPECT_FALSE(dialog->m_fShown);
            EXPECT_TRUE(fs::is_regular_file(Own(c.m_sFile)));
        }
    }
    // The empty name's message is made of the text's two fields; a name
    // leaving the folder is refused with the unusable text.
    m_Alerts.Clear();
    Dialog* dialog = Show();
    Enter(dialog, G("   "));
    Enter(dialog, G("../x"));
    EXPECT_EQ(Alerts(), (std::vector<std::string>{Report(6, m_Strings.GetString(Dialog::kEmptyNameText, 0) +
                                                                m_Strings.GetString(Dialog::kEmptyNameText, 1)),
                                                  Report(6, Dialog::kUnusableText)}));
    // The proposed file lies in the chosen category's own folder.
    gCFRef file;
    EXPECT_EQ(dialog->GetProposedFileReference(G(".."), file), 6);
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(dialog->GetProposedFileReference(G("ab"), file), 0);
    EXPECT_EQ(Utf8(file.FileReference()), Own("Mine/ab.toolpreset"));
}

// Without a category the check answers 22 and writes nothing.
TEST_F(CQK3AddPresetDialogTest, NoCategoryIsError22)
{
    fs::remove_all(Own());
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    ASSERT_EQ(Oil()->CategoryCount(), 0);
    Dialog* dialog = Show();
    m_Alerts.Clear();
    Enter(dialog, G("Thick"));
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(22, Dialog::kUnusableText)});
    EXPECT_TRUE(dialog->m_fShown);
    EXPECT_FALSE(fs::exists(Own()));
}

// Cancel, Escape and a hide of any other reason create nothing and add
// nothing to the toolbox, even with the toolbox toggle on.
TEST_F(CQK3AddPresetDialogTest, ClosingOtherwiseCreatesNothing)
{
    CAddPresetToolbox toolbox;
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        Dialog* dialog = Show();
        Choose(dialog, "Mine");
        (void)Editor(dialog)->SetText(G("Thick"), 1, 0);
        dynamic_cast<CQK3ToggleControl*>(dialog->GetControl(Dialog::kAddToToolboxID))->SetIndicatorState(1, 0);
        if (way == 0)
            (void)dialog->CloseModalPane(CQK3ControlPane::kCancelID);
        else if (way == 1)
            Key(dialog, 27);
        else
            (void)dialog->Hide(0, 1, 0);
        EXPECT_FALSE(dialog->m_fShown);
    }
    EXPECT_TRUE(OwnFiles().empty());
    EXPECT_TRUE(toolbox.m_aKept.empty());
}

// Keys on the pane itself rather than in the name: Return and Enter check
// and create, Escape closes and creates nothing, other keys are left alone.
TEST_F(CQK3AddPresetDialogTest, ThePanesOwnKeysApplyOrCancel)
{
    struct SCase
    {
        uint32_t m_nKey;
        const char* m_pName;
        bool m_fShown;
        bool m_fCreated;
    };
    const SCase cases[] = {{13, "Return", false, true}, {3, "Enter", false, true}, {27, "Escape", false, false},
                           {'a', "Letter", true, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        Dialog* dialog = Show();
        Choose(dialog, "Mine");
        (void)Editor(dialog)->SetText(G(c.m_pName), 1, 0);
        ASSERT_NE(dialog->Root(), nullptr);
        // The pane's key procedure is the dialog's own.
        ASSERT_EQ(dialog->Root()->EventProc(CWidget::kKeyDown), reinterpret_cast<CWidget::AnyProcType>(&Dialog::RootKey));
        CWidget* handled = nullptr;
        EXPECT_EQ(Dialog::RootKey(dialog, dialog->Root(), handled, c.m_nKey), 0);
        EXPECT_EQ(handled != nullptr, c.m_nKey != 'a') << "only its own keys are taken";
        EXPECT_EQ(bool(dialog->m_fShown), c.m_fShown);
        EXPECT_EQ(fs::exists(Own(std::string("Mine/") + c.m_pName + ".toolpreset")), c.m_fCreated);
    }
}

// Choosing a category, or pressing the menu or icon button, leaves the
// keyboard with the name: the name can be typed on at once.
TEST_F(CQK3AddPresetDialogTest, PressingTheButtonsLeavesTheKeyboardWithTheName)
{
    for (int32_t id : {Dialog::kCategoryPopupID, Dialog::kMenuButtonID, Dialog::kPreviewButtonID})
    {
        SCOPED_TRACE(id);
        Dialog* dialog = Show();
        ASSERT_NE(Editor(dialog), nullptr);
        ASSERT_EQ(Editor(dialog)->IsFocusInHierarchy(), 1) << "the name has the keyboard when shown";
        CQK2Control* control = dialog->GetControl(id);
        ASSERT_NE(control, nullptr);
        CWidget* root = control->Root();
        gCPoint at(root->Width() / 2, root->Height() / 2);
        root->LocalToBackdrop(at);
        app.m_fLButtonDown = 0;
        CWidget* handled = nullptr;
        (void)backdrop->PassButtonDownL(handled, at);
        EXPECT_NE(handled, nullptr) << "the press reached the dialog";
        EXPECT_EQ(Editor(dialog)->IsFocusInHierarchy(), 1);
        (void)dialog->Hide(0, 1, 0);
    }
}

// The toolbox toggle puts the new preset into the toolbox by its file's
// name; the toggles' states go into the file.
TEST_F(CQK3AddPresetDialogTest, AcceptedPresetCarriesTogglesAndGoesToTheToolbox)
{
    CAddPresetToolbox toolbox;
    Dialog* dialog = Show();
    Choose(dialog, "Other");
    dynamic_cast<CQK3ToggleControl*>(dialog->GetControl(Dialog::kAddToToolboxID))->SetIndicatorState(1, 0);
    dynamic_cast<CQK3ToggleControl*>(dialog->GetControl(Dialog::kApplySizeID))->SetIndicatorState(0, 0);
    dynamic_cast<CQK3ToggleControl*>(dialog->GetControl(Dialog::kApplyColourID))->SetIndicatorState(1, 0);
    Enter(dialog, G("Thick"));
    EXPECT_FALSE(dialog->m_fShown);
    EXPECT_EQ(toolbox.m_aKept, std::vector<std::string>{"Other/Thick"});
    EXPECT_EQ(int32_t(toolbox.m_nTool), int32_t(kOilBrushCommand));
    CQK3ToolPreset preset;
    gCFRef file = File(Own("Other/Thick.toolpreset"));
    ASSERT_EQ(preset.ReadPreset(&file, 1), 0);
    EXPECT_EQ(preset.m_fApplySize, 0);
    EXPECT_EQ(preset.m_fApplyColour, 1);
    EXPECT_EQ(preset.m_pIcon, nullptr);
}

// A delivered image is copied (the sender frees its own) and becomes the
// preset's icon; choosing the tool's icon afterwards clears it again.
TEST_F(CQK3AddPresetDialogTest, DeliveredIconIsCopiedAndTheToolsIconClearsIt)
{
    Dialog* dialog = Show();
    Choose(dialog, "Mine");
    {
        auto sent = Plain(20, 20, 0xFFFF0000);
        EXPECT_EQ(dialog->ProcessData(Dialog::kIconImage, nullptr, int64_t(intptr_t(sent.get())), 1), 0);
        EXPECT_NE(dialog->Preview(), sent.get());
    }
    EXPECT_EQ(dialog->HasCustomIcon(), 1);
    EXPECT_EQ(PixelAt(*dialog->Preview(), 3, 3), 0xFFFF0000u);
    // Icons travel in the files in a form the test can read back; the
    // panes' own pictures were read before.
    auto codec = std::make_unique<CRawImageCodec>();
    Enter(dialog, G("Red"));
    CQK3ToolPreset red;
    gCFRef file = File(Own("Mine/Red.toolpreset"));
    ASSERT_EQ(red.ReadPreset(&file, 0), 0);
    ASSERT_NE(red.m_pIcon, nullptr);
    EXPECT_EQ(PixelAt(*red.m_pIcon, 1, 1), 0xFFFF0000u);

    codec.reset();
    dialog = Show();
    codec = std::make_unique<CRawImageCodec>();
    Choose(dialog, "Mine");
    auto sent = Plain(20, 20, 0xFF00FF00);
    (void)dialog->ProcessData(Dialog::kIconImage, nullptr, int64_t(intptr_t(sent.get())), 1);
    EXPECT_EQ(dialog->HandlePopupSelection(Dialog::kIconMenuID, long(Dialog::kDefaultIconItem)), 2);
    EXPECT_EQ(dialog->HasCustomIcon(), 0);
    Enter(dialog, G("Plain"));
    CQK3ToolPreset plain;
    file = File(Own("Mine/Plain.toolpreset"));
    ASSERT_EQ(plain.ReadPreset(&file, 0), 0);
    EXPECT_EQ(plain.m_pIcon, nullptr);
}

// A name the category's folder holds asks first: no keeps the dialog and
// the name, the file as it was; yes replaces it.
TEST_F(CQK3AddPresetDialogTest, ReplacingAsksAndNoKeepsThePaneAndTheName)
{
    WritePresetFile(Own("Mine/Glaze.toolpreset"), m_Oil);
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    const std::string before = ReadFile(Own("Mine/Glaze.toolpreset"));
    Dialog* dialog = Show();
    Choose(dialog, "Mine");
    Enter(dialog, G("Glaze"));
    EXPECT_EQ(m_aAsked, std::vector<int32_t>{int32_t(Dialog::kReplaceQuestion)});
    EXPECT_TRUE(dialog->m_fShown);
    Answer(dialog, Dialog::kReplaceQuestion, 2);
    EXPECT_TRUE(dialog->m_fShown);
    EXPECT_EQ(dialog->PendingFile(), nullptr);
    EXPECT_EQ(Utf8(Editor(dialog)->String()), "Glaze");
    EXPECT_EQ(ReadFile(Own("Mine/Glaze.toolpreset")), before);

    dynamic_cast<CQK3ToggleControl*>(dialog->GetControl(Dialog::kApplyColourID))->SetIndicatorState(1, 0);
    Key(dialog, 3);
    ASSERT_EQ(m_aAsked.size(), 2u);
    Answer(dialog, Dialog::kReplaceQuestion, 1);
    EXPECT_FALSE(dialog->m_fShown);
    EXPECT_NE(ReadFile(Own("Mine/Glaze.toolpreset")), before);
    EXPECT_EQ(OwnFiles(), std::vector<std::string>{"Mine/Glaze.toolpreset"});
}
} // namespace addpresettest
} // namespace presettest
