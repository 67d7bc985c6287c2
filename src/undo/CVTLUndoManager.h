#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "CMemBlock.h"
#include "CMutex.h"
#include "CUndoRecorder.h"
#include "CUndoTextSideFile.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCString.h"

class CCanvasFace;
class CColouredPaperInfo;
class CFrisketWidgetFace;
class CImage8;
class CLayerManager;
class CPaintCellNav;
class CRegion;
struct CStickerInstanceVariationParam;
class gCStream;
struct SDocResize;

// The undo and redo history of one canvas. Before anything in the document
// changes, the code changing it asks the manager to record what will be lost;
// each record goes at once to a log of scratch files on disk, and undo and
// redo walk that log backwards and forwards, so a history is as long as the
// disk allows and no record stays in memory once written.
//
// Every record has one frame: a header, its payload, and the same header
// again, so the log can be walked backwards from any record boundary. A file
// holds records from position 0 without gaps up to its end; a new file is
// begun once the current one has passed 20 MiB. Positions, file ends and the
// header's count are 64-bit: a flatten or resize record of a large document
// passes 2 GiB.
//
// Every scratch file (undo files, the stroke file, side files, the paint-cell
// maps' spill files) is created exclusively under a fresh name, so a name in a
// shared folder can never lead to somebody else's file; all of them go when a
// new document starts or the manager is destroyed.
//
// Interface thread, except the naming and the block protection of strokes,
// which worker threads enter under m_Mutex.
class CVTLUndoManager : public gCCmdTarget, public CUndoRecorder
{
public:
    // The frame's header, written field by field in the machine's order (the
    // files never outlive the run): type, value, extra, count.
    struct CUndoBlockHeader
    {
        int32_t m_nType = 0;
        // Most often a layer index.
        int32_t m_nValue = 0;
        // Most often a layer type.
        int32_t m_nExtra = 0;
        // Types 0 and 25 to 30: the number of fixed-size items of the
        // payload; every other type: its length in bytes.
        int64_t m_nCount = 0;
    };
    static constexpr int64_t kHeaderBytes = 4 + 4 + 4 + 8;
    // A new file is begun when the position has reached this.
    static constexpr int64_t kFileLimit = 20971521;
    // Bytes of one saved 16 × 16 block of cells in the stroke file.
    static constexpr int64_t kBlockItemBytes = 2056;

    CVTLUndoManager();
    ~CVTLUndoManager() override;
    CVTLUndoManager(const CVTLUndoManager&) = delete;
    CVTLUndoManager& operator=(const CVTLUndoManager&) = delete;

    // A new document of that size on the canvas: the history is dropped and
    // the buffers are made for the size.
    [[nodiscard]] long Initialise(int32_t width, int32_t height, CCanvasFace* canvas);
    // Drops the history and deletes every scratch file.
    void ResetManager();
    // The block map and the stroke scratch file for a document size.
    [[nodiscard]] long ResizeBuffers(int32_t width, int32_t height);
    gCString CreateUniqueUndoFileName() override;
    // Makes the undo file of that index current (a new one past the end).
    [[nodiscard]] long SetFile(long index);
    // Prepares the log for a new record: drops the redo branch, and begins a
    // new file when needed.
    void EnsureSafeUndoFile();

    // Opens a record whose payload the caller writes into the stream handed
    // back; null when no undo file could be had (the record is skipped).
    gCStream* StartCustomBlockProtect(long type, long value, long extra);
    [[nodiscard]] long EndCustomBlockProtect();
    // The record the next undo (direction non-zero) or redo (0) replays: its
    // header into m_Header and the undo file positioned at its payload. 0
    // when there is one, 2 when there is nothing to undo or redo.
    [[nodiscard]] long GetBuffer(gCStream*& stream, long undo);
    long CanUndo() const;
    long CanRedo() const;
    // Forgets the most recent record, for an operation that recorded itself
    // and was then cancelled.
    void RollBackUndo() override;

