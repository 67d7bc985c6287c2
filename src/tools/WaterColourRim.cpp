#include "WaterColourRim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <immintrin.h>

#include "CPaintCell.h"

namespace WaterColourRim
{
namespace
{
// Only the upper half of the map paints: n / 65535 in floats passes one half
// from n = 32768 on (32767 / 65535 lies 7.6e-6 below it, far beyond
// rounding), so the test is made on the integer.
constexpr int32_t kLeastPainting = 32768;
} // namespace

void RowPortable(const SRow& p, float dy, int32_t x0, int32_t x1, const int32_t* strength, const SOut& out)
{
    const float r2 = p.r * p.r, half = p.r / 2.0f, dy2 = dy * dy;
    for (int32_t i = 0; x0 + i < x1; ++i)
    {
        const float dx = float(x0 + i) - p.X;
        const float d2 = dx * dx + dy2;
        if (!(d2 < r2))
        {
            out.state[i] = kOutside;
            continue;
        }
        float G = 1.0f;
        if (!p.flat)
        {
            if (strength[i] < kLeastPainting)
            {
                out.state[i] = kHeld;
                continue;
            }
            G = float(strength[i]) / 65535.0f;
        }
        const float d = std::sqrt(d2);
        const float Ie = d <= half ? 1.0f : 1.0f - std::min(1.0f, 2.0f * (d - half) / p.r);
        // The rim: L rises across it, K is the extra paint it gathers and
        // falls off toward the inside.
        const float aD = 0.5f * (0.5f - 0.38f * Ie), J = 0.5f + aD;
        float L, K;
        if (G < J)
        {
            L = (G - 0.5f) / aD;
            K = p.E1 * L;
        }
        else
        {
            L = 1.0f;
            const float M2 = (1.0f - J) * p.E2;
            K = G < J + M2 ? p.E1 * (1.0f - (G - J) / M2) : 0.0f;
        }
        out.state[i] = kPaints;
        out.K[i] = K;
        out.L[i] = L;
        out.M[i] = Ie * L;
        out.Ie[i] = Ie;
    }
}

[[gnu::target("avx2")]] void RowAvx2(const SRow& p, float dy, int32_t x0, int32_t x1, const int32_t* strength,
                                     const SOut& out)
{
    const float r2s = p.r * p.r, halfs = p.r / 2.0f;
    const __m256 X = _mm256_set1_ps(p.X), dy2 = _mm256_set1_ps(dy * dy), r2 = _mm256_set1_ps(r2s);
    const __m256 half = _mm256_set1_ps(halfs), r = _mm256_set1_ps(p.r);
    const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f), point5 = _mm256_set1_ps(0.5f);
    const __m256 E1 = _mm256_set1_ps(p.E1), E2 = _mm256_set1_ps(p.E2), zero = _mm256_setzero_ps();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i least = _mm256_set1_epi32(kLeastPainting - 1);
    for (int32_t i = 0; x0 + i < x1; i += 8)
    {
        const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x0 + i), lane));
        const __m256 dx = _mm256_sub_ps(xf, X);
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), dy2);
        const __m256 inside = _mm256_cmp_ps(d2, r2, _CMP_LT_OQ);
        const int insideBits = _mm256_movemask_ps(inside);
        if (insideBits == 0)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.state + i), _mm256_setzero_si256());
            continue;
        }
        __m256 G = one;
        __m256 paints = inside;
        if (!p.flat)
        {
            const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(strength + i));
            paints = _mm256_and_ps(inside, _mm256_castsi256_ps(_mm256_cmpgt_epi32(n, least)));
            G = _mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(65535.0f));
        }
        // kOutside 0, kHeld 1, kPaints 2: one for inside, one more for
        // painting (a true comparison is -1).
        const __m256i state = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), _mm256_castps_si256(inside)),
                                               _mm256_castps_si256(paints));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.state + i), state);
        if (_mm256_testz_ps(paints, paints))
            continue;
        const __m256 d = _mm256_sqrt_ps(d2);
        const __m256 far = _mm256_sub_ps(one, _mm256_min_ps(_mm256_div_ps(_mm256_mul_ps(two, _mm256_sub_ps(d, half)), r), one));
        const __m256 Ie = _mm256_blendv_ps(far, one, _mm256_cmp_ps(d, half, _CMP_LE_OQ));
        const __m256 aD = _mm256_mul_ps(point5, _mm256_sub_ps(point5, _mm256_mul_ps(_mm256_set1_ps(0.38f), Ie)));
        const __m256 J = _mm256_add_ps(point5, aD);
        const __m256 rising = _mm256_cmp_ps(G, J, _CMP_LT_OQ);
        const __m256 L1 = _mm256_div_ps(_mm256_sub_ps(G, point5), aD);
        const __m256 K1 = _mm256_mul_ps(E1, L1);
        const __m256 M2 = _mm256_mul_ps(_mm256_sub_ps(one, J), E2);
        const __m256 falling = _mm256_cmp_ps(G, _mm256_add_ps(J, M2), _CMP_LT_OQ);
        const __m256 K2 = _mm256_mul_ps(E1, _mm256_sub_ps(one, _mm256_div_ps(_mm256_sub_ps(G, J), M2)));
        const __m256 K = _mm256_blendv_ps(_mm256_blendv_ps(zero, K2, falling), K1, rising);
        const __m256 L = _mm256_blendv_ps(one, L1, rising);
        _mm256_storeu_ps(out.K + i, K);
        _mm256_storeu_ps(out.L + i, L);
        _mm256_storeu_ps(out.M + i, _mm256_mul_ps(Ie, L));
        _mm256_storeu_ps(out.Ie + i, Ie);
    }
}

namespace
{
#define PIGMORA_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

// a moved toward b by w / 256, rounded, lane by lane (CPixel::Step).
PIGMORA_AVX2 __m256i StepLanes(__m256i a, __m256i b, __m256i w)
{
    const __m256i r = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(_mm256_sub_epi32(a, b)), w), _mm256_set1_epi32(127)), 8);
    return _mm256_blendv_epi8(_mm256_add_epi32(a, r), _mm256_sub_epi32(a, r), _mm256_cmpgt_epi32(a, b));
}

// StepLanes of each byte of eight colours, the cell's weight (0 .. 255) in
// its lane: |a - b| · w + 127 stays below 2^16, so the bytes step in 16-bit
// lanes, sixteen at a time, rather than one byte of every colour at a time.
// Truncated (CPixel::StepTrunc) the weight may reach 256: |a - b| · 256
// stays below 2^16 too.
template <bool kRound> PIGMORA_AVX2 __m256i StepWords(__m256i a, __m256i b, __m256i w)
{
    const __m256i product = _mm256_mullo_epi16(_mm256_abs_epi16(_mm256_sub_epi16(a, b)), w);
    const __m256i r = _mm256_srli_epi16(kRound ? _mm256_add_epi16(product, _mm256_set1_epi16(127)) : product, 8);
    return _mm256_blendv_epi8(_mm256_add_epi16(a, r), _mm256_sub_epi16(a, r), _mm256_cmpgt_epi16(a, b));
}

template <bool kRound = true> PIGMORA_AVX2 __m256i StepBytes(__m256i a, __m256i b, __m256i w)
{
    const __m256i zero = _mm256_setzero_si256();
    // The weight in both halves of its lane, then in the four words of
    // each cell's bytes as the bytes are spread (two cells a half lane).
    const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    const __m256i low = StepWords<kRound>(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                          _mm256_unpacklo_epi32(w2, w2));
    const __m256i high = StepWords<kRound>(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                           _mm256_unpackhi_epi32(w2, w2));
    return _mm256_packus_epi16(low, high);
}

// The blending's rounding of a real that is not negative: a half added,
// then truncated.
PIGMORA_AVX2 __m256i HalfUpLanes(__m256 v)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
}

// Halves away from zero, exactly, for reals whose whole part fits 32 bits:
// v - trunc(v) is exact in floats.
PIGMORA_AVX2 __m256i RoundLanes(__m256 v)
{
    const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 rest = _mm256_sub_ps(v, whole);
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
    const __m256i down = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ));
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(whole), up), down);
}

