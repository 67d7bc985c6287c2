#include "gCImageIO.h"

#include <cmath>

#include "CImage.h"
#include "CImage8.h"
#include "CImageCodecService.h"
#include "CImageDecoder.h"
#include "CMemBlock.h"
#include "gCMemFile.h"
#include "gCStream.h"
#include "gCString.h"

namespace
{
long RoundHalfAway(double v)
{
    return long(v > 0 ? v + 0.5 : v - 0.5);
}

// Encoded bytes go straight to the stream.
class CStreamSink : public CImageCodecService::CByteSink
{
public:
    explicit CStreamSink(gCStream& stream) : m_Stream(stream) {}
    bool Put(const void* bytes, uint64_t count) override
    {
        return m_Stream.WriteBlock(bytes, int64_t(count)) == 0;
    }

private:
    gCStream& m_Stream;
};

class CFormatsEncoder : public gCImageIO::CEncoder
{
public:
    long WriteImage(gCStream& stream, CImageBase* image, const gCString& format,
                    const gCImageIO::CParamsForWriteImage& params) override
    {
        return gCImageIO::WriteImageByName(stream, image, format, params);
    }
};

// The MIME type of a format's short name; empty when there is none.
gCString MimeTypeOfName(const gCString& name)
{
    gCString key(name);
    key.ToLower();
    key.Trim(u' ');
    key.TrimRight(u'.');
    if (key.GetLength() > 6 && key.GetRight(6) == gCString(u" image"))
        key = key.GetLeft(key.GetLength() - 6);
    key.Trim(u' ');
    static const struct
    {
        const char16_t* name;
        const char16_t* mime;
    } kFormats[] = {
        {u"png", u"image/png"},   {u"jpeg", u"image/jpeg"}, {u"jpg", u"image/jpeg"},
        {u"tiff", u"image/tiff"}, {u"tif", u"image/tiff"},  {u"bmp", u"image/bmp"},
        {u"gif", u"image/gif"},   {u"webp", u"image/webp"},
    };
    for (const auto& f : kFormats)
        if (key == f.name)
            return gCString(f.mime);
    return gCString();
}
} // namespace

void gCImageIO::InstallEncoders()
{
    static CFormatsEncoder encoder;
    InstallEncoder(&encoder);
}

long gCImageIO::ReadImage(gCStream& stream, CImageBase* image, CParamsForReadImage* params)
{
    if (!image)
        return 6;

    // A memory file is decoded in place; any other stream is read into
    // memory from its position to its end.
    const void* data = nullptr;
    uint64_t size = 0;
    CMemBlock copy;
    gCMemFile* memory = stream.m_nStreamKind != 1 ? dynamic_cast<gCMemFile*>(&stream) : nullptr;
    const int64_t position = stream.GetFilePos();
    if (memory)
    {
        const uint64_t length = memory->GetSize();
        CMemBlock* block = memory->GetBlock();
        if (position < 0 || uint64_t(position) > length || !block || !block->m_pData)
            return 16;
        data = block->m_pData + position;
        size = length - uint64_t(position);
    }
    else
    {
        const int64_t length = stream.Length();
        if (position < 0 || length < position)
            return 16;
        const int64_t remaining = length - position;
        if (remaining > 0 && !copy.Resize((unsigned long)remaining, 0))
            return 5;
        if (remaining > 0 && stream.ReadBlock(copy.m_pData, remaining) != 0)
            return 16;
        data = copy.m_pData;
        size = uint64_t(remaining);
    }
    if (size == 0)
        return 16;

    CImageCodecService::SResolution resolution;
    int32_t hasResolution = 0;
    if (CImageDecoder::Decode(data, size, *image, &resolution, &hasResolution) != 0)
        return 16;
    if (params && hasResolution)
    {
        params->m_nHorizontalResolution = RoundHalfAway(resolution.rHorizontal);
        params->m_nVerticalResolution = RoundHalfAway(resolution.rVertical);
    }
    return 0;
}

long gCImageIO::ReadImage(gCStream& stream, CImage& image, CParamsForReadImage* params)
{
    return ReadImage(stream, static_cast<CImageBase*>(&image), params);
}

long gCImageIO::ReadImage(gCStream& stream, CImage8& image, CParamsForReadImage* params)
{
    return ReadImage(stream, static_cast<CImageBase*>(&image), params);
}

long gCImageIO::WriteImageAsMimeType(gCStream& stream, CImageBase* image, const gCString& mimeType,
                                     const CParamsForWriteImage& params)
{
    if (!image)
        return 6;
    void* pixels = nullptr;
    if (image->Lock(pixels) != 0 || !pixels)
    {
        image->Unlock();
        return 5;
    }
    CImageCodecService::SPixels block;
    block.pPixels = pixels;
    block.nWidth = image->GetWidth();
    block.nHeight = image->GetHeight();
    block.nRowBytes = image->GetLockedRowBytes();
    block.nBitsPerPixel = image->GetBitsPerPixel();
    CImageCodecService::SResolution resolution;
    resolution.rHorizontal = double(params.m_nHorizontalResolution);
    resolution.rVertical = double(params.m_nVerticalResolution);
    const bool jpeg = mimeType == gCString(u"image/jpeg");
    CStreamSink sink(stream);
    const long result = CImageCodecService::Current()->Encode(
        block, mimeType.Ascii().c_str(), jpeg ? int32_t(params.m_nQuality) : -1, resolution, sink);
    image->Unlock();
    return result == 0 ? 0 : 16;
}

long gCImageIO::WriteImageByName(gCStream& stream, CImageBase* image, const gCString& format,
                                 const CParamsForWriteImage& params)
{
    if (!image || image->IsCompressed())
        return 6;
    const gCString mime = MimeTypeOfName(format);
    if (mime.IsEmpty())
        return 6;
    return WriteImageAsMimeType(stream, image, mime, params);
}
