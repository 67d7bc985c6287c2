#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "CStickerInstance.h"
#include "CStickerLayerFace.h"
#include "CXFormOverlayManagerFace.h"

class CCanvasFace;
class CRegion;
class CUndoRecorder;
class gCProgress;

// A layer (type 5) whose content is a stack of sticker instances, index 0 at
// the bottom. Underneath it is a paint layer: its cells always equal the
// composite of its instances in list order, so rendering, merging, export
// and the painting file treat it as paint. Every change clears the cells the
// changed instances covered and composites again every instance that
// touches that area, only within it.
//
// Interface thread, except the chunks of a composite: they write disjoint
// rows of cells and take the layer's mutex only for the canvas's dirty
// tables and the shared changed rectangle.
class CStickerLayer : public CStickerLayerFace
{
public:
    static constexpr uint32_t kTagInstances = 0xFF003C81u;
    static constexpr uint32_t kTagInstance = 0xFF003C82u;

    // One row chunk of a composite.
    struct SAddStickerThreadData
    {
        CStickerLayer* m_pLayer = nullptr;
        CStickerInstance* m_pInstance = nullptr;
        gCRect m_rcRect;
        gCRect* m_pChanged = nullptr;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        long m_nResult = 0;
    };

    CStickerLayer();
    ~CStickerLayer() override;

    static CLayerBase* Make();

    // --- The face ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long SetXFormOverlay(long index) override;
    using CStickerLayerFace::SetXFormOverlay;
    long StickerInstanceCount() const override { return long(m_aInstances.size()); }
    const CStickerInstanceVariationParam* StickerVariation(long index) const override;
    [[nodiscard]] long InsertStickerInstance(const CStickerInstanceVariationParam& param,
                                             long index, gCRect& bounds, long recordUndo) override;
    [[nodiscard]] long DeleteStickerInstance(long index, gCRect& bounds, long recordUndo) override;
    [[nodiscard]] long UpdateStickerInstance(const CStickerInstanceVariationParam& param,
                                             long index, CRegion& region, long recordUndo) override;
    void MoveStickerInstance(long from, long to) override;
    [[nodiscard]] long RenderChangedStickerRegion(const CRegion& region,
                                                  gCProgress* progress) override;
    [[nodiscard]] long RebuildLayer(gCProgress* progress) override;
    [[nodiscard]] long DoEraserDab(const gCRPoint& centre, float radius, float softness,
                                   float pressure, gCRect& changed) override;
    [[nodiscard]] long Translation(long toolType) override;
    long StickerAtPoint(const gCRPoint& point) override;
    [[nodiscard]] long StickerProperties(CStickerInstanceProp& prop, long apply) override;

    // --- Its own ---
    // InsertStickerInstance at the end of the list.
    [[nodiscard]] long AddStickerInstance(const CStickerInstanceVariationParam& param,
                                          gCRect& bounds, long recordUndo);
    // Clears the cells under the instance and, with `remove`, takes it out
    // of the list. 6 outside the list; 5 for an instance never built.
    [[nodiscard]] long RemoveStickerInstance(long index, long remove);
    // Composites one instance into the cells within the clip; `changed`
    // gets the cells written. 6 outside the list.
    [[nodiscard]] long AddStickerIntoLayer(long index, const gCRect& clip, gCRect& changed);
    // One chunk of rows [first, end) of the rectangle.
    long ChunkAddStickerIntoLayer(CStickerInstance& instance, const gCRect& rect, gCRect& changed,
                                  long firstRow, long endRow);
    static void AddStickerIntoLayerThreadEntry(void* data);

    CStickerInstance* Instance(long index);

    // --- Transforms (CStickerLayerTransform.cpp) ---
    // The overlay on the topmost sticker at the point; 2 when none is hit.
    [[nodiscard]] long HitTransformObject(const gCRPoint& point) override;
    // The overlay's record for an instance: its rectangle at scale 1
    // centred on (0, 0), its scale, turn and mirroring, its origin as the
    // centre.
    CXFormOverlayManagerFace::CXFormParams OverlayRecord(long index);
    static long XFormCallbackProc(void* context, int64_t index,
                                  CXFormOverlayManagerFace::CXFormParams& params, long code);
    // A recorded overlay transform played back onto the instance.
    [[nodiscard]] long TransformSticker(long index, const CXFormOverlayManagerFace::CXFormParams& params);
    // Every instance follows the layer's transform; the cells are made
    // again from them.
    [[nodiscard]] long Transform(const CDynamicTransformInfo& info, const gCPoint& size,
                                 long ignoreSelection) override;
    [[nodiscard]] long Resize(const SDocResize* resize) override;
    [[nodiscard]] long RotateDocument90(long direction) override;
    // The instance given the values, its old and new places composited
    // again and rendered. 6 outside the list.
    [[nodiscard]] long ReplaceInstance(long index, const CStickerInstanceVariationParam& values);
    // Set while the overlay, attached to a sticker, has recorded its undo
    // record; one flag for every sticker layer, as one overlay serves them.
    static inline int32_t m_fStateSaved = 0;

    // --- The paint layer's, overridden ---
    [[nodiscard]] long Clear() override;
    [[nodiscard]] long Copy(const CLayerBase* source) override;
    [[nodiscard]] long SaveExtraLayerData(gCStream* stream, CImNav16* mask) override;
    [[nodiscard]] long ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length,
                                               gCProgress* progress) override;
    [[nodiscard]] long LoadLayerData(gCStream* stream, int64_t length,
                                     gCProgress* progress) override;
    [[nodiscard]] long UpdateThumbnailImage(const gCRect& area, const gCRPoint& layerSize,
                                            CImage16* mask, CLayer* maskLayer) override;

    std::vector<CStickerInstance> m_aInstances;
    std::vector<SAddStickerThreadData> m_aAddJobs;
    std::mutex m_Mutex;

private:
    // The canvas whose dirty tables follow the cells, or null; and this
    // layer's index in its layer manager (-1 when none).
    static CCanvasFace* Canvas();
    long IndexInCanvas() const;
    CUndoRecorder* Undo() const;
    // The locked-layer notice; its answer is the refusal.
    long Refuse();
    // Sets the instance's limit to the layer, its values, and builds it
    // compressed.
    [[nodiscard]] long BuildInstance(CStickerInstance& instance,
                                     const CStickerInstanceVariationParam& param);
    // Clears the cells of the rectangles, then composites every instance
    // within them; the dirty tables learn of it.
    [[nodiscard]] long Recomposite(const CRegion& region, gCProgress* progress);
    void ClearCells(const gCRect& rect);
    // Loads spilled cells for the while.
    class CCellsLoaded;
};

// Registers the maker of sticker layers (type 5) with the layer factory.
void RegisterStickerLayerMaker();
