// The left press on the canvas widget: what the press does (a stroke, a
// refusal, a text or transform hit, or nothing), readying the layer for the
// tool, and the text tool's presses. The stroke loop itself is in
// CCanvasStroke.cpp.
#include <algorithm>
#include <memory>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CFillToolFace.h"
#include "CImage.h"
#include "CLayer.h"
#include "CPaintSymmetryManagerFace.h"
#include "CScriptManagerFace.h"
#include "CSelectionToolFace.h"
#include "CSelectionUtilsFace.h"
#include "CStickerLayerFace.h"
#include "CStrokeCursors.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CTextLayerFace.h"
#include "CTimer.h"
#include "CToolBaseFace.h"
#include "CTransToolBaseFace.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdropFace.h"
#include "CanvasSupport.h"
#include "CanvasTools.h"
#include "MessageIds.h"

using namespace CanvasTools;

// Named, so that its helpers never meet another file's in a unity build.
namespace canvaspress
{
// A press this soon after a push button ran its command is the button's.
constexpr uint32_t kButtonGuardMilliSeconds = 100;
constexpr uint32_t kKeySpace = 143;

CPaintSymmetryManagerFace* SymmetryManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

// Everything a press sets for its time and puts back on every way out: the
// right button waits, the stroke's tool, the temporary erase modes of the
// stylus's eraser end, and the pointer events left queued.
class CPressScope
{
public:
    explicit CPressScope(CCanvas& canvas) : m_Canvas(canvas) { m_Canvas.m_fAcceptRightButton = 0; }
    ~CPressScope()
    {
        if (m_fKept)
            return;
        m_Canvas.m_pStrokeTool = nullptr;
        if (m_pSelection)
        {
            m_pSelection->SetCombineMode(m_nSavedCombineMode);
            RefreshCopies();
        }
        if (m_fEraserCopies)
            if (CPaintSymmetryManagerFace* symmetry = SymmetryManager())
                symmetry->SetToolArray(0);
        m_Canvas.m_fAcceptRightButton = 1;
        if (CAppBase::m_pApp)
            if (CTabletServices* tablet = CAppBase::m_pApp->TabletServices())
                tablet->FlushQueue();
    }
    CPressScope(const CPressScope&) = delete;
    CPressScope& operator=(const CPressScope&) = delete;

    // The selection subtracts for this press.
    void EraseSelection(CSelectionToolFace* selection)
    {
        m_pSelection = selection;
        m_nSavedCombineMode = selection->CombineMode();
        selection->SetCombineMode(CSelectionToolFace::kCombineSubtract);
        RefreshCopies();
    }
    // A stroke driven by events goes on after the press: its release puts
    // back what the press set.
    void Keep() { m_fKept = true; }
    // The symmetry copies are erasers for this press.
    void EraserCopies()
    {
        if (CPaintSymmetryManagerFace* symmetry = SymmetryManager())
        {
            symmetry->SetToolArray(1);
            m_fEraserCopies = true;
        }
    }

private:
    static void RefreshCopies()
    {
        if (CPaintSymmetryManagerFace* symmetry = SymmetryManager(); symmetry && symmetry->UseSymmetry())
            symmetry->SetUseSymmetry(1, 0);
    }

    CCanvas& m_Canvas;
    CSelectionToolFace* m_pSelection = nullptr;
    long m_nSavedCombineMode = 0;
    bool m_fEraserCopies = false;
    bool m_fKept = false;
};
} // namespace canvaspress

// ---------------------------------------------------------------------------
// The press

long CCanvas::PressLeft(CWidget* widget, CWidget*& capture, gCPoint& point)
{
    return Press(widget, capture, point, false);
}

long CCanvas::PressLeftDynamic(CWidget* widget, CWidget*& capture, gCPoint& point)
{
    return Press(widget, capture, point, true);
}

