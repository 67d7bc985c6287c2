#pragma once
#include <cstdint>

#include "CImage.h"
#include "gCArray.h"
#include "gCResourceObject.h"

template <class TList, class TImage> class CImageListReader;
template <class TList, class TImage> class CImageListCore;

// An ordered list of 32-bit images (CImage) loaded by name from the resource file
// ('imlt' blocks). The list either owns private copies of its images or
// shares them through the application's image pool, as its resource says;
// whole lists are shared through the application's list pool.
class gCImageList : public gCResourceObject
{
public:
    // 'imlt'.
    static constexpr uint32_t kResourceType = 0x696D6C74;

    explicit gCImageList(long ownsImages = 1);
    // RemoveImages.
    ~gCImageList() override;
    gCImageList(const gCImageList&) = delete;
    gCImageList& operator=(const gCImageList&) = delete;

    // Loads the list from its block: a null file, or the application's
    // resource file, means that file with its index while the index holds
    // entries. 0; 6 when the application's file is asked for and missing;
    // the block search's code (22 when there is no such block); the read's
    // code when the exclusivity or the count cannot be read (reported under
    // 23), or a name; 23 for an image that cannot be loaded (reported under
    // 22 with its name), the images before it staying in the list; an
    // image's or a pool's failure code.
    [[nodiscard]] virtual long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] virtual long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // A new owning list loaded by GetFromRes; null on any failure.
    static gCImageList* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    static gCImageList* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // The list of that id (or name) in the application's list pool, else a
    // new one loaded and added to it; null when it cannot be loaded or
    // pooled.
    static gCImageList* CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    static gCImageList* CreateSharedFromRes(const gCString& name, gCFile* file,
                                            gCResourceIndex* index);

    // Appends the image. A list that shares its images first puts one that no
    // pool owns yet into the application's image pool (6 without an
    // application, or the pool's code). 0, or the list's code (5) with the
    // image not appended.
    [[nodiscard]] long Add(CImage* image);
    // Takes the image at the index out of the list; an owning list deletes
    // it unless a pool owns it. 6 for an index outside the list.
    [[nodiscard]] long RemoveImage(long index);
    // Empties the list; an owning list deletes its images, except any that a
    // pool owns. 0.
    [[nodiscard]] long RemoveImages();
    // The first index whose image has that resource id; -1 when none.
    long IndexFromImageID(int32_t id) const;
    // Remembers the index as the current one (unclamped) and answers the
    // image at it, clamped to the list; null for an empty list.
    CImage* Image(long index);

    // Whether the image is one of the list's; the current index stays.
    bool Contains(const CImage* image) const
    {
        for (long k = 0; k < m_aImages.GetSize(); ++k)
            if (m_aImages[k] == image)
                return true;
        return false;
    }
    long GetCount() const { return m_aImages.GetSize(); }
    long GetCurrentIndex() const { return m_nCurrentIndex; }
    long OwnsImages() const { return m_fOwnsImages; }

protected:
    gCArray<CImage*> m_aImages;
    long m_nCurrentIndex = 0;
    long m_fOwnsImages = 1;

private:
    friend class CImageListReader<gCImageList, CImage>;
    friend class CImageListCore<gCImageList, CImage>;
};
