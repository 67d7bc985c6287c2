#pragma once
#include "CImageBase.h"

class CRLE8;

// An image of 8-bit values (masks, alpha maps, grey). Like CImage it can
// trade its pixels for a run-length form.
class CImage8 : public CImageBase
{
public:
    CImage8();
    CImage8(int32_t width, int32_t height);
    ~CImage8() override;

    void DestroySurface() override;
    // INCOMPLETE: as CImage::GetFromRes, answers 10 until the resource file's
    // block search exists.
    long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
    long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;

    long Compress() override;
    long IsCompressed() const override;
    long Decompress() override;

    CRLE8* GetRLE() const { return m_pRLE; }

protected:
    CRLE8* m_pRLE = nullptr;
};
