/*
 * Builds and maintains a chain of smoothed images, each half the size of the one before, rounded
 * up, so that a reduced view can start from a smaller picture. MakeLevel does the work for one
 * level: BuildRow filters source rows across into a ring of five rows, and a FilterColumns method
 * combines the ring downwards into one destination row. BuildPyramid allocates and fills the whole
 * chain, while UpdatePyramid refilters just the part a changed rectangle reaches. Navigators for
 * the levels exist between HoldPyramid and the matching ReleasePyramid, and rebuilding or
 * destroying the pyramid drops them.
 */
#include "CGaussianPyramid.h"

#include <cmath>
#include <cstring>

#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace gaussianpyramid
{
// Ring rows of 8- and 16-bit images need not be aligned for wider entries.
inline uint32_t Load16(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(unsigned char* p, uint32_t v)
{
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}
inline uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

int32_t RoundHalfAway(float v)
{
    // The cast cuts towards zero, so the half is added away from it: 2.5 gives 3 and -2.5 gives
    // -3.
    return v > 0.0f ? int32_t(v + 0.5f) : int32_t(v - 0.5f);
}

// Bytes of one filtered entry in a ring row, by the source's bytes per pixel.
int32_t EntryBytes(int32_t bytesPerPixel)
{
    // A 32-bit pixel filters to four 16-bit sums, a 16-bit pixel to one 32-bit sum and an 8-bit
    // pixel to one 16-bit sum.
    return bytesPerPixel == 4 ? 8 : bytesPerPixel == 2 ? 4 : 2;
}

// A new image of that depth and size with pixels; null when it cannot be made.
CImageBase* NewImage(int32_t bits, int32_t width, int32_t height)
{
    CImageBase* image = nullptr;
    if (bits == 32)
        image = new CImage(width, height);
    else if (bits == 16)
        image = new CImage16(width, height);
    else if (bits == 8)
        image = new CImage8(width, height);
    // An image without pixels is freed here, so callers need only test for null; they own what
    // they get.
    if (image && !image->HasPixels())
    {
        delete image;
        image = nullptr;
    }
    return image;
}

// A navigator of the image's own class over the whole image.
CImNavBase* NewNavigator(CImageBase* image)
{
    // The caller owns the navigator. A null image fails the casts and gives null.
    if (CImage* i32 = dynamic_cast<CImage*>(image))
        return new CImNav(i32);
    if (CImage16* i16 = dynamic_cast<CImage16*>(image))
        return new CImNav16(i16);
    if (CImage8* i8 = dynamic_cast<CImage8*>(image))
        return new CImNav8(i8);
    return nullptr;
}

// The transparent-colour rule on n entries with a threshold and a shift.
void SafeN(int n, uint32_t threshold, int shift, uint32_t* alpha, uint32_t* red, uint32_t* green,
           uint32_t* blue)
{
    uint64_t sum = 0, r = 0, g = 0, b = 0;
    for (int k = 0; k < n; ++k)
    {
        // Averages the colours weighted by alpha, leaving out alphas below the threshold, and
        // gives the result to the entries with alpha 0, so that the hidden colour of a transparent
        // pixel does not bleed into its neighbours. With threshold 8 and shift 3, an alpha of 255
        // weighs 31, while an alpha of 5 weighs nothing yet keeps its own colour.
        const uint64_t w = alpha[k] >= threshold ? alpha[k] >> shift : 0;
        sum += w;
        r += w * red[k];
        g += w * green[k];
        b += w * blue[k];
    }
    // No entry is solid enough to lend a colour; leaving early also avoids a division by zero.
    if (sum == 0)
        return;
    for (int k = 0; k < n; ++k)
        if (alpha[k] == 0)
        {
            red[k] = uint32_t(r / sum);
            green[k] = uint32_t(g / sum);
            blue[k] = uint32_t(b / sum);
        }
}
} // namespace gaussianpyramid

CGaussianPyramid::CGaussianPyramid()
{
    SetKernelWeight(0.5f);
}

CGaussianPyramid::~CGaussianPyramid()
{
    DestroyPyramid();
}

void CGaussianPyramid::SetKernelWeight(float weight)
{
    // The weight is stored as given; the clamped one only feeds the integer weights. Levels
    // already built are not refiltered by this call.
    m_rKernelWeight = weight;
    // The sums are unsigned: outside 0 to 0.5 a weight would turn negative.
    const float k = weight < 0.0f ? 0.0f : weight > 0.5f ? 0.5f : weight;
    const float a = k * -0.5f + 0.25f;
    // The row weights add up to 257 and the column weights to 256, because the centre takes
    // whatever rounding leaves. A weight of 0.4 gives a = 0.05, so rows use 13, 64, 103, 64, 13
    // and columns 13, 64, 102, 64, 13.
    m_nRowOuter = gaussianpyramid::RoundHalfAway(257.0f * a);
    m_nRowInner = 64;
    m_nRowCentre = 129 - 2 * m_nRowOuter;
    m_nColOuter = gaussianpyramid::RoundHalfAway(256.0f * a);
    m_nColInner = 64;
    m_nColCentre = 128 - 2 * m_nColOuter;
    const float t = 256.0f * (1.0f + a);
    m_nShortColInner = gaussianpyramid::RoundHalfAway(0.25f * t);
    m_nShortColOuter = gaussianpyramid::RoundHalfAway(t * a);
    // For 8- and 16-bit images the outer weight is applied once and the inner one twice, so the
    // centre gives up one outer share to keep the total at 256. At weight 0.4 that is 13 + 2 * 67
    // + 109.
    m_nShortColCentre = 256 - m_nShortColOuter - 2 * m_nShortColInner;
}

void CGaussianPyramid::SafeFive(uint32_t* alpha, uint32_t* red, uint32_t* green, uint32_t* blue)
{
    gaussianpyramid::SafeN(5, 8, 3, alpha, red, green, blue);
}

void CGaussianPyramid::SafeThree(uint32_t* alpha, uint32_t* red, uint32_t* green, uint32_t* blue)
{
    gaussianpyramid::SafeN(3, 4, 2, alpha, red, green, blue);
}

void CGaussianPyramid::BuildRow(void* bufferRow, long first, long count, long row,
                                CImNavBase& nav) const
{
    const int32_t w = nav.m_nWidth;
    if (!nav.IsLocked() || row < 0 || row >= nav.m_nHeight || w <= 0)
        return;
    // first and count are in source columns, entries in destination columns: first 4 and count 6
    // fill entries 2 to 4. An entry's place depends on x alone, not on where the span starts.
    const int32_t x0 = int32_t(first >> 1);
    int32_t x1 = int32_t((first + count) >> 1);
    if (x1 > (w + 1) / 2)
        x1 = (w + 1) / 2;
    unsigned char* out = static_cast<unsigned char*>(bufferRow);
    const uint32_t outer = uint32_t(m_nRowOuter), inner = uint32_t(m_nRowInner),
                   centre = uint32_t(m_nRowCentre);
    const unsigned char* src =
        static_cast<const unsigned char*>(nav.m_pPixels) + ptrdiff_t(row) * nav.m_nRowBytes;
    if (nav.m_nBytesPerPixel == 4)
    {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src);
        uint16_t* e = reinterpret_cast<uint16_t*>(out);
        for (int32_t x = x0; x < x1; ++x)
        {
            // Left of the row repeats column 0; right of it the window
            // folds back onto the columns before.
            const int32_t c = 2 * x;
            // In a row of 5 the window at c = 4 reads columns 2, 3, 4, 3, 4. A row of one column
            // folds to -1, which the test below brings back to 0.
            int32_t i1 = c + 1 >= w ? c - 1 : c + 1;
            int32_t i2 = c + 2 >= w ? c : c + 2;
            const int32_t im1 = c - 1 < 0 ? 0 : c - 1;
            const int32_t im2 = c - 2 < 0 ? 0 : c - 2;
            if (i1 < 0)
                i1 = 0;
            if (i2 < 0)
                i2 = 0;
            const uint32_t p[5] = {s[im2], s[im1], s[c], s[i1], s[i2]};
            uint16_t* entry = e + 4 * ptrdiff_t(x);
            // The OR of the five pixels has an empty top byte only when all alphas are 0; the
            // entry is then cleared, colours included.
            if ((p[0] | p[1] | p[2] | p[3] | p[4]) < 0x01000000u)
            {
                entry[0] = entry[1] = entry[2] = entry[3] = 0;
                continue;
            }
            uint32_t a[5], r[5], g[5], b[5];
            bool gap = false;
            for (int k = 0; k < 5; ++k)
            {
                a[k] = p[k] >> 24;
                r[k] = (p[k] >> 16) & 0xFF;
                g[k] = (p[k] >> 8) & 0xFF;
                b[k] = p[k] & 0xFF;
                gap = gap || a[k] == 0;
            }
            if (gap)
                SafeFive(a, r, g, b);
            auto sum = [&](const uint32_t* v)
            { return outer * (v[0] + v[4]) + inner * (v[1] + v[3]) + centre * v[2]; };
            // The weights total 257, so the largest sum is 255 * 257 = 65535 and just fits 16
            // bits. Raising the total would make it wrap.
            entry[0] = uint16_t(sum(a));
            entry[1] = uint16_t(sum(r));
            entry[2] = uint16_t(sum(g));
            entry[3] = uint16_t(sum(b));
        }
    }
    else if (nav.m_nBytesPerPixel == 1 || nav.m_nBytesPerPixel == 2)
    {
        // Values beyond the row count as 0.
        const bool wide = nav.m_nBytesPerPixel == 2;
        auto at = [&](int32_t i) -> uint32_t
        {
            if (i < 0 || i >= w)
                return 0;
            return wide ? gaussianpyramid::Load16(src + 2 * ptrdiff_t(i)) : src[i];
        };
        for (int32_t x = x0; x < x1; ++x)
        {
            const int32_t c = 2 * x;
            const uint32_t v =
                outer * (at(c - 2) + at(c + 2)) + inner * (at(c - 1) + at(c + 1)) + centre * at(c);
            // A 16-bit sum can reach 65535 * 257, about 16.8 million, and needs a 32-bit entry; an
            // 8-bit sum stops at 65535.
            if (wide)
                gaussianpyramid::Store32(out + 4 * ptrdiff_t(x), v);
            else
                gaussianpyramid::Store16(out + 2 * ptrdiff_t(x), v);
        }
    }
}

