// The swatch pane's blocks and buttons: building them from the swatch
// manager's sets, laying out a block as a grid or a list, stacking the
// blocks in the list and scrolling it, collapsing and removing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK3ScrollBar.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchPane.h"
#include "CTxWidget.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace swatchpanelayout
{
// The bottom edge in the parent's coordinates, read back after a widget has been sized and placed.
// The stacking code puts the next widget at this value plus 1, which leaves one pixel between
// neighbours.
long Bottom(const CWidget* widget)
{
    return widget->ClientRect().top + widget->ClientRect().Height();
}

// A set stores the text %% for a swatch without a name. It has to be caught before display, where
// a placeholder text takes its place.
bool IsNoName(const gCString& name)
{
    return name == u"%%";
}
} // namespace swatchpanelayout

// The arrays keep display order and hold only real swatches. The plus button is kept on its block
// instead, so array sizes and indexes count swatches alone.
gCArray<CQK2Control*>* CQK3SwatchPane::ArrayForSwatchLocation(long set)
{
    return set == 0 ? &m_aGlobalControls : set == 1 ? &m_aLocalControls : nullptr;
}

// A linear search over both sets, the global one first. Plus buttons are in neither array, so they
// are never found here.
CQK2Control* CQK3SwatchPane::WidgetForSwatchByUID(long uid)
{
    for (gCArray<CQK2Control*>* array : {&m_aGlobalControls, &m_aLocalControls})
        for (long k = 0; k < array->GetSize(); ++k)
            if ((*array)[k] && UIDOf((*array)[k]->Root()) == uid)
                return (*array)[k];
    return nullptr;
}

// The root widget is read first because the control is gone by the time the widget is detached.
// Any array entry for the control dangles afterwards, so callers must take it out themselves.
void CQK3SwatchPane::DeleteSwatchControl(CQK2Control* control)
{
    if (!control)
        return;
    CWidget* widget = control->Root();
    delete control;
    Detach(widget);
}

void CQK3SwatchPane::Detach(CWidget* widget)
{
    if (!widget)
        return;
    // The widget may be the one whose press is being handled further up the
    // stack (a swatch deleted by its own click or menu): it leaves the tree
    // now and is deleted once no handler of the pane runs.
    if (CWidget* parent = widget->Parent())
        (void)parent->RemoveChildNoDelete(widget, 0);
    // From here the vector owns the widget. It is already out of the tree, so child counts and
    // layout no longer see it although the object still exists.
    m_aDetached.push_back(std::unique_ptr<CWidget>(widget));
}

// Does nothing while a click or menu handler is on the stack. The widgets then wait for a later
// call made at depth 0.
void CQK3SwatchPane::FreeDetached()
{
    if (m_nHandlerDepth == 0)
        m_aDetached.clear();
}

// --- Rebuilding ---

long CQK3SwatchPane::SetupSwatches(long set, long redraw)
{
    // Without a UI manager or a swatch manager the present buttons stay as they are and the call
    // still answers 0.
    CQK3SwatchManager* swatches = Swatches();
    if (!UIManager() || !swatches)
        return 0;
    FreeDetached();
    std::vector<long> rebuilt;
    // Buttons are created for all requested sets before anything is laid out, because
    // AddSwatchWidget leaves its button unplaced. A set value of 2 passes both tests, while any
    // value other than 0, 1 or 2 rebuilds nothing.
    for (long s : {0L, 1L})
    {
        if (set != s && set != 2)
            continue;
        (void)RemoveAllSwatches(s, 0);
        if (gCArray<CQK3SwatchInfo*>* array = swatches->SwatchArray(s))
            for (long k = 0; k < array->GetSize(); ++k)
                (void)AddSwatchWidget((*array)[k]); // a swatch without a button is left out
        rebuilt.push_back(s);
    }
    for (long s : rebuilt)
        (void)LayoutBlockContents(s, nullptr, 0); // an empty set has no block
    // Rebuilding one set restacks from its block down. Rebuilding both passes -1, since every
    // block may have changed height.
    return PositionListContents(redraw, set == 0 || set == 1 ? set : -1);
}

