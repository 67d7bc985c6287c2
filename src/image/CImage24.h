#pragma once
#include "CImageBase.h"

// An image of 24-bit colours (CPixel24). Its rows are always padded to a
// multiple of 4 bytes.
class CImage24 : public CImageBase
{
public:
    explicit CImage24(long flag = 0);
    // Create clears the platform mark, so the flag has no lasting effect.
    CImage24(int32_t width, int32_t height, long flag = 0);
    ~CImage24() override;

    int32_t SW() const override;

    // Images of this depth are not loaded from the resource file: these
    // report and answer 10 ("The function has not been written yet.").
    [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
    [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;
    // Report 10 and answer null.
    [[nodiscard]] static CImage24* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CImage24* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
};
