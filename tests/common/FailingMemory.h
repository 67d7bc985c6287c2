#pragma once
#include "gCMemory.h"

// Installs memory procedures that refuse every allocation and reallocation
// while the guard lives; frees still go to the C library, so blocks made
// before stay valid and are released normally.
class CFailingMemory
{
public:
    CFailingMemory()
    {
        gCMemory::m_pAllocProc = [](unsigned long) -> void* { return nullptr; };
        gCMemory::m_pReallocProc = [](void*, unsigned long) -> void* { return nullptr; };
    }
    ~CFailingMemory() { gCMemory::ResetProcs(); }
};