void CGaussianPyramid::FilterColumns32(unsigned char* const ring[5], void* out, int32_t x0,
                                       int32_t x1) const
{
    const uint32_t outer = uint32_t(m_nColOuter), inner = uint32_t(m_nColInner),
                   centre = uint32_t(m_nColCentre);
    uint32_t* d = static_cast<uint32_t*>(out);
    for (int32_t x = x0; x < x1; ++x)
    {
        const uint16_t* e[5];
        for (int k = 0; k < 5; ++k)
            e[k] = reinterpret_cast<const uint16_t*>(ring[k]) + 4 * ptrdiff_t(x);
        uint32_t a[5] = {e[0][0], e[1][0], e[2][0], e[3][0], e[4][0]};
        // BuildRow's transparent entries come through as zero sums, and a column made up of them
        // gives a fully clear pixel.
        if ((a[0] | a[1] | a[2] | a[3] | a[4]) == 0)
        {
            d[x] = 0;
            continue;
        }
        uint32_t r[5], g[5], b[5];
        for (int k = 0; k < 5; ++k)
        {
            r[k] = e[k][1];
            g[k] = e[k][2];
            b[k] = e[k][3];
        }
        // The same colour repair as across the row, now on row sums: a clear entry borrows the
        // colour of the rows around it before the sums mix.
        if (!a[0] || !a[1] || !a[2] || !a[3] || !a[4])
            SafeFive(a, r, g, b);
        // Full white has row sums of 65535; times the column total 256 and shifted by 16 this
        // gives 255, so no channel spills into the next when packed.
        auto sum = [&](const uint32_t* v)
        { return (outer * (v[0] + v[4]) + inner * (v[1] + v[3]) + centre * v[2]) >> 16; };
        d[x] = sum(a) << 24 | sum(r) << 16 | sum(g) << 8 | sum(b);
    }
}