long CCanvas::Press(CWidget* widget, CWidget*& capture, gCPoint& point, bool dynamic)
{
    CAppBase* app = CAppBase::m_pApp;
    // The click that ran a push button may land on the canvas too; the
    // difference of the 32-bit clocks is right across their wrap.
    if (app && uint32_t(CTimer::MilliSeconds()) - app->m_nButtonClickMilliSeconds < canvaspress::kButtonGuardMilliSeconds)
    {
        capture = widget;
        return 0;
    }
    m_rLastPressure = 0.75f;
    // Driven by events, a waiting script takes the press before the
    // footprints go.
    if (dynamic && TakeScriptPress())
        return 0;
    if (CVTLBackdropFace* backdrop = Backdrop(); backdrop && backdrop->ShowingFootprints())
    {
        backdrop->ResetFootprints();
        return 0;
    }
    if (!dynamic && TakeScriptPress())
        return 0;
    HideSelectionOverlay();

    CToolBaseFace* tool = m_pCurrentTool;
    if (long r = EnsureLayerSafeForTool(tool, capture, point))
        return r == 2 ? 0 : r;

    CLayerBase* pressLayer = m_LayerManager.ActiveLayer();
    capture = widget;
    canvaspress::CPressScope scope(*this);

    // Space drags the view as the right button does; Alt samples colour.
    if (app && app->IsKeyDown(canvaspress::kKeySpace))
    {
        m_fAcceptRightButton = 1;
        return CanvasRDown(this, widget, capture, point);
    }
    const long type = tool ? tool->Type() : 0;
    if (app && app->IsAltKeyDown() && type != kSelectionTool && type != kCloneBrush)
        return HandleCanvasSampleLoop();

    CToolBaseFace* painter = tool;
    switch (type)
    {
    case kColourSampler:
        if (!dynamic)
            return HandleCanvasSampleLoop();
        if (BeginDynamicSample(tool))
            scope.Keep();
        return 0;
    case kMoveTool:
    case kRotateTool:
    case kZoomTool:
        return PressTransformTool(type, pressLayer);
    case kSelectionTool:
        if (auto* selection = dynamic_cast<CSelectionToolFace*>(tool))
        {
            if (selection->SelectionMode() != CSelectionToolFace::kModePaint)
                return selection->HandleCanvasDragLoop(*this);
            if (CTabletPoint::m_fInverted && !dynamic)
                scope.EraseSelection(selection);
        }
        break;
    default:
        if (CTabletPoint::m_fInverted && m_pEraserTool)
        {
            painter = m_pEraserTool;
            if (!dynamic)
                scope.EraserCopies();
        }
        break;
    }
    if (painter)
        CTabletServices::m_rLocalWeight = std::clamp(painter->ToolWeight(), 0.0f, 1.0f);
    m_pStrokeTool = painter;

    CLayer* layer = nullptr;
    if (long r = PrepareStrokeLayer(painter, dynamic, layer); r || !layer)
        return r;

    // Control (or the fill tool's gradient and texture fills) draws a
    // straight line; Shift drags the brush size.
    auto* fill = dynamic_cast<CFillToolFace*>(painter);
    if ((app && app->IsCtrlKeyDown()) || (fill && (fill->FillType() == 1 || fill->FillType() == 2)))
        return HandleLineDrawLoop(painter, layer);
    if (app && app->IsShiftKeyDown())
        return HandleBrushScaleLoop();

    CStrokeCursors cursors;
    if (long r = cursors.Build(*this, *layer))
        return r;
    (void)m_TracingManager.CheckForCloneColour(point); // always 0
    if (pressLayer && LockedForPixels(*pressLayer))
        return SetUIData(msgLayerLocked, this, 0);
    if (!painter)
        return 0;
    const long undoType = StrokeUndoType(*painter, *layer);
    if (!dynamic)
        return RunStroke(painter, cursors.Navs(), undoType);
    bool started = false;
    const long r = BeginDynamicStroke(painter, *layer, cursors.Navs(), undoType, started);
    if (started)
        scope.Keep();
    cursors.Release();
    return r ? r : MoveDynamic(widget, capture, point);
}

void CCanvas::HideSelectionOverlay()
{
    // The selection brush's tint belongs to the selection tool: another
    // tool's press shows the outline again.
    if (!CSelectionUtilsFace::m_fLastRenderOverlay || (m_pCurrentTool && m_pCurrentTool->Type() == kSelectionTool))
        return;
    if (CSelectionUtilsFace* utils = CSelectionUtilsFace::m_pInstalled)
        utils->InvalidateMarquee(this, Backdrop(), 0, 1);
    (void)SetUIData(msgEndPendingEdits, this, 0); // the overlay changed: a notice
}

bool CCanvas::TakeScriptPress()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (!script)
        return false;
    const long state = script->State();
    if (state == CScriptManagerFace::kPlaying)
        return true;
    if (state != CScriptManagerFace::kWaitingForClick && state != CScriptManagerFace::kWaitingForSample)
        return false;
    CTabletPoint sample;
    bool mouse = false;
    if (ReadSample(sample, m_rLastPressure, mouse))
    {
        Translate(sample);
        script->SetInputSample(sample, CTabletPoint::m_fInverted, CScriptManagerFace::kInputPress,
                               state == CScriptManagerFace::kWaitingForClick);
        (void)script->ReturnFromInput(1); // the press itself answers 0
    }
    return true;
}

