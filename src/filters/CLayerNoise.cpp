/*
 * Adds repeatable noise to the red, green and blue of a layer's cells, leaving alpha alone. The
 * noise depends on nothing but the settings and the cell's position in the layer, so the result is
 * the same however the rectangle is cut into bands. Apply cuts it into rows of bands and hands
 * them to a thread group; RunBandJob picks one of four noise policies for a band, and RunBand
 * walks its cells. The bands share the settings and the two layers, and each writes its own rows.
 */
#include "CLayerNoise.h"

#include <algorithm>
#include <vector>

#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CThreadGroup.h"

namespace
{
constexpr uint32_t K = 0x9E3779B9u;
constexpr uint32_t kStep = 0x28908BD5u;
// The sum of 16 values of 16 bits is centred by this.
constexpr int32_t kCentre = 0x7FFFF;

// Folds both halves of the hash into 0..65535, the range that the shifts in Uniform and kCentre
// are built on.
inline uint32_t H16(uint32_t v)
{
    return (v & 0xFFFFu) ^ (v >> 16);
}

inline uint32_t Lattice(uint32_t c)
{
    return (c * 0x343FDu + K) * (c + K);
}

// A uniform value: −A32 up to ((65535 × A) >> 20) − A32.
inline int32_t Uniform(uint32_t hash, uint32_t strength, int32_t strength32)
{
    // The product spans about A / 16, so taking off A / 32 centres it near zero. With A = 2047 the
    // result runs from -63 to 64. The largest A, 8188, times 65535 still fits in 32 bits.
    return int32_t((H16(hash) * strength) >> 20) - strength32;
}

// A Gaussian value from the sum of 16 hashed 16-bit values.
inline int32_t Gaussian(uint32_t sum, int32_t strength)
{
    // Needs the 64-bit product: the centred sum reaches about 524287 either way, and times 8188
    // that passes 32 bits. With strength 2047 the result runs from -256 to 255.
    return int32_t((int64_t(int32_t(sum) - kCentre) * strength) >> 22);
}

struct SHash
{
    uint32_t seed;
    uint32_t strength;
    int32_t strength32;
};

// One policy per mode: the noise of the three channels (red, green, blue)
// from the position's lattice values.
struct SUniformMono
{
    static void Noise(const SHash& h, uint32_t x, uint32_t px, uint32_t py, int32_t n[3])
    {
        (void)px;
        uint32_t u = (x + K) * ((h.seed + x * 0x343FDu) * 0xD5B132B9u + 0x41C618B1u);
        u = (py * u) ^ u;
        n[0] = n[1] = n[2] = Uniform(u, h.strength, h.strength32);
    }
};

struct SUniformChannels
{
    static int32_t One(const SHash& h, uint32_t k, uint32_t px, uint32_t py)
    {
        const uint32_t t = px * k;
        return Uniform(t ^ k ^ (py * t), h.strength, h.strength32);
    }
    static void Noise(const SHash& h, uint32_t, uint32_t px, uint32_t py, int32_t n[3])
    {
        // Each channel mixes the seed with its own constants, so the three differ at one position.
        n[0] = One(h, h.seed * 0x41C618B1u + 0xB5DA80E9u, px, py);
        n[1] = One(h, h.seed * 0x17774B6Au + 0x4380DF5Cu, px, py);
        n[2] = One(h, h.seed * 0xED287E23u + 0x22485579u, px, py);
    }
};

struct SGaussianMono
{
    static void Noise(const SHash& h, uint32_t, uint32_t px, uint32_t py, int32_t n[3])
    {
        uint32_t k = h.seed * 0xD5B132B9u + 0x41C618B1u;
        uint32_t s = 0;
        // Sixteen rounds, as kCentre assumes; another count would shift the mean and tint the
        // layer lighter or darker.
        for (uint32_t i = K; i != K + 16; ++i)
        {
            const uint32_t t = px * k * i;
            s += H16((t * py) ^ (k * i) ^ t);
            k += kStep;
        }
        n[0] = n[1] = n[2] = Gaussian(s, int32_t(h.strength));
    }
};

struct SGaussianChannels
{
    static uint32_t Term(uint32_t m, uint32_t px, uint32_t py)
    {
        const uint32_t t = m * px;
        return H16((t * py) ^ m ^ t);
    }
    static void Noise(const SHash& h, uint32_t, uint32_t px, uint32_t py, int32_t n[3])
    {
        uint32_t k = h.seed * 0xD5B132B9u + 0xF2B35719u;
        uint32_t sb = 0, sg = 0, sr = 0;
        for (uint32_t i = K; i != K + 16; ++i)
        {
            sb += Term((i + 200u) * k, px, py);
            sg += Term((k + 0x278960CCu) * (i + 100u), px, py);
            sr += Term((k + 0x4F12C198u) * i, px, py);
            k += kStep;
        }
        // The sums are gathered blue first but stored red first, the order RunBand adds them in.
        n[0] = Gaussian(sr, int32_t(h.strength));
        n[1] = Gaussian(sg, int32_t(h.strength));
        n[2] = Gaussian(sb, int32_t(h.strength));
    }
};

SHash HashOf(const CLayerNoise::SSettings& settings)
{
    const int32_t a = CLayerNoise::Strength(settings.m_rAmount);
    return {settings.m_nSeed, uint32_t(a), a >> 5};
}

inline uint32_t Clamp255(int32_t v)
{
    return uint32_t(std::clamp(v, 0, 255));
}

struct SBand
{
    const CLayerNoise::SSettings* settings;
    CLayer* destination;
    CLayer* source;
    gCRect rect;
};

template <class TMode> void RunBand(const SBand& band)
{
    const SHash h = HashOf(*band.settings);
    const gCRect& rect = band.rect;
    CPaintCellNav from(&band.source->PaintCellMap(), &rect);
    const bool inPlace = band.destination == band.source;
    CPaintCellNav to(&band.destination->PaintCellMap(), &rect);
    for (int32_t y = 0; y < rect.Height(); ++y)
    {
        // Hashed from the layer's row, not the band's, so that no seam shows where two bands meet.
        const uint32_t py = Lattice(uint32_t(rect.top + y));
        from.StartAt(0, y);
        if (!inPlace)
            to.StartAt(0, y);
        for (int32_t x = 0; x < rect.Width(); ++x)
        {
            CPaintCell* cell = from.GetNext(1);
            const uint32_t colour = cell ? cell->m_pxColour.Value() : 0;
            if (!(colour >> 24))
            {
                // The destination navigator must step past this cell too, or the rest of the row
                // would be written out of place. The destination cell itself is not changed.
                if (!inPlace)
                    (void)to.GetNext(1);
                continue;
            }
            CPaintCell* written = inPlace ? cell : to.GetNext(0);
            if (!written)
                continue;
            const uint32_t dx = uint32_t(rect.left + x);
            int32_t n[3];
            TMode::Noise(h, dx, Lattice(dx), py, n);
            const uint32_t noisy = (colour & 0xFF000000u) |
                                   Clamp255(int32_t((colour >> 16) & 0xFF) + n[0]) << 16 |
                                   Clamp255(int32_t((colour >> 8) & 0xFF) + n[1]) << 8 |
                                   Clamp255(int32_t(colour & 0xFF) + n[2]);
            // Carries over the cell's other fields, such as height and shine; the colour is
            // replaced just below.
            if (!inPlace)
                *written = *cell;
            written->m_pxColour = CPixel(noisy);
        }
    }
}

// The mode is chosen once per band, which keeps the choice out of the per-cell loop.
void RunBandJob(void* data)
{
    const auto* band = static_cast<const SBand*>(data);
    const CLayerNoise::SSettings& s = *band->settings;
    if (s.m_fGaussian)
        s.m_fMonochrome ? RunBand<SGaussianMono>(*band) : RunBand<SGaussianChannels>(*band);
    else
        s.m_fMonochrome ? RunBand<SUniformMono>(*band) : RunBand<SUniformChannels>(*band);
}
} // namespace

