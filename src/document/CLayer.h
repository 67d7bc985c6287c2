#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CImage.h"
#include "CLayerBase.h"
#include "CPaintCellMap.h"
#include "CXFormOverlayManagerFace.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CCanvasInfo;
class CDynamicTransformInfo;
class CImage16;
class CImage8;
class CImNav16;
struct CPreviewUpdate;
class CRegion;
class gCProgress;
class gCStream;

// The paint layer: a layer whose content is a paint-cell map of the document
// size, with an optional paper grain of its own (an 8-bit height image with a
// depth, a scale slider value and an offset) and a thumbnail. Text and
// sticker layers derive from it and keep their rendered content in the map.
//
// Changes of paint are refused under lock all or preserve pixels, a change
// of the paper grain only under lock all; a refusal tells the interface
// (msgLayerLocked), changes nothing and answers what the interface answered.
//
// Threads: everything here runs on the interface thread while no stroke or
// render job runs; strokes reach the cells only through cursors on the map.
class CLayer : public CLayerBase
{
public:
    // The block id of a paint layer's data in a painting file.
    static constexpr uint32_t kFileBlockHeaderID = 0xFF003086;

    CLayer();
    // Lets go of the transform overlay first when it is attached to this
    // layer, so that no callback of the overlay reaches a layer half gone.
    ~CLayer() override;

    // msgCanvasInfo: HandleLayerInfoRequest with the data as the record and
    // the flag as the apply flag. Everything else goes to the base.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- The base's operations ---
    // The map's resize (6 for a missing record, the map's refusals and
    // errors passed on with the layer unchanged), then the base's size.
    [[nodiscard]] long Resize(const SDocResize* resize) override;
    // A quarter turn of the map (clockwise for a non-zero direction); the
    // map's error is passed on with the layer unchanged.
    [[nodiscard]] long RotateDocument90(long direction) override;
    long IsEmptyLayer() const override;
    long Width() const override { return m_mapPaintCells.Width(); }
    long Height() const override { return m_mapPaintCells.Height(); }
    gCPoint Size() const override { return gCPoint(m_mapPaintCells.Width(), m_mapPaintCells.Height()); }
    // Sizes the map (6 for a side outside 0 .. INT32_MAX), then gives the
    // thumbnail the default size when there is one.
    [[nodiscard]] long SetSize(long width, long height) override;
    // 6 unless both layers are paint layers; refused under lock all or
    // preserve pixels. The source's size, properties, locks, paper depth,
    // scale and grain and its cells; the name stays.
    [[nodiscard]] long Copy(const CLayerBase* source) override;
    // Keeps the paper grain in place through a document resize from
    // previousSize.
    void UpdatePaperOffset(const SDocResize* resize, const gCPoint& previousSize) override;
    [[nodiscard]] long Unload() override { return m_mapPaintCells.Unload(); }
    [[nodiscard]] long Load() override { return m_mapPaintCells.Load(); }
    long IsLoaded() const override { return m_mapPaintCells.IsSpilled() ? 0 : 1; }

