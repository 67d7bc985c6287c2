/*
 * Keeps texts and their ids in two parallel arrays and fills them from code or from a resource.
 * The id and name overloads meet in shared templates: Load finds the resource and reads the
 * exclusivity, ReadEntries decodes the entries by version, and Add appends each one through
 * Insert. Failures come back as non-zero codes, which the create functions turn into null. The
 * shared variants search the application's pool first and load only when nothing there matches.
 */
#include "CTextList.h"

#include "CAppBase.h"
#include "CResourcePool.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace
{
bool InRange(long index, long count)
{
    return index >= 0 && index < count;
}

// What a copied text looks like when memory ran out: a non-empty source
// copied to an empty string.
bool CopyFailed(const gCString& source, const gCString& copy)
{
    return !source.IsEmpty() && copy.IsEmpty();
}

// The index a load reads with: for the application's own file its index
// while that holds entries, else the one given.
gCResourceIndex* IndexInUse(gCFile* file, gCResourceIndex* index)
{
    CAppBase* app = CAppBase::m_pApp;
    // A null file counts as the application's own. In that case the index argument is ignored,
    // even when the application's index is missing or empty and the answer is null.
    if (app && (!file || file == app->GetResourceFile()))
    {
        gCResourceIndex* own = app->GetResourceIndex();
        return own && own->GetEntryCount() > 0 ? own : nullptr;
    }
    return index;
}

gCString Ascii(const char* text)
{
    return gCString(text);
}

// The string's last character (the line end it was stored with) dropped.
void DropLast(gCString& text)
{
    // Without the length test an empty text would be cut at position -1.
    if (text.GetLength() > 0)
        text.RemoveChar(text.GetLength() - 1, 1);
}

template <class Key> CTextList* Create(const Key& key, gCFile* file, gCResourceIndex* index,
                                       gCStringTable* table)
{
    CTextList* list = new CTextList;
    // A load that fails part-way leaves entries in the list, so the whole list is deleted and the
    // caller never sees a partial one.
    if (list && list->GetFromRes(key, file, index, table) != 0)
    {
        delete list;
        return nullptr;
    }
    return list;
}

CTextList* FindShared(CResourcePool& pool, int32_t id)
{
    for (long k = 0; k < pool.GetSize(); ++k)
    {
        gCResourceObject* object = pool.GetResourceAtIndex(k);
        // The type is tested before the cast, because the pool can hold another kind of resource
        // with the same id.
        if (object && object->GetType() == CTextList::kResourceType && object->GetResourceID() == id)
            return static_cast<CTextList*>(object);
    }
    return nullptr;
}

CTextList* FindShared(CResourcePool& pool, const gCString& name)
{
    for (long k = 0; k < pool.GetSize(); ++k)
    {
        gCResourceObject* object = pool.GetResourceAtIndex(k);
        if (object && object->GetType() == CTextList::kResourceType && object->GetName() == name)
            return static_cast<CTextList*>(object);
    }
    return nullptr;
}

template <class Key> CTextList* CreateShared(const Key& key, gCFile* file, gCResourceIndex* index,
                                             gCStringTable* table)
{
    CAppBase* app = CAppBase::m_pApp;
    CResourcePool* pool = app ? app->GetPool(eResourcePoolLists) : nullptr;
    if (!pool)
        return nullptr;
    // Only type and key are compared, so a hit returns the pooled list whatever file, index and
    // table were passed.
    if (CTextList* shared = FindShared(*pool, key))
        return shared;
    CTextList* list = Create(key, file, index, table);
    // The list is pooled only after it has loaded. If pooling fails, nobody else owns it and it is
    // deleted here.
    if (list && pool->Add(list) != 0)
    {
        delete list;
        return nullptr;
    }
    return list;
}
} // namespace

CTextList::CTextList(long) : gCResourceObject(kResourceType) {}

CTextList::~CTextList() = default;

long CTextList::Add(const gCString& text, int32_t id)
{
    return Insert(m_aTexts.GetSize(), text, id);
}

long CTextList::Insert(long index, const gCString& text, int32_t id)
{
    const long count = m_aTexts.GetSize();
    // With 3 entries, an index of 9 becomes 3 (append) and -2 becomes 0.
    const long at = index < 0 ? 0 : index > count ? count : index;
    if (long r = m_aTexts.InsertAt(at, text))
        return r;
    // The insertion can succeed while the text's own copy ran out of memory. The entry is taken
    // out before any id is added, so the arrays stay equally long.
    if (CopyFailed(text, m_aTexts[at]))
    {
        m_aTexts.RemoveAt(at, 1);
        return 5;
    }
    // When the id cannot be stored, the text just inserted is removed again; otherwise later ids
    // would belong to the wrong texts.
    if (long r = m_aIDs.InsertAt(at, id))
    {
        m_aTexts.RemoveAt(at, 1);
        return r;
    }
    return 0;
}

gCString CTextList::Text(long index)
{
    if (!InRange(index, m_aTexts.GetSize()))
        return gCString();
    m_nCurrent = int32_t(index);
    return m_aTexts[index];
}

gCString CTextList::Text() const
{
    // The current index may equal the count or be left over from removed entries, so it goes
    // through the range-checked getter.
    return GetTextByIndex(m_nCurrent);
}

gCString CTextList::GetTextByIndex(long index) const
{
    return InRange(index, m_aTexts.GetSize()) ? m_aTexts[index] : gCString();
}

gCString CTextList::GetTextByID(int32_t id)
{
    // For an unknown id, Index answers -1, which Text rejects without moving the current index.
    return Text(Index(id));
}

