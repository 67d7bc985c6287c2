/*
 * Stretches a 32-bit image bilinearly with colours weighted by alpha, working on whole rows.
 * HiQRows places the columns, then walks down the destination: HiQAcross steps the one or two
 * source rows under each destination row across to its width, and HiQBetween blends the results
 * vertically. Stepped rows stay in a two-slot cache, so neighbouring destination rows can share
 * them. The AVX2 variants take columns in eights; the plain loops finish the rest, or do
 * everything where AVX2 is absent. Columns clamped to an edge bypass this and blend raw source
 * pixels.
 */
#include "CStretcherInternal.h"

#include <new>

#include "CImNav.h"

namespace StretchParts
{
namespace
{
// --- The high-quality bilinear sample by rows ---
// SafeBlerp also steps across a row first, in floats for colours weighted by
// alpha and in integers where all four alphas agree. A source row stepped
// across keeps both forms, so each destination pixel only steps between
// two rows, with the same float operations in the same order.
struct SHiQRow
{
    // Filled for every interpolated column, but read only where both stepped rows share one alpha.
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

// One per thread and kept between calls, so that its vectors can reuse their memory. Values of an
// earlier stretch stay in them, so nothing may be read before the current stretch has filled it.
struct SHiQScratch
{
    SColumns columns;
    // Per interpolated column the weights 1 − u and u, u = weight / 255: the
    // same floats SafeBlerp finds at each pixel, found once per column.
    std::vector<float> keep, take;
    // Two are enough, since a destination row lies between at most two source rows.
    SHiQRow rows[2];
    std::vector<uint32_t> samples;
};

// As SafeBlerp rounds: half away from zero (every value is 0 or more), at
// most 255.
inline uint32_t RoundChannel(float v)
{
    // 127.5 becomes 128. The upper clamp matters because a quotient such as colour / alpha may
    // land slightly above 255, and a larger value would spill into the next channel when shifted
    // into place.
    const float r = v + 0.5f;
    return r >= 255.0f ? 255u : r > 0.0f ? uint32_t(r) : 0u;
}

[[gnu::target("avx2")]] int32_t HiQAcrossAvx2(SHiQRow& out, const uint32_t* row, const SColumns& c,
                                              const float* keep, const float* take)
{
    // Multiplying a weight below 256 by this copies it into all four bytes, as L8Eight expects:
    // 0x80 becomes 0x80808080.
    const __m256i spread = _mm256_set1_epi32(0x01010101), mask = _mm256_set1_epi32(0xFF);
    int32_t x = c.first;
    // Only full groups of eight are taken. With first = 1 and end = 20 the groups start at 1 and
    // 9, and 17 is returned for the caller to go on from.
    for (; x + 8 <= c.end; x += 8)
    {
        __m256i p0, p1;
        PairEight(row, c, x, p0, p1);
        const __m256i w = _mm256_mullo_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.weight.data() + x)), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.blerp.data() + x), L8Eight(p0, p1, w));
        const __m256i a0 = _mm256_srli_epi32(p0, 24), a1 = _mm256_srli_epi32(p1, 24);
        const __m256i same = _mm256_cmpeq_epi32(a0, a1);
        // A branch-free choice per lane: the comparison mask lets a0 through where the alphas
        // agree, and its complement gives all ones, which is −1, where they differ.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.alphaOf.data() + x),
                            _mm256_or_si256(_mm256_and_si256(same, a0), _mm256_andnot_si256(same, _mm256_set1_epi32(-1))));
        const __m256 k = _mm256_loadu_ps(keep + x), t = _mm256_loadu_ps(take + x);
        const __m256 f0 = _mm256_cvtepi32_ps(a0), f1 = _mm256_cvtepi32_ps(a1);
        _mm256_storeu_ps(out.alpha.data() + x, _mm256_add_ps(_mm256_mul_ps(f0, k), _mm256_mul_ps(f1, t)));
        for (int ch = 0; ch < 3; ++ch)
        {
            const __m256 c0 = _mm256_mul_ps(
                _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p0, 8 * ch), mask)), f0);
            const __m256 c1 = _mm256_mul_ps(
                _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p1, 8 * ch), mask)), f1);
            _mm256_storeu_ps(out.colour[ch].data() + x, _mm256_add_ps(_mm256_mul_ps(c0, k), _mm256_mul_ps(c1, t)));
        }
    }
    return x;
}

