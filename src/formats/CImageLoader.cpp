#include "CImageLoader.h"

#include "CImNav.h"
#include "CImage.h"
#include "eFileType.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCImageIO.h"
#include "gCString.h"

namespace
{
// The dispatcher writes by format; a file-type number names one through the
// type lists. A row that is no image format, or a format the platform only
// reads, is refused here (6); the dispatcher refuses the painting file.
long WriteByType(gCStream& stream, CImage* image, uint32_t type)
{
    sCustomFileType record;
    if (gCFTypeList::GetFileInfoByFenwixOrOSType(int32_t(type), record) != 0)
        return 6;
    const bool own = type == uint32_t(kFileTypePSD) || type == uint32_t(kFileTypePainting);
    if (!own && (record.m_csMime.IsEmpty() || !record.m_fWritable))
        return 6;
    return gCImageIO::WriteImage(stream, image, record, gCImageIO::m_sDefaultSaveParams);
}

// The file is written beside the one it replaces and takes its place only
// once the image is written whole.
template <class Ref> long SaveReplacing(Ref& ref, CImage* image, uint32_t type)
{
    gCFile file(1);
    if (long r = file.OpenToReplace(&ref, 2))
        return r;
    if (long r = CImageLoader::SaveImage(&file, image, type))
    {
        // The write's failure is the one to report; the old file stays.
        (void)file.Discard();
        return r;
    }
    return file.Close();
}
} // namespace

long CImageLoader::LoadImage(gCFile* file, CImage* image)
{
    if (!file || !image)
        return 6;
    if (!file->IsOpen())
        return 14;
    return gCImageIO::ReadImage(*file, *image, nullptr);
}

long CImageLoader::LoadImage(gCFRef* ref, CImage* image)
{
    if (!ref || !image)
        return 6;
    gCFile file(0);
    // Whatever kept the file from opening, the answer is that it did not
    // (14, from the load of a file that is not open).
    (void)file.Open(ref, 1);
    return LoadImage(&file, image);
}

long CImageLoader::LoadImage(const gCString& name, CImage* image, long relative)
{
    if (!image)
        return 6;
    gCFile file(0);
    if (relative)
    {
        if (long r = gCFileIO::InitLoadFile(file, name, 1, 0))
            return r;
    }
    else
    {
        gCFRef ref;
        if (long r = ref.SetFileReference(name))
            return r;
        // A name that leads nowhere is the caller's to handle: a library
        // call does not ask the user for another file.
        if (!ref.Exists())
            return 14;
        if (long r = file.Open(&ref, 1))
            return r;
    }
    return LoadImage(&file, image);
}

long CImageLoader::SetAlphaFromFile(const gCString& name, CImage* image, long relative)
{
    if (!image)
        return 6;
    CImage source;
    if (long r = LoadImage(name, &source, relative))
        return r;
    const int32_t width =
        image->GetWidth() < source.GetWidth() ? image->GetWidth() : source.GetWidth();
    const int32_t height =
        image->GetHeight() < source.GetHeight() ? image->GetHeight() : source.GetHeight();
    const gCRect common(0, 0, width, height);
    CImNav dst(image, &common), src(&source, &common);
    if (!dst.m_pPixels || !src.m_pPixels)
        return 5;
    const int32_t w = dst.m_nWidth < src.m_nWidth ? dst.m_nWidth : src.m_nWidth;
    const int32_t h = dst.m_nHeight < src.m_nHeight ? dst.m_nHeight : src.m_nHeight;
    for (int32_t y = 0; y < h; ++y)
    {
        CPixel* out = dst.Row(y);
        const CPixel* in = src.Row(y);
        for (int32_t x = 0; x < w; ++x)
            out[x].SetAlpha((in[x].R() + in[x].G() + in[x].B()) / 3);
    }
    return 0;
}

long CImageLoader::SaveImage(gCFile* file, CImage* image, uint32_t type)
{
    if (!file || !image)
        return 6;
    if (!file->IsOpen())
        return 14;
    return WriteByType(*file, image, type);
}

long CImageLoader::SaveImage(gCFRef* ref, CImage* image, uint32_t type)
{
    if (!ref || !image)
        return 6;
    return SaveReplacing(*ref, image, type);
}

long CImageLoader::SaveImage(const gCString& name, CImage* image, uint32_t type, long relative)
{
    if (!image)
        return 6;
    if (!relative)
        return 14;
    gCFRelative ref(name, 0);
    return SaveReplacing(ref, image, type);
}
