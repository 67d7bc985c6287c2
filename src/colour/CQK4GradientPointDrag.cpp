// The two drags of an editor point: a point along its strip, and a centre
// handle between its point and the one before.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK2Control.h"
#include "CQK4GradientPane.h"
#include "CQK4GradientPoint.h"
#include "CWidget.h"
#include "GradientSupport.h"
#include "MessageIds.h"

namespace gradientpointdrag
{
// Holds the widget modal for the drag's length, when the stack has room.
class CModalHold
{
public:
    explicit CModalHold(CWidget* widget) : m_pBackdrop(widget ? widget->Backdrop() : nullptr), m_pWidget(widget)
    {
        // Only a DoModal that answers 0 counts as held. Otherwise the drag still runs, just
        // without the hold, and the destructor does nothing.
        m_fHeld = m_pBackdrop && m_pBackdrop->DoModal(widget) == 0;
    }
    ~CModalHold()
    {
        // Ends the hold only while this widget is still the top modal one, so that a hold put on
        // top of it by something else is not ended in its place.
        if (m_fHeld && CBackdrop::TopModal() == m_pWidget)
            (void)m_pBackdrop->EndModal();
    }
    // A copy would end the same hold a second time.
    CModalHold(const CModalHold&) = delete;
    CModalHold& operator=(const CModalHold&) = delete;
    // The widget goes with the pane: nothing of it is touched afterwards.
    void Forget() { m_fHeld = false; }

private:
    CBackdrop* m_pBackdrop;
    CWidget* m_pWidget;
    bool m_fHeld = false;
};
} // namespace gradientpointdrag

using gradientpointdrag::CModalHold;

void CQK4GradientPoint::ShowInSlider(long id, float value)
{
    // The slider gets the address of the local parameter, which is gone once this function
    // returns.
    if (CQK2Control* slider = m_pPane ? m_pPane->GetControl(id) : nullptr)
        (void)slider->ProcessData(msgControlValue, m_pPane, int64_t(reinterpret_cast<intptr_t>(&value)), 1);
}

long CQK4GradientPoint::RootButton(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    if (auto* point = static_cast<CQK4GradientPoint*>(context))
        (void)point->DragPoint();
    return 0;
}

long CQK4GradientPoint::CentreRootButton(void* context, CWidget* widget, CWidget*& handled, gCPoint& press)
{
    handled = widget;
    if (auto* handle = static_cast<CQK4GradientPoint*>(context))
        (void)handle->DragMidpoint(press);
    return 0;
}

long CQK4GradientPoint::DragPoint()
{
    CAppBase* app = CAppBase::m_pApp;
    CQK4GradientPane* pane = m_pPane;
    CWidget* strip = Strip();
    if (!pane || !m_pRoot || !strip || !app)
        return 0;
    (void)m_pRoot->SetMeHighestPriority(0);
    (void)pane->SelectPoint(this, 1);
    // The last list index seen; a change during the drag means the point has passed a neighbour.
    long index = ListIndex();
    const long stripWidth = strip->Width();
    const long slider = m_nKind == kAlphaPoint ? kAlphaLocationSlider : kColourLocationSlider;
    // Taken before the first beat and kept on the stack, so it can be asked whether the pane lives
    // before the pane itself is touched. The order of the tests in the loop depends on that.
    const CLifeToken::CCheck live = pane->Alive();
    CModalHold hold(m_pRoot);
    // The comparison starts from the cursor's place now, so a press without movement leaves the
    // point where it was.
    gCPoint start = app->CursorLoc();
    strip->DesktopToLocal(start);
    long lastX = start.x;
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        // A beat may close the editor or rebuild its points.
        if (app != CAppBase::m_pApp || !live() || !pane->Holds(this))
        {
            // Must come before the return, or the hold's destructor would reach for a backdrop
            // that may be gone.
            hold.Forget();
            return 0;
        }
        gCPoint at = app->CursorLoc();
        strip->DesktopToLocal(at);
        // No sideways movement: wait for an event instead of spinning, then test the button again.
        if (at.x == lastX)
        {
            (void)app->WaitForEvent();
            continue;
        }
        lastX = at.x;
        const float t = DragPosition(at.x, stripWidth);
        CQKGradient* gradient = pane->Gradient();
        // The pane still lives here, so leaving by break lets the hold end normally, unlike the
        // return above.
        if (!gradient || !Record())
            break;
        const uint32_t id = uint32_t(m_nUniqueID);
        const long moved = m_nKind == kAlphaPoint ? gradient->MoveAlphaPointWithID(id, t)
                                                  : gradient->MoveGradientPointWithID(id, t);
        // Answers 0 and 2 both let the drag go on; any other ends it.
        if (moved != 0 && moved != 2)
            break;
        (void)UpdateLocation(0);
        ShowInSlider(slider, t);
        // Read again after the move, since the place in the list follows from the new position.
        // Dragging the middle of three points past the last takes it from 1 to 2.
        const long now = ListIndex();
        if (now != index)
        {
            // Only the midpoints beside the point's new place show.
            for (const auto& handle : m_nKind == kAlphaPoint ? pane->AlphaHandles() : pane->ColourHandles())
                if (handle->m_pRoot)
                    (void)handle->m_pRoot->SetVisibility(0, 0);
            // At index 0 there is no point before, so the partner stays hidden. Showing comes
            // before placing because ParentPointMoved skips hidden handles.
            if (now > 0 && m_pPartner && m_pPartner->m_pRoot)
            {
                (void)m_pPartner->m_pRoot->SetVisibility(1, 0);
                (void)m_pPartner->ParentPointMoved(0);
            }
            if (CQK4GradientPoint* next = GetNextPoint(); next && next->m_pPartner && next->m_pPartner->m_pRoot)
            {
                (void)next->m_pPartner->m_pRoot->SetVisibility(1, 0);
                (void)next->m_pPartner->ParentPointMoved(0);
            }
            index = now;
        }
        (void)pane->RenderGradient(1);
    }
    return 0;
}