// Both sets are selected by -1 here, not by 2 as in SetupSwatches. The blocks keep their old
// heights, because only LayoutBlockContents measures them again, so a caller that wants them to
// shrink must lay them out afterwards.
long CQK3SwatchPane::RemoveAllSwatches(long set, long redraw)
{
    for (long s : {1L, 0L})
    {
        if (set != s && set != -1)
            continue;
        gCArray<CQK2Control*>* array = ArrayForSwatchLocation(s);
        for (long k = 0; k < array->GetSize(); ++k)
            DeleteSwatchControl((*array)[k]);
        // The entries point to deleted controls after the loop, so the array is emptied before
        // anything else can search it.
        array->RemoveAll();
    }
    return PositionListContents(redraw, -1);
}

// Makes the set's block on demand, hangs a new swatch widget in it and appends its button to the
// set's array. The position is not set here: the array order decides it in the next
// LayoutBlockContents.
CQK2Control* CQK3SwatchPane::AddSwatchWidget(CQK3SwatchInfo* swatch)
{
    gCArray<CQK2Control*>* array = swatch ? ArrayForSwatchLocation(swatch->m_nSet) : nullptr;
    CWidget* block = array ? GetBlockForLocation(swatch->m_nSet, 1) : nullptr;
    CWidget* content = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!content)
        return nullptr;
    CWidget* widget = CCoWidget::CreateFromRes(kSwatchID, nullptr, nullptr);
    if (!widget)
        return nullptr;
    // AddChild answers nonzero on failure. The content has not taken the widget then, so it is
    // deleted here.
    if (content->AddChild(widget, 0))
    {
        delete widget;
        return nullptr;
    }
    (void)widget->SetUserData(kDataUID, uint32_t(swatch->m_nUID));
    (void)widget->SetUserData(kDataSet, uint32_t(swatch->m_nSet));
    auto* button = new CQK2Button;
    if (button->SetupRoot(widget, this, 0, -1) || array->Add(button))
    {
        DeleteSwatchControl(button);
        return nullptr;
    }
    // A press reaches the button only through ancestors that take presses.
    (void)widget->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 1);
    (void)UpdateSwatchContents(swatch, button, 0);
    return button;
}

// Finds a block by the set in its user data, or builds it with its plus widget when create is set.
// The order of m_aBlocks is the stacking order from top to bottom, so where a new block is
// inserted matters.
CWidget* CQK3SwatchPane::GetBlockForLocation(long set, long create)
{
    for (long k = 0; k < m_aBlocks.GetSize(); ++k)
        if (SetOf(m_aBlocks[k]) == set)
            return m_aBlocks[k];
    if (!create || !m_pListContent || (set != 0 && set != 1))
        return nullptr;
    CWidget* block = CCoWidget::CreateFromRes(kBlockID, nullptr, nullptr);
    if (!block)
        return nullptr;
    if (m_pListContent->AddChild(block, 0))
    {
        delete block;
        return nullptr;
    }
    (void)block->SetUserData(kDataSet, uint32_t(set));
    (void)block->SetUserData(kDataCollapsed, 0);
    CWidget* header = block->FindByID(kHeaderID);
    if (set == 0)
    {
        // The global block is always there to see: no header to fold it.
        if (header)
            (void)block->RemoveChild(header, 0);
        // Inserted at the front so that the global block stays on top even when the painting's
        // block was made first.
        if (m_aBlocks.InsertAt(0, block))
        {
            (void)m_pListContent->RemoveChild(block, 0);
            return nullptr;
        }
    }
    else
    {
        if (auto* shaded = dynamic_cast<CCoWidget*>(header))
            (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);
        // The header carries the set too, because a click arrives with the header's control and
        // not with the block. Its button goes into the pane's general control list, from which
        // RemoveBlock must take it out again.
        if (header)
        {
            (void)header->SetUserData(kDataSet, uint32_t(set));
            (void)AddControl(new CQK2Button, header, 0, kHeaderID);
            if (auto* title = dynamic_cast<CTxWidget*>(header->FindByID(kTitleID)))
            {
                gCString text = TableText(kLocalTitleText);
                text.ToUpper();
                (void)title->SetText(text, 1, 0);
            }
        }
        if (m_aBlocks.Add(block))
        {
            (void)m_pListContent->RemoveChild(block, 0);
            return nullptr;
        }
    }
    (void)AddSwatchPlusWidget(set, block);
    (void)block->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 1);
    return block;
}

