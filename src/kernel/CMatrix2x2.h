#pragma once

// A 2 × 2 matrix of single-precision reals, row by row.
struct CMatrix2x2
{
    float m00 = 1.0f;
    float m01 = 0.0f;
    float m10 = 0.0f;
    float m11 = 1.0f;

    constexpr CMatrix2x2() = default;
    constexpr CMatrix2x2(float a, float b, float c, float d) : m00(a), m01(b), m10(c), m11(d) {}
    constexpr bool operator==(const CMatrix2x2&) const = default;

    // Inverts in place: 0, or 6 with the matrix unchanged when it is singular.
    long Invert();
};
