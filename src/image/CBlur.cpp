#include "CBlur.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "CAppBase.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CWorkSplit.h"

namespace
{
// Down the columns, both halves of 32-bit pixels are filtered on a 16-bit
// view of the pixels: the two halves of a pixel are two independent elements
// side by side (the low half first, in little-endian memory), and a group of
// G pixels is a group of 2G elements. The view may alias the pixels' type.
static_assert(std::endian::native == std::endian::little, "halves are addressed by offset");
typedef uint16_t __attribute__((__may_alias__)) Half;

// --- What a kernel filters of an element ---
// One half of a 32-bit pixel, read and written through the whole word: the
// column groups then stay contiguous.
struct SLow16
{
    using Word = uint32_t;
    using V = uint32_t;
    static constexpr bool kFloat = false;
    static constexpr V kOnes = 1;
    static V Lanes(V v) { return v; }
    static V Get(Word w) { return w & 0xFFFF; }
    static Word Put(Word w, V v) { return (w & 0xFFFF0000u) | v; }
};
struct SHigh16
{
    using Word = uint32_t;
    using V = uint32_t;
    static constexpr bool kFloat = false;
    static constexpr V kOnes = 1;
    static V Lanes(V v) { return v; }
    static V Get(Word w) { return w >> 16; }
    static Word Put(Word w, V v) { return (w & 0xFFFFu) | v << 16; }
};
// Both halves of a 32-bit pixel as two 32-bit lanes of one 64-bit value; the
// fixed-point sums never carry from one lane into the other, and the shifts
// are cut back to each lane's 16 bits.
struct SBoth16
{
    using Word = uint32_t;
    using V = uint64_t;
    static constexpr bool kFloat = false;
    static constexpr V kOnes = 0x0000000100000001ull;
    static V Lanes(V v) { return v & 0x0000FFFF0000FFFFull; }
    static V Get(Word w) { return V(w & 0xFFFF) | V(w >> 16) << 32; }
    static Word Put(Word, V v) { return Word(v) | Word(v >> 32) << 16; }
};
struct SWord16
{
    using Word = Half;
    using V = uint32_t;
    static constexpr bool kFloat = false;
    static constexpr V kOnes = 1;
    static V Lanes(V v) { return v; }
    static V Get(Word w) { return w; }
    static Word Put(Word, V v) { return Word(v); }
};
// The low 24 bits as one number; the top byte is kept. Values are exact in
// single precision below 2^24.
struct SValue24
{
    using Word = uint32_t;
    using V = uint32_t;
    static constexpr bool kFloat = true;
    static constexpr V kOnes = 1;
    static V Lanes(V v) { return v; }
    static V Get(Word w) { return w & 0xFFFFFF; }
    static Word Put(Word w, V v) { return (w & 0xFF000000u) | v; }
};

// The first pass of the 24-bit kernels, in single precision, rounded half
// away from zero and kept within 24 bits.
inline uint32_t FirstPass24(float c, float w, uint32_t cur, uint32_t sum)
{
    float v = c * float(double(cur)) + w * float(double(sum));
    v = v > 0.0f ? v + 0.5f : v - 0.5f;
    if (!(v > 0.0f))
        return 0;
    return v >= 16777215.0f ? 0xFFFFFFu : uint32_t(v);
}

// One side of `length` elements in G adjacent columns at a time (G = 1 for
// a row): element i of column g at p[i × stride + g × K]. Each pass walks the
// side in interleaved chains, carrying the values the elements had before
// the pass, so the passes work in place. Later passes add R before the shift.
// The fixed-point sums stay below 2^32 (widest: 65535 × 65536).
template <class P, int G, int K, uint32_t R>
void Side(typename P::Word* p, uint32_t step, uint32_t fraction, float realFraction,
          uint32_t length, size_t stride)
{
    using V = typename P::V;
    using Word = typename P::Word;
    if (length == 0)
        return;
    uint64_t n = step;
    if (n > length)
    {
        fraction = 65536;
        realFraction = 1.0f;
        while (n > length)
            n >>= 1;
    }
    V e0[G], e1[G];
    for (int g = 0; g < G; ++g)
    {
        e0[g] = P::Get(p[g * K]);
        e1[g] = P::Get(p[size_t(length - 1) * stride + g * K]);
    }

    // A pass at spacing d with the mix f(before, this, after). Three rows of
    // G values turn round: the one before, this one and the one after.
    auto pass = [&](uint64_t d, auto mix)
    {
        for (uint64_t c = 0; c < d && c < length; ++c)
        {
            if constexpr (G == 1)
            {
                V prev = e0[0], cur = P::Get(p[size_t(c) * stride]);
                for (uint64_t i = c; i < length; i += d)
                {
                    Word* at = p + size_t(i) * stride;
                    const V next = i + d < length ? P::Get(at[size_t(d) * stride]) : e1[0];
                    *at = P::Put(*at, mix(prev, cur, next));
                    prev = cur;
                    cur = next;
                }
                continue;
            }
            V rows[3][G];
            V* prev = rows[0];
            V* cur = rows[1];
            V* next = rows[2];
            for (int g = 0; g < G; ++g)
            {
                prev[g] = e0[g];
                cur[g] = P::Get(p[size_t(c) * stride + g * K]);
            }
            for (uint64_t i = c; i < length; i += d)
            {
                Word* at = p + size_t(i) * stride;
                if (i + d < length)
                {
                    const Word* ahead = at + size_t(d) * stride;
                    // Columns jump a row stride or more per step: ask for
                    // the rows a few steps ahead early.
                    if (i + 4 * d < length)
                        for (size_t b = 0; b < G * K * sizeof(Word); b += 64)
                            __builtin_prefetch(
                                reinterpret_cast<const char*>(at + 4 * d * stride) + b, 1);
                    for (int g = 0; g < G; ++g)
                        next[g] = P::Get(ahead[g * K]);
                }
                else
                    for (int g = 0; g < G; ++g)
                        next[g] = e1[g];
                for (int g = 0; g < G; ++g)
                    at[g * K] = P::Put(at[g * K], mix(prev[g], cur[g], next[g]));
                V* const spare = prev;
                prev = cur;
                cur = next;
                next = spare;
            }
        }
    };

    if constexpr (P::kFloat)
    {
        const float w = 0.25f * realFraction;
        const float c = -2.0f * w + 1.0f;
        pass(n, [c, w](V before, V self, V after)
             { return V(FirstPass24(c, w, self, uint32_t(before + after))); });
    }
    else
    {
        const V w = V(fraction >> 2);
        const V c = V(65536 - 2 * (fraction >> 2));
        if (w != 0)
            pass(n, [c, w](V before, V self, V after)
                 { return P::Lanes((c * self + w * (before + after)) >> 16); });
    }
    for (uint64_t d = n >> 1; d >= 1; d >>= 1)
        pass(d, [](V before, V self, V after)
             { return P::Lanes((before + 2 * self + after + R * P::kOnes) >> 2); });
}

// What the kernels filter of each pixel.
enum EReading
{
    eLow16,
    eHigh16,
    eBoth16,
    eWord16,
    eValue24
};

Half* Halves(void* p)
{
    return static_cast<Half*>(p);
}

// One row of `length` pixels (or 16-bit values); rows round their later
// passes to nearest.
template <EReading Rd>
void RowKernel(void* row, uint32_t step, uint32_t fraction, float real, uint32_t length)
{
    if constexpr (Rd == eLow16)
        Side<SLow16, 1, 1, 2>(static_cast<uint32_t*>(row), step, fraction, real, length, 1);
    else if constexpr (Rd == eHigh16)
        Side<SHigh16, 1, 1, 2>(static_cast<uint32_t*>(row), step, fraction, real, length, 1);
    else if constexpr (Rd == eBoth16)
        Side<SBoth16, 1, 1, 2>(static_cast<uint32_t*>(row), step, fraction, real, length, 1);
    else if constexpr (Rd == eWord16)
        Side<SWord16, 1, 1, 2>(Halves(row), step, fraction, real, length, 1);
    else
        Side<SValue24, 1, 1, 2>(static_cast<uint32_t*>(row), step, fraction, real, length, 1);
}

// G adjacent columns of `length` pixels, the stride in pixels; columns
// truncate.
template <EReading Rd, int G>
void ColumnKernel(void* top, uint32_t step, uint32_t fraction, float real, uint32_t length,
                  size_t stride)
{
    if constexpr (Rd == eLow16)
        Side<SLow16, G, 1, 0>(static_cast<uint32_t*>(top), step, fraction, real, length, stride);
    else if constexpr (Rd == eHigh16)
        Side<SHigh16, G, 1, 0>(static_cast<uint32_t*>(top), step, fraction, real, length, stride);
    else if constexpr (Rd == eBoth16)
        Side<SWord16, 2 * G, 1, 0>(Halves(top), step, fraction, real, length, 2 * stride);
    else if constexpr (Rd == eWord16)
        Side<SWord16, G, 1, 0>(Halves(top), step, fraction, real, length, stride);
    else
        Side<SValue24, G, 1, 0>(static_cast<uint32_t*>(top), step, fraction, real, length, stride);
}

bool HasPixels(const CImNavBase& nav)
{
    return nav.m_fLocked && nav.m_pPixels && nav.m_nWidth > 0 && nav.m_nHeight > 0;
}
bool SmallRadius(float radius)
{
    return !(radius >= 0.000001f);
}

// The rows [first, end) or the columns [first, end) of a navigator. Columns
// go down the image in groups as wide as a few cache lines, then in fours,
// then singly; every column's result is the same whatever its group.
template <EReading Rd>
void RunBand(const CImNavBase& nav, float level, int32_t first, int32_t end, bool rows)
{
    uint32_t step, fraction;
    float real;
    CBlur::LevelSteps(level, step, real, fraction);
    const int32_t bpp = nav.m_nBytesPerPixel;
    auto* base = static_cast<unsigned char*>(nav.m_pPixels);
    const size_t rowBytes = size_t(nav.m_nRowBytes);
    if (first < 0)
        first = 0;
    if (rows)
    {
        if (end > nav.m_nHeight)
            end = nav.m_nHeight;
        for (int32_t y = first; y < end; ++y)
            RowKernel<Rd>(base + size_t(y) * rowBytes, step, fraction, real,
                          uint32_t(nav.m_nWidth));
        return;
    }
    if (end > nav.m_nWidth)
        end = nav.m_nWidth;
    const size_t stride = rowBytes / size_t(bpp);
    const uint32_t h = uint32_t(nav.m_nHeight);
    int32_t x = first;
    constexpr int kWide = Rd == eWord16 ? 64 : 32;
    for (; x + kWide <= end; x += kWide)
        ColumnKernel<Rd, kWide>(base + size_t(x) * size_t(bpp), step, fraction, real, h, stride);
    for (; x + 4 <= end; x += 4)
        ColumnKernel<Rd, 4>(base + size_t(x) * size_t(bpp), step, fraction, real, h, stride);
    for (; x < end; ++x)
        ColumnKernel<Rd, 1>(base + size_t(x) * size_t(bpp), step, fraction, real, h, stride);
}

// The processors the application offers for splitting work over its pool,
// 1 when work runs on the caller's thread.
long Processors(CThreadPool*& pool)
{
    pool = CThreadPool::GetApplicationPool();
    return pool && CAppBase::m_fMultiThreadEnabled ? CAppBase::m_nProcessorCount.load() : 1;
}

template <EReading Rd> void Worker(void* data)
{
    const auto* job = static_cast<const CBlur::SThreadData*>(data);
    RunBand<Rd>(*job->pNav, job->rLevel, job->nFirst, job->nFirst + job->nCount, job->fRows != 0);
}

// Rows, then columns, unsplit; passes chosen by rows and columns.
template <EReading Rd> void Unsplit(const CImNavBase& nav, float radius, bool rows, bool columns)
{
    const float level = CBlur::Level(radius);
    if (rows)
        RunBand<Rd>(nav, level, 0, nav.m_nHeight, true);
    if (columns)
        RunBand<Rd>(nav, level, 0, nav.m_nWidth, false);
}

// Rows then columns, split over the application's pool when it has two or
// more processors and the navigator is large enough; otherwise unsplit. Each
// pass ends when all its jobs have; every row and column is filtered by one
// job, so the result equals the unsplit one.
template <EReading Rd> void Split(CImNavBase& nav, float radius, void (*worker)(void*))
{
    CThreadPool* pool;
    const long p = Processors(pool);
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    if (p < 2 || w < 8 || h < 8 || w < 2 * p || h < 2 * p || CWorkSplit::Jobs(h, int64_t(w) * h) < 2)
    {
        Unsplit<Rd>(nav, radius, true, true);
        return;
    }
    const float level = CBlur::Level(radius);
    for (int32_t rows = 1; rows >= 0; --rows)
    {
        CBlur::SThreadData jobs[CBlur::kMaxJobs];
        const long count = CBlur::SplitBands(rows ? h : w, p, jobs);
        CThreadGroup group(pool);
        for (long j = 0; j < count; ++j)
        {
            jobs[j].pNav = &nav;
            jobs[j].rLevel = level;
            jobs[j].fRows = rows;
            // A job the pool could not take runs here.
            if (group.RunThread(worker, &jobs[j]) != 0)
                worker(&jobs[j]);
        }
        group.WaitForThreads();
    }
}

// --- The colour forms ---
enum EPasses
{
    eBoth,
    eRowsOnly,
    eColumnsOnly
};

long Both16(CImNav& nav, float radius, EPasses passes)
{
    switch (passes)
    {
    case eRowsOnly:
        return CBlur::GaussianBlur16x2H(nav, radius);
    case eColumnsOnly:
        return CBlur::GaussianBlur16x2V(nav, radius);
    default:
        return CBlur::GaussianBlur16x2(nav, radius);
    }
}

long Low16(CImNav& nav, float radius, EPasses passes)
{
    switch (passes)
    {
    case eRowsOnly:
        return CBlur::GaussianBlurH(nav, radius, 0);
    case eColumnsOnly:
        return CBlur::GaussianBlurV(nav, radius, 0);
    default:
        return CBlur::GaussianBlur(nav, radius, 0);
    }
}

// Calls rows(first, end) over bands of rows on the pool, or once over all
// rows when splitting would not pay.
template <class F> void EachBand(int32_t width, int32_t height, F& rows)
{
    CThreadPool* pool;
    const long p = Processors(pool);
    if (p < 2 || height < 2 * p || CWorkSplit::Jobs(height, int64_t(width) * height) < 2)
    {
        rows(0, height);
        return;
    }
    CBlur::SThreadData jobs[CBlur::kMaxJobs];
    const long count = CBlur::SplitBands(height, p, jobs);
    auto run = [](void* user, void* data)
    {
        const auto* job = static_cast<const CBlur::SThreadData*>(data);
        (*static_cast<F*>(user))(job->nFirst, job->nFirst + job->nCount);
    };
    CThreadGroup group(pool);
    for (long j = 0; j < count; ++j)
        if (group.RunThread(run, &rows, &jobs[j]) != 0)
            run(&rows, &jobs[j]);
    group.WaitForThreads();
}

// The calling thread's working image, kept from one call to the next: a
// fresh one the size of a large picture costs more in page faults than the
// blur. Made anew when the size changes; null when it cannot be made. Each
// thread has its own, so blurs on several threads never share one.
CImage* WorkImage(int32_t w, int32_t h)
{
    thread_local std::unique_ptr<CImage> work;
    if (!work || work->GetWidth() != w || work->GetHeight() != h || !work->HasPixels())
    {
        work.reset();
        auto fresh = std::make_unique<CImage>();
        if (fresh->Create(w, h) != 0)
            return nullptr;
        work = std::move(fresh);
    }
    return work.get();
}

// Red and blue go through a working image as 16-bit halves (v × 257, so a
// channel the blur leaves alone comes back as it was), then alpha and green,
// or green alone.
long Colour(CImNav& nav, float radius, EPasses passes, bool alpha)
{
    if (!HasPixels(nav))
        return 0;
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    CImage* work = WorkImage(w, h);
    if (!work)
        return 0;
    CImNav wn(work);
    if (!HasPixels(wn))
        return 0;
    auto redBlueIn = [&](int32_t first, int32_t end)
    {
        for (int32_t y = first; y < end; ++y)
        {
            const CPixel* s = nav.Row(y);
            CPixel* t = wn.Row(y);
            for (int32_t x = 0; x < w; ++x)
                t[x] = CPixel((s[x].R() * 257) << 16 | s[x].B() * 257);
        }
    };
    EachBand(w, h, redBlueIn);
    if (!Both16(wn, radius, passes))
        return 0;
    auto redBlueOut = [&](int32_t first, int32_t end)
    {
        for (int32_t y = first; y < end; ++y)
        {
            CPixel* s = nav.Row(y);
            CPixel* t = wn.Row(y);
            for (int32_t x = 0; x < w; ++x)
            {
                const uint32_t v = t[x].Value();
                const uint32_t p = s[x].Value();
                s[x] = CPixel((p & 0xFF00FF00u) | (v >> 24) << 16 | ((v >> 8) & 0xFF));
                t[x] = CPixel((s[x].A() * 257) << 16 | s[x].G() * 257);
            }
        }
    };
    EachBand(w, h, redBlueOut);
    if (!(alpha ? Both16(wn, radius, passes) : Low16(wn, radius, passes)))
        return 0;
    auto greenAlphaOut = [&](int32_t first, int32_t end)
    {
        for (int32_t y = first; y < end; ++y)
        {
            CPixel* s = nav.Row(y);
            const CPixel* t = wn.Row(y);
            for (int32_t x = 0; x < w; ++x)
            {
                const uint32_t v = t[x].Value();
                uint32_t p = (s[x].Value() & ~0x0000FF00u) | ((v >> 8) & 0xFF) << 8;
                if (alpha)
                    p = (p & 0x00FFFFFFu) | (v >> 24) << 24;
                s[x] = CPixel(p);
            }
        }
    };
    EachBand(w, h, greenAlphaOut);
    return 1;
}

long ColourImage(CImage* image, float radius, const gCRect* rect, EPasses passes, bool alpha)
{
    CImNav nav(image, rect);
    return Colour(nav, radius, passes, alpha);
}

// 1 with the 24-bit passes done, radius first, then the navigator.
long Blur24(CImage* image, float radius, bool rows, bool columns)
{
    if (SmallRadius(radius))
        return 1;
    CImNav nav(image);
    if (!HasPixels(nav))
        return 0;
    Unsplit<eValue24>(nav, radius, rows, columns);
    return 1;
}

long CopyHalves(CImage* image, bool hiToLow)
{
    if (!image || image->IsCompressed())
        return 5;
    void* pixels = nullptr;
    if (image->Lock(pixels) != 0 || !pixels)
    {
        image->Unlock();
        return 5;
    }
    auto* p = static_cast<uint32_t*>(pixels);
    const size_t count = size_t(image->GetWidth()) * size_t(image->GetHeight());
    for (size_t i = 0; i < count; ++i)
        p[i] = hiToLow ? (p[i] & 0xFFFF0000u) | p[i] >> 16 : (p[i] & 0xFFFFu) | p[i] << 16;
    image->Unlock();
    return 0;
}

long CopyHalves(CImNav& nav, bool hiToLow)
{
    if (!HasPixels(nav))
        return 0;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        uint32_t* p = reinterpret_cast<uint32_t*>(nav.Row(y));
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            p[x] = hiToLow ? (p[x] & 0xFFFF0000u) | p[x] >> 16 : (p[x] & 0xFFFFu) | p[x] << 16;
    }
    return 0;
}
} // namespace

