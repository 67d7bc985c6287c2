#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK3PromptPane.h"
#include "CQK3StringPromptSetup.h"
#include "gCArray.h"
#include "gCString.h"

class CRichTextWidget;

// The modal pane that asks for a longer text of several lines (a comment):
// the title in the pane's title bar, a rich text box, OK and Cancel. It
// takes the single-line prompt's setup record through its own show command
// (panel 129500) and answers the same way: msgPromptAccepted with the
// prompt as data and the address of the text as value. Of the record it
// reads the title (text or string id), the text, the maximum length and
// the custom data; there is no check, no numeric entry and no cancel
// report: Cancel and Escape send nothing.
//
// The answer is the whole text, whatever part of it is selected: a painter
// who selects a word and presses OK keeps the rest of the comment. The box
// holds no more characters than the record's maximum (typed, pasted or
// given), so that the answer fits what the asker stores.
//
// Return and Enter accept; Shift+Return types a line break into the text.
//
// It opens with its top left corner at the pointer at every show, at the
// size of its resource. Made once by the UI manager and kept. Interface
// thread only.
class CMLStringPrompt : public CQK3PromptPane
{
public:
    static constexpr int32_t kPanelID = 129500;
    static constexpr long kShowPromptCommand = 0xB2DFA191;
    // The text box spans the root's width, from this far below its top to
    // kBoxBelow above its bottom, with its text inset by the borders.
    static constexpr int32_t kBoxTop = 30;
    static constexpr int32_t kBoxRoomBelowTop = 75;
    static constexpr float kTextPoints = 14.0f;

    CMLStringPrompt();

    // The buttons' clicks; every other message is passed by.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Makes the buttons and the text box: 0 (a box that cannot be made
    // leaves the prompt without one).
    long LocalSetup(int64_t value) override;
    // Value: the address of the setup record. 2 when shown already, 6
    // without a record, else 0.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    // Sends the answer after OK, Enter or Return: 0.
    long DoPostHideOperations(int64_t value) override;
    // The box takes the keyboard with its whole text selected and shown at
    // 14 points: 0.
    long DoPostShowOperations() override;

    // The transform widget's key procedure, and the box's keys it hands on.
    static long RootKey(void* prompt, CWidget* widget, CWidget*& handled, uint32_t key);
    static long TextEditKey(void* prompt, CWidget* widget, CWidget*& handled, uint32_t key);

    CRichTextWidget* TextBox() const { return m_pTextBox; }

private:
    void PlaceAtPointer();

    // A child of the root, deleted with it.
    CRichTextWidget* m_pTextBox = nullptr;
};