void CGaussianPyramid::FilterColumns8(unsigned char* const ring[5], void* out, int32_t x0,
                                      int32_t x1) const
{
    const uint32_t outer = uint32_t(m_nShortColOuter), inner = uint32_t(m_nShortColInner),
                   centre = uint32_t(m_nShortColCentre);
    unsigned char* d = static_cast<unsigned char*>(out);
    for (int32_t x = x0; x < x1; ++x)
    {
        const ptrdiff_t o = 2 * ptrdiff_t(x);
        // ring[4] has no share here, in line with the short weights' total of 256. A flat 255
        // gives 65535 * 256 >> 16 = 255.
        const uint32_t v = outer * gaussianpyramid::Load16(ring[0] + o) +
                           inner * (gaussianpyramid::Load16(ring[1] + o) + gaussianpyramid::Load16(ring[3] + o)) +
                           centre * gaussianpyramid::Load16(ring[2] + o);
        d[x] = (unsigned char)(v >> 16);
    }
}

void CGaussianPyramid::FilterColumns16(unsigned char* const ring[5], void* out, int32_t x0,
                                       int32_t x1) const
{
    // As the 8-bit filter, on 32-bit row sums: the total weight 257 × 256 is
    // divided out, so a flat area keeps its value.
    const uint64_t outer = uint64_t(m_nShortColOuter), inner = uint64_t(m_nShortColInner),
                   centre = uint64_t(m_nShortColCentre);
    unsigned char* d = static_cast<unsigned char*>(out);
    for (int32_t x = x0; x < x1; ++x)
    {
        const ptrdiff_t o = 4 * ptrdiff_t(x);
        // The largest sum, 65535 * 257 * 256, exceeds 32 bits, hence the 64-bit weights. A flat
        // 1000 has row sums of 257000 and comes back as 257000 * 256 / 65792 = 1000.
        const uint64_t v = outer * gaussianpyramid::Load32(ring[0] + o) +
                           inner * (uint64_t(gaussianpyramid::Load32(ring[1] + o)) + gaussianpyramid::Load32(ring[3] + o)) +
                           centre * gaussianpyramid::Load32(ring[2] + o);
        uint64_t value = v / (257u * 256u);
        if (value > 65535)
            value = 65535;
        gaussianpyramid::Store16(d + 2 * ptrdiff_t(x), uint32_t(value));
    }
}

