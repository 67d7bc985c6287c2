#pragma once

#include <memory>

#include "CLifeToken.h"
#include "CQK3Control.h"
#include "gCString.h"

class CQK2Button;
class CQK3DialWidget;
class CTxWidget;

// A percentage dial: a half-round gauge that the user turns by pressing and
// dragging around it, a title, the value as a whole percentage in the
// gauge's hollow, and a value button that asks for the number. A signed
// dial also covers -100 to 100 percent, its sign shown and flipped by a
// sign button; the gauge then holds the magnitude and the control the sign.
// Turning reports each step (live) or once at the release.
//
// The creator given to SetupRoot is the address of the title's string id
// (owners pass the address of the widget's own id), or 0.
class CQK3DialControl : public CQK3Control
{
public:
    // The base layer, the title, the value text, the value button's holder
    // and the sign button's holder (image 0 positive, 1 negative).
    static constexpr int32_t kBaseImageID = 130120;
    static constexpr int32_t kTitleID = 130123;
    static constexpr int32_t kValueTextID = 130124;
    static constexpr int32_t kValueButtonID = 130125;
    static constexpr int32_t kSignButtonID = 130126;
    // The percent sign, whose first character follows the shown value.
    static constexpr uint32_t kPercentString = 0xB2D05F10u;
    // A modal widget of elsewhere during which the value button asks for
    // nothing.
    static constexpr uint32_t kBlockingModalID = 100488;

    CQK3DialControl();
    // The buttons go with it; the gauge goes with the root's tree. Takes
    // its callback off the gauge.
    ~CQK3DialControl() override;

    // 0; 24 without the title widget, the base image or memory for the
    // gauge; the error of adding the gauge to the root.
    long LocalSetup(int64_t creator) override;
    long ResetAnimations() override { return 0; }
    long SetActive(long active, long lock, long redraw) override;
    long Active() override;
    // The button clicks, a prompt's answer and the value request (the
    // address of a float holding the signed value): 0, or 2 for the value
    // request while there is no gauge.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    // The ink takes the panel colour.
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Signed (the sign button shown and bound) or not. The sign stays.
    virtual long SetAllowNegative(long allow, long unused);
    // Shows the magnitude as a percentage and the sign on the sign button.
    // Sends nothing. 0.
    long UpdateValue(float magnitude, long redraw);
    // The title's text; the root keeps to the gauge's width. 0.
    long SetTitle(const gCString& text, long redraw);
    // A click of one of the buttons: the sign flips, or the prompt opens.
    long HandleButtonClick(CQK2Control* control, int64_t value);

    // The left press on the gauge: the turning loop.
    static long DialClick(void* dial, CWidget* widget, CWidget*& handled, gCPoint& point);

    CQK3DialWidget* Dial() const { return m_pDial; }
    CQK2Button* SignButton() const { return m_pSignButton.get(); }
    CQK2Button* ValueButton() const { return m_pValueButton.get(); }
    // The magnitude, negated when the sign is set.
    float SignedValue() const;

    CQK3DialWidget* m_pDial = nullptr;
    int32_t m_fLive = 1;
    int32_t m_nTitleID = 0;
    int32_t m_fSigned = 0;
    int32_t m_fNegative = 0;

protected:
    CWidget* Find(int32_t id) const;
    // A plain button bound to the widget with this control as target, or
    // null when there is no widget or the binding fails.
    std::unique_ptr<CQK2Button> BindButton(CWidget* widget);
    void ReportSigned();

    std::unique_ptr<CQK2Button> m_pValueButton;
    std::unique_ptr<CQK2Button> m_pSignButton;
    CLifeToken m_Life;
};
