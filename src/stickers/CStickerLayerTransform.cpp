// A sticker layer changes single instances (the move, rotate and zoom
// tools, the transform overlay, script playback) and follows whole-layer and
// document transforms by changing every instance, never its cells: the cells
// are made again from the instances afterwards.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvasFace.h"
#include "CDistortion.h"
#include "CDynamicTransformInfo.h"
#include "CRegion.h"
#include "CScriptManagerFace.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CTabletServices.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "gCMaths.h"

namespace
{
// Sticker angles are stored as fractions of a turn. This constant turns them into radians for cos
// and sin, and turns atan2 results back into turns.
constexpr float kLayerTwoPi = 6.28318530718f;

// A fraction of a turn in [0, 1).
float Turn(float a)
{
    // trunc keeps the sign, so 1.25 becomes 0.25 while -0.25 stays as it is and needs the added
    // turn to become 0.75.
    a -= std::trunc(a);
    return a < 0.0f ? a + 1.0f : a;
}

// Each pointer is looked up through the one before it, so a widget that is not null means that the
// canvas and the backbone are there too. Callers test only the widget and then use the others.
struct SDragContext
{
    CVTLBackboneFace* backbone = nullptr;
    CCanvasFace* canvas = nullptr;
    CWidget* widget = nullptr;
};

SDragContext DragContext()
{
    SDragContext c;
    c.backbone = CVTLBackboneFace::Current();
    c.canvas = c.backbone ? c.backbone->CurrentCanvas() : nullptr;
    c.widget = c.canvas ? c.canvas->CanvasWidget() : nullptr;
    return c;
}

// The pointer in painting pixels: the desktop position in the canvas
// window, then through the view.
gCRPoint PointerOnCanvas(CWidget* widget)
{
    gCPoint p = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    if (CBackdrop* root = widget ? widget->Backdrop() : nullptr)
        root->DesktopToLocal(p);
    // The message gets the address of this point and changes it in place, which is why the point
    // is returned without looking at the message's result.
    gCRPoint at(float(p.x), float(p.y));
    (void)gCCmdTarget::GetBackboneDataStatic(msgTranslatePoint, nullptr,
                                            int64_t(reinterpret_cast<intptr_t>(&at))); // no canvas: window pixels
    return at;
}

// The drag loop runs on this answer. Without an application it is false, so the loop cannot go on
// with nobody to deliver a release.
bool LeftButtonDown()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return false;
    if (CTabletServices* tablet = app->TabletServices())
        return tablet->ButtonDown() != 0;
    return app->LButtonStillDown() != 0;
}

// The canvas widget modal for the drag, ended on every way out: a render
// error inside the drag must not leave the window waiting for a release.
class CModalDrag
{
public:
    explicit CModalDrag(CWidget* widget) : m_pRoot(widget ? widget->Backdrop() : nullptr)
    {
        // Only a DoModal that answered 0 sets the flag, so the destructor never ends a modal state
        // that this object did not start.
        if (m_pRoot)
            m_fModal = m_pRoot->DoModal(widget) == 0;
    }
    ~CModalDrag()
    {
        if (m_fModal)
            (void)m_pRoot->EndModal(); // the drag is over either way
    }
    // A copy would carry the flag along and end the same modal state twice.
    CModalDrag(const CModalDrag&) = delete;
    CModalDrag& operator=(const CModalDrag&) = delete;

private:
    CBackdrop* m_pRoot = nullptr;
    bool m_fModal = false;
};

bool SameAsRecord(const CStickerInstanceVariationParam& v, const CXFormOverlayManagerFace::CXFormParams& p)
{
    // The overlay counts rotation the other way round, so the sign is turned before comparing: an
    // instance at 0.25 is recorded as -0.25 and comes back as 0.25. The floats are compared
    // exactly, because an untouched record must count as no change. Only the horizontal scale is
    // read, as an instance has a single scale.
    return v.m_ptOrigin == p.m_ptOffset && v.m_rAngle == Turn(-p.m_rRotation) && v.m_rScale == p.m_rScaleX &&
           v.m_fMirrorHoriz == (p.m_fFlipH != 0) && v.m_fMirrorVert == (p.m_fFlipV != 0);
}

