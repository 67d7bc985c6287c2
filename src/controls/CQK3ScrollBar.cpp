#include "CQK3ScrollBar.h"

#include <algorithm>
#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CImWidget.h"
#include "CLifeToken.h"
#include "CQK2Button.h"
#include "CQK3ScrollBarConstruction.h"
#include "CTimer.h"
#include "CWidget.h"
#include "CWidgetEffectGradient.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace scrollbar
{
// A panel colour this dark, this pale or this dull would tint the grip
// muddy or glaring: a light grey multiplied in stands for it.
constexpr float kDarkLimit = 0.2f;
constexpr float kPaleLimit = 0.9f;
constexpr float kDullLimit = 0.2f;
constexpr uint32_t kNeutralTint = 0xFFD0D0D0u;
constexpr long kMixMultiply = 5;
constexpr long kMixColour = 27;

bool Neutral(CPixel colour)
{
    float hue = 0.0f, lightness = 0.0f, saturation = 0.0f;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f,
                           float(colour.B()) / 255.0f, hue, lightness, saturation);
    return lightness <= kDarkLimit || lightness > kPaleLimit || saturation < kDullLimit;
}

// The first of a pair of ids the root holds, or null.
CWidget* FindEither(CWidget* root, int32_t first, int32_t second)
{
    if (CWidget* found = root->FindByID(uint32_t(first)))
        return found;
    return root->FindByID(uint32_t(second));
}

int32_t Clamp32(int64_t v, int64_t low, int64_t high)
{
    return int32_t(std::max(low, std::min(high, v)));
}
} // namespace scrollbar

CQK3ScrollBar::~CQK3ScrollBar()
{
    // The buttons go first: they take their own handlers off their widgets.
    m_aSubControls.clear();
    // The content belongs to the pane and may outlive the bar; a wheel
    // turned over it later must not reach a bar that is gone.
    if (m_pContent)
        (void)m_pContent->RemoveHandlersOf(this);
    if (m_pTrack)
        (void)m_pTrack->RemoveHandlersOf(this);
}

// ---------------------------------------------------------------------------
// Setup

long CQK3ScrollBar::LocalSetup(int64_t creator)
{
    const auto* record = reinterpret_cast<const CQK3ScrollBarConstruction*>(intptr_t(creator));
    if (!record)
        return 6;
    m_nStyle = record->m_nStyle;
    m_pView = record->m_pView;
    m_pContent = record->m_pContent;
    m_fAnchorBottom = record->m_fAnchorBottom;
    if (!m_pView || !m_pContent)
        return 6;

    // Wheel events reach a widget only through ancestors that take them.
    (void)m_pContent->EnableEvent(CWidget::kEventMouseWheel, 1);
    (void)m_pContent->SetMouseWheel(&ScrollerMouseWheel, this);
    // A plain container has no pixels to be hit on: the wheel must find it
    // between the list's rows too.
    if (m_pContent->IsContainer())
        (void)m_pContent->SetOpaqueThreshold(1);

    m_pTrack = dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kTrackID)));
    m_pGrip = m_pTrack ? dynamic_cast<CImWidget*>(m_pTrack->FindByID(uint32_t(kGripID))) : nullptr;
    if (!m_pTrack || !m_pGrip)
        return 22;
    (void)m_pTrack->EnableEvent(CWidget::kEventMouseWheel, 1);
    (void)m_pTrack->SetMouseWheel(&ScrollerMouseWheel, this);
    (void)m_pGrip->SetBlendMode(scrollbar::kMixColour, 0);

    AddInnerButton(m_pGrip);

    CWidget* lower = scrollbar::FindEither(m_pRoot, kLowerHolderID, kLowerHolderAltID);
    if (!lower)
        return 24;
    AddArrow(lower, kDownArrowID);

    if (m_nStyle != 0)
        return 24;
    CWidget* upper = scrollbar::FindEither(m_pRoot, kUpperHolderID, kUpperHolderAltID);
    if (!upper)
        return 24;
    AddArrow(upper, kUpArrowID);

    PlaceTrack(upper, lower);
    AddInnerButton(m_pTrack);
    return RebuildContents(0);
}

void CQK3ScrollBar::AddInnerButton(CWidget* widget)
{
    auto button = std::make_unique<CQK2Button>();
    // A button that cannot bind is left out; the bar works without it.
    if (button->SetupRoot(widget, this, 0, -1) == 0)
        m_aSubControls.push_back(std::move(button));
}

