#pragma once
#include <memory>

#include "CQK3Control.h"

class CQK3PushButton;
class CQK3TextEdit;
class CTxEdWidget;

// A font size in whole points: a numeric field where the size is typed and
// a push button beside it that opens the menu of standard sizes. Every
// committed size (Return, a press elsewhere, a menu choice) is reported to
// the target as a 32-bit real at the value's address
// (msgControlValueChanged); Escape puts back the size the edit began with
// and reports nothing. The value lives in the field's text.
//
// Sizes the text renderer cannot draw (outside kSmallestSize to
// kLargestSize points) are refused: the field returns to the size the edit
// began with and nothing is sent.
class CQK3FontSize : public CQK3Control
{
public:
    static constexpr int32_t kLabelID = 130561;
    static constexpr int32_t kFieldID = 130562;
    static constexpr int32_t kMenuButtonID = 130563;
    static constexpr int32_t kUnitID = 130564;
    // The shared menu of standard sizes, and the id its first item carries
    // until the first control filled it.
    static constexpr int32_t kSizeListID = 130565;
    static constexpr int32_t kUnfilledListMark = int32_t(0xB2D05F13u);
    // What the menu button shows (its creator value).
    static constexpr int64_t kMenuButtonCreator = 130050;
    // The field, button and unit stand this far apart.
    static constexpr int32_t kGap = 5;
    static constexpr long kSmallestSize = 1;
    static constexpr long kLargestSize = 1000;

    CQK3FontSize() { m_nKind = kKindFontSize; }
    // The field and the button go before the widgets they are bound to.
    ~CQK3FontSize() override;

    // The creator is not read. 0; 22 without the field's or the button's
    // widget; 24 when the field or the button cannot be set up.
    long LocalSetup(int64_t creator) override;
    long ResetAnimations() override;
    // The menu button's click, menu choices (answered 2) and the value
    // exchange.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Shows the size, rounded to whole points, telling nobody.
    void UpdatePointValue(float size, long redraw);
    // A size of this control's menu: shown, redrawn and reported.
    void HandlePopupSelection(long menuID, long itemID);
    // The field's text read as a whole number (0 when it holds none).
    long FieldSize() const;
    // Whether an edit is under way (the field holds the keyboard).
    bool Editing() const;

    // The field's text widget's callbacks (the control as context).
    static long FontTextEditClick(void* control, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long FontSizeEditKey(void* control, CWidget* widget, CWidget*& handled, uint32_t key);
    static long FontSizeEditMessage(void* control, CWidget* widget, uint32_t id, void* data, uint64_t value);

    CQK3TextEdit* Field() const { return m_pField.get(); }
    CQK3PushButton* MenuButton() const { return m_pMenuButton.get(); }

    // The field's size when the edit began; Escape restores it.
    float m_rSavedSize = 0.0f;

private:
    CTxEdWidget* Editor() const;
    // Ends the edit: the modal state, the keyboard focus and the selection.
    void EndEdit();
    // Ends the edit and reports the typed size, or restores the saved one
    // when the renderer could not draw it.
    void Commit();
    void OpenSizeMenu();
    static void FillSizeList();

    std::unique_ptr<CQK3TextEdit> m_pField;
    std::unique_ptr<CQK3PushButton> m_pMenuButton;
};
