/*
 * Runs a panel around a small paintable canvas. PrepareForShow makes the canvas if none was
 * restored, shows its composite and then puts the panel's pointer procedures on the frame. These
 * turn frame points into canvas points and pass them to CScrapCanvas, whose answer to a press
 * decides whether the panel handles it instead. The panel owns the canvas, while m_pSourceImage
 * may point at the canvas's composite and must then be cleared before the canvas is deleted.
 * Storing writes the painting as a block with its size, which ParseBlock reads back.
 */
#include "CScrapReference.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CProjectInfo.h"
#include "CQK2Button.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ProjectIO.h"
#include "CQK3RendererFace.h"
#include "CQK3UIManagerFace.h"
#include "CScrapCanvas.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CTestLog.h"
#include "CVTLBackdrop.h"
#include "MessageIds.h"
#include "gCStream.h"

namespace scrapref
{
// Rounds halves away from zero, since the cast alone cuts towards it: 2.5 becomes 3.0 and gives 3,
// and -2.5 becomes -3.0 and gives -3.
long Round(double v)
{
    return long(v < 0.0 ? v - 0.5 : v + 0.5);
}

int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}
} // namespace scrapref

CScrapReference::CScrapReference() : CQK2Reference(gCString())
{
    m_nKind = 1;
    m_nTrayResourceID = kScrapTrayContents;
}

CScrapReference::~CScrapReference()
{
    // The composite the panel shows is the canvas's own.
    if (m_pScrapCanvas && m_pSourceImage == m_pScrapCanvas->CompositeImage())
        m_pSourceImage = nullptr;
    delete m_pScrapCanvas;
    m_pScrapCanvas = nullptr;
}

CCanvasFace* CScrapReference::Canvas(long which)
{
    return which == 0 ? m_pScrapCanvas : nullptr;
}

void CScrapReference::FitInto(int32_t side, int32_t w, int32_t h, int32_t& outW, int32_t& outH)
{
    outW = w;
    outH = h;
    // A size that already fits is kept and never enlarged. Otherwise the smaller ratio rules: 1000
    // by 400 with a side of 500 gives the smaller of 0.5 and 1.25, so the result is 500 by 200.
    if (w <= side && h <= side)
        return;
    const double k = std::min(double(side) / w, double(side) / h);
    outW = int32_t(scrapref::Round(w * k));
    outH = int32_t(scrapref::Round(h * k));
}

// --- Showing ---

long CScrapReference::PrepareForShow(long animate, long redraw, int64_t)
{
    // The source image tells whether there is something to show. A canvas restored by LoadCanvas
    // arrives here without one, skips the creation below and just has its composite linked.
    if (!m_pSourceImage)
    {
        if (!m_pScrapCanvas)
        {
            // The canvas stays in the unique_ptr until it is created and rendered. An error return
            // therefore frees it and leaves m_pScrapCanvas null, so the next show tries again.
            auto canvas = std::make_unique<CScrapCanvas>();
            canvas->m_pScrapReference = this;
            if (long r = canvas->Initialise())
                return r;
            CProjectInfo project(kScrapSide, kScrapSide, gCString(), gCString(), nullptr);
            if (long r = canvas->ProcessData(msgCreateProject, this, scrapref::At(&project), 1))
                return r;
            if (CQK3RendererFace* renderer = CCanvas::CurrentRenderer(); renderer && canvas->CompositeImage())
                if (long r = renderer->Render(canvas->CompositeImage(), canvas.get(), 1, 0, -1, nullptr, 0))
                    return r;
            // A missing renderer is accepted above, but a canvas without a composite is not, as
            // the panel would have no image to show.
            if (!canvas->CompositeImage())
                return 24;
            m_pScrapCanvas = canvas.release();
            const int32_t w = m_pScrapCanvas->DocumentWidth(), h = m_pScrapCanvas->DocumentHeight();
            // A stored panel whose painting could not be read keeps its
            // place around a fresh painting.
            if (!m_fRestored)
            {
                m_rBaseTilt = kPanelTilt;
                FitInto(kScrapSide, w, h, m_nDefaultWidth, m_nDefaultHeight);
                CalcUnpersistLocation();
                m_rRestoreZoom = 1.0f;
                m_ptRestoreOffset = gCRPoint(0.0f, 0.0f);
            }
        }
        CImage* composite = m_pScrapCanvas->CompositeImage();
        if (!composite)
            return 24;
        m_pSourceImage = composite;
    }
    if (long r = CQK2Reference::PrepareForShow(animate, redraw, 0))
        return r;
    // The procedures go on after the base has prepared the panel. Without a frame nothing is
    // installed.
    InstallProcedures();
    UpdateUndoRedoButton(0);
    return 0;
}

