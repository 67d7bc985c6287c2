#include "gCQKPtgIO.h"

#include <cstring>

#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CMemBlock.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace qkptgio
{
constexpr char kHeaderLine[] = "Solvane Design Project file. ";
constexpr int64_t kHeaderLength = sizeof kHeaderLine - 1;

int64_t Remaining(gCStream& stream)
{
    const int64_t left = stream.Length() - stream.GetFilePos();
    return left > 0 ? left : 0;
}

// The next block's tag and length; 0, or the failing read's code.
long ReadBlockHead(gCStream& stream, uint32_t& tag, int64_t& length)
{
    if (long r = stream.ReadUint32(tag))
        return r;
    return stream.ReadInt64(length);
}

bool Sound(int64_t length, gCStream& stream)
{
    return length > 0 && length <= Remaining(stream);
}

// The picture over the paper colour: a 32-bit image gets the paper with
// the picture blended over it by its alpha, the others the grey of the
// opaque paper with the picture blended over it.
long Composite(CImageBase* image, CImage& picture, uint32_t paper)
{
    if (long r = image->SetSize(picture.GetWidth(), picture.GetHeight()))
        return r;
    CImNav in(&picture);
    if (!in.m_pPixels)
        return 5;
    auto over = [paper](CPixel p) {
        CPixel c(paper | 0xFF000000u);
        c.Blend(p);
        return (c.R() + c.G() + c.B()) / 3;
    };
    if (auto* colour = dynamic_cast<CImage*>(image))
    {
        CImNav out(colour);
        if (!out.m_pPixels)
            return 5;
        // Each row is found once: a picture may be as large as the free
        // allowance lets a file of a few hundred bytes declare, and finding
        // the row again for every pixel was most of the reading.
        for (int32_t y = 0; y < in.m_nHeight; ++y)
        {
            const CPixel* from = in.Row(y);
            CPixel* to = out.Row(y);
            for (int32_t x = 0; x < in.m_nWidth; ++x)
            {
                CPixel p(paper);
                p.AlphaBlend255(from[x].A(), from[x]);
                to[x] = p;
            }
        }
        return 0;
    }
    if (auto* grey = dynamic_cast<CImage8*>(image))
    {
        CImNav8 out(grey);
        if (!out.m_pPixels)
            return 5;
        for (int32_t y = 0; y < in.m_nHeight; ++y)
        {
            const CPixel* from = in.Row(y);
            uint8_t* to = out.Row(y);
            for (int32_t x = 0; x < in.m_nWidth; ++x)
                to[x] = uint8_t(over(from[x]));
        }
        return 0;
    }
    if (auto* deep = dynamic_cast<CImage16*>(image))
    {
        // Grey in the high byte, as 16-bit images always travel.
        CImNav16 out(deep);
        if (!out.m_pPixels)
            return 5;
        for (int32_t y = 0; y < in.m_nHeight; ++y)
        {
            const CPixel* from = in.Row(y);
            uint16_t* to = out.Row(y);
            for (int32_t x = 0; x < in.m_nWidth; ++x)
                to[x] = uint16_t(over(from[x]) * 257);
        }
        return 0;
    }
    return 6;
}

// Decodes the block body of `length` bytes at the position.
long ReadPicture(gCStream& stream, int64_t length, CImageBase* image, uint32_t paper, bool hasPaper)
{
    CMemBlock body;
    if (!body.Resize((unsigned long)length, 0))
        return 5;
    if (long r = stream.ReadBlock(body.m_pData, length))
        return r;
    gCMemFile picture(&body);
    if (!hasPaper || (paper >> 24) == 0)
        return gCImageIO::ReadImage(picture, image);
    CImage decoded;
    if (long r = gCImageIO::ReadImage(picture, &decoded))
        return r;
    return Composite(image, decoded, paper);
}
} // namespace qkptgio

gCQKPtgIO::~gCQKPtgIO() = default;

long gCQKPtgIO::ReadFileVersion(gCStream& stream)
{
    // Per call, so that two threads may ask at once.
    char buffer[32] = {};
    if (qkptgio::Remaining(stream) < qkptgio::kHeaderLength + 1)
        return -2;
    if (stream.ReadBlock(buffer, qkptgio::kHeaderLength) != 0 ||
        std::memcmp(buffer, qkptgio::kHeaderLine, size_t(qkptgio::kHeaderLength)) != 0)
        return -2;
    char lineEnd[2];
    if (stream.ReadBlock(lineEnd, 2) != 0)
        return -2;
    if (qkptgio::Remaining(stream) < 10)
        return -1;
    const int64_t line = stream.GetFilePos();
    std::memset(buffer, 0, sizeof buffer);
    if (stream.ReadBlock(buffer, 9) != 0)
        return -1;
    long generation = 0;
    int64_t version = 0;
    if (std::memcmp(buffer, "Pigmora 2", 9) == 0)
        generation = 2, version = line + 11;
    else if (std::memcmp(buffer, "Pigmora", 7) == 0)
        generation = 1, version = line + 9;
    else if (std::memcmp(buffer, "Vantoril", 8) == 0)
        generation = 1, version = line + 10;
    else
        return -1;
    uint32_t word = 0;
    if (stream.SetFilePos(version) != 0 || stream.ReadUint32(word) != 0)
        return -1;
    return generation;
}

long gCQKPtgIO::TypeOf(gCStream& stream)
{
    const int64_t at = stream.GetFilePos();
    const long generation = ReadFileVersion(stream);
    // Put back for the next type test, whatever the reads did.
    (void)stream.SetFilePos(at);
    return generation > 0 ? 1 : 0;
}

long gCQKPtgIO::ReadImage(gCStream& stream, CImageBase* image)
{
    if (!image)
        return 6;
    const long generation = ReadFileVersion(stream);
    if (generation < 1)
        return 16;
    uint32_t paper = 0;
    bool hasPaper = false;
    while (stream.GetFilePos() < stream.Length() - 4)
    {
        uint32_t tag = 0;
        int64_t length = 0;
        if (long r = qkptgio::ReadBlockHead(stream, tag, length))
            return r;
        // A damaged block structure ends the scan: what follows cannot be
        // trusted to be blocks.
        if (!qkptgio::Sound(length, stream))
            break;
        const int64_t body = stream.GetFilePos();
        if (tag == kTagPaperColour && length >= 4)
        {
            if (long r = stream.ReadUint32(paper))
                return r;
            hasPaper = true;
        }
        else if (generation == 2 && tag == kTagThumbnail)
        {
            // The composite picture, written right after the thumbnail, is
            // the full-size one; the thumbnail serves when it is missing.
            uint32_t next = 0;
            int64_t nextLength = 0;
            if (stream.SetFilePos(body + length) == 0 &&
                qkptgio::ReadBlockHead(stream, next, nextLength) == 0 && next == kTagComposite &&
                qkptgio::Sound(nextLength, stream))
                return qkptgio::ReadPicture(stream, nextLength, image, paper, hasPaper);
            if (long r = stream.SetFilePos(body))
                return r;
            return qkptgio::ReadPicture(stream, length, image, paper, hasPaper);
        }
        else if ((generation == 2 && tag == kTagComposite) ||
                 (generation == 1 && tag == kTagFirstGenerationPicture))
            return qkptgio::ReadPicture(stream, length, image, paper, hasPaper);
        if (long r = stream.SetFilePos(body + length))
            return r;
    }
    // A painting without a picture gives none: the image stays as it was.
    return 16;
}

long gCQKPtgIO::WriteImage(gCStream&, CImageBase*)
{
    return 10;
}
