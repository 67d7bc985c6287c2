#pragma once

#include <memory>

#include "CLifeToken.h"
#include "CQK3Control.h"
#include "gCString.h"

class CQK3TextEdit;
class CQK4SliderCreator;
class CTxEdWidget;

// The horizontal value slider of most panes: a label, a bar (a track, a
// highlight that fills up to the value and a grip) and a value box that
// shows the value with its units and takes typed entry. The value is held
// from 0 to 1 and shown in the range the setup record describes. Drags
// report each step (as a set or a changing value, as the record says);
// typed entry reports the value it commits. Sliders of a pane may be linked
// into a ring that Tab and Shift-Tab move typed entry along.
class CQK4Slider : public CQK3Control
{
public:
    // Widgets in the root.
    static constexpr int32_t kLabelID = 150321;
    static constexpr int32_t kBarID = 150322;
    static constexpr int32_t kTrackID = 150323;
    static constexpr int32_t kHolderID = 150324;
    static constexpr int32_t kHighlightID = 150325;
    static constexpr int32_t kGripID = 150326;
    static constexpr int32_t kValueBoxID = 150327;
    static constexpr int32_t kEntryButtonID = 150328;
    // The skins of the track and the highlight, cut in three across.
    static constexpr int32_t kTrackSkin = 150329;
    static constexpr int32_t kHighlightSkin = 150330;
    // The percent sign, and the pixels control labels sit lower by.
    static constexpr uint32_t kPercentUnits = 0xB2D05F10u;
    static constexpr uint32_t kLabelOffset = 294;

    CQK4Slider();
    // Takes its callbacks off the widgets it put them on; the record and the
    // value box go with it.
    ~CQK4Slider() override;

    // The creator is the address of a CQK4SliderCreator, or 0 for the
    // defaults: 0, or 24 when the record cannot be copied.
    long LocalSetup(int64_t creator) override;
    // The track's and the highlight's pooled skins for their widths: 0.
    long RebuildContents(long redraw) override;
    long UpdateForSizeChange(long redraw) override { return RebuildContents(redraw); }
    long ResetAnimations() override { return 0; }
    long SetActive(long active, long lock, long redraw) override;
    long Active() override;
    // The control value request (the address of a float, 0 to 1, in the
    // value) and a string prompt's answer.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Stores the value as given and shows it in the value box, the highlight
    // and the grip (the given one, else the root's). Sends nothing. 0.
    long UpdateValue(float value, long redraw, CWidget* grip);
    // The shown value of the internal value, and the internal value of a
    // shown value (clamped to the range).
    float DisplayValue() const;
    float InternalValue(float shown) const;
    // Typed entry in the value box: started (its text selected with select)
    // and ended (the value shown again with its units).
    long DoValueEdit(long select);
    long EndValueEdit(long redraw);

    float Value() const { return m_rValue; }
    CQK4SliderCreator* Record() const { return m_pRecord.get(); }
    CQK3TextEdit* ValueBox() const { return m_pValueBox.get(); }
    const gCString& Units() const { return m_csUnits; }
    int32_t Travel() const { return m_nTravelRight - m_nTravelLeft; }

    // Widget callbacks, the slider as context.
    static long RootClick(void* slider, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long GripClick(void* slider, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long EntryButton(void* slider, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long TextEditKey(void* slider, CWidget* widget, CWidget*& handled, uint32_t key);
    static long TextEditMessage(void* slider, CWidget* widget, uint32_t id, void* data, uint64_t value);

    int32_t m_fLive = 1;
    float m_rValue = 0.0f;
    gCString m_csUnits;
    int32_t m_nTravelLeft = 0;
    int32_t m_nTravelRight = 0;
    // Where Tab and Shift-Tab take typed entry; set by the owning pane.
    CQK4Slider* m_pNextSlider = nullptr;
    CQK4Slider* m_pPreviousSlider = nullptr;

protected:
    CWidget* Find(int32_t id) const;
    CTxEdWidget* Editor() const;
    // The shown value as the value box prints it, with or without units.
    gCString ValueText(bool units) const;
    // The typed text as a shown value: the minimum for an empty box when
    // emptyAsMinimum, else 0; false when the text is no number.
    bool TypedValue(bool emptyAsMinimum, float& shown) const;
    // Takes the typed value and reports it, the backdrop's redraws held
    // back meanwhile; typed entry ends without redraw. False when the
    // slider went while its target handled the report.
    bool Commit();
    // The pointer's x in a widget's coordinates.
    static int32_t PointerX(CWidget* widget);
    // Runs turn once per heartbeat while the left button stays down, the
    // widget modal; then reports the end of a drag that changed the value.
    // False when the slider went meanwhile.
    template <class TTurn> bool Drag(CWidget* widget, TTurn turn);
    void ReportStep();

    std::unique_ptr<CQK4SliderCreator> m_pRecord;
    std::unique_ptr<CQK3TextEdit> m_pValueBox;
    CLifeToken m_Life;
};
