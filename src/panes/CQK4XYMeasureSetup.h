#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

// What a width-and-height measure starts with. The caller fills one on its
// stack and hands its address as the measure's creator value; the measure
// keeps a copy.
struct CQK4XYMeasureSetup : public gCBaseObject
{
    // The size before the change, in pixels.
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // The range labels' bounds.
    int32_t m_nMaxWidth = 0;
    int32_t m_nMaxHeight = 0;
    int32_t m_nMinWidth = 0;
    int32_t m_nMinHeight = 0;
    // Dots per inch; -1 reads the painting's own.
    float m_rResolution = -1.0f;
    // 0 pixels, 1 inches, 2 millimetres, 3 centimetres; -1 keeps the
    // measure's own default.
    int32_t m_nUnits = -1;
    // Texts shown instead of the measure's defaults; empty keeps them.
    gCString m_csFirstText;
    gCString m_csSecondText;
    int32_t m_fPositionFields = 1;
    int32_t m_fToggle = 1;
    int32_t m_nToggleState = 1;
    int32_t m_fSizeMode = 1;
    // The trace button asks its target (msgMeasureTrace).
    int32_t m_fTrace = 0;
    int32_t m_fResolutionEditable = 0;
};
