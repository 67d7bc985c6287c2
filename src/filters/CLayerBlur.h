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
    // from 1 to 65535. A double division is correctly rounded: a whole
    // quotient comes out whole, and any other lies at least 1 / 65535 short
    // of the next whole number, far beyond the rounding, so truncating gives
    // the exact floor.
    static uint32_t DivideByte(uint32_t premultiplied, uint32_t alpha16)
    {
        const double q = double(premultiplied << 8) / double(alpha16);
        return q >= 255.0 ? 255u : uint32_t(q);
    }
    // Words of alpha16 << 16 | red16 in place: red becomes its DivideByte
    // quotient, alpha stays; words of alpha 0 are left as they are. Several
    // pixels a step where the processor allows, with the same bytes.
    static void DivideRedRow(uint32_t* words, int32_t count);
    // Both halves of each green16 << 16 | blue16 word by the alpha16 beside
    // it, as DivideByte: green << 8 | blue, 0 where alpha16 is 0.
    static void DivideGreenBlueRow(const uint32_t* words, const uint32_t* alpha16, uint32_t* out, int32_t count);

    // The reach of a preview tile's blur beyond its edge: 2.7 radius,
    // rounded half away from zero.
    static int32_t PreviewMargin(float radius);
    // Final pass: the amount and pass count that spread as far as one blur
    // of the radius (two of r / sqrt 2 from 4 up).
    static void FinalAmount(float radius, float& amount, int32_t& passes);
};
