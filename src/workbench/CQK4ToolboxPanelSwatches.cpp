// The toolbox panel's block of the painting's swatches (kind 1): the
// swatch widgets and the plus widget, the grid and the named list, and the
// name editor laid over a swatch's row while it is renamed.
#include <algorithm>
#include <cmath>

#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CMaskWidget.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ScrollBar.h"
#include "CQK3SwatchInfo.h"
#include "CQK3TextEdit.h"
#include "CQK4ToolboxPanel.h"
#include "CSwatchNameEdit.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "ToolboxSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace toolboxpanelswatches
{
// In the list layout this gives the first y below a placed row, from which the next row's position
// is counted.
long Bottom(const CWidget* widget)
{
    return widget->ClientRect().top + widget->ClientRect().Height();
}

// "%%" is the stored mark of a swatch without a name. It is never shown as it stands: both the
// label and the name editor put the table's unnamed text in its place.
bool IsNoName(const gCString& name)
{
    return name == u"%%";
}

} // namespace toolboxpanelswatches

// The interface is asked on each call and nothing is kept here, so the layout and the rename check
// follow the current mode. Whatever nonzero value comes back is turned into 1, which means the
// named list; 0 means the grid.
long CQK4ToolboxPanel::NamesShown() const
{
    int32_t named = 0;
    // Asking changes nothing, whatever the interface answers (unanswered:
    // without names).
    (void)const_cast<CQK4ToolboxPanel*>(this)->GetUIData(msgSwatchDisplayMode, this, toolbox::At(&named));
    return named ? 1 : 0;
}

// A linear search by the id stored on each root widget. The plus widget is not in
// m_aSwatchControls, so looking up its id of -1 does not find it.
CQK2Control* CQK4ToolboxPanel::WidgetForSwatchByUID(long uid) const
{
    for (long k = 0; k < m_aSwatchControls.GetSize(); ++k)
        if (UIDOf(m_aSwatchControls[k]->Root()) == uid)
            return m_aSwatchControls[k];
    return nullptr;
}

// --- Building ---

long CQK4ToolboxPanel::SetupSwatches(long reposition)
{
    // Rebuilds the block from nothing: the old widgets go first, then one is added per swatch in
    // the manager's order, and the layout runs once at the end rather than after each addition.
    CQK3SwatchManager* swatches = Swatches();
    if (!UIManager() || !swatches)
        return 0;
    CListOperation operation(*this);
    (void)RemoveAllSwatches(0);
    if (gCArray<CQK3SwatchInfo*>* set = swatches->SwatchArray(kSwatchKind))
        for (long k = 0; k < set->GetSize(); ++k)
            (void)AddSwatchWidget((*set)[k]); // a swatch without a widget is left out
    (void)LayoutBlockContents(kSwatchKind, nullptr, 0); // no swatches: no block
    if (reposition)
        return PositionListContents(reposition, 1);
    return 0;
}

// Naming the whole set sends RemoveSwatchWidget into its first branch. Relayout is on, so the
// emptied block is removed as well.
long CQK4ToolboxPanel::RemoveAllSwatches(long redraw)
{
    const CQK3SwatchManager::CSwatchRetriever all{-1, 1};
    return RemoveSwatchWidget(&all, redraw, 1);
}

