#pragma once
#include <cstdint>

class CScriptManager;
class gCFile;

// What a script carries for its viewer besides its events: the author
// block written into the header when a recording is saved.
// INCOMPLETE: voice notes come with the annotations.
class CScriptAnnotationManager
{
public:
    // Bytes copied at a time from the record file.
    static constexpr int64_t kChunk = 10000;

    // The manager's record file written to `out` with the author block of
    // its header inserted at `position` (nothing inserted for 0 or a
    // position past the end). The record file is read from its start and
    // left where it was. 0, or the first failing read's or write's code.
    [[nodiscard]] long InsertScriptAuthorDetails(CScriptManager& manager, int64_t position, gCFile& record,
                                                 gCFile& out);

private:
    [[nodiscard]] static long WriteAuthorBlock(const CScriptManager& manager, gCFile& out);
};
