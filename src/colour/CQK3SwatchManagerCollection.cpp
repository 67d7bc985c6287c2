// The swatch manager's collection of swatch files: set-up, saving a set into
// a category, loading a file the collection pane hands back, and copying a
// file into a category.
#include "CQK3FileLocationManager.h"
#include "CQK3PaneFace.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3SwatchManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
// Links the swatch manager to a collection of swatch files grouped into categories. A save and a
// load each take two steps: one call runs a command to show a dialog or pane, and another call
// brings the chosen file. Between the steps the save keeps its set number in the request, while
// the load keeps its command in m_nPendingCommand. Copying a file in runs within one call instead,
// and checks the file before the copy.
constexpr long kShowAddItemToCategory = long(0xB2DFA19F);
constexpr long kShowSampleCollectionPane = long(0xB2DFA1BC);
} // namespace

using swatches::Report;
using swatches::TableText;

long CQK3SwatchManager::SetupManager()
{
    long r = 0;
    m_pCollection = CQK3ResourceCollection::MakeForFileKind(kFileKind, this, &CQK3SwatchManager::IsObjectValid,
                                                            kCollectionPersistencyID, r);
    // Set-up ends here with the code in r, so the persisted global swatches are read only once a
    // collection exists.
    if (!m_pCollection)
        return r;
    (void)ReadPersistedGlobalSwatches();
    return 0;
}

long CQK3SwatchManager::SaveSwatchesToCollection(long set)
{
    CQK4AddToCategorySetup request;
    request.m_pCollection = m_pCollection.get();
    // The set travels as the request ID; OnCategoryFileChosen reads it back from the dialog's
    // set-up.
    request.m_nRequestID = int32_t(set);
    request.m_csTitle = TableText(kAddToCategoryTitle);
    request.m_csExtension = TableText(kSuffixText);
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        (void)ui->ExecuteCommand(kShowAddItemToCategory, swatches::AddressOf(&request), this, 1);
    return 0;
}

void CQK3SwatchManager::OnCategoryFileChosen(const void* data, int64_t value)
{
    const auto* dialog = static_cast<const CQK4AddToCategoryDialog*>(data);
    auto* file = reinterpret_cast<gCFRef*>(static_cast<intptr_t>(value));
    if (!dialog || !file || !m_pCollection)
        return;
    const long set = dialog->Setup().m_nRequestID;
    if (set != 0 && set != 1)
        return;
    gCFolderRef folder;
    if (file->GetParentDirectory(folder) != 0)
        return;
    // The category is looked up by the name of the folder the file lies in, so the save goes ahead
    // only if that name leads to a category.
    const long categoryUID = m_pCollection->CategoryUIDByName(folder.Name());
    CQK3ResourceCategory* category = m_pCollection->CategoryByUID(categoryUID);
    if (!category)
        return;
    (void)SaveSwatches(set, file);
    (void)category->InitialiseCategoryContents(0);
}

bool CQK3SwatchManager::IsCollectionPane(const void* sender) const
{
    const CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui && ui->IsOpenPaneOf(sender, kCollectionPanel);
}

long CQK3SwatchManager::GetFromCollectionForCommand(long command, gCFRef* file)
{
    if (!file)
    {
        // A null file marks the first step: the command is kept, and nothing is loaded until a
        // call arrives with a file.
        m_nPendingCommand = command;
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            (void)ui->ExecuteCommand(kShowSampleCollectionPane, 0, this, 1);
        return 0;
    }
    // Import passes 1 and replaces the set, add passes 0 and appends: with
    // kAddLocalFromCollection, three local swatches and a file of two give five.
    switch (command)
    {
    case kImportGlobalFromCollection:
        (void)LoadSwatches(0, file, 1);
        break;
    case kImportLocalFromCollection:
        (void)LoadSwatches(1, file, 1);
        break;
    case kAddGlobalFromCollection:
        (void)LoadSwatches(0, file, 0);
        break;
    case kAddLocalFromCollection:
        (void)LoadSwatches(1, file, 0);
        break;
    default:
        break;
    }
    // Cleared after an unknown command as well; LoadSwatches has already reported a failure of its
    // own.
    m_nPendingCommand = -1;
    return 0;
}

// Only a missing collection or category comes back as 24; later failures are reported here and end
// in 0, as does a cancelled dialog.
long CQK3SwatchManager::AddSwatchFile(long categoryUID)
{
    CQK3ResourceCategory* category = m_pCollection ? m_pCollection->CategoryByUID(categoryUID) : nullptr;
    if (!category)
        return 24;
    CQK3FileLocationManager* locations = swatches::FileLocations();
    gCFRef chosen;
    const long asked = locations ? locations->GetFileReferenceForID(kFileKind, 1, &chosen, gCString(), 0) : 24;
    if (asked == 2)
        return 0;
    if (asked)
    {
        Report(16, kAddFileFailedText);
        return 0;
    }
    {
        gCFile file;
        if (file.Open(&chosen, 1) != 0)
        {
            Report(16, kAddFileFailedText);
            return 0;
        }
        // The result is kept so that the file is closed on both outcomes, and before FileCopy is
        // given it.
        const long valid = IsObjectValid(&file, category);
        (void)file.Close();
        if (!valid)
        {
            Report(16, kFileUnreadableText);
            return 0;
        }
    }
    gCFolderRef* folder = category->CategorySynonym(1);
    if (!folder || !gCFileIO::Verify(*folder))
    {
        Report(16, kAddFileFailedText);
        return 0;
    }
    // The copy never replaces a file: one of that name is told as such.
    gCFRef existing;
    if (folder->GetFileRef(chosen.FullName(), existing) == 0 && existing.Exists())
    {
        Report(16, kAddFileExistsText);
        return 0;
    }
    if (gCFileIO::FileCopy(chosen, *folder, 1) != 0)
    {
        Report(16, kAddFileFailedText);
        return 0;
    }
    (void)category->InitialiseCategoryContents(0);
    Notify(msgSwatchFileAdded, category->UID());
    return 0;
}
