// The modal loops a left press hands on that do not paint: colour sampling,
// the move, rotate and zoom tools on the view or through the renderer's live
// transform on layers, and the brush-size drag.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CHideCursor.h"
#include "CImage.h"
#include "CPaintCell.h"
#include "CPaintSymmetryManagerFace.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3Renderer.h"
#include "CQK3UIManagerFace.h"
#include "CRegion.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CToolBaseFace.h"
#include "CTransToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "CanvasSupport.h"
#include "CanvasTools.h"
#include "MessageIds.h"

using CanvasSupport::AsValue;
using CanvasSupport::kTurn;
using namespace CanvasTools;

// Named, so that its helpers never meet another file's in a unity build.
namespace canvastoolloops
{
// A share of the present scale, so equal drags give equal ratios: ten pixels at scale 1 lead to
// 1.04, at scale 2 to 2.08. The layer factor further down is added instead, 0.1 for every hundred
// painting pixels.
constexpr float kZoomPerPixel = 0.004f;
constexpr float kMinViewScale = 0.05f;
constexpr float kMaxViewScale = 8.0f;
constexpr float kMinLayerScale = 0.05f;
constexpr float kMaxLayerScale = 20.0f;
constexpr float kLayerScalePerPixel = 1.0f / 1000.0f;
// The brush-size drag: 0.01 per two pixels, up to 5, after ±2 pixels.
constexpr int32_t kSizeDeadZone = 2;
constexpr float kSizePerStep = 0.01f;
constexpr float kMaxToolSize = 5.0f;
constexpr uint32_t kSettingToolSize = 3000000100u;

// What msgToolProperty carries for the size: the setting and its value
// (twice, the second for the interface's control).
struct SSizeProperty
{
    uint32_t m_nSettingID;
    float m_rValue;
    float m_rControlValue;
};

CXFormOverlayManagerFace* Overlay()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->XFormOverlayManager() : nullptr;
}

CPaintSymmetryManagerFace* Symmetry()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

CQK2CursorManagerFace* Cursors()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->CursorManager() : nullptr;
}

// Null when there is no current renderer or it is of another class; each loop tests for this or
// leaves it to ApplyLayerTransform.
CQK3Renderer* Renderer()
{
    return dynamic_cast<CQK3Renderer*>(CCanvas::CurrentRenderer());
}

bool ButtonDown()
{
    CAppBase* app = CAppBase::m_pApp;
    CTabletServices* tablet = app ? app->TabletServices() : nullptr;
    // The tablet services decide whenever they exist; the application's left button is asked only
    // without them. With no application the answer is false, which ends the loops at once.
    if (tablet)
        return tablet->ButtonDown() != 0;
    return app && app->LButtonStillDown();
}

void Heartbeat()
{
    if (CAppBase::m_pApp)
        (void)CAppBase::m_pApp->AppHeartbeat();
}

// The pan and zoom loops measure in desktop coordinates because they use only differences. The
// rotation and sampling loops need a place in the window and use WindowPointer() instead.
gCPoint DesktopPointer()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
}

bool ShiftHeld()
{
    return CAppBase::m_pApp && CAppBase::m_pApp->IsShiftKeyDown();
}

long ModeFor(const CToolBaseFace* tool, long type)
{
    // Only the loop's own tool may act on layers; a loop run under any other tool, or none, works
    // on the view. The result is either one of the kAppliesTo values or a layer index, which the
    // callers recognise by mode >= 0.
    return tool && tool->Type() == type ? CTransToolBaseFace::m_nAppliesTo : CTransToolBaseFace::kAppliesToView;
}

// The live transform's screen delta in painting pixels: turned back by the
// view's rotation and divided by its scale.
gCRPoint DocumentDelta(const CCanvas& canvas, const gCRPoint& d)
{
    // Example: with the view a quarter turn round at scale 2, a drag of (0, 10) on screen has c =
    // 0 and s = -1 and gives (5, 0) in the painting. The scale must not be zero.
    const float a = -kTurn * canvas.m_rRotation;
    const float c = std::cos(a), s = std::sin(a), k = canvas.m_rScale;
    return gCRPoint((d.x * c - d.y * s) / k, (d.x * s + d.y * c) / k);
}

