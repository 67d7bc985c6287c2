// The measure's size presets: the preset button's menu of built-in sizes
// and saved size presets, applying them, and saving the current size.
#include <algorithm>
#include <new>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PromptPane.h"
#include "CQK3SizePreset.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "CWindowBase.h"
#include "CQK4XYMeasure.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace xymeasurepresets
{
// ExecuteCommand takes its argument as an integer, so the setup objects travel as a number. The
// number does not own or prolong anything: the object behind it must still be alive when it is
// turned back into a pointer.
int64_t Address(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Gives an empty string when there is no application or no string table, so a caller that depends
// on the text has to test for empty itself.
gCString TableText(uint32_t id, long field)
{
    CAppBase* app = CAppBase::m_pApp;
    gCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

// A value that is set is positive, and the units are known ones.
bool Plausible(const CQK3SizePreset& preset)
{
    // -1 marks a value that is not set and passes. The test is written as !(value > 0) so that a
    // NaN is refused as well as 0 or -2.
    for (float value : {preset.m_rWidth, preset.m_rHeight, preset.m_rResolution})
        if (value != -1.0f && !(value > 0.0f))
            return false;
    return preset.m_nUnits >= -1 && preset.m_nUnits <= 3;
}

void DeleteAll(gCArray<gCFRef*>& files)
{
    for (long k = 0; k < files.GetSize(); ++k)
        delete files[k];
    files.RemoveAll();
}
} // namespace xymeasurepresets

void CQK4XYMeasure::ReportError(long code, uint32_t text) const
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, xymeasurepresets::TableText(text, 0));
}

// The menu entries of saved presets carry indexes into m_aPresets, so a menu filled before this
// call no longer matches the array. SetupSizePresetList therefore empties and refills both
// together.
void CQK4XYMeasure::ClearPresets()
{
    for (long k = 0; k < m_aPresets.GetSize(); ++k)
        delete m_aPresets[k];
    m_aPresets.RemoveAll();
}

// A nonzero user picks the user's folder, zero the application's. The result is the lookup's own
// code, 9 when the lookup worked but the folder does not exist, or else the code of the listing.
// The caller owns the file references and has to delete them, also after a failure.
long CQK4XYMeasure::ReadPresetFolder(long kind, long user, gCArray<gCFRef*>& files)
{
    gCFolderRef folder;
    const long found = user ? CQK3FileLocationManager::GetUserFolderForID(kind, &folder, 1)
                            : CQK3FileLocationManager::GetAppFolderForID(kind, &folder, 1);
    if (found || !CQK3FileLocationManager::IsExistingFolder(folder))
        return found ? found : 9;
    return gCFileIO::GetDirectoryContents(folder, &files, nullptr);
}