// --- Level ---

float CBlur::Level(float radius)
{
    const float r = radius < 1.0f ? 0.5f * radius + 0.5f : radius;
    const float ln = float(std::log(double(r)));
    return ln / 0.6931472f + 1.0f;
}

void CBlur::LevelSteps(float level, uint32_t& step, float& fraction, uint32_t& fixedFraction)
{
    // A level of 31 or more starts wider than any side, where the fraction is
    // taken as full anyway.
    if (!(level < 31.0f))
    {
        step = 1u << 31;
        fraction = 0.0f;
        fixedFraction = 0;
        return;
    }
    if (level < 0.0f)
        level = 0.0f;
    const int k = int(level);
    step = 1u << k;
    fraction = level - float(k);
    fixedFraction = uint32_t(double(fraction) * 65536.0);
}

long CBlur::SplitBands(int32_t side, long processors, SThreadData* jobs)
{
    const long slots = 2 * processors + 1 < kMaxJobs ? 2 * processors + 1 : kMaxJobs;
    if (slots < 2 || side <= 0)
        return 0;
    int32_t band = int32_t(side / (slots - 1) + 1);
    if (band < 4)
        band = 4;
    long count = 0;
    int32_t first = 0;
    while (count < slots)
    {
        const int32_t n = band < side - first ? band : side - first;
        if (n < 1)
            break;
        jobs[count] = SThreadData{nullptr, first, n, 0.0f, 0};
        first += n;
        ++count;
    }
    return count;
}

