/*
 * Keeps a working highlight in painting coordinates and shows it twice: through the overlay
 * manager on the canvas, and as handle, grip and button bar on the editor's root. SetupRoot builds
 * the widgets and ShowEditor loads a record; clicks, presses and menu choices then arrive through
 * ProcessData, and keys through RootKey. The drags and the bar's glide run their own event loops
 * inside the call, so the editor can be hidden or deleted while one runs, and both are tested
 * after each beat. HideEditor ends the session, recording the highlight or restoring the old one
 * from the copy in m_Data.
 */
#include "CQK3SpotlightAnnotationEditor.h"

#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CCanvasHighlightOverlayManager.h"
#include "CQK2Button.h"
#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManager.h"
#include "CTimeStep.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "RecordingSupport.h"

namespace
{
// The message answers through the address passed as its value, so the canvas is looked up afresh
// for each use and no pointer is kept between calls.
CCanvasFace* SpotlightCanvas()
{
    CScriptManager* manager = recording::ScriptManager();
    if (!manager)
        return nullptr;
    CCanvasFace* canvas = nullptr;
    (void)manager->GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(manager),
                                   int64_t(reinterpret_cast<intptr_t>(&canvas))); // none stays null
    return canvas;
}

// Whole-number centre: edges at 10 and 21 give 15, the half being dropped. SpotlightCentreOn
// halves the size the same way when it places a widget.
gCPoint SpotlightCentreOf(const CWidget* widget)
{
    const gCRect r = widget->ClientRect();
    return gCPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void SpotlightCentreOn(CWidget* widget, long x, long y)
{
    (void)widget->SetPosition(x - widget->Width() / 2, y - widget->Height() / 2, 0);
}

// The glide takes at most this many frames: a clock that stands still
// never holds the editor in it.
constexpr int kSpotlightGlideFrames = 300;
} // namespace

CQK3SpotlightAnnotationEditor::CQK3SpotlightAnnotationEditor() = default;

// The context is the editor itself, handed over by SetupRoot with SetKeyDown.
long CQK3SpotlightAnnotationEditor::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* editor = static_cast<CQK3SpotlightAnnotationEditor*>(context);
    // A key answer other than 0 is a failure the window reports: the keys
    // the editor takes are claimed instead, and every other key goes on to
    // the window as if the editor were not there.
    switch (key)
    {
    case 3:
    case 13:
        handled = widget;
        editor->HideEditor(1);
        return 0;
    case 27:
        handled = widget;
        editor->HideEditor(0);
        return 0;
    default:
        return 0;
    }
}

CQK3SpotlightAnnotationEditor::~CQK3SpotlightAnnotationEditor()
{
    // The controls go first, while the widgets they were set up on still exist.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        delete m_aControls[k];
    m_aControls.RemoveAll();
    // A widget deleted while a child leaves its parent's list itself.
    delete m_pRoot;
}

// Returning 0 without a parent leaves m_pRoot null. The other methods allow for that: Find then
// answers null, and the drags and UpdateButtonPos stop at their first test.
long CQK3SpotlightAnnotationEditor::SetupRoot(gCCmdTarget*, CWidget* parent, int64_t)
{
    if (!parent)
        if (CWindowBase* window = CWindowBase::AppWindow())
            parent = dynamic_cast<CWidget*>(window->GetBackdrop());
    if (!parent)
        return 0;
    m_pRoot = CWidget::CreateFromRes(kRootID, nullptr, nullptr);
    if (!m_pRoot)
        return 24;
    (void)m_pRoot->SetVisibility(0, 0);
    (void)parent->AddChild(m_pRoot, 0);
    (void)m_pRoot->SetKeyDown(&RootKey, this);
    struct SControl
    {
        int32_t m_nID;
        uint32_t m_nText;
    };
    // A text of 0 marks the two parts that are dragged, which become plain buttons; the three with
    // a text become push buttons. A widget missing from the resource is skipped, so Control()
    // answers null for it.
    for (const SControl& c : {SControl{kHandleID, 0}, SControl{kGripID, 0}, SControl{kAcceptID, kAcceptText},
                              SControl{kCancelID, kCancelText}, SControl{kColourID, kColourText}})
    {
        CWidget* widget = m_pRoot->FindByID(uint32_t(c.m_nID));
        if (!widget)
            continue;
        CQK2Control* control = c.m_nText ? static_cast<CQK2Control*>(new CQK3PushButton) : new CQK2Button;
        // A control whose setup fails is not added to the list, and one that cannot be added is
        // deleted here because the destructor would not find it.
        if (control->SetupRoot(widget, this, c.m_nText, c.m_nID) || m_aControls.Add(control))
            delete control;
    }
    return 0;
}

