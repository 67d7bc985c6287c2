// The toolbox panel's blocks and items: making them for the toolbox's
// objects, naming and pinning items, laying out a block, stacking the
// blocks in the list, scrolling, folding and removing.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CQK2Button.h"
#include "CQK3ScrollBar.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxObject.h"
#include "CQK4ToolboxPanel.h"
#include "CTxWidget.h"
#include "ToolboxSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace toolboxpanellist
{
long Bottom(const CWidget* widget)
{
    return widget->ClientRect().top + widget->ClientRect().Height();
}

// The title string of a kind's block.
uint32_t TitleText(long kind)
{
    switch (kind)
    {
    case 0:
        return 112160;
    case 1:
        return 0xB2D060BB;
    case 2:
        return 113001;
    case 3:
        return 124000;
    case 4:
        return 124200;
    case 5:
        return 2011;
    case 6:
        return 0xB2D06013;
    default:
        return 0;
    }
}

gCString TitleOf(CWidget* block)
{
    CWidget* header = block ? block->FindByID(CQK4ToolboxPanel::kHeaderID) : nullptr;
    auto* title = header ? dynamic_cast<CTxWidget*>(header->FindByID(CQK4ToolboxPanel::kTitleID)) : nullptr;
    return title ? title->String() : gCString();
}

// Case-insensitive order of two titles, by UTF-16 unit after folding the
// letters to upper case.
bool Before(const gCString& a, const gCString& b)
{
    gCString ua = a, ub = b;
    ua.ToUpper();
    ub.ToUpper();
    const long n = std::min(ua.GetLength(), ub.GetLength());
    for (long k = 0; k < n; ++k)
        if (ua[k] != ub[k])
            return ua[k] < ub[k];
    return ua.GetLength() < ub.GetLength();
}

// The unique id a layer, stencil or reference object stands for.
uint32_t GuideOf(CQK4ToolboxObject* object)
{
    if (auto* layer = dynamic_cast<CQK4ToolboxLayer*>(object))
        return layer->m_nLayerUID;
    return object->GuideUID();
}
} // namespace toolboxpanellist

using toolboxpanellist::Bottom;

// --- Controls and detached widgets ---

void CQK4ToolboxPanel::Detach(CWidget* widget)
{
    if (!widget)
        return;
    // The widget may be the one whose press is being handled further up
    // the stack (an item removed by its own Alt-click or menu): it leaves
    // the tree now and is deleted once no handler of the panel runs.
    if (CWidget* parent = widget->Parent())
        (void)parent->RemoveChildNoDelete(widget, 0);
    m_aDetached.push_back(std::unique_ptr<CWidget>(widget));
}

void CQK4ToolboxPanel::DeleteControl(CQK2Control* control)
{
    if (!control)
        return;
    if (m_pActiveLayerItem == control)
        m_pActiveLayerItem = nullptr;
    CWidget* widget = control->Root();
    // The pin button lives on the item's widget as its user object.
    if (widget)
        if (auto* pin = dynamic_cast<CQK2Control*>(widget->GetUserObject(kObjectPin)))
        {
            (void)widget->SetUserObject(kObjectPin, nullptr);
            m_aDetachedControls.push_back(std::unique_ptr<CQK2Control>(pin));
        }
    m_aDetachedControls.push_back(std::unique_ptr<CQK2Control>(control));
    Detach(widget);
    FreeDetached();
}

void CQK4ToolboxPanel::FreeDetached()
{
    if (m_nHandlerDepth != 0)
        return;
    // Controls first: they let go of the widgets they were bound to.
    m_aDetachedControls.clear();
    m_aDetached.clear();
}

void CQK4ToolboxPanel::DeleteControlsIn(gCArray<CQK2Control*>& controls, const CWidget* contents)
{
    for (long k = controls.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* control = controls[k];
        CWidget* widget = control ? control->Root() : nullptr;
        if (contents && (!widget || widget->Parent() != contents))
            continue;
        controls.RemoveAt(k, 1);
        DeleteControl(control);
    }
}

