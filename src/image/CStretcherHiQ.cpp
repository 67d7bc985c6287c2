#include "CStretcher.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "CImNav.h"
#include "CImage.h"
#include "CStretcherInternal.h"
#include "gCMaths.h"

using namespace StretchParts;

namespace
{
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

// --- The alpha-weighted box by rows ---
// Each destination row sums its source rows down every column once; each
// pixel then adds its columns' sums. The sums are AlphaBox's, only added in
// another order, and so are the quotients: below 2^24 a single-precision
// quotient of two integers truncates to the integer quotient (n / d is at
// least 1 / d from the next integer, more than the rounding can move it when
// n + d < 2^24), and with boxes of at most 256 pixels every sum stays below
// 65280 × 256 < 2^24.
constexpr int64_t kFloatBoxArea = 256;

struct SBoxScratch
{
    std::vector<int32_t> lo, hi; // each destination column's [lo, hi)
    std::vector<float> width;    // and hi − lo
    // Per source column four sums side by side: blue, green and red each
    // times alpha, and alpha; pixels' channels sit in the same order.
    std::vector<uint32_t> column;
    std::vector<uint32_t> alpha; // each destination pixel's alpha sum
    std::vector<uint32_t> samples;
};

// Two pixels from p as [blue, green, red, alpha] sums: the channels times
// alpha, alpha's own lane times 1. Channels and alpha are below 256, so each
// product fits the low 16 bits of its lane.
[[gnu::target("avx2")]] inline __m256i WeighTwo(__m128i twoPixels)
{
    const __m256i one = _mm256_setr_epi32(0, 0, 0, 1, 0, 0, 0, 1);
    const __m256i v = _mm256_cvtepu8_epi32(twoPixels);
    return _mm256_mullo_epi16(v, _mm256_blend_epi32(_mm256_shuffle_epi32(v, 0xFF), one, 0x88));
}

// Rows p and q (q may be null) added into the column sums over [c0, c1), or
// set when first; x from which the caller goes on.
[[gnu::target("avx2")]] int32_t SumDownAvx2(uint32_t* sums, const uint32_t* p, const uint32_t* q,
                                            int32_t c0, int32_t c1, bool first)
{
    int32_t c = c0;
    for (; c + 4 <= c1; c += 4)
    {
        // Two rows at once defeat the hardware's own look-ahead; half a
        // kilobyte ahead keeps the loads from waiting on memory. A hint past
        // the row's end is harmless.
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p + c) + 512), _MM_HINT_T0);
        if (q)
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(q + c) + 512), _MM_HINT_T0);
        const __m128i vp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c));
        __m256i lo = WeighTwo(vp), hi = WeighTwo(_mm_unpackhi_epi64(vp, vp));
        if (q)
        {
            const __m128i vq = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + c));
            lo = _mm256_add_epi32(lo, WeighTwo(vq));
            hi = _mm256_add_epi32(hi, WeighTwo(_mm_unpackhi_epi64(vq, vq)));
        }
        auto* at = reinterpret_cast<__m256i*>(sums + 4 * c);
        if (!first)
        {
            lo = _mm256_add_epi32(lo, _mm256_loadu_si256(at));
            hi = _mm256_add_epi32(hi, _mm256_loadu_si256(at + 1));
        }
        _mm256_storeu_si256(at, lo);
        _mm256_storeu_si256(at + 1, hi);
    }
    return c;
}

void SumDown(SBoxScratch& s, const CImNavBase* src, int32_t y0, int32_t y1, int32_t c0, int32_t c1)
{
    uint32_t* sums = s.column.data();
    // Rows two at a time, so that the sums are read and written once per pair.
    for (int32_t r = y0; r < y1; r += 2)
    {
        const uint32_t* p = PixelRow(src, r);
        const uint32_t* q = r + 1 < y1 ? PixelRow(src, r + 1) : nullptr;
        const bool first = r == y0;
        for (int32_t c = kHaveAvx2 ? SumDownAvx2(sums, p, q, c0, c1, first) : c0; c < c1; ++c)
            for (const uint32_t* row : {p, q})
            {
                if (!row)
                    continue;
                const uint32_t v = row[c], a = v >> 24;
                const uint32_t add[4] = {(v & 0xFF) * a, ((v >> 8) & 0xFF) * a, ((v >> 16) & 0xFF) * a, a};
                const bool set = first && row == p;
                for (int k = 0; k < 4; ++k)
                    sums[4 * c + k] = set ? add[k] : sums[4 * c + k] + add[k];
            }
    }
}

