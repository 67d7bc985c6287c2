/*
 * Runs the dialog that captures a key combination. Showing it lays out the text, turns capture on
 * in the shortcut handler and moves the dialog to the pointer; each key then arrives in
 * HandleIncomingShortcut, which closes the dialog, ignores the key or stores it. The custom data
 * is the single record of the combination: storing writes there and the display is rebuilt from
 * it. Hiding turns capture off again.
 */
#include "CQK3AssignShortcutDialog.h"

#include "CAppBase.h"
#include "CQK3ShortcutHandler.h"
#include "CQK3ShortcutManager.h"
#include "CQK3UIManagerFace.h"
#include "CShortcutKeyData.h"
#include "CTxWidget.h"
#include "gCStringTable.h"

namespace assignshortcutdialog
{
constexpr uint32_t kReturn = 13, kEscape = 27, kBackspace = 8, kDelete = 127;
// F13 to F20, and a key the key path could not give a code.
constexpr uint32_t kF13 = 0xFFFFFF14, kF20 = 0xFFFFFF1B, kNoCode = 143;

gCString Field(uint32_t id, long field)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, field) : gCStringTable::ErrorText();
}

bool Missing(const gCString& text)
{
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}
} // namespace assignshortcutdialog

CQK3AssignShortcutDialog::CQK3AssignShortcutDialog()
{
    m_nPanelID = kPanelID;
    m_fDestroyOnHide = 1;
}

CQK3AssignShortcutDialog::~CQK3AssignShortcutDialog() = default;

CQK3ShortcutHandler* CQK3AssignShortcutDialog::Handler() const
{
    // Any missing link in the chain gives null, and SetCapture then does nothing.
    CQK3UIManagerFace* ui = UIManager();
    auto* manager = ui ? dynamic_cast<CQK3ShortcutManager*>(ui->Manager(CQK3ShortcutManager::kManagerKey)) : nullptr;
    return manager ? manager->Handler() : nullptr;
}

void CQK3AssignShortcutDialog::SetCapture(int32_t on)
{
    if (CQK3ShortcutHandler* handler = Handler())
        handler->m_fActiveInModal = on;
}

long CQK3AssignShortcutDialog::PrepareForShow(long animate, long redraw, int64_t value)
{
    if (long r = CQK3YesNoDialog::PrepareForShow(animate, redraw, value))
        return r;
    if (!m_pShortcutText && m_pRoot)
        m_pShortcutText = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kShortcutTextID));
    // The order matters: the text is placed first, then the height is taken from its new bottom
    // edge. A message ending at 60 puts the text at 68; if the text then ends at 90, the height
    // becomes 134.
    if (m_pShortcutText)
    {
        if (CWidget* message = m_pRoot->FindByID(kMessageID))
        {
            (void)m_pShortcutText->SetYPos(long(message->ClientRect().bottom) + kTextGap, 0);
            (void)SetHeight(long(m_pShortcutText->ClientRect().bottom) + kBelowText, 0);
        }
        UpdateShortcutText(0);
    }
    // Reached only when the base dialog's preparation succeeded, so a failed show does not turn
    // capture on.
    SetCapture(1);
    if (m_pXForm && CAppBase::m_pApp)
    {
        const gCPoint at = CAppBase::m_pApp->CursorLoc();
        CWidget::CPositioner place;
        place.m_rX = float(at.x);
        place.m_rY = float(at.y);
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eScreenOfPoint, 0);
    }
    return 0;
}

long CQK3AssignShortcutDialog::PrepareForHide(long, long, int64_t)
{
    SetCapture(0);
    return 0;
}

long CQK3AssignShortcutDialog::HandleIncomingShortcut(uint32_t key, long shift, long command, long option)
{
    using namespace assignshortcutdialog;
    // Modifiers are not looked at here, so Return and Escape close the dialog with any of them
    // held. The dialog is destroyed on hiding, so nothing after Hide may use its members.
    if (key == kReturn)
        (void)Hide(0, 1, kFirstButtonID);
    else if (key == kEscape)
        (void)Hide(0, 1, 0);
    else if ((key >= kF13 && key <= kF20) || key == kNoCode)
    {
        // No shortcut can hold these keys: the last combination stays.
    }
    else
        StoreLocalShortcut(key == kBackspace ? kDelete : key, command, option, shift, 1);
    return 2;
}

void CQK3AssignShortcutDialog::SetCustomData(int32_t key, int64_t value)
{
    // Replacing an existing entry keeps repeated presses from piling up duplicates of a key.
    for (long k = 0; k < m_aCustomData.GetSize(); ++k)
        if (m_aCustomData[k].m_nKey == key)
        {
            (void)m_aCustomData.SetAt(k, CQK3YesNoCustomData(key, value)); // in range
            return;
        }
    (void)m_aCustomData.Add(CQK3YesNoCustomData(key, value)); // a failed add shows the prompt still
}

// The flags come in a different order from HandleIncomingShortcut's: command, option, shift here,
// but shift, command, option there. All are long, so the compiler would not notice a swap.
void CQK3AssignShortcutDialog::StoreLocalShortcut(uint32_t key, long command, long option, long shift, long redraw)
{
    SetCustomData(kKeyCodeKey, int64_t(key));
    // Reduced to 0 or 1 because the display accepts only exactly 1: a raw flag of 256 would show
    // as not pressed.
    SetCustomData(kCommandFlagKey, command ? 1 : 0);
    SetCustomData(kShiftFlagKey, shift ? 1 : 0);
    SetCustomData(kOptionFlagKey, option ? 1 : 0);
    UpdateShortcutText(redraw);
}

void CQK3AssignShortcutDialog::UpdateShortcutText(long redraw)
{
    using namespace assignshortcutdialog;
    if (!m_pShortcutText)
        return;
    gCString text;
    if (const CQK3YesNoCustomData* code = GetCustomData(kKeyCodeKey))
    {
        // A flag counts only as exactly 1.
        auto flag = [this](int32_t key) -> int32_t {
            const CQK3YesNoCustomData* entry = GetCustomData(key);
            return entry && entry->m_nValue == 1 ? 1 : 0;
        };
        CShortcutKeyData record;
        const uint32_t key = uint32_t(code->m_nValue);
        // Backspace is mapped here as well, since the code may have been put in the custom data by
        // the asker and not by a key press.
        record.SetKeyCode(key == kBackspace ? kDelete : key);
        record.m_fCommand = flag(kCommandFlagKey);
        record.m_fShift = flag(kShiftFlagKey);
        record.m_fOption = flag(kOptionFlagKey);
        text = CQK3ShortcutManager::GetFormattedStringForShortcut(&record);
    }
    else
    {
        const gCString first = Field(kPromptText, 0), second = Field(kPromptText, 1);
        // Each half of the prompt is left out on its own if the string table has no text for it.
        if (!Missing(first))
            text = first;
        if (!Missing(second))
            text += second;
    }
    (void)m_pShortcutText->SetText(text, 1, redraw);
}
