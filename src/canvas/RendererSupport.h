#pragma once
// Small pieces the renderer's and the screen drawing's files share. Internal
// to the canvas library.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "CAppBase.h"
#include "CThreadPool.h"

namespace RendererSupport
{
// Rounds half away from zero (add a half with the value's sign, truncate),
// as every real the renderer turns into an integer is rounded.
inline int32_t Round(float v)
{
    return v >= 0.0f ? int32_t(v + 0.5f) : int32_t(v - 0.5f);
}

// n words from to set to value, four to a store: the loop of a plain fill
// is left a word at a time by the compiler, and a lit row fills two rows
// of the image's width (its paper and its gloss) before its layers.
inline void FillWords(uint32_t* to, size_t n, uint32_t value)
{
    const __m128i v = _mm_set1_epi32(int(value));
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
    for (; i < n; ++i)
        to[i] = value;
}

// The processors work may be split over: 1 without multithreading, without
// a pool or on a single processor, so that the caller runs it alone.
inline long Processors()
{
    if (!CAppBase::m_fMultiThreadEnabled.load() || !CThreadPool::GetApplicationPool())
        return 1;
    return std::max(CAppBase::m_nProcessorCount.load(), 1L);
}

// The band count of a split: twice the processors and one, at most 8.
inline long JobCount(long processors)
{
    return std::min(2 * processors + 1, 8L);
}

// Overexposure of one channel runs half into each of two others; the red
// channel, filled first, passes on what no longer fits in it.
inline void SpillOver(int64_t& from, int64_t& red, int64_t& other, int64_t top)
{
    int64_t e = (from - top) >> 1;
    red += e;
    if (red > top)
    {
        e += red - top;
        red = top;
    }
    other += e;
    from = top;
}

// Runs the overexposure of a colour's channels (each at most `top`) into the
// others, red first, then green, then blue, then green's overflow into red,
// so that a colour too bright for its channels ends at white instead of
// clipping into another hue.
inline void Spill(int64_t& r, int64_t& g, int64_t& b, int64_t top)
{
    if (r > top)
    {
        const int64_t e = (r - top) >> 1;
        b += e;
        g += e;
        r = top;
    }
    if (g > top)
        SpillOver(g, r, b, top);
    if (b > top)
    {
        SpillOver(b, r, g, top);
        if (g > top)
        {
            r = std::min(r + (g - top), top);
            g = top;
        }
    }
}

// A weight in 256ths from a real, held to 0 .. 256 (NaN is 0): opacities
// are stored unchecked, and a weight above 256 would carry the alpha
// product past 32 bits.
inline uint32_t Weight256(float w)
{
    if (!(w > 0.0f))
        return 0;
    if (w >= 256.0f)
        return 256;
    return uint32_t(w + 0.5f);
}
} // namespace RendererSupport

#include <vector>

#include "CThreadGroup.h"

namespace RendererSupport
{
// Runs every band record through the entry and waits for all: the first
// band on the calling thread, the others on the pool's workers (a band the
// pool cannot take runs here too). The first band's error in band order, 0
// when all succeeded.
template <class TRecord> long RunBands(TRecord* records, size_t count, void (*entry)(void*))
{
    if (count == 0)
        return 0;
    {
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (size_t i = 1; i < count; ++i)
            if (group.RunThread(entry, &records[i]) != 0)
                entry(&records[i]);
        entry(&records[0]);
        group.WaitForThreads();
    }
    for (size_t i = 0; i < count; ++i)
        if (records[i].m_nResult)
            return records[i].m_nResult;
    return 0;
}
} // namespace RendererSupport
