// A filter plug-in's pixel requests while it runs: the selection mask, the
// composite of the document, another layer's cells or the filtered layer's
// buffers, one rectangle and one range of channels at a time, exchanged
// through the host's buffer.
//
// The buffer comes from a plug-in: every field that sizes a walk is checked
// once before the walk starts, so that the loops below address rows and
// samples without checks of their own. A request that cannot be served
// leaves the buffer as it was.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CLayerManager.h"

#include "CCanvasFace.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav24.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage24.h"
#include "CLayer.h"
#include "CPSFilterImageBuffer.h"
#include "CPaintCellMap.h"
#include "CPluginFilterTargetImageData.h"
#include "PluginChannelLayout.h"

using namespace PluginChannels;

namespace
{
// Scaled reads step through the image in 16.16 fixed point held in 32 bits.
constexpr int64_t kMaxScaledSide = 32767;

// The byte of red in a 32-bit pixel: the canvas keeps red in bits 16 to 23,
// the filter buffers keep it in the lowest byte.
constexpr int kCanvasRed = 16;
constexpr int kPluginRed = 0;

// --- The buffer ---

// True when the buffer can take the request without a sample falling
// outside its block: a known type whose sample size matches it, one plane
// for the mask, one or two for grey, and for colour a non-empty channel range
// that fits the planes of a pixel; rows at least a pixel row long, all of
// them inside the block.
bool BufferServes(const CPluginFilterTargetImageData& data, long kind)
{
    const CPSFilterImageBuffer& buffer = *data.m_pBuffer;
    const int32_t type = buffer.m_nType;
    if (type < CPSFilterImageBuffer::kTypeGray8 || type > CPSFilterImageBuffer::kTypeRGB16)
        return false;
    if (buffer.m_nBytesPerSample != (IsWide(type) ? 2 : 1))
        return false;
    if (buffer.m_nWidth < 0 || buffer.m_nHeight < 0 || buffer.m_nPlanes < 1)
        return false;
    if (kind == 0)
    {
        if (buffer.m_nPlanes != 1)
            return false;
    }
    else if (IsGrey(type))
    {
        if (buffer.m_nPlanes > 2)
            return false;
    }
    else
    {
        // A range that runs backwards moves nothing; one wider than a pixel
        // would write into the next pixel and past the row's end.
        const int64_t count = int64_t(data.m_nHiPlane) - int64_t(data.m_nLoPlane) + 1;
        if (count < 1 || count > buffer.m_nPlanes)
            return false;
    }
    const int64_t pixelRow = int64_t(buffer.m_nWidth) * buffer.m_nPlanes * buffer.m_nBytesPerSample;
    if (int64_t(buffer.m_nRowBytes) < pixelRow)
        return false;
    if (buffer.m_nWidth == 0 || buffer.m_nHeight == 0)
        return true;
    if (!buffer.m_pData)
        return false;
    const uint64_t needed =
        uint64_t(buffer.m_nHeight - 1) * uint64_t(buffer.m_nRowBytes) + uint64_t(pixelRow);
    return needed <= uint64_t(buffer.m_nCount);
}

// --- Colours and selection amounts ---

// A 32-bit pixel at the writers' depth (bytes, or bytes × 257 for 16-bit
// buffers), its grey taken at 8 bits first.
template <int Red, bool Wide> SColour ColourOf(uint32_t v)
{
    const uint32_t scale = Wide ? 257 : 1;
    const uint32_t r = (v >> Red) & 0xFF, g = (v >> 8) & 0xFF, b = (v >> (16 - Red)) & 0xFF;
    SColour c;
    c.c[0] = r * scale;
    c.c[1] = g * scale;
    c.c[2] = b * scale;
    c.c[3] = (v >> 24) * scale;
    c.grey = ((r + g + b) / 3) * scale;
    return c;
}

// The colour writer for ranges that reach past the four channels: such a
// channel has its place in the buffer but nothing of the pixel to put there,
// so its sample is left as it is.
template <bool Wide> struct SColourAnyWriter
{
    static constexpr bool kWide = Wide;
    int32_t first;
    int32_t count;

    void operator()(unsigned char* out, const SColour& colour) const
    {
        const uint32_t keep = colour.c[3] ? ~0u : 0u;
        for (int32_t i = 0; i < count; ++i)
        {
            const int64_t channel = int64_t(first) + i;
            if (channel < 0 || channel > 3)
                continue;
            if constexpr (Wide)
                Store16(out + 2 * i, FromWide(colour.c[channel] & keep));
            else
                out[i] = uint8_t(colour.c[channel] & keep);
        }
    }
};

// The writer of the buffer's layout for a colour or grey get; the layout has
// passed BufferServes.
template <class Walk> void WithGetWriter(const CPluginFilterTargetImageData& data, Walk&& walk)
{
    const int32_t type = data.m_pBuffer->m_nType;
    if (!IsGrey(type) && (data.m_nLoPlane < 0 || data.m_nHiPlane > 3))
    {
        const int32_t count = int32_t(int64_t(data.m_nHiPlane) - data.m_nLoPlane + 1);
        if (IsWide(type))
            walk(SColourAnyWriter<true>{data.m_nLoPlane, count});
        else
            walk(SColourAnyWriter<false>{data.m_nLoPlane, count});
        return;
    }
    (void)WithWriter(data,
                     [&](const auto& write)
                     {
                         walk(write);
                         return 0L;
                     });
}

// The selection a mask value leaves: its low and high bytes both take away
// (a high byte of 255 lies outside the selection).
inline uint32_t Amount8(uint32_t mask)
{
    return (255 - (mask & 0xFF)) * (255 - (mask >> 8)) / 255;
}
inline uint32_t Amount16(uint32_t mask)
{
    return (255 - (mask & 0xFF)) * (255 - (mask >> 8)) * 32768 / 65025;
}
// How much of the pixel lies outside, 0 .. 255, as the buffer's sample of
// the selection.
inline void PutOutside(unsigned char* out, uint32_t outside, bool wide)
{
    if (wide)
        Store16(out, 0x8000 - outside * 32768 / 255);
    else
        *out = uint8_t(255 - outside);
}

// --- One to one ---

void GetMaskRows(const CImNav16& nav, const CPSFilterImageBuffer& buffer, int32_t columns,
                 int32_t rows)
{
    const bool wide = IsWide(buffer.m_nType);
    for (int32_t k = 0; k < rows; ++k)
    {
        const uint16_t* in = nav.Row(k);
        unsigned char* out = ActiveRow(buffer, k);
        if (wide)
            for (int32_t x = 0; x < columns; ++x)
                Store16(out + 2 * x, Amount16(in[x]));
        else
            for (int32_t x = 0; x < columns; ++x)
                out[x] = uint8_t(Amount8(in[x]));
    }
}

template <int Red, class Writer>
void GetColourRows(const CImNav& nav, const CPSFilterImageBuffer& buffer, int32_t columns,
                   int32_t rows, const Writer& write)
{
    const size_t pixelBytes = size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
    for (int32_t k = 0; k < rows; ++k)
    {
        const CPixel* in = nav.Row(k);
        unsigned char* out = ActiveRow(buffer, k);
        for (int32_t x = 0; x < columns; ++x, out += pixelBytes)
            write(out, ColourOf<Red, Writer::kWide>(in[x].Value()));
    }
}

template <bool Wide> uint8_t ReadByte(const unsigned char* in)
{
    if constexpr (Wide)
        return uint8_t(ToByte(Load16(in)));
    else
        return *in;
}

// Setters write one pixel of the target (4 bytes red, green, blue, alpha,
// or 3 bytes red, green, blue) from one pixel of the buffer.
template <bool Wide, int Bytes> struct SGreyAlphaPut
{
    void operator()(unsigned char* px, const unsigned char* in) const
    {
        const uint8_t grey = ReadByte<Wide>(in);
        px[0] = px[1] = px[2] = grey;
        if constexpr (Bytes == 4)
            px[3] = ReadByte<Wide>(in + (Wide ? 2 : 1));
    }
};

template <bool Wide, int Bytes> struct SGreyPut
{
    void operator()(unsigned char* px, const unsigned char* in) const
    {
        px[0] = px[1] = px[2] = ReadByte<Wide>(in);
        if constexpr (Bytes == 4)
            px[3] = 255;
    }
};

// Only a 32-bit target has an alpha byte to take the sample.
template <bool Wide> struct SAlphaPut
{
    void operator()(unsigned char* px, const unsigned char* in) const
    {
        px[3] = ReadByte<Wide>(in);
    }
};

template <bool Wide, int Bytes> struct SChannelPut
{
    int32_t first;
    int32_t count;

    void operator()(unsigned char* px, const unsigned char* in) const
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const int64_t channel = int64_t(first) + i;
            if (channel >= 0 && channel < Bytes)
                px[channel] = ReadByte<Wide>(in + i * (Wide ? 2 : 1));
        }
    }
};

