/*
 * Keeps a reference panel in step with a document canvas and sends presses on its picture to that
 * canvas as strokes. Showing the panel binds the canvas and its composite image, so the rest does
 * nothing useful until PrepareForShow has run. Change notices gather into one pending rectangle,
 * which is flushed at once or by a later message. Wherever the composite may have been replaced,
 * the held pointer is compared with the canvas's current one and the view is refitted if they
 * differ. Strokes run press, move, release, with a timed feed between moves while the pointer
 * rests.
 */
#include "CSubCanvasReference.h"

#include <algorithm>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CCloneBrush.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CScrapCanvas.h"
#include "CScriptManagerFace.h"
#include "CSelectionToolFace.h"
#include "CTimer.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

namespace viewref
{
constexpr uint32_t kButtonGuardMilliSeconds = 100;
constexpr uint32_t kKeySpace = 143;

// Rounds halves away from zero, because the cast alone truncates: 2.5 becomes 3, -2.5 becomes -3
// and -2.4 becomes -2.
long Round(double v)
{
    return long(v < 0.0 ? v - 0.5 : v + 0.5);
}

bool ScriptPlays()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kPlaying;
}
} // namespace viewref

CSubCanvasReference::CSubCanvasReference()
{
    m_nKind = 2;
    m_nTrayResourceID = kViewTrayContents;
}

CSubCanvasReference::~CSubCanvasReference()
{
    m_fPressActive = false;
    // The composite is the document's.
    m_pSourceImage = nullptr;
}

CImage* CSubCanvasReference::Image()
{
    // This getter can refit the whole view: it must not hand out a composite the canvas has since
    // replaced.
    FollowComposite();
    return m_pSourceImage;
}

CCanvasFace* CSubCanvasReference::Canvas(long which)
{
    return which == 1 ? m_pDocumentCanvas : nullptr;
}

bool CSubCanvasReference::InStroke() const
{
    return m_pDocumentCanvas && m_pDocumentCanvas->m_fInStroke;
}

// --- Showing ---

long CSubCanvasReference::PrepareForShow(long animate, long redraw, int64_t value)
{
    // The value carries a canvas pointer as an integer. Zero keeps the canvas bound earlier, so a
    // panel can be shown again without naming it.
    if (auto* canvas = reinterpret_cast<CCanvas*>(intptr_t(value)))
        m_pDocumentCanvas = canvas;
    if (!m_pDocumentCanvas)
        return 6;
    CImage* composite = m_pDocumentCanvas->CompositeImage();
    if (!composite)
        return 6;
    if (!m_pSourceImage)
    {
        m_pSourceImage = composite;
        // Fitting and placing happen on the first show only, and a panel read from a stored block
        // skips them so its stored placement is not overwritten.
        if (!m_fRestored)
        {
            m_rBaseTilt = kPanelTilt;
            FitInto(kViewSide, composite->GetWidth(), composite->GetHeight(), m_nDefaultWidth, m_nDefaultHeight);
            CalcUnpersistLocation();
            m_rRestoreZoom = 1.0f;
            m_ptRestoreOffset = gCRPoint(0.0f, 0.0f);
        }
    }
    // Calls CQK2Reference directly, passing over CScrapReference's own preparation; the canvas
    // pointer is not passed on.
    if (long r = CQK2Reference::PrepareForShow(animate, redraw, 0))
        return r;
    InstallProcedures();
    return 0;
}

void CSubCanvasReference::FollowComposite()
{
    if (!m_pDocumentCanvas || !m_pSourceImage)
        return;
    // Only the pointers are compared, so a composite repainted in place does not reset zoom and
    // offset.
    CImage* now = m_pDocumentCanvas->CompositeImage();
    if (now && now != m_pSourceImage)
        (void)UpdateSubCanvasResizeCanvas(m_pDocumentCanvas);
}

// --- Following the document ---

long CSubCanvasReference::FlushPending()
{
    if (Empty(m_rcPending))
        return 0;
    // The pending area is copied and cleared before the redraw, so a rectangle reported during
    // InvalidateArea is kept for the next flush. A failed redraw is not retried.
    const gCRect area = m_rcPending;
    m_rcPending = gCRect(0, 0, 0, 0);
    return InvalidateArea(area, 1);
}

long CSubCanvasReference::UpdateSubCanvasReferences(CCanvas* canvas, const gCRect& rect, long redraw)
{
    if (!canvas || canvas != m_pDocumentCanvas)
        return 0;
    // Has to come before the merge: a refit empties the pending area and would discard the new
    // rectangle.
    FollowComposite();
    // The result is the bounding box of both: pending (10, 10, 50, 50) with (40, 0, 80, 30) gives
    // (10, 0, 80, 50).
    if (!Empty(m_rcPending))
        m_rcPending = gCRect(std::min(m_rcPending.left, rect.left), std::min(m_rcPending.top, rect.top),
                             std::max(m_rcPending.right, rect.right), std::max(m_rcPending.bottom, rect.bottom));
    else
        m_rcPending = rect;
    if (!redraw)
        return 0;
    return FlushPending();
}

