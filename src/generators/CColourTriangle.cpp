#include "CColourTriangle.h"

#include <utility>

#include "CImNav.h"

namespace
{
int64_t Nearest(float v)
{
    return int64_t(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// Beyond this a corner lies so far off any navigator that the fixed-point
// steps could not hold it.
constexpr float kFar = 1.0e8f;

bool Usable(float v)
{
    return v > -kFar && v < kFar;
}

// A corner's channels (alpha, red, green, blue), each widened to the byte
// repeated (c × 257).
struct CWide
{
    int64_t c[4];
    explicit CWide(CPixel p)
    {
        c[0] = int64_t(p.A()) * 257;
        c[1] = int64_t(p.R()) * 257;
        c[2] = int64_t(p.G()) * 257;
        c[3] = int64_t(p.B()) * 257;
    }
};

// One edge from a start corner to an end corner: its column on a row and
// the carried channel values there.
struct CEdge
{
    int64_t x0, x1, row0;
    int64_t factor;
    const CWide* start;
    const CWide* end;

    int64_t Parameter(int64_t row) const { return (row - row0) * factor; }
    int64_t X(int64_t row) const { return x0 + ((Parameter(row) * (x1 - x0)) >> 16); }
    // The carried value (channel × 256) at the row. The carried values are
    // 32-bit and may wrap: only bits 16 to 23 are read.
    uint32_t Value(int64_t row, int k) const
    {
        const uint32_t product =
            uint32_t(uint64_t(Parameter(row)) * uint64_t(end->c[k] - start->c[k]));
        return uint32_t(uint64_t(start->c[k]) * 256u) + uint32_t(int32_t(product) >> 8);
    }
};

void FillRows(CImNav& nav, int64_t from, int64_t to, const CEdge& a, const CEdge& b,
              const uint32_t step[4])
{
    const int64_t width = nav.m_nWidth;
    if (from < 0)
        from = 0;
    if (to > nav.m_nHeight)
        to = nav.m_nHeight;
    for (int64_t i = from; i < to; ++i)
    {
        const int64_t xa = a.X(i), xb = b.X(i);
        const CEdge& left = xa <= xb ? a : b;
        const int64_t l = xa <= xb ? xa : xb, r = xa <= xb ? xb : xa;
        uint32_t value[4];
        for (int k = 0; k < 4; ++k)
            value[k] = left.Value(i, k);
        int64_t x = l;
        if (x < 0)
        {
            for (int k = 0; k < 4; ++k)
                value[k] += step[k] * uint32_t(uint64_t(-x));
            x = 0;
        }
        const int64_t stop = r < width ? r : width;
        CPixel* row = nav.Row(int32_t(i));
        for (; x < stop; ++x)
        {
            row[x] = CPixel((value[0] >> 16) & 255, (value[1] >> 16) & 255, (value[2] >> 16) & 255,
                            (value[3] >> 16) & 255);
            for (int k = 0; k < 4; ++k)
                value[k] += step[k];
        }
    }
}
} // namespace

CColourTriangle::CColourTriangle() = default;

CColourTriangle::~CColourTriangle() = default;

long CColourTriangle::DrawTriangle(CImNav& nav)
{
    if (!nav.m_pPixels)
        return 0;
    for (const CCorner& c : m_aCorners)
        if (!Usable(c.x) || !Usable(c.y))
            return 0;
    // By row, ties keeping the lower index on top.
    const CCorner* order[3] = {&m_aCorners[0], &m_aCorners[1], &m_aCorners[2]};
    if (order[1]->y < order[0]->y)
        std::swap(order[0], order[1]);
    if (order[2]->y < order[1]->y)
    {
        std::swap(order[1], order[2]);
        if (order[1]->y < order[0]->y)
            std::swap(order[0], order[1]);
    }
    const int64_t W = nav.m_nWidth, H = nav.m_nHeight;
    const int64_t r = Nearest(order[0]->y), u = Nearest(order[1]->y), v = Nearest(order[2]->y);
    const int64_t w = Nearest(order[0]->x), A = Nearest(order[1]->x), B = Nearest(order[2]->x);
    if (r >= H || v < 0 || (w < 0 && A < 0 && B < 0) || (w >= W && A >= W && B >= W) || r == v)
        return 0;

    const CWide top(order[0]->colour), middle(order[1]->colour), bottom(order[2]->colour);
    uint32_t step[4];
    for (int k = 0; k < 4; ++k)
    {
        int64_t s;
        if (u == r)
        {
            if (A == w)
                return 0;
            s = ((middle.c[k] - top.c[k]) * 256) / (A - w);
        }
        else if (v == u)
        {
            if (B == A)
                return 0;
            s = ((bottom.c[k] - middle.c[k]) * 256) / (B - A);
        }
        else
        {
            // The long edge where it passes the middle corner's row.
            const int64_t U = w + (B - w) * (u - r) / (v - r);
            const int64_t at = top.c[k] + (bottom.c[k] - top.c[k]) * (u - r) / (v - r);
            const int64_t b = U - A;
            if (b == 0)
                return 0;
            s = ((at - middle.c[k]) * 256) / b;
        }
        step[k] = uint32_t(uint64_t(s));
    }

    const CEdge longEdge{w, B, r, 65536 / (v - r), &top, &bottom};
    if (u > r)
    {
        const CEdge upper{w, A, r, 65536 / (u - r), &top, &middle};
        FillRows(nav, r, u < H ? u : H, longEdge, upper, step);
    }
    if (u < H && v != u)
    {
        const CEdge lower{A, B, u, 65536 / (v - u), &middle, &bottom};
        FillRows(nav, u, v < H ? v : H, lower, longEdge, step);
    }
    return 0;
}
