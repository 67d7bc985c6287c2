// The requests that reach the canvas's pointer input: a change of tool, a
// press at the stylus's place and a hover at the pointer's.
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CSelectionToolFace.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "CanvasTools.h"
#include "MessageIds.h"

using namespace CanvasTools;

// Named, so that its helpers never meet another file's in a unity build.
namespace canvasinputrequests
{
// The selection tool's polygon modes, which draw a line to the pointer.
constexpr long kPolygonMode = 2;
constexpr long kFreePolygonMode = 3;
} // namespace canvasinputrequests

long CCanvas::SelectToolRequest(const void* sender)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    // A layer transform left live (the layer shown moved, its cells where
    // they were) is applied to the cells before another tool can work on
    // them. The transform tools keep it live, and so does a tool change the
    // overlay itself asks for.
    CToolBaseFace* chosen = backbone ? backbone->CurrentTool() : nullptr;
    const long chosenType = chosen ? chosen->Type() : 0;
    const bool transformTool = chosenType == kMoveTool || chosenType == kRotateTool || chosenType == kZoomTool;
    CXFormOverlayManagerFace* overlay = backbone ? backbone->XFormOverlayManager() : nullptr;
    if (!transformTool && !(overlay && overlay->IsSender(sender)))
        if (long r = m_LayerManager.FixTransformedLayers())
            return r;
    if (m_pCanvasWidget)
        if (auto* selection = dynamic_cast<CSelectionToolFace*>(m_pCurrentTool))
            if (selection->SelectionMode() == canvasinputrequests::kPolygonMode || selection->SelectionMode() == canvasinputrequests::kFreePolygonMode)
                if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
                    if (CQK2CursorManagerFace* cursors = ui->CursorManager())
                        cursors->RemoveLineProxy(1);
    m_pCurrentTool = chosen;
    if (auto* selection = dynamic_cast<CSelectionToolFace*>(m_pCurrentTool);
        selection && selection->SelectionMode() == CSelectionToolFace::kModePaint && m_pCanvasWidget)
    {
        // The painted selection shows as an overlay: the interface hears of
        // it under the id it also takes as its pending-edits notice.
        (void)SetUIData(msgEndPendingEdits, this, 0); // a notice
        (void)m_pCanvasWidget->InvalidateClient(0);
    }
    return 0;
}

long CCanvas::PressAtStylusRequest(bool& done)
{
    CBackdrop* backdrop = m_pCanvasWidget ? m_pCanvasWidget->Backdrop() : nullptr;
    CTabletServices* tablet = CAppBase::m_pApp ? CAppBase::m_pApp->TabletServices() : nullptr;
    if (!backdrop || !tablet)
        return 0;
    done = true;
    CTabletPoint sample;
    sample.m_rPressure = 1.0f;
    sample.m_rTiltAltitude = 1.0f;
    sample.m_rWheel = 1.0f;
    (void)tablet->GetPoint(sample); // mouse or tablet, the position is what counts
    gCPoint at(int32_t(std::lround(sample.m_rX)), int32_t(std::lround(sample.m_rY)));
    gCPoint probe = at;
    if (backdrop->WidgetAtPoint(probe) != m_pCanvasWidget)
        return 0;
    m_pCanvasWidget->BackdropToLocal(at);
    CWidget* capture = nullptr;
    const long r = CanvasLDown(this, m_pCanvasWidget, capture, at);
    return r ? r : 2;
}

long CCanvas::RefreshHoverRequest()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!m_pCanvasWidget || !app || !app->TabletServices())
        return 0;
    gCPoint at = app->CursorLoc();
    m_pCanvasWidget->DesktopToLocal(at);
    CWidget* capture = nullptr;
    return CanvasMouseMove(this, m_pCanvasWidget, capture, at);
}
