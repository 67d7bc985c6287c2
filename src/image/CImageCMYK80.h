#pragma once
#include "CImageBase.h"

// An image of CMYK colours with alpha at 16 bits a channel (CPixelCMYK80).
class CImageCMYK80 : public CImageBase
{
public:
    CImageCMYK80();
    CImageCMYK80(int32_t width, int32_t height);
    ~CImageCMYK80() override;

    // Images of this depth are not loaded from the resource file: 10.
    [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
    [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;
};
