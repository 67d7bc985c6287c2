#pragma once
#include <cstdint>

#include "gCRect.h"

class CPSFilterImageBuffer;

// One pixel exchange with a filter plug-in: a get reads from the document
// into the buffer, a set writes the buffer into the document. Lives on the
// stack of the call that sends it.
struct CPluginFilterTargetImageData
{
    // The layer; an index outside the layer list addresses the merged
    // document, which can only be read.
    int64_t m_nLayer = 0;
    // Sized to the destination rectangle; the host's.
    CPSFilterImageBuffer* m_pBuffer = nullptr;
    // The first and last plane moved: 0 red (or grey), 1 green, 2 blue,
    // 3 transparency.
    int32_t m_nLoPlane = 0;
    int32_t m_nHiPlane = 0;
    // 1: resample by interpolation at every scale; 0: reducing by more than
    // 2 may average instead.
    int32_t m_fInterpolate = 0;
    // The source rectangle in document pixels; a size other than the
    // buffer's is resampled.
    gCRect m_Rect;
    // 1: the selection mask (read only; a set is ignored).
    int32_t m_fMask = 0;
    // Set to 1 by the layer manager when another layer's paint cells served
    // the exchange.
    int32_t m_fFromLayer = 0;
};
