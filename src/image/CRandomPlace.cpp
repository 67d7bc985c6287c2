/*
 * Walks the places of an area in a fixed scrambled order without storing which were visited.
 * SetSize picks the code layout and the generator, NextCode yields each code of the cycle once,
 * NextInside drops those outside the area, and GetPlace hands them out one behind the search.
 * SetSize must come first, since it also puts the walk in its starting state.
 */
#include "CRandomPlace.h"

namespace
{
uint32_t BitsOf(uint64_t v)
{
    uint32_t n = 0;
    while (v)
    {
        ++n;
        v >>= 1;
    }
    return n;
}

uint64_t MaskOf(uint32_t bits)
{
    return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

// An invertible scramble of the values below 2^bits: multiplications by odd
// numbers modulo 2^bits and right shifts XORed in are each one-to-one.
uint64_t Scramble(uint64_t v, uint32_t bits)
{
    const uint64_t mask = MaskOf(bits);
    const uint32_t s = (bits + 1) / 2;
    v = (v * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) & mask;
    v ^= v >> s;
    v = (v * 0xBF58476D1CE4E5B9ull) & mask;
    v ^= v >> s;
    v = (v * 0x94D049BB133111EBull) & mask;
    v ^= v >> s;
    return v;
}
} // namespace

void CRandomPlace::SetSize(uint32_t width, uint32_t height)
{
    // Every place must fit a point's signed coordinates.
    width = width > 0x80000000u ? 0x80000000u : width;
    height = height > 0x80000000u ? 0x80000000u : height;
    m_nWidth = width;
    m_nHeight = height;
    // For a width of 5 this is 3 bits with mask 7: code 12 is x = 4, y = 1, while code 14 has x =
    // 6 and is skipped.
    m_nBitCount = BitsOf(width);
    m_nColumnMask = uint32_t(MaskOf(m_nBitCount));
    m_nWideBits = 0;
    if (width && height)
    {
        // The highest code inside the area decides: from 2^21 on the register cannot reach it and
        // the counter takes over.
        const uint64_t last = (uint64_t(height - 1) << m_nBitCount) + (width - 1);
        if (last >= (uint64_t(1) << kRegisterBits))
            m_nWideBits = m_nBitCount + BitsOf(height - 1);
    }
    Restart();
}

void CRandomPlace::Restart()
{
    m_nRegister = 1;
    m_nCounter = 0;
    m_nPhase = 0;
    m_fHasPending = 0;
    m_fPrimed = 0;
}

bool CRandomPlace::NextCode(uint64_t& code)
{
    if (m_nPhase == 2)
        return false;
    if (m_nWideBits)
    {
        code = Scramble(m_nCounter, m_nWideBits);
        if (m_nCounter == MaskOf(m_nWideBits))
            m_nPhase = 2;
        else
            ++m_nCounter;
        return true;
    }
    if (m_nPhase == 1)
    {
        // The register never holds 0: the corner comes last.
        m_nPhase = 2;
        code = 0;
        return true;
    }
    const uint32_t r = m_nRegister;
    // The register steps before its value is used, so the starting 1 is given last, when the cycle
    // closes, and that return marks the end.
    m_nRegister = (r & 1) ? (r >> 1) ^ kTaps : r >> 1;
    if (m_nRegister == 1)
        m_nPhase = 1;
    code = m_nRegister;
    return true;
}

bool CRandomPlace::NextInside(uint64_t& code)
{
    uint64_t c;
    while (NextCode(c))
    {
        if ((c & m_nColumnMask) < m_nWidth && (c >> m_nBitCount) < m_nHeight)
        {
            code = c;
            return true;
        }
    }
    return false;
}

long CRandomPlace::GetPlace(gCPoint& place)
{
    if (m_nWidth == 0 || m_nHeight == 0)
        return 3;
    if (!m_fPrimed)
    {
        m_fPrimed = 1;
        m_fHasPending = NextInside(m_nPending);
    }
    if (!m_fHasPending)
    {
        Restart();
        return 3;
    }
    place = gCPoint(int32_t(m_nPending & m_nColumnMask), int32_t(m_nPending >> m_nBitCount));
    // Looking for the next place now is what lets this call answer 3 with the last one; a 1 × 1
    // area answers 3 on its first call.
    m_fHasPending = NextInside(m_nPending);
    if (!m_fHasPending)
    {
        Restart();
        return 3;
    }
    return 0;
}
