#pragma once
#include <cstdint>

#include "CQK3PreciseColourPane.h"

class CTxWidget;

// The precise colour pane as a free-standing panel that edits the paint's
// colour directly: every change made in it is the backbone's current colour
// at once, and it follows the current colour, the metallic value and
// automatic tracing as they change elsewhere. It adds a slider for the
// metallic value and a trace mode: while colours come from the tracing
// image its sliders are inactive and a notice with a button that toggles
// automatic tracing stands in for part of its contents.
//
// Not modal: no OK or Cancel, no screen sampling, hidden rather than
// destroyed, its place kept in its panel state. Interface thread only.
class CQK3FloatingPreciseColourPane : public CQK3PreciseColourPane
{
public:
    static constexpr int32_t kPanelID = 140250;
    static constexpr int32_t kPersistencyID = int32_t(0xFF003E9E);
    static constexpr int32_t kTitleID = 112181;
    // Widgets of the contents.
    static constexpr int32_t kMetalSliderID = 112217;
    static constexpr int32_t kTraceOffGroupID = 140252;
    static constexpr int32_t kTraceNoticeID = 140253;
    static constexpr int32_t kTraceToggleID = 140254;
    static constexpr int32_t kNoticeTextID = 140256;
    // The metal slider's title and the notice's two lines.
    static constexpr uint32_t kMetalTitle = 3000000282u;
    static constexpr uint32_t kNoticeText = 3000000283u;
    static constexpr uint32_t kToggleAutoTrace = 0xB2DFA0F3;
    // The notice's font shrinks by a point at a time, at most this often,
    // never below the least size, until it fits its parent less the margin.
    static constexpr long kMostShrinks = 6;
    static constexpr float kLeastPoints = 9.0f;
    static constexpr int32_t kNoticeMargin = 20;

    CQK3FloatingPreciseColourPane();
    ~CQK3FloatingPreciseColourPane() override;

    // value: the address of the colour to show, 0 for the backbone's. 0.
    long PrepareForShow(long, long, int64_t value) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    // 140254 toggles automatic tracing. 0.
    long HandleDerivedButtonClick(CQK2Control* control, int64_t value) override;
    // The colour becomes the backbone's current one, its alpha as it is. 0.
    long DoAppColourUpdate(const CColourHi::CColourPoint& colour) override;
    // The metal slider sets the metallic value. 0.
    long HandleDerivedSliderChange(long id, float value, long redraw) override;

    // Trace mode on or off for the flag (null: ask the backbone); on only
    // while a tracing image is there. 0.
    long UpdateForTraceMode(const int32_t* traceFlag, long redraw);
    // Shows the metallic value (-1: ask the backbone) on the metal slider
    // without it reporting back. 0.
    long UpdateMetalSlider(float value, long redraw);

    long TraceMode() const { return m_fTraceMode; }

protected:
    // The metal slider, made once and linked into the slider ring.
    void MakeMetalSlider();
    // The notice's text, laid out once while it is empty.
    void LayOutNotice();

    long m_fTraceMode = 0;
};
