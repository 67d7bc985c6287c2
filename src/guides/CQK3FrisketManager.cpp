// The stencil manager's set-up, its lookups, the stencil collection with its
// callbacks, the stencil menu, and the copying of a user's image into a
// category.
#include "CQK3FrisketManager.h"

#include "FrisketManagerSupport.h"

#include "CAppBase.h"
#include "CCanvas.h"
#include "CFrisketConstructionInfo.h"
#include "CFrisketWidget.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CStartupUIManager.h"
#include "CTextList.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCStringTable.h"

using frisket::AddressOf;

namespace
{

// A text of the application's string table; empty without one.
gCString TableText(uint32_t id)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
            return table->GetString(id, 0);
    return gCString();
}

// Folds only the letters A to Z, so "Guides" equals "GUIDES", but accented or other non-ASCII
// letters match only when identical. Two empty strings count as equal, which matters to callers
// that compare against a table text that may be empty.
bool SameIgnoringCase(const gCString& a, const gCString& b)
{
    // Equal lengths are what keep b[i] in range in the loop, which is bounded by a's length alone.
    if (a.GetLength() != b.GetLength())
        return false;
    for (long i = 0; i < a.GetLength(); ++i)
    {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

// Null when the application is absent or is not a CVTLApp, or when it has no start-up UI manager;
// AddNewStencil turns that into a reported failure.
CQK3FileLocationManager* FileLocations()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->FileLocationManager() : nullptr;
}
} // namespace

CQK3FrisketManager::CQK3FrisketManager()
{
    m_Random.Randomize();
}

CQK3FrisketManager::~CQK3FrisketManager()
{
    // Stencils that outlive the manager (the host deletes them later) must
    // not call back into it.
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
        if (m_aFriskets[i])
            m_aFriskets[i]->SetManager(nullptr);
    m_aFriskets.RemoveAll();
}

// Without a root this still records the canvas, but returns 0 with neither host nor collection set
// up. That is why the methods below test m_pCollection before using it.
long CQK3FrisketManager::SetupRoot(CWidget* root)
{
    // The message carries the address of this local, so the answer is written straight into it. If
    // it stays null, an m_pCanvas from an earlier call is kept.
    CCanvas* canvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, this, AddressOf(&canvas)); // unanswered: none yet
    if (canvas)
        m_pCanvas = canvas;
    if (!root)
        return 0;
    m_pHost = root->FindByID(kHostID);
    if (m_pHost)
    {
        (void)m_pHost->DisableEvent(0x200);
        // The host takes no press itself, but passes them to its stencils
        // and their pins.
        (void)m_pHost->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 0);
    }

    // Built in a local and moved into m_pCollection only once SetupCollection has succeeded; an
    // early return destroys it and leaves the member as it was. The four callbacks are installed
    // first, so they are already in place while SetupCollection runs.
    auto collection = std::make_unique<CQK3ResourceCollection>();
    gCFolderRef shipped;
    if (long r = CQK3FileLocationManager::GetAppFolderForID(kFileKind, &shipped, 1))
        return r;
    gCFolderRef user;
    (void)CQK3FileLocationManager::GetUserFolderForID(kFileKind, &user, 1); // the shipped folder still serves
    (void)collection->SetValidityProc(&CQK3FrisketManager::IsObjectValid);
    (void)collection->SetSpecialCategoryProc(&CQK3FrisketManager::SpecialCategorySetup);
    (void)collection->SetSelectItemProc(&CQK3FrisketManager::SelectCollectionItem);
    (void)collection->SetCategoryNameValidProc(&CQK3FrisketManager::IsCollectionCategoryNameValid);
    if (long r = collection->SetupCollection(0, this, &shipped, &user, 0, kCollectionPersistencyID))
        return r;
    m_pCollection = std::move(collection);
    return 0;
}

long CQK3FrisketManager::Shutdown()
{
    // The ruler labels are shared by every ruler and outlive them all.
    return CFrisketWidget::DestroyCharImageArray();
}

// ---------------------------------------------------------------------------
// Lookups

