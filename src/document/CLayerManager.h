#pragma once
#include <cstdint>
#include <memory>

#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CPixel.h"
#include "CLayerGroupCountInfo.h"
#include "CResourcePool.h"
#include "CXFormOverlayManagerFace.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCString.h"

struct CProjectInfo;
struct SDocResize;
struct gCPoint;

class CCanvasFace;
class CImage;
class CImageBase;
class CImage8;
class CLayer;
class CLayerBase;
class CMemBlock;
class CQK3RendererFace;
class CRegion;
class CScriptManagerFace;
struct CPreviewUpdate;
struct CPluginFilterTargetImageData;
class gCResourceObject;
struct SLayerExport;
class gCStream;
struct SLayerProp;

// The document: the stack of layers with the active one, the paper under
// them, the scratch of a filter run, a temporary mask layer used with the
// selection, and the resources the document holds. Each canvas embeds one.
// The renderer, the tools, the painting-file code and the undo manager read
// the fields directly; every change the interface asks for arrives as a
// command through ProcessData.
//
// Notices: before the stack changes the interface hears msgEndPendingEdits;
// after a change the backbone hears msgCanvasRefresh (re-render) and the
// interface msgCanvasRefresh with 1 (the layer list changed). A refusal is a
// notice to the interface, and what the interface answers is the refused
// operation's result.
//
// Threads: the interface thread only. Render workers read the stack, the
// layers and the paper while a render runs; renders are joined before the
// interface thread changes anything, so nothing here takes a lock.
class CLayerManager : public gCCmdTarget
{
public:
    // An empty document: no layers, the paper at its defaults.
    CLayerManager();
    // Layers first, bottom up, then the scratch and the paper images, the
    // coloured paper's image only when no pool holds it, and the pool last,
    // since the pool may own the images that the fields point to.
    ~CLayerManager() override;
    CLayerManager(const CLayerManager&) = delete;
    CLayerManager& operator=(const CLayerManager&) = delete;

    // The layer commands: the paper's (see the paper block below), and the
    // stack, property, transform and forwarding commands; unknown ids
    // answer 0.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // The active layer; null for an empty stack, which leaves the active
    // index as it is. An index that a deletion left outside the stack is
    // brought back into it and kept.
    CLayerBase* ActiveLayer();
    // Null outside 0 .. count − 1.
    CLayerBase* Layer(long index) const;
    // The lowest index holding the layer; −1 when the stack does not.
    long LayerIndex(const CLayerBase* layer) const;
    // Replaces a text or sticker layer (any layer with paint cells that is
    // not a paint layer) by a paint layer holding its pixels, at the same
    // index, with the old layer's locks and UID; records no undo. 0 and
    // nothing changed for an empty stack, a paint layer, a group or a layer
    // without cells; a locked layer is refused (msgLayerLocked); 5 when the
    // paint layer cannot be made; the hand-over's error with the old layer
    // kept, its paint given back.
    [[nodiscard]] long ConvertOtherToPaintLayer(long index);

    // --- The paper ---
    // The stored form of the paper is the base paper block of the painting
    // file: int32 kBasePaperBlockTag, int64 size of what follows, then
    // tagged records {int32 tag, int64 size, payload}, the coloured-paper
    // block among them as one record.
    static constexpr uint32_t kBasePaperBlockTag = 0xFF003E00u;
    // The grain encoded as PNG; only when there is one and it is asked for.
    static constexpr uint32_t kPaperTextureTag = 0xFF003E01u;
    static constexpr uint32_t kPaperColourTag = 0xFF003E02u;
    static constexpr uint32_t kPaperShineTag = 0xFF003E03u;
    static constexpr uint32_t kPaperReflectTag = 0xFF003E04u;
    static constexpr uint32_t kPaperOpacityTag = 0xFF003E05u;
    static constexpr uint32_t kPaperDepthTag = 0xFF003E06u;
    static constexpr uint32_t kPaperScaleTag = 0xFF003E07u;
    static constexpr uint32_t kPaperFlagTag = 0xFF003E08u;
    // Reserved; readers step over it.
    static constexpr uint32_t kPaperReservedTag = 0xFF003E09u;
    static constexpr uint32_t kPaperOffsetTag = 0xFF003E0Au;
    static constexpr uint32_t kCanvasPresetNameTag = 0xFF003E0Bu;

