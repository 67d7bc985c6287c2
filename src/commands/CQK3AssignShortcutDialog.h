#pragma once
#include <cstdint>

#include "CQK3AssignShortcutDialogFace.h"
#include "CQK3YesNoDialog.h"

class CQK3ShortcutHandler;
class CTxWidget;

// The question in which the user presses the key combination for a
// shortcut. While it is shown the shortcut handler runs no commands and
// hands it every combination instead; the last one pressed is kept in the
// dialog's custom data and shown. Return or the first button accepts (the
// asker, the keyboard shortcuts pane, reads the combination back from the
// custom data), the second button refuses, and Escape leaves without an
// answer. Opened for an existing shortcut, it shows that one first.
//
// Destroyed when hidden. Interface thread only.
class CQK3AssignShortcutDialog : public CQK3YesNoDialog, public CQK3AssignShortcutDialogFace
{
public:
    static constexpr int32_t kPanelID = 124820;
    static constexpr int32_t kQuestionID = int32_t(3000000422u);
    static constexpr int32_t kShortcutTextID = 124821;
    // The custom data the dialog and its asker share.
    static constexpr int32_t kCommandKey = int32_t(0xB2DFA1DBu);
    static constexpr int32_t kKeyCodeKey = int32_t(0xB2DFA1DCu);
    static constexpr int32_t kCommandFlagKey = int32_t(0xB2DFA1DDu);
    static constexpr int32_t kShiftFlagKey = int32_t(0xB2DFA1DEu);
    static constexpr int32_t kOptionFlagKey = int32_t(0xB2DFA1DFu);
    static constexpr int32_t kConflictingKey = int32_t(0xB2DFA1E0u);
    static constexpr int32_t kRecordKey = int32_t(0xB2DFA1E1u);
    // Shown while no combination is stored: its two fields joined.
    static constexpr uint32_t kPromptText = 3000000424;
    // Below the message, and from the combination's bottom to the dialog's.
    static constexpr long kTextGap = 8;
    static constexpr long kBelowText = 44;

    CQK3AssignShortcutDialog();
    ~CQK3AssignShortcutDialog() override;

    // The yes/no dialog's show, then the combination under the message,
    // capture on and the dialog at the pointer: 0, or the yes/no dialog's
    // failure.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    // Capture off. 0.
    long PrepareForHide(long animate, long redraw, int64_t value) override;

    // Return accepts, Escape leaves, F13 to F20 and keys without a code are
    // passed over, Backspace is stored as Delete (127), any other
    // combination is stored and shown. Always 2: the key is used up.
    long HandleIncomingShortcut(uint32_t key, long shift, long command, long option) override;
    // Stores the combination in the custom data (each flag 0 or 1) and
    // shows it.
    void StoreLocalShortcut(uint32_t key, long command, long option, long shift, long redraw);
    // Shows the stored combination, or the prompt without one.
    void UpdateShortcutText(long redraw);

    CTxWidget* m_pShortcutText = nullptr;

private:
    void SetCustomData(int32_t key, int64_t value);
    void SetCapture(int32_t on);
    CQK3ShortcutHandler* Handler() const;
};
