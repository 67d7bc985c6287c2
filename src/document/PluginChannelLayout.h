#pragma once
#include <cstdint>
#include <cstring>

#include "CPSFilterImageBuffer.h"
#include "CPluginFilterTargetImageData.h"

// The sample layouts of a filter plug-in's exchange buffer, shared by the
// map's one-to-one exchange and the cursor's resampled copy: the checks that
// keep every sample inside the buffer's block, the conversions between paint
// bytes and plug-in samples, and one writer per layout.
namespace PluginChannels
{
// --- Conversions ---

// 16-bit plug-in samples run from 0 to 32768, not to 65535.
inline uint32_t FromWide(uint32_t v16)
{
    return uint32_t(uint64_t(v16) * 32768u / 65535u);
}
// A byte as a plug-in sample; the same as FromWide of the byte × 257.
inline uint32_t FromByte(uint32_t v8)
{
    return v8 * 32768u / 255u;
}
// A plug-in sample back to a byte. Rounded, so that a sample read and written
// back unchanged gives the byte it came from: truncating would lose one level
// of most bytes on every pass of a filter that leaves them alone. Samples past
// 32768 are out of range and saturate rather than wrap.
inline uint32_t ToByte(uint32_t sample)
{
    return sample >= 32768u ? 255u : (sample * 255u + 16384u) >> 15;
}

inline uint32_t Load16(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store16(unsigned char* p, uint32_t v)
{
    const uint16_t s = uint16_t(v);
    std::memcpy(p, &s, sizeof s);
}

// --- Layout ---

inline bool IsGrey(int32_t type)
{
    return type == CPSFilterImageBuffer::kTypeGray8 || type == CPSFilterImageBuffer::kTypeGray16;
}
inline bool IsWide(int32_t type)
{
    return type == CPSFilterImageBuffer::kTypeGray16 || type == CPSFilterImageBuffer::kTypeRGB16;
}

// 0 when the exchange can be carried out inside the buffer's block: a known
// type whose sample size matches it, non-negative sides, a channel range within
// 0 .. 3, one or two planes for grey, as many planes as the colour channels
// moved, and rows at least a pixel row long that all lie in the block.
// Otherwise 6. Checked once before a walk, so that no pixel needs a check of
// its own, and before anything counts the channels: the plug-in's plane
// numbers may be anything. The active area is the caller's to check: the map
// sets it itself.
[[nodiscard]] inline long CheckLayout(const CPluginFilterTargetImageData* data)
{
    if (!data || !data->m_pBuffer)
        return 6;
    const CPSFilterImageBuffer& buffer = *data->m_pBuffer;
    const int32_t type = buffer.m_nType;
    if (type < CPSFilterImageBuffer::kTypeGray8 || type > CPSFilterImageBuffer::kTypeRGB16)
        return 6;
    if (buffer.m_nBytesPerSample != (IsWide(type) ? 2 : 1))
        return 6;
    if (buffer.m_nWidth < 0 || buffer.m_nHeight < 0 || buffer.m_nPlanes < 1)
        return 6;
    if (data->m_nLoPlane < 0 || data->m_nHiPlane > 3 || data->m_nLoPlane > data->m_nHiPlane)
        return 6;
    if (IsGrey(type))
    {
        if (buffer.m_nPlanes > 2)
            return 6;
    }
    else if (data->m_nHiPlane - data->m_nLoPlane + 1 > buffer.m_nPlanes)
        return 6;
    const int64_t pixelRow = int64_t(buffer.m_nWidth) * buffer.m_nPlanes * buffer.m_nBytesPerSample;
    if (int64_t(buffer.m_nRowBytes) < pixelRow)
        return 6;
    if (buffer.m_nWidth == 0 || buffer.m_nHeight == 0)
        return 0;
    if (!buffer.m_pData)
        return 6;
    const uint64_t needed = uint64_t(buffer.m_nHeight - 1) * uint64_t(buffer.m_nRowBytes) + uint64_t(pixelRow);
    return needed <= uint64_t(buffer.m_nCount) ? 0 : 6;
}

// 0 when the active area lies inside the buffer with its sides in order.
[[nodiscard]] inline long CheckActiveArea(const CPSFilterImageBuffer& buffer)
{
    const gCRect& a = buffer.m_ActiveArea;
    return a.left >= 0 && a.top >= 0 && a.left <= a.right && a.top <= a.bottom && a.right <= buffer.m_nWidth &&
                   a.bottom <= buffer.m_nHeight
               ? 0
               : 6;
}

// The first byte of row `row` of the active area.
inline unsigned char* ActiveRow(const CPSFilterImageBuffer& buffer, int32_t row)
{
    return buffer.m_pData + size_t(buffer.m_ActiveArea.top + row) * size_t(buffer.m_nRowBytes) +
           size_t(buffer.m_ActiveArea.left) * size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
}

// --- Writers: one pixel of paint in the buffer's layout ---
//
// A colour arrives as red, green, blue and alpha in c[0 .. 3] (bytes for the
// 8-bit layouts, 0 .. 65535 for the 16-bit ones) with its grey worked out by
// the caller, since the one-to-one and the resampled exchange take it at
// different depths. Paint without alpha shows nothing: its leftover colour
// bits are not handed out, in grey as in colour.
struct SColour
{
    uint32_t c[4];
    uint32_t grey;
};

template <bool Wide> struct SGreyWriter
{
    static constexpr bool kWide = Wide;
    int32_t twoPlanes;
    int32_t alphaOnly;

    static void Put(unsigned char* out, uint32_t v)
    {
        if constexpr (Wide)
            Store16(out, FromWide(v));
        else
            *out = uint8_t(v);
    }
    void operator()(unsigned char* out, const SColour& colour) const
    {
        const uint32_t alpha = colour.c[3];
        const uint32_t grey = alpha ? colour.grey : 0;
        if (twoPlanes)
        {
            Put(out, grey);
            Put(out + (Wide ? 2 : 1), alpha);
        }
        else
            Put(out, alphaOnly ? alpha : grey);
    }
};

// `All`: the four channels in order, the common request, with the channel
// loop unrolled by the compiler.
template <bool Wide, bool All = false> struct SColourWriter
{
    static constexpr bool kWide = Wide;
    int32_t first;
    int32_t count;

    void operator()(unsigned char* out, const SColour& colour) const
    {
        const int32_t from = All ? 0 : first;
        const int32_t n = All ? 4 : count;
        // Without alpha every channel reads as 0.
        const uint32_t keep = colour.c[3] ? ~0u : 0u;
        for (int32_t i = 0; i < n; ++i)
        {
            if constexpr (Wide)
                Store16(out + 2 * i, FromWide(colour.c[from + i]) & keep);
            else
                out[i] = uint8_t(colour.c[from + i] & keep);
        }
    }
};

// Calls `walk` with the writer of the buffer's layout, whose depth tells the
// caller which colours to hand it; the layout must have passed CheckLayout.
template <class Walk> long WithWriter(const CPluginFilterTargetImageData& data, Walk&& walk)
{
    const CPSFilterImageBuffer& buffer = *data.m_pBuffer;
    const SGreyWriter<false> grey8{buffer.m_nPlanes == 2, data.m_nLoPlane != 0};
    const SGreyWriter<true> grey16{buffer.m_nPlanes == 2, data.m_nLoPlane != 0};
    switch (buffer.m_nType)
    {
    case CPSFilterImageBuffer::kTypeGray8:
        return walk(grey8);
    case CPSFilterImageBuffer::kTypeGray16:
        return walk(grey16);
    default:
        break;
    }
    // Counted only for a colour layout, whose channel range the check has
    // held to 0 .. 3.
    const int32_t count = data.m_nHiPlane - data.m_nLoPlane + 1;
    switch (buffer.m_nType)
    {
    case CPSFilterImageBuffer::kTypeRGB8:
        if (count == 4)
            return walk(SColourWriter<false, true>{0, 4});
        return walk(SColourWriter<false>{data.m_nLoPlane, count});
    default:
        if (count == 4)
            return walk(SColourWriter<true, true>{0, 4});
        return walk(SColourWriter<true>{data.m_nLoPlane, count});
    }
}
} // namespace PluginChannels
