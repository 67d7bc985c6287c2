#pragma once
#include <cstdint>

#include "gCString.h"

// The framework's file services: static operations, no state.
class gCFileIO
{
public:
    // The Mac file type code of the first framework file type (rows 0 to 24)
    // whose extension equals the given one without regard to case; a missing
    // leading '.' is supplied. "????" when none matches.
    static uint32_t GetMacTypeFromExtension(gCString extension);
};