void CQK4ToolboxPanel::DeleteHeaderButtons(long kind)
{
    for (long k = m_aControls.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* control = m_aControls[k];
        if (control->ID() == kHeaderID && (kind == -1 || KindOf(control->Root()) == kind))
        {
            m_aControls.RemoveAt(k, 1);
            m_aDetachedControls.push_back(std::unique_ptr<CQK2Control>(control));
        }
    }
    FreeDetached();
}

void CQK4ToolboxPanel::SpareAllItems()
{
    // An item whose press is being handled further up the stack must not
    // be given to another object meanwhile.
    if (m_nHandlerDepth != 0)
    {
        DeleteControlsIn(m_aItemControls, nullptr);
        return;
    }
    for (long k = m_aItemControls.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* control = m_aItemControls[k];
        CWidget* item = control->Root();
        if (auto* pin = item ? dynamic_cast<CQK2Control*>(item->GetUserObject(kObjectPin)) : nullptr)
        {
            // Back at rest, so that the next button takes the resting look.
            (void)pin->ResetAnimations();
            (void)item->SetUserObject(kObjectPin, nullptr);
            delete pin;
        }
        (void)control->ResetAnimations();
        delete control;
        if (!item)
            continue;
        if (CWidget* parent = item->Parent())
            (void)parent->RemoveChildNoDelete(item, 0);
        // Its block goes: nothing may reach it through the item.
        (void)item->SetParent(nullptr);
        m_aSpareItems.emplace_back(KindOf(item), std::unique_ptr<CWidget>(item));
    }
    m_aItemControls.RemoveAll();
    m_pActiveLayerItem = nullptr;
}

CWidget* CQK4ToolboxPanel::NewItemWidget(long kind)
{
    for (auto it = m_aSpareItems.rbegin(); it != m_aSpareItems.rend(); ++it)
        if (it->first == kind)
        {
            CWidget* item = it->second.release();
            m_aSpareItems.erase(std::next(it).base());
            // The picture takes its full size again; the object sizes it.
            if (CWidget* picture = item->FindByID(kPictureID))
                (void)picture->SetSize(kThumbSize, kThumbSize, 0);
            return item;
        }
    return CCoWidget::CreateFromRes(kItemID, nullptr, nullptr);
}

// --- Lookups ---

CQK2Control* CQK4ToolboxPanel::ItemControlForUID(long uid) const
{
    for (long k = 0; k < m_aItemControls.GetSize(); ++k)
        if (UIDOf(m_aItemControls[k]->Root()) == uid)
            return m_aItemControls[k];
    return nullptr;
}

CWidget* CQK4ToolboxPanel::GetBaseForItemUID(long uid) const
{
    CQK2Control* control = ItemControlForUID(uid);
    return control ? control->Root() : nullptr;
}

// --- Rebuilding ---

long CQK4ToolboxPanel::RebuildListContents(long redraw)
{
    CListOperation operation(*this);
    if (m_fEditOpen)
        (void)HideNameEdit(0, 0);
    SpareAllItems();
    DeleteControlsIn(m_aSwatchControls, nullptr);
    m_pActiveLayerItem = nullptr;
    DeleteHeaderButtons(-1);
    // The plus widgets' buttons are the blocks' user objects.
    for (long k = 0; k < m_aBlocks.GetSize(); ++k)
        if (auto* plus = dynamic_cast<CQK2Control*>(m_aBlocks[k]->GetUserObject(kObjectPlus)))
        {
            (void)m_aBlocks[k]->SetUserObject(kObjectPlus, nullptr);
            m_aDetachedControls.push_back(std::unique_ptr<CQK2Control>(plus));
        }
    m_aBlocks.RemoveAll();
    if (m_pList)
        while (m_pList->ChildCount() > 0)
            Detach(m_pList->Child(0));
    FreeDetached();

    CQK4Toolbox* box = Box();
    if (!box || !m_pList)
        return PositionListContents(redraw, -1);
    (void)SetupSwatches(0);
    m_fRebuilding = true;
    std::set<long> kinds;
    for (long k = 0; k < box->UserObjectCount(); ++k)
        if (CQK4ToolboxObject* object = box->GetUserObjectByIndex(k))
        {
            (void)AddItem(object, 0, 0); // an item that cannot be made is left out
            kinds.insert(long(object->m_nType));
        }
    m_fRebuilding = false;
    for (long kind : kinds)
        (void)LayoutBlockContents(kind, nullptr, 0);
    return PositionListContents(redraw, -1);
}