// --- Kernels ---

void CBlur::Blur24H(uint32_t* row, uint32_t step, float fraction, uint32_t length)
{
    RowKernel<eValue24>(row, step, 0, fraction, length);
}
void CBlur::Blur24V4(uint32_t* top, uint32_t step, float fraction, uint32_t length, uint32_t stride)
{
    ColumnKernel<eValue24, 4>(top, step, 0, fraction, length, stride);
}
void CBlur::Blur24V1(uint32_t* top, uint32_t step, float fraction, uint32_t length, uint32_t stride)
{
    ColumnKernel<eValue24, 1>(top, step, 0, fraction, length, stride);
}
void CBlur::BlurHi16H(uint32_t* row, uint32_t step, uint32_t fraction, uint32_t length)
{
    RowKernel<eHigh16>(row, step, fraction, 0.0f, length);
}
void CBlur::BlurHi16V4(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                       uint32_t stride)
{
    ColumnKernel<eHigh16, 4>(top, step, fraction, 0.0f, length, stride);
}
void CBlur::BlurHi16V1(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                       uint32_t stride)
{
    ColumnKernel<eHigh16, 1>(top, step, fraction, 0.0f, length, stride);
}
void CBlur::BlurH(uint32_t* row, uint32_t step, uint32_t fraction, uint32_t length)
{
    RowKernel<eLow16>(row, step, fraction, 0.0f, length);
}
void CBlur::BlurV4(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                   uint32_t stride)
{
    ColumnKernel<eLow16, 4>(top, step, fraction, 0.0f, length, stride);
}
void CBlur::BlurV1(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                   uint32_t stride)
{
    ColumnKernel<eLow16, 1>(top, step, fraction, 0.0f, length, stride);
}
void CBlur::BlurH_16x2(uint32_t* row, uint32_t step, uint32_t fraction, uint32_t length)
{
    RowKernel<eBoth16>(row, step, fraction, 0.0f, length);
}
void CBlur::BlurV4_16x2(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                        uint32_t stride)
{
    ColumnKernel<eBoth16, 4>(top, step, fraction, 0.0f, length, stride);
}
void CBlur::BlurV1_16x2(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                        uint32_t stride)
{
    ColumnKernel<eBoth16, 1>(top, step, fraction, 0.0f, length, stride);
}
void CBlur::BlurH(uint16_t* row, uint32_t step, uint32_t fraction, uint32_t length)
{
    RowKernel<eWord16>(row, step, fraction, 0.0f, length);
}
void CBlur::BlurV4(uint16_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                   uint32_t stride)
{
    ColumnKernel<eWord16, 4>(top, step, fraction, 0.0f, length, stride);
}
void CBlur::BlurV1(uint16_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                   uint32_t stride)
{
    ColumnKernel<eWord16, 1>(top, step, fraction, 0.0f, length, stride);
}

// --- Workers ---

void CBlur::ThreadBlur16Lo(void* data)
{
    Worker<eLow16>(data);
}
void CBlur::ThreadBlur16Hi(void* data)
{
    Worker<eHigh16>(data);
}
void CBlur::ThreadBlur16x2(void* data)
{
    Worker<eBoth16>(data);
}
void CBlur::ThreadBlur16(void* data)
{
    Worker<eWord16>(data);
}

// --- 24-bit value ---

long CBlur::GaussianBlur24(CImage* image, float radius)
{
    return Blur24(image, radius, true, true);
}
long CBlur::GaussianBlur24H(CImage* image, float radius)
{
    return Blur24(image, radius, true, false);
}
long CBlur::GaussianBlur24V(CImage* image, float radius)
{
    return Blur24(image, radius, false, true);
}

// --- One 16-bit half ---

long CBlur::GaussianBlur(CImNav& nav, float radius, long high)
{
    if (SmallRadius(radius))
        return 1;
    if (!HasPixels(nav))
        return 0;
    if (high)
        Split<eHigh16>(nav, radius, ThreadBlur16Hi);
    else
        Split<eLow16>(nav, radius, ThreadBlur16Lo);
    return 1;
}
long CBlur::GaussianBlur(CImage* image, float radius, long high)
{
    CImNav nav(image);
    if (!HasPixels(nav))
        return 0;
    return GaussianBlur(nav, radius, high);
}

long CBlur::GaussianBlurH(CImNav& nav, float radius, long high)
{
    if (SmallRadius(radius))
        return 1;
    if (!HasPixels(nav))
        return 0;
    if (high)
        Unsplit<eHigh16>(nav, radius, true, false);
    else
        Unsplit<eLow16>(nav, radius, true, false);
    return 1;
}
long CBlur::GaussianBlurH(CImage* image, float radius, long high)
{
    CImNav nav(image);
    if (!HasPixels(nav))
        return 0;
    return GaussianBlurH(nav, radius, high);
}

long CBlur::GaussianBlurV(CImNav& nav, float radius, long high)
{
    if (!HasPixels(nav))
        return 0;
    if (SmallRadius(radius))
        return 1;
    if (high)
        Unsplit<eHigh16>(nav, radius, false, true);
    else
        Unsplit<eLow16>(nav, radius, false, true);
    return 1;
}
long CBlur::GaussianBlurV(CImage* image, float radius, long high)
{
    CImNav nav(image);
    return GaussianBlurV(nav, radius, high);
}

// --- Both halves ---

long CBlur::GaussianBlur16x2(CImNav& nav, float radius)
{
    if (SmallRadius(radius))
        return 1;
    if (!HasPixels(nav))
        return 0;
    Split<eBoth16>(nav, radius, ThreadBlur16x2);
    return 1;
}
long CBlur::GaussianBlur16x2(CImage* image, float radius)
{
    CImNav nav(image);
    if (!HasPixels(nav))
        return 0;
    return GaussianBlur16x2(nav, radius);
}

long CBlur::GaussianBlur16x2H(CImNav& nav, float radius)
{
    if (SmallRadius(radius))
        return 1;
    if (!HasPixels(nav))
        return 0;
    Unsplit<eBoth16>(nav, radius, true, false);
    return 1;
}
long CBlur::GaussianBlur16x2H(CImage* image, float radius)
{
    CImNav nav(image);
    if (!HasPixels(nav))
        return 0;
    GaussianBlur16x2H(nav, radius);
    return 1;
}

long CBlur::GaussianBlur16x2V(CImNav& nav, float radius)
{
    if (SmallRadius(radius))
        return 1;
    if (!HasPixels(nav))
        return 0;
    Unsplit<eBoth16>(nav, radius, false, true);
    return 1;
}
long CBlur::GaussianBlur16x2V(CImage* image, float radius)
{
    CImNav nav(image);
    if (!HasPixels(nav))
        return 0;
    GaussianBlur16x2V(nav, radius);
    return 1;
}

