/*
 * Reduces the colours of 32-bit images by median cut (in RGB or packed L*a*b*), by keeping the
 * most frequent channel values (of RGB or of HLS), or by a filter that picks a pixel of the
 * commonest brightness around each place. The CImage forms pass through OnImages, which checks the
 * pair and opens navigators. A median cut copies the source to the destination, reorders those
 * pixels while it splits blocks, averages each block into a palette entry, then writes the result
 * from the untouched source. The channel reductions count first and map afterwards.
 */
#include "CImageColourReduction.h"

#include <algorithm>
#include <cstring>

#include "CColourSpace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CMemBlockT.h"
#include "CStretcher.h"
#include "gCMaths.h"

namespace
{
using Block = CImageColourReduction::Block;
using BlockLAB = CImageColourReduction::BlockLAB;

// The cast drops the fraction, so half is added away from zero first: 2.5 gives 3 and -2.5 gives
// -3.
int32_t Nearest(float v)
{
    return int32_t(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// --- Packed L*a*b* ---
uint32_t FieldL(uint32_t p)
{
    // A packed value holds 12 bits of L above 10 bits of a and 10 bits of b, so L runs from 0 to
    // 4095 and the other two from 0 to 1023. L sits at the top and needs no mask.
    return p >> 20;
}
uint32_t FieldA(uint32_t p)
{
    return (p >> 10) & 1023;
}
uint32_t FieldB(uint32_t p)
{
    return p & 1023;
}

// Keeps a field inside its own bits: an unclamped 1024 in a would spill into L, and a negative
// value would set the bits of its upper neighbours.
uint32_t ClampField(int32_t v, int32_t top)
{
    return uint32_t(v < 0 ? 0 : v > top ? top : v);
}

uint32_t PackLAB(uint32_t pixel)
{
    float l, a, b;
    // The scaled coordinates are stretched to the full field ranges: 0.5 becomes 2048 in L and 512
    // in a or b. The packed form has no room for alpha, so callers take that from the source
    // pixel.
    CColourSpace::ScaledPixeltoLAB(pixel, l, a, b);
    return ClampField(Nearest(l * 4095.0f), 4095) << 20 |
           ClampField(Nearest(a * 1023.0f), 1023) << 10 | ClampField(Nearest(b * 1023.0f), 1023);
}

// The opaque colour of a packed value.
uint32_t UnpackLAB(uint32_t packed)
{
    CPixel pixel;
    // Divides by the same tops PackLAB multiplies by, so a full field comes back as exactly 1.
    CColourSpace::ScaledLABtoPixel(float(FieldL(packed)) / 4095.0f, float(FieldA(packed)) / 1023.0f,
                                   float(FieldB(packed)) / 1023.0f, pixel);
    return pixel.Value() | 0xFF000000u;
}

// --- Argument checks shared by the image forms ---
bool SameSize(const CImNav& a, const CImNav& b)
{
    return a.m_pPixels && b.m_pPixels && a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight;
}

// What the image forms share: 6 for null, equal or pixel-less images or
// images of different sizes, 5 when either does not lock, else what `op`
// answers for navigators over the whole images.
template <class Op> long OnImages(CImage* dst, CImage* src, Op op)
{
    // An image may not be its own destination here, because the median cuts and Island still read
    // the source after they have begun to change the destination.
    if (!dst || !src || dst == src || !dst->HasPixels() || !src->HasPixels() ||
        dst->GetWidth() != src->GetWidth() || dst->GetHeight() != src->GetHeight())
        return 6;
    // HasPixels is also true of a compressed image, which has no buffer to lock, so the pointers
    // are tested again.
    CImNav d(dst), s(src);
    if (!d.m_pPixels || !s.m_pPixels)
        return 5;
    return op(d, s);
}

// The destination's pixels as one run of width × height values, which the
// median cut reorders: the buffer itself when its rows follow each other,
// else a packed copy (the destination is written whole afterwards either
// way).
class CWorkPixels
{
public:
    explicit CWorkPixels(CImNav& nav)
    {
        // Padding does not matter with a single row, as no second row follows it.
        if (nav.m_nRowBytes == nav.m_nWidth * 4 || nav.m_nHeight <= 1)
        {
            m_pPixels = reinterpret_cast<uint32_t*>(nav.m_pPixels);
            return;
        }
        // On failure the pointer stays null, which MedianCutImages turns into code 5.
        if (!m_Copy.Resize((unsigned long)nav.m_nWidth * (unsigned long)nav.m_nHeight, 0))
            return;
        m_pPixels = m_Copy.m_pData;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            std::memcpy(m_pPixels + size_t(y) * size_t(nav.m_nWidth), nav.Row(y),
                        size_t(nav.m_nWidth) * 4);
    }
    // Borrowed from the navigator's image or from m_Copy, so it is valid no longer than they are.
    uint32_t* m_pPixels = nullptr;

private:
    CMemBlockT<uint32_t> m_Copy;
};

// A median cut of the copy in d to at most `colours` colours; `pixels` are
// d's pixels as one run of `count` values, which it may reorder.
using MedianCutter = long (*)(CImNav& d, CImNav& s, uint32_t* pixels, long count, long colours,
                              long dither);

// What both median cuts do first: the destination becomes a copy of the
// source; a colour count out of range leaves it so.
long MedianCutImages(CImage* dst, CImage* src, long colours, long dither, MedianCutter cut)
{
    return OnImages(dst, src,
                    [&](CImNav& d, CImNav& s)
                    {
                        // From here the destination's pixels serve as working values, while s
                        // keeps the originals for the final pass.
                        if (long r = CStretcher::Blit(&d, &s))
                            return r;
                        if (colours < 1 || colours > CImageColourReduction::kMaxColours)
                            return 0L;
                        const long count = long(d.m_nWidth) * long(d.m_nHeight);
                        // An empty image must stop here: the cutters count on a first block with
                        // at least one pixel, and CutLAB divides by the pixel count.
                        if (count == 0)
                            return 0L;
                        CWorkPixels work(d);
                        if (!work.m_pPixels)
                            return 5L;
                        return cut(d, s, work.m_pPixels, count, colours, dither);
                    });
}

// --- The queue of blocks, longest extent first ---
template <class B> struct CBlockQueue
{
    // The key at an index is the extent of the block at the same index, so the two arrays have to
    // be moved together.
    CMemBlockT<B> m_Blocks;
    CMemBlockT<long> m_Keys;
    long m_nSize = 0;

    // Push does not check the capacity. MedianCut asks for colours + 1; its loop takes out one
    // block and adds two only while the size is below colours, so the size stays within that.
    bool Init(long capacity) { return m_Blocks.Resize(capacity, 1) && m_Keys.Resize(capacity, 1); }

    // A binary heap on the extents kept beside the blocks.
    void Push(const B& block)
    {
        // The new block starts as a hole at the end, and parents with smaller keys move down into
        // it. Pushing 8 on keys 9, 5, 7 moves the 5 to the end and stops below the 9, giving 9, 8,
        // 7, 5. The key is read here once, so a block must be shrunk before it is pushed.
        long i = m_nSize++;
        const long key = block.LongestSideLength();
        while (i > 0)
        {
            const long parent = (i - 1) / 2;
            if (m_Keys.m_pData[parent] >= key)
                break;
            m_Blocks.m_pData[i] = m_Blocks.m_pData[parent];
            m_Keys.m_pData[i] = m_Keys.m_pData[parent];
            i = parent;
        }
        m_Blocks.m_pData[i] = block;
        m_Keys.m_pData[i] = key;
    }

    // The queue must not be empty.
    const B& Top() const { return m_Blocks.m_pData[0]; }

    B Pop()
    {
        // The last block is taken off the end and sinks from the root while larger children move
        // up. Popping from keys 9, 8, 7, 5 lifts the 8 to the root and puts the 5 in its place,
        // giving 8, 5, 7. The queue must hold a block.
        const B top = m_Blocks.m_pData[0];
        --m_nSize;
        if (m_nSize > 0)
        {
            const B last = m_Blocks.m_pData[m_nSize];
            const long key = m_Keys.m_pData[m_nSize];
            long i = 0;
            for (;;)
            {
                long child = 2 * i + 1;
                if (child >= m_nSize)
                    break;
                // The larger child has to rise, or it would end up below its smaller sibling.
                if (child + 1 < m_nSize && m_Keys.m_pData[child + 1] > m_Keys.m_pData[child])
                    ++child;
                if (m_Keys.m_pData[child] <= key)
                    break;
                m_Blocks.m_pData[i] = m_Blocks.m_pData[child];
                m_Keys.m_pData[i] = m_Keys.m_pData[child];
                i = child;
            }
            m_Blocks.m_pData[i] = last;
            m_Keys.m_pData[i] = key;
        }
        return top;
    }
};

// The indices 1, 2 and 3 for R, G and B are those that Block::LongestSideIndex answers.
uint32_t ChannelRGB(uint32_t p, long index)
{
    return index == 1 ? (p >> 16) & 255 : index == 2 ? (p >> 8) & 255 : p & 255;
}

// Numbered to match BlockLAB::LongestSideIndex: 1 is L, 2 is a and 3 is b.
uint32_t ChannelLAB(uint32_t p, long index)
{
    return index == 1 ? FieldL(p) : index == 2 ? FieldA(p) : FieldB(p);
}

// Splits blocks until there are `colours` of them or the block of the
// longest extent holds a single pixel. 5 when the queue cannot be made.
template <class B, uint32_t (*Channel)(uint32_t, long)>
long MedianCut(CBlockQueue<B>& queue, uint32_t* pixels, long count, long colours)
{
    if (!queue.Init(colours + 1))
        return 5;
    B first;
    first.m_pPixels = pixels;
    first.m_nCount = count;
    first.Shrink();
    queue.Push(first);
    while (queue.m_nSize < colours)
    {
        // A single pixel has extent 0, and with the greatest key on top no other block has any
        // extent left to split. A block of several equal pixels is still split, so the palette may
        // hold the same colour more than once.
        if (queue.Top().m_nCount < 2)
            break;
        const B block = queue.Pop();
        const long index = block.LongestSideIndex();
        // The lower half takes the odd pixel: 5 pixels split into 3 and 2. With at least 2 pixels
        // neither half is empty.
        const long half = (block.m_nCount + 1) / 2;
        // A full sort is not needed: it is enough that no value before the split point exceeds one
        // after it in the chosen channel. The blocks are ranges of one shared run, so reordering
        // inside this range leaves the other blocks alone.
        std::nth_element(block.m_pPixels, block.m_pPixels + half, block.m_pPixels + block.m_nCount,
                         [index](uint32_t a, uint32_t b)
                         { return Channel(a, index) < Channel(b, index); });
        B low, high;
        low.m_pPixels = block.m_pPixels;
        low.m_nCount = half;
        high.m_pPixels = block.m_pPixels + half;
        high.m_nCount = block.m_nCount - half;
        // Push takes its key from the extents, so both halves need theirs first.
        low.Shrink();
        high.Shrink();
        queue.Push(low);
        queue.Push(high);
    }
    return 0;
}

// The palette entry nearest a target (least squared distance, the lowest
// index of equals). Entries are kept in the order of their first
// coordinate and searched outward from the target's place in it, each way
// only while that coordinate alone is not farther than the best found: the
// same answer as a scan of every entry, at a fraction of the cost.
class CNearest
{
public:
    // RGB entries, or packed L*a*b* entries with a and b weighed 4 times.
    bool Init(const uint32_t* entries, long count, bool lab)
    {
        // The palette of an image with nothing visible has no entries; one slot is still asked
        // for.
        if (!m_Entries.Resize((unsigned long)(count > 0 ? count : 1), 0))
            return false;
        m_nCount = count;
        for (long i = 0; i < count; ++i)
        {
            const uint32_t e = entries[i];
            SEntry& s = m_Entries.m_pData[i];
            // The factor 4 stretches a and b to 0 to 4092, close to the range of L, so that a full
            // swing in each counts about equally in the distance. Find has to be given targets
            // scaled the same way.
            if (lab)
                s = {int32_t(FieldL(e)), 4 * int32_t(FieldA(e)), 4 * int32_t(FieldB(e)),
                     int32_t(i)};
            else
                s = {int32_t((e >> 16) & 255), int32_t((e >> 8) & 255), int32_t(e & 255),
                     int32_t(i)};
        }
        std::sort(m_Entries.m_pData, m_Entries.m_pData + count,
                  [](const SEntry& a, const SEntry& b)
                  { return a.c0 != b.c0 ? a.c0 < b.c0 : a.index < b.index; });
        return true;
    }

    // The target in the same scale as the entries.
    long Find(int32_t t0, int32_t t1, int32_t t2) const
    {
        const SEntry* e = m_Entries.m_pData;
        // The first entry whose first coordinate is not below the target; the search climbs from
        // here and descends from the entry before. With first coordinates 10, 20, 40, the other
        // two equal to the target's and a target of 22, it tries 40 (distance 324), then 20
        // (distance 4), and stops at 10, whose 144 is already too far.
        long up = std::lower_bound(e, e + m_nCount, t0,
                                   [](const SEntry& s, int32_t v) { return s.c0 < v; }) -
                  e;
        long down = up - 1;
        int64_t best = INT64_MAX;
        int32_t bestIndex = INT32_MAX;
        const auto consider = [&](const SEntry& s)
        {
            const int64_t d0 = int64_t(s.c0) - t0, d1 = int64_t(s.c1) - t1, d2 = int64_t(s.c2) - t2;
            const int64_t d = d0 * d0 + d1 * d1 + d2 * d2;
            // The order of visits is not the order of the palette, so the lowest index has to be
            // enforced when distances are equal.
            if (d < best || (d == best && s.index < bestIndex))
            {
                best = d;
                bestIndex = s.index;
            }
        };
        while (up < m_nCount || down >= 0)
        {
            if (up < m_nCount)
            {
                const int64_t d0 = int64_t(e[up].c0) - t0;
                // Entries beyond this one lie at least as far off in the first coordinate, so this
                // direction is finished. An equal distance does not stop it, since such an entry
                // may have a lower index.
                if (d0 * d0 > best)
                    up = m_nCount;
                else
                    consider(e[up++]);
            }
            if (down >= 0)
            {
                const int64_t d0 = int64_t(e[down].c0) - t0;
                if (d0 * d0 > best)
                    down = -1;
                else
                    consider(e[down--]);
            }
        }
        // With no entries the answer is 0, which the caller must not use as an index; CutRGB tests
        // for an empty palette first.
        return bestIndex == INT32_MAX ? 0 : bestIndex;
    }

private:
    struct SEntry
    {
        int32_t c0, c1, c2, index;
    };
    CMemBlockT<SEntry> m_Entries;
    long m_nCount = 0;
};

// Two rows of gathered errors, each with an empty record at both ends.
class CErrorRows
{
public:
    bool Init(int32_t width)
    {
        // A record is three errors, one for each channel. A width of 10 takes 12 records a row, or
        // 72 values for both rows.
        m_nStride = size_t(width) + 2;
        if (!m_Rows.Resize(m_nStride * 2 * 3, 1))
            return false;
        m_pAbove = m_Rows.m_pData;
        m_pCurrent = m_Rows.m_pData + m_nStride * 3;
        return true;
    }
    // The error to take off pixel x's channel c: 3 parts of the pixel above
    // left, 7 of the one to the left, 5 of the one above, 1 of the one above
    // right, in sixteenths, shifted arithmetically.
    int32_t Gathered(int32_t x, int c) const
    {
        // Pixel x is kept in record x + 1, so offset x is already its left neighbour; the pixel
        // itself is 3 values on and the right one 6. The end records let the first and last pixels
        // be read without a test. The shift rounds down: a lone error of -1 to the left gives -7
        // >> 4, which is -1.
        const int32_t* above = m_pAbove + size_t(x) * 3 + size_t(c);
        const int32_t* left = m_pCurrent + size_t(x) * 3 + size_t(c);
        return (3 * above[0] + 7 * left[0] + 5 * above[3] + above[6]) >> 4;
    }
    void Set(int32_t x, int32_t e0, int32_t e1, int32_t e2)
    {
        // Each pixel has to be set before the next one is gathered: the current row still holds
        // errors from two rows up until they are overwritten. That is why pixels of alpha 0 store
        // zeros.
        int32_t* e = m_pCurrent + (size_t(x) + 1) * 3;
        e[0] = e0;
        e[1] = e1;
        e[2] = e2;
    }
    // Swaps the pointers alone; the finished row becomes the one above and the older one is
    // written over.
    void NextRow() { std::swap(m_pAbove, m_pCurrent); }

private:
    CMemBlockT<int32_t> m_Rows;
    size_t m_nStride = 0;
    int32_t* m_pAbove = nullptr;
    int32_t* m_pCurrent = nullptr;
};

long SwatchRows(const CImNav& nav)
{
    // A low image shows as much of the strip as it has rows.
    return nav.m_nHeight < CImageColourReduction::kSwatchRows ? nav.m_nHeight
                                                              : CImageColourReduction::kSwatchRows;
}

} // namespace

// --- Blocks ---

void CImageColourReduction::Block::Shrink()
{
    if (m_nCount <= 0)
        return;
    // Both corners are built up channel by channel, so they need not be colours that occur in the
    // block. Pixels FF102030 and FF201040 give FF101030 as least and FF202040 as greatest.
    uint32_t least = m_pPixels[0], greatest = m_pPixels[0];
    for (long i = 1; i < m_nCount; ++i)
    {
        const uint32_t p = m_pPixels[i];
        // A value below this has an alpha byte of 0; such a pixel does not widen the box.
        if (p < 0x01000000u)
            continue;
        for (int shift = 16; shift >= 0; shift -= 8)
        {
            const uint32_t c = (p >> shift) & 255;
            if (c < ((least >> shift) & 255))
                least = (least & ~(255u << shift)) | c << shift | 0xFF000000u;
            if (c > ((greatest >> shift) & 255))
                greatest = (greatest & ~(255u << shift)) | c << shift | 0xFF000000u;
        }
    }
    m_pxLeast = least;
    m_pxGreatest = greatest;
}

long CImageColourReduction::Block::LongestSideIndex() const
{
    const long r = long(m_pxGreatest.R()) - long(m_pxLeast.R());
    const long g = long(m_pxGreatest.G()) - long(m_pxLeast.G());
    const long b = long(m_pxGreatest.B()) - long(m_pxLeast.B());
    // Equal extents go to the earlier channel: 40, 40, 40 answers 1, and 40, 50, 50 answers 2.
    if (g > r)
        return b > g ? 3 : 2;
    return b > r ? 3 : 1;
}

long CImageColourReduction::Block::LongestSideLength() const
{
    const long r = long(m_pxGreatest.R()) - long(m_pxLeast.R());
    const long g = long(m_pxGreatest.G()) - long(m_pxLeast.G());
    const long b = long(m_pxGreatest.B()) - long(m_pxLeast.B());
    return std::max(r, std::max(g, b));
}

void CImageColourReduction::BlockLAB::Shrink()
{
    if (m_nCount <= 0)
        return;
    // Packed values carry no alpha, so there is nothing to skip here, and the first value seeds
    // all six limits.
    uint32_t lMin = FieldL(m_pPixels[0]), aMin = FieldA(m_pPixels[0]), bMin = FieldB(m_pPixels[0]);
    uint32_t lMax = lMin, aMax = aMin, bMax = bMin;
    for (long i = 1; i < m_nCount; ++i)
    {
        const uint32_t p = m_pPixels[i];
        const uint32_t l = FieldL(p), a = FieldA(p), b = FieldB(p);
        lMin = std::min(lMin, l);
        lMax = std::max(lMax, l);
        aMin = std::min(aMin, a);
        aMax = std::max(aMax, a);
        bMin = std::min(bMin, b);
        bMax = std::max(bMax, b);
    }
    // The corners are packed like the pixels, so the same field readers serve for both.
    m_nLeast = lMin << 20 | aMin << 10 | bMin;
    m_nGreatest = lMax << 20 | aMax << 10 | bMax;
}

long CImageColourReduction::BlockLAB::LongestSideIndex() const
{
    // Extents are compared in raw field units, without the factor 4 that CNearest uses. L has
    // about four times as many steps as a or b, so the cut favours splitting by lightness.
    const long l = long(FieldL(m_nGreatest)) - long(FieldL(m_nLeast));
    const long a = long(FieldA(m_nGreatest)) - long(FieldA(m_nLeast));
    const long b = long(FieldB(m_nGreatest)) - long(FieldB(m_nLeast));
    if (a > l)
        return b > a ? 3 : 2;
    return b > l ? 3 : 1;
}

long CImageColourReduction::BlockLAB::LongestSideLength() const
{
    const long l = long(FieldL(m_nGreatest)) - long(FieldL(m_nLeast));
    const long a = long(FieldA(m_nGreatest)) - long(FieldA(m_nLeast));
    const long b = long(FieldB(m_nGreatest)) - long(FieldB(m_nLeast));
    return std::max(l, std::max(a, b));
}

// --- Orders ---

namespace
{
long Compare(uint32_t a, uint32_t b)
{
    // Compares instead of subtracting, since an unsigned difference would wrap below zero.
    return a < b ? -1 : a > b ? 1 : 0;
}
uint32_t Word(const void* p)
{
    uint32_t v;
    // Copies the bytes, so the untyped element needs neither a particular alignment nor a
    // particular type.
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

long CImageColourReduction::CChanElem::QtySortProc(const void* a, const void* b, uint64_t)
{
    const auto* x = static_cast<const CChanElem*>(a);
    const auto* y = static_cast<const CChanElem*>(b);
    // The operands are swapped to put the greatest count first.
    return Compare(y->m_nCount, x->m_nCount);
}

long CImageColourReduction::CChanElem::IndexSortProc(const void* a, const void* b, uint64_t)
{
    const auto* x = static_cast<const CChanElem*>(a);
    const auto* y = static_cast<const CChanElem*>(b);
    // Ascending by value; over a table of all 256 values this puts each one back at its own index.
    return Compare(x->m_nValue, y->m_nValue);
}

long CImageColourReduction::CoordinatePointComparatorR(const void* a, const void* b, uint64_t)
{
    // The RGB and L*a*b* orders look at one channel each, so elements that differ elsewhere
    // compare as equal.
    return Compare(ChannelRGB(Word(a), 1), ChannelRGB(Word(b), 1));
}
long CImageColourReduction::CoordinatePointComparatorG(const void* a, const void* b, uint64_t)
{
    return Compare(ChannelRGB(Word(a), 2), ChannelRGB(Word(b), 2));
}
long CImageColourReduction::CoordinatePointComparatorB(const void* a, const void* b, uint64_t)
{
    return Compare(ChannelRGB(Word(a), 3), ChannelRGB(Word(b), 3));
}
long CImageColourReduction::CoordinatePointComparatorLABL(const void* a, const void* b, uint64_t)
{
    return Compare(FieldL(Word(a)), FieldL(Word(b)));
}
long CImageColourReduction::CoordinatePointComparatorLABA(const void* a, const void* b, uint64_t)
{
    return Compare(FieldA(Word(a)), FieldA(Word(b)));
}
long CImageColourReduction::CoordinatePointComparatorLABB(const void* a, const void* b, uint64_t)
{
    return Compare(FieldB(Word(a)), FieldB(Word(b)));
}

// --- Median cut in RGB ---

namespace
{
long CutRGB(CImNav& d, CImNav& s, uint32_t* pixels, long count, long colours, long dither)
{
    const int32_t width = d.m_nWidth, height = d.m_nHeight;
    CBlockQueue<Block> queue;
    if (long r = MedianCut<Block, ChannelRGB>(queue, pixels, count, colours))
        return r;
    // Has to be noted now, because building the palette empties the queue.
    const bool single = queue.m_nSize == 1;

    CMemBlockT<uint32_t> palette;
    if (!palette.Resize((unsigned long)queue.m_nSize, 1))
        return 5;
    long m = 0;
    while (queue.m_nSize > 0)
    {
        const Block block = queue.Pop();
        // Means leave out pixels of alpha 0 and are cut to whole numbers: reds of 10 and 11 give
        // 10. A block with no visible pixel adds no entry, so m may end below the number of
        // blocks.
        uint64_t r = 0, g = 0, b = 0, n = 0;
        for (long i = 0; i < block.m_nCount; ++i)
        {
            const uint32_t p = block.m_pPixels[i];
            if (p < 0x01000000u)
                continue;
            r += (p >> 16) & 255;
            g += (p >> 8) & 255;
            b += p & 255;
            ++n;
        }
        if (n)
            palette.m_pData[m++] =
                0xFF000000u | uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
    }

    if (single)
    {
        // With one block the whole image takes its mean colour, or black when nothing was visible,
        // and keeps its own alpha. This path draws no swatch strip.
        const uint32_t colour = m ? palette.m_pData[0] & 0x00FFFFFF : 0;
        for (int32_t y = 0; y < height; ++y)
        {
            const CPixel* in = s.Row(y);
            CPixel* out = d.Row(y);
            for (int32_t x = 0; x < width; ++x)
                out[x] = (in[x].Value() & 0xFF000000u) | colour;
        }
        return 0;
    }

    CNearest nearest;
    if (!nearest.Init(palette.m_pData, m, false))
        return 5;
    CErrorRows errors;
    if (dither && !errors.Init(width))
        return 5;
    for (int32_t y = 0; y < height; ++y)
    {
        const CPixel* in = s.Row(y);
        CPixel* out = d.Row(y);
        // Neighbours often share a colour, so the last answer is kept to save a search. It is used
        // without dithering alone, where the answer depends on nothing but the colour.
        uint32_t lastIn = 0, lastOut = 0;
        bool haveLast = false;
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = in[x];
            if (p < 0x01000000u || m == 0)
            {
                out[x] = p;
                if (dither)
                    errors.Set(x, 0, 0, 0);
                continue;
            }
            const int32_t r = int32_t((p >> 16) & 255), g = int32_t((p >> 8) & 255),
                          b = int32_t(p & 255);
            if (!dither)
            {
                // Alpha is masked out, so the same colour at another alpha reuses the answer.
                if (!haveLast || (p & 0x00FFFFFF) != (lastIn & 0x00FFFFFF))
                {
                    lastIn = p;
                    lastOut = palette.m_pData[nearest.Find(r, g, b)] & 0x00FFFFFF;
                    haveLast = true;
                }
                out[x] = (p & 0xFF000000u) | lastOut;
                continue;
            }
            // A stored error is the chosen value minus the source value, so it is taken off here.
            // If 100 became 110 in the first row, its right neighbour gathers 70 >> 4 = 4, and a
            // source value of 100 there looks for 96. The target may leave 0 to 255; Find accepts
            // that.
            const int32_t tr = r - errors.Gathered(x, 0), tg = g - errors.Gathered(x, 1),
                          tb = b - errors.Gathered(x, 2);
            const uint32_t e = palette.m_pData[nearest.Find(tr, tg, tb)];
            out[x] = (p & 0xFF000000u) | (e & 0x00FFFFFF);
            // Measured against the source value rather than the adjusted target, so the gathered
            // part is not passed on again.
            errors.Set(x, int32_t((e >> 16) & 255) - r, int32_t((e >> 8) & 255) - g,
                       int32_t(e & 255) - b);
        }
        if (dither)
            errors.NextRow();
    }

    if (m > 0)
    {
        // Drawn after the main pass, which would otherwise overwrite it. The width is shared out
        // evenly in palette order: with 4 entries over 100 columns, columns 0 to 24 show entry 0.
        // The 64-bit product keeps wide images from overflowing.
        for (int32_t y = 0; y < SwatchRows(d); ++y)
        {
            CPixel* out = d.Row(y);
            for (int32_t x = 0; x < width; ++x)
                out[x] = palette.m_pData[int64_t(x) * m / width];
        }
    }
    return 0;
}
} // namespace

long CImageColourReduction::Quantize(CImage* dst, CImage* src, long colours, long dither)
{
    return MedianCutImages(dst, src, colours, dither, CutRGB);
}

// --- Median cut in L*a*b* ---

namespace
{
long CutLAB(CImNav& d, CImNav& s, uint32_t* pixels, long count, long colours, long dither)
{
    const int32_t width = d.m_nWidth, height = d.m_nHeight;
    {
        // The working pixels are packed in place, which makes the destination unreadable as
        // colours until the final pass. Runs of one colour are converted once.
        uint32_t lastIn = 0, lastOut = 0;
        bool haveLast = false;
        for (long i = 0; i < count; ++i)
        {
            const uint32_t p = pixels[i];
            if (p < 0x01000000u)
            {
                // A packed value cannot show that a pixel had alpha 0, so this 0 goes through the
                // blocks and means like any other value.
                pixels[i] = 0;
                continue;
            }
            if (!haveLast || (p & 0x00FFFFFF) != (lastIn & 0x00FFFFFF))
            {
                lastIn = p;
                lastOut = PackLAB(p);
                haveLast = true;
            }
            pixels[i] = lastOut;
        }
    }
    CBlockQueue<BlockLAB> queue;
    if (long r = MedianCut<BlockLAB, ChannelLAB>(queue, pixels, count, colours))
        return r;
    const bool single = queue.m_nSize == 1;

    // Entries as packed values, and the colour each stands for.
    CMemBlockT<uint32_t> palette, colour;
    if (!palette.Resize((unsigned long)queue.m_nSize, 1) ||
        !colour.Resize((unsigned long)queue.m_nSize, 1))
        return 5;
    long m = 0;
    uint32_t mean = 0;
    while (queue.m_nSize > 0)
    {
        const BlockLAB block = queue.Pop();
        // The mean is taken over the RGB colours, not over the packed fields, so each value is
        // unpacked first.
        uint64_t r = 0, g = 0, b = 0;
        uint32_t lastIn = 0, lastOut = 0;
        bool haveLast = false;
        for (long i = 0; i < block.m_nCount; ++i)
        {
            const uint32_t p = block.m_pPixels[i];
            if (!haveLast || p != lastIn)
            {
                lastIn = p;
                lastOut = UnpackLAB(p);
                haveLast = true;
            }
            r += (lastOut >> 16) & 255;
            g += (lastOut >> 8) & 255;
            b += lastOut & 255;
        }
        // At least 1: the first block has pixels, and a split leaves neither half empty.
        const uint64_t n = uint64_t(block.m_nCount);
        mean = 0xFF000000u | uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
        // The entry is searched for in packed form, and the colour shown is unpacked from that
        // same form, so the two belong to one rounded value. They may differ slightly from the
        // mean itself.
        palette.m_pData[m] = PackLAB(mean);
        colour.m_pData[m] = UnpackLAB(palette.m_pData[m]);
        ++m;
    }

    if (single)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            const CPixel* in = s.Row(y);
            CPixel* out = d.Row(y);
            // Uses the mean directly, without the rounding of packing and unpacking it.
            for (int32_t x = 0; x < width; ++x)
                out[x] = (in[x].Value() & 0xFF000000u) | (mean & 0x00FFFFFF);
        }
        return 0;
    }

    CNearest nearest;
    if (!nearest.Init(palette.m_pData, m, true))
        return 5;
    CErrorRows errors;
    if (dither && !errors.Init(width))
        return 5;
    for (int32_t y = 0; y < height; ++y)
    {
        const CPixel* in = s.Row(y);
        CPixel* out = d.Row(y);
        uint32_t lastIn = 0, lastPacked = 0, lastIndex = 0;
        bool haveLast = false;
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = in[x];
            if (p < 0x01000000u)
            {
                out[x] = p;
                if (dither)
                    errors.Set(x, 0, 0, 0);
                continue;
            }
            // A repeated colour reuses its packed value with or without dithering. The palette
            // index is reused without dithering alone, since gathered errors can change it from
            // pixel to pixel.
            const bool same = haveLast && (p & 0x00FFFFFF) == (lastIn & 0x00FFFFFF);
            if (!same)
            {
                lastIn = p;
                lastPacked = PackLAB(p);
            }
            const int32_t l = int32_t(FieldL(lastPacked)), a = int32_t(FieldA(lastPacked)),
                          b = int32_t(FieldB(lastPacked));
            if (!dither)
            {
                if (!same)
                    lastIndex = uint32_t(nearest.Find(l, 4 * a, 4 * b));
                haveLast = true;
                out[x] = (p & 0xFF000000u) | (colour.m_pData[lastIndex] & 0x00FFFFFF);
                continue;
            }
            haveLast = true;
            // Errors are kept in plain field units, so the factor 4 comes after they are taken
            // off: a of 500 with 4 gathered searches for 4 × 496 = 1984.
            const long index =
                nearest.Find(l - errors.Gathered(x, 0), 4 * (a - errors.Gathered(x, 1)),
                             4 * (b - errors.Gathered(x, 2)));
            const uint32_t e = palette.m_pData[index];
            // When the entry packs to the same value as the pixel, the source colour is kept,
            // which avoids a shift from the conversion and back.
            out[x] = e == lastPacked ? p : (p & 0xFF000000u) | (colour.m_pData[index] & 0x00FFFFFF);
            errors.Set(x, int32_t(FieldL(e)) - l, int32_t(FieldA(e)) - a, int32_t(FieldB(e)) - b);
        }
        if (dither)
            errors.NextRow();
    }

    // Unlike the strip in CutRGB, which writes opaque entries, this one keeps the alpha already in
    // the destination. The palette has at least one entry here.
    for (int32_t y = 0; y < SwatchRows(d); ++y)
    {
        CPixel* out = d.Row(y);
        for (int32_t x = 0; x < width; ++x)
            out[x] = (out[x].Value() & 0xFF000000u) |
                     (colour.m_pData[int64_t(x) * m / width] & 0x00FFFFFF);
    }
    return 0;
}
} // namespace

