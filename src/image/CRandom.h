#pragma once
#include <cstdint>

#include "C3Point.h"
#include "CRandomPlace.h"

// The system's random generator: two 32-bit words, each stepped by a
// multiply-with-carry recurrence with an added constant, the draw being the
// two XORed. Every draw in the system comes from one of these, so that a
// seed written into the words repeats a sequence exactly.
//
// The lattice noises are pure functions of a 16.16 fixed-point position and
// of the first word, which serves as their seed; they never change the
// object and may run on any number of threads at once. A draw changes both
// words, so one generator must not be drawn from by two threads at once.
class CRandom
{
public:
    using CRandomPlace = ::CRandomPlace;

    constexpr CRandom() = default;
    constexpr CRandom(uint32_t first, uint32_t second) : m_nFirst(first), m_nSecond(second) {}

    // Advances both words and answers the draw.
    uint32_t Next()
    {
        m_nFirst = (m_nFirst >> 16) + (m_nFirst & 0xFFFF) * 36969u + 214013u;
        m_nSecond = (m_nSecond >> 16) + (m_nSecond & 0xFFFF) * 18000u + 2654435769u;
        return m_nFirst ^ m_nSecond;
    }
    // A real in [0, 1) from 28 bits of a draw.
    float NextReal()
    {
        const uint32_t r = Next();
        return float((r ^ (r << 16)) & 0x0FFFFFFF) * 3.7252903e-9f;
    }
    // An integer in [0, n).
    uint32_t NextInt(uint32_t n) { return uint32_t((uint64_t(Next() & 0xFFFF) * n) >> 16); }
    // Seeds both words (each below 65536) from the clock's calendar seconds.
    void Randomize();

    uint32_t GetFirst() const { return m_nFirst; }
    uint32_t GetSecond() const { return m_nSecond; }
    void SetWords(uint32_t first, uint32_t second)
    {
        m_nFirst = first;
        m_nSecond = second;
    }

    // --- Lattice noises; positions in 16.16 fixed point ---
    // Five levels, coarsest weighing most; (sum × 17) >> 9, 0 to 67,454. The
    // plain form jumps where a coordinate crosses from −1 to 0.
    long Cloud16(int32_t x, int32_t y) const;
    long SCloud16(int32_t x, int32_t y) const;
    // The five-level sum itself, 0 to 2,031,585.
    long SCloud21(int32_t x, int32_t y) const;
    // The sum through the marble bands, 0 to 65,280.
    long Marble(int32_t x, int32_t y) const;
    long SMarble(int32_t x, int32_t y) const;
    // With the fraction inside a band smoothed too.
    long SSMarble(int32_t x, int32_t y) const;
    // One level of smooth space noise, 0 to 65,535.
    long SNoise(int32_t x, int32_t y, int32_t z) const;
    // Five levels of smooth space noise, 0 to 67,454.
    long SCloud16(const C3Point& p) const;
    // Octave sums over a period (0 below a period of 3): every octave's value
    // halved once more than the one before, and for turbulence its distance
    // from the middle grey.
    long FractalSum(int32_t x, int32_t y, int32_t period) const;
    long Turbulence(int32_t x, int32_t y, int32_t period) const;

    // One level of the plane lattice at height 16 to 20. The plain form
    // wraps the lattice index into 0..65535; the smooth form keeps it signed
    // and smooths both fractions.
    uint32_t PlainLevel(int32_t x, int32_t y, int h) const;
    uint32_t SmoothLevel(int32_t x, int32_t y, int h) const;

    // The grey levels of the marble bands.
    static const int32_t MarbleLayer[17];

    uint32_t m_nFirst = 0;
    uint32_t m_nSecond = 0;
};
