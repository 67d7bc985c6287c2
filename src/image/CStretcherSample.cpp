/*
 * Scales one image onto another by blending neighbouring pixels, averaging boxes or picking single
 * pixels, between 32-bit and 8-bit grey pixels in either direction. The public calls first run
 * CheckStretch and hand equal sizes to Blit, so the scaling loops run when at least one side
 * differs. StretchBlit then chooses between the box average and the two-row blend. Positions in
 * the source advance in 16.16 fixed point: the high part is the pixel, the low 16 bits the
 * fraction. The image overloads reject null and pass OnImages one callable for a pair of
 * navigators and one for a compressed source.
 */
#include "CStretcher.h"

#include "CImNav.h"
#include "CStretcherInternal.h"
#include "gCMaths.h"

using namespace StretchParts;

namespace
{
// RowPair gives each destination row its two source rows and the weight fy between them, so the
// inner loops advance px alone. The pixel sizes are tested outside those loops, which leaves one
// loop for each pairing.
void GridStretch(CImNavBase* dst, CImNavBase* src)
{
    // RowStretch keeps stepped source rows from one destination row to the next, while the loops
    // below read the source afresh for each pixel; the two would see different data if writing dst
    // changed src. When it returns false dst is still unwritten, so the loops can start from the
    // first row.
    if (dst->m_nBytesPerPixel == 4 && src->m_nBytesPerPixel == 4 && !SharePixels(dst, src) &&
        RowStretch(dst, src))
        return;
    const int32_t sw = src->m_nWidth, sh = src->m_nHeight;
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    const SAxis ax = Grid(sw, dst->m_nWidth), ay = Grid(sh, dst->m_nHeight);
    int64_t py = ay.start;
    for (int32_t y = 0; y < dst->m_nHeight; ++y, py += ay.step)
    {
        int32_t ra, rb;
        uint32_t fy;
        RowPair(py, sh, ra, rb, fy);
        unsigned char* out = RowOf(dst, y);
        int64_t px = ax.start;
        if (sb == 4)
        {
            const uint32_t* a = PixelRow(src, ra);
            const uint32_t* b = PixelRow(src, rb);
            if (db == 4)
            {
                uint32_t* o = reinterpret_cast<uint32_t*>(out);
                for (int32_t x = 0; x < dst->m_nWidth; ++x, px += ax.step)
                    o[x] = Sample32(a, b, px, sw, fy, Bilerp32);
            }
            else
                for (int32_t x = 0; x < dst->m_nWidth; ++x, px += ax.step)
                    out[x] = (unsigned char)Grey8(Sample32(a, b, px, sw, fy, Bilerp32));
        }
        else
        {
            // A source that is not 4 bytes per pixel is read as one grey byte per pixel, blended
            // as a single channel and widened by Opaque when dst is 32-bit.
            const unsigned char* a = RowOf(src, ra);
            const unsigned char* b = RowOf(src, rb);
            if (db == 4)
            {
                uint32_t* o = reinterpret_cast<uint32_t*>(out);
                for (int32_t x = 0; x < dst->m_nWidth; ++x, px += ax.step)
                    o[x] = Opaque(Sample8(a, b, px, sw, fy));
            }
            else
                for (int32_t x = 0; x < dst->m_nWidth; ++x, px += ax.step)
                    out[x] = (unsigned char)Sample8(a, b, px, sw, fy);
        }
    }
}

// The plain box average; the sums are kept wide enough for any box.
void BoxStretch(CImNavBase* dst, CImNavBase* src)
{
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    const int32_t stepX = Step(src->m_nWidth, dst->m_nWidth);
    const int32_t stepY = Step(src->m_nHeight, dst->m_nHeight);
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        // The box is half open, rows y0 to y1 - 1 and columns x0 to x1 - 1, so its area is the
        // product of the differences.
        int32_t y0, y1;
        Box(stepY, y, y0, y1);
        unsigned char* out = RowOf(dst, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
        {
            int32_t x0, x1;
            Box(stepX, x, x0, x1);
            const uint64_t area = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            // An empty box leaves its destination pixel as it was and keeps the divisions below
            // from dividing by 0.
            if (area == 0)
                continue;
            if (sb == 4)
            {
                uint64_t s[4] = {0, 0, 0, 0};
                for (int32_t r = y0; r < y1; ++r)
                {
                    const uint32_t* p = PixelRow(src, r);
                    for (int32_t c = x0; c < x1; ++c)
                    {
                        const uint32_t v = p[c];
                        s[0] += v & 0xFF;
                        s[1] += (v >> 8) & 0xFF;
                        s[2] += (v >> 16) & 0xFF;
                        s[3] += v >> 24;
                    }
                }
                // Each average is truncated: bytes 10 and 13 in a box of two sum to 23 and give
                // 11. Grey leaves alpha out and divides once, by three times the area, so sums of
                // 30, 60 and 91 over two pixels give 181 / 6 = 30.
                if (db == 4)
                    reinterpret_cast<uint32_t*>(out)[x] =
                        uint32_t(s[3] / area) << 24 | uint32_t(s[2] / area) << 16 |
                        uint32_t(s[1] / area) << 8 | uint32_t(s[0] / area);
                else
                    out[x] = (unsigned char)((s[0] + s[1] + s[2]) / (3 * area));
            }
            else
            {
                uint64_t s = 0;
                for (int32_t r = y0; r < y1; ++r)
                {
                    const unsigned char* p = RowOf(src, r);
                    for (int32_t c = x0; c < x1; ++c)
                        s += p[c];
                }
                const uint32_t v = uint32_t(s / area);
                if (db == 4)
                    reinterpret_cast<uint32_t*>(out)[x] = Opaque(v);
                else
                    out[x] = (unsigned char)v;
            }
        }
    }
}
} // namespace

