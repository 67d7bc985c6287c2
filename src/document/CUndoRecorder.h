#pragma once
#include "gCString.h"

class CColouredPaperInfo;
class CStickerInstance;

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

    // --- Sticker and coloured-paper records ---
    // Records an instance of the sticker layer at `layer` about to be
    // deleted (its index and variation): into the sticker record that is
    // open, or into a record of its own. 0 also when there is no undo.
    [[nodiscard]] virtual long ProtectStickerDeleted(long layer, long index, const CStickerInstance* instance) = 0;
    // Records the coloured paper about to be replaced, with the value the
    // change is made with (given back to the paper when the record is
    // replayed).
    [[nodiscard]] virtual long ProtectColouredPaperChange(const CColouredPaperInfo* paper, long value) = 0;
};