long CImageColourReduction::QuantizeViaLAB(CImage* dst, CImage* src, long colours, long dither)
{
    return MedianCutImages(dst, src, colours, dither, CutLAB);
}

// --- Channel reduction ---

long CImageColourReduction::QuantizeChannels(CImage* dst, CImage* src, uint8_t red, uint8_t green,
                                             uint8_t blue)
{
    return OnImages(dst, src,
                    [&](CImNav& d, CImNav& s) { return QuantizeChannels(d, s, red, green, blue); });
}

long CImageColourReduction::QuantizeChannels(CImNav& dst, CImNav& src, uint8_t red, uint8_t green,
                                             uint8_t blue)
{
    if (!SameSize(dst, src))
        return 6;
    // Tested before the zero check: 255 for all three asks for a plain copy, although a single 255
    // still limits its channel to 255 of the 256 values.
    if (red == 255 && green == 255 && blue == 255)
        return CStretcher::Blit(&dst, &src);
    // With no level kept there would be nothing to map to.
    if (red == 0 || green == 0 || blue == 0)
        return 6;

    CChanElem tables[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v].m_nValue = uint8_t(v);
    // Counts each channel by itself, so the levels are chosen per channel and not per colour.
    // Pixels of alpha 0 do not count.
    for (int32_t y = 0; y < src.m_nHeight; ++y)
    {
        const CPixel* in = src.Row(y);
        for (int32_t x = 0; x < src.m_nWidth; ++x)
        {
            const uint32_t p = in[x];
            if (p < 0x01000000u)
                continue;
            ++tables[0][(p >> 16) & 255].m_nCount;
            ++tables[1][(p >> 8) & 255].m_nCount;
            ++tables[2][p & 255].m_nCount;
        }
    }
    const uint8_t levels[3] = {red, green, blue};
    uint8_t map[3][256];
    for (int c = 0; c < 3; ++c)
    {
        // Sorting by count puts the most frequent values first, and the counts past the wanted
        // number are cleared to mark those values as dropped. The second sort is essential: the
        // mapping below takes the index in the table as the value.
        QuickSort(tables[c], 256, long(sizeof(CChanElem)), &CChanElem::QtySortProc, 0);
        for (int i = levels[c]; i < 256; ++i)
            tables[c][i].m_nCount = 0;
        QuickSort(tables[c], 256, long(sizeof(CChanElem)), &CChanElem::IndexSortProc, 0);
        for (int v = 0; v < 256; ++v)
        {
            map[c][v] = uint8_t(v);
            if (tables[c][v].m_nCount)
                continue;
            // A dropped value goes to the nearest kept one, with the lower tried first at each
            // distance. With 10 and 20 kept, 14 maps to 10, 16 maps to 20, and 15, halfway, maps
            // to 10. If nothing was counted the value maps to itself.
            for (int delta = 1; delta < 256; ++delta)
            {
                if (v - delta >= 0 && tables[c][v - delta].m_nCount)
                {
                    map[c][v] = uint8_t(v - delta);
                    break;
                }
                if (v + delta < 256 && tables[c][v + delta].m_nCount)
                {
                    map[c][v] = uint8_t(v + delta);
                    break;
                }
            }
        }
    }
    // The maps are complete by now and each pixel is read before it is written, so the source and
    // destination may be the same pixels, as they are when ReduceHLS calls this.
    for (int32_t y = 0; y < src.m_nHeight; ++y)
    {
        const CPixel* in = src.Row(y);
        CPixel* out = dst.Row(y);
        for (int32_t x = 0; x < src.m_nWidth; ++x)
        {
            const uint32_t p = in[x];
            if (p < 0x01000000u)
            {
                out[x] = p;
                continue;
            }
            out[x] = (p & 0xFF000000u) | uint32_t(map[0][(p >> 16) & 255]) << 16 |
                     uint32_t(map[1][(p >> 8) & 255]) << 8 | map[2][p & 255];
        }
    }
    return 0;
}