// Eight cells' words split into their colours and their second words (in
// cell order), and joined again.
PIGMORA_AVX2 void Split(const void* eight, __m256i& colour, __m256i& second)
{
    const __m256 a = _mm256_loadu_ps(static_cast<const float*>(eight));
    const __m256 b = _mm256_loadu_ps(static_cast<const float*>(eight) + 8);
    colour = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8);
    second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), 0xD8);
}

// The four corners' reals blended across by u (1 - u beside it), then down
// by v, in SafeBlerp's order of operations.
PIGMORA_AVX2 __m256 Bilinear(const __m256* w, __m256 u, __m256 u1, __m256 v, __m256 v1)
{
    const __m256 upper = _mm256_add_ps(_mm256_mul_ps(w[0], u1), _mm256_mul_ps(w[1], u));
    const __m256 lower = _mm256_add_ps(_mm256_mul_ps(w[2], u1), _mm256_mul_ps(w[3], u));
    return _mm256_add_ps(_mm256_mul_ps(upper, v1), _mm256_mul_ps(lower, v));
}

// SafeBlerp's byte of a real: a half added, held within 0 .. 255, truncated.
PIGMORA_AVX2 __m256i ByteLanes(__m256 c)
{
    return _mm256_cvttps_epi32(
        _mm256_max_ps(_mm256_min_ps(_mm256_add_ps(c, _mm256_set1_ps(0.5f)), _mm256_set1_ps(255.0f)), _mm256_setzero_ps()));
}

PIGMORA_AVX2 void Join(void* eight, __m256i colour, __m256i second)
{
    const __m256i c = _mm256_permute4x64_epi64(colour, 0xD8), s = _mm256_permute4x64_epi64(second, 0xD8);
    _mm256_storeu_si256(static_cast<__m256i*>(eight), _mm256_unpacklo_epi32(c, s));
    _mm256_storeu_si256(static_cast<__m256i*>(eight) + 1, _mm256_unpackhi_epi32(c, s));
}

// LayPaintAvx2 with the sources' colours and second words in lanes, in
// cell order.
PIGMORA_AVX2 uint32_t LayLanes(CPaintCell* cells, __m256i source, __m256i sourceSecond, const float* K, const float* L,
                               const float* M, const float* Ie, uint32_t lanes)
{
    const __m256i bytes = _mm256_set1_epi32(255), rgbMask = _mm256_set1_epi32(0x00FFFFFF);
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    __m256i colour, second;
    Split(cells, colour, second);
    const __m256i active =
        _mm256_cmpgt_epi32(_mm256_and_si256(_mm256_set1_epi32(int32_t(lanes)), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
                           _mm256_setzero_si256());
    const __m256 ie = _mm256_loadu_ps(Ie), k = _mm256_loadu_ps(K), l = _mm256_loadu_ps(L), m = _mm256_loadu_ps(M);
    // The goal: the well's colour at the rim's alpha, no height, and the
    // well's metallicity as shine and metallicity.
    const __m256i wellAlpha = _mm256_srli_epi32(source, 24);
    const __m256 e2 = _mm256_mul_ps(ie, ie), e4 = _mm256_mul_ps(e2, e2);
    const __m256 raw = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(255.0f), k), e4),
                                     _mm256_mul_ps(_mm256_mul_ps(l, _mm256_cvtepi32_ps(wellAlpha)), e2));
    const __m256i ao = _mm256_max_epi32(wellAlpha, _mm256_min_epi32(bytes, RoundLanes(raw)));
    const __m256i orgb = _mm256_and_si256(source, rgbMask);
    const __m256i goal = _mm256_or_si256(orgb, _mm256_slli_epi32(ao, 24));
    const __m256i sm = _mm256_srli_epi32(sourceSecond, 24);
    const __m256i goalSecond = _mm256_or_si256(_mm256_slli_epi32(sm, 16), _mm256_slli_epi32(sm, 24));
    const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(colour, goal), _mm256_cmpeq_epi32(second, goalSecond));
    // The lerp by t = M²: nothing moves at 0, the goal is taken whole at 1.
    const __m256 t = _mm256_mul_ps(m, m);
    const __m256i whole = _mm256_castps_si256(_mm256_cmp_ps(t, one, _CMP_EQ_OQ));
    const __m256i still = _mm256_castps_si256(_mm256_cmp_ps(t, zero, _CMP_EQ_OQ));
    const __m256i write = _mm256_andnot_si256(same, active);
    // Where every cell written takes the goal whole or stays (the middle of
    // a blob, where the rim's move is 1, or its still edge), nothing is
    // mixed: the cell is the goal or itself, and laid paint is wet.
    if (_mm256_testz_si256(write, _mm256_xor_si256(_mm256_or_si256(whole, still), _mm256_set1_epi32(-1))))
    {
        const __m256i outColour = _mm256_blendv_epi8(colour, _mm256_blendv_epi8(goal, colour, still), write);
        const __m256i outSecond = _mm256_blendv_epi8(
            second, _mm256_or_si256(_mm256_blendv_epi8(goalSecond, second, still), _mm256_set1_epi32(0x10000)), write);
        Join(cells, outColour, outSecond);
        const __m256i changed = _mm256_andnot_si256(
            _mm256_and_si256(_mm256_cmpeq_epi32(outColour, colour), _mm256_cmpeq_epi32(outSecond, second)), write);
        return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(changed)));
    }
    const __m256i ac = _mm256_srli_epi32(colour, 24);
    const __m256i crgb = _mm256_and_si256(colour, rgbMask);
    const __m256i acZero = _mm256_cmpeq_epi32(ac, _mm256_setzero_si256());
    const __m256i aoZero = _mm256_cmpeq_epi32(ao, _mm256_setzero_si256());
    // Onto a clear cell: the goal's colour at its alpha by t.
    const __m256i ontoClear = _mm256_andnot_si256(
        aoZero, _mm256_or_si256(orgb, _mm256_slli_epi32(_mm256_and_si256(HalfUpLanes(_mm256_mul_ps(_mm256_cvtepi32_ps(ao), t)), bytes), 24)));
    // Toward a clear goal: the cell's colour fading by t.
    const __m256i towardClear = _mm256_or_si256(
        crgb, _mm256_slli_epi32(_mm256_and_si256(HalfUpLanes(_mm256_mul_ps(_mm256_cvtepi32_ps(ac), _mm256_sub_ps(one, t))), bytes), 24));
    // Both covering: the colour moves by the goal's share of the coverage.
    const __m256 fc = _mm256_div_ps(_mm256_cvtepi32_ps(ac), _mm256_set1_ps(255.0f));
    const __m256 fo = _mm256_div_ps(_mm256_cvtepi32_ps(ao), _mm256_set1_ps(255.0f));
    const __m256 f = _mm256_add_ps(fc, _mm256_mul_ps(t, _mm256_sub_ps(fo, fc)));
    const __m256 share = _mm256_div_ps(_mm256_mul_ps(t, fo), f);
    const __m256i weight = HalfUpLanes(_mm256_mul_ps(_mm256_set1_ps(256.0f), share));
    // The weight lies within 0 .. 256 wherever the mix is kept (both
    // alphas above 0), and a lane with any other is replaced below.
    const __m256i rgb = _mm256_and_si256(StepBytes<false>(colour, source, weight), rgbMask);
    const __m256i mixed = _mm256_or_si256(
        rgb, _mm256_slli_epi32(_mm256_and_si256(HalfUpLanes(_mm256_mul_ps(_mm256_set1_ps(255.0f), f)), bytes), 24));
    __m256i lerped = _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, towardClear, aoZero), ontoClear, acZero);
    // The body: height toward none, gloss and metallicity toward the
    // well's metallicity; the wet flag stays.
    const __m256i w = HalfUpLanes(_mm256_mul_ps(_mm256_set1_ps(256.0f), t));
    const __m256i height = _mm256_and_si256(second, _mm256_set1_epi32(0xFFFF));
    const __m256i shine = _mm256_and_si256(_mm256_srli_epi32(second, 16), bytes);
    const __m256i metal = _mm256_srli_epi32(second, 24);
    const __m256i fe = _mm256_set1_epi32(0xFE);
    const __m256i newHeight = StepLanes(height, _mm256_setzero_si256(), w);
    const __m256i gloss = _mm256_and_si256(StepLanes(_mm256_and_si256(shine, fe), _mm256_and_si256(sm, fe), w), fe);
    const __m256i newShine = _mm256_or_si256(_mm256_and_si256(shine, _mm256_set1_epi32(1)), gloss);
    const __m256i newMetal = StepLanes(metal, sm, w);
    __m256i body = _mm256_or_si256(_mm256_or_si256(newHeight, _mm256_slli_epi32(newShine, 16)), _mm256_slli_epi32(newMetal, 24));
    lerped = _mm256_blendv_epi8(_mm256_blendv_epi8(lerped, goal, whole), colour, still);
    body = _mm256_blendv_epi8(_mm256_blendv_epi8(body, goalSecond, whole), second, still);
    // Laid paint is wet.
    body = _mm256_or_si256(body, _mm256_set1_epi32(0x10000));
    const __m256i outColour = _mm256_blendv_epi8(colour, lerped, write);
    const __m256i outSecond = _mm256_blendv_epi8(second, body, write);
    Join(cells, outColour, outSecond);
    const __m256i changed = _mm256_andnot_si256(
        _mm256_and_si256(_mm256_cmpeq_epi32(outColour, colour), _mm256_cmpeq_epi32(outSecond, second)), write);
    return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(changed)));
}
} // namespace