    // Exchanges the paper with canvas settings. Set (non-zero): the paper
    // takes the record's values, its texture when it has one and the
    // renderer's relief switch when there is a renderer. Get: the record is
    // filled, its texture pointer sharing the manager's own. Either way a
    // coloured paper the record points to goes through
    // ColourPaperBitmapInfo with its image. 0; 6 for a null record; 5 when
    // the texture or the coloured paper's image could not be copied (the
    // paper then has none).
    [[nodiscard]] long HandleCanvasInfoRequest(CCanvasInfo* info, long set);
    // Exchanges the coloured paper. Get (set 0): the record's five fields
    // become the manager's, the image pointer shared, not copied: it stays
    // the manager's to delete. Set: the scale, offset and opacity (held to
    // 0 .. 1) are taken; with replaceImage the image becomes a private copy
    // of the record's (none when it has no pixels) and the reduced copy is
    // rebuilt. The record may share the manager's image: the copy is made
    // before the old image goes. Nothing for a null record. 0; 5 when a copy
    // could not be made.
    [[nodiscard]] long ColourPaperBitmapInfo(CColouredPaperInfo* info, long set, long replaceImage);
    // The grain becomes a private copy of the texture, or none for null.
    // The manager's own texture changes nothing. 0; 5, or the copy's error,
    // when the copy could not be made (the manager then has no texture).
    [[nodiscard]] long SetPaperTexture(CImage8* texture);
    // Centres the grain on the document: the offset is half the difference
    // of the texture's and the document's sides, rounded halves away from
    // zero and wrapped into the texture. Nothing without a canvas or a
    // texture.
    void SetQK3PaperTextureOffset();
    // Writes the base paper block at the stream's position; the grain only
    // with withTexture. 0, 6 for a null stream, or the first write error.
    [[nodiscard]] long SaveBasePaperInfo(gCStream* stream, long withTexture);
    // Reads the base paper block, the stream at its tag. Only what the block
    // holds changes (an absent grain keeps the manager's); without a stored
    // offset the grain is centred. 0 with the stream at the block's end; 16
    // for a block shorter than 20 bytes or running past the stream's end,
    // and for a record whose size is negative or runs past the block's end
    // (the stream then stands at the block's end); 6 for a null stream; or a
    // stream error. A record that cannot be read loses that record only.
    [[nodiscard]] long LoadBasePaperInfo(gCStream* stream);
    // The paper as an undo record keeps it: the base paper block without
    // the grain, then the grain's width and height (32-bit, 0 for none) and
    // its rows of bytes, which no encoding can refuse or slow down. 0, 6 for
    // a null stream, or the first write error.
    [[nodiscard]] long SavePaperState(gCStream* stream);
    // Puts such a paper back as it was written: a grain or coloured paper
    // image it lacks goes, and the painting is redrawn. As
    // LoadBasePaperInfo; 16 for a grain whose size is out of bounds or runs
    // past the stream's end (the grain then goes); or the redraw's answer.
    [[nodiscard]] long RestorePaperState(gCStream* stream);
    // Reads one record of the block, the stream at its payload of `size`
    // bytes. Unknown tags and records too short for their value are left
    // alone; a grain that does not decode leaves none. 0, 5 when memory runs
    // out, the coloured-paper block's error, or a stream error.
    [[nodiscard]] long ParseLoadBlock(gCStream* stream, int32_t tag, int64_t size);

    // --- The notices of the layer commands ---
    // To the backbone: the document changed.
    void NotifyDocumentModified();
    // To the backbone: re-render the whole canvas.
    void NotifyRerender(int64_t value = 0);
    // To the interface: the layer list changed.
    void NotifyLayerListChanged();
    // To the interface: the layer at that index became active.
    void NotifyActiveLayerChanged(long index);
    // To the interface: the stack is about to change.
    void NotifyStackChanging();
    // To the backbone: the tool of that type becomes current.
    void SelectTool(long toolType);
    // Refusals to the interface; the result is what it answered.
    [[nodiscard]] long RefuseLocked();
    [[nodiscard]] long RefuseHidden();
    [[nodiscard]] long RefuseNothingSelected();

