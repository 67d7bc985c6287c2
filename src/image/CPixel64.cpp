/*
 * Composites one colour of 16-bit channels over another in integer arithmetic. Transparent or
 * opaque pixels on either side are settled first, so only two partial alphas reach the division by
 * the combined alpha.
 */
#include "CPixel64.h"

void CPixel64::AlphaBlend(CPixel64 src)
{
    const uint64_t sa = src.A();
    if (sa == 0)
        return;
    if (sa == 65535)
    {
        m_nValue = src.m_nValue;
        return;
    }
    const uint64_t da = A();
    if (da == 65535)
    {
        uint64_t result = uint64_t(65535) << 48;
        for (int shift = 0; shift < 48; shift += 16)
        {
            // With sa = 32768, d = 0 and s = 65535 give 32768; equal channels stay put.
            const int64_t d = int64_t((m_nValue >> shift) & 0xFFFF);
            const int64_t s = int64_t((src.m_nValue >> shift) & 0xFFFF);
            // An arithmetic shift: the quotient rounds toward minus infinity.
            int64_t c = d + ((((s + 1) - d) * int64_t(sa)) >> 16);
            c = c < 0 ? 0 : (c > 65535 ? 65535 : c);
            result |= uint64_t(c) << shift;
        }
        m_nValue = result;
        return;
    }
    if (da == 0)
    {
        m_nValue = src.m_nValue;
        return;
    }
    // da is at least 1 here, so ao is never 0 as a divisor.
    const uint64_t ao = da + (((65535 - da) * (sa + 1)) >> 16);
    const uint64_t dw = (da * (65535 - sa)) >> 16;
    uint64_t result = ao << 48;
    for (int shift = 0; shift < 48; shift += 16)
    {
        const uint64_t d = (m_nValue >> shift) & 0xFFFF;
        const uint64_t s = (src.m_nValue >> shift) & 0xFFFF;
        uint64_t c = (d * dw + s * sa) / ao;
        result |= (c > 65535 ? 65535 : c) << shift;
    }
    m_nValue = result;
}