void CScrapReference::InstallProcedures()
{
    if (!m_pFrame)
        return;
    (void)m_pFrame->SetButtonDownL(&CScrapReference::LButtonDownProc, this);
    (void)m_pFrame->SetButtonUpL(&CScrapReference::LButtonUpProc, this);
    (void)m_pFrame->SetMouseMove(&CScrapReference::MouseMoveProc, this);
    (void)m_pFrame->SetHeartbeat(&CScrapReference::Heartbeat, this);
    (void)m_pFrame->EnableEvent(CWidget::kEventMouseMove, 1);
}

// --- The painting's pointer ---

long CScrapReference::PressPainting(const gCRPoint& point)
{
    return m_pScrapCanvas ? m_pScrapCanvas->LButtonDown(point) : 0;
}

long CScrapReference::ReleasePainting(const gCRPoint& point)
{
    return m_pScrapCanvas ? m_pScrapCanvas->LButtonUp(point) : 0;
}

long CScrapReference::MovePainting(const gCRPoint& point)
{
    return m_pScrapCanvas ? m_pScrapCanvas->MouseMove(point) : 0;
}

bool CScrapReference::InStroke() const
{
    return m_pScrapCanvas && m_pScrapCanvas->m_fInStroke;
}

// Repeats the move at the pointer's present place, so a tool with continuous flow goes on painting
// while the pointer rests. Outside a stroke it does nothing.
long CScrapReference::FeedResting()
{
    if (!m_pScrapCanvas || !m_pScrapCanvas->m_fInStroke || !m_pScrapCanvas->m_pStrokeTool)
        return 0;
    return m_pScrapCanvas->MouseMove(PointerInPainting());
}

gCRPoint CScrapReference::PointerInPainting() const
{
    return GetTranslatedLocation(PointerInFrame());
}

long CScrapReference::LButtonDownProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* panel = static_cast<CScrapReference*>(context);
    CAppBase* app = CAppBase::m_pApp;
    if (!panel || !app)
        return 0;
    CQK3UIManagerFace* ui = panel->UIManager();
    if (CQK2CursorManagerFace* cursors = ui ? ui->CursorManager() : nullptr)
        cursors->Rollover(nullptr, nullptr, 1);
    // The application's heartbeat may run code that deletes the panel. The check is taken before
    // the call and asked after it, because using the panel without it could touch freed memory.
    const CLifeToken::CCheck live = panel->LiveCheck();
    (void)app->AppHeartbeat();
    if (!live())
        return 0;
    gCRPoint at(float(point.x), float(point.y));
    if (panel->GetHitLocation(at) == kZoneImage)
    {
        const long r = panel->PressPainting(at);
        // The canvas also answers 0 for a press it ignores, so such a press is marked as handled
        // and does not reach ImageClick.
        if (r == 0)
        {
            handled = widget;
            return 0;
        }
        // The press is turned into a click on the panel's drag control. Without that control it
        // ends with 0.
        if (r == CScrapCanvas::kPanelDrags)
        {
            CWidget* control = panel->m_pRoot ? panel->m_pRoot->FindByID(uint32_t(kDragControlID)) : nullptr;
            return control ? panel->RefButtonClick(control, kDragControlID) : 0;
        }
        // Other codes, such as 5 for no active layer, are passed up as failures. What is left, a
        // press for the panel or one outside the image, goes on to ImageClick.
        if (r != CScrapCanvas::kPanelTakes)
            return r;
    }
    return ImageClick(context, widget, handled, point);
}

