#pragma once

#include "CQK3Control.h"
#include "gCString.h"

class CTxWidget;

// The older on/off switch: a label and two indicator widgets (off and on)
// on a skinned bar, under a tinted highlight that only the indicator of the
// present state shows through. A click over the toggle flips it and reports
// the new value (a float, 0.0 off and 1.0 on) to the target; a pane sets or
// reads the value silently with the control value request. The newer
// toggle shares its click, its value protocol and its label fitting.
class CQK3ToggleControl : public CQK3Control
{
public:
    // Widgets in the root: the label, and the off indicator with the on one
    // after it.
    static constexpr int32_t kLabelID = 130201;
    static constexpr int32_t kOffIndicatorID = 130204;
    static constexpr int32_t kOnIndicatorID = kOffIndicatorID + 1;
    // The bar's skin, cut in three along its length.
    static constexpr int32_t kSkin = 130001;

    // Where a label that had to shrink sits, by its size: each toggle has
    // its own column.
    enum ELabelColumn
    {
        kOldToggleColumn,
        kToggleColumn,
    };

    CQK3ToggleControl() { m_nKind = kKindToggle; }

    // Installs the click, sets up the label and builds the bar: 0.
    long LocalSetup(int64_t creator) override;
    // Builds the root's picture from the skin at its present size: 24 when
    // the skin is missing, else 0.
    long RebuildContents(long redraw) override;
    long ResetAnimations() override { return 0; }
    long UpdateForSizeChange(long redraw) override { return RebuildContents(redraw); }
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Stores the state and lets only its indicator through the highlight;
    // without that indicator the call changes nothing.
    long SetIndicatorState(long on, long redraw);
    long SetString(const gCString& text, long redraw);
    int32_t State() const { return m_nState; }

    // The root's left-press callback (the toggle as context).
    static long RootClick(void* toggle, CWidget* widget, CWidget*& handled, gCPoint& point);

    // --- What both toggles share ---
    // Takes the control's text for the label (unless it is no text), moves
    // it by the language's label offset and fits it to the root's width
    // less the margin.
    static void SetupLabel(CQK2Control& control, CTxWidget* label, int32_t margin, ELabelColumn column);
    // A label wider than the room shrinks a point at a time, at most six
    // times and not below 9 points, and is then placed by its size; one
    // that fits is left as it is.
    static void FitLabel(CTxWidget* label, int32_t room, ELabelColumn column);
    // The control value request for a toggle's state: with a flag the value
    // at the address sets it (any non-zero value is on), without one the
    // state is written there as exactly 1.0 or 0.0. 6 for a null address.
    template <class TToggle> static long ExchangeValue(TToggle& toggle, int64_t value, long flag);

    int32_t m_nState = 0;

protected:
    CTxWidget* Label() const;
    // The root's first over-effect: the highlight.
    CWidgetEffectBase* Highlight() const;
};

template <class TToggle> long CQK3ToggleControl::ExchangeValue(TToggle& toggle, int64_t value, long flag)
{
    auto* at = reinterpret_cast<float*>(static_cast<intptr_t>(value));
    if (!at)
        return 6;
    if (flag)
        return toggle.SetIndicatorState(*at != 0.0f, 1);
    *at = toggle.m_nState ? 1.0f : 0.0f;
    return 0;
}