// Makes the widget and its button and puts them in the block, but does not place them: the caller
// must run the block's layout afterwards. Until both the insertion and the array have succeeded,
// this method owns the two objects and deletes them on failure.
CQK2Control* CQK4ToolboxPanel::AddSwatchWidget(CQK3SwatchInfo* swatch)
{
    if (!swatch)
        return nullptr;
    CListOperation operation(*this);
    CWidget* block = GetBlockForType(kSwatchKind, 1);
    CWidget* contents = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!contents)
        return nullptr;
    CWidget* widget = CCoWidget::CreateFromRes(kSwatchID, nullptr, nullptr);
    if (!widget)
        return nullptr;
    (void)widget->SetUserData(kDataUID, uint32_t(swatch->m_nUID));
    (void)widget->SetUserData(kDataKind, uint32_t(kSwatchKind));
    // The button is handed straight to UpdateSwatchContents below, because it is not yet in
    // m_aSwatchControls and a search by id would miss it.
    auto* button = new CQK2Button;
    if (button->SetupRoot(widget, this, 0, -1))
    {
        delete button;
        delete widget;
        return nullptr;
    }
    (void)UpdateSwatchContents(swatch, button, 0);
    // The plus widget stays the last child of the contents.
    CQK2Control* plus = dynamic_cast<CQK2Control*>(block->GetUserObject(kObjectPlus));
    // With three swatches and the plus at index 3, the new widget goes in at 3 and the plus moves
    // to 4. With no plus, or one that is not found among the children, the widget is appended.
    const long at = plus && plus->Root() ? contents->GetChildIndex(plus->Root()) : contents->ChildCount();
    // A nonzero result means failure. The array is tried only once the widget has been inserted,
    // so a failure here may leave the widget with or without a parent.
    if (contents->InsertChildAt(widget, at < 0 ? contents->ChildCount() : at, 0) || m_aSwatchControls.Add(button))
    {
        delete button;
        // If the array refused the button, the widget is already a child, so it is detached
        // without being deleted and then deleted once below.
        if (widget->Parent())
            (void)widget->Parent()->RemoveChildNoDelete(widget, 0);
        delete widget;
        return nullptr;
    }
    (void)widget->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 1);
    return button;
}

// The plus is built from the same resource as a swatch, so the layout can treat both alike. Its
// button is kept as the block's user object and not in m_aSwatchControls, which keeps it out of
// the lookups, removals and counts of swatches.
CQK2Control* CQK4ToolboxPanel::AddSwatchPlusWidget(CWidget* block)
{
    CWidget* contents = block ? block->FindByID(kBlockContentID) : nullptr;
    if (!contents)
        return nullptr;
    CWidget* widget = CCoWidget::CreateFromRes(kSwatchID, nullptr, nullptr);
    if (!widget)
        return nullptr;
    widget->SetResourceID(kPlusID);
    (void)widget->SetOpacity(kPlusOpacity, 0);
    (void)widget->SetUserData(kDataKind, uint32_t(kSwatchKind));
    (void)widget->SetUserData(kDataUID, uint32_t(-1));
    if (auto* chip = dynamic_cast<CCoWidget*>(widget->FindByID(kChipID)))
    {
        (void)chip->DestroyEffectO(2);
        (void)chip->SetClientColour(CPixel(kPlusChipColour), 0);
        // The chip takes over the mask when AddChild succeeds; on failure it is still ours to
        // delete.
        if (CMaskWidget* plus = CMaskWidget::CreateFromRes(kPlusID, nullptr, nullptr))
            if (chip->AddChild(plus, 0))
                delete plus;
    }
    if (auto* label = dynamic_cast<CTxWidget*>(widget->FindByID(kLabelID)))
        (void)label->SetText(TableText(kPlusText), 1, 0);
    if (contents->AddChild(widget, 0))
    {
        delete widget;
        return nullptr;
    }
    auto* button = new CQK2Button;
    button->m_rRolloverOpacity = kPlusRollover;
    if (button->SetupRoot(widget, this, 0, -1))
    {
        // Unlike in AddSwatchWidget, the widget is already in the contents when the button is set
        // up, so a failure has to take it out again through its parent.
        delete button;
        (void)contents->RemoveChild(widget, 0);
        return nullptr;
    }
    (void)block->SetUserObject(kObjectPlus, button);
    (void)widget->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 1);
    return button;
}

