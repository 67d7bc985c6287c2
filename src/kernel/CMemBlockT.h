#pragma once
#include <cstring>
#include <type_traits>

#include "gCBaseObject.h"
#include "gCMemory.h"

// An owned, resizable block of plain elements. The count and data are read
// directly by the block's users; writing the elements is theirs to do, within
// the count. The data pointer is null exactly when the count is 0.
template <class T> class CMemBlockT : public gCBaseObject
{
    static_assert(std::is_trivially_copyable_v<T>, "a memory block holds plain values");

public:
    CMemBlockT() = default;
    CMemBlockT(const CMemBlockT&) = delete;
    CMemBlockT& operator=(const CMemBlockT&) = delete;
    virtual ~CMemBlockT()
    {
        if (m_pData)
            gCMemory::m_pFreeProc(m_pData);
    }

    // 1 on success; 0 when out of memory, with count and data unchanged.
    // With clear set, every element (not only the new ones) becomes zero.
    virtual long Resize(unsigned long count, long clear)
    {
        if (count == 0)
        {
            if (m_pData)
                gCMemory::m_pFreeProc(m_pData);
            m_pData = nullptr;
            m_nCount = 0;
            return 1;
        }
        if (count != m_nCount || !m_pData)
        {
            if (count > ~0UL / sizeof(T))
                return 0;
            const unsigned long bytes = count * sizeof(T);
            void* p = m_pData ? gCMemory::m_pReallocProc(m_pData, bytes)
                              : gCMemory::m_pAllocProc(bytes);
            if (!p)
                return 0;
            m_pData = static_cast<T*>(p);
            m_nCount = count;
        }
        if (clear)
            std::memset(static_cast<void*>(m_pData), 0, m_nCount * sizeof(T));
        return 1;
    }

    unsigned long m_nCount = 0;
    T* m_pData = nullptr;
};
