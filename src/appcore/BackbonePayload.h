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
} // namespace BackbonePayload
