// The swatch tray: the pinned swatches in pairs across the bar, inside one
// container that stands in the tool tray while any swatch is pinned.
#include <algorithm>
#include <memory>

#include "CImWidget.h"
#include "CQK2Button.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "CQK4Toolbox.h"
#include "CQK4Workbench.h"
#include "WorkbenchBarSupport.h"
#include "CRoRectWidget.h"
#include "CWidgetConstructor.h"

namespace
{
using workbenchbar::Vertical;
CQK3SwatchInfo* KnownSwatch(long uid)
{
    auto* swatches = dynamic_cast<CQK3SwatchManager*>(CQK3SwatchManagerFace::Current());
    return swatches ? swatches->SwatchByUID(uid) : nullptr;
}
} // namespace

// The container is found by its resource id on every call and never cached, so removing it from
// m_aToolTray is enough to make it vanish for the layout and paging code. With create set, a
// missing container is made and put first in the tray.
CQK2Control* CQK4Workbench::SwatchContainerControl(long create)
{
    for (long k = 0; k < m_aToolTray.GetSize(); ++k)
        if (m_aToolTray[k] && m_aToolTray[k]->Root()->GetResourceID() == kSwatchContainerID)
            return m_aToolTray[k];
    return create ? CreateSwatchContainer(1) : nullptr;
}

CWidget* CQK4Workbench::SwatchContainer(long create)
{
    CQK2Control* control = SwatchContainerControl(create);
    return control ? control->Root() : nullptr;
}

CQK2Control* CQK4Workbench::CreateSwatchContainer(long insert)
{
    // The lookup must pass 0: with 1 it would call back into this method without end.
    if (CQK2Control* existing = SwatchContainerControl(0))
        return existing;
    CWidget* strip = Find(kTrayStripID);
    if (!strip)
        return nullptr;
    CWidget* widget = CWidget::CreateFromRes(kSwatchContainerID, nullptr, nullptr);
    if (!widget)
        return nullptr;
    if (strip->AddChild(widget, 0))
    {
        delete widget;
        return nullptr;
    }
    CQK2Button* button = MakeButton(widget, -1);
    if (!button)
    {
        (void)strip->RemoveChild(widget, 0);
        return nullptr;
    }
    (void)widget->SetUserData(0, workbenchbar::kContainerWord);
    (void)widget->SetUserData(3, 1);
    (void)widget->SetUserData(4, 0);
    // User word 3 is the number of swatch pages and word 4 the page on show, counted from 0; they
    // start as one page, the first. DoSwatchLayout and PageStrip keep them on the widget, so they
    // go when the container goes.
    const long added = insert ? m_aToolTray.InsertAt(0, button) : m_aToolTray.Add(button);
    if (added)
    {
        delete button;
        (void)strip->RemoveChild(widget, 0);
        return nullptr;
    }
    CWidget* back = widget->FindByID(kSwatchBackID);
    CWidget* forward = widget->FindByID(kSwatchForwardID);
    // Each button is bound to the first child of its holder, so UpdateSwatchScrollers can move the
    // holder through Root()->Parent() and change the picture on the child. Unless both holders
    // have a child, neither button is made.
    if (back && back->ChildCount() > 0 && forward && forward->ChildCount() > 0)
    {
        m_pSwatchBack = MakeButton(back->Child(0), kSwatchBackID);
        m_pSwatchForward = MakeButton(forward->Child(0), kSwatchForwardID);
    }
    (void)UpdateSwatchScrollers(DockedEdge());
    return button;
}

long CQK4Workbench::AddSwatchToTray(long uid, long redraw, long layout, CQK3SwatchInfo* info)
{
    if (!info)
        info = KnownSwatch(uid);
    if (!info)
        return 6;
    // A swatch already in the tray counts as success, so a repeated pin does not double it. The
    // test stands before SwatchContainerControl(1), which creates the container for the first
    // swatch.
    if (SwatchByUID(uid))
        return 0;
    CQK2Control* container = SwatchContainerControl(1);
    if (!container)
        return 24;
    CWidget* strip = container->Root()->FindByID(kSwatchStripID);
    CWidget* widget = strip ? CWidgetConstructor::Construct(kSwatchID, CRoRectWidget::kTypeID, nullptr, nullptr) : nullptr;
    if (!widget)
        return 0;
    (void)widget->SetUserData(0, uint32_t(uid));
    if (strip->AddChild(widget, 0))
    {
        delete widget;
        return 0;
    }
    CQK2Button* button = MakeButton(widget, -1);
    // Add answers non-zero on failure. The button is deleted before its widget leaves the strip,
    // as it is bound to that widget; deleting a null button does nothing.
    if (!button || m_aSwatchTray.Add(button))
    {
        delete button;
        (void)strip->RemoveChild(widget, 0);
        return 0;
    }
    (void)UpdateSwatchContents(info, button);
    if (layout)
        (void)DoTrayLayout(0, redraw);
    return 0;
}

