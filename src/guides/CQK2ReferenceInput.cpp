// The reference panel's input: the left press on the frame or the tray
// (colour pick, clone source, or a drag by zone), the right press (window
// drag or the menu), the pin, trackpad gestures, the tray's pan and zoom
// buttons, the tray's animation and the cursor it asks for.
//
// Every drag is a nested loop that runs the application's heartbeat
// itself, and asks after each beat whether the panel is still there: a
// command run from a beat may remove it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCloneBrush.h"
#include "CCoWidget.h"
#include "CDragNotices.h"
#include "CGestureData.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CQK2Control.h"
#include "CQK2CursorManagerFace.h"
#include "CQK2Reference.h"
#include "CQK3UIManagerFace.h"
#include "CTabletServices.h"
#include "CTimeStep.h"
#include "CXFormWidget.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace refinput
{
constexpr float kTwoPi = 6.2831855f;

// Messages carry their argument as a 64-bit number, so an address for the answer or the data
// travels in that form. What it points to must outlive the call.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

long Round(double v)
{
    return long(std::lround(v));
}

// The gesture's state kept between its events.
float g_rOrigRotation = 0.0f;
// Set when a gesture begins and read by its later events. These variables are shared by all
// panels, so they hold the state of one gesture at a time.
gCRect g_crStartArea;
gCPoint g_ptStartSize;
gCRPoint g_ptPreviousPoint;

// Ends the modal state the widget entered, when it still is the top one.
void EndModalOf(CWidget* widget)
{
    if (widget && CBackdrop::TopModal() == widget)
        if (CBackdrop* backdrop = widget->Backdrop())
            (void)backdrop->EndModal();
}

// The counterpart of EndModalOf. A null widget, or one without a backdrop, enters nothing.
void EnterModal(CWidget* widget)
{
    if (CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr)
        (void)backdrop->DoModal(widget);
}

// The least-side rule of a resize: the shorter side reaches 120 first and
// the other follows the aspect.
void HoldLeast(long& w, long& h, long W, long H)
{
    // W and H must not be zero, as both are divisors. A 400 by 200 frame shrunk to 100 by 50 first
    // becomes 120 by 60, then the second test lifts it to 240 by 120.
    if (w <= CQK2Reference::kLeastSide - 1)
    {
        w = CQK2Reference::kLeastSide;
        h = Round(double(CQK2Reference::kLeastSide) * double(H) / double(W));
    }
    if (h < CQK2Reference::kLeastSide)
    {
        h = CQK2Reference::kLeastSide;
        w = Round(double(CQK2Reference::kLeastSide) * double(W) / double(H));
    }
}
} // namespace refinput

// --- Messages ---

long CQK2Reference::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    // The meaning of data and value depends on the message: for a control they are the control and
    // the address of a point, for a menu choice two plain numbers, for the cursor query the widget
    // and the address of the answer.
    switch (id)
    {
    case msgControlPressed:
    {
        const auto* at = reinterpret_cast<const gCPoint*>(intptr_t(value));
        (void)HandleButtonDown(static_cast<CQK2Control*>(const_cast<void*>(data)), at ? *at : gCPoint());
        return 0;
    }
    case msgControlClicked:
        if (data)
        {
            const auto* at = reinterpret_cast<const gCPoint*>(intptr_t(value));
            (void)HandleLocalButtonClick(static_cast<CQK2Control*>(const_cast<void*>(data)), at ? *at : gCPoint());
        }
        return 0;
    case msgPopupMenuChoice:
        (void)HandlePopupSelection(long(intptr_t(data)), long(value));
        return 2;
    case msgCursorIDQuery:
        // The answer is written through value, and just for widgets of this panel. For others the
        // number stays as the sender set it.
        if (value && data && (data == m_pFrame || data == m_pTray || (m_pFrame && m_pFrame->IsInHierarchy(
                                                                                      static_cast<const CWidget*>(data)))))
            *reinterpret_cast<int32_t*>(intptr_t(value)) = int32_t(CursorFor(static_cast<CWidget*>(const_cast<void*>(data))));
        return 0;
    default:
        return 0;
    }
}