[[gnu::target("avx2")]] uint32_t LayPaintAvx2(CPaintCell* cells, const uint64_t* sources, const float* K, const float* L,
                                              const float* M, const float* Ie, uint32_t lanes)
{
    __m256i source, sourceSecond;
    Split(sources, source, sourceSecond);
    return LayLanes(cells, source, sourceSecond, K, L, M, Ie, lanes);
}

void SWellLines::Load(const CPaintCell* top, const CPaintCell* bottom, int32_t width)
{
    const CPaintCell* lines[2] = {top, bottom};
    for (int k = 0; k < 2; ++k)
    {
        uint32_t* colour = m_anColour[k];
        uint32_t* second = m_anSecond[k];
        std::fill(colour, colour + kRoom, 0u);
        std::fill(second, second + kRoom, 0u);
        if (!lines[k])
            continue;
        for (int32_t x = 0; x < width; ++x)
        {
            uint64_t bits;
            std::memcpy(&bits, static_cast<const void*>(lines[k] + x), sizeof bits);
            colour[x + 1] = uint32_t(bits);
            second[x + 1] = uint32_t(bits >> 32);
        }
    }
}

[[gnu::target("avx2")]] void SWellLines::LoadTopAvx2(const CPaintCell* top, int32_t width)
{
    uint32_t* colour = m_anColour[0];
    uint32_t* second = m_anSecond[0];
    colour[0] = second[0] = 0;
    int32_t x = 0;
    if (top)
        for (; x + 8 <= width; x += 8)
        {
            __m256i c, s;
            Split(top + x, c, s);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour + 1 + x), c);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + 1 + x), s);
        }
    for (; x < width; ++x)
    {
        uint64_t bits = 0;
        if (top)
            std::memcpy(&bits, static_cast<const void*>(top + x), sizeof bits);
        colour[x + 1] = uint32_t(bits);
        second[x + 1] = uint32_t(bits >> 32);
    }
    std::fill(colour + width + 1, colour + kRoom, 0u);
    std::fill(second + width + 1, second + kRoom, 0u);
}

[[gnu::target("avx2")]] void WellPaintAvx2(const SWellLines& lines, uint32_t fy, const int32_t* fixed, uint32_t lanes,
                                           uint64_t* sources)
{
    // The four cells of each lane picked from the eight (and the eight
    // after them) that start at the first lane's column: the lanes' columns
    // lie within that span.
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fixed));
    const __m256i zeroI = _mm256_setzero_si256();
    const int32_t first = (fixed[0] >> 16) + 1;
    const __m256i rel = _mm256_sub_epi32(_mm256_srai_epi32(x, 16), _mm256_set1_epi32(first - 1));
    __m256i px[4], second[4];
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t* colour = lines.m_anColour[k >> 1] + first + (k & 1);
        const uint32_t* word = lines.m_anSecond[k >> 1] + first + (k & 1);
        px[k] = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour)), rel);
        second[k] = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(word)), rel);
    }
    // Nothing where all four are empty (no alpha and an empty second word)
    // or the lane is not asked for.
    const __m256i filled = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(_mm256_or_si256(px[0], px[1]), 24),
                                                           _mm256_srli_epi32(_mm256_or_si256(px[2], px[3]), 24)),
                                           _mm256_or_si256(_mm256_or_si256(second[0], second[1]),
                                                           _mm256_or_si256(second[2], second[3])));
    const uint32_t some =
        (uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(filled, zeroI)))) ^ 0xFFu) & lanes;
    if (!some)
    {
        std::fill(sources, sources + 8, uint64_t(0));
        return;
    }
    const __m256i bytes = _mm256_set1_epi32(255);
    const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(x, 8), bytes), wy = _mm256_set1_epi32(int32_t(fy));
    __m256i a[4];
    __m256 fa[4];
    for (int k = 0; k < 4; ++k)
    {
        a[k] = _mm256_srli_epi32(px[k], 24);
        fa[k] = _mm256_cvtepi32_ps(a[k]);
    }
    const __m256i equal = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(a[0], a[1]), _mm256_cmpeq_epi32(a[0], a[2])),
                                           _mm256_cmpeq_epi32(a[0], a[3]));
    const uint32_t equalLanes = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(equal))) & some;
    // Where the four cells are alike (a well of even paint) the blend is
    // the cell; each form below runs only when some lane needs it.
    const __m256i alike = _mm256_and_si256(
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(px[0], px[1]), _mm256_cmpeq_epi32(px[0], px[2])),
                         _mm256_cmpeq_epi32(px[0], px[3])),
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(second[0], second[1]), _mm256_cmpeq_epi32(second[0], second[2])),
                         _mm256_cmpeq_epi32(second[0], second[3])));
    const uint32_t alikeLanes = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(alike))) & some;
    if (alikeLanes == some)
    {
        alignas(32) uint32_t colours[8], seconds[8];
        // A clear cell blends to nothing.
        _mm256_store_si256(reinterpret_cast<__m256i*>(colours),
                           _mm256_andnot_si256(_mm256_cmpeq_epi32(a[0], zeroI), px[0]));
        _mm256_store_si256(reinterpret_cast<__m256i*>(seconds), second[0]);
        for (uint32_t lane = 0; lane < 8; ++lane)
            sources[lane] = some >> lane & 1u ? uint64_t(colours[lane]) | uint64_t(seconds[lane] >> 24) << 56 : 0;
        return;
    }
    // Equal alphas: each byte stepped across, then down.
    __m256i even = _mm256_setzero_si256();
    if (equalLanes)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            __m256i b[4];
            for (int k = 0; k < 4; ++k)
                b[k] = _mm256_and_si256(_mm256_srli_epi32(px[k], shift), bytes);
            const __m256i blended = StepLanes(StepLanes(b[0], b[1], wx), StepLanes(b[2], b[3], wx), wy);
            even = _mm256_or_si256(even, _mm256_slli_epi32(_mm256_and_si256(blended, bytes), shift));
        }
        // All four alphas 0: transparent.
        even = _mm256_andnot_si256(_mm256_cmpeq_epi32(a[0], _mm256_setzero_si256()), even);
    }
    // Unequal alphas: the alpha and the alpha-weighted channels blended in
    // reals, the channels divided by the blended alpha.
    __m256i uneven = _mm256_setzero_si256();
    if (equalLanes != some)
    {
        const __m256 u = _mm256_div_ps(_mm256_cvtepi32_ps(wx), _mm256_set1_ps(255.0f));
        const float vs = float(fy) / 255.0f;
        const __m256 ku = u, ku1 = _mm256_sub_ps(_mm256_set1_ps(1.0f), u);
        const __m256 kv = _mm256_set1_ps(vs), kv1 = _mm256_set1_ps(1.0f - vs);
        const __m256 alpha = Bilinear(fa, ku, ku1, kv, kv1);
        uneven = _mm256_slli_epi32(ByteLanes(alpha), 24);
        for (int shift = 0; shift < 24; shift += 8)
        {
            __m256 w[4];
            for (int k = 0; k < 4; ++k)
                w[k] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px[k], shift), bytes)), fa[k]);
            uneven = _mm256_or_si256(uneven,
                                     _mm256_slli_epi32(ByteLanes(_mm256_div_ps(Bilinear(w, ku, ku1, kv, kv1), alpha)), shift));
        }
        // Below half an alpha the blend is transparent.
        uneven = _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(alpha, _mm256_set1_ps(0.5f), _CMP_LT_OQ)), uneven);
    }
    const __m256i colour = _mm256_blendv_epi8(uneven, even, equal);
    __m256i m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = _mm256_srli_epi32(second[k], 24);
    const __m256i metals = StepLanes(StepLanes(m[0], m[1], wx), StepLanes(m[2], m[3], wx), wy);
    alignas(32) uint32_t colours[8], metalOut[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(colours), colour);
    _mm256_store_si256(reinterpret_cast<__m256i*>(metalOut), metals);
    for (uint32_t lane = 0; lane < 8; ++lane)
        sources[lane] = some >> lane & 1u ? uint64_t(colours[lane]) | uint64_t(metalOut[lane]) << 56 : 0;
}