// The variation comes in by value, so whatever the record does not carry, such as the sheet, the
// sticker number and the size, passes through unchanged.
CStickerInstanceVariationParam FromRecord(CStickerInstanceVariationParam v,
                                          const CXFormOverlayManagerFace::CXFormParams& p)
{
    v.m_ptOrigin = p.m_ptOffset;
    v.m_rAngle = Turn(-p.m_rRotation);
    v.m_rScale = p.m_rScaleX;
    v.m_fMirrorHoriz = p.m_fFlipH != 0;
    v.m_fMirrorVert = p.m_fFlipV != 0;
    return v;
}
} // namespace

// --- One instance ---

long CStickerLayer::ReplaceInstance(long index, const CStickerInstanceVariationParam& values)
{
    CStickerInstance* instance = Instance(index);
    if (!instance)
        return 6;
    // Copied before the rebuild, because m_rcBounds is read again afterwards for the new place.
    // Both rectangles are needed: the old one to clear the sticker away, the new one to show it.
    const gCRect before = instance->m_rcBounds;
    if (CCanvasFace* canvas = Canvas())
        canvas->ResetInvLut();
    (void)RemoveStickerInstance(index, 0); // an instance never built has no cells to clear
    const CStickerInstanceVariationParam old = instance->m_Variation;
    // A failure does not return at once. The old values are built again and the repaint below
    // still runs, since the cells were already taken out; the error is returned at the end, unless
    // the repaint fails with one of its own.
    long result = BuildInstance(*instance, values);
    if (result)
        (void)BuildInstance(*instance, old); // back where it was; the failure is the answer
    CRegion region;
    if (!before.IsEmpty())
        (void)region.AddRect(before); // a region short of memory redraws less
    if (!instance->m_rcBounds.IsEmpty())
        (void)region.AddRect(instance->m_rcBounds);
    if (long r = Recomposite(region, nullptr))
        return r;
    // A sticker may hang over the edge, so the area is cut to the layer: bounds of (-50, 20, 100,
    // 120) become (0, 20, 100, 120). If nothing is left, neither the canvas nor the thumbnail
    // needs work.
    const gCRect changed = region.GetBounds().Intersection(gCRect(0, 0, int32_t(Width()), int32_t(Height())));
    if (!changed.IsEmpty())
    {
        if (CCanvasFace* canvas = Canvas())
            if (long r = canvas->Render(changed, 0))
                return r;
        AccrueThumbnailChange(changed);
    }
    return result;
}

// Runs a whole drag in one call: it picks the sticker under the pointer, then loops until the
// button is released and hands each new set of values to ReplaceInstance. Returns 0 when there is
// no canvas widget or no sticker was hit, and 2 once a drag has ended, even if the pointer never
// moved.
long CStickerLayer::Translation(long toolType)
{
    if (LayerLockAll() || PreservePosition())
        return Refuse();
    const SDragContext c = DragContext();
    if (!c.widget)
        return 0;
    const gCRPoint start = PointerOnCanvas(c.widget);
    const long index = StickerAtPoint(start);
    if (index < 0)
        return 0;
    // A copy of the values at the press. Each step is worked out from this and from the start
    // point, not from the step before, so rounding does not pile up and moving back to the start
    // restores the sticker.
    const CStickerInstanceVariationParam first = m_aInstances[size_t(index)].m_Variation;
    const double a0 = std::atan2(double(first.m_ptOrigin.y - start.y), double(first.m_ptOrigin.x - start.x));
    {
        // The braces end the modal state before the layer notice goes out below.
        CModalDrag modal(c.widget);
        gCRPoint last = start;
        while (LeftButtonDown())
        {
            const gCRPoint at = PointerOnCanvas(c.widget);
            // Rebuilding and rendering are costly, so a pointer at rest only waits.
            if (!(at == last))
            {
                last = at;
                CStickerInstanceVariationParam v = m_aInstances[size_t(index)].m_Variation;
                const double a =
                    std::atan2(double(first.m_ptOrigin.y - at.y), double(first.m_ptOrigin.x - at.x));
                // 4910 moves by the pointer's travel: from (100, 100) to (130, 90) takes an origin
                // of (200, 200) to (230, 190). 4912 adds 0.001 to the scale for each pixel to the
                // right and stops at 0.001, so dragging far left cannot make the scale zero or
                // negative.
                if (toolType == 4910)
                    v.m_ptOrigin = gCRPoint(first.m_ptOrigin.x + (at.x - start.x), first.m_ptOrigin.y + (at.y - start.y));
                else if (toolType == 4911)
                {
                    // With y running down, atan2 grows clockwise while m_rAngle grows
                    // anticlockwise, hence the minus. A pointer going from right of the origin to
                    // straight above it takes the angle from pi to pi/2, which adds 0.25. The jump
                    // of atan2 between pi and -pi is a whole turn, which Turn removes.
                    float angle = Turn(float(double(first.m_rAngle) - (a - a0) / double(kLayerTwoPi)));
                    // Shift snaps to 24ths of a turn, or 15 degrees: 0.26 gives 6.24, rounds to 6
                    // and becomes 0.25. From 0.99 the rounding reaches 24, a full turn, so Turn is
                    // needed once more to make it 0.
                    if (CAppBase::m_pApp && CAppBase::m_pApp->IsShiftKeyDown())
                        angle = Turn(float(RoundToLong(double(angle) * 24.0)) / 24.0f);
                    v.m_rAngle = angle;
                }
                else if (toolType == 4912)
                    v.m_rScale = std::max(0.001f, first.m_rScale + (at.x - start.x) * 0.001f);
                if (long r = ReplaceInstance(index, v))
                    return r;
            }
            if (CAppBase::m_pApp)
            {
                (void)CAppBase::m_pApp->AppHeartbeat();
                (void)CAppBase::m_pApp->WaitForEvent(); // an event or the 10 ms timer
            }
        }
    }
    if (c.canvas)
        (void)SetBackboneData(msgLayerChanged, c.canvas, IndexInCanvas()); // a notice
    return 2;
}

