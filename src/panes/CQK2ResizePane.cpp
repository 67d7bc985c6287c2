/*
 * Lets the user choose a new size for the painting and where the old picture lies in it.
 * LocalSetup builds the controls, PrepareForShow makes a thumbnail, and changes in the measure
 * then pass through ProcessLocalData to SetCanvasPreviewSizes, which redraws the scaled preview.
 * Dragging and the nine-position menu both end in m_rAnchorX and m_rAnchorY, fractions from 0 to 1
 * of the spare room on each axis. OK does not resize anything itself: it hides the pane with
 * kOKID, and DoPostHideOperations sees that value, has FillResize build the request and sends it.
 */
#include "CQK2ResizePane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CProjectInfo.h"
#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CQK4XYMeasureFace.h"
#include "CStretcher.h"
#include "CTimer.h"
#include "CWidgetEffectGradient.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "gCMaths.h"
#include "gCStringTable.h"

namespace resizepane
{
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The painting's description as the backbone keeps it: its error, 24 for none.
long Painting(gCCmdTarget& asker, CProjectInfo*& painting)
{
    painting = nullptr;
    // The backbone fills the pointer through its address. A success that leaves it null is turned
    // into 24, so callers may use the painting whenever this returns 0.
    if (long r = asker.GetBackboneData(msgGetProjectInfo, &asker, At(&painting)))
        return r;
    return painting ? 0 : 24;
}

long HeldForOffset(long size)
{
    // Used only for working out offsets; the size that is requested is not held to this range.
    return std::clamp(size, CQK2ResizePane::kMinOffsetSize, CQK2ResizePane::kMaxOffsetSize);
}

// Where each of the nine menu items puts the painting: 0, 0.5 or 1 across
// and down.
constexpr float kSpots[] = {0.0f, 0.5f, 1.0f};
} // namespace resizepane

CQK2ResizePane::CQK2ResizePane()
{
    m_nPanelID = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
}

CQK2ResizePane::~CQK2ResizePane()
{
    // The list owns its controls, the measure among them, so nothing that Measure returned may be
    // used after this.
    CQK2Control::DeleteAllIn(m_aControls);
    delete m_pThumbnail;
    m_pThumbnail = nullptr;
}

CQK2Control* CQK2ResizePane::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

CQK4XYMeasureFace* CQK2ResizePane::Measure() const
{
    // Looked up afresh on each call, and null until LocalSetup has made the measure, so callers
    // test the result.
    return dynamic_cast<CQK4XYMeasureFace*>(GetControl(kMeasureID));
}

long CQK2ResizePane::CurrentSizeUnits() const
{
    const CQK4XYMeasureFace* measure = Measure();
    // m_fSizing is 1 from construction until LocalSetup has finished with the measure, and until
    // then the units read as 0.
    if (!measure || m_fSizing || !measure->CurrentUnits())
        return 0;
    return *measure->CurrentUnits();
}

