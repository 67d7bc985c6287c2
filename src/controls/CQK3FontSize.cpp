/*
 * Keeps a font size as text in a numeric field and lets it change by typing or from a menu. A
 * first press on the field saves the size shown, selects the text and makes the editor modal; the
 * key and message callbacks then decide how the edit ends. Return and a press elsewhere go through
 * Commit, Escape puts the saved size back, and both paths meet in EndEdit. Menu choices arrive in
 * ProcessLocalData and skip the edit path. LocalSetup has to run first, since the editor is
 * reached through the field it creates.
 */
#include "CQK3FontSize.h"

#include "CBackdrop.h"
#include "CQK3PushButton.h"
#include "CQK3TextEdit.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "CWidget.h"
#include "ChoiceListSupport.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace fontsize
{
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
// The sizes of the menu, in points: each item's id is its size.
constexpr int32_t kStandardSizes[] = {4, 6, 8, 9, 10, 11, 12, 14, 18, 24, 30, 36, 48, 60, 72};

gCString SizeText(long size)
{
    gCString text;
    text += size;
    return text;
}
} // namespace fontsize

CQK3FontSize::~CQK3FontSize()
{
    m_pField.reset();
    m_pMenuButton.reset();
}

CTxEdWidget* CQK3FontSize::Editor() const
{
    return m_pField ? m_pField->TextEdit() : nullptr;
}

// Parsed from the text at each call, as no number is stored beside it. Without a field the answer
// is 0, which Commit refuses as too small.
long CQK3FontSize::FieldSize() const
{
    return m_pField ? long(m_pField->String().Int32()) : 0;
}

// The modal state itself marks an edit; there is no flag of its own to keep in step.
bool CQK3FontSize::Editing() const
{
    CTxEdWidget* editor = Editor();
    return editor && CBackdrop::TopModal() == editor;
}

// Places the parts from left to right, each from the right edge of the one before, so the field
// must be moved before the button and the button before the unit. Label and unit may be absent.
long CQK3FontSize::LocalSetup(int64_t)
{
    CWidget* label = m_pRoot->FindByID(uint32_t(kLabelID));
    CWidget* fieldWidget = m_pRoot->FindByID(uint32_t(kFieldID));
    if (!fieldWidget)
        return 22;
    auto field = std::make_unique<CQK3TextEdit>();
    if (field->SetupRoot(fieldWidget, this, 0, -1))
        return 24;
    // Stored only once set up, so a failed setup destroys the new field here. Editor() finds the
    // text widget only after this line.
    m_pField = std::move(field);
    if (label)
        (void)fieldWidget->SetXPos(label->ClientRect().right + kGap, 0);
    (void)m_pField->SetNumeric(1, 1);
    if (CTxEdWidget* editor = Editor())
    {
        (void)editor->SetButtonDownL(&FontTextEditClick, this);
        (void)editor->SetMessage(&FontSizeEditMessage, this);
        (void)editor->SetKeyDown(&FontSizeEditKey, this);
    }
    CWidget* buttonWidget = m_pRoot->FindByID(uint32_t(kMenuButtonID));
    if (!buttonWidget)
        return 22;
    auto button = std::make_unique<CQK3PushButton>();
    if (button->SetupRoot(buttonWidget, this, kMenuButtonCreator, -1))
        return 24;
    m_pMenuButton = std::move(button);
    (void)buttonWidget->SetXPos(fieldWidget->ClientRect().right + kGap, 0);
    if (CWidget* unit = m_pRoot->FindByID(uint32_t(kUnitID)))
        (void)unit->SetXPos(buttonWidget->ClientRect().right + kGap, 0);
    FillSizeList();
    return 0;
}

void CQK3FontSize::FillSizeList()
{
    // The resource holds a stand-in; the first control of the run puts the
    // sizes in its place, and every later one finds them there.
    CTextList* list = choicelist::SharedList(kSizeListID);
    // After the first filling the first id is 4, no longer the mark, so later controls leave the
    // shared list alone.
    if (!list || list->GetCount() == 0 || list->ID(0) != kUnfilledListMark)
        return;
    (void)list->Clear();
    for (const int32_t size : fontsize::kStandardSizes)
        if (list->Add(fontsize::SizeText(size), size))
            return;
}

void CQK3FontSize::UpdatePointValue(float size, long redraw)
{
    if (CTxEdWidget* editor = Editor())
        (void)editor->SetText(fontsize::SizeText(choicelist::Rounded(size)), 1, redraw);
}

void CQK3FontSize::HandlePopupSelection(long menuID, long itemID)
{
    if (menuID != kSizeListID)
        return;
    UpdatePointValue(float(itemID), 1);
    // Only the address of this local is sent, so a receiver must read the size before Notify
    // returns.
    float size = float(itemID);
    (void)Notify(msgControlValueChanged, &size);
}

