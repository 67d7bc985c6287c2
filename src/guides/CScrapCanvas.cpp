/*
 * Gives a panel a small canvas that can be painted with the current tool. A stroke runs from
 * LButtonDown through MouseMove to LButtonUp: the press picks tool and layer and opens an undo
 * record, moves feed samples to the tool, and the release closes the record and notifies backbone
 * and panel. The stroke flag, tool and layer are kept in members between these events. Protected
 * areas go to the canvas's own undo manager, which CreateProject initialises, so a project has to
 * exist before painting.
 */
#include "CScrapCanvas.h"

#include <algorithm>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CLayer.h"
#include "CProjectInfo.h"
#include "CQK3RendererFace.h"
#include "CScrapReference.h"
#include "CScriptManagerFace.h"
#include "CStrokeCursors.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CTimer.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

namespace scrapcanvas
{
// A press this soon after a push button ran its command is the button's.
constexpr uint32_t kButtonGuardMilliSeconds = 100;
constexpr uint32_t kSettingPaintIntoLayer = 3000000144u;

CTabletServices* Tablet()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->TabletServices() : nullptr;
}

// A missing backbone or script manager counts as not playing, so painting stays possible without
// them.
bool ScriptPlays()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kPlaying;
}

void Flush()
{
    if (CTabletServices* tablet = Tablet())
        tablet->FlushQueue();
}

// Flushes the tablet queue when it goes out of scope. The pointer methods declare one before their
// first return, so early exits flush too.
struct SFlush
{
    ~SFlush() { Flush(); }
};
} // namespace scrapcanvas

CScrapCanvas::CScrapCanvas()
{
    m_nType = kScrapCanvas;
}

long CScrapCanvas::Render(gCRect& rect, long flag)
{
    bool lit = false;
    if (CQK3RendererFace* renderer = CurrentRenderer(); renderer && m_pComposite)
    {
        // A failed render returns before the panel is touched. Without a renderer or composite
        // this step is skipped, and the area is still invalidated.
        if (long r = renderer->Render(m_pComposite.get(), this, 0, 0, -1, nullptr, 0))
            return r;
        lit = renderer->m_fLightingEnabled != 0;
    }
    // Right and bottom grow by one before the shown area is worked out: a rectangle from 10 to 20
    // is passed as 10 to 21.
    const gCRect shown = RenderedArea(gCRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), lit);
    if (m_pScrapReference)
        return m_pScrapReference->InvalidateArea(shown, flag);
    return 0;
}

long CScrapCanvas::ProtectArea(CLayerNavs* navs, const gCRect& rect)
{
    return m_UndoManager.ProtectArea(rect, navs);
}

long CScrapCanvas::ProtectAreaSafe(CLayerNavs* navs, const gCRect& rect)
{
    // The workers of a scrap stroke protect into the scrap's own log, never
    // the document's.
    return m_UndoManager.ProtectAreaSafe(rect, navs);
}

void CScrapCanvas::StartProtect(long type)
{
    m_UndoManager.StartProtect(type, 0, 0);
}

long CScrapCanvas::EndProtect()
{
    return m_UndoManager.EndProtect();
}

long CScrapCanvas::CreateProject(CProjectInfo* project)
{
    // The base goes first, because the undo manager is initialised with the canvas's width and
    // height.
    if (long r = CCanvas::CreateProject(project))
        return r;
    return m_UndoManager.Initialise(m_nWidth, m_nHeight, this);
}

CQK3ReferencePanelFace* CScrapCanvas::ReferencePanel()
{
    return m_pScrapReference;
}

long CScrapCanvas::AllowedTool(CToolBaseFace* tool)
{
    if (!tool)
        return 0;
    const long type = tool->Type();
    return type == kTextTool || type == kSelectionTool ? 0 : 1;
}

