#include <algorithm>
#include <cstdint>
#include <cstring>

#include "CMemBlockT.h"
#include "CPaintCellNav.h"
#include "CPaintCellResample.h"
#include "PluginChannelLayout.h"
#include "gCMaths.h"

// The cursor's colours resampled into a plug-in buffer's active area, for a
// plug-in that reads a layer at another scale than its own (a preview or a
// scaled read). When the cursor's rectangle is at least twice the area along
// either axis every pixel is an alpha-weighted box average of the cells it
// covers, unless the exchange asks for interpolation at every scale;
// otherwise every pixel is a bilinear sample with smooth weights and the
// edges clamped. 16-bit buffers are averaged and blended at 16 bits, so a
// scaled read loses no precision to an 8-bit step.
//
// Source rows are read once through StartAt and read steps into a two-row
// cache.

using namespace PaintCellResample;
using namespace PluginChannels;

namespace
{
// --- Box average ---

struct SSum : SColourSum
{
    // Channels averaged by alpha, alpha by the area: a lone opaque cell among
    // absent ones keeps its colour and only thins out. At 16 bits each sum is
    // scaled by 257 before the division, not the 8-bit result after it.
    template <bool Wide> SColour Average(uint64_t area) const
    {
        SColour colour{};
        if (alpha == 0)
            return colour;
        const uint64_t scale = Wide ? 257 : 1;
        colour.c[0] = uint32_t(red * scale / alpha);
        colour.c[1] = uint32_t(green * scale / alpha);
        colour.c[2] = uint32_t(blue * scale / alpha);
        colour.c[3] = uint32_t(alpha * scale / area);
        colour.grey = (colour.c[0] + colour.c[1] + colour.c[2]) / 3;
        return colour;
    }
};

// --- Bilinear sample ---

SColour Split8(uint32_t colour)
{
    SColour c;
    c.c[0] = (colour >> 16) & 0xFF;
    c.c[1] = (colour >> 8) & 0xFF;
    c.c[2] = colour & 0xFF;
    c.c[3] = colour >> 24;
    c.grey = (c.c[0] + c.c[1] + c.c[2]) / 3;
    return c;
}

SColour Split16(uint64_t colour)
{
    SColour c;
    c.c[0] = uint32_t(colour >> 32) & 0xFFFF;
    c.c[1] = uint32_t(colour >> 16) & 0xFFFF;
    c.c[2] = uint32_t(colour) & 0xFFFF;
    c.c[3] = uint32_t(colour >> 48);
    c.grey = (c.c[0] + c.c[1] + c.c[2]) / 3;
    return c;
}

// Each byte b becomes b × 257, alpha on top.
uint64_t Widen(uint32_t colour)
{
    const uint64_t a = colour >> 24, r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return (a * 257) << 48 | (r * 257) << 32 | (g * 257) << 16 | (b * 257);
}

// The cursor's colours, 0 where there is no tile.
void TakeColour(uint32_t* out, const CPaintCell* cell)
{
    *out = cell ? cell->m_pxColour.Value() : 0;
}
using CColourRows = CNavRows<uint32_t, TakeColour>;

template <class Writer>
long BoxCopy(CColourRows& rows, const CPSFilterImageBuffer& buffer, int32_t stepX, int32_t stepY, const Writer& write)
{
    const int32_t dw = buffer.m_ActiveArea.Width(), dh = buffer.m_ActiveArea.Height();
    CMemBlockT<SSpan> spansX, spansY;
    CMemBlockT<SSum> sums;
    if (!spansX.Resize(static_cast<unsigned long>(dw), 0) || !spansY.Resize(static_cast<unsigned long>(dh), 0) ||
        !sums.Resize(static_cast<unsigned long>(dw), 0))
        return 5;
    MakeSpans(spansX.m_pData, dw, stepX);
    MakeSpans(spansY.m_pData, dh, stepY);
    const size_t pixelBytes = size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
    for (int32_t j = 0; j < dh; ++j)
    {
        const SSpan span = spansY.m_pData[j];
        std::memset(static_cast<void*>(sums.m_pData), 0, size_t(dw) * sizeof(SSum));
        for (int32_t y = span.first; y < span.end; ++y)
        {
            const uint32_t* row = rows.Row(y);
            for (int32_t i = 0; i < dw; ++i)
                for (int32_t x = spansX.m_pData[i].first; x < spansX.m_pData[i].end; ++x)
                    sums.m_pData[i].AddColour(row[x]);
        }
        unsigned char* out = ActiveRow(buffer, j);
        const uint64_t blockRows = uint64_t(span.end - span.first);
        for (int32_t i = 0; i < dw; ++i, out += pixelBytes)
        {
            const uint64_t area = blockRows * uint64_t(spansX.m_pData[i].end - spansX.m_pData[i].first);
            write(out, sums.m_pData[i].template Average<Writer::kWide>(area));
        }
    }
    return 0;
}

template <class Writer>
long BilinearCopy(CColourRows& rows, const CPSFilterImageBuffer& buffer, int32_t sw, int32_t sh, int32_t stepX,
                  int32_t stepY, const Writer& write)
{
    const int32_t dw = buffer.m_ActiveArea.Width(), dh = buffer.m_ActiveArea.Height();
    CMemBlockT<STap> tapsX, tapsY;
    if (!tapsX.Resize(static_cast<unsigned long>(dw), 0) || !tapsY.Resize(static_cast<unsigned long>(dh), 0))
        return 5;
    MakeTaps(tapsX.m_pData, dw, sw, stepX, true);
    MakeTaps(tapsY.m_pData, dh, sh, stepY, true);
    const size_t pixelBytes = size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
    for (int32_t j = 0; j < dh; ++j)
    {
        const STap ty = tapsY.m_pData[j];
        const uint32_t* top = rows.Row(ty.a);
        const uint32_t* bottom = rows.Row(ty.b);
        unsigned char* out = ActiveRow(buffer, j);
        for (int32_t i = 0; i < dw; ++i, out += pixelBytes)
        {
            const STap tx = tapsX.m_pData[i];
            if constexpr (Writer::kWide)
                write(out, Split16(SafeBlerp64(Widen(top[tx.a]), Widen(top[tx.b]), Widen(bottom[tx.a]),
                                               Widen(bottom[tx.b]), tx.weight16, ty.weight16)));
            else
                write(out, Split8(SafeBlerp(top[tx.a], top[tx.b], bottom[tx.a], bottom[tx.b], tx.weight,
                                            ty.weight)));
        }
    }
    return 0;
}
} // namespace

long CPaintCellNav::CopyLocalToPluginChannelData(CPluginFilterTargetImageData* data)
{
    if (const long result = CheckLayout(data); result != 0)
        return result;
    const CPSFilterImageBuffer& buffer = *data->m_pBuffer;
    if (CheckActiveArea(buffer) != 0)
        return 6;
    const int32_t sw = m_nAreaWidth, sh = m_nAreaHeight;
    const int32_t dw = buffer.m_ActiveArea.Width(), dh = buffer.m_ActiveArea.Height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return 0;
    if (!SidesFit(sw, sh, dw, dh))
        return 6;
    const int32_t stepX = StepOf(sw, dw), stepY = StepOf(sh, dh);
    const bool box = UsesBox(stepX, stepY) && data->m_fInterpolate == 0;

    CColourRows rows(*this);
    if (!rows.Allocate())
        return 5;
    return WithWriter(*data,
                      [&](const auto& write)
                      {
                          return box ? BoxCopy(rows, buffer, stepX, stepY, write)
                                     : BilinearCopy(rows, buffer, sw, sh, stepX, stepY, write);
                      });
}