// --- 16-bit images ---

long CBlur::GaussianBlur(CImNav16& nav, float radius)
{
    if (!HasPixels(nav))
        return 0;
    if (SmallRadius(radius))
        return 1;
    Split<eWord16>(nav, radius, ThreadBlur16);
    return 1;
}
namespace
{
#if defined(__SSE2__)
// The low 16 bits of each 32-bit lane, eight lanes into one vector.
[[gnu::always_inline]] inline __m128i PackLow16(__m128i lo, __m128i hi)
{
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16), _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16));
}

[[gnu::always_inline]] inline __m128i Load8(const uint16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Products of eight 16-bit values by k as 32-bit lanes.
[[gnu::always_inline]] inline void Times(__m128i v, __m128i k, __m128i& lo, __m128i& hi)
{
    const __m128i low = _mm_mullo_epi16(v, k), high = _mm_mulhi_epu16(v, k);
    lo = _mm_unpacklo_epi16(low, high);
    hi = _mm_unpackhi_epi16(low, high);
}

// Mix3's first-pass mix of the eight values from `at` on.
[[gnu::always_inline]] inline void FirstEight(const uint16_t* before, const uint16_t* self, const uint16_t* after,
                                              uint16_t* out, int32_t at, __m128i kc, __m128i kw)
{
    __m128i sLo, sHi, bLo, bHi, aLo, aHi;
    Times(Load8(self + at), kc, sLo, sHi);
    Times(Load8(before + at), kw, bLo, bHi);
    Times(Load8(after + at), kw, aLo, aHi);
    const __m128i lo = _mm_srli_epi32(_mm_add_epi32(sLo, _mm_add_epi32(bLo, aLo)), 16);
    const __m128i hi = _mm_srli_epi32(_mm_add_epi32(sHi, _mm_add_epi32(bHi, aHi)), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), PackLow16(lo, hi));
}

// Mix3's later-pass mix of the eight values from `at` on.
[[gnu::always_inline]] inline void LaterEight(const uint16_t* before, const uint16_t* self, const uint16_t* after,
                                              uint16_t* out, int32_t at, __m128i kr)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i sv = Load8(self + at), bv = Load8(before + at), av = Load8(after + at);
    auto sum = [kr](__m128i b, __m128i s2, __m128i a)
    { return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(b, _mm_add_epi32(s2, s2)), _mm_add_epi32(a, kr)), 2); };
    const __m128i lo = sum(_mm_unpacklo_epi16(bv, zero), _mm_unpacklo_epi16(sv, zero), _mm_unpacklo_epi16(av, zero));
    const __m128i hi = sum(_mm_unpackhi_epi16(bv, zero), _mm_unpackhi_epi16(sv, zero), _mm_unpackhi_epi16(av, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), PackLow16(lo, hi));
}
#endif

#if defined(__SSE2__)
// Products of sixteen 16-bit values by k as 32-bit lanes, in the order the
// in-lane unpacks give them (the in-lane pack puts them back).
[[gnu::target("avx2"), gnu::always_inline]] inline void Times16(__m256i v, __m256i k, __m256i& lo, __m256i& hi)
{
    const __m256i low = _mm256_mullo_epi16(v, k), high = _mm256_mulhi_epu16(v, k);
    lo = _mm256_unpacklo_epi16(low, high);
    hi = _mm256_unpackhi_epi16(low, high);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load16(const uint16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// FirstEight and LaterEight for sixteen values: the same sums lane by lane,
// each below 65536 once shifted, so the unsigned pack keeps it whole.
[[gnu::target("avx2"), gnu::always_inline]] inline void FirstSixteen(const uint16_t* before, const uint16_t* self,
                                                                   const uint16_t* after, uint16_t* out, int32_t at,
                                                                   __m256i kc, __m256i kw)
{
    __m256i sLo, sHi, bLo, bHi, aLo, aHi;
    Times16(Load16(self + at), kc, sLo, sHi);
    Times16(Load16(before + at), kw, bLo, bHi);
    Times16(Load16(after + at), kw, aLo, aHi);
    const __m256i lo = _mm256_srli_epi32(_mm256_add_epi32(sLo, _mm256_add_epi32(bLo, aLo)), 16);
    const __m256i hi = _mm256_srli_epi32(_mm256_add_epi32(sHi, _mm256_add_epi32(bHi, aHi)), 16);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_packus_epi32(lo, hi));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LaterSum(__m256i b, __m256i s, __m256i a, __m256i kr)
{
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(b, _mm256_add_epi32(s, s)), _mm256_add_epi32(a, kr)), 2);
}

[[gnu::target("avx2"), gnu::always_inline]] inline void LaterSixteen(const uint16_t* before, const uint16_t* self,
                                                                   const uint16_t* after, uint16_t* out, int32_t at,
                                                                   __m256i kr)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sv = Load16(self + at), bv = Load16(before + at), av = Load16(after + at);
    const __m256i lo = LaterSum(_mm256_unpacklo_epi16(bv, zero), _mm256_unpacklo_epi16(sv, zero),
                                _mm256_unpacklo_epi16(av, zero), kr);
    const __m256i hi = LaterSum(_mm256_unpackhi_epi16(bv, zero), _mm256_unpackhi_epi16(sv, zero),
                                _mm256_unpackhi_epi16(av, zero), kr);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_packus_epi32(lo, hi));
}

// LaterSixteen for the two roundings the passes use, in 16-bit lanes: with
// h = (before + after) >> 1, (before + 2 · self + after + 2) >> 2 is the
// rounded-up mean of h and self, and the sum without rounding its
// rounded-down mean (the half h drops never carries past the quarter).
// The rounded-up mean of two values is one instruction; the rounded-down
// one takes off the low bit the two do not share.
template <bool Rounded>
[[gnu::target("avx2"), gnu::always_inline]] inline void LaterSixteenHalves(const uint16_t* before,
                                                                         const uint16_t* self,
                                                                         const uint16_t* after, uint16_t* out,
                                                                         int32_t at)
{
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i sv = Load16(self + at), bv = Load16(before + at), av = Load16(after + at);
    const __m256i h = _mm256_sub_epi16(_mm256_avg_epu16(bv, av), _mm256_and_si256(_mm256_xor_si256(bv, av), one));
    __m256i mix = _mm256_avg_epu16(h, sv);
    if constexpr (!Rounded)
        mix = _mm256_sub_epi16(mix, _mm256_and_si256(_mm256_xor_si256(h, sv), one));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), mix);
}

// A later pass's 16 values or more, sixteen at a time, ending with the
// last 16, for either of the two roundings.
template <bool Rounded>
[[gnu::target("avx2")]] void LaterHalvesAvx2(const uint16_t* before, const uint16_t* self, const uint16_t* after,
                                             uint16_t* out, int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16)
        LaterSixteenHalves<Rounded>(before, self, after, out, i);
    if (i < count)
        LaterSixteenHalves<Rounded>(before, self, after, out, count - 16);
}

// Mix3 of 16 values or more, sixteen at a time, ending with the last 16.
[[gnu::target("avx2")]] void Mix3Avx2(const uint16_t* before, const uint16_t* self, const uint16_t* after,
                                      uint16_t* out, int32_t count, bool first, uint32_t c, uint32_t w, uint32_t round)
{
    int32_t i = 0;
    if (first)
    {
        const __m256i kc = _mm256_set1_epi16(int16_t(c)), kw = _mm256_set1_epi16(int16_t(w));
        for (; i + 16 <= count; i += 16)
            FirstSixteen(before, self, after, out, i, kc, kw);
        if (i < count)
            FirstSixteen(before, self, after, out, count - 16, kc, kw);
        return;
    }
    if (round == 2 || round == 0)
    {
        (round == 2 ? LaterHalvesAvx2<true> : LaterHalvesAvx2<false>)(before, self, after, out, count);
        return;
    }
    const __m256i kr = _mm256_set1_epi32(int32_t(round));
    for (; i + 16 <= count; i += 16)
        LaterSixteen(before, self, after, out, i, kr);
    if (i < count)
        LaterSixteen(before, self, after, out, count - 16, kr);
}

const bool kMixHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// One pass of Side over 16-bit values, as a stencil: out[i] is the mix of
// before[i], self[i] and after[i], the values before the pass, and out is
// apart from them. The first pass mixes by (c · self + w · (before +
// after)) >> 16, the later ones by (before + 2 · self + after + round) >> 2;
// every sum stays below 2^32, as in Side.
void Mix3(const uint16_t* before, const uint16_t* self, const uint16_t* after, uint16_t* out, int32_t count,
          bool first, uint32_t c, uint32_t w, uint32_t round)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (count >= 16 && kMixHasAvx2 && CBlur::m_fWideSmallLanes)
    {
        Mix3Avx2(before, self, after, out, count, first, c, w, round);
        return;
    }
    // A line of 8 or more ends with its last 8 values, some of them worked
    // out again.
    if (count >= 8)
    {
        if (first)
        {
            const __m128i kc = _mm_set1_epi16(int16_t(c)), kw = _mm_set1_epi16(int16_t(w));
            for (; i + 8 <= count; i += 8)
                FirstEight(before, self, after, out, i, kc, kw);
            if (i < count)
                FirstEight(before, self, after, out, count - 8, kc, kw);
        }
        else
        {
            const __m128i kr = _mm_set1_epi32(int32_t(round));
            for (; i + 8 <= count; i += 8)
                LaterEight(before, self, after, out, i, kr);
            if (i < count)
                LaterEight(before, self, after, out, count - 8, kr);
        }
        return;
    }
