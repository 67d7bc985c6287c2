/*
 * Tests a stream for PSD first, then for a painting, and only then hands its bytes to the platform
 * codec; finding the type, finding the size and reading all keep that order. Writing narrows step
 * by step: a name or number becomes a type record, the record picks the PSD writer or the codec,
 * and the codec's output runs through a small sink into the stream. A 16-bit image passes through
 * a temporary 8-bit one on every write and when a PSD is read. The two queries restore the
 * stream's position, while reading and writing may move it.
 */
#include "gCImageIO.h"

#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CImageDecoder.h"
#include "CMemBlock.h"
#include "eFileType.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"
#include "gCQKPtgIO.h"
#include "gCStream.h"
#include "gCString.h"

namespace
{
// What a format is recognised by lies in its first bytes; a file stream
// hands over no more than this for the platform to look at.
constexpr uint64_t kSignatureBytes = 65536;
// Enough of a file for any header before its size: metadata and colour
// profiles come first in some formats.
constexpr uint64_t kHeaderBytes = uint64_t(16) << 20;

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
        // The stream's code shrinks to success or failure here, so a caller of WriteImage cannot
        // learn which stream error stopped the encoding.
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
        return gCImageIO::WriteImage(stream, image, format, params);
    }
};

// The bytes from the stream's position: a memory stream's own, in place;
// a file's read into `copy` (at most `limit` of them).
struct SBytes
{
    // Points either into the memory stream's own block or into `copy`, so it holds only while this
    // struct lives and that block is neither resized nor freed.
    const unsigned char* pData = nullptr;
    uint64_t nSize = 0;
    CMemBlock copy;
};

// Reading a file moves its position, while a memory stream stays where it is; a caller that only
// peeks must therefore save and restore the position. `limit` bounds the file path alone: a memory
// stream gives everything up to its end, since nothing is copied.
long BytesFrom(gCStream& stream, SBytes& bytes, uint64_t limit)
{
    const int64_t position = stream.GetFilePos();
    auto* memory = stream.m_nStreamKind != 1 ? dynamic_cast<gCMemFile*>(&stream) : nullptr;
    if (memory)
    {
        const uint64_t length = memory->GetSize();
        const CMemBlock* block = memory->GetBlock();
        // A position exactly at the end passes and gives nSize 0 with a result of 0, so callers
        // test for empty input themselves.
        if (position < 0 || uint64_t(position) > length || !block || !block->m_pData)
            return 16;
        bytes.pData = block->m_pData + position;
        bytes.nSize = length - uint64_t(position);
        return 0;
    }
    const int64_t length = stream.Length();
    if (position < 0 || length < position)
        return 16;
    uint64_t remaining = uint64_t(length - position);
    if (remaining > limit)
        remaining = limit;
    // With nothing remaining, neither the resize nor the read runs, and the answer is 0 with no
    // bytes.
    if (remaining > 0 && !bytes.copy.Resize((unsigned long)remaining, 0))
        return 5;
    if (remaining > 0 && stream.ReadBlock(bytes.copy.m_pData, int64_t(remaining)) != 0)
        return 16;
    bytes.pData = bytes.copy.m_pData;
    bytes.nSize = remaining;
    return 0;
}

// Each 16-bit value's high byte.
long HighBytes(CImage16& deep, CImage8& grey)
{
    // The loop below takes its bounds from the 16-bit image alone, so grey must have the same size
    // before any row is written.
    if (long r = grey.SetSize(deep.GetWidth(), deep.GetHeight()))
        return r;
    CImNav16 in(&deep);
    CImNav8 out(&grey);
    if (!in.m_pPixels || !out.m_pPixels)
        return 5;
    for (int32_t y = 0; y < in.m_nHeight; ++y)
        for (int32_t x = 0; x < in.m_nWidth; ++x)
            out.Row(y)[x] = uint8_t(in.Row(y)[x] >> 8);
    return 0;
}

// Grey into both bytes of each 16-bit value.
long Widen(CImage8& grey, CImage16& deep)
{
    if (long r = deep.SetSize(grey.GetWidth(), grey.GetHeight()))
        return r;
    CImNav8 in(&grey);
    CImNav16 out(&deep);
    if (!in.m_pPixels || !out.m_pPixels)
        return 5;
    // 257 is 0x101, so 0xAB becomes 0xABAB and 255 becomes 65535, the full range; HighBytes gives
    // the original byte back.
    for (int32_t y = 0; y < in.m_nHeight; ++y)
        for (int32_t x = 0; x < in.m_nWidth; ++x)
            out.Row(y)[x] = uint16_t(in.Row(y)[x] * 257);
    return 0;
}

