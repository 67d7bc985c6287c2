/*
 * Gives the 32-bit image its constructors, copying, resource loading and run-length form. Copies
 * size this image with Create and let CStretcher convert the source, while both resource loads run
 * through Load. The pixels are held either plainly or as a run-length form, so DestroySurface and
 * the destructor both drop the latter through CRLEImage.
 */
#include "CImage.h"

#include "CImNav.h"
#include "CImageResource.h"
#include "CRLE.h"
#include "CRLEImage.h"
#include "CStretcher.h"

CImage::CImage(long flag) : CImageBase(flag)
{
    SetDepth(32);
}

CImage::CImage(int32_t width, int32_t height, long flag) : CImageBase(flag)
{
    // The depth has to stand before Create, which works out the buffer size from it.
    SetDepth(32);
    Create(width, height);
}

CImage::CImage(CImageBase* source) : CImageBase(0)
{
    SetDepth(32);
    if (source && source->HasPixels() && Create(source->GetWidth(), source->GetHeight()) == 0)
        CStretcher::Blit(this, source);
}

long CImage::Copy(CImageBase* source)
{
    if (source == this)
        return 0;
    // The self-copy test has to come before this, since from here on the old pixels are gone, even
    // when the source proves empty.
    DestroySurface();
    if (!source || !source->HasPixels())
        return 0;
    if (const long result = Create(source->GetWidth(), source->GetHeight()))
        return result;
    return CStretcher::Blit(this, source);
}

CImage::~CImage()
{
    // The base destructor frees plain pixels alone, so the run-length form has to go here.
    CRLEImage<CImage, CRLE>::Forget(*this);
}

void CImage::DestroySurface()
{
    CRLEImage<CImage, CRLE>::Forget(*this);
    CImageBase::DestroySurface();
}

template <class Key> long CImage::Load(const Key& key, gCFile* file, gCResourceIndex* index)
{
    if (long r = CImageResource::CheckFile(file))
        return r;
    if (long r = LocateFromRes(kResourceType, key, file, index))
        return r;
    // The payload is read through file, so both steps before must have answered 0.
    return CImageResource::ReadPayload(*file, *this, gCString(u"Image load size failed."),
                                       gCString(u"Image failed to load from resources."));
}

long CImage::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Load(id, file, index);
}

long CImage::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Load(name, file, index);
}

CImage* CImage::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::Create<CImage>(id, file, index);
}

CImage* CImage::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::Create<CImage>(name, file, index);
}

CImage* CImage::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::CreateShared<CImage>(id, file, index);
}

CImage* CImage::CreateSharedFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::CreateShared<CImage>(name, file, index);
}

long CImage::IsCompressed() const
{
    return CRLEImage<CImage, CRLE>::IsCompressed(*this);
}

long CImage::Compress()
{
    return CRLEImage<CImage, CRLE>::Compress(*this);
}

long CImage::Decompress()
{
    return CRLEImage<CImage, CRLE>::Decompress(*this);
}
