// A collection's favourites, the remembered choice, the owner's category
// name rule, and the block they are kept in between runs: a run of string
// records {100: a favourite's path, newest first; 102: the last category;
// 101: the last item's path} under the owner's persistency id.
#include "CQK3ResourceCollection.h"

#include <memory>

#include "CAppBase.h"
#include "CQK3PersistencyManager.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"
#include "gCStringTable.h"

namespace
{
CQK3PersistencyManager* Store()
{
    if (!gCCmdTarget::m_pUIModule)
        return nullptr;
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->PersistencyManager() : nullptr;
}

// The text of the reader's current string record, one line trimmed of
// blanks and line ends. It is read from a copy of the record alone, so a
// text without its end never runs into the next record. 0, or 24.
long ReadText(gCRecordReader& reader, gCString& text)
{
    text = gCString();
    if (reader.Size() == 0)
        return 0;
    gCStream* stream = reader.Stream();
    gCMemFile record;
    if (record.WriteStream(stream, uint64_t(stream->GetFilePos()), uint64_t(reader.Size())) || record.Rewind())
        return 24;
    const long r = record.ReadString(text);
    // 16: the text ran to the record's end without a NUL, as a file's
    // string records do.
    if (r != 0 && r != 16)
        return 24;
    const long lineEnd = text.FindOneOf(gCString(u"\r\n"));
    if (lineEnd >= 0)
        text = text.GetLeft(lineEnd);
    text.Trim(gCString(u"\t \n\r"));
    return 0;
}
} // namespace

long CQK3ResourceCollection::AddFavourite(gCFRef* file, long notify)
{
    if (!file || !gCFileIO::Verify(*file) || !m_pValidityProc)
        return 0;
    {
        gCFile open;
        if (open.Open(file, 1) != 0)
            return 0;
        const long valid = m_pValidityProc(&open, nullptr);
        (void)open.Close();
        if (!valid)
            return 0;
    }
    for (long k = 0; k < m_Favourites.ObjectCount(); ++k)
        if (gCFRef* held = m_Favourites.ObjectFileByIndex(k); held && *held == *file)
            return 0;
    while (m_Favourites.ObjectCount() >= kMaxFavourites)
        (void)m_Favourites.DeleteObjectByIndex(m_Favourites.ObjectCount() - 1);
    if (m_Favourites.AddObject(new gCFRef(*file), 0) == 0 && notify)
        (void)SetUIData(msgFavouriteAdded, this, m_Favourites.ObjectCount() - 1);
    return 0;
}

long CQK3ResourceCollection::SelectItem(long categoryID, long index)
{
    (void)UpdateSelectedItemData(categoryID, index);
    return m_pSelectItemProc ? m_pSelectItemProc(this, categoryID, index) : 2;
}

long CQK3ResourceCollection::UpdateSelectedItemData(long categoryID, long index)
{
    m_csLastCategory = gCString();
    m_csLastItem = gCString();
    CQK3ResourceCategory* category = CategoryByUID(categoryID);
    if (!category)
        return 0;
    m_csLastCategory = category->CategoryName();
    if (gCFRef* file = category->ObjectFileByIndex(index))
        m_csLastItem = file->FileReference();
    return 0;
}

long CQK3ResourceCollection::UpdateSelectedItemData(long categoryID, gCFRef* file)
{
    m_csLastCategory = gCString();
    m_csLastItem = gCString();
    CQK3ResourceCategory* category = file ? CategoryByUID(categoryID) : nullptr;
    if (!category)
        return 0;
    m_csLastCategory = category->CategoryName();
    // Paths are compared exactly: the file system tells letter cases apart.
    for (long k = 0; k < category->ObjectCount(); ++k)
        if (gCFRef* held = category->ObjectFileByIndex(k); held && held->FileReference() == file->FileReference())
        {
            m_csLastItem = held->FileReference();
            break;
        }
    return 0;
}