    // --- Project creation, document resize and quarter turns ---
    // What a cell of the document costs beside its layers: the canvas's
    // composite (4 bytes), its selection mask (2) and the two sparkle
    // images of a quarter of the cells each (4 bytes a pixel, so 2).
    static constexpr uint64_t kCanvasBytesPerCell = 8;
    // A layer painted all over: one paint cell a cell.
    static constexpr uint64_t kLayerBytesPerCell = 8;
    // The bytes a document of that size needs once `layers` layers are
    // painted all over, its canvas's images with them; the largest value
    // instead of one that overflows. 0 for a side below 1.
    static uint64_t DocumentBytes(int64_t width, int64_t height, int64_t layers);
    // Whether the system can still give a document of that size and that
    // many layers (gCMemory::m_pAvailableBytesProc): 0, or 5 when it
    // cannot. Asked before the open painting is let go, so that a painting
    // too large for the machine is refused while the old one is still
    // whole, instead of being filled page by page until the system ends
    // the program. 0 where the system does not say, and for a side below 1,
    // which is refused elsewhere.
    [[nodiscard]] static long RoomForDocument(int64_t width, int64_t height, int64_t layers);
    // Empties the stack and builds a new document of the project's size from
    // its canvas info (the default canvas info when it has none; a canvas
    // info without coloured paper is pointed at the default one): the paper
    // settings, the coloured paper and the grain (the canvas info's, else
    // image resource 80, else the grain kept), one active paint layer of
    // that size whose type is not fixed yet, and a temporary mask layer of
    // the same size. 6, and nothing changed, for a missing project or a
    // negative side; 5, and nothing changed, when RoomForDocument refuses
    // the size or memory runs out; a layer's SetSize error, nothing changed.
    [[nodiscard]] long CreateProject(CProjectInfo* project);
    // Takes the layers of `staged` (a document read whole before it replaces
    // this one), its active index and, with `withPaper`, its paper; `staged`
    // gets this document's layers and grain in exchange and lets them go
    // with itself. The temporary mask layer stays: both documents have the
    // same size. 0; 5 when the coloured paper's image could not be copied
    // (the document is taken without it).
    [[nodiscard]] long TakeDocument(CLayerManager& staged, bool withPaper);
    // Every layer takes the resize, bottom up, and keeps its grain in place
    // through it; then the document's paper and coloured paper: moved by
    // half the change of size (plus the offset when not stretching) and,
    // when stretching, scaled by the mean ratio of the sides (not below the
    // factor 0.5). 6, and nothing changed, for a missing record or a
    // negative side. A layer's error is returned at once: the layers below
    // it stay resized, it and those above it and the paper stay as they
    // were. Otherwise ResizeTempMaskLayer's result.
    [[nodiscard]] long ResizeDocument(const SDocResize* resize, const gCPoint& oldSize);
    // Turns every layer a quarter turn (clockwise for a non-zero direction),
    // bottom up; then ResizeTempMaskLayer with the canvas's size, which the
    // canvas has swapped already (without a canvas the size the layers now
    // have). A layer that fails turns the layers below it back, so that the
    // document is never left half turned, and its error is returned.
    [[nodiscard]] long RotateDocument90(long direction);
    // The temporary mask layer at that size and empty: emptied when it has
    // that size already, otherwise made anew. 0; 5 when it cannot be made
    // (there is then none); SetSize's error.
    [[nodiscard]] long ResizeTempMaskLayer(long width, long height);
    // Records the parameters of the layer at the index for undo (the top
    // layer for an index above it). 0 and nothing for an empty stack or
    // when there is no undo manager; otherwise the recorder's result.
    [[nodiscard]] long ProtectLayerParamData(long index);

    // --- The stack and its groups; layer names and lookup ---
    // A group is a run of the stack: its header (open or closed) on top, its
    // end marker at the bottom, its members between them. The group fields of
    // every layer are recomputed by RebuildLayerGroupInfo after each change.
    // A stack read from damaged data may hold headers and markers that do
    // not pair; such an entry opens or closes nothing, and a header without
    // its marker is a group of the header alone.

