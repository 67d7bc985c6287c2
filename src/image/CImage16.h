#pragma once
#include "CImageBase.h"

// An image of unsigned 16-bit values in native words (selection masks,
// mattes, noise).
class CImage16 : public CImageBase
{
public:
    explicit CImage16(long flag = 0);
    // Create clears the platform mark, so the flag has no lasting effect.
    CImage16(int32_t width, int32_t height, long flag = 0);
    ~CImage16() override;

    // Images of this depth are not loaded from the resource file: these
    // report and answer 10 ("The function has not been written yet.").
    [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
    [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;
    // Report 10 and answer null.
    [[nodiscard]] static CImage16* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CImage16* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
};