long CScrapReference::LButtonUpProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* panel = static_cast<CScrapReference*>(context);
    CAppBase* app = CAppBase::m_pApp;
    if (!panel)
        return 0;
    CQK3UIManagerFace* ui = panel->UIManager();
    if (CQK2CursorManagerFace* cursors = ui ? ui->CursorManager() : nullptr)
        cursors->Rollover(nullptr, nullptr, 1);
    const CLifeToken::CCheck live = panel->LiveCheck();
    if (app)
        (void)app->AppHeartbeat();
    if (!live())
        return 0;
    // The release is claimed even when no stroke is running, but only a running stroke reaches the
    // canvas.
    handled = widget;
    if (!panel->InStroke())
        return 0;
    return panel->ReleasePainting(panel->GetTranslatedLocation(gCRPoint(float(point.x), float(point.y))));
}

long CScrapReference::MouseMoveProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* panel = static_cast<CScrapReference*>(context);
    if (!panel)
        return 0;
    handled = widget;
    return panel->MovePainting(panel->GetTranslatedLocation(gCRPoint(float(point.x), float(point.y))));
}

long CScrapReference::Heartbeat(void* context, CWidget* widget)
{
    // The flag is static and so shared by the scrap panels: while one heartbeat runs, a nested one
    // returns at once.
    if (fAvoidRecurse)
        return 0;
    auto* panel = static_cast<CScrapReference*>(context);
    if (!panel)
        return 0;
    fAvoidRecurse = true;
    // Clears the flag on each return below. It touches no member of the panel, so it works even if
    // the panel is deleted during the heartbeat.
    struct SClear
    {
        ~SClear() { fAvoidRecurse = false; }
    } clear;
    // Feeding the tool may end with the panel gone, so this is asked again before RootHeart gets
    // the context.
    const CLifeToken::CCheck live = panel->LiveCheck();
    if (long r = panel->FeedResting())
        return r;
    if (!live())
        return 0;
    return RootHeart(context, widget);
}

// --- Requests ---

