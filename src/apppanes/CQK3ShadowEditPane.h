#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3ControlPane.h"

struct CShadowSettings;
class CWidgetEffectShadow;

// The small modal dialog in which the user edits a drop shadow: its colour,
// opacity, blur radius and offset, with a preview. It edits a copy of the
// record it was opened with and, closed with OK, hands the edited record to
// its opener (msgShadowEdited); Cancel and Escape send nothing. The offset
// is dragged on the preview area or set with its two sliders; a click on the
// swatch opens the precise colour picker, holding it opens the floating
// colour picker.
//
// Made for one use: shown by "CID_ShowShadowEditDialog" and destroyed once
// hidden. Interface thread only.
class CQK3ShadowEditPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 124850;

    // The contents' widgets.
    static constexpr int32_t kDragAreaID = 124855;
    static constexpr int32_t kPreviewID = 124856;
    static constexpr int32_t kRadiusSliderID = 124860;
    static constexpr int32_t kOpacitySliderID = 124861;
    static constexpr int32_t kOffsetXSliderID = 124862;
    static constexpr int32_t kOffsetYSliderID = 124863;
    static constexpr int32_t kSwatchID = 124870;
    // The pixel unit of the radius and offset sliders.
    static constexpr long kPixelUnit = 0xB2D05F0F;
    // The ranges the dialog offers.
    static constexpr float kMostRadius = 50.0f;
    static constexpr int32_t kMostOffset = 50;
    // A press on the swatch held this long opens the floating colour.
    static constexpr uint64_t kHoldMilliseconds = 501;
    static constexpr long kCmdPreciseColour = 0xB2DFA197;
    static constexpr long kCmdFloatingColour = 0xB2DFA1A4;

    CQK3ShadowEditPane();
    ~CQK3ShadowEditPane() override;

    // --- Overrides ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long SetupContents(int64_t creator) override;
    // The value is the address of a CQK3ShadowEditSetup: 0; 6 without one or
    // without its record; 24 when the copy cannot be made.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long PrepareForHide(long animate, long redraw, int64_t value) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long CloseModalPane(long result) override;

    // The record in the controls (-1: all of them) and in the preview. 0.
    long UpdateControls(long id, long redraw);
    long HandleSliderChange(long id, float value, long);
    long UpdateOffsets(long redraw);
    // Follows the pointer on the drag area until the button comes up. 2.
    long DragOffset();
    // Holds a press on the swatch: 2 when it became the floating colour (or
    // there is nothing to edit), 0 when released first (a click follows).
    long HoldSwatch();

    const CShadowSettings* Shadow() const { return m_pShadow.get(); }

    int32_t m_nTargetID = -1;
    // The record being edited, from opening to the pane's end: the opener
    // reads it during PrepareForHide.
    std::unique_ptr<CShadowSettings> m_pShadow;
    // The preview's shadow, owned by the preview widget.
    CWidgetEffectShadow* m_pPreviewShadow = nullptr;

protected:
    static int64_t At(const void* record) { return int64_t(reinterpret_cast<intptr_t>(record)); }
    void Redraw();
    // A colour chosen in a picker, opaque.
    long TakeColour(const void* point);
};
