// The renderer's lights and environment and the shading of one pixel: two
// directional lights (a rational approximation of the specular power, a
// diffuse term shared with the metallic reflection), the environment image
// reflected where the normal points, the glitter glint fed near exact
// highlights, and an overflow spill that runs overexposed colours to white
// instead of clipping them into another hue.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CLayerBlend.h"
#include "CQK3Renderer.h"
#include "CWorkSplit.h"
#include "RendererShading.h"
#include "RendererSupport.h"

using RendererShading::CLightSums;
using RendererShading::EnvironmentShares;
using RendererShading::SumLights;
using RendererSupport::Spill;

namespace
{
// The two lights: upper left, and a weaker one from the right, low.
const CQK2Light kLights[2] = {
    {CPixel(0xFFFFFFFFu), C3RPoint(-0.284274f, 0.284274f, 0.915629f),
     C3RPoint(-0.520579f, 0.520579f, 0.676753f), 208, 144, 208.0f, 36.0f},
    {CPixel(0xB0FFFFFFu), C3RPoint(0.525731f, 0.0f, 0.850651f),
     C3RPoint(0.894427f, 0.0f, 0.447214f), 255, 88, 255.0f, 22.0f},
};

} // namespace

// ---------------------------------------------------------------------------
// Construction and lights

CQK3Renderer::CQK3Renderer()
{
    ResetDynamicRenderer();
}

CQK3Renderer::~CQK3Renderer()
{
    if (m_fOwnsEnvironment)
        delete m_imEnvironment;
}

long CQK3Renderer::SetupRenderer()
{
    (void)m_aLights.SetSize(0, -1);
    for (const CQK2Light& light : kLights)
        if (long r = m_aLights.Add(light))
            return r;
    // A missing resource leaves the renderer without an environment.
    (void)AttachEnvironment(nullptr, 0);
    if (CImage8* env = CImage8::CreateSharedFromRes(kEnvironmentImageID, nullptr, nullptr))
        (void)AttachEnvironment(env, 0);
    return 0;
}

