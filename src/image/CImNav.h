#pragma once
#include "CImNavBase.h"
#include "CPixel.h"

class CImage;

// A navigator over a 32-bit image. Sampling positions are 16.16 fixed point
// in the rectangle's coordinates: the pixel is the position shifted right by
// 16 (rounding toward minus infinity), the fraction (position >> 8) & 255.
class CImNav : public CImNavBase
{
public:
    explicit CImNav(CImage* image, const gCRect* rect = nullptr);
    ~CImNav() override;

    CPixel* GetPixels() const { return static_cast<CPixel*>(m_pPixels); }
    CPixel* Row(int32_t y) const { return reinterpret_cast<CPixel*>(RowBytesAt(y)); }

    void Fill(CPixel colour);
    // Replaces the alpha of every pixel with the low 8 bits of a.
    void SetAlpha(uint32_t a);
    // 1 when some pixel is not opaque.
    long HasTransparency() const;
    // Bilinear sample with nothing (transparent black) around the rectangle;
    // colours are weighted by alpha, so the edge fades without darkening.
    CPixel SubSample(int32_t x, int32_t y) const;
    // Bilinear sample of the rectangle repeated in both directions.
    CPixel SubSampleWrap(int32_t x, int32_t y) const;
};
