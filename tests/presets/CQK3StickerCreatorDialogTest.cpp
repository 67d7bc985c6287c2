// The sticker creator over the built resources with a sticker collection of
// the user's own categories: the grid sliders, the entries, the names it
// takes and refuses, the questions before replacing, and the sheet it
// writes with its id and flag.
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "CFrameWidget.h"
#include "CImNavBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK2Button.h"
#include "CImageBase.h"
#include "CQK3Control.h"
#include "CQK3PopupListControl.h"
#include "CQK3StickerCreatorDialog.h"
#include "CQK3TextEdit.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CBackdrop.h"
#include "PresetManagerTestSupport.h"
#include "gCFolderRef.h"

namespace presettest
{
namespace stickercreatortest
{
using Dialog = CQK3StickerCreatorDialog;
constexpr long kEntry0 = Dialog::kFirstEntryID;

std::unique_ptr<CImage> Filled(int32_t w, int32_t h, uint32_t colour)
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

class CQK3StickerCreatorDialogTest : public CPresetFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPresetFixture::SetUp());
        ui.SetPanelAnimation(0);
        gCFolderRef shipped, user;
        ASSERT_EQ(CQK3FileLocationManager::GetAppFolderForID(CStickerManager::kFileKind, &shipped, 1), 0);
        ASSERT_EQ(CQK3FileLocationManager::GetUserFolderForID(CStickerManager::kFileKind, &user, 1), 0);
        m_sUser = Utf8(user.Reference());
        fs::create_directories(m_sUser + "Mine");
        fs::create_directories(m_sUser + "Other");
        m_Backbone.m_pStickerManager = &m_Stickers;
        ASSERT_EQ(m_Stickers.PopulateCategoryLists(), 0);
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& c)
        {
            if (c.m_nId == Dialog::kShowYesNoDialog)
                m_aAsked.push_back(reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(c.m_nValue))->m_nQuestionID);
        };
    }
    void TearDown() override
    {
        ui.m_fnOnCommand = nullptr;
        for (auto& dialog : m_aDialogs)
            if (dialog->m_fShown)
                (void)dialog->Hide(0, 0, 0);
        m_aDialogs.clear();
        m_Backbone.m_pStickerManager = nullptr;
        CPresetFixture::TearDown();
    }
    // Shown for the category (0: none), with a colour map of 40 x 40.
    Dialog* Show(long key = 0)
    {
        auto dialog = std::make_unique<Dialog>();
        dialog->m_fDestroyOnHide = 0;
        EXPECT_EQ(dialog->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(dialog->Show(0, 1, key, &target), 0);
        dialog->Maps().SetMap(0, Filled(40, 40, 0xFF804020));
        m_aDialogs.push_back(std::move(dialog));
        return m_aDialogs.back().get();
    }
    long Key(const char* name) { return m_Stickers.Collection()->CategoryUIDByName(G(name)); }
    static CTxEdWidget* Editor(Dialog* dialog)
    {
        auto* field = dynamic_cast<CQK3TextEdit*>(dialog->GetControl(Dialog::kNameFieldID));
        return field ? field->TextEdit() : nullptr;
    }
    static void Enter(Dialog* dialog, const gCString& name)
    {
        ASSERT_NE(Editor(dialog), nullptr);
        (void)Editor(dialog)->SetText(name, 1, 0);
        CWidget* handled = nullptr;
        (void)Dialog::TextEditKey(dialog, Editor(dialog), handled, 13);
    }
    static void Answer(Dialog* dialog, uint32_t question, long button)
    {
        CQK3YesNoDialog asked;
        asked.m_nQuestionID = int32_t(question);
        (void)dialog->ProcessData(msgYesNoAnswer, &asked, button, 1);
    }
    // The sheet file's id and flag.
    struct SRead
    {
        uint8_t m_aID[16] = {};
        int32_t m_fSheetFlag = -1;
    };
    SRead Read(const std::string& path)
    {
        CStickerSheet sheet;
        gCFRef file = File(path);
        gCFile in;
        EXPECT_EQ(in.Open(&file, 1), 0);
        EXPECT_EQ(sheet.LoadData(in), 0);
        (void)in.Close();
        SRead read;
        std::memcpy(read.m_aID, sheet.m_aID, 16);
        read.m_fSheetFlag = sheet.m_fSheetFlag;
        return read;
    }
    std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_sUser + folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    CStickerManager m_Stickers;
    std::string m_sUser;
    std::vector<std::unique_ptr<Dialog>> m_aDialogs;
    std::vector<int32_t> m_aAsked;
};