template <int Bytes, class Put>
void SetRows(unsigned char* pixels, int32_t rowBytes, const CPSFilterImageBuffer& buffer,
             int32_t columns, int32_t rows, const Put& put)
{
    const size_t pixelBytes = size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
    for (int32_t k = 0; k < rows; ++k)
    {
        unsigned char* px = pixels + size_t(k) * size_t(rowBytes);
        const unsigned char* in = ActiveRow(buffer, k);
        for (int32_t x = 0; x < columns; ++x, px += Bytes, in += pixelBytes)
            put(px, in);
    }
}

template <bool Wide, int Bytes>
void SetDepth(unsigned char* pixels, int32_t rowBytes, const CPluginFilterTargetImageData& data,
              int32_t columns, int32_t rows)
{
    const CPSFilterImageBuffer& buffer = *data.m_pBuffer;
    if (!IsGrey(buffer.m_nType))
    {
        const int32_t count = int32_t(int64_t(data.m_nHiPlane) - data.m_nLoPlane + 1);
        SetRows<Bytes>(pixels, rowBytes, buffer, columns, rows,
                       SChannelPut<Wide, Bytes>{data.m_nLoPlane, count});
    }
    else if (buffer.m_nPlanes == 2)
        SetRows<Bytes>(pixels, rowBytes, buffer, columns, rows, SGreyAlphaPut<Wide, Bytes>{});
    else if (data.m_nLoPlane == 0)
        SetRows<Bytes>(pixels, rowBytes, buffer, columns, rows, SGreyPut<Wide, Bytes>{});
    else if constexpr (Bytes == 4)
        SetRows<Bytes>(pixels, rowBytes, buffer, columns, rows, SAlphaPut<Wide>{});
    // A 24-bit target has no alpha to set.
}