// --- Blocks ---

CWidget* CQK4ToolboxPanel::GetBlockForType(long kind, long create)
{
    for (long k = 0; k < m_aBlocks.GetSize(); ++k)
        if (KindOf(m_aBlocks[k]) == kind)
            return m_aBlocks[k];
    if (!create || !m_pList)
        return nullptr;
    CWidget* block = CCoWidget::CreateFromRes(kBlockID, nullptr, nullptr);
    if (!block)
        return nullptr;
    if (m_pList->AddChild(block, 0))
    {
        delete block;
        return nullptr;
    }
    (void)block->SetUserData(kDataKind, uint32_t(kind));
    (void)block->SetUserData(kDataCollapsed, 0);
    (void)block->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 1);
    if (CWidget* header = block->FindByID(kHeaderID))
    {
        if (auto* shaded = dynamic_cast<CCoWidget*>(header))
            (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);
        (void)header->SetUserData(kDataKind, uint32_t(kind));
        (void)AddControl(new CQK2Button, header, 0, kHeaderID); // without it the block cannot fold
        if (auto* title = dynamic_cast<CTxWidget*>(header->FindByID(kTitleID)))
        {
            gCString text = TableText(toolboxpanellist::TitleText(kind));
            text.ToUpper();
            (void)title->SetText(text, 1, 0);
        }
    }

    // In the order of the titles in the current language; a block without
    // a title goes last.
    const gCString title = toolboxpanellist::TitleOf(block);
    long at = m_aBlocks.GetSize();
    if (!title.IsEmpty())
        for (long k = 0; k < m_aBlocks.GetSize(); ++k)
        {
            const gCString other = toolboxpanellist::TitleOf(m_aBlocks[k]);
            if (other.IsEmpty() || toolboxpanellist::Before(title, other))
            {
                at = k;
                break;
            }
        }
    if (m_aBlocks.InsertAt(at, block))
    {
        DeleteHeaderButtons(kind);
        Detach(block);
        FreeDetached();
        return nullptr;
    }
    if (kind == kSwatchKind)
        (void)AddSwatchPlusWidget(block);
    return block;
}

long CQK4ToolboxPanel::RemoveBlock(long kind, CWidget* block, long redraw, long onlyWhenEmpty)
{
    CListOperation operation(*this);
    if (!block)
        block = GetBlockForType(kind, 0);
    CWidget* contents = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!contents)
        return 6;
    if (onlyWhenEmpty && contents->ChildCount() > (kind == kSwatchKind ? 1 : 0))
        return 0;
    if (m_fEditOpen && kind == kSwatchKind)
        (void)HideNameEdit(0, 0);
    DeleteControlsIn(m_aSwatchControls, contents);
    DeleteControlsIn(m_aItemControls, contents);
    if (auto* plus = dynamic_cast<CQK2Control*>(block->GetUserObject(kObjectPlus)))
    {
        (void)block->SetUserObject(kObjectPlus, nullptr);
        m_aDetachedControls.push_back(std::unique_ptr<CQK2Control>(plus));
    }
    DeleteHeaderButtons(kind);
    for (long k = 0; k < m_aBlocks.GetSize(); ++k)
        if (m_aBlocks[k] == block)
        {
            m_aBlocks.RemoveAt(k, 1);
            break;
        }
    Detach(block);
    FreeDetached();
    return PositionListContents(redraw, -1);
}

