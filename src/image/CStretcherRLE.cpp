/*
 * Copies or stretches run-length compressed images into a locked destination without decompressing
 * the source as a whole. Each operation first has CheckCompressed validate both sides and fill an
 * SRLESource, and goes on only when that returns kProceed; any other value is its own result. The
 * pixels then come from a reader that is placed at a position and moves right, or from an
 * interpolator over two source rows. Values are read in the source's depth and converted as they
 * are written.
 */
#include "CStretcher.h"

#include "CImNav.h"
#include "CImage.h"
#include "CImage8.h"
#include "CRLE.h"
#include "CRLE8.h"
#include "CRLEInterp.h"
#include "CRLEInterp8.h"
#include "CStretcherInternal.h"

namespace StretchParts
{
// Sets just one of p32 and p8, and the readers below choose by testing p32, so `out` should arrive
// freshly initialised. The pointers are borrowed from the image, which must outlive their use.
// Width and height are filled only on success.
long GetRLESource(CImageBase* image, SRLESource& out)
{
    if (!image || !image->IsCompressed())
        return 6;
    if (auto* im = dynamic_cast<CImage*>(image); im && im->GetRLE())
    {
        out.p32 = im->GetRLE();
        out.bpp = 4;
    }
    else if (auto* im8 = dynamic_cast<CImage8*>(image); im8 && im8->GetRLE())
    {
        out.p8 = im8->GetRLE();
        out.bpp = 1;
    }
    else
        return 6;
    // A damaged form reads as nothing; the caller hears so.
    if (out.p32 ? !out.p32->IsSound() : !out.p8->IsSound())
        return 16;
    out.width = image->GetWidth();
    out.height = image->GetHeight();
    return kProceed;
}

long CheckCompressed(CImNavBase* dst, CImageBase* src, SRLESource& rle, bool stretch)
{
    if (!dst || !dst->m_fLocked || !src || !src->HasPixels())
        return 6;
    // An empty destination counts as done before the source's run-length form is examined, so even
    // a damaged source gives 0 here.
    if (dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return 0;
    const long r = GetRLESource(src, rle);
    if (r != kProceed)
        return r;
    // A plain copy can also write 16-bit pixels; the stretches accept only 8- and 32-bit
    // destinations.
    if (!stretch)
        return Convertible(dst->m_nBytesPerPixel) ? kProceed : 6;
    if (!Stretchable(dst->m_nBytesPerPixel))
        return 6;
    if (rle.width <= 0 || rle.height <= 0 || rle.width > CStretcher::kMaxStretchSide ||
        rle.height > CStretcher::kMaxStretchSide)
        return 6;
    return kProceed;
}
} // namespace StretchParts

using namespace StretchParts;

namespace
{
// The reading position lives behind the pointer, not in SRLESource, so copies of the struct share
// one position. Each ReadRLE continues from where the last one stopped.
inline void StartRLE(SRLESource& rle, int32_t x, int32_t y)
{
    if (rle.p32)
        rle.p32->StartRLE(x, y);
    else
        rle.p8->StartRLE(x, y);
}
inline uint32_t ReadRLE(SRLESource& rle)
{
    return rle.p32 ? rle.p32->ReadPixel().Value() : rle.p8->ReadPixel();
}
} // namespace

long CStretcher::BlitCompressed(CImNavBase* dst, CImageBase* src)
{
    SRLESource rle;
    const long check = CheckCompressed(dst, src, rle, false);
    if (check != kProceed)
        return check;
    // The run-length form is read in its own depth and each value converted,
    // whatever the destination's depth.
    const int32_t db = dst->m_nBytesPerPixel;
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        unsigned char* out = RowOf(dst, y);
        StartRLE(rle, 0, y);
        // With 32 bits on both sides no conversion is needed, so this loop avoids choosing a
        // reader and a depth for every pixel.
        if (db == rle.bpp && db == 4)
        {
            uint32_t* o = reinterpret_cast<uint32_t*>(out);
            for (int32_t x = 0; x < dst->m_nWidth; ++x)
                o[x] = rle.p32->ReadPixel().Value();
        }
        else
            for (int32_t x = 0; x < dst->m_nWidth; ++x)
                Write(out, x, db, ReadRLE(rle), rle.bpp);
    }
    return 0;
}

