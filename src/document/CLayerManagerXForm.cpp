// The live transform of a group or of the whole document, the move tool's
// hit test, applying the transform to the cells, and the rasterising of
// text and sticker layers a transform would otherwise distort.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CCanvasFace.h"
#include "CDynamicTransformInfo.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CQK3RendererFace.h"
#include "CRegion.h"
#include "CSelectionUtilsFace.h"
#include "CStickerLayerFace.h"
#include "CTextLayerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCProgress.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layerxform
{
// The overlay gives its rotation in whole turns, so 0.25 times this is 1.5708 radians, a quarter
// turn.
constexpr float kTwoPi = 6.28318530718f;

// The cast cuts toward zero, so half a unit is first added on the value's own side: 12.5 becomes
// 13 and -12.5 becomes -13. Zero takes the -0.5 branch and still gives 0.
int32_t RoundAway(double v)
{
    return int32_t(v + (v > 0.0 ? 0.5 : -0.5));
}

// The layer is dereferenced unchecked, so callers test for null first; IsGroupHeader and
// IsTextOrSticker need the same.
bool PositionLocked(const CLayerBase* layer)
{
    return layer->LayerLockAll() || layer->PreservePosition();
}

bool IsGroupHeader(const CLayerBase* layer)
{
    return layer->LayerType() == CLayerBase::kLayerGroupOpen ||
           layer->LayerType() == CLayerBase::kLayerGroupClosed;
}

bool IsTextOrSticker(const CLayerBase* layer)
{
    return layer->LayerType() == CLayerBase::kLayerText || layer->LayerType() == CLayerBase::kLayerSticker;
}

// The callback's memory of one attachment made by the manager.
struct SManagerXFormState
{
    // Holds the overlay's offset as last applied, before the centre correction is added; the
    // renderer's own offset includes that correction and cannot be compared with the overlay's.
    gCRPoint m_ptCorrectedOffset;
    // Set once the end of the transform has been announced, so that a later code 1 does not
    // announce it again.
    bool m_fSaved = false;
};
// One static state serves every manager, so it can describe only one attachment at a time; code 0
// in the callback starts it afresh.
SManagerXFormState& ManagerXFormState()
{
    static SManagerXFormState state;
    return state;
}
} // namespace layerxform

// The lowest entry of the group headed at n: its end marker, or n itself
// when it has none.
static long GroupStart(const gCArray<CLayerBase*>& layers, long n)
{
    // Matches by parent index rather than by counting as GroupEndIndex does, so the group walk
    // must have run since the stack last changed. With a marker at 2, members at 3 and 4 and the
    // header at 5, the marker's parent is 5 and the result is 2.
    for (long i = 0; i < n; ++i)
        if (layers[i] && layers[i]->LayerType() == CLayerBase::kLayerGroupEnd && layers[i]->GroupParentIndex() == n)
            return i;
    return n;
}

