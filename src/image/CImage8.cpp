/*
 * Gives the 8-bit image its resource loading and its run-length form. Both loads run through Load,
 * while pooling and compression are left to the shared templates, instantiated with this class and
 * CRLE8. Pixels are held plainly or as runs, so whatever frees them has to drop both.
 */
#include "CImage8.h"

#include "CImNav8.h"
#include "CImageResource.h"
#include "CRLE8.h"
#include "CRLEImage.h"

CImage8::CImage8()
{
    SetDepth(8);
}

CImage8::CImage8(int32_t width, int32_t height)
{
    // With the base's default depth of 32 bits, Create would allocate four times the bytes needed.
    SetDepth(8);
    Create(width, height);
}

CImage8::~CImage8()
{
    // The base destructor knows nothing of the run-length form.
    CRLEImage<CImage8, CRLE8>::Forget(*this);
}

void CImage8::DestroySurface()
{
    CRLEImage<CImage8, CRLE8>::Forget(*this);
    // The base part frees the plain pixels and clears the mark that HasPixels answers.
    CImageBase::DestroySurface();
}

template <class Key> long CImage8::Load(const Key& key, gCFile* file, gCResourceIndex* index)
{
    if (long r = CImageResource::CheckFile(file))
        return r;
    if (long r = LocateFromRes(kResourceType, key, file, index))
        return r;
    // Reading starts after the search has succeeded; an earlier failure returns its own code
    // unchanged.
    return CImageResource::ReadPayload(*file, *this, gCString(u"Image8 load size failed."),
                                       gCString(u"Image8 failed to load from resources."));
}

long CImage8::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Load(id, file, index);
}

long CImage8::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Load(name, file, index);
}

CImage8* CImage8::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::Create<CImage8>(id, file, index);
}

CImage8* CImage8::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::Create<CImage8>(name, file, index);
}

CImage8* CImage8::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::CreateShared<CImage8>(id, file, index);
}

CImage8* CImage8::CreateSharedFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::CreateShared<CImage8>(name, file, index);
}

long CImage8::IsCompressed() const
{
    return CRLEImage<CImage8, CRLE8>::IsCompressed(*this);
}

long CImage8::Compress()
{
    return CRLEImage<CImage8, CRLE8>::Compress(*this);
}

long CImage8::Decompress()
{
    return CRLEImage<CImage8, CRLE8>::Decompress(*this);
}