namespace
{
PIGMORA_AVX2 __m256i LoadWords(const uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
} // namespace

[[gnu::target("avx2")]] void WellAcrossAvx2(const uint32_t* colours, const uint32_t* seconds, int32_t width,
                                            const int32_t* fixed, int32_t count, const SWellAcross& out)
{
    // A position's two cells are read at its column + 1 and + 2, and a
    // position outside the line reads the zero cell at index 0.
    const __m256i bytes = _mm256_set1_epi32(255), lowest = _mm256_set1_epi32(-65537);
    const __m256i widthLanes = _mm256_set1_epi32(width), one = _mm256_set1_epi32(1), seven = _mm256_set1_epi32(7);
    const __m256 oneReal = _mm256_set1_ps(1.0f);
    for (int32_t i = 0; i < count; i += 8)
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fixed + i));
        const __m256i col = _mm256_srai_epi32(x, 16);
        __m256i pl, pr, sl, sr;
        // Positions less than a column apart (a row's at a reduced scale)
        // from column -1 on lie over the nine cells from the first's: each
        // lane's two are picked from the eight at the first's left cell and
        // the eight after it. A column at the width or past it reads the
        // zeros there, as the zero cell.
        const int32_t first = fixed[i] >> 16;
        const __m256i rel = _mm256_sub_epi32(col, _mm256_set1_epi32(first));
        if (first >= -1 && first + 10 <= SWellLines::kRoom &&
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(rel, seven), seven)) == -1)
        {
            pl = _mm256_permutevar8x32_epi32(LoadWords(colours + (first + 1)), rel);
            pr = _mm256_permutevar8x32_epi32(LoadWords(colours + (first + 2)), rel);
            sl = _mm256_permutevar8x32_epi32(LoadWords(seconds + (first + 1)), rel);
            sr = _mm256_permutevar8x32_epi32(LoadWords(seconds + (first + 2)), rel);
        }
        else
        {
            // x >= -65536 and col < width.
            const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(lowest, x), _mm256_cmpgt_epi32(widthLanes, col));
            const __m256i left = _mm256_and_si256(_mm256_add_epi32(col, one), inside);
            const __m256i right = _mm256_and_si256(_mm256_add_epi32(left, one), inside);
            pl = _mm256_i32gather_epi32(reinterpret_cast<const int*>(colours), left, 4);
            pr = _mm256_i32gather_epi32(reinterpret_cast<const int*>(colours), right, 4);
            sl = _mm256_i32gather_epi32(reinterpret_cast<const int*>(seconds), left, 4);
            sr = _mm256_i32gather_epi32(reinterpret_cast<const int*>(seconds), right, 4);
        }
        const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(x, 8), bytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.m_pEven + i), StepBytes(pl, pr, wx));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.m_pMetal + i),
                            StepLanes(_mm256_srli_epi32(sl, 24), _mm256_srli_epi32(sr, 24), wx));
        const __m256i al = _mm256_srli_epi32(pl, 24), ar = _mm256_srli_epi32(pr, 24);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.m_pAlpha + i),
                            _mm256_or_si256(al, _mm256_andnot_si256(_mm256_cmpeq_epi32(al, ar), _mm256_set1_epi32(256))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.m_pFilled + i),
                            _mm256_or_si256(_mm256_or_si256(al, ar), _mm256_or_si256(sl, sr)));
        const __m256 u = _mm256_div_ps(_mm256_cvtepi32_ps(wx), _mm256_set1_ps(255.0f)), u1 = _mm256_sub_ps(oneReal, u);
        const __m256 fl = _mm256_cvtepi32_ps(al), fr = _mm256_cvtepi32_ps(ar);
        _mm256_storeu_ps(out.m_pReal[0] + i, _mm256_add_ps(_mm256_mul_ps(fl, u1), _mm256_mul_ps(fr, u)));
        for (int k = 0; k < 3; ++k)
        {
            const __m256 wl = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(pl, 8 * k), bytes)), fl);
            const __m256 wr = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(pr, 8 * k), bytes)), fr);
            _mm256_storeu_ps(out.m_pReal[k + 1] + i, _mm256_add_ps(_mm256_mul_ps(wl, u1), _mm256_mul_ps(wr, u)));
        }
    }
}

namespace
{
// Eight words from p + at.
template <class T> PIGMORA_AVX2 __m256i LoadAt(const T* p, int32_t at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
}

// Eight reals blended across, stepped down in SafeBlerp's order.
PIGMORA_AVX2 __m256 RealDown(const float* top, const float* bottom, __m256 v, __m256 v1)
{
    return _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(top), v1), _mm256_mul_ps(_mm256_loadu_ps(bottom), v));
}

// Real k (a channel) stepped down and divided by the blended alpha, as
// SafeBlerp's byte.
PIGMORA_AVX2 __m256i ChannelDown(const SWellAcross& top, const SWellAcross& bottom, int k, int32_t at, __m256 v,
                                 __m256 v1, __m256 alpha)
{
    return ByteLanes(_mm256_div_ps(RealDown(top.m_pReal[k] + at, bottom.m_pReal[k] + at, v, v1), alpha));
}

// WellBlendDownAvx2's cells as their colours and second words in lanes, in
// cell order.
PIGMORA_AVX2 void BlendDownLanes(const SWellAcross& top, const SWellAcross& bottom, int32_t at, const SWellDown& down,
                                 uint32_t lanes, __m256i& colourOut, __m256i& secondOut)
{
    const uint32_t fy = down.fy;
    const __m256i zeroI = _mm256_setzero_si256();
    const __m256i filled = _mm256_or_si256(LoadAt(top.m_pFilled, at), LoadAt(bottom.m_pFilled, at));
    const uint32_t some =
        (uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(filled, zeroI)))) ^ 0xFFu) & lanes;
    if (!some)
    {
        colourOut = secondOut = zeroI;
        return;
    }
    const __m256i wy = _mm256_set1_epi32(int32_t(fy));
    // The four alphas are alike where both lines' pairs are and match.
    const __m256i at0 = LoadAt(top.m_pAlpha, at), at1 = LoadAt(bottom.m_pAlpha, at);
    const __m256i equal = _mm256_and_si256(_mm256_cmpeq_epi32(at0, at1),
                                           _mm256_cmpgt_epi32(_mm256_set1_epi32(256), _mm256_or_si256(at0, at1)));
    const uint32_t equalLanes = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(equal))) & some;
    __m256i even = _mm256_setzero_si256();
    if (equalLanes)
    {
        even = StepBytes(LoadAt(top.m_pEven, at), LoadAt(bottom.m_pEven, at), wy);
        // All four alphas 0: transparent.
        even = _mm256_andnot_si256(_mm256_cmpeq_epi32(at0, zeroI), even);
    }
    __m256i uneven = _mm256_setzero_si256();
    if (equalLanes != some)
    {
        // The row's reals, made once for it: worked out here, their scalar
        // division began the longest chain of the call.
        const __m256 kv = _mm256_set1_ps(down.v), kv1 = _mm256_set1_ps(down.v1);
        const __m256 alpha = RealDown(top.m_pReal[0] + at, bottom.m_pReal[0] + at, kv, kv1);
        // The three channels written out: as a loop the compiler kept the
        // loop and shifted by a register, the divisions waiting on it.
        const __m256i c0 = ChannelDown(top, bottom, 1, at, kv, kv1, alpha);
        const __m256i c1 = ChannelDown(top, bottom, 2, at, kv, kv1, alpha);
        const __m256i c2 = ChannelDown(top, bottom, 3, at, kv, kv1, alpha);
        uneven = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(ByteLanes(alpha), 24), c0),
                                 _mm256_or_si256(_mm256_slli_epi32(c1, 8), _mm256_slli_epi32(c2, 16)));
        // Below half an alpha the blend is transparent.
        uneven = _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(alpha, _mm256_set1_ps(0.5f), _CMP_LT_OQ)), uneven);
    }
    const __m256i colour = _mm256_blendv_epi8(uneven, even, equal);
    const __m256i metals = StepLanes(LoadAt(top.m_pMetal, at), LoadAt(bottom.m_pMetal, at), wy);
    // Each lane's cell joined whole, the colour and the metallicity on top,
    // and the lanes not asked for (or blending nothing) empty.
    const __m256i asked = _mm256_cmpgt_epi32(
        _mm256_and_si256(_mm256_set1_epi32(int32_t(some)), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)), zeroI);
    colourOut = _mm256_and_si256(colour, asked);
    secondOut = _mm256_and_si256(_mm256_slli_epi32(metals, 24), asked);
}
} // namespace

