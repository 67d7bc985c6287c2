#pragma once
#include "gCString.h"

// The undo manager as the document calls it. The undo library's manager
// derives from it; the document reaches the one of the current document
// through the backbone (CVTLBackboneFace::UndoManager).
class CUndoRecorder
{
public:
    virtual ~CUndoRecorder() = default;

    // The full path of a new, empty scratch file in the scratch folder (the
    // temporary folder when that is unusable), made exclusively so that no
    // other process or file can be behind the name; empty when no name could
    // be had. The caller owns the file and deletes it. Safe from any thread.
    virtual gCString CreateUniqueUndoFileName() = 0;
};
