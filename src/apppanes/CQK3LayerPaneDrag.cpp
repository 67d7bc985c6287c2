// Moving layers and groups by dragging their rows. The pane moves nothing
// itself: the release runs the move command, and the list is then built
// again from the stack.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayerDragScrollPace.h"
#include "CLayerGroupProperties.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK3LayerPane.h"
#include "CQK3ScrollBar.h"
#include "CRandom.h"
#include "CRedrawHold.h"
#include "CStretcher.h"
#include "CTimer.h"
#include "CTxWidget.h"
#include "CWidgetEffectShadow.h"
#include "MessageIds.h"
#include "SLayerProp.h"

namespace
{
// The clock comes from m_pfnClock when one is set, otherwise from CTimer. AutoScroll starts its
// pace and takes its steps from here, so both readings share one clock.
uint64_t Now()
{
    return CQK3LayerPane::m_pfnClock ? CQK3LayerPane::m_pfnClock() : CTimer::MilliSeconds();
}

// The pointer's height in the widget's coordinates.
long PointerY(const CAppBase* app, const CWidget* widget)
{
    gCPoint point = app->CursorLoc();
    widget->DesktopToLocal(point);
    return point.y;
}

// The widget's vertical middle in its parent's coordinates.
long MiddleOf(const CWidget* widget)
{
    const gCRect& rect = widget->ClientRect();
    return (rect.top + rect.bottom) / 2;
}

// The press holds the backdrop's modality and the list's rebuilds; both go
// back however the loop ends while the pane lives.
class CDragHold
{
public:
    // DoModal must already have succeeded: the constructor only raises the depth, while the
    // destructor undoes both.
    CDragHold(CBackdrop* backdrop, int32_t& depth) : m_pBackdrop(backdrop), m_nDepth(depth)
    {
        ++m_nDepth;
    }
    ~CDragHold()
    {
        // m_nDepth refers to a field of the pane, so it must not be touched once the pane is
        // destroyed.
        if (m_fGone)
            return;
        (void)m_pBackdrop->EndModal();
        --m_nDepth;
    }
    // A copy would end the modal state and lower the depth a second time.
    CDragHold(const CDragHold&) = delete;
    CDragHold& operator=(const CDragHold&) = delete;
    // The pane, and the depth counter with it, went meanwhile.
    void Gone() { m_fGone = true; }

private:
    CBackdrop* m_pBackdrop;
    int32_t& m_nDepth;
    bool m_fGone = false;
};
} // namespace

// Turns a height in the content into a gap between rows: gap n lies just below layer n, gap n + 1
// just above it. The result is 0, the bottom of the stack, when no visible row contains y; hit is
// then null.
long CQK3LayerPane::GetDropIndex(long y, CWidget* image, CWidget** hit)
{
    if (hit)
        *hit = nullptr;
    if (!m_pContent)
        return 0;
    if (image && m_pViewport)
    {
        // This rect is in the viewport's coordinates, y in the content's. An image touching an
        // edge counts as pointing at that end of the content, whatever its middle says. An image
        // 80 high resting at the top has its middle at 40, already in the lower half of a row from
        // 0 to 70, so the gap above that row could not be reached otherwise.
        const gCRect& rect = image->ClientRect();
        if (rect.top <= 0)
            y = 1;
        else if (rect.bottom >= m_pViewport->Height())
            y = m_pContent->Height();
    }
    if (y <= 0)
        y = 1;
    for (long i = 0; i < m_pContent->ChildCount(); ++i)
    {
        CWidget* row = m_pContent->Child(i);
        // The arrow is a child of the content too and lies over the gaps, so it would be taken for
        // a row.
        if (!row || row->GetResourceID() == uint32_t(kDropArrowID) || !row->Visible())
            continue;
        const gCRect& rect = row->ClientRect();
        // Both edges count as inside, so on a shared border the earlier child wins.
        if (y < rect.top || y > rect.bottom)
            continue;
        if (hit)
            *hit = row;
        // A row of layer 3 from 100 to 160 has its middle at 130: y 120 gives gap 4, y 140 gives
        // gap 3.
        return long(row->GetUserData(kDataIndex)) + (y <= (rect.top + rect.bottom) / 2 ? 1 : 0);
    }
    return 0;
}