// An index outside the stack, -1 included, means the whole document. The result 0 does not tell
// whether an overlay was attached: it is also returned when there is nothing to transform.
long CLayerManager::SetXFormOverlay(long index)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (!backbone)
        return 0;
    const long count = m_aLayers.GetSize();
    long first = 0, last = count - 1;
    if (index >= 0 && index < count)
    {
        CLayerBase* entry = m_aLayers[index];
        if (!entry)
            return 0;
        if (entry->LayerLockAll() || entry->PreservePixels())
            return SetUIData(msgLayerLocked, entry, 0);
        // A single layer attaches its own overlay; only a group or the whole document goes on to
        // the shared bounds below.
        if (!layerxform::IsGroupHeader(entry))
        {
            auto* paint = dynamic_cast<CLayer*>(entry);
            return paint ? paint->SetXFormOverlay() : 0;
        }
        first = GroupStart(m_aLayers, index);
        last = index;
    }
    if (auto* text = dynamic_cast<CTextLayerFace*>(ActiveLayer()))
        text->SetTextEditable(0);
    CQK3RendererFace* renderer = backbone->CurrentRenderer();
    if (renderer)
        renderer->ResetDynamicRenderer();

    bool found = false;
    gCRect bounds;
    // The range takes in the header and marker too; the cast drops entries that are not a CLayer.
    // Empty and locked layers add nothing to the bounds.
    for (long i = first; i <= last; ++i)
    {
        auto* paint = dynamic_cast<CLayer*>(m_aLayers[i]);
        if (!paint || paint->IsEmptyLayer() || paint->LayerLockAll() || paint->PreservePixels())
            continue;
        const gCRect area = paint->GetLayerActiveArea(nullptr);
        // Four times -1 stands for no area here; joined in, it would drag the left and top edges
        // out to -1.
        if (area.left == -1 && area.top == -1 && area.right == -1 && area.bottom == -1)
            continue;
        // The first area seeds the bounds, so the initial rectangle has no influence. Areas (10,
        // 20, 50, 60) and (30, 5, 80, 40) join to (10, 5, 80, 60).
        if (!found)
            bounds = area;
        bounds.left = std::min(bounds.left, area.left);
        bounds.top = std::min(bounds.top, area.top);
        bounds.right = std::max(bounds.right, area.right);
        bounds.bottom = std::max(bounds.bottom, area.bottom);
        found = true;
    }
    if (!found)
        return 0;
    // A selection narrows the box to the part of the layers it covers, unless the renderer is
    // already working on a new layer. If the two do not meet, the next test leaves without an
    // overlay.
    if (m_pCanvas && m_pCanvas->HasSelectionMask() && !(renderer && renderer->DynamicNewLayer()) &&
        CSelectionUtilsFace::m_pInstalled)
        bounds = bounds.Intersection(CSelectionUtilsFace::m_pInstalled->SelectionExtents(m_pCanvas));
    if (bounds.left >= bounds.right || bounds.top >= bounds.bottom)
        return 0;

    CXFormOverlayManagerFace::CXFormParams params;
    // The two values differ only in bit 0x80, which is set for exactly -1 and not for other
    // out-of-range indices.
    params.m_nFlags = index == -1 ? 0xAFu : 0x2Fu;
    params.m_rcBounds = gCRRect(float(bounds.left), float(bounds.top), float(bounds.right), float(bounds.bottom));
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
    (void)overlay->AttachToObject(params, &CLayerManager::XFormCallbackProc, this, index);
    return 0;
}

