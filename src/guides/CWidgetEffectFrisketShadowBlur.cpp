// Setting B's quarter-size shadow: the box average of the stencil's alpha and
// the blur of the bytes it gives, in place and without scratch buffers.
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CImNav.h"
#include "CWidgetEffectFrisketShadow.h"

namespace
{
// One pass set along a line of `length` values of G adjacent byte columns
// (G = 1, or 4 read and written as one 32-bit word), element i of column g
// at p[i × stride + g]. Each pass walks the line in interleaved chains,
// carrying the values from before the pass, so it works in place. Beyond
// the ends stand the line's first and last values as they were before the
// first pass: the border continued outward, which no blur changes. The
// widest pass weighs its neighbours by F / 4 each and itself by
// 65536 − F / 2 (both truncated); the later ones are the binomial (1 2 1)
// / 4, rounded by adding R first.
template <int G, uint32_t R>
void ShadowPassSet(uint8_t* p, uint32_t step, uint32_t fraction, uint32_t length, size_t stride)
{
    if (length == 0)
        return;
    uint64_t n = step;
    if (n > length)
    {
        fraction = 65536;
        while (n > length)
            n >>= 1;
    }
    auto load = [&](uint64_t i, uint32_t* v)
    {
        const uint8_t* at = p + size_t(i) * stride;
        for (int g = 0; g < G; ++g)
            v[g] = at[g];
    };
    auto store = [&](uint64_t i, const uint32_t* v)
    {
        uint8_t* at = p + size_t(i) * stride;
        if constexpr (G == 4)
        {
            const uint32_t word = v[0] | v[1] << 8 | v[2] << 16 | v[3] << 24;
            std::memcpy(at, &word, 4);
        }
        else
            at[0] = uint8_t(v[0]);
    };
    uint32_t first[G], last[G];
    load(0, first);
    load(length - 1, last);

    auto pass = [&](uint64_t d, auto mix)
    {
        for (uint64_t c = 0; c < d && c < length; ++c)
        {
            uint32_t prev[G], cur[G], next[G], out[G];
            std::memcpy(prev, first, sizeof prev);
            load(c, cur);
            for (uint64_t i = c; i < length; i += d)
            {
                if (i + d < length)
                    load(i + d, next);
                else
                    std::memcpy(next, last, sizeof next);
                for (int g = 0; g < G; ++g)
                    out[g] = mix(prev[g], cur[g], next[g]);
                store(i, out);
                std::memcpy(prev, cur, sizeof prev);
                std::memcpy(cur, next, sizeof cur);
            }
        }
    };

    const uint32_t self = 65536 - fraction / 2, side = fraction / 4;
    // A fraction of 0 or 1 gives each value back as it was.
    if (side != 0 || self != 65536)
        pass(n, [self, side](uint32_t before, uint32_t v, uint32_t after)
             { return (v * self + side * (before + after)) >> 16; });
    for (uint64_t d = n >> 1; d >= 1; d >>= 1)
        pass(d, [](uint32_t before, uint32_t v, uint32_t after)
             { return (before + 2 * v + after + R) >> 2; });
}
} // namespace

void CWidgetEffectFrisketShadow::PassWidth(float radius, uint32_t& step, uint32_t& fraction)
{
    const float r = radius < 1.0f ? radius * 0.5f + 0.5f : radius;
    float d = std::log2(r) + 1.0f;
    // From 2^31 on every line is shorter than the spacing, and the pass set
    // then uses the full weight whatever the fraction.
    if (!(d < 31.0f))
    {
        step = 1u << 31;
        fraction = 0;
        return;
    }
    if (d < 0.0f)
        d = 0.0f;
    const int32_t whole = int32_t(d);
    step = 1u << whole;
    fraction = uint32_t((d - float(whole)) * 65536.0f);
}

void CWidgetEffectFrisketShadow::BlurH(uint8_t* row, uint32_t step, uint32_t fraction,
                                       uint32_t length)
{
    ShadowPassSet<1, 2>(row, step, fraction, length, 1);
}

void CWidgetEffectFrisketShadow::BlurV4(uint8_t* top, uint32_t step, uint32_t fraction,
                                        uint32_t length, uint32_t stride)
{
    ShadowPassSet<4, 0>(top, step, fraction, length, stride);
}

void CWidgetEffectFrisketShadow::BlurV1(uint8_t* top, uint32_t step, uint32_t fraction,
                                        uint32_t length, uint32_t stride)
{
    ShadowPassSet<1, 0>(top, step, fraction, length, stride);
}

