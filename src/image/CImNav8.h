#pragma once
#include "CImNavBase.h"

class CImage8;

// A navigator over an 8-bit image; sampling as for CImNav, each value mixed
// by rounded steps (CPixel::Step) with 0 around the rectangle.
class CImNav8 : public CImNavBase
{
public:
    explicit CImNav8(CImage8* image, const gCRect* rect = nullptr);
    ~CImNav8() override;

    unsigned char* GetPixels() const { return static_cast<unsigned char*>(m_pPixels); }
    unsigned char* Row(int32_t y) const { return RowBytesAt(y); }

    void Fill(unsigned char value);
    unsigned char SubSample(int32_t x, int32_t y) const;
    unsigned char SubSampleWrap(int32_t x, int32_t y) const;
};