int32_t CQK2Reference::ToolType()
{
    int32_t type = 0;
    (void)GetBackboneData(msgCurrentToolType, this, refinput::At(&type)); // no tool: 0
    return type;
}

gCRPoint CQK2Reference::PointerInFrame() const
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pFrame)
        return gCRPoint();
    // The cursor position is in desktop coordinates and is converted in place to the frame's own,
    // which the zone tests expect.
    gCPoint p = app->CursorLoc();
    m_pFrame->DesktopToLocal(p);
    return gCRPoint(float(p.x), float(p.y));
}

// The widget passed in is ignored; the zone under the pointer decides. The result -1 means that
// the panel asks for no cursor of its own.
long CQK2Reference::CursorFor(CWidget*)
{
    CAppBase* app = CAppBase::m_pApp;
    // The same test as in ImageClick: here a press picks a colour instead of dragging, so a resize
    // or rotate cursor would mislead.
    if (!app || app->IsAltKeyDown() || ToolType() == kSamplerTool)
        return -1;
    // A named copy, because GetHitLocation takes a reference and overwrites it over the picture.
    gCRPoint at = PointerInFrame();
    switch (GetHitLocation(at))
    {
    case kZoneTopLeft:
    case kZoneBottomRight:
        return 3;
    case kZoneTopRight:
    case kZoneBottomLeft:
        return 4;
    case kZoneTop:
    case kZoneRight:
    case kZoneBottom:
    case kZoneLeft:
        return 6;
    case kZoneImage:
    case kZoneBand:
        return 7;
    default:
        // Outside every zone the canvas's cursor is no answer either.
        return -1;
    }
}

// --- The left press ---

long CQK2Reference::ImageClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* panel = static_cast<CQK2Reference*>(context);
    CAppBase* app = CAppBase::m_pApp;
    if (!panel || !widget || !app || !panel->m_pFrame)
        return 0;
    handled = widget;
    CQK3UIManagerFace* ui = panel->UIManager();
    if (CQK2CursorManagerFace* cursors = ui ? ui->CursorManager() : nullptr)
        cursors->Rollover(nullptr, nullptr, 1);
    // Taken before the beat, since a command run from that beat may remove the panel. After it, no
    // member may be touched until the check has passed.
    const CLifeToken::CCheck live = panel->LiveCheck();
    (void)app->AppHeartbeat();
    if (!live())
        return 0;
    gCPoint at = point;
    if (widget == panel->m_pTray)
    {
        // A press on the tray is restated in frame coordinates, which GetHitLocation works in.
        // With tray and frame both at left 10, the tray at top 180 and the frame at 10, the point
        // (20, 5) becomes (30, 185) and then (20, 175).
        panel->m_pTray->LocalToParent(at);
        const gCRect& frame = panel->m_pFrame->ClientRect();
        at.x -= frame.left;
        at.y -= frame.top;
    }
    const int32_t tool = panel->ToolType();
    // The frame is handed on even for a press on the tray, so it is the frame that holds the modal
    // state in both cases.
    if (app->IsAltKeyDown() || tool == kSamplerTool)
        return panel->ColourPick(panel->m_pFrame);
    return panel->DragByZone(panel->m_pFrame, gCRPoint(float(at.x), float(at.y)));
}