long CQK3Renderer::AttachEnvironment(CImage8* image, long owned)
{
    // The reflection interpolates between two columns and two rows and
    // reads the rows as one block.
    if (image && (image->GetWidth() < 2 || image->GetHeight() < 2 || !image->HasPixels()))
    {
        if (owned)
            delete image;
        return 6;
    }
    if (m_fOwnsEnvironment && m_imEnvironment != image)
        delete m_imEnvironment;
    m_imEnvironment = image;
    m_fOwnsEnvironment = image && owned ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------------------
// One pixel

CPixel CQK3Renderer::RenderPixel(const C3RPoint& normal, const CPixel& colour, CImNav8* environment,
                                 long gloss, long metal, CPixel& glint) const
{
    return RendererShading::ShadePixel(m_aLights.GetData(), m_aLights.GetSize(), normal, colour,
                                       environment, gloss, metal, glint);
}

CPixel CQK3Renderer::RenderTransparentPixel(const C3RPoint& normal, const CPixel& colour,
                                            CImNav8* environment, long gloss, long metal,
                                            CPixel* glint) const
{
    const uint32_t a = colour.A();
    const uint32_t x[3] = {a ? colour.R() : 0u, a ? colour.G() : 0u, a ? colour.B() : 0u};
    int64_t env[3];
    EnvironmentShares(normal, environment, metal, x, env);
    const bool glints = metal == 256 && gloss > 253 && glint;
    const CLightSums sums = SumLights(m_aLights.GetData(), m_aLights.GetSize(), normal, gloss, metal,
                                      glints ? glint : nullptr, x);
    int64_t s[3];
    for (int k = 0; k < 3; ++k)
        s[k] = (env[k] + int64_t(x[k]) * sums.m_nDiffuse) >> 8;
    Spill(s[0], s[1], s[2], 0xFFFF);
    CPixel lit(a, uint32_t(s[0] >> 8), uint32_t(s[1] >> 8), uint32_t(s[2] >> 8));
    uint32_t h8[3];
    for (int k = 0; k < 3; ++k)
    {
        const int64_t p = int64_t(a) * x[k];
        const int64_t h = s[k] + (((((0xFFFF - p) * (256 - int64_t(a))) >> 8) + p + 0x30000) >> 2);
        h8[k] = h < 0xFFFF ? uint32_t(h >> 8) : 255u;
    }
    const int64_t weight = std::min<int64_t>(sums.m_nSpecular >> 5, 255);
    if (weight > 0)
        lit.AlphaBlend255(uint32_t(weight), CPixel(255, h8[0], h8[1], h8[2]));
    return lit;
}

// ---------------------------------------------------------------------------
// The glint filter

namespace
{
inline bool Bright(CPixel p)
{
    return p.R() + p.G() + p.B() >= 192;
}

inline CPixel Filtered(CPixel a, CPixel c, CPixel b)
{
    return CPixel(255, (a.R() + 2 * c.R() + b.R()) / 4, (a.G() + 2 * c.G() + b.G()) / 4,
                  (a.B() + 2 * c.B() + b.B()) / 4);
}

// Bright and Filtered for eight pixels with AVX2, the same integers: the
// channels summed in 16-bit lanes and packed back in place. Bright's lanes
// come back set.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Bright8(__m256i p)
{
    const __m256i pairs = _mm256_maddubs_epi16(p, _mm256_set1_epi32(0x00010101));
    return _mm256_cmpgt_epi32(_mm256_madd_epi16(pairs, _mm256_set1_epi16(1)), _mm256_set1_epi32(191));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Quarter16(__m256i a, __m256i c, __m256i b)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, c)), 2);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Filtered8(__m256i a, __m256i c, __m256i b)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = Quarter16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(b, zero));
    const __m256i high = Quarter16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(b, zero));
    return _mm256_or_si256(_mm256_packus_epi16(low, high), _mm256_set1_epi32(int(0xFF000000u)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load8(const CPixel* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The filtered pixels of out from x on, eight at a time while x + 8 <= end,
// each of a, c and b at its place: black under the threshold where neither
// a nor b is bright. Returns the first pixel not done; `any` is set when one
// was filtered.
[[gnu::target("avx2")]] int32_t Filter8(CPixel* out, const CPixel* a, const CPixel* c, const CPixel* b, int32_t x,
                                      int32_t end, long threshold, bool& any)
{
    const __m256i black = _mm256_set1_epi32(int(0xFF000000u));
    __m256i shown = _mm256_setzero_si256();
    for (; x + 8 <= end; x += 8)
    {
        const __m256i l = Load8(a + x), r = Load8(b + x);
        __m256i f = Filtered8(l, Load8(c + x), r);
        if (threshold)
        {
            const __m256i pass = _mm256_or_si256(Bright8(l), Bright8(r));
            shown = _mm256_or_si256(shown, pass);
            f = _mm256_blendv_epi8(black, f, pass);
        }
        else
            shown = _mm256_set1_epi32(-1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), f);
    }
    any = any || !_mm256_testz_si256(shown, shown);
    return x;
}

inline bool FilterVector()
{
    return RendererShading::HaveAvx2() && CLayerBlend::m_fVectorRows.load(std::memory_order_relaxed);
}
} // namespace

namespace
{
// Rows y0..y1 of the filter's first pass (across): true when any pixel was
// filtered rather than left black by the threshold.
bool FilterAcross(CImNav& destination, CImNav& source, long threshold, int32_t w, int32_t y0, int32_t y1)
{
    // One row of the source as it was, so that the filter may run in place.
    std::vector<CPixel> keep(static_cast<size_t>(w));
    bool any = false;
    const bool vector = FilterVector();
    for (int32_t y = y0; y <= y1; ++y)
    {
        std::memcpy(static_cast<void*>(keep.data()), source.Row(y), size_t(w) * sizeof(CPixel));
        CPixel* out = destination.Row(y);
        for (int32_t x = 0; x < w; ++x)
        {
            // The inner pixels, whose neighbours lie in the row, in vector
            // lanes; the ends as they were.
            if (x == 1 && vector)
                x = Filter8(out, keep.data() - 1, keep.data(), keep.data() + 1, 1, w - 1, threshold, any);
            const CPixel l = keep[size_t(std::max(x - 1, 0))];
            const CPixel r = keep[size_t(std::min(x + 1, w - 1))];
            if (threshold && !Bright(l) && !Bright(r))
            {
                out[x] = CPixel(0xFF000000u);
                continue;
            }
            out[x] = Filtered(l, keep[size_t(x)], r);
            any = true;
        }
    }
    return any;
}

// Rows y0..y1 of the second pass (down), from the rows the first pass left:
// `before` is row y0 - 1 as it left it (row y0 itself for the first row),
// `after` row y1 + 1 as it left it (unused on the last row).
void FilterDown(CImNav& destination, long threshold, int32_t w, int32_t h, int32_t y0, int32_t y1,
                const CPixel* before, const CPixel* after)
{
    std::vector<CPixel> above(before, before + w), here(static_cast<size_t>(w));
    const bool vector = FilterVector();
    for (int32_t y = y0; y <= y1; ++y)
    {
        CPixel* out = destination.Row(y);
        std::memcpy(static_cast<void*>(here.data()), out, size_t(w) * sizeof(CPixel));
        const CPixel* below = y == y1 && y1 < h - 1 ? after : destination.Row(std::min(y + 1, h - 1));
        bool any = false;
        for (int32_t x = vector ? Filter8(out, above.data(), here.data(), below, 0, w, threshold, any) : 0; x < w; ++x)
        {
            const CPixel u = above[size_t(x)], d = below[x];
            out[x] = threshold && !Bright(u) && !Bright(d) ? CPixel(0xFF000000u)
                                                           : Filtered(u, here[size_t(x)], d);
        }
        above.swap(here);
    }
}

// One band of the filter on the pool: the pass across, or the pass down
// with the band's neighbouring rows kept from before it.
struct SFilterBand
{
    CImNav* m_pDestination;
    CImNav* m_pSource;
    long m_nThreshold;
    int32_t m_nW, m_nH, m_nFirst, m_nLast;
    bool m_fDown;
    std::vector<CPixel> m_aBefore, m_aAfter;
    bool m_fAny = false;
    long m_nResult = 0;
};

void FilterBandEntry(void* data)
{
    auto* d = static_cast<SFilterBand*>(data);
    if (!d->m_fDown)
        d->m_fAny = FilterAcross(*d->m_pDestination, *d->m_pSource, d->m_nThreshold, d->m_nW, d->m_nFirst,
                                 d->m_nLast);
    else
        FilterDown(*d->m_pDestination, d->m_nThreshold, d->m_nW, d->m_nH, d->m_nFirst, d->m_nLast,
                   d->m_aBefore.data(), d->m_aAfter.empty() ? nullptr : d->m_aAfter.data());
}
} // namespace

// Each pass is cut into bands of rows over the workers; the pass down keeps
// the rows around each band as the pass across left them, so that the
// result does not depend on the bands.
long CQK3Renderer::TriFilter(CImNav& destination, CImNav& source, long threshold)
{
    const int32_t w = std::min(source.m_nWidth, destination.m_nWidth);
    const int32_t h = std::min(source.m_nHeight, destination.m_nHeight);
    if (w <= 0 || h <= 0)
        return threshold ? 0 : 1;
    const long jobs = CWorkSplit::Jobs(h, int64_t(h) * w);
    const int32_t band = jobs >= 2 ? int32_t(CWorkSplit::RowsPerJob(h, jobs, 8)) : h;
    std::vector<SFilterBand> bands;
    for (int32_t y = 0; y < h; y += band)
        bands.push_back(SFilterBand{&destination, &source, threshold, w, h, y, std::min(h - 1, y + band - 1),
                                    false, {}, {}});
    (void)RendererSupport::RunBands(bands.data(), bands.size(), &FilterBandEntry);
    const bool any = std::any_of(bands.begin(), bands.end(), [](const SFilterBand& b) { return b.m_fAny; });
    if (threshold && !any)
        return 0;
    for (SFilterBand& b : bands)
    {
        b.m_fDown = true;
        const CPixel* before = destination.Row(std::max(b.m_nFirst - 1, 0));
        b.m_aBefore.assign(before, before + w);
        if (b.m_nLast < h - 1)
        {
            const CPixel* after = destination.Row(b.m_nLast + 1);
            b.m_aAfter.assign(after, after + w);
        }
    }
    (void)RendererSupport::RunBands(bands.data(), bands.size(), &FilterBandEntry);
    return 1;
}

// ---------------------------------------------------------------------------
// The lights' terms eight pixels at a time

namespace
{
#define PIGMORA_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

// Round: halves away from zero, then truncated; the half is given the
// value's sign, which is the same sum (v - 0.5 is v + -0.5, and -0, which
// Round takes up, truncates to 0 either way).
PIGMORA_AVX2 __m256i Round8(__m256 v)
{
    const __m256 half = _mm256_or_ps(_mm256_and_ps(v, _mm256_set1_ps(-0.0f)), _mm256_set1_ps(0.5f));
    return _mm256_cvttps_epi32(_mm256_add_ps(v, half));
}

// Dot(l, n), the same three products and two differences in order.
PIGMORA_AVX2 __m256 Dot8(const C3RPoint& l, __m256 x, __m256 y, __m256 z)
{
    return _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(l.x), x), _mm256_mul_ps(_mm256_set1_ps(l.y), y)),
                         _mm256_mul_ps(_mm256_set1_ps(l.z), z));
}
} // namespace