// Builds the plus widget from the same resource as a swatch, so the layout can treat both alike.
// Answers 6 without a block content, 24 when the widget or its button cannot be made, and 0 on
// success.
long CQK3SwatchPane::AddSwatchPlusWidget(long set, CWidget* block)
{
    CWidget* content = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!content)
        return 6;
    CWidget* widget = CCoWidget::CreateFromRes(kSwatchID, nullptr, nullptr);
    if (!widget)
        return 24;
    // The new id is what tells this widget from a real swatch, since both come from one resource.
    widget->SetResourceID(kPlusID);
    (void)widget->SetOpacity(kPlusOpacity, 0);
    (void)widget->SetUserData(kDataSet, uint32_t(set));
    if (auto* chip = dynamic_cast<CCoWidget*>(widget->FindByID(kChipID)))
    {
        (void)chip->DestroyEffectO(2);
        (void)chip->SetClientColour(CPixel(kPlusChipColour), 0);
        if (CMaskWidget* plus = CMaskWidget::CreateFromRes(kPlusID, nullptr, nullptr))
            if (chip->AddChild(plus, 0))
                delete plus;
    }
    if (auto* label = dynamic_cast<CTxWidget*>(widget->FindByID(kLabelID)))
        (void)label->SetText(TableText(kPlusText), 1, 0);
    if (content->AddChild(widget, 0))
    {
        delete widget;
        return 24;
    }
    auto* button = new CQK2Button;
    // The widget rests at opacity 180 and rises to 230 under the pointer.
    button->m_rRolloverOpacity = kPlusRollover;
    if (button->SetupRoot(widget, this, 0, -1))
    {
        delete button;
        (void)content->RemoveChild(widget, 0);
        return 24;
    }
    (void)block->SetUserObject(0, button);
    (void)widget->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 1);
    return 0;
}

// --- What a swatch shows ---

long CQK3SwatchPane::UpdateSwatchContents(CQK3SwatchInfo* swatch, CQK2Control* control, long redraw)
{
    if (!swatch || (swatch->m_nSet != 0 && swatch->m_nSet != 1))
        return 0;
    // Callers that have only the swatch may pass no control; it is then looked up by the swatch's
    // id. A swatch without a button is not an error and answers 0.
    if (!control)
        control = WidgetForSwatchByUID(swatch->m_nUID);
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget)
        return 0;
    if (auto* label = dynamic_cast<CTxWidget*>(widget->FindByID(kLabelID)))
    {
        // Every update starts again from the full size, because an earlier and longer name may
        // have left the label with a smaller font.
        long size = kNameFontSize;
        (void)label->SetFontPointHeight(float(size), 1, 0);
        if (swatchpanelayout::IsNoName(swatch->m_csName))
        {
            (void)label->SetText(TableText(kUnnamedText), 1, 0);
            (void)label->SetOpacity(kUnnamedOpacity, 0);
        }
        else
        {
            (void)label->SetText(swatch->m_csName, 1, 0);
            (void)label->SetOpacity(kNameOpacity, 0);
            // The room is the list's width less 35, so a list 200 wide gives a name 165 pixels.
            // The font drops one point at a time from 14 until the name fits or the size reaches
            // 9, which takes at most five steps. A name still too wide at 9 stays that way.
            const long room =
                (m_pListContent ? long(m_pListContent->Width()) : 0) - kNameRightSpace;
            for (int k = 0; k < 6 && long(label->Width()) > room && size >= kNameMinFontSize + 1;
                 ++k)
                (void)label->SetFontPointHeight(float(--size), 1, 0);
        }
        // Smaller text sits lower, so that it stays in the middle of the row.
        long top = kLabelTop;
        // Sizes 14 and 13 put the label at 6, sizes 12 and 11 at 7, and sizes 10 and 9 at 9.
        if (size <= 10)
            top = 9;
        else if (size <= 12)
            top = 7;
        else if (size == 13)
            top = 6;
        (void)label->SetYPos(top, 0);
    }
    if (auto* chip = dynamic_cast<CCoWidget*>(widget->FindByID(kChipID)))
        (void)chip->SetClientColour(swatch->m_pxColour, 0);
    if (redraw)
        (void)widget->InvalidateTotal(1);
    return 0;
}

