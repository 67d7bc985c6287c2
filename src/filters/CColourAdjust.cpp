#include "CColourAdjust.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "CColourSpace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPixel.h"
#include "FilterCellStep.h"

namespace
{
// A real rounded half away from zero; the channels here are never negative
// but a formula's far end may step just past 0 or 1.
inline uint32_t ToByte(float c)
{
    const float v = c * 255.0f;
    const long r = long(v >= 0.0f ? v + 0.5f : v - 0.5f);
    return uint32_t(std::clamp(r, 0L, 255L));
}

inline long RoundHalfAway(float v)
{
    return long(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

inline uint32_t Channels(uint32_t pixel, const uint8_t* table)
{
    return (pixel & 0xFF000000u) | uint32_t(table[(pixel >> 16) & 0xFF]) << 16 |
           uint32_t(table[(pixel >> 8) & 0xFF]) << 8 | table[pixel & 0xFF];
}

// A cell as one word, to copy and test at once: its colour in the low half
// (alpha at the top of it), its second word in the high half.
inline uint64_t Word(const CPaintCell& cell)
{
    static_assert(std::endian::native == std::endian::little);
    uint64_t word;
    __builtin_memcpy(&word, &cell, sizeof word);
    return word;
}

// Where the colours come from: the cells themselves, or the layer as the
// renderer draws it (Flatten, whose cells come out flat).
struct SFromCells
{
};
struct SFromRendered
{
};
} // namespace

CColourAdjust::CColourAdjust(const SSettings& settings) : m_sSettings(settings)
{
    m_fHueStep = settings.m_rSaturation != 0.0f || settings.m_rHueShift != 0.0f;
    // Side by side the hue is wrapped through whole numbers of 32 bits.
    const auto near = [](float v) { return std::isfinite(v) && std::fabs(v) < 1.0e6f; };
    m_fSideBySide = near(settings.m_rHueShift) && near(settings.m_rColourizeHue);
    for (uint32_t c = 0; c < 256; ++c)
    {
        m_aBrightness[c] = uint8_t(BrightnessChannel(settings.m_rBrightness, c));
        m_aContrast[c] = uint8_t(ContrastChannel(settings.m_rContrast, settings.m_rBrightness, c));
    }
    for (uint32_t c = 0; c < 256; ++c)
    {
        m_aBoth[c] = m_aContrast[m_aBrightness[c]];
        m_aUnit[c] = float(m_aBrightness[c]) / 255.0f;
        m_aContrastWide[c] = m_aContrast[c];
    }
}

uint32_t CColourAdjust::BrightnessChannel(float brightness, uint32_t channel)
{
    const float b = brightness;
    float c = float(channel) / 255.0f;
    if (b > 0.0f)
    {
        const float k = std::min(2.0f * b * 0.3f + 0.5f, 0.8f);
        const float f = 1.0f / k - 2.0f;
        c = c / ((1.0f - c) * f + 1.0f);
        if (b > 0.5f)
            c = c + (1.0f - c) * 2.0f * (b - 0.5f);
        return ToByte(c);
    }
    if (b < 0.0f)
    {
        // The floor stays just below 0.2, where 1 / k − 2 would reach 3.
        const float k = std::max(2.0f * b * 0.3f + 0.5f, 0.19999999f);
        const float f = 1.0f / k - 2.0f;
        c = c / ((1.0f - c) * f + 1.0f);
        if (b < -0.5f)
            c = c * (2.0f * b + 2.0f);
        return ToByte(c);
    }
    return channel;
}

uint32_t CColourAdjust::ContrastChannel(float contrast, float brightness, uint32_t channel)
{
    if (contrast > 0.0f)
    {
        const float g = contrast >= 0.9999f ? 0.49995f : contrast * 0.5f;
        const float f = 1.0f / (0.5f - g) - 2.0f;
        const float c = float(channel) / 255.0f;
        const float d = (1.0f - 2.0f * c) * f;
        return ToByte(c < 0.5f ? c / (d + 1.0f) : (d - c) / (d - 1.0f));
    }
    // Towards the grey the brightness names, by a weight of 0 to 256 found
    // without a division: n * 0x810101 >> 23 maps 0..255 onto 0..256.
    const uint32_t grey = uint32_t(std::clamp(RoundHalfAway((brightness + 1.0f) * 127.5f), 0L, 255L));
    const uint32_t n = uint32_t(std::clamp(RoundHalfAway(-contrast * 255.0f), 0L, 255L));
    const uint32_t w = (n * 0x810101u) >> 23;
    const uint32_t c = channel;
    return c > grey ? c - (((c - grey) * w) >> 8) : c + (((grey - c) * w) >> 8);
}

uint32_t CColourAdjust::HueStep(uint32_t pixel) const
{
    float h = 0.0f, l = 0.0f, s = 0.0f;
    CColourSpace::RGBtoHLS(float((pixel >> 16) & 0xFF) / 255.0f, float((pixel >> 8) & 0xFF) / 255.0f,
                           float(pixel & 0xFF) / 255.0f, h, l, s);
    const float S = m_sSettings.m_rSaturation;
    const bool midLightness = l > 0.0f && l < 1.0f;
    bool eligible = midLightness && s > 0.0f;
    // Black and white never take a hue; a mid grey does when colourising.
    if (!eligible && midLightness && s == 0.0f && m_sSettings.m_fColourize && S > 0.0f)
    {
        h = m_sSettings.m_rColourizeHue;
        eligible = true;
    }
    if (!eligible)
        return pixel;
    h = std::fmod(h + m_sSettings.m_rHueShift, 1.0f);
    if (h < 0.0f)
        h += 1.0f;
    if (S > 0.0f)
        s = S * S * (1.0f - s) + s;
    else if (S < 0.0f)
        s = s * (1.0f + S);
    CPixel adjusted(pixel);
    adjusted.SetHLS(h, l, s);
    return adjusted.Value();
}

template <bool kHueStep> uint32_t CColourAdjust::AdjustPixel(uint32_t pixel) const
{
    if (!(pixel >> 24))
        return 0;
    if constexpr (!kHueStep)
        return Channels(pixel, m_aBoth);
    else
        return Channels(HueStep(Channels(pixel, m_aBrightness)), m_aContrast);
}

uint32_t CColourAdjust::Adjust(uint32_t pixel) const
{
    return m_fHueStep ? AdjustPixel<true>(pixel) : AdjustPixel<false>(pixel);
}

namespace
{
// The whole adjustment of N pixels side by side, in the operations of the
// single pixel's in their order, so the bytes are the same: each branch of
// the hue step is both ways computed here and chosen per lane.
template <int N> struct SLanes
{
    typedef float F __attribute__((vector_size(4 * N)));
    typedef int32_t I __attribute__((vector_size(4 * N)));
};

struct SLaneConstants
{
    // Each channel after the brightness, as the real the hue step takes.
    const float* unit;
    // Each channel after the contrast.
    const int32_t* contrast;
    float saturation;
    float shift;
    float colouriseHue;
    bool colouriseGreys;
};

// Table look-ups one lane after another, where there is no gather.
struct SLaneByLane
{
    template <class V, class T, class I> static void Look(const T* table, const I& index, V& out)
    {
        for (int k = 0; k < int(sizeof(I) / 4); ++k)
            out[k] = table[index[k]];
    }
};

// One channel back from hue, lightness and saturation, as CColourSpace
// gives it. (Lanes go by reference: how a wide vector is passed by value
// depends on the instruction set, and each caller has its own.)
template <int N, class F = typename SLanes<N>::F>
[[gnu::always_inline]] inline void Value(const F& m1, const F& m2, F hue, F& out)
{
    hue = hue >= 1.0f ? hue - 1.0f : (hue < 0.0f ? hue + 1.0f : hue);
    const F span = m2 - m1;
    const F rising = m1 + span * hue * 6.0f;
    const F falling = m1 + span * ((F{} + 2.0f / 3.0f) - hue) * 6.0f;
    out = hue < 1.0f / 6.0f ? rising : (hue < 0.5f ? m2 : (hue < 2.0f / 3.0f ? falling : m1));
}

// A channel of 0..1 as a byte rounded half away from zero, kept to its low
// eight bits, as CPixel does.
template <int N, class F = typename SLanes<N>::F, class I = typename SLanes<N>::I>
[[gnu::always_inline]] inline void Byte(const F& v, I& out)
{
    const F w = v * 255.0f;
    out = __builtin_convertvector(w > 0.0f ? w + 0.5f : w - 0.5f, I) & 0xFF;
}

// Adjusts the whole groups of N at the front; answers how many it did.
// TLook gives table look-ups for the lanes. (Not forced inline: a gather
// needs the caller's instruction set, and only there is it inlined.)
//
// A block goes through in two loops, to hue, lightness and saturation and
// back to a colour: each loop is short enough for the processor to run
// several groups at once, where the whole way in one loop is one long chain.
template <int N, class TLook> inline size_t AdjustLanes(const uint32_t* in, uint32_t* out, size_t count,
                                                        const SLaneConstants& c)
{
    using F = typename SLanes<N>::F;
    using I = typename SLanes<N>::I;
    constexpr size_t kBlock = 256;
    static_assert(kBlock % N == 0);
    const F zero = F{};
    F hues[kBlock / N], lightnesses[kBlock / N], saturations[kBlock / N];
    const size_t whole = count - count % N;
    for (size_t start = 0; start < whole; start += kBlock)
    {
        const size_t groups = std::min(kBlock, whole - start) / N;
        const uint32_t* from = in + start;
        for (size_t k = 0; k < groups; ++k)
        {
            I px;
            __builtin_memcpy(&px, from + k * N, sizeof px);
            // The channels after the brightness.
            F red, green, blue;
            TLook::Look(c.unit, (px >> 16) & 0xFF, red);
            TLook::Look(c.unit, (px >> 8) & 0xFF, green);
            TLook::Look(c.unit, px & 0xFF, blue);

            F max = red > green ? red : green;
            max = max > blue ? max : blue;
            F min = red < green ? red : green;
            min = min < blue ? min : blue;
            const F l = 0.5f * (max + min);
            const F delta = max - min;
            const I grey = delta == 0.0f;
            const F sat = grey ? zero : delta / (l < 0.5f ? max + min : 2.0f - max - min);
            const I redMax = red == max;
            const I greenMax = ~redMax & (green == max);
            const F numerator = redMax ? green - blue : (greenMax ? blue - red : red - green);
            F h = numerator / delta;
            h = redMax ? h : (greenMax ? h + 2.0f : h + 4.0f);
            h = h * 0.16666667f;
            h = h < 0.0f ? h + 1.0f : h;
            h = grey ? zero : h;

            // Black and white never take a hue; a mid grey does when
            // colourising, the colourising one.
            const I mid = (l > 0.0f) & (l < 1.0f);
            const I greyHue = c.colouriseGreys ? (mid & grey) : I{};
            const I eligible = (~grey & mid & (sat > 0.0f)) | greyHue;
            h = greyHue ? zero + c.colouriseHue : h;

            // The shift, wrapped into 0..1 as fmod and a turn up do.
            h = h + c.shift;
            h = h - __builtin_convertvector(__builtin_convertvector(h, I), F);
            h = h < 0.0f ? h + 1.0f : h;

            F s = sat;
            if (c.saturation > 0.0f)
                s = c.saturation * c.saturation * (1.0f - s) + s;
            else if (c.saturation < 0.0f)
                s = s * (1.0f + c.saturation);
            // Only a grey is left out (a colour between black and white
            // always has a saturation), and its channels are its lightness:
            // without saturation it comes back as it was.
            hues[k] = h;
            lightnesses[k] = l;
            saturations[k] = eligible ? s : zero;
        }
        uint32_t* to = out + start;
        for (size_t k = 0; k < groups; ++k)
        {
            const F h = hues[k], l = lightnesses[k], s = saturations[k];
            const F m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
            const F m1 = 2.0f * l - m2;
            const I sGrey = s == 0.0f;
            F channel[3];
            Value<N>(m1, m2, h + 1.0f / 3.0f, channel[0]);
            Value<N>(m1, m2, h, channel[1]);
            Value<N>(m1, m2, h - 1.0f / 3.0f, channel[2]);
            I r, g, b;
            Byte<N>(sGrey ? l : channel[0], r);
            Byte<N>(sGrey ? l : channel[1], g);
            Byte<N>(sGrey ? l : channel[2], b);

            // The contrast; alpha 0 gives 0.
            TLook::Look(c.contrast, I(r), r);
            TLook::Look(c.contrast, I(g), g);
            TLook::Look(c.contrast, I(b), b);
            I px;
            __builtin_memcpy(&px, from + k * N, sizeof px);
            const I alpha = px & int32_t(0xFF000000u);
            const I adjusted = alpha == 0 ? I{} : (alpha | r << 16 | g << 8 | b);
            __builtin_memcpy(to + k * N, &adjusted, sizeof adjusted);
        }
    }
    return whole;
}

size_t AdjustLanes4(const uint32_t* in, uint32_t* out, size_t count, const SLaneConstants& c)
{
    return AdjustLanes<4, SLaneByLane>(in, out, count, c);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Gathers; inlined only into callers built for AVX2.
struct SLaneGather
{
    template <class V, class T, class I>
    [[gnu::target("avx2")]] static void Look(const T* table, const I& index, V& out)
    {
        if constexpr (std::is_same_v<T, float>)
            out = V(_mm256_i32gather_ps(table, __m256i(index), 4));
        else
            out = V(_mm256_i32gather_epi32(table, __m256i(index), 4));
    }
};

// Everything it calls inlined, the gathers too.
[[gnu::target("avx2"), gnu::flatten]] size_t AdjustLanes8(const uint32_t* in, uint32_t* out, size_t count,
                                                          const SLaneConstants& c)
{
    return AdjustLanes<8, SLaneGather>(in, out, count, c);
}

bool HasWideLanes()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#endif
} // namespace

void CColourAdjust::AdjustMany(const uint32_t* in, uint32_t* out, size_t count) const
{
    size_t k = 0;
    if (!m_fHueStep)
    {
        for (; k < count; ++k)
            out[k] = AdjustPixel<false>(in[k]);
        return;
    }
    if (m_fSideBySide)
    {
        const SLaneConstants c{m_aUnit,
                               m_aContrastWide,
                               m_sSettings.m_rSaturation,
                               m_sSettings.m_rHueShift,
                               m_sSettings.m_rColourizeHue,
                               m_sSettings.m_fColourize && m_sSettings.m_rSaturation > 0.0f};
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
        if (HasWideLanes())
            k = AdjustLanes8(in, out, count, c);
#endif
        k += AdjustLanes4(in + k, out + k, count - k, c);
    }
    for (; k < count; ++k)
        out[k] = AdjustPixel<true>(in[k]);
}

namespace
{
// The hue step is slow beside the tables, and paint comes in runs of one
// colour: each row's colours are gathered, the runs folded, the colours
// left adjusted side by side, and written back.
class CRowBatch
{
public:
    explicit CRowBatch(int32_t width)
        : m_aIn(size_t(width)), m_aOut(size_t(width)), m_aRun(size_t(width)), m_aCells(size_t(width))
    {
    }

    // Where a row's colours and the cells they go to are gathered.
    uint32_t* Colours() { return m_aIn.data(); }
    CPaintCell** Cells() { return m_aCells.data(); }

    // The first `count` colours gathered folded into runs and adjusted;
    // then each cell given its colour.
    void Adjust(const CColourAdjust& adjust, size_t count)
    {
        if (count == 0)
            return;
        // Without branches: a run costs nothing to find, and a new colour
        // every cell nothing to mispredict.
        uint32_t* in = m_aIn.data();
        uint32_t* run = m_aRun.data();
        uint32_t previous = ~in[0];
        size_t colours = 0;
        for (size_t k = 0; k < count; ++k)
        {
            const uint32_t colour = in[k];
            colours += colour != previous;
            in[colours - 1] = colour;
            run[k] = uint32_t(colours - 1);
            previous = colour;
        }
        adjust.AdjustMany(in, m_aOut.data(), colours);
        const uint32_t* out = m_aOut.data();
        CPaintCell* const* cells = m_aCells.data();
        for (size_t k = 0; k < count; ++k)
            cells[k]->m_pxColour = CPixel(out[run[k]]);
    }

private:
    std::vector<uint32_t> m_aIn, m_aOut, m_aRun;
    std::vector<CPaintCell*> m_aCells;
};

// One loop per combination: the table-only pixel or the one through hue and
// lightness, from the cells or from the rendered layer.
template <bool kHueStep, class TSource> struct SLoop;

template <bool kHueStep> struct SLoop<kHueStep, SFromCells>
{
    static void Run(const CColourAdjust& adjust, CLayer* destination, CLayer* source, const gCRect& rect)
    {
        CPaintCellNav from(&source->PaintCellMap(), &rect);
        const bool inPlace = destination == source;
        CPaintCellNav to(&destination->PaintCellMap(), &rect);
        CRowBatch batch(kHueStep ? rect.Width() : 0);
        uint32_t* colours = batch.Colours();
        CPaintCell** written = batch.Cells();
        for (int32_t y = 0; y < rect.Height(); ++y)
        {
            from.StartAt(0, y);
            if (!inPlace)
                to.StartAt(0, y);
            size_t n = 0;
            // A cell that is not empty, copied when the destination is
            // another layer; its colour adjusted now or with the row's.
            const auto use = [&](uint64_t read, CPaintCell* into) {
                if (!inPlace)
                    __builtin_memcpy(static_cast<void*>(into), &read, sizeof read);
                if constexpr (kHueStep)
                {
                    colours[n] = uint32_t(read);
                    written[n] = into;
                    ++n;
                }
                else
                    into->m_pxColour = CPixel(adjust.AdjustPixel<false>(uint32_t(read)));
            };
            const int32_t width = rect.Width();
            for (int32_t x = 0; x < width;)
            {
                // The common case: the rest of the source tile's row against
                // the same stretch of a destination tile, or of none.
                const int32_t inTile = FilterCellStep::InTile(from);
                if (inTile > 0 && (inPlace || (FilterCellStep::InTile(to) == inTile && (to.m_pCell || !from.m_pCell))))
                {
                    const int32_t count = std::min(inTile, width - x);
                    x += count;
                    CPaintCell* cells = FilterCellStep::Take(from, count);
                    CPaintCell* into = inPlace ? cells : FilterCellStep::Take(to, count);
                    if (!cells)
                        continue;
                    for (int32_t k = 0; k < count; ++k)
                    {
                        // Empty: alpha and the second word all 0.
                        const uint64_t read = Word(cells[k]);
                        if (read >> 24)
                            use(read, into + k);
                    }
                    continue;
                }
                // A step into the next tile, or a destination tile still to
                // be made: one cell the ordinary way.
                ++x;
                CPaintCell* cell = FilterCellStep::Next(from, 1);
                if (!cell || cell->IsEmpty())
                {
                    if (!inPlace)
                        (void)FilterCellStep::Next(to, 1);
                    continue;
                }
                CPaintCell* into = inPlace ? cell : FilterCellStep::Next(to, 0);
                if (into)
                    use(Word(*cell), into);
            }
            if constexpr (kHueStep)
                batch.Adjust(adjust, n);
        }
    }
};

template <bool kHueStep> struct SLoop<kHueStep, SFromRendered>
{
    static void Run(const CColourAdjust& adjust, CLayer* destination, CImNav& rendered, const gCRect& rect)
    {
        CPaintCellNav to(&destination->PaintCellMap(), &rect);
        CRowBatch batch(kHueStep ? rect.Width() : 0);
        uint32_t* colours = batch.Colours();
        CPaintCell** written = batch.Cells();
        for (int32_t y = 0; y < rect.Height(); ++y)
        {
            const CPixel* row = rendered.Row(y);
            to.StartAt(0, y);
            size_t n = 0;
            // A pixel with alpha: its cell made flat, its colour adjusted now
            // or with the row's.
            const auto use = [&](uint32_t pixel, CPaintCell* cell) {
                if constexpr (kHueStep)
                {
                    colours[n] = pixel;
                    written[n] = cell;
                    ++n;
                }
                else
                    cell->m_pxColour = CPixel(adjust.AdjustPixel<false>(pixel));
                cell->m_nHeight = 0;
                cell->m_nShine = 0;
                cell->m_nMetal = 0;
            };
            const int32_t width = rect.Width();
            for (int32_t x = 0; x < width;)
            {
                // The common case: the rest of a held tile's row.
                const int32_t inTile = FilterCellStep::InTile(to);
                if (inTile > 0 && to.m_pCell)
                {
                    const int32_t count = std::min(inTile, width - x);
                    CPaintCell* cells = FilterCellStep::Take(to, count);
                    for (int32_t k = 0; k < count; ++k)
                    {
                        const uint32_t pixel = row[x + k].Value();
                        if (pixel >> 24)
                            use(pixel, cells + k);
                    }
                    x += count;
                    continue;
                }
                // A step into the next tile, or a tile still to be made: one
                // cell the ordinary way.
                const uint32_t pixel = row[x++].Value();
                if (!(pixel >> 24))
                {
                    (void)FilterCellStep::Next(to, 1);
                    continue;
                }
                if (CPaintCell* cell = FilterCellStep::Next(to, 0))
                    use(pixel, cell);
            }
            if constexpr (kHueStep)
                batch.Adjust(adjust, n);
        }
    }
};
} // namespace

void CColourAdjust::AdjustCells(CLayer* destination, CLayer* source, const gCRect& rect) const
{
    if (!destination || !source || rect.IsEmpty())
        return;
    if (m_fHueStep)
        SLoop<true, SFromCells>::Run(*this, destination, source, rect);
    else
        SLoop<false, SFromCells>::Run(*this, destination, source, rect);
}

long CColourAdjust::AdjustRendered(CLayer* destination, CImage* rendered, const gCRect& rect) const
{
    if (!destination || !rendered || rect.IsEmpty())
        return 0;
    CImNav from(rendered, &rect);
    if (!from.GetPixels())
        return 5;
    if (m_fHueStep)
        SLoop<true, SFromRendered>::Run(*this, destination, from, rect);
    else
        SLoop<false, SFromRendered>::Run(*this, destination, from, rect);
    return 0;
}