    // The first layer from the bottom with that identity; null (or -1) when
    // none.
    CLayerBase* LayerByUID(uint32_t id) const;
    long LayerIndexByUID(uint32_t id) const;
    // Makes a layer of the type and inserts it at the index (0 .. count), with
    // the document's size and no undo, name or paper. 5 for a type outside
    // 0 .. 5 or without a maker, or no memory; the error of sizing or
    // inserting; the stack then unchanged.
    [[nodiscard]] long AddLayerNoUndo(long index, long type);
    // The full addition: the index is brought into 0 .. count; type -1 makes
    // a paint layer that a tool may still retype. A layer with cells takes
    // the paper of the nearest layer with cells below that has a grain, else
    // the document's; a group takes a unique group name. Records undo when
    // asked and the stack holds two layers or more (automatic: a layer the
    // program adds by itself); a failed record takes the layer out again and
    // is returned.
    [[nodiscard]] long AddNewLayer(long activate, long recordUndo, long type, long index, long automatic);
    // The group walk: drops empty entries (announcing each), recomputes
    // depth, parent, opacity, shown and visible of every layer, then moves
    // the active layer onto the nearest layer with cells when it is not one.
    void RebuildLayerGroupInfo();
    // Switches the active layer without notifying anybody; the index is
    // brought into the stack (-1 for an empty one).
    void SetActiveLayer(long index);
    // 1 when the layer may go: unlocked, and some other layer with cells
    // remains (for a group: some paint layer outside it). 0 otherwise.
    long LayerCanBeDeleted(long index) const;
    // With undo: 6 when the layer may not go (nothing recorded); the error of
    // the record, with nothing deleted; else 0.
    [[nodiscard]] long DeleteLayer(long index);
    // Without undo. A group header takes its group with it. Deleting the
    // active layer activates the one below it.
    void DeleteLayerNoUndo(long index);
    // The header and its whole extent down to its own end marker (the header
    // alone when it has none); the nearest layer with cells below becomes
    // active.
    void DeleteGroupNoUndo(long index);
    // With undo: empties a paint layer, replaces a text or sticker layer by an
    // empty paint layer in its place; the result may be retyped by a tool. 0
    // for an empty paint layer (nothing recorded); 6 for a group; a locked
    // layer is refused (msgLayerLocked); the error of a record, with the
    // layer kept as it was.
    [[nodiscard]] long ClearLayer(long index);
    // Fills info->m_nCount.
    void GetLayerCountInGroup(CLayerGroupCountInfo* info) const;
    // The base, trimmed, or that base numbered (or, for a copy, with the copy
    // word and numbered) so that no layer bears it yet, compared without case
    // and surrounding white space. An empty base stays empty.
    gCString CreateUniqueLayerName(const gCString& base, long copy) const;
    // The layer at the index (brought into the stack) when it is a paint
    // layer (or, with withOthers set, a text or sticker layer); otherwise the
    // nearest such layer below, then above, which is made active through the
    // backbone (msgSetActiveLayer). Null when there is none.
    CLayerBase* FindClosestPaintLayer(long index, long withOthers);
    // The same for layers of exactly that type.
    CLayerBase* FindClosestLayerOfType(long index, long type);
    // A fresh layer of the type in place of the layer at the index, without
    // undo. 0 also when the layer has the type already or is a group entry;
    // 2 for an empty stack or slot; 6 outside the stack; the error of making
    // the new layer, the old one kept.
    [[nodiscard]] long ReplaceLayerWithType(long index, long type);
    // The coverage of the layer's paint as an 8-bit image with a border of
    // `border` pixels; origin receives its place in the layer. Null outside
    // the stack, for an empty slot or a layer without cells.
    std::unique_ptr<CImage8> CreateAlphaMapFromLayer(long index, long border, gCPoint& origin) const;

    // --- Merge, move, copy and flatten ---
    // Each asks the undo manager to record the stack before it changes
    // anything (when recordUndo is set), tells the interface first
    // (msgEndPendingEdits) and leaves the group fields current. The record
    // names the layer acted on (m_nLayer) and the other index (m_nValue);
    // the indices actually used are written back into it before the undo
    // record is made, so that the record holds what was done.
    //
    // Merges the upper of the two layers into the lower one; a text or
    // sticker layer among them becomes a paint layer first. 0 when done or
    // when nothing is to be done (equal indices, a lower entry that holds no
    // cells, an upper one without cells); the locked-layer notice's answer
    // when the lower layer refuses paint; the merge's error with both layers
    // kept.
    [[nodiscard]] long MergeLayer(SLayerProp* prop, long recordUndo);
    // Moves a layer, or a group header with its whole run, so that it (the
    // header) ends at m_nValue; beyond either end means the end. The active
    // index stays as it is and no lock is checked; the re-render is the
    // caller's to ask for.
    void MoveLayer(SLayerProp* prop, long recordUndo);
    // Copies a layer to m_nValue and makes the copy active, or a group
    // header with its whole run so that the copied header ends at m_nValue
    // (the active index then stays). Copies are named after their source;
    // the copy of the layer or header acted on takes the copy word.
    void CopyLayer(SLayerProp* prop, long recordUndo);
    // Composites the whole stack into one unnamed paint layer of the
    // document's size, which becomes the only and active layer. Nothing for
    // fewer than two layers; the stack stays when the merge fails.
    void FlattenDocument(long recordUndo);
    // Composites the group headed at the index into one paint layer that
    // takes the header's visibility, opacity and bump blending (the members
    // are composited as if the header were visible and opaque); an empty
    // group becomes an empty paint layer. Nothing for fewer than two layers,
    // an entry that is no group header or a group without its end marker.
    // A failed merge leaves the stack and the header as they were. 0.
    [[nodiscard]] long MergeGroup(long header, long recordUndo);