// The range holds a group's index in x and its end marker's in y. An equal pair, as a thumbnail's
// drag passes, means that no gap hides the arrow.
long CQK3LayerPane::PositionIndicatorArrow(CWidget* arrow, CWidget* image, CWidget* content,
                                           long redraw, gCPoint range)
{
    long count = 0;
    if (const long r = Get(msgLayerCount, At(&count)))
        return r;
    if (!arrow || !image || !content)
        return 0;
    CWidget* hit = nullptr;
    // The image's middle is in the viewport's coordinates; taking off the content's top converts
    // it. With the content scrolled to -200, a middle of 50 becomes 250.
    const long drop = GetDropIndex(MiddleOf(image) - content->ClientRect().top, image, &hit);
    // For a group at 7 with its end at 4, gaps 4 to 7 lie within the group and hide the arrow,
    // while 3 and 8 show it.
    const bool shown = range.x == range.y || drop > range.x || drop < range.y;
    if (arrow->Visible() != long(shown))
        (void)arrow->SetVisibility(shown ? 1 : 0, redraw);
    long y = 0;
    if (drop < count)
    {
        // With no row under the image the arrow stays where it last stood.
        if (!hit)
        {
            if (redraw)
                (void)arrow->InvalidateTotal(1);
            return 0;
        }
        // A drop equal to the row's own index came from its lower half, so the arrow goes to the
        // bottom edge, otherwise to the top edge. A drop of count skips this block and leaves y at
        // 0, the top of the content.
        y = drop == long(hit->GetUserData(kDataIndex)) ? hit->ClientRect().bottom
                                                       : hit->ClientRect().top;
    }
    y -= arrow->Height() / 2;
    if (arrow->ClientRect().top != y)
        (void)arrow->SetYPos(y, 0);
    if (redraw)
        (void)arrow->InvalidateTotal(1);
    return 0;
}

// The end marker has a lower index than its group, so only indices below the group are searched. A
// missing marker is not a failure: the result is 0 and end stays -1, so callers check both.
long CQK3LayerPane::GroupEndOf(long group, long& end)
{
    end = -1;
    for (long i = 0; i < group; ++i)
    {
        CLayerGroupProperties properties;
        if (const long r = FetchProperties(i, properties))
            return r;
        if (properties.m_nLayerType == kGroupEnd && properties.m_nGroupParentIndex == group)
        {
            end = i;
            return 0;
        }
    }
    return 0;
}

// Runs its own event loop inside RunDrag's while the pointer holds the image past an edge. True
// means the button was released or the image is back inside; false means the pane or the
// application has gone and no member may be touched.
bool CQK3LayerPane::AutoScroll(CWidget* image, CWidget* arrow, long pressY, bool up, bool group)
{
    CAppBase* app = CAppBase::m_pApp;
    const CLifeToken::CCheck live = LiveCheck();
    CLayerDragScrollPace pace(Now());
    // RunDrag calls this only when the content is taller than the viewport, so the value is
    // negative: 400 - 1000 gives -600, the content's top when its end is in view.
    const long lowest = m_pViewport->Height() - m_pContent->Height();
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // This comes before the member accesses below, because the events just handled may have
        // destroyed the pane.
        if (app != CAppBase::m_pApp || !live())
            return false;
        // The image is not moved in this loop, so its place is worked out from the pointer instead
        // of its rect.
        const long top = PointerY(app, m_pViewport) - pressY;
        if (up ? top >= 0 : m_pViewport->Height() >= top + image->Height())
            break;
        const long step = pace.Step(Now());
        if (!step)
            continue;
        const long was = m_pContent->ClientRect().top;
        // With lowest at -600, a top of -590 and a step of 20 stop at -600, not -610.
        const long now = up ? std::min(was + step, 0L) : std::max(was - step, lowest);
        const bool moved = now != was;
        if (moved)
        {
            (void)m_pContent->SetYPos(now, 0);
            if (m_pScrollBar)
                (void)m_pScrollBar->SetGripPos(group ? 1 : 0);
        }
        if (moved || !group)
            (void)PositionIndicatorArrow(arrow, image, m_pContent, 1, gCPoint());
        if (moved)
            Redraw();
    }
    return true;
}