CFrisketWidget* CQK3FrisketManager::FrisketAt(long index) const
{
    return index >= 0 && index < m_aFriskets.GetSize() ? m_aFriskets[index] : nullptr;
}

CFrisketWidget* CQK3FrisketManager::GetFrisketByUniqueID(uint32_t id) const
{
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
        if (m_aFriskets[i] && m_aFriskets[i]->UniqueID() == id)
            return m_aFriskets[i];
    return nullptr;
}

// Negative stored ids are skipped before the cast: -1 would otherwise become 4294967295 and match
// a request for that id.
CFrisketWidget* CQK3FrisketManager::GetFrisketByOldUID(uint32_t id) const
{
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
        if (m_aFriskets[i] && m_aFriskets[i]->StoredID() >= 0 && uint32_t(m_aFriskets[i]->StoredID()) == id)
            return m_aFriskets[i];
    return nullptr;
}

// Compares pointers only and never looks inside the stencil. A null argument can match an empty
// slot, so a result of 0 or more does not prove there is a stencil.
long CQK3FrisketManager::GetIndexForFrisket(const CFrisketWidget* stencil) const
{
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
        if (m_aFriskets[i] == stencil)
            return i;
    return -1;
}

// Drops the stencil from the list without deleting it; one that is null or not listed is ignored.
// The overlay is detached, the stencil hidden and the mask refreshed while it is still in the
// list, and only then is it removed.
void CQK3FrisketManager::FrisketDeleted(CFrisketWidget* stencil)
{
    const long index = GetIndexForFrisket(stencil);
    if (index < 0 || !stencil)
        return;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager())
            overlay->DetachFrom(this, 1);
    (void)stencil->CWidget::SetVisibility(0, 0);
    (void)RemaskFrisket(stencil); // the stencil leaves the list whatever the refresh says
    // The position is looked up afresh, because the index taken at the top would name the wrong
    // entry if the calls in between had shifted the list.
    m_aFriskets.RemoveAt(GetIndexForFrisket(stencil), 1);
    LogStencils();
}

// ---------------------------------------------------------------------------
// The collection

long CQK3FrisketManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    return file && gCImageIO::IsImage(*file) ? 1 : 0;
}

long CQK3FrisketManager::SpecialCategorySetup(gCArray<gCFolderRef*>*)
{
    return 0;
}

// Returns 6 when the category or item is not found, or the error from opening the file. Once the
// command has been issued the result is 0, whether or not the stencil loaded.
long CQK3FrisketManager::SelectCollectionItem(CQK3ResourceCollection* collection, long categoryUID, long index)
{
    CQK3ResourceCategory* category = collection ? collection->CategoryByUID(categoryUID) : nullptr;
    gCFRef* file = category ? collection->ItemByUID(categoryUID, index) : nullptr;
    if (!file)
        return 6;
    gCFile stream;
    if (long r = stream.Open(file, 1))
        return r;
    // Both this and the stream are locals, and only the stream's address is lent, so the command
    // has to finish reading before it returns.
    CFrisketConstructionInfo construction;
    construction.m_pStream = &stream;
    // The category decides the kind: one whose name matches the guides text in any ASCII case
    // gives 1, every other gives 0.
    construction.m_nKind = SameIgnoringCase(category->CategoryName(), TableText(kGuidesCategoryText)) ? 1 : 0;
    construction.m_csName = file->FileName();
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        (void)ui->ExecuteCommand(kLoadStencilFromStream, AddressOf(&construction), collection->Owner(),
                                 1); // the command tells its own failures
    construction.m_pStream = nullptr;
    (void)stream.Close(); // read only
    (void)collection->AddFavourite(file, 1);
    return 0;
}

long CQK3FrisketManager::IsCollectionCategoryNameValid(gCString name)
{
    // With no reserved text in the table every name is accepted; without the IsEmpty test, an
    // empty name would compare equal to the missing text and be refused.
    const gCString reserved = TableText(kOnCanvasGroupText);
    return !reserved.IsEmpty() && SameIgnoringCase(name, reserved) ? 0 : 1;
}

