#include "CVoronoi.h"

#include <cmath>

#include "CImNav.h"
#include "CImage.h"
#include "CMemBlockT.h"

namespace
{
constexpr uint32_t kContour = 0xFFFF;

uint32_t Low(uint32_t p)
{
    return p & 0xFFFF;
}
uint32_t High(uint32_t p)
{
    return p >> 16;
}
uint32_t* Row(CImNav& nav, int32_t y)
{
    return reinterpret_cast<uint32_t*>(nav.Row(y));
}

void SetLow(uint32_t& p, uint32_t v)
{
    p = (p & 0xFFFF0000u) | v;
}
void SetHigh(uint32_t& p, uint32_t v)
{
    p = (p & 0xFFFFu) | v << 16;
}

// Two neighbouring heights a (first) and b (second) cross the level when
// one lies below it and the other at or above it; the crossing lies g
// sixteenths past the first. The closeness of each is raised to that of
// the crossing.
void Cross(uint32_t a, uint32_t b, uint32_t level, uint32_t& first, uint32_t& second)
{
    if ((a >= level) == (b >= level))
        return;
    const int64_t g = ((int64_t(level) - int64_t(a)) * 16) / (int64_t(b) - int64_t(a));
    const uint32_t va = uint32_t(int64_t(kContour) - g), vb = uint32_t(int64_t(0xFFEF) + g);
    if (va > first)
        first = va;
    if (vb > second)
        second = vb;
}

bool Fits(const CImNav& nav)
{
    return nav.m_pPixels && nav.m_nWidth <= CVoronoi::kMaxLength &&
           nav.m_nHeight <= CVoronoi::kMaxLength;
}

// The work arrays of the Euclidean passes: the lower envelope of the
// parabolas of one line's closeness points, kept as a stack.
class CEnvelope
{
public:
    bool Init(int32_t length)
    {
        const unsigned long n = (unsigned long)(length > 0 ? length : 1);
        return m_Position.Resize(n, 0) && m_Height.Resize(n, 0) && m_Section.Resize(n, 0) &&
               m_Line.Resize(n, 0);
    }

    // The closeness values of a line in, the distances out (saturated at
    // 0xFFFF); false, with nothing written, for a line without closeness.
    bool Run(int32_t n)
    {
        uint32_t* line = m_Line.m_pData;
        int32_t* vx = m_Position.m_pData;
        int32_t* vy = m_Height.m_pData;
        int32_t* xs = m_Section.m_pData;
        const int64_t end = int64_t(n) * 16;
        int32_t k = 0;
        for (int32_t i = 0; i < n; ++i)
        {
            if (line[i] == 0)
                continue;
            const int32_t p = i * 16, h = int32_t(kContour - line[i]);
            while (k > 0)
            {
                const int64_t s = Intersection(vx[k - 1], vy[k - 1], p, h, end);
                const int64_t before = k >= 2 ? xs[k - 2] : -1;
                if (s <= before)
                {
                    // The top's interval is empty: it lies above the envelope.
                    --k;
                    continue;
                }
                xs[k - 1] = int32_t(s);
                break;
            }
            vx[k] = p;
            vy[k] = h;
            ++k;
        }
        if (k == 0)
            return false;
        xs[k - 1] = int32_t(end + 1);
        int32_t current = 0;
        for (int32_t x = 0; x < n; ++x)
        {
            const int64_t t = int64_t(x) * 16;
            while (t >= xs[current])
                ++current;
            const int64_t dx = t - vx[current], dy = vy[current];
            const float root = std::sqrt(float(dx * dx + dy * dy));
            const int64_t d = int64_t(root + 0.5f);
            line[x] = uint32_t(d > 0xFFFF ? 0xFFFF : d);
        }
        return true;
    }

    uint32_t* Line() { return m_Line.m_pData; }

private:
    // Where the parabolas (t - p)² + h² of two closeness points meet,
    // truncated toward zero and kept within the line.
    static int64_t Intersection(int64_t p1, int64_t h1, int64_t p2, int64_t h2, int64_t end)
    {
        const int64_t dp = p1 - p2;
        int64_t t = p2 + (dp * dp + h1 * h1 - h2 * h2) / (2 * dp);
        return t < 0 ? 0 : t > end ? end : t;
    }