long CGaussianPyramid::MakeLevel(CImageBase* source, CImageBase* destination, CImageBase* work,
                                 const gCRect& rect)
{
    if (!source || !destination || !work)
        return 6;
    const int32_t bits = source->GetBitsPerPixel();
    if (destination->GetBitsPerPixel() != bits || work->GetBitsPerPixel() != bits)
        return 6;
    if (bits != 8 && bits != 16 && bits != 32)
        return 6;
    CImNavBase* navs[3] = {gaussianpyramid::NewNavigator(source), gaussianpyramid::NewNavigator(destination), gaussianpyramid::NewNavigator(work)};
    // From here on failures are kept in result instead of returned, so that the navigators are
    // deleted at the end on these paths too.
    long result = 0;
    for (CImNavBase* nav : navs)
        if (!nav || !nav->IsLocked() || !nav->m_pPixels)
            result = 5;
    if (result == 0)
    {
        CImNavBase& src = *navs[0];
        CImNavBase& dst = *navs[1];
        CImNavBase& ring = *navs[2];
        // A 32-bit source 5 wide needs 3 entries of 8 bytes, 24 in all, which is a work row of 6
        // pixels; one as wide as the source would be too short.
        const int32_t entryBytes = gaussianpyramid::EntryBytes(src.m_nBytesPerPixel);
        // The ring holds one filtered row in each of its five rows.
        if (ring.m_nHeight < 5 || int64_t(ring.m_nWidth) * ring.m_nBytesPerPixel <
                                      int64_t((src.m_nWidth + 1) / 2) * entryBytes)
            result = 6;
        gCRect r = rect.Intersection(gCRect(0, 0, src.m_nWidth, src.m_nHeight));
        if (result == 0 && !r.IsEmpty())
        {
            // The span is widened to even columns because BuildRow halves it: columns 3 to 7
            // become first 2 and last 8, which fills the entries 1 to 3 that x0 and x1 ask for.
            const int32_t first = r.left & ~1;
            const int32_t last = (r.right + 1) & ~1;
            int32_t x0 = r.left / 2, x1 = (r.right + 1) / 2;
            int32_t y0 = r.top / 2, y1 = (r.bottom + 1) / 2;
            // A destination smaller than the source's half is written only
            // where it has pixels.
            if (x1 > dst.m_nWidth)
                x1 = dst.m_nWidth;
            if (y1 > dst.m_nHeight)
                y1 = dst.m_nHeight;
            // Five consecutive source rows land in five different slots. The added 5 keeps rows
            // above the image positive: row -2 goes to slot 3 and row -1 to slot 4.
            auto slot = [&](int32_t sourceRow)
            {
                return static_cast<unsigned char*>(ring.m_pPixels) +
                       ptrdiff_t(((sourceRow % 5) + 5) % 5) * ring.m_nRowBytes;
            };
            // The slot follows the unclamped row while the pixels come from the clamped one.
            // Clamping the slot as well would make repeated edge rows overwrite each other's place
            // in the window.
            auto filter = [&](int32_t sourceRow)
            {
                // Rows outside the source repeat the nearest one.
                const int32_t clamped = sourceRow < 0                ? 0
                                        : sourceRow >= src.m_nHeight ? src.m_nHeight - 1
                                                                     : sourceRow;
                BuildRow(slot(sourceRow), first, last - first, clamped, src);
            };
            if (x0 < x1 && y0 < y1)
            {
                // Fills the three rows the first window shares with no earlier one. Each step then
                // adds two rows, which replace the two that have left the window: for y = 1, rows
                // 3 and 4 take the slots of rows -2 and -1 when y0 is 0.
                filter(2 * y0 - 2);
                filter(2 * y0 - 1);
                filter(2 * y0);
                for (int32_t y = y0; y < y1; ++y)
                {
                    filter(2 * y + 1);
                    filter(2 * y + 2);
                    unsigned char* const rows[5] = {slot(2 * y - 2), slot(2 * y - 1), slot(2 * y),
                                                    slot(2 * y + 1), slot(2 * y + 2)};
                    void* out =
                        static_cast<unsigned char*>(dst.m_pPixels) + ptrdiff_t(y) * dst.m_nRowBytes;
                    if (bits == 32)
                        FilterColumns32(rows, out, x0, x1);
                    else if (bits == 8)
                        FilterColumns8(rows, out, x0, x1);
                    else
                        FilterColumns16(rows, out, x0, x1);
                }
            }
        }
    }
    for (CImNavBase* nav : navs)
        delete nav;
    return result;
}

