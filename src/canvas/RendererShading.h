#pragma once
// The shading of one lit pixel, inline, for the renderer's row loops and its
// single-pixel calls alike. Internal to the canvas library.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "C3RPoint.h"
#include "CImNav8.h"
#include "CPixel.h"
#include "CQK3Renderer.h"
#include "RendererSupport.h"

namespace RendererShading
{
using RendererSupport::Round;
using RendererSupport::Spill;

inline float Dot(const C3RPoint& l, const C3RPoint& n)
{
    return l.x * n.x - l.y * n.y - l.z * n.z;
}

// The environment's value where the normal points, times 256 (0 to 65280),
// interpolated between four texels.
inline uint32_t EnvironmentValue(const C3RPoint& normal, CImNav8& env)
{
    const int32_t w = env.m_nWidth, h = env.m_nHeight;
    const auto u = uint32_t(Round((normal.x + 1.0f) * 32768.0f * float(w - 1)));
    const auto v = uint32_t(Round((normal.y + 1.0f) * 32768.0f * float(h - 1)));
    const int32_t c = int32_t(std::min<uint32_t>(u >> 16, uint32_t(w - 2)));
    const int32_t r = int32_t(std::min<uint32_t>(v >> 16, uint32_t(h - 2)));
    const int32_t fu = int32_t(u & 0xFFFF), fv = int32_t(v & 0xFFFF);
    const unsigned char* row0 = env.Row(r);
    const unsigned char* row1 = env.Row(r + 1);
    const int32_t top =
        ((int32_t(row0[c]) << 16) + (int32_t(row0[c + 1]) - row0[c]) * fu) & 0xFFFFFF;
    const int32_t bottom =
        ((int32_t(row1[c]) << 16) + (int32_t(row1[c + 1]) - row1[c]) * fu) & 0xFFFFFF;
    return uint32_t((((top << 4) + ((bottom - top) >> 12) * fv) >> 12) & 0xFFFF);
}

// One channel's reflection of a value: a dark environment reflects the
// colour squared, a bright one reaches the colour itself at about 260/256.
inline int64_t Reflection(uint32_t val, int64_t x, int64_t m)
{
    if (val <= 32768)
    {
        const int64_t k = (int64_t(val) * m) >> 7;
        return (x * x * k) >> 8;
    }
    const int64_t d = int64_t(val) - 32768;
    return m * x * (x + (((260 - x) * d) >> 15));
}

// The colour a glint takes: light paint brightened toward white, bright
// paint darkened a little so that it still shows against itself.
inline CPixel GlintColour(uint32_t r, uint32_t g, uint32_t b)
{
    const int32_t t = int32_t(2 * (r + g + b));
    const int32_t u = t / 3;
    const int32_t v = (256 - u) / 6;
    const auto channel = [&](uint32_t x) -> uint32_t
    {
        return t <= 767 ? uint32_t(std::min<int32_t>(int32_t(x) + v, 255))
                        : ((768 - uint32_t(u)) * x) >> 9;
    };
    return CPixel(255, channel(r), channel(g), channel(b));
}

// The specular and diffuse sums of the lights; the glint pixel is blended
// toward the glint colour near the exact highlight.
struct CLightSums
{
    int64_t m_nSpecular = 0;
    int64_t m_nDiffuse = 0;
};

// One light's specular term before the test for a highlight, and its
// diffuse term, each rounded as the sums take them.
inline int32_t SpecularTerm(const CQK2Light& light, const C3RPoint& n, long gloss)
{
    const float d = Dot(light.m_ptHalfVector, n);
    const float p = light.m_rExponent;
    const float e = d > 0.0f ? d / (p - p * d + d) * light.m_rSpecularScale : 0.0f;
    return Round(e * float(gloss + 1));
}

inline int32_t DiffuseTerm(const CQK2Light& light, const C3RPoint& n, long metal)
{
    float dd = float(light.m_pxColour.A()) * Dot(light.m_ptDirection, n);
    if (dd < 0.0f)
        dd = 0.0f;
    return Round(dd * float(256 - metal));
}

// A highlight's specular term fed into the glint pixel.
inline void FeedGlint(CPixel& glint, int32_t ei, const uint32_t (&x)[3])
{
    const int32_t q = int32_t((uint32_t(3) * uint32_t(ei) * uint32_t(ei)) >> 16) - 256;
    // Near the centre of a highlight q passes 255, the most a blend weight
    // can be.
    if (q > 0)
        glint.Blend255(uint32_t(std::min(q, 255)), GlintColour(x[0], x[1], x[2]));
}

// The sums from each light's terms (terms(k) gives light k's specular and
// diffuse term); the glint colour is only made where a glint is fed.
template <class Terms>
inline CLightSums SumTerms(const CQK2Light* lights, long count, long gloss, CPixel* glint,
                           const uint32_t (&x)[3], Terms&& terms)
{
    CLightSums sums;
    for (long k = 0; k < count; ++k)
    {
        const bool specular = gloss != 0 && lights[k].m_nSpecularOn != 0;
        const auto [ei, di] = terms(k, specular);
        if (specular && ei > 0)
        {
            sums.m_nSpecular += ei;
            if (glint)
                FeedGlint(*glint, ei, x);
        }
        sums.m_nDiffuse += di;
    }
    return sums;
}

inline CLightSums SumLights(const CQK2Light* lights, long count, const C3RPoint& n, long gloss,
                            long metal, CPixel* glint, const uint32_t (&x)[3])
{
    return SumTerms(lights, count, gloss, glint, x, [&](long k, bool specular) {
        return std::pair<int32_t, int32_t>(specular ? SpecularTerm(lights[k], n, gloss) : 0,
                                           DiffuseTerm(lights[k], n, metal));
    });
}

// The environment's share of each channel; zero without an environment or
// for paint that is not metallic.
inline void EnvironmentShares(const C3RPoint& n, CImNav8* env, long metal, const uint32_t (&x)[3],
                       int64_t (&out)[3])
{
    out[0] = out[1] = out[2] = 0;
    if (!env || metal < 2)
        return;
    const uint32_t val = EnvironmentValue(n, *env);
    for (int k = 0; k < 3; ++k)
        out[k] = Reflection(val, x[k], metal);
}
// The shaded colour from the lights' sums and the environment's shares.
inline CPixel Shaded(CPixel colour, const uint32_t (&x)[3], const int64_t (&env)[3], const CLightSums& sums)
{
    int64_t s[3];
    for (int k = 0; k < 3; ++k)
        s[k] = env[k] + sums.m_nSpecular * (int64_t(x[k]) + 768) + int64_t(x[k]) * sums.m_nDiffuse;
    Spill(s[0], s[1], s[2], 0xFFFFFF);
    return CPixel(colour.A(), uint32_t(s[0] >> 16), uint32_t(s[1] >> 16), uint32_t(s[2] >> 16));
}

// CQK3Renderer::RenderPixel with the lights given as an array.
inline CPixel ShadePixel(const CQK2Light* lights, long count, const C3RPoint& normal,
                         CPixel colour, CImNav8* environment, long gloss, long metal, CPixel& glint)
{
    if (colour.A() == 0)
        return CPixel(0u);
    const uint32_t x[3] = {colour.R(), colour.G(), colour.B()};
    int64_t env[3];
    EnvironmentShares(normal, environment, metal, x, env);
    const bool glints = metal == 256 && gloss > 253;
    const CLightSums sums =
        SumLights(lights, count, normal, gloss, metal, glints ? &glint : nullptr, x);
    return Shaded(colour, x, env, sums);
}

// Shades pixels 0 to n - 1 of a row with the bytes ShadePixel gives, eight
// at a time with AVX2: colours in out, normals in nx, ny and nz, gloss and
// metal as the row keeps them (gloss << 16 | metal - 1); pixel k lies at
// column x0 + k, its glint at glintRow[(x0 + k) / 2]. Eight with a glint to
// feed, or with sums too large for 32-bit lanes, go singly.
// quads, where not null, holds env's four-texel groups as EnvironmentQuads
// makes them, read in place of the image's two rows.
void ShadeRowAvx2(const CQK2Light* lights, long count, const float* nx, const float* ny,
                  const float* nz, const uint32_t* gm, int32_t n, CPixel* out, CImNav8* env,
                  const uint32_t* quads, CPixel* glintRow, int32_t x0);
// ShadeRowAvx2's bytes sixteen pixels at a time in 64-byte registers, for
// processors with AVX-512 (HaveWide).
void ShadeRowWide(const CQK2Light* lights, long count, const float* nx, const float* ny,
                  const float* nz, const uint32_t* gm, int32_t n, CPixel* out, CImNav8* env,
                  const uint32_t* quads, CPixel* glintRow, int32_t x0);
// The environments small enough for EnvironmentQuads, in texels: a band
// makes the table before it lights a row, so it must cost little beside
// even a small band's shading.
constexpr int64_t kMostEnvironmentQuads = 1 << 16;
// The four texels from each of env's texels (column c and row r, c below
// the last column and r the last row) in one word at quads[r × width + c]:
// the texel, the one right of it, the one below it and the one below right,
// from the low byte up. One read of a word finds a point's four texels,
// where two rows' bytes took two reads (or gathers) a point. The words of
// the last column and row are 0, as no point reads them. quads holds
// width × height words.
void EnvironmentQuads(const CImNav8& env, uint32_t* quads);
// Whether the processor has AVX2.
bool HaveAvx2();
// Whether it has the AVX-512 parts ShadeRowWide takes.
bool HaveWide();
} // namespace RendererShading
