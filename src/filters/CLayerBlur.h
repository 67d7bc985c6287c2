#pragma once
#include <cstdint>

#include "gCRect.h"

class CImNav;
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

    // What the first premultiplying sweep found over the work area.
    struct SCoverage
    {
        bool anyPaint = false;
        bool anyTranslucent = false;
    };

    // The premultiplying sweeps over a work area of the rendered image into
    // the scratch: alpha (0..65535) high and red times alpha low; then green
    // and blue times alpha (translucent), or the plain bytes widened
    // (opaque).
    static SCoverage PremultiplyAlphaRed(const CImNav& rendered, CImNav& scratch, int32_t width, int32_t height);
    static void PremultiplyGreenBlue(const CImNav& rendered, CImNav& scratch, int32_t width, int32_t height,
                                     bool translucent);

    // Back from premultiplied: (premultiplied << 8) / alpha16 rounded down
    // and capped at 255, for a premultiplied value below 2^16 and an alpha
    // from 1 to 65535. The division is a multiply by a stored reciprocal.
    static uint32_t DivideByte(uint32_t premultiplied, uint32_t alpha16)
    {
        return DivideByte(premultiplied, alpha16, Reciprocals());
    }
    // The same with the table at hand, for loops.
    static uint32_t DivideByte(uint32_t premultiplied, uint32_t alpha16, const uint64_t* reciprocals)
    {
        // Capping the numerator first keeps it below 2^24, where
        // n * ceil(2^40 / d) >> 40 is floor(n / d) for every d below 2^16.
        const uint64_t n = uint64_t(premultiplied < alpha16 ? premultiplied : alpha16) << 8;
        const uint32_t q = uint32_t((n * reciprocals[alpha16]) >> 40);
        return q > 255u ? 255u : q;
    }
    // ceil(2^40 / d) for d from 0 to 65535 (entry 0 unused).
    static const uint64_t* Reciprocals();

    // The reach of a preview tile's blur beyond its edge: 2.7 radius,
    // rounded half away from zero.
    static int32_t PreviewMargin(float radius);
    // Final pass: the amount and pass count that spread as far as one blur
    // of the radius (two of r / sqrt 2 from 4 up).
    static void FinalAmount(float radius, float& amount, int32_t& passes);
};
