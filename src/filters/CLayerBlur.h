#pragma once
#include <cstdint>

#include "gCRect.h"

class CImage;
class CLayer;

// The blur of a paint layer's cells over one rectangle, worked from the
// layer as the renderer draws it alone (its rendered image), not from the
// cells' stored colours. Colours are blurred premultiplied by their alpha
// and divided back; the cells written are flat (second word 0).
//
// The scratch image holds two 16-bit channels per pixel at a time; positions
// in it are relative to the work area's unclipped top-left corner, so a
// preview tile can use a small square and the final pass the composite.
class CLayerBlur
{
public:
    struct SPass
    {
        CLayer* m_pDestination = nullptr;
        // Gives the kept alpha and colours where transparency is preserved.
        CLayer* m_pSource = nullptr;
        CImage* m_pRendered = nullptr;
        CImage* m_pScratch = nullptr;
        // The cells written, and the area read around them (R grown by the
        // blur's reach for a preview, R itself for the final pass).
        gCRect m_rcRect;
        gCRect m_rcWork;
        // The blur amount and how often it is run (1, or 2 for the final
        // pass of a wide radius).
        float m_rAmount = 0.0f;
        int32_t m_nPasses = 1;
    };

    // 0; 6 without a rendered image of the destination's size; 5 when the
    // scratch cannot be reached over the work area.
    [[nodiscard]] static long Apply(const SPass& pass);

    // The reach of a preview tile's blur beyond its edge: 2.7 radius,
    // rounded half away from zero.
    static int32_t PreviewMargin(float radius);
    // Final pass: the amount and pass count that spread as far as one blur
    // of the radius (two of r / sqrt 2 from 4 up).
    static void FinalAmount(float radius, float& amount, int32_t& passes);
};