long CQK2ResizePane::LocalSetup(int64_t)
{
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK2ResizePane::RootKey, this);
    CProjectInfo* painting = nullptr;
    if (long r = resizepane::Painting(*this, painting))
        return r;
    // A running bottom edge that stacks the parts: if the measure ends at 120 and the part below
    // it is 20 high, the anchor area starts at 140. A part that is missing leaves y as it was.
    long y = 0;
    if (CWidget* holder = m_pRoot ? m_pRoot->FindByID(kMeasureID) : nullptr)
    {
        CQK4XYMeasureSetup setup;
        CQK4XYMeasureFace::TakePainting(setup, *painting);
        setup.m_nMaxWidth = 1280;
        setup.m_nMaxHeight = 1024;
        setup.m_nMinWidth = 50;
        setup.m_nMinHeight = 50;
        setup.m_fToggle = m_fMeasureToggle;
        setup.m_fResolutionEditable = 1;
        if (long r = CQK4XYMeasureFace::MakeIn(holder, this, setup, kMeasureID, m_aControls))
            return r;
        y = holder->ClientRect().bottom;
    }
    if (CWidget* below = m_pRoot ? m_pRoot->FindByID(kBelowMeasureID) : nullptr)
    {
        (void)below->SetPosition(below->ClientRect().left, y, 0);
        y = below->ClientRect().bottom;
    }
    if (CWidget* area = m_pRoot ? m_pRoot->FindByID(kAnchorAreaID) : nullptr)
        (void)area->SetPosition(area->ClientRect().left, y, 0);
    // The creator value is a text ID for OK and Cancel but an image resource for the anchor
    // button.
    const struct
    {
        int32_t id;
        int64_t creator;
    } buttons[] = {{kOKID, kOKLabel}, {kCancelID, kCancelLabel}, {kAnchorButtonID, kAnchorButtonImage}};
    for (const auto& b : buttons)
    {
        CWidget* widget = m_pRoot ? m_pRoot->FindByID(uint32_t(b.id)) : nullptr;
        if (!widget)
            continue;
        auto* button = new CQK3PushButton;
        // The button belongs to the list only once Add returns 0. If either step fails, it is
        // still owned here and must be deleted.
        if (button->SetupRoot(widget, this, b.creator, b.id) || m_aControls.Add(button))
            delete button;
    }
    m_pCanvasPreview = m_pRoot ? m_pRoot->FindByID(kCanvasPreviewID) : nullptr;
    m_pPaintingPreview = m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(kPaintingPreviewID)) : nullptr;
    if (!m_pCanvasPreview || !m_pPaintingPreview)
        return 22;
    (void)m_pCanvasPreview->SetButtonDownR(&CQK2ResizePane::PreviewRClick, this);
    (void)m_pCanvasPreview->EnableEvent(CWidget::kEventButtonR, 1);
    (void)m_pPaintingPreview->SetButtonDownL(&CQK2ResizePane::PreviewClick, this);
    (void)m_pPaintingPreview->EnableEvent(CWidget::kEventButtonL, 1);
    // A light top fading to a dark bottom, faintly, so the new canvas reads
    // as a surface apart from the platter.
    auto* shade = new CWidgetEffectGradient;
    shade->Gradient().SetColourAtIndex(0, CPixel(0xFFFFFFFFu));
    shade->Gradient().SetColourAtIndex(1, CPixel(0xFF000000u));
    (void)shade->SetOpacity(30, 0);
    if (m_pCanvasPreview->AddEffectB(shade, 0, 0) == 6) // else the widget owns it
        delete shade;
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    if (CQK4XYMeasureFace* measure = Measure())
    {
        (void)measure->SetSizingType(1, 1);
        // Cleared only after the sizing type is set; from here on CurrentSizeUnits reports the
        // measure's real units.
        m_fSizing = 0;
    }
    return 0;
}

long CQK2ResizePane::ProcessLocalData(uint32_t code, const void* data, int64_t, long)
{
    switch (code)
    {
    case msgMeasureChanged:
        // Only mode 1 uses the canvas preview. In the other modes the measure is simply read when
        // OK is accepted.
        if (m_nShowMode == 1)
            (void)SetCanvasPreviewSizes(0);
        return 0;
    case msgControlClicked:
    {
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        // Acts only on a control that the pane's own list returns for that ID; the measure is in
        // the list too, so it is ruled out by name.
        return control && control != Measure() && GetControl(control->ID()) == control ? HandleButton(control) : 0;
    }
    default:
        return 0;
    }
}

long CQK2ResizePane::HandleButton(CQK2Control* button)
{
    if (!button)
        return 0;
    switch (button->ID())
    {
    case kAnchorButtonID:
        OpenAnchorMenu(button->Root());
        return 0;
    case kOKID:
        return Accept();
    // The last argument reaches DoPostHideOperations, which changes the painting only for kOKID.
    case kCancelID:
        return Hide(AnimationOn() ? 1 : 0, 1, kCancelID);
    default:
        return 0;
    }
}