template <int Bytes>
void SetTargetRows(unsigned char* pixels, int32_t rowBytes,
                   const CPluginFilterTargetImageData& data, int32_t columns, int32_t rows)
{
    if (IsWide(data.m_pBuffer->m_nType))
        SetDepth<true, Bytes>(pixels, rowBytes, data, columns, rows);
    else
        SetDepth<false, Bytes>(pixels, rowBytes, data, columns, rows);
}

// --- Scaled reads ---

// 16.16 positions of one axis: the step and where the first sample lies.
struct SAxis
{
    int64_t step;
    int64_t start;
};

// The fraction of a position eased by the smooth step 3f² − 2f³, so that
// the blend between two image pixels lingers near each of them.
inline int32_t Eased(int64_t position)
{
    const uint64_t f = uint64_t(position) & 0xFFFF;
    const uint64_t s = (((f * f) >> 16) * (0x30000 - 2 * f)) >> 16;
    return int32_t((position & ~int64_t(0xFFFF)) + int64_t(s));
}

template <class Sample>
void Interpolate(const CPSFilterImageBuffer& buffer, SAxis ax, SAxis ay, Sample&& sample)
{
    const int32_t columns = buffer.m_ActiveArea.Width(), rows = buffer.m_ActiveArea.Height();
    const size_t pixelBytes = size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
    for (int32_t i = 0; i < rows; ++i)
    {
        const int32_t y = Eased(i * ay.step + ay.start);
        unsigned char* out = ActiveRow(buffer, i);
        for (int32_t j = 0; j < columns; ++j, out += pixelBytes)
            sample(out, Eased(j * ax.step + ax.start), y);
    }
}

// The image cells that buffer sample `index` covers along one axis: at
// least one, never past the image's end.
inline void BoxSpan(int64_t index, int64_t step, int32_t side, int32_t& from, int32_t& to)
{
    from = int32_t(std::min<int64_t>((index * step) >> 16, side - 1));
    to = int32_t(std::clamp<int64_t>((index + 1) * step >> 16, from + 1, side));
}

