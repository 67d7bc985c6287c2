/*
 * Runs the sticker import dialog, where the user picks pictures for a set of maps, sets a grid of
 * columns and rows, and loads or saves the result as a sheet file. ProcessData opens the dialog
 * and takes edits of the grid fields, while RunButton sends clicks to the map, load, save and
 * cancel actions. The pictures, grid and sheet id live in m_MapSet; the widgets only show them, so
 * each action changes the set first and then the path texts, glow and preview. m_LoadedSheetRef
 * remembers which file was loaded, and SaveSheet uses it to decide whether the sheet keeps its id.
 */
#include "CStickerImportDlg.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CQK3FileLocationManager.h"
#include "CRoRectWidget.h"
#include "CShinyWidget.h"
#include "CStartupUIManager.h"
#include "CStickerSheet.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CTestLog.h"
#include "CText.h"
#include "CVTLApp.h"
#include "CWidgetEffectGlow.h"
#include "MessageIds.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMaths.h"
#include "gCStringTable.h"

namespace
{
// The reader's answer when a chosen file holds no picture it can decode.
constexpr long kStickerImportNotAPicture = 17;
// The sheet file's type code, VTSK.
constexpr uint32_t kStickerImportSheetType = 0x5654534B;

// Where a widget of the open dialog lies on the screen, for tests of the
// running program: a line "stickerimport <id> x y w h".
void StickerImportLogPlace(CWidget* widget, uint32_t id)
{
    if (!widget)
        return;
    gCPoint origin{0, 0};
    widget->LocalToDesktop(origin);
    CTestLog::Line(("stickerimport " + std::to_string(id) + " " + std::to_string(origin.x) + " " +
                    std::to_string(origin.y) + " " + std::to_string(widget->Width()) + " " +
                    std::to_string(widget->Height()))
                       .c_str());
}
} // namespace

CStickerImportDlg::CStickerImportDlg() = default;

CStickerImportDlg::~CStickerImportDlg()
{
    ResetFiles();
}

// Null when there is no application, when it isn't a CVTLApp, or when it has no UI manager yet;
// callers treat that as nothing to do.
CBackdrop* CStickerImportDlg::MainBackdrop() const
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->Backdrop() : nullptr;
}

CQK3FileLocationManager* CStickerImportDlg::FileLocations() const
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->FileLocationManager() : nullptr;
}

gCString CStickerImportDlg::Text(uint32_t id) const
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

CWidget* CStickerImportDlg::Root() const
{
    return m_pRoot;
}

CWidget* CStickerImportDlg::Find(uint32_t id) const
{
    return m_pRoot ? m_pRoot->FindByID(id) : nullptr;
}

// Answers the open message and the two messages that end an edit in a grid field; other messages
// return 0.
long CStickerImportDlg::ProcessData(uint32_t id, const void* data, int64_t, long)
{
    if (id == kOpenMessage)
        return DoStickerImportDialog();
    if (id != msgFocusLost && id != msgEditorReturn)
        return 0;
    // The editor sends itself; a widget procedure sends its widget.
    uint32_t own = 0;
    for (uint32_t id : {kColumnsFieldID, kRowsFieldID})
    {
        // Both addresses are compared because the CTxEdWidget part of an object may lie at a
        // different address from its CWidget part, and data carries no type.
        CWidget* field = Find(id);
        if (field && data && (data == static_cast<const void*>(field) ||
                              data == static_cast<const void*>(dynamic_cast<CTxEdWidget*>(field))))
            own = id;
    }
    if (!own)
        return 0;
    const uint32_t other = own == kColumnsFieldID ? kRowsFieldID : kColumnsFieldID;
    // Both fields are read, not just the one that was left, so a number still being typed in the
    // other counts too. Either may be rewritten with its clamped value.
    const int32_t first = TakeFieldNumber(own), second = TakeFieldNumber(other);
    if (own == kColumnsFieldID)
        m_MapSet.SetGrid(first, second);
    else
        m_MapSet.SetGrid(second, first);
    if (CTestLog::IsOn())
        CTestLog::Line(("stickergrid " + std::to_string(Columns()) + " " + std::to_string(Rows())).c_str());
    return DrawGrid();
}

