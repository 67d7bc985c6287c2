// The filters the tests run, one shared library each, chosen by
// PIGMORA_TEST_PLUGIN: they walk the image tile by tile as plug-ins
// commonly do, and each misbehaves in its own way.
#include <cstring>
#include <stdexcept>

#include "FilterPluginAbi.h"

// These have to be macros because the #if lines compare them; the preprocessor would read an
// enumerator's name as 0.
#define PASS_THROUGH 1
#define INVERT 2
#define CHANNELS 3
#define THROWS 4
#define CANCELS 5
#define OUT_OF_BOUNDS 6

namespace
{
// The next tile after the current one, or empty rectangles at the end.
void NextTile(FilterRecord* r, bool first)
{
    // The tile height serves as the width too, with 256 where the host gives none.
    const int16_t tile = r->outTileHeight > 0 ? r->outTileHeight : 256;
    // The position is kept in outRect alone, so the walk relies on the host leaving it unchanged
    // between calls.
    Rect16 next = first ? Rect16{0, 0, 0, 0} : r->outRect;
    if (first)
        next.top = next.left = 0;
    else
    {
        next.left = int16_t(next.left + tile);
        // Tiles go left to right, then down. With tiles of 256 on an area 300 wide and 200 high,
        // left is 0, then 256, then 512 wraps to a row at 256, which is below the area and ends
        // the walk.
        if (next.left >= r->filterRect.right)
        {
            next.left = 0;
            next.top = int16_t(next.top + tile);
        }
    }
    if (next.top >= r->filterRect.bottom)
    {
        // Empty rectangles tell the host that no tile is left.
        r->inRect = r->outRect = Rect16{0, 0, 0, 0};
        return;
    }
    // The last tile of a row or column is cut at the edge, so in that example the second tile runs
    // from 256 to 300.
    next.right = int16_t(next.left + tile > r->filterRect.right ? r->filterRect.right : next.left + tile);
    next.bottom = int16_t(next.top + tile > r->filterRect.bottom ? r->filterRect.bottom : next.top + tile);
    r->inRect = r->outRect = next;
}

void CopyTile(FilterRecord* r, bool invert)
{
    // One rectangle and one plane range serve both buffers, which holds because the start call and
    // NextTile set input and output alike. Row and column steps may still differ, so each buffer
    // uses its own.
    const Rect16& t = r->outRect;
    const int32_t w = t.right - t.left, h = t.bottom - t.top;
    const int32_t planes = r->outHiPlane - r->outLoPlane + 1;
    for (int32_t y = 0; y < h; ++y)
    {
        const auto* in = static_cast<const uint8_t*>(r->inData) + y * r->inRowBytes;
        auto* out = static_cast<uint8_t*>(r->outData) + y * r->outRowBytes;
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p)
            {
                const uint8_t v = in[x * r->inColumnBytes + p];
                // Colour planes inverted, transparency kept.
                out[x * r->outColumnBytes + p] = invert && r->outLoPlane + p < 3 ? uint8_t(255 - v) : v;
            }
    }
}
} // namespace

// C linkage and default visibility let the host find the entry point by its plain name.
extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, FilterRecord* r, intptr_t*,
                                                                 int16_t* result)
{
    *result = noErr;
    switch (selector)
    {
    case filterSelectorStart:
        r->inLoPlane = r->outLoPlane = 0;
        // The plane range includes its last index, hence planes - 1.
        r->inHiPlane = r->outHiPlane = int16_t(r->planes - 1);
        NextTile(r, true);
#if PIGMORA_TEST_PLUGIN == OUT_OF_BOUNDS
        // A tile past the image's corner.
        r->outRect.right = int16_t(r->filterRect.right + 10);
        r->outRect.bottom = int16_t(r->filterRect.bottom + 10);
        // No input is asked for, so the output rectangle is what reaches outside the image.
        r->inRect = Rect16{0, 0, 0, 0};
#endif
        break;
    case filterSelectorContinue:
#if PIGMORA_TEST_PLUGIN == THROWS
        // The tile at the corner is still copied, so the failure comes after output has been
        // written. An image that fits in one tile does not throw.
        if (r->outRect.top > 0 || r->outRect.left > 0)
            throw std::runtime_error("a plug-in's own failure");
#endif
#if PIGMORA_TEST_PLUGIN == OUT_OF_BOUNDS
        if (r->outData)
            for (int32_t y = 0; y < r->outRect.bottom - r->outRect.top; ++y)
                std::memset(static_cast<uint8_t*>(r->outData) + y * r->outRowBytes, 0x5A,
                            size_t(r->outRect.right - r->outRect.left) * size_t(r->outColumnBytes));
        // One fill ends the run; the break leaves the common copying below unused in this build.
        r->outRect = Rect16{0, 0, 0, 0};
        break;
#endif
#if PIGMORA_TEST_PLUGIN == CHANNELS
        // Reads the target's first channel through its port.
        if (r->documentInfo && r->documentInfo->targetCompositeChannels && r->channelPortProcs)
        {
            // One pixel at the top left is read, and the port's own result becomes the filter's.
            // The run then ends without writing output.
            uint8_t pixel = 0;
            const VRect one{0, 0, 1, 1};
            PSScaling scaling{one, one};
            PixelMemoryDesc memory{&pixel, 8, 8, 0, 8};
            VRect wrote{};
            *result = r->channelPortProcs->readPixelsProc(r->documentInfo->targetCompositeChannels->port, &scaling,
                                                          &one, &memory, &wrote);
        }
        r->inRect = r->outRect = Rect16{0, 0, 0, 0};
        break;
#endif
        CopyTile(r, PIGMORA_TEST_PLUGIN == INVERT);
#if PIGMORA_TEST_PLUGIN == CANCELS
        // Asks to stop after writing its first tile.
        *result = userCanceledErr;
        break;
#endif
        // Progress is reported before NextTile, while outRect still holds the finished tile; after
        // the last tile its top would be back at 0.
        if (r->progressProc)
            r->progressProc(r->outRect.top, r->filterRect.bottom);
        NextTile(r, false);
        break;
    default:
        break;
    }
}
