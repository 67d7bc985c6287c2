#pragma once
#include "gCArray.h"
#include "gCString.h"

class CDynamicTransformInfo;
class CLayerBase;
class gCProgress;
struct SLayerProp;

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
};
