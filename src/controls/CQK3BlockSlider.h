#pragma once

#include <memory>

#include "CLifeToken.h"
#include "CQK3Control.h"
#include "gCString.h"

class CQK2Button;
class CQK3BlockSliderCreator;
class CQK3TextEdit;
class CTxEdWidget;

// The older value slider: one skinned block whose fill covers it from the
// left up to the value and brightens while the pointer is over it, a label,
// and at the block's right end a value button that shows the value and
// opens typed entry. The value is held from 0 to 1 and shown in the range
// the setup record describes; drags report each step or, when not live,
// once at the release when the value changed. Block sliders of a pane may
// be linked so that Tab and Shift-Tab move typed entry along.
class CQK3BlockSlider : public CQK3Control
{
public:
    // Widgets: the label, the value button's holder (required; its second
    // child shows while typed entry is off), the value text, the skin image
    // (cut in three across) and the value box inside the holder.
    static constexpr int32_t kLabelID = 130551;
    static constexpr int32_t kValueButtonID = 130552;
    static constexpr int32_t kValueTextID = 130553;
    static constexpr int32_t kSkinID = 130554;
    static constexpr int32_t kValueBoxID = 130556;
    // The percent sign, and the pixels control labels sit lower by.
    static constexpr uint32_t kPercentUnits = 0xB2D05F10u;
    static constexpr uint32_t kLabelOffset = 294;
    // The block's right end that holds the value button.
    static constexpr int32_t kButtonRoom = 45;
    // The fill's opacity away from and under the pointer.
    static constexpr float kFillIdle = 180.0f;
    static constexpr float kFillRollover = 255.0f;

    CQK3BlockSlider();
    // Takes its callbacks off the widgets; the record, the value button and
    // the value box go with it.
    ~CQK3BlockSlider() override;

    // The creator is the address of a CQK3BlockSliderCreator, or 0 for the
    // defaults: 0, or 24 when the record cannot be copied.
    long LocalSetup(int64_t creator) override;
    // The block's skin at the root's size: 24 without the skin image.
    long RebuildContents(long redraw) override;
    long UpdateForSizeChange(long redraw) override { return RebuildContents(redraw); }
    long ResetAnimations() override;
    long SetActive(long active, long lock, long redraw) override;
    long Active() override;
    // The value request (the address of a float), a prompt's answer and the
    // value button's click: 0.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Stores the value as given and shows it in the value text and the
    // fill. Sends nothing. 0.
    long UpdateValue(float value, long redraw);
    // The shown value of the internal value, and the internal value of a
    // shown value.
    float DisplayValue() const;
    float InternalValue(float shown) const;
    // Starts typed entry, its text selected with select.
    long DoValueEdit(long select);

    float Value() const { return m_rValue; }
    CQK3BlockSliderCreator* Record() const { return m_pRecord.get(); }
    CQK3TextEdit* ValueBox() const { return m_pValueBox.get(); }
    CQK2Button* ValueButton() const { return m_pValueButton.get(); }
    const gCString& Units() const { return m_csUnits; }
    // The pixels the value runs along: the root's width less the button's
    // room (0 or less: the block cannot be dragged).
    int32_t Travel() const;

    // Widget callbacks, the block slider as context.
    static long RootClick(void* slider, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long RootRightClick(void* slider, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long ButtonHeart(void* slider, CWidget* widget);
    // Its tip's need, and every beat while the fill is still to follow the
    // pointer.
    static uint64_t ButtonHeartDue(void* slider, CWidget* widget, uint64_t now);
    static long TextEditKey(void* slider, CWidget* widget, CWidget*& handled, uint32_t key);
    static long TextEditMessage(void* slider, CWidget* widget, uint32_t id, void* data, uint64_t value);

    int32_t m_fLive = 1;
    float m_rValue = 0.0f;
    gCString m_csUnits;
    // Where Tab and Shift-Tab take typed entry; set by the owning pane.
    CQK3BlockSlider* m_pNextSlider = nullptr;
    CQK3BlockSlider* m_pPreviousSlider = nullptr;

protected:
    CWidget* Find(int32_t id) const;
    CTxEdWidget* Editor() const;
    // The shown value printed, with or without the units.
    gCString ValueText(bool units) const;
    // The typed text as a shown value: the minimum (or 0) when empty; false
    // when the text is no number.
    bool TypedValue(bool emptyAsMinimum, float& shown) const;
    // The typed value taken and reported, the backdrop's redraws held back.
    void Commit(bool emptyAsMinimum);
    // Typed entry ends: the modal state and the focus go, the value button
    // shows its label again and the box hides.
    void CloseEdit(long redraw);
    // The value button unlocked with its label shown.
    void RestoreButton();

    std::unique_ptr<CQK3BlockSliderCreator> m_pRecord;
    std::unique_ptr<CQK2Button> m_pValueButton;
    std::unique_ptr<CQK3TextEdit> m_pValueBox;
    CLifeToken m_Life;
};
