#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "PluginChannelLayout.h"

// A filter plug-in's reads and writes of a map's cells through the host's
// buffer. One to one the cells are exchanged row by row through a cursor;
// a read at another scale is the cursor's resampled copy, and a write at
// another scale is refused, since it would have to invent cells.
//
// Every field of the buffer that sizes a walk is checked once before it
// starts, so that the loops below address rows and samples without checks of
// their own.

using namespace PluginChannels;

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmapplugin
{
// Positions of the resampled copy are 16.16 in signed 32 bits.
constexpr int64_t kMaxSide = 32767;

int32_t Clamp32(int64_t value, int32_t low, int32_t high)
{
    return int32_t(std::clamp<int64_t>(value, low, high));
}

// --- Get, one to one ---

// The cell's colour at the writer's depth, grey taken at 8 bits first: at
// 16 bits each byte b becomes b × 257, which the writer turns into the
// plug-in sample b × 32768 / 255.
template <bool Wide> SColour OneToOne(uint32_t colour)
{
    SColour c;
    const uint32_t scale = Wide ? 257 : 1;
    c.c[0] = ((colour >> 16) & 0xFF) * scale;
    c.c[1] = ((colour >> 8) & 0xFF) * scale;
    c.c[2] = (colour & 0xFF) * scale;
    c.c[3] = (colour >> 24) * scale;
    c.grey = ((((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3) * scale;
    return c;
}

template <class Writer>
long GetRows(CPaintCellNav& nav, const CPSFilterImageBuffer& buffer, int32_t columns, int32_t rows,
             const Writer& write)
{
    const size_t pixelBytes = size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
    for (int32_t k = 0; k < rows; ++k)
    {
        nav.StartAt(0, k);
        unsigned char* out = ActiveRow(buffer, k);
        for (int32_t x = 0; x < columns; ++x, out += pixelBytes)
        {
            const CPaintCell* cell = nav.GetNext(1);
            write(out, OneToOne<Writer::kWide>(cell ? cell->m_pxColour.Value() : 0));
        }
    }
    return 0;
}

// --- Set, one to one ---

template <bool Wide> uint32_t ReadByte(const unsigned char* in)
{
    if constexpr (Wide)
        return ToByte(Load16(in));
    else
        return *in;
}

// Grey with alpha replaces the whole cell: the plug-in has given all there
// is of the paint, so it lands dry and flat.
template <bool Wide> struct SGreyAlphaSetter
{
    CPaintCell operator()(const CPaintCell&, const unsigned char* in) const
    {
        CPaintCell cell;
        cell.m_pxColour = CPixel(ReadByte<Wide>(in + (Wide ? 2 : 1)) << 24 | ReadByte<Wide>(in) * 0x010101u);
        return cell;
    }
};

// One grey plane changes the alpha byte alone, or makes the colour an opaque
// grey; relief, shine, wet flag and metal stay.
template <bool Wide> struct SGreySetter
{
    int32_t alphaOnly;

    CPaintCell operator()(CPaintCell cell, const unsigned char* in) const
    {
        const uint32_t v = ReadByte<Wide>(in);
        cell.m_pxColour = CPixel(alphaOnly ? (cell.m_pxColour.Value() & 0x00FFFFFFu) | v << 24
                                           : 0xFF000000u | v * 0x010101u);
        return cell;
    }
};

// Each channel of the range replaces its byte of the colour; the others and
// the rest of the cell stay.
template <bool Wide> struct SColourSetter
{
    int32_t first;
    int32_t count;

    CPaintCell operator()(CPaintCell cell, const unsigned char* in) const
    {
        static constexpr uint32_t kShift[4] = {16, 8, 0, 24};
        uint32_t colour = cell.m_pxColour.Value();
        for (int32_t i = 0; i < count; ++i)
        {
            const uint32_t shift = kShift[first + i];
            colour = (colour & ~(0xFFu << shift)) | ReadByte<Wide>(in + i * (Wide ? 2 : 1)) << shift;
        }
        cell.m_pxColour = CPixel(colour);
        return cell;
    }
};

// The cursor's write step with the result known before the step: where the
// cursor holds the tile the cell is changed in place; elsewhere the cell is
// the zero cell, and a tile is made only when the result there is paint, so
// writing nothing over empty regions costs no memory. A tile that cannot be
// made leaves its pixels unwritten and the walk goes on; the caller hears 5.
template <class Setter>
long SetRows(CPaintCellNav& nav, const CPSFilterImageBuffer& buffer, int32_t columns, int32_t rows,
             const Setter& set)
{
    static constexpr CPaintCell kZero{};
    const size_t pixelBytes = size_t(buffer.m_nPlanes) * size_t(buffer.m_nBytesPerSample);
    bool lost = false;
    for (int32_t k = 0; k < rows; ++k)
    {
        nav.StartAt(0, k);
        const unsigned char* in = ActiveRow(buffer, k);
        for (int32_t x = 0; x < columns; ++x, in += pixelBytes)
        {
            if (nav.m_pCell && nav.m_nCellsLeft >= 0)
            {
                CPaintCell* cell = nav.GetNext(1);
                *cell = set(*cell, in);
                continue;
            }
            const CPaintCell result = set(kZero, in);
            const bool paint = !result.IsEmpty();
            if (CPaintCell* cell = nav.GetNext(paint ? 0 : 1))
                *cell = set(*cell, in);
            else if (paint)
                lost = true;
        }
    }
    return lost ? 5 : 0;
}

long SetOneToOne(CPaintCellNav& nav, const CPluginFilterTargetImageData& data, int32_t columns, int32_t rows)
{
    const CPSFilterImageBuffer& buffer = *data.m_pBuffer;
    // The layout's check has held the channel range to 0 .. 3.
    const int32_t count = data.m_nHiPlane - data.m_nLoPlane + 1;
    switch (buffer.m_nType)
    {
    case CPSFilterImageBuffer::kTypeGray8:
        return buffer.m_nPlanes == 2 ? SetRows(nav, buffer, columns, rows, SGreyAlphaSetter<false>{})
                                     : SetRows(nav, buffer, columns, rows, SGreySetter<false>{data.m_nLoPlane != 0});
    case CPSFilterImageBuffer::kTypeGray16:
        return buffer.m_nPlanes == 2 ? SetRows(nav, buffer, columns, rows, SGreyAlphaSetter<true>{})
                                     : SetRows(nav, buffer, columns, rows, SGreySetter<true>{data.m_nLoPlane != 0});
    case CPSFilterImageBuffer::kTypeRGB8:
        return SetRows(nav, buffer, columns, rows, SColourSetter<false>{data.m_nLoPlane, count});
    default:
        return SetRows(nav, buffer, columns, rows, SColourSetter<true>{data.m_nLoPlane, count});
    }
}
} // namespace paintcellmapplugin

long CPaintCellMap::GetSetPluginChannelData(CPluginFilterTargetImageData* data, int32_t set)
{
    if (const long result = CheckLayout(data); result != 0)
        return result;
    CPSFilterImageBuffer& buffer = *data->m_pBuffer;
    const gCRect rect = data->m_Rect;
    // 64-bit: the record's corners may lie anywhere in 32 bits.
    const int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    if (right < left || bottom < top)
        return 6;
    const int64_t bw = buffer.m_nWidth, bh = buffer.m_nHeight;
    const int64_t mw = Width(), mh = Height();
    // The part of the rectangle on the map; its sides are taken in 64 bits
    // and a rectangle off the map exchanges nothing.
    const int64_t sourceLeft = std::max<int64_t>(left, 0), sourceTop = std::max<int64_t>(top, 0);
    const int64_t sourceRight = std::min(right, mw), sourceBottom = std::min(bottom, mh);
    const bool onMap = sourceRight > sourceLeft && sourceBottom > sourceTop;
    const gCRect source = onMap ? gCRect(int32_t(sourceLeft), int32_t(sourceTop), int32_t(sourceRight),
                                         int32_t(sourceBottom))
                                : gCRect();

    if (right - left == bw && bottom - top == bh)
    {
        // The part of the buffer that faces the map: as far in as the
        // rectangle starts before the map, as far short as it ends past it.
        const gCRect area(paintcellmapplugin::Clamp32(left < 0 ? -left : 0, 0, int32_t(bw)), paintcellmapplugin::Clamp32(top < 0 ? -top : 0, 0, int32_t(bh)),
                          paintcellmapplugin::Clamp32(right > mw ? mw + bw - right : bw, 0, int32_t(bw)),
                          paintcellmapplugin::Clamp32(bottom > mh ? mh + bh - bottom : bh, 0, int32_t(bh)));
        if (!onMap || area.Width() <= 0 || area.Height() <= 0)
            return 0;
        buffer.SetActiveArea(area);
        CPaintCellNav nav(this, &source);
        const int32_t columns = std::min(nav.m_nAreaWidth, buffer.m_ActiveArea.Width());
        const int32_t rows = std::min(nav.m_nAreaHeight, buffer.m_ActiveArea.Height());
        if (columns <= 0 || rows <= 0)
            return 0;
        if (set)
            return paintcellmapplugin::SetOneToOne(nav, *data, columns, rows);
        return WithWriter(*data, [&](const auto& write) { return paintcellmapplugin::GetRows(nav, buffer, columns, rows, write); });
    }

    // Writing at another scale would have to invent or drop cells.
    if (set)
        return 6;
    if (right == left || bottom == top || bw == 0 || bh == 0)
        return 0;
    const float sx = float(bw) / float(right - left), sy = float(bh) / float(bottom - top);
    float areaLeft = 0.0f, areaTop = 0.0f, areaRight = float(bw), areaBottom = float(bh);
    if (left < 0)
        areaLeft = float(-left) * sx;
    if (top < 0)
        areaTop = float(-top) * sy;
    if (right > mw)
        areaRight = float(bw) - sx * float(right - mw);
    if (bottom > mh)
        areaBottom = float(bh) - sy * float(bottom - mh);
    // Clamped before the conversion, which is undefined for floats out of
    // range; rounded half away from zero.
    auto whole = [](float v, int64_t high) { return int32_t(std::round(std::clamp(v, 0.0f, float(high)))); };
    const gCRect area(whole(areaLeft, bw), whole(areaTop, bh), whole(areaRight, bw), whole(areaBottom, bh));
    if (!onMap || area.Width() <= 0 || area.Height() <= 0)
        return 0;
    if (source.Width() > paintcellmapplugin::kMaxSide || source.Height() > paintcellmapplugin::kMaxSide || area.Width() > paintcellmapplugin::kMaxSide ||
        area.Height() > paintcellmapplugin::kMaxSide)
        return 6;
    buffer.SetActiveArea(area);
    CPaintCellNav nav(this, &source);
    return nav.CopyLocalToPluginChannelData(data);
}