long CQK4ToolboxPanel::AddWidgetToTypeBlock(long kind, CWidget* item, CWidget* block)
{
    if (!block)
        block = GetBlockForType(kind, 0);
    CWidget* contents = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!contents || !item)
        return 6;
    // At the bottom: AddChild would put it first.
    return contents->InsertChildAt(item, contents->ChildCount(), 0);
}

// --- Items ---

long CQK4ToolboxPanel::AddItem(CQK4ToolboxObject* object, long scrollTo, long ensureVisible)
{
    if (!object)
        return 0;
    CListOperation operation(*this);
    const long kind = long(object->m_nType);
    CWidget* block = GetBlockForType(kind, 1);
    if (!block)
        return 24;
    CWidget* item = NewItemWidget(kind);
    if (!item)
    {
        (void)RemoveBlock(kind, block, 0, 1);
        return 24;
    }
    // The ids first: the pin state and the name are found by them.
    (void)item->SetUserData(kDataUID, object->m_nUID);
    (void)item->SetUserData(kDataKind, uint32_t(kind));
    if (kind >= CQK4ToolboxObject::kLayer && kind <= CQK4ToolboxObject::kReference)
        (void)item->SetUserData(kDataGuide, toolboxpanellist::GuideOf(object));
    auto* button = new CQK2Button;
    if (button->SetupRoot(item, this, 0, -1))
    {
        delete button;
        delete item;
        (void)RemoveBlock(kind, block, 0, 1);
        return 24;
    }
    if (CWidget* pinWidget = item->FindByID(kPinButtonID))
    {
        auto* pin = new CQK2Button;
        if (pin->SetupRoot(pinWidget, this, 0, -1))
            delete pin; // the item does without
        else
        {
            pin->SetTipString(TableText(kPinTipText));
            (void)item->SetUserObject(kObjectPin, pin);
        }
    }
    (void)UpdateItemWorkbenchPin(long(int32_t(object->m_nUID)), 0, item, object);
    if (AddWidgetToTypeBlock(kind, item, block) || m_aItemControls.Add(button))
    {
        if (auto* pin = dynamic_cast<CQK2Control*>(item->GetUserObject(kObjectPin)))
        {
            (void)item->SetUserObject(kObjectPin, nullptr);
            delete pin;
        }
        delete button;
        if (item->Parent())
            (void)item->Parent()->RemoveChildNoDelete(item, 0);
        delete item;
        (void)RemoveBlock(kind, block, 0, 1);
        return 24;
    }
    (void)item->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 1);
    // A rebuild lays every block out once, at its end.
    if (!m_fRebuilding)
        (void)LayoutBlockContents(kind, block, 0);

    if (auto* picture = dynamic_cast<CImWidget*>(item->FindByID(kPictureID)))
    {
        gCRect bounds(0, 0, kThumbSize, kThumbSize);
        (void)object->SetupPreviewWidget(picture, &bounds);
        // The painting draws a layer's thumbnail into the picture it finds.
        if (kind == CQK4ToolboxObject::kLayer)
            (void)toolbox::OwnPicture(picture);
        (void)object->RenderUserObject(picture, 0);
    }
    (void)UpdateObjectName(long(int32_t(object->m_nUID)), 0, item, object);

    if (block->GetUserData(kDataCollapsed))
        (void)ToggleBlockCollapsed(kind, 0);
    if (scrollTo)
    {
        (void)PositionListContents(0, -1);
        (void)EnsureItemVisible(button, ensureVisible);
    }
    return 0;
}

long CQK4ToolboxPanel::RemoveItem(long uid, long redraw)
{
    CListOperation operation(*this);
    std::set<long> kinds;
    for (long k = m_aItemControls.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* control = m_aItemControls[k];
        CWidget* item = control->Root();
        if (uid != -1 && UIDOf(item) != uid)
            continue;
        kinds.insert(KindOf(item));
        m_aItemControls.RemoveAt(k, 1);
        DeleteControl(control);
    }
    if (uid == -1)
        return RebuildListContents(redraw);
    for (long kind : kinds)
    {
        CWidget* block = GetBlockForType(kind, 0);
        CWidget* contents = block ? block->FindByID(kBlockContentID) : nullptr;
        if (!contents)
            continue;
        if (contents->ChildCount() > 0)
            (void)LayoutBlockContents(kind, block, 0);
        else
            (void)RemoveBlock(kind, block, 0, 1);
    }
    return PositionListContents(redraw, -1);
}