#endif
    for (; i < count; ++i)
        out[i] = first ? uint16_t((c * self[i] + w * (uint32_t(before[i]) + after[i])) >> 16)
                       : uint16_t((uint32_t(before[i]) + 2u * self[i] + after[i] + round) >> 2);
}

// The passes of Side over lines of `length` values: pass(d, first) for the
// first pass (when its weight is not 0) and the later ones, with the mix's
// weights c and w.
template <class Pass> void EachPass(uint32_t length, uint32_t step, uint32_t fraction, Pass pass)
{
    if (length == 0)
        return;
    uint64_t n = step;
    if (n > length)
    {
        fraction = 65536;
        while (n > length)
            n >>= 1;
    }
    const uint32_t w = fraction >> 2, c = 65536 - 2 * (fraction >> 2);
    if (w != 0)
        pass(uint32_t(n), true, c, w);
    for (uint64_t d = n >> 1; d >= 1; d >>= 1)
        pass(uint32_t(d), false, c, w);
}
#if defined(__SSE2__)
// The 8 × 8 block from row r and column c turned over into dst. The loops
// are unrolled and the block inlined into Turn's, so the sixteen rows and
// their halves stay in registers rather than going through the stack.
[[gnu::always_inline]] inline void TurnEight(const uint16_t* first, ptrdiff_t rowStep, int32_t r, int32_t c,
                                             uint16_t* dst, size_t dstStep)
{
    __m128i a[8], t[8], u[8];
    const uint16_t* const block = first + ptrdiff_t(r) * rowStep + c;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + ptrdiff_t(i) * rowStep));
    // Pairs of rows, then fours, then all eight: column by column.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
    {
        t[2 * i] = _mm_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
        t[2 * i + 1] = _mm_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
    }
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half)
    {
        u[4 * half] = _mm_unpacklo_epi32(t[4 * half], t[4 * half + 2]);
        u[4 * half + 1] = _mm_unpackhi_epi32(t[4 * half], t[4 * half + 2]);
        u[4 * half + 2] = _mm_unpacklo_epi32(t[4 * half + 1], t[4 * half + 3]);
        u[4 * half + 3] = _mm_unpackhi_epi32(t[4 * half + 1], t[4 * half + 3]);
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(c + 2 * i) * dstStep + size_t(r)),
                         _mm_unpacklo_epi64(u[i], u[i + 4]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(c + 2 * i + 1) * dstStep + size_t(r)),
                         _mm_unpackhi_epi64(u[i], u[i + 4]));
    }
}
#endif

// dst[c · dstStep + r] = row r's value c, for `rows` rows of `cols` values,
// row r from first + r · rowStep on (dst apart from the rows); eight by
// eight in registers where SSE2 is, the last blocks overlapping those
// before them. Both images' rows lie a step apart, so no table of the rows'
// starts is made for each turn.
void Turn(const uint16_t* first, ptrdiff_t rowStep, int32_t rows, int32_t cols, uint16_t* dst, size_t dstStep)
{
#if defined(__SSE2__)
    if (rows >= 8 && cols >= 8)
    {
        for (int32_t r = 0;; r = std::min(r + 8, rows - 8))
        {
            for (int32_t c = 0;; c = std::min(c + 8, cols - 8))
            {
                TurnEight(first, rowStep, r, c, dst, dstStep);
                if (c == cols - 8)
                    break;
            }
            if (r == rows - 8)
                break;
        }
        return;
    }
#endif
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            dst[size_t(c) * dstStep + size_t(r)] = first[ptrdiff_t(r) * rowStep + c];
}

// n values copied to dst, apart from them, eight at a time where SSE2 is,
// a line of 8 or more ending with its last eight: the blur's lines are a
// couple of eights, where a call to copy each cost more than the copy.
[[gnu::always_inline]] inline void CopyLine(const uint16_t* src, uint16_t* dst, size_t n)
{
#if defined(__SSE2__)
    if (n >= 8)
    {
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Load8(src + i));
        if (i < n)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 8), Load8(src + n - 8));
        return;
    }
#endif
    std::copy(src, src + n, dst);
}

// The widest distance the passes of Side over `lines` lines go, as
// EachPass takes them: the lines a pass may read past either end.
uint32_t Reach(uint32_t lines, uint32_t step)
{
    uint64_t n = step;
    while (n > lines)
        n >>= 1;
    return uint32_t(n);
}

// The passes of Side down `lines` lines of `length` values each, held one
// after another in buffers[from] from `pad` lines in (pad at least the
// Reach of the passes), going back and forth between the two buffers: each
// value mixed with the values d lines before and after it as they were
// before the pass, the lines before the first being the first line and
// those past the last the last line, as they were before the first pass.
// Those lines are written once into both buffers' pads, which no pass
// writes, so every pass is one run over all the lines: the lines near the
// ends went one at a time, a call each. The buffer that holds the result.
int DownLines(std::vector<uint16_t>* buffers, int from, int32_t lines, int32_t length, uint32_t step,
              uint32_t fraction, uint32_t round, size_t pad)
{
    if (lines <= 0 || length <= 0)
        return from;
    const size_t n = size_t(length), start = pad * n, all = size_t(lines) * n;
    const uint16_t* const values = buffers[from].data() + start;
    for (int side = 0; side < 2; ++side)
    {
        uint16_t* const data = buffers[side].data() + start;
        for (size_t k = 1; k <= pad; ++k)
        {
            CopyLine(values, data - k * n, n);
            CopyLine(values + all - n, data + all + (k - 1) * n, n);
        }
    }
    EachPass(uint32_t(lines), step, fraction,
             [&](uint32_t distance, bool first, uint32_t c, uint32_t w)
             {
                 const size_t d = size_t(distance) * n;
                 const uint16_t* before = buffers[from].data() + start;
                 uint16_t* after = buffers[1 - from].data() + start;
                 Mix3(before - d, before, before + d, after, int32_t(all), first, c, w, round);
                 from = 1 - from;
             });
    return from;
}

#if defined(__SSE2__)
// --- The blur of an image of 8 to 16 values either way, in registers ---
// Each row is one vector of sixteen lanes, so the passes along a row are
// shifts of the vector and those down the columns sums of whole rows, and
// the image is never turned over. The lanes past a row's last value hold
// that value as it was before the first pass, which is what the passes read
// past the end; the lanes before the first read the first value likewise.

// FirstSixteen and LaterSixteenHalves on values held in registers.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i FirstMix(__m256i b, __m256i s, __m256i a, __m256i kc,
                                                                   __m256i kw)
{
    __m256i sLo, sHi, bLo, bHi, aLo, aHi;
    Times16(s, kc, sLo, sHi);
    Times16(b, kw, bLo, bHi);
    Times16(a, kw, aLo, aHi);
    const __m256i lo = _mm256_srli_epi32(_mm256_add_epi32(sLo, _mm256_add_epi32(bLo, aLo)), 16);
    const __m256i hi = _mm256_srli_epi32(_mm256_add_epi32(sHi, _mm256_add_epi32(bHi, aHi)), 16);
    return _mm256_packus_epi32(lo, hi);
}

template <bool Rounded>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LaterMix(__m256i b, __m256i s, __m256i a)
{
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i h = _mm256_sub_epi16(_mm256_avg_epu16(b, a), _mm256_and_si256(_mm256_xor_si256(b, a), one));
    __m256i mix = _mm256_avg_epu16(h, s);
    if constexpr (!Rounded)
        mix = _mm256_sub_epi16(mix, _mm256_and_si256(_mm256_xor_si256(h, s), one));
    return mix;
}

// Lane i of the row D lanes before it, first standing for the lanes before
// lane 0; and D lanes after it, last for those past lane 15.
template <int D> [[gnu::target("avx2"), gnu::always_inline]] inline __m256i Before(__m256i x, __m256i first)
{
    if constexpr (D >= 16)
        return first;
    else
    {
        const __m256i low = _mm256_permute2x128_si256(x, first, 0x02); // first's low half, then x's
        if constexpr (D == 8)
            return low;
        else
            return _mm256_alignr_epi8(x, low, 16 - 2 * D);
    }
}

template <int D> [[gnu::target("avx2"), gnu::always_inline]] inline __m256i After(__m256i x, __m256i last)
{
    if constexpr (D >= 16)
        return last;
    else
    {
        const __m256i high = _mm256_permute2x128_si256(x, last, 0x21); // x's high half, then last's
        if constexpr (D == 8)
            return high;
        else
            return _mm256_alignr_epi8(high, x, 2 * D);
    }
}

// The later passes along a row from distance D down to 1, the lanes past
// the row's end set back to its last value after each pass but the last.
template <int D>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LaterAlong(__m256i x, __m256i first, __m256i last,
                                                                     __m256i tail)
{
    if constexpr (D >= 1)
    {
        x = LaterMix<true>(Before<D>(x, first), x, After<D>(x, last));
        if constexpr (D > 1)
            x = _mm256_blendv_epi8(x, last, tail);
        return LaterAlong<D / 2>(x, first, last, tail);
    }
    else
        return x;
}