// A slider's position as a grid side: round(49 p) + 1, held to 1..50.
TEST_F(CQK3StickerCreatorDialogTest, SliderPositionsGiveGridSides)
{
    const std::pair<float, int32_t> cases[] = {{1.0f, 50}, {0.5f, 26}, {0.0f, 1}, {0.01f, 1}, {0.02f, 2}, {2.0f, 50}};
    for (const auto& [position, side] : cases)
        EXPECT_EQ(Dialog::GridSide(position), side) << position;
}

// The category of the command's key is preselected; the list holds the
// collection's categories with their keys.
TEST_F(CQK3StickerCreatorDialogTest, TheCommandsKeyPreselectsItsCategory)
{
    Dialog* dialog = Show(Key("Other"));
    ASSERT_NE(dialog->ChosenCategory(), nullptr);
    EXPECT_EQ(Utf8(dialog->ChosenCategory()->CategoryName()), "Other");
    EXPECT_EQ(dialog->m_pCategoryList->GetCount(), m_Stickers.Collection()->CategoryCount());
}

// Without categories the list holds only the no-categories text, and the
// popup is inactive.
TEST_F(CQK3StickerCreatorDialogTest, NoCategoriesLeaveOnlyTheirTextDisabled)
{
    gCFolderRef shipped;
    ASSERT_EQ(CQK3FileLocationManager::GetAppFolderForID(CStickerManager::kFileKind, &shipped, 0), 0);
    for (const std::string& root : {m_sUser, Utf8(shipped.Reference())})
        fs::remove_all(root);
    ASSERT_EQ(m_Stickers.Collection()->RescanCollection(), 0);
    ASSERT_EQ(m_Stickers.Collection()->CategoryCount(), 0)
        << Utf8(m_Stickers.Collection()->CategoryByIndex(0)->CategoryName());
    Dialog* dialog = Show();
    ASSERT_EQ(dialog->m_pCategoryList->GetCount(), 1);
    EXPECT_EQ(dialog->m_pCategoryList->ID(0), int32_t(Dialog::kNoCategoriesText));
    EXPECT_EQ(dialog->GetControl(Dialog::kCategoryPopupID)->Active(), 0);
    EXPECT_EQ(dialog->ChosenCategory(), nullptr);
}

// The apply step: names that are empty or would leave the category's
// folder are refused with 6 and the dialog stays; a free name is written
// into the chosen category's folder with ".stk"; an existing one asks.
TEST_F(CQK3StickerCreatorDialogTest, TheApplyStepTakesOrRefusesNames)
{
    struct SCase
    {
        const char16_t* m_pTyped;
        long m_nError;
        uint32_t m_nAsked;
        std::string m_sFile;
    };
    fs::copy_file(fs::path(PIGMORA_TEST_DATA) / "../../resources/system.grf.txt", m_sUser + "Mine/Taken.stk");
    const SCase cases[] = {
        {u"", 6, 0, ""},
        {u"  \t ", 6, 0, ""},
        {u" / ? ", 6, 0, ""},
        {u"a/b", 6, 0, ""},
        {u"../x", 6, 0, ""},
        {u"..", 6, 0, ""},
        {u".", 6, 0, ""},
        {u"a:b", 6, 0, ""},
        {u"  Leaves? ", 0, 0, "Mine/Leaves.stk"},
        {u"Taken", 0, Dialog::kReplaceOtherQuestion, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Utf8(gCString(c.m_pTyped)));
        m_Alerts.Clear();
        m_aAsked.clear();
        Dialog* dialog = Show(Key("Mine"));
        Enter(dialog, gCString(c.m_pTyped));
        if (c.m_nError)
        {
            EXPECT_EQ(Alerts(), std::vector<std::string>{Report(c.m_nError, Dialog::kNoTargetText)});
            EXPECT_TRUE(dialog->m_fShown);
        }
        else
            EXPECT_TRUE(Alerts().empty());
        EXPECT_EQ(m_aAsked, c.m_nAsked ? std::vector<int32_t>{int32_t(c.m_nAsked)} : std::vector<int32_t>{});
        if (!c.m_sFile.empty())
        {
            EXPECT_FALSE(dialog->m_fShown);
            EXPECT_TRUE(fs::is_regular_file(m_sUser + c.m_sFile));
        }
    }
    EXPECT_EQ(Files("Mine"), (std::vector<std::string>{"Leaves.stk", "Taken.stk"}));
    EXPECT_TRUE(Files("Other").empty());
}