    // --- Caching, live tiles and channel export (CLayerManagerChannels.cpp) ---
    // With the flag every layer's cells go to disk; without it the layers
    // shown (visible in their group, group opacity above 0) come back and
    // hidden ones stay spilled. The error of the last layer that failed
    // (the others are still done), else 0.
    [[nodiscard]] long CacheAllLayersToDisk(long toDisk);
    // Adds to the region the document rectangles the renderer must redraw
    // while the layer (-1 every layer) is transformed live: the visible part
    // of the document only. 0, or the region's error.
    [[nodiscard]] long GetDynamicTiles(CRegion& region, long index, CQK3RendererFace* renderer);
    // Renders one layer into the record's colour image and its three relief
    // images (bump, shine, reflection), alone or onto the paper: 0; 6 for a
    // layer without cells or a missing image; 5 when an image cannot be
    // locked; the sizing's error.
    [[nodiscard]] long ExportChannels(SLayerExport* layerExport);

    // --- Live transform of groups and the document (CLayerManagerXForm.cpp) ---
    // Attaches the overlay to the layer at the index (its own attachment),
    // to a group over its members' painted bounds, or to the whole document
    // for -1. Refused for a layer under lock all or preserve pixels. 0 also
    // when nothing is painted.
    [[nodiscard]] long SetXFormOverlay(long index);
    // The overlay's callback for groups and the document: keeps the
    // renderer's live transform equal to the record and, once per
    // attachment, hands it on to be applied or discarded.
    static long XFormCallbackProc(void* context, int64_t index, CXFormOverlayManagerFace::CXFormParams& params,
                                  long code);
    // The move tool's hit at a document point: the active layer, or with
    // pick the topmost shown, unlocked layer painted there (made active).
    // 0 when the overlay was attached, 2 when nothing was hit, else the
    // error or the locked notice's answer.
    [[nodiscard]] long HitTransformObject(const gCRPoint& point, long pick);
    // Resamples the cells of every layer the renderer's live transform
    // concerns and resets it: 0 or the first layer's error.
    [[nodiscard]] long FixTransformedLayers();
    // 1 when the live transform's scales differ and an unlocked text or
    // sticker layer lies in the group at the index (the whole stack for
    // -1), which could not keep them.
    long TestForRequiresRasterization(long index);
    // Turns the text and sticker layers of the group at the index (the whole
    // stack otherwise) into paint: 0 or the first conversion's error.
    [[nodiscard]] long RasterizeLayers(long index);
    // The user's answer to the rasterise question: 1 rasterise and apply, 2
    // apply as they are, 0 discard; other answers change nothing. 0.
    long DoRasterization(long answer);

    // --- Image import (CLayerManagerImport.cpp) ---
    // A new paint layer holding the image just above the active layer,
    // made active: 0; 6 for a missing image or one without pixels; 2 when
    // the image leaves nothing visible (the layer goes again); 5 when memory
    // runs out; a layer operation's error. The caller keeps the image.
    [[nodiscard]] long ImportImageToLayer(CImage* image);
    // Replaces the active paint layer's paint by the image, placed by
    // `placement` (0 stretched, 1 fitted, 2 filling, 3 at its own size
    // centred, 4 tiled), flat and dry, with relief added when asked: 0 also
    // with nothing to do; 6 for a layer that is not a paint layer; the
    // locked notice's answer; 5 when the image cannot be locked.
    [[nodiscard]] long LoadPaintImage(CImage* image, long placement, long relief);
    // Paints the image over the active paint layer as wet paint, sampled by
    // `placement` (0 stretched, 1 fitted, 2 covering, 3 at the scale (0.1 ..
    // 10) moved by `point` layer cells, 4 the same repeated); recorded for
    // undo. The same refusals as the replacing form.
    [[nodiscard]] long LoadPaintImage(CImage* image, long placement, float scale, const gCRPoint& point);