long CQK2Reference::ColourPick(CWidget* pressed)
{
    CAppBase* app = CAppBase::m_pApp;
    CTabletServices* tablet = app->TabletServices();
    const long loopWas = tablet ? tablet->m_fStrokeInput : 0;
    if (tablet)
        tablet->m_fStrokeInput = 1;
    refinput::EnterModal(pressed);
    // The destructor ends the modal state and puts the tablet flag back on each return below. It
    // works from its own copies and reads no member of the panel, so it can also run after the
    // panel has gone.
    struct SEnd
    {
        CWidget* w;
        CTabletServices* t;
        long was;
        ~SEnd()
        {
            refinput::EndModalOf(w);
            if (t)
                t->m_fStrokeInput = was;
        }
    } end{pressed, tablet, loopWas};
    if (!m_pSourceImage || !m_pSourceImage->HasPixels())
        return 5;
    const CLifeToken::CCheck live = LiveCheck();
    // No real cursor position is expected here, so the first pass does not take the pointer for
    // unmoved and looks at the pixel under it.
    gCPoint previous(INT32_MIN, INT32_MIN);
    // At least once: a quick click, released before the first look at the
    // button, still picks the colour under it.
    do
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 0;
        const gCPoint p = app->CursorLoc();
        // In a do-while, continue goes to the condition at the bottom, so a resting pointer still
        // notices the release of the button.
        if (p.x == previous.x && p.y == previous.y)
            continue;
        previous = p;
        if (ToolType() == kCloneTool)
            continue;
        const gCRPoint image = GetTranslatedLocation(PointerInFrame());
        const long x = refinput::Round(image.x), y = refinput::Round(image.y);
        // Drops points on the border or beyond the picture, and also the (-1, 0) that
        // GetTranslatedLocation gives when it has no answer.
        if (x < 0 || y < 0 || x >= m_pSourceImage->GetWidth() || y >= m_pSourceImage->GetHeight())
            continue;
        CPixel pixel(0u);
        {
            // Locks the one pixel needed. The lock ends with this block, before the colour is sent
            // out to other code.
            const gCRect one(int32_t(x), int32_t(y), int32_t(x + 1), int32_t(y + 1));
            CImNav nav(m_pSourceImage, &one);
            if (!nav.IsLocked() || nav.m_nWidth < 1)
                continue;
            pixel = nav.Row(0)[0];
        }
        // A fully transparent pixel has no visible colour, so the current colour stays.
        if (pixel.A() == 0)
            continue;
        // Bytes become fractions from 0 to 1: a red of 51 is sent as 0.2.
        float rgb[3] = {float(pixel.R()) / 255.0f, float(pixel.G()) / 255.0f, float(pixel.B()) / 255.0f};
        (void)SetBackboneData(msgSetCurrentColour, this, refinput::At(rgb)); // a refused colour is no failure of the pick
    } while (app->LButtonStillDown());
    // The clone source is set once, after the release, from where the pointer is then. Alt must
    // still be down at that moment; letting it go first leaves the source unchanged.
    if (ToolType() == kCloneTool && app->IsAltKeyDown())
    {
        CToolBase* tool = nullptr;
        (void)GetBackboneData(msgCurrentTool, this, refinput::At(&tool)); // none: no source to set
        // The cast gives null for another kind of tool and for no tool at all, and then nothing is
        // set.
        if (auto* clone = dynamic_cast<CCloneBrush*>(tool))
        {
            const gCRPoint image = GetTranslatedLocation(PointerInFrame());
            (void)clone->SetCloneSourceReference(
                this, gCPoint(int32_t(refinput::Round(image.x)), int32_t(refinput::Round(image.y))));
        }
    }
    return 0;
}

long CQK2Reference::DragByZone(CWidget* pressed, const gCRPoint& press)
{
    CWidget* pin = Pin();
    CAppBase* app = CAppBase::m_pApp;
    if (!m_pXForm || !pin)
        return 0;
    // A copy, because over the picture GetHitLocation replaces the point by picture coordinates.
    gCRPoint hit = press;
    const long zone = GetHitLocation(hit);
    refinput::EnterModal(pressed);
    gCPoint previous = app->CursorLoc();
    (void)pin->SetVisibility(0, 1);
    // Taken before the nested loops start. Each of them returns 0 when the panel has gone, which
    // looks like success, so the check is asked again below.
    const CLifeToken::CCheck live = LiveCheck();
    // Begun only for a zone that drags: a press elsewhere asks nothing of
    // the interface.
    CDragNotices notices(this, this, false);
    long r = 0;
    switch (zone)
    {
    case kZoneTopLeft:
    case kZoneTopRight:
    case kZoneBottomRight:
    case kZoneBottomLeft:
        notices.Begin();
        r = ResizeDrag(previous, notices);
        break;
    case kZoneTop:
    case kZoneRight:
    case kZoneBottom:
    case kZoneLeft:
        notices.Begin();
        r = RotateDrag(previous, notices);
        break;
    case kZoneImage:
        notices.Begin();
        r = ContentDrag(pressed, previous, notices);
        break;
    case kZoneBand:
        notices.Begin();
        r = WindowDrag(pressed, notices);
        break;
    default:
        break;
    }
    notices.End();
    // If the panel was removed during the drag, the pin, the transform widget and the other
    // members used below may no longer be touched.
    if (!live())
        return 0;
    (void)m_pXForm->InvalidateClient(1);
    Announce();
    (void)pin->SetVisibility(1, 1);
    // Reached after a failed drag as well: the pin is back and the modal state is ended before the
    // error is returned.
    refinput::EndModalOf(pressed);
    (void)ScriptChange();
    return r;
}