long CScrapCanvas::CanUndo() const
{
    const CVTLUndoManager& u = m_UndoManager;
    // A pending layer hide counts as a step to undo even when file position and index are both
    // zero; -2 stands for none pending.
    return u.m_nFilePos > 0 || u.m_nFileIndex > 0 || u.m_nPendingHideLayer != -2 ? 1 : 0;
}

// Pressure and the other pen values come from the tablet when it answers, but the position is
// always the caller's point, which is already in canvas pixels. The result tells whether the
// tablet answered.
bool CScrapCanvas::ReadAt(const gCRPoint& point, float mousePressure, CTabletPoint& sample) const
{
    bool mouse = false;
    const bool read = ReadSample(sample, mousePressure, mouse);
    if (!read)
    {
        // Without tablet services the mouse's pressure stands.
        sample = CTabletPoint();
        sample.m_rPressure = mousePressure;
        sample.m_rTiltAltitude = 1.0f;
        sample.m_rWheel = 1.0f;
    }
    sample.m_rX = point.x;
    sample.m_rY = point.y;
    return read;
}

// Step 0 is the press, 1 a move and any other number the release. The callers set m_pStrokeTool
// first.
long CScrapCanvas::CallTool(int step, CLayerNavs* navs, CTabletPoint& sample)
{
    CToolBaseFace* tool = m_pStrokeTool;
    // Stickers always go into the scrap's layer: the setting is on only for
    // the length of the call.
    auto* spray = tool && tool->Type() == kStickerSpray && tool->GetToolProperty(scrapcanvas::kSettingPaintIntoLayer) == 0.0f
                      ? dynamic_cast<CToolBase*>(tool)
                      : nullptr;
    // The spray pointer is set only when the setting was 0, so a setting that was already on is
    // neither changed nor switched off afterwards.
    if (spray)
        (void)spray->SetToolProperty(scrapcanvas::kSettingPaintIntoLayer, 1.0f);
    long r = 0;
    if (step == 0)
        r = tool->ToolDown(this, navs, sample);
    else if (step == 1)
        r = tool->ToolMove(this, navs, sample, 1);
    else
        r = tool->ToolUp(this, navs, sample);
    if (spray)
        (void)spray->SetToolProperty(scrapcanvas::kSettingPaintIntoLayer, 0.0f);
    return r;
}