// Two pixels' sums, [blue, green, red, alpha] each, to their samples, with
// areas [a0 × 4, a1 × 4].
[[gnu::target("avx2")]] inline __m128i QuotientTwo(__m256i twoSums, __m256 areas)
{
    const __m256 sums = _mm256_cvtepi32_ps(twoSums);
    // Colours divided by the alpha sum, alpha by the area. With no alpha the
    // quotients are not numbers, which convert to the lowest integer and
    // saturate to 0 below, as the pixel must be.
    const __m256 by = _mm256_blend_ps(_mm256_shuffle_ps(sums, sums, 0xFF), areas, 0x88);
    const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(sums, by));
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(q, q), _mm256_setzero_si256());
    return _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
}

// The sums of two boxes of columns side by side; equal widths, the usual
// case, add both boxes at once.
[[gnu::target("avx2")]] inline __m256i SumColumnsTwo(const uint32_t* sums, int32_t lo0, int32_t hi0,
                                                     int32_t lo1, int32_t hi1)
{
    const auto at = [sums](int32_t c) { return reinterpret_cast<const __m128i*>(sums + 4 * c); };
    if (hi0 - lo0 == hi1 - lo1)
    {
        __m256i t = _mm256_setzero_si256();
        for (int32_t j = 0; j < hi0 - lo0; ++j)
            t = _mm256_add_epi32(t, _mm256_loadu2_m128i(at(lo1 + j), at(lo0 + j)));
        return t;
    }
    __m128i t0 = _mm_setzero_si128(), t1 = _mm_setzero_si128();
    for (int32_t c = lo0; c < hi0; ++c)
        t0 = _mm_add_epi32(t0, _mm_loadu_si128(at(c)));
    for (int32_t c = lo1; c < hi1; ++c)
        t1 = _mm_add_epi32(t1, _mm_loadu_si128(at(c)));
    return _mm256_setr_m128i(t0, t1);
}

// Each destination pixel's sample from its columns' sums, with its alpha
// sum when `alpha`; x from which the caller goes on.
[[gnu::target("avx2")]] int32_t SumAcrossAvx2(SBoxScratch& s, uint32_t* out, int32_t width,
                                              uint32_t height, bool alpha)
{
    const uint32_t* sums = s.column.data();
    const int32_t *lo = s.lo.data(), *hi = s.hi.data();
    const __m256 tall = _mm256_set1_ps(float(height));
    const __m256i pair = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    int32_t x = 0;
    for (; x + 2 <= width; x += 2)
    {
        const __m256i t = SumColumnsTwo(sums, lo[x], hi[x], lo[x + 1], hi[x + 1]);
        if (alpha)
        {
            s.alpha[size_t(x)] = uint32_t(_mm256_extract_epi32(t, 3));
            s.alpha[size_t(x) + 1] = uint32_t(_mm256_extract_epi32(t, 7));
        }
        // Widths times the height: products below 2^24, exact in floats.
        const __m256 wide = _mm256_permutevar8x32_ps(
            _mm256_castps128_ps256(_mm_castsi128_ps(_mm_loadl_epi64(
                reinterpret_cast<const __m128i*>(s.width.data() + x)))),
            pair);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), QuotientTwo(t, _mm256_mul_ps(wide, tall)));
    }
    return x;
}

void SumAcross(SBoxScratch& s, uint32_t* out, int32_t width, uint32_t height, bool alpha)
{
    const uint32_t* sums = s.column.data();
    for (int32_t x = kHaveAvx2 ? SumAcrossAvx2(s, out, width, height, alpha) : 0; x < width; ++x)
    {
        const size_t i = size_t(x);
        uint32_t t[4] = {0, 0, 0, 0};
        for (int32_t c = s.lo[i]; c < s.hi[i]; ++c)
            for (int k = 0; k < 4; ++k)
                t[k] += sums[4 * c + k];
        s.alpha[i] = t[3];
        const uint32_t area = uint32_t(s.hi[i] - s.lo[i]) * height;
        out[x] = t[3] == 0 ? 0 : (t[3] / area) << 24 | (t[2] / t[3]) << 16 | (t[1] / t[3]) << 8 | t[0] / t[3];
    }
}