// --- HLS reduction ---

long CImageColourReduction::ReduceHLS(CImage* dst, CImage* src, uint8_t hue, uint8_t lightness,
                                      uint8_t saturation)
{
    return OnImages(dst, src,
                    [&](CImNav& d, CImNav& s)
                    { return ReduceHLS(d, s, hue, lightness, saturation); });
}

long CImageColourReduction::ReduceHLS(CImNav& dst, CImNav& src, uint8_t hue, uint8_t lightness,
                                      uint8_t saturation)
{
    if (!SameSize(dst, src))
        return 6;
    if (hue == 255 && lightness == 255 && saturation == 255)
        return CStretcher::Blit(&dst, &src);
    if (hue == 0 || lightness == 0 || saturation == 0)
        return 6;
    const auto byte = [](float v)
    {
        // Rounded and held to one byte, so a value cannot run into the next channel: 0.5 gives
        // 128.
        const int32_t n = Nearest(v * 255.0f);
        return uint32_t(n < 0 ? 0 : n > 255 ? 255 : n);
    };
    for (int32_t y = 0; y < src.m_nHeight; ++y)
    {
        const CPixel* in = src.Row(y);
        CPixel* out = dst.Row(y);
        for (int32_t x = 0; x < src.m_nWidth; ++x)
        {
            const CPixel p = in[x];
            if (p.A() == 0)
            {
                out[x] = p;
                continue;
            }
            float h, l, sat;
            CColourSpace::RGBtoHLS(float(p.R()) / 255.0f, float(p.G()) / 255.0f,
                                   float(p.B()) / 255.0f, h, l, sat);
            // Hue, lightness and saturation stand in for red, green and blue, so the channel
            // reduction can work on them unchanged; the levels below follow the same order. The
            // destination holds no real colours until the last loop.
            out[x] = (p.Value() & 0xFF000000u) | byte(h) << 16 | byte(l) << 8 | byte(sat);
        }
    }
    if (long r = QuantizeChannels(dst, dst, hue, lightness, saturation))
        return r;
    for (int32_t y = 0; y < dst.m_nHeight; ++y)
    {
        CPixel* out = dst.Row(y);
        for (int32_t x = 0; x < dst.m_nWidth; ++x)
        {
            CPixel& p = out[x];
            // These pixels were copied as they were in the first loop and skipped by the
            // reduction, so they hold no HLS bytes to turn back.
            if (p.A() == 0)
                continue;
            // The three bytes are read as arguments before the call can change the pixel.
            p.SetHLS(float(p.R()) / 255.0f, float(p.G()) / 255.0f, float(p.B()) / 255.0f);
        }
    }
    return 0;
}

