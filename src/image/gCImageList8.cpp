/*
 * Gives lists of CImage8 images their loading, pooling, adding, lookup and emptying by forwarding
 * to CImageListCore, instantiated here for the 8-bit types. The id and name overloads differ only
 * in the key they hand on, so a change of behaviour belongs in the template, where it reaches
 * every list type built on it.
 */
#include "gCImageList8.h"

#include "CImageListCore.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace imagelist8
{
using Core = CImageListCore<gCImageList8, CImage8>;
} // namespace imagelist8

// Any nonzero argument is stored as 1, so the ownership flag holds just 0 or 1.
gCImageList8::gCImageList8(long ownsImages)
    : gCResourceObject(kResourceType), m_fOwnsImages(ownsImages ? 1 : 0)
{
}

// The list is emptied while its array member is still alive; members are destroyed after this body
// ends.
gCImageList8::~gCImageList8()
{
    // Removing images never fails.
    (void)RemoveImages();
}

long gCImageList8::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return imagelist8::Core::Load(*this, id, file, index);
}

long gCImageList8::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return imagelist8::Core::Load(*this, name, file, index);
}

gCImageList8* gCImageList8::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return imagelist8::Core::Create(id, file, index);
}

gCImageList8* gCImageList8::CreateFromRes(const gCString& name, gCFile* file,
                                          gCResourceIndex* index)
{
    return imagelist8::Core::Create(name, file, index);
}

gCImageList8* gCImageList8::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return imagelist8::Core::CreateShared(id, file, index);
}

gCImageList8* gCImageList8::CreateSharedFromRes(const gCString& name, gCFile* file,
                                                gCResourceIndex* index)
{
    return imagelist8::Core::CreateShared(name, file, index);
}

long gCImageList8::Add(CImage8* image)
{
    return imagelist8::Core::Add(*this, image);
}

long gCImageList8::RemoveImages()
{
    return imagelist8::Core::RemoveImages(*this);
}

long gCImageList8::IndexFromImageID(int32_t id) const
{
    return imagelist8::Core::IndexFromImageID(*this, id);
}

CImage8* gCImageList8::Image(long index)
{
    return imagelist8::Core::Image(*this, index);
}