// Rebuilds the whole menu on each call: the base entries first, then a heading and the saved
// presets. 0 means the menu can be shown, 24 that it cannot, in which case it may be partly
// filled.
long CQK4XYMeasure::SetupSizePresetList()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return 24;
    // The menu list is created once and kept, then emptied on every call so that entries from the
    // last run do not pile up.
    if (!m_pPresetMenu)
        m_pPresetMenu = CTextList::CreateSharedFromRes(kPresetMenuID, app->GetResourceFile(),
                                                       app->GetResourceIndex(), app->GetStringTable());
    if (!m_pPresetMenu)
        return 24;
    (void)m_pPresetMenu->Clear();
    // The base list is built only once, with the manage command inserted at position 2. It is a
    // separate list because the menu itself is cleared each time and has to be refilled from
    // something.
    if (!m_pPresetMenuBase)
    {
        m_pPresetMenuBase = CTextList::CreateFromRes(kPresetBaseListID, app->GetResourceFile(),
                                                     app->GetResourceIndex(), app->GetStringTable());
        if (!m_pPresetMenuBase)
            return 24;
        CQK3UIManagerFace* ui = UIManager();
        const gCString manage = ui ? ui->GetLocalisedStringForCommandID(long(kManageSizePresets)) : gCString();
        if (m_pPresetMenuBase->Insert(2, manage, int32_t(kManageSizePresets)))
            return 24;
    }
    ClearPresets();
    for (long k = 0; k < m_pPresetMenuBase->GetCount(); ++k)
        if (m_pPresetMenu->Add(m_pPresetMenuBase->GetTextByIndex(k), m_pPresetMenuBase->ID(k)))
            return 24;

    const gCString folderName = xymeasurepresets::TableText(kPresetFolderText, 0);
    if (folderName.IsEmpty() || folderName[0] == u'%')
        return 24;
    // The shipped presets first, then the user's; each listing is sorted.
    gCArray<gCFRef*> files;
    (void)ReadPresetFolder(kPresetKind, 0, files);
    // Without a readable user folder the menu stays with its base entries and still counts as
    // usable. The references gathered so far must be released on this path too.
    if (ReadPresetFolder(kPresetKind, 1, files))
    {
        xymeasurepresets::DeleteAll(files);
        return 0;
    }
    long result = 0;
    // A preset passes to m_aPresets only when it was read, is plausible and was added without an
    // error; otherwise it is deleted here. The checks run in that order, so the values are looked
    // at only after a successful read.
    for (long k = 0; k < files.GetSize(); ++k)
    {
        auto* preset = new CQK3SizePreset; // null when memory runs out
        if (!preset)
        {
            ReportError(5, kOutOfMemoryText);
            result = 24;
            break;
        }
        // Files that are not size presets are dropped by the reader; sizes
        // no painting can have are dropped here.
        if (preset->ReadPreset(files[k]) != 0 || !xymeasurepresets::Plausible(*preset) || m_aPresets.Add(preset))
            delete preset;
    }
    xymeasurepresets::DeleteAll(files);
    // A run that broke off keeps none of its presets, so m_aPresets never stays half filled behind
    // a failure code.
    if (result)
    {
        ClearPresets();
        return result;
    }
    if (m_aPresets.GetSize() > 0)
    {
        if (m_pPresetMenu->Add(xymeasurepresets::TableText(kPresetHeading, 0), int32_t(kPresetHeading)))
            return 24;
        // The entry's ID is the preset's index, the number ApplyCustomSizePreset takes. Sorting or
        // removing from m_aPresets after this would make the entries pick the wrong preset.
        for (long k = 0; k < m_aPresets.GetSize(); ++k)
            if (m_pPresetMenu->Add(m_aPresets[k]->m_csName, int32_t(k)))
                return 24;
    }
    return 0;
}

// Sets the list up again each time, so a preset saved since the last opening appears. When the
// setup fails no menu opens.
void CQK4XYMeasure::ShowPresetMenu(CWidget* anchor)
{
    if (SetupSizePresetList())
        return;
    CQK3UIManagerFace* ui = UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = kPresetMenuID;
    info.m_pTextList = m_pPresetMenu;
    info.m_nMenuID = kPresetMenuID;
    info.m_pAnchor = anchor;
    info.m_nPlacement = anchor ? 6 : 0;
    (void)menus->DoPopupMenu(&info, this);
}

void CQK4XYMeasure::ApplyInternalSizePreset(long id)
{
    gCPoint size;
    switch (uint32_t(id))
    {
    case kWindowSizeItem:
    {
        CWindowBase* window = CAppBase::m_pMainWnd;
        // The cast gives null both without a backdrop and for one that is not a CWidget. The
        // method then leaves before the resolution or the size has been touched.
        auto* root = window ? dynamic_cast<CWidget*>(window->GetBackdrop()) : nullptr;
        if (!root)
            return;
        size = gCPoint(int32_t(root->Width()), int32_t(root->Height()));
        break;
    }
    case k640Item:
        size = gCPoint(640, 480);
        break;
    case k800Item:
        size = gCPoint(800, 600);
        break;
    case k1024Item:
        size = gCPoint(1024, 768);
        break;
    default:
        // Returns instead of breaking, so an unknown ID does not reset the resolution below.
        return;
    }
    // A new painting's resolution.
    m_rDPI = 72.0f;
    (void)UpdateSizeEdits(1, size, 0);
    (void)SetSizingType(1, 0, 1);
}