long CQK4Workbench::UpdateSwatchContents(CQK3SwatchInfo* info, CQK2Control* control)
{
    if (!info)
        return 0;
    if (!control)
        control = SwatchByUID(info->m_nUID);
    if (!control)
        return 0;
    if (auto* swatch = dynamic_cast<CRoRectWidget*>(control->Root()))
        (void)swatch->SetClientColour(CPixel(0xFF000000 | info->m_pxColour.Colour()), 1, 1);
    // "%%" is the string tables' mark for no text.
    control->SetTipString(info->m_csName == gCString(u"%%") ? gCString() : info->m_csName);
    return 0;
}

CQK2Control* CQK4Workbench::SwatchByUID(long uid) const
{
    const long index = IndexForSwatchWithID(uid);
    return index >= 0 ? m_aSwatchTray[index] : nullptr;
}

long CQK4Workbench::IndexForSwatchWithID(long uid) const
{
    // Uids are compared as 32-bit words, the form in which AddSwatchToTray stores them, so a
    // negative uid finds its entry too.
    for (long k = 0; k < m_aSwatchTray.GetSize(); ++k)
        if (m_aSwatchTray[k] && m_aSwatchTray[k]->Root()->GetUserData(0) == uint32_t(uid))
            return k;
    return -1;
}

long CQK4Workbench::RemoveSwatchFromTray(long uid, long redraw, long layout)
{
    bool removed = false;
    // Runs from the end because RemoveAt moves the later entries down. Null entries are dropped on
    // the way whatever the uid, but only a real entry sets removed and so leads to a new layout.
    for (long k = m_aSwatchTray.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* entry = m_aSwatchTray[k];
        if (entry && uid != -1 && entry->Root()->GetUserData(0) != uint32_t(uid))
            continue;
        m_aSwatchTray.RemoveAt(k, 1);
        if (entry)
        {
            DeleteEntry(entry);
            removed = true;
        }
    }
    if (m_aSwatchTray.GetSize() == 0)
        (void)RemoveSwatchContainerFromTray();
    if (removed && layout)
        (void)DoTrayLayout(0, redraw);
    return 0;
}

long CQK4Workbench::RemoveSwatchContainerFromTray()
{
    // The swatches' widgets hang inside the container's, so the container may go only after they
    // have been detached.
    if (m_aSwatchTray.GetSize() > 0)
        return 0;
    CQK2Control* container = SwatchContainerControl(0);
    // A click on one of these buttons may be what led here, so they are parked for ReapParked;
    // deleting at once is the fallback when parking fails. The members are cleared immediately,
    // because PageStrip and UpdateSwatchScrollers take a null as nothing to scroll.
    for (CQK2Control** button : {&m_pSwatchBack, &m_pSwatchForward})
        if (*button)
        {
            if (m_aParked.Add(*button))
                delete *button;
            *button = nullptr;
        }
    if (!container)
        return 0;
    for (long k = m_aToolTray.GetSize() - 1; k >= 0; --k)
        if (m_aToolTray[k] == container)
            m_aToolTray.RemoveAt(k, 1);
    DeleteEntry(container);
    return 0;
}

