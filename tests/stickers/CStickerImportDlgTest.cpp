/*
 * Drives the sticker import dialog end to end without a real user: pictures and sheet files are
 * written under the test's root folder, pointer moves are scripted on the application object, and
 * file choices are queued in a headless dialog service. The fixture opens the dialog on a backdrop
 * before each test, and the tests then press buttons, type into fields or drag the root widget.
 * Results are checked in the widgets, in the map set and in the files read back from disk. Queued
 * answers and pointer scripts have to be in place before the call that uses them, because the
 * dialog runs the whole interaction inside that call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CBackdrop.h"
#include "CDialogService.h"
#include "CHeadlessDialogService.h"
#include "CImWidget.h"
#include "CQK3FileLocationManager.h"
#include "CShinyWidget.h"
#include "CSticker.h"
#include "CStickerImportDlg.h"
#include "CStickerSheet.h"
#include "CText.h"
#include "CTxEdWidget.h"
#include "CWidgetEffectBase.h"
#include "MessageIds.h"
#include "StickerTestSupport.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"

using namespace stickertest;

namespace
{
// The dialog on the test's backdrop and file-location manager.
class CTestImportDlg : public CStickerImportDlg
{
public:
    // Both pointers are borrowed and null until the fixture or test sets them, which must happen
    // before the dialog is opened.
    CBackdrop* m_pBackdrop = nullptr;
    CQK3FileLocationManager* m_pLocations = nullptr;

protected:
    CBackdrop* MainBackdrop() const override { return m_pBackdrop; }
    CQK3FileLocationManager* FileLocations() const override { return m_pLocations; }
};

// Owns everything the dialog under test relies on. Each test starts with the dialog already open
// and modal, so a test that saves or closes has to call DoStickerImportDialog before it can press
// anything again.
class StickerImportDlgTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        const std::pair<uint32_t, const char16_t*> texts[] = {
            {219, u"Untitled Sheet.stk"},
            {0xB2D05FEF, u"Untitled Sheet"},
            {212, u".stk"},
            {0xB2D05FF6, u"Colour"},
        };
        // A failed ASSERT leaves only SetUp, and googletest then skips the test body but still
        // runs TearDown.
        for (const auto& [id, text] : texts)
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(text), gCString()), 0);
        gCImageIO::InstallEncoders();
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        ASSERT_EQ(m_Locations.SetupManager(), 0);
        m_pBackdrop = std::make_unique<CBackdrop>();
        // The size matters to later expectations: the drag test relies on 1000 x 700 for both the
        // centred start position and the limits of movement.
        ASSERT_EQ(m_pBackdrop->SetSize(1000, 700, 0), 0);
        m_pBackdrop->CreationComplete();
        m_Dlg.m_pBackdrop = m_pBackdrop.get();
        m_Dlg.m_pLocations = &m_Locations;
        // Opens through the message route, whereas the tests that reopen the dialog call
        // DoStickerImportDialog directly.
        ASSERT_EQ(m_Dlg.ProcessData(CStickerImportDlg::kOpenMessage, nullptr, 0, 1), 0);
        ASSERT_NE(m_Dlg.Root(), nullptr);
        ASSERT_EQ(CBackdrop::TopModal(), m_Dlg.Root());
    }
    void TearDown() override
    {
        // Modal widgets left by a test are ended while the backdrop still exists; the backdrop is
        // destroyed only after the stack is empty, and before the base class tears down its own
        // state.
        while (CBackdrop::TopModal())
            (void)m_pBackdrop->EndModal();
        m_pBackdrop.reset();
        gCFTypeList::ClearOSImageTypeList();
        CStickerTestBase::TearDown();
    }

    // A press and release over the widget, as the user gives it.
    long Press(uint32_t id)
    {
        // Returns the button handler's own result, so tests can compare error codes such as 2 or
        // 17. A missing widget fails the test and gives -1.
        CWidget* widget = m_Dlg.Find(id);
        EXPECT_NE(widget, nullptr);
        if (!widget)
            return -1;
        // The centre is computed in the widget's own coordinates and then converted in place to
        // desktop coordinates, which the cursor and the script use.
        gCPoint at(widget->ClientRect().Width() / 2, widget->ClientRect().Height() / 2);
        widget->LocalToDesktop(at);
        m_App.m_ptCursor = at;
        m_App.m_fLButtonDown = 1;
        // The one scripted step is a release at the same spot, so the press ends over the widget
        // and counts as a click.
        m_App.m_aPointerScript.push_back({at, 0});
        CWidget* handled = nullptr;
        gCPoint local;
        return CStickerImportDlg::ShinyButtonDown(&m_Dlg, widget, handled, local);
    }
    std::string PathText(long map)
    {
        auto* text = dynamic_cast<CTxWidget*>(m_Dlg.Find(CStickerImportDlg::kFirstPathTextID + uint32_t(map)));
        return text && text->Text() ? Utf8(text->Text()->m_csText) : std::string("<none>");
    }
    std::string FieldText(uint32_t id)
    {
        auto* text = dynamic_cast<CTxEdWidget*>(m_Dlg.Find(id));
        return text ? Utf8(text->String()) : std::string("<none>");
    }
    long Glow(long map)
    {
        // Gives -1 when the field or its effect is missing, which keeps that case apart from an
        // unlit field with opacity 0.
        CWidget* field = m_Dlg.Find(CStickerImportDlg::kFirstPathFieldID + uint32_t(map));
        return field && field->EffectUnder(0) ? field->EffectUnder(0)->Opacity() : -1;
    }
    uint32_t PreviewCentre()
    {
        auto* preview = dynamic_cast<CImWidget*>(m_Dlg.Find(CStickerImportDlg::kPreviewID));
        std::vector<uint32_t> all = Pixels(preview->Image());
        // The preview image is 300 pixels wide and stored row by row, so row 150, column 150 is at
        // index 150 * 300 + 150 = 45150.
        return all[size_t(150) * 300 + 150];
    }
    static std::string Utf8(const gCString& text)
    {
        std::string out;
        // Keeps one byte per character, so the result is right only for ASCII text, which is what
        // the expected strings here use.
        for (long k = 0; k < text.GetLength(); ++k)
            out.push_back(char(text[k]));
        return out;
    }
    // A picture file of the size, one colour.
    std::string Picture(const std::string& name, int32_t w, int32_t h, uint32_t pixel = 0xFF336699u)
    {
        std::unique_ptr<CImage> image(Colour(w, h, pixel));
        const std::string path = m_Root + "/home/Documents/" + name;
        WriteFile(path, Png(image.get()));
        return path;
    }
    // A sheet file of four stickers in a 2 x 2 grid, each with a colour map
    // and the last also with a relief map.
    std::string SheetFile(const std::string& name, uint8_t idByte)
    {
        CStickerSheet sheet;
        sheet.m_ptGrid = gCPoint(2, 2);
        sheet.m_ptSize = gCPoint(20, 20);
        for (long i = 0; i < 4; ++i)
        {
            // The pixel values differ per sticker: the low byte is 0x40, 0x80 and 0xC0 for the
            // first three, and the fourth value, 0x100, carries into the next byte and gives
            // 0xFF000100.
            EXPECT_EQ(sheet.SetImage(i, 0, Colour(10, 10, 0xFF000000u | uint32_t(0x40 * (i + 1)))), 0);
            // Positions are sticker centres as fractions of the sheet. Sticker 3 gets (0.75,
            // 0.75), which on the 20 x 20 sheet is pixel 15, so its 10 x 10 image covers 10 to 19
            // both ways.
            sheet.Sticker(i)->SetSheetPosition(gCRPoint(0.25f + 0.5f * float(i % 2), 0.25f + 0.5f * float(i / 2)));
        }
        EXPECT_EQ(sheet.SetImage(3, 1, Grey(10, 10, 77)), 0);
        std::memset(sheet.m_aID, idByte, 16);
        gCMemFile file;
        EXPECT_EQ(sheet.SaveData(file, 1), 0);
        const std::string path = m_Root + "/home/Documents/" + name;
        WriteFile(path, Bytes(file));
        return path;
    }
    // The id stored in a sheet file; all 0xEE when it cannot be read.
    std::vector<uint8_t> StoredID(const std::string& path)
    {
        gCFRef ref(CTempFolder::Text(path));
        gCFile file;
        CStickerSheet sheet;
        // Both calls return nonzero on failure, and the short circuit means loading is tried only
        // on a file that opened.
        if (file.Open(&ref, 1) || sheet.LoadData(file))
            return std::vector<uint8_t>(16, 0xEE);
        (void)file.Close();
        return std::vector<uint8_t>(sheet.m_aID, sheet.m_aID + 16);
    }
    long LoadMap(long map, const std::string& path)
    {
        // The answer is queued first because the press opens the file dialog and consumes the
        // choice before it returns.
        m_Dialogs.QueueFiles({CTempFolder::Text(path)});
        return Press(CStickerImportDlg::kFirstMapButtonID + uint32_t(map));
    }

    CHeadlessDialogService m_Dialogs;
    // Declared after m_Dialogs because it takes its address; members are destroyed in reverse
    // order, so this goes while the service still exists.
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CQK3FileLocationManager m_Locations;
    std::unique_ptr<CBackdrop> m_pBackdrop;
    // Declared last and so destroyed first, while the location manager it points to is still
    // alive. The backdrop has already been released in TearDown by then.
    CTestImportDlg m_Dlg;
};

TEST_F(StickerImportDlgTest, TypedGridNumbersAreHeldToOneToThirty)
{
    // The rows build on one another, since the dialog is not reset between them: typing 45 leaves
    // 30 columns, and both row cases still expect those 30.
    const struct
    {
        uint32_t field;
        const char16_t* typed;
        int32_t columns, rows;
        const char* shown;
    } cases[] = {
        {CStickerImportDlg::kColumnsFieldID, u"0", 1, 1, "1"},
        {CStickerImportDlg::kColumnsFieldID, u"45", 30, 1, "30"},
        {CStickerImportDlg::kRowsFieldID, u"7", 30, 7, "7"},
        {CStickerImportDlg::kRowsFieldID, u"999", 30, 30, "30"},
    };
    for (const auto& c : cases)
    {
        auto* field = dynamic_cast<CTxEdWidget*>(m_Dlg.Find(c.field));
        ASSERT_NE(field, nullptr);
        // Setting the text does not stand for the user finishing the entry; the return message
        // sent below is what makes the dialog take the number, limit it and write it back.
        ASSERT_EQ(field->SetText(gCString(c.typed), 0, 0), 0);
        // Return, as the editor tells its target.
        EXPECT_EQ(field->m_pNotifyTarget, &m_Dlg);
        EXPECT_EQ(m_Dlg.ProcessData(msgEditorReturn, field, 0, 1), 0);
        EXPECT_EQ(m_Dlg.Columns(), c.columns) << Utf8(gCString(c.typed));
        EXPECT_EQ(m_Dlg.Rows(), c.rows);
        EXPECT_EQ(FieldText(c.field), c.shown);
    }
    // The grid holder carries one line per column and row edge.
    EXPECT_EQ(m_Dlg.Find(CStickerImportDlg::kGridHolderID)->ChildCount(), 31 + 31);
}

// What the painter does in the running program: a click on the field
// through the backdrop, then keys as the window hands them on. The fields'
// holders must take keys for any to arrive.
TEST_F(StickerImportDlgTest, AGridFieldClickedOnTheBackdropTakesTypedKeys)
{
    // Unlike the previous test, nothing is sent to the dialog directly here: the click and keys
    // have to find their way from the backdrop to the field.
    for (const auto& [id, typed] : {std::pair{CStickerImportDlg::kColumnsFieldID, u'6'},
                                    std::pair{CStickerImportDlg::kRowsFieldID, u'4'}})
    {
        CWidget* field = m_Dlg.Find(id);
        ASSERT_NE(field, nullptr);
        // At the right end of the right-justified text: the caret after it.
        gCPoint at(field->ClientRect().Width() - 2, field->ClientRect().Height() / 2);
        field->LocalToDesktop(at);
        m_App.m_ptCursor = at;
        CWidget* handled = nullptr;
        gCPoint point = at;
        ASSERT_EQ(m_pBackdrop->PassButtonDownL(handled, point), 0);
        EXPECT_EQ(handled, field);
        // Backspace (8) removes the single digit already there, the new digit takes its place, and
        // return (13) commits it. Without the backspace the old digit would remain beside the new
        // one.
        for (uint32_t key : {uint32_t(8), uint32_t(typed), uint32_t(13)})
        {
            handled = nullptr;
            ASSERT_EQ(m_pBackdrop->PassKeyDown(handled, key), 0);
            EXPECT_EQ(handled, field) << key;
        }
        EXPECT_EQ(FieldText(id), std::string(1, char(typed)));
    }
    EXPECT_EQ(m_Dlg.Columns(), 6);
    EXPECT_EQ(m_Dlg.Rows(), 4);
}

TEST_F(StickerImportDlgTest, SavingWithoutAColourMapForTheGridAsksForNoFile)
{
    EXPECT_EQ(Press(CStickerImportDlg::kOKID), 2);
    ASSERT_EQ(LoadMap(0, Picture("narrow.png", 5, 100)), 0);
    // Loading the picture showed a file dialog of its own, so the record is cleared for the
    // emptiness check below to speak of the save alone.
    m_Dialogs.Clear();
    // Three columns over a picture 5 pixels wide leave less than 2 pixels each. The save is
    // refused with the same code 2 as when there was no map at all.
    m_Dlg.MapSet().SetGrid(3, 1);
    EXPECT_EQ(Press(CStickerImportDlg::kOKID), 2);
    EXPECT_TRUE(m_Dialogs.Shown().empty());
    EXPECT_TRUE(m_Dlg.IsOpen());
}

TEST_F(StickerImportDlgTest, SavingToTheLoadedFileKeepsItsIdAndElsewhereMakesANewOne)
{
    const std::string loaded = SheetFile("Loaded.stk", 0x42);
    const std::string other = m_Root + "/home/Documents/Other.stk";
    m_Dialogs.QueueFiles({CTempFolder::Text(loaded)});
    ASSERT_EQ(Press(CStickerImportDlg::kLoadSheetID), 0);
    EXPECT_EQ(m_Dlg.SheetID()[0], 0x42);

    // The same path is chosen for saving as was loaded, which is the one case where the stored id
    // of sixteen 0x42 bytes is to survive.
    m_Dialogs.QueueFiles({CTempFolder::Text(loaded)});
    ASSERT_EQ(Press(CStickerImportDlg::kOKID), 0);
    EXPECT_FALSE(m_Dlg.IsOpen());
    EXPECT_EQ(StoredID(loaded), std::vector<uint8_t>(16, 0x42));

    // Opened again, the loaded sheet is forgotten: the same file gets a new id.
    ASSERT_EQ(m_Dlg.DoStickerImportDialog(), 0);
    // The successful save closed the dialog, and reopening clears the sheet id, so the sheet is
    // loaded again before being saved under another name.
    m_Dialogs.QueueFiles({CTempFolder::Text(loaded)});
    ASSERT_EQ(Press(CStickerImportDlg::kLoadSheetID), 0);
    m_Dialogs.QueueFiles({CTempFolder::Text(other)});
    ASSERT_EQ(Press(CStickerImportDlg::kOKID), 0);
    const std::vector<uint8_t> elsewhere = StoredID(other);
    // Three values are ruled out: the loaded sheet's id, an id never filled in, and the marker
    // StoredID returns when the file cannot be read.
    EXPECT_NE(elsewhere, std::vector<uint8_t>(16, 0x42));
    EXPECT_NE(elsewhere, std::vector<uint8_t>(16, 0));
    EXPECT_NE(elsewhere, std::vector<uint8_t>(16, 0xEE));

    // A sheet made from pictures gets a new id too.
    ASSERT_EQ(m_Dlg.DoStickerImportDialog(), 0);
    // Nothing is loaded in this opening; the save uses the maps kept from the last one. Even
    // though the target is the file that held the 0x42 id, that id must not be reused.
    m_Dialogs.QueueFiles({CTempFolder::Text(loaded)});
    ASSERT_EQ(Press(CStickerImportDlg::kOKID), 0);
    EXPECT_NE(StoredID(loaded), std::vector<uint8_t>(16, 0x42));
}

TEST_F(StickerImportDlgTest, CancellingTheSaveKeepsEverything)
{
    ASSERT_EQ(LoadMap(0, Picture("map.png", 40, 40)), 0);
    m_Dlg.MapSet().SetGrid(2, 2);
    const std::string before = FieldText(CStickerImportDlg::kColumnsFieldID);
    m_Dialogs.QueueCancel();
    // Cancelling returns 0, the same as a completed save, so the checks that follow are what tell
    // the two apart.
    EXPECT_EQ(Press(CStickerImportDlg::kOKID), 0);
    // One dialog for loading the picture and one for the cancelled save; the record was not
    // cleared in between.
    EXPECT_EQ(m_Dialogs.Shown().size(), 2u);
    EXPECT_TRUE(m_Dlg.IsOpen());
    EXPECT_EQ(CBackdrop::TopModal(), m_Dlg.Root());
    EXPECT_TRUE(m_Dlg.MapSet().HasPixels(0));
    EXPECT_EQ(m_Dlg.Columns(), 2);
    EXPECT_EQ(PathText(0), "map.png");
}

TEST_F(StickerImportDlgTest, CtrlAndAMapButtonRemovesThatMap)
{
    ASSERT_EQ(LoadMap(4, Picture("lower.png", 30, 30, 0xFF20C020u)), 0);
    EXPECT_EQ(PathText(4), "lower.png");
    EXPECT_EQ(PreviewCentre(), 0xFF20C020u);
    EXPECT_EQ(Glow(4), CStickerImportDlg::kLitGlow);
    // The key stays held for the rest of the test, which turns the next press of the same map
    // button from loading into removing.
    m_App.m_aKeysDown.insert(CAppBase::kKeyCommand);
    m_Dialogs.Clear();
    EXPECT_EQ(Press(CStickerImportDlg::kFirstMapButtonID + 4), 0);
    EXPECT_TRUE(m_Dialogs.Shown().empty());
    EXPECT_EQ(m_Dlg.MapSet().Map(4), nullptr);
    EXPECT_EQ(PathText(4), "");
    // The blank preview: the grey cross, opaque at the centre.
    EXPECT_EQ(PreviewCentre(), 0xFF464650u);
}

TEST_F(StickerImportDlgTest, APictureThatCannotBeReadLeavesThePreviousMap)
{
    ASSERT_EQ(LoadMap(1, Picture("relief.png", 16, 16, 0xFF808080u)), 0);
    // A copy of the pixel values, not a pointer to the map, so the comparison still holds if a
    // failed load were to touch or replace the image.
    const std::vector<uint32_t> before = Pixels(m_Dlg.MapSet().Map(1));
    // A PNG cut short: its signature passes, its data does not.
    std::vector<uint8_t> png = Png(std::unique_ptr<CImage>(Colour(16, 16, 0xFF101010u)).get());
    png.resize(png.size() / 2);
    const std::string broken = m_Root + "/home/Documents/broken.png";
    WriteFile(broken, png);
    // Code 17 is expected for a damaged picture and for a file that is no picture alike, and in
    // both cases the old pixels stay.
    EXPECT_EQ(LoadMap(1, broken), 17);
    EXPECT_EQ(Pixels(m_Dlg.MapSet().Map(1)), before);
    EXPECT_EQ(PathText(1), "relief.png");
    // Not a picture at all.
    const std::string text = m_Root + "/home/Documents/notes.txt";
    WriteFile(text, {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(LoadMap(1, text), 17);
    EXPECT_EQ(Pixels(m_Dlg.MapSet().Map(1)), before);
}

TEST_F(StickerImportDlgTest, LoadingASheetFillsTheGridAndShowsTheLastMap)
{
    m_Dialogs.QueueFiles({CTempFolder::Text(SheetFile("Four.stk", 7))});
    ASSERT_EQ(Press(CStickerImportDlg::kLoadSheetID), 0);
    EXPECT_EQ(FieldText(CStickerImportDlg::kColumnsFieldID), "2");
    EXPECT_EQ(FieldText(CStickerImportDlg::kRowsFieldID), "2");
    // Maps that came from a sheet have no picture file to name, so a fixed text is shown. Map 2
    // was in none of the stickers and its path stays empty.
    EXPECT_EQ(PathText(0), "<Imported Sticker Image>");
    EXPECT_EQ(PathText(1), "<Imported Sticker Image>");
    EXPECT_EQ(PathText(2), "");
    EXPECT_EQ(Glow(1), CStickerImportDlg::kLitGlow);
    EXPECT_EQ(Glow(0), 0);
    // Map 1 is previewed: 20 x 20 shown whole, centred, grey 77 where the
    // last sticker sits.
    auto* preview = dynamic_cast<CImWidget*>(m_Dlg.Find(CStickerImportDlg::kPreviewID));
    // The 20 x 20 map is centred in the 300 x 300 preview, leaving (300 - 20) / 2 = 140 on each
    // side. The rectangle is further offset by 22 and 40, giving 162, 180, 182, 200.
    EXPECT_EQ(m_Dlg.MapSet().m_rcImage, gCRect(22 + 140, 40 + 140, 22 + 160, 40 + 160));
    std::vector<uint32_t> shown = Pixels(preview->Image());
    // Pixel 155 lies 15 into the map, inside sticker 3, whose grey 77 is 0x4D. Pixel 145 lies 5
    // in, inside sticker 0, which has no relief map and shows as opaque black.
    EXPECT_EQ(shown[size_t(155) * 300 + 155], 0xFF4D4D4Du);
    EXPECT_EQ(shown[size_t(145) * 300 + 145], 0xFF000000u);

    // Reopening shows the same maps and grid.
    m_Dlg.CloseDialog();
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    ASSERT_EQ(m_Dlg.DoStickerImportDialog(), 0);
    EXPECT_TRUE(m_Dlg.MapSet().HasPixels(1));
    EXPECT_EQ(m_Dlg.Columns(), 2);
    EXPECT_EQ(FieldText(CStickerImportDlg::kRowsFieldID), "2");
    // The maps survive closing but the id does not: its first byte was 7 after loading and is 0
    // now, so a later save cannot take the file for the loaded one.
    EXPECT_EQ(m_Dlg.SheetID()[0], 0);
}

TEST_F(StickerImportDlgTest, ASavedSheetHoldsTheCutMaps)
{
    ASSERT_EQ(LoadMap(0, Picture("cut.png", 40, 20, 0xFF5080A0u)), 0);
    auto* field = dynamic_cast<CTxEdWidget*>(m_Dlg.Find(CStickerImportDlg::kColumnsFieldID));
    ASSERT_EQ(field->SetText(gCString(u"2"), 0, 0), 0);
    // Leaving the field commits the typed number just as return does, which the first test covers.
    ASSERT_EQ(m_Dlg.ProcessData(msgFocusLost, field, 0, 1), 0);
    const std::string path = m_Root + "/home/Documents/Cut.stk";
    // An older, longer file there is replaced whole.
    WriteFile(path, std::vector<uint8_t>(100000, 0x55));
    m_Dialogs.QueueFiles({CTempFolder::Text(path)});
    ASSERT_EQ(Press(CStickerImportDlg::kOKID), 0);
    gCFRef ref(CTempFolder::Text(path));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    CStickerSheet sheet;
    ASSERT_EQ(sheet.LoadData(file), 0);
    // Reading must end exactly at the end of the file. If the save had only overwritten the start
    // of the 100000 old bytes, the rest would still follow here.
    EXPECT_EQ(file.GetFilePos(), file.Length());
    (void)file.Close();
    EXPECT_EQ(sheet.m_ptGrid, gCPoint(2, 1));
    ASSERT_EQ(sheet.StickerCount(), 2);
    // The 40 x 20 picture cut into 2 columns and 1 row gives stickers of 20 x 20, hence 400
    // pixels, all in the picture's colour.
    EXPECT_EQ(Pixels(sheet.Sticker(1)->Map(0)), std::vector<uint32_t>(400, 0xFF5080A0u));
}

TEST_F(StickerImportDlgTest, FileDialogsStartInTheFolderUsedLastAlsoAfterARestart)
{
    fs::create_directories(m_Root + "/pictures/maps");
    fs::create_directories(m_Root + "/sheets");
    const std::string picture = m_Root + "/pictures/maps/one.png";
    WriteFile(picture, Png(std::unique_ptr<CImage>(Colour(8, 8, 0xFF000000u)).get()));
    ASSERT_EQ(LoadMap(0, picture), 0);
    m_Dialogs.QueueFiles({CTempFolder::Text(m_Root + "/sheets/Saved.stk")});
    // This save closes the first dialog and leaves /sheets as the remembered sheet folder,
    // separate from the one for pictures.
    ASSERT_EQ(Press(CStickerImportDlg::kOKID), 0);

    // The memories travel in the settings; a new run reads them back.
    gCMemFile settings;
    ASSERT_EQ(m_Locations.WritePersistencyData(&settings), 0);
    // The store hands the reader the record's payload, after its 12-byte
    // head {tag, 64-bit size}.
    const std::vector<uint8_t> record = Bytes(settings);
    // The head is a 4-byte tag and an 8-byte size. Checking for more than 12 bytes keeps the
    // iterator range below valid and shows that something was stored.
    ASSERT_GT(record.size(), 12u);
    gCMemFile payload;
    Fill(payload, std::vector<uint8_t>(record.begin() + 12, record.end()));
    CQK3FileLocationManager restarted;
    ASSERT_EQ(restarted.SetupManager(), 0);
    ASSERT_EQ(restarted.ReadPersistencyData(&payload), 0);
    // A second dialog on the same backdrop, tied to the restored manager, so the folders it
    // proposes can come only from the settings read back.
    CTestImportDlg again;
    again.m_pBackdrop = m_pBackdrop.get();
    again.m_pLocations = &restarted;
    ASSERT_EQ(again.DoStickerImportDialog(), 0);
    m_Dialogs.Clear();
    // One cancel for each of the two buttons pressed below; only the folder each dialog starts in
    // is of interest.
    m_Dialogs.QueueCancel();
    m_Dialogs.QueueCancel();
    for (uint32_t id : {CStickerImportDlg::kFirstMapButtonID, CStickerImportDlg::kLoadSheetID})
    {
        CWidget* widget = again.Find(id);
        ASSERT_NE(widget, nullptr);
        // Press works on the fixture's dialog only, so the same steps are spelled out for this
        // one, with a point just inside the button's corner.
        gCPoint at(2, 2);
        widget->LocalToDesktop(at);
        m_App.m_ptCursor = at;
        m_App.m_fLButtonDown = 1;
        m_App.m_aPointerScript.push_back({at, 0});
        CWidget* handled = nullptr;
        gCPoint local;
        EXPECT_EQ(CStickerImportDlg::ShinyButtonDown(&again, widget, handled, local), 0);
    }
    ASSERT_EQ(m_Dialogs.Shown().size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and a trailing separator on the folder does no harm. Entry 0 belongs to the map button and
    // entry 1 to the sheet button.
    EXPECT_EQ(Utf8(m_Dialogs.Shown()[0].csFolder).rfind(m_Root + "/pictures/maps", 0), 0u)
        << Utf8(m_Dialogs.Shown()[0].csFolder);
    EXPECT_EQ(Utf8(m_Dialogs.Shown()[1].csFolder).rfind(m_Root + "/sheets", 0), 0u)
        << Utf8(m_Dialogs.Shown()[1].csFolder);
    // Closed here because this dialog and its manager are locals that end with the test, before
    // TearDown runs.
    again.CloseDialog();
}

TEST_F(StickerImportDlgTest, DraggingTheDialogMovesItWithinTheBackdrop)
{
    CWidget* root = m_Dlg.Root();
    const gCRect start = root->ClientRect();
    EXPECT_EQ(start, gCRect(170, 160, 830, 540));  // centred on 1000 x 700
    // Each drag starts where the last one ended. From (170, 160), moving by (40, 30) gives (210,
    // 190); the second is stopped at (0, 0); the third at (1000 - 660, 700 - 380) = (340, 320),
    // where the dialog's far edges meet the backdrop's.
    const struct
    {
        gCPoint by;
        gCPoint expected;
    } cases[] = {{{40, 30}, {210, 190}}, {{-500, -500}, {0, 0}}, {{2000, 2000}, {340, 320}}};
    for (const auto& c : cases)
    {
        // A grip point near the top edge, converted anew on each pass because the dialog has moved
        // since the last.
        gCPoint at(300, 5);
        root->LocalToDesktop(at);
        m_App.m_ptCursor = at;
        m_App.m_fLButtonDown = 1;
        const gCPoint to(at.x + c.by.x, at.y + c.by.y);
        // First a move with the button still held, then the release at the same place, which ends
        // the drag inside the DragProc call.
        m_App.m_aPointerScript.push_back({to, 1});
        m_App.m_aPointerScript.push_back({to, 0});
        CWidget* handled = nullptr;
        gCPoint local;
        EXPECT_EQ(CStickerImportDlg::DragProc(&m_Dlg, root, handled, local), 0);
        EXPECT_EQ(gCPoint(root->ClientRect().left, root->ClientRect().top), c.expected);
        // The dialog itself stays the modal widget.
        EXPECT_EQ(CBackdrop::TopModal(), root);
    }
}
} // namespace