// Amounts outside 0..4 are clamped, then scaled by 2047 and rounded: 0.5 gives 1024, 4 gives 8188.
int32_t CLayerNoise::Strength(float amount)
{
    const float v = std::clamp(amount, 0.0f, 4.0f) * 2047.0f;
    return int32_t(v + 0.5f);
}

// The raw offsets for one position, before they are added and clamped; same policies and hashes as
// RunBand, so both agree.
void CLayerNoise::Noise(const SSettings& settings, int32_t x, int32_t y, int32_t noise[3])
{
    const SHash h = HashOf(settings);
    const uint32_t ux = uint32_t(x), px = Lattice(ux), py = Lattice(uint32_t(y));
    if (settings.m_fGaussian)
        settings.m_fMonochrome ? SGaussianMono::Noise(h, ux, px, py, noise)
                               : SGaussianChannels::Noise(h, ux, px, py, noise);
    else
        settings.m_fMonochrome ? SUniformMono::Noise(h, ux, px, py, noise)
                               : SUniformChannels::Noise(h, ux, px, py, noise);
}

void CLayerNoise::Apply(const SSettings& settings, CLayer* destination, CLayer* source, const gCRect& rect,
                        CThreadPool* pool, int32_t bands)
{
    if (!destination || !source || rect.IsEmpty())
        return;
    // No more bands than rows, so none is empty.
    const int32_t count = std::clamp(bands, 1, std::max(1, rect.Height()));
    std::vector<SBand> jobs;
    jobs.reserve(size_t(count));
    for (int32_t k = 0; k < count; ++k)
    {
        // Each band ends where the next begins: 10 rows in 3 bands split at 3 and 6. The 64-bit
        // product keeps tall rectangles from overflowing.
        const int32_t top = rect.top + int32_t(int64_t(rect.Height()) * k / count);
        const int32_t bottom = rect.top + int32_t(int64_t(rect.Height()) * (k + 1) / count);
        jobs.push_back({&settings, destination, source, gCRect(rect.left, top, rect.right, bottom)});
    }
    CThreadGroup group(pool);
    for (int32_t k = 1; k < count; ++k)
        if (group.RunThread(RunBandJob, &jobs[size_t(k)]))
            RunBandJob(&jobs[size_t(k)]); // no worker for it: run here
    RunBandJob(&jobs[0]);
    // The jobs live in this function's vector, so it must not return while a worker still reads
    // them.
    group.WaitForThreads();
}