void CQK3ScrollBar::AddArrow(CWidget* holder, int32_t arrowID)
{
    CWidget* arrow = CWidget::CreateFromRes(arrowID, nullptr, nullptr);
    if (!arrow)
        return;
    if (holder->InsertChildAt(arrow, 0, 0))
    {
        delete arrow;
        return;
    }
    AddInnerButton(arrow);
}

void CQK3ScrollBar::PlaceTrack(CWidget* upper, CWidget* lower)
{
    // The track fills what the holders leave, and follows the root's
    // height from then on.
    const int32_t top = upper->ClientRect().bottom;
    CWidget::CPositioner* p = m_pTrack->Positioner();
    p->m_rY = float(top);
    p->m_fYPercent = 0;
    p->m_fYFromBottom = 0;
    p->m_fYFarEdge = 0;
    p->m_fYCentre = 0;
    p->m_rHeight = float(top + lower->Height());
    p->m_fHeightPercent = 0;
    p->m_fHeightRelative = 1;
    (void)m_pTrack->RecalcSizePosition(0);
}

long CQK3ScrollBar::RebuildContents(long redraw)
{
    if (m_pTrack)
        ShowPooledSkin(m_pTrack, u"CQK3ScrollBar_Track_", kTrackSkin, 0, 0);
    (void)SetGripSize(0);
    return SetGripPos(redraw);
}

long CQK3ScrollBar::UpdateForSizeChange(long redraw)
{
    (void)ContentSizeChanged(0);
    return RebuildContents(redraw);
}