long CScrapReference::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgPressAtStylus:
    {
        CAppBase* app = CAppBase::m_pApp;
        CTabletServices* tablet = app ? app->TabletServices() : nullptr;
        // Leaving the switch here hands the message to the base class, as does a stylus that is
        // over some other widget.
        if (!m_pImageWidget || !tablet || !m_pFrame)
            break;
        CTabletPoint sample;
        sample.m_rPressure = 1.0f;
        sample.m_rTiltAltitude = 1.0f;
        sample.m_rWheel = 1.0f;
        if (tablet->GetPoint(sample))
            return 1;
        gCPoint at(int32_t(scrapref::Round(sample.m_rX)), int32_t(scrapref::Round(sample.m_rY)));
        CWidget* window = m_pImageWidget->Backdrop();
        // The hit test gets a copy, so the window position in at is unchanged for the conversion
        // below.
        gCPoint probe = at;
        CWidget* under = window ? window->WidgetAtPoint(probe) : nullptr;
        if (under != m_pImageWidget)
            break;
        // The point goes from window to desktop and from there to the frame, because
        // LButtonDownProc expects frame coordinates.
        window->LocalToDesktop(at);
        m_pFrame->DesktopToLocal(at);
        CWidget* handled = nullptr;
        const long r = LButtonDownProc(this, m_pFrame, handled, at);
        // A press that ends with 0 is answered with 2, so the sender can tell it from a message
        // that nobody took.
        return r ? r : 2;
    }
    case msgCursorIDQuery:
    {
        // Only queries about the frame or the image widget are answered; for another widget the
        // caller's value stays untouched.
        if (!value || !data || (data != m_pFrame && data != m_pImageWidget))
            return 0;
        auto* answer = reinterpret_cast<int32_t*>(intptr_t(value));
        CAppBase* app = CAppBase::m_pApp;
        if (!app || app->IsAltKeyDown() || ToolType() == kSamplerTool)
        {
            *answer = -1;
            return 0;
        }
        gCRPoint at = PointerInFrame();
        switch (GetHitLocation(at))
        {
        // Opposite corners share one cursor, since they resize along the same diagonal, and the
        // four sides share another.
        case kZoneTopLeft:
        case kZoneBottomRight:
            *answer = 3;
            break;
        case kZoneTopRight:
        case kZoneBottomLeft:
            *answer = 4;
            break;
        case kZoneTop:
        case kZoneRight:
        case kZoneBottom:
        case kZoneLeft:
            *answer = 6;
            break;
        case kZoneBand:
            *answer = 7;
            break;
        default:
            // Over the painting the tool's own cursor shows; outside every
            // zone no answer is the canvas's either.
            *answer = -1;
            break;
        }
        return 0;
    }
    case msgReferenceChanged:
        // The address arrives as a plain void pointer, so it must be compared as the same base
        // class that CScrapCanvas casts to when sending. Another base of the same object could
        // have a different address.
        if (data == static_cast<const CQK3ReferencePanelFace*>(this))
            UpdateUndoRedoButton(1);
        break;
    default:
        break;
    }
    return CQK2Reference::ProcessLocalData(id, data, value, flag);
}

// --- Showing changes ---

long CScrapReference::InvalidateArea(gCRect rect, long redraw)
{
    CImage* displayed = m_pImageWidget ? m_pImageWidget->Image() : nullptr;
    if (!displayed || !m_pSourceImage)
        return 0;
    // The rectangle comes in canvas pixels. Taking off the rounded content offset makes it
    // relative to the part of the painting on show.
    const gCRPoint o = GetClampedContentOffset(displayed);
    const int32_t ox = int32_t(scrapref::Round(o.x)), oy = int32_t(scrapref::Round(o.y));
    rect.left -= ox;
    rect.right -= ox;
    rect.top -= oy;
    rect.bottom -= oy;
    // The displayed image is rebuilt from the source before the widget is invalidated, or the
    // redraw would show old pixels.
    if (long r = RebuildRef(displayed, m_pSourceImage, rect))
        return r;
    // The factors turn source pixels into widget pixels. With a source 800 wide, a displayed image
    // 400 wide and a zoom of 1, kx is 0.5; a left edge of 120 with an offset of 20 becomes 100 and
    // is shown at 50.
    const double kx = double(displayed->GetWidth()) / m_pSourceImage->GetWidth() * m_rZoom;
    const double ky = double(displayed->GetHeight()) / m_pSourceImage->GetHeight() * m_rZoom;
    const gCRect shown(int32_t(scrapref::Round(rect.left * kx)), int32_t(scrapref::Round(rect.top * ky)),
                       int32_t(scrapref::Round(rect.right * kx)), int32_t(scrapref::Round(rect.bottom * ky)));
    return m_pImageWidget->InvalidateArea(shown, redraw);
}

void CScrapReference::UpdateUndoRedoButton(long redraw)
{
    // Without a canvas both states are 0, so both buttons are shown as inactive.
    const long undo = m_pScrapCanvas ? m_pScrapCanvas->CanUndo() : 0;
    const long redo = m_pScrapCanvas ? m_pScrapCanvas->CanRedo() : 0;
    const std::pair<int32_t, long> states[] = {{kUndoButtonID, undo}, {kRedoButtonID, redo}};
    for (const auto& [id, on] : states)
        if (CQK2Control* control = GetControl(id))
        {
            (void)control->SetActive(on ? 1 : 0, 1, 1);
            if (CWidget* root = control->Root())
                (void)root->SetOpacity(on ? kActiveOpacity : kInactiveOpacity, 0);
        }
    if (redraw && m_pTray)
        (void)m_pTray->PassRedraw();
}