long CSubCanvasReference::UpdateSubCanvasResizeCanvas(CCanvas* canvas)
{
    if (!canvas || canvas != m_pDocumentCanvas)
        return 0;
    CImage* composite = canvas->CompositeImage();
    if (!composite || composite->GetWidth() <= 0 || composite->GetHeight() <= 0)
        return 0;
    // Stored before the notice below goes out, so a listener that calls Image() finds matching
    // pointers and does not start another refit.
    m_pSourceImage = composite;
    m_rZoom = 1.0f;
    m_ptContentOffset = gCRPoint(0.0f, 0.0f);
    // The full rebuild below covers whatever was pending, and old rectangles were measured on the
    // former image.
    m_rcPending = gCRect(0, 0, 0, 0);
    FitInto(kViewSide, composite->GetWidth(), composite->GetHeight(), m_nDefaultWidth, m_nDefaultHeight);
    if (long r = SetDefaultSizeAndRotation(1))
        return r;
    if (CImage* displayed = m_pImageWidget ? m_pImageWidget->Image() : nullptr)
        if (long r = RebuildRef(displayed, m_pSourceImage))
            return r;
    (void)SetBackboneData(msgReferenceChanged, static_cast<CQK3ReferencePanelFace*>(this), 0); // a notice
    return 0;
}

long CSubCanvasReference::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgLayerChanged:
        if (data && data == static_cast<const void*>(m_pDocumentCanvas))
        {
            (void)FlushPending(); // a view that cannot follow shows what it had
            (void)SetBackboneData(msgReferenceChanged, static_cast<CQK3ReferencePanelFace*>(this), 0);
        }
        break;
    case msgCanvasRefresh:
        if (m_pDocumentCanvas)
        {
            FollowComposite();
            // The whole document replaces the pending area without merging, since it already
            // contains it.
            m_rcPending = gCRect(0, 0, m_pDocumentCanvas->DocumentWidth(), m_pDocumentCanvas->DocumentHeight());
            (void)FlushPending();
            (void)SetBackboneData(msgReferenceChanged, static_cast<CQK3ReferencePanelFace*>(this), 0);
        }
        break;
    case msgUndoAreaRestored:
        FollowComposite();
        (void)FlushPending();
        break;
    default:
        break;
    }
    // Messages handled above still reach the base class.
    return CScrapReference::ProcessLocalData(id, data, value, flag);
}

// --- The stroke ---

long CSubCanvasReference::LButtonDown(const gCRPoint& point)
{
    CAppBase* app = CAppBase::m_pApp;
    CCanvas* canvas = m_pDocumentCanvas;
    if (!canvas)
        return 0;
    // A press soon after a button click is ignored: with a click at 5000, a press at 5099 is
    // dropped and one at 5100 counts.
    if (app && uint32_t(CTimer::MilliSeconds()) - app->m_nButtonClickMilliSeconds < viewref::kButtonGuardMilliSeconds)
        return 0;
    CToolBase* current = nullptr;
    (void)GetBackboneData(msgCurrentTool, this, int64_t(intptr_t(&current))); // none: nothing paints
    CToolBaseFace* tool = current;
    if (viewref::ScriptPlays() || !tool || canvas->m_fInStroke)
        return 0;
    const long type = tool->Type();
    // The order of these tests sets the priority: Space wins over Alt, and both are tested before
    // the tool's own behaviour.
    if (app && app->IsKeyDown(viewref::kKeySpace))
        return CScrapCanvas::kPanelDrags;
    // The clone brush is exempt so that its Alt press reaches the canvas and LButtonUp can then
    // set the clone source.
    if (app && app->IsAltKeyDown() && type != CScrapCanvas::kSelectionTool && type != CScrapCanvas::kCloneBrush)
        return CScrapCanvas::kPanelTakes;
    // Relies on the tool constants from kMoveTool to kZoomTool staying contiguous and holding only
    // tools that drag.
    if (type >= CScrapCanvas::kMoveTool && type <= CScrapCanvas::kZoomTool)
        return CScrapCanvas::kPanelDrags;
    if (type == CScrapCanvas::kSelectionTool)
        if (auto* selection = dynamic_cast<CSelectionToolFace*>(tool);
            selection && selection->SelectionMode() != CSelectionToolFace::kModePaint)
            return CScrapCanvas::kPanelDrags;
    if (type == CScrapCanvas::kSampler)
        return CScrapCanvas::kPanelTakes;
    const long r = canvas->PanelPress(tool, point, m_pFrame);
    // Read back from the canvas because PanelPress may return without a stroke having begun.
    m_fPressActive = canvas->m_fInStroke != 0;
    return r;
}