bool RendererShading::HaveAvx2()
{
    static const bool have = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

namespace
{
PIGMORA_AVX2 __m256i Select8(__m256i mask, __m256i yes, __m256i no)
{
    return _mm256_blendv_epi8(no, yes, mask);
}

// One channel's Reflection of val for metal m (every lane at least 2).
PIGMORA_AVX2 __m256i Reflection8(__m256i val, __m256i x, __m256i m)
{
    // A dark environment: x² k / 256, under 2^32 for every value. The
    // channel, the metal (at most 256), 260 - x and val - 32768 fit 16
    // signed bits: their products are made as words, one step each.
    const __m256i k = _mm256_srli_epi32(_mm256_mullo_epi32(val, m), 7);
    const __m256i dark = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_madd_epi16(x, x), k), 8);
    const __m256i d = _mm256_sub_epi32(val, _mm256_set1_epi32(32768));
    const __m256i reach = _mm256_add_epi32(
        x, _mm256_srai_epi32(_mm256_madd_epi16(_mm256_sub_epi32(_mm256_set1_epi32(260), x), d), 15));
    const __m256i bright = _mm256_mullo_epi32(_mm256_madd_epi16(m, x), reach);
    return Select8(_mm256_cmpgt_epi32(val, _mm256_set1_epi32(32768)), bright, dark);
}

// Two texels of each lane apart by fu in 65536ths, in 16.16, as
// EnvironmentValue has them.
PIGMORA_AVX2 __m256i TexelLerp8(const int32_t* a, const int32_t* b, __m256i fu)
{
    const __m256i va = _mm256_load_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i vb = _mm256_load_si256(reinterpret_cast<const __m256i*>(b));
    return _mm256_and_si256(_mm256_add_epi32(_mm256_slli_epi32(va, 16), _mm256_mullo_epi32(_mm256_sub_epi32(vb, va), fu)),
                            _mm256_set1_epi32(0xFFFFFF));
}

