#include "CStretcher.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <immintrin.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CPixel.h"
#include "CRLE.h"
#include "CRLE8.h"
#include "CRLEInterp.h"
#include "CRLEInterp8.h"
#include "gCMaths.h"
#include "gCMemory.h"

namespace
{
// "Go on" from the checks below: anything else is the operation's result.
constexpr long kProceed = -1;

// --- Depth conversions ---
constexpr uint32_t Opaque(uint32_t v)
{
    return 0xFF000000u + v * 0x10101u;
}
constexpr uint32_t ColourSum(uint32_t p)
{
    return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
}
constexpr uint32_t Grey8(uint32_t p)
{
    return ColourSum(p) / 3;
}
constexpr uint32_t Grey16(uint32_t p)
{
    return ColourSum(p) * 257 / 3;
}

// One value read from a pixel of the given depth, as that depth holds it.
inline uint32_t Read(const unsigned char* row, int32_t x, int32_t bpp)
{
    switch (bpp)
    {
    case 4:
        return reinterpret_cast<const uint32_t*>(row)[x];
    case 2:
        return reinterpret_cast<const uint16_t*>(row)[x];
    default:
        return row[x];
    }
}

// A value of depth `from` written into a pixel of depth `to`.
inline void Write(unsigned char* row, int32_t x, int32_t to, uint32_t v, int32_t from)
{
    switch (to)
    {
    case 4:
        reinterpret_cast<uint32_t*>(row)[x] = from == 4   ? v
                                              : from == 2 ? Opaque(v / 257)
                                                          : Opaque(v);
        break;
    case 2:
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(from == 4   ? Grey16(v)
                                                       : from == 2 ? v
                                                                   : v * 257);
        break;
    default:
        row[x] = (unsigned char)(from == 4 ? Grey8(v) : from == 2 ? v / 257 : v);
        break;
    }
}

inline bool Convertible(int32_t bpp)
{
    return bpp == 1 || bpp == 2 || bpp == 4;
}
inline bool Stretchable(int32_t bpp)
{
    return bpp == 1 || bpp == 4;
}

inline unsigned char* RowOf(const CImNavBase* nav, int32_t y)
{
    return static_cast<unsigned char*>(nav->m_pPixels) + ptrdiff_t(y) * nav->m_nRowBytes;
}
inline uint32_t* PixelRow(const CImNavBase* nav, int32_t y)
{
    return reinterpret_cast<uint32_t*>(RowOf(nav, y));
}

// --- Interpolation ---
// The rounded step toward b, written without a branch: the stretch loops
// meet both directions at random, which a branch mispredicts.
inline uint32_t L8(uint32_t a, uint32_t b, uint32_t w)
{
    const int32_t d = int32_t(b) - int32_t(a);
    const int32_t m = d >> 31; // all ones when b < a
    const int32_t t = int32_t((uint32_t((d ^ m) - m) * w + 127) >> 8);
    return uint32_t(int32_t(a) + ((t ^ m) - m));
}
inline uint32_t Bilerp8(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t fx,
                        uint32_t fy)
{
    return L8(L8(tl, tr, fx), L8(bl, br, fx), fy);
}
// Blerp, here so that the stretch loops can inline it.
inline uint32_t Bilerp32(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t fx,
                         uint32_t fy)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= Bilerp8((tl >> shift) & 0xFF, (tr >> shift) & 0xFF, (bl >> shift) & 0xFF,
                          (br >> shift) & 0xFF, fx, fy)
                  << shift;
    return result;
}

// --- Common checks ---
long CheckPair(const CImNavBase* dst, const CImNavBase* src)
{
    if (!dst || !src || !dst->m_fLocked || !src->m_fLocked)
        return 6;
    if (dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return 0;
    return kProceed;
}

// The checks of every stretch: an empty source has nothing to sample, and a
// side over the limit would overflow the 16.16 positions.
long CheckStretch(const CImNavBase* dst, const CImNavBase* src)
{
    const long r = CheckPair(dst, src);
    if (r != kProceed)
        return r;
    if (src->m_nWidth <= 0 || src->m_nHeight <= 0)
        return 6;
    if (src->m_nWidth > CStretcher::kMaxStretchSide || src->m_nHeight > CStretcher::kMaxStretchSide)
        return 6;
    if (!Stretchable(dst->m_nBytesPerPixel) || !Stretchable(src->m_nBytesPerPixel))
        return 6;
    return kProceed;
}

// --- The sampling grid ---
struct SAxis
{
    int32_t step;
    int32_t start;
};
SAxis Grid(int32_t srcSide, int32_t dstSide)
{
    SAxis a;
    a.step = int32_t((int64_t(srcSide) << 16) / dstSide);
    a.start = a.step - 0x10000 > -0x8000 ? a.step - 0x10000 : -0x8000;
    return a;
}
int32_t Step(int32_t srcSide, int32_t dstSide)
{
    return int32_t((int64_t(srcSide) << 16) / dstSide);
}

// The two rows (or one, twice) under a position and the weight between them.
inline void RowPair(int64_t pos, int32_t side, int32_t& a, int32_t& b, uint32_t& f)
{
    f = uint32_t(pos >> 8) & 255;
    if (pos < 0)
    {
        a = b = 0;
        return;
    }
    const int64_t k = pos >> 16;
    if (k < int64_t(side) - 1)
    {
        a = int32_t(k);
        b = a + 1;
    }
    else
        a = b = k < side ? int32_t(k) : side - 1;
}

// The bilinear sample of a 32-bit source on the grid, by the given four-pixel
// mix, with the edge column mixed between the rows alone.
template <class Mix>
inline uint32_t Sample32(const uint32_t* a, const uint32_t* b, int64_t pos, int32_t width,
                         uint32_t fy, Mix mix)
{
    if (pos >= 0)
    {
        const int64_t k = pos >> 16;
        if (k < int64_t(width) - 1)
            return mix(a[k], a[k + 1], b[k], b[k + 1], uint32_t(pos >> 8) & 255, fy);
    }
    const int64_t k = pos >> 16;
    const int64_t col = pos < 0 ? 0 : k < width ? k : width - 1;
    return CPixel::LerpPixel256(CPixel(a[col]), CPixel(b[col]), fy + (fy >> 7)).Value();
}
inline uint32_t Sample8(const unsigned char* a, const unsigned char* b, int64_t pos, int32_t width,
                        uint32_t fy)
{
    if (pos >= 0)
    {
        const int64_t k = pos >> 16;
        if (k < int64_t(width) - 1)
            return Bilerp8(a[k], a[k + 1], b[k], b[k + 1], uint32_t(pos >> 8) & 255, fy);
    }
    const int64_t k = pos >> 16;
    const int64_t col = pos < 0 ? 0 : k < width ? k : width - 1;
    return L8(a[col], b[col], fy);
}

// --- The bilinear stretch of 32-bit pixels by rows ---
// Bilerp8 takes the step across a row first, then the step between rows. So
// each source row is stepped across once into a row of the destination's
// width, and each destination row is the step between two such rows; a row
// serves every destination row that samples it. The columns' places and
// weights are found once per stretch, and only the columns that clamp to an
// edge are told apart, outside the loops.
const bool kHaveAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The columns of one stretch: for each destination column the source column
// (its left one when interpolated) and the weight; interpolated columns are
// [first, end), the others take their clamped column whole.
struct SColumns
{
    std::vector<int32_t> column;
    std::vector<uint32_t> weight;
    int32_t first = 0, end = 0;
};

// The rows kept for one stretch; per thread, so that stretches on several
// threads never share them and a thread's next stretch reuses them.
struct SRowScratch
{
    SColumns columns;
    std::vector<uint32_t> rows[2];
};

inline uint32_t L8Pixel(uint32_t a, uint32_t b, uint32_t w)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= L8((a >> shift) & 0xFF, (b >> shift) & 0xFF, w) << shift;
    return result;
}

