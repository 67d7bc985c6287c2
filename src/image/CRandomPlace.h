#pragma once
#include <cstdint>

#include "gCPoint.h"

// Visits every place of a width × height area once, in a scrambled order
// that is the same every time. A place is coded as x + (y << bit count),
// the bit count being that of the width; the codes are run through a
// permutation and those outside the area are skipped.
//
// Areas whose codes fit 21 bits are walked by a 21-bit Galois shift register
// (every code from 1 to 2^21 − 1 once, ending at 1) followed by code 0, so
// that the corner place is visited too. Larger areas are walked by an
// invertible mix of a counter over as many bits as their codes need.
//
// The walk ends with the last place of the area and the result 3; the next
// call starts the walk again.
class CRandomPlace
{
public:
    CRandomPlace() = default;

    // Sizes the area and restarts the walk. Sides above 2^31 are cut to it,
    // so that every place fits a point.
    void SetSize(uint32_t width, uint32_t height);
    // Writes the next place: 3 with the last place of the walk, else 0. An
    // empty area has no place: the point is left as it was and the result
    // is 3.
    long GetPlace(gCPoint& place);

    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    uint32_t GetBitCount() const { return m_nBitCount; }

    // The register's taps and width.
    static constexpr uint32_t kTaps = 0x1D9D2A;
    static constexpr int kRegisterBits = 21;

private:
    // The next code of the permutation; false once the cycle is spent.
    bool NextCode(uint64_t& code);
    // The next code that lies inside the area; false once the cycle is spent.
    bool NextInside(uint64_t& code);
    void Restart();

    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nRegister = 1;
    uint32_t m_nBitCount = 0;
    uint32_t m_nColumnMask = 0;
    // 0 for the shift register, else the bits of the counter's codes.
    uint32_t m_nWideBits = 0;
    // Shift register: 0 while it runs, 1 when code 0 is due, 2 spent.
    // Counter: 0 while it runs, 2 spent.
    uint32_t m_nPhase = 2;
    uint64_t m_nCounter = 0;
    // The place that the next call gives, looked up one ahead so that the
    // last one can be told.
    uint64_t m_nPending = 0;
    int32_t m_fHasPending = 0;
    int32_t m_fPrimed = 0;
};