long CQK3SpotlightAnnotationEditor::ShowEditor(const void* spotlight)
{
    CCanvasFace* canvas = SpotlightCanvas();
    if (!canvas)
        return 6;
    if (!spotlight)
        return 24;
    // The record is copied, so the caller's need not outlive the call. m_Data keeps the highlight
    // as it was for a cancel, while the members below it are what the editing changes.
    m_Data = *static_cast<const CQK3SpotlightData*>(spotlight);
    m_rCentreX = m_Data.m_rCentreX;
    m_rCentreY = m_Data.m_rCentreY;
    m_rRadius = m_Data.m_rRadius;
    m_pxColour = m_Data.m_pxColour;
    if (m_Data.m_fNew)
    {
        // A new highlight starts in the middle of the view.
        const gCRect view = canvas->CanvasWidgetRect();
        // The middle is worked out in view coordinates and turned into painting coordinates in
        // place; the radius of 100 is in painting units, so its size on screen follows the zoom.
        gCRPoint centre(float(view.left + view.right) / 2.0f, float(view.top + view.bottom) / 2.0f);
        canvas->Translate(centre);
        m_rCentreX = centre.x;
        m_rCentreY = centre.y;
        m_rRadius = 100.0f;
    }
    UpdateHighlight(0);
    m_fShown = true;
    if (m_pRoot)
    {
        (void)m_pRoot->SetVisibility(1, 1);
        (void)m_pRoot->SetFocus(1);
    }
    return 0;
}

// Places the widgets from the working highlight, then hands the same highlight to the overlay. The
// overlay part also runs without a root.
void CQK3SpotlightAnnotationEditor::UpdateHighlight(long redraw)
{
    CCanvasFace* canvas = SpotlightCanvas();
    auto* viewCanvas = dynamic_cast<CCanvas*>(canvas);
    if (m_pRoot && viewCanvas)
    {
        // UnTranslate works in place, so it gets a copy and the members stay in painting
        // coordinates.
        gCRPoint view(m_rCentreX, m_rCentreY);
        viewCanvas->UnTranslate(view);
        if (CWidget* handle = m_pRoot->FindByID(uint32_t(kHandleID)))
        {
            (void)handle->SetPosition(long(view.x) - handle->Width() / 2, long(view.y) - handle->Height() / 2, 0);
            // The grip starts level with the handle, the scaled radius to its right: a handle at
            // 300 with radius 100 at scale 2 puts it at 500. UpdateButtonPos may then mirror it to
            // the left if that is outside the root.
            if (CWidget* grip = m_pRoot->FindByID(uint32_t(kGripID)))
                (void)grip->SetPosition(long(view.x + m_rRadius * canvas->ViewScale()) - grip->Width() / 2,
                                        long(view.y) - grip->Height() / 2, 0);
        }
        UpdateButtonPos(0, 1);
    }
    if (CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed())
        (void)overlay->DoCanvasHighlight(gCRPoint(m_rCentreX, m_rCentreY), m_rRadius, CPixel(m_pxColour),
                                         redraw); // always 0
}

bool CQK3SpotlightAnnotationEditor::SetRadius(float radius)
{
    if (radius < kMinRadius)
        return false;
    m_rRadius = radius;
    UpdateHighlight(1);
    return true;
}

void CQK3SpotlightAnnotationEditor::ToggleColour()
{
    // Any colour other than black turns black, so a record with a third colour takes two toggles
    // to become white.
    m_pxColour = m_pxColour == kBlack ? kWhite : kBlack;
    UpdateHighlight(1);
}

long CQK3SpotlightAnnotationEditor::ShowColourMenu()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 6;
    CQK3MenuInfo info;
    info.m_nTextListID = kColourMenu;
    info.m_nMenuID = kColourMenu;
    // Only the exact black ticks the black item; any other colour ticks white.
    info.m_aTicked = {m_pxColour == kBlack ? kBlackItem : kWhiteItem};
    info.m_fOnlyTheseTicks = 1;
    info.m_pAnchor = Find(kColourID);
    info.m_nPlacement = info.m_pAnchor ? 6 : 0;
    return menus->DoPopupMenu(&info, this);
}