long CQK4ToolboxPanel::UpdateObjectName(long uid, long redraw, CWidget* item, CQK4ToolboxObject* object)
{
    if (!item)
        item = GetBaseForItemUID(uid);
    if (!object)
        object = ObjectOfItem(item);
    if (!item || !object)
        return 6;
    auto* name = dynamic_cast<CTxWidget*>(item->FindByID(kNameID));
    if (!name)
        return 8;
    CListOperation operation(*this);
    // Each setting draws the text anew: the size only when it changes.
    if (name->FontPointHeight() != kNameFontSize)
        (void)name->SetFontPointHeight(kNameFontSize, 1, 0);
    (void)name->SetText(object->ObjectName(), 1, 0);
    const long room = long(item->Width()) - kItemNameRightSpace;
    // A point smaller at a time, at most six points, and never below the
    // smallest size that still reads: a step that would go under it is
    // not taken.
    float size = name->FontPointHeight();
    for (int step = 0; step < kNameSteps && long(name->Width()) > room && size - 1.0f >= kNameMinFontSize; ++step)
    {
        size -= 1.0f;
        (void)name->SetFontPointHeight(size, 1, 0);
    }
    // Smaller text sits lower, so that it stays in the middle of the item.
    const long points = std::lround(double(size));
    if (points == 14)
        (void)name->SetYPos(kItemNameTop, 0);
    else if (points == 9 || points == 10)
        (void)name->SetYPos(15, 0);
    else if (points == 11 || points == 12)
        (void)name->SetYPos(13, 0);
    else if (points == 13)
        (void)name->SetYPos(12, 0);
    if (redraw)
        (void)item->InvalidateTotal(1);
    return 0;
}

long CQK4ToolboxPanel::UpdateItemWorkbenchPin(long uid, long redraw, CWidget* item, CQK4ToolboxObject* object)
{
    CListOperation operation(*this);
    CQK4Toolbox* box = Box();
    auto show = [&](CWidget* base, CQK4ToolboxObject* of)
    {
        if (!base || !of)
            return; // an item whose object has gone is left as it is
        const bool pinned = box && box->IsOnPinboard(of);
        if (auto* indicator = dynamic_cast<CImWidget*>(base->FindByID(kPinIndicatorID)))
            (void)indicator->SetImage(long(pinned ? 1 : 0), 0, 0);
        if (auto* pin = dynamic_cast<CQK2Control*>(base->GetUserObject(kObjectPin)))
            (void)pin->LockState(pinned ? 1 : 0, 1, 0);
        if (redraw)
            (void)base->InvalidateTotal(1);
    };
    if (uid == -1)
    {
        for (long k = 0; k < m_aItemControls.GetSize(); ++k)
        {
            CWidget* base = m_aItemControls[k]->Root();
            show(base, ObjectOfItem(base));
        }
        return 0;
    }
    if (!item)
        item = GetBaseForItemUID(uid);
    if (!object)
        object = ObjectOfItem(item);
    show(item, object);
    return 0;
}

// --- Layout ---