// Spill of three channels held to 0xFFFFFF, lane by lane the same steps.
PIGMORA_AVX2 void Spill8(__m256i& r, __m256i& g, __m256i& b)
{
    const __m256i top = _mm256_set1_epi32(0xFFFFFF);
    __m256i m = _mm256_cmpgt_epi32(r, top);
    __m256i e = _mm256_srai_epi32(_mm256_sub_epi32(r, top), 1);
    b = Select8(m, _mm256_add_epi32(b, e), b);
    g = Select8(m, _mm256_add_epi32(g, e), g);
    r = Select8(m, top, r);
    // Green over: half into red (what red cannot take goes on), half into blue.
    m = _mm256_cmpgt_epi32(g, top);
    e = _mm256_srai_epi32(_mm256_sub_epi32(g, top), 1);
    __m256i r2 = _mm256_add_epi32(r, e);
    __m256i over = _mm256_cmpgt_epi32(r2, top);
    __m256i e2 = Select8(over, _mm256_add_epi32(e, _mm256_sub_epi32(r2, top)), e);
    r = Select8(m, Select8(over, top, r2), r);
    b = Select8(m, _mm256_add_epi32(b, e2), b);
    g = Select8(m, top, g);
    // Blue over: half into red, the rest into green, green's overflow to red.
    m = _mm256_cmpgt_epi32(b, top);
    e = _mm256_srai_epi32(_mm256_sub_epi32(b, top), 1);
    r2 = _mm256_add_epi32(r, e);
    over = _mm256_cmpgt_epi32(r2, top);
    e2 = Select8(over, _mm256_add_epi32(e, _mm256_sub_epi32(r2, top)), e);
    r2 = Select8(over, top, r2);
    __m256i g2 = _mm256_add_epi32(g, e2);
    const __m256i gOver = _mm256_cmpgt_epi32(g2, top);
    r2 = Select8(gOver, _mm256_min_epi32(_mm256_add_epi32(r2, _mm256_sub_epi32(g2, top)), top), r2);
    g2 = Select8(gOver, top, g2);
    r = Select8(m, r2, r);
    g = Select8(m, g2, g);
    b = Select8(m, top, b);
}
} // namespace

[[gnu::target("avx2")]] void RendererShading::ShadeRowAvx2(const CQK2Light* lights, long count,
                                                           const float* nx, const float* ny,
                                                           const float* nz, const uint32_t* gm,
                                                           int32_t n, CPixel* out, CImNav8* env,
                                                           const uint32_t* quads, CPixel* glintRow, int32_t x0)
{
    const __m256i zero = _mm256_setzero_si256(), bytes = _mm256_set1_epi32(0xFF);
    const auto singly = [&](int32_t from, int32_t to)
    {
        for (int32_t k = from; k < to; ++k)
            out[k] = ShadePixel(lights, count, C3RPoint(nx[k], ny[k], nz[k]), out[k], env,
                                long(gm[k] >> 16), long(gm[k] & 0xFF) + 1, glintRow[(x0 + k) / 2]);
    };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i colour = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        const __m256i alpha = _mm256_srli_epi32(colour, 24);
        const __m256i shows = _mm256_cmpgt_epi32(alpha, zero);
        if (_mm256_testz_si256(shows, shows))
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), zero);
            continue;
        }
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gm + i));
        const __m256i gloss = _mm256_srli_epi32(g, 16);
        const __m256i metal = _mm256_add_epi32(_mm256_and_si256(g, bytes), _mm256_set1_epi32(1));
        // A glint is fed singly, in the order of the lights.
        const __m256i glints = _mm256_and_si256(
            shows, _mm256_and_si256(_mm256_cmpeq_epi32(metal, _mm256_set1_epi32(256)),
                                    _mm256_cmpgt_epi32(gloss, _mm256_set1_epi32(253))));
        if (!_mm256_testz_si256(glints, glints))
        {
            singly(i, i + 8);
            continue;
        }
        const __m256 x = _mm256_loadu_ps(nx + i), y = _mm256_loadu_ps(ny + i), z = _mm256_loadu_ps(nz + i);
        const __m256 glossPlus = _mm256_cvtepi32_ps(_mm256_add_epi32(gloss, _mm256_set1_epi32(1)));
        const __m256 unmetal = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(256), metal));
        const __m256i glossy = _mm256_xor_si256(_mm256_cmpeq_epi32(gloss, zero), _mm256_set1_epi32(-1));
        __m256i specular = zero, diffuse = zero;
        for (long k = 0; k < count; ++k)
        {
            const CQK2Light& light = lights[k];
            if (light.m_nSpecularOn != 0)
            {
                const __m256 d = Dot8(light.m_ptHalfVector, x, y, z);
                const __m256 p = _mm256_set1_ps(light.m_rExponent);
                const __m256 q = _mm256_mul_ps(
                    _mm256_div_ps(d, _mm256_add_ps(_mm256_sub_ps(p, _mm256_mul_ps(p, d)), d)),
                    _mm256_set1_ps(light.m_rSpecularScale));
                const __m256 e = _mm256_and_ps(q, _mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_GT_OQ));
                const __m256i ei = Round8(_mm256_mul_ps(e, glossPlus));
                specular = _mm256_add_epi32(
                    specular, _mm256_and_si256(ei, _mm256_and_si256(glossy, _mm256_cmpgt_epi32(ei, zero))));
            }
            __m256 dd = _mm256_mul_ps(_mm256_set1_ps(float(light.m_pxColour.A())), Dot8(light.m_ptDirection, x, y, z));
            dd = _mm256_andnot_ps(_mm256_cmp_ps(dd, _mm256_setzero_ps(), _CMP_LT_OQ), dd);
            diffuse = _mm256_add_epi32(diffuse, Round8(_mm256_mul_ps(dd, unmetal)));
        }
        // The sums in 32 bits need them well short of their ranges; a
        // stretch past that goes singly.
        const __m256i past = _mm256_or_si256(_mm256_cmpgt_epi32(specular, _mm256_set1_epi32((1 << 18) - 1)),
                                             _mm256_cmpgt_epi32(diffuse, _mm256_set1_epi32((1 << 19) - 1)));
        if (!_mm256_testz_si256(past, past))
        {
            singly(i, i + 8);
            continue;
        }
        const __m256i red = _mm256_and_si256(_mm256_srli_epi32(colour, 16), bytes);
        const __m256i green = _mm256_and_si256(_mm256_srli_epi32(colour, 8), bytes);
        const __m256i blue = _mm256_and_si256(colour, bytes);
        __m256i er = zero, eg = zero, eb = zero;
        const __m256i metallic = _mm256_cmpgt_epi32(metal, _mm256_set1_epi32(1));
        if (env && !_mm256_testz_si256(metallic, metallic))
        {
            const int32_t w = env->m_nWidth, h = env->m_nHeight;
            const __m256 one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(32768.0f);
            const __m256i u = Round8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(x, one), scale), _mm256_set1_ps(float(w - 1))));
            const __m256i v = Round8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(y, one), scale), _mm256_set1_ps(float(h - 1))));
            alignas(32) int32_t column[8], row[8], t00[8], t01[8], t10[8], t11[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(column), _mm256_min_epu32(_mm256_srli_epi32(u, 16), _mm256_set1_epi32(w - 2)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(row), _mm256_min_epu32(_mm256_srli_epi32(v, 16), _mm256_set1_epi32(h - 2)));
            if (quads)
                for (int j = 0; j < 8; ++j)
                {
                    const uint32_t q = quads[row[j] * w + column[j]];
                    t00[j] = int32_t(q & 0xFF);
                    t01[j] = int32_t((q >> 8) & 0xFF);
                    t10[j] = int32_t((q >> 16) & 0xFF);
                    t11[j] = int32_t(q >> 24);
                }
            else
                for (int j = 0; j < 8; ++j)
                {
                    const unsigned char* r0 = env->Row(row[j]);
                    const unsigned char* r1 = env->Row(row[j] + 1);
                    t00[j] = r0[column[j]];
                    t01[j] = r0[column[j] + 1];
                    t10[j] = r1[column[j]];
                    t11[j] = r1[column[j] + 1];
                }
            const __m256i low = _mm256_set1_epi32(0xFFFF);
            const __m256i fu = _mm256_and_si256(u, low), fv = _mm256_and_si256(v, low);
            const __m256i top = TexelLerp8(t00, t01, fu), bottom = TexelLerp8(t10, t11, fu);
            const __m256i val = _mm256_and_si256(
                _mm256_srai_epi32(_mm256_add_epi32(_mm256_slli_epi32(top, 4),
                                                   _mm256_mullo_epi32(_mm256_srai_epi32(_mm256_sub_epi32(bottom, top), 12), fv)),
                                  12),
                low);
            er = _mm256_and_si256(metallic, Reflection8(val, red, metal));
            eg = _mm256_and_si256(metallic, Reflection8(val, green, metal));
            eb = _mm256_and_si256(metallic, Reflection8(val, blue, metal));
        }
        const __m256i lift = _mm256_set1_epi32(768);
        __m256i sr = _mm256_add_epi32(_mm256_add_epi32(er, _mm256_mullo_epi32(specular, _mm256_add_epi32(red, lift))),
                                      _mm256_mullo_epi32(red, diffuse));
        __m256i sg = _mm256_add_epi32(_mm256_add_epi32(eg, _mm256_mullo_epi32(specular, _mm256_add_epi32(green, lift))),
                                      _mm256_mullo_epi32(green, diffuse));
        __m256i sb = _mm256_add_epi32(_mm256_add_epi32(eb, _mm256_mullo_epi32(specular, _mm256_add_epi32(blue, lift))),
                                      _mm256_mullo_epi32(blue, diffuse));
        Spill8(sr, sg, sb);
        const __m256i shaded = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(alpha, 24), _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(sr, 16), bytes), 16)),
            _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(sg, 16), bytes), 8),
                            _mm256_and_si256(_mm256_srli_epi32(sb, 16), bytes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_and_si256(shaded, shows));
    }
    singly(i, n);
}

