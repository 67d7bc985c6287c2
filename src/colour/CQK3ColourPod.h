#pragma once
#include <cstdint>

#include "CQK3ColourPodFace.h"

class CCoWidget;

// The colour pod at the window's bottom-right edge: it shows the current
// colour and, while colours come from a tracing image, a trace mark. The
// pod manager updates it through its face and opens the pod colour picker
// from it.
class CQK3ColourPod : public CQK3ColourPodFace
{
public:
    static constexpr int32_t kPodID = 109037;
    static constexpr int32_t kColourWidgetID = 109038;
    static constexpr int32_t kTraceMarkID = 109039;

    // Finds the colour widget and shows the current colour in it. 0.
    long LocalPodSetup(int64_t) override;
    // A colour of -1 (0xFFFFFFFF as a pixel) stands for the current one.
    // Nothing without the colour widget. 0.
    long UpdateColour(CPixel colour, long redraw) override;
    // The trace mark shows while `tracing` is non-zero and a tracing image
    // is loaded. 0.
    long UpdateControlsForTraceMode(long tracing, long redraw) override;

    CCoWidget* ColourWidget() const { return m_pColourWidget; }

private:
    CCoWidget* m_pColourWidget = nullptr;
};
