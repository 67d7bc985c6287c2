#pragma once
#include "CImageBase.h"

// An image of CMYK colours with alpha (CPixelCMYK, five bytes).
class CImageCMYK : public CImageBase
{
public:
    CImageCMYK();
    CImageCMYK(int32_t width, int32_t height);
    ~CImageCMYK() override;

    // Images of this depth are not loaded from the resource file: 10.
    [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
    [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;
};