void CQK4XYMeasure::ApplyCustomSizePreset(long index)
{
    if (index < 0 || index >= m_aPresets.GetSize())
        return;
    const CQK3SizePreset* preset = m_aPresets[index];
    if (!preset || !preset->Valid())
        return;
    // The clamped value is used for m_rDPI and for the conversion to pixels alike, so the shown
    // resolution and the pixel size agree even when the file holds a value out of range.
    const float dpi = std::clamp(preset->m_rResolution, float(kMinResolution), float(kMaxResolution));
    m_rDPI = dpi;
    // Units of 0 mean the preset is in pixels, as AddSizePreset saves it. The measure then keeps
    // the units it had.
    if (preset->m_nUnits != 0)
        m_nUnits = preset->m_nUnits;
    // The casts cut the fraction off, they do not round: 299.9 becomes 299 pixels.
    const gCPoint pixels(int32_t(UnitsToPixels(preset->m_rWidth, preset->m_nUnits, dpi)),
                         int32_t(UnitsToPixels(preset->m_rHeight, preset->m_nUnits, dpi)));
    (void)UpdateSizeEdits(1, pixels, 0);
    (void)SetSizingType(preset->m_nSizingType ? 1 : 0, 0, 1);
}

// Refuses names that could point outside the folder they are joined to. "a.b" passes, while "a/b",
// "a..b" and a name with an embedded zero character do not.
bool CQK4XYMeasure::IsSafePresetName(const gCString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == u'/' || name[k] == 0)
            return false;
    // Comparing k + 1 with the length keeps the look-ahead inside the name; a name of one
    // character skips the loop.
    for (long k = 0; k + 1 < name.GetLength(); ++k)
        if (name[k] == u'.' && name[k + 1] == u'.')
            return false;
    return true;
}

// The check the name prompt runs on the typed text: 1 accepts it, 0 refuses it with the message
// and title set here. An accepted empty name gets code 6 from GetFileRefForSizePreset, which
// HandlePromptAnswer then reports.
int32_t CQK4XYMeasure::IsPresetNameValid(CStringPrompt*, gCString name, int32_t& messageID,
                                         int32_t& titleID)
{
    // An empty name is refused later, with the failure shown.
    if (name.IsEmpty() || IsSafePresetName(name))
        return 1;
    // The prompt's own "cannot be used" text says why.
    messageID = -1;
    titleID = kNamePromptTitle;
    return 0;
}

// Gives 6 for a missing output or a name that is refused, and 24 when the folder or the reference
// cannot be had. The file itself need not exist; HandlePromptAnswer tests that afterwards.
long CQK4XYMeasure::GetFileRefForSizePreset(const gCString& name, gCFRef* out)
{
    if (!out || name.IsEmpty())
        return 6;
    // A typed name never leaves the preset folder.
    if (!IsSafePresetName(name))
        return 6;
    gCFolderRef folder;
    if (CQK3FileLocationManager::GetUserFolderForID(kPresetKind, &folder, 1) ||
        !CQK3FileLocationManager::IsExistingFolder(folder))
        return 24;
    // The table's extension may come with or without its dot: "abc" and ".abc" both turn the name
    // "Big" into "Big.abc".
    const gCString extension = xymeasurepresets::TableText(kPresetExtensionText, 0);
    gCString file = name;
    if (extension.IsEmpty() || extension[0] != u'.')
        file += gCString(u".");
    file += extension;
    return folder.GetFileRef(file, *out) ? 24 : 0;
}

