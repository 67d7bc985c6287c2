/*
 * Builds a handle from two allocations: a small record whose first field is the master pointer,
 * and the data block it points to. The handle is the record's own address, so the calls that take
 * one cast it back to reach the size and lock flag. A resize may put the data in a new block and
 * then rewrites the master pointer, which leaves the handle itself valid.
 */
#include "CPSHandles.h"

#include <cstddef>
#include <cstring>

#include "gCMemory.h"

namespace
{
struct SHandleRecord
{
    // First, so that the handle (its address) is the record's address.
    char* pMaster;
    int64_t nSize;
    bool fLocked;
};
static_assert(offsetof(SHandleRecord, pMaster) == 0, "a handle is the address of its master pointer");

SHandleRecord* Record(Handle handle)
{
    return reinterpret_cast<SHandleRecord*>(handle);
}

// Where unsigned long has 32 bits, as on 64-bit Windows, a 5 GB size is refused here; the casts
// before the allocator calls would otherwise cut it short.
bool FitsAllocator(int64_t size)
{
    return size >= 0 && uint64_t(size) <= uint64_t(~0ul);
}
} // namespace

Handle PSHandles::New(int64_t size)
{
    if (!FitsAllocator(size))
        return nullptr;
    auto* record = static_cast<SHandleRecord*>(gCMemory::m_pAllocProc(sizeof(SHandleRecord)));
    if (!record)
        return nullptr;
    record->pMaster = nullptr;
    record->nSize = 0;
    record->fLocked = false;
    if (size > 0)
    {
        record->pMaster = static_cast<char*>(gCMemory::ZeroedBlock((unsigned long)size));
        if (!record->pMaster)
        {
            // No handle leaves the function on this path, so the record has to be freed here.
            gCMemory::m_pFreeProc(record);
            return nullptr;
        }
        record->nSize = size;
    }
    return &record->pMaster;
}

void PSHandles::Dispose(Handle handle)
{
    if (!handle)
        return;
    SHandleRecord* record = Record(handle);
    gCMemory::m_pFreeProc(record->pMaster);
    gCMemory::m_pFreeProc(record);
}

int64_t PSHandles::GetSize(Handle handle)
{
    if (!handle || !*handle)
        return 0;
    return Record(handle)->nSize;
}

OSErr PSHandles::SetSize(Handle handle, int64_t size)
{
    if (!handle)
        return nilHandleErr;
    if (!FitsAllocator(size))
        return paramErr;
    SHandleRecord* record = Record(handle);
    if (size == record->nSize)
        return noErr;
    if (record->fLocked)
    {
        // Shrinking keeps the block where it is; growing might move it.
        if (size > record->nSize)
            return memFullErr;
        // Only the recorded size drops. Growing back while locked is still refused: 100 to 40
        // works, 40 to 100 then gives memFullErr.
        record->nSize = size;
        return noErr;
    }
    if (size == 0)
    {
        gCMemory::m_pFreeProc(record->pMaster);
        record->pMaster = nullptr;
        record->nSize = 0;
        return noErr;
    }
    char* block = static_cast<char*>(gCMemory::m_pReallocProc(record->pMaster, (unsigned long)size));
    if (!block)
        return memFullErr;
    // Clears just the added tail, as New clears a whole block: growing from 10 to 16 zeroes bytes
    // 10 to 15.
    if (size > record->nSize)
        std::memset(block + record->nSize, 0, size_t(size - record->nSize));
    record->pMaster = block;
    record->nSize = size;
    return noErr;
}

Ptr PSHandles::Lock(Handle handle)
{
    if (!handle)
        return nullptr;
    Record(handle)->fLocked = true;
    return *handle;
}

void PSHandles::Unlock(Handle handle)
{
    if (handle)
        Record(handle)->fLocked = false;
}

bool PSHandles::IsLocked(Handle handle)
{
    return handle && Record(handle)->fLocked;
}