long CScrapCanvas::LButtonDown(const gCRPoint& point)
{
    CAppBase* app = CAppBase::m_pApp;
    const scrapcanvas::SFlush flush;
    // A press 60 ms after the button's click is dropped, while one 100 ms after it goes on. The
    // panel treats the 0 as a handled press.
    if (app && uint32_t(CTimer::MilliSeconds()) - app->m_nButtonClickMilliSeconds < scrapcanvas::kButtonGuardMilliSeconds)
        return 0;
    if (!m_pScrapReference || !m_pScrapReference->m_pFrame)
        return 0;
    CToolBase* current = nullptr;
    (void)GetBackboneData(msgCurrentTool, this, int64_t(intptr_t(&current))); // none: nothing paints
    CToolBaseFace* tool = current;
    if (!AllowedTool(tool) || m_fInStroke || scrapcanvas::ScriptPlays())
        return 0;
    CLayerBase* active = m_LayerManager.ActiveLayer();
    m_fAcceptRightButton = 0;
    const long type = tool->Type();
    if (app && app->IsKeyDown(kKeySpace))
    {
        m_fAcceptRightButton = 1;
        return kPanelDrags;
    }
    // With Alt down the press goes to the panel, except for the clone brush, which goes on to
    // paint.
    if (app && app->IsAltKeyDown() && type != kCloneBrush)
        return kPanelTakes;
    // The range covers 4910 to 4912 with both ends included. The sampler, 4909, lies just below it
    // and gets its own answer next.
    if (type >= kMoveTool && type <= kZoomTool)
        return kPanelDrags;
    if (type == kSampler)
        return kPanelTakes;
    CToolBaseFace* painter = tool;
    // An inverted stylus paints with the eraser. The eraser is requested once and kept for later
    // strokes; if none is supplied, the current tool paints on.
    if (CTabletPoint::m_fInverted)
    {
        if (!m_pEraserTool)
        {
            CToolBaseFace::SToolRequest ask;
            ask.m_nType = int32_t(kEraser);
            (void)GetBackboneData(msgGetTool, this, int64_t(intptr_t(&ask))); // none: the tool paints on
            m_pEraserTool = ask.m_pTool;
        }
        if (m_pEraserTool)
            painter = m_pEraserTool;
    }
    // The weight is taken after the eraser may have replaced the tool, so it belongs to the tool
    // that really paints.
    CTabletServices::m_rLocalWeight = std::clamp(painter->ToolWeight(), 0.0f, 1.0f);
    auto* layer = dynamic_cast<CLayer*>(active);
    if (!active)
        return 5;
    // The layer's paint map and the composite must both have the canvas's size. If not, the press
    // ends with 0 before any stroke state is set.
    if (!layer || !m_pComposite || !m_pComposite->HasPixels() || !layer->LayerHasPaintMap() ||
        layer->PaintCellMap().Width() != m_nWidth || layer->PaintCellMap().Height() != m_nHeight ||
        m_pComposite->GetWidth() != m_nWidth || m_pComposite->GetHeight() != m_nHeight)
        return 0;
    CStrokeCursors cursors;
    // The cursors are built before the undo record is opened, so a failure here leaves no record
    // to close and no stroke flag to reset.
    if (long r = cursors.Build(*this, *layer))
        return r;
    StartProtect(0);
    m_fInStroke = 1;
    CTabletServices* tablet = scrapcanvas::Tablet();
    if (tablet)
        tablet->m_fStrokeInput = 1;
    CTabletPoint sample;
    (void)ReadAt(point, MousePressureFor(painter, 1), sample);
    if (painter->Type() == kPencil)
        painter->SetReversed(0);
    CWidget* modal = m_pScrapReference->m_pFrame;
    // The panel's frame is made modal for the stroke unless it already is on top; LButtonUp ends
    // this again.
    if (CBackdrop* backdrop = modal->Backdrop(); backdrop && CBackdrop::TopModal() != modal)
        (void)backdrop->DoModal(modal); // without room on the stack the stroke runs unguarded
    // A tool with unregulated continuous flow keeps the heartbeat, through which the panel feeds
    // it samples while the pointer rests. For other tools the heartbeat stops until the release.
    const bool stopped = !painter->ContinuousFlow() || painter->ContinuousFlowRegulation();
    if (stopped && app)
        app->StopHeartbeat();
    m_pStrokeTool = painter;
    m_pStrokeLayer = layer;
    if (long r = CallTool(0, cursors.Navs(), sample))
    {
        // A press the tool refused is no stroke: end it here, as the
        // document canvas does, with its record closed.
        m_fInStroke = 0;
        m_pStrokeTool = nullptr;
        m_pStrokeLayer = nullptr;
        m_fAcceptRightButton = 1;
        (void)EndProtect(); // the tool's failure is the one to report
        if (app)
            app->StartHeartbeat();
        if (CBackdrop* backdrop = modal->Backdrop(); backdrop && CBackdrop::TopModal() == modal)
            (void)backdrop->EndModal();
        return r;
    }
    // MouseMove builds its own cursors on the same layer, so those of the press are released
    // first. The call gives the tool its first move at the point of the press.
    cursors.Release();
    return MouseMove(point);
}