// The control may be null, in which case it is looked up by the swatch's id. A missing swatch or
// widget is not an error: nothing changes and 0 is returned.
long CQK4ToolboxPanel::UpdateSwatchContents(CQK3SwatchInfo* swatch, CQK2Control* control, long redraw)
{
    if (!swatch)
        return 0;
    if (!control)
        control = WidgetForSwatchByUID(swatch->m_nUID);
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget)
        return 0;
    if (auto* label = dynamic_cast<CTxWidget*>(widget->FindByID(kLabelID)))
    {
        // Each update starts again from the full size, so a name that has become shorter gets its
        // larger text back.
        float size = kNameFontSize;
        (void)label->SetFontPointHeight(size, 1, 0);
        if (toolboxpanelswatches::IsNoName(swatch->m_csName))
        {
            (void)label->SetText(TableText(kUnnamedText), 1, 0);
            (void)label->SetOpacity(kUnnamedOpacity, 0);
        }
        else
        {
            (void)label->SetText(swatch->m_csName, 1, 0);
            (void)label->SetOpacity(kNameOpacity, 0);
            const long room = (m_pList ? long(m_pList->Width()) : 0) - kSwatchNameRightSpace;
            // The width is read again after each step of one point. The loop ends when the name
            // fits, when kNameSteps are used up, or when one more step would go below
            // kNameMinFontSize; a name still too wide then stays so.
            for (int step = 0; step < kNameSteps && long(label->Width()) > room && size - 1.0f >= kNameMinFontSize;
                 ++step)
            {
                size -= 1.0f;
                (void)label->SetFontPointHeight(size, 1, 0);
            }
        }
        // Smaller text sits lower, so that it stays in the middle of the row.
        const long points = std::lround(double(size));
        // Sizes outside 9 to 13 points keep the default top. A name shrunk to 11 points, for
        // example, has its label at y 7, and one at 10 points at y 9.
        long top = kSwatchLabelTop;
        if (points == 9 || points == 10)
            top = 9;
        else if (points == 11 || points == 12)
            top = 7;
        else if (points == 13)
            top = 6;
        (void)label->SetYPos(top, 0);
    }
    if (auto* chip = dynamic_cast<CCoWidget*>(widget->FindByID(kChipID)))
        (void)chip->SetClientColour(swatch->m_pxColour, 0);
    if (redraw)
        (void)widget->InvalidateTotal(1);
    return 0;
}

// --- Layout ---

long CQK4ToolboxPanel::LayoutSwatchBlockContents(CWidget* block)
{
    auto* contents = block ? dynamic_cast<CCoWidget*>(block->FindByID(kBlockContentID)) : nullptr;
    if (!contents)
        return 6;
    const long list = NamesShown();
    (void)contents->SetClientColour(CPixel(list ? kListColour : kGridColour), 0);
    long x = kGridMargin, y = list ? 1 : kGridMargin, column = 0;

    // The plus goes in last so that it follows the final swatch in either layout. It may be null,
    // which the loop skips.
    std::vector<CQK2Control*> items;
    for (long k = 0; k < m_aSwatchControls.GetSize(); ++k)
        items.push_back(m_aSwatchControls[k]);
    auto* plus = dynamic_cast<CQK2Control*>(block->GetUserObject(kObjectPlus));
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
            // The name is readable in the row itself, so the tip left from the grid is cleared.
            control->SetTipString(gCString());
            if (label)
                (void)label->SetVisibility(1, 0);
            if (part)
                (void)part->SetVisibility(1, 0);
            (void)widget->SetSize(contents->Width(), kRowHeight, 0);
            if (chip)
                (void)chip->SetXPos(kChipListX, 0);
            (void)widget->SetPosition(0, y, 0);
            // One pixel is left between rows, as above the first. With rows 20 high, say, the tops
            // fall at 1, 22 and 43.
            y = toolboxpanelswatches::Bottom(widget) + 1;
            continue;
        }
        if (label)
        {
            (void)label->SetVisibility(0, 0);
            // With the label hidden, the tip carries the name. It is read from the label, so
            // UpdateSwatchContents must have filled that first; an unnamed swatch gets the
            // placeholder as its tip.
            control->SetTipString(label->String());
        }
        if (part)
            (void)part->SetVisibility(0, 0);
        (void)widget->SetSize(kGridCell, kGridCell, 0);
        if (chip)
            (void)chip->SetXPos(widget->Width() / 2 - chip->Width() / 2, 0);
        // The wrap is tested before placing, not after, so a full last row does not open an empty
        // one by itself. With four columns and four swatches, say, it is the plus that starts the
        // second row.
        if (column == kGridColumns)
        {
            x = kGridMargin;
            y += widget->Height();
            column = 0;
        }
        (void)widget->SetPosition(x, y, 0);
        x += widget->Width();
        // The plus ends the grid: the height of the last row and the bottom margin are added here,
        // so that y becomes the height of the contents.
        if (control == plus)
        {
            x = 0;
            y += widget->Height() + kGridMargin;
        }
        else
            ++column;
    }
    // The block's layout takes one less as the contents' height.
    (void)contents->SetHeight(y, 0);
    return 0;
}