// --- The transform overlay ---

CXFormOverlayManagerFace::CXFormParams CStickerLayer::OverlayRecord(long index)
{
    CXFormOverlayManagerFace::CXFormParams p;
    p.m_nFlags = 39;
    const CStickerInstance* instance = Instance(index);
    if (!instance)
        return p;
    const CStickerInstanceVariationParam& v = instance->m_Variation;
    CSticker* sticker = v.m_pSheet ? v.m_pSheet->Sticker(v.m_nSticker) : nullptr;
    // m_rSize is the length given to the largest side found in the sheet, so all its stickers
    // share one factor. With a size of 200, a largest side of 400 and a sticker of 400 by 100, the
    // factor is 0.5 and the bounds are (-100, -25, 100, 25). They leave out m_rScale, which the
    // record carries separately.
    const float largest = v.m_pSheet ? float(std::max(v.m_pSheet->m_nLargestWidth, v.m_pSheet->m_nLargestHeight)) : 0.0f;
    // A sheet with no measured size would divide by zero; the bounds then keep their default.
    if (sticker && largest > 0.0f)
    {
        const float f = v.m_rSize / largest;
        const float hw = float(sticker->Width()) * f / 2.0f, hh = float(sticker->Height()) * f / 2.0f;
        p.m_rcBounds = gCRRect(-hw, -hh, hw, hh);
    }
    p.m_rScaleX = p.m_rScaleY = v.m_rScale;
    // SameAsRecord and FromRecord undo this change of sign, so all three must change together.
    p.m_rRotation = -v.m_rAngle;
    p.m_ptOffset = v.m_ptOrigin;
    p.m_fFlipH = v.m_fMirrorHoriz;
    p.m_fFlipV = v.m_fMirrorVert;
    return p;
}

long CStickerLayer::SetXFormOverlay(long index)
{
    CStickerInstance* instance = Instance(index);
    if (!instance)
        return 6;
    if (LayerLockAll() || PreservePosition())
        return Refuse();
    const SDragContext c = DragContext();
    CXFormOverlayManagerFace* overlay = c.backbone ? c.backbone->XFormOverlayManager() : nullptr;
    const CStickerInstanceVariationParam& v = instance->m_Variation;
    if (!c.widget || !overlay || !v.m_pSheet || !v.m_pSheet->Sticker(v.m_nSticker))
        return 0;
    CXFormOverlayManagerFace::CXFormParams record = OverlayRecord(index);
    // The layer and the index come back to XFormCallbackProc as its context and cookie.
    return overlay->AttachToObject(record, XFormCallbackProc, this, index);
}

