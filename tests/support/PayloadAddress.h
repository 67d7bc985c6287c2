#pragma once

#include <cstdint>

// A value carrying the address of a payload, as messages and requests carry it.
inline int64_t Addr(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}