long CQK4Workbench::SetupSwatches(long layout, long first)
{
    CQK4Toolbox* box = Toolbox();
    if (!box || box->PinnedSwatchCount() == 0)
        (void)RemoveSwatchFromTray(-1, 0, 0);
    else
    {
        // Entries still pinned are set aside and put back in pinboard order, so that their widgets
        // are reused. With swatches 5, 7, 9 shown and 9, 5, 2 pinned, 7 is dropped, 9 and 5 return
        // in that order and 2 is made anew at the end.
        gCArray<CQK2Control*> keep;
        for (long k = m_aSwatchTray.GetSize() - 1; k >= 0; --k)
        {
            CQK2Control* entry = m_aSwatchTray[k];
            if (entry && box->IsSwatchOnBoard(long(int32_t(entry->Root()->GetUserData(0)))))
                (void)keep.Add(entry);
            else if (entry)
                DeleteEntry(entry);
        }
        // Only the pointers go here. The tray must be empty before AddSwatchToTray runs, since
        // that method appends and skips uids it finds.
        m_aSwatchTray.RemoveAll();
        for (long k = 0; k < box->PinnedSwatchCount(); ++k)
        {
            const uint32_t uid = box->PinboardSwatchByIndex(k);
            long found = -1;
            for (long j = 0; j < keep.GetSize(); ++j)
                if (keep[j]->Root()->GetUserData(0) == uid)
                    found = j;
            if (found < 0)
            {
                (void)AddSwatchToTray(long(int32_t(uid)), 0, 0, nullptr);
                continue;
            }
            CQK2Control* entry = keep[found];
            keep.RemoveAt(found, 1);
            if (m_aSwatchTray.Add(entry))
                DeleteEntry(entry);
            else
                (void)entry->Root()->SetMeHighestPriority(0);
        }
        // Whatever found no place, such as a second entry for one uid, is dropped here, as no tray
        // holds it any longer.
        for (long k = 0; k < keep.GetSize(); ++k)
            DeleteEntry(keep[k]);
        if (m_aSwatchTray.GetSize() == 0)
            (void)RemoveSwatchContainerFromTray();
    }
    if (layout)
        (void)DoTrayLayout(first, 1);
    return 0;
}

// DoTrayLayout calls this before it places the tool entries, because the container's length set
// here decides where the next entry starts. Swatches stand in pairs across the bar, and the pages
// are stacked 60 apart in the same direction.
long CQK4Workbench::DoSwatchLayout(long redraw)
{
    CWidget* container = SwatchContainer(0);
    CWidget* strip = container ? container->FindByID(kSwatchStripID) : nullptr;
    if (!strip || !m_pTray)
        return 0;
    const long edge = DockedEdge();
    const bool horizontal = !Vertical(edge);
    CWidget* holder = container->Parent();
    const long length = edge && holder ? (horizontal ? holder->Width() : holder->Height()) : 0;
    const long entries = m_aToolTray.GetSize();
    // The container is itself one of the entries, so a count of one means it stands alone. With a
    // holder 500 long and three entries, o is 412 and u is 408.
    const long o = entries >= 2 ? length - 88 : entries == 1 ? length - 60 : length;
    const long u = o - 4;
    const long count = m_aSwatchTray.GetSize();
    CWidget* firstSwatch = count > 0 && m_aSwatchTray[0] ? m_aSwatchTray[0]->Root() : nullptr;
    const long s = firstSwatch ? (horizontal ? firstSwatch->Width() : firstSwatch->Height()) : 0;
    // When the pairs do not fit on one page, every page starts further in to leave room for the
    // scroll buttons. With swatches 26 long and u at 408, 13 pairs fit; 27 swatches make 14 pairs,
    // so d goes from 4 to 34.
    long d = 4;
    if (s + 4 > 0 && (count + 1) / 2 > u / (s + 4))
        d = s + 8;
    long page = 0;
    long lastPage = 0;
    long run = d;   // along the bar
    long cross = 0; // the page's offset across the bar
    long extent = 0;
    for (long j = 0; j < count; ++j)
    {
        if (!m_aSwatchTray[j])
            continue;
        CWidget* w = m_aSwatchTray[j]->Root();
        const long along = horizontal ? w->Width() : w->Height();
        const long across = horizontal ? w->Height() : w->Width();
        // The second of a pair goes back to the start of the first. With size 26 and run at 4, the
        // first lands at 4 and moves run to 34; the second computes 34 - 4 - 26 = 4 and sits at 34
        // across the bar.
        const bool second = j % 2 == 1;
        long a = run;
        long b = cross + 4;
        if (second)
        {
            a = run - 4 - along;
            b = cross + across + 8;
        }
        else
            run += along + 4;
        (void)w->SetPosition(horizontal ? a : b, horizontal ? b : a, 0);
        // lastPage is taken before the page can advance, so a page filled exactly by the final
        // pair does not add an empty one after it.
        lastPage = page;
        if (page == 0)
            extent = std::min(o, run - 4);
        if (second && run > u - along)
        {
            page += 1;
            run = d;
            cross = page * 60;
        }
    }
    const long pages = lastPage + 1;
    (void)container->SetUserData(3, uint32_t(pages));
    // Removing swatches can leave the stored page beyond the last one, and the strip would then be
    // shifted to where no swatch stands.
    if (long(container->GetUserData(4)) > lastPage)
    {
        (void)container->SetUserData(4, uint32_t(lastPage));
        (void)UpdateSwatchScrollButtonStates(0);
    }
    for (int32_t id : {kSwatchBackID, kSwatchForwardID})
        if (CWidget* scroller = container->FindByID(uint32_t(id)))
            (void)scroller->SetVisibility(pages > 1 ? 1 : 0, 0);
    const long current = long(container->GetUserData(4));
    const long extra = pages > 1 ? s + 4 : 0;
    extent = std::max(0L, extent);
    if (horizontal)
    {
        (void)strip->SetSize(extent, pages * 60, 0);
        (void)strip->SetPosition(0, -60 * current, 0);
        (void)container->SetSize(extent + extra, m_pTray->Height(), 0);
    }
    else
    {
        (void)strip->SetSize(pages * 60, extent, 0);
        (void)strip->SetPosition(-60 * current, 0, 0);
        (void)container->SetSize(m_pTray->Width(), extent + extra, 0);
    }
    (void)UpdateSwatchScrollButtonStates(0);
    if (redraw)
        (void)container->InvalidateTotal(1);
    return 0;
}