// The PSD reader refuses an image that has neither 4 nor 1 bytes a pixel, so a 16-bit image is
// read as grey and widened. It keeps its old content when the PSD reader fails.
long ReadPsd(gCStream& stream, CImageBase* image)
{
    gCPsdIO psd;
    auto* deep = dynamic_cast<CImage16*>(image);
    if (!deep)
        return psd.ReadImage(stream, image);
    CImage8 grey;
    if (long r = psd.ReadImage(stream, &grey))
        return r;
    return Widen(grey, *deep);
}

// 16.16 fixed point; the record holds 16 bits of whole inches.
uint32_t Fixed(long dotsPerInch)
{
    // Limited before the shift, which would otherwise push the high bits out: 72 gives 0x00480000,
    // 70000 gives 0xFFFF0000 and a negative value 0.
    return uint32_t(dotsPerInch < 0 ? 0 : dotsPerInch > 0xFFFF ? 0xFFFF : dotsPerInch) << 16;
}
} // namespace

void gCImageIO::InstallEncoders()
{
    // Static because only its address is installed: the object must outlive every later write
    // through it.
    static CFormatsEncoder encoder;
    InstallEncoder(&encoder);
}

int32_t gCImageIO::GetImageType(gCStream& stream)
{
    if (gCPsdIO::TypeOf(stream))
        return kFileTypePSD;
    if (gCQKPtgIO::TypeOf(stream))
        return kFileTypePainting;
    const int64_t at = stream.GetFilePos();
    SBytes bytes;
    const long read = BytesFrom(stream, bytes, kSignatureBytes);
    // Put back for the caller, whatever the read did.
    (void)stream.SetFilePos(at);
    if (read != 0 || bytes.nSize == 0)
        return 0;
    // Two steps must both succeed: the codec names a MIME type, and the platform's read list must
    // hold it. A format that is recognised but not listed as readable also answers 0.
    const gCString mime = CImageCodecService::Current()->MimeTypeOf(bytes.pData, bytes.nSize);
    sCustomFileType type;
    if (mime.IsEmpty() || gCFTypeList::GetImageReadListByMimeType(mime, type) != 0)
        return 0;
    return type.m_nID;
}

long gCImageIO::GetImageSize(gCStream& stream, int32_t& width, int32_t& height)
{
    const int64_t at = stream.GetFilePos();
    // Stays 16 for a painting, which enters neither branch below, and when the codec finds no
    // declared size.
    long result = 16;
    if (gCPsdIO::TypeOf(stream))
    {
        // Read into a local, so a refused header leaves the caller's width and height as they
        // were.
        gCPsdIO::SHeader header;
        result = gCPsdIO::ReadHeader(stream, header);
        if (result == 0)
        {
            width = header.nWidth;
            height = header.nHeight;
        }
    }
    else if (!gCQKPtgIO::TypeOf(stream))
    {
        SBytes bytes;
        if (BytesFrom(stream, bytes, kHeaderBytes) == 0 && bytes.nSize > 0 &&
            CImageCodecService::Current()->DeclaredSize(bytes.pData, bytes.nSize, &width, &height))
            result = 0;
    }
    // Put back for the caller, whatever the reads did.
    (void)stream.SetFilePos(at);
    return result;
}

long gCImageIO::ReadImage(gCStream& stream, CImageBase* image, CParamsForReadImage* params)
{
    if (!image)
        return 6;
    // PSD and painting files return before `params` is looked at: their resolution is not
    // reported, and the wish to keep transparent colour has no effect on them.
    if (gCPsdIO::TypeOf(stream))
        return ReadPsd(stream, image);
    if (gCQKPtgIO::TypeOf(stream))
    {
        gCQKPtgIO painting;
        return painting.ReadImage(stream, image);
    }
    SBytes bytes;
    // No limit here: decoding needs the whole picture, so the rest of a file is loaded into memory
    // first.
    if (long r = BytesFrom(stream, bytes, UINT64_MAX))
        return r;
    if (bytes.nSize == 0)
        return 16;
    CImageCodecService::SResolution resolution;
    int32_t hasResolution = 0;
    if (CImageDecoder::Decode(bytes.pData, bytes.nSize, *image, &resolution, &hasResolution,
                              params && params->m_fKeepTransparentColour) != 0)
        return 16;
    if (params && hasResolution)
    {
        params->m_nHorizontalResolution = RoundHalfAway(resolution.rHorizontal);
        params->m_nVerticalResolution = RoundHalfAway(resolution.rVertical);
    }
    return 0;
}