    // The unit of a record type's count: the payload is count × unit bytes.
    static int64_t CountUnit(int32_t type);

    // --- Stroke-area protection (CVTLUndoManagerProtect.cpp) ---
    // Before a stroke changes cells (type 0) or the selection mask (25, 26)
    // the blocks it will cover are saved, each 16 × 16 block once per
    // record, into the stroke file; closing the record appends them to the
    // log as one record. Types 25 and 26 carry the canvas's has-selection
    // flag before the change as value and after it as extra.
    static constexpr int64_t kMaskItemBytes = 4 + 4 + 16 * 16;
    static constexpr int64_t kCopyBufferBytes = 16384;
    // A record still holding items from a start that was never closed is
    // closed whole first (dropped when that fails). Nothing happens without
    // a stroke file.
    void StartProtect(long type, long value, long extra) override;
    [[nodiscard]] long ProtectArea(const gCRect& rect, CLayerNavs* navs) override;
    // The same from worker threads: each block is checked, copied and marked
    // under m_Mutex. A spilled map is read as it lies (no tiles), never
    // reloaded under the lock.
    [[nodiscard]] long ProtectAreaSafe(const gCRect& rect, CLayerNavs* navs) override;
    // Saves block (column, row): 0 also when there was nothing to save (no
    // cursors for a paint block); a write error leaves the counts as they
    // were.
    [[nodiscard]] long ProtectStrokeBlock(int32_t column, int32_t row, CLayerNavs* navs);
    // A paint record that saved nothing is dropped without a notice; any
    // other record is written, even empty. On a write error the record is
    // dropped, the error returned and nothing announced.
    [[nodiscard]] long EndProtect() override;
    // The buffered items into the stream; the first read or write error.
    [[nodiscard]] long AppendStrokeBufferBlock(gCStream& stream);
    // One item is assembled here, and the stroke file's bytes pass through
    // the copy buffer into the log (one thread at a time: the item under
    // m_Mutex, the copy on the interface thread).
    uint8_t m_aBlockItem[kBlockItemBytes] = {};
    uint8_t m_aCopyBuffer[kCopyBufferBytes] = {};

private:
    bool StrokeFileOpen() const { return m_pStrokeFile && m_pStrokeFile->IsOpen(); }
    template <bool Locked> [[nodiscard]] long ProtectBlocks(const gCRect& rect, CLayerNavs* navs);
    // The open record's items, counts and block marks are forgotten.
    void DropStrokeRecord();
    // The item of a block in m_aBlockItem: its bytes, 0 when there is
    // nothing to save.
    int64_t AssemblePaintBlock(int32_t column, int32_t row, CLayerNavs* navs);
    int64_t AssembleMaskBlock(int32_t column, int32_t row);

public:

    // --- Stencil, sticker, symmetry and coloured-paper records ---
    // A sticker item as it is buffered, field by field: the instance index,
    // the sheet reference at full width, the variation bytes. A stacking
    // item adds the instance's new index.
    static constexpr int64_t kStickerItemBytes = 4 + 8 + 64;
    static constexpr int64_t kStickerZOrderItemBytes = kStickerItemBytes + 4;