// --- Tray and menu ---

long CScrapReference::SetupLocalTrayControls()
{
    if (!m_pTrayContents)
        return 0;
    for (const int32_t id : {kScrapMenuButtonID, kUndoButtonID, kRedoButtonID})
        if (CWidget* widget = m_pTrayContents->FindByID(uint32_t(id)))
        {
            auto* button = new CQK2Button;
            // If SetupRoot fails, Add is not tried. After either failure the button is in no list
            // and is deleted here; otherwise the tray's list keeps it.
            if (button->SetupRoot(widget, this, 0, -1) || m_aTrayControls.Add(button))
                delete button;
        }
    return 0;
}

long CScrapReference::HandleLocalButtonClick(CQK2Control* control, const gCPoint&)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kRedoButtonID:
        // The log is asked again at the click, so a click with nothing to redo ends quietly with
        // 0.
        if (m_pScrapCanvas && m_pScrapCanvas->CanRedo())
            return m_pScrapCanvas->DoUndoRedo(0, 1);
        return 0;
    case kUndoButtonID:
        if (m_pScrapCanvas && m_pScrapCanvas->CanUndo())
            return m_pScrapCanvas->DoUndoRedo(1, 1);
        return 0;
    case kScrapMenuButtonID:
        (void)DoReferencePopupMenu(); // a menu that cannot show leaves the panel as it is
        return 0;
    default:
        return 0;
    }
}

long CScrapReference::DoReferencePopupMenu()
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kScrapMenuID;
    info.m_nMenuID = kScrapMenuID;
    info.m_nPlacement = 6;
    info.m_pAnchor = m_pFrame;
    info.m_fOnlyTheseTicks = 1;
    // The hide item is ticked while the panel is not visible. Undo and redo are greyed by the same
    // tests that HandleLocalPopupSelection makes again before acting.
    if (!Visible())
        info.m_aTicked.push_back(kItemHide);
    if (!m_pScrapCanvas || !m_pScrapCanvas->CanRedo())
        info.m_aDisabled.push_back(kItemRedo);
    if (!m_pScrapCanvas || !m_pScrapCanvas->CanUndo())
        info.m_aDisabled.push_back(kItemUndo);
    return menus->DoPopupMenu(&info, this);
}

long CScrapReference::HandleLocalPopupSelection(long menu, long item)
{
    // A choice from another menu, or one made before there is a canvas, is ignored.
    if (menu != MenuID() || !m_pScrapCanvas)
        return 0;
    switch (uint32_t(item))
    {
    case kItemUndo:
    case kItemRedo:
    {
        const long undo = uint32_t(item) == kItemUndo ? 1 : 0;
        // The value stays -1 when there was nothing to undo or redo, which sets that case apart in
        // the test log from the undo log's own result.
        long r = -1;
        if (undo ? m_pScrapCanvas->CanUndo() : m_pScrapCanvas->CanRedo())
            r = m_pScrapCanvas->DoUndoRedo(undo, 1); // a failure is told by the log itself
        if (CTestLog::IsOn())
            CTestLog::Line(("scrap " + std::string(undo ? "undo " : "redo ") + std::to_string(r) + " " +
                            std::to_string(m_pScrapCanvas->CanUndo()) + " " + std::to_string(m_pScrapCanvas->CanRedo()))
                               .c_str());
        break;
    }
    case kItemCopy:
        (void)m_pScrapCanvas->CopyToClipboard(); // the clipboard tells its own failures
        break;
    default:
        break;
    }
    return 0;
}