// Scales the frame by how far the pointer is from the panel's centre, compared with the distance
// at the press. The aspect is kept, and the size is computed from the starting one at each move,
// so rounding does not add up.
long CQK2Reference::ResizeDrag(const gCPoint& press, CDragNotices& notices)
{
    CAppBase* app = CAppBase::m_pApp;
    app->HideCursor();
    const long W = m_pFrame->Width(), H = m_pFrame->Height();
    gCRect root = m_pXForm->ClientRect();
    // ClientRect is given in the parent's coordinates, so the parent converts it to the desktop,
    // where the cursor position is measured.
    m_pXForm->Parent() ? m_pXForm->Parent()->LocalToDesktop(root) : m_pXForm->LocalToDesktop(root);
    const double cx = (root.left + root.right) / 2, cy = (root.top + root.bottom) / 2;
    const double d0 = std::hypot(double(press.x) - cx, double(press.y) - cy);
    const CLifeToken::CCheck live = LiveCheck();
    gCPoint previous = press;
    long r = 0;
    // A press exactly on the centre has distance zero and would divide by it, so no resize takes
    // place then.
    while (app->LButtonStillDown() && d0 > 0.0)
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 0;
        notices.Moved();
        const gCPoint p = app->CursorLoc();
        if (p.x == previous.x && p.y == previous.y)
            continue;
        previous = p;
        // Holds the tray out during the drag, when the pointer may leave the panel and RootHeart
        // would start to slide it in.
        if (CTimeStep* ramp = Ramp())
            ramp->SetVal(kRampOut);
        // For a 400 by 200 frame pressed 100 from the centre, a pointer at 150 gives 1.5 and so
        // 600 by 300.
        const double f = std::hypot(double(p.x) - cx, double(p.y) - cy) / d0;
        long w = refinput::Round(double(W) * f), h = refinput::Round(double(H) * f);
        refinput::HoldLeast(w, h, W, H);
        // A failure leaves the loop instead of returning, so that the system cursor is shown
        // again.
        if ((r = ApplyFrameSize(w, h)) != 0)
            break;
        (void)UpdateContainerSize(1);
    }
    app->ShowSystemCursor();
    return r;
}

long CQK2Reference::RotateDrag(const gCPoint& press, CDragNotices& notices)
{
    CAppBase* app = CAppBase::m_pApp;
    gCRect frame(0, 0, m_pFrame->Width(), m_pFrame->Height());
    m_pFrame->LocalToDesktop(frame);
    // Half sums as floats in desktop coordinates. The centre is read once, so the pointer's angle
    // is measured against a fixed point throughout the drag.
    const float cx = float(frame.left + frame.right) * 0.5f, cy = float(frame.top + frame.bottom) * 0.5f;
    const float a0 = std::atan2(cy - float(press.y), cx - float(press.x));
    const float r0 = m_rRotation;
    const CLifeToken::CCheck live = LiveCheck();
    gCPoint previous = press;
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 0;
        notices.Moved();
        const gCPoint p = app->CursorLoc();
        if (p.x == previous.x && p.y == previous.y)
            continue;
        previous = p;
        if (CTimeStep* ramp = Ramp())
            ramp->SetVal(kRampOut);
        // Adds the change of angle since the press: from 0.5 to 0.8 with a starting rotation of
        // 0.2 gives 0.5. Where atan2 jumps between pi and -pi the value shifts by a full turn,
        // which is the same direction; it is not wrapped here.
        m_rRotation = std::atan2(cy - float(p.y), cx - float(p.x)) - a0 + r0;
        (void)UpdateContainerSize(1);
    }
    return 0;
}

