// The dispatcher's members over memory blocks, file references and names:
// each opens or wraps its source and hands over to the stream members.
#include <cstring>

#include "CImageBase.h"
#include "CMemBlock.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCString.h"

namespace
{
using CParamsForReadImage = gCImageIO::CParamsForReadImage;
using CParamsForWriteImage = gCImageIO::CParamsForWriteImage;

// Serves both kinds of file reference, which need only IsValid() and an address that gCFile::Open
// accepts. An error from opening is returned as it is, before the image is touched.
template <class Ref> long ReadFrom(Ref& ref, CImageBase& image, CParamsForReadImage* params)
{
    if (!ref.IsValid())
        return 6;
    gCFile file(0);
    if (long r = file.Open(&ref, 1))
        return r;
    return gCImageIO::ReadImage(file, &image, params);
}

// Written beside the file it replaces, which is replaced only once the
// image is written whole: a failed write leaves the old file as it was.
template <class Ref, class Format>
long WriteTo(Ref& ref, CImageBase& image, const Format& format, const CParamsForWriteImage& params)
{
    if (!ref.IsValid())
        return 6;
    gCFile file(0);
    if (long r = file.OpenToReplace(&ref, 2))
        return r;
    // Format is either a gCString or a long, and its type picks the stream overload here. That
    // overload checks the image and the format only now, with the file already open, so even an
    // unknown name has to go through Discard().
    if (long r = gCImageIO::WriteImage(file, &image, format, params))
    {
        // The write's failure is the one to report.
        (void)file.Discard();
        return r;
    }
    // An image encoded without error can still fail at this point, so the caller gets the code
    // from Close() and not a plain 0.
    return file.Close();
}

// The block takes the encoded bytes only once they are complete.
template <class Format>
long WriteToBlock(CMemBlock& block, CImageBase& image, const Format& format, const CParamsForWriteImage& params)
{
    // Encoding into a separate stream leaves the caller's block untouched when the image or format
    // is refused. The price is that the encoded bytes exist twice until the copy is done.
    gCMemFile encoded;
    if (long r = gCImageIO::WriteImage(encoded, &image, format, params))
        return r;
    const uint64_t size = encoded.GetSize();
    if (!block.Resize((unsigned long)size, 0))
        return 5;
    // An empty result leaves the block at size 0 and skips the copy, so no pointer of an empty
    // block is used.
    if (size)
        std::memcpy(block.m_pData, encoded.GetBlock()->m_pData, size_t(size));
    return 0;
}
} // namespace

long gCImageIO::ReadImage(gCStream& stream, CImageBase& image, CParamsForReadImage* params)
{
    // Passing the address selects the pointer overload, which does the work; with the reference
    // this function would call itself.
    return ReadImage(stream, &image, params);
}

long gCImageIO::ReadImage(CMemBlock& block, CImageBase& image, CParamsForReadImage* params)
{
    // The stream is laid over the caller's block, so the block must not be resized until the read
    // returns.
    gCMemFile memory(&block);
    return ReadImage(memory, &image, params);
}

long gCImageIO::ReadImage(gCFRef& file, CImageBase& image, CParamsForReadImage* params)
{
    return ReadFrom(file, image, params);
}

long gCImageIO::ReadImage(gCFRelative& file, CImageBase& image, CParamsForReadImage* params)
{
    return ReadFrom(file, image, params);
}

long gCImageIO::ReadImage(const gCString& relativeName, CImageBase& image, CParamsForReadImage* params)
{
    // A name that gives no valid reference is caught in ReadFrom, which answers 6.
    gCFRelative file(relativeName, 0);
    return ReadFrom(file, image, params);
}

long gCImageIO::WriteImage(gCStream& stream, CImageBase& image, const gCString& format,
                           const CParamsForWriteImage& params)
{
    return WriteImage(stream, &image, format, params);
}

long gCImageIO::WriteImage(gCStream& stream, CImageBase& image, long type, const CParamsForWriteImage& params)
{
    return WriteImage(stream, &image, type, params);
}

long gCImageIO::WriteImage(CMemBlock& block, CImageBase& image, const gCString& format,
                           const CParamsForWriteImage& params)
{
    return WriteToBlock(block, image, format, params);
}

long gCImageIO::WriteImage(CMemBlock& block, CImageBase& image, long type, const CParamsForWriteImage& params)
{
    // `type` is deduced as long, which leads to the overload that checks the number's range and
    // looks it up.
    return WriteToBlock(block, image, type, params);
}

long gCImageIO::WriteImage(gCFRef& file, CImageBase& image, const gCString& format,
                           const CParamsForWriteImage& params)
{
    return WriteTo(file, image, format, params);
}

long gCImageIO::WriteImage(gCFRef& file, CImageBase& image, long type, const CParamsForWriteImage& params)
{
    return WriteTo(file, image, type, params);
}

long gCImageIO::WriteImage(gCFRelative& file, CImageBase& image, const gCString& format,
                           const CParamsForWriteImage& params)
{
    return WriteTo(file, image, format, params);
}

long gCImageIO::WriteImage(gCFRelative& file, CImageBase& image, long type,
                           const CParamsForWriteImage& params)
{
    return WriteTo(file, image, type, params);
}

long gCImageIO::WriteImage(const gCString& fullPath, CImageBase& image, const gCString& format,
                           const CParamsForWriteImage& params)
{
    // WriteTo takes its reference as non-const, so it needs a named object; a temporary would not
    // bind. The name is used as a full path here, while the ReadImage that takes a name builds a
    // gCFRelative, so the same string can mean different files in the two calls.
    gCFRef file(fullPath);
    return WriteTo(file, image, format, params);
}

long gCImageIO::WriteImage(const gCString& fullPath, CImageBase& image, long type,
                           const CParamsForWriteImage& params)
{
    gCFRef file(fullPath);
    return WriteTo(file, image, type, params);
}