// Only kDragDropped sets drop; it is 0 for the other results. kDragNone is a press that never
// became a drag, kDragRefused one that is to have no effect, and after kDragGone the caller must
// return without touching the pane.
CQK3LayerPane::EDragEnd CQK3LayerPane::RunDrag(CWidget* held, CWidget* pressed, long pressY,
                                               bool group, gCPoint range, long& drop)
{
    drop = 0;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = held ? held->Backdrop() : nullptr;
    long count = 0;
    // A thumbnail's row without its gap widget is not one the list built
    // whole: such a press neither drags nor selects.
    const bool rowWhole = group || (pressed && pressed->Parent() && pressed->Parent()->FindByID(kSurpriseID));
    if (!app || !backdrop || !m_pViewport || !m_pContent || !pressed || !rowWhole ||
        Get(msgLayerCount, At(&count)))
        return kDragRefused;
    // A widget that is already the top modal has its press running, so no second loop starts. The
    // hold is made only after DoModal succeeds, which keeps its EndModal paired.
    if (CBackdrop::TopModal() == held || backdrop->DoModal(held))
        return kDragRefused;
    CDragHold hold(backdrop, m_nDragDepth);
    const CLifeToken::CCheck live = LiveCheck();
    long last = PointerY(app, m_pViewport);
    CRandom random;
    if (!group)
        random.Randomize();
    // The image is owned here until the viewport accepts it, so the early returns free it. A
    // non-null shownImage also marks that the drag has begun.
    std::unique_ptr<CWidget> image;
    CWidget* arrow = nullptr;
    CWidget* shownImage = nullptr;
    while (app->LButtonStillDown())
    {
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
        {
            hold.Gone();
            return kDragGone;
        }
        const long y = PointerY(app, m_pViewport);
        if (!shownImage)
        {
            // A lone layer has nowhere to go. Until the image is shown, last stays at the height
            // of the press, so slow movement adds up towards the slop.
            if (count < 2 || std::abs(y - last) <= kDragSlop)
                continue;
            if (group)
            {
                CCoWidget* made = CCoWidget::CreateFromRes(kGroupDragImageID, nullptr, nullptr);
                if (!made)
                    return kDragNone;
                image.reset(made);
                auto* from = dynamic_cast<CTxWidget*>(pressed->FindByID(kGroupNameID));
                auto* to = dynamic_cast<CTxWidget*>(made->FindByID(kGroupNameID));
                if (from && to)
                    (void)to->SetText(from->String(), 1, 0);
                (void)image->SetXPos(pressed->ClientRect().left, 0);
            }
            else
            {
                auto* made = new CImWidget;
                image.reset(made);
                auto* thumb = dynamic_cast<CImWidget*>(pressed);
                CImage* source = thumb ? thumb->Image() : nullptr;
                if (source && source->GetWidth() > 0 && source->GetHeight() > 0)
                {
                    // The drag image gets pixels of its own. SetImage returns 0 when it has taken
                    // the copy, and only then is the pointer released.
                    auto copy = std::make_unique<CImage>(source->GetWidth(), source->GetHeight());
                    CImNav to(copy.get());
                    CImNav from(source);
                    (void)CStretcher::Blit(&to, &from);
                    if (!made->SetImage(copy.get(), 0, 0))
                        (void)copy.release();
                }
                (void)made->SetSize(pressed->Width(), pressed->Height(), 0);
                // The row's coordinates go through the desktop's to the viewport's, since the
                // image becomes a child of the viewport.
                gCPoint left(pressed->ClientRect().left, 0);
                pressed->Parent()->LocalToDesktop(left);
                m_pViewport->DesktopToLocal(left);
                (void)made->SetXPos(left.x, 0);
                auto shadow = std::make_unique<CWidgetEffectShadow>();
                (void)shadow->SetRadius(5.0f, 0);
                (void)shadow->SetOpacity(170, 0);
                (void)shadow->ShadowOffset(gCPoint(2, 2), 0);
                if (made->AddEffectU(shadow.get(), 0, 0) == 0)
                    (void)shadow.release();
            }
            (void)image->SetStayInParent(1);
            (void)image->SetVisibility(1, 0);
            (void)image->SetYPos(y - pressY, 0);
            CMaskWidget* madeArrow = CMaskWidget::CreateFromRes(kDropArrowID, nullptr, nullptr);
            // Nothing in the row has been hidden yet, so there is nothing to undo here.
            if (!madeArrow)
                return kDragRefused;
            // If the content refuses the arrow, the drag goes on without it:
            // PositionIndicatorArrow returns early on null.
            if (m_pContent->AddChild(madeArrow, 0))
                delete madeArrow;
            else
                arrow = madeArrow;
            if (!group)
            {
                if (CWidget* controls = pressed->Parent()->FindByID(kControlHolderID))
                    (void)controls->SetOpacity(0, 1);
                // One drag in sixteen finds something in the gap; it stays
                // until the row is built again.
                if (CWidget* surprise = pressed->Parent()->FindByID(kSurpriseID))
                    (void)surprise->SetVisibility((random.Next() & 15) == 10 ? 1 : 0, 0);
                (void)pressed->SetVisibility(0, 1);
            }
            if (arrow)
                (void)arrow->SetVisibility(1, 0);
            // As a child of the viewport, not of the content, the image does not scroll with the
            // rows. On failure the row is restored, and ThumbClick then treats the press as a
            // click.
            if (m_pViewport->AddChild(image.get(), 1))
            {
                if (arrow)
                    (void)m_pContent->RemoveChild(arrow, 1);
                if (!group)
                {
                    if (CWidget* controls = pressed->Parent()->FindByID(kControlHolderID))
                        (void)controls->SetOpacity(255, 1);
                    (void)pressed->SetVisibility(1, 1);
                }
                return kDragNone;
            }
            shownImage = image.release();
            (void)PositionIndicatorArrow(arrow, shownImage, m_pContent, 1, range);
            last = y;
            continue;
        }
        if (y == last)
            continue;
        (void)shownImage->SetYPos(y - pressY, 1);
        const long top = y - pressY;
        bool stillHere = true;
        // When the whole content fits there is nothing to scroll, so the edges do not start
        // AutoScroll.
        if (m_pViewport->Height() >= m_pContent->Height())
            (void)PositionIndicatorArrow(arrow, shownImage, m_pContent, 1, range);
        else if (top < 0)
            stillHere = AutoScroll(shownImage, arrow, pressY, true, group);
        else if (m_pViewport->Height() < top + shownImage->Height())
            stillHere = AutoScroll(shownImage, arrow, pressY, false, group);
        else
            (void)PositionIndicatorArrow(arrow, shownImage, m_pContent, 1, range);
        if (!stillHere)
        {
            hold.Gone();
            return kDragGone;
        }
        last = y;
    }
    if (!shownImage)
        return kDragNone;
    // The gap is read before the image is removed, because the image's rect decides it.
    drop = GetDropIndex(MiddleOf(shownImage) - m_pContent->ClientRect().top, shownImage, nullptr);
    (void)m_pViewport->RemoveChild(shownImage, 1);
    if (arrow)
        (void)m_pContent->RemoveChild(arrow, 1);
    return kDragDropped;
}

