// Run-length blocks from outside: a small header (depth, form, size), then
// the block. A block that passes the check is read by every reader: from
// every row start, on across rows, two rows at a time, and through a second
// reader sharing it.
#include <cstring>
#include <initializer_list>

#include "CRLE.h"
#include "CRLE8.h"
#include "CRLEInterp.h"
#include "CRLEInterp8.h"
#include "CRLERef.h"

namespace
{
template <class TRLE> void ReadEverything(TRLE& rle)
{
    const int32_t w = rle.m_nWidth, h = rle.m_nHeight;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x : {0, w / 2, w - 1})
        {
            rle.StartRLE(x, y);
            for (int64_t k = 0; k < int64_t(w) * (h - y) + 2; ++k)
                rle.ReadPixel();
        }
}

template <class TRLE, class TInterp>
void Fill(TRLE& rle, const uint8_t* data, size_t size, int32_t w, int32_t h, long compressed)
{
    const size_t elements = size / sizeof(typename TRLE::Value);
    if (elements && !rle.Resize((unsigned long)elements, 0))
        return;
    if (elements)
        std::memcpy(static_cast<void*>(rle.m_pData), data, elements * sizeof(typename TRLE::Value));
    rle.m_nWidth = w;
    rle.m_nHeight = h;
    rle.m_fCompressed = compressed;
    if (rle.CheckBlock())
    {
        rle.StartRLE(0, 0);
        rle.ReadPixel();
        return;
    }
    ReadEverything(rle);
    TInterp interp(&rle);
    for (int32_t k = -1; k < h; ++k)
    {
        interp.StartInterp(-1, k, k + 1);
        for (int32_t x = 0; x < w; ++x)
            interp.Interp(x, 128, 128);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool eight = data[0] & 1;
    const long compressed = (data[0] >> 1) & 1;
    const int32_t w = data[1] % 64 - 1, h = data[2] % 64 - 1;
    if (eight)
    {
        CRLE8 rle;
        Fill<CRLE8, CRLEInterp8>(rle, data + 3, size - 3, w, h, compressed);
    }
    else
    {
        CRLE rle;
        Fill<CRLE, CRLEInterp>(rle, data + 3, size - 3, w, h, compressed);
        CRLERef ref;
        if (ref.Attach(rle) == 0)
            ReadEverything(ref);
    }
    return 0;
}