template <class Average>
void AverageBoxes(const CPSFilterImageBuffer& buffer, SAxis ax, SAxis ay, int32_t width,
                  int32_t height, Average&& average)
{
    const int32_t columns = buffer.m_ActiveArea.Width(), rows = buffer.m_ActiveArea.Height();
    const size_t pixelBytes = size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
    for (int32_t i = 0; i < rows; ++i)
    {
        int32_t y0, y1;
        BoxSpan(i, ay.step, height, y0, y1);
        unsigned char* out = ActiveRow(buffer, i);
        for (int32_t j = 0; j < columns; ++j, out += pixelBytes)
        {
            int32_t x0, x1;
            BoxSpan(j, ax.step, width, x0, x1);
            average(out, x0, x1, y0, y1);
        }
    }
}

// Colour: each channel weighted by alpha over the box, alpha by its area.
uint32_t BoxColour(const CImNav& nav, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    uint64_t n = 0, c0 = 0, c8 = 0, c16 = 0;
    for (int32_t y = y0; y < y1; ++y)
    {
        const CPixel* row = nav.Row(y);
        for (int32_t x = x0; x < x1; ++x)
        {
            const uint32_t v = row[x].Value(), a = v >> 24;
            n += a;
            c0 += (v & 0xFF) * a;
            c8 += ((v >> 8) & 0xFF) * a;
            c16 += ((v >> 16) & 0xFF) * a;
        }
    }
    if (n == 0)
        return 0;
    const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
    return uint32_t(n / count) << 24 | uint32_t(c16 / n) << 16 | uint32_t(c8 / n) << 8 |
           uint32_t(c0 / n);
}

// Mask: the outside amount 255 − selection averaged over the box.
uint32_t BoxOutside(const CImNav16& nav, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    uint64_t sum = 0;
    for (int32_t y = y0; y < y1; ++y)
    {
        const uint16_t* row = nav.Row(y);
        for (int32_t x = x0; x < x1; ++x)
            sum += 255 - Amount8(row[x]);
    }
    return uint32_t(sum / (uint64_t(x1 - x0) * uint64_t(y1 - y0)));
}