long CCanvas::PressTransformTool(long type, CLayerBase* layer)
{
    if (layer && layer->LayerType() == CLayerBase::kLayerSticker &&
        CTransToolBaseFace::m_nAppliesTo == CTransToolBaseFace::kAppliesToView)
        if (auto* sticker = dynamic_cast<CStickerLayerFace*>(layer))
        {
            const long r = sticker->Translation(type);
            if (r)
                return r == 2 ? 0 : r;
        }
    if (type == kMoveTool && layer && (layer->LayerLockAll() || layer->PreservePosition()))
        return SetUIData(msgLayerLocked, this, 0);
    switch (type)
    {
    case kMoveTool:
        return DragCanvas(m_pCurrentTool);
    case kRotateTool:
        return HandleCanvasRotationLoop(m_pCurrentTool);
    default:
        return HandleCanvasZoomLoop(m_pCurrentTool);
    }
}

long CCanvas::PrepareStrokeLayer(CToolBaseFace* tool, bool dynamic, CLayer*& out)
{
    out = nullptr;
    CLayerBase* layer = m_LayerManager.ActiveLayer();
    if (!layer || !tool)
        return 0;
    const long type = tool->Type();
    const long kind = layer->LayerType();
    if ((type == kPaletteKnife && kind == CLayerBase::kLayerSticker) ||
        ((type == kPaletteKnife || type == kEraser) && kind == CLayerBase::kLayerText))
    {
        (void)SetUIData(msgToolNotForLayer, this, 0); // the press ends quietly
        return 0;
    }
    const bool onSticker = (type == kStickerSpray && !PaintsIntoLayer(*tool)) ||
                           (type == kEraser && kind == CLayerBase::kLayerSticker);
    if (kind != CLayerBase::kLayerPaint && !onSticker)
    {
        if (dynamic && LockedForPixels(*layer))
            return SetUIData(msgLayerLocked, this, 0);
        if (long r = SetBackboneData(msgAddLayerOfType, this, CLayerBase::kLayerPaint))
            return r;
        layer = m_LayerManager.ActiveLayer();
        if (!layer)
            return 0;
    }
    if (!layer->LayerVisible() || !layer->GroupLayerVisibility())
        return SetUIData(msgLayerHidden, this, 0);
    if (m_fNothingSelected)
        return SetUIData(msgNothingSelected, this, 0);
    if (LockedForPixels(*layer))
        return SetUIData(msgLayerLocked, this, 0);
    auto* paint = dynamic_cast<CLayer*>(layer);
    // Images and cells that do not measure the document cannot be painted;
    // the press ends without a word.
    if (!m_LayerManager.m_pTempMaskLayer || !m_pComposite || !m_pComposite->HasPixels() || !paint ||
        !paint->LayerHasPaintMap() || paint->PaintCellMap().Width() != m_nWidth ||
        paint->PaintCellMap().Height() != m_nHeight || m_pComposite->GetWidth() != m_nWidth ||
        m_pComposite->GetHeight() != m_nHeight)
        return 0;
    out = paint;
    return 0;
}

// ---------------------------------------------------------------------------
// Readying the layer

long CCanvas::EnsureLayerSafeForTool(CToolBaseFace* tool, CWidget*& capture, gCPoint& point)
{
    CLayerBase* layer = m_LayerManager.ActiveLayer();
    if (!layer || !tool)
        return 2;
    const long type = tool->Type();
    const bool stickersOnly = type == kStickerSpray && !PaintsIntoLayer(*tool);
    if (layer->IsLayerTypeUnfixed())
    {
        if (LockedForPixels(*layer))
            return Refuse(msgLayerLocked);
        if (long r = FixLayerType(*tool, stickersOnly, layer))
            return r;
    }
    if (type == kMoveTool)
    {
        if (layer->LayerLockAll() || layer->PreservePosition())
            return Refuse(msgLayerLocked);
        // The transform handles take the press first: a hit attaches the
        // overlay (and with the pick setting makes the layer hit active)
        // and the press goes on to move what was hit.
        const long hit = m_LayerManager.HitTransformObject(WidgetToDocument(point), PicksLayer(*tool) ? 1 : 0);
        if (hit != 2)
            return hit;
    }
    if (layer->LayerType() == CLayerBase::kLayerText)
    {
        if (LockedForPixels(*layer))
            return Refuse(msgLayerLocked);
        const bool transformsAll = (type == kMoveTool || type == kRotateTool || type == kZoomTool) &&
                                   CTransToolBaseFace::m_nAppliesTo == CTransToolBaseFace::kAppliesToAllLayers;
        if (!transformsAll)
            if (long r = HandleTextToolLoop(layer, capture, point))
                return r;
    }
    else if (type == kTextTool)
    {
        if (long r = HandleTextToolLoop(nullptr, capture, point))
            return r;
    }
    if (type == kStickerSpray && LayerCount() > 0)
    {
        layer = m_LayerManager.ActiveLayer();
        if (!layer)
            return 2;
        if (LockedForPixels(*layer))
            return Refuse(msgLayerLocked);
        long r = 0;
        if (!stickersOnly && layer->LayerType() != CLayerBase::kLayerPaint)
            r = SetBackboneData(msgAddLayerOfType, this, CLayerBase::kLayerPaint);
        else if (stickersOnly && layer->LayerType() != CLayerBase::kLayerSticker)
            r = SetBackboneData(msgAddLayerOfType, this, CLayerBase::kLayerSticker);
        if (r)
            return r;
    }
    return 0;
}

