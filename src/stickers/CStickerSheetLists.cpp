/*
 * Tracks which sheets belong to the registry, which to the pool, and which have left both, using
 * plain pointers that may sit in the first two lists at once. Every removal follows one pattern:
 * the pointer leaves its list first, then the other list is searched, and only a sheet found in
 * neither goes to Retire. Saving writes the pool's sheets as records inside one block. Loading
 * walks that block head by head, and ParsePoolRecord decides for each record between an installed
 * sheet and the stored copy.
 */
#include "CStickerSheetLists.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CStickerSheet.h"
#include "StickerRecords.h"
#include "gCStream.h"

namespace
{
bool IsZero(const uint8_t* id)
{
    for (int i = 0; i < 16; ++i)
        if (id[i])
            return false;
    return true;
}

bool SameID(const CStickerSheet* sheet, const uint8_t* id)
{
    return sheet && std::memcmp(sheet->m_aID, id, 16) == 0;
}
} // namespace

CStickerSheetLists::CStickerSheetLists() = default;

CStickerSheetLists::~CStickerSheetLists()
{
    // The registry goes first, then what only the pool holds, so a sheet in both lists is deleted
    // once. InRegistry compares addresses without following them, which is why it can still be
    // asked after the registry's sheets are gone. Retired sheets follow when their unique_ptrs are
    // destroyed.
    for (CStickerSheet* sheet : m_aRegistry)
        delete sheet;
    for (CStickerSheet* sheet : m_aPool)
        if (!InRegistry(sheet))
            delete sheet;
}

CStickerSheet* CStickerSheetLists::PoolFromID(const uint8_t* id) const
{
    // An all-zero id counts as no id, so a sheet without one is not matched with another such
    // sheet.
    if (!id || IsZero(id))
        return nullptr;
    for (CStickerSheet* sheet : m_aPool)
        if (SameID(sheet, id))
            return sheet;
    return nullptr;
}

CStickerSheet* CStickerSheetLists::RegistryFromID(const uint8_t* id) const
{
    if (!id || IsZero(id))
        return nullptr;
    for (CStickerSheet* sheet : m_aRegistry)
        if (SameID(sheet, id))
            return sheet;
    return nullptr;
}

CStickerSheet* CStickerSheetLists::FromID(const uint8_t* id) const
{
    if (CStickerSheet* sheet = PoolFromID(id))
        return sheet;
    return RegistryFromID(id);
}

long CStickerSheetLists::RegistryIndex(const CStickerSheet* sheet) const
{
    const auto at = std::find(m_aRegistry.begin(), m_aRegistry.end(), sheet);
    // The null test keeps a null argument from being reported as an entry; -1 is what InRegistry
    // takes as absent.
    return sheet && at != m_aRegistry.end() ? long(at - m_aRegistry.begin()) : -1;
}

bool CStickerSheetLists::InPool(const CStickerSheet* sheet) const
{
    return std::find(m_aPool.begin(), m_aPool.end(), sheet) != m_aPool.end();
}

bool CStickerSheetLists::InRegistry(const CStickerSheet* sheet) const
{
    return RegistryIndex(sheet) >= 0;
}

void CStickerSheetLists::Retire(CStickerSheet* sheet)
{
    if (!sheet)
        return;
    // A second unique_ptr to the same sheet would free it twice, so a repeated call does nothing.
    for (const auto& retired : m_aRetired)
        if (retired.get() == sheet)
            return;
    try
    {
        m_aRetired.emplace_back(sheet);
    }
    catch (const std::bad_alloc&)
    {
        // Nowhere to keep it: leaking it is safer than freeing what others
        // may still point at.
    }
}

long CStickerSheetLists::AddToRegistry(CStickerSheet* sheet)
{
    try
    {
        m_aRegistry.push_back(sheet);
    }
    catch (const std::bad_alloc&)
    {
        Retire(sheet);
        return 5;
    }
    return 0;
}

long CStickerSheetLists::AddToPool(CStickerSheet* sheet)
{
    try
    {
        m_aPool.push_back(sheet);
    }
    catch (const std::bad_alloc&)
    {
        // Unlike AddToRegistry, a failure here leaves the sheet with the caller, which
        // ParsePoolRecord relies on: its unique_ptr still frees the stored copy.
        return 5;
    }
    return 0;
}

void CStickerSheetLists::ReplaceInPool(long index, CStickerSheet* sheet)
{
    if (index < 0 || size_t(index) >= m_aPool.size())
        return;
    CStickerSheet* old = m_aPool[size_t(index)];
    m_aPool[size_t(index)] = sheet;
    // The new entry is already in place, so InPool(old) finds only other slots. With a pool of A,
    // B, A, replacing entry 0 leaves A in entry 2 and A is not retired.
    if (old != sheet && !InRegistry(old) && !InPool(old))
        Retire(old);
}

