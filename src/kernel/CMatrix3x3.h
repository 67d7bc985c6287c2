#pragma once

// A 3 × 3 matrix of single-precision reals, row by row.
struct CMatrix3x3
{
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    bool operator==(const CMatrix3x3&) const = default;

    // Inverts in place by Gauss–Jordan elimination with partial pivoting: 0, or
    // 6 with the matrix unchanged when it is singular.
    long Invert();
};
