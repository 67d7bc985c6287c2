/*
 * Applies the dialog's effect to a layer, first as a preview built up in steps and then for good.
 * PreparePreviewForShow sets the working bounds and, under a selection, saves the old cells.
 * StartAdjustment then renders the area seen in the preview pane at once and arms a wait, after
 * which the heartbeat calls PreviewStep to do one visible tile at a time. Preview steps and
 * DoFinalAdjustment both go through AdjustLayerRect, which writes to a work layer or to the real
 * one. The saved cells are addressed relative to m_rcBounds, so the two must be set together.
 * Non-zero long results are errors.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "CAdjustmentDlgBase.h"
#include "CCanvas.h"
#include "CCanvasFace.h"
#include "CGlintReach.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CQK3RendererFace.h"
#include "CSelectionUtilsFace.h"
#include "CTimer.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCMaths.h"
#include "gCMemFile.h"
#include "gCProgress.h"
#include "gCRPoint.h"

namespace
{
// Stands the work layer in the layer manager's list for one preview step
// and puts the layer back however the step ends.
class CStandIn
{
public:
    CStandIn(CLayerManager& layers, long index, CLayerBase* standIn) : m_Layers(layers), m_nIndex(index)
    {
        // The original must be read before the slot is overwritten, because the destructor has no
        // other way to find it. The index isn't checked here, so the caller must pass a valid one.
        m_pOriginal = m_Layers.m_aLayers[index];
        (void)m_Layers.m_aLayers.SetAt(index, standIn);
    }
    ~CStandIn() { (void)m_Layers.m_aLayers.SetAt(m_nIndex, m_pOriginal); }
    CStandIn(const CStandIn&) = delete;
    CStandIn& operator=(const CStandIn&) = delete;

private:
    CLayerManager& m_Layers;
    long m_nIndex;
    CLayerBase* m_pOriginal;
};

// A document point in the window: the canvas's own mapping with mirroring
// and turn, or, for a canvas of another kind, its zoom and offset.
void ToView(CCanvasFace* canvas, gCRPoint& point)
{
    if (auto* real = dynamic_cast<CCanvas*>(canvas))
    {
        real->UnTranslate(point);
        return;
    }
    // With scale 2 and offset (10, 5), the document point (3, 4) lands at (16, 13).
    const float scale = canvas->ViewScale();
    const gCPoint at = canvas->ViewPosition();
    point = gCRPoint(point.x * scale + float(at.x), point.y * scale + float(at.y));
}

gCRect CanvasRect(CCanvasFace* canvas)
{
    return gCRect(0, 0, canvas->DocumentWidth(), canvas->DocumentHeight());
}
} // namespace

bool CAdjustmentDlgBase::HasUsableSelection(gCRect* extents) const
{
    CCanvasFace* canvas = Canvas();
    if (!canvas || !canvas->HasSelectionMask() || !canvas->SelectionMask())
        return false;
    CSelectionUtilsFace* utils = CSelectionUtilsFace::m_pInstalled;
    if (!utils)
        return false;
    const gCRect found = utils->SelectionExtents(canvas);
    // Empty or inverted extents count as no selection, so callers then work on the whole canvas.
    // The test uses the extents as found; only the copy handed back is clipped to the canvas.
    if (!(found.right >= 0 && found.left < found.right && found.top < found.bottom))
        return false;
    if (extents)
        *extents = found.Intersection(CanvasRect(canvas));
    return true;
}

// Copies the layer's cells inside m_rcBounds, so the bounds must be set first. With a null layer
// the map is sized but not filled. Returns 5 when memory runs out.
long CAdjustmentDlgBase::MakeSavedCells(CLayer* layer)
{
    try
    {
        if (!m_pSavedCells)
            m_pSavedCells = std::make_unique<CPaintCellMap>();
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    if (m_pSavedCells->SetSize(m_rcBounds.Width(), m_rcBounds.Height()))
    {
        // A map that failed to take its size is dropped, since other methods take a non-null
        // m_pSavedCells as ready for use.
        m_pSavedCells.reset();
        return 5;
    }
    if (!layer)
        return 0;
    // The source is limited to the bounds and the target is the whole map, so document point
    // (left, top) of the bounds becomes cell (0, 0).
    CPaintCellNav from(&layer->PaintCellMap(), &m_rcBounds);
    CPaintCellNav to(m_pSavedCells.get(), nullptr);
    return to.Blit(from);
}

long CAdjustmentDlgBase::PreparePreviewForShow()
{
    CCanvasFace* canvas = Canvas();
    if (!Backbone() || !canvas)
        return 0;
    // Stepping is stopped before the images are dropped. They belong to the previous showing and
    // are built again on demand by AdjustLayerRect.
    m_nPreviewState = kFinished;
    m_pRenderedLayer.reset();
    m_pWorkLayer.reset();
    m_pShownLayer = TargetLayer();
    gCRect extents;
    if (HasUsableSelection(&extents))
    {
        m_rcBounds = extents;
        if (long r = MakeSavedCells(TargetPaintLayer()))
            return r;
        if (!TargetPaintLayer())
            return 0;
    }
    else
    {
        // Without saved cells ApplySelectionMerge returns at once, so the effect covers the whole
        // canvas unblended.
        m_pSavedCells.reset();
        m_rcBounds = CanvasRect(canvas);
    }
    return SetPreviewBlank(0);
}

long CAdjustmentDlgBase::StartAdjustment()
{
    if (!Backbone() || !Canvas())
        return 0;
    if (!PreviewWidget())
        return 22;
    CLayerBase* layer = TargetLayer();
    if (!layer || layer->LayerType() != CLayerBase::kLayerPaint)
        return 0;
    if (!layer->LayerVisible())
    {
        (void)SetUIData(msgLayerHidden, this, 0);
        return 0;
    }
    if (layer->LayerLockAll() || layer->PreservePixels())
    {
        (void)SetUIData(msgLayerLocked, this, 0);
        return 0;
    }
    // The pane's area is done right away so that a control change shows at once; the other tiles
    // wait for the heartbeat.
    if (long r = AdjustLayerRect(m_rcSource, 1))
        return r;
    (void)ShowSourceInPreview(1);
    // Each control change comes back through here and restarts the wait, so the tile scan begins
    // only after the controls have rested for kRestMilliSeconds.
    m_nPreviewState = kWaiting;
    m_nLastStepTime = uint32_t(CTimer::MilliSeconds());
    return 0;
}

long CAdjustmentDlgBase::MakeRenderedLayer()
{
    CVTLBackboneFace* backbone = Backbone();
    CCanvasFace* canvas = Canvas();
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    if (!renderer)
        return 6;
    // No progress here: the first step runs while the dialog is being shown,
    // and a progress opened then keeps the dialog's window from taking its
    // size. Rendering one layer takes a moment only.
    try
    {
        auto rendered = std::make_unique<CImage>();
        if (rendered->SetSize(canvas->DocumentWidth(), canvas->DocumentHeight()) || !rendered->HasPixels())
            return 5;
        // The member is replaced only once the new image has its size and pixels.
        m_pRenderedLayer = std::move(rendered);
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    canvas->ResetInvLut();
    // The layer index narrows the render to the target layer, where the preview's composite render
    // passes -1. If this fails the image is already stored, so AdjustLayerRect drops it and the
    // next call tries again.
    return renderer->Render(m_pRenderedLayer.get(), canvas, 1, 0, m_nLayerIndex, nullptr, 0);
}

// Clones the layer by writing its data to a memory file and loading that into a new layer of the
// same size. The member is set only when the load has succeeded.
long CAdjustmentDlgBase::MakeWorkLayer(CLayer* layer)
{
    try
    {
        auto work = std::make_unique<CLayer>();
        if (work->SetSize(layer->Width(), layer->Height()))
            return 5;
        gCMemFile memory;
        if (long r = layer->PersistLayerPropertyUndoData(&memory))
            return r;
        const int64_t length = memory.Length();
        // Writing leaves the position at the end, so it must go back to 0 before the load reads
        // the same bytes.
        if (long r = memory.SetFilePos(0))
            return r;
        gCProgress progress(100, gCString(), 2);
        if (long r = work->LoadLayerData(&memory, length, &progress))
            return r;
        m_pWorkLayer = std::move(work);
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    return 0;
}

// The one path for both modes. With preview 0 the layer is both source and destination; otherwise
// the result goes to the work layer, which is composited in the layer's place and then cleared.
long CAdjustmentDlgBase::AdjustLayerRect(gCRect rect, long preview)
{
    CVTLBackboneFace* backbone = Backbone();
    CCanvasFace* canvas = Canvas();
    if (!backbone || !canvas)
        return 0;
    CLayer* layer = TargetPaintLayer();
    CLayerManager* layers = canvas->LayerManager();
    if (!layer || !layers)
        return 0;
    // One extra pixel on each side, kept inside the bounds: (10, 10, 20, 20) becomes (9, 9, 21,
    // 21), or (9, 9, 15, 15) if the bounds end at 15.
    rect = gCRect(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1).Intersection(m_rcBounds);
    if (rect.IsEmpty())
        return 0;
    // Made on first need and kept for the later steps, so a run of tiles pays for one render.
    if (m_fNeedsRenderedLayer && !m_pRenderedLayer)
        if (long r = MakeRenderedLayer())
        {
            m_pRenderedLayer.reset();
            return r;
        }

    if (!preview)
    {
        m_pWorkLayer.reset();
        long result = 0;
        try
        {
            result = DoAdjustment(layer, layer, rect, 0);
        }
        catch (const std::bad_alloc&)
        {
            result = 5;
        }
        if (result)
            return result;
        // The merge blends old cells into the adjusted ones, so it has to follow a successful
        // adjustment.
        if (long r = ApplySelectionMerge(layer, rect))
            return r;
        (void)layer->RebuildThumbnail(gCRPoint(float(layer->Width()), float(layer->Height())));
        (void)SetBackboneData(msgCanvasRefresh, this, 1);
        return 0;
    }

    if (!m_pWorkLayer)
        if (long r = MakeWorkLayer(layer))
            return r;
    CLayer* work = m_pWorkLayer.get();
    long result = 0;
    long merge = 0;
    {
        // The scope matters: the work layer must be in the list while the renderer composites, and
        // the real layer must be back before the work layer is cleared below.
        CStandIn standIn(*layers, m_nLayerIndex, work);
        try
        {
            result = DoAdjustment(work, layer, rect, 1);
            if (result == 0)
                merge = ApplySelectionMerge(work, rect);
            if (result == 0 && merge == 0)
            {
                canvas->ResetInvLut();
                CImage* composite = canvas->CompositeImage();
                const gCRect dirty =
                    composite ? rect.Intersection(gCRect(0, 0, composite->GetWidth(), composite->GetHeight()))
                              : gCRect();
                if (!dirty.IsEmpty())
                {
                    // Row and column extents are inclusive while the rectangle's right and bottom
                    // are not, hence the minus one: (9, 9, 21, 21) marks rows and columns 9 to 20.
                    for (int32_t y = dirty.top; y < dirty.bottom; ++y)
                        canvas->AddRowExtent(y, dirty.left, dirty.right - 1);
                    canvas->AddMinMaxY(dirty.top, dirty.bottom - 1);
                    canvas->AddMinMaxX(dirty.left, dirty.right - 1);
                    CQK3RendererFace* renderer = backbone->CurrentRenderer();
                    result = renderer ? renderer->Render(composite, canvas, 0, 0, -1, nullptr, 0) : 0;
                }
            }
        }
        catch (const std::bad_alloc&)
        {
            result = 5;
        }
    }
    (void)work->Clear();
    // At most one of the two is non-zero, because the merge runs only after result 0 and the
    // render only after merge 0.
    return merge ? merge : result;
}

// Brings the saved cells back in proportion to the selection mask, after the effect has been
// written over the rectangle. It does nothing without saved cells or a usable selection.
long CAdjustmentDlgBase::ApplySelectionMerge(CLayer* layer, gCRect rect)
{
    CCanvasFace* canvas = Canvas();
    if (!canvas || !layer || !m_pSavedCells || !HasUsableSelection(nullptr))
        return 0;
    CImage16* mask = canvas->SelectionMask();
    rect = rect.Intersection(m_rcBounds);
    if (rect.IsEmpty())
        return 0;
    CImNav16 weights(mask, &rect);
    if (!weights.GetPixels())
        return 5;
    gCRect savedRect = rect;
    // Moves from document to saved-map coordinates: with bounds starting at 100, a rectangle
    // starting at 120 reads from saved column 20.
    savedRect.Offset(-m_rcBounds.left, -m_rcBounds.top);
    CPaintCellNav saved(m_pSavedCells.get(), &savedRect);
    CPaintCellNav cells(&layer->PaintCellMap(), &rect);
    const CPaintCell zero;
    for (int32_t y = 0; y < rect.Height(); ++y)
    {
        const uint16_t* row = weights.Row(y);
        saved.StartAt(0, y);
        cells.StartAt(0, y);
        for (int32_t x = 0; x < rect.Width(); ++x)
        {
            const CPaintCell* before = saved.GetNext(1);
            const CPaintCell& was = before ? *before : zero;
            // The high byte of the 16-bit mask is the weight, so 0x80FF gives 128 and values below
            // 256 give 0, which leaves the adjusted cell as it is.
            const uint32_t weight = row[x] >> 8;
            // Both navigators must advance for each pixel, even at weight 0, or they would drift
            // from the mask column. The flag is 0 only where saved paint has to be written back; a
            // null cell is passed over.
            CPaintCell* cell = cells.GetNext(weight != 0 && !was.IsEmpty() ? 0 : 1);
            if (!cell || weight == 0)
                continue;
            cell->Lerp255(was, weight);
        }
    }
    return 0;
}

long CAdjustmentDlgBase::DoFinalAdjustment()
{
    CCanvasFace* canvas = Canvas();
    if (!Backbone() || !canvas)
        return 0;
    gCProgress progress(100, gCString(), 1);
    canvas->ResetInvLut();
    m_nPreviewState = kFinished;
    gCRect extents;
    if (HasUsableSelection(&extents))
    {
        m_rcBounds = extents;
        // Cells saved when the dialog was shown are kept, as they hold the layer before the
        // effect. They are made here when there are none yet.
        if (!m_pSavedCells)
        {
            CLayer* layer = TargetPaintLayer();
            if (!layer)
                return 0;
            if (long r = MakeSavedCells(layer))
                return r;
        }
    }
    else
        m_rcBounds = CanvasRect(canvas);
    CImage* composite = canvas->CompositeImage();
    const gCRect whole = composite ? gCRect(0, 0, composite->GetWidth(), composite->GetHeight()) : CanvasRect(canvas);
    // The rectangle may be larger than the bounds, since AdjustLayerRect clips it to them.
    const long r = AdjustLayerRect(whole, 0);
    if (r == 0)
        InvalidateWholeView(canvas);
    return r;
}

// --- The tile scan ---

gCRect CAdjustmentDlgBase::PreviewTile(int32_t column, int32_t row) const
{
    // With a tile size of 64, column 2 and row 1 give (128, 64, 192, 128). Tiles at the edge may
    // reach past the canvas; callers clip them.
    return gCRect(column * m_nTileSize, row * m_nTileSize, column * m_nTileSize + m_nTileSize,
                  row * m_nTileSize + m_nTileSize);
}

bool CAdjustmentDlgBase::TileCounts(const gCRect& tile) const
{
    CCanvasFace* canvas = Canvas();
    if (!canvas || tile.Intersection(m_rcBounds).IsEmpty())
        return false;
    // The canvas may be turned or mirrored, so all four corners are mapped and their bounding box
    // is tested against the widget. On a turned canvas this can admit a tile just out of sight,
    // which costs only a step.
    gCRPoint corners[4] = {gCRPoint(float(tile.left), float(tile.top)), gCRPoint(float(tile.right), float(tile.top)),
                           gCRPoint(float(tile.left), float(tile.bottom)),
                           gCRPoint(float(tile.right), float(tile.bottom))};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int k = 0; k < 4; ++k)
    {
        ToView(canvas, corners[k]);
        minX = k ? std::min(minX, corners[k].x) : corners[k].x;
        minY = k ? std::min(minY, corners[k].y) : corners[k].y;
        maxX = k ? std::max(maxX, corners[k].x) : corners[k].x;
        maxY = k ? std::max(maxY, corners[k].y) : corners[k].y;
    }
    const gCRect view(int32_t(minX), int32_t(minY), int32_t(RoundToLong(double(maxX) + 1.0)),
                      int32_t(RoundToLong(double(maxY) + 1.0)));
    return !view.Intersection(canvas->CanvasWidgetRect()).IsEmpty();
}

long CAdjustmentDlgBase::PanelHeartProc(void* dialog, CWidget*)
{
    auto* self = static_cast<CAdjustmentDlgBase*>(dialog);
    return self ? self->PreviewStep(uint32_t(CTimer::MilliSeconds())) : 0;
}

// Does at most one tile per call and returns 0 when there is nothing to do or the time isn't ripe.
long CAdjustmentDlgBase::PreviewStep(uint32_t now)
{
    CCanvasFace* canvas = Canvas();
    if (!Backbone() || !canvas)
        return 0;
    if (LayerGone())
    {
        // The layer went (deleted, or the painting replaced) while the
        // dialog was up: it closes without applying.
        m_nPreviewState = kFinished;
        DropPreviewObjects();
        m_pShownLayer = nullptr;
        m_nLayerIndex = -1;
        return m_fShown ? Hide(0, 1, -1) : 0;
    }
    if (m_nPreviewState == kFinished)
        return 0;
    if (m_nPreviewState == kWaiting)
    {
        // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
        if (now - m_nLastStepTime < kRestMilliSeconds)
            return 0;
        m_nTileColumn = m_nTileRow = 0;
        m_nPreviewState = kStepping;
    }
    else if (now - m_nLastStepTime <= kStepMilliSeconds)
        return 0;

    // These are the last indices, not counts: width 1000 with tile size 256 gives 3, so columns 0
    // to 3 are scanned. At an exact multiple the extra column lies off the canvas and TileCounts
    // rejects it.
    const int32_t columns = canvas->DocumentWidth() / m_nTileSize;
    const int32_t rows = canvas->DocumentHeight() / m_nTileSize;
    bool found = false;
    bool end = false;
    gCRect tile;
    while (!found && !end)
    {
        tile = PreviewTile(m_nTileColumn, m_nTileRow);
        if (++m_nTileColumn > columns)
        {
            m_nTileColumn = 0;
            // The tile was taken before the position advanced, so the last one is still tested
            // below even though the scan ends here.
            if (++m_nTileRow > rows)
                end = true;
        }
        found = TileCounts(tile);
    }
    if (!found)
    {
        m_nPreviewState = kFinished;
        return 0;
    }
    const gCRect rect = tile.Intersection(m_rcBounds);
    if (AdjustLayerRect(rect, 1))
        return 0;
    gCRect shown(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    // Lit, the glint of the area the step rendered changes the pixels a
    // little around it.
    const CQK3RendererFace* renderer = Backbone()->CurrentRenderer();
    if (renderer && renderer->m_fLightingEnabled)
        shown = shown.Union(CGlintReach::Written(gCRect(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1),
                                                 canvas->DocumentWidth(), canvas->DocumentHeight()));
    const double scale = canvas->ViewScale();
    canvas->InvalidateVCanvasArea(gCRect(int32_t(RoundToLong(shown.left * scale)),
                                         int32_t(RoundToLong(shown.top * scale)),
                                         int32_t(RoundToLong(shown.right * scale)),
                                         int32_t(RoundToLong(shown.bottom * scale))),
                                  0);
    // Set after the work, so the next tile has to wait more than kStepMilliSeconds from this
    // step's start.
    m_nLastStepTime = now;
    return 0;
}