long CQK3LayerPane::ThumbClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* pane = static_cast<CQK3LayerPane*>(context);
    handled = widget;
    if (!pane || !widget || !widget->Parent())
        return 0;
    const long source = long(widget->GetUserData(kDataIndex));
    // A transform in progress ends before the stack can change under it.
    (void)Set(msgWorkbenchPopupShowing, 1);
    long drop = 0;
    const EDragEnd end = pane->RunDrag(widget, widget, point.y, false, gCPoint(), drop);
    // In neither case is there anything to restore, and after kDragGone the pane must not be used.
    if (end == kDragGone || end == kDragRefused)
        return 0;
    if (end == kDragNone)
    {
        (void)pane->SelectLayer(source, 1);
        return 0;
    }
    // Undoes what RunDrag hid, then runs a rebuild that was asked for during the drag. The rebuild
    // comes last because the widget is needed before it.
    auto restore = [pane, widget]
    {
        if (CWidget* controls = widget->Parent()->FindByID(kControlHolderID))
            (void)controls->SetOpacity(255, 1);
        (void)widget->SetVisibility(1, 1);
        if (pane->m_nDragDepth == 0 && pane->m_fRebuildPending)
        {
            pane->m_fRebuildPending = 0;
            (void)pane->ConstructThumbnails(1, 0);
        }
    };
    // Layer 3 already lies between gaps 3 and 4, so a drop on either moves nothing.
    if (drop == source || drop == source + 1)
    {
        restore();
        return 0;
    }
    SLayerProp record;
    record.m_nLayer = int32_t(source);
    record.m_nValue = MoveDestination(source, drop);
    long failed = 0;
    {
        // The stack's change and the new list show at once.
        CRedrawHold window(MainBackdrop());
        CRedrawHold list(widget->Backdrop());
        failed = pane->Command(kCmdMoveSpecificLayer, At(&record));
    }
    if (failed)
    {
        restore();
        return 0;
    }
    // The list is built anew just below, which also meets any rebuild held back by the drag.
    pane->m_fRebuildPending = 0;
    (void)pane->SelectLayer(long(record.m_nValue), 0);
    (void)pane->ConstructThumbnails(0, 0);
    (void)pane->EnsureLayerVisible(long(record.m_nValue), 0, 0);
    pane->Redraw();
    RedrawWindow();
    return 0;
}