void HiQAcross(SHiQRow& out, const uint32_t* row, const SColumns& c, const float* keep,
               const float* take)
{
    // Both paths fill the same four arrays over [first, end). Columns outside that range are left
    // unfilled, because reading row[k + 1] needs a right neighbour.
    const int32_t start = kHaveAvx2 ? HiQAcrossAvx2(out, row, c, keep, take) : c.first;
    for (int32_t x = start; x < c.end; ++x)
    {
        const size_t i = size_t(x);
        const int32_t k = c.column[i];
        const uint32_t p0 = row[k], p1 = row[k + 1];
        const uint32_t a0 = p0 >> 24, a1 = p1 >> 24;
        out.blerp[i] = L8Pixel(p0, p1, c.weight[i]);
        out.alphaOf[i] = a0 == a1 ? int32_t(a0) : -1;
        out.alpha[i] = float(a0) * keep[i] + float(a1) * take[i];
        for (int ch = 0; ch < 3; ++ch)
        {
            // A fully transparent pixel contributes nothing here, whatever colour it carries. The
            // product is at most 65025, which a float holds exactly.
            const float c0 = float((p0 >> (8 * ch)) & 0xFF) * float(a0);
            const float c1 = float((p1 >> (8 * ch)) & 0xFF) * float(a1);
            out.colour[ch][i] = c0 * keep[i] + c1 * take[i];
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
    // The operand order of the max matters: 0 / 0 in a lane with no alpha gives NaN, and the
    // instruction then returns its second operand, zero.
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
        // Lanes whose alpha would round to 0 become 0 as a whole pixel. The division has already
        // run in them, so its result has to be masked away here.
        const __m256i clear =
            _mm256_castps_si256(_mm256_cmp_ps(alpha, _mm256_set1_ps(0.5f), _CMP_LT_OQ));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_andnot_si256(clear, result));
        const __m256i sa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.alphaOf.data() + x));
        const __m256i sb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.alphaOf.data() + x));
        // One bit per lane where both rows hold the same real alpha. Without the test against −1,
        // two rows that each mix differing alphas would compare as equal and wrongly take the
        // integer blend.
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
        // Opaque red over a transparent pixel with fy = 128: 1 − v is 127 / 255, so alpha is 127
        // and red is 65025 × 127 / 255 = 32385. Dividing by alpha gives 255 again, so the edge
        // fades without darkening.
        const float alpha = a.alpha[i] * (1.0f - v) + b.alpha[i] * v;
        // This also keeps the division below away from an alpha of zero.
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
} // namespace

bool HiQRows(CImNav* dst, CImNav* src, const SAxis& ax, const SAxis& ay, PutRow put)
{
    thread_local SHiQScratch scratch;
    const int32_t sw = src->m_nWidth, sh = src->m_nHeight;
    const int32_t dw = dst->m_nWidth, dh = dst->m_nHeight;
    SColumns& c = scratch.columns;
    if (!PlaceColumns(c, ax, sw, dw))
        return false;
    try
    {
        // All row memory is obtained before the first pixel is written, so a failure can still be
        // reported with the destination untouched.
        scratch.rows[0].Resize(size_t(dw));
        scratch.rows[1].Resize(size_t(dw));
        scratch.samples.resize(size_t(dw));
        scratch.keep.resize(size_t(dw));
        scratch.take.resize(size_t(dw));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Filled only for interpolated columns; the other entries may be left over from an earlier
    // stretch and are not read.
    for (int32_t x = c.first; x < c.end; ++x)
    {
        const float u = float(c.weight[size_t(x)]) / 255.0f;
        scratch.keep[size_t(x)] = 1.0f - u;
        scratch.take[size_t(x)] = u;
    }
    // Row numbers start at 0, so −1 matches none and stepped rows left by an earlier call are not
    // mistaken for this source's.
    int32_t held[2] = {-1, -1};
    // Returns the slot holding a stepped source row, filling one if needed. `other` is the slot
    // already promised to the current destination row and is not overwritten. With rows 4 and 5 in
    // slots 0 and 1, a request for 5 and 6 finds 5 in slot 1 and puts 6 over 4.
    const auto take = [&](int32_t row, int other) {
        if (held[0] == row)
            return 0;
        if (held[1] == row)
            return 1;
        const int slot = other == 0 ? 1 : 0;
        HiQAcross(scratch.rows[slot], PixelRow(src, row), c, scratch.keep.data(), scratch.take.data());
        held[slot] = row;
        return slot;
    };
    int64_t py = ay.start;
    for (int32_t y = 0; y < dh; ++y, py += ay.step)
    {
        int32_t ra, rb;
        uint32_t fy;
        // Doubling the height gives a step and a start of 0x8000 and −0x8000: the first
        // destination row uses source row 0 twice, the second rows 0 and 1 with fy = 0, the third
        // the same rows with fy = 128.
        RowPair(py, sh, ra, rb, fy);
        const int ia = take(ra, -1);
        // Passing ia protects the upper row just fetched. At the top or bottom edge rb equals ra,
        // and the same slot comes back.
        const int ib = take(rb, ia);
        // Without a put, the samples are the destination's pixels.
        uint32_t* samples = put ? scratch.samples.data() : PixelRow(dst, y);
        const uint32_t* a = PixelRow(src, ra);
        const uint32_t* b = PixelRow(src, rb);
        // Stretches 0..255 to 0..256 for LerpPixel256: 127 stays 127, 128 becomes 129 and 255
        // becomes 256.
        const uint32_t edge = fy + (fy >> 7);
        for (int32_t x = 0; x < c.first; ++x)
            samples[x] = CPixel::LerpPixel256(CPixel(a[c.column[size_t(x)]]), CPixel(b[c.column[size_t(x)]]), edge).Value();
        HiQBetween(samples, scratch.rows[ia], scratch.rows[ib], c, fy);
        for (int32_t x = c.end; x < dw; ++x)
            samples[x] = CPixel::LerpPixel256(CPixel(a[c.column[size_t(x)]]), CPixel(b[c.column[size_t(x)]]), edge).Value();
        if (put)
            put(PixelRow(dst, y), samples, dw);
    }
    return true;
}
} // namespace StretchParts
