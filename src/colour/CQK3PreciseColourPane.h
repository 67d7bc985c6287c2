#pragma once
#include <cstdint>

#include "CColourHi.h"
#include "CDiamondPicker.h"
#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCPoint.h"

class CImage;
class CImWidget;
class CQK2Control;
class CWidget;

// A dialog that edits one colour precisely: a two-dimensional picker and a
// vertical bar in one of seven picker types, six sliders (hue, lightness and
// saturation in percent, red, green and blue from 0 to 255), a swatch of the
// colour being edited, a swatch of the colour it started from, a button for
// the menu of types, and, while the mouse is held outside it, the colour of
// whatever the screen shows under the pointer.
//
// It edits a copy and hands it back only when closed with OK: to the object
// that asked for it (msgColourPicked), or, when the UI manager asked, as the
// backbone's current colour. The floating pane derives from it and fills
// the three hooks that do nothing here.
//
// Interface thread only; the picker drags and the sampling are nested
// modal loops that end on release, Escape or the pane's end.
class CQK3PreciseColourPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 112181;
    // Widgets of the contents, which are the controls' ids.
    static constexpr int32_t kBackgroundID = 150299;
    static constexpr int32_t kSwatchID = 112184;
    static constexpr int32_t kMainPickerID = 112185;
    static constexpr int32_t kVertPickerID = 112186;
    static constexpr int32_t kTraceOffID = 112194;
    static constexpr int32_t kHueSliderID = 112211;
    static constexpr int32_t kLightnessSliderID = 112212;
    static constexpr int32_t kSaturationSliderID = 112213;
    static constexpr int32_t kRedSliderID = 112214;
    static constexpr int32_t kGreenSliderID = 112215;
    static constexpr int32_t kBlueSliderID = 112216;
    static constexpr int32_t kStartSwatchID = 112218;
    static constexpr int32_t kTypeButtonID = 140251;
    // The type button's skin, the pickers' frame picture and the menu of
    // picker types (its text list has the same id).
    static constexpr int64_t kTypeButtonSkin = 130050;
    static constexpr int32_t kFrameImage = 130045;
    static constexpr int32_t kTypeMenu = 100031;
    // A slider's title is the string of its id plus this.
    static constexpr uint32_t kSliderTitleOffset = 2999887806u;
    // The command that switches automatic tracing off.
    static constexpr uint32_t kSetAutoTrace = 0xB2DFA1A7;
    // The types: HLS, HSL, LSH, RGB, RBG, BGR, and the tint and tone
    // diamond.
    static constexpr long kTypeCount = 7;
    static constexpr long kDiamondType = 6;
    static constexpr uint32_t kEscapeKey = 27;
    // The diamond picker lies over the picker's rectangle grown by this.
    static constexpr int32_t kDiamondMargin = 6;

    CQK3PreciseColourPane();
    ~CQK3PreciseColourPane() override;

    // --- The pane's operations ---
    // value: the address of the colour to edit, 0 for the backbone's
    // current one. 0.
    long PrepareForShow(long, long, int64_t value) override;
    // value: the button that closed the pane; only OK commits. 0.
    long PrepareForHide(long, long, int64_t value) override;
    // 0, or 24 when the type button cannot be made.
    long SetupContents(int64_t) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long CloseModalPane(long id) override;

    // --- Hooks of the floating pane, doing nothing here ---
    virtual long HandleDerivedButtonClick(CQK2Control*, int64_t) { return 0; }
    // After every change the user made in the pane.
    virtual long DoAppColourUpdate(const CColourHi::CColourPoint&) { return 0; }
    // A slider other than the six colour sliders.
    virtual long HandleDerivedSliderChange(long, float, long) { return 0; }

    // --- The colour and the pickers ---
    // Makes the colour the edited one and shows it everywhere. 0.
    long SetColour(const CColourHi::CColourPoint& colour, long redraw, void* = nullptr);
    // 0, or the first renderer's error (the type is then not kept by the
    // UI manager).
    long SetPickerType(long type);
    // A slider's internal value, clamped to 0 .. 1, applied.
    long HandleSliderChange(long id, float value, long redraw);
    // The swatch and the six sliders follow the colour. 0.
    long UpdateColourIndicators(long redraw);
    // 0, 6 without the widget, 5 when its picture has no pixels.
    long RenderMainColourPicker(long invalidate);
    long RenderVertColourPicker(long invalidate);
    // 0, 6 when a picker or an indicator is missing.
    long PositionIndicators(long redraw);
    // 0, or 24 when the menu's text list cannot be had.
    long ShowTypeMenu(CQK2Control* control);
    // The root's message callback: a press the modal pane did not take
    // samples the screen under the pointer until the button goes up. 0.
    static long RootMessage(void* pane, CWidget* widget, uint32_t message, void* data, uint64_t value);

    // --- What one step of a drag or a sample works out ---
    // The colour after a point of the main picker (main) or the bar, as
    // fractions x (left 0) and y (bottom 0).
    void ApplyPickerPoint(bool main, float x, float y);
    // A pixel read from the screen: true when it changed the colour.
    bool ApplySample(uint32_t pixel);

    const CColourHi::CColourPoint& Colour() const { return m_Colour; }
    const CColourHi::CColourPoint& StartColour() const { return m_StartColour; }
    long PickerType() const { return m_nPickerType; }
    CImWidget* MainPicker() const { return m_pMainPicker; }
    CImWidget* VertPicker() const { return m_pVertPicker; }
    CWidget* ColourSwatch() const { return m_pColourSwatch; }
    CDiamondPicker& DiamondPicker() { return m_DiamondPicker; }

protected:
    // A modal drag over a picker (main) or the bar. 2.
    long DragPicker(CImWidget* widget, bool main);
    // Samples the screen while the button stays down. 0.
    long SampleScreen();
    // The colour points three values of the colour by type: the picker's
    // x, its y and the bar.
    void TypeValues(float& x, float& y, float& bar) const;
    // The frame picture rebuilt at the picker's size. 0 or the failure.
    static long BuildFrame(CImWidget* picker, CImage* frame);
    // The controls go and the widgets are forgotten, the contents being
    // deleted.
    void ForgetContents();
    // Shows the pickers (or the diamond) for the type.
    void ShowPickersForType();
    // The six colour sliders and the ones after them, linked into a ring in
    // id order; missing ones are skipped.
    void LinkSliderRing(const int32_t* ids, long count);

    CWidget* m_pColourSwatch = nullptr;
    CImWidget* m_pMainPicker = nullptr;
    CImWidget* m_pVertPicker = nullptr;
    CColourHi::CColourPoint m_StartColour;
    CColourHi::CColourPoint m_Colour;
    long m_nPickerType = 2;
    CDiamondPicker m_DiamondPicker;
    // Whether SetupContents has built the diamond picker.
    bool m_fDiamondMade = false;
};