// Byte picks that move the eight values from a row's 8th last on into lanes
// 16 - width on, for widths 8 to 16, the lanes past the end taking the last.
struct SRowPicks
{
    alignas(16) uint8_t pick[17][16];
    SRowPicks()
    {
        for (int width = 8; width <= 16; ++width)
            for (int k = 0; k < 8; ++k)
            {
                const int from = k < width - 8 ? k + 16 - width : 7;
                pick[width][2 * k] = uint8_t(2 * from);
                pick[width][2 * k + 1] = uint8_t(2 * from + 1);
            }
    }
};
const SRowPicks kRowPicks;

// The along passes of the blur (the widest at N) over every row of the
// image into rows[0 ..), sixteen lanes a row.
template <int N>
[[gnu::target("avx2")]] void AlongRows(const CImNav16& nav, int32_t width, int32_t height, uint32_t fraction,
                                       __m256i* rows)
{
    const uint32_t w = fraction >> 2, c = 65536 - 2 * w;
    const __m256i kc = _mm256_set1_epi16(int16_t(c)), kw = _mm256_set1_epi16(int16_t(w));
    const __m128i pick = _mm_load_si128(reinterpret_cast<const __m128i*>(kRowPicks.pick[width]));
    const __m256i index = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i tail = _mm256_cmpgt_epi16(index, _mm256_set1_epi16(int16_t(width - 1)));
    for (int32_t y = 0; y < height; ++y)
    {
        const uint16_t* const row = nav.Row(y);
        const __m128i low = Load8(row), high = _mm_shuffle_epi8(Load8(row + width - 8), pick);
        __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        const __m256i first = _mm256_set1_epi16(int16_t(row[0])), last = _mm256_set1_epi16(int16_t(row[width - 1]));
        if (w != 0)
        {
            x = FirstMix(Before<N>(x, first), x, After<N>(x, last), kc, kw);
            x = _mm256_blendv_epi8(x, last, tail);
        }
        rows[y] = LaterAlong<N / 2>(x, first, last, tail);
    }
}

// The passes down the columns of `height` rows held from rows[0] on, with
// `reach` rows before and after them in both buffers; the buffer left
// holding the result.
[[gnu::target("avx2")]] __m256i* DownRows(__m256i* from, __m256i* to, int32_t height, uint32_t reach,
                                          uint32_t fraction)
{
    for (uint32_t k = 1; k <= reach; ++k)
    {
        from[-ptrdiff_t(k)] = to[-ptrdiff_t(k)] = from[0];
        from[height - 1 + ptrdiff_t(k)] = to[height - 1 + ptrdiff_t(k)] = from[height - 1];
    }
    const uint32_t w = fraction >> 2, c = 65536 - 2 * w;
    if (w != 0)
    {
        const __m256i kc = _mm256_set1_epi16(int16_t(c)), kw = _mm256_set1_epi16(int16_t(w));
        const ptrdiff_t d = reach;
        for (int32_t y = 0; y < height; ++y)
            to[y] = FirstMix(from[y - d], from[y], from[y + d], kc, kw);
        std::swap(from, to);
    }
    for (ptrdiff_t d = reach >> 1; d >= 1; d >>= 1)
    {
        for (int32_t y = 0; y < height; ++y)
            to[y] = LaterMix<false>(from[y - d], from[y], from[y + d]);
        std::swap(from, to);
    }
    return from;
}

// The passes down the columns of `height` rows of R vectors each, held
// from rows[0] on, with `reach` rows before and after them in both
// buffers; the buffer left holding the result.
//
// Between the passes the rows hold the values' complements (65535 - v):
// there the mean of two rounded down, ~avg(~b, ~a), is one avg, and a
// later pass's (b + 2s + a) >> 2, which is the mean of that mean and s
// rounded down, becomes avg(avg(B, A), S) on the complements, where on the
// values it took eight steps. The first pass turns the values over as it
// writes them and the last turns them back. (The rows of a sixteen-wide
// image are too few for the turning to pay: they keep DownRows.)
template <bool FromComplements, bool ToComplements>
[[gnu::target("avx2"), gnu::always_inline]] inline void DownPass(const __m256i* from, __m256i* to, ptrdiff_t all,
                                                                 ptrdiff_t d)
{
    const __m256i ones = _mm256_set1_epi16(-1);
    for (ptrdiff_t i = 0; i < all; ++i)
    {
        __m256i b = from[i - d], s = from[i], a = from[i + d];
        if constexpr (!FromComplements)
        {
            b = _mm256_xor_si256(b, ones);
            s = _mm256_xor_si256(s, ones);
            a = _mm256_xor_si256(a, ones);
        }
        const __m256i mix = _mm256_avg_epu16(_mm256_avg_epu16(b, a), s);
        to[i] = ToComplements ? mix : _mm256_xor_si256(mix, ones);
    }
}

template <int R>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i* DownRowsWide(__m256i* from, __m256i* to, int32_t height,
                                                                        uint32_t reach, uint32_t fraction)
{
    constexpr ptrdiff_t n = R;
    const ptrdiff_t pad = ptrdiff_t(reach) * n;
    const ptrdiff_t all = ptrdiff_t(height) * n;
    const __m256i ones = _mm256_set1_epi16(-1);
    // The first pass reads the values past the ends from `from` and the
    // second their complements from `to`.
    for (ptrdiff_t k = 1; k <= ptrdiff_t(reach); ++k)
#pragma GCC unroll 8
        for (ptrdiff_t i = 0; i < n; ++i)
        {
            from[-k * n + i] = from[i];
            to[-k * n + i] = _mm256_xor_si256(from[i], ones);
            from[(height - 1 + k) * n + i] = from[(height - 1) * n + i];
            to[(height - 1 + k) * n + i] = _mm256_xor_si256(from[(height - 1) * n + i], ones);
        }
    const uint32_t w = fraction >> 2, c = 65536 - 2 * w;
    bool values = true; // `from` holds the values, not their complements
    // After the first pass the buffer it read is written by the second and
    // read by the third: its rows past the ends become complements too.
    auto turned = [&]
    {
        if (values)
        {
            std::copy(from - pad, from, to - pad);
            std::copy(from + all, from + all + pad, to + all);
        }
        values = false;
    };
    if (w != 0)
    {
        const __m256i kc = _mm256_set1_epi16(int16_t(c)), kw = _mm256_set1_epi16(int16_t(w));
        const ptrdiff_t d = pad;
        const __m256i flip = reach > 1 ? ones : _mm256_setzero_si256();
        for (ptrdiff_t i = 0; i < all; ++i)
            to[i] = _mm256_xor_si256(FirstMix(from[i - d], from[i], from[i + d], kc, kw), flip);
        std::swap(from, to);
        turned();
    }
    for (uint32_t distance = reach >> 1; distance >= 1; distance >>= 1)
    {
        const ptrdiff_t d = ptrdiff_t(distance) * n;
        const bool last = distance == 1;
        if (values && last)
            DownPass<false, false>(from, to, all, d);
        else if (values)
            DownPass<false, true>(from, to, all, d);
        else if (last)
            DownPass<true, false>(from, to, all, d);
        else
            DownPass<true, true>(from, to, all, d);
        std::swap(from, to);
        turned();
    }
    return from;
}

// The 16 values v · 65535 / most, rounded down: a real estimate, one off
// at most (the quotient stays below 2^16, the estimate's error far below
// 1), settled by the remainder, which lies within -most .. 2 · most and so
// is exact in wrapping 32-bit arithmetic.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i StretchedEight(__m128i eight, __m256 scale, __m256i most,
                                                                         __m256i mostLess1)
{
    const __m256i v = _mm256_cvtepu16_epi32(eight);
    __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(v), scale));
    const __m256i r = _mm256_sub_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(65535)), _mm256_mullo_epi32(q, most));
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), r)); // r < 0: one less
    return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, mostLess1));          // r >= most: one more
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Stretched(__m256i values, __m256 scale, __m256i most,
                                                                    __m256i mostLess1)
{
    // The pack takes four of each half's eight in turn.
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi32(StretchedEight(_mm256_castsi256_si128(values), scale, most, mostLess1),
                            StretchedEight(_mm256_extracti128_si256(values, 1), scale, most, mostLess1)),
        0xD8);
}