// The flag for the loop's time, and the modal state of the canvas widget,
// ended on every way out.
class CLoopScope
{
public:
    // Construction only raises the flag; the widget becomes modal through Modal(), which each loop
    // calls when its own preparations are done. The sampling loop passes false for dragging, as it
    // leaves the view alone.
    CLoopScope(CCanvas& canvas, CBackdrop* root, bool dragging)
        : m_rCanvas(canvas), m_pRoot(root), m_fDragging(dragging)
    {
        if (m_fDragging)
            m_rCanvas.m_fViewDragging = 1;
    }
    ~CLoopScope()
    {
        // m_fModal is true only while this scope's own DoModal is in force, so a loop that has
        // already called EndModal() does not pop a second widget here.
        if (m_fModal && m_pRoot)
            (void)m_pRoot->EndModal();
        if (m_fDragging)
            m_rCanvas.m_fViewDragging = 0;
    }
    CLoopScope(const CLoopScope&) = delete;
    CLoopScope& operator=(const CLoopScope&) = delete;

    void Modal(CWidget* widget)
    {
        // DoModal answers 0 on success. A refused call leaves m_fModal false, so nothing is popped
        // later that was not pushed here; a second call while modal does nothing.
        if (m_pRoot && widget && !m_fModal)
            m_fModal = m_pRoot->DoModal(widget) == 0;
    }
    void EndModal()
    {
        if (m_fModal && m_pRoot)
            (void)m_pRoot->EndModal();
        m_fModal = false;
    }

private:
    CCanvas& m_rCanvas;
    CBackdrop* m_pRoot;
    bool m_fDragging;
    bool m_fModal = false;
};

// The start offset and the whole drag since then, handed to the callback through an untyped
// pointer. It lives on PanLayer's stack, which is long enough because ApplyLayerTransform runs the
// callback before it returns.
struct SPan
{
    gCRPoint m_ptStart;
    gCRPoint m_ptDelta;
};
struct SScale
{
    float m_rStartX;
    float m_rStartY;
    gCRPoint m_ptDelta;
};
} // namespace canvastoolloops

// ---------------------------------------------------------------------------
// Colour sampling

void CCanvas::TakeColourAt(const gCPoint& window, const gCRPoint& document)
{
    CBackdrop* root = WidgetBackdrop();
    const bool onPainting = document.x >= 0.0f && document.y >= 0.0f && document.x < float(m_nWidth - 1) &&
                            document.y < float(m_nHeight - 1);
    gCPoint at = window;
    // Alpha 0 stands for no colour: with neither a root widget nor a point on the painting, both
    // branches below are passed over and the current colour is kept.
    CPixel colour(0u);
    long lit = 1;
    CPaintCell cell;
    // The window's own colour is taken off the painting and also where another widget covers it.
    // The renderer is asked only where the canvas itself is on top, or where there is no root to
    // ask.
    if (root && (!onPainting || root->WidgetAtPoint(at) != m_pCanvasWidget))
        colour = root->GetColourAtPoint(window);
    else if (onPainting)
        colour = SampleCell(gCPoint(int32_t(std::lround(document.x)), int32_t(std::lround(document.y))), cell, lit);
    // A point without colour (a transparent cell, or outside the window,
    // where the window shows nothing) leaves the current colour.
    if (colour.A() == 0)
        return;
    const float rgb[3] = {float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f};
    (void)SetBackboneData(msgSetCurrentColour, this, AsValue(rgb)); // the colour is always taken
    // lit is still 1 after a colour read from the window, so the metallicity changes only with an
    // unlit sample of the painting.
    if (!lit)
    {
        const float metallic = float(cell.m_nMetal) / 255.0f;
        (void)SetBackboneData(msgSetCurrentMetallicity, this, AsValue(&metallic));
    }
}

