#pragma once
// Small pieces the renderer's and the screen drawing's files share. Internal
// to the canvas library.
#include <algorithm>
#include <cstdint>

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
// Runs every band record through the entry, on the pool's workers when
// there is more than one (a band the pool cannot take runs here), and waits
// for all. The first band's error in band order, 0 when all succeeded.
template <class TRecord> long RunBands(TRecord* records, size_t count, void (*entry)(void*))
{
    if (count == 1)
    {
        entry(&records[0]);
        return records[0].m_nResult;
    }
    {
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (size_t i = 0; i < count; ++i)
            if (group.RunThread(entry, &records[i]) != 0)
                entry(&records[i]);
        group.WaitForThreads();
    }
    for (size_t i = 0; i < count; ++i)
        if (records[i].m_nResult)
            return records[i].m_nResult;
    return 0;
}
} // namespace RendererSupport