    // --- The layer clipboard (CLayerManagerClipboard.cpp) ---
    // The private flavour: the layer's blocks as SaveLayerData writes them.
    static constexpr const char* kLayerClipboardType = "application/x-pigmora-layer";
    // Puts the layer (under the selection when there is one) on the
    // clipboard as PNG, when the canvas lights it into an image, and in the
    // private flavour. 0 also when there is nothing to copy (with
    // msgNothingToCopy when the layer holds no paint there); 2 when the
    // clipboard refuses the item or the blocks cannot be written.
    [[nodiscard]] long CopyLayerToClipboard(long index);
    // A new layer from the private flavour, placed above the active layer,
    // else from the clipboard's image. 0 also after the nothing-to-paste
    // notice; otherwise the clipboard's, the import's or the render's code.
    [[nodiscard]] long ImportFromClipboardToNewLayer();
    // 1 when the clipboard holds something pasteable, 0 when not, 2 when it
    // cannot be reached.
    long CanPasteFromClipboard();
    // Erases the selected part of the layer (the whole layer through the
    // clear command without a selection). Refused with the locked notice
    // under lock all, preserve position or preserve pixels. 0; 5 when the
    // mask cannot be read; the render's code.
    [[nodiscard]] long CutLayer(long index);

    // --- A filter plug-in's pixel requests (CLayerManagerPluginData.cpp) ---
    // Routes one exchange: the selection mask (a set does nothing), the
    // composite for an index outside the stack (a set gives 6), the filter
    // buffers for the filtered layer, or any other layer's own cells (which
    // marks the record served by that layer). 0; 6 for a missing record, a
    // set on the composite, an empty slot or a layer without cells; another
    // layer's exchange error.
    [[nodiscard]] long ProcessPluginFilterImageData(CPluginFilterTargetImageData* data, long set);
    // Exchanges the record's rectangle of the selection mask (kind 0, read
    // only, one plane, only while the canvas has a selection), the canvas
    // composite (kind 1, read only) or the filtered layer (kind 2: a get
    // reads the source, a set writes the target). One to one when the
    // buffer has the rectangle's size, else a resampled read. Always 0; a
    // request that cannot be served leaves the buffer unchanged.
    long GetSetPluginMaskCompChannelData(CPluginFilterTargetImageData* data, long kind, long set);

    // --- Filter runs (CLayerManagerFilters.cpp) ---
    // Makes the filter buffers for the layer: the source image (its pixels
    // in plug-in order) and the target over a block of width × height × 4
    // bytes (a copy of the pixels with `copy`, else zero), with the input
    // handling applied to the target and, with want24, the target packed to
    // 24 bits in place. Flat paint is read from the cells; paint with relief
    // is rendered alone through the current renderer. The active index is
    // kept. 0 also for an index outside the stack or a non-paint layer
    // (nothing done); a locked layer is refused (msgLayerLocked) with 0; 5
    // when memory or pixel access fails; the renderer's error.
    [[nodiscard]] long PrepareLayerForFilter(long index, long inputHandling, long want24, long copy);
    // Writes the filter's result back into the layer prepared last: a planar
    // result interleaved, a 24-bit one widened to opaque pixels, the output
    // handling applied, undo recorded over the whole layer, then every cell
    // replaced (flat and dry), or with autoMask mixed into the cell through
    // the selection mask with its relief scaled; a layer preserving its
    // transparency keeps each cell's alpha, lost coverage taking the paper
    // colour. Then the shown layers are loaded and the document announced
    // changed. 0 also when there is nothing to write (no such paint layer,
    // no buffers); 5, with nothing written and the buffers kept, when the
    // result does not have the layer's size or cannot be unpacked; the undo
    // record's error (nothing written); the first error of loading a layer
    // (the cells written, the notices not sent).
    [[nodiscard]] long DoPostFilter(long index, long outputHandling, long autoMask, long planar);
    // The plug-in host's prepare and finish commands, value the address of
    // its CPluginFilterTargetInfo (see CLayerManagerFilterCommands.cpp).
    [[nodiscard]] long ProcessFilterCommand(uint32_t id, int64_t value);