long CCanvas::HandleCanvasSampleLoop()
{
    const auto toDocument = [this](const gCPoint& window) {
        gCRPoint at(float(window.x), float(window.y));
        Translate(at);
        return at;
    };
    const auto onPainting = [this](const gCRPoint& d) {
        return d.x >= 0.0f && d.y >= 0.0f && d.x < float(m_nWidth - 1) && d.y < float(m_nHeight - 1);
    };
    // Only the press has to be on the painting. Once the loop runs, the pointer may leave it and
    // TakeColourAt reads the window's colours there.
    if (!onPainting(toDocument(WindowPointer())))
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    canvastoolloops::CLoopScope scope(*this, WidgetBackdrop(), false);
    scope.Modal(m_pCanvasWidget);
    // Leaving here is fine although the widget is already modal: the scope's destructor ends that.
    if (!canvastoolloops::Renderer() || !app)
        return 0;
    gCPoint previous(-1, -1);
    // The test comes last so that a quick click, whose button is up again by now, still takes one
    // colour. The start value of previous makes the first round count as a move.
    do
    {
        const gCPoint p = WindowPointer();
        (void)app->CursorHeartbeat();
        if (p.x != previous.x || p.y != previous.y)
        {
            TakeColourAt(p, toDocument(p));
            previous = p;
        }
        // Every round, so that the window stays alive while the pointer rests.
        canvastoolloops::Heartbeat();
    } while (canvastoolloops::ButtonDown());
    return 0;
}

// ---------------------------------------------------------------------------
// The move, rotate and zoom tools

long CCanvas::DragCanvas(CToolBaseFace* tool)
{
    // The view is moved step by step, each time by the distance since the last round, while layers
    // are placed anew from the start of the drag. Every way out of the loop runs through the
    // closing steps, so the guides come back and the end of the view change is announced even
    // after a failure.
    canvastoolloops::CLoopScope scope(*this, WidgetBackdrop(), true);
    if (CQK2CursorManagerFace* cursors = canvastoolloops::Cursors())
        cursors->Rollover(m_pCanvasWidget, nullptr, 1);
    const gCPoint start = canvastoolloops::DesktopPointer();
    gCPoint drag = start;
    scope.Modal(m_pCanvasWidget);
    (void)SetBackboneData(msgViewChange, this, 0);
    CXFormOverlayManagerFace* overlay = canvastoolloops::Overlay();
    CPaintSymmetryManagerFace* symmetry = canvastoolloops::Symmetry();
    // Noted before the loop hides them, so that ShowGuidesAgain brings back only what was showing
    // before.
    const long overlayWasVisible = overlay && overlay->Visible() ? 1 : 0;
    const long symmetryWasVisible = symmetry && symmetry->Visible() ? 1 : 0;
    const long mode = canvastoolloops::ModeFor(tool, kMoveTool);
    CQK3Renderer* renderer = canvastoolloops::Renderer();
    const gCRPoint offset = renderer ? gCRPoint(renderer->m_rDynOffsetX, renderer->m_rDynOffsetY) : gCRPoint();
    CHideCursor hidden;

    long result = 0;
    while (canvastoolloops::ButtonDown())
    {
        const gCPoint c = canvastoolloops::DesktopPointer();
        if (c.x != drag.x || c.y != drag.y)
        {
            if (mode == CTransToolBaseFace::kAppliesToView)
            {
                // The guides are hidden only once the view really moves; a press without a drag
                // leaves them on screen.
                if (overlay)
                    overlay->SetVisibility(0, 1);
                if (symmetry && symmetry->Visible())
                    symmetry->SetVisibility(0, 1);
                (void)DirectBlitCanvasTo(
                    gCPoint(m_rcView.left + c.x - drag.x, m_rcView.top + c.y - drag.y)); // a view kept
            }
            else
            {
                // The whole way from the press, not the last step: PanLayer adds it to the offset
                // noted before the loop, so rounding does not build up and Shift can be pressed or
                // let go midway.
                gCRPoint d(float(c.x - start.x), float(c.y - start.y));
                if (canvastoolloops::ShiftHeld())
                {
                    // Shift keeps the longer screen axis: (30, -12) becomes (30, 0). With equal
                    // lengths the vertical one stays. This has to come before PanLayer, which
                    // turns the drag into the painting's axes.
                    if (std::fabs(d.x) > std::fabs(d.y))
                        d.y = 0.0f;
                    else
                        d.x = 0.0f;
                }
                InvalidateOverlayPosition();
                // The highlight is invalidated on both sides of the move, first where the layer
                // was and then where it is now; without the first call the old outline would stay
                // on screen. A negative mode names no single layer to highlight.
                if (mode >= 0)
                    InvalidateHighlight();
                result = PanLayer(mode, offset, d);
                if (mode >= 0)
                    InvalidateHighlight();
                // Breaks rather than returns, so that the steps after the loop still run; the
                // error is returned at the end.
                if (result)
                    break;
                InvalidateXFormOverlay(1);
            }
            drag = c;
        }
        canvastoolloops::Heartbeat();
    }
    ShowGuidesAgain(overlayWasVisible, symmetryWasVisible);
    InvalidateVCanvasTotal(1);
    (void)SetBackboneData(msgViewChange, this, 1);
    // Comes after the end of the view change is announced, so other widgets get input again only
    // when the view has settled. It also clears the scope's modal flag, and the destructor then
    // only lowers the dragging flag.
    scope.EndModal();
    return result;
}

