#include "CDragNotices.h"

#include <cstdint>

#include "CAppBase.h"
#include "CBackdropFace.h"
#include "CQK3UIManagerFace.h"
#include "CTabletPoint.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"

namespace
{
// The pointer as a stroke's sample places it: in the main window's pixels,
// where the interface keeps the areas of its panes and pods. Without a main
// window (a test's, or one not made yet) the desktop's.
gCPoint PointerInMainWindow()
{
    CAppBase* app = CAppBase::m_pApp;
    gCPoint at = app ? app->CursorLoc() : gCPoint();
    if (CWindowBase* main = CAppBase::m_pMainWnd)
        if (CBackdropFace* backdrop = main->GetBackdrop())
        {
            // One framework pixel is one screen pixel: the window's corner
            // on the desktop is all that lies between the two.
            gCPoint corner;
            backdrop->LocalToDesktop(corner);
            at = gCPoint(at.x - corner.x, at.y - corner.y);
        }
    return at;
}
} // namespace

CDragNotices::CDragNotices(const gCCmdTarget* sender, CQK3PaneFace* dragged, bool begin)
    : m_pSender(sender), m_pDragged(dragged)
{
    if (begin)
        Begin();
}

CDragNotices::~CDragNotices()
{
    End();
}

void CDragNotices::Begin()
{
    if (m_fRunning)
        return;
    m_fRunning = true;
    m_fTold = false;
    // A notice: no answer turns a guide's drag down.
    (void)gCCmdTarget::SetUIDataStatic(msgStrokeStarting, m_pSender, 0);
    // The panes have just handed in their areas.
    if (m_pDragged)
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            ui->RemoveFromDragCheck(m_pDragged);
}

void CDragNotices::Moved()
{
    if (!m_fRunning)
        return;
    const gCPoint at = PointerInMainWindow();
    if (m_fTold && at == m_ptTold)
        return;
    m_fTold = true;
    m_ptTold = at;
    CTabletPoint sample;
    sample.m_rX = float(at.x);
    sample.m_rY = float(at.y);
    (void)gCCmdTarget::SetUIDataStatic(msgStrokePoint, m_pSender,
                                       int64_t(reinterpret_cast<intptr_t>(&sample))); // a notice
}

void CDragNotices::End()
{
    if (!m_fRunning)
        return;
    m_fRunning = false;
    // Through the module, not the sender: a command run from the drag's
    // beat may have removed the sender, and the panes must come back all
    // the same. The sender is only carried, never followed.
    (void)gCCmdTarget::SetUIDataStatic(msgLayerChanged, m_pSender, -1); // a notice
}