// Reads a grid field as a number from 1 to kMaxTypedGrid and writes it back only when clamping
// changed it: a typed 0 becomes 1 on screen as well. A missing field counts as 1.
int32_t CStickerImportDlg::TakeFieldNumber(uint32_t id)
{
    auto* field = dynamic_cast<CTxEdWidget*>(Find(id));
    const int32_t typed = field ? field->String().Int32() : 1;
    const int32_t value = std::clamp(typed, 1, kMaxTypedGrid);
    if (value != typed)
        SetFieldNumber(id, value);
    return value;
}

void CStickerImportDlg::SetFieldNumber(uint32_t id, int32_t value)
{
    if (auto* field = dynamic_cast<CTxEdWidget*>(Find(id)))
    {
        gCString text;
        text.Format(u"%d", int(value));
        (void)field->SetText(text, 0, 1); // a numeric field takes any number
    }
}

// --- Opening and closing ---

long CStickerImportDlg::DoStickerImportDialog()
{
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop)
        return 0;
    // The widget tree is built on the first opening and then kept; closing only hides it.
    if (!m_pRoot)
        if (long r = SetupRoot())
            return r;
    if (!m_pRoot)
        return 0;
    // Forgets the sheet loaded in an earlier opening. Without this, a save to the same file could
    // reuse that sheet's id.
    m_LoadedSheetRef = gCFRef();
    std::memset(m_MapSet.m_aSheetID, 0, sizeof m_MapSet.m_aSheetID);
    (void)m_pRoot->SetPosition(std::max(0, (backdrop->Width() - m_pRoot->Width()) / 2),
                               std::max(0, (backdrop->Height() - m_pRoot->Height()) / 2), 0);
    (void)m_pRoot->SetVisibility(1, 1);
    if (CAppBase::m_pApp)
        CAppBase::m_pApp->DoSystemCursorTemp();
    // Skipped when the dialog is already on top, so a repeated open message doesn't stack it
    // twice.
    if (CBackdrop::TopModal() != m_pRoot)
        (void)backdrop->DoModal(m_pRoot); // only a full stack refuses, and then the tree takes input as any other
    m_fOpen = 1;
    if (CTestLog::IsOn())
        for (uint32_t id : {kRootID, kFirstMapButtonID, kColumnsFieldID, kRowsFieldID, kOKID, kCancelID})
            StickerImportLogPlace(id == kRootID ? m_pRoot : Find(id), id);
    return 0;
}

// m_fOpen is cleared first and makes a second call do nothing, so the temporary system cursor
// isn't ended twice.
void CStickerImportDlg::CloseDialog()
{
    if (!m_fOpen)
        return;
    m_fOpen = 0;
    if (CAppBase::m_pApp)
        CAppBase::m_pApp->EndSystemCursorTemp();
    // EndModal acts on the top of the stack, so it is called only when that is this dialog;
    // otherwise another dialog would lose its modal state.
    if (CBackdrop* backdrop = MainBackdrop(); backdrop && CBackdrop::TopModal() == m_pRoot)
        (void)backdrop->EndModal();
    if (m_pRoot)
        (void)m_pRoot->SetVisibility(0, 1);
}

// --- The maps ---

void CStickerImportDlg::ResetFiles()
{
    m_MapSet.ResetFiles();
}

void CStickerImportDlg::SetPathText(long map, const gCString& text)
{
    if (auto* path = dynamic_cast<CTxWidget*>(Find(kFirstPathTextID + uint32_t(map))))
        (void)path->SetText(text, 1, 1);
}

// Lights the glow of one map's path field and puts out the others, so a single field at most is
// lit.
void CStickerImportDlg::LightPathField(long map)
{
    for (long k = 0; k < CStickerMapSet::kMapCount; ++k)
        if (CWidget* field = Find(kFirstPathFieldID + uint32_t(k)))
            if (CWidgetEffectBase* glow = field->EffectUnder(0))
                (void)glow->SetOpacity(k == map ? kLitGlow : 0, 1);
}