// Box averages by rows: each destination column and row sums the source
// span the span procedures give. False, with nothing written, when a span is
// empty, a box too large for the quotients in floats, or the memory cannot
// be had; the caller then sums box by box.
template <EHiQ Mode, class TColumn, class TRow>
bool BoxRowsSpans(CImNav* dst, CImNav* src, TColumn column, TRow row)
{
    thread_local SBoxScratch s;
    const int32_t dw = dst->m_nWidth, dh = dst->m_nHeight;
    int32_t tallest = 0, widest = 0;
    for (int32_t y = 0; y < dh; ++y)
    {
        int32_t lo, hi;
        row(y, lo, hi);
        if (hi <= lo)
            return false;
        tallest = hi - lo > tallest ? hi - lo : tallest;
    }
    try
    {
        s.lo.resize(size_t(dw));
        s.hi.resize(size_t(dw));
        for (int32_t x = 0; x < dw; ++x)
        {
            column(x, s.lo[size_t(x)], s.hi[size_t(x)]);
            if (s.hi[size_t(x)] <= s.lo[size_t(x)])
                return false;
            widest = s.hi[size_t(x)] - s.lo[size_t(x)] > widest ? s.hi[size_t(x)] - s.lo[size_t(x)] : widest;
        }
        if (int64_t(tallest) * widest > kFloatBoxArea)
            return false;
        s.width.resize(size_t(dw));
        for (size_t i = 0; i < size_t(dw); ++i)
            s.width[i] = float(s.hi[i] - s.lo[i]);
        s.column.resize(4 * size_t(src->m_nWidth));
        s.alpha.resize(size_t(dw));
        if constexpr (Mode != eHiQReplace)
            s.samples.resize(size_t(dw));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const int32_t c0 = s.lo[0], c1 = s.hi[size_t(dw) - 1];
    for (int32_t y = 0; y < dh; ++y)
    {
        int32_t y0, y1;
        row(y, y0, y1);
        SumDown(s, src, y0, y1, c0, c1);
        uint32_t* o = PixelRow(dst, y);
        if constexpr (Mode == eHiQReplace)
            SumAcross(s, o, dw, uint32_t(y1 - y0), false);
        else
        {
            SumAcross(s, s.samples.data(), dw, uint32_t(y1 - y0), true);
            for (int32_t x = 0; x < dw; ++x)
                if (s.alpha[size_t(x)] != 0)
                    Put<Mode>(o[x], s.samples[size_t(x)]);
        }
    }
    return true;
}

// The grid's boxes; a replacing stretch widens an empty box to one pixel.
template <EHiQ Mode> bool BoxRows(CImNav* dst, CImNav* src, const SAxis& ax, const SAxis& ay)
{
    const auto span = [](int32_t step, int32_t i, int32_t& lo, int32_t& hi)
    {
        Box(step, i, lo, hi);
        if (Mode == eHiQReplace && hi < lo + 1)
            hi = lo + 1;
    };
    return BoxRowsSpans<Mode>(
        dst, src, [&](int32_t x, int32_t& lo, int32_t& hi) { span(ax.step, x, lo, hi); },
        [&](int32_t y, int32_t& lo, int32_t& hi) { span(ay.step, y, lo, hi); });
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
        if (!SharePixels(dst, src) && BoxRows<Mode>(dst, src, ax, ay))
            return 0;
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
        HiQRows(dst, src, ax, ay,
                Mode == eHiQReplace ? PutRow(nullptr)
                                    : [](uint32_t* o, const uint32_t* samples, int32_t width) {
                                          for (int32_t x = 0; x < width; ++x)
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
} // namespace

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
        // Summed by rows where the boxes allow: each source row is then read
        // once, not once for every box it lies under.
        if (!SharePixels(dst, &sn) &&
            BoxRowsSpans<eHiQReplace>(
                dst, &sn,
                [&](int32_t x, int32_t& lo, int32_t& hi) { box(double(x) * sx + double(rect.left), sx, sw, lo, hi); },
                [&](int32_t y, int32_t& lo, int32_t& hi) { box(double(y) * sy + double(rect.top), sy, sh, lo, hi); }))
            return 0;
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
    // One source pixel to each destination pixel on whole positions (a
    // reference panel at zoom 1 repainted under a stroke): the bilinear
    // sample below has no fraction there, so each is its own pixel, cleared
    // where transparent as the blend clears it, while the clamped columns
    // beside the source and its last are copied as the edge rule copies them.
    if (sx == 1.0 && sy == 1.0 && rect.left == std::floor(rect.left) && rect.top == std::floor(rect.top) &&
        std::fabs(rect.left) < 1e9f && std::fabs(rect.top) < 1e9f && !SharePixels(dst, &sn))
    {
        const auto left = int64_t(rect.left), top = int64_t(rect.top);
        for (int32_t y = 0; y < dst->m_nHeight; ++y)
        {
            const uint32_t* a = PixelRow(&sn, int32_t(std::clamp<int64_t>(top + y, 0, sh - 1)));
            uint32_t* o = PixelRow(dst, y);
            for (int32_t x = 0; x < dst->m_nWidth; ++x)
            {
                const int64_t k = left + x;
                if (k >= 0 && k < int64_t(sw) - 1)
                    o[x] = a[k] >> 24 ? a[k] : 0;
                else
                    o[x] = a[k < 0 ? 0 : sw - 1];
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

