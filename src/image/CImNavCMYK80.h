#pragma once
#include "CImNavBase.h"
#include "CPixelCMYK80.h"

class CImageCMYK80;

// A navigator over an 80-bit CMYK image (ten bytes a pixel).
// Rows are reached through the row length in bytes, which also holds
// when a platform image pads them.
class CImNavCMYK80 : public CImNavBase
{
public:
    explicit CImNavCMYK80(CImageCMYK80* image, const gCRect* rect = nullptr);
    ~CImNavCMYK80() override;

    CPixelCMYK80* Row(int32_t y) const { return reinterpret_cast<CPixelCMYK80*>(RowBytesAt(y)); }

    void Fill(const CPixelCMYK80& value);
};