// Shown: both grid sliders at their start (1 x 1) and the sheet flag's
// toggle on; a loaded sheet's grid moves the sliders to match.
TEST_F(CQK3StickerCreatorDialogTest, SlidersAndToggleStartAtOneByOneAndOn)
{
    Dialog* dialog = Show(Key("Other"));
    EXPECT_EQ(dialog->ControlValue(Dialog::kColumnsSliderID), 0.0f);
    EXPECT_EQ(dialog->ControlValue(Dialog::kRowsSliderID), 0.0f);
    EXPECT_EQ(dialog->ControlValue(Dialog::kSheetFlagToggleID), 1.0f);
    EXPECT_EQ(dialog->Columns(), 1);
    EXPECT_EQ(dialog->Rows(), 1);

    dialog->Maps().SetGrid(4, 8);
    Enter(dialog, G("Grid"));
    CStickerSheet sheet;
    gCFRef file = File(m_sUser + "Other/Grid.stk");
    gCFile in;
    ASSERT_EQ(in.Open(&file, 1), 0);
    ASSERT_EQ(sheet.LoadData(in), 0);
    Dialog* again = Show();
    (void)again->ImportSticker(sheet);
    EXPECT_FLOAT_EQ(again->ControlValue(Dialog::kColumnsSliderID), 3.0f / 49.0f);
    EXPECT_FLOAT_EQ(again->ControlValue(Dialog::kRowsSliderID), 7.0f / 49.0f);
}

// The preview and every entry's picture button wear the curved cut-out
// frame over their whole area.
TEST_F(CQK3StickerCreatorDialogTest, ThePreviewAndThePictureButtonsHaveTheCutOutFrame)
{
    Dialog* dialog = Show();
    ASSERT_NE(dialog->Contents(), nullptr);
    std::vector<CWidget*> framed{dialog->Contents()->FindByID(uint32_t(Dialog::kPreviewID))};
    for (long k = 0; k < Dialog::kEntryCount; ++k)
        if (CWidget* entry = dialog->EntryWidget(Dialog::kFirstEntryID + k))
            framed.push_back(entry->FindByID(uint32_t(Dialog::kEntryImageButtonID)));
    ASSERT_EQ(framed.size(), size_t(1 + Dialog::kEntryCount));
    for (CWidget* widget : framed)
    {
        ASSERT_NE(widget, nullptr);
        CWidget* frame = widget->FindByID(uint32_t(CQK3Control::kCutoutOverlayWidget));
        ASSERT_NE(frame, nullptr) << widget->GetResourceID();
        EXPECT_EQ(frame->Width(), widget->Width());
        EXPECT_EQ(frame->Height(), widget->Height());
    }
}

// Keys on the pane itself rather than in the name: Return and Enter write
// the sheet, Escape closes and writes nothing, other keys are left alone.
TEST_F(CQK3StickerCreatorDialogTest, ThePanesOwnKeysApplyOrCancel)
{
    struct SCase
    {
        uint32_t m_nKey;
        const char* m_pName;
        bool m_fShown;
        bool m_fWritten;
    };
    const SCase cases[] = {{13, "Return", false, true}, {3, "Enter", false, true}, {27, "Escape", false, false},
                           {'a', "Letter", true, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        Dialog* dialog = Show(Key("Mine"));
        ASSERT_NE(Editor(dialog), nullptr);
        (void)Editor(dialog)->SetText(G(c.m_pName), 1, 0);
        ASSERT_NE(dialog->Root(), nullptr);
        // The pane's key procedure is the dialog's own.
        ASSERT_EQ(dialog->Root()->EventProc(CWidget::kKeyDown), reinterpret_cast<CWidget::AnyProcType>(&Dialog::RootKey));
        CWidget* handled = nullptr;
        EXPECT_EQ(Dialog::RootKey(dialog, dialog->Root(), handled, c.m_nKey), 0);
        EXPECT_EQ(handled != nullptr, c.m_nKey != 'a') << "only its own keys are taken";
        EXPECT_EQ(bool(dialog->m_fShown), c.m_fShown);
        EXPECT_EQ(fs::exists(m_sUser + "Mine/" + c.m_pName + ".stk"), c.m_fWritten);
    }
}

// "Add Sticker Category" asks for a name; the name given makes the
// category and its folder, and the popup selects it; a name the collection
// refuses is told with the category text and makes nothing.
TEST_F(CQK3StickerCreatorDialogTest, AddStickerCategoryMakesAndSelectsTheCategory)
{
    std::vector<long> prompts;
    ui.m_fnOnCommand = [&](const CFakeUIManager::CCommand& c)
    {
        if (c.m_nId == Dialog::kShowStringPrompt)
            prompts.push_back(c.m_nId);
    };
    Dialog* dialog = Show(Key("Other"));
    EXPECT_EQ(dialog->HandlePopupSelection(Dialog::kMenuListID, long(Dialog::kAddCategoryItem)), 2);
    EXPECT_EQ(prompts.size(), 1u) << "the prompt asks for the name";

    struct SCase
    {
        const char16_t* m_pName;
        long m_nError;
    };
    const SCase cases[] = {{u"Birds", 0}, {u"a/b", 6}, {u"..", 6}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Utf8(gCString(c.m_pName)));
        m_Alerts.Clear();
        const gCString name(c.m_pName);
        (void)dialog->ProcessData(msgPromptAccepted, nullptr, int64_t(reinterpret_cast<intptr_t>(&name)), 1);
        if (c.m_nError)
        {
            EXPECT_EQ(Alerts(), std::vector<std::string>{Report(c.m_nError, Dialog::kCategoryFailedText)});
            continue;
        }
        EXPECT_TRUE(Alerts().empty());
        EXPECT_TRUE(fs::is_directory(m_sUser + "Birds"));
        ASSERT_NE(dialog->ChosenCategory(), nullptr);
        EXPECT_EQ(Utf8(dialog->ChosenCategory()->CategoryName()), "Birds");
    }
    EXPECT_FALSE(fs::exists(m_sUser + "a"));
    // The new category takes the sheet at once.
    Enter(dialog, G("Robin"));
    EXPECT_TRUE(fs::is_regular_file(m_sUser + "Birds/Robin.stk"));
}

