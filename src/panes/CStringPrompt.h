#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK3PromptPane.h"
#include "CQK3StringPromptSetup.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3TextEdit;
class CTxWidget;

// The modal pane that asks for one line of text or a number: a title, a
// text field, OK and Cancel. The asker fills a CQK3StringPromptSetup, shows
// panel 101000 with the record's address as the value and itself as the
// target (through the show-prompt command), and hears the answer as
// msgPromptAccepted (the prompt as data, the address of the text as value),
// or msgPromptCancelled when it asked to. An optional check of the asker's
// refuses a text: a one-button yes/no dialog says why and the prompt stays
// open with the text.
//
// The asker to answer is the pane's m_pTarget and nothing else: a UI manager
// that sees the asker go clears that one member, and no answer is sent.
//
// Made once by the UI manager and kept; each show starts from the record of
// that show. Interface thread only.
class CStringPrompt : public CQK3PromptPane
{
public:
    static constexpr int32_t kPanelID = 101000;
    // The widgets of the root.
    static constexpr int32_t kTitleID = 101005;
    static constexpr int32_t kFieldID = 101006;
    // The record's caption, under the title; hidden while there is none.
    static constexpr int32_t kCaptionID = 101007;
    // The text that explains a refusal that names none.
    static constexpr uint32_t kRefusedText = 0xB2D05EF9;
    // The commands that show this prompt and the yes/no dialog, and the
    // dialog's panel.
    static constexpr long kShowPromptCommand = 0xB2DFA190;
    static constexpr long kShowYesNoCommand = 0xB2DFA194;
    static constexpr int32_t kYesNoPanelID = 124800;
    // The pane's height while its title fits on one line, and what a wrapped
    // title adds below it (field, buttons and margins).
    static constexpr long kOneLineHeight = 114;
    static constexpr long kBelowTitle = 76;
    // The title keeps this much room across the pane; the pane keeps this
    // much room inside the application window.
    static constexpr long kTitleMargin = 20;
    static constexpr long kWindowMargin = 20;
    // Room between the title and a caption; the pane grows by it and the
    // caption's height.
    static constexpr long kCaptionGap = 4;

    CStringPrompt();
    // The controls go before the widgets they are bound to.
    ~CStringPrompt() override;

    // The buttons' clicks; every other message is passed by.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // 0, 22 without the field's widget, 24 when the field cannot be made.
    long LocalSetup(int64_t value) override;
    // Value: the address of the setup record. 2 when shown already, 22
    // without the title, 6 without a record, 24 without an editor, else 0.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    // Sends the answer: 0.
    long DoPostHideOperations(int64_t value) override;
    // The field takes the keyboard with its text selected: 0.
    long DoPostShowOperations() override;

    // Closes with the value once the asker's check accepts the text (Cancel
    // skips the check): Hide's answer, or 0 while the prompt stays open.
    long CheckBeforeHide(int64_t value);

    // The transform widget's and the editor's key procedures.
    static long RootKey(void* prompt, CWidget* widget, CWidget*& handled, uint32_t key);
    static long TextEditKey(void* prompt, CWidget* widget, CWidget*& handled, uint32_t key);

    // A number as a numeric prompt's answer holds it, read the same way
    // whatever the user's locale: the whole text must be one C number
    // ("1.5", "-2", ".5"; never "1,5"). False, with value 0, otherwise.
    static bool ReadNumber(const gCString& text, double& value);

    CQK3TextEdit* TextField() const { return m_pTextField.get(); }
    // Whether a refusal's dialog is pending or up (the check is not run
    // again meanwhile).
    bool RefusalShowing() const { return m_fRefusalShowing != 0; }

    // The prompt's width while its title fits on one line.
    int32_t m_nMinimumWidth = 240;
    int32_t m_fReportCancel = 0;
    StringPromptValidator m_pValidate = nullptr;

private:
    CTxWidget* Title() const;
    CTxWidget* Caption() const;
    // Steps of PrepareForShow: the size from the title, then the caption
    // under it, and the field's entry rules and width.
    void FitToTitle(CTxWidget* title, const gCString& text);
    void FitCaption(const CTxWidget* title, const gCString& text);
    void ApplyEntryRules(const CQK3StringPromptSetup& setup);
    // Whether the dialog of the last refusal is still to come or up.
    bool RefusalStillUp() const;
    long ShowRefusal(int32_t messageID, int32_t questionID);

    std::unique_ptr<CQK3TextEdit> m_pTextField;
    // Set while the check runs and from a refusal until its dialog has
    // gone: a second Return meanwhile would check again and stack dialogs.
    int32_t m_fRefusalShowing = 0;
    int32_t m_fChecking = 0;
};
