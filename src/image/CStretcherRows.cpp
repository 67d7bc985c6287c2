#include "CStretcherInternal.h"

#include <cstring>
#include <new>

#include "CImNav.h"

namespace StretchParts
{
namespace
{
// The rows kept for one stretch; per thread, so that stretches on several
// threads never share them and a thread's next stretch reuses them.
struct SRowScratch
{
    SColumns columns;
    std::vector<uint32_t> rows[2];
};

[[gnu::target("avx2")]] int32_t AcrossAvx2(uint32_t* out, const uint32_t* row, const SColumns& c)
{
    const __m256i spread = _mm256_set1_epi32(0x01010101);
    int32_t x = c.first;
    for (; x + 8 <= c.end; x += 8)
    {
        const __m256i w = _mm256_mullo_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.weight.data() + x)), spread);
        __m256i left, right;
        PairEight(row, c, x, left, right);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), L8Eight(left, right, w));
    }
    return x;
}

[[gnu::target("avx2")]] int32_t BetweenAvx2(uint32_t* out, const uint32_t* a, const uint32_t* b,
                                            int32_t first, int32_t end, uint32_t fy)
{
    const __m256i w = _mm256_set1_epi8(char(fy));
    int32_t x = first;
    for (; x + 8 <= end; x += 8)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + x),
            L8Eight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)), w));
    return x;
}

// Source row `row` stepped across into out (the destination's width).
void Across(uint32_t* out, const uint32_t* row, const SColumns& c, int32_t width)
{
    for (int32_t x = 0; x < c.first; ++x)
        out[x] = row[c.column[size_t(x)]];
    int32_t x = kHaveAvx2 ? AcrossAvx2(out, row, c) : c.first;
    for (; x < c.end; ++x)
    {
        const int32_t k = c.column[size_t(x)];
        out[x] = L8Pixel(row[k], row[k + 1], c.weight[size_t(x)]);
    }
    for (x = c.end; x < width; ++x)
        out[x] = row[c.column[size_t(x)]];
}

// One destination row between two stepped rows; clamped columns step
// between their rows as LerpPixel256 does.
void Between(uint32_t* out, const uint32_t* a, const uint32_t* b, const SColumns& c, int32_t width,
             uint32_t fy)
{
    const uint32_t edge = fy + (fy >> 7);
    for (int32_t x = 0; x < c.first; ++x)
        out[x] = CPixel::LerpPixel256(CPixel(a[x]), CPixel(b[x]), edge).Value();
    int32_t x = kHaveAvx2 ? BetweenAvx2(out, a, b, c.first, c.end, fy) : c.first;
    for (; x < c.end; ++x)
        out[x] = L8Pixel(a[x], b[x], fy);
    for (x = c.end; x < width; ++x)
        out[x] = CPixel::LerpPixel256(CPixel(a[x]), CPixel(b[x]), edge).Value();
}
} // namespace

// The columns of a stretch of a source `sw` wide onto `dw`; false when the
// memory for them cannot be had.
bool PlaceColumns(SColumns& c, const SAxis& ax, int32_t sw, int32_t dw)
{
    try
    {
        c.column.resize(size_t(dw));
        c.weight.resize(size_t(dw));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    c.first = dw;
    c.end = dw;
    c.sourceWidth = sw;
    int64_t px = ax.start;
    for (int32_t x = 0; x < dw; ++x, px += ax.step)
    {
        const int64_t k = px >> 16;
        const bool inside = px >= 0 && k < int64_t(sw) - 1;
        if (inside && c.first == dw)
            c.first = x;
        if (!inside && c.first != dw && c.end == dw)
            c.end = x;
        c.column[size_t(x)] = px < 0 ? 0 : k < sw ? int32_t(k) : sw - 1;
        c.weight[size_t(x)] = uint32_t(px >> 8) & 255;
    }
    return true;
}

// False, with nothing written, when the rows cannot be had; the caller then
// samples pixel by pixel.
bool RowStretch(CImNavBase* dst, CImNavBase* src)
{
    thread_local SRowScratch scratch;
    const int32_t sw = src->m_nWidth, sh = src->m_nHeight;
    const int32_t dw = dst->m_nWidth, dh = dst->m_nHeight;
    const SAxis ax = Grid(sw, dw), ay = Grid(sh, dh);
    SColumns& c = scratch.columns;
    if (!PlaceColumns(c, ax, sw, dw))
        return false;
    try
    {
        scratch.rows[0].resize(size_t(dw));
        scratch.rows[1].resize(size_t(dw));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    int32_t held[2] = {-1, -1};
    const auto take = [&](int32_t row, int32_t other) {
        if (held[0] == row)
            return 0;
        if (held[1] == row)
            return 1;
        const int slot = other == 0 ? 1 : 0;
        Across(scratch.rows[slot].data(), PixelRow(src, row), c, dw);
        held[slot] = row;
        return slot;
    };
    int64_t py = ay.start;
    for (int32_t y = 0; y < dh; ++y, py += ay.step)
    {
        int32_t ra, rb;
        uint32_t fy;
        RowPair(py, sh, ra, rb, fy);
        const int ia = take(ra, -1);
        if (fy == 0)
        {
            // A weight of 0 leaves the upper row as it is, at the edges too:
            // the lower row is not needed, which halves a shrink by two.
            std::memcpy(PixelRow(dst, y), scratch.rows[ia].data(), size_t(dw) * sizeof(uint32_t));
            continue;
        }
        const int ib = take(rb, ia);
        Between(PixelRow(dst, y), scratch.rows[ia].data(), scratch.rows[ib].data(), c, dw, fy);
    }
    return true;
}
} // namespace StretchParts
