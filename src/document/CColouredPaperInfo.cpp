#include "CColouredPaperInfo.h"

#include <cmath>
#include <memory>

#include "CCanvasInfo.h"
#include "CImage.h"
#include "CQK3ProjectIOFace.h"
#include "DocumentRecordSupport.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"
#include "gCString.h"

constinit CColouredPaperInfo CColouredPaperInfo::m_cpDefaultColouredPaper{};

namespace
{
using DocRecords::kHeaderBytes;
using DocRecords::kMinBlockBytes;


using DocRecords::Finite;
using DocRecords::Limit;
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
    int64_t sizeAt = 0;
    if (long r = DocRecords::BeginBlock(*stream, kBlockTag, sizeAt))
        return r;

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

    return DocRecords::EndBlock(*stream, sizeAt);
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
        const long r = DocRecords::ReadEncodedImage(*stream, size, image);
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
