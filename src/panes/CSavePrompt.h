#pragma once
#include <cstdint>

#include "CQK3Pane.h"
#include "gCArray.h"

class CQK2Control;

// The question before an action would throw away the painting's changes:
// save, don't save, or cancel. The UI manager shows panel 1000 with the
// action that waits (0 quit, 1 open, 2 new, 3 import, 5 load a script) as
// the value; the answer goes to the interface with that action, and the
// interface saves or discards and carries the action out. Nothing of the
// action happens while the prompt is up. Y and Return answer save, N
// don't save, Escape cancel. The prompt is destroyed once hidden.
class CSavePrompt : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 1000;
    static constexpr int32_t kTitle = int32_t(3000000431u);
    // The message's two paragraphs are the fields of this string.
    static constexpr uint32_t kMessage = 3000000430u;
    // The widgets of the root.
    static constexpr int32_t kMessageID = 1001;
    static constexpr int32_t kSaveID = 1010;
    static constexpr int32_t kDontSaveID = 1011;
    static constexpr int32_t kCancelID = 1012;
    // The buttons' labels.
    static constexpr int64_t kSaveLabel = 1010;
    static constexpr int64_t kDontSaveLabel = 1011;
    static constexpr int64_t kCancelLabel = 3000000014;
    // Below the message: the button row and its margins.
    static constexpr long kBelowMessage = 87;
    // The interface sounds of the prompt opening and closing.
    static constexpr int64_t kOpenSound = 2;
    static constexpr int64_t kCloseSound = 3;
    static constexpr uint32_t kKeyReturn = 13;
    static constexpr uint32_t kKeyEscape = 27;

    CSavePrompt();
    // The buttons go before the widgets they are bound to.
    ~CSavePrompt() override;

    // The keys, the three buttons (22 at once when a button widget is
    // missing), the message and the pane's height to hold it. 0.
    long LocalSetup(int64_t creator) override;
    // A button's click answers with that button.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    // The value is the waiting action. 0.
    long PrepareForShow(long, long, int64_t value) override;
    long DoPostShowOperations() override;
    // Sends the answer the pane was hidden with: 0, or the interface's
    // failure.
    long DoPostHideOperations(int64_t value) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    CQK2Control* GetControl(long id) const;
    long ResetAnimations();
    // The transform widget's key procedure.
    static long RootKey(void* prompt, CWidget* widget, CWidget*& handled, uint32_t key);
    // The message the interface hears for a button, 0 for none.
    static uint32_t AnswerFor(int64_t button);

    gCArray<CQK2Control*> m_aControls;
    int32_t m_nPendingAction = -1;

private:
    long Answer(int32_t button);
    void FitMessage();
};