// L8 on every channel of eight pixels; each weight is given in all four
// bytes of its pixel's word. The channels go through 16-bit lanes: |b − a| ×
// w + 127 stays below 65536.
[[gnu::target("avx2")]] inline __m256i L8Sixteen(__m256i a, __m256i b, __m256i w)
{
    const __m256i d = _mm256_sub_epi16(b, a);
    const __m256i t = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_abs_epi16(d), w), _mm256_set1_epi16(127)), 8);
    return _mm256_add_epi16(a, _mm256_sign_epi16(t, d));
}

[[gnu::target("avx2")]] inline __m256i L8Eight(__m256i a, __m256i b, __m256i w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = L8Sixteen(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                 _mm256_unpacklo_epi8(w, zero));
    const __m256i hi = L8Sixteen(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                 _mm256_unpackhi_epi8(w, zero));
    return _mm256_packus_epi16(lo, hi);
}

[[gnu::target("avx2")]] int32_t AcrossAvx2(uint32_t* out, const uint32_t* row, const SColumns& c)
{
    const auto* base = reinterpret_cast<const int*>(row);
    const __m256i spread = _mm256_set1_epi32(0x01010101);
    int32_t x = c.first;
    for (; x + 8 <= c.end; x += 8)
    {
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.column.data() + x));
        const __m256i w = _mm256_mullo_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.weight.data() + x)), spread);
        const __m256i left = _mm256_i32gather_epi32(base, k, 4);
        const __m256i right = _mm256_i32gather_epi32(base + 1, k, 4);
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

// True when the two navigators' pixels may lie in the same memory: the
// pixel-by-pixel loops then keep the order of reads and writes they always
// had.
bool SharePixels(const CImNavBase* dst, const CImNavBase* src)
{
    const auto span = [](const CImNavBase* n, uintptr_t& lo, uintptr_t& hi) {
        const auto first = reinterpret_cast<uintptr_t>(RowOf(n, 0));
        const auto last = reinterpret_cast<uintptr_t>(RowOf(n, n->m_nHeight - 1));
        lo = first < last ? first : last;
        hi = (first < last ? last : first) + uintptr_t(n->m_nWidth) * uintptr_t(n->m_nBytesPerPixel);
    };
    uintptr_t dl, dh, sl, sh;
    span(dst, dl, dh);
    span(src, sl, sh);
    return dl < sh && sl < dh;
}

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
        const int ib = take(rb, ia);
        Between(PixelRow(dst, y), scratch.rows[ia].data(), scratch.rows[ib].data(), c, dw, fy);
    }
    return true;
}

// --- The high-quality bilinear sample by rows ---
// SafeBlerp also steps across a row first, in floats for colours weighted by
// alpha and in integers where all four alphas agree. A source row stepped
// across keeps both forms, so each destination pixel only steps between
// two rows, with the same float operations in the same order.
struct SHiQRow
{
    std::vector<uint32_t> blerp;   // the integer step across
    std::vector<int32_t> alphaOf;  // the alpha both pixels share, or −1
    std::vector<float> alpha;      // the float step across of alpha
    std::vector<float> colour[3];  // of blue, green, red, each times alpha
    void Resize(size_t n)
    {
        blerp.resize(n);
        alphaOf.resize(n);
        alpha.resize(n);
        for (auto& c : colour)
            c.resize(n);
    }
};

struct SHiQScratch
{
    SColumns columns;
    SHiQRow rows[2];
    std::vector<uint32_t> samples;
};

// As SafeBlerp rounds: half away from zero (every value is 0 or more), at
// most 255.
inline uint32_t RoundChannel(float v)
{
    const float r = v + 0.5f;
    return r >= 255.0f ? 255u : r > 0.0f ? uint32_t(r) : 0u;
}

void HiQAcross(SHiQRow& out, const uint32_t* row, const SColumns& c)
{
    for (int32_t x = c.first; x < c.end; ++x)
    {
        const int32_t k = c.column[size_t(x)];
        const uint32_t p0 = row[k], p1 = row[k + 1], fx = c.weight[size_t(x)];
        const uint32_t a0 = p0 >> 24, a1 = p1 >> 24;
        const float u = float(fx) / 255.0f;
        out.blerp[size_t(x)] = L8Pixel(p0, p1, fx);
        out.alphaOf[size_t(x)] = a0 == a1 ? int32_t(a0) : -1;
        out.alpha[size_t(x)] = float(a0) * (1.0f - u) + float(a1) * u;
        for (int ch = 0; ch < 3; ++ch)
        {
            const float c0 = float((p0 >> (8 * ch)) & 0xFF) * float(a0);
            const float c1 = float((p1 >> (8 * ch)) & 0xFF) * float(a1);
            out.colour[ch][size_t(x)] = c0 * (1.0f - u) + c1 * u;
        }
    }
}

// The weighted blend of eight pixels at once: the same single-precision
// operations lane by lane, RoundChannel as a clamp and a truncation. Pixels
// whose alphas all agree are left for the integer blend after. Returns the
// first column not done.
[[gnu::target("avx2")]] inline __m256 BlendEight(const float* pa, const float* pb, __m256 keep,
                                                  __m256 take)
{
    return _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(pa), keep), _mm256_mul_ps(_mm256_loadu_ps(pb), take));
}

[[gnu::target("avx2")]] inline __m256i RoundEight(__m256 value)
{
    return _mm256_cvttps_epi32(_mm256_min_ps(
        _mm256_max_ps(_mm256_add_ps(value, _mm256_set1_ps(0.5f)), _mm256_setzero_ps()),
        _mm256_set1_ps(255.0f)));
}

[[gnu::target("avx2")]] int32_t HiQBetweenAvx2(uint32_t* out, const SHiQRow& a, const SHiQRow& b,
                                               int32_t first, int32_t end, uint32_t fy, float v)
{
    const __m256i none = _mm256_set1_epi32(-1);
    const __m256 keep = _mm256_set1_ps(1.0f - v), take = _mm256_set1_ps(v);
    int32_t x = first;
    for (; x + 8 <= end; x += 8)
    {
        const __m256 alpha = BlendEight(a.alpha.data() + x, b.alpha.data() + x, keep, take);
        __m256i result = _mm256_slli_epi32(RoundEight(alpha), 24);
        for (int ch = 0; ch < 3; ++ch)
        {
            const __m256 sum = BlendEight(a.colour[ch].data() + x, b.colour[ch].data() + x, keep, take);
            result = _mm256_or_si256(result,
                                     _mm256_slli_epi32(RoundEight(_mm256_div_ps(sum, alpha)), 8 * ch));
        }
        const __m256i clear =
            _mm256_castps_si256(_mm256_cmp_ps(alpha, _mm256_set1_ps(0.5f), _CMP_LT_OQ));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_andnot_si256(clear, result));
        const __m256i sa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.alphaOf.data() + x));
        const __m256i sb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.alphaOf.data() + x));
        const int shared = _mm256_movemask_ps(_mm256_castsi256_ps(
            _mm256_andnot_si256(_mm256_cmpeq_epi32(sa, none), _mm256_cmpeq_epi32(sa, sb))));
        for (int lane = 0; lane < 8; ++lane)
            if (shared & (1 << lane))
            {
                const size_t i = size_t(x + lane);
                out[i] = a.alphaOf[i] == 0 ? 0 : L8Pixel(a.blerp[i], b.blerp[i], fy);
            }
    }
    return x;
}

