#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCRect.h"

class CImage;
class CImageBase;

// The target of one filter run, passed between the plug-in host and the
// layer manager: the host fills the request, the manager completes it when
// it prepares the layer, and the host updates it before the result is
// applied. Lives on the stack of the call that sends it.
struct CPluginFilterTargetInfo
{
    // The layer to filter. Carried whole, though an index fits 32 bits,
    // because the message that delivers it carries a 64-bit value.
    int64_t m_nLayer = 0;
    int32_t m_nFilterID = 0;
    // The host sends 1: the output starts as a copy of the layer.
    int32_t m_fCopySource = 0;
    // Before the run the plug-in's input handling, after it its output
    // handling, from the filter case chosen.
    int32_t m_nHandling = 0;
    // 1 when the filter cannot write into layers with transparency: the
    // target is then made opaque (24-bit).
    int32_t m_fOpaqueOnly = 0;
    // After the run: 1 when the manager limits the result to the selection.
    int32_t m_fAutoMask = 0;
    // After the run: 1 when the output was taken plane by plane, one plane
    // after another in the target memory.
    int32_t m_fPlanarOutput = 0;
    // The layer's size; 0 when the layer was refused, and set to 0 by the
    // host to ask for the layer to be restored rather than filtered.
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nBitsPerPixel = 0;
    int32_t m_nBitsPerChannel = 0;
    // The target's position in the document; empty means (0, 0, width,
    // height).
    gCRect m_Bounds;
    int32_t m_fSelection = 0;
    // Dots per inch.
    float m_rResolution = 0.0f;
    // The current colour and the paper colour.
    CPixel m_pxForeground;
    CPixel m_pxBackground;
    // The prepared copy of the layer the plug-in reads, and the image it
    // writes; both owned by the layer manager.
    CImage* m_pSourceImage = nullptr;
    CImageBase* m_pOutputImage = nullptr;
};