    // Stencils about to be transformed (flag 0, their states without image)
    // or deleted (flag 1, their complete blocks); null for all stencils.
    [[nodiscard]] long ProtectFrisketTransform(CFrisketWidgetFace* widget, long flag);
    // A stencil just loaded, kept whole for redo; nothing for null.
    [[nodiscard]] long ProtectFrisketLoaded(CFrisketWidgetFace* widget);
    // A stencil just made from the layer at that index; nothing for null.
    [[nodiscard]] long ProtectFrisketCreatedFromLayer(CFrisketWidgetFace* widget, long layer);
    // Sticker instances added, deleted or changed: each call adds one item
    // to the sticker record that is open, or writes a record of its own.
    // 6 for a null instance or while a record of another kind is open.
    [[nodiscard]] long ProtectStickerAdded(long layer, long index, const CStickerInstanceVariationParam* param) override;
    [[nodiscard]] long ProtectStickerDeleted(long layer, long index, const CStickerInstanceVariationParam* param) override;
    [[nodiscard]] long ProtectStickerChanged(long layer, long index, const CStickerInstanceVariationParam* param) override;
    // An instance moving from oldIndex to newIndex in the stacking order:
    // always a record of its own.
    [[nodiscard]] long ProtectStickerZOrderChanged(long layer, long oldIndex, long newIndex,
                                                   const CStickerInstanceVariationParam* param) override;
    // The backbone's symmetry settings before a change; nothing without a
    // symmetry manager.
    [[nodiscard]] long ProtectSymmetryChange() override;
    long LastRecordType() const override { return m_nLastRecordType; }
    // The paper goes whole into a side file of its own, listed for
    // ResetManager; the record holds the value and the side file's path,
    // or the value alone when the side file could not be written.
    [[nodiscard]] long ProtectColouredPaperChange(const CColouredPaperInfo* paper, long value) override;
    // The painting's paper state goes whole into a side file of its own, as
    // the coloured paper does; the record holds its path, or nothing when
    // the side file could not be written.
    [[nodiscard]] long ProtectPaperChange(gCStream* paper) override;

    // --- Layer and document event records ---
    // Custom records whose payload is written as the change's description:
    // layer blocks (marker 31, a 64-bit length, the layer's own block),
    // layer prop records, transforms and resize records field by field.
    // A payload the stream refused part-way is not closed: the log ends
    // where it ended before, and the refusal is answered.
    static constexpr uint32_t kLayerBlockMarker = 31;
    static constexpr int64_t kLayerPropBytes = 4 + 4 + 8;
    static constexpr int64_t kTransformBytes = 84;
    static constexpr int64_t kDocResizeBytes = 32;
    // Type 17 and the head of type 18: index, 0, group type.
    static constexpr int64_t kGroupRecordBytes = 12;

    [[nodiscard]] long LayerAdded(long index, long type) override;
    [[nodiscard]] long LayerAutoAdded(long index, long type) override;
    [[nodiscard]] long LayerAddedComplex(CLayerBase* layer, long index) override;
    [[nodiscard]] long ProtectLayer(long index, CLayerBase* layer, gCProgress* progress) override;
    [[nodiscard]] long ProtectDeletedGroup(long first, long second,
                                           const gCArray<CLayerBase*>& layers,
                                           gCProgress* progress) override;
    [[nodiscard]] long ProtectMovedLayer(const SLayerProp& prop, CLayerBase* layer,
                                         gCProgress* progress) override;
    [[nodiscard]] long ProtectMergedLayer(const SLayerProp& prop, CLayerBase* lower,
                                          CLayerBase* upper, gCProgress* progress) override;
    [[nodiscard]] long ProtectCopiedLayer(const SLayerProp& prop, CLayerBase* layer,
                                          gCProgress* progress) override;
    [[nodiscard]] long ProtectMergedDocument(const gCArray<CLayerBase*>& layers,
                                             gCProgress* progress) override;
    [[nodiscard]] long ProtectMergedGroup(const SLayerProp& prop,
                                          const gCArray<CLayerBase*>& layers,
                                          gCProgress* progress) override;
    [[nodiscard]] long ProtectTransformedLayer(long index, const CDynamicTransformInfo& transform,
                                               gCProgress* progress) override;
    [[nodiscard]] long ProtectTransformedGroup(const gCArray<CLayerBase*>& layers, long index,
                                               const CDynamicTransformInfo& transform,
                                               gCProgress* progress) override;
    [[nodiscard]] long ProtectTransformedDocument(const gCArray<CLayerBase*>& layers,
                                                  const CDynamicTransformInfo& transform,
                                                  gCProgress* progress) override;
    [[nodiscard]] long ProtectLayerExUndefined(long index, long type) override;
    [[nodiscard]] long ProtectLayerNextOpIndeterminate(long index, long type) override;
    [[nodiscard]] long ProtectLayerData(long index, const gCArray<CLayerBase*>& layers) override;
    [[nodiscard]] long ProtectHideLayer(long index, const gCArray<CLayerBase*>& layers) override;
    [[nodiscard]] long ProtectConvertLayerToPaint(long index) override;
    // Before a resize of the document: its old size, the resize, every
    // layer, the paper and coloured-paper placement, the stencils and the
    // selection mask.
    [[nodiscard]] long ProtectResizedDocument(const gCArray<CLayerBase*>& layers,
                                              const SDocResize& resize, gCProgress* progress) override;
    [[nodiscard]] long ProtectRotatedDocument(long direction) override;
    // Before an adjustment of the layer: the message and data that apply it
    // again, then the layer as it was.
    [[nodiscard]] long ProtectAdjustedLayer(long index, CLayerBase* layer, uint32_t messageId,
                                            const void* data, int32_t length) override;
    // Writes the buffered visibility change as a record of its own; nothing
    // when none is pending.
    [[nodiscard]] long CommitHideOperation();
    // One layer block into the stream; the stream's or the layer's error.
    [[nodiscard]] static long BlockProtectLayer(gCStream* stream, CLayerBase* layer,
                                                gCProgress* progress);
    [[nodiscard]] static long WriteLayerProp(gCStream& stream, const SLayerProp& prop);
    [[nodiscard]] static long WriteTransformInfo(gCStream& stream,
                                                 const CDynamicTransformInfo& transform);
    [[nodiscard]] static long WriteDocResize(gCStream& stream, const SDocResize& resize);