long CQK3SpotlightAnnotationEditor::HandlePopupSelection(long menu, long item)
{
    if (menu != kColourMenu)
        return 0;
    // The item is cut to 32 bits before comparing, so an id that arrived sign-extended still
    // matches. An unknown item keeps the colour, and the answer is 2 all the same because the menu
    // is the editor's.
    const uint32_t colour = uint32_t(item) == kWhiteItem ? kWhite : uint32_t(item) == kBlackItem ? kBlack : m_pxColour;
    if (colour != m_pxColour)
    {
        m_pxColour = colour;
        UpdateHighlight(1);
    }
    return 2;
}

void CQK3SpotlightAnnotationEditor::HideEditor(long accept)
{
    // A second call does nothing, so one session cannot be recorded twice or resume the recording
    // twice.
    if (!m_fShown)
        return;
    // Cleared first: a drag or glide still running further up the stack sees it after its next
    // beat and leaves its loop.
    m_fShown = false;
    if (m_pRoot)
        (void)m_pRoot->SetVisibility(0, 1);
    CScriptManager* manager = recording::ScriptManager();
    CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed();
    if (accept)
    {
        // The highlight is written between Pause(0) and Pause(1), that is with the recording
        // running. No geometry is passed, as each change has already gone to the overlay.
        if (manager)
            (void)manager->Pause(0); // always 0
        if (overlay)
            (void)overlay->ScriptHighlight(); // a failed write is kept by the recorder
        if (manager)
            (void)manager->Pause(1); // always 0
    }
    else if (overlay)
    {
        // A new highlight has nothing to go back to and is removed; an existing one is drawn again
        // from the untouched record.
        if (m_Data.m_fNew)
            (void)overlay->DismissCanvasHighlight(); // always 0
        else
            (void)overlay->DoCanvasHighlight(gCRPoint(m_Data.m_rCentreX, m_Data.m_rCentreY), m_Data.m_rRadius,
                                             CPixel(m_Data.m_pxColour), 1); // always 0
    }
    // Both ways out end here. The state is the one in the record, from when the editor was asked
    // for, so a recording that was already paused stays paused.
    if (manager && m_Data.m_nScriptState != CScriptManager::kStateRecordingPaused)
        (void)manager->Pause(0); // always 0
}

long CQK3SpotlightAnnotationEditor::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (id == msgControlClicked)
    {
        const auto* control = static_cast<const CQK2Control*>(data);
        // A null control counts as id 0, which matches no case.
        switch (control ? control->ID() : 0)
        {
        case kAcceptID:
            HideEditor(1);
            return 2;
        case kCancelID:
            HideEditor(0);
            return 2;
        case kColourID:
            (void)ShowColourMenu(); // a menu that cannot show leaves the colour as it is
            return 2;
        default:
            return 0;
        }
    }
    if (id == msgControlPressed)
        return HandleButtonDown(static_cast<const CQK2Control*>(data));
    // The data pointer carries the menu's id as a number here and is not an address to read from.
    if (id == msgPopupMenuChoice)
        return HandlePopupSelection(long(reinterpret_cast<intptr_t>(data)), long(value));
    // The highlight is kept in painting coordinates, so after a resize the widgets can be placed
    // again from it. The answer 0 leaves the message unclaimed.
    if (id == msgAppWindowResized && m_fShown)
    {
        UpdateHighlight(0);
        return 0;
    }
    return gCCmdTarget::ProcessData(id, data, value, flag);
}

CWidget* CQK3SpotlightAnnotationEditor::Find(int32_t id) const
{
    return m_pRoot ? m_pRoot->FindByID(uint32_t(id)) : nullptr;
}

// Returns only once the drag is over. The editor may be gone by then, so nothing after the drag
// call may touch a member.
long CQK3SpotlightAnnotationEditor::HandleButtonDown(const CQK2Control* control)
{
    switch (control ? control->ID() : 0)
    {
    case kHandleID:
        HandlePOIDrag();
        return 2;
    case kGripID:
        HandleGripDrag();
        return 2;
    default:
        return 0;
    }
}