// --- The block ---

long CScrapReference::PersistReferenceSource(gCStream& stream)
{
    // Without a canvas nothing is written, not even the tag.
    if (!m_pScrapCanvas)
        return 5;
    if (long r = stream.WriteUint32(kTagScrapPainting))
        return r;
    // The size is unknown until the project is written, so a zero holds its place. If that place
    // is at 100, the 8 bytes end at 108; a project ending at 1108 then puts 1000 there, which
    // leaves out the size field itself.
    const int64_t sizeAt = stream.GetFilePos();
    if (long r = stream.WriteUint64(0))
        return r;
    const int64_t start = stream.GetFilePos();
    CProjectInfo project(m_pScrapCanvas->DocumentWidth(), m_pScrapCanvas->DocumentHeight(), gCString(u"Scrap Canvas"),
                         gCString(), nullptr);
    if (long r = CQK3ProjectIO::SaveProject(m_pScrapCanvas, &project, 0, stream, kScrapSaveFlags))
        return r;
    const int64_t end = stream.GetFilePos();
    if (long r = stream.SetFilePos(sizeAt))
        return r;
    if (long r = stream.WriteUint64(uint64_t(end - start)))
        return r;
    // The stream goes back to the end of the painting; otherwise the next write would land on top
    // of it.
    return stream.SetFilePos(end);
}

long CScrapReference::ParseBlock(gCStream& stream, uint32_t tag, int64_t& size)
{
    // Reading any block marks the panel as restored, so PrepareForShow keeps the stored placement
    // even if it has to make a new canvas.
    m_fRestored = true;
    switch (tag)
    {
    case kTagScrapPainting:
        return LoadCanvas(stream, uint64_t(size));
    case kScrapBlockID:
        // Nothing is read for this tag, and the caller gets the size back as 0 through the
        // reference.
        size = 0;
        return 0;
    default:
        return CQK2Reference::ParseBlock(stream, tag, size);
    }
}

long CScrapReference::LoadCanvas(gCStream& stream, uint64_t size)
{
    // The pointer into the old canvas is dropped before that canvas is deleted. PrepareForShow
    // also needs it null, or it would not link the new composite.
    if (m_pScrapCanvas && m_pSourceImage == m_pScrapCanvas->CompositeImage())
        m_pSourceImage = nullptr;
    delete m_pScrapCanvas;
    m_pScrapCanvas = nullptr;
    // As in PrepareForShow, the canvas belongs to the local pointer until it is complete, so each
    // early return below frees it and leaves the panel without one.
    auto canvas = std::make_unique<CScrapCanvas>();
    canvas->m_pScrapReference = this;
    if (long r = canvas->Initialise())
        return r;
    CProjectInfo project(kScrapSide, kScrapSide, gCString(u"Scrap Canvas"), gCString(), nullptr);
    m_fRestored = true;
    // A painting read in part is dropped, never shown: the panel makes a
    // fresh one when it shows.
    if (CQK3ProjectIO::LoadProject(stream, int64_t(size), 1.0f, &project, canvas.get()))
        return 0;
    if (!canvas->CompositeImage() || canvas->DocumentWidth() <= 0 || canvas->DocumentHeight() <= 0)
        return 0; // nothing usable: a fresh painting is made when the panel shows
    // A missing renderer is no failure, but a render that fails drops the painting although it was
    // read. The result is still 0, so a lost painting is not reported as an error in the block.
    if (CQK3RendererFace* renderer = CCanvas::CurrentRenderer())
        if (renderer->Render(canvas->CompositeImage(), canvas.get(), 1, 0, -1, nullptr, 0))
            return 0;
    // The panel takes over the canvas only after loading, size checks and rendering have passed;
    // its composite is linked when the panel is shown.
    m_pScrapCanvas = canvas.release();
    return 0;
}