long CCanvas::HandleCanvasRotationLoop(CToolBaseFace* tool)
{
    canvastoolloops::CLoopScope scope(*this, WidgetBackdrop(), true);
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->SetActive(1);
    // Window coordinates, because the angle is measured against a pivot given in the same ones.
    const gCPoint start = WindowPointer();
    gCPoint drag = start;
    scope.Modal(m_pCanvasWidget);
    (void)SetBackboneData(msgViewChange, this, 0);
    const long mode = canvastoolloops::ModeFor(tool, kRotateTool);
    CQK3Renderer* renderer = canvastoolloops::Renderer();

    // The middle of the view's rectangle, summed in 64 bits so that large edges cannot overflow:
    // -300 and 900 give 300. LocalToBackdrop then brings it from the widget's coordinates to the
    // window's.
    gCPoint centre(int32_t((int64_t(m_rcView.left) + m_rcView.right) >> 1),
                   int32_t((int64_t(m_rcView.top) + m_rcView.bottom) >> 1));
    if (m_pCanvasWidget)
        m_pCanvasWidget->LocalToBackdrop(centre);
    // Both starting turns are kept so that each round sets start plus total angle; adding small
    // steps to the present rotation would gather rounding errors.
    const float rotation0 = m_rRotation;
    const float layerRotation0 = renderer ? renderer->m_rDynRotation : 0.0f;
    gCRPoint pivot(float(centre.x), float(centre.y));
    if (!renderer || renderer->m_nDynLayer == -2)
    {
        const gCPoint p = ViewPivot();
        pivot = gCRPoint(float(p.x), float(p.y));
    }
    else
    {
        // The live layer's centre on screen: its offset scaled and turned
        // with the view.
        const float ox = m_rScale * renderer->m_rDynOffsetX, oy = m_rScale * renderer->m_rDynOffsetY;
        // Example: an offset of (10, 0) at scale 2 in a view turned by a quarter has c = 0 and s =
        // 1, which puts the pivot 20 pixels below the view's centre.
        const float a = kTurn * m_rRotation;
        const float c = std::cos(a), s = std::sin(a);
        pivot = gCRPoint(pivot.x + ox * c - oy * s, pivot.y + ox * s + oy * c);
    }
    // The vector runs from the pointer to the pivot, here and in the loop alike, so the reversed
    // direction cancels in the difference. Where atan2 jumps between its two ends, the difference
    // is off by a full circle, which is the same direction.
    const float angle0 = std::atan2(pivot.y - float(start.y), pivot.x - float(start.x));

    long result = 0;
    while (canvastoolloops::ButtonDown())
    {
        const gCPoint c = WindowPointer();
        if (c.x != drag.x || c.y != drag.y)
        {
            const float angle = std::atan2(pivot.y - float(c.y), pivot.x - float(c.x));
            InvalidateOverlayPosition();
            if (mode == CTransToolBaseFace::kAppliesToView)
            {
                InvalidateVCanvasTotal(0);
                (void)SetRotation((angle - angle0) / kTurn + rotation0, 0); // a turn that is not finite is refused
            }
            else
            {
                // The layer turns the other way from the view.
                float a = (angle - angle0) / -kTurn + layerRotation0;
                // Shift snaps to 24ths of a turn, 15 degrees each: 0.10 gives 2.4, then 2, then
                // 0.083. The layer's starting rotation is already included, so it lands on fixed
                // angles and not on steps from where it began.
                if (canvastoolloops::ShiftHeld())
                    a = std::trunc(std::round(24.0f * a)) / 24.0f;
                if ((result = RotateLayer(mode, a)))
                    break;
            }
            InvalidateXFormOverlay(1);
            drag = c;
        }
        canvastoolloops::Heartbeat();
    }
    (void)SetBackboneData(msgViewChange, this, 1);
    scope.EndModal();
    InvalidateVCanvasTotal(1);
    return result;
}