// Called with the manager and index given to AttachToObject. Code 0 resets the state, 1 ends the
// transform unless that was already done, 10 ends it with value 0 and 11 ends it through finish.
// Apart from code 1, each call first brings the renderer up to date with the overlay.
long CLayerManager::XFormCallbackProc(void* context, int64_t index, CXFormOverlayManagerFace::CXFormParams& params,
                                      long code)
{
    auto* manager = static_cast<CLayerManager*>(context);
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = manager ? manager->m_pCanvas : nullptr;
    if (!backbone || !canvas)
        return 0;
    layerxform::SManagerXFormState& state = layerxform::ManagerXFormState();
    // When text or stickers would be stretched unevenly, the question goes out in place of
    // msgEndLiveTransform, and DoRasterization sends that message according to the answer. Either
    // way the state counts as saved.
    auto finish = [&]() {
        if (manager->TestForRequiresRasterization(index) == 1)
            (void)manager->GetUIData(msgAskRasterise, manager, 0);
        else
            (void)manager->SetBackboneData(msgEndLiveTransform, manager, 1);
        state.m_fSaved = true;
    };
    if (code == 1)
    {
        if (!state.m_fSaved)
            finish();
        return 0;
    }
    if (code == 0)
    {
        state.m_ptCorrectedOffset = gCRPoint();
        state.m_fSaved = false;
    }

    if (CQK3RendererFace* renderer = backbone->CurrentRenderer())
    {
        CDynamicTransformInfo live;
        renderer->GetDynamicTransform(live);
        // The offset is compared with the remembered one, since the live offset also carries the
        // centre correction. Rotation is compared with its sign turned because the renderer stores
        // it negated.
        const bool unchanged = params.m_ptOffset == state.m_ptCorrectedOffset &&
                               params.m_rRotation == -live.m_rRotation && params.m_rScaleX == live.m_rScaleX &&
                               params.m_rScaleY == live.m_rScaleY && params.m_fFlipH == live.m_fMirrorH &&
                               params.m_fFlipV == live.m_fMirrorV;
        if (!unchanged)
        {
            // Tiles are collected under the old transform here and again, into the same region,
            // once the new one is set. Setting the transform before this call would lose the old
            // placement.
            CRegion region;
            if (long r = canvas->GetDynamicTiles(region, -1, renderer))
                return r;
            state.m_ptCorrectedOffset = params.m_ptOffset;
            // The renderer turns about the document's centre; this offset
            // makes the turn and the scale happen about the rectangle's.
            const float dx = float(canvas->DocumentWidth()) * 0.5f - (params.m_rcBounds.left + params.m_rcBounds.right) * 0.5f;
            const float dy = float(canvas->DocumentHeight()) * 0.5f - (params.m_rcBounds.top + params.m_rcBounds.bottom) * 0.5f;
            const float a = params.m_rRotation * layerxform::kTwoPi;
            const float sx = params.m_rScaleX, sy = params.m_rScaleY;
            // Cancels the shift of the rectangle's centre. With dx 300, no rotation and sx 2, u is
            // -300 + 300 + 300 = 300: scaling about 500 sends the centre from 200 to -100, and 300
            // brings it back. With no rotation and scale 1 the sum is 0.
            float u = -dx * std::cos(-a) - -dy * std::sin(-a) + dx - (1.0f - sx) * dx;
            // Mirroring about the document's centre sends 200 to 800 in the same example; at scale
            // 1 this takes off 600 and puts it back.
            if (params.m_fFlipH)
                u -= 2.0f * dx * sx;
            float v = -dx * std::sin(-a) + -dy * std::cos(-a) + dy - (1.0f - sy) * dy;
            if (params.m_fFlipV)
                v -= 2.0f * dy * sy;
            // The correction was worked out in the unrotated frame and is turned by the angle
            // before the user's offset is added. For a half turn with dx 300 and scale 1, u is 600
            // and becomes -600, which returns the centre from 800 to 200.
            live.m_rOffsetX = params.m_ptOffset.x + u * std::cos(a) - v * std::sin(a);
            live.m_rOffsetY = params.m_ptOffset.y + u * std::sin(a) + v * std::cos(a);
            live.m_rRotation = -params.m_rRotation;
            live.m_rScaleX = sx;
            live.m_rScaleY = sy;
            live.m_fMirrorH = params.m_fFlipH;
            live.m_fMirrorV = params.m_fFlipV;
            renderer->SetDynamicTransform(live);
            if (long r = canvas->GetDynamicTiles(region, index, renderer))
                return r;
            const float zoom = canvas->ViewScale();
            const gCArray<gCRect>& rects = region.Rects();
            // Tiles are rendered in document coordinates but invalidated in view coordinates,
            // hence the zoom: an edge at 25 under zoom 0.5 lands on 12.5 and rounds to 13.
            for (long i = 0; i < rects.GetSize(); ++i)
            {
                gCRect rect = rects[i];
                if (long r = renderer->RenderDynamic(canvas->CompositeImage(), canvas, rect, index,
                                                     renderer->DynamicNewLayer()))
                    return r;
                canvas->InvalidateVCanvasArea(gCRect(layerxform::RoundAway(double(rect.left) * zoom),
                                                     layerxform::RoundAway(double(rect.top) * zoom),
                                                     layerxform::RoundAway(double(rect.right) * zoom),
                                                     layerxform::RoundAway(double(rect.bottom) * zoom)),
                                              0);
            }
        }
    }
    if (code == 10)
    {
        (void)manager->SetBackboneData(msgEndLiveTransform, manager, 0);
        // Without this, a following code 1 would call finish and end the transform a second time
        // with value 1.
        state.m_fSaved = true;
    }
    else if (code == 11)
        finish();
    return 0;
}