long CQK4ToolboxPanel::LayoutBlockContents(long kind, CWidget* block, long reposition)
{
    CListOperation operation(*this);
    if (!block)
        block = GetBlockForType(kind, 0);
    CWidget* contents = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!contents)
        return 6;
    long y = 1;
    if (kind == kSwatchKind)
    {
        if (const long r = LayoutSwatchBlockContents(block))
            return r;
        y = long(contents->Height());
    }
    else
    {
        for (long k = 0; k < contents->ChildCount(); ++k)
        {
            CWidget* child = contents->Child(k);
            // Moving a widget tells its whole subtree: only those that move
            // are told, so that an item added at the bottom moves nothing.
            if (child->ClientRect().left != 0 || child->ClientRect().top != y)
                (void)child->SetPosition(0, y, 0);
            y += long(child->Height()) + 1;
        }
    }
    CWidget* header = block->FindByID(kHeaderID);
    const long headerHeight = header ? long(header->Height()) : 0;
    (void)contents->SetYPos(headerHeight, 0);
    (void)contents->SetHeight(std::max(y - 1, 0L), 0);
    // A folded block keeps to its header, whatever it holds.
    const bool collapsed = block->GetUserData(kDataCollapsed) != 0;
    (void)block->SetHeight(headerHeight + (collapsed ? 0 : long(contents->Height())), 0);
    if (reposition)
        return PositionListContents(1, kind);
    return 0;
}

long CQK4ToolboxPanel::PositionListContents(long redraw, long fromKind)
{
    CListOperation operation(*this);
    if (!m_pList)
        return 0;
    long first = 0, y = 0;
    if (fromKind != -1)
        for (long k = 0; k < m_aBlocks.GetSize(); ++k)
            if (KindOf(m_aBlocks[k]) == fromKind)
            {
                first = k;
                y = k > 0 ? Bottom(m_aBlocks[k - 1]) + 1 : 0;
                break;
            }
    for (long k = first; k < m_aBlocks.GetSize(); ++k)
    {
        (void)m_aBlocks[k]->SetYPos(y, 0);
        y = Bottom(m_aBlocks[k]) + 1;
    }
    return SetScrollingPaneHeight(std::max(y - 1, 0L), redraw);
}

long CQK4ToolboxPanel::SetScrollingPaneHeight(long height, long redraw)
{
    CListOperation operation(*this);
    if (!m_pList || !m_pListView)
        return 0;
    (void)m_pList->SetHeight(height, 0);
    const long view = m_pListView->Height();
    // No space below the list while it is scrolled, none above it ever.
    if (Bottom(m_pList) < view)
        (void)m_pList->SetYPos(view - height, 0);
    if (m_pList->ClientRect().top > 0)
        (void)m_pList->SetYPos(0, 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->ContentSizeChanged(0);
    if (redraw)
        Redraw();
    return 0;
}

long CQK4ToolboxPanel::EnsureItemVisible(CQK2Control* control, long redraw)
{
    CListOperation operation(*this);
    CWidget* widget = control ? control->Root() : nullptr;
    if (widget && m_pListView && m_pList)
    {
        const long top = OffsetIn(widget, m_pListView).y;
        const long bottom = top + long(widget->Height());
        const long view = m_pListView->Height();
        if (!(top >= 1 && bottom < view))
        {
            if (top < 0)
                (void)m_pList->MoveRelative(0, -top, 0);
            else if (bottom > view)
                (void)m_pList->MoveRelative(0, view - bottom, 0);
            if (m_pScrollBar)
                (void)m_pScrollBar->SetGripPos(0);
        }
    }
    if (redraw)
        Redraw();
    return 0;
}

long CQK4ToolboxPanel::ToggleBlockCollapsed(long kind, long redraw)
{
    CListOperation operation(*this);
    CWidget* block = GetBlockForType(kind, 0);
    CWidget* header = block ? block->FindByID(kHeaderID) : nullptr;
    CWidget* contents = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!header || !contents)
        return 0;
    const bool collapsed = block->GetUserData(kDataCollapsed) == 0;
    if (collapsed && m_fEditOpen && kind == kSwatchKind)
        (void)HideNameEdit(1, 0);
    (void)block->SetUserData(kDataCollapsed, collapsed ? 1 : 0);
    (void)contents->SetVisibility(collapsed ? 0 : 1, 0);
    (void)block->SetHeight(long(header->Height()) + (collapsed ? 0 : long(contents->Height())), 0);
    if (auto* indicator = dynamic_cast<CImWidget*>(header->FindByID(kIndicatorID)))
        (void)indicator->SetImage(long(collapsed ? 1 : 0), 0, 0);
    return PositionListContents(redraw, kind);
}