    // --- The paint layer's own operations, in the order derived layers
    // continue ---
    virtual uint32_t FileBlockHeaderID() const { return kFileBlockHeaderID; }
    virtual void SetPaperTextureDepth(float depth) { m_rPaperTextureDepth = depth; }
    virtual float PaperTextureDepth() const { return m_rPaperTextureDepth; }
    virtual void SetPaperTextureScale(float scale) { m_rPaperTextureScale = scale; }
    virtual float PaperTextureScale() const { return m_rPaperTextureScale; }
    // Keeps a copy of the image (none for null). Nothing when the image is
    // the layer's own copy; refused under lock all; 5 when the copy cannot
    // be made (the layer then keeps none).
    [[nodiscard]] virtual long SetPaperTexture(CImage8* image);
    virtual CImage8* PaperTexture() const { return m_pimPaperTexture.get(); }
    virtual void SetPaperTextureOffset(const gCRPoint& offset) { m_ptPaperTextureOffset = offset; }
    virtual gCRPoint PaperTextureOffset() const { return m_ptPaperTextureOffset; }
    virtual CPaintCellMap& PaintCellMap() { return m_mapPaintCells; }
    virtual const CPaintCellMap& PaintCellMap() const { return m_mapPaintCells; }
    virtual CImage& Thumbnail() { return m_imThumbnail; }
    virtual void GetLayerActiveBlocks(CRegion& region) const { m_mapPaintCells.GetActiveBlocks(region); }
    virtual gCRect GetLayerActiveArea(CImage16* mask) const { return m_mapPaintCells.GetLayerActiveArea(mask); }
    // Empties the map.
    [[nodiscard]] virtual long Clear();
    // Clears the wet flag of every cell there is; makes no tile.
    [[nodiscard]] virtual long Dry();
    // Sets the wet flag of every cell that holds paint; empty cells stay
    // empty.
    [[nodiscard]] virtual long ReWet();
    // Turns a flat picture into wet paint with relief of height h (in cell
    // height units): the paper grain's relief when every cell is opaque and
    // the layer has a grain, otherwise an even relief.
    [[nodiscard]] virtual long AddBumpToFlatPaint(long height);
    // AddBumpToFlatPaint given only to the cells marked in painted (one
    // flag a cell, row by row across the map): a picture painted onto a
    // layer leaves the paint around it, its metal and wetness, as it was.
    [[nodiscard]] long AddBumpToPaintedCells(long height, const std::vector<bool>& painted);
    // The layer's alpha cropped to its paint with a border of that many
    // pixels on every side; origin receives the image's top-left corner in
    // the layer. Null when nothing is painted, for a negative border, or
    // when the image cannot be made.
    virtual std::unique_ptr<CImage8> CreateAlphaMapFromLayer(long border, gCPoint& origin);
    // Hands this layer's cells, properties and grain over to another paint
    // layer; this layer is left empty and without a grain.
    [[nodiscard]] virtual long MoveToPaintLayer(CLayer* destination);
    // The canvas info's paper scale, depth and grain.
    [[nodiscard]] virtual long SetFromCanvasInfo(const CCanvasInfo& info);
    // The canvas-info exchange: applies the record (refused under lock all
    // or preserve pixels; then msgCanvasRefresh to the backbone, whose result is
    // the result) or fills it with the layer's paper. 0 for a missing
    // record.
    [[nodiscard]] virtual long HandleLayerInfoRequest(CCanvasInfo* info, long apply);

    // --- Merge and row compositing ---
    // Blends this layer's cells x0 .. x1 - 1 of row y onto dest (index 0 at
    // column x0) with the layer's mode and opacity times the pass-through
    // factor f; i is the layer's stack index, which seeds dissolve as the
    // renderer does. Nothing for a hidden layer (itself or by its group), a
    // weight of 0, or a row or columns outside the map. Any thread, each
    // with its own row.
    virtual void CompositeColourPaintLayer(long i, long x0, long x1, long y, CPixel* dest, float f);
    // Composites the stack range between indices a and b (either order)
    // into this layer's cells: colours by each layer's mode and opacity,
    // height by its bump mode, shine with the wet flag and metal by its
    // weight; groups through the render pipe with thread index 0. The
    // layers below the range are the backdrop the range blends against,
    // unless the result keeps the one mode of the range (two paint layers
    // of one mode, or a whole group). This layer may lie in the range.
    // Layers of another size than this one add only where they overlap it.
    // 0 (also for a range of one layer); 1 for a range whose top lies in a
    // group structure that is not valid; 5 when memory runs out before
    // anything changed, or when some merged paint found no tile to land in
    // (the rest is laid); the notice's answer under lock all or preserve
    // pixels.
    [[nodiscard]] long Merge(const gCArray<CLayerBase*>& layers, long a, long b, gCProgress* progress);