// Returns 0 for a hit and 2 when nothing was found; other values come from the layers' own calls.
// Without pick, or with a selection, the active layer alone is considered; if there is none, the
// search runs through the stack.
long CLayerManager::HitTransformObject(const gCRPoint& point, long pick)
{
    if (!CVTLBackboneFace::Current())
        return 0;
    const bool selection = m_pCanvas && m_pCanvas->HasSelectionMask();
    CLayerBase* active = ActiveLayer();
    if ((!pick || selection) && active)
    {
        auto* paint = dynamic_cast<CLayer*>(active);
        if (!paint)
            return 2;
        // A selection already says what is to move, so the point is not tested.
        if (selection)
            return paint->SetXFormOverlay();
        if (paint->HitTransformObject(point) == 0)
            return 0;
        // Missed: a sticker layer of one sticker moves that sticker, any
        // other layer moves whole.
        if (auto* stickers = dynamic_cast<CStickerLayerFace*>(paint);
            stickers && stickers->StickerInstanceCount() == 1)
            return stickers->SetXFormOverlay(0);
        return paint->SetXFormOverlay();
    }
    // From the top down, so the uppermost layer under the point wins. The group opacity is the
    // product built by the group walk: a layer at 0.5 in a group at 0 counts as invisible.
    for (long i = m_aLayers.GetSize() - 1; i >= 0; --i)
    {
        auto* paint = dynamic_cast<CLayer*>(m_aLayers[i]);
        if (!paint || layerxform::PositionLocked(paint) || !(paint->GroupLayerOpacity() > 0.0f) ||
            !paint->GroupLayerVisibility() || !paint->LayerVisible())
            continue;
        const long r = paint->HitTransformObject(point);
        // Only 2 lets the search go on to the layer below; a failure ends it without changing the
        // active layer.
        if (r == 2)
            continue;
        if (r == 0)
        {
            // The message carries the address of this local, so the receiver has to read the index
            // during the call.
            long hit = i;
            (void)SetBackboneData(msgSetActiveLayer, this, int64_t(reinterpret_cast<intptr_t>(&hit)));
        }
        return r;
    }
    return 2;
}

// Applies the live transform to the cells. A renderer index of -2 means there is nothing to apply,
// -1 the whole document, and others a single entry or a group.
long CLayerManager::FixTransformedLayers()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    if (!renderer || renderer->DynamicLayerIndex() == -2)
        return 0;
    // The transform, index and new-layer flag are copied out before the renderer is reset; the
    // layers below are transformed from these copies.
    CDynamicTransformInfo info;
    renderer->GetDynamicTransform(info);
    long index = renderer->DynamicLayerIndex();
    const long newLayer = renderer->DynamicNewLayer();
    renderer->ResetDynamicRenderer();
    gCProgress progress(100, gCString(), 1);
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return 0;
    const gCPoint size(m_pCanvas ? m_pCanvas->DocumentWidth() : 0, m_pCanvas ? m_pCanvas->DocumentHeight() : 0);
    if (index == -1)
    {
        for (long i = 0; i < count; ++i)
        {
            auto* paint = dynamic_cast<CLayer*>(m_aLayers[i]);
            if (!paint || layerxform::PositionLocked(paint))
                continue;
            // The first failure ends the run: layers already transformed stay so, and the closing
            // notices are not sent.
            if (long r = paint->Transform(info, size, newLayer))
                return r;
        }
    }
    else
    {
        // An index beyond the top is taken as the top entry: 7 in a stack of 5 becomes 4.
        index = std::clamp(index, 0L, count - 1);
        CLayerBase* entry = m_aLayers[index];
        if (!entry)
            return 0;
        if (layerxform::PositionLocked(entry))
            return SetUIData(msgLayerLocked, entry, 0);
        if (layerxform::IsGroupHeader(entry))
        {
            for (long i = index; i >= 0; --i)
            {
                CLayerBase* member = m_aLayers[i];
                // Markers of inner groups name another parent and do not stop the walk; only the
                // group's own marker does.
                if (member && member->LayerType() == CLayerBase::kLayerGroupEnd && member->GroupParentIndex() == index)
                    break;
                if (auto* paint = dynamic_cast<CLayer*>(member))
                    if (long r = paint->Transform(info, size, newLayer))
                        return r;
            }
        }
        else if (entry->LayerType() == CLayerBase::kLayerPaint || entry->LayerType() == CLayerBase::kLayerSticker)
        {
            if (auto* paint = dynamic_cast<CLayer*>(entry))
                if (long r = paint->Transform(info, size, newLayer))
                    return r;
        }
    }
    (void)SetBackboneData(msgDocumentModified, nullptr, 0);
    (void)SetBackboneData(msgCanvasRefresh, this, 1);
    return 0;
}