// Replaces one map with the picture in stream. The path text comes from m_ImageRef, so the caller
// must have set that to the file being read. Returns 6 for a map out of range, 5 when no image can
// be made, and kStickerImportNotAPicture when reading fails.
long CStickerImportDlg::LoadImage(gCStream& stream, long map)
{
    if (map < 0 || map >= CStickerMapSet::kMapCount)
        return 6;
    // Read into a new image: a picture that fails half-way must not leave a
    // half-read map in place of the one the user had.
    std::unique_ptr<CImageBase> image = CStickerMapSet::MakeMapImage(map);
    if (!image)
        return 5;
    if (gCImageIO::ReadImage(stream, image.get()) != 0 || !image->HasPixels())
        return kStickerImportNotAPicture;
    m_MapSet.SetMap(map, std::move(image));
    LightPathField(map);
    SetPathText(map, m_ImageRef.FullName());
    (void)UpdatePreview(map);
    if (const CImageBase* loaded = m_MapSet.Map(map); loaded && CTestLog::IsOn())
        CTestLog::Line(("stickermap " + std::to_string(map) + " " + std::to_string(loaded->GetWidth()) + " " +
                        std::to_string(loaded->GetHeight()))
                           .c_str());
    return 0;
}

long CStickerImportDlg::DeleteImage(long map)
{
    m_MapSet.DeleteMap(map);
    if (map < 0 || map >= CStickerMapSet::kMapCount)
        return 0;
    LightPathField(map);
    SetPathText(map, gCString());
    (void)UpdatePreview(map);
    return 0;
}

// Fills the dialog from a sheet. The path texts are all cleared first, because the maps now come
// from the sheet and not from picture files, and those that were made get a placeholder text.
long CStickerImportDlg::ImportSticker(CStickerSheet& sheet)
{
    for (long k = 0; k < CStickerMapSet::kMapCount; ++k)
        SetPathText(k, gCString());
    CStickerMapSet::CImportResult result;
    (void)m_MapSet.ImportSticker(sheet, &result);
    SetFieldNumber(kColumnsFieldID, m_MapSet.Columns());
    SetFieldNumber(kRowsFieldID, m_MapSet.Rows());
    for (long k = 0; k < CStickerMapSet::kMapCount; ++k)
        if (result.m_nCreatedMaps & (1u << k))
            SetPathText(k, gCString(u"<Imported Sticker Image>"));
    // A negative last map means none was made, so the glow and preview stay as they are.
    if (result.m_nLastMap >= 0)
    {
        LightPathField(result.m_nLastMap);
        (void)UpdatePreview(result.m_nLastMap);
    }
    return 0;
}

long CStickerImportDlg::UpdatePreview(long map)
{
    auto* preview = dynamic_cast<CImWidget*>(Find(kPreviewID));
    if (!preview)
        return 22;
    map = std::clamp(map, 0L, long(CStickerMapSet::kMapCount - 1));
    long r = 0;
    if (m_MapSet.HasPixels(map))
        r = m_MapSet.UpdatePreview(map, preview);
    else
        r = SetPreviewBlank(1);
    (void)DrawGrid();
    return r;
}

// --- The buttons' actions ---