    // Centres the grain on the document: the offset is the half difference
    // of the grain's and the canvas's sizes, wrapped into the grain. Nothing
    // without grain or canvas.
    void SetQK3PaperTextureOffset();

    // --- Live transform (CLayerTransform.cpp) ---
    // The move tool's hit: 2 for a point (layer cells) outside the layer or
    // over an empty cell (a cell with relief but no alpha is paint), else
    // SetXFormOverlay's result.
    [[nodiscard]] long HitTransformObject(const gCRPoint& point) override;
    // Attaches the backbone's transform overlay over the layer's painted
    // area (cut to the canvas, centred on the area); refused under lock all
    // or preserve position. 0 also when nothing is painted.
    [[nodiscard]] virtual long SetXFormOverlay();
    // Text and sticker layers attach the overlay by an index.
    using CLayerBase::SetXFormOverlay;
    // The overlay's callback: draws the layer live where the record puts it
    // and, once per attachment, hands the transform on to be applied (Enter,
    // or a detach without Enter or cancel) or discarded (cancel).
    static long XFormCallbackProc(void* context, int64_t index, CXFormOverlayManagerFace::CXFormParams& params,
                                  long code);
    // Resamples the cells through the transform into a map of that size,
    // within the canvas's selection unless ignoreSelection; refused under
    // lock all or preserve position. 0 or the map's error.
    [[nodiscard]] virtual long Transform(const CDynamicTransformInfo& info, const gCPoint& size,
                                         long ignoreSelection);

    // --- Thumbnail ---
    // The layer's paint over a checkerboard, drawn from the cells into
    // m_imThumbnail only where m_rcThumbnailChange says the layer changed,
    // and copied from there into the layer list's image widget on request.
    //
    // Same size as now: 0, nothing. Otherwise the thumbnail is made anew at
    // that size, cleared (its error returned: 6 for a negative side, 5 when
    // memory runs out), and the whole layer counts as changed.
    [[nodiscard]] long SetThumbnailSize(long width, long height) override;
    // Widens the area changed since the thumbnail was drawn.
    virtual void AccrueThumbnailChange(const gCRect& change);
    // Draws the whole thumbnail, without a selection.
    [[nodiscard]] virtual long RebuildThumbnail(const gCRPoint& layerSize);
    // Draws the thumbnail pixels of `area` (thumbnail coordinates) for a
    // layer of layerSize cells. When the selection mask has pixels and it
    // and maskLayer both have the layer's size, maskLayer's paint shows
    // through the mask as it would once merged. 0 without drawing when there
    // is no thumbnail, no map or a side below 2; 5 when the thumbnail cannot
    // be walked.
    [[nodiscard]] virtual long UpdateThumbnailImage(const gCRect& area, const gCRPoint& layerSize, CImage16* mask,
                                                    CLayer* maskLayer);
    // Brings the part of the widget's image that shows changed paint up to
    // date: redraws it (unless only a copy was asked for) and copies it into
    // the widget, which is told to repaint it. The change is forgotten once
    // copied; when the drawing or the copy fails (5 for an image that cannot
    // be walked, or the step's error) it is kept for the next request.
    [[nodiscard]] virtual long UpdateThumbnailImWidget(const CPreviewUpdate& update, const gCRPoint& layerSize);
    // Draws the whole thumbnail after a picture was pasted or imported: the
    // layer fitted into the thumbnail with its proportions kept, over the
    // checkerboard. 0, 5, or the stretch's error (what was drawn stays).
    [[nodiscard]] long BuildThumbnailForPaste();