// Answers 2 both for a locked layer and for a point that hits no sticker; otherwise the result is
// that of attaching the overlay.
long CStickerLayer::HitTransformObject(const gCRPoint& point)
{
    if (LayerLockAll() || PreservePosition())
    {
        (void)Refuse();
        return 2;
    }
    const long index = StickerAtPoint(point);
    return index < 0 ? 2 : SetXFormOverlay(index);
}

// Codes 8 and 9 move the overlay to the next or previous sticker and apply nothing. Every other
// code except 1 first applies the record if it differs; then 11 announces and records the change,
// and 10 takes it back. m_fStateSaved is used without a layer, so it is one flag shared by all
// layers.
long CStickerLayer::XFormCallbackProc(void* context, int64_t cookie, CXFormOverlayManagerFace::CXFormParams& params,
                                      long code)
{
    auto* layer = static_cast<CStickerLayer*>(context);
    const SDragContext c = DragContext();
    // Letting go changes nothing: every change already came with its own
    // code.
    if (!layer || !c.widget || code == 1)
        return 0;
    // The cookie was fixed when the overlay was attached, and the list may have become shorter
    // since.
    if (cookie < 0 || cookie >= layer->StickerInstanceCount())
        return 6;
    const long index = long(cookie);
    const long count = layer->StickerInstanceCount();
    if (code == 8 || code == 9)
    {
        // Wraps at both ends: with three stickers, 8 goes from 2 to 0 and 9 goes from 0 to 2. A
        // lone sticker leads to itself, so nothing is attached again.
        const long next = code == 8 ? (index + 1) % count : (index == 0 ? count - 1 : index - 1);
        return next == index ? 0 : layer->SetXFormOverlay(next);
    }
    // Forgets the previous session, so the next real change saves its own undo state.
    if (code == 0)
        m_fStateSaved = 0;
    CStickerInstance& instance = layer->m_aInstances[size_t(index)];
    if (!SameAsRecord(instance.m_Variation, params))
    {
        // Only the first change of a session is saved, before ReplaceInstance overwrites the
        // values. One undo therefore goes back to the state before the overlay was used, not to
        // the last small step.
        if (!m_fStateSaved)
        {
            if (CUndoRecorder* undo = layer->Undo())
                if (long r = undo->ProtectStickerChanged(layer->IndexInCanvas(), index, &instance.m_Variation))
                    return r;
            m_fStateSaved = 1;
        }
        if (long r = layer->ReplaceInstance(index, FromRecord(instance.m_Variation, params)))
            return r;
    }
    if (code == 11)
    {
        (void)layer->SetBackboneData(msgLayerChanged, c.canvas, layer->IndexInCanvas()); // a notice
        CScriptManagerFace* script = c.backbone->ScriptManager();
        if (script && script->State() == CScriptManagerFace::kRecording)
            if (long r = script->ScriptTransformSticker(layer->IndexInCanvas(), index, params))
                return r;
    }
    // Without a saved state this session has no undo step to roll back.
    if (code == 10 && m_fStateSaved)
        if (CUndoRecorder* undo = layer->Undo())
        {
            undo->RollBackUndo();
            m_fStateSaved = 0;
        }
    return 0;
}

// Makes the change in a single call with its own undo step, leaving the overlay's m_fStateSaved
// alone.
long CStickerLayer::TransformSticker(long index, const CXFormOverlayManagerFace::CXFormParams& params)
{
    if (LayerLockAll() || PreservePosition())
        return Refuse();
    const SDragContext c = DragContext();
    if (!c.widget)
        return 0;
    CStickerInstance* instance = Instance(index);
    if (!instance)
        return 6;
    // Tested before the undo call, so setting the same values leaves no empty undo step.
    if (SameAsRecord(instance->m_Variation, params))
        return 0;
    if (CUndoRecorder* undo = Undo())
        if (long r = undo->ProtectStickerChanged(IndexInCanvas(), index, &instance->m_Variation))
            return r;
    if (long r = ReplaceInstance(index, FromRecord(instance->m_Variation, params)))
        return r;
    (void)SetBackboneData(msgLayerChanged, c.canvas, IndexInCanvas()); // a notice
    return 0;
}

// --- Whole-layer and document transforms ---

