#pragma once
#include <cstdint>
#include <vector>

// Positions in the pod colour picker's quarter-circle widgets, all anchored
// on their bottom-right corner: a pixel at column c and row r of a widget W
// wide and H high lies x = W - 1 - c leftward and y = H - 1 - r upward of the
// bottom-right pixel. Its radius is sqrt(x^2 + y^2) and its angle value
// v = 2 atan2(y, x) / pi runs from 0 along the bottom row to 1 along the
// right column.
//
// A widget of zero or one pixel across (a resource mistake) has no quarter
// to speak of: every question about it answers "outside", so the renderers
// and drags built on it never divide by its size.
class CQuarterGeometry
{
public:
    CQuarterGeometry(long width, long height);

    long Width() const { return m_nWidth; }
    long Height() const { return m_nHeight; }
    // Fewer than two pixels either way.
    bool Degenerate() const { return m_nWidth < 2 || m_nHeight < 2; }

    // The offsets from the bottom-right pixel.
    double X(double column) const { return double(m_nWidth - 1) - column; }
    double Y(double row) const { return double(m_nHeight - 1) - row; }
    double RadiusSquared(double column, double row) const;
    double Radius(double column, double row) const;
    // 0 .. 1; 0 for the corner pixel itself.
    double Angle(double column, double row) const;

    // Whether the pixel's squared radius lies within inner^2 .. outer^2, both
    // included; false for a degenerate widget.
    bool InRing(double column, double row, double inner, double outer) const;

    // How far out the pixel lies from `start` as a fraction of `span`:
    // (radius - start) / span, raised to 0 when below; 0 for a span of no
    // length or a degenerate widget, so that a small widget never divides
    // by zero.
    double RadialFraction(double column, double row, double start, double span) const;

    // A point held to the widget's pixels (0 .. W - 1, 0 .. H - 1).
    long ClampColumn(long column) const;
    long ClampRow(long row) const;

private:
    long m_nWidth;
    long m_nHeight;
};

// The pixels of a quarter ring of a widget with their angle value and their
// radial fraction, worked out once for a size and kept: a picture that is
// repainted on every step of a drag then costs no trigonometry. Empty for a
// degenerate widget.
class CQuarterRing
{
public:
    struct SPixel
    {
        int32_t m_nColumn;
        int32_t m_nRow;
        double m_rAngle;
        double m_rRadial; // CQuarterGeometry::RadialFraction of start and span
    };

    // Works the pixels out unless they already are for these arguments:
    // the pixels within inner .. outer (both included), row by row.
    void Prepare(long width, long height, double inner, double outer, double start, double span);
    const std::vector<SPixel>& Pixels() const { return m_aPixels; }

private:
    std::vector<SPixel> m_aPixels;
    long m_nWidth = -1, m_nHeight = -1;
    double m_rInner = 0.0, m_rOuter = 0.0, m_rStart = 0.0, m_rSpan = 0.0;
};