long CQK2Reference::ContentDrag(CWidget* pressed, gCPoint& previous, CDragNotices& notices)
{
    CAppBase* app = CAppBase::m_pApp;
    CImage* displayed = m_pImageWidget ? m_pImageWidget->Image() : nullptr;
    // Starts from the offset that is really shown. An offset stored beyond its limit would swallow
    // the first part of the drag, as the picture would not move until it was back in range.
    m_ptContentOffset = GetClampedContentOffset(displayed);
    const CLifeToken::CCheck live = LiveCheck();
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 0;
        notices.Moved();
        const gCPoint p = app->CursorLoc();
        if (p.x == previous.x && p.y == previous.y)
            continue;
        // Previous minus current, because the offset says where the window lies on the picture: a
        // pointer going right lowers it, and the picture follows the hand.
        const gCRPoint d(float(previous.x - p.x), float(previous.y - p.y));
        // The keys are looked at on each move. Shift pans and wins over Ctrl, which zooms; with
        // neither, the window drag takes over and the rest of the drag stays with it.
        if (app->IsShiftKeyDown() && m_pSourceImage)
            PanReferenceContents(d);
        else if (app->IsCtrlKeyDown() && m_pSourceImage)
            ScaleReferenceContents(d);
        else
            return WindowDrag(pressed, notices);
        // A picture that cannot be redrawn ends the drag, and DragByZone passes the error on after
        // its own cleaning up.
        if (long r = RemakeDisplayed())
            return r;
        (void)m_pImageWidget->InvalidateClient(1);
        previous = p;
    }
    return 0;
}

long CQK2Reference::WindowDrag(CWidget* pressed, CDragNotices& notices)
{
    if (!m_pPaletteWindow)
        return 0;
    CTimeStep* ramp = Ramp();
    if (ramp)
    {
        ramp->SetVal(kRampOut);
        (void)CAppBase::m_pApp->AppHeartbeat();
    }
    const CLifeToken::CCheck live = LiveCheck();
    if (!live())
        return 0;
    // Off the tray while the window moves: the beats of the drag would
    // otherwise slide it in under the pointer.
    if (ramp && m_pTray)
        (void)m_pTray->SetUserObject(0, nullptr);
    CWidget* handled = nullptr;
    gCPoint point;
    (void)CPaletteWindow::DragHandler(nullptr, pressed, handled, point, [live, &notices] {
        // Called from within the handler's own loop. Its result tells the handler whether the
        // panel is still there.
        notices.Moved();
        return live();
    });
    // While the tray is without its ramp, this function has to look after it: it goes back to the
    // tray if the panel lives, and is deleted here if the panel has gone.
    if (live() && ramp && m_pTray)
        (void)m_pTray->SetUserObject(0, ramp);
    else if (!live())
        delete ramp;
    return 0;
}

// --- Content moves ---

void CQK2Reference::PanReferenceContents(const gCRPoint& d)
{
    // The move is measured on the screen and the offset along the picture's own axes, so it is
    // turned back by the rotation. At a quarter turn a d of (10, 0) changes y by -10 and x by
    // nothing. No limit is applied here; GetClampedContentOffset does that when drawing.
    const float a = std::cos(-m_rRotation), b = std::sin(-m_rRotation);
    m_ptContentOffset.x += d.x * a - d.y * b;
    m_ptContentOffset.y += d.x * b + d.y * a;
}

void CQK2Reference::ScaleReferenceContents(const gCRPoint& d)
{
    if (!m_pSourceImage)
        return;
    // Horizontal movement alone counts, and 50 pixels change the zoom by 1. Moving right makes d.x
    // negative and so zooms in.
    float z = m_rZoom - 0.02f * d.x;
    // Never below the whole picture: only zooming in has no limit.
    if (d.x >= 0.0f || z < 1.0f)
        z = std::max(z, 1.0f);
    const float hw = float(m_pSourceImage->GetWidth() / 2), hh = float(m_pSourceImage->GetHeight() / 2);
    // Keeps the middle of the view in place. For a picture 600 wide going from zoom 1 to 2, the
    // offset grows by 300 - 150 = 150: the window 0 to 600 becomes 150 to 450, still centred on
    // 300.
    m_ptContentOffset.x += hw / m_rZoom - hw / z;
    m_ptContentOffset.y += hh / m_rZoom - hh / z;
    // Stored last, because both offset lines need the old zoom.
    m_rZoom = z;
}