namespace
{
// The instances' new values under an affine transform about a centre.
CStickerInstanceVariationParam Affine(CStickerInstanceVariationParam v, const CDynamicTransformInfo& info, float cx,
                                      float cy)
{
    // Each mirror is applied after the rotation and reverses its sense, so the rotation is
    // reversed beforehand. With 0.25 and one mirror, an angle of 0.1 goes to 0.85 and then,
    // mirrored, to 0.15, which is -0.1 + 0.25. Two mirrors cancel out.
    float r = info.m_rRotation;
    if (info.m_fMirrorH)
        r = -r;
    if (info.m_fMirrorV)
        r = -r;
    // The angle is negative because y runs down: at 0.25, a point 10 to the right of the centre
    // lands 10 above it, an anticlockwise quarter.
    const float c = std::cos(-kLayerTwoPi * r), s = std::sin(-kLayerTwoPi * r);
    float x = v.m_ptOrigin.x, y = v.m_ptOrigin.y;
    if (r != 0.0f)
    {
        v.m_rAngle = Turn(v.m_rAngle + r);
        const float dx = x - cx, dy = y - cy;
        x = dx * c - dy * s + cx;
        y = dx * s + dy * c + cy;
    }
    // An instance has one scale, which follows the horizontal factor, while the origin follows
    // both. Factors 2 and 3 about (100, 100) double the sticker and take an origin of (110, 110)
    // to (120, 130).
    if (info.m_rScaleX != 1.0f)
        v.m_rScale *= info.m_rScaleX;
    if (info.m_rScaleX != 1.0f || info.m_rScaleY != 1.0f)
    {
        x = (x - cx) * info.m_rScaleX + cx;
        y = (y - cy) * info.m_rScaleY + cy;
    }
    if (info.m_fMirrorH)
    {
        v.m_rAngle = Turn(-v.m_rAngle);
        v.m_fMirrorHoriz = !v.m_fMirrorHoriz;
        x = 2.0f * cx - x;
    }
    if (info.m_fMirrorV)
    {
        v.m_rAngle = Turn(-v.m_rAngle);
        v.m_fMirrorVert = !v.m_fMirrorVert;
        y = 2.0f * cy - y;
    }
    // The offset comes last, so it is neither scaled nor mirrored.
    v.m_ptOrigin = gCRPoint(x + info.m_rOffsetX, y + info.m_rOffsetY);
    return v;
}
} // namespace

long CStickerLayer::Transform(const CDynamicTransformInfo& info, const gCPoint&, long)
{
    if (LayerLockAll() || PreservePosition())
        return Refuse();
    if (!IsLoaded())
        (void)Load(); // a map that stays out is made anew in memory
    m_mapPaintCells.Zero();
    const float cx = float(Width()) / 2.0f, cy = float(Height()) / 2.0f;
    std::unique_ptr<CDistortion::CDistortionBase> mapping;
    if (info.m_nMode == 1 || info.m_nMode == 2)
    {
        // A copy with its edges swapped, so that the mapping itself contains the mirroring.
        gCRRect source = info.m_rcSource;
        if (info.m_fMirrorH)
            std::swap(source.left, source.right);
        if (info.m_fMirrorV)
            std::swap(source.top, source.bottom);
        if (info.m_nMode == 1)
            mapping = std::make_unique<CDistortion::CBilinear>(info.m_aCorners, source);
        else
            mapping = std::make_unique<CDistortion::CPerspective>(info.m_aCorners, source);
        if (!mapping)
            return 24;
    }
    for (CStickerInstance& instance : m_aInstances)
    {
        CStickerInstanceVariationParam v = instance.m_Variation;
        if (mapping)
        {
            // A second point 0.01 to the right is mapped along with the origin, and the step
            // between the two results shows the local scale and turn. Results 0.02 apart double
            // the scale, hence the factor 100; a step pointing straight down takes 0.25 off the
            // angle.
            const gCRPoint p = mapping->Reverse(v.m_ptOrigin);
            const gCRPoint q = mapping->Reverse(gCRPoint(v.m_ptOrigin.x + 0.01f, v.m_ptOrigin.y));
            // If either point has no image, the step between them means nothing.
            if (p.x >= CDistortion::kOutside || q.x >= CDistortion::kOutside)
                return 24;
            v.m_ptOrigin = p;
            v.m_rScale *= 100.0f * std::hypot(q.x - p.x, q.y - p.y);
            if (info.m_fMirrorH)
            {
                v.m_fMirrorHoriz = !v.m_fMirrorHoriz;
                v.m_rAngle += 0.5f;
            }
            if (info.m_fMirrorV)
                v.m_fMirrorVert = !v.m_fMirrorVert;
            v.m_rAngle = Turn(v.m_rAngle - std::atan2(q.y - p.y, q.x - p.x) / kLayerTwoPi);
        }
        else
            v = Affine(v, info, cx, cy);
        if (long r = BuildInstance(instance, v))
            return r;
    }
    AccrueThumbnailChange(gCRect(0, 0, int32_t(Width()), int32_t(Height())));
    return RebuildLayer(nullptr);
}