long CGaussianPyramid::MakeLevel(CImageBase* source, CImageBase* destination, CImageBase* work)
{
    if (!source)
        return 6;
    return MakeLevel(source, destination, work,
                     gCRect(0, 0, source->GetWidth(), source->GetHeight()));
}

// Drops the old pyramid first, along with its navigators and hold count, so pointers handed out
// earlier are no longer valid. A null image therefore just empties the pyramid and answers 0, and
// a 1 by 1 image succeeds without levels.
long CGaussianPyramid::BuildPyramid(CImageBase* image)
{
    DestroyPyramid();
    if (!image)
        return 0;
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    if (!image->HasPixels() || width < 1 || height < 1)
        return 25;
    const int32_t bits = image->GetBitsPerPixel();
    if (bits != 8 && bits != 16 && bits != 32)
        return 5;
    m_nSourceWidth = width;
    m_nSourceHeight = height;
    if (width == 1 && height == 1)
        return 0;
    int32_t w = width, h = height;
    for (;;)
    {
        CImageBase* level = gaussianpyramid::NewImage(bits, (w + 1) / 2, (h + 1) / 2);
        if (!level)
            return 5;
        // Each level is entered as soon as it exists, so DestroyPyramid can free it even when a
        // later allocation fails.
        m_apLevel[m_nLevelCount++] = level;
        // Stops once the level just made has a side of 1 or the array is full: a 10 by 6 image
        // gets levels of 5 by 3, 3 by 2 and 2 by 1.
        if (w < 3 || h < 3 || m_nLevelCount >= kMaxLevels)
            break;
        w = level->GetWidth();
        h = level->GetHeight();
    }
    // The extra column makes room for the last entry of an odd width. Later levels are no wider
    // than the image, so one buffer serves them all.
    CImageBase* work = gaussianpyramid::NewImage(bits, width + 1, 5);
    if (!work)
        return 5;
    long result = MakeLevel(image, m_apLevel[0], work);
    for (long k = 1; result == 0 && k < m_nLevelCount; ++k)
        result = MakeLevel(m_apLevel[k - 1], m_apLevel[k], work);
    delete work;
    return result;
}