long CStickerImportDlg::SaveSheet()
{
    // Converted before the user is asked for a file, so a set that can't become a sheet fails
    // without a file dialog.
    CStickerSheet sheet;
    if (long r = ConvertToStickerSheet(sheet))
        return r;
    CQK3FileLocationManager* locations = FileLocations();
    if (!locations)
        return 0;
    gCFRef chosen = m_SheetRef;
    const long asked = locations->GetFileReferenceForID(CQK3FileLocationManager::kStickerSheets, 0, &chosen,
                                                        gCString(), 0);
    // An answer of 2 ends the action quietly and isn't passed on as an error; other nonzero
    // answers are.
    if (asked == 2)
        return 0;
    if (asked)
        return asked;
    if (long r = chosen.SetType(gCString(u"stk"), 0, kStickerImportSheetType))
        return r;
    // The id survives only when the sheet goes back to the file it was loaded from and has one.
    // Saved under another name it gets a new id, so two files don't claim to be the same sheet.
    const bool sameFile = m_LoadedSheetRef == chosen;
    bool hasID = false;
    for (uint8_t byte : m_MapSet.m_aSheetID)
        hasID = hasID || byte != 0;
    uint8_t id[16];
    std::memcpy(id, m_MapSet.m_aSheetID, sizeof id);
    if (!sameFile || !hasID)
        GenerateUUID(id);
    std::memcpy(sheet.m_aID, id, sizeof id);
    // Written beside the old file and put in its place only when complete:
    // a failed save leaves the sheet that was there.
    gCFile file;
    if (file.OpenToReplace(&chosen, 2))
        return 16;
    if (long r = sheet.SaveData(file, 1))
    {
        (void)file.Discard();
        return r;
    }
    // Closing can fail as well, so the remembered file and id change only after it. After a
    // failure the dialog stays open and can save again.
    if (file.Close())
        return 16;
    m_SheetRef = chosen;
    std::memcpy(m_MapSet.m_aSheetID, id, sizeof id);
    CloseDialog();
    (void)SetBackboneData(msgStickerSheetsRescanned, this, 0); // the manager looks again; a notice
    return 0;
}

// Reads into a local sheet, so a file that can't be opened or read leaves the maps, the fields and
// the remembered files untouched.
long CStickerImportDlg::LoadSheet()
{
    CQK3FileLocationManager* locations = FileLocations();
    if (!locations)
        return 0;
    gCFRef chosen = m_SheetRef;
    const long asked = locations->GetFileReferenceForID(CQK3FileLocationManager::kStickerSheets, 1, &chosen,
                                                        gCString(), 0);
    if (asked == 2)
        return 0;
    if (asked)
        return asked;
    if (long r = chosen.SetType(gCString(u"stk"), 0, 0))
        return r;
    CStickerSheet sheet;
    {
        gCFile file;
        if (file.Open(&chosen, 1))
            return 16;
        const long r = sheet.LoadData(file);
        (void)file.Close(); // read only
        if (r)
            return r;
    }
    m_SheetRef = chosen;
    (void)ImportSticker(sheet);
    // Set after the import, this ties the set to its file for the next SaveSheet.
    m_LoadedSheetRef = chosen;
    return 0;
}

// The action of a map button: with Ctrl held it removes the map, otherwise it asks for a picture
// and loads it.
long CStickerImportDlg::ChooseMap(long map)
{
    if (CAppBase::m_pApp && CAppBase::m_pApp->IsCtrlKeyDown())
        return DeleteImage(map);
    CQK3FileLocationManager* locations = FileLocations();
    if (!locations)
        return 0;
    gCFRef chosen = m_ImageRef;
    const long asked =
        locations->GetFileReferenceForID(CQK3FileLocationManager::kImages, 1, &chosen, gCString(), 0);
    if (asked == 2)
        return 0;
    if (asked)
        return asked;
    gCFile file;
    if (long r = file.Open(&chosen, 1))
        return r;
    // Has to come before LoadImage, which shows this name in the path field. It also becomes the
    // starting choice for the next picture.
    m_ImageRef = chosen;
    const long r = gCImageIO::IsImage(file) ? LoadImage(file, map) : kStickerImportNotAPicture;
    (void)file.Close(); // read only
    return r;
}

long CStickerImportDlg::RunButton(CShinyWidget* button)
{
    const auto id = uint32_t(button->GetResourceID());
    if (id == kCancelID)
    {
        CloseDialog();
        return 0;
    }
    if (id == kOKID)
        return SaveSheet();
    if (id == kLoadSheetID)
        return LoadSheet();
    // Map buttons have consecutive ids, so the distance from the first is the map's index:
    // kFirstMapButtonID + 2 chooses map 2.
    if (id >= kFirstMapButtonID && id < kFirstMapButtonID + CStickerMapSet::kMapCount)
        return ChooseMap(long(id - kFirstMapButtonID));
    return 0;
}