// The entries' buttons: the picture button of an empty entry and the load
// button ask for a file, whose picture fills the entry (the relief entry an
// 8-bit map) and is selected; a file without a picture is told and fills
// nothing; a cancelled choice does nothing; the picture button of a filled
// entry selects it; the delete button empties the entry.
TEST_F(CQK3StickerCreatorDialogTest, EntryButtonsLoadSelectAndDeletePictures)
{
    const std::string picture = m_sUser + "../leaf.png";
    QImage leaf(3, 2, QImage::Format_ARGB32);
    leaf.fill(QColor(90, 120, 30));
    ASSERT_TRUE(leaf.save(QString::fromStdString(picture)));
    const std::string text = m_sUser + "../notes.txt";
    std::ofstream(text) << "no picture here";

    Dialog* dialog = Show();
    dialog->m_pFileLocations = &m_Locations;
    const long relief = kEntry0 + 1;
    struct SCase
    {
        const char* m_pWhat;
        long m_nButton;
        long m_nEntry;
        std::string m_sChosen; // empty: cancelled
        size_t m_nDialogs;
        bool m_fFilled;
        long m_nSelected;
        size_t m_nAlerts;
    };
    const SCase cases[] = {
        {"empty picture button, cancelled", Dialog::kEntryImageButtonID, relief, "", 1, false, -1,
         0},
        {"load button, not a picture", Dialog::kEntryLoadButtonID, relief, text, 1, false, -1, 1},
        {"empty picture button, a picture", Dialog::kEntryImageButtonID, relief, picture, 1, true,
         relief, 0},
        {"filled picture button selects", Dialog::kEntryImageButtonID, kEntry0, "", 0, true,
         kEntry0, 0},
        {"delete button", Dialog::kEntryDeleteButtonID, kEntry0, "", 0, false, relief, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        m_Alerts.Clear();
        m_Dialogs.Clear();
        if (!c.m_sChosen.empty())
            m_Dialogs.QueueFiles({G(c.m_sChosen)});
        EXPECT_EQ(dialog->HandleEntryButtonClick(c.m_nButton, c.m_nEntry), 2);
        EXPECT_EQ(m_Dialogs.Shown().size(), c.m_nDialogs);
        CImageBase* image = dialog->BlockImage(c.m_nEntry);
        EXPECT_EQ(image && image->HasPixels(), c.m_fFilled);
        EXPECT_EQ(dialog->SelectedBlockID(), c.m_nSelected);
        EXPECT_EQ(Alerts().size(), c.m_nAlerts);
    }
    CImageBase* map = dialog->BlockImage(relief);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetWidth(), 3);
    EXPECT_EQ(map->GetHeight(), 2);
    EXPECT_NE(dynamic_cast<CImage8*>(map), nullptr) << "the relief map is 8-bit";
    EXPECT_EQ(dialog->HandleEntryButtonClick(128641, relief), 0) << "the label is no button";
}

