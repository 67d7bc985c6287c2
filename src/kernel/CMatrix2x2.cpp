/*
 * Inverts a 2 × 2 matrix by swapping its diagonal, negating the rest and dividing by the
 * determinant.
 */
#include "CMatrix2x2.h"

long CMatrix2x2::Invert()
{
    const float d = m00 * m11 - m10 * m01;
    if (d == 0.0f)
        return 6;
    *this = CMatrix2x2(m11 / d, -m01 / d, -m10 / d, m00 / d);
    return 0;
}
