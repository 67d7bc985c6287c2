// The live transform of a paint layer: the move tool's hit, the overlay's
// attachment and callback, and the resampling once the transform is applied.
#include <cmath>
#include <cstdint>

#include "CCanvasFace.h"
#include "CDynamicTransformInfo.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CQK3RendererFace.h"
#include "CRegion.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layertransform
{
constexpr double kTwoPi = 6.283185307179586;

// Positions become cells by rounding half away from zero.
int32_t RoundToCell(double v)
{
    // The cast drops the fraction toward zero, so half is first added in the value's own
    // direction: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3. Zero takes the -0.5
    // branch and still truncates to 0.
    return int32_t(v + (v > 0.0 ? 0.5 : -0.5));
}

// The move tool's mode: 0 move, rotate and scale, anything else corner
// distortion. Unanswered it stays 0.
int32_t MoveToolMode(gCCmdTarget& asker)
{
    // The address of this local travels as an integer and the answer comes back through it, so it
    // is good only for the duration of the call.
    int32_t mode = 0;
    (void)asker.GetBackboneData(msgMoveToolMode, &asker, int64_t(reinterpret_cast<intptr_t>(&mode)));
    return mode;
}

// The callback's memory of one attachment: the offset last handed to the
// renderer and whether the transform was handed on already. One overlay is
// attached to one layer at a time, so one set serves every paint layer.
struct SLayerXFormState
{
    // Holds the overlay's own offset, before CentredOffset changes it. The renderer keeps the
    // centred one, which could not be compared with what the overlay sends next.
    gCRPoint m_ptCorrectedOffset;
    // Set by handOn and by code 10, cleared by code 0. It keeps codes 1 and 11 from ending the
    // same transform twice.
    bool m_fSaved = false;
};
SLayerXFormState& LayerXFormState()
{
    static SLayerXFormState state;
    return state;
}

// Decides whether the callback has to redraw. Mode and mirroring count in either mode; beyond
// those, mode 0 compares offset, rotation and scale, and other modes compare the four corners
// alone.
bool PreviewChanged(const CXFormOverlayManagerFace::CXFormParams& params, const CDynamicTransformInfo& live,
                    int32_t mode, const gCRPoint& correctedOffset)
{
    if (mode != live.m_nMode)
        return true;
    if (params.m_fFlipH != live.m_fMirrorH || params.m_fFlipV != live.m_fMirrorV)
        return true;
    // The callback stores the rotation negated in the renderer's transform, hence the minus sign
    // here. Dropping it on one side only would make any turned layer look changed on each call.
    if (mode == 0)
        return !(params.m_ptOffset == correctedOffset) || params.m_rRotation != -live.m_rRotation ||
               params.m_rScaleX != live.m_rScaleX || params.m_rScaleY != live.m_rScaleY;
    for (int i = 0; i < 4; ++i)
        if (!(params.m_aptCorners[i] == live.m_aCorners[i]))
            return true;
    return false;
}

// The renderer turns and scales about the document's origin; this offset
// makes the turn and the scale happen about the painted rectangle's centre.
gCRPoint CentredOffset(const CXFormOverlayManagerFace::CXFormParams& params, double cw, double ch)
{
    const double rx = (double(params.m_rcBounds.left) + params.m_rcBounds.right) * 0.5;
    const double ry = (double(params.m_rcBounds.top) + params.m_rcBounds.bottom) * 0.5;
    // The distance from the painted rectangle's centre to the canvas centre. With a canvas 1000
    // wide and a rectangle centred at 300, dx is 200.
    const double dx = cw * 0.5 - rx, dy = ch * 0.5 - ry;
    // The rotation is counted in whole turns: 0.25 becomes a quarter turn in radians.
    const double a = double(params.m_rRotation) * kTwoPi;
    const double sx = params.m_rScaleX, sy = params.m_rScaleY;
    // The correction in the turned frame. Without turn, scale or flip it cancels to 0. With dx =
    // 200, no turn and sx = 0.5 it is -200 + 200 - 100 = -100; a horizontal flip then takes off 2
    // * 200 * 0.5, giving -300.
    double u = -dx * std::cos(-a) - -dy * std::sin(-a) + dx - (1.0 - sx) * dx;
    if (params.m_fFlipH)
        u -= 2.0 * dx * sx;
    double v = -dx * std::sin(-a) + -dy * std::cos(-a) + dy - (1.0 - sy) * dy;
    if (params.m_fFlipV)
        v -= 2.0 * dy * sy;
    // Turns the correction back into canvas axes. The overlay's offset is added outside the turn,
    // so a drag moves the paint the same way at any angle.
    return gCRPoint(float(params.m_ptOffset.x + u * std::cos(a) - v * std::sin(a)),
                    float(params.m_ptOffset.y + u * std::sin(a) + v * std::cos(a)));
}

// Draws the region's rectangles live and has the view show them: 0 or the
// renderer's error.
long DrawLive(CCanvasFace& canvas, CQK3RendererFace& renderer, const CRegion& region, long index)
{
    // The region is in document cells, while invalidation wants view positions, so each rectangle
    // is scaled by the zoom. The first renderer error ends the loop, with earlier rectangles
    // already drawn.
    const float zoom = canvas.ViewScale();
    const gCArray<gCRect>& rects = region.Rects();
    for (long i = 0; i < rects.GetSize(); ++i)
    {
        gCRect rect = rects[i];
        if (long r = renderer.RenderDynamic(canvas.CompositeImage(), &canvas, rect, index, 0))
            return r;
        const gCRect view(RoundToCell(double(rect.left) * zoom), RoundToCell(double(rect.top) * zoom),
                          RoundToCell(double(rect.right) * zoom), RoundToCell(double(rect.bottom) * zoom));
        canvas.InvalidateVCanvasArea(view, 0);
    }
    return 0;
}
} // namespace layertransform