// Another sheet of the name: "no" keeps the dialog and the file; "yes"
// replaces it as a whole, with a new id and the toggle's flag.
TEST_F(CQK3StickerCreatorDialogTest, ReplacingAnotherSheetAsksFirst)
{
    Dialog* dialog = Show(Key("Mine"));
    Enter(dialog, G("Leaves"));
    const SRead first = Read(m_sUser + "Mine/Leaves.stk");
    EXPECT_EQ(first.m_fSheetFlag, 1);
    const std::string before = ReadFile(m_sUser + "Mine/Leaves.stk");

    dialog = Show(Key("Mine"));
    Enter(dialog, G("Leaves"));
    EXPECT_EQ(m_aAsked, std::vector<int32_t>{int32_t(Dialog::kReplaceOtherQuestion)});
    Answer(dialog, Dialog::kReplaceOtherQuestion, 2);
    EXPECT_TRUE(dialog->m_fShown);
    EXPECT_EQ(ReadFile(m_sUser + "Mine/Leaves.stk"), before);
    dialog->m_fSheetFlag = 0;
    Enter(dialog, G("Leaves"));
    Answer(dialog, Dialog::kReplaceOtherQuestion, 1);
    EXPECT_FALSE(dialog->m_fShown);
    const SRead second = Read(m_sUser + "Mine/Leaves.stk");
    EXPECT_EQ(second.m_fSheetFlag, 0);
    EXPECT_NE(std::memcmp(first.m_aID, second.m_aID, 16), 0);
    EXPECT_EQ(Files("Mine"), std::vector<std::string>{"Leaves.stk"});
}

// A sheet loaded from a category folder selects that category and takes
// its name; written back there (after the question) it keeps its id. The
// same name in other letters is another file with a new id.
TEST_F(CQK3StickerCreatorDialogTest, ALoadedSheetWrittenBackKeepsItsId)
{
    Dialog* dialog = Show(Key("Mine"));
    Enter(dialog, G("Leaves"));
    const SRead written = Read(m_sUser + "Other/../Mine/Leaves.stk");
    fs::rename(m_sUser + "Mine/Leaves.stk", m_sUser + "Other/Leaves.stk");
    ASSERT_EQ(m_Stickers.Collection()->RescanCollection(), 0);

    dialog = Show(Key("Mine"));
    ASSERT_EQ(dialog->LoadSheet(File(m_sUser + "Other/Leaves.stk")), 0);
    EXPECT_EQ(Utf8(dialog->ChosenCategory()->CategoryName()), "Other");
    EXPECT_EQ(Utf8(Editor(dialog)->String()), "Leaves");
    EXPECT_TRUE(dialog->Maps().HasPixels(0));
    EXPECT_EQ(dialog->SelectedBlockID(), kEntry0);
    Enter(dialog, G("Leaves"));
    EXPECT_EQ(m_aAsked, std::vector<int32_t>{int32_t(Dialog::kReplaceOwnQuestion)});
    Answer(dialog, Dialog::kReplaceOwnQuestion, 1);
    EXPECT_EQ(std::memcmp(Read(m_sUser + "Other/Leaves.stk").m_aID, written.m_aID, 16), 0);

    dialog = Show(Key("Mine"));
    ASSERT_EQ(dialog->LoadSheet(File(m_sUser + "Other/Leaves.stk")), 0);
    Enter(dialog, G("LEAVES"));
    EXPECT_FALSE(dialog->m_fShown);
    EXPECT_NE(std::memcmp(Read(m_sUser + "Other/LEAVES.stk").m_aID, written.m_aID, 16), 0);
}

// Entries: a colour map copied onto the relief entry becomes an 8-bit copy
// there and that entry is selected; onto itself nothing happens. Deleting
// the selected entry 0 with 1 and 4 set selects 4.
TEST_F(CQK3StickerCreatorDialogTest, EntriesCopyDeleteAndSelect)
{
    Dialog* dialog = Show();
    dialog->CopyBlockImage(kEntry0, kEntry0 + 1, 1);
    CImageBase* relief = dialog->BlockImage(kEntry0 + 1);
    ASSERT_NE(relief, nullptr);
    EXPECT_EQ(relief->GetBitsPerPixel(), 8);
    EXPECT_EQ(relief->GetWidth(), 40);
    EXPECT_EQ(dialog->SelectedBlockID(), kEntry0 + 1);
    CImageBase* colour = dialog->BlockImage(kEntry0);
    dialog->CopyBlockImage(kEntry0, kEntry0, 1);
    EXPECT_EQ(dialog->BlockImage(kEntry0), colour);
    EXPECT_EQ(dialog->SelectedBlockID(), kEntry0 + 1);

    dialog->Maps().SetMap(4, Filled(40, 40, 0xFF102030));
    dialog->SelectBlock(kEntry0, 0);
    dialog->DeleteBlockImage(kEntry0, 1);
    EXPECT_EQ(dialog->BlockImage(kEntry0), nullptr);
    EXPECT_EQ(dialog->SelectedBlockID(), kEntry0 + 4);
}
// The pixel of a 32-bit image, 0 outside it.
uint32_t PixelAt(CImage* image, int32_t x, int32_t y)
{
    if (!image || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight())
        return 0;
    CImNavBase nav(image, nullptr);
    if (!nav.IsLocked())
        return 0;
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes)[x];
}