long CQK4ToolboxPanel::RemoveSwatchWidget(const CQK3SwatchManager::CSwatchRetriever* which, long redraw,
                                          long relayout)
{
    if (!which)
        return 6;
    CListOperation operation(*this);
    if (which->m_nSet == kSwatchKind)
    {
        // The editor lies over one of the rows about to go, so it is closed first, without storing
        // what was typed.
        if (m_fEditOpen)
            (void)HideNameEdit(0, 0);
        DeleteControlsIn(m_aSwatchControls, nullptr);
    }
    else if (which->m_nUID != -1)
    {
        CQK2Control* control = WidgetForSwatchByUID(which->m_nUID);
        if (!control)
            return 0;
        if (m_fEditOpen && EditedSwatch() == which->m_nUID)
            (void)HideNameEdit(0, 0);
        for (long k = 0; k < m_aSwatchControls.GetSize(); ++k)
            if (m_aSwatchControls[k] == control)
            {
                // The pointer leaves the array before the control is deleted, so no later search
                // can reach a deleted control.
                m_aSwatchControls.RemoveAt(k, 1);
                break;
            }
        DeleteControl(control);
    }
    else
        return 0;
    // Without relayout the remaining widgets keep their places, and the caller has to lay out the
    // block.
    if (!relayout)
        return 0;
    // While swatches remain the block is laid out again; once the last is gone the whole block is
    // removed. The check below asks for the block without creating one.
    if (m_aSwatchControls.GetSize() > 0)
        return LayoutBlockContents(kSwatchKind, nullptr, redraw);
    if (!GetBlockForType(kSwatchKind, 0))
        return 0;
    return RemoveBlock(kSwatchKind, nullptr, redraw, 1);
}

long CQK4ToolboxPanel::EnsureSwatchVisible(long uid, CQK2Control* control, long redraw)
{
    if (!control)
        control = WidgetForSwatchByUID(uid);
    if (!control)
    {
        if (redraw)
            Redraw();
        return 0;
    }
    (void)EnsureItemVisible(control, 0);
    // Scrolling may have moved the row, and the open editor has to follow it.
    if (m_fEditOpen)
        PlaceNameEdit();
    if (m_pScrollBar)
        (void)m_pScrollBar->SetGripPos(0);
    if (redraw)
        Redraw();
    return 0;
}

// --- The name editor ---

CTxEdWidget* CQK4ToolboxPanel::NameEditor() const
{
    return m_pNameEdit ? m_pNameEdit->TextEdit() : nullptr;
}

// The id is kept on the field as 32 unsigned bits. Going through int32_t brings 0xFFFFFFFF back as
// -1 where long is wider than 32 bits; otherwise it would read as 4294967295.
long CQK4ToolboxPanel::EditedSwatch() const
{
    CWidget* field = m_pNameEdit ? m_pNameEdit->Root() : nullptr;
    return field ? long(int32_t(field->GetUserData(kDataUID))) : -1;
}

gCString CQK4ToolboxPanel::NameFromTyped(const gCString& typed, const gCString& placeholder)
{
    return CSwatchNameEdit::NameFromTyped(typed, placeholder, kMaxNameLength);
}

// Relies on the id stored on the field to find the row, and does nothing if that row is gone. With
// a row 20 high and a field 16 high, the field starts 2 below the row's top.
void CQK4ToolboxPanel::PlaceNameEdit()
{
    CWidget* field = m_pNameEdit ? m_pNameEdit->Root() : nullptr;
    CQK2Control* control = field ? WidgetForSwatchByUID(EditedSwatch()) : nullptr;
    CWidget* row = control ? control->Root() : nullptr;
    if (!row || !field->Parent())
        return;
    // Over the row, in the middle of its height.
    const long top = OffsetIn(row, field->Parent()).y + (long(row->Height()) - long(field->Height())) / 2;
    (void)field->SetYPos(top, 0);
}

