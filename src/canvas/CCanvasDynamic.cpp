// The stroke driven by events instead of a modal loop: the press starts it,
// each move paints a sample and the release finishes it. The press's
// decisions are the modal press's (CCanvasPress.cpp).
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CLayer.h"
#include "CPaintSymmetryManagerFace.h"
#include "CScriptManagerFace.h"
#include "CStrokeCursors.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "CanvasSupport.h"
#include "CanvasTools.h"
#include "MessageIds.h"

namespace
{
CVTLBackboneFace* Backbone()
{
    return CVTLBackboneFace::Current();
}

CPaintSymmetryManagerFace* SymmetryManager()
{
    CVTLBackboneFace* backbone = Backbone();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

CScriptManagerFace* ScriptManager()
{
    CVTLBackboneFace* backbone = Backbone();
    return backbone ? backbone->ScriptManager() : nullptr;
}

CTabletServices* Tablet()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->TabletServices() : nullptr;
}

// Between the stroke's events the canvas widget alone takes the input.
void MakeModal(CWidget* widget)
{
    if (CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr; backdrop && CBackdrop::TopModal() != widget)
        (void)backdrop->DoModal(widget); // without room on the stack the stroke runs unguarded
}

void EndModal(CWidget* widget)
{
    if (CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr; backdrop && CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal(); // pops the canvas widget
}
} // namespace

long CCanvas::BeginDynamicStroke(CToolBaseFace* tool, CLayer& layer, CLayerNavs* navs, long undoType, bool& started)
{
    started = false;
    CAppBase* app = CAppBase::m_pApp;
    CTabletServices* tablet = Tablet();
    if (!tablet)
        return 0;
    tablet->m_fStrokeInput = 1;
    CTabletPoint sample;
    bool mouse = false;
    (void)ReadSample(sample, MousePressureFor(tool, 1), mouse); // the tablet is there
    PlaceSample(sample);
    if (tool->Type() == CanvasTools::kPencil)
        tool->SetReversed(0);
    if (long r = SetUIData(msgStrokeStarting, this, 0))
        return r;

    MakeModal(StrokeWidget());
    // The heartbeat would paint between events; only a tool that flows on
    // its own, unpaced, keeps it.
    const bool stopped = !tool->ContinuousFlow() || tool->ContinuousFlowRegulation();
    if (stopped)
        app->StopHeartbeat();
    m_fInStroke = 1;
    StartProtect(undoType);
    if (CPaintSymmetryManagerFace* symmetry = SymmetryManager())
        (void)symmetry->ToolDown(this, navs, sample); // the copies' failures end nothing
    if (long r = tool->ToolDown(this, navs, sample))
    {
        // A press the tool refused is no stroke: nothing waits for a
        // release to close the record.
        (void)EndProtect(); // the tool's failure is the one to report
        m_fInStroke = 0;
        if (stopped)
            app->StartHeartbeat();
        EndModal(StrokeWidget());
        return r;
    }
    m_pStrokeTool = tool;
    m_pStrokeLayer = &layer;
    started = true;
    return 0;
}

long CCanvas::MoveDynamic(CWidget*, CWidget*&, gCPoint&)
{
    m_rLastPressure = 0.75f;
    CScriptManagerFace* script = ScriptManager();
    CTabletServices* tablet = Tablet();
    if (script && script->State() == CScriptManagerFace::kWaitingForSample && tablet && tablet->ButtonDown())
    {
        CTabletPoint sample;
        bool mouse = false;
        (void)ReadSample(sample, 0.0f, mouse);
        Translate(sample);
        script->SetInputSample(sample, CTabletPoint::m_fInverted, CScriptManagerFace::kInputDrag, 0);
        return script->ReturnFromInput(1);
    }
    if (m_pStrokeTool && m_pStrokeTool->Type() == CanvasTools::kColourSampler)
    {
        TakeColourAtPointer();
        return 0;
    }
    auto* layer = dynamic_cast<CLayer*>(m_pStrokeLayer);
    if (!m_fInStroke || !m_pStrokeTool || !layer)
        return 0;
    CStrokeCursors cursors;
    if (long r = cursors.Build(*this, *layer))
        return r;
    CTabletPoint sample;
    bool mouse = false;
    (void)ReadSample(sample, MousePressureFor(m_pStrokeTool, 0), mouse);
    (void)SetUIData(msgStrokePoint, this, CanvasSupport::AsValue(&sample)); // a notice
    PlaceSample(sample);
    m_rLastPressure = sample.m_rPressure;
    if (CPaintSymmetryManagerFace* symmetry = SymmetryManager())
        (void)symmetry->ToolMove(this, cursors.Navs(), sample);
    return m_pStrokeTool->ToolMove(this, cursors.Navs(), sample, 1);
}

long CCanvas::ReleaseLeftDynamic(CWidget* widget, CWidget*& capture, gCPoint&)
{
    CAppBase* app = CAppBase::m_pApp;
    if (app)
        app->StartHeartbeat();
    EndModal(StrokeWidget());
    capture = widget;
    long r = 0;
    CScriptManagerFace* script = ScriptManager();
    if (script && script->State() == CScriptManagerFace::kWaitingForSample)
    {
        CTabletPoint sample;
        bool mouse = false;
        if (ReadSample(sample, m_rLastPressure, mouse))
        {
            Translate(sample);
            script->SetInputSample(sample, CTabletPoint::m_fInverted, CScriptManagerFace::kInputRelease, 0);
            r = script->ReturnFromInput(1);
        }
    }
    else if (auto* layer = dynamic_cast<CLayer*>(m_pStrokeLayer); m_fInStroke && m_pStrokeTool && layer)
    {
        CStrokeCursors cursors;
        r = cursors.Build(*this, *layer);
        if (!r)
            r = FinishStroke(m_pStrokeTool, cursors.Navs());
        else
            (void)EndProtect(); // the cursors' failure is the one to report
        // The stroke is over however its release went: nothing would ever
        // clear its tool and layer, and the right button would stay shut.
        m_fInStroke = 0;
        m_pStrokeTool = nullptr;
        m_pStrokeLayer = nullptr;
        m_fAcceptRightButton = 1;
    }
    else if (m_pStrokeTool && m_pStrokeTool->Type() == CanvasTools::kColourSampler)
    {
        m_pStrokeTool = nullptr;
        m_fAcceptRightButton = 1;
    }
    if (CTabletServices* tablet = Tablet())
        tablet->FlushQueue();
    return r;
}

bool CCanvas::BeginDynamicSample(CToolBaseFace* sampler)
{
    const gCPoint window = WindowPointer();
    gCRPoint at(float(window.x), float(window.y));
    Translate(at);
    if (!(at.x >= 0.0f && at.y >= 0.0f && at.x < float(m_nWidth - 1) && at.y < float(m_nHeight - 1)))
        return false;
    MakeModal(m_pCanvasWidget);
    m_pStrokeTool = sampler;
    TakeColourAtPointer();
    return true;
}

void CCanvas::TakeColourAtPointer()
{
    const gCPoint window = WindowPointer();
    gCRPoint document(float(window.x), float(window.y));
    Translate(document);
    TakeColourAt(window, document);
}