[[gnu::target("avx2")]] void WellBlendDownAvx2(const SWellAcross& top, const SWellAcross& bottom, int32_t at, uint32_t fy,
                                               uint32_t lanes, uint64_t* sources)
{
    __m256i colour, second;
    BlendDownLanes(top, bottom, at, WellDownOf(fy), lanes, colour, second);
    Join(sources, colour, second);
}

[[gnu::target("avx2")]] uint32_t WellLayPaintAvx2(const SWellAcross& top, const SWellAcross& bottom, int32_t at,
                                                  const SWellDown& down, CPaintCell* cells, const float* K,
                                                  const float* L, const float* M, const float* Ie, uint32_t lanes)
{
    __m256i source, sourceSecond;
    BlendDownLanes(top, bottom, at, down, lanes, source, sourceSecond);
    return LayLanes(cells, source, sourceSecond, K, L, M, Ie, lanes);
}

void SMapLines::Load(const uint16_t* top, const uint16_t* bottom, int32_t width)
{
    const uint16_t* lines[2] = {top, bottom};
    for (int k = 0; k < 2; ++k)
    {
        uint32_t* line = m_anLine[k];
        std::fill(line, line + kRoom, 0u);
        if (lines[k])
            std::copy(lines[k], lines[k] + width, line + 1);
    }
}

[[gnu::target("avx2")]] uint32_t MostAvx2(const uint16_t* values, ptrdiff_t stride, int32_t count, int32_t rows)
{
    // The rows' largest lane by lane, and the largest lane once: the
    // lanes' own largest went through memory for every row.
    __m128i most = _mm_setzero_si128();
    for (int32_t y = 0; y < rows; ++y, values += stride)
    {
        if (count < 16)
        {
            // The first eight and the last eight, which overlap.
            most = _mm_max_epu16(most, _mm_max_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + count - 8))));
            continue;
        }
        __m256i row = _mm256_setzero_si256();
        int32_t i = 0;
        for (; i + 16 <= count; i += 16)
            row = _mm256_max_epu16(row, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i)));
        // The last sixteen again, some of them seen before.
        if (i < count)
            row = _mm256_max_epu16(row, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + count - 16)));
        most = _mm_max_epu16(most, _mm_max_epu16(_mm256_castsi256_si128(row), _mm256_extracti128_si256(row, 1)));
    }
    // The largest is the complement of the complements' least.
    const __m128i ones = _mm_set1_epi16(-1);
    return 65535u - uint32_t(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(most, ones))) & 0xFFFF);
}

PIGMORA_AVX2 __m128i ScaledEight(__m128i values, __m256 scale, __m256i m, __m256i k, __m256i zero, __m256i mMinusOne)
{
    const __m256i v = _mm256_cvtepu16_epi32(values);
    __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(v), scale));
    const __m256i r = _mm256_sub_epi32(_mm256_mullo_epi32(v, k), _mm256_mullo_epi32(q, m));
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(zero, r));      // r < 0: one less
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, mMinusOne)); // r >= most: one more
    const __m256i packed = _mm256_packus_epi32(q, q);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

[[gnu::target("avx2")]] void ScaleAvx2(uint16_t* values, ptrdiff_t stride, int32_t count, int32_t rows, uint32_t most)
{
    // v · 65535 / most by a real estimate, one off at most (the quotient
    // stays below 2^16, the estimate's error far below 1), then settled by
    // the remainder, which lies within -most .. 2 · most and so is exact in
    // wrapping 32-bit arithmetic. The constants are set once for all the
    // rows: a small map's rows are a couple of eights each.
    const __m256 scale = _mm256_set1_ps(65535.0f / float(most));
    const __m256i m = _mm256_set1_epi32(int32_t(most)), k = _mm256_set1_epi32(65535), zero = _mm256_setzero_si256();
    const __m256i mMinusOne = _mm256_set1_epi32(int32_t(most) - 1);
    // A count of 8 or more ends with its last eight, scaled from the values
    // as they were before: those scaled twice get the same value.
    const bool lastEight = count >= 8 && count % 8 != 0;
    for (int32_t y = 0; y < rows; ++y, values += stride)
    {
        const __m128i last = lastEight ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + count - 8))
                                       : _mm_setzero_si128();
        int32_t i = 0;
        for (; i + 8 <= count; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i),
                             ScaledEight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i)), scale, m, k,
                                         zero, mMinusOne));
        if (lastEight)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + count - 8),
                             ScaledEight(last, scale, m, k, zero, mMinusOne));
            continue;
        }
        for (; i < count; ++i)
            values[i] = uint16_t(uint64_t(values[i]) * 65535u / most);
    }
}

[[gnu::target("avx2")]] int32_t MapStrengthsAvx2(const SMapLines& lines, int32_t width, uint32_t fy,
                                                  const int32_t* fixed, int32_t count, uint32_t F, int32_t* out)
{
    const __m256i wy = _mm256_set1_epi32(int32_t(fy)), f = _mm256_set1_epi32(int32_t(F));
    const __m256i bytes = _mm256_set1_epi32(255);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const int32_t c0 = fixed[i] >> 16, c7 = fixed[i + 7] >> 16;
        if (fixed[i] < -65536 || c7 >= width || c7 - c0 > 7)
            break;
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fixed + i));
        const __m256i rel = _mm256_sub_epi32(_mm256_srai_epi32(x, 16), _mm256_set1_epi32(c0));
        __m256i v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines.m_anLine[k >> 1] + (c0 + 1 + (k & 1)))), rel);
        const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(x, 8), bytes);
        const __m256i blended = StepLanes(StepLanes(v[0], v[1], wx), StepLanes(v[2], v[3], wx), wy);
        // v · F stays below 2^32: its low word, shifted without sign.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_srli_epi32(_mm256_mullo_epi32(blended, f), 16));
    }
    return i;
}

void MapAcrossPortable(const uint16_t* line, int32_t width, const int32_t* fixed, int32_t count, int32_t* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t x = fixed[i], col = x >> 16;
        if (x < -65536 || col >= width)
        {
            out[i] = 0;
            continue;
        }
        const uint32_t a = col >= 0 ? line[col] : 0, b = col + 1 < width ? line[col + 1] : 0;
        const uint32_t w = uint32_t(x >> 8) & 255;
        out[i] = int32_t(a > b ? a - (((a - b) * w + 127) >> 8) : a + (((b - a) * w + 127) >> 8));
    }
}