void HiQBetween(uint32_t* out, const SHiQRow& a, const SHiQRow& b, const SColumns& c, uint32_t fy)
{
    const float v = float(fy) / 255.0f;
    const int32_t start = kHaveAvx2 ? HiQBetweenAvx2(out, a, b, c.first, c.end, fy, v) : c.first;
    for (int32_t x = start; x < c.end; ++x)
    {
        const size_t i = size_t(x);
        const int32_t shared = a.alphaOf[i];
        if (shared >= 0 && shared == b.alphaOf[i])
        {
            out[x] = shared == 0 ? 0 : L8Pixel(a.blerp[i], b.blerp[i], fy);
            continue;
        }
        const float alpha = a.alpha[i] * (1.0f - v) + b.alpha[i] * v;
        if (alpha < 0.5f)
        {
            out[x] = 0;
            continue;
        }
        uint32_t result = RoundChannel(alpha) << 24;
        for (int ch = 0; ch < 3; ++ch)
            result |= RoundChannel((a.colour[ch][i] * (1.0f - v) + b.colour[ch][i] * v) / alpha)
                      << (8 * ch);
        out[x] = result;
    }
}

// Each destination row's samples, handed to put(row, samples); false, with
// nothing written, when the rows cannot be had.
template <class Put> bool HiQRows(CImNav* dst, CImNav* src, const SAxis& ax, const SAxis& ay, Put put)
{
    thread_local SHiQScratch scratch;
    const int32_t sw = src->m_nWidth, sh = src->m_nHeight;
    const int32_t dw = dst->m_nWidth, dh = dst->m_nHeight;
    SColumns& c = scratch.columns;
    if (!PlaceColumns(c, ax, sw, dw))
        return false;
    try
    {
        scratch.rows[0].Resize(size_t(dw));
        scratch.rows[1].Resize(size_t(dw));
        scratch.samples.resize(size_t(dw));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    int32_t held[2] = {-1, -1};
    const auto take = [&](int32_t row, int other) {
        if (held[0] == row)
            return 0;
        if (held[1] == row)
            return 1;
        const int slot = other == 0 ? 1 : 0;
        HiQAcross(scratch.rows[slot], PixelRow(src, row), c);
        held[slot] = row;
        return slot;
    };
    uint32_t* samples = scratch.samples.data();
    int64_t py = ay.start;
    for (int32_t y = 0; y < dh; ++y, py += ay.step)
    {
        int32_t ra, rb;
        uint32_t fy;
        RowPair(py, sh, ra, rb, fy);
        const int ia = take(ra, -1);
        const int ib = take(rb, ia);
        const uint32_t* a = PixelRow(src, ra);
        const uint32_t* b = PixelRow(src, rb);
        const uint32_t edge = fy + (fy >> 7);
        for (int32_t x = 0; x < c.first; ++x)
            samples[x] = CPixel::LerpPixel256(CPixel(a[c.column[size_t(x)]]), CPixel(b[c.column[size_t(x)]]), edge).Value();
        HiQBetween(samples, scratch.rows[ia], scratch.rows[ib], c, fy);
        for (int32_t x = c.end; x < dw; ++x)
            samples[x] = CPixel::LerpPixel256(CPixel(a[c.column[size_t(x)]]), CPixel(b[c.column[size_t(x)]]), edge).Value();
        put(PixelRow(dst, y), samples);
    }
    return true;
}

void GridStretch(CImNavBase* dst, CImNavBase* src)
{
    if (dst->m_nBytesPerPixel == 4 && src->m_nBytesPerPixel == 4 && !SharePixels(dst, src) &&
        RowStretch(dst, src))
        return;
    const int32_t sw = src->m_nWidth, sh = src->m_nHeight;
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    const SAxis ax = Grid(sw, dst->m_nWidth), ay = Grid(sh, dst->m_nHeight);
    int64_t py = ay.start;
    for (int32_t y = 0; y < dst->m_nHeight; ++y, py += ay.step)
    {
        int32_t ra, rb;
        uint32_t fy;
        RowPair(py, sh, ra, rb, fy);
        unsigned char* out = RowOf(dst, y);
        int64_t px = ax.start;
        if (sb == 4)
        {
            const uint32_t* a = PixelRow(src, ra);
            const uint32_t* b = PixelRow(src, rb);
            if (db == 4)
            {
                uint32_t* o = reinterpret_cast<uint32_t*>(out);
                for (int32_t x = 0; x < dst->m_nWidth; ++x, px += ax.step)
                    o[x] = Sample32(a, b, px, sw, fy, Bilerp32);
            }
            else
                for (int32_t x = 0; x < dst->m_nWidth; ++x, px += ax.step)
                    out[x] = (unsigned char)Grey8(Sample32(a, b, px, sw, fy, Bilerp32));
        }
        else
        {
            const unsigned char* a = RowOf(src, ra);
            const unsigned char* b = RowOf(src, rb);
            if (db == 4)
            {
                uint32_t* o = reinterpret_cast<uint32_t*>(out);
                for (int32_t x = 0; x < dst->m_nWidth; ++x, px += ax.step)
                    o[x] = Opaque(Sample8(a, b, px, sw, fy));
            }
            else
                for (int32_t x = 0; x < dst->m_nWidth; ++x, px += ax.step)
                    out[x] = (unsigned char)Sample8(a, b, px, sw, fy);
        }
    }
}

// The box of destination index i on an axis: [lo, hi).
inline void Box(int32_t step, int32_t i, int32_t& lo, int32_t& hi)
{
    lo = int32_t((int64_t(step) * i) >> 16);
    hi = int32_t((int64_t(step) * (int64_t(i) + 1)) >> 16);
}

// The plain box average; the sums are kept wide enough for any box.
void BoxStretch(CImNavBase* dst, CImNavBase* src)
{
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    const int32_t stepX = Step(src->m_nWidth, dst->m_nWidth);
    const int32_t stepY = Step(src->m_nHeight, dst->m_nHeight);
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        int32_t y0, y1;
        Box(stepY, y, y0, y1);
        unsigned char* out = RowOf(dst, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
        {
            int32_t x0, x1;
            Box(stepX, x, x0, x1);
            const uint64_t area = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            if (area == 0)
                continue;
            if (sb == 4)
            {
                uint64_t s[4] = {0, 0, 0, 0};
                for (int32_t r = y0; r < y1; ++r)
                {
                    const uint32_t* p = PixelRow(src, r);
                    for (int32_t c = x0; c < x1; ++c)
                    {
                        const uint32_t v = p[c];
                        s[0] += v & 0xFF;
                        s[1] += (v >> 8) & 0xFF;
                        s[2] += (v >> 16) & 0xFF;
                        s[3] += v >> 24;
                    }
                }
                if (db == 4)
                    reinterpret_cast<uint32_t*>(out)[x] =
                        uint32_t(s[3] / area) << 24 | uint32_t(s[2] / area) << 16 |
                        uint32_t(s[1] / area) << 8 | uint32_t(s[0] / area);
                else
                    out[x] = (unsigned char)((s[0] + s[1] + s[2]) / (3 * area));
            }
            else
            {
                uint64_t s = 0;
                for (int32_t r = y0; r < y1; ++r)
                {
                    const unsigned char* p = RowOf(src, r);
                    for (int32_t c = x0; c < x1; ++c)
                        s += p[c];
                }
                const uint32_t v = uint32_t(s / area);
                if (db == 4)
                    reinterpret_cast<uint32_t*>(out)[x] = Opaque(v);
                else
                    out[x] = (unsigned char)v;
            }
        }
    }
}

// The alpha-weighted box over source rows [y0, y1) and columns [x0, x1):
// colours averaged by alpha, alpha by the area. `empty` when no alpha.
inline uint32_t AlphaBox(const CImNavBase* src, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                         bool& empty)
{
    uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
    for (int32_t r = y0; r < y1; ++r)
    {
        const uint32_t* p = PixelRow(src, r);
        for (int32_t c = x0; c < x1; ++c)
        {
            const uint32_t v = p[c];
            const uint32_t a = v >> 24;
            sa += a;
            sr += ((v >> 16) & 0xFF) * a;
            sg += ((v >> 8) & 0xFF) * a;
            sb += (v & 0xFF) * a;
        }
    }
    empty = sa == 0;
    if (empty)
        return 0;
    const uint64_t area = uint64_t(x1 - x0) * uint64_t(y1 - y0);
    return uint32_t(sa / area) << 24 | uint32_t(sr / sa) << 16 | uint32_t(sg / sa) << 8 |
           uint32_t(sb / sa);
}

// How the high-quality stretches write a sample.
enum EHiQ
{
    eHiQReplace,
    eHiQBlend,
    eHiQKeepAlpha
};
template <EHiQ Mode> inline void Put(uint32_t& d, uint32_t sample)
{
    if constexpr (Mode == eHiQReplace)
        d = sample;
    else if constexpr (Mode == eHiQBlend)
    {
        CPixel p(d);
        p.AlphaBlend255(sample >> 24, CPixel(sample));
        d = p.Value();
    }
    else
    {
        const uint32_t alpha = d & 0xFF000000u;
        if (alpha == 0)
            return;
        CPixel p(d);
        p.AlphaBlend255(sample >> 24, CPixel(sample));
        d = (p.Value() & 0x00FFFFFFu) | alpha;
    }
}

template <EHiQ Mode> long HiQ(CImNav* dst, CImNav* src)
{
    const long check = CheckStretch(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nBytesPerPixel != 4 || src->m_nBytesPerPixel != 4)
        return 6;
    const int32_t dw = dst->m_nWidth, dh = dst->m_nHeight;
    const int32_t sw = src->m_nWidth, sh = src->m_nHeight;
    if (dw == sw && dh == sh)
    {
        if constexpr (Mode == eHiQReplace)
            return CStretcher::Blit(dst, src);
        for (int32_t y = 0; y < dh; ++y)
        {
            uint32_t* o = PixelRow(dst, y);
            const uint32_t* s = PixelRow(src, y);
            for (int32_t x = 0; x < dw; ++x)
                Put<Mode>(o[x], s[x]);
        }
        return 0;
    }
    const SAxis ax = Grid(sw, dw), ay = Grid(sh, dh);
    const bool box = Mode == eHiQReplace ? (ax.step >= 0x20000 || ay.step >= 0x20000)
                                         : (ax.step >= 0x20000 && ay.step >= 0x20000);
    if (box)
    {
        for (int32_t y = 0; y < dh; ++y)
        {
            int32_t y0, y1;
            Box(ay.step, y, y0, y1);
            if (Mode == eHiQReplace && y1 < y0 + 1)
                y1 = y0 + 1;
            uint32_t* o = PixelRow(dst, y);
            for (int32_t x = 0; x < dw; ++x)
            {
                int32_t x0, x1;
                Box(ax.step, x, x0, x1);
                if (Mode == eHiQReplace && x1 < x0 + 1)
                    x1 = x0 + 1;
                bool empty;
                const uint32_t sample = AlphaBox(src, x0, x1, y0, y1, empty);
                if (!empty || Mode == eHiQReplace)
                    Put<Mode>(o[x], sample);
            }
        }
        return 0;
    }
    if (!SharePixels(dst, src) &&
        HiQRows(dst, src, ax, ay, [dw](uint32_t* o, const uint32_t* samples) {
            for (int32_t x = 0; x < dw; ++x)
                Put<Mode>(o[x], samples[x]);
        }))
        return 0;
    int64_t py = ay.start;
    for (int32_t y = 0; y < dh; ++y, py += ay.step)
    {
        int32_t ra, rb;
        uint32_t fy;
        RowPair(py, sh, ra, rb, fy);
        const uint32_t* a = PixelRow(src, ra);
        const uint32_t* b = PixelRow(src, rb);
        uint32_t* o = PixelRow(dst, y);
        int64_t px = ax.start;
        for (int32_t x = 0; x < dw; ++x, px += ax.step)
            Put<Mode>(o[x], Sample32(a, b, px, sw, fy, SafeBlerp));
    }
    return 0;
}

// Reals become integers by rounding half away from zero; bounded first, so
// that no value is out of range of the integer.
int64_t Round(double v)
{
    if (!(v > -1e15))
        v = -1e15;
    else if (v > 1e15)
        v = 1e15;
    return int64_t(v > 0 ? v + 0.5 : v - 0.5);
}

// --- Run-length sources ---
struct SRLESource
{
    CRLE* p32 = nullptr;
    CRLE8* p8 = nullptr;
    int32_t bpp = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The run-length form of a compressed 32- or 8-bit image; 16 when it is
// damaged, 6 for anything else.
long GetRLESource(CImageBase* image, SRLESource& out)
{
    if (!image || !image->IsCompressed())
        return 6;
    if (auto* im = dynamic_cast<CImage*>(image); im && im->GetRLE())
    {
        out.p32 = im->GetRLE();
        out.bpp = 4;
    }
    else if (auto* im8 = dynamic_cast<CImage8*>(image); im8 && im8->GetRLE())
    {
        out.p8 = im8->GetRLE();
        out.bpp = 1;
    }
    else
        return 6;
    // A damaged form reads as nothing; the caller hears so.
    if (out.p32 ? !out.p32->IsSound() : !out.p8->IsSound())
        return 16;
    out.width = image->GetWidth();
    out.height = image->GetHeight();
    return kProceed;
}

long CheckCompressed(CImNavBase* dst, CImageBase* src, SRLESource& rle, bool stretch)
{
    if (!dst || !dst->m_fLocked || !src || !src->HasPixels())
        return 6;
    if (dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return 0;
    const long r = GetRLESource(src, rle);
    if (r != kProceed)
        return r;
    if (!stretch)
        return Convertible(dst->m_nBytesPerPixel) ? kProceed : 6;
    if (!Stretchable(dst->m_nBytesPerPixel))
        return 6;
    if (rle.width <= 0 || rle.height <= 0 || rle.width > CStretcher::kMaxStretchSide ||
        rle.height > CStretcher::kMaxStretchSide)
        return 6;
    return kProceed;
}

inline void StartRLE(SRLESource& rle, int32_t x, int32_t y)
{
    if (rle.p32)
        rle.p32->StartRLE(x, y);
    else
        rle.p8->StartRLE(x, y);
}
inline uint32_t ReadRLE(SRLESource& rle)
{
    return rle.p32 ? rle.p32->ReadPixel().Value() : rle.p8->ReadPixel();
}

// The image forms: a compressed destination is decompressed around the work
// and compressed again after it succeeded.
template <class NavForm, class CompressedForm>
long OnImages(CImageBase* dst, CImageBase* src, const gCRect* rect, NavForm navForm,
              CompressedForm compressedForm)
{
    long decompressed = 0;
    if (dst->IsCompressed())
    {
        if (const long r = dst->Decompress())
            return r;
        decompressed = 1;
    }
    long result;
    {
        CImNavBase dn(dst, rect);
        if (!dn.IsLocked())
            result = 5;
        else if (src->IsCompressed())
            result = compressedForm(&dn, src);
        else
        {
            CImNavBase sn(src, rect);
            result = sn.IsLocked() ? navForm(&dn, &sn) : 5;
        }
    }
    if (result == 0 && decompressed)
        result = dst->Compress();
    return result;
}

template <EHiQ Mode> long HiQImages(CImage* dst, CImage* src)
{
    if (!dst || !src || src->IsCompressed())
        return 6;
    long decompressed = 0;
    if (dst->IsCompressed())
    {
        if (const long r = dst->Decompress())
            return r;
        decompressed = 1;
    }
    long result;
    {
        CImNav dn(dst), sn(src);
        result = dn.IsLocked() && sn.IsLocked() ? HiQ<Mode>(&dn, &sn) : 5;
    }
    if (result == 0 && decompressed)
        result = dst->Compress();
    return result;
}

// Rotates one row's pixels (bytes per pixel bpp) right by a while copying.
inline void CopyRotated(unsigned char* to, const unsigned char* from, int32_t width, int32_t a,
                        int32_t bpp)
{
    const size_t tail = size_t(a) * size_t(bpp), head = size_t(width - a) * size_t(bpp);
    std::memcpy(to, from + head, tail);
    std::memcpy(to + tail, from, head);
}

template <class Img, class Nav> long Corners(Img* dst, Img* src, long tile)
{
    if (!dst || !src)
        return 6;
    const int32_t wd = dst->GetWidth(), hd = dst->GetHeight();
    const int32_t ws = src->GetWidth(), hs = src->GetHeight();
    const int32_t cw = wd / 2 < ws / 3 ? wd / 2 : ws / 3;
    const int32_t ch = hd / 2 < hs / 3 ? hd / 2 : hs / 3;
    struct SPiece
    {
        gCRect to, from;
    };
    const SPiece corners[4] = {
        {{0, 0, cw, ch}, {0, 0, cw, ch}},
        {{wd - cw, 0, wd, ch}, {ws - cw, 0, ws, ch}},
        {{0, hd - ch, cw, hd}, {0, hs - ch, cw, hs}},
        {{wd - cw, hd - ch, wd, hd}, {ws - cw, hs - ch, ws, hs}},
    };
    for (const SPiece& p : corners)
    {
        Nav dn(dst, &p.to), sn(src, &p.from);
        if (const long r = CStretcher::Blit(&dn, &sn))
            return r;
    }
    const SPiece rest[5] = {
        {{cw, 0, wd - cw, ch}, {cw, 0, ws - cw, ch}},
        {{cw, hd - ch, wd - cw, hd}, {cw, hs - ch, ws - cw, hs}},
        {{wd - cw, ch, wd, hd - ch}, {ws - cw, ch, ws, hs - ch}},
        {{0, ch, cw, hd - ch}, {0, ch, cw, hs - ch}},
        {{cw, ch, wd - cw, hd - ch}, {ws / 3, hs / 3, ws - ws / 3, hs - hs / 3}},
    };
    for (const SPiece& p : rest)
    {
        Nav dn(dst, &p.to), sn(src, &p.from);
        const long r = tile ? CStretcher::Tile(&dn, &sn, CStretcher::eTileTopLeft)
                            : CStretcher::StretchBlit(&dn, &sn, 0);
        if (r)
            return r;
    }
    return 0;
}

template <class Img, class Nav> long Edges(Img* dst, Img* src, long horizontal, long tile)
{
    if (!dst || !src)
        return 6;
    const int32_t wd = dst->GetWidth(), hd = dst->GetHeight();
    const int32_t ws = src->GetWidth(), hs = src->GetHeight();
    struct SPiece
    {
        gCRect to, from;
        bool middle;
    };
    SPiece pieces[3];
    if (horizontal)
    {
        const int32_t ew = wd / 2 < ws / 3 ? wd / 2 : ws / 3;
        pieces[0] = {{0, 0, ew, hd}, {0, 0, ew, hd}, false};
        pieces[1] = {{wd - ew, 0, wd, hd}, {ws - ew, 0, ws, hd}, false};
        pieces[2] = {{ew, 0, wd - ew, hd}, {ew, 0, ws - ew, hd}, true};
    }
    else
    {
        const int32_t eh = hd / 2 < hs / 3 ? hd / 2 : hs / 3;
        pieces[0] = {{0, 0, wd, eh}, {0, 0, wd, eh}, false};
        pieces[1] = {{0, hd - eh, wd, hd}, {0, hs - eh, wd, hs}, false};
        pieces[2] = {{0, eh, wd, hd - eh}, {0, eh, wd, hs - eh}, true};
    }
    for (const SPiece& p : pieces)
    {
        Nav sn(src, &p.from);
        Nav dn(dst, &p.to);
        if (!sn.IsLocked() || !dn.IsLocked())
            return 24;
        const long r = p.middle && tile ? CStretcher::Tile(&dn, &sn, CStretcher::eTileTopLeft)
                                        : CStretcher::StretchBlit(&dn, &sn, 1);
        if (r)
            return r;
    }
    return 0;
}
} // namespace

// --- Copies ---

long CStretcher::FastBlit(CImNavBase* dst, CImNavBase* src)
{
    if (!dst || !src || !dst->m_fLocked || !src->m_fLocked || dst->m_pImage->IsCompressed())
        return 6;
    if (dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return 0;
    // A row of another depth would not fit the destination's row.
    if (dst->m_nWidth != src->m_nWidth || dst->m_nHeight != src->m_nHeight ||
        dst->m_nBytesPerPixel != src->m_nBytesPerPixel)
        return 6;
    const size_t bytes = size_t(dst->m_nWidth) * size_t(src->m_nBytesPerPixel);
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
        std::memmove(RowOf(dst, y), RowOf(src, y), bytes);
    return 0;
}

long CStretcher::Blit(CImNavBase* dst, CImNavBase* src)
{
    const long check = CheckPair(dst, src);
    if (check != kProceed)
        return check;
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    const bool sameImage = dst->m_pImage == src->m_pImage;
    if (db == sb && (!sameImage || dst->m_rcRect.top < src->m_rcRect.top))
        return FastBlit(dst, src);
    if (dst->m_nWidth != src->m_nWidth || dst->m_nHeight != src->m_nHeight)
        return 6;
    const int32_t w = dst->m_nWidth, h = dst->m_nHeight;
    if (db == sb)
    {
        // One image, the destination level with or below the source: level
        // rows move apart within themselves, lower ones go bottom up.
        const size_t bytes = size_t(w) * size_t(sb);
        if (dst->m_rcRect.top == src->m_rcRect.top)
            for (int32_t y = 0; y < h; ++y)
                std::memmove(RowOf(dst, y), RowOf(src, y), bytes);
        else
            for (int32_t y = h - 1; y >= 0; --y)
                std::memmove(RowOf(dst, y), RowOf(src, y), bytes);
        return 0;
    }
    if (!Convertible(db) || !Convertible(sb))
        return 6;
    for (int32_t y = 0; y < h; ++y)
    {
        unsigned char* out = RowOf(dst, y);
        const unsigned char* in = RowOf(src, y);
        for (int32_t x = 0; x < w; ++x)
            Write(out, x, db, Read(in, x, sb), sb);
    }
    return 0;
}

long CStretcher::Blit(CImNav* dst, CImNav8* src)
{
    const long check = CheckPair(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth != src->m_nWidth || dst->m_nHeight != src->m_nHeight)
        return 6;
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        uint32_t* out = PixelRow(dst, y);
        const unsigned char* in = RowOf(src, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
            out[x] = Opaque(in[x]);
    }
    return 0;
}

long CStretcher::Blit(CImNav8* dst, CImNav* src)
{
    const long check = CheckPair(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth != src->m_nWidth || dst->m_nHeight != src->m_nHeight)
        return 6;
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        unsigned char* out = RowOf(dst, y);
        const uint32_t* in = PixelRow(src, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
            out[x] = (unsigned char)Grey8(in[x]);
    }
    return 0;
}

long CStretcher::Blit(CImageBase* dst, CImageBase* src)
{
    if (!dst || !src || !dst->HasPixels() || !src->HasPixels() || dst->GetWidth() <= 0 ||
        dst->GetHeight() <= 0 || src->GetWidth() <= 0 || src->GetHeight() <= 0)
        return 0;
    const gCRect common(0, 0, dst->GetWidth() < src->GetWidth() ? dst->GetWidth() : src->GetWidth(),
                        dst->GetHeight() < src->GetHeight() ? dst->GetHeight() : src->GetHeight());
    return OnImages(
        dst, src, &common, [](CImNavBase* d, CImNavBase* s) { return Blit(d, s); },
        [](CImNavBase* d, CImageBase* s) { return BlitCompressed(d, s); });
}

long CStretcher::BlitCompressed(CImNavBase* dst, CImageBase* src)
{
    SRLESource rle;
    const long check = CheckCompressed(dst, src, rle, false);
    if (check != kProceed)
        return check;
    // The run-length form is read in its own depth and each value converted,
    // whatever the destination's depth.
    const int32_t db = dst->m_nBytesPerPixel;
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        unsigned char* out = RowOf(dst, y);
        StartRLE(rle, 0, y);
        if (db == rle.bpp && db == 4)
        {
            uint32_t* o = reinterpret_cast<uint32_t*>(out);
            for (int32_t x = 0; x < dst->m_nWidth; ++x)
                o[x] = rle.p32->ReadPixel().Value();
        }
        else
            for (int32_t x = 0; x < dst->m_nWidth; ++x)
                Write(out, x, db, ReadRLE(rle), rle.bpp);
    }
    return 0;
}

// --- Stretches ---

long CStretcher::StretchBlit(CImNavBase* dst, CImNavBase* src, long superSample)
{
    const long check = CheckStretch(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth == src->m_nWidth && dst->m_nHeight == src->m_nHeight)
        return Blit(dst, src);
    if (superSample && Step(src->m_nWidth, dst->m_nWidth) >= 0x20000 &&
        Step(src->m_nHeight, dst->m_nHeight) >= 0x20000)
        return SuperSample(dst, src);
    GridStretch(dst, src);
    return 0;
}

long CStretcher::StretchBlit(CImageBase* dst, CImageBase* src, long superSample)
{
    if (!dst || !src)
        return 6;
    return OnImages(
        dst, src, nullptr,
        [superSample](CImNavBase* d, CImNavBase* s) { return StretchBlit(d, s, superSample); },
        [superSample](CImNavBase* d, CImageBase* s)
        { return StretchBlitCompressed(d, s, superSample); });
}

long CStretcher::SuperSample(CImNavBase* dst, CImNavBase* src)
{
    const long check = CheckStretch(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth == src->m_nWidth && dst->m_nHeight == src->m_nHeight)
        return Blit(dst, src);
    BoxStretch(dst, src);
    return 0;
}

long CStretcher::StretchBlitCompressed(CImNavBase* dst, CImageBase* src, long superSample)
{
    SRLESource rle;
    const long check = CheckCompressed(dst, src, rle, true);
    if (check != kProceed)
        return check;
    const int32_t dw = dst->m_nWidth, dh = dst->m_nHeight, db = dst->m_nBytesPerPixel;
    const SAxis ax = Grid(rle.width, dw), ay = Grid(rle.height, dh);
    if (superSample && ax.step >= 0x20000 && ay.step >= 0x20000)
        return SuperSampleCompressed(dst, src);
    CRLEInterp interp(rle.p32);
    CRLEInterp8 interp8(rle.p8);
    int64_t py = ay.start;
    for (int32_t y = 0; y < dh; ++y, py += ay.step)
    {
        const int32_t k = int32_t(py >> 16);
        const uint32_t fy = uint32_t(py >> 8) & 0xFF;
        unsigned char* out = RowOf(dst, y);
        int64_t px = ax.start;
        if (rle.p32)
        {
            interp.StartInterp(-1, k, k + 1);
            for (int32_t x = 0; x < dw; ++x, px += ax.step)
                Write(out, x, db,
                      interp.Interp(int32_t(px >> 16), uint32_t(px >> 8) & 0xFF, fy).Value(), 4);
        }
        else
        {
            interp8.StartInterp(-1, k, k + 1);
            for (int32_t x = 0; x < dw; ++x, px += ax.step)
                Write(out, x, db, interp8.Interp(int32_t(px >> 16), uint32_t(px >> 8) & 0xFF, fy),
                      1);
        }
    }
    return 0;
}

long CStretcher::SuperSampleCompressed(CImNavBase* dst, CImageBase* src)
{
    SRLESource rle;
    const long check = CheckCompressed(dst, src, rle, true);
    if (check != kProceed)
        return check;
    const int32_t db = dst->m_nBytesPerPixel;
    const int32_t stepX = Step(rle.width, dst->m_nWidth);
    const int32_t stepY = Step(rle.height, dst->m_nHeight);
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        int32_t y0, y1;
        Box(stepY, y, y0, y1);
        unsigned char* out = RowOf(dst, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
        {
            int32_t x0, x1;
            Box(stepX, x, x0, x1);
            const uint64_t area = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            if (area == 0)
                continue;
            uint64_t s[4] = {0, 0, 0, 0};
            for (int32_t r = y0; r < y1; ++r)
            {
                StartRLE(rle, x0, r);
                for (int32_t c = x0; c < x1; ++c)
                {
                    const uint32_t v = ReadRLE(rle);
                    s[0] += v & 0xFF;
                    s[1] += (v >> 8) & 0xFF;
                    s[2] += (v >> 16) & 0xFF;
                    s[3] += v >> 24;
                }
            }
            if (rle.bpp == 4 && db == 4)
                reinterpret_cast<uint32_t*>(out)[x] =
                    uint32_t(s[3] / area) << 24 | uint32_t(s[2] / area) << 16 |
                    uint32_t(s[1] / area) << 8 | uint32_t(s[0] / area);
            else if (rle.bpp == 4)
                out[x] = (unsigned char)((s[0] + s[1] + s[2]) / (3 * area));
            else if (db == 4)
                reinterpret_cast<uint32_t*>(out)[x] = Opaque(uint32_t(s[0] / area));
            else
                out[x] = (unsigned char)(s[0] / area);
        }
    }
    return 0;
}

long CStretcher::StretchHiQ(CImNav* dst, CImNav* src)
{
    return HiQ<eHiQReplace>(dst, src);
}

long CStretcher::StretchHiQ(CImage* dst, CImage* src)
{
    return HiQImages<eHiQReplace>(dst, src);
}

long CStretcher::StretchHiQBlend(CImNav* dst, CImNav* src)
{
    return HiQ<eHiQBlend>(dst, src);
}

long CStretcher::StretchHiQBlend(CImage* dst, CImage* src)
{
    return HiQImages<eHiQBlend>(dst, src);
}

long CStretcher::StretchHiQPreserveDestAlpha(CImNav* dst, CImNav* src)
{
    return HiQ<eHiQKeepAlpha>(dst, src);
}

long CStretcher::StretchHiQPreserveDestAlpha(CImage* dst, CImage* src)
{
    return HiQImages<eHiQKeepAlpha>(dst, src);
}

long CStretcher::StretchR(CImNav* dst, CImage* src)
{
    if (!dst || !dst->m_fLocked)
        return 6;
    if (dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return 0;
    if (!src)
        return 6;
    const CImageBase* whole = dst->m_pImage;
    if (whole->GetWidth() <= 0 || whole->GetHeight() <= 0)
        return 6;
    const double sx = double(src->GetWidth()) / double(whole->GetWidth());
    const double sy = double(src->GetHeight()) / double(whole->GetHeight());
    if (sx == 1.0 && sy == 1.0)
    {
        CImNav part(src, &dst->m_rcRect);
        return Blit(dst, &part);
    }
    CImNav sn(src);
    if (!sn.IsLocked())
        return 5;
    const int32_t sw = sn.m_nWidth, sh = sn.m_nHeight;
    if (sw <= 0 || sh <= 0 || sw > kMaxStretchSide || sh > kMaxStretchSide)
        return 6;
    const int64_t stepX = Round(sx * 65536.0), stepY = Round(sy * 65536.0);
    const int64_t left = dst->m_rcRect.left, top = dst->m_rcRect.top;
    if (stepX > 0x1FFFF || stepY > 0x1FFFF)
    {
        // Boxes in the whole image's coordinates, kept within the source.
        auto box = [](int64_t i, int64_t step, int32_t side, int32_t& lo, int32_t& hi)
        {
            int64_t a = (i * step) >> 16, b = ((i + 1) * step) >> 16;
            if (b < a + 1)
                b = a + 1;
            lo = int32_t(a < side ? a : side);
            hi = int32_t(b < side ? b : side);
        };
        for (int32_t y = 0; y < dst->m_nHeight; ++y)
        {
            int32_t y0, y1;
            box(top + y, stepY, sh, y0, y1);
            uint32_t* o = PixelRow(dst, y);
            for (int32_t x = 0; x < dst->m_nWidth; ++x)
            {
                int32_t x0, x1;
                box(left + x, stepX, sw, x0, x1);
                bool empty = true;
                o[x] = x0 < x1 && y0 < y1 ? AlphaBox(&sn, x0, x1, y0, y1, empty) : 0;
            }
        }
        return 0;
    }
    const int64_t startX = stepX - 0x10000 > -0x8000 ? stepX - 0x10000 : -0x8000;
    const int64_t startY = stepY - 0x10000 > -0x8000 ? stepY - 0x10000 : -0x8000;
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        int32_t ra, rb;
        uint32_t fy;
        RowPair(startY + (top + y) * stepY, sh, ra, rb, fy);
        const uint32_t* a = PixelRow(&sn, ra);
        const uint32_t* b = PixelRow(&sn, rb);
        uint32_t* o = PixelRow(dst, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
            o[x] = Sample32(a, b, startX + (left + x) * stepX, sw, fy, SafeBlerp);
    }
    return 0;
}

long CStretcher::StretchR(CImNav* dst, CImage* src, const gCRRect& rect)
{
    if (!dst || !dst->m_fLocked)
        return 6;
    if (dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return 0;
    if (!src || !std::isfinite(rect.left) || !std::isfinite(rect.top) ||
        !std::isfinite(rect.right) || !std::isfinite(rect.bottom))
        return 6;
    CImNav sn(src);
    if (!sn.IsLocked())
        return 5;
    const int32_t sw = sn.m_nWidth, sh = sn.m_nHeight;
    if (sw <= 0 || sh <= 0)
        return 6;
    const double sx = (double(rect.right) - double(rect.left)) / double(dst->m_nWidth);
    const double sy = (double(rect.bottom) - double(rect.top)) / double(dst->m_nHeight);
    if (sx >= 2.0 || sy >= 2.0)
    {
        auto box = [](double v, double scale, int32_t side, int32_t& lo, int32_t& hi)
        {
            int64_t a = Round(v);
            if (a < 0)
                a = 0;
            int64_t b = Round(v + scale);
            if (b < a + 1)
                b = a + 1;
            if (b > side)
                b = side;
            lo = int32_t(a < side ? a : side);
            hi = int32_t(b);
        };
        for (int32_t y = 0; y < dst->m_nHeight; ++y)
        {
            int32_t y0, y1;
            box(double(y) * sy + double(rect.top), sy, sh, y0, y1);
            uint32_t* o = PixelRow(dst, y);
            for (int32_t x = 0; x < dst->m_nWidth; ++x)
            {
                int32_t x0, x1;
                box(double(x) * sx + double(rect.left), sx, sw, x0, x1);
                bool empty = true;
                o[x] = y0 < y1 && x0 < x1 ? AlphaBox(&sn, x0, x1, y0, y1, empty) : 0;
            }
        }
        return 0;
    }
    // Bilinear in 256ths of a pixel, with the grid's start rule.
    const double ox = 0.5 - (sx - 0.5 > 0.0 ? sx - 0.5 : 0.0);
    const double oy = 0.5 - (sy - 0.5 > 0.0 ? sy - 0.5 : 0.0);
    for (int32_t y = 0; y < dst->m_nHeight; ++y)
    {
        // Positions in 256ths become the grid's 16.16 form.
        const int64_t py = Round((double(y) * sy + double(rect.top) - oy) * 256.0);
        int32_t ra, rb;
        uint32_t fy;
        RowPair(py * 256, sh, ra, rb, fy);
        const uint32_t* a = PixelRow(&sn, ra);
        const uint32_t* b = PixelRow(&sn, rb);
        uint32_t* o = PixelRow(dst, y);
        for (int32_t x = 0; x < dst->m_nWidth; ++x)
        {
            const int64_t px = Round((double(x) * sx + double(rect.left) - ox) * 256.0);
            o[x] = Sample32(a, b, px * 256, sw, fy, SafeBlerp);
        }
    }
    return 0;
}

// --- Nearest pixel ---

long CStretcher::StretchPointSample(CImNavBase* dst, CImNavBase* src)
{
    const long check = CheckStretch(dst, src);
    if (check != kProceed)
        return check;
    if (dst->m_nWidth == src->m_nWidth && dst->m_nHeight == src->m_nHeight)
        return Blit(dst, src);
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    const int32_t stepX = Step(src->m_nWidth, dst->m_nWidth);
    const int32_t stepY = Step(src->m_nHeight, dst->m_nHeight);
    int64_t py = 0;
    for (int32_t y = 0; y < dst->m_nHeight; ++y, py += stepY)
    {
        const unsigned char* in = RowOf(src, int32_t(py >> 16));
        unsigned char* out = RowOf(dst, y);
        int64_t px = 0;
        if (db == 4 && sb == 4)
        {
            const uint32_t* i = reinterpret_cast<const uint32_t*>(in);
            uint32_t* o = reinterpret_cast<uint32_t*>(out);
            for (int32_t x = 0; x < dst->m_nWidth; ++x, px += stepX)
                o[x] = i[px >> 16];
        }
        else
            for (int32_t x = 0; x < dst->m_nWidth; ++x, px += stepX)
                Write(out, x, db, Read(in, int32_t(px >> 16), sb), sb);
    }
    return 0;
}

long CStretcher::StretchPointSample(CImageBase* dst, CImageBase* src)
{
    if (!dst || !src)
        return 6;
    return OnImages(
        dst, src, nullptr, [](CImNavBase* d, CImNavBase* s) { return StretchPointSample(d, s); },
        [](CImNavBase* d, CImageBase* s) { return StretchPointSampleCompressed(d, s); });
}

long CStretcher::StretchPointSampleCompressed(CImNavBase* dst, CImageBase* src)
{
    SRLESource rle;
    const long check = CheckCompressed(dst, src, rle, true);
    if (check != kProceed)
        return check;
    const int32_t db = dst->m_nBytesPerPixel;
    const int32_t stepX = Step(rle.width, dst->m_nWidth);
    const int32_t stepY = Step(rle.height, dst->m_nHeight);
    int64_t py = 0;
    for (int32_t y = 0; y < dst->m_nHeight; ++y, py += stepY)
    {
        unsigned char* out = RowOf(dst, y);
        StartRLE(rle, 0, int32_t(py >> 16));
        // The reader only moves forward: each column is at or right of the
        // one before.
        int32_t column = -1;
        uint32_t value = 0;
        int64_t px = 0;
        for (int32_t x = 0; x < dst->m_nWidth; ++x, px += stepX)
        {
            const int32_t want = int32_t(px >> 16);
            while (column < want)
            {
                value = ReadRLE(rle);
                ++column;
            }
            Write(out, x, db, value, rle.bpp);
        }
    }
    return 0;
}

// --- Pan ---

long CStretcher::Pan(CImNavBase& nav, gCPoint& offset)
{
    if (!nav.m_fLocked)
        return 6;
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight, bpp = nav.m_nBytesPerPixel;
    if (w <= 0 || h <= 0)
        return 0;
    int64_t r = (-int64_t(offset.y)) % h, a = int64_t(offset.x) % w;
    if (r < 0)
        r += h;
    if (a < 0)
        a += w;
    if (r == 0 && a == 0)
        return 0;
    if (r == 0)
    {
        // Along the rows only: the smaller part of each row waits in a buffer
        // while the larger part moves over.
        const bool shortTail = a <= w / 2;
        const size_t held = size_t(shortTail ? a : w - a) * size_t(bpp);
        auto* buffer = static_cast<unsigned char*>(gCMemory::m_pAllocProc(held));
        if (!buffer)
            return 5;
        const size_t tail = size_t(a) * size_t(bpp), head = size_t(w - a) * size_t(bpp);
        for (int32_t y = 0; y < h; ++y)
        {
            unsigned char* row = RowOf(&nav, y);
            if (shortTail)
            {
                std::memcpy(buffer, row + head, tail);
                std::memmove(row + tail, row, head);
                std::memcpy(row, buffer, tail);
            }
            else
            {
                std::memcpy(buffer, row, head);
                std::memmove(row, row + head, tail);
                std::memcpy(row + tail, buffer, head);
            }
        }
        gCMemory::m_pFreeProc(buffer);
        return 0;
    }
    // Destination row e takes source row (e + r) mod h, turned by a. The rows
    // form gcd(h, r) cycles; each is walked from its first row, which waits
    // in the buffer until the cycle comes back to it.
    const size_t rowBytes = size_t(w) * size_t(bpp);
    auto* buffer = static_cast<unsigned char*>(gCMemory::m_pAllocProc(rowBytes));
    if (!buffer)
        return 5;
    int64_t cycles = h, rest = r;
    while (rest)
    {
        const int64_t t = cycles % rest;
        cycles = rest;
        rest = t;
    }
    for (int64_t i = 0; i < cycles; ++i)
    {
        std::memcpy(buffer, RowOf(&nav, int32_t(i)), rowBytes);
        int64_t e = i;
        for (;;)
        {
            const int64_t s = (e + r) % h;
            if (s == i)
            {
                CopyRotated(RowOf(&nav, int32_t(e)), buffer, w, int32_t(a), bpp);
                break;
            }
            CopyRotated(RowOf(&nav, int32_t(e)), RowOf(&nav, int32_t(s)), w, int32_t(a), bpp);
            e = s;
        }
    }
    gCMemory::m_pFreeProc(buffer);
    return 0;
}

// --- Tiling ---

long CStretcher::Tile(CImNavBase* dst, CImNavBase* src, ETileStartPos start)
{
    const long check = CheckPair(dst, src);
    if (check != kProceed)
        return check;
    const int32_t ws = src->m_nWidth, hs = src->m_nHeight;
    const int32_t wd = dst->m_nWidth, hd = dst->m_nHeight;
    // Nothing to repeat, or a start that does not exist: refused before
    // anything is written.
    if (ws <= 0 || hs <= 0 || start < eTileTopLeft || start > eTileCentre)
        return 6;
    int32_t c0 = 0, r0 = 0;
    if (start == eTileRight || start == eTileBottomRight)
        c0 = ws - 1 - wd % ws;
    if (start == eTileBottom || start == eTileBottomRight)
        r0 = hs - 1 - hd % hs;
    if (start == eTileCentre)
    {
        c0 = ws - 1 - (wd % ws) / 2;
        r0 = hs - 1 - (hd % hs) / 2;
    }
    const int32_t db = dst->m_nBytesPerPixel, sb = src->m_nBytesPerPixel;
    if (!Stretchable(db) || !Stretchable(sb))
        return 0;
    int32_t r = r0;
    for (int32_t y = 0; y < hd; ++y)
    {
        const unsigned char* in = RowOf(src, r);
        unsigned char* out = RowOf(dst, y);
        int32_t c = c0;
        if (db == sb)
        {
            // Whole runs of the source row at a time.
            const size_t bpp = size_t(db);
            for (int32_t x = 0; x < wd;)
            {
                const int32_t n = ws - c < wd - x ? ws - c : wd - x;
                std::memcpy(out + size_t(x) * bpp, in + size_t(c) * bpp, size_t(n) * bpp);
                x += n;
                c = 0;
            }
        }
        else
            for (int32_t x = 0; x < wd; ++x)
            {
                Write(out, x, db, Read(in, c, sb), sb);
                if (++c == ws)
                    c = 0;
            }
        if (++r == hs)
            r = 0;
    }
    return 0;
}

long CStretcher::Tile(CImageBase* dst, CImageBase* src, ETileStartPos start)
{
    CImNavBase sn(src, nullptr);
    CImNavBase dn(dst, nullptr);
    if (!sn.IsLocked() || !dn.IsLocked())
        return 5;
    return Tile(&dn, &sn, start);
}

long CStretcher::ConstructFromCorners(CImage* dst, CImage* src, long tile)
{
    return Corners<CImage, CImNav>(dst, src, tile);
}

long CStretcher::ConstructFromCorners(CImage8* dst, CImage8* src, long tile)
{
    return Corners<CImage8, CImNav8>(dst, src, tile);
}

long CStretcher::ConstructFromEdges(CImage* dst, CImage* src, long horizontal, long tile)
{
    return Edges<CImage, CImNav>(dst, src, horizontal, tile);
}

long CStretcher::ConstructFromEdges(CImage8* dst, CImage8* src, long horizontal, long tile)
{
    return Edges<CImage8, CImNav8>(dst, src, horizontal, tile);
}