    // --- Fields ---
    // Bottom first; the manager owns every layer in it.
    gCArray<CLayerBase*> m_aLayers;
    // A paint layer of the document's size for painting through the
    // selection mask.
    std::unique_ptr<CLayer> m_pTempMaskLayer;
    // May lie outside the stack after a deletion until ActiveLayer is asked.
    int32_t m_nActiveLayer = 0;
    // New layers get a unique default name while set.
    int32_t m_fNameNewLayers = 0;
    CPixel m_pxDefaultPaperColour{0xFFFFFFFAu};
    CPixel m_pxPaperColour{0xFFFFFFFAu};
    float m_rPaperShine = 0.2f;
    float m_rPaperTextureDepth = 0.5f;
    float m_rPaperReflect = 0.0f;
    // A slider value of the paper scale curve.
    float m_rPaperTextureScale = 0.5f;
    // 0 .. 1.
    float m_rPaperOpacity = 1.0f;
    // Kept only for the painting file.
    int32_t m_fPaperFlag = 1;
    gCString m_csCanvasPresetName;
    // Always a private copy of the grain.
    std::unique_ptr<CImage8> m_imPaperTexture;
    gCRPoint m_ptPaperTextureOffset;
    int32_t m_fPaperTextureOffsetLoaded = 0;
    std::unique_ptr<CImage> m_imFilterSource;
    std::unique_ptr<CMemBlock> m_pFilterBuffer;
    // Its pixels lie in m_pFilterBuffer, so it goes before the buffer.
    std::unique_ptr<CImageBase> m_imFilterTarget;
    int32_t m_nFilterLayer = 0;
    // The canvas that embeds the manager; not owned.
    CCanvasFace* m_pCanvas = nullptr;
    // Emptied by project creation.
    CResourcePool m_ResourcePool;
    // Its image is the manager's unless a pool holds it.
    CColouredPaperInfo m_cpColouredPaper;
    std::unique_ptr<CImage> m_imColouredPaperScaled;

    // --- Class data ---
    // What a project brings when it brings none of its own.
    static inline CColouredPaperInfo& m_cpDefaultColouredPaper = CColouredPaperInfo::m_cpDefaultColouredPaper;
    static inline CCanvasInfo& m_ciDefaultCanvasInfo = CCanvasInfo::m_ciDefaultCanvasInfo;

private:
    // The paper commands (msgCanvasInfo, msgDefaultPaperColour,
    // msgCanvasPresetChanged, msgColouredPaper .. msgApplyColouredPaper).
    static bool IsPaperCommand(uint32_t id);
    [[nodiscard]] long ProcessPaperCommand(uint32_t id, const void* data, int64_t value, long flag);
    [[nodiscard]] long ProcessCanvasInfoCommand(const void* data, int64_t value, long flag);
    [[nodiscard]] long ProcessColouredPaperCommand(uint32_t id, const void* data, int64_t value, long flag);
    // The undo record of the coloured paper before a command changes it,
    // with its image when withImage is 1.
    void ProtectColouredPaper(long withImage);
    // The undo record of the painting's paper before a command changes it.
    void ProtectPaper();
    // Drops the reduced copy of the coloured paper and, when the paper has
    // an image drawn at half size or less, makes it again. 0 or 5.
    [[nodiscard]] long RebuildColouredPaperScaled();

    // --- The stack and its groups ---
    // The index of the end marker that closes the group of the header at the
    // index; -1 when the entry is no header or its marker is missing.
    long GroupEndIndex(long header) const;
    // The text of a system string: the application's table, or the text the
    // resources ship with when there is no table or it lacks the id.
    static gCString SystemText(uint32_t id);
    // Gives back to `from` whatever a failed hand-over already moved into
    // `to`, so that a failure never loses paint.
    static void UndoFailedMove(CLayer& from, CLayer& to);

