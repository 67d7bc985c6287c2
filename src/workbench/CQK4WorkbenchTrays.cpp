// The tool tray: one entry per pinned toolbox object, laid out in pages
// along the bar, and the paging of both trays.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxObject.h"
#include "CQK4Workbench.h"
#include "WorkbenchBarSupport.h"
#include "CRoRectWidget.h"
#include "CTimeTrack.h"
#include "CWidgetConstructor.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ToolboxSupport.h"

namespace
{
using workbenchbar::Vertical;

// The layer, stencil or reference an object stands for; 0 for the others.
uint32_t TargetUID(CQK4ToolboxObject* object)
{
    // The result goes into user word 3 of the entry, where UpdateActiveLayerObject, UpdateStencil
    // and GetReferenceObjectWithUID look for it. A layer object that is not a CQK4ToolboxLayer
    // gets 0.
    if (object->m_nType == CQK4ToolboxObject::kLayer)
        if (auto* layer = dynamic_cast<CQK4ToolboxLayer*>(object))
            return layer->m_nLayerUID;
    if (object->m_nType == CQK4ToolboxObject::kStencil || object->m_nType == CQK4ToolboxObject::kReference)
        return object->GuideUID();
    return 0;
}
} // namespace

CQK4Toolbox* CQK4Workbench::Toolbox() const
{
    return dynamic_cast<CQK4Toolbox*>(CQK4ToolboxFace::Installed());
}

CQK2Control* CQK4Workbench::ToolTrayEntry(long index) const
{
    return index >= 0 && index < m_aToolTray.GetSize() ? m_aToolTray[index] : nullptr;
}

// Takes the entry's control and widget out of use but not out of a tray array: the caller has to
// drop the pointer there, or it dangles once ReapParked has run.
void CQK4Workbench::DeleteEntry(CQK2Control* entry)
{
    if (!entry)
        return;
    if (entry == m_pActiveLayerEntry)
        m_pActiveLayerEntry = nullptr;
    CWidget* widget = entry->Root();
    if (widget && widget->Parent())
        (void)widget->Parent()->RemoveChildNoDelete(widget, 0);
    // A press or a loop may still be running on this entry's control and
    // widget: they go once nothing is on the stack that could reach them.
    if (m_aParked.Add(entry))
    {
        delete entry;
        delete widget;
        return;
    }
    if (widget && m_aParkedWidgets.Add(widget))
        (void)widget->SetVisibility(0, 0); // kept detached until the next reaping
}

void CQK4Workbench::ReapParked()
{
    // Either condition means that code further up the stack may still hold a parked control or
    // widget. The controls are deleted before the widgets they are bound to.
    if (m_nNotifyDepth > 0 || CBackdrop::TopModal())
        return;
    CQK2Control::DeleteAllIn(m_aParked);
    for (long k = 0; k < m_aParkedWidgets.GetSize(); ++k)
        delete m_aParkedWidgets[k];
    m_aParkedWidgets.RemoveAll();
}

void CQK4Workbench::AddKindMark(CWidget* widget, CQK4ToolboxObject* object)
{
    int32_t mark = 0;
    switch (object->m_nType)
    {
    case CQK4ToolboxObject::kLayer:
        mark = 124236;
        break;
    case CQK4ToolboxObject::kTracing:
        mark = 124237;
        break;
    case CQK4ToolboxObject::kReference:
        mark = 124233;
        break;
    default:
        return;
    }
    // The holder and the mask stay in a unique_ptr until something else takes them, so an early
    // return frees them. SetImage and AddChild answer 0 on success, and only then is the pointer
    // released; releasing sooner would leak it on failure, and not releasing would delete it
    // twice.
    std::unique_ptr<CWidget> holder(CWidget::CreateFromRes(kMarkHolderID, nullptr, nullptr));
    auto* image = holder ? dynamic_cast<CMaskWidget*>(holder->FindByID(kMarkID)) : nullptr;
    if (!image)
        return;
    std::unique_ptr<CImage8> mask(CImage8::CreateFromRes(mark, nullptr, nullptr));
    if (!mask || image->SetImage(mask.get(), 0, 0))
        return;
    (void)mask.release();
    if (widget->AddChild(holder.get(), 0) == 0)
        (void)holder.release();
}