long CWidgetEffectFrisketShadow::GaussianBlur(CRLE8* mask, float radius)
{
    if (!mask || mask->m_fCompressed)
        return 0;
    if (!(radius >= 1e-6f))
        return 1;
    const int32_t w = mask->m_nWidth, h = mask->m_nHeight;
    if (w <= 0 || h <= 0)
        return 1;
    // Only a block that holds the rows it claims is walked.
    if (!mask->m_pData || !mask->IsSound() || mask->m_nCount < uint64_t(w) * uint64_t(h))
        return 0;
    uint32_t step, fraction;
    PassWidth(radius, step, fraction);
    uint8_t* data = mask->m_pData;
    for (int32_t y = 0; y < h; ++y)
        BlurH(data + size_t(y) * size_t(w), step, fraction, uint32_t(w));
    int32_t x = 0;
    for (; x + 4 <= w; x += 4)
        BlurV4(data + x, step, fraction, uint32_t(h), uint32_t(w));
    for (; x < w; ++x)
        BlurV1(data + x, step, fraction, uint32_t(h), uint32_t(w));
    return 1;
}

namespace
{
// The blocks of a box average: how many across and down lie wholly inside
// the pixels (corners at 2, 6, 10 …) and inside the mask from `first` on.
struct SShadowBlocks
{
    SShadowBlocks(const CImNav& picture, const CRLE8& mask, int32_t first)
    {
        auto count = [first](int32_t pixels, int32_t room)
        {
            const int32_t inside = pixels >= 6 ? (pixels - 2) / 4 : 0;
            return std::max(0, std::min(inside, room - first));
        };
        ok = picture.IsLocked() && first >= 0 && mask.m_pData && !mask.m_fCompressed &&
             mask.IsSound() && mask.m_nCount >= uint64_t(mask.m_nWidth) * uint64_t(mask.m_nHeight);
        across = ok ? count(picture.m_nWidth, mask.m_nWidth) : 0;
        down = ok ? count(picture.m_nHeight, mask.m_nHeight) : 0;
    }
    bool ok = false;
    int32_t across = 0;
    int32_t down = 0;
};
} // namespace

void CWidgetEffectFrisketShadow::BoxAveragePlain(const CImNav& picture, CRLE8& mask, int32_t first)
{
    const SShadowBlocks blocks(picture, mask, first);
    for (int32_t j = 0; j < blocks.down; ++j)
    {
        uint8_t* out = mask.m_pData + size_t(first + j) * size_t(mask.m_nWidth) + size_t(first);
        for (int32_t i = 0; i < blocks.across; ++i)
        {
            uint32_t sum = 0;
            for (int32_t r = 0; r < 4; ++r)
            {
                const CPixel* p = picture.Row(2 + 4 * j + r) + 2 + 4 * i;
                sum += p[0].A() + p[1].A() + p[2].A() + p[3].A();
            }
            out[i] = uint8_t(sum >> 4);
        }
    }
}

void CWidgetEffectFrisketShadow::BoxAverage(const CImNav& picture, CRLE8& mask, int32_t first)
{
#if defined(__SSE2__)
    const SShadowBlocks blocks(picture, mask, first);
    for (int32_t j = 0; j < blocks.down; ++j)
    {
        uint8_t* out = mask.m_pData + size_t(first + j) * size_t(mask.m_nWidth) + size_t(first);
        const CPixel* rows[4];
        for (int32_t r = 0; r < 4; ++r)
            rows[r] = picture.Row(2 + 4 * j + r) + 2;
        // Each block's four columns summed down its four rows, one vector
        // per block; four blocks' vectors are then transposed and added,
        // which gives the four block sums side by side.
        auto columns = [&](int32_t i)
        {
            __m128i sum = _mm_setzero_si128();
            for (int32_t r = 0; r < 4; ++r)
                sum = _mm_add_epi32(
                    sum,
                    _mm_srli_epi32(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + 4 * i)), 24));
            return sum;
        };
        int32_t i = 0;
        for (; i + 4 <= blocks.across; i += 4)
        {
            const __m128i c0 = columns(i), c1 = columns(i + 1), c2 = columns(i + 2),
                          c3 = columns(i + 3);
            const __m128i s01 =
                _mm_add_epi32(_mm_unpacklo_epi32(c0, c1), _mm_unpackhi_epi32(c0, c1));
            const __m128i s23 =
                _mm_add_epi32(_mm_unpacklo_epi32(c2, c3), _mm_unpackhi_epi32(c2, c3));
            const __m128i sums =
                _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
            const __m128i means = _mm_srli_epi32(sums, 4);
            const __m128i bytes =
                _mm_packus_epi16(_mm_packs_epi32(means, means), _mm_setzero_si128());
            const uint32_t four = uint32_t(_mm_cvtsi128_si32(bytes));
            std::memcpy(out + i, &four, 4);
        }
        for (; i < blocks.across; ++i)
        {
            uint32_t sum = 0;
            for (int32_t r = 0; r < 4; ++r)
            {
                const CPixel* p = rows[r] + 4 * i;
                sum += p[0].A() + p[1].A() + p[2].A() + p[3].A();
            }
            out[i] = uint8_t(sum >> 4);
        }
    }
#else
    BoxAveragePlain(picture, mask, first);
#endif
}