// --- Stretches ---

long CStretcher::StretchBlit(CImNavBase* dst, CImNavBase* src, long superSample)
{
    const long check = CheckStretch(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth == src->m_nWidth && dst->m_nHeight == src->m_nHeight)
        return Blit(dst, src);
    // 0x20000 is two source pixels per destination pixel. Both axes must shrink at least that
    // much; a stretch that shrinks one axis alone goes to GridStretch even with superSample set.
    if (superSample && Step(src->m_nWidth, dst->m_nWidth) >= 0x20000 &&
        Step(src->m_nHeight, dst->m_nHeight) >= 0x20000)
        return SuperSample(dst, src);
    GridStretch(dst, src);
    return 0;
}

long CStretcher::StretchBlit(CImageBase* dst, CImageBase* src, long superSample)
{
    if (!dst || !src)
        return 6;
    return OnImages(
        dst, src, nullptr,
        [superSample](CImNavBase* d, CImNavBase* s) { return StretchBlit(d, s, superSample); },
        [superSample](CImNavBase* d, CImageBase* s)
        { return StretchBlitCompressed(d, s, superSample); });
}

long CStretcher::SuperSample(CImNavBase* dst, CImNavBase* src)
{
    // StretchBlit has already made these checks, but a direct call has not. A direct call also has
    // no lower limit on the shrink: whatever the ratio, unequal sizes go to BoxStretch.
    const long check = CheckStretch(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth == src->m_nWidth && dst->m_nHeight == src->m_nHeight)
        return Blit(dst, src);
    BoxStretch(dst, src);
    return 0;
}

// --- Nearest pixel ---

long CStretcher::StretchPointSample(CImNavBase* dst, CImNavBase* src)
{
    const long check = CheckStretch(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth == src->m_nWidth && dst->m_nHeight == src->m_nHeight)
        return Blit(dst, src);
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    const int32_t stepX = Step(src->m_nWidth, dst->m_nWidth);
    const int32_t stepY = Step(src->m_nHeight, dst->m_nHeight);
    // Starting at 0 and dropping the fraction takes the pixel at or before each position: a step
    // of 0x18000 (1.5) reads 0, 1, 3, 4. The positions are 64-bit because source pixel 32768
    // shifted up by 16 no longer fits a signed 32-bit value.
    int64_t py = 0;
    for (int32_t y = 0; y < dst->m_nHeight; ++y, py += stepY)
    {
        const unsigned char* in = RowOf(src, int32_t(py >> 16));
        unsigned char* out = RowOf(dst, y);
        int64_t px = 0;
        if (db == 4 && sb == 4)
        {
            // With 32 bits on both sides the pixel is copied whole, alpha included; other pairings
            // go through Read and Write, which are given both pixel sizes.
            const uint32_t* i = reinterpret_cast<const uint32_t*>(in);
            uint32_t* o = reinterpret_cast<uint32_t*>(out);
            for (int32_t x = 0; x < dst->m_nWidth; ++x, px += stepX)
                o[x] = i[px >> 16];
        }
        else
            for (int32_t x = 0; x < dst->m_nWidth; ++x, px += stepX)
                Write(out, x, db, Read(in, int32_t(px >> 16), sb), sb);
    }
    return 0;
}

long CStretcher::StretchPointSample(CImageBase* dst, CImageBase* src)
{
    if (!dst || !src)
        return 6;
    return OnImages(
        dst, src, nullptr, [](CImNavBase* d, CImNavBase* s) { return StretchPointSample(d, s); },
        [](CImNavBase* d, CImageBase* s) { return StretchPointSampleCompressed(d, s); });
}

