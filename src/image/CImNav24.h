#pragma once
#include "CImNavBase.h"
#include "CPixel24.h"

class CImage24;

// A navigator over a 24-bit image. Rows are always reached through the row
// length in bytes (24-bit rows are padded to a multiple of 4 bytes).
class CImNav24 : public CImNavBase
{
public:
    explicit CImNav24(CImage24* image, const gCRect* rect = nullptr);
    ~CImNav24() override;

    CPixel24* Row(int32_t y) const { return reinterpret_cast<CPixel24*>(RowBytesAt(y)); }

    void Fill(const CPixel24& value);
    // Each channel as CImNav8 samples bytes.
    CPixel24 SubSample(int32_t x, int32_t y) const;
    CPixel24 SubSampleWrap(int32_t x, int32_t y) const;
};