// --- The tray's buttons ---

long CQK2Reference::HandleButtonDown(CQK2Control* control, const gCPoint& point)
{
    if (!control)
        return 0;
    // A result of 2 ends the handling here, so the pan and zoom drags below are not started.
    if (HandleLocalButtonDown(control, point) == 2)
        return 0;
    // These two act for as long as the button is held, so they start at the press and not at the
    // click that follows a release.
    if (control->ID() == kPanButtonID || control->ID() == kZoomButtonID)
        return RefButtonClick(control->Root(), control->ID());
    return 0;
}

long CQK2Reference::RefButtonClick(CWidget* button, long id)
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* pin = Pin();
    if (!app || !button)
        return 0;
    // The button itself is made modal, and the same button must be given to EndModalOf, which does
    // nothing if another widget is on top.
    refinput::EnterModal(button);
    if (pin)
        (void)pin->SetVisibility(0, 0);
    if (m_pTrayContents)
        (void)m_pTrayContents->SetVisibility(0, 1);
    gCPoint previous = app->CursorLoc();
    app->HideCursor();
    // As in ContentDrag, a pan has to begin from the offset shown. A zoom leaves the stored offset
    // as it is.
    if (id == kPanButtonID)
        m_ptContentOffset = GetClampedContentOffset(m_pImageWidget ? m_pImageWidget->Image() : nullptr);
    const CLifeToken::CCheck live = LiveCheck();
    // Not held back as in DragByZone: both buttons that lead here start a drag, so there is no
    // press without one.
    CDragNotices notices(this, this);
    long r = 0;
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 0;
        notices.Moved();
        const gCPoint p = app->CursorLoc();
        if (p.x == previous.x && p.y == previous.y)
            continue;
        const gCRPoint d(float(previous.x - p.x), float(previous.y - p.y));
        if (id == kPanButtonID)
            PanReferenceContents(d);
        else
            ScaleReferenceContents(d);
        // Leaves the loop on failure, so the cursor, the pin and the tray's contents are brought
        // back below before the error is returned.
        if ((r = RemakeDisplayed()) != 0)
            break;
        if (m_pImageWidget)
            (void)m_pImageWidget->InvalidateClient(1);
        // Moved on after the step was applied, so the next difference covers just the new
        // movement.
        previous = p;
    }
    notices.End();
    app->ShowSystemCursor();
    if (pin)
        (void)pin->SetVisibility(1, 0);
    Announce();
    if (m_pTrayContents)
        (void)m_pTrayContents->SetVisibility(1, 1);
    refinput::EndModalOf(button);
    (void)ScriptChange();
    return r;
}

// --- The pin and the right press ---

long CQK2Reference::PinClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* panel = static_cast<CQK2Reference*>(context);
    CAppBase* app = CAppBase::m_pApp;
    if (!panel || !widget || !app)
        return 0;
    handled = widget;
    app->HideCursor();
    refinput::EnterModal(widget);
    (void)widget->SetVisibility(0, 1);
    // Taken before the drag, whose beats can remove the panel and the pin with it.
    const CLifeToken::CCheck live = panel->LiveCheck();
    CDragNotices notices(panel, panel);
    CWidget* inner = nullptr;
    gCPoint point;
    (void)CPaletteWindow::DragHandler(nullptr, widget, inner, point, [live, &notices] {
        notices.Moved();
        return live();
    });
    notices.End();
    // The pin passed in as widget may have gone with the panel, so neither is used after this
    // return.
    if (!live())
        return 0;
    (void)widget->SetVisibility(1, 1);
    refinput::EndModalOf(widget);
    app->ShowSystemCursor();
    (void)panel->ScriptChange();
    return 0;
}