void CQK4Workbench::RenderPreview(CQK2Control* entry, CQK4ToolboxObject* object)
{
    if (auto* preview = dynamic_cast<CImWidget*>(entry->Root()->FindByID(kPreviewID)))
        (void)object->RenderUserObject(preview, 1);
}

// Builds a new entry and hands it back outside the tray array: the caller must put it into
// m_aToolTray or give it to DeleteEntry. An object that already has an entry yields null, so this
// cannot serve as a lookup.
CQK2Control* CQK4Workbench::GetToolTrayObject(CQK4ToolboxObject* object)
{
    CWidget* strip = Find(kTrayStripID);
    if (!object || !strip || GetObjectByUID(object->m_nUID))
        return nullptr;
    CWidget* widget = CWidgetConstructor::Construct(kEntryID, CRoRectWidget::kTypeID, nullptr, nullptr);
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
    (void)widget->SetUserData(0, object->m_nUID);
    (void)widget->SetUserData(2, uint32_t(object->m_nType));
    // The test relies on the order of the type constants, with the kinds that have a target lying
    // between kLayer and kReference. Word 0 is the object's uid and word 2 its type; word 1 is
    // left to DoTrayLayout for the page.
    if (object->m_nType >= CQK4ToolboxObject::kLayer && object->m_nType <= CQK4ToolboxObject::kReference)
        (void)widget->SetUserData(3, TargetUID(object));
    button->SetTipString(object->ObjectName());
    AddKindMark(widget, object);
    if (auto* preview = dynamic_cast<CImWidget*>(widget->FindByID(kPreviewID)))
    {
        gCRect area(0, 0, 50, 50);
        (void)object->SetupPreviewWidget(preview, &area);
        (void)object->RenderUserObject(preview, 0);
    }
    return button;
}

// The answer is the entry's index in the tray, -1 on failure and 6 for a null object. An object
// already present gives its existing index and no new layout.
long CQK4Workbench::AddToWorkbench(CQK4ToolboxObject* object, long layout, long redraw)
{
    if (!object)
        return 6;
    for (long k = 0; k < m_aToolTray.GetSize(); ++k)
        if (m_aToolTray[k] && m_aToolTray[k]->Root()->GetUserData(0) == object->m_nUID)
            return k;
    CQK2Control* entry = GetToolTrayObject(object);
    if (!entry)
        return -1;
    if (m_aToolTray.Add(entry))
    {
        DeleteEntry(entry);
        return -1;
    }
    const long index = m_aToolTray.GetSize() - 1;
    // The new entry may stand for the layer that is active now, so m_pActiveLayerEntry is found
    // again.
    if (object->m_nType == CQK4ToolboxObject::kLayer)
        (void)UpdateActiveLayerObject(-1);
    if (layout)
        (void)DoTrayLayout(index, redraw);
    return index;
}

// The last two arguments are redraw, then layout, the reverse of AddToWorkbench.
long CQK4Workbench::RemoveFromWorkbench(CQK4ToolboxObject* object, long redraw, long layout)
{
    return object ? RemoveFromWorkbenchByID(object->m_nUID, redraw, layout) : 0;
}

long CQK4Workbench::RemoveFromWorkbenchByID(uint32_t uid, long redraw, long layout)
{
    bool layer = false;
    bool removed = false;
    for (long k = m_aToolTray.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* entry = m_aToolTray[k];
        // The resource id test keeps the swatch container out of reach, whatever its user word 0
        // happens to equal.
        if (!entry || entry->Root()->GetUserData(0) != uid || entry->Root()->GetResourceID() != kEntryID)
            continue;
        layer = entry->Root()->GetUserData(2) == uint32_t(CQK4ToolboxObject::kLayer);
        m_aToolTray.RemoveAt(k, 1);
        DeleteEntry(entry);
        removed = true;
    }
    if (removed && layer)
        (void)UpdateActiveLayerObject(-1);
    if (removed && layout)
        (void)DoTrayLayout(0, redraw);
    return 0;
}

CQK2Control* CQK4Workbench::GetObjectByUID(uint32_t uid) const
{
    for (long k = 0; k < m_aToolTray.GetSize(); ++k)
        if (m_aToolTray[k] && m_aToolTray[k]->Root()->GetResourceID() == kEntryID &&
            m_aToolTray[k]->Root()->GetUserData(0) == uid)
            return m_aToolTray[k];
    return nullptr;
}