void CQK3SpotlightAnnotationEditor::HandlePOIDrag()
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* handle = Find(kHandleID);
    CWidget* grip = Find(kGripID);
    CCanvasFace* canvas = SpotlightCanvas();
    if (!app || !handle || !grip || !canvas)
        return;
    gCPoint press = app->CursorLoc();
    m_pRoot->DesktopToLocal(press);
    const gCPoint start = SpotlightCentreOf(handle), gripAt = SpotlightCentreOf(grip);
    // Where in the handle it was pressed, kept so that it does not jump to the pointer. A press at
    // (103, 98) on a centre of (100, 100) gives (3, -2); with the pointer later at (153, 98) the
    // centre is (150, 100).
    const long offsetX = long(press.x) - start.x, offsetY = long(press.y) - start.y;
    // The grip keeps this distance from the handle throughout, so moving the highlight leaves its
    // radius alone.
    const long gripX = long(gripAt.x) - start.x, gripY = long(gripAt.y) - start.y;
    // Taken before the loop, because a beat can run code that deletes the editor; after that only
    // locals may be used.
    const CLifeToken::CCheck live = m_Life.Check();
    gCPoint last = app->CursorLoc();
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        const long beat = app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
            return; // the editor went with what the beat ran
        if (beat || !m_fShown)
            break;
        const gCPoint now = app->CursorLoc();
        // Beats without pointer movement are skipped, which saves drawing the same highlight
        // again.
        if (now == last)
            continue;
        last = now;
        gCPoint at = now;
        m_pRoot->DesktopToLocal(at);
        const long x = long(at.x) - offsetX, y = long(at.y) - offsetY;
        // The handle's centre stays where it can be taken hold of again.
        if (x < 0 || y < 0 || x >= m_pRoot->Width() || y >= m_pRoot->Height())
            continue;
        SpotlightCentreOn(handle, x, y);
        SpotlightCentreOn(grip, x + gripX, y + gripY);
        gCRPoint centre{float(x), float(y)};
        // From root coordinates to painting coordinates, in place; the members and the overlay
        // both take the result.
        canvas->Translate(centre);
        m_rCentreX = centre.x;
        m_rCentreY = centre.y;
        if (CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed())
            (void)overlay->DoCanvasHighlight(centre, m_rRadius, CPixel(m_pxColour), 0); // always 0
        // Without fit the bar keeps its side during the drag. It changes sides only in the call
        // after the loop.
        UpdateButtonPos(0, 0);
        (void)m_pRoot->InvalidateTotal(1);
    }
    UpdateButtonPos(1, 1);
}

void CQK3SpotlightAnnotationEditor::HandleGripDrag()
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* handle = Find(kHandleID);
    CWidget* grip = Find(kGripID);
    CCanvasFace* canvas = SpotlightCanvas();
    if (!app || !handle || !grip || !canvas)
        return;
    gCPoint press = app->CursorLoc();
    m_pRoot->DesktopToLocal(press);
    const gCPoint start = SpotlightCentreOf(grip);
    const long offsetX = long(press.x) - start.x, offsetY = long(press.y) - start.y;
    // A scale of 0 or less would spoil the division below, so it counts as 1.
    const float scale = canvas->ViewScale() > 0.0f ? canvas->ViewScale() : 1.0f;
    const CLifeToken::CCheck live = m_Life.Check();
    gCPoint last = app->CursorLoc();
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        const long beat = app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
            return; // as above
        if (beat || !m_fShown)
            break;
        const gCPoint now = app->CursorLoc();
        if (now == last)
            continue;
        last = now;
        gCPoint at = now;
        m_pRoot->DesktopToLocal(at);
        const long x = long(at.x) - offsetX, y = long(at.y) - offsetY;
        const gCPoint centre = SpotlightCentreOf(handle);
        const double dx = double(x - centre.x), dy = double(y - centre.y);
        // The distance on screen, rounded and brought back to painting units: 300 across and 400
        // down is 500, which at scale 2 makes a radius of 250.
        const float radius = float(std::lround(std::sqrt(dx * dx + dy * dy))) / scale;
        // The limit is in painting units: 60 on screen at scale 2 is only 30 and is refused. Grip
        // and radius then both keep their last accepted values.
        if (radius < kMinRadius)
            continue;
        m_rRadius = radius;
        SpotlightCentreOn(grip, x, y);
        if (CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed())
            (void)overlay->DoCanvasHighlight(gCRPoint(m_rCentreX, m_rCentreY), m_rRadius, CPixel(m_pxColour),
                                             0); // always 0
        UpdateButtonPos(0, 0);
        (void)m_pRoot->InvalidateTotal(1);
    }
    UpdateButtonPos(1, 1);
}

