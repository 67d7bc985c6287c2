// A stroke on the document painted from a reference panel that shows it:
// the press makes the document press's decisions about the layer, then the
// event-driven stroke runs with the panel's document points in place of the
// window's, the panel's widget holding the input between the events.
#include <algorithm>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CLayer.h"
#include "CStrokeCursors.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CToolBaseFace.h"
#include "CVTLBackdropFace.h"
#include "CanvasTools.h"
#include "MessageIds.h"

using namespace CanvasTools;

// Named, so that its helpers never meet another file's in a unity build.
namespace panelstroke
{
// The panel's point stands for the pointer for the length of one call.
class CPanelPoint
{
public:
    CPanelPoint(CCanvas& canvas, const gCRPoint& point) : m_Canvas(canvas) { m_Canvas.m_pPanelPoint = &point; }
    ~CPanelPoint() { m_Canvas.m_pPanelPoint = nullptr; }
    CPanelPoint(const CPanelPoint&) = delete;
    CPanelPoint& operator=(const CPanelPoint&) = delete;

private:
    CCanvas& m_Canvas;
};

void Flush()
{
    if (CTabletServices* tablet = CAppBase::m_pApp ? CAppBase::m_pApp->TabletServices() : nullptr)
        tablet->FlushQueue();
}

long Round(float v)
{
    return long(v < 0.0f ? v - 0.5f : v + 0.5f);
}
} // namespace panelstroke

using panelstroke::CPanelPoint;

void CCanvas::PlaceSample(CTabletPoint& sample) const
{
    if (m_pPanelPoint)
    {
        sample.m_rX = m_pPanelPoint->x;
        sample.m_rY = m_pPanelPoint->y;
        return;
    }
    Translate(sample);
}

long CCanvas::PanelPress(CToolBaseFace* tool, const gCRPoint& point, CWidget* modal)
{
    struct SFlush
    {
        ~SFlush() { panelstroke::Flush(); }
    } flush;
    if (CVTLBackdropFace* backdrop = Backdrop(); backdrop && backdrop->ShowingFootprints())
    {
        backdrop->ResetFootprints();
        return 0;
    }
    if (!tool)
        return 0;
    HideSelectionOverlay();
    gCPoint at(int32_t(panelstroke::Round(point.x)), int32_t(panelstroke::Round(point.y)));
    CWidget* capture = nullptr;
    if (long r = EnsureLayerSafeForTool(tool, capture, at))
        return r == 2 ? 0 : r;
    if (m_fInStroke)
        return 0;
    CLayerBase* pressLayer = m_LayerManager.ActiveLayer();
    m_fAcceptRightButton = 0;
    CToolBaseFace* painter = tool;
    if (tool->Type() != kSelectionTool && CTabletPoint::m_fInverted && m_pEraserTool)
        painter = m_pEraserTool;
    CTabletServices::m_rLocalWeight = std::clamp(painter->ToolWeight(), 0.0f, 1.0f);
    if (!pressLayer)
    {
        m_fAcceptRightButton = 1;
        return 5;
    }
    CLayer* layer = nullptr;
    const long prepared = PrepareStrokeLayer(painter, true, layer);
    CStrokeCursors cursors;
    long r = prepared;
    if (!r && layer)
        r = cursors.Build(*this, *layer);
    if (!r && layer)
        r = m_TracingManager.CheckForCloneColour(at);
    if (r || !layer)
    {
        m_fAcceptRightButton = 1;
        return r;
    }
    const CPanelPoint place(*this, point);
    m_pPanelWidget = modal;
    bool started = false;
    r = BeginDynamicStroke(painter, *layer, cursors.Navs(), StrokeUndoType(*painter, *layer), started);
    cursors.Release();
    if (!started)
    {
        m_pPanelWidget = nullptr;
        m_fAcceptRightButton = 1;
        return r;
    }
    CWidget* none = nullptr;
    gCPoint unused;
    if (long moved = MoveDynamic(nullptr, none, unused))
    {
        // A stroke whose first step fails is over: nothing would ever close
        // its record.
        (void)PanelRelease(point, 0);
        return moved;
    }
    return 0;
}

long CCanvas::PanelMove(const gCRPoint& point)
{
    const CPanelPoint place(*this, point);
    CWidget* none = nullptr;
    gCPoint unused;
    const long r = MoveDynamic(nullptr, none, unused);
    panelstroke::Flush();
    return r;
}

long CCanvas::PanelRelease(const gCRPoint& point, long finish)
{
    const CPanelPoint place(*this, point);
    long r = 0;
    if (!finish && m_fInStroke)
    {
        if (CAppBase* app = CAppBase::m_pApp)
            app->StartHeartbeat();
        if (CBackdrop* backdrop = m_pPanelWidget ? m_pPanelWidget->Backdrop() : nullptr;
            backdrop && CBackdrop::TopModal() == m_pPanelWidget)
            (void)backdrop->EndModal();
        r = EndProtect();
        m_fInStroke = 0;
        m_pStrokeTool = nullptr;
        m_pStrokeLayer = nullptr;
        m_fAcceptRightButton = 1;
        (void)SetBackboneData(msgLayerChanged, this, -1); // a notice
        panelstroke::Flush();
    }
    else
    {
        CWidget* none = nullptr;
        gCPoint unused;
        r = ReleaseLeftDynamic(nullptr, none, unused);
    }
    m_pPanelWidget = nullptr;
    return r;
}