// The uid asked for is that of the reference in word 3, not the toolbox object's own in word 0;
// UpdateRefContents goes back through word 0 to reach the object.
CQK2Control* CQK4Workbench::GetReferenceObjectWithUID(uint32_t referenceUID) const
{
    for (long k = 0; k < m_aToolTray.GetSize(); ++k)
    {
        CQK2Control* entry = m_aToolTray[k];
        if (entry && entry->Root()->GetUserData(2) == uint32_t(CQK4ToolboxObject::kReference) &&
            entry->Root()->GetUserData(3) == referenceUID)
            return entry;
    }
    return nullptr;
}

long CQK4Workbench::UpdateRefContents(uint32_t referenceUID, long)
{
    CQK2Control* entry = GetReferenceObjectWithUID(referenceUID);
    CQK4Toolbox* box = Toolbox();
    if (entry && box)
        if (CQK4ToolboxObject* object = box->GetUserObjectWithID(entry->Root()->GetUserData(0)))
            RenderPreview(entry, object);
    return 0;
}

long CQK4Workbench::UpdateStencil(uint32_t stencilUID, long)
{
    CQK4Toolbox* box = Toolbox();
    for (long k = 0; box && k < m_aToolTray.GetSize(); ++k)
    {
        CQK2Control* entry = m_aToolTray[k];
        if (entry && entry->Root()->GetUserData(2) == uint32_t(CQK4ToolboxObject::kStencil) &&
            entry->Root()->GetUserData(3) == stencilUID)
        {
            if (CQK4ToolboxObject* object = box->GetUserObjectWithID(entry->Root()->GetUserData(0)))
                RenderPreview(entry, object);
            return 0;
        }
    }
    return 0;
}

long CQK4Workbench::UpdateActiveLayerObject(long index)
{
    // Cleared first, so that the early return below, when no layer uid is found, leaves null and
    // not the entry of the layer before.
    m_pActiveLayerEntry = nullptr;
    if (index == -1)
    {
        long active = -1; // the stack answers a long
        (void)GetBackboneData(msgSetActiveLayer, this, toolbox::At(&active));
        index = active;
    }
    SLayerProp record;
    // The record carries both question and answer: the index goes in through m_nLayer and the
    // layer's uid comes back in m_nUID. A non-zero result or a uid of 0 means there is no layer to
    // match.
    record.m_nLayer = int32_t(index);
    if (GetBackboneData(msgLayerUIDAtIndex, this, toolbox::At(&record)) || record.m_nUID == 0)
        return 0;
    for (long k = 0; k < m_aToolTray.GetSize(); ++k)
    {
        CQK2Control* entry = m_aToolTray[k];
        if (entry && entry->Root()->GetUserData(2) == uint32_t(CQK4ToolboxObject::kLayer) &&
            entry->Root()->GetUserData(3) == record.m_nUID)
        {
            m_pActiveLayerEntry = entry;
            break;
        }
    }
    return 0;
}

long CQK4Workbench::ClearToolTray()
{
    m_pActiveLayerEntry = nullptr;
    // The scroll buttons are bound inside the swatch container: they go
    // before its widget does.
    for (CQK2Control** button : {&m_pSwatchBack, &m_pSwatchForward})
        if (*button)
        {
            if (m_aParked.Add(*button))
                delete *button;
            *button = nullptr;
        }
    // Swatches are detached before the container that holds them is parked. As DeleteEntry has
    // detached the entries' widgets, RemoveChildren further down meets just those that belonged to
    // no entry.
    for (long k = m_aSwatchTray.GetSize() - 1; k >= 0; --k)
        DeleteEntry(m_aSwatchTray[k]);
    m_aSwatchTray.RemoveAll();
    for (long k = m_aToolTray.GetSize() - 1; k >= 0; --k)
        DeleteEntry(m_aToolTray[k]);
    m_aToolTray.RemoveAll();
    if (CWidget* strip = Find(kTrayStripID))
        (void)strip->RemoveChildren(0);
    return 0;
}