// The blurred rows of `vectors` vectors each, the last vector of a row
// holding `lastCount` values (the lanes past them unused), stretched so
// that the largest is 65535; left where every value is 0 or the largest
// is 65535 already.
template <int R> [[gnu::target("avx2")]] void StretchRows(__m256i* rows, int32_t height, int32_t lastCount)
{
    constexpr int32_t vectors = R;
    const __m256i index = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i used = _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(lastCount)), index);
    const ptrdiff_t all = ptrdiff_t(height) * vectors;
    __m256i largest = _mm256_setzero_si256();
    for (ptrdiff_t i = 0; i < all; i += vectors)
    {
#pragma GCC unroll 8
        for (int32_t k = 0; k + 1 < vectors; ++k)
            largest = _mm256_max_epu16(largest, rows[i + k]);
        largest = _mm256_max_epu16(largest, _mm256_and_si256(rows[i + vectors - 1], used));
    }
    // The largest is the complement of the complements' least.
    const __m128i halves = _mm_max_epu16(_mm256_castsi256_si128(largest), _mm256_extracti128_si256(largest, 1));
    const uint32_t most =
        65535u - uint32_t(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(halves, _mm_set1_epi16(-1)))) & 0xFFFF);
    if (most == 0 || most == 65535)
        return;
    const __m256 scale = _mm256_set1_ps(65535.0f / float(most));
    const __m256i m = _mm256_set1_epi32(int32_t(most)), mLess1 = _mm256_set1_epi32(int32_t(most) - 1);
    for (ptrdiff_t i = 0; i < all; ++i)
        rows[i] = Stretched(rows[i], scale, m, mLess1);
}

// GaussianBlurSmall of an image of 8 to 16 values either way, with the
// steps of its radius.
[[gnu::target("avx2")]] void BlurSixteen(CImNav16& nav, uint32_t step, uint32_t fraction, bool stretch)
{
    const int32_t width = nav.m_nWidth, height = nav.m_nHeight;
    // A pass as wide as the lines or wider reads only the lines' ends: the
    // passes then start from the widest within them at full weight.
    const uint32_t alongReach = Reach(uint32_t(width), step), downReach = Reach(uint32_t(height), step);
    const uint32_t alongFraction = step > uint32_t(width) ? 65536 : fraction;
    const uint32_t downFraction = step > uint32_t(height) ? 65536 : fraction;
    __m256i buffers[2][48];
    __m256i* const rows = buffers[0] + 16;
    switch (alongReach)
    {
    case 1: AlongRows<1>(nav, width, height, alongFraction, rows); break;
    case 2: AlongRows<2>(nav, width, height, alongFraction, rows); break;
    case 4: AlongRows<4>(nav, width, height, alongFraction, rows); break;
    case 8: AlongRows<8>(nav, width, height, alongFraction, rows); break;
    default: AlongRows<16>(nav, width, height, alongFraction, rows); break;
    }
    __m256i* const result = DownRows(rows, buffers[1] + 16, height, downReach, downFraction);
    if (stretch)
        StretchRows<1>(result, height, width);
    for (int32_t y = 0; y < height; ++y)
    {
        const uint16_t* const values = reinterpret_cast<const uint16_t*>(result + y);
        uint16_t* const row = nav.Row(y);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), Load8(values));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + width - 8), Load8(values + width - 8));
    }
}

// --- The blur of an image up to 80 values wide, a row to a few vectors ---
// As the sixteen's above, with each row held in R vectors side by side:
// a pass along the row reads a value D lanes away in the vector itself or
// the one before or after it (D vectors away at D of 16 or more), the first
// value standing for those before the row and the last for those past it.
// The image is never turned over, so the general form's two turns are
// saved, and the passes along a row stay in registers.

// Byte picks that move the eight values from a row's 8th last on into
// lanes 8 - n on of a vector's low half, for a last vector of n values
// (1 to 7), the lanes past the end taking the last.
struct SLowPicks
{
    alignas(16) uint8_t pick[8][16];
    SLowPicks()
    {
        for (int n = 1; n < 8; ++n)
            for (int k = 0; k < 8; ++k)
            {
                const int from = k < n ? k + 8 - n : 7;
                pick[n][2 * k] = uint8_t(2 * from);
                pick[n][2 * k + 1] = uint8_t(2 * from + 1);
            }
    }
};
const SLowPicks kLowPicks;

// Lane i of vector k of a row, D lanes before it and after it.
template <int D, int R>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BeforeIn(const __m256i (&x)[R], int k, __m256i first)
{
    if constexpr (D >= 16)
        return k - D / 16 >= 0 ? x[k - D / 16] : first;
    else
    {
        const __m256i prev = k > 0 ? x[k - 1] : first;
        const __m256i low = _mm256_permute2x128_si256(x[k], prev, 0x03); // prev's high half, then x's low
        if constexpr (D == 8)
            return low;
        else
            return _mm256_alignr_epi8(x[k], low, 16 - 2 * D);
    }
}

template <int D, int R>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i AfterIn(const __m256i (&x)[R], int k, __m256i last)
{
    if constexpr (D >= 16)
        return k + D / 16 < R ? x[k + D / 16] : last;
    else
    {
        const __m256i next = k + 1 < R ? x[k + 1] : last;
        const __m256i high = _mm256_permute2x128_si256(x[k], next, 0x21); // x's high half, then next's low
        if constexpr (D == 8)
            return high;
        else
            return _mm256_alignr_epi8(high, x[k], 2 * D);
    }
}

// The later passes along a row from distance D down to 1, the lanes past
// the row's end set back to its last value after each pass but the last.
template <int D, int R>
[[gnu::target("avx2"), gnu::always_inline]] inline void LaterAlongWide(__m256i (&x)[R], __m256i first, __m256i last,
                                                                      __m256i tail)
{
    if constexpr (D >= 1)
    {
        __m256i mixed[R];
#pragma GCC unroll 8
        for (int k = 0; k < R; ++k)
            mixed[k] = LaterMix<true>(BeforeIn<D>(x, k, first), x[k], AfterIn<D>(x, k, last));
        if constexpr (D > 1)
            mixed[R - 1] = _mm256_blendv_epi8(mixed[R - 1], last, tail);
#pragma GCC unroll 8
        for (int k = 0; k < R; ++k)
            x[k] = mixed[k];
        LaterAlongWide<D / 2, R>(x, first, last, tail);
    }
}

// The along passes of the blur (the widest at N) over every row of the
// image into rows[0 ..), R vectors a row.
template <int N, int R>
[[gnu::target("avx2")]] void AlongRowsWide(const CImNav16& nav, int32_t width, int32_t height, uint32_t fraction,
                                           __m256i* rows)
{
    const uint32_t w = fraction >> 2, c = 65536 - 2 * w;
    const __m256i kc = _mm256_set1_epi16(int16_t(c)), kw = _mm256_set1_epi16(int16_t(w));
    // The last vector's values, 1 to 16.
    const int32_t lastCount = width - 16 * (R - 1);
    const __m128i pick = lastCount >= 8 ? _mm_load_si128(reinterpret_cast<const __m128i*>(kRowPicks.pick[lastCount]))
                                        : _mm_load_si128(reinterpret_cast<const __m128i*>(kLowPicks.pick[lastCount]));
    const __m256i index = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i tail = _mm256_cmpgt_epi16(index, _mm256_set1_epi16(int16_t(lastCount - 1)));
    for (int32_t y = 0; y < height; ++y)
    {
        const uint16_t* const row = nav.Row(y);
        const __m256i first = _mm256_set1_epi16(int16_t(row[0])), last = _mm256_set1_epi16(int16_t(row[width - 1]));
        __m256i x[R];
#pragma GCC unroll 8
        for (int k = 0; k + 1 < R; ++k)
            x[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16 * k));
        const uint16_t* const lastRow = row + 16 * (R - 1);
        if (lastCount == 16)
            x[R - 1] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lastRow));
        else if (lastCount >= 8)
            x[R - 1] = _mm256_inserti128_si256(_mm256_castsi128_si256(Load8(lastRow)),
                                               _mm_shuffle_epi8(Load8(row + width - 8), pick), 1);
        else
            x[R - 1] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_shuffle_epi8(Load8(row + width - 8), pick)),
                                               _mm256_castsi256_si128(last), 1);
        if (w != 0)
        {
            __m256i mixed[R];
#pragma GCC unroll 8
            for (int k = 0; k < R; ++k)
                mixed[k] = FirstMix(BeforeIn<N>(x, k, first), x[k], AfterIn<N>(x, k, last), kc, kw);
#pragma GCC unroll 8
            for (int k = 0; k < R; ++k)
                x[k] = mixed[k];
            x[R - 1] = _mm256_blendv_epi8(x[R - 1], last, tail);
        }
        LaterAlongWide<N / 2, R>(x, first, last, tail);
#pragma GCC unroll 8
        for (int k = 0; k < R; ++k)
            rows[ptrdiff_t(y) * R + k] = x[k];
    }
}

// A vector's room, for the thread's buffers of rows.
struct alignas(32) SVectorRoom
{
    uint16_t lanes[16];
};