// ---------------------------------------------------------------------------
// The same sixteen pixels at a time in 64-byte registers

namespace
{
#define PIGMORA_WIDE "avx2,avx512f,avx512bw,avx512vl,avx512dq"
#define PIGMORA_AVX512 [[gnu::target(PIGMORA_WIDE), gnu::always_inline]] inline
// The masked forms throughout: the unmasked ones start from an undefined
// register, which the compiler warns of.
constexpr __mmask16 kAll = 0xFFFF;

// Round8's steps, the half given the value's sign by one bitwise select
// (0xCA: the first operand's bits choose the second's, else the third's).
PIGMORA_AVX512 __m512i Round16(__m512 v)
{
    const __m512i half = _mm512_ternarylogic_epi32(_mm512_set1_epi32(int(0x80000000u)), _mm512_castps_si512(v),
                                                   _mm512_castps_si512(_mm512_set1_ps(0.5f)), 0xCA);
    return _mm512_maskz_cvttps_epi32(kAll, _mm512_add_ps(v, _mm512_castsi512_ps(half)));
}

PIGMORA_AVX512 __m512 Dot16(const C3RPoint& l, __m512 x, __m512 y, __m512 z)
{
    return _mm512_sub_ps(_mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(l.x), x), _mm512_mul_ps(_mm512_set1_ps(l.y), y)),
                         _mm512_mul_ps(_mm512_set1_ps(l.z), z));
}

PIGMORA_AVX512 __m512i Reflection16(__m512i val, __m512i x, __m512i m)
{
    const __m512i k = _mm512_maskz_srli_epi32(kAll, _mm512_mullo_epi32(val, m), 7);
    const __m512i dark = _mm512_maskz_srli_epi32(kAll, _mm512_mullo_epi32(_mm512_madd_epi16(x, x), k), 8);
    const __m512i d = _mm512_sub_epi32(val, _mm512_set1_epi32(32768));
    const __m512i reach = _mm512_add_epi32(
        x, _mm512_maskz_srai_epi32(kAll, _mm512_madd_epi16(_mm512_sub_epi32(_mm512_set1_epi32(260), x), d), 15));
    const __m512i bright = _mm512_mullo_epi32(_mm512_madd_epi16(m, x), reach);
    return _mm512_mask_blend_epi32(_mm512_cmpgt_epi32_mask(val, _mm512_set1_epi32(32768)), dark, bright);
}

