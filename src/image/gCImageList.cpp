/*
 * Binds the 32-bit image list to the shared CImageListCore template: loading, pooling, adding,
 * lookup and emptying are forwarded with the list itself as first argument, or, for the static
 * creators, with the resource key alone. Only the removal of a single image is worked out here,
 * under the same ownership rule as emptying.
 */
#include "gCImageList.h"

#include "CImageListCore.h"

namespace
{
using Core = CImageListCore<gCImageList, CImage>;
} // namespace

// Any nonzero argument is stored as 1.
gCImageList::gCImageList(long ownsImages)
    : gCResourceObject(kResourceType), m_fOwnsImages(ownsImages ? 1 : 0)
{
}

gCImageList::~gCImageList()
{
    // Removing images never fails.
    (void)RemoveImages();
}

long gCImageList::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Core::Load(*this, id, file, index);
}

long gCImageList::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Core::Load(*this, name, file, index);
}

gCImageList* gCImageList::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Core::Create(id, file, index);
}

gCImageList* gCImageList::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Core::Create(name, file, index);
}

gCImageList* gCImageList::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Core::CreateShared(id, file, index);
}

gCImageList* gCImageList::CreateSharedFromRes(const gCString& name, gCFile* file,
                                              gCResourceIndex* index)
{
    return Core::CreateShared(name, file, index);
}

long gCImageList::Add(CImage* image)
{
    return Core::Add(*this, image);
}

long gCImageList::RemoveImage(long index)
{
    if (index < 0 || index >= m_aImages.GetSize())
        return 6;
    // The image is deleted before its slot goes, so nothing may read the slot in between. Later
    // images move down by one, and the current index is left as it was.
    CImage* image = m_aImages[index];
    if (m_fOwnsImages && image && !image->IsPoolOwned())
        delete image;
    m_aImages.RemoveAt(index, 1);
    return 0;
}

long gCImageList::RemoveImages()
{
    return Core::RemoveImages(*this);
}

long gCImageList::IndexFromImageID(int32_t id) const
{
    return Core::IndexFromImageID(*this, id);
}

CImage* gCImageList::Image(long index)
{
    return Core::Image(*this, index);
}