long CTextList::Find(const gCString& text, long start, long ignoreCase) const
{
    const long count = m_aTexts.GetSize();
    for (long k = start < 0 ? 0 : start; k < count; ++k)
    {
        const gCString& entry = m_aTexts[k];
        if (ignoreCase ? gCString::CompareStringsNoCase(entry, text) == 0 : entry == text)
            return k;
    }
    return -1;
}

long CTextList::Index(int32_t id) const
{
    // Searching from the end decides between duplicates: with ids 7, 4, 7, looking for 7 gives 2.
    for (long k = m_aIDs.GetSize() - 1; k >= 0; --k)
        if (m_aIDs[k] == id)
            return k;
    return -1;
}

int32_t CTextList::ID(long index) const
{
    return InRange(index, m_aIDs.GetSize()) ? m_aIDs[index] : -1;
}

void CTextList::SetID(long index, int32_t id)
{
    (void)m_aIDs.SetAt(index, id); // 6 outside the list: nothing to set
}

long CTextList::RemoveItem(long index)
{
    if (!InRange(index, m_aTexts.GetSize()))
        return 6;
    m_aTexts.RemoveAt(index, 1);
    m_aIDs.RemoveAt(index, 1);
    return 0;
}

long CTextList::RemoveItemByID(int32_t id)
{
    // Going downwards, a removal shifts only entries already visited. With ids 5, 5, 8, an upward
    // loop would remove the first 5 and step over the second.
    for (long k = m_aIDs.GetSize() - 1; k >= 0; --k)
        if (m_aIDs[k] == id)
            (void)RemoveItem(k); // k lies in the list
    return 0;
}

long CTextList::Clear()
{
    for (long k = m_aTexts.GetSize() - 1; k >= 0; --k)
        (void)RemoveItem(k); // k lies in the list
    return 0;
}

long CTextList::SetCurrentIndex(long index)
{
    if (index < 0 || index > m_aTexts.GetSize())
        return 6;
    m_nCurrent = int32_t(index);
    return 0;
}

long CTextList::SetText(long index, const gCString& text)
{
    if (!InRange(index, m_aTexts.GetSize()))
        return 6;
    // The copy is made and checked before the entry is touched, so the old text survives a
    // failure.
    gCString copy(text);
    if (CopyFailed(text, copy))
        return 5;
    m_aTexts.GetData()[index] = std::move(copy);
    return 0;
}

long CTextList::SetItem(long index, const gCString& text, int32_t id)
{
    // Both arrays are checked before the text changes, so the id can be written afterwards without
    // a further failure.
    if (!InRange(index, m_aTexts.GetSize()) || !InRange(index, m_aIDs.GetSize()))
        return 6;
    if (long r = SetText(index, text))
        return r;
    m_aIDs.GetData()[index] = id;
    return 0;
}

template <class Key>
long CTextList::Load(const Key& key, gCFile* file, gCResourceIndex* index, gCStringTable* table)
{
    // A null result here means the entries are read in the version 1 layout.
    gCResourceIndex* used = IndexInUse(file, index);
    if (long r = LocateFromRes(kResourceType, key, file, index, 6))
        return r;
    int32_t exclusive = 0;
    if (long r = file->ReadInt32(exclusive))
    {
        ReportError(23, Ascii("Error reading exclusivity"));
        return r;
    }
    // A file may change its version part-way: each list is read in the
    // layout of the version in force where it lies, as it was written.
    return ReadEntries(*file, used ? used->VersionAt(file->GetFilePos()) : 1, table);
}

long CTextList::ReadEntries(gCFile& file, int32_t version, gCStringTable* table)
{
    int32_t count = 0;
    if (long r = file.ReadInt32(count))
    {
        ReportError(23, Ascii("Error reading number of entries"));
        return r;
    }
    // An unknown version counts as success with nothing added, not as an error.
    if (version < 1 || version > 3)
        return 0;
    // Only version 3 looks texts up, so the other layouts never need the application's table.
    if (version == 3 && !table && CAppBase::m_pApp)
        table = CAppBase::m_pApp->GetStringTable();
    // Every entry takes bytes of the file, so a count larger than the data
    // ends at the data's end with the read's code.
    for (int32_t k = 0; k < count; ++k)
    {
        gCString text;
        int32_t id = -1;
        if (version == 3)
        {
            // Both numbers are read before the lookup, so the next entry starts at the right place
            // even when there is no table.
            int32_t field = 0;
            if (long r = file.ReadInt32(id))
                return r;
            if (long r = file.ReadInt32(field))
                return r;
            text = table ? table->GetString(uint32_t(id), field) : gCStringTable::ErrorText();
        }
        else
        {
            if (long r = file.ReadString(text))
                return r;
            DropLast(text);
            if (version == 2)
                if (long r = file.ReadInt32(id))
                    return r;
        }
        // A failure stops at this entry; those added before it stay in the list.
        if (long r = Add(text, id))
            return r;
    }
    return 0;
}

long CTextList::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index, gCStringTable* table)
{
    // A virtual function cannot be a template, so each key type has its own forwarder to Load.
    return Load(id, file, index, table);
}

long CTextList::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index,
                           gCStringTable* table)
{
    return Load(name, file, index, table);
}

CTextList* CTextList::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index,
                                    gCStringTable* table)
{
    return Create(id, file, index, table);
}

CTextList* CTextList::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index,
                                    gCStringTable* table)
{
    return Create(name, file, index, table);
}

CTextList* CTextList::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index,
                                          gCStringTable* table)
{
    return CreateShared(id, file, index, table);
}

CTextList* CTextList::CreateSharedFromRes(const gCString& name, gCFile* file,
                                          gCResourceIndex* index, gCStringTable* table)
{
    return CreateShared(name, file, index, table);
}