long CSubCanvasReference::MouseMove(const gCRPoint& point)
{
    if (!m_pDocumentCanvas || !m_pDocumentCanvas->m_fInStroke)
        return 0;
    const long r = m_pDocumentCanvas->PanelMove(point);
    // A failed move stops the resting feed, but the canvas may still be in its stroke, so the
    // release is still passed on.
    if (r)
        m_fPressActive = false;
    return r;
}

long CSubCanvasReference::LButtonUp(const gCRPoint& point)
{
    CCanvas* canvas = m_pDocumentCanvas;
    // Cleared ahead of the early return, so the feed stops even when the canvas has no stroke to
    // end.
    m_fPressActive = false;
    if (!canvas || !canvas->m_fInStroke)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    // Fetched before PanelRelease, so the code below does not depend on what the release leaves in
    // the canvas.
    CToolBaseFace* tool = canvas->m_pStrokeTool;
    if (tool && tool->Type() == CScrapCanvas::kCloneBrush && app && app->IsAltKeyDown())
    {
        // The clone brush released with Alt takes the panel as its source
        // instead of ending a stroke.
        const long closed = canvas->PanelRelease(point, 0);
        if (auto* clone = dynamic_cast<CCloneBrush*>(tool))
            (void)clone->SetCloneSourceReference(
                this, gCPoint(int32_t(viewref::Round(point.x)), int32_t(viewref::Round(point.y))));
        return closed;
    }
    return canvas->PanelRelease(point, 1);
}

long CSubCanvasReference::FeedResting()
{
    if (!m_fPressActive || !m_pDocumentCanvas || !m_pDocumentCanvas->m_fInStroke || !m_pDocumentCanvas->m_pStrokeTool)
        return 0;
    const uint32_t now = uint32_t(CTimer::MilliSeconds());
    // Exactly 20 ms is still too soon; 21 feeds. Unsigned subtraction keeps this right when the
    // counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
    if (now - timWaste <= kFeedMilliSeconds)
        return 0;
    const long r = MouseMove(PointerInPainting());
    // Stamped after the move, so a slow stroke step does not eat into the pause. The stamp is
    // static, shared by all panels of this class.
    timWaste = uint32_t(CTimer::MilliSeconds());
    return r;
}

// --- Tray, menu and block ---

long CSubCanvasReference::SetupLocalTrayControls()
{
    if (!m_pTrayContents)
        return 0;
    if (CWidget* widget = m_pTrayContents->FindByID(uint32_t(kViewMenuButtonID)))
    {
        auto* button = new CQK2Button;
        // Add runs only if SetupRoot returned 0. When either fails the list does not hold the
        // button, so it is deleted here and the tray goes without it.
        if (button->SetupRoot(widget, this, 0, -1) || m_aTrayControls.Add(button))
            delete button;
    }
    return 0;
}

long CSubCanvasReference::HandleLocalButtonClick(CQK2Control* control, const gCPoint&)
{
    if (control && control->ID() == kViewMenuButtonID)
        (void)DoReferencePopupMenu(); // a menu that cannot show leaves the panel as it is
    return 0;
}

long CSubCanvasReference::DoReferencePopupMenu()
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kViewMenuID;
    info.m_nMenuID = kViewMenuID;
    info.m_nPlacement = 6;
    info.m_pAnchor = m_pFrame;
    info.m_fOnlyTheseTicks = 1;
    if (!Visible())
        info.m_aTicked.push_back(kItemHide);
    return menus->DoPopupMenu(&info, this);
}

long CSubCanvasReference::HandleLocalPopupSelection(long menu, long item)
{
    if (menu != MenuID())
        return 0;
    const bool undo = uint32_t(item) == kItemUndo;
    if (!undo && uint32_t(item) != kItemRedo)
        return 0;
    // Stays 0 if nobody answers the query, so the command is then not run.
    int32_t can = 0;
    (void)GetBackboneData(undo ? msgCanUndo : msgCanRedo, this, int64_t(intptr_t(&can)));
    if (!can)
        return 0;
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        (void)ui->ExecuteCommand(long(undo ? kUndoCommand : kRedoCommand), 0, nullptr, 1); // the command tells its failures
    return 0;
}

long CSubCanvasReference::ParseBlock(gCStream& stream, uint32_t tag, int64_t& size)
{
    // Set for whatever tag arrives; PrepareForShow reads it to leave the stored placement alone.
    m_fRestored = true;
    switch (tag)
    {
    case kViewBlockID:
        size = 0;
        return 0;
    case kTagViewSkipped:
        return 0;
    default:
        // Goes past CScrapReference's parser, so a scrap painting is never loaded into this view.
        return CQK2Reference::ParseBlock(stream, tag, size);
    }
}