long CQK4GradientPoint::DragMidpoint(const gCPoint& press)
{
    CAppBase* app = CAppBase::m_pApp;
    CQK4GradientPane* pane = m_pPane;
    CWidget* strip = Strip();
    // A handle needs its point and one before it; for the first point the drag does nothing.
    if (!pane || !m_pPartner || !m_pPartner->m_pRoot || !m_pRoot || !strip || !app || ListIndex() <= 0)
        return 0;
    (void)m_pRoot->SetMeHighestPriority(0);
    (void)pane->SelectPoint(this, 1);
    // Used only before the loop, as a beat may rebuild the points and leave this pointer dangling.
    const CQK4GradientPoint* previous = PreviousPoint();
    if (!previous || !previous->m_pRoot)
        return 0;
    const auto centre = [](const CWidget* w)
    {
        const gCRect& r = w->ClientRect();
        // Floor rounds the same way on both sides of zero: edges -3 and 0 give -2, where a plain
        // cast would give -1.
        return long(std::floor((double(r.left) + double(r.right)) / 2.0));
    };
    const long half = long(m_pRoot->Width()) / 2;
    // These limits are left edges of the handle, at which its middle lies on a neighbour's middle.
    // Centres 100 and 200 with a width of 9 give 96 and 196, so a span of 100.
    const long left = centre(previous->m_pRoot) - half;
    const long right = centre(m_pPartner->m_pRoot) - half;
    const long span = right - left;
    // Keeps the handle a twentieth of the span off either end: with 96 and 196 it moves between
    // 101 and 191, midpoints 0.05 to 0.95.
    const long margin = long(std::lround(float(span) * 0.05f));
    // Taking the press offset off the pointer's x keeps the handle from jumping to the pointer
    // when the drag begins.
    const long grip = press.x;
    const CLifeToken::CCheck live = pane->Alive();
    CModalHold hold(m_pRoot);
    gCPoint start = app->CursorLoc();
    strip->DesktopToLocal(start);
    long lastX = start.x;
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        // The pane is asked only once the token says it lives, and members are used again only
        // after it still holds this object.
        if (app != CAppBase::m_pApp || !live() || !pane->Holds(this))
        {
            hold.Forget();
            return 0;
        }
        gCPoint at = app->CursorLoc();
        strip->DesktopToLocal(at);
        if (at.x == lastX)
        {
            (void)app->WaitForEvent();
            continue;
        }
        lastX = at.x;
        // The lower limit wins when the two cross.
        const long placed = std::max(std::min(at.x - grip, right - margin), left + margin);
        // Past a limit the pointer moves but the handle does not, so nothing is stored or
        // rendered.
        if (placed == m_pRoot->ClientRect().left)
            continue;
        (void)m_pRoot->SetXPos(placed, 0);
        // Looked up in every round rather than kept across beats, which may change the gradient.
        CQKGradientPointBase* record = Record();
        if (!record)
            break;
        // Two points at one place leave no span to measure by: the midpoint
        // stays as it was rather than leaving 0 .. 1.
        if (span != 0)
            record->m_rMidpoint = gradients::Unit(float(placed - left) / float(span));
        // Shows the stored midpoint, so with a zero span the slider keeps the old value.
        ShowInSlider(kMidpointSlider, record->m_rMidpoint);
        (void)pane->RenderGradient(1);
    }
    return 0;
}