// Works from where the handle and grip widgets stand, not from the radius. The bar's side is kept
// in its user data 0, so each call starts from the side the last one chose.
void CQK3SpotlightAnnotationEditor::UpdateButtonPos(long animate, long fit)
{
    CWidget* handle = Find(kHandleID);
    CWidget* grip = Find(kGripID);
    CWidget* bar = Find(kButtonBarID);
    if (!handle || !grip || !bar)
        return;
    const gCPoint centre = SpotlightCentreOf(handle), gripAt = SpotlightCentreOf(grip);
    const double gx = double(gripAt.x - centre.x), gy = double(gripAt.y - centre.y);
    const long d = std::lround(std::sqrt(gx * gx + gy * gy));
    const long rootWidth = m_pRoot->Width(), rootHeight = m_pRoot->Height();
    // Side 1 is below the handle, side 0 above, with the bar's middle at the grip's distance. With
    // the handle at 200, a distance of 100 and a bar 40 high, the top is at 280 or 80.
    const auto barY = [&](uint32_t side) { return side ? centre.y + d - bar->Height() / 2 : centre.y - d - bar->Height() / 2; };
    uint32_t side = bar->GetUserData(0) ? 1 : 0;
    long y = barY(side);
    // At most one change of side per call: the else keeps a bar that fits on neither side from
    // being sent straight back. With the handle at 100, distance 100 and height 40, side 0 gives
    // -20, so the bar goes below, to 180.
    if (fit && side == 0 && y < 0)
        side = 1;
    else if (fit && side == 1 && y + bar->Height() > rootHeight)
        side = 0;
    y = barY(side);
    (void)bar->SetUserData(0, side);
    const long x = centre.x - bar->Width() / 2;
    // A grip that left the root is mirrored about the handle onto it.
    long toGripX = gripAt.x, toGripY = gripAt.y;
    // Mirroring keeps the distance and so the radius: with the handle at 500 and the root 640
    // wide, a grip at 700 goes to 300. Each axis is treated by itself.
    if (fit && (gripAt.x < 0 || gripAt.x > rootWidth))
        toGripX = centre.x - (gripAt.x - centre.x);
    if (fit && (gripAt.y < 0 || gripAt.y > rootHeight))
        toGripY = centre.y - (gripAt.y - centre.y);
    CAppBase* app = CAppBase::m_pApp;
    if (animate && app)
    {
        // The rate falls as the distance grows, 0.5 at 280; the max keeps a grip lying on the
        // handle from dividing by zero.
        const float rate = std::fabs(140.0f / float(std::max<long>(1, d)));
        CTimeStep barStep(float(bar->ClientRect().top), float(y), rate, 1.0f, 1);
        CTimeStep gripX(float(gripAt.x), float(toGripX), rate, 1.0f, 1);
        CTimeStep gripY(float(gripAt.y), float(toGripY), rate, 1.0f, 1);
        const CLifeToken::CCheck live = m_Life.Check();
        for (int frame = 0; frame < kSpotlightGlideFrames; ++frame)
        {
            const long by = std::lround(barStep.CalcVal());
            const long px = std::lround(gripX.CalcVal()), py = std::lround(gripY.CalcVal());
            // The loop ends only when all three steps have stopped. The exact end positions are
            // set after it, so a glide cut short by a beat or by hiding still lands where it
            // should.
            if (!barStep.m_fRunning && !gripX.m_fRunning && !gripY.m_fRunning)
                break;
            (void)bar->SetPosition(x, by, 0);
            SpotlightCentreOn(grip, px, py);
            (void)m_pRoot->InvalidateTotal(1);
            (void)app->WaitForEvent();
            const long beat = app->AppHeartbeat();
            if (app != CAppBase::m_pApp || !live())
                return; // the editor went with what the beat ran
            if (beat || !m_fShown)
                break;
        }
    }
    (void)bar->SetPosition(x, y, 0);
    SpotlightCentreOn(grip, toGripX, toGripY);
    (void)m_pRoot->InvalidateTotal(animate);
}