long CQK2ResizePane::Accept()
{
    // A size of nothing would reach the backbone as a request to empty
    // the painting: the pane stays for the user to mend it.
    if (CQK4XYMeasureFace* measure = Measure(); measure && (measure->CurrentWidth() < 1 || measure->CurrentHeight() < 1))
    {
        if (CAppBase* app = CAppBase::m_pApp)
        {
            // Appends the refused size to the message, for instance " (0 × 300)".
            gCStringTable* table = app->GetStringTable();
            gCString text = table ? table->GetString(kResizeFailedText, 0) : gCString();
            text += gCString(u" (");
            text += gCString(long(measure->CurrentWidth()));
            text += gCString(u" × ");
            text += gCString(long(measure->CurrentHeight()));
            text += gCString(u")");
            (void)app->ShowErrorMessage(6, text);
        }
        return 0;
    }
    // The request is built after hiding, from the measure, so the controls must outlive the hide.
    return Hide(AnimationOn() ? 1 : 0, 1, kOKID);
}

void CQK2ResizePane::OpenAnchorMenu(CWidget* anchor)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = kAnchorMenuID;
    info.m_nMenuID = kAnchorMenuID;
    info.m_pAnchor = anchor;
    info.m_nPlacement = anchor ? 6 : 0;
    (void)menus->DoPopupMenu(&info, this);
}

long CQK2ResizePane::RootKey(void* context, CWidget*, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK2ResizePane*>(context);
    // 27 is Escape and 13 is Return. Escape hides with 0 rather than kCancelID, but anything other
    // than kOKID counts as a cancel. The handled widget is set before the call because the pane is
    // marked to be destroyed once hidden, so its members should not be read afterwards.
    switch (key)
    {
    case 27:
        handled = pane->m_pXForm;
        return pane->Hide(pane->AnimationOn() ? 1 : 0, 1, 0);
    case 13:
        handled = pane->m_pXForm;
        return pane->Accept();
    default:
        return 0;
    }
}

long CQK2ResizePane::PrepareForShow(long, long, int64_t mode)
{
    (void)SetUIData(msgPlaySound, this, kAppearSound);
    if (const CQK4XYMeasureFace* measure = Measure())
    {
        delete m_pThumbnail;
        m_pThumbnail = nullptr;
        const CQK4XYMeasureSetup& setup = measure->Setup();
        // Both sizes are used in the division below, so an empty painting has to stop here.
        if (setup.m_nWidth <= 0 || setup.m_nHeight <= 0)
            return 24;
        // A 1600 by 1200 painting gives 1600 / 400 = 4 and 1200 / 4 = 300, so a thumbnail of 400
        // by 300. A very wide strip could round to 0, hence the minimum of 1.
        const long height = std::max(1L, RoundToLong(double(setup.m_nHeight) /
                                                     (double(setup.m_nWidth) / double(kThumbnailWidth))));
        m_pThumbnail = new CImage(int32_t(kThumbnailWidth), int32_t(height));
        // An image that could not be made shows itself by a width other than the one asked for.
        if (!m_pThumbnail || m_pThumbnail->GetWidth() != kThumbnailWidth)
        {
            delete m_pThumbnail;
            m_pThumbnail = nullptr;
            return 24;
        }
        (void)GetBackboneData(msgStretchComposite, this, resizepane::At(m_pThumbnail)); // none: a blank thumbnail
    }
    // Comes after the thumbnail, which SetCanvasPreviewSizes stretches into the preview, and
    // before the centring, because it can change the pane's height.
    if (long r = AdjustForShowMode(mode))
        return r;
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    return 0;
}

