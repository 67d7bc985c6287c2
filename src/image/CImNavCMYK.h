#pragma once
#include "CImNavBase.h"
#include "CPixelCMYK.h"

class CImageCMYK;

// A navigator over a CMYK image (five bytes a pixel).
// Rows are reached through the row length in bytes, which also holds
// when a platform image pads them.
class CImNavCMYK : public CImNavBase
{
public:
    explicit CImNavCMYK(CImageCMYK* image, const gCRect* rect = nullptr);
    ~CImNavCMYK() override;

    CPixelCMYK* Row(int32_t y) const { return reinterpret_cast<CPixelCMYK*>(RowBytesAt(y)); }

    void Fill(const CPixelCMYK& value);
};
