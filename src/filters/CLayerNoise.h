#pragma once
#include <cstdint>

#include "gCRect.h"

class CLayer;
class CThreadPool;

// Noise added to the colours of a paint layer's painted cells. The noise of
// a cell is a hash of its document position and a seed, never a running
// sequence: a preview tile and the final pass give each cell the same
// noise, and rows may be split over any number of workers in any order.
//
// All hash arithmetic is on unsigned 32-bit integers with wrap-around; the
// Gaussian's scaling is done in 64 bits, since its centred sum times the
// strength passes 2^31 for amounts above 2.
class CLayerNoise
{
public:
    struct SSettings
    {
        // 0 to 4.
        float m_rAmount = 0.25f;
        int32_t m_fGaussian = 0;
        int32_t m_fMonochrome = 1;
        // The seed generator's first word.
        uint32_t m_nSeed = 0;
    };

    // The strength: the amount times 2047, rounded half away from zero.
    static int32_t Strength(float amount);

    // The noise of red, green and blue at the position.
    static void Noise(const SSettings& settings, int32_t x, int32_t y, int32_t noise[3]);

    // Every source cell inside the rectangle whose colour has alpha above 0
    // is written to the destination with the noise added to its colour
    // (clamped, alpha kept) and its second word; other cells leave the
    // destination alone. The destination may be the source. The rows are
    // split into `bands` jobs on the pool; the result does not depend on
    // the split.
    static void Apply(const SSettings& settings, CLayer* destination, CLayer* source, const gCRect& rect,
                      CThreadPool* pool, int32_t bands);
};