long CStretcher::StretchBlitCompressed(CImNavBase* dst, CImageBase* src, long superSample)
{
    SRLESource rle;
    const long check = CheckCompressed(dst, src, rle, true);
    if (check != kProceed)
        return check;
    const int32_t dw = dst->m_nWidth, dh = dst->m_nHeight, db = dst->m_nBytesPerPixel;
    const SAxis ax = Grid(rle.width, dw), ay = Grid(rle.height, dh);
    // Averaging is used only when both axes shrink at least by half. A width of 800 onto 400 gives
    // exactly 0x20000 and qualifies; onto 401 the step falls just below and the image is
    // interpolated.
    if (superSample && ax.step >= 0x20000 && ay.step >= 0x20000)
        return SuperSampleCompressed(dst, src);
    // Both are constructed, but only the one whose run-length pointer is set gets started and
    // read.
    CRLEInterp interp(rle.p32);
    CRLEInterp8 interp8(rle.p8);
    int64_t py = ay.start;
    for (int32_t y = 0; y < dh; ++y, py += ay.step)
    {
        // The shift rounds down, so a position before the first row gives −1. Doubling a height of
        // 10 starts at −0x8000, which means rows −1 and 0 with fy = 128. Columns can begin at −1
        // in the same way, which is why StartInterp is given −1.
        const int32_t k = int32_t(py >> 16);
        const uint32_t fy = uint32_t(py >> 8) & 0xFF;
        unsigned char* out = RowOf(dst, y);
        int64_t px = ax.start;
        if (rle.p32)
        {
            interp.StartInterp(-1, k, k + 1);
            for (int32_t x = 0; x < dw; ++x, px += ax.step)
                Write(out, x, db,
                      interp.Interp(int32_t(px >> 16), uint32_t(px >> 8) & 0xFF, fy).Value(), 4);
        }
        else
        {
            interp8.StartInterp(-1, k, k + 1);
            for (int32_t x = 0; x < dw; ++x, px += ax.step)
                Write(out, x, db, interp8.Interp(int32_t(px >> 16), uint32_t(px >> 8) & 0xFF, fy),
                      1);
        }
    }
    return 0;
}

long CStretcher::SuperSampleCompressed(CImNavBase* dst, CImageBase* src)
{
    SRLESource rle;
    const long check = CheckCompressed(dst, src, rle, true);
    if (check != kProceed)
        return check;
    const int32_t db = dst->m_nBytesPerPixel;
    const int32_t stepX = Step(rle.width, dst->m_nWidth);
    const int32_t stepY = Step(rle.height, dst->m_nHeight);
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        int32_t y0, y1;
        // A box ends where the next begins, so no source pixel is counted twice: 5 pixels onto 2
        // give a step of 0x28000 and the boxes [0, 2) and [2, 5). The step is rounded down, so the
        // last box cannot pass the source's edge.
        Box(stepY, y, y0, y1);
        unsigned char* out = RowOf(dst, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
        {
            int32_t x0, x1;
            Box(stepX, x, x0, x1);
            const uint64_t area = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            // A box is empty when an axis is enlarged, as with 2 pixels onto 4, where index 0
            // covers [0, 0). The destination pixel then keeps its value and the divisions below
            // are not reached.
            if (area == 0)
                continue;
            // Sums are 64-bit because 32 bits would overflow once a box holds more than about 16.8
            // million pixels of value 255.
            uint64_t s[4] = {0, 0, 0, 0};
            for (int32_t r = y0; r < y1; ++r)
            {
                // The reader cannot step back, so it is placed again for every row of every box.
                StartRLE(rle, x0, r);
                for (int32_t c = x0; c < x1; ++c)
                {
                    const uint32_t v = ReadRLE(rle);
                    s[0] += v & 0xFF;
                    s[1] += (v >> 8) & 0xFF;
                    s[2] += (v >> 16) & 0xFF;
                    s[3] += v >> 24;
                }
            }
            // Each channel, alpha included, is averaged by itself and rounded down. For grey
            // output the three sums are divided once at the end: two pixels with channel sums 2
            // and 4 give 6 / 6 = 1, where converting each first would give 0 and 1 and average to
            // 0.
            if (rle.bpp == 4 && db == 4)
                reinterpret_cast<uint32_t*>(out)[x] =
                    uint32_t(s[3] / area) << 24 | uint32_t(s[2] / area) << 16 |
                    uint32_t(s[1] / area) << 8 | uint32_t(s[0] / area);
            else if (rle.bpp == 4)
                out[x] = (unsigned char)((s[0] + s[1] + s[2]) / (3 * area));
            else if (db == 4)
                reinterpret_cast<uint32_t*>(out)[x] = Opaque(uint32_t(s[0] / area));
            else
                out[x] = (unsigned char)(s[0] / area);
        }
    }
    return 0;
}

long CStretcher::StretchPointSampleCompressed(CImNavBase* dst, CImageBase* src)
{
    SRLESource rle;
    const long check = CheckCompressed(dst, src, rle, true);
    if (check != kProceed)
        return check;
    const int32_t db = dst->m_nBytesPerPixel;
    const int32_t stepX = Step(rle.width, dst->m_nWidth);
    const int32_t stepY = Step(rle.height, dst->m_nHeight);
    int64_t py = 0;
    for (int32_t y = 0; y < dst->m_nHeight; ++y, py += stepY)
    {
        unsigned char* out = RowOf(dst, y);
        StartRLE(rle, 0, int32_t(py >> 16));
        // The reader only moves forward: each column is at or right of the
        // one before.
        int32_t column = -1;
        // This zero is never written out: the first wanted column is 0 while `column` is −1, so a
        // pixel is read before the first Write.
        uint32_t value = 0;
        int64_t px = 0;
        for (int32_t x = 0; x < dst->m_nWidth; ++x, px += stepX)
        {
            const int32_t want = int32_t(px >> 16);
            // Six pixels onto four give a step of 0x18000 and the columns 0, 1, 3 and 4, so column
            // 2 is read and dropped. When enlarging, the wanted column repeats, nothing is read
            // and the held value is written again.
            while (column < want)
            {
                value = ReadRLE(rle);
                ++column;
            }
            Write(out, x, db, value, rle.bpp);
        }
    }
    return 0;
}