long CQK2ResizePane::AdjustForShowMode(int64_t mode)
{
    m_nShowMode = int32_t(mode);
    if (CQK3UIManagerFace* ui = UIManager())
    {
        gCString title = ui->GetLocalisedStringForCommandID(long(m_nShowMode ? kShowCommand : kStretchCommand));
        // A menu item's "..." is no title's.
        const long n = title.GetLength();
        if (n >= 2 && title[n - 1] == u'.' && title[n - 2] == u'.')
            title = title.GetLeft(n - 2);
        (void)SetTitle(title, 0);
    }
    CWidget* holder = m_pRoot ? m_pRoot->FindByID(kMeasureID) : nullptr;
    // The pane's height is summed from its parts. With a measure 120 high, an anchor area of 160
    // and a button row of 40, mode 1 gives 151 + 160 + 40 = 351, while mode 0 leaves out the area
    // and gives 191.
    long height = Measure() && holder ? holder->Height() + 31 : 30;
    CWidget* area = m_pRoot ? m_pRoot->FindByID(kAnchorAreaID) : nullptr;
    if (m_nShowMode == 0)
    {
        if (area && area->Visible())
            (void)area->SetVisibility(0, 0);
    }
    else if (m_nShowMode == 1)
    {
        (void)SetCanvasPreviewSizes(0);
        // Replaces the position that SetCanvasPreviewSizes has just derived from the earlier
        // layout.
        if (m_pPaintingPreview)
            (void)m_pPaintingPreview->SetPosition(0, 0, 0);
        if (area)
            height += area->Height();
    }
    if (CWidget* row = m_pRoot ? m_pRoot->FindByID(kButtonRowID) : nullptr)
        height += row->Height();
    if (m_pXForm && height != m_pRoot->Height())
        (void)SetHeight(height, 0);
    return 0;
}

long CQK2ResizePane::SetCanvasPreviewSizes(long redraw)
{
    CQK4XYMeasureFace* measure = Measure();
    if (!measure || !m_pCanvasPreview || !m_pPaintingPreview || !m_pPlatter)
        return 0;
    // The measure can hold 0 while the user edits it, and the height is a divisor below.
    const long newWidth = std::max(1L, long(measure->CurrentWidth()));
    const long newHeight = std::max(1L, long(measure->CurrentHeight()));
    const CQK4XYMeasureSetup& setup = measure->Setup();
    const long platter = m_pPlatter->Width();
    // Where the painting's centre lay, as fractions of the canvas preview.
    const gCRect& was = m_pPaintingPreview->ClientRect();
    const long canvasW = std::max(1L, long(m_pCanvasPreview->Width()));
    const long canvasH = std::max(1L, long(m_pCanvasPreview->Height()));
    // Must be worked out before either preview is resized. A painting preview at left 20 and 60
    // wide in a canvas 200 wide has its centre at 50 / 200 = 0.25; if the canvas preview grows to
    // 300, the centre is put at 75.
    const double centreX = (double(was.left) + double(was.Width()) / 2) / double(canvasW);
    const double centreY = (double(was.top) + double(was.Height()) / 2) / double(canvasH);

    // A canvas of 800 by 536 is shown 134 high, so at a scale of 0.25 and 200 wide. One no taller
    // than 134 is shown at full scale.
    const long previewHeight = std::min(newHeight, kMaxPreviewHeight);
    const double scale = double(previewHeight) / double(newHeight);
    const long previewWidth = RoundToLong(double(newWidth) * scale);
    const bool tooWide = previewWidth > platter - kPreviewMargin;
    CWidget* note = m_pRoot ? m_pRoot->FindByID(kTooWideNoteID) : nullptr;
    if (tooWide)
    {
        // The anchors go back to the centre only when the canvas first becomes too wide. Doing so
        // on each change would undo a position picked from the menu while the painting preview is
        // hidden.
        if (note && !note->Visible())
        {
            m_rAnchorX = 0.5f;
            m_rAnchorY = 0.5f;
            (void)note->SetVisibility(1, 0);
        }
        (void)m_pPaintingPreview->SetVisibility(0, 0);
    }
    else
    {
        if (note)
            (void)note->SetVisibility(0, 0);
        (void)m_pPaintingPreview->SetVisibility(1, 0);
    }
    (void)m_pCanvasPreview->SetSize(std::min(platter - kPreviewMargin, previewWidth), previewHeight, 0);
    if (CWidget* button = m_pRoot ? m_pRoot->FindByID(kAnchorButtonID) : nullptr)
        (void)button->SetPosition(m_pCanvasPreview->ClientRect().right + 10, button->ClientRect().top, 0);
    if (!tooWide)
    {
        const double held = std::min(1.0, scale);
        // The painting takes the canvas's scale so that the two can be compared: at 0.25, a 400 by
        // 300 painting is drawn 100 by 75.
        const long w = RoundToLong(double(setup.m_nWidth) * held);
        const long h = RoundToLong(double(setup.m_nHeight) * held);
        (void)m_pPaintingPreview->SetSize(w, h, 0);
        // A tiny painting in a large canvas can round to a width or height of 0, and then no image
        // is made.
        if (m_pThumbnail && w > 0 && h > 0)
        {
            auto* image = new CImage(int32_t(w), int32_t(h));
            if (image && image->GetWidth() == w && CStretcher::StretchBlit(image, m_pThumbnail, 1) == 0)
                (void)m_pPaintingPreview->SetImage(image, 0, 0); // the widget owns it now
            else
                delete image;
            (void)m_pPaintingPreview->InvalidateTotal(0);
        }
        const long left = RoundToLong(centreX * double(m_pCanvasPreview->Width()) - double(w) / 2);
        const long top = RoundToLong(centreY * double(m_pCanvasPreview->Height()) - double(h) / 2);
        (void)m_pPaintingPreview->SetPosition(left, top, 0);
    }
    if (redraw)
        (void)m_pPlatter->InvalidateTotal(1);
    return 0;
}