[[gnu::target("avx2")]] void MapAcrossAvx2(const uint16_t* line, int32_t width, const int32_t* fixed, int32_t count,
                                           int32_t* out)
{
    if (width > SMapLines::kRoom - 10)
    {
        MapAcrossPortable(line, width, fixed, count, out);
        return;
    }
    // The line widened by column from -1 on, 0 at -1 and from the width on:
    // a position's two values are read at its column + 1 and + 2, and a
    // position outside the line reads 0s at index 0.
    alignas(32) int32_t wide[SMapLines::kRoom] = {};
    int32_t column = 0;
    // Eight values widened at a time while eight lie within the line.
    for (; column + 8 <= width; column += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(wide + 1 + column),
                            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + column))));
    for (; column < width; ++column)
        wide[column + 1] = line[column];
    const __m256i bytes = _mm256_set1_epi32(255), lowest = _mm256_set1_epi32(-65537);
    const __m256i widthLanes = _mm256_set1_epi32(width), one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    const __m256i seven = _mm256_set1_epi32(7);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fixed + i));
        const __m256i col = _mm256_srai_epi32(x, 16);
        // x >= -65536 and col < width.
        const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(lowest, x), _mm256_cmpgt_epi32(widthLanes, col));
        __m256i a, b;
        // Positions less than a column apart from column -1 on, as in
        // WellAcrossAvx2: each lane's two values picked from two loads.
        const int32_t first = fixed[i] >> 16;
        const __m256i rel = _mm256_sub_epi32(col, _mm256_set1_epi32(first));
        if (first >= -1 && first + 10 <= SMapLines::kRoom &&
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(rel, seven), seven)) == -1)
        {
            a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + (first + 1))), rel);
            b = _mm256_and_si256(
                _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + (first + 2))), rel),
                inside);
        }
        else
        {
            const __m256i index = _mm256_and_si256(_mm256_add_epi32(col, one), inside);
            a = _mm256_i32gather_epi32(wide, index, 4);
            b = _mm256_and_si256(_mm256_i32gather_epi32(wide + 1, index, 4), inside);
        }
        const __m256i w = _mm256_and_si256(_mm256_srli_epi32(x, 8), bytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_blendv_epi8(zero, StepLanes(a, b, w), inside));
    }
    MapAcrossPortable(line, width, fixed + i, count - i, out + i);
}

void MapDownPortable(const int32_t* top, const int32_t* bottom, int32_t count, uint32_t fy, uint32_t F, int32_t* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t a = uint32_t(top[i]), b = uint32_t(bottom[i]);
        const uint32_t v = a > b ? a - (((a - b) * fy + 127) >> 8) : a + (((b - a) * fy + 127) >> 8);
        // v · F is below 2^32.
        out[i] = int32_t((uint64_t(v) * uint64_t(F)) >> 16);
    }
}

[[gnu::target("avx2")]] void MapDownAvx2(const int32_t* top, const int32_t* bottom, int32_t count, uint32_t fy,
                                         uint32_t F, int32_t* out)
{
    const __m256i wy = _mm256_set1_epi32(int32_t(fy)), f = _mm256_set1_epi32(int32_t(F));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
        // v · F stays below 2^32: its low word, shifted without sign.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_srli_epi32(_mm256_mullo_epi32(StepLanes(a, b, wy), f), 16));
    }
    MapDownPortable(top + i, bottom + i, count - i, fy, F, out + i);
}

uint64_t WetPaintPortable(const CPaintCell* cells, int32_t count)
{
    uint64_t takers = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        uint64_t bits;
        std::memcpy(&bits, static_cast<const void*>(cells + k), sizeof bits);
        // The alpha, and the wet flag of the shine.
        takers |= uint64_t((bits & 0xFF000000u) != 0 && (bits >> 48 & 1u) != 0) << k;
    }
    return takers;
}

[[gnu::target("avx2")]] uint64_t WetPaintAvx2(const CPaintCell* cells, int32_t count)
{
    const __m256i alpha = _mm256_set1_epi64x(0xFF000000), wet = _mm256_set1_epi64x(int64_t(1) << 48);
    const __m256i zero = _mm256_setzero_si256();
    uint64_t takers = 0;
    int32_t k = 0;
    // Eight cells at a time: a cell's alpha and wet flag kept in its two
    // halves, the lesser half is 0 where either is; the eight lessers
    // gathered in cell order and compared at once.
    const __m256i kept = _mm256_or_si256(alpha, wet);
    for (; k + 8 <= count; k += 8)
    {
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + k)), kept);
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + k + 4)), kept);
        const __m256i la = _mm256_min_epu32(a, _mm256_srli_epi64(a, 32));
        const __m256i lb = _mm256_min_epu32(b, _mm256_srli_epi64(b, 32));
        const __m256i lesser = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(la), _mm256_castsi256_ps(lb), _MM_SHUFFLE(2, 0, 2, 0))),
            0xD8);
        takers |= uint64_t(~uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(lesser, zero)))) & 0xFFu)
                  << k;
    }
    for (; k + 4 <= count; k += 4)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + k));
        // A lane is left where either part is 0.
        const __m256i left = _mm256_or_si256(_mm256_cmpeq_epi64(_mm256_and_si256(v, alpha), zero),
                                             _mm256_cmpeq_epi64(_mm256_and_si256(v, wet), zero));
        takers |= uint64_t(~uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(left))) & 0xFu) << k;
    }
    return k < count ? takers | WetPaintPortable(cells + k, count - k) << k : takers;
}

uint64_t WetCellsPortable(const CPaintCell* cells, int32_t count)
{
    uint64_t wet = 0;
    for (int32_t k = 0; k < count; ++k)
        wet |= uint64_t(cells[k].IsWet()) << k;
    return wet;
}

[[gnu::target("avx2")]] uint64_t WetCellsAvx2(const CPaintCell* cells, int32_t count)
{
    const __m256i flag = _mm256_set1_epi64x(int64_t(1) << 48);
    uint64_t wet = 0;
    int32_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + k));
        const __m256i dry = _mm256_cmpeq_epi64(_mm256_and_si256(v, flag), _mm256_setzero_si256());
        wet |= uint64_t(~uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(dry))) & 0xFu) << k;
    }
    return k < count ? wet | WetCellsPortable(cells + k, count - k) << k : wet;
}

namespace
{
// The cells of `lanes` (bits 0 .. 7) read, the others left 0 and not
// touched: their colours and second words in cell order.
PIGMORA_AVX2 void LoadLanes(const CPaintCell* eight, __m256i low, __m256i high, __m256i& colour, __m256i& second)
{
    const auto* words = reinterpret_cast<const long long*>(eight);
    const __m256 a = _mm256_castsi256_ps(_mm256_maskload_epi64(words, low));
    const __m256 b = _mm256_castsi256_ps(_mm256_maskload_epi64(words + 4, high));
    colour = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8);
    second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), 0xD8);
}
} // namespace

namespace
{
// Eight pairs of words, low and high, as eight 64-bit words in lane order.
PIGMORA_AVX2 void StorePairs(uint64_t* to, __m256i low, __m256i high)
{
    const __m256i first = _mm256_unpacklo_epi32(low, high), second = _mm256_unpackhi_epi32(low, high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4), _mm256_permute2x128_si256(first, second, 0x31));
}
} // namespace