// Expects levels that BuildPyramid made from an image of this size and depth; pixels outside the
// reach of rect keep their old values.
long CGaussianPyramid::UpdatePyramid(CImageBase* image, gCRect rect)
{
    if (!image)
        return 0;
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    if (!image->HasPixels() || width < 1 || height < 1)
        return 25;
    if (width == 1 && height == 1)
        return 0;
    const int32_t bits = image->GetBitsPerPixel();
    // The work buffer is kept between calls, so repeated small updates allocate nothing; a new
    // depth or width replaces it.
    if (!m_pUpdateBuffer || m_pUpdateBuffer->GetBitsPerPixel() != bits ||
        m_pUpdateBuffer->GetWidth() != width + 1 || m_pUpdateBuffer->GetHeight() != 5 ||
        !m_pUpdateBuffer->HasPixels())
    {
        delete m_pUpdateBuffer;
        m_pUpdateBuffer = gaussianpyramid::NewImage(bits, width + 1, 5);
        if (!m_pUpdateBuffer)
            return 5;
    }
    // A level pixel reads the source two pixels either side of its centre:
    // every pixel within that reach of the change is refiltered.
    constexpr int32_t kReach = 2;
    auto widen = [](gCRect r, int32_t w, int32_t h)
    {
        r = gCRect(r.left - kReach, r.top - kReach, r.right + kReach, r.bottom + kReach);
        return r.Intersection(gCRect(0, 0, w, h));
    };
    gCRect r = rect.Intersection(gCRect(0, 0, width, height));
    if (r.IsEmpty())
        return 0;
    // A change in columns 10 and 11 widens to 8 to 13, which MakeLevel turns into level columns 4
    // to 6, exactly those whose windows touch the change. The loop below halves and widens again
    // for each further level.
    r = widen(r, width, height);
    if (m_nLevelCount < 1)
        return 0;
    if (long result = MakeLevel(image, m_apLevel[0], m_pUpdateBuffer, r))
        return result;
    for (long k = 1; k < m_nLevelCount; ++k)
    {
        const CImageBase* below = m_apLevel[k - 1];
        // The pixels of the level below that changed, and their reach.
        r = gCRect(r.left / 2, r.top / 2, (r.right + 1) / 2, (r.bottom + 1) / 2);
        r = r.Intersection(gCRect(0, 0, below->GetWidth(), below->GetHeight()));
        if (r.IsEmpty())
            continue;
        r = widen(r, below->GetWidth(), below->GetHeight());
        if (long result = MakeLevel(m_apLevel[k - 1], m_apLevel[k], m_pUpdateBuffer, r))
            return result;
    }
    return 0;
}