// A press is a drag only once the pointer has left it by more than 6
// pixels across or down.
TEST_F(CQK3StickerCreatorDialogTest, OnlyAMoveBeyondSixPixelsDrags)
{
    const std::pair<gCPoint, bool> cases[] = {
        {gCPoint(5, 5), false}, {gCPoint(6, -6), false}, {gCPoint(7, 0), true}, {gCPoint(0, -7), true},
        {gCPoint(-20, 3), true},
    };
    for (const auto& [moved, drags] : cases)
        EXPECT_EQ(Dialog::PastDragSlop(gCPoint(100, 100), gCPoint(100 + moved.x, 100 + moved.y)), drags)
            << moved.x << "," << moved.y;
}

class CQK3StickerCreatorEntryTest : public CQK3StickerCreatorDialogTest
{
protected:
    static CWidget* Part(Dialog* dialog, long entry, int32_t id)
    {
        CWidget* widget = dialog->EntryWidget(entry);
        return widget ? widget->FindByID(uint32_t(id)) : nullptr;
    }
    static CQK2Button* Button(Dialog* dialog, long entry)
    {
        CWidget* root = Part(dialog, entry, Dialog::kEntryImageButtonID);
        for (long k = 0; k < dialog->ControlCount(); ++k)
            if (dialog->ControlAt(k)->Root() == root)
                return dynamic_cast<CQK2Button*>(dialog->ControlAt(k));
        return nullptr;
    }
    static gCPoint Middle(CWidget* widget)
    {
        gCPoint at(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(at);
        return at;
    }
    // A press at the middle of the entry's picture button, the pointer then
    // taking the places of the script, and the release, as the button
    // runs it.
    void Press(Dialog* dialog, long entry, std::vector<gCPoint> script)
    {
        CQK2Button* button = Button(dialog, entry);
        ASSERT_NE(button, nullptr);
        CWidget* root = button->Root();
        app.m_ptCursor = Middle(root);
        (void)backdrop->PassRolloverTest();
        app.m_fLButtonDown = 1;
        app.m_aScript.assign(script.begin(), script.end());
        CWidget* handled = nullptr;
        gCPoint local(root->Width() / 2, root->Height() / 2);
        (void)CQK2Button::ButtonClick(button, root, handled, local);
        app.m_fLButtonDown = 0;
    }
};

// Every entry shows its label, a picture button and a load button; the
// delete button and the thumbnail show while the entry holds a picture.
TEST_F(CQK3StickerCreatorEntryTest, EntriesShowTheirPicturesAndButtons)
{
    Dialog* dialog = Show();
    dialog->Maps().SetMap(0, nullptr);
    for (long k = 0; k < Dialog::kEntryCount; ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_NE(dialog->EntryWidget(kEntry0 + k), nullptr);
        ASSERT_NE(Button(dialog, kEntry0 + k), nullptr);
        auto* label = dynamic_cast<CTxWidget*>(Part(dialog, kEntry0 + k, Dialog::kEntryLabelID));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Utf8(label->String()), Utf8(m_Strings.GetString(Dialog::kFirstEntryLabelText + uint32_t(k % 4), 0)));
        EXPECT_FALSE(Part(dialog, kEntry0 + k, Dialog::kEntryDeleteButtonID)->Visible());
        EXPECT_FALSE(Part(dialog, kEntry0 + k, Dialog::kEntryThumbnailID)->Visible());
    }
    {
        QImage picture(80, 20, QImage::Format_ARGB32);
        picture.fill(QColor(200, 40, 10));
        const std::string path = m_sUser + "../wide.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(path)));
        gCFRef file = File(path);
        gCFile in;
        ASSERT_EQ(in.Open(&file, 1), 0);
        ASSERT_EQ(dialog->AssignImageToEntry(&in, kEntry0 + 4, 1), 0);
    }
    auto* thumbnail = dynamic_cast<CImWidget*>(Part(dialog, kEntry0 + 4, Dialog::kEntryThumbnailID));
    ASSERT_NE(thumbnail, nullptr);
    CWidget* holder = thumbnail->Parent();
    EXPECT_TRUE(thumbnail->Visible());
    EXPECT_TRUE(Part(dialog, kEntry0 + 4, Dialog::kEntryDeleteButtonID)->Visible());
    // Fitted into the button, its shape kept and centred.
    EXPECT_EQ(thumbnail->Width(), holder->Width());
    EXPECT_EQ(thumbnail->Height(), holder->Width() / 4);
    EXPECT_EQ(thumbnail->ClientRect().top, (holder->Height() - holder->Width() / 4) / 2);
    EXPECT_EQ(PixelAt(thumbnail->Image(), thumbnail->Width() / 2, thumbnail->Height() / 2), 0xFFC8280Au);
    EXPECT_EQ(dialog->SelectedBlockID(), kEntry0 + 4);
    EXPECT_TRUE(Part(dialog, kEntry0 + 4, Dialog::kEntryFrameID)->Visible());