long CStickerLayer::Resize(const SDocResize* resize)
{
    if (!resize)
        return 6;
    // Read before the members change, as stretching needs both the old and the new size.
    const float W = float(Width()), H = float(Height());
    if (long r = m_mapPaintCells.SetSize(resize->m_nWidth, resize->m_nHeight))
        return r;
    m_nWidth = resize->m_nWidth;
    m_nHeight = resize->m_nHeight;
    const float W2 = float(resize->m_nWidth), H2 = float(resize->m_nHeight);
    const gCRect layer(0, 0, resize->m_nWidth, resize->m_nHeight);
    // No step in the loop head: after an erase the same index already holds the next instance.
    for (size_t i = 0; i < m_aInstances.size();)
    {
        CStickerInstanceVariationParam v = m_aInstances[i].m_Variation;
        // An old size of zero cannot give a ratio, so such a layer takes the offset instead.
        if (resize->m_fStretch && W > 0.0f && H > 0.0f)
        {
            v.m_rScale *= W2 / W;
            // Measured from the old centre to the new one: going from 400 by 300 to 800 by 300
            // takes (100, 150) to (200, 150).
            v.m_ptOrigin = gCRPoint((v.m_ptOrigin.x - W / 2.0f) * W2 / W + W2 / 2.0f,
                                    (v.m_ptOrigin.y - H / 2.0f) * H2 / H + H2 / 2.0f);
        }
        else
            v.m_ptOrigin = gCRPoint(v.m_ptOrigin.x + float(resize->m_ptOffset.x),
                                    v.m_ptOrigin.y + float(resize->m_ptOffset.y));
        if (long r = BuildInstance(m_aInstances[i], v))
            return r;
        // Needs the bounds that BuildInstance has just made for the new place. A sticker left
        // wholly outside the new canvas is dropped; stretching keeps them all.
        if (!resize->m_fStretch && m_aInstances[i].m_rcBounds.Intersection(layer).IsEmpty())
        {
            m_aInstances.erase(m_aInstances.begin() + ptrdiff_t(i));
            continue;
        }
        ++i;
    }
    AccrueThumbnailChange(gCRect(0, 0, int32_t(Width()), int32_t(Height())));
    return RebuildLayer(nullptr);
}

long CStickerLayer::RotateDocument90(long direction)
{
    // The locks first: a locked layer keeps its cells and its stickers alike.
    if (LayerLockAll() || PreservePosition())
        return Refuse();
    const int32_t W = int32_t(Width()), H = int32_t(Height());
    if (long r = m_mapPaintCells.SetSize(H, W))
        return r;
    m_nWidth = H;
    m_nHeight = W;
    // About the old centre, then moved so that the turned document starts at
    // (0, 0): anticlockwise (x, y) goes to (y, W - x), clockwise to
    // (H - y, x), as the cells turn.
    CDynamicTransformInfo info;
    info.m_rRotation = direction ? 0.75f : 0.25f;
    // The same offset serves both directions. For 800 by 600, d is 100: anticlockwise, the corner
    // (0, 0) turns to (100, 700) and moves to (0, 800); clockwise, it turns to (700, -100) and
    // moves to (600, 0).
    const float d = float(W - H) / 2.0f;
    info.m_rOffsetX = -d;
    info.m_rOffsetY = d;
    for (CStickerInstance& instance : m_aInstances)
        if (long r = BuildInstance(instance, Affine(instance.m_Variation, info, float(W) / 2.0f, float(H) / 2.0f)))
            return r;
    AccrueThumbnailChange(gCRect(0, 0, int32_t(Width()), int32_t(Height())));
    return RebuildLayer(nullptr);
}