long CCanvas::HandleCanvasZoomLoop(CToolBaseFace* tool)
{
    canvastoolloops::CLoopScope scope(*this, WidgetBackdrop(), true);
    if (CQK2CursorManagerFace* cursors = canvastoolloops::Cursors())
        cursors->Rollover(m_pCanvasWidget, nullptr, 1);
    const gCPoint start = canvastoolloops::DesktopPointer();
    gCPoint drag = start;
    scope.Modal(m_pCanvasWidget);
    (void)SetBackboneData(msgViewChange, this, 0);
    CQK3Renderer* renderer = canvastoolloops::Renderer();
    // The fallback of 1 is never applied to a layer, since ApplyLayerTransform changes nothing
    // without a renderer.
    const float startX = renderer ? renderer->m_rDynScaleX : 1.0f;
    const float startY = renderer ? renderer->m_rDynScaleY : 1.0f;
    const long mode = canvastoolloops::ModeFor(tool, kZoomTool);

    long result = 0;
    while (canvastoolloops::ButtonDown())
    {
        const gCPoint c = canvastoolloops::DesktopPointer();
        if (c.x != drag.x || c.y != drag.y)
        {
            InvalidateOverlayPosition();
            if (mode == CTransToolBaseFace::kAppliesToView)
            {
                InvalidateVCanvasTotal(0);
                // Read afresh each round because the step is relative to the last pointer
                // position: two steps of ten pixels lead from 1 to 1.04 and then 1.0816. After a
                // refused scale the next step goes on from the one still in force.
                const float s = m_rScale;
                float scale = std::clamp(s + canvastoolloops::kZoomPerPixel * s * float(c.x - drag.x), canvastoolloops::kMinViewScale, canvastoolloops::kMaxViewScale);
                // Equal when the drag was purely vertical or the scale already sits at a limit; no
                // request is sent then.
                if (scale != s)
                    (void)SetBackboneData(msgSetViewScale, this, AsValue(&scale)); // refused: unchanged
            }
            else
            {
                // Layers are scaled from their starting values by the whole drag, so coming back
                // to the press point restores them.
                const gCRPoint d(float(c.x - start.x), float(c.y - start.y));
                if ((result = ScaleLayer(mode, startX, startY, d, d)))
                    break;
            }
            InvalidateXFormOverlay(1);
            drag = c;
        }
        canvastoolloops::Heartbeat();
    }
    (void)SetBackboneData(msgViewChange, this, 1);
    scope.EndModal();
    InvalidateVCanvasTotal(1);
    RecordView();
    return result;
}

// ---------------------------------------------------------------------------
// The live transform of layers

