// The swatch pane's renaming in place: the name editor laid over a row,
// soft-modal while it is open, and what a typed name is kept as.
#include "CBackdrop.h"
#include "CPaletteWindow.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchPane.h"
#include "CQK3TextEdit.h"
#include "CSwatchNameEdit.h"
#include "CTxEdWidget.h"
#include "MessageIds.h"

long CQK3SwatchPane::EditedSwatch() const
{
    CWidget* widget = m_pNameEdit ? m_pNameEdit->Root() : nullptr;
    return widget ? long(int32_t(widget->GetUserData(kDataUID))) : -1;
}

gCString CQK3SwatchPane::NameFromTyped(const gCString& typed, const gCString& placeholder)
{
    return CSwatchNameEdit::NameFromTyped(typed, placeholder, kMaxNameLength);
}

long CQK3SwatchPane::ShowEditForSwatch(long uid, long redraw)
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
    CQK3SwatchInfo* swatch = swatches && uid >= 0 ? swatches->SwatchByUID(uid) : nullptr;
    CQK2Control* control = swatch ? WidgetForSwatchByUID(uid) : nullptr;
    CWidget* row = control ? control->Root() : nullptr;
    if (!row)
        return 0;
    CTxEdWidget* editor = NameEditor();
    CWidget* field = m_pNameEdit ? m_pNameEdit->Root() : nullptr;
    if (!editor || !field || !field->Parent())
        return 22;
    if (redraw)
        (void)EnsureSwatchVisible(uid, control, 0);

    (void)field->SetUserData(kDataUID, uint32_t(int32_t(uid)));
    PlaceNameEdit();
    (void)field->SetVisibility(1, 0);
    (void)field->SetMeHighestPriority(0);

    const gCString name = swatch->m_csName == u"%%" ? TableText(kUnnamedText) : swatch->m_csName;
    (void)editor->SetText(CSwatchNameEdit::Clipped(name, kMaxNameLength), 1, 0);
    (void)editor->SetFocus(1);
    (void)editor->SelectText(0);

    // The keys go to the window that has the focus: a pane in a window of
    // its own takes it, or the painting's window would run the typed
    // letters as shortcuts.
    CSwatchNameEdit::Open(editor, PaletteWindow(), MainBackdrop(), MenuManager(), m_fEditOpen);
    if (redraw)
        Redraw();
    return 0;
}

void CQK3SwatchPane::PlaceNameEdit()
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

long CQK3SwatchPane::HideNameEdit(long commit, long redraw)
{
    CTxEdWidget* editor = NameEditor();
    CWidget* field = m_pNameEdit ? m_pNameEdit->Root() : nullptr;
    if (!editor || !field)
        return 22;
    // Only an open edit holds the count and the menus, and only it has a
    // name to give.
    const bool wasOpen = CSwatchNameEdit::Close(editor, MainBackdrop(), MenuManager(), m_fEditOpen);
    (void)field->SetVisibility(0, 0);

    long result = 0;
    CQK3SwatchManager* swatches = Swatches();
    const long uid = EditedSwatch();
    if (commit && wasOpen && swatches && uid >= 0)
    {
        const gCString name = NameFromTyped(editor->String(), TableText(kUnnamedText));
        // Looked up by its id: a swatch another view deleted meanwhile is
        // refused here, and the edit simply ends.
        result = swatches->SetSwatchData(uid, nullptr, name);
        if (result == 0)
            (void)SetUIData(msgSwatchAdded, this, int64_t(uid));
    }
    if (redraw)
        Redraw();
    return result;
}

long CQK3SwatchPane::EditMessage(void* context, CWidget*, uint32_t id, void*, uint64_t)
{
    auto* pane = static_cast<CQK3SwatchPane*>(context);
    // A press outside the field keeps what was typed.
    if (pane && id >= msgUnclaimedButtonDownL && id <= msgUnclaimedButtonDownR)
        (void)pane->HideNameEdit(1, 1);
    return 0;
}

long CQK3SwatchPane::EditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK3SwatchPane*>(context);
    if (pane && (key == kKeyEnter || key == kKeyReturn || key == kKeyEscape))
    {
        handled = widget;
        // The edit ends quietly whatever the swatch manager answers.
        (void)pane->HideNameEdit(key == kKeyEscape ? 0 : 1, 1);
        return 0;
    }
    handled = nullptr;
    return widget->KeyDown(handled, key);
}
