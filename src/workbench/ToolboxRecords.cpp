/*
 * Moves text, raw bytes and pictures between a stream and memory as the payloads of tagged
 * records. The readers start at the payload, its header already consumed, and take its size from
 * the caller. ReadPicture copies its bytes through CopyPayload, so the decoder works from memory,
 * and EncodePng fills a memory file of the kind WriteBody writes out as one record. Nothing is
 * kept between calls.
 */
#include "ToolboxRecords.h"

#include <limits>

#include "CImage.h"
#include "CImageDecoder.h"
#include "CImageEncoderFace.h"
#include "CStretcher.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRect.h"
#include "gCStream.h"

namespace toolboxrecords
{
long ReadText(gCStream* stream, int64_t size, gCString& text)
{
    if (!stream || size < 0)
        return 6;
    const int64_t end = stream->GetFilePos() + size;
    gCString read;
    // An odd last byte is never read as half a unit: a size of 7 gives at most three units, and
    // the final seek passes the seventh byte.
    for (int64_t k = 0; k + 2 <= size; k += 2)
    {
        uint16_t unit = 0;
        if (const long r = stream->ReadUint16(unit))
            return r;
        if (!unit)
            break;
        read += char16_t(unit);
    }
    read.Trim(gCString(u"\t \n\r"));
    // Assigned only once the loop is through, so a failed read leaves the caller's text as it was.
    text = read;
    return stream->SetFilePos(end);
}

long CopyPayload(gCStream* stream, int64_t size, gCMemFile& body)
{
    if (!stream || size < 0)
        return 6;
    (void)body.SetLength(0); // shrinking a memory file cannot fail
    (void)body.Rewind();
    if (size > 0)
    {
        if (body.SetLength(uint64_t(size)))
            return 5;
        if (stream->ReadBlock(body.GetBlock()->m_pData, size))
            return 16;
    }
    return body.Rewind();
}

long WriteBody(gCStream* stream, int32_t tag, gCMemFile& body)
{
    return gCPersistencyUtils::WritePersistencyBlock(stream, tag, body.GetBlock()->m_pData, body.Length());
}

long EncodePng(CImage* image, gCMemFile& encoded)
{
    (void)encoded.SetLength(0);
    (void)encoded.Rewind();
    if (!image)
        return 6;
    const long r = CImageEncoderFace::Write(encoded, image, gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams);
    if (r)
        (void)encoded.SetLength(0);
    return r;
}

long ReadPicture(gCStream* stream, int64_t size, std::unique_ptr<CImage>& picture)
{
    // Emptied before any check, so every failure leaves the caller with null and not an earlier
    // picture.
    picture.reset();
    if (!stream)
        return 6;
    const int64_t at = stream->GetFilePos();
    // Subtracting from the length avoids the overflow that adding a huge size to the position
    // could cause.
    if (size < 0 || size > stream->Length() - at)
        return 16;
    if (size > std::numeric_limits<int32_t>::max())
        return 24;
    gCMemFile bytes;
    if (CopyPayload(stream, size, bytes))
        return 24;
    if (bytes.Length() == 0 || !bytes.GetBlock())
        return 24;
    auto image = std::make_unique<CImage>();
    if (CImageDecoder::DecodeAtMost(bytes.GetBlock()->m_pData, uint64_t(bytes.Length()), *image,
                                    kLargestThumbnailPixels) ||
        !image->HasPixels())
        return 24;
    picture = std::move(image);
    return 0;
}

std::unique_ptr<CImage> Thumbnail(CImage* picture, int32_t side)
{
    if (!picture || !picture->HasPixels() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return nullptr;
    const gCRect fitted =
        gCRect::FitInside(gCRect(0, 0, picture->GetWidth(), picture->GetHeight()), gCRect(0, 0, side, side));
    // A very long, thin picture may have a side that fits to nothing.
    if (fitted.Width() <= 0 || fitted.Height() <= 0)
        return nullptr;
    auto thumbnail = std::make_unique<CImage>(int32_t(fitted.Width()), int32_t(fitted.Height()));
    if (!thumbnail->HasPixels() || CStretcher::StretchBlit(thumbnail.get(), picture, 1))
        return nullptr;
    return thumbnail;
}
} // namespace toolboxrecords
