#pragma once
#include "CImNavBase.h"
#include "CPixel64.h"

class CImage64;

// A navigator over a 64-bit image.
class CImNav64 : public CImNavBase
{
public:
    explicit CImNav64(CImage64* image, const gCRect* rect = nullptr);
    ~CImNav64() override;

    CPixel64* Row(int32_t y) const { return reinterpret_cast<CPixel64*>(RowBytesAt(y)); }

    void Fill(const CPixel64& value);
    // Replaces the 16-bit alpha of every pixel with the low 16 bits of a.
    void SetAlpha(uint64_t a);
};