PIGMORA_AVX512 __m512i TexelLerp16(__m512i va, __m512i vb, __m512i fu)
{
    return _mm512_and_si512(_mm512_add_epi32(_mm512_maskz_slli_epi32(kAll, va, 16), _mm512_mullo_epi32(_mm512_sub_epi32(vb, va), fu)),
                            _mm512_set1_epi32(0xFFFFFF));
}

PIGMORA_AVX512 __m512i TexelLerp16(const int32_t* a, const int32_t* b, __m512i fu)
{
    return TexelLerp16(_mm512_load_si512(a), _mm512_load_si512(b), fu);
}

// The four texels around each of sixteen environment points (column and row
// of the upper left one, both inside the image less its last column and
// row): the two of a row come from one four-byte read each. A read that
// would reach past the image's last byte is made byte by byte instead.
PIGMORA_AVX512 void EnvironmentTexels16(const CImNav8& env, const int32_t* column, const int32_t* row, int32_t* t00,
                                        int32_t* t01, int32_t* t10, int32_t* t11)
{
    const int64_t stride = env.m_nRowBytes;
    const int64_t last = int64_t(env.m_nHeight - 1) * stride + env.m_nWidth - 4;
    const auto bytewise = [&](int j) {
        const unsigned char* r0 = env.Row(row[j]);
        const unsigned char* r1 = env.Row(row[j] + 1);
        t00[j] = r0[column[j]];
        t01[j] = r0[column[j] + 1];
        t10[j] = r1[column[j]];
        t11[j] = r1[column[j] + 1];
    };
    // Offsets held in 32 bits, from the first row on.
    if (stride <= 0 || last + stride > INT32_MAX)
    {
        for (int j = 0; j < 16; ++j)
            bytewise(j);
        return;
    }
    const __m512i bytes = _mm512_set1_epi32(0xFF), zero = _mm512_setzero_si512();
    const __m512i at0 = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_load_si512(row), _mm512_set1_epi32(int32_t(stride))),
                                         _mm512_load_si512(column));
    const __m512i at1 = _mm512_add_epi32(at0, _mm512_set1_epi32(int32_t(stride)));
    const __m512i limit = _mm512_set1_epi32(int32_t(std::max<int64_t>(last, -1)));
    const __mmask16 safe0 = _mm512_cmple_epi32_mask(at0, limit), safe1 = _mm512_cmple_epi32_mask(at1, limit);
    const void* base = env.Row(0);
    const __m512i g0 = _mm512_mask_i32gather_epi32(zero, safe0, at0, base, 1);
    const __m512i g1 = _mm512_mask_i32gather_epi32(zero, safe1, at1, base, 1);
    _mm512_store_si512(t00, _mm512_and_si512(g0, bytes));
    _mm512_store_si512(t01, _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, g0, 8), bytes));
    _mm512_store_si512(t10, _mm512_and_si512(g1, bytes));
    _mm512_store_si512(t11, _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, g1, 8), bytes));
    for (uint32_t rest = uint32_t(__mmask16(~(safe0 & safe1))); rest; rest &= rest - 1)
        bytewise(__builtin_ctz(rest));
}

// The column (or row) of the upper left texel of sixteen environment points
// at 16.16 positions across an image of that width (height), inside it less
// its last column (row).
PIGMORA_AVX512 __m512i EnvironmentColumn16(__m512i position, int32_t width)
{
    return _mm512_maskz_min_epu32(kAll, _mm512_maskz_srli_epi32(kAll, position, 16), _mm512_set1_epi32(width - 2));
}

// The four-texel words of sixteen environment points (as EnvironmentTexels16
// takes them) from the table of them: one gather, and every point inside
// the table.
PIGMORA_AVX512 __m512i EnvironmentQuads16(const uint32_t* quads, int32_t width, __m512i column, __m512i row)
{
    const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(row, _mm512_set1_epi32(width)), column);
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kAll, at, quads, 4);
}

// Spill8 lane by lane in sixteen lanes.
PIGMORA_AVX512 void Spill16(__m512i& r, __m512i& g, __m512i& b)
{
    const __m512i top = _mm512_set1_epi32(0xFFFFFF);
    __mmask16 m = _mm512_cmpgt_epi32_mask(r, top);
    __m512i e = _mm512_maskz_srai_epi32(kAll, _mm512_sub_epi32(r, top), 1);
    b = _mm512_mask_add_epi32(b, m, b, e);
    g = _mm512_mask_add_epi32(g, m, g, e);
    r = _mm512_mask_mov_epi32(r, m, top);
    m = _mm512_cmpgt_epi32_mask(g, top);
    e = _mm512_maskz_srai_epi32(kAll, _mm512_sub_epi32(g, top), 1);
    __m512i r2 = _mm512_add_epi32(r, e);
    __mmask16 over = _mm512_cmpgt_epi32_mask(r2, top);
    __m512i e2 = _mm512_mask_add_epi32(e, over, e, _mm512_sub_epi32(r2, top));
    r = _mm512_mask_mov_epi32(r, m, _mm512_mask_mov_epi32(r2, over, top));
    b = _mm512_mask_add_epi32(b, m, b, e2);
    g = _mm512_mask_mov_epi32(g, m, top);
    m = _mm512_cmpgt_epi32_mask(b, top);
    e = _mm512_maskz_srai_epi32(kAll, _mm512_sub_epi32(b, top), 1);
    r2 = _mm512_add_epi32(r, e);
    over = _mm512_cmpgt_epi32_mask(r2, top);
    e2 = _mm512_mask_add_epi32(e, over, e, _mm512_sub_epi32(r2, top));
    r2 = _mm512_mask_mov_epi32(r2, over, top);
    __m512i g2 = _mm512_add_epi32(g, e2);
    const __mmask16 gOver = _mm512_cmpgt_epi32_mask(g2, top);
    r2 = _mm512_mask_mov_epi32(r2, gOver, _mm512_maskz_min_epi32(kAll, _mm512_add_epi32(r2, _mm512_sub_epi32(g2, top)), top));
    g2 = _mm512_mask_mov_epi32(g2, gOver, top);
    r = _mm512_mask_mov_epi32(r, m, r2);
    g = _mm512_mask_mov_epi32(g, m, g2);
    b = _mm512_mask_mov_epi32(b, m, top);
}
} // namespace