// The first hold creates the navigators and later ones only check them. The count rises only on
// success, so a failed hold must not be paired with ReleasePyramid; navigators it made stay stored
// for the next try or for DestroyNavigators.
long CGaussianPyramid::HoldPyramid(long)
{
    if (m_nHoldCount < 1)
    {
        for (long k = 0; k < m_nLevelCount; ++k)
        {
            if (!m_apNavigator[k])
                m_apNavigator[k] = gaussianpyramid::NewNavigator(m_apLevel[k]);
            if (!m_apNavigator[k] || !m_apNavigator[k]->m_pPixels)
                return 25;
        }
    }
    else
    {
        for (long k = 0; k < m_nLevelCount; ++k)
            if (!m_apNavigator[k] || !m_apNavigator[k]->m_pPixels)
                return 25;
    }
    ++m_nHoldCount;
    return 0;
}

void CGaussianPyramid::ReleasePyramid()
{
    // The last release deletes the navigators. DestroyNavigators also sets the count back to 0, so
    // it does not stay negative after a release without a hold.
    if (--m_nHoldCount <= 0)
        DestroyNavigators();
}

void CGaussianPyramid::DestroyNavigators()
{
    for (CImNavBase*& nav : m_apNavigator)
    {
        delete nav;
        nav = nullptr;
    }
    m_nHoldCount = 0;
}

void CGaussianPyramid::DestroyPyramid()
{
    // Navigators go before the images whose pixels they point into.
    DestroyNavigators();
    for (CImageBase*& level : m_apLevel)
    {
        delete level;
        level = nullptr;
    }
    m_nLevelCount = 0;
    m_nSourceWidth = m_nSourceHeight = 0;
    delete m_pUpdateBuffer;
    m_pUpdateBuffer = nullptr;
}

CImageBase* CGaussianPyramid::GetLevelImage(long index) const
{
    // Index 0 is the half-size level, not the source. The image still belongs to the pyramid.
    return index >= 0 && index < m_nLevelCount ? m_apLevel[index] : nullptr;
}

CImNavBase* CGaussianPyramid::GetLevelNavigator(long index) const
{
    // Null for a valid level too when the pyramid is not held.
    return index >= 0 && index < m_nLevelCount ? m_apNavigator[index] : nullptr;
}

long CGaussianPyramid::ChooseLevel(float scale) const
{
    const float inverse = 1.0f / scale;
    const double q = std::log(double(inverse)) / std::log(2.0);
    // A scale that is no number, negative or endless suits no level.
    if (!(q > -double(kMaxLevels + 1)))
        return -1;
    // q is the number of halvings the scale asks for, cut down so that the level is never smaller
    // than needed: 0.25 gives q = 2 and level 1, a quarter of the source, while 0.3 gives level 0.
    // Scales above 0.5 give a negative index, for which GetLevelImage answers null. The bound is
    // tested before the cast because a scale of 0 makes q infinite; it ends at the last level.
    long level = q >= double(kMaxLevels + 1) ? long(kMaxLevels) : long(q) - 1;
    if (level > m_nLevelCount - 1)
        level = m_nLevelCount - 1;
    return level;
}

CImageBase* CGaussianPyramid::ChooseLevelImage(float scale) const
{
    return GetLevelImage(ChooseLevel(scale));
}