// --- Mode filter ---

long CImageColourReduction::Island(CImage* dst, CImage* src, long size)
{
    return OnImages(dst, src, [&](CImNav& d, CImNav& s) { return Island(d, s, size); });
}

long CImageColourReduction::Island(CImNav& dst, CImNav& src, long size)
{
    if (!SameSize(dst, src))
        return 6;
    if (size < 2 || size > 50)
        return 6;
    const int32_t width = src.m_nWidth, height = src.m_nHeight;
    if (height == 0)
        return 0;
    // All bins must be 0 when a pixel's window starts, which the clearing loop below restores each
    // time.
    uint32_t counts[256] = {};
    const int32_t reach = int32_t(size / 2);
    const auto brightness = [](uint32_t p)
    {
        // The weights add up to 16843009, and 255 times that is 4294967295, the largest 32-bit
        // value. White therefore gives 255 without overflow, and the result fits the table.
        return ((p & 255) * 1920103u + ((p >> 8) & 255) * 9886846u +
                ((p >> 16) & 255) * 5036060u) >>
               24;
    };
    for (int32_t y = 0; y < height; ++y)
    {
        // An even size reaches one further up and left: around row 5, size 3 covers rows 4 to 6
        // and size 4 covers rows 3 to 6. At the edges the window is cut short, not shifted.
        const int32_t top = std::max(0, y - reach);
        const int32_t bottom = std::min(height - 1, y - reach + int32_t(size) - 1);
        CPixel* out = dst.Row(y);
        for (int32_t x = 0; x < width; ++x)
        {
            const int32_t left = std::max(0, x - reach);
            const int32_t right = std::min(width - 1, x - reach + int32_t(size) - 1);
            uint32_t best = 0, choice = 0;
            for (int32_t v = top; v <= bottom; ++v)
            {
                const CPixel* in = src.Row(v);
                for (int32_t u = left; u <= right; ++u)
                {
                    const uint32_t p = in[u];
                    if (p < 0x01000000u)
                        continue;
                    const uint32_t n = ++counts[brightness(p)];
                    // Of equally frequent brightnesses, the first to reach the count wins. The
                    // pixel that raised the count last is kept whole, so the result is a real
                    // source pixel with its alpha. Brightnesses 10, 20, 20, 10 choose the third
                    // pixel.
                    if (n > best)
                    {
                        best = n;
                        choice = p;
                    }
                }
            }
            // Clears just the bins this window can have touched. Pixels that were not counted may
            // be included, as their bins have to be 0 too.
            for (int32_t v = top; v <= bottom; ++v)
            {
                const CPixel* in = src.Row(v);
                for (int32_t u = left; u <= right; ++u)
                    counts[brightness(in[u])] = 0;
            }
            // Stays 0, fully transparent, when the window has no visible pixel. A transparent
            // pixel with visible neighbours takes one of their colours.
            out[x] = choice;
        }
    }
    return 0;
}