    // --- The command interpreter (CLayerManagerCommands.cpp) ---
    // The record of the name-and-type query: the index is read, the name and
    // the type written for an index inside the stack.
    struct CLayerNameAndType
    {
        int32_t m_nIndex;
        int32_t m_nUnused;
        gCString m_csName;
        int32_t m_nType;
    };
    [[nodiscard]] long ProcessLayerCommand(uint32_t id, const void* data, int64_t value, long flag);
    [[nodiscard]] long ForwardToTextLayer(uint32_t id, const void* data, int64_t value, long flag);
    [[nodiscard]] long ActiveIndexCommand(long* index, long flag);
    [[nodiscard]] long AddLayerCommand(long type, bool automatic);
    [[nodiscard]] long LookupCommand(uint32_t id, SLayerProp* prop, long flag);
    [[nodiscard]] long PropertyCommand(uint32_t id, SLayerProp* prop, long flag);
    [[nodiscard]] long SoloCommand(long index);
    [[nodiscard]] long DryCommand(bool dry, long index);
    [[nodiscard]] long TransformCommand(long index);
    [[nodiscard]] long EndTransformCommand(long commit);
    [[nodiscard]] long TextEditableCommand(long* editable, long flag);
    long ClampedIndex(long index) const;
    static long IsLayerLocked(const CLayerBase* layer);
    void ProtectLayerDataFor(long index);
    [[nodiscard]] long RedrawLayer(CLayerBase* layer);
    // In the document's pool or one of the application's shared pools.
    bool IsResourceHeld(const gCResourceObject* object) const;
    [[nodiscard]] long ThumbnailSizeCommand(long* size, long flag);
    [[nodiscard]] long PreviewCommand(CPreviewUpdate* update);
    // The clipboard commands (CLayerManagerClipboardCommands.cpp).
    static bool IsClipboardCommand(uint32_t id);
    [[nodiscard]] long ClipboardCommand(uint32_t id, int64_t value);
    [[nodiscard]] long PasteCommand();
    // Whether the rich text sees text it can paste on the clipboard.
    static bool ClipboardHoldsText();
    // The script manager while it records; null otherwise.
    static CScriptManagerFace* RecordingScript();
};

// --- Pixel steps of a filter run (CLayerManagerFilters.cpp) ---
// Free functions over plain pixel memory, so that the preparation and the
// write-back share them and they can be measured alone. "Plug-in order" is
// red in the lowest byte, alpha in the highest.
class CPaintCell;
namespace LayerFilterPixels
{
// Input handling on the target before the run: 2..4 matte over opaque
// black, 0x7F grey or white; 5 defringe (see DefringeAlpha); 6..8, 10, 11
// fully transparent pixels become opaque black, 0x7F grey, white, the paper
// or the current colour (both given in cell order). Other codes nothing.
void ApplyInputHandling(uint32_t* pixels, int32_t width, int32_t height, long code, CPixel paper,
                        CPixel current);
// Rebuilds the alpha around painted pixels as a ramp: a left-to-right and a
// right-to-left pass over every row, then a top-to-bottom pass over every
// column. Colours are not changed.
void DefringeAlpha(uint32_t* pixels, int32_t width, int32_t height);
// Packs 4-byte pixels into 3-byte ones (rows at the padded 24-bit stride)
// in place from the start of the block.
void Pack24(unsigned char* block, int32_t width, int32_t height);
// The reverse: 3-byte pixels become 4-byte ones with alpha 255, in place,
// working backwards so that no pixel is overwritten before it is read.
void Widen24(unsigned char* block, int32_t width, int32_t height);
// Interleaves a planar result (one width × height plane per byte of the
// pixel: 4 planes, or 3 for a 24-bit target) into pixels, through scratch
// of its own. 0; 5 when the scratch cannot be had (the block unchanged).
long InterleavePlanes(unsigned char* block, int32_t width, int32_t height, long is24);
// Output handling on the result after the run, in cell order; cellAlpha
// holds the layer's alpha per pixel (for un-matting 2..4). 6, 7, 8, 10, 11
// composite over opaque black, 0x80 grey, white, the paper, the current
// colour; 9 makes every pixel opaque. 1 when the result now counts as
// 32-bit data (codes 6..11), else 0.
long ApplyOutputHandling(CPixel* pixels, const unsigned char* cellAlpha, size_t count, long code,
                         CPixel paper, CPixel current);
// How a filtered pixel goes into its cell.
struct SWriteBack
{
    // Mix through the selection (the mask's high byte per cell) instead of
    // replacing the cell.
    bool m_fAutoMask = false;
    // The result has no alpha of its own: under autoMask only the colour
    // moves and the cell keeps its alpha.
    bool m_fFrom24 = false;
    // The cell keeps its alpha; coverage the filter took away is filled with
    // the paper colour.
    bool m_fPreserveTransparency = false;
    // In cell order.
    CPixel m_pxPaper;
};
// One cell of the write-back; maskHigh is the selection mask's high byte
// there (255 unselected), read only with autoMask.
void WriteBackCell(CPaintCell& cell, CPixel result, uint32_t maskHigh, const SWriteBack& how);
} // namespace LayerFilterPixels
