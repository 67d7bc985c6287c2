#pragma once
#include <cstdint>

#include "CQK3Pane.h"
#include "CQK3YesNoDialogSetup.h"
#include "gCArray.h"

class CQK2Control;

// The interface's modal question: a title, a message and up to three push
// buttons (yes, no and a third choice, or a single OK). The asker fills a
// CQK3YesNoDialogSetup and shows the panel with the record's address as the
// value and itself as the target; the answer comes back to the target (or
// the record's reply target) as msgYesNoAnswer with the dialog as data, from
// which the asker reads the question id and its custom data again.
//
// A button or Return answers at once, without a hide animation; Escape, and
// any hide that no button caused, closes without an answer. An asker that
// goes before the answer is forgotten (the pane base drops a target that
// leaves the UI manager), so the answer never reaches a deleted object.
class CQK3YesNoDialog : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 124800;
    // The widgets of the root.
    static constexpr int32_t kFirstButtonID = 124801;
    static constexpr int32_t kSecondButtonID = 124802;
    static constexpr int32_t kThirdButtonID = 124803;
    static constexpr int32_t kMessageID = 124804;
    static constexpr int32_t kTitleID = 124805;
    // The buttons' labels when the asker names none: the first's, and the
    // other two's.
    static constexpr uint32_t kFirstLabel = 0xB2D05E0F;
    static constexpr uint32_t kOtherLabel = 0xB2D05E0E;
    // Buttons start this far in, with this much between them.
    static constexpr long kButtonGap = 10;
    // Below the message: the button row and its margins.
    static constexpr long kBelowMessage = 44;
    // The interface sound of a dialog appearing.
    static constexpr int64_t kAppearSound = 2;
    static constexpr uint32_t kKeyEnter = 3;
    static constexpr uint32_t kKeyReturn = 13;
    static constexpr uint32_t kKeyEscape = 27;

    CQK3YesNoDialog();
    // The buttons go first: their widgets are still there to let go of.
    ~CQK3YesNoDialog() override;

    // The keys, the push buttons on whichever button widgets the root has,
    // and the panel colour. 0.
    long LocalSetup(int64_t creator) override;
    // A button's click answers with that button.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    // The value is the address of the setup record: 22 without the title
    // widget, 6 without a record, 24 without the message widget, else 0.
    long PrepareForShow(long, long, int64_t value) override;
    long DoPostShowOperations() override;
    // The button id the hide was given sets the answer.
    long DoPostHideOperations(int64_t value) override;
    // Sends the answer, once, to the target.
    long HideAnimationComplete() override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    // The button with that id, or null.
    CQK2Control* GetControl(long id) const;
    // The custom data entry of the key, or null.
    const CQK3YesNoCustomData* GetCustomData(int32_t key) const;
    long ResetAnimations();
    // The transform widget's key procedure.
    static long RootKey(void* dialog, CWidget* widget, CWidget*& handled, uint32_t key);

    int32_t m_nQuestionID = -1;
    gCArray<CQK3YesNoCustomData> m_aCustomData;
    gCArray<CQK2Control*> m_aControls;
    // -1 none, 1 first button, 0 second, 2 third.
    int32_t m_nAnswer = -1;

private:
    // Steps 3 to 7 of the show: title, message, buttons, size and place.
    void SetTitleText(const CQK3YesNoDialogSetup& setup);
    void LayOutButtons(const CQK3YesNoDialogSetup& setup);
    long FitMessage(const CQK3YesNoDialogSetup& setup);
    void Centre();
};