long CQK3LayerPane::GroupClick(CQK2Control* control)
{
    CWidget* header = control ? control->Root() : nullptr;
    CAppBase* app = CAppBase::m_pApp;
    if (!header || !app)
        return 0;
    const long group = control->ID();
    long end = -1;
    // Without an end marker the group's span is unknown, so no drag starts.
    if (GroupEndOf(group, end) || end < 0)
        return 0;
    const long pressY = PointerY(app, header);
    long drop = 0;
    const EDragEnd ended =
        RunDrag(header, header, pressY, true, gCPoint(int32_t(group), int32_t(end)), drop);
    if (ended == kDragGone)
        return 2;
    if (ended != kDragDropped)
        return 0;
    // A drop inside the group's own span counts as no move: for a group at 7 with its end at 4,
    // drops 4 to 7 all become 7.
    if (drop >= end && drop <= group)
        drop = group;
    long failed = 0;
    if (drop != group && drop != group + 1)
    {
        CRedrawHold window(MainBackdrop());
        CRedrawHold list(header->Backdrop());
        if (drop < group)
        {
            // The group's whole span moves: the drop counts from its end.
            long again = -1;
            if (const long r = GroupEndOf(group, again))
                return r;
            // With the group at 7 and its end at 4, a drop at 2 becomes 2 + 3 = 5. The end was
            // fetched again because the drag's loop ran other events meanwhile.
            drop += group - again;
        }
        SLayerProp record;
        record.m_nLayer = int32_t(group);
        record.m_nValue = MoveDestination(group, drop);
        failed = Command(kCmdMoveSpecificLayer, At(&record));
        if (!failed)
        {
            // Cleared before the build, so the check further down does not build the list a second
            // time.
            m_fRebuildPending = 0;
            (void)ConstructThumbnails(0, 0);
            (void)EnsureLayerVisible(long(record.m_nValue), 0, 1);
        }
    }
    if (failed)
        (void)header->SetVisibility(1, 1);
    // Reached with a rebuild pending when nothing was moved or the command failed; the hold is
    // gone by now, so the depth is 0 unless another drag is still running.
    if (m_nDragDepth == 0 && m_fRebuildPending)
    {
        m_fRebuildPending = 0;
        (void)ConstructThumbnails(0, 0);
    }
    Redraw();
    RedrawWindow();
    return 2;
}