long CQK2ResizePane::PlacePaintingPreview(gCPoint topLeft, long redraw)
{
    const CQK4XYMeasureFace* measure = Measure();
    if (!measure || !m_pCanvasPreview || !m_pPaintingPreview)
        return 0;
    // The spare room is positive for an expansion and negative for a crop. A canvas of 200 with a
    // painting of 120 leaves 80, so x may run from 0 to 80; a canvas of 100 with a painting of 160
    // leaves -60, so x runs from -60 to 0.
    const long spareW = long(m_pCanvasPreview->Width()) - long(m_pPaintingPreview->Width());
    const long spareH = long(m_pCanvasPreview->Height()) - long(m_pPaintingPreview->Height());
    // A crop moves the painting under the canvas, an expansion the painting
    // inside it.
    const long x = std::clamp(long(topLeft.x), std::min(0L, spareW), std::max(0L, spareW));
    const long y = std::clamp(long(topLeft.y), std::min(0L, spareH), std::max(0L, spareH));
    (void)m_pPaintingPreview->SetPosition(x, y, redraw);
    ReadAnchors();
    return 0;
}

// Uses both previews without testing them, so callers must know that they exist.
void CQK2ResizePane::ReadAnchors()
{
    const gCRect& at = m_pPaintingPreview->ClientRect();
    // The sign is the reverse of the spare room in PlacePaintingPreview, but fabs removes it: left
    // 20 with spare -80 reads 0.25, and so does left -15 with spare 60. With no spare room the
    // anchor is 0, which avoids dividing by zero.
    const long spareW = long(m_pPaintingPreview->Width()) - long(m_pCanvasPreview->Width());
    const long spareH = long(m_pPaintingPreview->Height()) - long(m_pCanvasPreview->Height());
    m_rAnchorX = spareW == 0 ? 0.0f : float(std::fabs(double(at.left) / double(spareW)));
    m_rAnchorY = spareH == 0 ? 0.0f : float(std::fabs(double(at.top) / double(spareH)));
}

long CQK2ResizePane::PreviewClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* pane = static_cast<CQK2ResizePane*>(context);
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    if (!pane->Measure() || !app || !backdrop || !pane->m_pCanvasPreview)
        return 0;
    if (long r = backdrop->DoModal(widget))
        return r;
    const gCPoint press = point;
    // A position the cursor cannot have, so that the first pass through the loop places the
    // preview.
    gCPoint last(-1000000, -1000000);
    long result = 0;
    while (app->LButtonStillDown())
    {
        if ((result = app->AppHeartbeat()) != 0)
            break;
        // The heartbeat can run other code, including the end of the application, after which
        // neither the pane nor the backdrop may be touched.
        if (app != CAppBase::m_pApp)
            return result;
        gCPoint at = app->CursorLoc();
        // The cursor is taken in the canvas preview's coordinates and the press in the painting
        // preview's own. A cursor at 70 that took hold 25 in from the edge puts the left edge at
        // 45.
        pane->m_pCanvasPreview->DesktopToLocal(at);
        if (at.x == last.x && at.y == last.y)
            continue;
        last = at;
        (void)pane->PlacePaintingPreview(gCPoint(at.x - press.x, at.y - press.y), 1);
    }
    // Ends the modal state only if it is still this widget's.
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    // Needed when the button was released before the loop ran even once, since
    // PlacePaintingPreview has then read nothing.
    pane->ReadAnchors();
    return result;
}

