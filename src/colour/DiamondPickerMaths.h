#pragma once
// What the diamond pickers share: the arithmetic of the lightness and
// saturation diamond (its shape, its colours, what a point on it picks and
// where its dot goes), for the pod's diamond picker and the floating picker
// under the pointer alike.
#include <algorithm>
#include <cstdint>

class CImNav;

namespace diamondpicker
{
// The middle of the hue ring, as a fraction of the picker's size: halfway
// between the ring's inner and outer diameter.
inline constexpr double kRingMiddle = 0.8076923;
// Below this the diamond's local half-height counts as none.
inline constexpr double kFlat = 0.00001;

// Rounds half away from zero.
inline long Round(double v)
{
    return long(v > 0.0 ? v + 0.5 : v - 0.5);
}

// A byte from a value 0..255, rounded and held to the byte.
inline uint8_t Byte(double v)
{
    return uint8_t(std::clamp<long>(Round(v), 0, 255));
}

// What a point picks on a diamond of half-diagonal d, from its offset
// (dx, dy) from the diamond's centre pixel.
struct SDiamondPick
{
    double m_rHalfHeight = 0.0; // the diamond's half-height in the point's column
    double m_rRow = 0.0;        // dy in half-heights: -1 the top edge, +1 the bottom
    float m_rLightness = 0.0f;  // above or below the diamond: of the nearest edge point
    float m_rSaturation = 0.0f;
    // Whether the point lies above or below the diamond (or on its edge).
    bool Outside() const { return m_rRow <= -1.0 || m_rRow >= 1.0; }
};
SDiamondPick PickDiamond(double dx, double dy, double d);

// Writes the diamond's grey shape for half-diagonal d, centred in the
// picture: opaque inside, a one-unit anti-aliased edge, transparent
// outside.
void CutDiamond(CImNav& nav, double d);
// Colours every pixel with some alpha for the hue: lightness across,
// saturation down (the pure hue at the top, grey at the bottom), alpha
// kept.
void PaintDiamond(CImNav& nav, float hue, double d);

// The centre of the dot that marks lightness and saturation on a diamond
// picture w by h of half-diagonal d, in the picture's pixels.
struct SDotCentre
{
    long m_nX = 0;
    long m_nY = 0;
};
SDotCentre DotCentre(double w, double h, double d, float lightness, float saturation);
} // namespace diamondpicker
