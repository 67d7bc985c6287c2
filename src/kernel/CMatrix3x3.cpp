/*
 * Inverts a 3 × 3 matrix by reducing a copy to the identity while the same row steps turn an
 * identity into the inverse.
 */
#include "CMatrix3x3.h"

#include <cmath>
#include <utility>

long CMatrix3x3::Invert()
{
    // The work is done on a copy, so the singular return midway leaves this matrix as it was.
    CMatrix3x3 a = *this;
    CMatrix3x3 inverse; // identity
    for (int c = 0; c < 3; ++c)
    {
        // The largest entry left in the column becomes the divisor, which limits rounding errors
        // and avoids a zero while another row has a usable value.
        int pivotRow = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(a.m[r][c]) > std::fabs(a.m[pivotRow][c]))
                pivotRow = r;
        if (pivotRow != c)
        {
            std::swap(a.m[c], a.m[pivotRow]);
            std::swap(inverse.m[c], inverse.m[pivotRow]);
        }
        const float pivot = a.m[c][c];
        if (pivot == 0.0f)
            return 6;
        for (int k = 0; k < 3; ++k)
        {
            a.m[c][k] /= pivot;
            inverse.m[c][k] /= pivot;
        }
        for (int r = 0; r < 3; ++r)
        {
            if (r == c)
                continue;
            // Read before the loop, which overwrites this very entry when k reaches c.
            const float factor = a.m[r][c];
            for (int k = 0; k < 3; ++k)
            {
                a.m[r][k] -= a.m[c][k] * factor;
                inverse.m[r][k] -= inverse.m[c][k] * factor;
            }
        }
    }
    *this = inverse;
    return 0;
}