long CQK4Workbench::UpdatePinboardContents(long redraw)
{
    CQK4Toolbox* box = Toolbox();
    if (!box)
        return 6;
    (void)SetupSwatches(0, 0);
    // SetupSwatches has to run before this, because it may create or remove the container in
    // m_aToolTray; the pass below then sets aside the container that remains. Entries still pinned
    // go into keep for reuse.
    gCArray<CQK2Control*> keep;
    CQK2Control* container = nullptr;
    for (long k = m_aToolTray.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* entry = m_aToolTray[k];
        if (!entry)
            continue;
        const uint32_t uid = entry->Root()->GetUserData(0);
        if (entry->Root()->GetResourceID() == kSwatchContainerID)
            container = entry;
        else if (box->IsOnPinboard(uid))
            (void)keep.Add(entry);
        else
        {
            m_aToolTray.RemoveAt(k, 1);
            if (entry->Root()->GetUserData(2) == uint32_t(CQK4ToolboxObject::kLayer))
                m_pActiveLayerEntry = entry == m_pActiveLayerEntry ? nullptr : m_pActiveLayerEntry;
            DeleteEntry(entry);
        }
    }
    // The pointers live on in keep and container. Putting the container back first gives it index
    // 0, ahead of the objects in pinboard order.
    m_aToolTray.RemoveAll();
    if (container)
        (void)m_aToolTray.Add(container);
    for (long slot = 0; slot < box->PinnedCount(); ++slot)
    {
        CQK4ToolboxObject* object = box->PinnedObject(slot);
        if (!object)
            continue;
        long found = -1;
        for (long k = 0; k < keep.GetSize(); ++k)
            if (keep[k]->Root()->GetUserData(0) == object->m_nUID)
                found = k;
        // AddToWorkbench appends, so the new entry lands in the turn of its slot; its layout
        // argument is 0 because the whole tray is laid out once at the end.
        if (found < 0)
        {
            (void)AddToWorkbench(object, 0, 0);
            continue;
        }
        CQK2Control* entry = keep[found];
        keep.RemoveAt(found, 1);
        if (m_aToolTray.Add(entry))
        {
            DeleteEntry(entry);
            continue;
        }
        (void)entry->Root()->SetMeHighestPriority(0);
    }
    // What the pinboard no longer holds twice over cannot stay either.
    for (long k = 0; k < keep.GetSize(); ++k)
        DeleteEntry(keep[k]);
    return DoTrayLayout(0, redraw);
}

long CQK4Workbench::SetupToolTrayWithItems(const gCArray<CQK4ToolboxObject*>* objects,
                                           const gCArray<long>* swatches, long swatchSlot, long redraw)
{
    if (!objects)
        return 6;
    (void)ClearToolTray();
    const bool withSwatches = swatches && swatches->GetSize() > 0;
    const long slots = objects->GetSize() + (withSwatches ? 1 : 0);
    // Null places let each entry be set at its pinboard slot in whatever order the objects come.
    // Three objects with swatches make four places, the extra one for the swatches; places left
    // null are closed up afterwards.
    for (long k = 0; k < slots; ++k)
        (void)m_aToolTray.Add(nullptr);
    for (long k = 0; k < objects->GetSize(); ++k)
    {
        CQK4ToolboxObject* object = (*objects)[k];
        if (!object || object->m_nPinboardSlot < 0 || object->m_nPinboardSlot >= slots ||
            m_aToolTray[object->m_nPinboardSlot])
            continue;
        CQK2Control* entry = GetToolTrayObject(object);
        if (entry && m_aToolTray.SetAt(object->m_nPinboardSlot, entry))
            DeleteEntry(entry);
    }
    for (long k = m_aToolTray.GetSize() - 1; k >= 0; --k)
        if (!m_aToolTray[k])
            m_aToolTray.RemoveAt(k, 1);
    // swatchSlot only decides whether the swatches appear: CreateSwatchContainer(1) inserts the
    // container at the front. This waits until the entries stand at their slots, since the
    // insertion moves each of them up by one.
    if (swatchSlot != -1 && withSwatches && CreateSwatchContainer(1))
        for (long k = 0; k < swatches->GetSize(); ++k)
            (void)AddSwatchToTray((*swatches)[k], 0, 0, nullptr);
    (void)UpdateActiveLayerObject(-1);
    return DoTrayLayout(0, redraw);
}