    // --- Layer blocks of a stored layer (CLayerBlocks.cpp) ---
    // The data block, then the base block. b = 1 adds the canvas settings
    // and the canvas paper (the bottom layer of a whole painting); a mask
    // with selected pixels limits the cells to the box of its selection.
    // The cells are loaded for the while and unloaded again when they were.
    [[nodiscard]] long SaveLayerData(gCStream* stream, long a, long b, CImage16* mask, gCProgress* progress) override;
    // The parameter record with the depth's sign, the grain's handle and
    // the base block's undo form: one length for every paint layer.
    [[nodiscard]] long PersistLayerPropertyUndoData(gCStream* stream) override;
    // For text and sticker layers a plain paint-layer copy after a marker,
    // for readers that know paint layers alone; nothing for a paint layer.
    [[nodiscard]] long SaveRedundantLayerDataForQK2(gCStream* stream, long a, long b, gCProgress* progress) override;
    // The data block's records; the base block's go to the base.
    [[nodiscard]] long ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length,
                                               gCProgress* progress) override;
    // The 56-byte parameter record: the depth written as its size when
    // absoluteDepth is set (its sign then travels in a record of its own),
    // the document's canvas settings when canvasSettings is set.
    [[nodiscard]] virtual long SaveLayerParams(gCStream* stream, long absoluteDepth, long canvasSettings);
    // Records of a subclass at the end of the data block; nothing here.
    [[nodiscard]] virtual long SaveExtraLayerData(gCStream* stream, CImNav16* mask);

protected:
    // The data block: the given id, canvas paper when b = 1, the grain, the
    // cells when `cells` is set (limited by the mask cursor, the origin of
    // `saved` after them), the depth's sign and, unless `plain`, the
    // subclass's records.
    [[nodiscard]] long WriteDataBlock(gCStream& stream, uint32_t id, long b, bool cells, bool plain,
                                      CImNav16* mask, const gCRect& saved, gCProgress* progress);
    // The five cell passes under record 0xFF003089.
    [[nodiscard]] long WriteCellPasses(gCStream& stream, CImNav16* mask, gCProgress* progress);
    // The readers of the parameter record, a stored grain and the passes.
    [[nodiscard]] long ReadLayerParams(gCStream& stream, int64_t length);
    [[nodiscard]] long ReadPaperTexture(gCStream& stream, int64_t length);
    [[nodiscard]] long ReadCellPasses(gCStream& stream, int64_t& length, gCProgress* progress);

public:
    // --- Fields ---
    CPaintCellMap m_mapPaintCells;
    // Negative inverts the grain.
    float m_rPaperTextureDepth = 0.5f;
    // A slider value of the paper scale curve.
    float m_rPaperTextureScale = 0.5f;
    std::unique_ptr<CImage8> m_pimPaperTexture;
    gCRPoint m_ptPaperTextureOffset;
    CImage m_imThumbnail;
    gCRect m_rcThumbnailChange;
    // The canvas settings a stored layer carried, kept as read.
    float m_rSavedPaperOpacity = 0.0f;
    float m_rSavedPaperShine = 0.0f;
    float m_rSavedPaperReflect = 0.0f;
    float m_rSavedPaperDepth = 0.0f;
    float m_rSavedPaperScale = 0.0f;
    CPixel m_pxSavedPaperColour{0u};

private:
    // The notice of a refusal; its answer is the refusal's result.
    long RefuseLocked();
    long PaintLocked() const { return LayerLockAll() || PreservePixels(); }
    long PositionLocked() const { return LayerLockAll() || PreservePosition(); }
    // A copy of the image (none for null) replaces the layer's grain,
    // whatever the locks: 0, or 5 with no grain kept.
    [[nodiscard]] long TakePaperTexture(CImage8* image);
    // The two reliefs of AddBumpToFlatPaint.
    // Without a mask every cell takes the relief.
    [[nodiscard]] long AddBump(long height, const std::vector<bool>* only);
    void AddTexturedBump(long height, const uint8_t* texels, int32_t rowBytes,
                         const std::vector<bool>* only);
    void AddFlatBump(long height, const std::vector<bool>* only);
    // Every cell of the map's bounds exists and is opaque.
    bool IsFullyOpaque();
    // The thumbnail change is the whole map and the thumbnail is redrawn.
    [[nodiscard]] long RebuildWholeThumbnail();
};