void RendererShading::EnvironmentQuads(const CImNav8& env, uint32_t* quads)
{
    const int32_t w = env.m_nWidth, h = env.m_nHeight;
    for (int32_t r = 0; r < h; ++r)
    {
        uint32_t* to = quads + size_t(r) * size_t(w);
        if (r == h - 1)
        {
            std::fill_n(to, w, 0u);
            continue;
        }
        const unsigned char* r0 = env.Row(r);
        const unsigned char* r1 = env.Row(r + 1);
        for (int32_t c = 0; c + 1 < w; ++c)
            to[c] = uint32_t(r0[c]) | uint32_t(r0[c + 1]) << 8 | uint32_t(r1[c]) << 16 | uint32_t(r1[c + 1]) << 24;
        to[w - 1] = 0;
    }
}

bool RendererShading::HaveWide()
{
    static const bool have = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0;
    }();
    return have;
}

namespace
{
// ShadeRowWide's sixteen-pixel steps from pixel i on, until one that the
// eight-lane form must take (a glint, or sums too large for 32-bit lanes):
// returns that step's first pixel, or the first past the last step. The
// loop calls nothing, so that its constants stay in registers: with the
// eight-lane form called in it, every step made them again after the call's
// possible return.
[[gnu::target(PIGMORA_WIDE), gnu::always_inline]] inline int32_t ShadeStepsWide(
    const CQK2Light* lights, long count, const float* nx, const float* ny, const float* nz, const uint32_t* gm,
    int32_t i, int32_t n, CPixel* out, CImNav8* env, const uint32_t* quads)
{
    const __m512i zero = _mm512_setzero_si512(), bytes = _mm512_set1_epi32(0xFF);
    for (; i + 16 <= n; i += 16)
    {
        const __m512i colour = _mm512_loadu_si512(out + i);
        const __m512i alpha = _mm512_maskz_srli_epi32(kAll, colour, 24);
        const __mmask16 shows = _mm512_test_epi32_mask(colour, _mm512_set1_epi32(int(0xFF000000u)));
        if (!shows)
        {
            _mm512_storeu_si512(out + i, zero);
            continue;
        }
        const __m512i g = _mm512_loadu_si512(gm + i);
        const __m512i gloss = _mm512_maskz_srli_epi32(kAll, g, 16);
        const __m512i metal = _mm512_add_epi32(_mm512_and_si512(g, bytes), _mm512_set1_epi32(1));
        // A glint is fed singly, in the order of the lights: such a stretch
        // goes to the eight-lane form, which does so.
        const __mmask16 glints = shows & _mm512_cmpeq_epi32_mask(metal, _mm512_set1_epi32(256)) &
                                 _mm512_cmpgt_epi32_mask(gloss, _mm512_set1_epi32(253));
        if (glints)
            return i;
        const __m512 x = _mm512_loadu_ps(nx + i), y = _mm512_loadu_ps(ny + i), z = _mm512_loadu_ps(nz + i);
        const __m512 glossPlus = _mm512_maskz_cvtepi32_ps(kAll, _mm512_add_epi32(gloss, _mm512_set1_epi32(1)));
        const __m512 unmetal = _mm512_maskz_cvtepi32_ps(kAll, _mm512_sub_epi32(_mm512_set1_epi32(256), metal));
        const __mmask16 glossy = _mm512_test_epi32_mask(gloss, gloss);
        // The environment's point and, from the four-texel table, its texels,
        // asked for before the lights: the gather takes long to come back,
        // and the lights' arithmetic fills the wait.
        const __mmask16 metallic = _mm512_cmpgt_epi32_mask(metal, _mm512_set1_epi32(1));
        __m512i u = zero, v = zero, quad = zero;
        if (env && metallic)
        {
            const int32_t w = env->m_nWidth, h = env->m_nHeight;
            const __m512 one = _mm512_set1_ps(1.0f), scale = _mm512_set1_ps(32768.0f);
            u = Round16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(x, one), scale), _mm512_set1_ps(float(w - 1))));
            v = Round16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(y, one), scale), _mm512_set1_ps(float(h - 1))));
            if (quads)
                quad = EnvironmentQuads16(quads, w, EnvironmentColumn16(u, w), EnvironmentColumn16(v, h));
        }
        __m512i specular = zero, diffuse = zero;
        for (long k = 0; k < count; ++k)
        {
            const CQK2Light& light = lights[k];
            if (light.m_nSpecularOn != 0)
            {
                const __m512 d = Dot16(light.m_ptHalfVector, x, y, z);
                const __m512 p = _mm512_set1_ps(light.m_rExponent);
                const __m512 q = _mm512_mul_ps(_mm512_div_ps(d, _mm512_add_ps(_mm512_sub_ps(p, _mm512_mul_ps(p, d)), d)),
                                               _mm512_set1_ps(light.m_rSpecularScale));
                const __m512 e = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(d, _mm512_setzero_ps(), _CMP_GT_OQ), q);
                const __m512i ei = Round16(_mm512_mul_ps(e, glossPlus));
                specular = _mm512_mask_add_epi32(specular, glossy & _mm512_cmpgt_epi32_mask(ei, zero), specular, ei);
            }
            __m512 dd = _mm512_mul_ps(_mm512_set1_ps(float(light.m_pxColour.A())), Dot16(light.m_ptDirection, x, y, z));
            dd = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(dd, _mm512_setzero_ps(), _CMP_NLT_UQ), dd);
            diffuse = _mm512_add_epi32(diffuse, Round16(_mm512_mul_ps(dd, unmetal)));
        }
        // Sums too large for 32-bit lanes: the eight-lane form takes them
        // singly.
        if (_mm512_cmpgt_epi32_mask(specular, _mm512_set1_epi32((1 << 18) - 1)) |
            _mm512_cmpgt_epi32_mask(diffuse, _mm512_set1_epi32((1 << 19) - 1)))
            return i;
        const __m512i red = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, colour, 16), bytes);
        const __m512i green = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, colour, 8), bytes);
        const __m512i blue = _mm512_and_si512(colour, bytes);
        __m512i er = zero, eg = zero, eb = zero;
        if (env && metallic)
        {
            const int32_t w = env->m_nWidth, h = env->m_nHeight;
            const __m512i low = _mm512_set1_epi32(0xFFFF);
            const __m512i fu = _mm512_and_si512(u, low), fv = _mm512_and_si512(v, low);
            __m512i top, bottom;
            if (quads)
            {
                top = TexelLerp16(_mm512_and_si512(quad, bytes), _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, quad, 8), bytes),
                                  fu);
                bottom = TexelLerp16(_mm512_and_si512(_mm512_maskz_srli_epi32(kAll, quad, 16), bytes),
                                     _mm512_maskz_srli_epi32(kAll, quad, 24), fu);
            }
            else
            {
                alignas(64) int32_t column[16], row[16], t00[16], t01[16], t10[16], t11[16];
                _mm512_store_si512(column, EnvironmentColumn16(u, w));
                _mm512_store_si512(row, EnvironmentColumn16(v, h));
                EnvironmentTexels16(*env, column, row, t00, t01, t10, t11);
                top = TexelLerp16(t00, t01, fu);
                bottom = TexelLerp16(t10, t11, fu);
            }
            const __m512i val = _mm512_and_si512(
                _mm512_maskz_srai_epi32(kAll, _mm512_add_epi32(_mm512_maskz_slli_epi32(kAll, top, 4),
                                                   _mm512_mullo_epi32(_mm512_maskz_srai_epi32(kAll, _mm512_sub_epi32(bottom, top), 12), fv)),
                                  12),
                low);
            er = _mm512_maskz_mov_epi32(metallic, Reflection16(val, red, metal));
            eg = _mm512_maskz_mov_epi32(metallic, Reflection16(val, green, metal));
            eb = _mm512_maskz_mov_epi32(metallic, Reflection16(val, blue, metal));
        }
        const __m512i lift = _mm512_set1_epi32(768);
        __m512i sr = _mm512_add_epi32(_mm512_add_epi32(er, _mm512_mullo_epi32(specular, _mm512_add_epi32(red, lift))),
                                      _mm512_mullo_epi32(red, diffuse));
        __m512i sg = _mm512_add_epi32(_mm512_add_epi32(eg, _mm512_mullo_epi32(specular, _mm512_add_epi32(green, lift))),
                                      _mm512_mullo_epi32(green, diffuse));
        __m512i sb = _mm512_add_epi32(_mm512_add_epi32(eb, _mm512_mullo_epi32(specular, _mm512_add_epi32(blue, lift))),
                                      _mm512_mullo_epi32(blue, diffuse));
        Spill16(sr, sg, sb);
        const __m512i shaded = _mm512_or_si512(
            _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, alpha, 24), _mm512_maskz_slli_epi32(kAll, _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, sr, 16), bytes), 16)),
            _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, sg, 16), bytes), 8),
                            _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, sb, 16), bytes)));
        _mm512_storeu_si512(out + i, _mm512_maskz_mov_epi32(shows, shaded));
    }
    return i;
}
} // namespace

[[gnu::target(PIGMORA_WIDE)]] void RendererShading::ShadeRowWide(const CQK2Light* lights, long count,
                                                                const float* nx, const float* ny,
                                                                const float* nz, const uint32_t* gm,
                                                                int32_t n, CPixel* out, CImNav8* env, const uint32_t* quads,
                                                                CPixel* glintRow, int32_t x0)
{
    int32_t i = 0;
    for (;;)
    {
        i = ShadeStepsWide(lights, count, nx, ny, nz, gm, i, n, out, env, quads);
        if (i + 16 > n)
            break;
        ShadeRowAvx2(lights, count, nx + i, ny + i, nz + i, gm + i, 16, out + i, env, quads, glintRow, x0 + i);
        i += 16;
    }
    ShadeRowAvx2(lights, count, nx + i, ny + i, nz + i, gm + i, n - i, out + i, env, quads, glintRow, x0 + i);
}
