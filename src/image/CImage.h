#pragma once
#include "CImageBase.h"
#include "CPixel.h"

class CRLE;
template <class TImage, class TRLE> class CRLEImage;

// An image of 32-bit CPixel colours. It can trade its pixels for a
// run-length form (Compress) when that saves at least a fifth, and get them
// back (Decompress); while compressed it has pixels but no pixel buffer.
class CImage : public CImageBase
{
public:
    explicit CImage(long flag = 0);
    // Creates the pixels; Create clears the platform mark, so the flag has
    // no lasting effect.
    CImage(int32_t width, int32_t height, long flag = 0);
    // A 32-bit copy of another image of depth 8, 16 or 32 (converted to
    // pixels); stays empty when the source is null or has no pixels.
    explicit CImage(CImageBase* source);
    ~CImage() override;

    // Replaces the pixels with a 32-bit copy of the source's; a null source
    // or one without pixels leaves this image empty with 0. Copying an image
    // onto itself changes nothing. Otherwise the result of Create or of the
    // copy (6 for a depth that has no conversion to pixels).
    long Copy(CImageBase* source);

    void DestroySurface() override;
    // Loads the image from the 'imag' block of that id (or name): a null
    // file, or the application's resource file, means that file with its
    // index while the index holds entries. 0; 6 when the application's file
    // is asked for and missing; the block search's code (22 when there is no
    // such block) without a word; failures to read or decode the image are
    // reported under code 23 ("Image load size failed.", "Image failed to
    // load from resources.") and their code answered.
    [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
    [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;
    // A new image loaded by GetFromRes; null when it cannot be loaded.
    [[nodiscard]] static CImage* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CImage* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // The 32-bit image of that id (or name) in the application's image pool,
    // else a new one loaded and added to it (pool-owned: holders do not
    // delete it); null when it cannot be loaded or pooled.
    static CImage* CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    static CImage* CreateSharedFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // Nothing (0) for a platform image, an image already compressed, one
    // under 9 pixels on a side or one whose run-length form would not be
    // below 80 % of its pixels; 5 when memory runs out (the pixels stay).
    long Compress() override;
    long IsCompressed() const override;
    // Back to plain pixels; 5 when memory runs out (the run-length form
    // stays).
    long Decompress() override;

    // The run-length form; null while there is none.
    CRLE* GetRLE() const { return m_pRLE; }

protected:
    CRLE* m_pRLE = nullptr;

private:
    friend class CRLEImage<CImage, CRLE>;
    template <class Key> [[nodiscard]] long Load(const Key& key, gCFile* file, gCResourceIndex* index);
};
