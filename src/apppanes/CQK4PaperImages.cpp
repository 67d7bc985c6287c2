/*
 * Fills paper samples, reads and copies grains and patterns, and finds the layer whose paper is to
 * be edited. TileSample falls back on FillWhite when it has no usable source or cannot tile it.
 * ReadGrain and ReadPattern share ReadInto, which lets IsReadableImage judge the header before the
 * decoder runs. Results are codes with 0 for success, and no state is kept between calls.
 */
#include "CQK4PaperImages.h"

#include <cstring>
#include <new>

#include "CCanvasInfo.h"
#include "CImage.h"
#include "CImage8.h"
#include "CStretcher.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"
#include "gCImageIO.h"

namespace
{
// Opens the file and reads the picture into the image, which takes its
// size; a size the readers would refuse is refused from the header alone.
long ReadInto(const gCFRef& file, CImageBase& image)
{
    // The parameter is const while Open is given an address, so a local copy is passed.
    gCFRef ref(file);
    gCFile stream;
    if (stream.Open(&ref, 1))
        return 16;
    long result = 16;
    // The order matters: the header is checked before ReadImage decodes anything. A failure at any
    // point leaves the result at 16, and the stream is closed either way.
    if (CQK4PaperImages::IsReadableImage(stream) && gCImageIO::ReadImage(stream, &image) == 0 &&
        image.HasPixels() && image.GetWidth() > 0 && image.GetHeight() > 0)
        result = 0;
    (void)stream.Close();
    return result;
}
} // namespace

long CQK4PaperImages::FillWhite(CImage* sample)
{
    if (!sample || !sample->HasPixels())
        return 0;
    void* pixels = nullptr;
    if (sample->Lock(pixels) || !pixels)
        return 5;
    const int32_t rowBytes = sample->GetLockedRowBytes();
    for (int32_t y = 0; y < sample->GetHeight(); ++y)
    {
        // Rows are found by the locked row size, which may be larger than width times four; the
        // 64-bit product keeps the offset of a late row from overflowing.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(pixels) + int64_t(y) * rowBytes);
        for (int32_t x = 0; x < sample->GetWidth(); ++x)
            row[x] = 0xFFFFFFFFu;
    }
    (void)sample->Unlock();
    return 0;
}

long CQK4PaperImages::TileSample(CImage* sample, CImageBase* source)
{
    if (!sample)
        return 0;
    if (!source || !source->HasPixels() || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return FillWhite(sample);
    if (source->GetBitsPerPixel() == 8)
    {
        // A grain tiles as its grey, opaque.
        if (FillWhite(sample))
            return 0;
        void* to = nullptr;
        void* from = nullptr;
        if (sample->Lock(to) || !to)
            return 0;
        // The sample has to be unlocked before FillWhite, which takes a lock of its own.
        if (source->Lock(from) || !from)
        {
            (void)sample->Unlock();
            return FillWhite(sample);
        }
        const int32_t toRow = sample->GetLockedRowBytes(), fromRow = source->GetLockedRowBytes();
        const int32_t w = source->GetWidth(), h = source->GetHeight();
        for (int32_t y = 0; y < sample->GetHeight(); ++y)
        {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(to) + int64_t(y) * toRow);
            // The remainder repeats the grain: with a height of 64, sample row 70 reads grain row
            // 6. Columns wrap in the same way.
            const auto* grey = static_cast<const unsigned char*>(from) + int64_t(y % h) * fromRow;
            for (int32_t x = 0; x < sample->GetWidth(); ++x)
            {
                const uint32_t g = grey[x % w];
                // The grey goes into all three colour bytes under full alpha, so 0x80 becomes
                // 0xFF808080.
                row[x] = 0xFF000000u | g << 16 | g << 8 | g;
            }
        }
        (void)source->Unlock();
        (void)sample->Unlock();
        return 0;
    }
    if (CStretcher::Tile(sample, source, CStretcher::eTileTopLeft))
        return FillWhite(sample);
    return 0;
}

std::unique_ptr<CImage8> CQK4PaperImages::CopyGrain(const CImage8* grain)
{
    if (!grain || !grain->HasPixels() || grain->GetWidth() <= 0 || grain->GetHeight() <= 0)
        return nullptr;
    std::unique_ptr<CImage8> copy(new CImage8(grain->GetWidth(), grain->GetHeight()));
    // The cast is needed because the grain is const and Blit is handed a plain pointer; the grain
    // is its source. If the blit fails, the unfinished copy is freed on return.
    if (!copy || !copy->HasPixels() || CStretcher::Blit(copy.get(), const_cast<CImage8*>(grain)))
        return nullptr;
    return copy;
}

bool CQK4PaperImages::IsReadableImage(gCStream& stream)
{
    if (!gCImageIO::IsImage(stream))
        return false;
    // A picture that does not tell its size ahead is not taken: what is
    // handed on is never decoded to learn it.
    int32_t width = 0, height = 0;
    return gCImageIO::GetImageSize(stream, width, height) == 0 && width > 0 && height > 0 &&
           gCImageIO::WithinSizeLimit(width, height);
}

long CQK4PaperImages::ReadGrain(const gCFRef& file, std::unique_ptr<CImage8>& grain)
{
    std::unique_ptr<CImage8> read(new CImage8);
    if (!read)
        return 5;
    if (const long r = ReadInto(file, *read))
        return r;
    // The caller's grain is replaced only after a complete read, so a failure leaves the former
    // one in place. ReadPattern keeps the same rule.
    grain = std::move(read);
    return 0;
}

long CQK4PaperImages::ReadPattern(const gCFRef& file, std::unique_ptr<CImage>& pattern)
{
    std::unique_ptr<CImage> read(new CImage);
    if (!read)
        return 5;
    if (const long r = ReadInto(file, *read))
        return r;
    pattern = std::move(read);
    return 0;
}

long CQK4PaperImages::ReadLayerPaper(gCCmdTarget& asker, long requested, int32_t& index, CCanvasInfo& info)
{
    // The backbone writes its answers through an address that travels as an integer.
    auto address = [](const void* at) { return int64_t(reinterpret_cast<intptr_t>(at)); };
    long layer = requested;
    if (layer < 0)
    {
        long active = -1;
        (void)asker.GetBackboneData(msgSetActiveLayer, &asker, address(&active));
        layer = active;
    }
    // Starts at -1 so that an unanswered question differs from a painting with no layers: 0 ends
    // with 24, while -1 merely skips the cut below. With 3 layers, a request for 7 becomes 2.
    long count = -1;
    (void)asker.GetBackboneData(msgLayerCount, &asker, address(&count));
    if (count == 0)
        return 24;
    if (count > 0 && layer >= count)
        layer = count - 1;
    if (layer < 0)
        return 24;
    if (asker.GetBackboneData(msgCanvasInfo, &info, layer))
        return 24;
    // Written last, so the caller's index changes only when the settings were read.
    index = int32_t(layer);
    return 0;
}
