#pragma once
#include <cstdint>

#include "gCString.h"

// The records the backbone's requests carry, and reading the address a
// request's value holds.
namespace BackbonePayload
{
// The object whose address the value carries; null for the value 0.
template <class T> T* Payload(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// The value carrying an object's address, whole.
inline int64_t AsValue(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// msgRecentFile: the entry at the index; the backbone fills the text.
struct SRecentFile
{
    int32_t m_nIndex = 0;
    gCString m_csText;
};
// msgFilterCategory: the category; the host fills the name and the count.
struct SFilterCategory
{
    int32_t m_nCategory = 0;
    gCString m_csName;
    int32_t m_nFilterCount = 0;
};

// msgFilterEntry: the category and the filter; the host fills the rest.
struct SFilterEntry
{
    int32_t m_nCategory = 0;
    int32_t m_nFilter = 0;
    gCString m_csName;
    int32_t m_nFilterID = -1;
    int32_t m_fHidden = 0;
};

// msgApplyFilter: the filter to apply, or on a get the one applied last.
struct CPluginFilterStartInfo
{
    int64_t m_nValue = -1;
    int32_t m_nFilterID = -1;
    int32_t m_fFlag = 0;
};
} // namespace BackbonePayload