    CMemBlockT<int32_t> m_Position, m_Height, m_Section;
    CMemBlockT<uint32_t> m_Line;
};

void EuclideanRows(CImNav& dst, CEnvelope& envelope)
{
    for (int32_t y = 0; y < dst.m_nHeight; ++y)
    {
        uint32_t* row = Row(dst, y);
        uint32_t* line = envelope.Line();
        for (int32_t x = 0; x < dst.m_nWidth; ++x)
            line[x] = Low(row[x]);
        if (!envelope.Run(dst.m_nWidth))
            continue;
        for (int32_t x = 0; x < dst.m_nWidth; ++x)
            row[x] = line[x];
    }
}

// The level's crossings between each pixel and the one below it, into the
// low halves.
void CrossDown(CImNav& dst, CImNav& src, uint32_t level)
{
    const int32_t w = dst.m_nWidth, h = dst.m_nHeight;
    for (int32_t y = 0; y + 1 < h; ++y)
    {
        uint32_t* out0 = Row(dst, y);
        uint32_t* out1 = Row(dst, y + 1);
        const uint32_t* in0 = reinterpret_cast<const uint32_t*>(src.Row(y));
        const uint32_t* in1 = reinterpret_cast<const uint32_t*>(src.Row(y + 1));
        for (int32_t x = 0; x < w; ++x)
        {
            uint32_t a = Low(out0[x]), b = Low(out1[x]);
            Cross(Low(in0[x]), Low(in1[x]), level, a, b);
            SetLow(out0[x], a);
            SetLow(out1[x], b);
        }
    }
}

// Columns are taken a band at a time, so that the image is read and written
// row by row rather than a pixel per row.
constexpr int32_t kBand = 16;

void EuclideanColumns(CImNav& dst, CEnvelope& envelope, uint32_t* band)
{
    const int32_t h = dst.m_nHeight;
    for (int32_t x0 = 0; x0 < dst.m_nWidth; x0 += kBand)
    {
        const int32_t n = dst.m_nWidth - x0 < kBand ? dst.m_nWidth - x0 : kBand;
        for (int32_t y = 0; y < h; ++y)
        {
            const uint32_t* row = Row(dst, y) + x0;
            for (int32_t k = 0; k < n; ++k)
                band[size_t(k) * size_t(h) + size_t(y)] = High(row[k]);
        }
        bool changed = false;
        for (int32_t k = 0; k < n; ++k)
        {
            uint32_t* column = band + size_t(k) * size_t(h);
            uint32_t* line = envelope.Line();
            for (int32_t y = 0; y < h; ++y)
                line[y] = column[y];
            if (!envelope.Run(h))
                continue;
            changed = true;
            for (int32_t y = 0; y < h; ++y)
                column[y] = line[y];
        }
        if (!changed)
            continue;
        // A column without closeness comes back as it went: its high halves
        // were all 0, and 0 is written again.
        for (int32_t y = 0; y < h; ++y)
        {
            uint32_t* row = Row(dst, y) + x0;
            for (int32_t k = 0; k < n; ++k)
                SetHigh(row[k], band[size_t(k) * size_t(h) + size_t(y)]);
        }
    }
}
} // namespace

void CVoronoi::TraceContour_(CImNav& dst, CImNav& src, uint32_t level)
{
    const int32_t w = dst.m_nWidth, h = dst.m_nHeight;
    for (int32_t y = 0; y < h; ++y)
    {
        uint32_t* out = Row(dst, y);
        const uint32_t* in = reinterpret_cast<const uint32_t*>(src.Row(y));
        for (int32_t x = 0; x < w; ++x)
        {
            if (Low(in[x]) == level)
                SetLow(out[x], kContour);
            if (x + 1 < w)
            {
                uint32_t a = Low(out[x]), b = Low(out[x + 1]);
                Cross(Low(in[x]), Low(in[x + 1]), level, a, b);
                SetLow(out[x], a);
                SetLow(out[x + 1], b);
            }
        }
    }
    CrossDown(dst, src, level);
}

