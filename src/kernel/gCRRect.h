#pragma once

// A rectangle of single-precision reals.
struct gCRRect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    constexpr gCRRect() = default;
    constexpr gCRRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr bool operator==(const gCRRect&) const = default;
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
};