[[gnu::target("avx2")]] uint32_t TakeUpEightAvx2(const CPaintCell* cells, const CPaintCell* wells, const uint16_t* map,
                                                 int32_t x, const STakeUp& p, uint32_t lanes, uint64_t* pairs,
                                                 uint64_t* taken)
{
    const __m256i zero = _mm256_setzero_si256(), bytes = _mm256_set1_epi32(255);
    const __m256i set = _mm256_set1_epi32(int32_t(lanes));
    const __m256i active = _mm256_cmpgt_epi32(_mm256_and_si256(set, _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)), zero);
    const __m256i low = _mm256_cmpgt_epi64(_mm256_and_si256(set, _mm256_setr_epi64x(1, 2, 4, 8)), zero);
    const __m256i high = _mm256_cmpgt_epi64(_mm256_and_si256(set, _mm256_setr_epi64x(16, 32, 64, 128)), zero);
    __m256i colour, second, well, wellSecond;
    LoadLanes(cells, low, high, colour, second);
    LoadLanes(wells, low, high, well, wellSecond);
    // A well cell takes up paint once a segment: its shine was cleared.
    const __m256i unsampled = _mm256_cmpeq_epi32(_mm256_and_si256(wellSecond, _mm256_set1_epi32(0xFF0000)), zero);
    const __m256 dx = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                                    _mm256_set1_ps(p.X));
    const __m256 inside = _mm256_cmp_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_set1_ps(p.dy2)), _mm256_set1_ps(p.r2), _CMP_LT_OQ);
    __m256i take = _mm256_and_si256(_mm256_and_si256(active, unsampled), _mm256_castps_si256(inside));
    __m256i a = _mm256_set1_epi32(65536);
    if (!p.flat)
    {
        // The values are read in the aligned words that hold them, only
        // the words holding a value of a lane taken: a read from the first
        // value on would reach past the map's last one. The values begin
        // one into the first word where the map does not begin a word.
        // v · F stays below 2^32.
        const uintptr_t at = reinterpret_cast<uintptr_t>(map);
        const int* words = reinterpret_cast<const int*>(at & ~uintptr_t(3));
        const int32_t skipped = int32_t(at & 3) >> 1;
        const uint32_t slots = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(take))) << skipped;
        const __m256i needed = _mm256_cmpgt_epi32(
            _mm256_and_si256(_mm256_set1_epi32(int32_t(slots)), _mm256_setr_epi32(3, 12, 48, 192, 768, 0, 0, 0)), zero);
        const __m256i read = _mm256_maskload_epi32(words, needed);
        const __m128i low = _mm256_castsi256_si128(read);
        const __m256i v = _mm256_cvtepu16_epi32(skipped ? _mm_alignr_epi8(_mm256_extracti128_si256(read, 1), low, 2) : low);
        a = _mm256_srli_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(int32_t(p.F))), 16);
        take = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), take);
    }
    const uint32_t bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(take)));
    if (!bits)
        return 0;
    const __m256i layerAlpha = _mm256_srli_epi32(colour, 24), wellAlpha = _mm256_srli_epi32(well, 24);
    const __m256i opaque = _mm256_or_si256(well, _mm256_set1_epi32(int32_t(0xFF000000u)));
    // A third of an alpha (at most 255) as (a · 171) >> 9.
    const __m256i third = _mm256_srli_epi32(_mm256_mullo_epi32(layerAlpha, _mm256_set1_epi32(171)), 9);
    const __m256i wash = _mm256_or_si256(_mm256_and_si256(colour, _mm256_set1_epi32(0x00FFFFFF)), _mm256_slli_epi32(third, 24));
    StorePairs(pairs, wash, opaque);
    // The alpha moves toward the layer's by a · m (never negative) rounded.
    const __m256i w = RoundLanes(_mm256_mul_ps(_mm256_cvtepi32_ps(a), _mm256_set1_ps(p.m)));
    const __m256i alpha = _mm256_slli_epi32(StepLanes(wellAlpha, layerAlpha, w), 24);
    // The metallicities weighed by the alphas: the quotient estimated in
    // reals (it lies within 0 .. 255, far from rounding across a whole
    // number) and settled by the remainder. The layer's alpha is above 0
    // in every lane taken; the others divide by 1.
    const __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(second, 24), layerAlpha),
                                       _mm256_mullo_epi32(_mm256_srli_epi32(wellSecond, 24), wellAlpha));
    const __m256i d = _mm256_max_epi32(_mm256_add_epi32(wellAlpha, layerAlpha), _mm256_set1_epi32(1));
    __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_cvtepi32_ps(d)));
    const __m256i r = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, d));
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(zero, r));
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, _mm256_sub_epi32(d, _mm256_set1_epi32(1))));
    const __m256i moved = _mm256_add_epi32(q, _mm256_srai_epi32(_mm256_sub_epi32(_mm256_set1_epi32(p.metal), q), 5));
    const __m256i metal = _mm256_max_epi32(zero, _mm256_min_epi32(bytes, moved));
    // The well cell's second word: its height kept, the shine 1 (taken up
    // this segment), the metallicity moved.
    const __m256i left = _mm256_or_si256(_mm256_and_si256(wellSecond, _mm256_set1_epi32(0xFFFF)),
                                         _mm256_or_si256(_mm256_set1_epi32(0x10000), _mm256_slli_epi32(metal, 24)));
    StorePairs(taken, alpha, left);
    return bits;
}

namespace
{
// The softening works on a cell's eight bytes in place, each byte its own
// lane, so that four cells go in one register with no spreading into wider
// fields: the colour's four bytes and the metallicity are mixed alike, and
// the bytes between them (height and shine) are mixed too but never kept.
// With h the mean of the two neighbours rounded down, (before + 2 · self +
// after + 2) >> 2 is the rounded-up mean of h and self; a rounding of 1
// rather than 2 is one lower where h and self differ in their low bit and
// the neighbours do not (the half h dropped then does not make up the
// quarter).
PIGMORA_AVX2 __m256i LoadCells(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

PIGMORA_AVX2 __m256i InnerBytes(__m256i before, __m256i self, __m256i after, __m256i roundsDown)
{
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i apart = _mm256_xor_si256(before, after);
    const __m256i h = _mm256_sub_epi8(_mm256_avg_epu8(before, after), _mm256_and_si256(apart, one));
    const __m256i mix = _mm256_avg_epu8(h, self);
    return _mm256_sub_epi8(mix, _mm256_and_si256(_mm256_andnot_si256(apart, _mm256_xor_si256(h, self)), roundsDown));
}

// A line's end from its own cell and its one neighbour's: the mean rounded
// down, but for green and alpha (bytes 1 and 3) the sum of the two halves,
// one lower again where both are odd.
inline __m128i EndBytes(__m128i self, __m128i other)
{
    const __m128i one = _mm_set1_epi8(1), greenAlpha = _mm_set1_epi64x(0x0000000001000100);
    const __m128i low = _mm_or_si128(_mm_and_si128(_mm_xor_si128(self, other), one),
                                     _mm_and_si128(_mm_and_si128(self, other), greenAlpha));
    return _mm_sub_epi8(_mm_avg_epu8(self, other), low);
}
PIGMORA_AVX2 __m256i EndBytes(__m256i self, __m256i other)
{
    const __m256i one = _mm256_set1_epi8(1), greenAlpha = _mm256_set1_epi64x(0x0000000001000100);
    const __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_xor_si256(self, other), one),
                                        _mm256_and_si256(_mm256_and_si256(self, other), greenAlpha));
    return _mm256_sub_epi8(_mm256_avg_epu8(self, other), low);
}

PIGMORA_AVX2 void AlongFour(const CPaintCell* at, uint64_t* to, __m256i metalDown)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        InnerBytes(LoadCells(at - 1), LoadCells(at), LoadCells(at + 1), metalDown));
}

// Row `row` blurred along into n cells' bytes (n at least 6): the inner
// cells four at a time, the last four overlapping those before them, the
// metallicity rounded down; the two ends together.
PIGMORA_AVX2 void WellAlongBytes(const CPaintCell* row, int32_t n, uint64_t* out)
{
    const __m256i metalDown = _mm256_set1_epi64x(int64_t(0x0100000000000000));
    // Two fours a turn, the loop's own steps halved: the same fours.
    int32_t x = 1;
    for (; x + 4 < n - 5; x += 8)
    {
        AlongFour(row + x, out + x, metalDown);
        AlongFour(row + (x + 4), out + (x + 4), metalDown);
    }
    if (x < n - 5)
        AlongFour(row + x, out + x, metalDown);
    AlongFour(row + (n - 5), out + (n - 5), metalDown);
    uint64_t ends[2], next[2];
    std::memcpy(&ends[0], &row[0], 8);
    std::memcpy(&ends[1], &row[n - 1], 8);
    std::memcpy(&next[0], &row[1], 8);
    std::memcpy(&next[1], &row[n - 2], 8);
    const __m128i end = EndBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(next)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), end);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 1), _mm_unpackhi_epi64(end, end));
}

// A cell's new bytes as written: the colour and metallicity mixed, the
// height kept, the shine cleared.
PIGMORA_AVX2 void PutCells(CPaintCell* at, __m256i mixed)
{
    const __m256i height = _mm256_set1_epi64x(0x0000FFFF00000000), shine = _mm256_set1_epi64x(0x00FF000000000000);
    const __m256i kept = _mm256_and_si256(LoadCells(at), height);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                        _mm256_or_si256(_mm256_andnot_si256(_mm256_or_si256(height, shine), mixed), kept));
}