    dialog->DeleteBlockImage(kEntry0 + 4, 1);
    EXPECT_FALSE(thumbnail->Visible());
    EXPECT_FALSE(Part(dialog, kEntry0 + 4, Dialog::kEntryDeleteButtonID)->Visible());
    EXPECT_FALSE(Part(dialog, kEntry0 + 4, Dialog::kEntryFrameID)->Visible());
    EXPECT_EQ(dialog->SelectedBlockID(), -1);
}

// A press on an entry's picture released after a move of 5 pixels is a
// click: it selects a filled entry and asks for a file for an empty one.
// Dragged further, the picture goes to the entry it is dropped on: an
// 8-bit copy on the relief entry, which is selected; dropped back on the
// entry it came from, or beside every entry, nothing changes.
TEST_F(CQK3StickerCreatorEntryTest, PressesClickOrDragPictures)
{
    struct SCase
    {
        const char* m_pWhat;
        long m_nPressed;
        int m_nMoved;       // pixels right of the press
        long m_nDroppedOn;  // -1: stays at the move
        size_t m_nDialogs;
        long m_nSelected;
        bool m_fReliefFilled;
    };
    const SCase cases[] = {
        {"5 px on an empty entry", kEntry0 + 1, 5, -1, 1, -1, false},
        {"5 px on a filled entry", kEntry0, 5, -1, 0, kEntry0, false},
        {"dropped back where it came from", kEntry0, 30, kEntry0, 0, -1, false},
        {"dropped beside every entry", kEntry0, -40, -1, 0, -1, false},
        {"dropped on the relief entry", kEntry0, 30, kEntry0 + 1, 0, kEntry0 + 1, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        Dialog* dialog = Show();
        dialog->m_pFileLocations = &m_Locations;
        m_Dialogs.Clear();
        CImageBase* colour = dialog->BlockImage(kEntry0);
        const gCPoint start = Middle(Part(dialog, c.m_nPressed, Dialog::kEntryImageButtonID));
        std::vector<gCPoint> script{gCPoint(start.x + c.m_nMoved, start.y)};
        if (c.m_nDroppedOn >= 0)
            script.push_back(Middle(Part(dialog, c.m_nDroppedOn, Dialog::kEntryImageButtonID)));
        ASSERT_NO_FATAL_FAILURE(Press(dialog, c.m_nPressed, script));
        EXPECT_EQ(m_Dialogs.Shown().size(), c.m_nDialogs);
        EXPECT_EQ(dialog->SelectedBlockID(), c.m_nSelected);
        EXPECT_EQ(dialog->BlockImage(kEntry0), colour) << "the source keeps its picture";
        CImageBase* relief = dialog->BlockImage(kEntry0 + 1);
        EXPECT_EQ(relief != nullptr, c.m_fReliefFilled);
        if (relief)
        {
            EXPECT_NE(dynamic_cast<CImage8*>(relief), nullptr);
            EXPECT_EQ(relief->GetWidth(), 40);
        }
        EXPECT_FALSE(dialog->GetControl(Dialog::kEntryImageButtonID)->Root()->Backdrop() &&
                     CBackdrop::TopModal() == Part(dialog, c.m_nPressed, Dialog::kEntryImageButtonID))
            << "the drag lets go of the pointer";
        EXPECT_FALSE(dialog->Contents()->FindByID(uint32_t(Dialog::kDragImageID))->Visible());
    }
}

// The preview shows the chosen entry's picture fitted and centred, white
// without one; the grid overlay carries one line per cut of the sheet over
// it, following the sliders.
TEST_F(CQK3StickerCreatorEntryTest, ThePreviewShowsTheEntryAndTheSheetsCuts)
{
    Dialog* dialog = Show();
    CImWidget* preview = dialog->Preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(dialog->GridOverlay(), nullptr);
    const int32_t w = preview->Width(), h = preview->Height();
    EXPECT_EQ(PixelAt(preview->Image(), w / 2, h / 2), 0xFFFFFFFFu) << "blank when shown";

    dialog->SelectBlock(kEntry0, 0);
    const gCRect& frame = preview->ClientRect();
    const gCRect shown = dialog->Maps().m_rcImage;
    EXPECT_EQ(shown.Width(), 40) << "never enlarged";
    EXPECT_EQ(shown.left - frame.left, (w - 40) / 2);
    EXPECT_EQ(shown.top - frame.top, (h - 40) / 2);
    EXPECT_EQ(PixelAt(preview->Image(), w / 2, h / 2), 0xFF804020u);
    EXPECT_EQ(PixelAt(preview->Image(), 2, 2) >> 24, 0u) << "clear beside the picture";
    // The sheet's outline follows the picture shown.
    ASSERT_EQ(dialog->GridOverlay()->ChildCount(), 1);
    auto* outline = dynamic_cast<CFrameWidget*>(dialog->GridOverlay()->Child(0));
    ASSERT_NE(outline, nullptr);
    const auto outlined = [&](int32_t x, int32_t y)
    {
        for (long k = 0; k < outline->Frame().GetCount(); ++k)
            if (const gCRect& r = outline->Frame().Rects()[k]; x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    };
    EXPECT_TRUE(outlined(shown.left - 1 - frame.left, 0) && outlined(shown.right - frame.left, 0));
    EXPECT_TRUE(outlined(0, shown.top - 1 - frame.top) && outlined(0, shown.bottom - frame.top));
    EXPECT_FALSE(outlined(shown.left - frame.left, 0) || outlined(0, shown.top - frame.top));

    for (const auto& [id, position] : {std::pair<long, float>{Dialog::kColumnsSliderID, 2.0f / 49.0f},
                                       std::pair<long, float>{Dialog::kRowsSliderID, 1.0f / 49.0f}})
    {
        float value = position;
        (void)dialog->ProcessData(msgControlValueChanged, dialog->GetControl(id),
                                  int64_t(reinterpret_cast<intptr_t>(&value)), 1);
    }
    ASSERT_EQ(dialog->Columns(), 3);
    ASSERT_EQ(dialog->Rows(), 2);
    ASSERT_EQ(dialog->GridOverlay()->ChildCount(), 1);
    auto* lines = dynamic_cast<CFrameWidget*>(dialog->GridOverlay()->Child(0));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetRegionColour().Value(), Dialog::kGridLineColour);
    // The carrier lies over the preview: its lines in the preview's
    // coordinates are where the map set puts them, less the preview's place.
    std::vector<int32_t> xs, ys;
    dialog->Maps().GridLines(xs, ys);
    ASSERT_EQ(xs.size(), 4u);
    ASSERT_EQ(ys.size(), 3u);
    const auto lined = [&](int32_t x, int32_t y)
    {
        for (long k = 0; k < lines->Frame().GetCount(); ++k)
            if (const gCRect& r = lines->Frame().Rects()[k]; x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    };
    // Down the whole preview at each cut, and nowhere beside one.
    for (int32_t x : xs)
    {
        SCOPED_TRACE(x);
        EXPECT_TRUE(lined(x - frame.left, 0) && lined(x - frame.left, h - 1));
        EXPECT_FALSE(lined(x - frame.left + 1, 1) || lined(x - frame.left - 1, 1));
    }
    for (int32_t y : ys)
    {
        SCOPED_TRACE(y);
        EXPECT_TRUE(lined(0, y - frame.top) && lined(w - 1, y - frame.top));
        EXPECT_FALSE(lined(1, y - frame.top + 1) || lined(1, y - frame.top - 1));
    }
    long area = 0;
    for (long k = 0; k < lines->Frame().GetCount(); ++k)
        area += long(lines->Frame().Rects()[k].Width()) * lines->Frame().Rects()[k].Height();
    EXPECT_EQ(area, 4L * h + 3L * w - 12) << "four columns' lines and three rows' lines, crossing";

    dialog->DeleteBlockImage(kEntry0, 1);
    EXPECT_EQ(PixelAt(preview->Image(), w / 2, h / 2), 0xFFFFFFFFu) << "blank again with nothing to show";
}
} // namespace stickercreatortest
} // namespace presettest