// --- Laying out a block ---

long CQK3SwatchPane::LayoutBlockContents(long set, CWidget* block, long reposition)
{
    // Sizes and places the set's swatches with the plus widget last, then fits the content and the
    // block around them. The blocks below move only when reposition is set; otherwise the caller
    // must call PositionListContents.
    gCArray<CQK2Control*>* array = ArrayForSwatchLocation(set);
    if (!array)
        return 0;
    if (!block)
        block = GetBlockForLocation(set, 0);
    auto* content = block ? dynamic_cast<CCoWidget*>(block->FindByID(kBlockContentID)) : nullptr;
    if (!content)
        return 6;
    const long list = NamesShown();
    (void)content->SetClientColour(CPixel(list ? kListColour : kGridColour), 0);
    const long margin = list ? kListMargin : kGridMargin;
    long x = margin, y = margin, column = 0;

    std::vector<CQK2Control*> items;
    for (long k = 0; k < array->GetSize(); ++k)
        items.push_back((*array)[k]);
    // The plus button joins a temporary list, so one loop places everything and the set's array
    // stays free of it. A block without one gives null here, which the loop skips.
    auto* plus = dynamic_cast<CQK2Control*>(block->GetUserObject(0));
    items.push_back(plus);
    for (CQK2Control* control : items)
    {
        CWidget* widget = control ? control->Root() : nullptr;
        if (!widget)
            continue;
        auto* label = dynamic_cast<CTxWidget*>(widget->FindByID(kLabelID));
        CWidget* chip = widget->FindByID(kChipID);
        CWidget* part = widget->FindByID(kListPartID);
        if (list)
        {
            // The name is visible in the row, so the tip is cleared. In the grid the label is
            // hidden and its text becomes the tip.
            control->SetTipString(gCString());
            if (label)
                (void)label->SetVisibility(1, 0);
            (void)widget->SetSize(content->Width(), kRowHeight, 0);
            if (chip)
                (void)chip->SetXPos(kChipListX, 0);
            (void)widget->SetPosition(0, y, 0);
            if (part)
                (void)part->SetVisibility(1, 0);
            // Rows start at 1 and advance by 31. Two swatches and the plus sit at 1, 32 and 63,
            // which leaves y at 94 and gives the content a height of 93.
            y = swatchpanelayout::Bottom(widget) + 1;
            continue;
        }
        if (label)
        {
            (void)label->SetVisibility(0, 0);
            control->SetTipString(label->String());
        }
        (void)widget->SetSize(kGridCell, kGridCell, 0);
        if (chip)
            (void)chip->SetXPos(widget->Width() / 2 - chip->Width() / 2, 0);
        if (part)
            (void)part->SetVisibility(0, 0);
        // The wrap is tested before placing, so eight swatches alone do not open an empty row. The
        // plus wraps as well: after eight swatches it goes to x 4, y 26.
        if (column == kGridColumns)
        {
            x = kGridMargin;
            y += widget->Height();
            column = 0;
        }
        (void)widget->SetPosition(x, y, 0);
        x += widget->Width();
        // The plus is the last item and closes its row with the bottom margin. With three swatches
        // y goes from 4 to 30, and the content becomes 29 high.
        if (control == plus)
            y += widget->Height() + kGridMargin;
        else
            ++column;
    }

    CWidget* header = block->FindByID(kHeaderID);
    // The global block has no header, so its content starts at 0.
    const long headerHeight = header ? header->Height() : 0;
    (void)content->SetYPos(headerHeight, 0);
    (void)content->SetHeight(std::max(y - 1, 0L), 0);
    // A folded block keeps to its header, whatever it holds.
    const bool collapsed = block->GetUserData(kDataCollapsed) != 0;
    (void)block->SetHeight(headerHeight + (collapsed ? 0 : content->Height()), 0);
    if (reposition)
        return PositionListContents(1, set);
    return 0;
}