void CStickerSheetLists::RemoveFromRegistry(CStickerSheet* sheet)
{
    const long index = RegistryIndex(sheet);
    if (index < 0)
        return;
    m_aRegistry.erase(m_aRegistry.begin() + index);
    if (!InPool(sheet))
        Retire(sheet);
}

void CStickerSheetLists::ClearRegistry()
{
    std::vector<CStickerSheet*> registry;
    registry.swap(m_aRegistry);
    for (CStickerSheet* sheet : registry)
        if (!InPool(sheet))
            Retire(sheet);
}

void CStickerSheetLists::ClearPool()
{
    std::vector<CStickerSheet*> pool;
    pool.swap(m_aPool);
    for (CStickerSheet* sheet : pool)
        if (!InRegistry(sheet))
            Retire(sheet);
}

long CStickerSheetLists::SavePool(gCStream& stream)
{
    if (m_aPool.empty())
        return 0;
    int64_t sizeAt = 0;
    if (long r = StickerRecords::BeginRecord(stream, kTagPool, sizeAt))
        return r;
    // Each entry is used without a null test, so the pool must hold real sheets. The 0 leaves out
    // the file header text, which belongs to sheet files and not to nested records.
    for (CStickerSheet* sheet : m_aPool)
        if (long r = sheet->SaveData(stream, 0))
            return r;
    return StickerRecords::EndRecord(stream, sizeAt);
}

long CStickerSheetLists::LoadPool(gCStream& stream, int64_t length)
{
    const int64_t start = stream.GetFilePos();
    if (length < 0 || StickerRecords::Remaining(stream) < length)
        return 16;
    const int64_t end = start + length;
    for (int64_t at = start; at < end;)
    {
        uint32_t tag = 0;
        int64_t size = 0;
        if (long r = StickerRecords::ReadItemHead(stream, end, tag, size))
        {
            // A bad head gives no size to step by, so the rest of the block is skipped and the
            // head's code is still returned.
            if (long s = stream.SetFilePos(end))
                return s;
            return r;
        }
        (void)ParsePoolRecord(stream, tag, size); // a sheet that cannot be read is left out
        // The step is the payload plus its 12-byte head, a 4-byte tag and an 8-byte size: a
        // payload of 100 at position 0 puts the next head at 112. Seeking there makes it
        // irrelevant where the parser stopped.
        at += size + 12;
        if (long r = stream.SetFilePos(at))
            return r;
    }
    return stream.SetFilePos(end);
}

long CStickerSheetLists::ParsePoolRecord(gCStream& stream, uint32_t tag, int64_t size)
{
    if (tag != CStickerSheet::kTagRecord)
        return 0;
    // The caller has already read the head; its start is kept because LoadData wants to read it
    // again.
    const int64_t recordStart = stream.GetFilePos() - 12;
    const int64_t end = stream.GetFilePos() + size;
    uint32_t itemTag = 0;
    int64_t itemSize = 0;
    // The id must be the record's first item, as SaveData writes it. A record that starts
    // otherwise is ignored without an error.
    if (StickerRecords::ReadItemHead(stream, end, itemTag, itemSize) || itemTag != CStickerSheet::kTagID ||
        itemSize != 16)
        return 0;
    uint8_t id[16] = {};
    if (long r = stream.ReadBlock(id, 16))
        return r;
    if (PoolFromID(id))
        return 0;
    // The installed sheet wins over the stored copy, as long as it can be
    // read; one that cannot is left out for the copy.
    long installed = 0, failure = 0;
    // The loop does not stop at the first match: every installed sheet with this id that loads is
    // added, and the pool then shares the registry's objects.
    for (CStickerSheet* sheet : m_aRegistry)
        if (SameID(sheet, id))
        {
            if (long r = sheet->LoadSheet())
            {
                failure = r;
                continue;
            }
            if (long r = AddToPool(sheet))
                return r;
            ++installed;
        }
    if (installed)
        return 0;
    if (long r = stream.SetFilePos(recordStart))
        return r;
    std::unique_ptr<CStickerSheet> stored(new CStickerSheet);
    if (!stored)
        return 5;
    if (long r = stored->LoadData(stream))
        return r;
    if (long r = AddToPool(stored.get()))
        return r;
    (void)stored.release(); // the pool owns it
    (void)failure; // the stored copy stands in for it
    return 0;
}