void CVoronoi::ExtrudeContourV_(CImNav& dst, CImNav& src, uint32_t level)
{
    const int32_t w = dst.m_nWidth, h = dst.m_nHeight;
    for (int32_t y = 0; y < h; ++y)
    {
        uint32_t* out = Row(dst, y);
        const uint32_t* in = reinterpret_cast<const uint32_t*>(src.Row(y));
        for (int32_t x = 0; x < w; ++x)
            if (Low(in[x]) == level)
                SetLow(out[x], kContour);
    }
    CrossDown(dst, src, level);
    ExtrudeV_(dst);
}

void CVoronoi::ExtrudeContourH_(CImNav& dst, CImNav& src, uint32_t level)
{
    const int32_t w = dst.m_nWidth, h = dst.m_nHeight;
    for (int32_t y = 0; y < h; ++y)
    {
        uint32_t* out = Row(dst, y);
        const uint32_t* in = reinterpret_cast<const uint32_t*>(src.Row(y));
        for (int32_t x = 0; x < w; ++x)
            if (Low(in[x]) == level)
                SetHigh(out[x], kContour);
        for (int32_t x = 1; x < w; ++x)
        {
            uint32_t a = High(out[x - 1]), b = High(out[x]);
            Cross(Low(in[x - 1]), Low(in[x]), level, a, b);
            SetHigh(out[x - 1], a);
            SetHigh(out[x], b);
        }
    }
    ExtrudeH_(dst);
}

void CVoronoi::ExtrudeV_(CImNav& dst)
{
    const int32_t w = dst.m_nWidth, h = dst.m_nHeight;
    // Row after row, so that the columns are walked side by side.
    for (int32_t y = 1; y < h; ++y)
    {
        const uint32_t* above = Row(dst, y - 1);
        uint32_t* row = Row(dst, y);
        for (int32_t x = 0; x < w; ++x)
        {
            const uint32_t prev = Low(above[x]), v = Low(row[x]);
            if (prev > v + 16)
                row[x] = prev - 16;
        }
    }
    for (int32_t y = h - 2; y >= 0; --y)
    {
        const uint32_t* below = Row(dst, y + 1);
        uint32_t* row = Row(dst, y);
        for (int32_t x = 0; x < w; ++x)
        {
            const uint32_t next = Low(below[x]), v = Low(row[x]);
            if (next > v + 16)
                row[x] = next - 16;
        }
    }
}

void CVoronoi::ExtrudeH_(CImNav& dst)
{
    const int32_t w = dst.m_nWidth, h = dst.m_nHeight;
    for (int32_t y = 0; y < h; ++y)
    {
        uint32_t* row = Row(dst, y);
        for (int32_t x = 1; x < w; ++x)
        {
            const uint32_t prev = High(row[x - 1]), v = High(row[x]);
            if (prev > v + 16)
                SetHigh(row[x], prev - 16);
        }
        for (int32_t x = w - 2; x >= 0; --x)
        {
            const uint32_t next = High(row[x + 1]), v = High(row[x]);
            if (next > v + 16)
                SetHigh(row[x], next - 16);
        }
    }
}

long CVoronoi::EuclideanExtrudeH_(CImNav& dst)
{
    if (!dst.m_pPixels || dst.m_nWidth > kMaxLength)
        return 0;
    CEnvelope envelope;
    if (!envelope.Init(dst.m_nWidth))
        return 5;
    EuclideanRows(dst, envelope);
    return 0;
}

long CVoronoi::EuclideanExtrudeV_(CImNav& dst)
{
    if (!dst.m_pPixels || dst.m_nHeight > kMaxLength)
        return 0;
    CEnvelope envelope;
    CMemBlockT<uint32_t> band;
    if (!envelope.Init(dst.m_nHeight) ||
        !band.Resize((unsigned long)kBand * (unsigned long)(dst.m_nHeight > 0 ? dst.m_nHeight : 1),
                     0))
        return 5;
    EuclideanColumns(dst, envelope, band.m_pData);
    return 0;
}