// A group's transform concerns the group's own entries only: walking on to
// the top of the stack would turn layers above the group into paint that
// the group's undo record never brings back.
long CLayerManager::TestForRequiresRasterization(long index)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    if (!renderer)
        return 0;
    CDynamicTransformInfo live;
    renderer->GetDynamicTransform(live);
    // Equal scales keep proportions, so 2 by 2 needs no conversion while 2 by 1 does. Rotation,
    // mirroring and offset play no part.
    if (live.m_rScaleX == live.m_rScaleY)
        return 0;
    const long count = m_aLayers.GetSize();
    long first = 0, last = count - 1;
    if (index >= 0 && index < count)
    {
        CLayerBase* entry = m_aLayers[index];
        if (!entry || layerxform::PositionLocked(entry))
            return 0;
        // A group is tested from its marker up to its header, a single layer as a range of one.
        first = layerxform::IsGroupHeader(entry) ? GroupStart(m_aLayers, index) : index;
        last = index;
    }
    for (long i = first; i <= last; ++i)
        if (CLayerBase* layer = m_aLayers[i]; layer && layerxform::IsTextOrSticker(layer) && !layerxform::PositionLocked(layer))
            return 1;
    return 0;
}

// Converts the text and sticker layers of the range to paint and stops at the first failure,
// before the notice is sent. An index outside the stack or at an empty entry selects the whole
// stack.
long CLayerManager::RasterizeLayers(long index)
{
    const long count = m_aLayers.GetSize();
    long first = 0, last = count - 1;
    // Only what is transformed: its undo record keeps no other layer, so a
    // text or sticker layer converted beside it could never come back.
    if (index >= 0 && index < count && m_aLayers[index])
    {
        first = layerxform::IsGroupHeader(m_aLayers[index]) ? GroupStart(m_aLayers, index) : index;
        last = index;
    }
    // The size is read anew on each pass, which keeps the index in bounds should a conversion
    // shorten the stack.
    for (long i = first; i <= last && i < m_aLayers.GetSize(); ++i)
        if (CLayerBase* layer = m_aLayers[i]; layer && layerxform::IsTextOrSticker(layer))
            if (long r = ConvertOtherToPaintLayer(i))
                return r;
    (void)SetUIData(msgLayersRasterised, this, index);
    return 0;
}

// Answer 1 ends the transform with rasterising, 2 ends it without, and 0 sends the same value 0 as
// the callback's code 10. Other answers send nothing and leave the transform live.
long CLayerManager::DoRasterization(long answer)
{
    switch (answer)
    {
    case 1:
        if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
            if (CQK3RendererFace* renderer = backbone->CurrentRenderer())
            {
                // Read, changed and written back so that offset, scale and rotation survive. The
                // flag has to be in place before the end message goes out, so that its handler
                // finds it set.
                CDynamicTransformInfo live;
                renderer->GetDynamicTransform(live);
                live.m_fRasterise = 1;
                renderer->SetDynamicTransform(live);
            }
        (void)SetBackboneData(msgEndLiveTransform, this, 1);
        break;
    case 2:
        (void)SetBackboneData(msgEndLiveTransform, this, 1);
        break;
    case 0:
        (void)SetBackboneData(msgEndLiveTransform, this, 0);
        break;
    default:
        break;
    }
    return 0;
}