long CQK3FontSize::ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag)
{
    switch (code)
    {
    case msgControlClicked:
        // The sender arrives as a bare address, so the button is converted to its CQK2Control base
        // before comparing; another base of the same object could have another address.
        if (m_pMenuButton && data == static_cast<const void*>(static_cast<const CQK2Control*>(m_pMenuButton.get())) &&
            m_pMenuButton->ID() == kMenuButtonID)
            OpenSizeMenu();
        return 0;
    case msgPopupMenuChoice:
        HandlePopupSelection(long(int32_t(reinterpret_cast<intptr_t>(data))), long(int32_t(value)));
        return 2;
    case msgControlValue:
    {
        // The value carries the address of a float: a non-zero flag shows the number found there,
        // zero writes the field's size to it.
        auto* real = reinterpret_cast<float*>(intptr_t(value));
        if (!real)
            return 0;
        if (flag)
            UpdatePointValue(*real, 0);
        else
            *real = float(FieldSize());
        return 0;
    }
    default:
        return 0;
    }
}

void CQK3FontSize::OpenSizeMenu()
{
    CTextList* list = choicelist::SharedList(kSizeListID);
    if (!list)
        return;
    // The current size is ticked only when it is one of the menu's.
    const int32_t size = int32_t(FieldSize());
    (void)choicelist::OpenListMenu(list, kSizeListID, list->Index(size) >= 0, size, this);
}

void CQK3FontSize::EndEdit()
{
    CTxEdWidget* editor = Editor();
    if (!editor)
        return;
    CBackdrop* backdrop = editor->Backdrop();
    // Ends the modal state only when this editor holds it, so that another widget's stays
    // untouched.
    if (backdrop && CBackdrop::TopModal() == editor)
        (void)backdrop->EndModal();
    if (backdrop)
        (void)backdrop->SetFocus(0);
    (void)editor->UnselectText(1);
}

// The edit is over before the target hears of the size, and the typed text is still in the field
// to be read. An empty field reads as 0 and 1200 is too large, so both bring the saved size back;
// 1000 is still reported.
void CQK3FontSize::Commit()
{
    EndEdit();
    const long size = FieldSize();
    // A size the renderer cannot draw must not reach the text tool.
    if (size < kSmallestSize || size > kLargestSize)
    {
        UpdatePointValue(m_rSavedSize, 1);
        return;
    }
    float reported = float(size);
    (void)Notify(msgControlValueChanged, &reported);
}

long CQK3FontSize::FontTextEditClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* self = static_cast<CQK3FontSize*>(context);
    // A press inside the field while editing places the caret.
    if (CBackdrop::TopModal() == widget)
        return widget->ButtonDownL(handled, point);
    handled = widget;
    CTxEdWidget* editor = self->Editor();
    if (!editor)
        return 0;
    // Must be taken before any typing, because the text about to be edited is the only place the
    // size is held.
    self->m_rSavedSize = float(self->FieldSize());
    (void)editor->SetFocus(1);
    (void)editor->SelectText(1);
    if (CBackdrop* backdrop = editor->Backdrop())
        (void)backdrop->DoSoftModal(editor);
    return 0;
}

long CQK3FontSize::FontSizeEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* self = static_cast<CQK3FontSize*>(context);
    switch (key)
    {
    case fontsize::kKeyReturn:
        handled = widget;
        self->Commit();
        return 0;
    case fontsize::kKeyEscape:
        handled = widget;
        self->UpdatePointValue(self->m_rSavedSize, 0);
        self->EndEdit();
        return 0;
    // Everything else goes to the widget's own key handling, which does the typing.
    default:
        return widget->KeyDown(handled, key);
    }
}

long CQK3FontSize::FontSizeEditMessage(void* context, CWidget* widget, uint32_t id, void*, uint64_t)
{
    auto* self = static_cast<CQK3FontSize*>(context);
    if (id != msgUnclaimedButtonDownL && id != msgUnclaimedButtonDownM && id != msgUnclaimedButtonDownR)
        return 0;
    // Without an edit under way a press elsewhere must not commit, or the target would be sent a
    // size nobody had typed.
    if (widget != self->Editor() || !self->Editing())
        return 0;
    // A press elsewhere ends the edit as Return does.
    self->Commit();
    return 0;
}

long CQK3FontSize::ResetAnimations()
{
    return m_pMenuButton ? m_pMenuButton->ResetAnimations() : 0;
}

long CQK3FontSize::UpdateCustomColourItems(CPixel colour, long redraw)
{
    return m_pMenuButton ? m_pMenuButton->UpdateCustomColourItems(colour, redraw) : 0;
}