template <int Red>
void ScaledColour(const CImNav& nav, const CPluginFilterTargetImageData& data, SAxis ax, SAxis ay,
                  bool interpolate)
{
    const CPSFilterImageBuffer& buffer = *data.m_pBuffer;
    WithGetWriter(
        data,
        [&](const auto& write)
        {
            constexpr bool kWide = std::decay_t<decltype(write)>::kWide;
            if (interpolate)
                Interpolate(buffer, ax, ay,
                            [&](unsigned char* out, int32_t x, int32_t y)
                            { write(out, ColourOf<Red, kWide>(nav.SubSample(x, y).Value())); });
            else
                AverageBoxes(buffer, ax, ay, nav.m_nWidth, nav.m_nHeight,
                             [&](unsigned char* out, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
                             { write(out, ColourOf<Red, kWide>(BoxColour(nav, x0, x1, y0, y1))); });
        });
}

void ScaledMask(const CImNav16& nav, const CPSFilterImageBuffer& buffer, SAxis ax, SAxis ay,
                bool interpolate)
{
    const bool wide = IsWide(buffer.m_nType);
    if (interpolate)
        // The high bytes alone: the outside amount, 0 to 255.
        Interpolate(buffer, ax, ay,
                    [&](unsigned char* out, int32_t x, int32_t y)
                    { PutOutside(out, nav.SubSample(x, y, 1), wide); });
    else
        AverageBoxes(buffer, ax, ay, nav.m_nWidth, nav.m_nHeight,
                     [&](unsigned char* out, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
                     { PutOutside(out, BoxOutside(nav, x0, x1, y0, y1), wide); });
}

SAxis AxisFor(int64_t side, int64_t active)
{
    SAxis a;
    a.step = side * 65536 / active;
    a.start = a.step < 0x8000 ? -0x8000 : a.step - 0x10000;
    return a;
}

int32_t RoundedInto(double v, int32_t high)
{
    return int32_t(std::round(std::clamp(v, 0.0, double(high))));
}

// The image one request reads or writes: the mask (16 bits), a 32-bit
// image in the canvas's or the plug-in's byte order, or the 24-bit target.
struct SImages
{
    CImage16* mask = nullptr;
    CImage* image32 = nullptr;
    CImage24* image24 = nullptr;
    bool canvasOrder = false;

    CImageBase* Any() const
    {
        if (mask)
            return mask;
        if (image32)
            return image32;
        return image24;
    }
    bool DepthsHold() const
    {
        return (!mask || mask->GetBitsPerPixel() == 16) &&
               (!image32 || image32->GetBitsPerPixel() == 32) &&
               (!image24 || image24->GetBitsPerPixel() == 24);
    }
};

// Source (the image's part, clipped) against the buffer's active area of
// the same size.
void ExchangeOneToOne(const SImages& images, const CPluginFilterTargetImageData& data,
                      const gCRect& source, long set)
{
    const CPSFilterImageBuffer& buffer = *data.m_pBuffer;
    const int32_t width = buffer.m_ActiveArea.Width(), height = buffer.m_ActiveArea.Height();
    if (images.mask)
    {
        CImNav16 nav(images.mask, &source);
        GetMaskRows(nav, buffer, std::min(nav.m_nWidth, width), std::min(nav.m_nHeight, height));
        return;
    }
    if (images.image24)
    {
        CImNav24 nav(images.image24, &source);
        if (nav.IsLocked())
            SetTargetRows<3>(reinterpret_cast<unsigned char*>(nav.Row(0)), nav.m_nRowBytes, data,
                             std::min(nav.m_nWidth, width), std::min(nav.m_nHeight, height));
        return;
    }
    CImNav nav(images.image32, &source);
    if (!nav.IsLocked())
        return;
    const int32_t columns = std::min(nav.m_nWidth, width), rows = std::min(nav.m_nHeight, height);
    if (set)
        SetTargetRows<4>(reinterpret_cast<unsigned char*>(nav.Row(0)), nav.m_nRowBytes, data,
                         columns, rows);
    else if (images.canvasOrder)
        WithGetWriter(data, [&](const auto& write)
                      { GetColourRows<kCanvasRed>(nav, buffer, columns, rows, write); });
    else
        WithGetWriter(data, [&](const auto& write)
                      { GetColourRows<kPluginRed>(nav, buffer, columns, rows, write); });
}

// Source resampled into the buffer's whole active area.
void ReadScaled(const SImages& images, const CPluginFilterTargetImageData& data,
                const gCRect& source)
{
    const CPSFilterImageBuffer& buffer = *data.m_pBuffer;
    const SAxis ax = AxisFor(source.Width(), buffer.m_ActiveArea.Width());
    const SAxis ay = AxisFor(source.Height(), buffer.m_ActiveArea.Height());
    // Shrinking by less than 2 along both axes interpolates; more averages,
    // unless the plug-in asks for interpolation at every scale.
    const bool interpolate = (ay.step <= 0x1FFFF && ax.step < 0x20000) || data.m_fInterpolate;
    if (images.mask)
    {
        CImNav16 nav(images.mask, &source);
        if (nav.IsLocked() && nav.m_nWidth == source.Width() && nav.m_nHeight == source.Height())
            ScaledMask(nav, buffer, ax, ay, interpolate);
        return;
    }
    if (!images.image32)
        return;
    CImNav nav(images.image32, &source);
    if (!nav.IsLocked() || nav.m_nWidth != source.Width() || nav.m_nHeight != source.Height())
        return;
    if (images.canvasOrder)
        ScaledColour<kCanvasRed>(nav, data, ax, ay, interpolate);
    else
        ScaledColour<kPluginRed>(nav, data, ax, ay, interpolate);
}
} // namespace

long CLayerManager::ProcessPluginFilterImageData(CPluginFilterTargetImageData* data, long set)
{
    if (!data)
        return 6;
    if (data->m_fMask)
        return set ? 0 : GetSetPluginMaskCompChannelData(data, 0, 0);
    const int64_t index = data->m_nLayer;
    if (index < 0 || index >= m_aLayers.GetSize())
        return set ? 6 : GetSetPluginMaskCompChannelData(data, 1, 0);
    auto* layer = dynamic_cast<CLayer*>(m_aLayers[long(index)]);
    if (!layer || !layer->LayerHasPaintMap())
        return 6;
    if (index == m_nFilterLayer)
        return GetSetPluginMaskCompChannelData(data, 2, set);
    const long result = layer->PaintCellMap().GetSetPluginChannelData(data, set ? 1 : 0);
    if (result == 0)
        data->m_fFromLayer = 1;
    return result;
}

long CLayerManager::GetSetPluginMaskCompChannelData(CPluginFilterTargetImageData* data, long kind,
                                                    long set)
{
    if (!data || !data->m_pBuffer || kind < 0 || kind > 2 || (set && kind != 2))
        return 0;
    if (kind == 2 && (!m_imFilterTarget || !m_imFilterSource))
        return 0;
    SImages images;
    if (kind == 0)
    {
        if (m_pCanvas && m_pCanvas->HasSelectionMask())
            images.mask = dynamic_cast<CImage16*>(m_pCanvas->SelectionMask());
    }
    else if (kind == 1)
    {
        images.image32 = m_pCanvas ? m_pCanvas->CompositeImage() : nullptr;
        images.canvasOrder = true;
    }
    else if (!set)
        images.image32 = dynamic_cast<CImage*>(m_imFilterSource.get());
    else
    {
        images.image32 = dynamic_cast<CImage*>(m_imFilterTarget.get());
        images.image24 = dynamic_cast<CImage24*>(m_imFilterTarget.get());
    }
    CImageBase* image = images.Any();
    if (!image || !image->HasPixels() || !images.DepthsHold() || !BufferServes(*data, kind))
        return 0;

    CPSFilterImageBuffer& buffer = *data->m_pBuffer;
    // 64-bit: the record's corners may lie anywhere in 32 bits.
    const int64_t left = data->m_Rect.left, top = data->m_Rect.top;
    const int64_t right = data->m_Rect.right, bottom = data->m_Rect.bottom;
    if (right < left || bottom < top)
        return 0;
    const int64_t bw = buffer.m_nWidth, bh = buffer.m_nHeight;
    const int64_t iw = image->GetWidth(), ih = image->GetHeight();
    const int64_t sourceLeft = std::max<int64_t>(left, 0), sourceTop = std::max<int64_t>(top, 0);
    const int64_t sourceRight = std::min(right, iw), sourceBottom = std::min(bottom, ih);
    if (sourceRight <= sourceLeft || sourceBottom <= sourceTop)
        return 0;
    const gCRect source{int32_t(sourceLeft), int32_t(sourceTop), int32_t(sourceRight),
                        int32_t(sourceBottom)};

    if (right - left == bw && bottom - top == bh)
    {
        // The part of the buffer facing the image: as far in as the
        // rectangle starts before it, as far short as it ends past it.
        const gCRect area(int32_t(sourceLeft - left), int32_t(sourceTop - top),
                          int32_t(bw - (right - sourceRight)),
                          int32_t(bh - (bottom - sourceBottom)));
        if (area.Width() <= 0 || area.Height() <= 0)
            return 0;
        buffer.SetActiveArea(area);
        ExchangeOneToOne(images, *data, source, set);
        return 0;
    }

    // Writing at another scale would have to invent or drop pixels.
    if (set || right == left || bottom == top || bw == 0 || bh == 0)
        return 0;
    const double sx = double(bw) / double(right - left), sy = double(bh) / double(bottom - top);
    const gCRect area(
        RoundedInto(left < 0 ? double(-left) * sx : 0.0, int32_t(bw)),
        RoundedInto(top < 0 ? double(-top) * sy : 0.0, int32_t(bh)),
        RoundedInto(right > iw ? double(bw) - sx * double(right - iw) : double(bw), int32_t(bw)),
        RoundedInto(bottom > ih ? double(bh) - sy * double(bottom - ih) : double(bh), int32_t(bh)));
    if (area.Width() <= 0 || area.Height() <= 0)
        return 0;
    if (source.Width() > kMaxScaledSide || source.Height() > kMaxScaledSide ||
        area.Width() > kMaxScaledSide || area.Height() > kMaxScaledSide)
        return 0;
    buffer.SetActiveArea(area);
    ReadScaled(images, *data, source);
    return 0;
}