    // --- Undo and redo replay (CVTLUndoManagerReplay.cpp) ---
    // Cell, mask and sticker records swap: the replay puts the stored state
    // into the document and writes the state it replaced back into the
    // record, so one record serves undo and redo in turn.
    // A stroke replay whose changed area covers more cells than this shows
    // progress.
    static constexpr int64_t kReplayProgressArea = 600 * 600;
    // One step back (undo non-zero) or forward (0). 0 when no step was
    // possible, 2 when no record could be read, else the replay's result.
    [[nodiscard]] long DoUndoRedo(long undo);
    // After an undo: a marker record (an automatic layer, a layer type fixed
    // for a tool, the mark before a clear) is undone with the step it
    // belongs to.
    void CheckForAutoUndoEvents();
    // Replays a stroke record over the cursor's map; `squares` receives the
    // squares that changed and `bounds` their bounding box. 5 when the tile
    // marks or the list cannot be had, a file error, or 0.
    [[nodiscard]] long ProcessStrokeUndoBuffer(gCArray<gCRect>& squares, gCRect& bounds, CPaintCellNav& nav,
                                              long undo);
    // Swaps one paint block item with the map's cells; `square` receives
    // the part of the map it covered (empty off the map). 5 when a tile for
    // stored paint cannot be made.
    [[nodiscard]] long DoUndoRedo(uint8_t* item, gCRect& square, CPaintCellNav& nav);
    // Replays a selection record; 5 when the mask has no pixels, a file
    // error, or 0.
    [[nodiscard]] long ProcessSelectionUndoBuffer(long undo);
    // Replays a sticker record; a layer that is no longer a sticker layer is
    // first replaced by an empty one. 6 for another type or a layer that
    // cannot be replaced, a file error, or the first refused operation.
    [[nodiscard]] long ProcessStickerInstanceBuffer(long undo);
    // Replays a coloured-paper record, the same in both directions.
    [[nodiscard]] long ProcessColouredBitmapPaperChange(gCStream& stream, long undo);
    // Replays a paper record, the same in both directions: the paper in
    // effect goes into the side file, the stored one to the painting.
    [[nodiscard]] long ProcessPaperChange(gCStream& stream);
    // One layer block (marker 31, 64-bit length, the layer's data) into
    // the layer. 16 for another marker, a length beyond the stream, or a
    // layer that did not take exactly the block (the stream then stands
    // after the block all the same, so the blocks after it still read);
    // a stream error; the layer's loading error.
    [[nodiscard]] static long BlockRestoreLayer(CLayerBase* layer, gCStream& stream, gCProgress* progress);
    // The layer type of the next layer block (with `block` set, the marker
    // and length come first): 0 paint, 2 group, 4 text, 5 sticker, -1 none
    // or unknown. The stream is left where it was.
    static long GetRestoreLayerType(gCStream& stream, long block);

private:
    // The replay of a stroke record: its layer must still be a paint layer
    // of the canvas's size, else `passOver` is set and nothing changes.
    [[nodiscard]] long ReplayStroke(long undo, bool& passOver);
    // The layer and document events (types 1 to 24, 32, 33): undo rebuilds
    // the old state from the stored layer blocks, redo performs the change
    // again without recording it. The marker records (3, 9, 10) redo the
    // record after them in the same step; `endStep` is then set and the
    // chained step has done the closing work.
    [[nodiscard]] long ReplayLayerEvent(gCStream& stream, long undo, bool& endStep);
    // The document resize: undo puts the old size and every stored layer
    // back, redo resizes again through the canvas.
    [[nodiscard]] long ReplayResize(gCStream& stream, long undo);
    // The project info and the undo buffers take the document's size, and
    // the interface is told; ResizeBuffers' result.
    [[nodiscard]] long FollowDocumentSize(int32_t width, int32_t height);
    // The selection mask's high bytes exchanged with the stored blocks of a
    // resize record (the record is not rewritten).
    [[nodiscard]] long ReplayResizeMask(gCStream& stream);
    // Transform records: undo gives each layer its stored kind and block
    // back, redo converts and resamples the layers again. A redo with no
    // layer at all ends the step (`endStep` set, no closing work).
    [[nodiscard]] long ReplayTransform(gCStream& stream, long undo, bool& endStep);
    // One layer of a transform record; `stop` set when the layer is gone or
    // could not get its old kind back (nothing read then), or when its
    // block was not read to its end.
    [[nodiscard]] long RestoreTransformedLayer(long index, bool convert, gCStream& stream, gCProgress* progress,
                                               bool& stop);
    // The symmetry settings swapped with the record's, both ways alike.
    [[nodiscard]] long ReplaySymmetry(gCStream& stream);
    // Swaps the stencil with that id with the state stored at the stream's
    // position, its current state going into `memory`; nothing when no
    // stencil has the id.
    [[nodiscard]] long RestoreFrisket(uint32_t id, gCStream& stream, gCMemFile& memory);
    // Stencils transformed: the same in both directions.
    [[nodiscard]] long ReplayFrisketTransform(gCStream& stream);
    // Stencils deleted, loaded or made from a layer: made again from their
    // stored blocks (with the ids they had) or deleted.
    [[nodiscard]] long ReplayFrisketRecord(gCStream& stream, long undo);
    // One stored stencil block made into a stencil, which appears at the
    // index and takes the id.
    [[nodiscard]] long LoadStoredFrisket(gCStream& stream, uint32_t id, int32_t index);
    // The stencil with the id goes; its stored block is stepped over.
    [[nodiscard]] long DeleteStoredFrisket(gCStream& stream, uint32_t id);
    // Redoes the record after the one just replayed, as part of this step.
    [[nodiscard]] long RedoNextRecord();
    // The layer at the index becomes a paint layer whose type a tool may
    // still fix (a layer of another type is replaced by a fresh one).
    void MakeUnfixedPaintLayer(long index);
    // A new layer of the type in place of the layer at the index (made
    // active while it goes in when `activate` is set), the active index
    // kept; 0 or the error of making it (the old one then gone, as the
    // stack cannot hold both at one index).
    [[nodiscard]] long ReplaceWithNewLayer(long index, long type, long activate);
    // 0xFF001001 with 1 to the backbone: the layer list and view follow.
    void LayerChanged();
    // The active text layer being edited takes the step itself; true when
    // it did.
    bool ReplayEditedTextLayer(long undo);
    // The type of the record the next undo would take; 0 when its header
    // cannot be read.
    int32_t PeekUndoRecordType();
    uint8_t m_aReplayBlock[kBlockItemBytes] = {};
    uint8_t m_aReplayMask[kMaskItemBytes] = {};

public:
    // --- State ---
    CImage8* m_imBlockMap = nullptr;
    CUndoBlockHeader m_Header;
    gCFile* m_pStrokeFile = nullptr;
    int64_t m_nStrokeBytes = 0;
    long m_nFileIndex = -1;
    int64_t m_nFilePos = 0;
    // Behind unique names; the millisecond clock × 50 at construction, one
    // step per naming attempt, wrapping around.
    uint32_t m_nNameCounter = 0;
    int32_t m_fRecordOpen = 0;
    CMemBlock m_aTouchedTiles;
    gCFile m_UndoFile;
    gCArray<gCString> m_aUndoFileNames;
    gCArray<int64_t> m_aFileEnds;
    CCanvasFace* m_pCanvas = nullptr;
    gCMemFile m_PendingHideData;
    // The layer of a buffered visibility change, -1 all layers, -2 none.
    int32_t m_nPendingHideLayer = -2;
    int32_t m_nLastRecordType = -1;
    int32_t m_fLayerAddSkipped = 0;
    CMutex m_Mutex;
    gCArray<gCString> m_aSideFileNames;
    // Texts of text layers too long for their property records; installed
    // while property records are written and replayed, emptied with the
    // history.
    CUndoTextSideFile m_SideTexts{*this};