void CVoronoi::Reflect_(CImNav& dst, CImNav& src, uint32_t level)
{
    for (int32_t y = 0; y < dst.m_nHeight; ++y)
    {
        uint32_t* out = Row(dst, y);
        const uint32_t* in = reinterpret_cast<const uint32_t*>(src.Row(y));
        for (int32_t x = 0; x < dst.m_nWidth; ++x)
        {
            // Distances beyond the coding saturate rather than wrap into the
            // other side's values.
            uint32_t d = Low(out[x]);
            if (d > 0x7FFF)
                d = 0x7FFF;
            out[x] = Low(in[x]) < level ? 0x7FFF - d : 0x8000 + d;
        }
    }
}

long CVoronoi::ContourDistE(CImage* src, uint32_t level, CImage* dst, long fast)
{
    if (!src || !dst || src == dst)
        return 0;
    CImNav s(src), d(dst);
    if (!s.m_pPixels || !d.m_pPixels)
        return 0;
    if (s.m_nWidth != d.m_nWidth || s.m_nHeight != d.m_nHeight || !Fits(d))
        return 0;
    const int32_t w = d.m_nWidth, h = d.m_nHeight;
    CEnvelope envelope;
    CMemBlockT<uint32_t> band;
    if (!envelope.Init(w > h ? w : h) ||
        (!fast && !band.Resize((unsigned long)kBand * (unsigned long)(h > 0 ? h : 1), 0)))
        return 0;
    // Which rows and columns the two Euclidean passes of the full form
    // find no closeness in.
    CMemBlockT<unsigned char> rowEmpty, columnEmpty;
    if (!fast &&
        (!rowEmpty.Resize((unsigned long)h + 1, 1) || !columnEmpty.Resize((unsigned long)w + 1, 1)))
        return 0;

    for (int32_t y = 0; y < h; ++y)
    {
        uint32_t* row = Row(d, y);
        for (int32_t x = 0; x < w; ++x)
            row[x] = 0;
    }

    if (fast)
    {
        TraceContour_(d, s, level);
        ExtrudeV_(d);
        EuclideanRows(d, envelope);
        Reflect_(d, s, level);
        return 1;
    }

    ExtrudeContourV_(d, s, level);
    for (int32_t y = 0; y < h; ++y)
    {
        const uint32_t* row = Row(d, y);
        bool empty = true;
        for (int32_t x = 0; x < w && empty; ++x)
            empty = Low(row[x]) == 0;
        rowEmpty.m_pData[y] = empty;
    }
    EuclideanRows(d, envelope);
    ExtrudeContourH_(d, s, level);
    for (int32_t x = 0; x < w; ++x)
        columnEmpty.m_pData[x] = 1;
    for (int32_t y = 0; y < h; ++y)
    {
        const uint32_t* row = Row(d, y);
        for (int32_t x = 0; x < w; ++x)
            if (High(row[x]))
                columnEmpty.m_pData[x] = 0;
    }
    EuclideanColumns(d, envelope, band.m_pData);
    for (int32_t y = 0; y < h; ++y)
    {
        uint32_t* row = Row(d, y);
        for (int32_t x = 0; x < w; ++x)
        {
            const uint32_t lo = Low(row[x]), hi = High(row[x]);
            // A row (or column) in which the contour left no closeness holds
            // 0 for "unknown", not for "on the contour": the other direction's
            // distance is taken there.
            const bool noRow = rowEmpty.m_pData[y], noColumn = columnEmpty.m_pData[x];
            if (noRow && !noColumn)
                row[x] = hi;
            else if (noColumn && !noRow)
                row[x] = lo;
            else
                row[x] = lo < hi ? lo : hi;
        }
    }
    Reflect_(d, s, level);
    return 1;
}