long CQK2Reference::PopupClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* panel = static_cast<CQK2Reference*>(context);
    CAppBase* app = CAppBase::m_pApp;
    if (!panel || !widget || !app)
        return 0;
    // Set before the tests below, so the press counts as handled even when the tablet's button is
    // down and nothing follows.
    handled = widget;
    if (CTabletServices* tablet = app->TabletServices(); tablet && tablet->ButtonDown())
        return 0;
    CWidget* pin = panel->Pin();
    if (!panel->m_pXForm || !pin)
        return 0;
    // The point from which movement is measured. Until the pointer has gone far enough, the press
    // may still become a request for the menu.
    const gCPoint press = app->CursorLoc();
    (void)panel->m_pXForm->SetMeHighestPriority(1);
    const CLifeToken::CCheck live = panel->LiveCheck();
    bool dragged = false;
    while (app->RButtonStillDown())
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 0;
        const gCPoint p = app->CursorLoc();
        // Reaching kPopupDragStart along one axis is enough to begin the drag. Smaller movements
        // are ignored, so a slightly unsteady click still opens the menu.
        if (std::abs(p.x - press.x) < kPopupDragStart && std::abs(p.y - press.y) < kPopupDragStart)
            continue;
        dragged = true;
        // The right click that opens the menu is no drag: the interface
        // hears of one only from here.
        CDragNotices notices(panel, panel);
        notices.Moved();
        CWidget* inner = nullptr;
        gCPoint point;
        (void)CPaletteWindow::DragHandler(nullptr, widget, inner, point, [live, &notices] {
            notices.Moved();
            return live();
        });
        // The handler has run the drag to its end, so there is nothing left to wait for.
        break;
    }
    // Covers a removal during the drag handler, which the check inside the loop does not see
    // because of the break.
    if (!live())
        return 0;
    (void)pin->SetVisibility(1, 1);
    if (dragged)
        (void)panel->ScriptChange();
    else
        (void)panel->DoReferencePopupMenu(); // a menu that cannot show changes nothing
    return 0;
}

// --- Trackpad gestures ---

long CQK2Reference::GestureProc(void* context, CWidget* widget, CWidget*& handled, const gCPoint&,
                                const CGestureData& data, CWidget::EGestureState state)
{
    auto* panel = static_cast<CQK2Reference*>(context);
    if (!panel || !widget || !panel->m_pFrame || !panel->m_pXForm)
        return 0;
    handled = widget;
    CWidget* pin = panel->Pin();
    if (state == CWidget::eGestureBegin)
    {
        refinput::EnterModal(panel->m_pFrame);
        (void)panel->m_pXForm->SetMeHighestPriority(1);
        if (pin)
            (void)pin->SetVisibility(0, 1);
        // The later events carry totals since the beginning, so rotation, window area and size are
        // kept from here and each event is computed afresh from them.
        refinput::g_rOrigRotation = panel->m_rRotation;
        refinput::g_crStartArea = panel->m_pPaletteWindow ? panel->m_pPaletteWindow->ClientArea() : gCRect();
        refinput::g_ptStartSize = gCPoint(panel->m_pFrame->Width(), panel->m_pFrame->Height());
        refinput::g_ptPreviousPoint = gCRPoint();
        return 0;
    }
    // The gesture's rotation is in turns and runs the other way. From rotation 0, a quarter turn
    // gives -1.571, and adding a full turn makes it 4.712, so the result stays within one positive
    // turn.
    float rotation = std::fmod(refinput::g_rOrigRotation - refinput::kTwoPi * data.m_rRotation, refinput::kTwoPi);
    if (rotation < 0.0f)
        rotation += refinput::kTwoPi;
    panel->m_rRotation = rotation;
    // At least 1, since both are divisors in the limits below.
    const double sw = std::max(1, refinput::g_ptStartSize.x), sh = std::max(1, refinput::g_ptStartSize.y);
    const double m = data.m_rMagnification;
    long w = refinput::Round(m * sw), h = refinput::Round(m * sh);
    // The least-side rule as in HoldLeast, from the size at the beginning: 400 by 200 at
    // magnification 0.5 gives 200 by 100, and the second test makes it 240 by 120.
    if (w <= kLeastSide - 1)
    {
        w = kLeastSide;
        h = refinput::Round(double(kLeastSide) * sh / sw);
    }
    if (h <= kLeastSide - 1)
    {
        w = refinput::Round(double(kLeastSide) * sw / sh);
        h = kLeastSide;
    }
    // The upper limit comes after the lower one and so wins: for a very long frame the shorter
    // side may end below kLeastSide, but the aspect is kept.
    if (w > kMostPinchSide)
    {
        w = kMostPinchSide;
        h = refinput::Round(double(kMostPinchSide) * sh / sw);
    }
    if (h > kMostPinchSide)
    {
        w = refinput::Round(sw * double(kMostPinchSide) / sh);
        h = kMostPinchSide;
    }
    (void)panel->ApplyFrameSize(w, h); // a picture that cannot follow keeps the old one
    (void)panel->UpdateContainerSize(1);
    const gCRPoint translation(data.m_rX, data.m_rY);
    // Skips moving the window when the translation is the same as in the previous event, as when
    // the fingers just turn or pinch.
    if ((translation.x != refinput::g_ptPreviousPoint.x || translation.y != refinput::g_ptPreviousPoint.y) &&
        panel->m_pPaletteWindow)
    {
        const gCRect& start = refinput::g_crStartArea;
        const gCRect now = panel->m_pPaletteWindow->ClientArea();
        // The centre comes from the starting area and the size from the present one, so the window
        // grows around its middle. A start centre of (500, 400), a translation of (30, -10) and a
        // size of 300 by 200 put the corner at (380, 290).
        const long cx = (start.left + start.right) / 2 + refinput::Round(translation.x);
        const long cy = (start.top + start.bottom) / 2 + refinput::Round(translation.y);
        const long left = cx - now.Width() / 2, top = cy - now.Height() / 2;
        (void)panel->m_pPaletteWindow->SetQtBounds(gCRect(int32_t(left), int32_t(top), int32_t(left + now.Width()),
                                                          int32_t(top + now.Height())));
    }
    refinput::g_ptPreviousPoint = translation;
    // The last event has been applied like the others by now. What follows happens once for the
    // whole gesture.
    if (state == CWidget::eGestureEnd)
    {
        panel->Announce();
        if (pin)
            (void)pin->SetVisibility(1, 1);
        CBackdrop::m_aModality.RemoveAll();
        (void)panel->ScriptChange();
    }
    return 0;
}

