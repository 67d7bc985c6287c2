#include <algorithm>
#include <cstdint>
#include <cstring>

#include "CMemBlockT.h"
#include "CPaintCellNav.h"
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
// Positions are 16.16 in signed 32 bits: sides of 32768 or more are refused
// before anything is written. Source rows are read once through StartAt and
// read steps into a two-row cache; box sums are 64-bit.

using namespace PluginChannels;

namespace
{
constexpr int32_t kMaxSide = 32767;

int32_t StepOf(int32_t source, int32_t destination)
{
    return int32_t((uint32_t(source) << 16) / uint32_t(destination));
}

// --- Box average ---

struct SSpan
{
    int32_t first;
    int32_t end;
};

void MakeSpans(SSpan* spans, int32_t count, int32_t step)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t first = int32_t((int64_t(i) * step) >> 16);
        const int32_t next = int32_t((int64_t(i + 1) * step) >> 16);
        spans[i] = {first, std::max(first + 1, next)};
    }
}

// Absent cells add nothing but count in the area.
struct SSum
{
    uint64_t alpha, red, green, blue;

    void Add(uint32_t colour)
    {
        const uint32_t a = colour >> 24;
        alpha += a;
        red += ((colour >> 16) & 0xFF) * a;
        green += ((colour >> 8) & 0xFF) * a;
        blue += (colour & 0xFF) * a;
    }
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

// One column's or row's two source neighbours and its smooth weight at both
// depths.
struct STap
{
    int32_t a;
    int32_t b;
    uint32_t weight8;
    uint32_t weight16;
};

void MakeTaps(STap* taps, int32_t count, int32_t sourceSide, int32_t step)
{
    // Beyond doubling the first sample sits half a cell before the first
    // cell; otherwise one step less one cell from it, which puts the last
    // sample on the last cell.
    const int32_t offset = step <= 0x7FFF ? -0x8000 : step - 0x10000;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t p = offset + i * step;
        STap& tap = taps[i];
        if (p < 0)
            tap.a = tap.b = 0;
        else
        {
            tap.a = std::min(p >> 16, sourceSide - 1);
            tap.b = tap.a >= sourceSide - 1 ? tap.a : tap.a + 1;
        }
        // 3f² - 2f³ of the fraction; the product stays below 2^32 for every
        // f (it grows with f and is 0xFFFFFFFC at 0xFFFF).
        const uint32_t f = uint32_t(p) & 0xFFFF;
        const uint32_t s = ((f * f) >> 16) * (0x30000u - 2 * f);
        tap.weight8 = s >> 24;
        tap.weight16 = s >> 16;
    }
}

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

// Rows of the cursor's colours, 0 where there is no tile. The last two rows
// stay, so that neighbouring destination rows that share a source row read it
// once.
class CColourRows
{
public:
    explicit CColourRows(CPaintCellNav& nav) : m_Nav(nav), m_nWidth(nav.m_nAreaWidth) {}

    bool Allocate() { return m_Buffer.Resize(2 * static_cast<unsigned long>(m_nWidth), 0) != 0; }

    const uint32_t* Row(int32_t y)
    {
        for (int slot = 0; slot < 2; ++slot)
            if (m_aRow[slot] == y)
            {
                m_nRecent = slot;
                return Slot(slot);
            }
        const int slot = 1 - m_nRecent;
        Read(y, Slot(slot));
        m_aRow[slot] = y;
        m_nRecent = slot;
        return Slot(slot);
    }

private:
    uint32_t* Slot(int slot) { return m_Buffer.m_pData + ptrdiff_t(slot) * m_nWidth; }
    void Read(int32_t y, uint32_t* out)
    {
        m_Nav.StartAt(0, y);
        for (int32_t x = 0; x < m_nWidth; ++x)
        {
            const CPaintCell* cell = m_Nav.GetNext(1);
            out[x] = cell ? cell->m_pxColour.Value() : 0;
        }
    }

    CPaintCellNav& m_Nav;
    int32_t m_nWidth;
    CMemBlockT<uint32_t> m_Buffer;
    int32_t m_aRow[2] = {-1, -1};
    int m_nRecent = 0;
};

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
                    sums.m_pData[i].Add(row[x]);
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
    MakeTaps(tapsX.m_pData, dw, sw, stepX);
    MakeTaps(tapsY.m_pData, dh, sh, stepY);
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
                write(out, Split8(SafeBlerp(top[tx.a], top[tx.b], bottom[tx.a], bottom[tx.b], tx.weight8,
                                            ty.weight8)));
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
    if (sw > kMaxSide || sh > kMaxSide || dw > kMaxSide || dh > kMaxSide)
        return 6;
    const int32_t stepX = StepOf(sw, dw), stepY = StepOf(sh, dh);
    const bool box = (stepX > 0x1FFFF || stepY > 0x1FFFF) && data->m_fInterpolate == 0;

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