long CCanvas::Refuse(uint32_t notice)
{
    (void)SetUIData(notice, this, 0); // the interface tells the user
    return 2;
}

long CCanvas::FixLayerType(CToolBaseFace& tool, bool stickersOnly, CLayerBase*& layer)
{
    const long type = tool.Type();
    const long count = LayerCount();
    const long index = std::clamp<long>(m_LayerManager.m_nActiveLayer, 0, std::max<long>(count - 1, 0));
    m_LayerManager.m_nActiveLayer = int32_t(index);
    // These tools leave the layer's kind open for the next one.
    if (type == kMoveTool || type == kSelectionTool || type == kColourSampler || type == kEraser)
        return 0;
    const long becomes = stickersOnly ? CLayerBase::kLayerSticker
                         : type == kTextTool ? CLayerBase::kLayerText
                                             : CLayerBase::kLayerPaint;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CUndoRecorder* undo = backbone->UndoManager())
            if (long r = undo->ProtectLayerExUndefined(index, becomes))
                return r;
    if (becomes != CLayerBase::kLayerPaint)
    {
        m_LayerManager.DeleteLayerNoUndo(index);
        if (long r = m_LayerManager.AddNewLayer(1, 0, becomes, index, 0))
            return r;
        (void)SetUIData(msgCanvasRefresh, this, 1); // the layer list changed
        layer = m_LayerManager.ActiveLayer();
        if (!layer)
            return 2;
    }
    layer->SetLayerTypeUnfixed(0);
    return 0;
}

// ---------------------------------------------------------------------------
// Text presses

long CCanvas::HandleTextToolLoop(CLayerBase* layer, CWidget*& capture, gCPoint point)
{
    CAppBase* app = CAppBase::m_pApp;
    if (auto* text = dynamic_cast<CTextLayerFace*>(layer))
    {
        if (app)
            app->ShowSystemCursor();
        if (long r = text->ButtonDownL(m_pCanvasWidget, capture, point))
            return r;
    }
    const long type = m_pCurrentTool ? m_pCurrentTool->Type() : 0;
    const gCRPoint at = WidgetToDocument(point);
    if (type == kTextTool || type == kMoveTool)
        for (long i = LayerCount() - 1; i >= 0; --i)
        {
            auto* text = dynamic_cast<CTextLayerFace*>(m_LayerManager.Layer(i));
            if (!text || !text->LayerVisible() || !(text->LayerOpacity() > 0.0f) || !text->PointInText(at))
                continue;
            long index = i;
            (void)SetBackboneData(msgSetActiveLayer, this, CanvasSupport::AsValue(&index)); // a notice
            if (long r = text->ButtonDownL(m_pCanvasWidget, capture, point))
                return r;
        }
    if (type != kTextTool)
        return 0;
    if (long r = SetBackboneData(msgAddLayerOfType, this, CLayerBase::kLayerText))
        return r;
    auto* text = dynamic_cast<CTextLayerFace*>(m_LayerManager.ActiveLayer());
    if (!text)
        return 0;
    text->SetInitialTextOrigin(at);
    text->SetTextEditable(1);
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->InvalidateClient(0);
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CScriptManagerFace* script = backbone->ScriptManager();
            script && script->State() == CScriptManagerFace::kRecording)
            if (long r = script->ScriptTextLayerAutoAdd(m_LayerManager.m_nActiveLayer))
                return r;
    return 2;
}

gCRPoint CCanvas::WidgetToDocument(const gCPoint& point) const
{
    gCPoint window = point;
    if (m_pCanvasWidget)
        m_pCanvasWidget->LocalToBackdrop(window);
    gCRPoint at(float(window.x), float(window.y));
    Translate(at);
    return at;
}
