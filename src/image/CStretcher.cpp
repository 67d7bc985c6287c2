/*
 * Copies, pans and tiles pixel rectangles, and builds an image of one size from the corners, edges
 * and middle of another. Pairs of equal depth move as whole runs of bytes, while differing depths
 * go pixel by pixel through Read and Write. The navigator forms of Blit and Tile first ask
 * CheckPair and return its answer unless it is kProceed. The corner and edge builders cut both
 * images into matching rectangles and hand each pair to Blit, Tile or StretchBlit, stopping at the
 * first non-zero result with the earlier pieces already drawn.
 */
#include "CStretcher.h"

#include <cstring>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CStretcherInternal.h"
#include "gCMemory.h"

using namespace StretchParts;

namespace
{
// Rotates one row's pixels (bytes per pixel bpp) right by a while copying.
inline void CopyRotated(unsigned char* to, const unsigned char* from, int32_t width, int32_t a,
                        int32_t bpp)
{
    // The last a pixels of the source come first: ABCDE with a = 2 becomes DEABC. The value a must
    // lie between 0 and width, and the two rows must not overlap, since memcpy does the copying.
    const size_t tail = size_t(a) * size_t(bpp), head = size_t(width - a) * size_t(bpp);
    std::memcpy(to, from + head, tail);
    std::memcpy(to + tail, from, head);
}

// Builds the destination from nine pieces: four corners copied pixel for pixel, then four edges
// and a centre that are tiled or stretched to fill what is left.
template <class Img, class Nav> long Corners(Img* dst, Img* src, long tile)
{
    if (!dst || !src)
        return 6;
    const int32_t wd = dst->GetWidth(), hd = dst->GetHeight();
    const int32_t ws = src->GetWidth(), hs = src->GetHeight();
    // A corner takes a third of the source but never more than half the destination, so opposite
    // corners cannot overlap. A source 30 wide gives 10 for a destination 100 wide and 6 for one
    // 13 wide, where a single column remains between the corners.
    const int32_t cw = wd / 2 < ws / 3 ? wd / 2 : ws / 3;
    const int32_t ch = hd / 2 < hs / 3 ? hd / 2 : hs / 3;
    struct SPiece
    {
        gCRect to, from;
    };
    const SPiece corners[4] = {
        {{0, 0, cw, ch}, {0, 0, cw, ch}},
        {{wd - cw, 0, wd, ch}, {ws - cw, 0, ws, ch}},
        {{0, hd - ch, cw, hd}, {0, hs - ch, cw, hs}},
        {{wd - cw, hd - ch, wd, hd}, {ws - cw, hs - ch, ws, hs}},
    };
    for (const SPiece& p : corners)
    {
        Nav dn(dst, &p.to), sn(src, &p.from);
        if (const long r = CStretcher::Blit(&dn, &sn))
            return r;
    }
    // The edges start where the corners end, so they follow cw and ch when those shrink. The
    // centre is read from the source's middle third whatever the corner size.
    const SPiece rest[5] = {
        {{cw, 0, wd - cw, ch}, {cw, 0, ws - cw, ch}},
        {{cw, hd - ch, wd - cw, hd}, {cw, hs - ch, ws - cw, hs}},
        {{wd - cw, ch, wd, hd - ch}, {ws - cw, ch, ws, hs - ch}},
        {{0, ch, cw, hd - ch}, {0, ch, cw, hs - ch}},
        {{cw, ch, wd - cw, hd - ch}, {ws / 3, hs / 3, ws - ws / 3, hs - hs / 3}},
    };
    for (const SPiece& p : rest)
    {
        Nav dn(dst, &p.to), sn(src, &p.from);
        const long r = tile ? CStretcher::Tile(&dn, &sn, CStretcher::eTileTopLeft)
                            : CStretcher::StretchBlit(&dn, &sn, 0);
        if (r)
            return r;
    }
    return 0;
}

// The one-way form of Corners: two end strips and a middle, side by side when horizontal and
// stacked otherwise. The middle alone is tiled when asked; the end strips go through StretchBlit
// either way.
template <class Img, class Nav> long Edges(Img* dst, Img* src, long horizontal, long tile)
{
    if (!dst || !src)
        return 6;
    const int32_t wd = dst->GetWidth(), hd = dst->GetHeight();
    const int32_t ws = src->GetWidth(), hs = src->GetHeight();
    struct SPiece
    {
        gCRect to, from;
        bool middle;
    };
    SPiece pieces[3];
    if (horizontal)
    {
        // The same limit as in Corners: at most half the destination, so the two ends cannot
        // overlap. Widths of 30 and 100 give strips of 10, and source columns 10 to 19 fill
        // destination columns 10 to 89.
        const int32_t ew = wd / 2 < ws / 3 ? wd / 2 : ws / 3;
        pieces[0] = {{0, 0, ew, hd}, {0, 0, ew, hd}, false};
        pieces[1] = {{wd - ew, 0, wd, hd}, {ws - ew, 0, ws, hd}, false};
        pieces[2] = {{ew, 0, wd - ew, hd}, {ew, 0, ws - ew, hd}, true};
    }
    else
    {
        const int32_t eh = hd / 2 < hs / 3 ? hd / 2 : hs / 3;
        pieces[0] = {{0, 0, wd, eh}, {0, 0, wd, eh}, false};
        pieces[1] = {{0, hd - eh, wd, hd}, {0, hs - eh, wd, hs}, false};
        pieces[2] = {{0, eh, wd, hd - eh}, {0, eh, wd, hs - eh}, true};
    }
    for (const SPiece& p : pieces)
    {
        Nav sn(src, &p.from);
        Nav dn(dst, &p.to);
        // Both navigators are checked before the piece is drawn; a failure on a later piece leaves
        // the earlier ones in the destination.
        if (!sn.IsLocked() || !dn.IsLocked())
            return 24;
        const long r = p.middle && tile ? CStretcher::Tile(&dn, &sn, CStretcher::eTileTopLeft)
                                        : CStretcher::StretchBlit(&dn, &sn, 1);
        if (r)
            return r;
    }
    return 0;
}
} // namespace