long CQK3FrisketManager::RescanStencils()
{
    return m_pCollection ? m_pCollection->RescanCollection() : 0;
}

// ---------------------------------------------------------------------------
// The menu

long CQK3FrisketManager::DoFrisketPopupMenu()
{
    // The old list goes first, so a failure below leaves no list behind. The new one is held in a
    // member because the menu info carries only a raw pointer to it.
    m_pPopupList.reset();
    // The menu's own items live with the other menus; the collection's
    // categories are added to a list of our own.
    auto* commands = dynamic_cast<CQK3UIManager*>(CQK3UIManagerFace::Current());
    std::unique_ptr<CTextList> list(
        commands ? CTextList::CreateFromRes(kPopupListID, &commands->MenuResourceFile(),
                                            commands->MenuResourceIndex(), commands->CommandStrings())
                 : CTextList::CreateFromRes(kPopupListID, nullptr, nullptr, nullptr));
    if (!list)
        return 24;
    if (m_pCollection && m_pCollection->GenerateCollectionMenu(list.get()) != 0)
        return 24;
    m_pPopupList = std::move(list);
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kPopupListID;
    info.m_pTextList = m_pPopupList.get();
    info.m_nMenuID = kPopupListID;
    return menus->DoPopupMenu(&info, this);
}

// Choices from the main list are commands; those from any other list go to the collection with 100
// taken off both numbers, so list 103, item 102 reaches SelectItem as 3 and 2. The collection's
// menus are cleared in either case, and the result is 2 whatever came of the choice.
long CQK3FrisketManager::HandlePopupSelection(long listID, long itemID)
{
    if (listID == kPopupListID)
    {
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            (void)ui->ExecuteCommand(itemID, 0, this, 1); // the command tells its own failures
    }
    else if (m_pCollection)
        (void)m_pCollection->SelectItem(listID - 100, itemID - 100); // the load tells its own failures
    if (m_pCollection)
        (void)m_pCollection->ClearCollectionMenus();
    return 2;
}

// Only a missing category gives a nonzero result, 24. Every later failure is shown to the user and
// returns 0, so a caller cannot tell from the result whether a file was added.
long CQK3FrisketManager::AddNewStencil(long categoryUID)
{
    CQK3ResourceCategory* category = m_pCollection ? m_pCollection->CategoryByUID(categoryUID) : nullptr;
    if (!category)
        return 24;
    CQK3FileLocationManager* locations = FileLocations();
    gCFRef chosen;
    // An answer of 2 ends quietly with no message; any other nonzero value, including the 24 used
    // when there is no location manager, is reported.
    const long asked = locations ? locations->GetFileReferenceForID(kFileKind, 1, &chosen, gCString(), 0) : 24;
    if (asked == 2)
        return 0;
    auto report = [](uint32_t text)
    {
        ReportError(16, TableText(text));
        return 0;
    };
    if (asked)
        return report(kAddFailedText);
    {
        // The answer is kept in a local so that the file is closed before either the refusal
        // message or the copy.
        gCFile file;
        if (file.Open(&chosen, 1) != 0)
            return report(kAddFailedText);
        const bool image = gCImageIO::IsImage(file);
        (void)file.Close(); // read only
        if (!image)
            return report(kNotAnImageText);
    }
    gCFolderRef* folder = category->CategorySynonym(1);
    if (!folder || !gCFileIO::Verify(*folder))
        return report(kAddFailedText);
    // The copy never replaces a file: one of that name is refused.
    gCFRef existing;
    if (folder->GetFileRef(chosen.FullName(), existing) == 0 && existing.Exists())
        return report(kCopyRefusedText);
    // Only after a successful copy is the category read again, and the message with its UID
    // follows that, so whoever receives it finds the contents already refreshed.
    if (gCFileIO::FileCopy(chosen, *folder, 1) != 0)
        return report(kAddFailedText);
    (void)category->InitialiseCategoryContents(0);
    (void)SetUIData(kMsgCategoryFileAdded, this, category->UID());
    return 0;
}
