#pragma once
#include "CImageBase.h"

class CRLE8;
template <class TImage, class TRLE> class CRLEImage;

// An image of 8-bit values (masks, alpha maps, grey). Like CImage it can
// trade its pixels for a run-length form.
class CImage8 : public CImageBase
{
public:
    CImage8();
    CImage8(int32_t width, int32_t height);
    ~CImage8() override;

    void DestroySurface() override;
    // As CImage's, decoding to grey, with the texts "Image8 load size
    // failed." and "Image8 failed to load from resources.".
    [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
    [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;
    static CImage8* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    static CImage8* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // The 8-bit image of that id (or name) in the application's image pool
    // (never a 32-bit image pooled under the same key), else a new one loaded
    // and pooled; null when it cannot be loaded or pooled.
    static CImage8* CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    static CImage8* CreateSharedFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    long Compress() override;
    long IsCompressed() const override;
    long Decompress() override;

    CRLE8* GetRLE() const { return m_pRLE; }

protected:
    CRLE8* m_pRLE = nullptr;

private:
    friend class CRLEImage<CImage8, CRLE8>;
    template <class Key> [[nodiscard]] long Load(const Key& key, gCFile* file, gCResourceIndex* index);
};