// --- Copies ---

long CStretcher::FastBlit(CImNavBase* dst, CImNavBase* src)
{
    if (!dst || !src || !dst->m_fLocked || !src->m_fLocked || dst->m_pImage->IsCompressed())
        return 6;
    // An empty destination succeeds before the sizes are compared, so it gives 0 even when the
    // source is not empty.
    if (dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return 0;
    // A row of another depth would not fit the destination's row.
    if (dst->m_nWidth != src->m_nWidth || dst->m_nHeight != src->m_nHeight ||
        dst->m_nBytesPerPixel != src->m_nBytesPerPixel)
        return 6;
    const size_t bytes = size_t(dst->m_nWidth) * size_t(src->m_nBytesPerPixel);
    // Rows go from the top down, so within one image the destination must not start below the
    // source, or source rows would be overwritten before they are read. Overlap inside a row is
    // covered by memmove.
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
        std::memmove(RowOf(dst, y), RowOf(src, y), bytes);
    return 0;
}

long CStretcher::Blit(CImNavBase* dst, CImNavBase* src)
{
    const long check = CheckPair(dst, src);
    if (check != kProceed)
        return check;
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    const bool sameImage = dst->m_pImage == src->m_pImage;
    // Top down is right for two images, and for one image when the destination starts higher, as
    // each source row is then read before the copy reaches it. The remaining cases of equal depth
    // are handled below.
    if (db == sb && (!sameImage || dst->m_rcRect.top < src->m_rcRect.top))
        return FastBlit(dst, src);
    if (dst->m_nWidth != src->m_nWidth || dst->m_nHeight != src->m_nHeight)
        return 6;
    const int32_t w = dst->m_nWidth, h = dst->m_nHeight;
    if (db == sb)
    {
        // One image, the destination level with or below the source: level
        // rows move apart within themselves, lower ones go bottom up.
        const size_t bytes = size_t(w) * size_t(sb);
        // Copying rows 3 to 6 onto rows 5 to 8 from the top would overwrite rows 5 and 6 before
        // they were read; from the bottom they are moved to 7 and 8 first.
        if (dst->m_rcRect.top == src->m_rcRect.top)
            for (int32_t y = 0; y < h; ++y)
                std::memmove(RowOf(dst, y), RowOf(src, y), bytes);
        else
            for (int32_t y = h - 1; y >= 0; --y)
                std::memmove(RowOf(dst, y), RowOf(src, y), bytes);
        return 0;
    }
    // Refused before the first write, so an unsupported depth leaves the destination as it was.
    if (!Convertible(db) || !Convertible(sb))
        return 6;
    for (int32_t y = 0; y < h; ++y)
    {
        unsigned char* out = RowOf(dst, y);
        const unsigned char* in = RowOf(src, y);
        for (int32_t x = 0; x < w; ++x)
            Write(out, x, db, Read(in, x, sb), sb);
    }
    return 0;
}

long CStretcher::Blit(CImNav* dst, CImNav8* src)
{
    const long check = CheckPair(dst, src);
    if (check != kProceed)
        return check;
    // Nothing is scaled or cut to fit: the sizes must be equal.
    if (dst->m_nWidth != src->m_nWidth || dst->m_nHeight != src->m_nHeight)
        return 6;
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        uint32_t* out = PixelRow(dst, y);
        const unsigned char* in = RowOf(src, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
            out[x] = Opaque(in[x]);
    }
    return 0;
}

long CStretcher::Blit(CImNav8* dst, CImNav* src)
{
    const long check = CheckPair(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth != src->m_nWidth || dst->m_nHeight != src->m_nHeight)
        return 6;
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        unsigned char* out = RowOf(dst, y);
        const uint32_t* in = PixelRow(src, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
            out[x] = (unsigned char)Grey8(in[x]);
    }
    return 0;
}

// Copies the part the two images have in common, from the top left corner of both. Unlike the
// navigator forms it answers 0, not 6, when an image is missing or empty.
long CStretcher::Blit(CImageBase* dst, CImageBase* src)
{
    if (!dst || !src || !dst->HasPixels() || !src->HasPixels() || dst->GetWidth() <= 0 ||
        dst->GetHeight() <= 0 || src->GetWidth() <= 0 || src->GetHeight() <= 0)
        return 0;
    // A 100 × 50 destination and an 80 × 60 source share 80 × 50.
    const gCRect common(0, 0, dst->GetWidth() < src->GetWidth() ? dst->GetWidth() : src->GetWidth(),
                        dst->GetHeight() < src->GetHeight() ? dst->GetHeight() : src->GetHeight());
    // OnImages is given two ways to finish: a copy between two navigators, and one that hands the
    // source image itself to BlitCompressed.
    return OnImages(
        dst, src, &common, [](CImNavBase* d, CImNavBase* s) { return Blit(d, s); },
        [](CImNavBase* d, CImageBase* s) { return BlitCompressed(d, s); });
}

// --- Pan ---

long CStretcher::Pan(CImNavBase& nav, gCPoint& offset)
{
    if (!nav.m_fLocked)
        return 6;
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight, bpp = nav.m_nBytesPerPixel;
    if (w <= 0 || h <= 0)
        return 0;
    // Here a is the shift to the right and r the distance down to the row each row is taken from.
    // The offset is widened before the sign changes, so the lowest int32 cannot overflow. The
    // remainder keeps the sign of its left side and is lifted into range afterwards: height 10 and
    // y = 3 give -3, then 7, so row 3 takes row 0.
    int64_t r = (-int64_t(offset.y)) % h, a = int64_t(offset.x) % w;
    if (r < 0)
        r += h;
    if (a < 0)
        a += w;
    if (r == 0 && a == 0)
        return 0;
    if (r == 0)
    {
        // Along the rows only: the smaller part of each row waits in a buffer
        // while the larger part moves over.
        const bool shortTail = a <= w / 2;
        // Holding the smaller part keeps the buffer to half a row at most. If the allocation
        // fails, the answer is 5 with no pixel moved.
        const size_t held = size_t(shortTail ? a : w - a) * size_t(bpp);
        auto* buffer = static_cast<unsigned char*>(gCMemory::m_pAllocProc(held));
        if (!buffer)
            return 5;
        const size_t tail = size_t(a) * size_t(bpp), head = size_t(w - a) * size_t(bpp);
        for (int32_t y = 0; y < h; ++y)
        {
            unsigned char* row = RowOf(&nav, y);
            // With ABCDE and a = 2, DE is held, ABC moves right and DE goes in front: DEABC. With
            // a = 4, A is held, BCDE moves left and A goes last: BCDEA. The part that moves can
            // overlap itself, hence memmove.
            if (shortTail)
            {
                std::memcpy(buffer, row + head, tail);
                std::memmove(row + tail, row, head);
                std::memcpy(row, buffer, tail);
            }
            else
            {
                std::memcpy(buffer, row, head);
                std::memmove(row, row + head, tail);
                std::memcpy(row + tail, buffer, head);
            }
        }
        gCMemory::m_pFreeProc(buffer);
        return 0;
    }
    // Destination row e takes source row (e + r) mod h, turned by a. The rows
    // form gcd(h, r) cycles; each is walked from its first row, which waits
    // in the buffer until the cycle comes back to it.
    const size_t rowBytes = size_t(w) * size_t(bpp);
    auto* buffer = static_cast<unsigned char*>(gCMemory::m_pAllocProc(rowBytes));
    if (!buffer)
        return 5;
    // Euclid's algorithm: on leaving the loop, cycles holds the greatest common divisor of h and
    // r. For h = 10 and r = 4 it goes 10, 4, 2.
    int64_t cycles = h, rest = r;
    while (rest)
    {
        const int64_t t = cycles % rest;
        cycles = rest;
        rest = t;
    }
    for (int64_t i = 0; i < cycles; ++i)
    {
        std::memcpy(buffer, RowOf(&nav, int32_t(i)), rowBytes);
        int64_t e = i;
        for (;;)
        {
            // With h = 10, r = 4 and i = 0, row 0 takes row 4, 4 takes 8, 8 takes 2, 2 takes 6,
            // and 6 takes the held row 0. As r is not 0 here, e and s are different rows, which
            // CopyRotated needs.
            const int64_t s = (e + r) % h;
            // Row i was overwritten by the first step of the cycle, so its old pixels now exist
            // only in the buffer.
            if (s == i)
            {
                CopyRotated(RowOf(&nav, int32_t(e)), buffer, w, int32_t(a), bpp);
                break;
            }
            CopyRotated(RowOf(&nav, int32_t(e)), RowOf(&nav, int32_t(s)), w, int32_t(a), bpp);
            e = s;
        }
    }
    gCMemory::m_pFreeProc(buffer);
    return 0;
}

// --- Tiling ---

long CStretcher::Tile(CImNavBase* dst, CImNavBase* src, ETileStartPos start)
{
    const long check = CheckPair(dst, src);
    if (check != kProceed)
        return check;
    const int32_t ws = src->m_nWidth, hs = src->m_nHeight;
    const int32_t wd = dst->m_nWidth, hd = dst->m_nHeight;
    // Nothing to repeat, or a start that does not exist: refused before
    // anything is written.
    if (ws <= 0 || hs <= 0 || start < eTileTopLeft || start > eTileCentre)
        return 6;
    // The source column and row that the destination's first pixel reads. A remainder is at most
    // one less than the source's size, so each start stays inside the source: ws = 8 and wd = 20
    // give c0 = 8 - 1 - 4 = 3 for a right start.
    int32_t c0 = 0, r0 = 0;
    if (start == eTileRight || start == eTileBottomRight)
        c0 = ws - 1 - wd % ws;
    if (start == eTileBottom || start == eTileBottomRight)
        r0 = hs - 1 - hd % hs;
    if (start == eTileCentre)
    {
        c0 = ws - 1 - (wd % ws) / 2;
        r0 = hs - 1 - (hd % hs) / 2;
    }
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    // A depth that cannot be handled gives 0 with nothing drawn, unlike the 6 for a bad start.
    if (!Stretchable(db) || !Stretchable(sb))
        return 0;
    int32_t r = r0;
    for (int32_t y = 0; y < hd; ++y)
    {
        const unsigned char* in = RowOf(src, r);
        unsigned char* out = RowOf(dst, y);
        int32_t c = c0;
        if (db == sb)
        {
            // Whole runs of the source row at a time.
            const size_t bpp = size_t(db);
            for (int32_t x = 0; x < wd;)
            {
                // A run ends at the source's edge or the destination's, whichever comes first: ws
                // = 8, c0 = 3 and wd = 20 give runs of 5, 8 and 7. Runs after the first begin at
                // source column 0.
                const int32_t n = ws - c < wd - x ? ws - c : wd - x;
                std::memcpy(out + size_t(x) * bpp, in + size_t(c) * bpp, size_t(n) * bpp);
                x += n;
                c = 0;
            }
        }
        else
            for (int32_t x = 0; x < wd; ++x)
            {
                // Differing depths have no common run of bytes, so each pixel is converted and the
                // column wraps by itself.
                Write(out, x, db, Read(in, c, sb), sb);
                if (++c == ws)
                    c = 0;
            }
        if (++r == hs)
            r = 0;
    }
    return 0;
}

// Tiles whole images: the null rectangles select all of each, and both navigators must be locked
// before any drawing starts.
long CStretcher::Tile(CImageBase* dst, CImageBase* src, ETileStartPos start)
{
    CImNavBase sn(src, nullptr);
    CImNavBase dn(dst, nullptr);
    if (!sn.IsLocked() || !dn.IsLocked())
        return 5;
    return Tile(&dn, &sn, start);
}

// The two depths share one template and differ just in the image and navigator types that it
// opens.
long CStretcher::ConstructFromCorners(CImage* dst, CImage* src, long tile)
{
    return Corners<CImage, CImNav>(dst, src, tile);
}

long CStretcher::ConstructFromCorners(CImage8* dst, CImage8* src, long tile)
{
    return Corners<CImage8, CImNav8>(dst, src, tile);
}

long CStretcher::ConstructFromEdges(CImage* dst, CImage* src, long horizontal, long tile)
{
    return Edges<CImage, CImNav>(dst, src, horizontal, tile);
}

long CStretcher::ConstructFromEdges(CImage8* dst, CImage8* src, long horizontal, long tile)
{
    return Edges<CImage8, CImNav8>(dst, src, horizontal, tile);
}