// Returns 2 for a miss: outside the layer, no cell, or an empty cell. On paint it returns whatever
// SetXFormOverlay does. The negated test also turns a coordinate that is not a number into a miss.
long CLayer::HitTransformObject(const gCRPoint& point)
{
    if (!(point.x >= 0.0f && point.x < float(Width()) && point.y >= 0.0f && point.y < float(Height())))
        return 2;
    const int32_t x = layertransform::RoundToCell(point.x), y = layertransform::RoundToCell(point.y);
    // Rounding may reach one past the last cell, where nothing is painted.
    if (x >= Width() || y >= Height())
        return 2;
    CPaintCellNav nav(&m_mapPaintCells, nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    if (!cell || cell->IsEmpty())
        return 2;
    return SetXFormOverlay();
}

// Attaches the overlay to the painted or selected area. A result of 0 does not prove that it was
// attached: having no canvas, no area or no overlay manager also gives 0.
long CLayer::SetXFormOverlay()
{
    if (PositionLocked())
        return RefuseLocked();
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    CLayerManager* document = canvas ? canvas->LayerManager() : nullptr;
    if (!document)
        return 0;
    const long index = document->LayerIndex(this);
    const int32_t mode = layertransform::MoveToolMode(*this);

    // A layer just added (a paste or an import) is placed whole: the
    // selection limits only a layer that was already there.
    CQK3RendererFace* renderer = backbone->CurrentRenderer();
    const bool placingNew = renderer && renderer->DynamicNewLayer();
    CImage16* mask = canvas->HasSelectionMask() && !placingNew ? canvas->SelectionMask() : nullptr;
    const gCRect area = GetLayerActiveArea(mask);
    if (area.left >= area.right || area.top >= area.bottom || area.left < 0)
        return 0;

    const float cw = float(canvas->DocumentWidth()), ch = float(canvas->DocumentHeight());
    gCRRect rect(float(area.left), float(area.top), float(area.right), float(area.bottom));
    // A rectangle wider than the canvas is trimmed equally on both sides, which keeps its centre.
    // For a fully painted layer 1400 wide on a canvas of 1000, cut is 200, leaving 200 to 1200;
    // the offset below of -200 then makes it 0 to 1000.
    if (rect.Width() > cw)
    {
        const float cut = (rect.Width() - cw) * 0.5f;
        rect.left += cut;
        rect.right -= cut;
    }
    if (rect.Height() > ch)
    {
        const float cut = (rect.Height() - ch) * 0.5f;
        rect.top += cut;
        rect.bottom -= cut;
    }
    // From layer cells to canvas positions, with the layer centred on the canvas.
    rect.Offset((cw - float(Width())) * 0.5f, (ch - float(Height())) * 0.5f);

    CXFormOverlayManagerFace::CXFormParams params;
    params.m_nFlags = 0x27u | (mode ? 0x40u : 0x08u);
    params.m_rcBounds = rect;
    if (renderer)
    {
        CDynamicTransformInfo live;
        renderer->GetDynamicTransform(live);
        params.m_ptOffset = gCRPoint(live.m_rOffsetX, live.m_rOffsetY);
    }

    (void)SetUIData(msgEndPendingEdits, this, 0);
    CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager();
    if (!overlay)
        return 0;
    // The callback casts this pointer back to a layer, so the layer must outlive the attachment.
    return overlay->AttachToObject(params, &CLayer::XFormCallbackProc, this, index);
}

// Code 0 resets the shared state, and code 1 finishes without touching the preview. Other codes
// refresh the preview first; then 10 ends the live transform with 0, and 11 hands it on.
long CLayer::XFormCallbackProc(void* context, int64_t index, CXFormOverlayManagerFace::CXFormParams& params, long code)
{
    auto* layer = static_cast<CLayer*>(context);
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    if (!layer || !canvas || !canvas->LayerManager())
        return 0;
    layertransform::SLayerXFormState& state = layertransform::LayerXFormState();
    const int32_t mode = layertransform::MoveToolMode(*layer);

    auto handOn = [&]() {
        if (mode != 0 && (layer->LayerType() == kLayerText || layer->LayerType() == kLayerSticker))
            (void)layer->GetUIData(msgAskRasterise, layer, 0);
        else
            (void)layer->SetBackboneData(msgEndLiveTransform, layer, 1);
        state.m_fSaved = true;
    };

    if (code == 1)
    {
        if (!state.m_fSaved)
            handOn();
        return 0;
    }
    if (code == 0)
    {
        state.m_ptCorrectedOffset = gCRPoint();
        state.m_fSaved = false;
    }
    // Both mode bits are cleared before one is set, since the tool's mode is asked afresh on each
    // call and may differ from the one at attachment.
    params.m_nFlags = (params.m_nFlags & ~0x48u) | (mode ? 0x40u : 0x08u);

    if (CQK3RendererFace* renderer = backbone->CurrentRenderer())
    {
        CDynamicTransformInfo live;
        renderer->GetDynamicTransform(live);
        if (layertransform::PreviewChanged(params, live, mode, state.m_ptCorrectedOffset))
        {
            CRegion region;
            // Asked while the renderer still holds the old transform, and again after the new one
            // is set. Both calls use the region that DrawLive then draws, so this order matters.
            if (long r = canvas->GetDynamicTiles(region, index, renderer))
                return r;
            state.m_ptCorrectedOffset = params.m_ptOffset;
            const gCRPoint offset =
                layertransform::CentredOffset(params, double(canvas->DocumentWidth()), double(canvas->DocumentHeight()));
            live.m_rOffsetX = offset.x;
            live.m_rOffsetY = offset.y;
            live.m_rRotation = -params.m_rRotation;
            live.m_rScaleX = params.m_rScaleX;
            live.m_rScaleY = params.m_rScaleY;
            live.m_fMirrorH = params.m_fFlipH;
            live.m_fMirrorV = params.m_fFlipV;
            for (int i = 0; i < 4; ++i)
                live.m_aCorners[i] = params.m_aptCorners[i];
            live.m_rcSource = params.m_rcBounds;
            live.m_nMode = mode;
            renderer->SetDynamicTransform(live);
            if (long r = canvas->GetDynamicTiles(region, index, renderer))
                return r;
            if (long r = layertransform::DrawLive(*canvas, *renderer, region, index))
                return r;
        }
    }

    if (code == 10)
    {
        (void)layer->SetBackboneData(msgEndLiveTransform, layer, 0);
        state.m_fSaved = true;
    }
    else if (code == 11 && !state.m_fSaved)
        handOn();
    return 0;
}

long CLayer::Transform(const CDynamicTransformInfo& info, const gCPoint& size, long ignoreSelection)
{
    if (PositionLocked())
        return RefuseLocked();
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    if (!canvas)
        return 0;
    // Noted before Load, so that a layer loaded only for this work is unloaded again, even when
    // the transform fails.
    const bool wasLoaded = IsLoaded() != 0;
    if (long r = Load())
        return r;
    CImage16* mask = canvas->HasSelectionMask() && !ignoreSelection ? canvas->SelectionMask() : nullptr;
    long result = m_mapPaintCells.Transform(info, size, mask);
    if (result == 0)
    {
        (void)m_mapPaintCells.CullEmptyBlocks();
        result = RebuildWholeThumbnail();
    }
    if (!wasLoaded)
    {
        const long unloaded = Unload();
        // An earlier error takes precedence over one from unloading.
        if (result == 0)
            result = unloaded;
    }
    return result;
}
