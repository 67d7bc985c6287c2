/*
 * Offers each key press to a chain of takers and stops at the first that uses it, answering 2,
 * while 0 hands the key back to the window. Apart from the manager pointer, which SetupHandler
 * must set first, it works from state asked afresh at each press. The same manager serves the
 * reverse lookup, from a command to its keys.
 */
#include "CQK3ShortcutHandler.h"

#include "CCanvasFace.h"
#include "CQK3AssignShortcutDialogFace.h"
#include "CQK3PaneFace.h"
#include "CQK3ShortcutManager.h"
#include "CQK3UIManagerFace.h"
#include "CShortcutKeyData.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"
#include "gCRPoint.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace shortcuthandler
{
// ProcessShortcut tests the arrows as a range from kLeft to kDown, so the four codes must stay
// consecutive with these two at the ends.
constexpr uint32_t kLeft = 0xFFFFFF00, kRight = 0xFFFFFF01, kUp = 0xFFFFFF02, kDown = 0xFFFFFF03;

template <class T> int64_t At(T* value)
{
    return int64_t(reinterpret_cast<intptr_t>(value));
}

} // namespace shortcuthandler

long CQK3ShortcutHandler::SetupHandler(CQK3ShortcutManager* manager)
{
    if (!manager)
        return 6;
    // Not owned: the manager owns this handler and must outlive its use.
    m_pShortcutManager = manager;
    return 0;
}

long CQK3ShortcutHandler::ProcessShortcut(uint32_t key, long shift, long control, long alt)
{
    if (!m_pShortcutManager)
        return 0;
    // Any nonzero flag becomes exactly 1, so the dialog and the record see one form of each
    // modifier.
    shift = shift ? 1 : 0;
    control = control ? 1 : 0;
    alt = alt ? 1 : 0;
    if (m_fActiveInModal)
        if (CQK3UIManagerFace* ui = m_pShortcutManager->UI())
        {
            CQK3PaneFace* pane =
                ui->GetPanel(CQK3AssignShortcutDialogFace::kPanelID, nullptr, 0, nullptr);
            // A null pane casts to null, so testing the dialog alone also guards the
            // pane->Visible() call.
            auto* dialog = dynamic_cast<CQK3AssignShortcutDialogFace*>(pane);
            if (dialog && pane->Visible() &&
                dialog->HandleIncomingShortcut(key, shift, control, alt) == 2)
                return 2;
        }
    // Must precede the arrow test, or arrows typed while text is edited would move the selection.
    if (KeysBelongElsewhere())
        return 0;
    // A 0 from NudgeSelection falls through, so an arrow can still run a command bound to it.
    if (key >= shortcuthandler::kLeft && key <= shortcuthandler::kDown)
        if (long r = NudgeSelection(key, shift))
            return r;

    CShortcutKeyData record;
    record.SetKeyCode(shortcutfiles::Capital(key));
    record.m_fShift = int32_t(shift);
    // Control is kept as m_fCommand and Alt as m_fOption; GetShortcutForCommandID reads them back
    // the same way.
    record.m_fCommand = int32_t(control);
    record.m_fOption = int32_t(alt);
    return m_pShortcutManager->ProcessKeyCommand(&record);
}

bool CQK3ShortcutHandler::KeysBelongElsewhere()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
        canvas && canvas->InStrokeOrViewGesture())
        return true;
    long editing = 0;
    (void)GetBackboneData(msgTextLayerEditing, this, shortcuthandler::At(&editing)); // unanswered: not editing
    if (editing)
        return true;
    // An overlay that is attached but not visible, or visible with no object, leaves the keys to
    // the shortcuts.
    const CXFormOverlayManagerFace* overlay = backbone ? backbone->XFormOverlayManager() : nullptr;
    return overlay && overlay->AttachedObject() && overlay->Visible();
}

long CQK3ShortcutHandler::NudgeSelection(uint32_t key, long shift)
{
    int32_t tool = 0;
    (void)GetBackboneData(msgCurrentToolType, this, shortcuthandler::At(&tool)); // unanswered: no tool
    if (tool != kSelectionTool)
        return 0;
    long selection = 0;
    (void)GetBackboneData(msgHasSelection, this, shortcuthandler::At(&selection));
    if (!selection)
        return 0;
    // Up and left are negative: Shift with Left gives (-10, 0), Up alone gives (0, -1).
    const float step = shift ? 10.0f : 1.0f;
    gCRPoint by(key == shortcuthandler::kLeft    ? -step
                : key == shortcuthandler::kRight ? step
                                : 0.0f,
                key == shortcuthandler::kUp     ? -step
                : key == shortcuthandler::kDown ? step
                               : 0.0f);
    (void)SetBackboneData(msgNudgeSelection, this,
                          shortcuthandler::At(&by)); // the key is the selection's either way
    return 2;
}

bool CQK3ShortcutHandler::GetShortcutForCommandID(uint32_t id, uint32_t& key, long& shift,
                                                  long& control, long& alt) const
{
    const CShortcutKeyData* record =
        m_pShortcutManager ? m_pShortcutManager->GetShortcutForCommandID(id) : nullptr;
    // The manager also gives null for ids outside its own range, so those are left to the base
    // class.
    if (!record)
        return CShortcutManagerBase::GetShortcutForCommandID(id, key, shift, control, alt);
    key = record->m_nKeyCode;
    shift = record->m_fShift;
    control = record->m_fCommand;
    alt = record->m_fOption;
    return true;
}