// --- Stacking and scrolling ---

long CQK3SwatchPane::PositionListContents(long redraw, long set)
{
    if (!m_pListContent)
        return 0;
    // Blocks above the given set have not moved, so stacking starts at its block from the bottom
    // of the one before. With -1, or a set that has no block, everything is stacked from 0.
    long first = 0, y = 0;
    if (set != -1)
        for (long k = 0; k < m_aBlocks.GetSize(); ++k)
            if (SetOf(m_aBlocks[k]) == set)
            {
                first = k;
                y = k > 0 ? swatchpanelayout::Bottom(m_aBlocks[k - 1]) + 1 : 0;
                break;
            }
    for (long k = first; k < m_aBlocks.GetSize(); ++k)
    {
        (void)m_aBlocks[k]->SetYPos(y, 0);
        y = swatchpanelayout::Bottom(m_aBlocks[k]) + 1;
    }
    // The last step added a gap that no block follows, so it is taken off again. Blocks of 93 and
    // 60 lie at 0 and 94 and give a height of 154. Without blocks the height is held at 0.
    return SetScrollingPaneHeight(std::max(y - 1, 0L), redraw);
}

long CQK3SwatchPane::SetScrollingPaneHeight(long height, long redraw)
{
    if (!m_pListContent || !m_pListContainer)
        return 0;
    (void)m_pListContent->SetHeight(height, 0);
    // The order of the two corrections matters. In a view of 300, a list of 400 whose bottom is at
    // 200 moves to -100. A list of 100 would first go to 200, and the second test brings it back
    // to 0.
    const long view = m_pListContainer->Height();
    // No space below the list while it is scrolled, none above it ever.
    if (swatchpanelayout::Bottom(m_pListContent) < view)
        (void)m_pListContent->SetYPos(view - height, 0);
    if (m_pListContent->ClientRect().top > 0)
        (void)m_pListContent->SetYPos(0, 0);
    // Told last, once the height and position of the list are final.
    if (m_pScrollBar)
        (void)m_pScrollBar->ContentSizeChanged(0);
    if (redraw)
        Redraw();
    return 0;
}

// Scrolls by the smallest distance that brings the whole swatch into view, and not at all while
// m_fNoScroll is set. The control may be null and is then looked up by uid.
long CQK3SwatchPane::EnsureSwatchVisible(long uid, CQK2Control* control, long redraw)
{
    if (!control && !m_fNoScroll)
        control = WidgetForSwatchByUID(uid);
    CWidget* widget = control ? control->Root() : nullptr;
    if (m_fNoScroll || !widget || !m_pListContainer || !m_pListContent)
    {
        if (redraw)
            Redraw();
        return 0;
    }
    const long top = OffsetIn(widget, m_pListContainer).y;
    const long bottom = top + widget->Height();
    const long view = m_pListContainer->Height();
    if (top > 0 && bottom < view)
    {
        if (redraw)
            Redraw();
        return 0;
    }
    // In a view of 300, a row from 290 to 320 moves the list by -20, and a row starting at -10
    // moves it by 10. The top is tested first, so it wins for a row that crosses both edges.
    if (top < 0)
        (void)m_pListContent->MoveRelative(0, -top, 0);
    else if (bottom > view)
        (void)m_pListContent->MoveRelative(0, view - bottom, 0);
    // The name field does not hang on the row it covers, so it has to be laid over the row again
    // after the list has moved.
    if (m_fEditOpen)
        PlaceNameEdit();
    if (m_pScrollBar)
        (void)m_pScrollBar->SetGripPos(0);
    if (redraw)
        Redraw();
    return 0;
}

// --- Collapsing and removing ---

