/*
 * Fills the mask by going through its own pixels and asking which point of the text belongs there,
 * so the ring gets no gaps. Bend turns each pixel into an angle and a radius about the centre,
 * these into a text column and line, and Fixed converts both for the sampler.
 */
#include "CCurvedLabel.h"

#include <cmath>

#include "CImNav8.h"
#include "CImage8.h"
#include "gCMaths.h"

namespace curvedlabel
{
// A 16.16 fixed-point coordinate, rounded half away from zero. Coordinates
// beyond the text give 0 from the sampler, so far ones are only held to
// what 32 bits can carry.
int32_t Fixed(double value)
{
    // 30000 * 65536 is 1,966,080,000, which still fits in an int32_t.
    constexpr double kLimit = 30000.0;
    const double held = value < -kLimit ? -kLimit : value > kLimit ? kLimit : value;
    return int32_t(RoundToLong(held * 65536.0));
}
} // namespace curvedlabel

long CCurvedLabel::Bend(CImage8& text, CImage8& mask, double inner, double outer, double halfSpan)
{
    // Written as negated comparisons, so that a NaN is refused too.
    if (!(outer > inner) || !(halfSpan > 0.0))
        return 6;
    CImNav8 source(&text);
    CImNav8 target(&mask);
    if (!source.IsLocked() || !target.IsLocked())
        return 5;
    const double textWidth = source.m_nWidth;
    const double textHeight = source.m_nHeight;
    const double inner2 = inner * inner, outer2 = outer * outer;
    const double span = 2.0 * halfSpan;
    const double thickness = outer - inner;
    // For a mask 100 wide this is 109, so the last pixel, i = 99, lies x = 10 from the centre.
    const long right = target.m_nWidth + kCentreBeyond - 1;
    const long bottom = target.m_nHeight + kCentreBeyond - 1;
    for (int32_t m = 0; m < target.m_nHeight; ++m)
    {
        unsigned char* row = target.Row(m);
        const double y = double(bottom - m);
        for (int32_t i = 0; i < target.m_nWidth; ++i)
        {
            const double x = double(right - i);
            const double r2 = x * x + y * y;
            unsigned char value = 0;
            if (r2 >= inner2 && r2 <= outer2)
            {
                const double u = std::atan2(y, x) - M_PI / 4.0;
                if (u > -halfSpan && u < halfSpan)
                {
                    const double column = (u / span + 0.5) * textWidth;
                    const double line = textHeight * (outer - std::sqrt(r2)) / thickness;
                    value = source.SubSample(curvedlabel::Fixed(column), curvedlabel::Fixed(line));
                }
            }
            row[i] = value;
        }
    }
    return 0;
}
