#pragma once
#include <cstdint>
#include <memory>

#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CPixel.h"
#include "CResourcePool.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCRPoint.h"
#include "gCString.h"

class CCanvasFace;
class CImage;
class CImage8;
class CLayer;
class CLayerBase;
class CMemBlock;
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

    // The layer commands. None is handled yet: 0.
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
    // index; records no undo. 0 and nothing changed for an empty stack, a
    // paint layer, a group or a layer without cells; a locked layer is
    // refused (msgLayerLocked); 5 when the paint layer cannot be made; the
    // hand-over's error with the old layer kept, its paint given back.
    [[nodiscard]] long ConvertOtherToPaintLayer(long index);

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
    std::unique_ptr<CImage> m_imFilterTarget;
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
    // Gives back to `from` whatever a failed hand-over already moved into
    // `to`, so that a failure never loses paint.
    static void UndoFailedMove(CLayer& from, CLayer& to);
};
