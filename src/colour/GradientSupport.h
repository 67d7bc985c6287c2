#pragma once
// What the gradient's files share.

namespace gradients
{
// 0..1; NaN and everything at or below 0 give 0.
inline float Unit(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
} // namespace gradients