long CQK4ToolboxPanel::ShowEditForSwatch(long uid, long redraw)
{
    if (!Visible())
        return 0;
    // Names are typed only where they show.
    if (!NamesShown())
    {
        if (redraw)
            Redraw();
        return 0;
    }
    CQK3SwatchManager* swatches = Swatches();
    // Negative ids are refused, which covers the -1 carried by the plus widget.
    CQK3SwatchInfo* swatch = swatches && uid >= 0 ? swatches->SwatchByUID(uid) : nullptr;
    CQK2Control* control = swatch ? WidgetForSwatchByUID(uid) : nullptr;
    if (!control)
        return 0;
    CTxEdWidget* editor = NameEditor();
    CWidget* field = m_pNameEdit ? m_pNameEdit->Root() : nullptr;
    if (!editor || !field || !field->Parent())
        return 22;
    // A folded block opens to show the row being named.
    if (CWidget* block = GetBlockForType(kSwatchKind, 0); block && block->GetUserData(kDataCollapsed))
        (void)ToggleBlockCollapsed(kSwatchKind, 0);
    (void)EnsureSwatchVisible(uid, control, 0);

    (void)field->SetUserData(kDataUID, uint32_t(int32_t(uid)));
    // The order matters: the block is unfolded and scrolled and the id stored before this call,
    // because it reads both the id and the row's final position.
    PlaceNameEdit();
    (void)field->SetVisibility(1, 0);
    (void)field->SetMeHighestPriority(0);
    // The placeholder stands in for a missing name here, and HideNameEdit passes the same text to
    // NameFromTyped when the edit is committed.
    const gCString name = toolboxpanelswatches::IsNoName(swatch->m_csName) ? TableText(kUnnamedText) : swatch->m_csName;
    (void)editor->SetText(CSwatchNameEdit::Clipped(name, kMaxNameLength), 1, 0);
    if (redraw)
        Redraw();
    (void)editor->SetFocus(1);
    (void)editor->SelectText(0);

    // The keys go to the window with the focus: a panel in a window of its
    // own takes it, or the painting's window would run the typed letters as
    // shortcuts.
    CSwatchNameEdit::Open(editor, PaletteWindow(), MainBackdrop(), MenuManager(), m_fEditOpen);
    if (redraw)
        Redraw();
    return 0;
}

// With commit the typed name is stored, without it dropped. Returns 22 if there is no editor,
// otherwise the result of storing the name, or 0 if nothing was to be stored. Calling it with the
// editor already closed stores nothing.
long CQK4ToolboxPanel::HideNameEdit(long commit, long redraw)
{
    CTxEdWidget* editor = NameEditor();
    CWidget* field = m_pNameEdit ? m_pNameEdit->Root() : nullptr;
    if (!editor || !field)
        return 22;
    // Only an open editor holds the modal count and the menus, and only it
    // has a name to give.
    const bool wasOpen = CSwatchNameEdit::Close(editor, MainBackdrop(), MenuManager(), m_fEditOpen);
    (void)field->SetVisibility(0, 0);

    long result = 0;
    CQK3SwatchManager* swatches = Swatches();
    const long uid = EditedSwatch();
    if (commit && wasOpen && swatches && uid >= 0)
    {
        const gCString name = NameFromTyped(editor->String(), TableText(kUnnamedText));
        // By its id: a swatch deleted meanwhile is refused there, and the
        // edit simply ends with the old name kept.
        result = swatches->SetSwatchData(uid, nullptr, name);
        // Sent only once the manager has accepted the name.
        if (result == 0)
            (void)SetUIData(msgSwatchAdded, this, int64_t(uid));
    }
    if (redraw)
        Redraw();
    return result;
}

long CQK4ToolboxPanel::EditMessage(void* context, CWidget*, uint32_t id, void*, uint64_t)
{
    // The context is the panel itself. The test takes the button messages as one range of ids,
    // from the left to the right button.
    auto* panel = static_cast<CQK4ToolboxPanel*>(context);
    // A press outside the field keeps what was typed.
    if (panel && id >= msgUnclaimedButtonDownL && id <= msgUnclaimedButtonDownR)
        (void)panel->HideNameEdit(1, 1);
    return 0;
}

long CQK4ToolboxPanel::EditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* panel = static_cast<CQK4ToolboxPanel*>(context);
    // Enter and Return store the name and Escape drops it. The key is reported as handled by the
    // field and is not passed on to it.
    if (panel && (key == kKeyEnter || key == kKeyReturn || key == kKeyEscape))
    {
        handled = widget;
        (void)panel->HideNameEdit(key == kKeyEscape ? 0 : 1, 1);
        return 0;
    }
    // Other keys are ordinary typing: the field's own KeyDown gets them and says through handled
    // who took the key.
    handled = nullptr;
    return widget->KeyDown(handled, key);
}
