#pragma once
#include "CImageBase.h"

// An image of the 64-bit colours of CPixel64.
class CImage64 : public CImageBase
{
public:
    CImage64();
    CImage64(int32_t width, int32_t height);
    ~CImage64() override;

    // Images of this depth are not loaded from the resource file: 10.
    [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
    [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;
};
