#pragma once

#include <memory>

#include "CQK3Control.h"
#include "gCString.h"

class CQK3PushButton;
class CTxWidget;

// The on/off switch of the interface (tool settings, preferences, dialogs):
// a label and a small push button whose icon, shadow and highlight show the
// state. An off toggle's button stands out on a deep shadow; an on one sits
// pressed in, on a shallow shadow, its highlight held lit. A click on the
// toggle or on its button flips it and reports the new value (a float, 0.0
// off and 1.0 on) to the target; a pane sets or reads the value silently
// with the control value request.
class CQK4ToggleControl : public CQK3Control
{
public:
    // Widgets in the root: the label and the button's root.
    static constexpr int32_t kLabelID = 150301;
    static constexpr int32_t kButtonID = 150302;
    // What the button is made with, and the icon list whose first entry
    // shows off and second on.
    static constexpr int32_t kButtonCreator = 130070;
    static constexpr int32_t kIconList = 150305;
    // Room the label leaves for the button: at set-up, and for texts set
    // later.
    static constexpr int32_t kSetupLabelMargin = 44;
    static constexpr int32_t kLabelMargin = 54;
    // The label's distance from the edge it is aligned to.
    static constexpr int32_t kLabelInset = 34;

    CQK4ToggleControl();
    // The button goes with the toggle.
    ~CQK4ToggleControl() override;

    // Installs the click, sets up and places the label and binds the
    // button: 0.
    long LocalSetup(int64_t creator) override;
    long ResetAnimations() override;
    long SetActive(long active, long apply, long redraw) override;
    long Active() override;
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Stores the state and gives the button its look: 0.
    long SetIndicatorState(long on, long redraw);
    // Sets the label's text, shrinking it to fit beside the button, and
    // aligns it (-1: as before): 0, or the label's error.
    long SetString(const gCString& text, long redraw, long alignment);
    // 1: the label ends kLabelInset pixels before the right edge; 0: it
    // starts kLabelInset pixels from the left; other values leave it where
    // it is. Nothing without a label (the alignment is not kept). 0.
    long SetTextAlignment(long alignment, long redraw);
    // A completed click: the state flips through the value request, and the
    // target hears the new value.
    void Click();

    int32_t State() const { return m_nState; }
    CQK3PushButton* Button() const { return m_pButton.get(); }

    // The root's left-press callback (the toggle as context).
    static long RootClick(void* toggle, CWidget* widget, CWidget*& handled, gCPoint& point);

    int32_t m_nState = 0;
    int32_t m_nTextAlignment = 1;

protected:
    CTxWidget* Label() const;
    void SetupButton();
    // The button's look for the state: icon, shadow and lock.
    void ShowButtonState(bool on);

    std::unique_ptr<CQK3PushButton> m_pButton;
};
