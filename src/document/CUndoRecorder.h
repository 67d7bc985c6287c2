#pragma once
#include "gCString.h"

class CColouredPaperInfo;
class CLayerNavs;
class CStickerInstance;
struct gCRect;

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

    // --- Stroke-area protection ---
    // Opens a record of the blocks a stroke is about to change; value is
    // most often the layer index, extra 0.
    virtual void StartProtect(long type, long value, long extra) = 0;
    // Saves every 16 × 16 block of the rectangle (document cells, right and
    // bottom exclusive) not saved yet in the open record, before the stroke
    // writes there: 0, or the first write error (a block that could not be
    // saved is tried again by the next call that covers it). The Safe
    // variant is for the stroke's worker threads.
    [[nodiscard]] virtual long ProtectArea(const gCRect& rect, CLayerNavs* navs) = 0;
    [[nodiscard]] virtual long ProtectAreaSafe(const gCRect& rect, CLayerNavs* navs) = 0;
    // Closes the record and appends it to the history: 0, or the write
    // error, in which case nothing was recorded and undo of the stroke is
    // lost.
    [[nodiscard]] virtual long EndProtect() = 0;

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
