#pragma once
#include "gCArray.h"
#include "gCString.h"

class CColouredPaperInfo;
class gCStream;
class CDynamicTransformInfo;
class CLayerBase;
class CLayerNavs;
struct CStickerInstanceVariationParam;
class gCProgress;
struct SDocResize;
struct SLayerProp;
struct gCRect;

// The undo manager as the document and the canvas call it. The undo
// library's manager derives from it; the document reaches the one of the
// current document through the backbone (CVTLBackboneFace::UndoManager).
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
    // Forgets the most recent record, for an operation that recorded itself
    // and then failed. A recorder that keeps no log has nothing to forget.
    virtual void RollBackUndo() {}

    // --- Sticker and coloured-paper records ---
    // Records an instance of the sticker layer at `layer` about to be
    // deleted (its index and variation): into the sticker record that is
    // open, or into a record of its own. 0 also when there is no undo.
    [[nodiscard]] virtual long ProtectStickerDeleted(long layer, long index, const CStickerInstanceVariationParam* param) = 0;
    // The same for an instance just added, or about to change; and for an
    // instance moving from oldIndex to newIndex in the stacking order, in a
    // record of its own.
    [[nodiscard]] virtual long ProtectStickerAdded(long layer, long index, const CStickerInstanceVariationParam* param) = 0;
    [[nodiscard]] virtual long ProtectStickerChanged(long layer, long index, const CStickerInstanceVariationParam* param) = 0;
    [[nodiscard]] virtual long ProtectStickerZOrderChanged(long layer, long oldIndex, long newIndex,
                                                           const CStickerInstanceVariationParam* param) = 0;
    // Records the coloured paper about to be replaced, with the value the
    // change is made with (given back to the paper when the record is
    // replayed).
    [[nodiscard]] virtual long ProtectColouredPaperChange(const CColouredPaperInfo* paper, long value) = 0;
    // Records the symmetry settings about to change; a recorder that keeps
    // no history records nothing.
    [[nodiscard]] virtual long ProtectSymmetryChange() { return 0; }
    // Records the painting's paper about to change: its base paper block,
    // grain and coloured paper included, given back whole when the record is
    // replayed. A recorder that keeps no history records nothing.
    [[nodiscard]] virtual long ProtectPaperChange(gCStream*) { return 0; }
    // The type of the most recent record (the one an undo would replay), -1
    // when there is none; a selection move joins a keyboard move's record.
    virtual long LastRecordType() const { return -1; }

    // --- Layer and document events ---
    // Each records, before the layer code changes the stack, what undo needs
    // to bring back (after the change for an addition with content, whose
    // record serves redo). 0 also when no undo file could be had: the change
    // then goes ahead without undo. A null progress makes the recorder show
    // its own while it saves layers.

    // A layer of that type added at the index: a record without payload;
    // nothing for a type that cannot be added (an end marker). A visibility
    // change still pending for that index or one above it moves up with the
    // layers it names. The automatic form is for a layer the program adds by
    // itself; redo then goes on with the record after it.
    [[nodiscard]] virtual long LayerAdded(long index, long type) = 0;
    [[nodiscard]] virtual long LayerAutoAdded(long index, long type) = 0;
    // After the addition: the added layer whole.
    [[nodiscard]] virtual long LayerAddedComplex(CLayerBase* layer, long index) = 0;
    [[nodiscard]] virtual long ProtectLayer(long index, CLayerBase* layer,
                                            gCProgress* progress) = 0;
    // The two ends of the group in either order.
    [[nodiscard]] virtual long ProtectDeletedGroup(long first, long second,
                                                   const gCArray<CLayerBase*>& layers,
                                                   gCProgress* progress) = 0;
    [[nodiscard]] virtual long ProtectMovedLayer(const SLayerProp& prop, CLayerBase* layer,
                                                 gCProgress* progress) = 0;
    [[nodiscard]] virtual long ProtectMergedLayer(const SLayerProp& prop, CLayerBase* lower,
                                                  CLayerBase* upper, gCProgress* progress) = 0;
    [[nodiscard]] virtual long ProtectCopiedLayer(const SLayerProp& prop, CLayerBase* layer,
                                                  gCProgress* progress) = 0;
    [[nodiscard]] virtual long ProtectMergedDocument(const gCArray<CLayerBase*>& layers,
                                                     gCProgress* progress) = 0;
    [[nodiscard]] virtual long ProtectMergedGroup(const SLayerProp& prop,
                                                  const gCArray<CLayerBase*>& layers,
                                                  gCProgress* progress) = 0;
    [[nodiscard]] virtual long ProtectTransformedLayer(long index,
                                                       const CDynamicTransformInfo& transform,
                                                       gCProgress* progress) = 0;
    // Nothing unless the layer at the index heads a group with its end
    // marker below it.
    [[nodiscard]] virtual long ProtectTransformedGroup(const gCArray<CLayerBase*>& layers,
                                                       long index,
                                                       const CDynamicTransformInfo& transform,
                                                       gCProgress* progress) = 0;
    [[nodiscard]] virtual long ProtectTransformedDocument(const gCArray<CLayerBase*>& layers,
                                                          const CDynamicTransformInfo& transform,
                                                          gCProgress* progress) = 0;
    // A layer whose type was not fixed takes that type for a tool.
    [[nodiscard]] virtual long ProtectLayerExUndefined(long index, long type) = 0;
    // Before a layer is cleared, ahead of the record the clearing writes.
    [[nodiscard]] virtual long ProtectLayerNextOpIndeterminate(long index, long type) = 0;
    // The parameters of the layer at the index, or of every layer for -1.
    [[nodiscard]] virtual long ProtectLayerData(long index, const gCArray<CLayerBase*>& layers) = 0;
    // As ProtectLayerData for a visibility change, but kept back until the
    // next record: a second change of the same layer cancels both.
    [[nodiscard]] virtual long ProtectHideLayer(long index, const gCArray<CLayerBase*>& layers) = 0;
    // Nothing for a paint layer or a layer without cells.
    [[nodiscard]] virtual long ProtectConvertLayerToPaint(long index) = 0;
    // Before a resize of the document: its old size, the resize, every
    // layer, the paper and the stencils.
    [[nodiscard]] virtual long ProtectResizedDocument(const gCArray<CLayerBase*>& layers,
                                                      const SDocResize& resize, gCProgress* progress) = 0;
    // Before a quarter turn of the document, clockwise for a non-zero
    // direction.
    [[nodiscard]] virtual long ProtectRotatedDocument(long direction) = 0;
    // Before an adjustment of the layer: the message and parameter bytes
    // that apply it again, then the layer as it was. 0 or the failure; a
    // recorder that keeps no history answers 0.
    [[nodiscard]] virtual long ProtectAdjustedLayer(long, CLayerBase*, uint32_t, const void*, int32_t) { return 0; }
};