    // Set for the rest of the run once the chosen scratch folder proved
    // unusable: names are then made in the system's temporary folder.
    static inline std::atomic<bool> m_fUseTemp{false};

private:
    // The stroke file under a fresh name, in the temporary folder when the
    // chosen one gives a name but no file; 0 also when no name could be had
    // (the file then stays closed).
    [[nodiscard]] long OpenStrokeFile();
    // Written records reach the file before any of them is read back.
    void FlushFiles();
    // Walks back over files without a whole record before the boundary;
    // false when the log's start is reached.
    bool StepBackToRecord();
    // The current file's records cannot be trusted: none are read again.
    void MarkDamaged();
    [[nodiscard]] long ReadUndoRecord(gCStream*& stream);
    [[nodiscard]] long ReadRedoRecord(gCStream*& stream);

    // --- Stencil, sticker, symmetry and coloured-paper records ---
    // The stencils the interface holds, in its order, leaving out any index
    // it names no stencil for.
    static std::vector<CFrisketWidgetFace*> Friskets();
    // One stencil's state into a record: whole, or nothing of it.
    [[nodiscard]] static long WriteFrisketState(gCStream& stream, CFrisketWidgetFace& widget, long withImage);
    // The stencil payload: the count, the id (-1 for all), then the states.
    [[nodiscard]] static long WriteFrisketStates(gCStream& stream, CFrisketWidgetFace* widget, long withImage);
    [[nodiscard]] long AddStickerItem(long index, const CStickerInstanceVariationParam& param, const long* newIndex);
    [[nodiscard]] long ProtectStickerEvent(long type, long layer, long index, const CStickerInstanceVariationParam* param);

    // --- Layer and document event records ---
    // The document's layer manager through the canvas; null without one.
    CLayerManager* LayerManager() const;
    // Opens a custom record, lets `payload` write into it, and closes it.
    template <class F>
    [[nodiscard]] long WriteEventRecord(long type, long value, long extra, F&& payload);
    // Empties the visibility buffer and forgets its layer.
    void DropPendingHide();
    // A pending visibility change for `index` or above moves up by `step`.
    void ShiftPendingHide(long index, long step);
};