long CCanvas::ApplyLayerTransform(long index, void (*change)(CCanvas&, void*), void* context)
{
    // A layer locked whole or for its position stays where it is; with all
    // layers moving, any such layer keeps the whole move from happening.
    const auto locked = [](const CLayerBase* layer) {
        // An index without a layer gives null, which counts as not locked.
        return layer && (layer->LayerLockAll() || layer->PreservePosition());
    };
    // The order matters: locks are checked first, the tiles are collected before and after the
    // change, and only then is anything rendered. The three callers differ only in the values
    // their callback writes into the renderer.
    bool refused = false;
    if (index == CTransToolBaseFace::kAppliesToAllLayers)
    {
        for (long i = 0; i < LayerCount() && !refused; ++i)
            refused = locked(m_LayerManager.Layer(i));
    }
    else
        refused = locked(m_LayerManager.Layer(index));
    // The result of the notice is returned. If it is 0, the drag loop runs on with the layer
    // unmoved and the notice goes out again at the next move; any other value ends the loop.
    if (refused)
        return SetUIData(msgLayerLocked, this, 0);
    CQK3Renderer* renderer = canvastoolloops::Renderer();
    // The callbacks use Renderer() without testing it, so they rely on this check.
    if (!renderer)
        return 0;

    CRegion region;
    // The same region is passed before and after the change, so that the tiles the layer leaves
    // are rendered along with those it enters. A failure here leaves the transform as it was; one
    // in the second call leaves the new values in place.
    if (long r = GetDynamicTiles(region, index, renderer))
        return r;
    change(*this, context);
    if (long r = GetDynamicTiles(region, index, renderer))
        return r;
    const gCArray<gCRect>& rects = region.Rects();
    for (long i = 0; i < rects.GetSize(); ++i)
    {
        // A copy, because the region's own rectangles are const here. If rendering fails partway,
        // the areas done so far stay rendered and invalidated.
        gCRect rect = rects[i];
        if (long r = renderer->RenderDynamic(m_pComposite.get(), *this, rect, index, renderer->m_fDynLayerLocal))
            return r;
        // Each edge is rounded by itself, so neighbouring tiles still meet: at scale 0.3, the
        // tiles 0 to 64 and 64 to 128 become 0 to 19 and 19 to 38.
        const auto scaled = [this](int32_t v) { return int32_t(std::round(float(v) * m_rScale)); };
        InvalidateVCanvasArea(gCRect(scaled(rect.left), scaled(rect.top), scaled(rect.right), scaled(rect.bottom)),
                              0);
    }
    // Asked for once, after all the areas have been invalidated, so that the tiles appear
    // together.
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->PassRedraw();
    return 0;
}

long CCanvas::PanLayer(long index, const gCRPoint& start, const gCRPoint& delta)
{
    canvastoolloops::SPan pan{start, delta};
    return ApplyLayerTransform(
        index,
        [](CCanvas& canvas, void* context) {
            const auto& p = *static_cast<canvastoolloops::SPan*>(context);
            CQK3Renderer* renderer = canvastoolloops::Renderer();
            const gCRPoint d = canvastoolloops::DocumentDelta(canvas, p.m_ptDelta);
            // Set from the start offset, not added to the present one: from 5, a drag of 10 screen
            // pixels at scale 2 without rotation gives 10, however many rounds it took.
            renderer->m_rDynOffsetX = d.x + p.m_ptStart.x;
            renderer->m_rDynOffsetY = d.y + p.m_ptStart.y;
        },
        &pan);
}

// The angle is in turns and replaces the renderer's rotation, so the caller must already have
// added the starting one.
long CCanvas::RotateLayer(long index, float turns)
{
    return ApplyLayerTransform(
        index, [](CCanvas&, void* context) { canvastoolloops::Renderer()->m_rDynRotation = *static_cast<float*>(context); }, &turns);
}

