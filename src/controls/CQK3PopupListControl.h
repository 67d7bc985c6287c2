#pragma once

#include "CQK3Control.h"
#include "gCString.h"

class CTextList;
class CTimeStep;
class CTxWidget;
class CWidgetEffectBase;

// One choice out of a text list, shown as a label, a space and the choice
// on a skinned bar; a click opens the list as a popup menu at the pointer
// with the current choice ticked, and the item chosen there becomes the
// value, reported to the target as its index (a 32-bit real at the value's
// address, msgControlValueChanged). The value lives in the text widget
// (its user data word 0), not here.
//
// The root (an image widget) holds the text widget kTextID, which carries
// the list; its first over-effect is a highlight that fades in under the
// pointer (a ramp held as the root's user object 0).
class CQK3PopupListControl : public CQK3Control
{
public:
    static constexpr int32_t kTextID = 130426;
    static constexpr int32_t kSkinID = 130001;
    // The string whose number moves the choice's text down (or up), for
    // languages whose letters sit differently on the line.
    static constexpr uint32_t kTextOffsetString = 294;
    // The text starts at this size and keeps this much room across the bar.
    static constexpr float kTextPoints = 14.0f;
    static constexpr int32_t kTextMargin = 34;
    // The highlight's opacity under the pointer, and while locked on.
    static constexpr float kRolloverHighlight = 180.0f;
    static constexpr float kLockedHighlight = 255.0f;

    CQK3PopupListControl() { m_nKind = kKindPopupList; }

    // The creator is the list's resource id, also the popup's menu id. 0, or
    // 24 when the list cannot be loaded.
    long LocalSetup(int64_t creator) override;
    // The bar's skin at the root's size: 0, 24 without the skin.
    long RebuildContents(long redraw) override;
    long UpdateForSizeChange(long redraw) override { return RebuildContents(redraw); }
    long ResetAnimations() override;
    long LockState(long on, long apply, long redraw) override;
    long UnlockState() override;
    long SetActive(long active, long apply, long redraw) override;
    long Active() override;
    // Menu choices (answered 2) and the value exchange; everything else 0.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    // Both stops of the highlight take the colour.
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Shows the item and makes it the value, telling nobody: nothing for an
    // index outside the list or without the text widget or the list.
    void UpdateValue(long index, long redraw);
    // A choice of the popup: only of this control's menu and of an item the
    // list holds; the value is reported as the item's index.
    void HandlePopupSelection(long menuID, long itemID);
    // Shows the first item whose text equals the name, letter case aside;
    // with notify the target hears of it. Nothing when none matches.
    void SelectItemByName(const gCString& name, long notify);
    // The list the text widget holds, or null.
    CTextList* List() const;
    // The value: the index the text widget keeps (-1 without one).
    long Value() const;
    int32_t ListID() const { return m_nListID; }
    const gCString& Label() const { return m_csLabel; }

    // The root's callbacks (the control as context).
    static long RootClick(void* control, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long ButtonHeart(void* control, CWidget* widget);
    // Its tip's need, and every beat while the highlight is still to follow
    // the pointer.
    static uint64_t ButtonHeartDue(void* control, CWidget* widget, uint64_t now);

    int32_t m_nListID = 0;
    gCString m_csLabel;

private:
    CTxWidget* Text() const;
    CWidgetEffectBase* Highlight() const;
    // Opens the menu of the list once a press came up over the root.
    long OpenMenu();
    void Report(long index);
};