long CQK2ResizePane::PreviewRClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* pane = static_cast<CQK2ResizePane*>(context);
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !widget || !widget->Backdrop())
        return 0;
    const long result = CQK2Control::TrackPressOn(widget);
    // The heartbeat may have ended the application.
    if (app != CAppBase::m_pApp)
        return result;
    gCPoint at = app->CursorLoc();
    widget->DesktopToLocal(at);
    // The menu opens only if the button comes up over the canvas preview, so dragging off it calls
    // the menu off.
    if (at.x >= 0 && at.y >= 0 && at.x <= widget->Width() && at.y <= widget->Height())
        pane->OpenAnchorMenu(nullptr);
    return result;
}

long CQK2ResizePane::HandleLocalPopupSelection(long menuID, long itemID)
{
    if (menuID != kAnchorMenuID)
        return 0;
    if (itemID < long(kFirstAnchorItem) || itemID > long(kLastAnchorItem) || !m_pCanvasPreview || !m_pPaintingPreview)
        return 2;
    // Items run row by row: index 5 is column 2 and row 1, which is the right edge at middle
    // height, with anchors 1 and 0.5.
    const long index = itemID - long(kFirstAnchorItem);
    const long column = index % 3;
    const long row = index / 3;
    const long canvasW = m_pCanvasPreview->Width();
    const long canvasH = m_pCanvasPreview->Height();
    const long paintW = m_pPaintingPreview->Width();
    const long paintH = m_pPaintingPreview->Height();
    // For a canvas of 200 and a painting of 120 the spots are 0, 40 and 80; for a crop to 100 from
    // 160 they are 0, -30 and -60.
    const long xs[] = {0, canvasW / 2 - paintW / 2, canvasW - paintW};
    const long ys[] = {0, canvasH / 2 - paintH / 2, canvasH - paintH};
    (void)MovePaintingPreviewInCanvasPreview(gCPoint(xs[column], ys[row]), AnimationOn() ? 0 : 1);
    // Taken from the table rather than read back from the preview, whose whole-pixel position
    // would give only a rounded fraction.
    m_rAnchorX = resizepane::kSpots[column];
    m_rAnchorY = resizepane::kSpots[row];
    return 2;
}

long CQK2ResizePane::MovePaintingPreviewInCanvasPreview(gCPoint to, long immediate)
{
    if (!m_pPaintingPreview)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    if (!immediate && app)
    {
        // Half a second's glide to the spot, never more than a second in
        // all however slowly the heartbeat comes.
        constexpr double kRamp = 500.0;
        const gCRect& from = m_pPaintingPreview->ClientRect();
        // Copied before the loop, because moving the preview would otherwise shift the starting
        // point of the glide.
        const double x0 = from.left;
        const double y0 = from.top;
        CTimer clock;
        clock.StartTimer();
        for (;;)
        {
            const uint32_t elapsed = clock.ElapsedMilliSeconds();
            if (elapsed >= kRamp || elapsed >= 1000)
                break;
            // Eased in and out.
            const double t = double(elapsed) / kRamp;
            // Slow at both ends: after 125 ms t is 0.25 and s about 0.156, so a move of 80 has
            // covered about 12; at 250 ms both are 0.5.
            const double s = t * t * (3 - 2 * t);
            (void)m_pPaintingPreview->SetPosition(RoundToLong(x0 + (to.x - x0) * s), RoundToLong(y0 + (to.y - y0) * s),
                                                  1);
            // A heartbeat that fails or ends the application stops the glide where it is, without
            // the final placement.
            if (app->AppHeartbeat() != 0 || app != CAppBase::m_pApp)
                return 0;
        }
    }
    // Lands exactly on the spot, whatever the last step of the glide reached; an immediate move
    // does only this.
    return m_pPaintingPreview->SetPosition(to.x, to.y, 1);
}