// Places the entries from first on one after the other, breaks them into pages stacked across the
// bar, and stores each entry's page in user word 1. A first at or past the count, as with an empty
// tray, leads to a redraw at most.
long CQK4Workbench::DoTrayLayout(long first, long redraw)
{
    const bool visible = Visible() != 0;
    const long count = m_aToolTray.GetSize();
    if (first >= count)
    {
        if (visible && redraw && m_pTray)
            (void)m_pTray->InvalidateTotal(1);
        return 0;
    }
    redraw = redraw && visible;
    CWidget* strip = Find(kTrayStripID);
    if (!strip || !m_pTray)
        return 0;
    const long edge = DockedEdge();
    const bool horizontal = !Vertical(edge);
    long f = 0;
    long e = 0;
    // f is the length of the tray along the bar and e its thickness, which is also the length
    // assumed for an entry when testing whether it fits. An edge of 0 leaves both at 0.
    if (edge)
    {
        f = horizontal ? m_pTray->Width() : m_pTray->Height();
        e = horizontal ? m_pTray->Height() : m_pTray->Width();
        if (horizontal)
            (void)strip->SetSize(f, strip->Height(), 0);
        else
            (void)strip->SetSize(strip->Width(), f, 0);
        (void)strip->SetPosition(horizontal ? 0 : strip->ClientRect().left, horizontal ? strip->ClientRect().top : 0, 0);
    }
    (void)DoSwatchLayout(0);
    long g = 0;
    long p = 0;
    long a = std::max(0L, first);
    if (a > 0)
    {
        // Everything before the entry ahead of the first change stays where
        // it is: the layout takes up from that entry's end.
        const long i = a == 1 ? 0 : a - 2;
        // For first 5 the anchor is entry 3 and layout resumes at 4; for first 1 it is entry 0 and
        // layout resumes at 1. Entry 4 is placed again because, no longer being the last, it may
        // now have to give up the reserved space.
        CQK2Control* before = m_aToolTray[i];
        if (!before)
            return 0;
        const gCRect& r = before->Root()->ClientRect();
        p = horizontal ? r.right : r.bottom;
        g = long(before->Root()->GetUserData(1));
        if (a > 1)
            a -= 1;
    }
    for (long k = a; k < count; ++k)
    {
        CQK2Control* entry = m_aToolTray[k];
        if (!entry)
            continue;
        CWidget* w = entry->Root();
        const long end = p + e;
        // On the first page the last entry may use the reserved space. With f 300, e 60 and a
        // positive kPageReserve, a fifth entry ends at 300 and stays if it is the last; with a
        // sixth to follow, 240 + 120 exceeds 300 and the fifth opens page 1. Later pages keep the
        // reserve free in every case.
        if (g == 0)
        {
            const bool last = k == count - 1;
            if (end > f || (!last && p + 2 * e > f && end > f - kPageReserve))
            {
                p = 0;
                g = 1;
            }
        }
        else if (end > f - kPageReserve)
        {
            p = 0;
            g += 1;
        }
        (void)w->SetUserData(1, uint32_t(g));
        (void)w->SetPosition(horizontal ? p : g * e, horizontal ? g * e : p, 0);
        p += horizontal ? w->Width() : w->Height();
    }
    if (horizontal)
        (void)strip->SetSize(strip->Width(), e * (g + 1), 0);
    else
        (void)strip->SetSize((g + 1) * m_pTray->Width(), strip->Height(), 0);
    m_nToolTrayPageCount = int32_t(g + 1);
    if (m_pPageBack && m_pPageBack->Root()->Parent())
        (void)m_pPageBack->Root()->Parent()->SetVisibility(g > 0 ? 1 : 0, 0);
    // With fewer entries than before, the page on show may no longer exist; the last one then
    // takes its place, and the strip is moved to match.
    m_nToolTrayPage = int32_t(std::min<long>(m_nToolTrayPage, g));
    if (horizontal)
        (void)strip->SetPosition(0, -m_nToolTrayPage * m_pTray->Height(), 0);
    else
        (void)strip->SetPosition(-m_nToolTrayPage * m_pTray->Width(), 0, 0);
    if (visible)
        (void)UpdateScrollButtonStates(redraw);
    return 0;
}

// Shared by both trays, with pages counted from 0. Of three pages, page 0 allows only forward,
// page 1 both and page 2 only back; with one page or none both are off.
long CQK4Workbench::PageButtonState(long page, long count, bool back)
{
    if (back)
        return page != 0 && count > 1 ? 1 : 0;
    return count <= 1 || page >= count - 1 ? 0 : 1;
}

