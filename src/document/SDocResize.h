#pragma once
#include <cstdint>

#include "gCPoint.h"

// The arguments of one document resize, carried from the resize request to
// every layer, the paint-cell maps, the layer manager and the undo record.
// A plain value; stored field by field.
struct SDocResize
{
    // The new size in cells; a map refuses a negative side with 6.
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // Recorded in scripts only.
    float m_rDPI = 72.0f;
    // The unit the user chose the size in (0 pixels, 1 inches, 2 millimetres,
    // 3 centimetres); recorded only.
    int32_t m_nUnits = 0;
    // 1: the content is scaled to the new size; 0: it keeps its cell size and
    // its top-left corner lands at m_ptOffset.
    int32_t m_fStretch = 0;
    gCPoint m_ptOffset;
    // When stretching: 1 linear weights, anything else smoothstep.
    int32_t m_nStretchType = 0;
};

static_assert(sizeof(SDocResize) == 32, "the resize record is 32 bytes wherever it is stored");