long CCanvas::ScaleLayer(long index, float startX, float startY, const gCRPoint& delta, const gCRPoint&)
{
    canvastoolloops::SScale scale{startX, startY, delta};
    return ApplyLayerTransform(
        index,
        [](CCanvas& canvas, void* context) {
            const auto& s = *static_cast<canvastoolloops::SScale*>(context);
            CQK3Renderer* renderer = canvastoolloops::Renderer();
            // Only the drag along the painting's x axis counts, for both
            // axes alike.
            const float e = canvastoolloops::DocumentDelta(canvas, s.m_ptDelta).x * canvastoolloops::kLayerScalePerPixel;
            // Example: starting scales of 1 and 2 and 200 painting pixels to the right give e =
            // 0.2, so 1.2 and 2.2. The lower limit keeps a long drag to the left from reaching
            // zero or mirroring the layer.
            renderer->m_rDynScaleX = std::clamp(s.m_rStartX + e, canvastoolloops::kMinLayerScale, canvastoolloops::kMaxLayerScale);
            renderer->m_rDynScaleY = std::clamp(s.m_rStartY + e, canvastoolloops::kMinLayerScale, canvastoolloops::kMaxLayerScale);
        },
        &scale);
}

// ---------------------------------------------------------------------------
// The brush-size drag

long CCanvas::HandleBrushScaleLoop()
{
    CAppBase* app = CAppBase::m_pApp;
    CToolBaseFace* tool = m_pCurrentTool;
    if (!tool || !app)
        return 0;
    // The stylus's eraser end sizes the eraser; the former tool comes back
    // on every way out.
    struct SReselect
    {
        // type stays 0 until the eraser has really been selected, and the destructor then does
        // nothing. Without a switch, or after a failed one, no tool is reselected.
        CCanvas& canvas;
        long type = 0;
        ~SReselect()
        {
            if (type)
                (void)canvas.SetBackboneData(msgSelectTool, &canvas, type); // the former tool's own
        }
    } reselect{*this};
    if (CTabletPoint::m_fInverted && tool->Type() != kEraser)
    {
        const long former = tool->Type();
        if (long r = SetBackboneData(msgSelectTool, this, kEraser))
            return r;
        reselect.type = former;
    }
    float size0 = 0.0f;
    // Read after the possible switch, so that the drag starts from the eraser's size and not the
    // former tool's.
    if (long r = GetBackboneData(msgToolSize, this, AsValue(&size0)))
        return r;

    const auto pointerX = [this, app]() {
        gCPoint at = app->CursorLoc();
        if (m_pCanvasWidget)
            m_pCanvasWidget->DesktopToLocal(at);
        return at.x;
    };
    const int32_t x0 = pointerX();
    bool anchored = false;
    int32_t anchor = 0, previous = 0;
    // The heartbeat opens every round, so the rounds cut short by continue below keep the window
    // alive too.
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        const int32_t x = pointerX();
        if (!anchored)
        {
            // Two pixels either way still count as a click: from 100, the drag begins at 97 or
            // 103. Once anchored, the pointer may come back into this zone and go on sizing.
            if (x >= x0 - canvastoolloops::kSizeDeadZone && x <= x0 + canvastoolloops::kSizeDeadZone)
                continue;
            anchored = true;
            // Anchored where the zone was left and not at the press, so the size starts from size0
            // without a jump. previous is set as well, so this round sends nothing yet.
            anchor = previous = x;
        }
        if (x == previous)
            continue;
        // Whole pairs of pixels count, rounded towards the anchor: from size 1, seven pixels right
        // give 3 steps and 1.03, seven left give 0.97. The 64-bit difference cannot overflow.
        float size = size0 + float((int64_t(x) - anchor) / 2) * canvastoolloops::kSizePerStep;
        // Written as a negation so that a size that is not a number also becomes 0, which a plain
        // size < 0 would let through.
        if (!(size >= 0.0f))
            size = 0.0f;
        size = std::min(size, canvastoolloops::kMaxToolSize);
        canvastoolloops::SSizeProperty property{canvastoolloops::kSettingToolSize, size, size};
        // The new size goes out first and the notice of changed settings after it, so whoever
        // answers the notice finds the size already sent. A failure in either ends the drag, and
        // the former tool still comes back.
        if (long r = SetBackboneData(msgToolProperty, this, AsValue(&property)))
            return r;
        if (long r = SetBackboneData(msgToolSettingsChanged, this, 0))
            return r;
        previous = x;
    }
    return 0;
}