// --- The tray ---

long CQK2Reference::RootHeart(void* context, CWidget*)
{
    auto* panel = static_cast<CQK2Reference*>(context);
    // Without a ramp the tray stays where it is. WindowDrag relies on this when it takes the ramp
    // off the tray.
    CTimeStep* ramp = panel ? panel->Ramp() : nullptr;
    if (!ramp || !panel->m_pTray || !panel->m_pFrame)
        return 0;
    CBackdrop* backdrop = panel->m_pFrame->Backdrop();
    const float target = backdrop && backdrop->WidgetRollover() ? kRampOut : 0.0f;
    // The target is set again just when it changes, so a ramp already on its way is not disturbed
    // at each beat.
    if (ramp->m_rEnd != target)
        ramp->SetEndVal(target);
    // Rounded and held within 0 and kRampFull, because both the opacity and the slide below are
    // scaled on that range.
    const long e = std::clamp(refinput::Round(ramp->CalcVal()), 0L, long(kRampFull));
    if (panel->m_pTrayContents && panel->m_pTrayContents->Opacity() != uint32_t(e))
        (void)panel->m_pTrayContents->SetOpacity(uint32_t(e), 1);
    const long trayHeight = panel->m_pTray->Height();
    // At 0 the tray's lower edge is level with the frame's; at full it hangs out by all but the
    // border. If the tray were 50 high and the border 10, halfway would give a slide of 20 and a
    // top 30 above the frame's lower edge.
    const long slide = refinput::Round(double(e) * double(trayHeight - kBorder) / double(kRampFull));
    const long top = panel->m_pFrame->ClientRect().bottom + slide - trayHeight;
    if (panel->m_pTray->ClientRect().top != top)
    {
        // The height still behind the frame, 30 in that example. It has to change together with
        // the position, so both are done under the one test.
        panel->SetTrayExclusion(trayHeight - slide);
        (void)panel->m_pTray->SetPosition(panel->m_pFrame->ClientRect().left, top, 1);
    }
    return 0;
}
