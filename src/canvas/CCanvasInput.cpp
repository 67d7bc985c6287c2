// The canvas widget's handlers, reading a stylus sample, the hover and the
// release. The press is in CCanvasPress.cpp and its stroke loop in
// CCanvasStroke.cpp.
#include <algorithm>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CPaintSymmetryManagerFace.h"
#include "CScriptManagerFace.h"
#include "CSelectionToolFace.h"
#include "CTabletServices.h"
#include "CTimer.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "MousePressure.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace canvasinput
{
// A release this soon after a push button ran is the button's own.
constexpr uint32_t kButtonGuardMilliSeconds = 100;

CScriptManagerFace* ScriptManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->ScriptManager() : nullptr;
}

CPaintSymmetryManagerFace* SymmetryManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

CTabletServices* Tablet()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->TabletServices() : nullptr;
}
} // namespace canvasinput

// ---------------------------------------------------------------------------
// The handlers

long CCanvas::CanvasLDown(void* context, CWidget* widget, CWidget*& capture, gCPoint& point)
{
    return context ? static_cast<CCanvas*>(context)->PressLeft(widget, capture, point) : 0;
}

long CCanvas::CanvasLUp(void* context, CWidget* widget, CWidget*& capture, gCPoint& point)
{
    return context ? static_cast<CCanvas*>(context)->ReleaseLeft(widget, capture, point) : 0;
}

long CCanvas::CanvasMouseMove(void* context, CWidget* widget, CWidget*& capture, gCPoint& point)
{
    return context ? static_cast<CCanvas*>(context)->Hover(widget, capture, point) : 0;
}

long CCanvas::CanvasLDownDynamic(void* context, CWidget* widget, CWidget*& capture, gCPoint& point)
{
    return context ? static_cast<CCanvas*>(context)->PressLeftDynamic(widget, capture, point) : 0;
}

long CCanvas::CanvasMouseMoveDynamic(void* context, CWidget* widget, CWidget*& capture, gCPoint& point)
{
    return context ? static_cast<CCanvas*>(context)->MoveDynamic(widget, capture, point) : 0;
}

long CCanvas::CanvasLUpDynamic(void* context, CWidget* widget, CWidget*& capture, gCPoint& point)
{
    return context ? static_cast<CCanvas*>(context)->ReleaseLeftDynamic(widget, capture, point) : 0;
}

// ---------------------------------------------------------------------------
// Samples

float CCanvas::MousePressureFor(const CToolBaseFace* tool, long firstSample)
{
    return MousePressure(tool ? tool->Type() : 0, firstSample);
}

bool CCanvas::ReadSample(CTabletPoint& sample, float mousePressure, bool& mouse) const
{
    mouse = false;
    CTabletServices* tablet = canvasinput::Tablet();
    if (!tablet)
        return false;
    // Whatever the read leaves alone keeps the upright, full-pressure
    // default.
    sample = CTabletPoint();
    sample.m_rPressure = 1.0f;
    sample.m_rTiltAltitude = 1.0f;
    sample.m_rWheel = 1.0f;
    // A plain mouse (or no sample yet) has no pressure: the tool's curve
    // gives it. Its position is in the window's pixels, as a stylus's is.
    mouse = tablet->GetPoint(sample) != 0;
    if (mouse)
        sample.m_rPressure = mousePressure;
    // Tilt is relative to the turned painting.
    sample.m_rTiltDirection -= m_rRotation;
    return true;
}

// ---------------------------------------------------------------------------
// Hover and release

long CCanvas::Hover(CWidget*, CWidget*&, gCPoint&)
{
    CScriptManagerFace* script = canvasinput::ScriptManager();
    const long state = script ? script->State() : CScriptManagerFace::kIdle;
    if (state == CScriptManagerFace::kPlaying || m_fInStroke || !m_pCurrentTool)
        return 0;
    if (auto* selection = dynamic_cast<CSelectionToolFace*>(m_pCurrentTool))
    {
        const long r = selection->HandleCanvasMoveLoop(*this);
        if (r == 2)
            return 0;
        if (r)
            return r;
    }
    CTabletPoint sample;
    bool mouse = false;
    if (!ReadSample(sample, 0.0f, mouse))
        return 0;
    Translate(sample);
    CTabletServices* tablet = canvasinput::Tablet();
    if (state == CScriptManagerFace::kWaitingForSample && tablet && tablet->ButtonDown())
    {
        script->SetInputSample(sample, CTabletPoint::m_fInverted, CScriptManagerFace::kInputDrag, 0);
        return script->ReturnFromInput(1);
    }
    // The outline moves with the event itself, not at the next heartbeat.
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        if (CQK2CursorManagerFace* cursors = ui->CursorManager())
            cursors->Rollover(m_pCanvasWidget, &sample, 1);
    if (CPaintSymmetryManagerFace* symmetry = canvasinput::SymmetryManager())
        (void)symmetry->MouseMove(this, sample); // the copies' hover shows nothing the tool's does not
    return m_pCurrentTool->MouseMove(this, sample);
}

long CCanvas::ReleaseLeft(CWidget* widget, CWidget*& capture, gCPoint&)
{
    CAppBase* app = CAppBase::m_pApp;
    CScriptManagerFace* script = canvasinput::ScriptManager();
    if (app && script && script->State() == CScriptManagerFace::kWaitingForSample &&
        uint32_t(CTimer::MilliSeconds()) - app->m_nButtonClickMilliSeconds >= canvasinput::kButtonGuardMilliSeconds)
    {
        CTabletPoint sample;
        bool mouse = false;
        if (ReadSample(sample, m_rLastPressure, mouse))
        {
            Translate(sample);
            script->SetInputSample(sample, CTabletPoint::m_fInverted, CScriptManagerFace::kInputRelease, 0);
            (void)script->ReturnFromInput(1); // the release itself answers 0
        }
    }
    capture = widget;
    return 0;
}