long CQK3SwatchPane::ToggleBlockCollapsed(long set, long redraw)
{
    // Only looks for the block and never makes one. The global block has no header, so toggling it
    // changes nothing.
    CWidget* block = GetBlockForLocation(set, 0);
    CWidget* header = block ? block->FindByID(kHeaderID) : nullptr;
    CWidget* content = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!header || !content)
        return 0;
    // This is the new state, the opposite of the stored flag. The content keeps its full height
    // while hidden, so unfolding can restore the block's height without a new layout.
    const bool collapsed = block->GetUserData(kDataCollapsed) == 0;
    (void)block->SetUserData(kDataCollapsed, collapsed ? 1 : 0);
    (void)content->SetVisibility(collapsed ? 0 : 1, 0);
    (void)block->SetHeight(header->Height() + (collapsed ? 0 : content->Height()), 0);
    if (auto* indicator = dynamic_cast<CImWidget*>(header->FindByID(kIndicatorID)))
        (void)indicator->SetImage(long(collapsed ? 1 : 0), 0, 0);
    return PositionListContents(redraw, set);
}

// Removes one swatch's button or a whole set's, chosen by whether the record's set is -1. A swatch
// that has no button counts as already removed and answers 0.
long CQK3SwatchPane::RemoveSwatchWidget(const CQK3SwatchManager::CSwatchRetriever* which,
                                        long redraw, long relayout)
{
    if (!which)
        return 6;
    long set = -1;
    if (which->m_nSet == -1)
    {
        CQK2Control* control = WidgetForSwatchByUID(which->m_nUID);
        if (!control)
            return 0;
        // A record for one swatch names no set, so it is read from the widget before that is
        // detached; the layout below needs it.
        set = SetOf(control->Root());
        gCArray<CQK2Control*>* array = ArrayForSwatchLocation(set);
        for (long k = 0; array && k < array->GetSize(); ++k)
            if ((*array)[k] == control)
            {
                array->RemoveAt(k, 1);
                break;
            }
        DeleteSwatchControl(control);
    }
    else if (gCArray<CQK2Control*>* array = ArrayForSwatchLocation(which->m_nSet))
    {
        set = which->m_nSet;
        for (long k = 0; k < array->GetSize(); ++k)
            DeleteSwatchControl((*array)[k]);
        array->RemoveAll();
    }
    else
        return 0;
    // The buttons are gone at this point, but the block keeps its old size and gaps until it is
    // next laid out.
    if (!relayout)
        return 0;
    gCArray<CQK2Control*>* array = ArrayForSwatchLocation(set);
    // While swatches remain, the block closes up around them. When the last one has gone, the
    // block itself is removed.
    if (array && array->GetSize() > 0)
        return LayoutBlockContents(set, nullptr, redraw);
    return RemoveBlock(set, nullptr, redraw, 1);
}

long CQK3SwatchPane::RemoveBlock(long set, CWidget* block, long redraw, long onlyWhenEmpty)
{
    if (!block)
        block = GetBlockForLocation(set, 0);
    if (!block)
        return 6;
    CWidget* content = block->FindByID(kBlockContentID);
    // The plus widget is always counted as one child, so more than one means that swatches remain.
    // Detached swatches have left the tree and do not count.
    if (onlyWhenEmpty && content && content->ChildCount() > 1)
        return 0;
    // Runs from the end because RemoveAt shifts the later entries down. The same holds for the
    // control list below.
    if (gCArray<CQK2Control*>* array = ArrayForSwatchLocation(set))
        for (long k = array->GetSize() - 1; k >= 0; --k)
        {
            CQK2Control* control = (*array)[k];
            if (control && control->Root() && control->Root()->Parent() == content)
            {
                array->RemoveAt(k, 1);
                DeleteSwatchControl(control);
            }
        }
    for (long k = m_aControls.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* control = m_aControls[k];
        // The header's button must go before the block: its set is read from the header widget,
        // which belongs to the block's tree.
        if (control->ID() == kHeaderID && SetOf(control->Root()) == set)
        {
            m_aControls.RemoveAt(k, 1);
            delete control;
        }
    }
    for (long k = 0; k < m_aBlocks.GetSize(); ++k)
        if (m_aBlocks[k] == block)
        {
            m_aBlocks.RemoveAt(k, 1);
            break;
        }
    // The block leaves the list at once, but is deleted only when no handler runs, since one of
    // its own widgets may have started the removal.
    Detach(block);
    // The removed block can no longer serve as a starting point, so all the remaining ones are
    // stacked again from the top.
    return PositionListContents(redraw, -1);
}
