/*
 * Sends heap allocation of derived objects, single or array, through m_pAllocProc and their
 * release through m_pFreeProc, so the two hooks must match.
 */
#include "gCBaseObject.h"

#include "gCMemory.h"

void* gCBaseObject::operator new(std::size_t size) noexcept
{
    return gCMemory::m_pAllocProc(size);
}

void* gCBaseObject::operator new[](std::size_t size) noexcept
{
    return gCMemory::m_pAllocProc(size);
}

void gCBaseObject::operator delete(void* block) noexcept
{
    gCMemory::m_pFreeProc(block);
}

void gCBaseObject::operator delete[](void* block) noexcept
{
    gCMemory::m_pFreeProc(block);
}
