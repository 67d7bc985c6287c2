#include "CColouredPaperInfo.h"

#include <cmath>
#include <memory>

#include "CCanvasInfo.h"
#include "CImage.h"
#include "CImageDecoder.h"
#include "CMemBlock.h"
#include "CQK3ProjectIOFace.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"
#include "gCString.h"

constinit CColouredPaperInfo CColouredPaperInfo::m_cpDefaultColouredPaper{};

namespace
{
// A tag and a size: what every record and block starts with.
constexpr int64_t kHeaderBytes = 12;
// The least a block can hold and still be one.
constexpr int64_t kMinBlockBytes = 20;

// The encoded image of `size` bytes at the stream's position, decoded by
// the platform. Null with 0 when the bytes are no picture; null with the
// code when they cannot be read or memory runs out.
long ReadImage(gCStream& stream, int64_t size, std::unique_ptr<CImage>& out)
{
    out.reset();
    if (size <= 0)
        return 0;
    CMemBlock bytes;
    if (!bytes.Resize((unsigned long)size, 0))
        return 5;
    if (long r = stream.ReadBlock(bytes.m_pData, size))
        return r;
    std::unique_ptr<CImage> image(new CImage());
    if (!image)
        return 5;
    if (CImageDecoder::Decode(bytes.m_pData, uint64_t(size), *image) != 0 || !image->HasPixels())
        return 0;
    out = std::move(image);
    return 0;
}

// Within lo .. hi; a value that is not a number goes to lo, so nothing
// downstream ever sizes an image from one.
float Limit(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

void CColouredPaperInfo::ReleaseImage()
{
    if (m_imImage && !m_imImage->IsPoolOwned())
        delete m_imImage;
    m_imImage = nullptr;
}

long CColouredPaperInfo::SaveData(gCStream* stream, long withImage) const
{
    if (!stream)
        return 6;
    if (long r = stream->WriteInt32(int32_t(kBlockTag)))
        return r;
    int64_t sizeAt = 0;
    if (long r = stream->GetFilePos(sizeAt))
        return r;
    if (long r = stream->WriteInt64(0))
        return r;
    const int64_t payloadAt = sizeAt + 8;

    // The image goes as its encoded bytes, never as the pointer that holds
    // it: the block is the same on every machine.
    if (withImage && m_imImage && m_imImage->HasPixels())
        if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kImageTag), m_imImage,
                                                              gCString(u"PNG")))
            return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kScaleTag), m_rScale))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kOffsetTag), m_ptOffset))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kOpacityTag), m_rOpacity))
        return r;

    int64_t end = 0;
    if (long r = stream->GetFilePos(end))
        return r;
    if (long r = stream->SetFilePos(sizeAt))
        return r;
    if (long r = stream->WriteInt64(end - payloadAt))
        return r;
    return stream->SetFilePos(end);
}

long CColouredPaperInfo::LoadData(gCStream* stream, int64_t size)
{
    ReleaseImage();
    if (!stream)
        return 6;
    int64_t start = 0;
    if (long r = stream->GetFilePos(start))
        return r;
    if (size < kMinBlockBytes || size > stream->Length() - start)
        return 16;
    const int64_t end = start + size;

    // Every step moves forward by at least a header, and every size is
    // checked against what remains before it is trusted, so a damaged
    // block ends the read instead of looping or seeking wildly.
    for (int64_t at = start; at < end;)
    {
        int32_t tag = 0;
        int64_t recordSize = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, recordSize, end) != 0)
        {
            if (long r = stream->SetFilePos(end))
                return r;
            return 16;
        }
        // A block nested in this one: its records are read in turn, as if
        // they were this block's own.
        if (uint32_t(tag) == kBlockTag)
        {
            at += kHeaderBytes;
            continue;
        }
        if (long r = ParseLoadBlock(stream, tag, recordSize))
            return r;
        at += kHeaderBytes + recordSize;
        if (long r = stream->SetFilePos(at))
            return r;
    }
    return stream->SetFilePos(end);
}

long CColouredPaperInfo::ParseLoadBlock(gCStream* stream, int32_t tag, int64_t size)
{
    if (!stream)
        return 6;
    const float loadScale = CQK3ProjectIOFace::m_rScriptLoadScale;
    switch (uint32_t(tag))
    {
    case kImageTag:
    {
        ReleaseImage();
        std::unique_ptr<CImage> image;
        const long r = ReadImage(*stream, size, image);
        m_imImage = image.release();
        return r;
    }
    case kScaleTag:
    {
        float v = 0;
        if (size < 4)
            return 0;
        if (long r = stream->ReadReal(v))
            return r;
        m_rScale = CCanvasInfo::RescaleSlider(Limit(v, kMinScale, kMaxScale), loadScale);
        return 0;
    }
    case kOffsetTag:
    {
        gCRPoint p;
        if (size < 8)
            return 0;
        if (long r = stream->ReadRPoint(p))
            return r;
        m_ptOffset = gCRPoint(Finite(p.x) * loadScale, Finite(p.y) * loadScale);
        return 0;
    }
    case kOpacityTag:
    {
        float v = 0;
        if (size < 4)
            return 0;
        if (long r = stream->ReadReal(v))
            return r;
        m_rOpacity = Limit(v, 0.0f, 1.0f);
        return 0;
    }
    default:
        return 0;
    }
}