long gCImageIO::WriteImage(gCStream& stream, const CImageCodecService::SPixels& pixels,
                           const sCustomFileType& type, const CParamsForWriteImage& params)
{
    if (type.m_csMime.IsEmpty())
        return 16;
    CImageCodecService::SResolution resolution;
    resolution.rHorizontal = double(params.m_nHorizontalResolution);
    resolution.rVertical = double(params.m_nVerticalResolution);
    const bool jpeg = gCString::CompareStringsNoCase(type.m_csMime, gCString(u"image/jpeg")) == 0;
    CStreamSink sink(stream);
    // The string from Ascii() is a temporary that lasts until this statement ends, long enough for
    // the call but not for a pointer kept after it. Formats other than JPEG get -1 as their
    // quality.
    const long result = CImageCodecService::Current()->Encode(
        pixels, type.m_csMime.Ascii().c_str(), jpeg ? int32_t(params.m_nQuality) : -1, resolution, sink);
    return result == 0 ? 0 : 16;
}

long gCImageIO::WriteImage(gCStream& stream, CImageBase* image, const sCustomFileType& type,
                           const CParamsForWriteImage& params)
{
    if (!image || type.m_nID == kFileTypePainting)
        return 6;
    // Reduces to grey and calls itself once more with the 8-bit image, which then takes the PSD or
    // codec path below. The painting type has been refused before this work is done.
    if (auto* deep = dynamic_cast<CImage16*>(image))
    {
        CImage8 grey;
        if (long r = HighBytes(*deep, grey))
            return r;
        return WriteImage(stream, &grey, type, params);
    }
    if (type.m_nID == kFileTypePSD)
    {
        // The values stand in the order ProcessImageResourceChunk reads them back: one of 32 bits
        // and two of 16, for horizontal, then the same for vertical.
        const gCPsdIO::CPSDResolutionInfo resolution{Fixed(params.m_nHorizontalResolution), 1, 5,
                                                     Fixed(params.m_nVerticalResolution), 1, 5};
        gCPsdIO psd;
        return psd.WriteImage(stream, image, resolution);
    }
    void* locked = nullptr;
    if (image->Lock(locked) != 0 || !locked)
    {
        (void)image->Unlock(); // nothing was locked that could fail to unlock
        return 5;
    }
    CImageCodecService::SPixels pixels;
    pixels.pPixels = locked;
    pixels.nWidth = image->GetWidth();
    pixels.nHeight = image->GetHeight();
    pixels.nRowBytes = image->GetLockedRowBytes();
    pixels.nBitsPerPixel = image->GetBitsPerPixel();
    // The result is kept in a variable so that the unlock runs after a failure too; the codec
    // works on the locked pixels until this call returns.
    const long result = WriteImage(stream, pixels, type, params);
    (void)image->Unlock(); // an unlock has nothing to report
    return result;
}

long gCImageIO::WriteImage(gCStream& stream, CImageBase* image, const gCString& format,
                           const CParamsForWriteImage& params)
{
    // Tested before the name is looked up, so a compressed image answers 6 even when the format is
    // unknown. The overload taking a record does not make this test.
    if (!image || image->IsCompressed())
        return 6;
    sCustomFileType type;
    if (long r = gCFTypeList::GetImageWriteListByName(format, type))
        return r;
    return WriteImage(stream, image, type, params);
}

long gCImageIO::WriteImage(gCStream& stream, CImageBase* image, long number,
                           const CParamsForWriteImage& params)
{
    if (!image || image->IsCompressed())
        return 6;
    sCustomFileType type;
    // Where long has 64 bits, the cast below would wrap: 4294967308 would turn into 12 and pass
    // for a painting's number.
    if (number < INT32_MIN || number > INT32_MAX)
        return 6;
    if (long r = gCFTypeList::GetFileInfoByFenwixOrOSType(int32_t(number), type))
        return r;
    return WriteImage(stream, image, type, params);
}