long CScrapCanvas::MouseMove(const gCRPoint& point)
{
    const scrapcanvas::SFlush flush;
    // This is the pressure left for LButtonUp when a move gets no stroke sample; otherwise the
    // sample's own pressure replaces it below.
    m_rLastPressure = 0.75f;
    if (scrapcanvas::ScriptPlays())
        return 0;
    auto* layer = dynamic_cast<CLayer*>(m_pStrokeLayer);
    if (m_fInStroke && layer && m_pStrokeTool)
    {
        CStrokeCursors cursors;
        if (long r = cursors.Build(*this, *layer))
            return r;
        CTabletPoint sample;
        (void)ReadAt(point, MousePressureFor(m_pStrokeTool, 0), sample);
        m_rLastPressure = sample.m_rPressure;
        return CallTool(1, cursors.Navs(), sample);
    }
    if (m_pStrokeTool)
    {
        CTabletPoint sample;
        (void)ReadAt(point, 0.0f, sample);
        return m_pStrokeTool->MouseMove(this, sample);
    }
    return 0;
}

long CScrapCanvas::LButtonUp(const gCRPoint& point)
{
    const scrapcanvas::SFlush flush;
    CAppBase* app = CAppBase::m_pApp;
    // Modal state and heartbeat are restored before the stroke is checked, so a release that
    // returns early below still lets go of both.
    if (CWidget* modal = m_pScrapReference ? m_pScrapReference->m_pFrame : nullptr)
        if (CBackdrop* backdrop = modal->Backdrop(); backdrop && CBackdrop::TopModal() == modal)
            (void)backdrop->EndModal();
    if (app)
        app->StartHeartbeat();
    auto* layer = dynamic_cast<CLayer*>(m_pStrokeLayer);
    if (scrapcanvas::ScriptPlays() || !m_fInStroke || !m_pStrokeTool || !layer)
        return 0;
    CStrokeCursors cursors;
    long r = cursors.Build(*this, *layer);
    if (!r)
    {
        CTabletPoint sample;
        bool mouse = false;
        // When the tablet gives no sample, ReadAt fills one in and the release counts as the
        // mouse's.
        if (!ReadSample(sample, m_rLastPressure, mouse))
            mouse = !ReadAt(point, m_rLastPressure, sample);
        // For the mouse and the pencil the pressure of the last move replaces the sample's, so the
        // stroke ends at the strength it was drawn with.
        if (mouse || m_pStrokeTool->Type() == kPencil)
            sample.m_rPressure = m_rLastPressure;
        sample.m_rX = point.x;
        sample.m_rY = point.y;
        m_rLastPressure = sample.m_rPressure;
        (void)CallTool(2, cursors.Navs(), sample); // the stroke completes whatever the tool says
    }
    // The stroke is over however its release went: its record is closed.
    m_fInStroke = 0;
    const long closed = EndProtect();
    (void)SetBackboneData(msgLayerChanged, this, -1); // a notice
    if (m_pScrapReference)
    {
        m_pScrapReference->UpdateUndoRedoButton(1);
        (void)SetBackboneData(msgReferenceChanged, static_cast<CQK3ReferencePanelFace*>(m_pScrapReference), 0);
    }
    m_pStrokeTool = nullptr;
    m_pStrokeLayer = nullptr;
    m_fAcceptRightButton = 1;
    // A failure to build the cursors is reported ahead of one from closing the record.
    return r ? r : closed;
}

long CScrapCanvas::DoUndoRedo(long undo, long redraw)
{
    // The result is kept and returned at the end; the panel's image and buttons are refreshed even
    // when the step fails.
    const long r = m_UndoManager.DoUndoRedo(undo);
    if (redraw && m_pScrapReference && m_pScrapReference->m_pImageWidget)
        m_pScrapReference->m_pImageWidget->PassRedraw();
    if (m_pScrapReference)
    {
        m_pScrapReference->UpdateUndoRedoButton(1);
        (void)SetBackboneData(msgReferenceChanged, static_cast<CQK3ReferencePanelFace*>(m_pScrapReference), 0);
    }
    return r;
}

long CScrapCanvas::CopyToClipboard()
{
    return m_LayerManager.CopyLayerToClipboard(m_LayerManager.m_nActiveLayer);
}