long CQK4Workbench::UpdateSwatchScrollButtonStates(long redraw)
{
    CWidget* container = SwatchContainer(0);
    if (!container)
        return 0;
    const long page = long(container->GetUserData(4));
    const long count = long(container->GetUserData(3));
    CQK2Control* buttons[2] = {m_pSwatchBack, m_pSwatchForward};
    for (int k = 0; k < 2; ++k)
        if (buttons[k])
        {
            const long active = PageButtonState(page, count, k == 0);
            (void)buttons[k]->SetActive(active, 1, 0);
            (void)buttons[k]->Root()->SetOpacity(active ? 120 : 50, 0);
        }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK4Workbench::UpdateSwatchScrollers(long edge)
{
    if (!SwatchContainer(0) || !m_pSwatchBack || !m_pSwatchForward)
        return 0;
    const bool vertical = Vertical(edge);
    CWidget* back = m_pSwatchBack->Root()->Parent();
    CWidget* forward = m_pSwatchForward->Root()->Parent();
    if (!back || !forward)
        return 0;
    // Both holders stand 4 in from the start of the container, one across from the other: forward
    // is measured from the right on a vertical bar and from the bottom on a horizontal one.
    // DoSwatchLayout keeps that space free once the swatches need more than one page.
    CWidget::CPositioner* q = back->Positioner();
    q->m_rX = q->m_rY = 4.0f;
    q->m_fXFromRight = q->m_fXFarEdge = q->m_fYFromBottom = q->m_fYFarEdge = 0;
    (void)back->RecalcSizePosition(0);
    q = forward->Positioner();
    q->m_rX = q->m_rY = 4.0f;
    q->m_fXFromRight = q->m_fXFarEdge = vertical ? 1 : 0;
    q->m_fYFromBottom = q->m_fYFarEdge = vertical ? 0 : 1;
    (void)forward->RecalcSizePosition(0);
    if (auto* arrow = dynamic_cast<CImWidget*>(m_pSwatchBack->Root()))
        (void)arrow->SetImage(long(vertical ? 0 : 2), 0, 0);
    if (auto* arrow = dynamic_cast<CImWidget*>(m_pSwatchForward->Root()))
        (void)arrow->SetImage(long(vertical ? 1 : 3), 0, 0);
    return 0;
}

long CQK4Workbench::ToolTraySwatchSlot() const
{
    // The -1 for no container is also the value SetupToolTrayWithItems takes as no swatches to
    // show.
    for (long k = 0; k < m_aToolTray.GetSize(); ++k)
        if (m_aToolTray[k] && m_aToolTray[k]->Root()->GetResourceID() == kSwatchContainerID)
            return k;
    return -1;
}