long CQK2ResizePane::DoPostShowOperations()
{
    if (CQK4XYMeasureFace* measure = Measure())
        (void)measure->SetInitialFocus();
    return 0;
}

bool CQK2ResizePane::FillResize(SDocResize& resize, int32_t oldWidth, int32_t oldHeight) const
{
    const CQK4XYMeasureFace* measure = Measure();
    if (!measure)
        return false;
    resize = SDocResize();
    resize.m_nWidth = measure->CurrentWidth();
    resize.m_nHeight = measure->CurrentHeight();
    // 72 stands in when the measure reports no resolution.
    resize.m_rDPI = measure->CurrentResolution() ? *measure->CurrentResolution() : 72.0f;
    resize.m_nUnits = int32_t(CurrentSizeUnits());
    resize.m_fStretch = m_nShowMode == 0 ? 1 : 0;
    resize.m_nStretchType = 1;
    if (m_nShowMode == 1)
    {
        // The anchor shares out the change in size. From 800 to 1000 at 0.5 the offset is 100, and
        // from 800 to 600 it is -100. A new width of 20 counts as 50 here, giving -375, although
        // m_nWidth stays 20.
        resize.m_ptOffset.x = int32_t(
            RoundToLong(double(resizepane::HeldForOffset(resize.m_nWidth) - oldWidth) * double(m_rAnchorX)));
        resize.m_ptOffset.y = int32_t(
            RoundToLong(double(resizepane::HeldForOffset(resize.m_nHeight) - oldHeight) * double(m_rAnchorY)));
    }
    // Resolution and units do not count, so a change in those alone returns false and the caller
    // sends them separately.
    return resize.m_nWidth != oldWidth || resize.m_nHeight != oldHeight;
}

long CQK2ResizePane::DoPostHideOperations(int64_t value)
{
    // Focus is released whichever way the pane was closed, so this comes before the test for OK.
    if (CBackdrop* backdrop = MainBackdrop())
        (void)backdrop->PropagateSetFocus(nullptr, nullptr, 0);
    CQK4XYMeasureFace* measure = Measure();
    if (!measure || value != kOKID)
        return 0;
    CProjectInfo* painting = nullptr;
    // Asked for again rather than taken from the measure's setup, so the new size is compared with
    // the painting as it is now.
    if (long r = resizepane::Painting(*this, painting))
        return r;
    SDocResize resize;
    if (!FillResize(resize, painting->m_nWidth, painting->m_nHeight))
    {
        const float* resolution = measure->CurrentResolution();
        // Resolution and units are tested independently, so one, both or neither may be sent.
        if (resolution && *resolution != painting->m_rResolution)
            (void)SetBackboneData(msgResolution, this, resizepane::At(resolution)); // the backbone reports its own
        const int32_t* units = measure->CurrentUnits();
        if (units && *units != painting->m_nUnits)
            (void)SetBackboneData(msgUnits, this, resizepane::At(units)); // the backbone reports its own
        return 0;
    }
    // A size of nothing never gets here: OK keeps the pane open for it.
    const long r = SetBackboneData(msgResizeDocument, this, resizepane::At(&resize)); // reported by the backbone
    // Redrawn whatever the resize returned; its result is still passed back at the end.
    if (CBackdrop* backdrop = MainBackdrop())
        (void)backdrop->InvalidateTotal(1);
    delete m_pThumbnail;
    m_pThumbnail = nullptr;
    return r;
}

long CQK2ResizePane::UpdatePanelStyle(CPixel colour, long redraw)
{
    // The list includes the measure, so it is recoloured along with the buttons.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pPlatter)
        (void)m_pPlatter->InvalidateTotal(1);
    return 0;
}