long CQK4Workbench::UpdateScrollButtonStates(long redraw)
{
    CQK2Control* buttons[2] = {m_pPageBack, m_pPageForward};
    for (int k = 0; k < 2; ++k)
        if (buttons[k])
        {
            const long active = PageButtonState(m_nToolTrayPage, m_nToolTrayPageCount, k == 0);
            (void)buttons[k]->SetActive(active, 1, 0);
            (void)buttons[k]->Root()->SetOpacity(active ? 120 : 50, 0);
        }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK4Workbench::PageToolTray(long direction, long immediate)
{
    return PageStrip(false, direction, immediate);
}

long CQK4Workbench::PageSwatchTray(long direction, long immediate)
{
    return PageStrip(true, direction, immediate);
}

// Moves either strip by one page, back for direction 0 and forward otherwise, animated unless
// immediate is set. The tool tray keeps its page and count in members, the swatch tray in user
// words 4 and 3 of its container.
long CQK4Workbench::PageStrip(bool swatches, long direction, long immediate)
{
    // Found again after every pass of the animation: what the beat runs may
    // remove the swatch container, and the strip with it.
    auto stripNow = [this, swatches]() -> CWidget* {
        if (!swatches)
            return Find(kTrayStripID);
        CWidget* container = SwatchContainer(0);
        return container && m_pSwatchBack && m_pSwatchForward ? container->FindByID(kSwatchStripID) : nullptr;
    };
    auto pages = [this, swatches](long& page, long& count) {
        if (!swatches)
        {
            page = m_nToolTrayPage;
            count = m_nToolTrayPageCount;
            return;
        }
        CWidget* container = SwatchContainer(0);
        page = container ? long(container->GetUserData(4)) : 0;
        count = container ? long(container->GetUserData(3)) : 1;
    };
    CWidget* strip = stripNow();
    if (!strip)
        return 0;
    long page = 0, count = 1;
    pages(page, count);
    // At the first page going back, or the last going forward, there is nothing to move to. The
    // test also ensures that count is not 0 where it divides the strip's size below.
    if ((direction == 0 && page == 0) || (direction != 0 && page + 1 >= count) || count <= 0)
        return 0;
    const long next = direction == 0 ? page - 1 : page + 1;
    const bool vertical = Vertical(DockedEdge());
    // The strip's thickness over the page count is that of one page: 180 across 3 pages makes 60,
    // so page 2 puts the strip at -120.
    const long t = next * ((vertical ? strip->Width() : strip->Height()) / count);
    auto moveTo = [vertical](CWidget* w, long offset) {
        if (vertical)
            (void)w->SetXPos(offset, 1);
        else
            (void)w->SetYPos(offset, 1);
    };
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = strip->Backdrop();
    if (!immediate && app && backdrop)
    {
        const long from = vertical ? strip->ClientRect().left : strip->ClientRect().top;
        CTimeTrack track(float(from), float(-t), kPageMs, float(std::labs(-t - from)), CTimeTrack::kOnce, 1);
        // Kept only for comparison with TopModal after the loop; the widget may be gone by then,
        // so nothing may be read through it.
        const CWidget* held = strip;
        (void)backdrop->DoSoftModal(strip);
        CTimer limit;
        long shown = from;
        while (track.m_fRunning && limit.ElapsedMilliSeconds() < kPageLimitMs)
        {
            if (app->AppHeartbeat() || app != CAppBase::m_pApp)
                break;
            strip = stripNow();
            if (!strip)
                break;
            const long value = CWidget::R(track.CalcVal());
            if (value != shown)
                moveTo(strip, value);
            shown = value;
        }
        // A strip deleted meanwhile has left the modal stack by itself.
        if (CBackdrop::TopModal() == held)
            (void)backdrop->EndModal();
        // Leaving the loop early can leave strip null or pointing to a removed widget, so it is
        // looked up once more before it is moved.
        strip = stripNow();
        if (!strip)
            return 0;
    }
    moveTo(strip, -t);
    // The trays may have been laid out again while the strip moved.
    pages(page, count);
    // If the target was page 2 and only two pages remain, page 1 is stored; a container that has
    // gone reports one page, which gives 0.
    const long stored = std::clamp(next, 0L, std::max(0L, count - 1));
    if (!swatches)
    {
        m_nToolTrayPage = int32_t(stored);
        return UpdateScrollButtonStates(1);
    }
    if (CWidget* container = SwatchContainer(0))
        (void)container->SetUserData(4, uint32_t(stored));
    return UpdateSwatchScrollButtonStates(1);
}