// GaussianBlurSmall of an image 8 to 16 * R values wide and 8 to 80 high,
// with the steps of its radius.
template <int R> [[gnu::target("avx2")]] void BlurWide(CImNav16& nav, uint32_t step, uint32_t fraction, bool stretch)
{
    const int32_t width = nav.m_nWidth, height = nav.m_nHeight;
    const uint32_t alongReach = Reach(uint32_t(width), step), downReach = Reach(uint32_t(height), step);
    const uint32_t alongFraction = step > uint32_t(width) ? 65536 : fraction;
    const uint32_t downFraction = step > uint32_t(height) ? 65536 : fraction;
    // The rows with room for the passes down to read past either end; the
    // thread's, kept for its next blur.
    thread_local std::vector<SVectorRoom> room[2];
    const size_t pad = size_t(downReach) * R, size = size_t(height) * R + 2 * pad;
    for (std::vector<SVectorRoom>& buffer : room)
        if (buffer.size() < size)
            buffer.resize(size);
    __m256i* const rows = reinterpret_cast<__m256i*>(room[0].data()) + pad;
    __m256i* const spare = reinterpret_cast<__m256i*>(room[1].data()) + pad;
    switch (alongReach)
    {
    case 1: AlongRowsWide<1, R>(nav, width, height, alongFraction, rows); break;
    case 2: AlongRowsWide<2, R>(nav, width, height, alongFraction, rows); break;
    case 4: AlongRowsWide<4, R>(nav, width, height, alongFraction, rows); break;
    case 8: AlongRowsWide<8, R>(nav, width, height, alongFraction, rows); break;
    case 16: AlongRowsWide<16, R>(nav, width, height, alongFraction, rows); break;
    case 32: AlongRowsWide<32, R>(nav, width, height, alongFraction, rows); break;
    default: AlongRowsWide<64, R>(nav, width, height, alongFraction, rows); break;
    }
    __m256i* const result = DownRowsWide<R>(rows, spare, height, downReach, downFraction);
    if (stretch)
        StretchRows<R>(result, height, width - 16 * (R - 1));
    for (int32_t y = 0; y < height; ++y)
    {
        const uint16_t* const values = reinterpret_cast<const uint16_t*>(result + ptrdiff_t(y) * R);
        uint16_t* const row = nav.Row(y);
        if (width < 16)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row), Load8(values));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + width - 8), Load8(values + width - 8));
            continue;
        }
        int32_t x = 0;
        for (; x + 16 <= width; x += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + x)));
        if (x < width)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + width - 16),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + width - 16)));
    }
}
#endif
} // namespace

namespace
{
// The steps of the small blur's radius. They hang on the radius alone,
// which the thread's last blur mostly had too (the blobs of a stroke at an
// even pressure): they are kept for it, where each blur took a logarithm.
void SmallSteps(float radius, uint32_t& step, uint32_t& fraction)
{
    thread_local float lastRadius = std::numeric_limits<float>::quiet_NaN();
    thread_local uint32_t lastStep = 0, lastFraction = 0;
    if (!(radius == lastRadius))
    {
        float real;
        CBlur::LevelSteps(CBlur::Level(radius), lastStep, real, lastFraction);
        lastRadius = radius;
    }
    step = lastStep;
    fraction = lastFraction;
}

// The small blur (stretched where asked) of an image the vectors take, 8 to
// 80 values either way: false, with the image left, for any other.
bool BlurInVectors(CImNav16& nav, uint32_t step, uint32_t fraction, bool stretch)
{
#if defined(__SSE2__)
    const int32_t width = nav.m_nWidth, height = nav.m_nHeight;
    if (!kMixHasAvx2 || !CBlur::m_fWideSmallLanes || width < 8 || width > 80 || height < 8 || height > 80)
        return false;
    if (width <= 16 && height <= 16)
    {
        BlurSixteen(nav, step, fraction, stretch);
        return true;
    }
    switch ((width + 15) / 16)
    {
    case 1: BlurWide<1>(nav, step, fraction, stretch); break;
    case 2: BlurWide<2>(nav, step, fraction, stretch); break;
    case 3: BlurWide<3>(nav, step, fraction, stretch); break;
    case 4: BlurWide<4>(nav, step, fraction, stretch); break;
    default: BlurWide<5>(nav, step, fraction, stretch); break;
    }
    return true;
#else
    (void)nav, (void)step, (void)fraction, (void)stretch;
    return false;
#endif
}
} // namespace

bool CBlur::GaussianBlurSmallStretched(CImNav16& nav, float radius)
{
    if (!HasPixels(nav) || SmallRadius(radius))
        return false;
    uint32_t step, fraction;
    SmallSteps(radius, step, fraction);
    return BlurInVectors(nav, step, fraction, true);
}

long CBlur::GaussianBlurSmall(CImNav16& nav, float radius)
{
    if (!HasPixels(nav))
        return 0;
    if (SmallRadius(radius))
        return 1;
    uint32_t step, fraction;
    SmallSteps(radius, step, fraction);
    const int32_t width = nav.m_nWidth, height = nav.m_nHeight;
    if (BlurInVectors(nav, step, fraction, false))
        return 1;
    const size_t w = size_t(width), h = size_t(height);
    // The passes along rows are those down the columns of the image turned
    // over, so both go down lines, and each pass is one run over the whole
    // image. The buffers are the thread's, kept for its next blur.
    // Each buffer holds the lines from `pad` lines in, either way round,
    // with room for the lines read past the ends.
    const size_t pad = std::max(Reach(uint32_t(width), step), Reach(uint32_t(height), step));
    const size_t alongStart = pad * h, downStart = pad * w;
    thread_local std::vector<uint16_t> buffers[2];
    for (std::vector<uint16_t>& buffer : buffers)
        if (buffer.size() < (std::max(w, h) + 2 * pad) * std::max(w, h))
            buffer.resize((std::max(w, h) + 2 * pad) * std::max(w, h));
    // Turned over, line x holding column x.
    const ptrdiff_t rowStep = height > 1 ? nav.Row(1) - nav.Row(0) : 0;
    Turn(nav.Row(0), rowStep, height, width, buffers[0].data() + alongStart, h);
    // The later passes along rows round by 2, those down columns not at all.
    const int along = DownLines(buffers, 0, width, height, step, fraction, 2, pad);
    Turn(buffers[along].data() + alongStart, ptrdiff_t(h), width, height, buffers[1 - along].data() + downStart, w);
    const int down = DownLines(buffers, 1 - along, height, width, step, fraction, 0, pad);
    const uint16_t* const result = buffers[down].data() + downStart;
    for (int32_t y = 0; y < height; ++y)
        CopyLine(result + size_t(y) * w, nav.Row(y), w);
    return 1;
}

long CBlur::GaussianBlur(CImage16* image, float radius)
{
    if (!image || !image->HasPixels())
        return 0;
    CImNav16 nav(image);
    return GaussianBlur(nav, radius);
}

long CBlur::GaussianBlurH(CImNav16& nav, float radius)
{
    if (!HasPixels(nav))
        return 0;
    if (SmallRadius(radius))
        return 1;
    Unsplit<eWord16>(nav, radius, true, false);
    return 1;
}
long CBlur::GaussianBlurH(CImage16* image, float radius)
{
    if (!image || !image->HasPixels())
        return 0;
    CImNav16 nav(image);
    return GaussianBlurH(nav, radius);
}

long CBlur::GaussianBlurV(CImNav16& nav, float radius)
{
    if (!HasPixels(nav))
        return 0;
    if (SmallRadius(radius))
        return 1;
    Unsplit<eWord16>(nav, radius, false, true);
    return 1;
}
long CBlur::GaussianBlurV(CImage16* image, float radius)
{
    if (!image || !image->HasPixels())
        return 0;
    CImNav16 nav(image);
    return GaussianBlurV(nav, radius);
}

// --- Colour ---

long CBlur::GaussianBlurRGB(CImage* image, float radius, const gCRect* rect)
{
    return ColourImage(image, radius, rect, eBoth, false);
}
long CBlur::GaussianBlurRGB(CImNav& nav, float radius)
{
    return Colour(nav, radius, eBoth, false);
}
long CBlur::GaussianBlurRGBH(CImage* image, float radius, const gCRect* rect)
{
    return ColourImage(image, radius, rect, eRowsOnly, false);
}
long CBlur::GaussianBlurRGBH(CImNav& nav, float radius)
{
    return Colour(nav, radius, eRowsOnly, false);
}
long CBlur::GaussianBlurRGBV(CImage* image, float radius, const gCRect* rect)
{
    return ColourImage(image, radius, rect, eColumnsOnly, false);
}
long CBlur::GaussianBlurRGBV(CImNav& nav, float radius)
{
    return Colour(nav, radius, eColumnsOnly, false);
}
long CBlur::GaussianBlurRGBA(CImage* image, float radius, const gCRect* rect)
{
    return ColourImage(image, radius, rect, eBoth, true);
}
long CBlur::GaussianBlurRGBA(CImNav& nav, float radius)
{
    return Colour(nav, radius, eBoth, true);
}
long CBlur::GaussianBlurRGBAH(CImage* image, float radius, const gCRect* rect)
{
    return ColourImage(image, radius, rect, eRowsOnly, true);
}
long CBlur::GaussianBlurRGBAH(CImNav& nav, float radius)
{
    return Colour(nav, radius, eRowsOnly, true);
}
long CBlur::GaussianBlurRGBAV(CImage* image, float radius, const gCRect* rect)
{
    return ColourImage(image, radius, rect, eColumnsOnly, true);
}
long CBlur::GaussianBlurRGBAV(CImNav& nav, float radius)
{
    return Colour(nav, radius, eColumnsOnly, true);
}

// --- Copies between the halves ---

long CBlur::CopyFromHiToLow16(CImage* image)
{
    return CopyHalves(image, true);
}
long CBlur::CopyFromHiToLow16(CImNav& nav)
{
    return CopyHalves(nav, true);
}
long CBlur::CopyFromLowToHi16(CImage* image)
{
    return CopyHalves(image, false);
}
long CBlur::CopyFromLowToHi16(CImNav& nav)
{
    return CopyHalves(nav, false);
}