long CQK3ScrollBar::UpdateCustomColourItems(CPixel colour, long redraw)
{
    const bool neutral = scrollbar::Neutral(colour);
    const CPixel tint = neutral ? CPixel(scrollbar::kNeutralTint) : colour;
    if (auto* gradient =
            m_pGrip ? dynamic_cast<CWidgetEffectGradient*>(m_pGrip->EffectOver(0)) : nullptr)
    {
        gradient->Gradient().SetColourAtIndex(0, tint);
        gradient->Gradient().SetColourAtIndex(1, tint);
        (void)gradient->SetBlendMode(neutral ? scrollbar::kMixMultiply : scrollbar::kMixColour, 0);
        if (CWidget* owner = gradient->Widget())
            (void)owner->EffectChanged(gradient, redraw);
    }
    for (const auto& control : m_aSubControls)
    {
        if (control->ID() != kUpArrowID && control->ID() != kDownArrowID)
            continue;
        CWidget* arrow = control->Root();
        if (auto* face =
                arrow && arrow->ChildCount() ? dynamic_cast<CCoWidget*>(arrow->Child(0)) : nullptr)
            (void)face->SetClientColour(tint, redraw);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Geometry

CQK3ScrollBar::SHeights CQK3ScrollBar::Heights() const
{
    SHeights h;
    h.view = m_pView ? m_pView->Height() : 0;
    h.content = m_pContent ? m_pContent->Height() : 0;
    h.track = m_pTrack ? m_pTrack->Height() : 0;
    h.grip = m_pGrip ? m_pGrip->Height() : 0;
    return h;
}

int32_t CQK3ScrollBar::ContentTop() const
{
    return m_pContent->ClientRect().top;
}

void CQK3ScrollBar::SetContentTop(int32_t top, long redraw)
{
    // Moved by the difference, so that a content placed from its parent's
    // far edge moves as well.
    (void)m_pContent->MoveRelative(0, long(top) - long(ContentTop()), redraw);
}

long CQK3ScrollBar::SetGripSize(long redraw)
{
    if (!m_pView || !m_pContent || !m_pTrack || !m_pGrip)
        return 0;
    const SHeights h = Heights();
    if (h.content > h.view)
    {
        (void)m_pGrip->SetVisibility(1, 0);
        const int32_t size =
            std::max<int32_t>(kMinGripHeight, int32_t(int64_t(h.track) * h.view / h.content));
        if (size != h.grip)
            (void)m_pGrip->SetHeight(size, 0);
    }
    else
        (void)m_pGrip->SetVisibility(0, 0);
    ShowPooledSkin(m_pGrip, u"CQK3ScrollBar_Grip_", kGripSkin, 0, 0);
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3ScrollBar::SetGripPos(long redraw)
{
    if (!m_pView || !m_pContent || !m_pTrack || !m_pGrip)
        return 0;
    const SHeights h = Heights();
    if (h.content <= h.view)
        return 0;
    // A grip as tall as its track (a short track, or content barely taller
    // than the view with the grip at its least) has nowhere to go: it rests
    // at the top rather than above it.
    const int64_t travel = h.Travel();
    int32_t top = 0;
    if (travel > 0)
        top = int32_t(std::min<int64_t>(travel, std::abs(int64_t(ContentTop())) * travel /
                                                    (h.content - h.view)));
    (void)m_pGrip->MoveRelative(0, long(top) - long(m_pGrip->ClientRect().top), redraw);
    return 0;
}

float CQK3ScrollBar::GripPosition() const
{
    if (!m_pTrack || !m_pGrip)
        return 0.0f;
    const int32_t travel = Heights().Travel();
    if (travel <= 0)
        return 0.0f;
    return float(m_pGrip->ClientRect().top) / float(travel);
}

long CQK3ScrollBar::ContentSizeChanged(long redraw)
{
    if (!m_pView || !m_pContent)
        return 0;
    const SHeights h = Heights();
    const int32_t top = ContentTop();
    const int32_t bottom = m_pContent->ClientRect().bottom;
    if (h.content > h.view)
    {
        if (m_fAnchorBottom)
        {
            const int32_t newBottom = std::max(h.view, std::min(h.content, bottom));
            if (newBottom != bottom)
                SetContentTop(newBottom - h.content, 0);
        }
        else
        {
            const int32_t newTop = std::min(0, std::max(h.view - h.content, top));
            if (newTop != top)
                SetContentTop(newTop, 0);
        }
    }
    else
        SetContentTop(m_fAnchorBottom ? h.view - h.content : 0, 0);
    (void)SetGripSize(0);
    return SetGripPos(redraw);
}

// ---------------------------------------------------------------------------
// Scrolling

long CQK3ScrollBar::ScrollList(long up, int32_t distance, long redraw)
{
    if (!m_pView || !m_pContent)
        return 0;
    const SHeights h = Heights();
    if (h.content <= h.view)
        return 0;
    const int32_t top = ContentTop();
    const int64_t moved = up ? int64_t(top) + distance : int64_t(top) - distance;
    const int32_t newTop = scrollbar::Clamp32(moved, int64_t(h.view) - h.content, 0);
    if (newTop != top)
        SetContentTop(newTop, 0);
    (void)SetGripPos(redraw);
    // Told even when nothing moved, so that the pane always hears where
    // the list rests after a scroll.
    (void)Notify(msgScrollBarMoved, int64_t(newTop));
    return 0;
}

long CQK3ScrollBar::PageList(long up, long redraw)
{
    if (!m_pView)
        return 0;
    return ScrollList(up, m_pView->Height(), redraw);
}

long CQK3ScrollBar::ScrollerMouseWheel(void* context, CWidget* widget, CWidget*& handled, gCPoint&,
                                       gCPoint delta)
{
    handled = widget;
    // The top moves against the delta, a line for each whole wheel unit
    // (truncated towards zero): a smaller delta moves nothing but is still
    // told.
    (void)static_cast<CQK3ScrollBar*>(context)->ScrollList(1, -(delta.y / kWheelUnit) * kWheelLine, 1);
    return 0;
}

// ---------------------------------------------------------------------------
// The inner buttons

long CQK3ScrollBar::ProcessData(uint32_t code, const void* data, int64_t value, long flag)
{
    if (code == msgControlPressed || code == msgControlClicked)
    {
        const auto* button = static_cast<const CQK2Control*>(data);
        const auto* point = reinterpret_cast<const gCPoint*>(intptr_t(value));
        if (!button || !point)
            return 0;
        return code == msgControlPressed ? HandleButtonDown(button, *point)
                                         : HandleButtonClick(button, *point);
    }
    return CQK3Control::ProcessData(code, data, value, flag);
}

template <class TTurn> bool CQK3ScrollBar::WhileHeld(CWidget* pressed, TTurn turn)
{
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = pressed ? pressed->Backdrop() : nullptr;
    if (!app || !backdrop || backdrop->DoModal(pressed))
        return true;
    const CLifeToken::CCheck live = m_Life.Check();
    // The heartbeat waits on events or the idle timer, so a held button
    // costs next to nothing between turns. A heartbeat that fails ends the
    // press; the window reports what failed.
    while (app->LButtonStillDown())
    {
        if (!turn() || app->AppHeartbeat() != 0)
            break;
        // The heartbeat may have ended the application, or closed the pane
        // and this bar with it: nothing of either is touched then.
        if (app != CAppBase::m_pApp || !live())
            return false;
    }
    if (CBackdrop::TopModal() == pressed)
        (void)backdrop->EndModal();
    return true;
}

long CQK3ScrollBar::HandleButtonDown(const CQK2Control* button, const gCPoint& press)
{
    if (!m_pView || !m_pContent)
        return 0;
    switch (button->ID())
    {
    case kTrackID:
        return m_pGrip ? PageWhileHeld(button->Root(), press) : 0;
    case kGripID:
        return m_pTrack ? DragGrip(button->Root(), press) : 0;
    case kUpArrowID:
    case kDownArrowID:
        return m_pGrip ? StepWhileHeld(button->Root(), button->ID() == kUpArrowID) : 0;
    default:
        return 0;
    }
}

long CQK3ScrollBar::PageWhileHeld(CWidget* pressed, const gCPoint& press)
{
    const long up = press.y < m_pGrip->ClientRect().top ? 1 : 0;
    CTimer watch;
    uint32_t delay = kFirstPageDelayMs;
    bool paged = false;
    const bool here = WhileHeld(pressed,
                                [&]
                                {
                                    // The grip has come under the pressed point: the
                                    // list is where the user pointed.
                                    const gCRect& grip = m_pGrip->ClientRect();
                                    if (grip.top <= press.y && press.y <= grip.bottom)
                                        return false;
                                    // The clock wraps; the unsigned difference does not
                                    // mind.
                                    if (watch.ElapsedMilliSeconds() >= delay)
                                    {
                                        (void)PageList(up, 1);
                                        paged = true;
                                        watch.StartTimer();
                                        if (delay > kShortestPageDelayMs)
                                            delay -= kPageDelayStepMs;
                                    }
                                    return true;
                                });
    // Released before the first page: the button reports the click, which
    // pages once. A bar that went meanwhile took its buttons with it: they
    // must not go on.
    return paged || !here ? 2 : 0;
}

long CQK3ScrollBar::DragGrip(CWidget* pressed, const gCPoint& press)
{
    const SHeights h = Heights();
    const int32_t travel = h.Travel();
    gCPoint start = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    m_pTrack->DesktopToLocal(start);
    int32_t lastY = start.y;
    (void)WhileHeld(pressed,
                    [&]
                    {
                        // A grip that fills its track has no travel to map
                        // onto the list: the press is held and nothing
                        // moves.
                        if (travel <= 0)
                            return true;
                        gCPoint at = CAppBase::m_pApp->CursorLoc();
                        m_pTrack->DesktopToLocal(at);
                        if (at.y == lastY)
                            return true;
                        lastY = at.y;
                        const int32_t gripTop =
                            scrollbar::Clamp32(int64_t(at.y) - press.y, 0, travel);
                        const int32_t oldTop = m_pGrip->ClientRect().top;
                        if (gripTop == oldTop)
                            return true;
                        (void)m_pGrip->MoveRelative(0, long(gripTop) - long(oldTop), 0);
                        const float fraction = float(gripTop) / float(travel);
                        const int32_t top = CWidget::R(fraction * float(h.view - h.content));
                        SetContentTop(top, 1);
                        (void)Notify(msgScrollBarMoved, int64_t(top));
                        return true;
                    });
    return 2;
}

long CQK3ScrollBar::StepWhileHeld(CWidget* pressed, long up)
{
    int32_t step = 1;
    bool stepped = false;
    const bool here = WhileHeld(pressed,
                                [&]
                                {
                                    (void)ScrollList(up, step, 1);
                                    stepped = true;
                                    step = std::min(step + 1, kLargestArrowStep);
                                    return true;
                                });
    // Released before the first step: the click pages instead.
    return stepped || !here ? 2 : 0;
}

long CQK3ScrollBar::HandleButtonClick(const CQK2Control* button, const gCPoint& at)
{
    switch (button->ID())
    {
    case kTrackID:
        if (!m_pGrip)
            return 0;
        if (at.y < m_pGrip->ClientRect().top)
            return PageList(1, 1);
        if (at.y > m_pGrip->ClientRect().bottom)
            return PageList(0, 1);
        return 0;
    case kUpArrowID:
        return PageList(1, 1);
    case kDownArrowID:
        return PageList(0, 1);
    default:
        return 0;
    }
}