template <bool Inner>
PIGMORA_AVX2 void DownFour(CPaintCell* at, const uint64_t* above, const uint64_t* self, const uint64_t* below)
{
    const __m256i s = LoadCells(self), b = LoadCells(below);
    if constexpr (Inner)
        PutCells(at, InnerBytes(LoadCells(above), s, b, _mm256_setzero_si256()));
    else
        PutCells(at, EndBytes(s, b));
}

// Row `row` written from the rows blurred along above, at and below it,
// four cells a time, the last four overlapping: at the first and last rows
// (not Inner, `above` not read) the end mix with the one neighbour `below`.
template <bool Inner>
PIGMORA_AVX2 void WellDownBytes(CPaintCell* row, int32_t n, const uint64_t* above, const uint64_t* self,
                                const uint64_t* below)
{
    int32_t x = 0;
    for (; x + 4 < n - 4; x += 8)
    {
        DownFour<Inner>(row + x, above + x, self + x, below + x);
        DownFour<Inner>(row + (x + 4), above + (x + 4), self + (x + 4), below + (x + 4));
    }
    if (x < n - 4)
        DownFour<Inner>(row + x, above + x, self + x, below + x);
    DownFour<Inner>(row + n - 4, above + n - 4, self + n - 4, below + n - 4);
}
} // namespace

[[gnu::target("avx2")]] void WellBlurAvx2(CPaintCell* const* rows, int32_t n)
{
    uint64_t lines[3][kWellSide];
    uint64_t *above = lines[0], *self = lines[1], *below = lines[2];
    WellAlongBytes(rows[0], n, self);
    WellAlongBytes(rows[1], n, below);
    WellDownBytes<false>(rows[0], n, above, self, below);
    for (int32_t y = 1; y < n - 1; ++y)
    {
        std::swap(above, self);
        std::swap(self, below);
        WellAlongBytes(rows[y + 1], n, below);
        WellDownBytes<true>(rows[y], n, above, self, below);
    }
    WellDownBytes<false>(rows[n - 1], n, above, below, self);
}

namespace
{
// The wet flags (bit 0 of the shine, bit 16 of a cell's second word) of
// sixteen cells as lanes of 0xFFFF or 0, in the cells' order: the second
// words of cells 0, 1, 4, 5 | 2, 3, 6, 7 and likewise from 8, the flag
// moved to their top bit, which the signed pack keeps, then the pairs put
// in order.
PIGMORA_AVX2 __m256i WetLanes(const CPaintCell* cells, __m256i order)
{
    const float* const words = reinterpret_cast<const float*>(cells);
    const __m256i low = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_loadu_ps(words), _mm256_loadu_ps(words + 8), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i high = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_loadu_ps(words + 16), _mm256_loadu_ps(words + 24), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i packed = _mm256_packs_epi32(_mm256_slli_epi32(low, 15), _mm256_slli_epi32(high, 15));
    return _mm256_srai_epi16(_mm256_permutevar8x32_epi32(packed, order), 15);
}

// Sixteen pixels of a row side from pixels[i] on, as GrowRowAvx2 has it;
// `dead` keeps the lanes so far with a pixel of 0 over a cell not wet.
PIGMORA_AVX2 void GrowSixteen(uint16_t* pixels, const uint16_t* inner, const CPaintCell* cells, int32_t i,
                              __m256i order, __m256i& dead)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
    const __m256i z0 = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(inner + i - 1)), zero);
    const __m256i z1 = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(inner + i)), zero);
    const __m256i z2 = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(inner + i + 1)), zero);
    // Two of the three 0: fewer than two set.
    const __m256i few = _mm256_or_si256(_mm256_and_si256(z0, z1), _mm256_and_si256(z2, _mm256_or_si256(z0, z1)));
    const __m256i wet = WetLanes(cells + i, order);
    const __m256i empty = _mm256_cmpeq_epi16(p, zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i),
                        _mm256_or_si256(p, _mm256_andnot_si256(few, _mm256_and_si256(empty, wet))));
    dead = _mm256_and_si256(dead, _mm256_andnot_si256(wet, empty));
}
} // namespace

[[gnu::target("avx2")]] bool GrowRowAvx2(uint16_t* pixels, const uint16_t* inner, const CPaintCell* cells,
                                         int32_t count)
{
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i dead = _mm256_set1_epi16(-1);
    // A second pass over a pixel sets nothing more and finds it set or its
    // cell wet as the first did: the row's last sixteen may overlap.
    int32_t i = 0;
    for (; i + 16 <= count; i += 16)
        GrowSixteen(pixels, inner, cells, i, order, dead);
    if (i < count)
        GrowSixteen(pixels, inner, cells, count - 16, order, dead);
    return !_mm256_testc_si256(dead, _mm256_set1_epi16(-1));
}

void DiscRowsPortable(float X, float Y, float r, int32_t top, int32_t count, int32_t left, int32_t right,
                      int32_t* from, int32_t* to)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const double dy = double(float(top + i) - Y);
        const double reach2 = double(r) * double(r) * 1.0001 + 1.0 - dy * dy;
        if (!(reach2 >= 0.0))
        {
            from[i] = to[i] = left;
            continue;
        }
        const double reach = std::sqrt(reach2) + 2.0;
        from[i] = int32_t(std::clamp(std::floor(double(X) - reach), double(left), double(right)));
        to[i] = int32_t(std::clamp(std::ceil(double(X) + reach) + 1.0, double(left), double(right)));
    }
}

namespace
{
// Four rows' runs, top's and the three after it: c is r * r * 1.0001 + 1,
// lo and hi the bounds.
PIGMORA_AVX2 void DiscFour(__m256d c, __m256d x, __m128 y, __m256d lo, __m256d hi, int32_t top, int32_t* from,
                           int32_t* to)
{
    const __m128 rows = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(top), _mm_setr_epi32(0, 1, 2, 3)));
    const __m256d dy = _mm256_cvtps_pd(_mm_sub_ps(rows, y));
    const __m256d reach2 = _mm256_sub_pd(c, _mm256_mul_pd(dy, dy));
    const __m256d in = _mm256_cmp_pd(reach2, _mm256_setzero_pd(), _CMP_GE_OQ);
    const __m256d reach = _mm256_add_pd(_mm256_sqrt_pd(reach2), _mm256_set1_pd(2.0));
    const __m256d x0 = _mm256_min_pd(_mm256_max_pd(_mm256_floor_pd(_mm256_sub_pd(x, reach)), lo), hi);
    const __m256d x1 = _mm256_min_pd(
        _mm256_max_pd(_mm256_add_pd(_mm256_ceil_pd(_mm256_add_pd(x, reach)), _mm256_set1_pd(1.0)), lo), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(from), _mm256_cvttpd_epi32(_mm256_blendv_pd(lo, x0, in)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_cvttpd_epi32(_mm256_blendv_pd(lo, x1, in)));
}
} // namespace

[[gnu::target("avx2")]] void DiscRowsAvx2(float X, float Y, float r, int32_t top, int32_t count, int32_t left,
                                          int32_t right, int32_t* from, int32_t* to)
{
    if (count < 4)
    {
        DiscRowsPortable(X, Y, r, top, count, left, right, from, to);
        return;
    }
    // The bounds are whole, so the clamps are the largest and least of
    // two: their values are std::clamp's. A row the disc misses takes the
    // left column for both ends (its square is below 0, or not a number).
    const __m256d c = _mm256_set1_pd(double(r) * double(r) * 1.0001 + 1.0), x = _mm256_set1_pd(double(X));
    const __m256d lo = _mm256_set1_pd(double(left)), hi = _mm256_set1_pd(double(right));
    const __m128 y = _mm_set1_ps(Y);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        DiscFour(c, x, y, lo, hi, top + i, from + i, to + i);
    // The last four again, some of them solved before to the same columns.
    if (i < count)
        DiscFour(c, x, y, lo, hi, top + (count - 4), from + (count - 4), to + (count - 4));
}

bool HaveAvx2()
{
    static const bool have = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
} // namespace WaterColourRim