long CQK3ResourceCollection::ClearSelectedItemData(long keepCategory)
{
    m_csLastItem = gCString();
    if (!keepCategory)
        m_csLastCategory = gCString();
    return 0;
}

long CQK3ResourceCollection::SetLastCategoryByName(const gCString& name)
{
    if (CQK3ResourceCategory* category = CategoryByName(name))
        m_csLastCategory = category->CategoryName();
    return 0;
}

long CQK3ResourceCollection::IsCategoryNameValid(const gCString& name)
{
    // The favourites group's title is taken whatever the owner allows.
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    if (strings && gCString::CompareStringsNoCase(strings->GetString(kFavouritesTitle, 0), name) == 0)
        return 0;
    return m_pCategoryNameValidProc ? m_pCategoryNameValidProc(name) : 1;
}

long CQK3ResourceCollection::ReadPersistencyData()
{
    if (m_nPersistencyID == -1)
        return 0;
    CQK3PersistencyManager* store = Store();
    if (!store)
        return 0;
    gCMemFile block;
    const int64_t destination = static_cast<int64_t>(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&block)));
    if (store->GetPersistedData(m_nPersistencyID, destination) != 0 || block.Length() == 0)
        return 0;
    return ReadPersistencyData(&block);
}

long CQK3ResourceCollection::ReadPersistencyData(gCStream* records)
{
    if (!records || records->Length() == 0)
        return 0;
    long r = records->Rewind();
    gCRecordReader reader(records);
    if (r == 0)
        r = reader.OpenRun();
    bool more = true;
    while (r == 0 && (r = reader.Next(more)) == 0 && more)
    {
        gCString text;
        if ((r = ReadText(reader, text)) != 0)
            break;
        switch (reader.Tag())
        {
        case kLastCategoryTag:
            if (CategoryByName(text))
                m_csLastCategory = text;
            break;
        case kLastItemTag:
        {
            gCFRef item(text);
            if (!text.IsEmpty() && gCFileIO::Verify(item))
                m_csLastItem = text;
            break;
        }
        case kFavouriteTag:
            if (!text.IsEmpty())
                (void)m_Favourites.AddObject(new gCFRef(text), -1);
            break;
        default:
            break;
        }
    }
    // A record whose length is negative or runs past the block (16) ends
    // the reading quietly, keeping what came before; so does the block's
    // end.
    if (r == 0 || r == 2 || r == 16)
        return 0;
    if (CAppBase::m_pApp)
    {
        const gCStringTable* strings = CAppBase::m_pApp->GetStringTable();
        (void)CAppBase::m_pApp->ShowErrorMessage(r, strings ? strings->GetString(kReadFailedText, 0) : gCString());
    }
    return 2;
}

long CQK3ResourceCollection::WritePersistencyData(gCStream* stream)
{
    if (m_nPersistencyID == -1)
        return 0;
    // The remembered category and item are kept also without favourites.
    const long favourites = m_Favourites.ObjectCount();
    if (favourites == 0 && m_csLastCategory.IsEmpty() && m_csLastItem.IsEmpty())
        return 0;
    using P = gCPersistencyUtils;
    gCMemFile block;
    for (long k = 0; k < favourites; ++k)
        if (gCFRef* file = m_Favourites.ObjectFileByIndex(k))
            if (long r = P::WritePersistencyData(&block, kFavouriteTag, file->FileReference()))
                return r;
    if (!m_csLastCategory.IsEmpty())
        if (long r = P::WritePersistencyData(&block, kLastCategoryTag, m_csLastCategory))
            return r;
    if (!m_csLastItem.IsEmpty())
        if (long r = P::WritePersistencyData(&block, kLastItemTag, m_csLastItem))
            return r;
    const int64_t length = block.Length();
    if (length <= 0 || !block.GetBlock() || !block.GetBlock()->m_pData)
        return 24;
    return P::WritePersistencyBlock(stream, int32_t(m_nPersistencyID), block.GetBlock()->m_pData, length);
}
