// The recent-files and filter plug-in menus, and the name comparators.
#include "BackbonePayload.h"
#include "CStartupUIManager.h"
#include "CTextList.h"
#include "CVTLApp.h"
#include "CVTLBackbone.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFolderRef.h"

namespace
{
using BackbonePayload::AsValue;

constexpr uint32_t kFilterListPrefix = 280;
}

// Asks the backbone how many recent files there are, then fetches each by index. The result is the
// count the backbone reported, which may be larger than the number of files shown.
long CVTLApp::PopulateMRUList(CTextList* list)
{
    if (!list)
        return 0;
    int32_t count = 0;
    (void)GetBackboneData(msgRecentFileCount, this, AsValue(&count)); // no backbone: none
    (void)list->Clear();
    for (int32_t i = 0; i < count; ++i)
    {
        BackbonePayload::SRecentFile entry;
        entry.m_nIndex = i;
        (void)GetBackboneData(msgRecentFile, this, AsValue(&entry)); // an index the list lacks stays empty
        gCFRef ref;
        if (entry.m_csText.IsEmpty() || ref.SetReference(entry.m_csText))
            continue;
        gCString name = ref.FullName();
        name.Trim(gCString(u"\t \n\r"));
        // The id follows the backbone's index, not the position in the menu: if entry 1 is
        // skipped, entries 0 and 2 still get the first id plus 0 and plus 2, so
        // RecentFileIndexOfID leads back to the right file.
        if (!name.IsEmpty())
            (void)list->Add(name, kFirstRecentFileID + i); // a menu short of memory shows fewer files
    }
    CStartupUIManager* ui = UIManager();
    if (count > 0)
        (void)list->Add(ui ? ui->GetLocalisedStringForCommandID(kSeparatorTextID) : gCString(), kSeparatorID);
    (void)list->Add(ui ? ui->GetLocalisedStringForCommandID(kClearRecentFilesID) : gCString(), kClearRecentFilesID);
    return count;
}

long CVTLApp::RecentFileIndexOfID(int32_t id, long count)
{
    // Every entry the list gives out, not only the first ten, opens its file.
    const int64_t index = int64_t(id) - kFirstRecentFileID;
    // With a count of 3, the first id plus 2 gives 2 and plus 3 gives -1. The 64-bit difference
    // cannot overflow, whatever id comes in.
    return index >= 0 && index < count ? long(index) : -1;
}

// Builds a two-level menu: the given list gets an item for each category that has filters to show,
// and that item refers by name to a sub-list kept in the list pool. Later calls find the sub-lists
// by name and refill them instead of creating new ones.
long CVTLApp::PopulatePluginList(CTextList* list)
{
    if (!list)
        return 0;
    (void)list->Clear();
    if (!m_pBackbone || !m_pBackbone->m_pFilterPluginManager)
        return 0;
    int32_t count = 0;
    (void)GetBackboneData(msgFilterCategoryCount, this, AsValue(&count)); // no host answer: none
    const gCString prefix = AppString(kFilterListPrefix);
    BackbonePayload::CPluginFilterStartInfo last;
    (void)GetBackboneData(msgApplyFilter, this, AsValue(&last)); // none applied: -1 stays
    CStartupUIManager* ui = UIManager();
    gCString redo = ui ? ui->GetLocalisedStringForCommandID(kRedoLastFilterID) : gCString();
    CResourcePool* pool = GetPool(eResourcePoolLists);
    for (int32_t c = 0; c < count; ++c)
    {
        BackbonePayload::SFilterCategory category;
        category.m_nCategory = c;
        (void)GetBackboneData(msgFilterCategory, this, AsValue(&category)); // unanswered: skipped below
        if (category.m_csName.IsEmpty())
            continue;
        const gCString subName = prefix + gCString(u"_") + category.m_csName;
        auto* sub = dynamic_cast<CTextList*>(FindResourceByName(eResourcePoolLists, subName));
        if (!sub)
        {
            sub = new CTextList;
            sub->SetResourceID(int32_t(kFilterListFirstID + uint32_t(c)));
            sub->SetName(subName);
            // Once added, the sub-list stays in the pool for later lookups. With no pool or a
            // failed add it is deleted here, and its category gets no item.
            if (!pool || pool->Add(sub))
            {
                delete sub;
                continue;
            }
        }
        (void)sub->Clear();
        for (int32_t f = 0; f < category.m_nFilterCount; ++f)
        {
            BackbonePayload::SFilterEntry filter;
            filter.m_nCategory = c;
            filter.m_nFilter = f;
            (void)GetBackboneData(msgFilterEntry, this, AsValue(&filter)); // unanswered: skipped below
            if (filter.m_csName.IsEmpty() || filter.m_fHidden)
                continue;
            // Menu items read these three as markup.
            gCString shown = filter.m_csName;
            (void)shown.Replace(gCString(u">"), gCString(u" "));
            (void)shown.Replace(gCString(u"*"), gCString(u"o"));
            (void)shown.Replace(gCString(u"+"), gCString(u"-"));
            (void)sub->Add(shown, filter.m_nFilterID); // a sub-menu short of memory shows fewer filters
            // The name joins the redo label only when this walk meets the last filter; a hidden
            // one was skipped above, so the label stays plain.
            if (filter.m_nFilterID == last.m_nFilterID)
                redo = redo + gCString(u":  ") + filter.m_csName;
        }
        // With the prefix "P", a category "Blur" becomes "Blur>P_Blur", where the part after the
        // sign is the sub-list's name. The id c + 1 starts at 1, which keeps the first category
        // off zero.
        if (sub->GetCount() > 0)
            (void)list->Add(category.m_csName + gCString(u">") + subName, c + 1);
    }
    if (list->GetCount() > 0)
        (void)list->Add(ui ? ui->GetLocalisedStringForCommandID(kSeparatorTextID) : gCString(), kSeparatorTextID);
    (void)list->Add(redo, kRedoLastFilterID);
    return count;
}

long CVTLApp::FileAlphaSortProc(const gCFRef* const* a, const gCFRef* const* b, uint64_t)
{
    // The arguments point at array slots, which may themselves hold null. Empty slots sort ahead
    // of files and equal each other, so the order stays consistent.
    const gCFRef* first = a ? *a : nullptr;
    const gCFRef* second = b ? *b : nullptr;
    if (!first || !second)
        return !first && !second ? 0 : !first ? -1 : 1;
    return gCString::CompareStringsNoCase(first->FileName(), second->FileName());
}

long CVTLApp::FolderAlphaSortProc(const gCFolderRef* const* a, const gCFolderRef* const* b, uint64_t)
{
    const gCFolderRef* first = a ? *a : nullptr;
    const gCFolderRef* second = b ? *b : nullptr;
    // Empty slots come first here too, as in FileAlphaSortProc.
    if (!first || !second)
        return !first && !second ? 0 : !first ? -1 : 1;
    return gCString::CompareStringsNoCase(first->Name(), second->Name());
}
