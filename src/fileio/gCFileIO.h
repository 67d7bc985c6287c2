#pragma once
#include <cstdint>

#include "gCString.h"

class gCFRelative;
class gCFile;
class gCMemFile;

// The framework's file services: static operations, no state.
class gCFileIO
{
public:
    // --- Opening a file named relative to a root ---
    // Modes as gCFile::Open: 0 read and write, 1 read only, 2 and 3 write
    // with the file emptied.
    // 6 for an invalid reference (an empty name), else gCFile::Open's result.
    static long InitLoadFile(gCFile& file, gCFRelative& ref, long mode);
    // The name under the application root (flag 0) or the support root.
    static long InitLoadFile(gCFile& file, gCString name, long mode, long supportRoot);
    // As InitLoadFile; when the open fails with 14 or 17, a missing file is
    // created empty (an existing one is never touched) and the open tried
    // once more, its result returned.
    static long InitSaveFile(gCFile& file, gCFRelative& ref, long mode);
    // The name under the application root.
    static long InitSaveFile(gCFile& file, gCString name, long mode);

    // --- Whole files in memory ---
    // Reads the open file, from its position, to the end of the memory
    // file's data, which grows by the file's length; the memory file's
    // position does not move. 6 without an open file, 5 when the memory file
    // cannot grow (nothing is read), else the read's result (the memory file
    // then keeps its new length).
    static long LoadMemFile(gCMemFile& memory, gCFile* file);

    // The Mac file type code of the first framework file type (rows 0 to 24)
    // whose extension equals the given one without regard to case; a missing
    // leading '.' is supplied. "????" when none matches.
    static uint32_t GetMacTypeFromExtension(gCString extension);
};