// Works in two passes. Without a file it only opens the name prompt; the answer arrives in
// HandlePromptAnswer, which calls back with a file, and that call writes the preset.
long CQK4XYMeasure::AddSizePreset(gCFRef* file)
{
    if (!file)
    {
        CQK3UIManagerFace* ui = UIManager();
        if (!ui)
            return 0;
        // The custom data added below marks this prompt as the one for saving a size.
        // HandlePromptAnswer ignores prompts without it.
        CQK3StringPromptSetup setup(kNamePromptTitle, gCPoint(-1, -1), xymeasurepresets::TableText(uint32_t(kNamePromptText), 0),
                                    CQK3StringPromptSetup::kAnyText, gCString(), 0, 0);
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(kPromptKey, int64_t(kSaveSizeItem)));
        setup.m_pValidate = &CQK4XYMeasure::IsPresetNameValid;
        return ui->ExecuteCommand(kShowStringPrompt, xymeasurepresets::Address(&setup), this, 1);
    }
    if (!Editor(kPrintWidthID) || !Editor(kPrintHeightID))
        return 22;
    CQK3SizePreset preset;
    // Pixel sizes come from m_ptPixels, others from the text in the print editors, in the current
    // units. The units stored below follow the same split, so number and unit belong together.
    if (m_nSizingType == 1 || m_nUnits == 0)
    {
        preset.m_rWidth = float(m_ptPixels.x);
        preset.m_rHeight = float(m_ptPixels.y);
    }
    else
    {
        preset.m_rWidth = float(ParseNumber(Editor(kPrintWidthID)->String()));
        preset.m_rHeight = float(ParseNumber(Editor(kPrintHeightID)->String()));
    }
    preset.m_rResolution = m_rDPI;
    preset.m_nUnits = m_nSizingType == 1 ? 0 : m_nUnits;
    preset.m_nSizingType = m_nSizingType;
    // A failure has been shown by the writer.
    return preset.WritePreset(file);
}

// Returns 0 for a prompt that is not this one's, and 2 once the answer has been dealt with, even
// if saving failed.
long CQK4XYMeasure::HandlePromptAnswer(const void* data, int64_t textAddress)
{
    auto* prompt = static_cast<const CQK3PromptPane*>(data);
    const CQK3StringPromptCustomData* marker = prompt ? prompt->GetCustomData(kPromptKey) : nullptr;
    if (!marker || marker->m_nValue != int64_t(kSaveSizeItem))
        return 0;
    // The answer's text arrives as the address of a gCString. An address of 0 is treated as an
    // empty name and ends in the error report.
    const auto* text = reinterpret_cast<const gCString*>(intptr_t(textAddress));
    gCFRef file;
    if (long r = GetFileRefForSizePreset(text ? *text : gCString(), &file))
    {
        ReportError(r, kNoPresetFileText);
        return 2;
    }
    if (!file.Exists())
    {
        (void)AddSizePreset(&file);
        return 2;
    }
    // The target has to outlive this method, because the answer to the overwrite question is
    // handled in HandleOverwriteAnswer. The object is reused if one is still there.
    if (!m_pPendingPresetFile)
        m_pPendingPresetFile = new gCFRef;
    if (!m_pPendingPresetFile)
        return 2;
    *m_pPendingPresetFile = file;
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 2;
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = kOverwriteQuestion;
    // The file name is set between the two fields of the text, and '@' stands for a line break.
    gCString message = xymeasurepresets::TableText(kOverwriteText, 0);
    message += file.FullName();
    message += xymeasurepresets::TableText(kOverwriteText, 1);
    (void)message.Replace(u'@', u'\r');
    setup.m_sMessage = message;
    setup.m_nFirstLabel = kOverwriteYes;
    setup.m_nSecondLabel = kOverwriteNo;
    (void)ui->ExecuteCommand(kShowYesNoDialog, xymeasurepresets::Address(&setup), this, 1);
    return 2;
}

// Tells its own question from others by the ID, with 0 for a foreign dialog. Answer 1 writes to
// the pending file; another answer drops it, so that it cannot be written later.
long CQK4XYMeasure::HandleOverwriteAnswer(const void* data, int64_t answer)
{
    const auto* dialog = static_cast<const CQK3YesNoDialog*>(data);
    if (!dialog || dialog->m_nQuestionID != kOverwriteQuestion)
        return 0;
    if (answer == 1 && m_pPendingPresetFile)
        (void)AddSizePreset(m_pPendingPresetFile);
    else
    {
        delete m_pPendingPresetFile;
        m_pPendingPresetFile = nullptr;
    }
    return 2;
}
