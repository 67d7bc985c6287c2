#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "CMemBlockT.h"
#include "CPaintCellNav.h"

// Internal to the document library: the resampling pieces that the cursor's
// stretches and its scaled plug-in read share.
//
// Positions are 16.16 in signed 32 bits, so a side shifted left by 16 must
// fit: sides of 32768 or more are refused before anything is written (with
// them the steps would wrap and a walk would read and write outside both
// rectangles). Within that limit every position stays below 2^31: the last
// position of an axis is at most its step times the destination side, which
// is at most the source side shifted by 16.
namespace PaintCellResample
{
constexpr int32_t kMaxSide = 32767;

// Whether both sides of both rectangles fit in 16.16 positions.
inline bool SidesFit(int32_t sw, int32_t sh, int32_t dw, int32_t dh)
{
    return sw <= kMaxSide && sh <= kMaxSide && dw <= kMaxSide && dh <= kMaxSide;
}

// Source units per destination unit, 16.16; sides are 1 .. 32767.
inline int32_t StepOf(int32_t source, int32_t destination)
{
    return int32_t((uint32_t(source) << 16) / uint32_t(destination));
}

// At two source cells per destination cell or more, sampling would skip
// paint: average instead.
inline bool UsesBox(int32_t stepX, int32_t stepY)
{
    return stepX > 0x1FFFF || stepY > 0x1FFFF;
}

// --- Box average ---

// The source cells [first, end) that one destination cell covers on one axis.
struct SSpan
{
    int32_t first;
    int32_t end;
};

inline void MakeSpans(SSpan* spans, int32_t count, int32_t step)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t first = int32_t((int64_t(i) * step) >> 16);
        const int32_t next = int32_t((int64_t(i + 1) * step) >> 16);
        spans[i] = {first, std::max(first + 1, next)};
    }
}

// Alpha-weighted colour sums over one destination cell's block; 64-bit, since
// a large shrink sums more cells than channel × alpha sums of 32 bits can
// hold. Absent cells add nothing but count in the area. Zeroed by memset.
struct SColourSum
{
    uint64_t alpha, red, green, blue;

    void AddColour(uint32_t colour)
    {
        const uint32_t a = colour >> 24;
        alpha += a;
        red += ((colour >> 16) & 0xFF) * a;
        green += ((colour >> 8) & 0xFF) * a;
        blue += (colour & 0xFF) * a;
    }
};

// --- Bilinear sample ---

// One destination column's or row's two source neighbours and its weight,
// in 256ths and in 65536ths.
struct STap
{
    int32_t a;
    int32_t b;
    uint32_t weight;
    uint32_t weight16;
    // The position lies at or past the first source cell and before the last.
    bool interior;
};

// The smooth curve 3f² - 2f³ of the position's fraction, in 2^32nds. Below
// 2^32 for every f: the product grows with f and is 0xFFFFFFFC at 0xFFFF.
inline uint32_t SmoothCurve(int32_t p)
{
    const uint32_t f = uint32_t(p) & 0xFFFF;
    return ((f * f) >> 16) * (0x30000u - 2 * f);
}

// Weights are the smooth curve or, when not `smooth`, the position's
// fraction itself (bits 8-15 in 256ths).
inline void MakeTaps(STap* taps, int32_t count, int32_t sourceSide, int32_t step, bool smooth)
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
        {
            tap.a = tap.b = 0;
            tap.interior = false;
        }
        else
        {
            tap.a = std::min(p >> 16, sourceSide - 1);
            tap.b = tap.a >= sourceSide - 1 ? tap.a : tap.a + 1;
            tap.interior = tap.a < sourceSide - 1;
        }
        if (smooth)
        {
            const uint32_t s = SmoothCurve(p);
            tap.weight = s >> 24;
            tap.weight16 = s >> 16;
        }
        else
        {
            tap.weight = uint32_t(p >> 8) & 0xFF;
            tap.weight16 = uint32_t(p) & 0xFFFF;
        }
    }
}

// --- Source rows ---

// Rows of a cursor, one element per cell made by `Take` (which must write an
// absent cell, null, as zero), read through one StartAt and one read step
// per column. The last two rows stay, so that neighbouring destination rows
// that share a source row read it once.
template <class T, void (*Take)(T*, const CPaintCell*)> class CNavRows
{
public:
    explicit CNavRows(CPaintCellNav& nav) : m_Nav(nav), m_nWidth(nav.m_nAreaWidth) {}

    bool Allocate() { return m_Buffer.Resize(2 * static_cast<unsigned long>(m_nWidth), 0) != 0; }

    const T* Row(int32_t y)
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
    T* Slot(int slot) { return m_Buffer.m_pData + ptrdiff_t(slot) * m_nWidth; }
    void Read(int32_t y, T* out)
    {
        m_Nav.StartAt(0, y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            Take(out + x, m_Nav.GetNext(1));
    }

    CPaintCellNav& m_Nav;
    int32_t m_nWidth;
    CMemBlockT<T> m_Buffer;
    int32_t m_aRow[2] = {-1, -1};
    int m_nRecent = 0;
};
} // namespace PaintCellResample
