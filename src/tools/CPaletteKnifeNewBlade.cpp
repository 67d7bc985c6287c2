// The palette knife's blade: its per-segment values and profile, its
// rotation, the loading of its head, the exchange of paint with the canvas
// and the laying of paint into one cell.
#include <algorithm>
#include <cmath>

#include "CPaintCell.h"
#include "CPaletteKnifeNew.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace paletteknifenewblade
{
// The pick-up value of the symmetric blade at a across it (−0.94 .. 0.94)
// for a tool size: smaller heads hold on to less of what they pick up.
float SymmetricPickUp(float a, float size)
{
    // Needs a within ±0.94, where b falls to 0.0189 but stays positive. The value is low in the
    // middle and high at the ends: about 0.05 and 0.64 at size 1, and 0.07 and 0.91 at size 0. A
    // higher value makes MixCellFromSurface release more and keep less.
    const float b = 0.9025f - a * a;
    const float g = size >= 1.0f ? 0.12f : 0.12f * size;
    return 1.0f - 0.95f * b / ((1.0f - b) * (1.0f / (g + 0.85f) - 2.0f) + 1.0f);
}

int32_t TowardByte(int32_t v, int32_t w, int32_t k)
{
    // The clamp keeps the result a byte whatever the inputs are.
    return std::clamp(RoundedLerp(v, w, k), 0, 255);
}
} // namespace paletteknifenewblade

void CPaletteKnifeNew::RebuildFlatPickUp()
{
    // Only the second value of each pair depends on the size, so the first is left as
    // SetupDerivedTool made it.
    for (int32_t i = 0; i < kHeadCells; ++i)
        m_aHeadPairs[i][1] = paletteknifenewblade::SymmetricPickUp(float(i - 60) / 60.0f * 0.94f, m_rSegToolSize);
}

// Runs before each segment is rendered and fixes the values the workers then only read. Pressure
// is the mean of the segment's two ends, held to 0 to 1, so one value serves the whole segment;
// only the weight is ramped, from the previous segment's factor to this one's.
void CPaletteKnifeNew::CalcInputEffectsBeforeStrokeSegment()
{
    const long mode = StrokeBlendType();
    m_rSegToolSize = ToolSize();
    const float q = std::clamp((m_segEnd.m_Point.m_rPressure + m_segStart.m_Point.m_rPressure) / 2.0f, 0.0f, 1.0f);
    auto pressed = [&](float v, uint32_t id) { return ApplyInputEffect(v, InputEffect(kInputPressure, id), q); };
    // Saved before it is overwritten: PutToSurface blends from the old factor to the new one along
    // the segment, so the weight does not jump at the joints.
    m_rPrevWeightFactor = m_rWeightFactor;
    m_rWeightFactor = pressed(1.0f, kSettingWeight);
    // Comes after m_rSegToolSize is set, since SetupDerivedTool reads it for the symmetric
    // profile.
    if (m_fRebuildProfile)
    {
        SetupDerivedTool();
        m_fRebuildProfile = 0;
    }
    if (mode == kBlendSoft)
    {
        m_rSegSmearCarry = pressed(m_rSmearCarry, kSettingSmearCarry);
    }
    else if (mode == kBlendBlur)
    {
        m_rSegBlurAmount = pressed(m_rBlurAmount, kSettingBlurAmount);
    }
    else if (mode == kBlendMixMaster)
    {
        m_rSegEdgeSoftness = pressed(m_rEdgeSoftness, kSettingEdgeSoftness);
        // Size, randomness and falloff are taken as they are, without pressure; they have no entry
        // among the pressure effects either.
        m_rSegParticleSize = m_rParticleSize;
        m_rSegParticleRandomness = m_rParticleRandomness;
        m_rSegParticleFalloff = m_rParticleFalloff;
        m_rSegParticleTravel = pressed(m_rParticleTravel, kSettingParticleTravel);
    }
    else if (mode == kModeFlatBlade && (m_rSegToolSize != m_rLastProfileSize || mode != m_nLastProfileMode))
    {
        // The flat blade's pick-up follows the size; rebuilt only when the
        // size changes.
        m_rLastProfileSize = m_rSegToolSize;
        m_nLastProfileMode = kModeFlatBlade;
        RebuildFlatPickUp();
    }
    // The first segment has no predecessor, so its weight is held constant instead of ramping from
    // the last segment of an earlier stroke.
    if (m_nSegmentIndex == 0)
        m_rPrevWeightFactor = m_rWeightFactor;
}

// Fills a pair for each head cell. MixCellFromSurface uses the first value for how much is scraped
// off dry solid paint, and the second for how much is picked up and released.
void CPaletteKnifeNew::SetupDerivedTool()
{
    if (StrokeBlendType() == kModeAngledBlade)
    {
        // Strong at one end, falling off quadratically toward the other; a
        // mirror-image copy holds it the other way round.
        const bool mirrored = MirroredCopy();
        for (int32_t j = 0; j < kHeadCells; ++j)
        {
            // At j = 0 the pair is 0 and 0.95. Halfway, at j = 60, c is 0.2375 and the pair is
            // about 0.33 and 0.71, so scraping grows as the pick-up falls.
            const float t = float(j) / 120.0f, c = 0.95f * t * t;
            const int32_t i = mirrored ? kHeadCells - 1 - j : j;
            m_aHeadPairs[i][1] = 0.95f - c;
            m_aHeadPairs[i][0] = 0.95f * c * c / (1.0f - 0.88888884f * (1.0f - c * c));
        }
        return;
    }
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        // The first value is about 0.99 in the middle and 0.23 at the ends, the opposite slope to
        // the pick-up.
        const float a = (float(i) - 59.5f) / 59.5f * 0.94f, b = 0.9025f - a * a;
        m_aHeadPairs[i][0] = b / (1.0f - 0.9361702f * (1.0f - b));
        m_aHeadPairs[i][1] = paletteknifenewblade::SymmetricPickUp(a, m_rSegToolSize);
    }
}

// Angles are in turns. Each call for a blade moves the smoothed rotation on, so it should be
// called once per segment; a second call would shift the angle further.
float CPaletteKnifeNew::CalcLockedRotation()
{
    float r = m_rToolAngle;
    if (Blade())
    {
        const float e = InputEffect(kInputRotation, kSettingToolAngle);
        if (e > kNoEffect)
            r += InputTerm(e, m_segEnd.m_Point.m_rRotation);
        r = Frac(r);
        if (m_nSegmentIndex > 0)
        {
            const float a = m_rSmoothedRotation;
            // Takes the shorter way round. From 0.9 to a new 0.1 the target becomes 1.1, and four
            // fifths of the old plus one fifth of the new give 0.94 instead of swinging back
            // through 0.5.
            if (std::fabs(r - a) > 0.5f)
                r += r > a ? -1.0f : 1.0f;
            r = Frac(4.0f * a / 5.0f + r / 5.0f);
        }
        m_rSmoothedRotation = r;
    }
    // Only the result is mirrored; the smoothed value is kept unmirrored so that the next segment
    // blends like with like.
    return MirroredCopy() ? 1.0f - r : r;
}

void CPaletteKnifeNew::LoadToolHead()
{
    const CPixel c = CurrentColour();
    const uint32_t A = c.A();
    const int32_t m = int32_t(Nint(255.0f * CurrentMetallicity()));
    const float L = m_rPaintLoad;
    // The square gives fine control at low settings: 0.5 loads 2500 and 1.0 loads 10000. The clamp
    // keeps it within the upper 16 bits it is shifted into.
    const uint32_t load = uint32_t(std::clamp<long>(Nint(L * L * 10000.0f), 0, 65535));
    const bool fresh = m_fNeedsSetup != 0;
    for (CHeadCell& cell : m_segEnd.m_aHead)
    {
        if (L == 0.0f)
        {
            // With no paint load the head is emptied when fresh or cleaned automatically;
            // otherwise it keeps the colour it has picked up.
            if (m_fAutoClean || fresh)
                cell.m_pxColour = CPixel(0u);
        }
        else
        {
            // A fresh head takes the colour whole, while one in use moves only about a fifth of
            // the way, so picked-up colour fades out gradually.
            cell.m_pxColour = fresh ? c : m_BlendProfile.LerpPixel(cell.m_pxColour, c, 0.19607843f);
            // Without auto clean the cell is kept at least as opaque as the current colour. An
            // empty cell has no colour worth keeping and takes the current one entirely.
            if (!m_fAutoClean && cell.m_pxColour.A() < A)
                cell.m_pxColour = cell.m_pxColour.A() == 0 ? c : WithAlpha(cell.m_pxColour, A);
        }
        cell.m_nHeightLoad = load << 16;
        cell.m_nGloss = 250;
        cell.m_nMetallicity = m;
    }
}

void CPaletteKnifeNew::MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index)
{
    const float P1 = m_aHeadPairs[index][0], P2 = m_aHeadPairs[index][1];
    // The upper 16 bits hold the load in units of 20, so a stored 2500 stands for 50000 here. The
    // store helper below divides by 20 again, and puts the amount to lay down into the lower 16
    // bits.
    const int64_t load = int64_t(head->m_nHeightLoad >> 16) * 20;
    const float w = m_rWeightFactor;
    const float cap = 2000.0f * w * 0.79999995f;
    const float grip = 0.7f + 0.15f * float(head->m_nMetallicity) / 255.0f;
    // At full weight and no metallicity an input of 1000 gives 1000 * 0.7 * 1.2 = 840. At full
    // metallicity the factor exceeds 1, which is why the cap of 1600 is applied a second time.
    auto deposit = [&](float x) { return int64_t(Nint(std::min(std::min(x, cap) * grip * (w * grip + 0.5f), cap))); };
    auto store = [&](int64_t v, int64_t rest)
    {
        const uint32_t high = uint32_t(std::clamp<int64_t>(rest > 0 ? rest / 20 : 0, 0, 65535));
        head->m_nHeightLoad = high << 16 | Saturated16(v);
    };
    const CPixel before = head->m_pxColour;
    // With no surface there is nothing to pick up: the head only releases part of its own load.
    if (!surface)
    {
        const int64_t v = deposit(P2 * float(load)), rest = load - v;
        store(v, rest);
        if (rest > 0 && before.A() != 0)
            head->m_pxColour = WithAlpha(before, 255);
        return;
    }
    const CPaintCell& s = *surface;
    const int32_t alpha = int32_t(s.m_pxColour.A());
    const int64_t thick = s.IsWet() ? 256 * int64_t(s.m_nHeight) : 0;
    int64_t t = thick / 3;
    int64_t r = Nint(P2 * float(alpha) * 0.7f);
    // Dry solid paint is scraped: the blade takes none of it along.
    const bool scraped = thick <= 2 && alpha >= 252;
    if (scraped)
        t = Nint(P1 * float(alpha) * w * 0.125f);
    int64_t v, rest;
    // A head holding more than the surface offers releases from the surplus. Otherwise the release
    // comes out of the paint just taken: load 1000, t 3000 and P2 0.1 at full weight without
    // metallicity give v = 336 and a rest of 2664 + 1000.
    if (load > t)
    {
        v = deposit(P2 * float(load - t));
        rest = std::max<int64_t>(load - v, 0);
    }
    else
    {
        v = deposit(P2 * float(t + load));
        rest = std::max<int64_t>(t - v, 0) + load;
    }
    if (scraped)
        rest = 0;
    store(v, rest);
    // When no paint body moves at all, the blade still takes up some colour, in proportion to its
    // weight.
    if (v == 0 && rest == 0)
        r = Nint(w * float(alpha) * 0.5f);
    if (r != 0)
    {
        // D is how strongly the surface colour enters the head, reduced more the closer the two
        // amounts are. With r = 100, t = 300 and load = 100 it is 100 - 33 / 2 = 84. Testing t for
        // 0 first also prevents a division by zero when the load is 0 too.
        int64_t D = t == 0 ? r / 2 : std::min<int64_t>(255, r - (r * t / (t + load)) / 2);
        if (t > load)
            D = r - (load * r / t) / 2;
        D = std::clamp<int64_t>(D, 0, 255);
        const CPixel taken = WithAlpha(s.m_pxColour, uint32_t(D));
        if (head->m_pxColour.A() == 0)
        {
            head->m_pxColour = taken;
            head->m_nMetallicity = s.m_nMetal;
            head->m_nGloss = s.m_nShine & 0xFE;
        }
        else
        {
            head->m_pxColour = m_BlendProfile.Blend(head->m_pxColour, taken);
            // Stretches 0 to 255 onto 0 to 256, so that a D of 255 becomes 256, a full step to the
            // surface's value.
            const int32_t k = int32_t((uint64_t(D) * 8454401u) >> 23);
            head->m_nMetallicity = paletteknifenewblade::TowardByte(head->m_nMetallicity, s.m_nMetal, k);
            head->m_nGloss = paletteknifenewblade::TowardByte(head->m_nGloss, s.m_nShine & 0xFE, k);
        }
    }
    const int64_t old = before.A();
    // Paint with body is opaque. Otherwise a cell more opaque than what it took is cleared after
    // scraping dry paint, or fades slowly: 200 against r = 100 becomes 190.
    if (v > 0 && head->m_pxColour.A() != 0)
        head->m_pxColour = WithAlpha(head->m_pxColour, 255);
    else if (old > r)
        head->m_pxColour = WithAlpha(head->m_pxColour, t != 0 && !s.IsWet()
                                                           ? 0u
                                                           : uint32_t(std::clamp<long>(Nint(0.9f * float(old) + 0.1f * float(r)), 0, 255)));
}

float CPaletteKnifeNew::RaggedAmount(float u, float v, float q, float a) const
{
    int32_t X;
    float f, g, k;
    auto noise = [&](int32_t along)
    {
        // The offset is added unsigned because it may wrap, which signed arithmetic must not.
        return float(Noise(int32_t(uint32_t(along) + m_nSmoothNoiseX), int32_t(Nint(20000.0f * v * q)))) / 65535.0f;
    };
    switch (m_nSegmentKind)
    {
    case kSegmentSingleDab:
    {
        X = int32_t(Nint((0.8f * q + 40.0f) * u));
        f = 0.1f + 0.3f * (1.0f - m_rPaintLoad);
        const float e = (u - 0.5f) * 3.5f;
        // The bell curve keeps the middle of the dab whole. At its ends the curve leaves only
        // about 0.016, so only near-peak noise gets past f; a lower paint load raises f and frays
        // the dab further.
        g = noise(X) * f + std::exp(-e * e / 2.0f) - 0.2f;
        k = 0.23f + f;
        break;
    }
    case kSegmentStartCap:
    case kSegmentCornerIn:
    case kSegmentEndCap:
    case kSegmentCornerOut:
    {
        X = int32_t(Nint(40.0f * u));
        f = 0.5f;
        const bool start = m_nSegmentKind == kSegmentStartCap || m_nSegmentKind == kSegmentCornerIn;
        const float e = 3.5f * (start ? 1.0f - u : u);
        // Where a cap meets the body the curve is 1, above k, so the amount passes unchanged. At
        // the outer end it is about 0.002, and even full noise stays below f, so the edge always
        // breaks off before the end.
        g = 0.475f * noise(X) + std::exp(-e * e / 2.0f);
        k = 0.73f;
        break;
    }
    default:
        return a;
    }
    if (g <= f)
        return 0.0f;
    return g < k ? a * (g - f) / (k - f) : a;
}

long CPaletteKnifeNew::PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage)
{
    const float u = position.x, v = position.y, q = width;
    const int64_t b = coverage;
    float across = m_fReversed ? 1.0f - v : v;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        // A single dab's blade is jittered by up to ±1/16.
        const uint32_t N = Noise(int32_t(uint32_t(Nint(500000.0f * u)) + m_nSmoothNoiseX), int32_t(Nint(1000000.0f * v)));
        across = std::clamp(across + (float(N) - 32768.0f) / 524287.0f, 0.0f, 1.0f);
    }
    CPaintCell h;
    float a = 0.0f;
    GetToolHeadCell(h, a, u, across, q);
    if (m_nSegmentKind != kSegmentBody)
        a = RaggedAmount(u, v, q, a);
    // Joins coverage, head opacity and edge amount into one strength: coverage 128 with alpha 255
    // and a = 1 gives 127.
    const int64_t P = Nint(float(b) * float(h.m_pxColour.A()) * a) >> 8;

    // The paper range under the blade, from the segment's start to its end.
    const int32_t s = int32_t(Nint((3.0f - 2.0f * u) * u * u * 256.0f));
    const int64_t lo = RoundedLerp(m_segStart.m_nPaperMin, m_segEnd.m_nPaperMin, s);
    const int64_t hi = RoundedLerp(m_segStart.m_nPaperMax, m_segEnd.m_nPaperMax, s);
    // The two limits are ordered first because std::clamp requires it.
    int64_t g = std::clamp<int64_t>(grain, std::min(lo, hi), std::max(lo, hi));
    const int64_t H = cell.m_nHeight, W = cell.IsWet() ? 256 : 0;
    // A dry cell raises the ground by half its height.
    g += ((256 - W) * H) >> 9;
    const int64_t V = Nint(0.99f * float(h.m_nHeight));
    // The target height over the ground: the blade rides on the paper's low level, so valleys fill
    // and ground above it gets nothing. With lo 100, V 1900, P 128 and g 150 it is 100 + 128 - 150
    // = 78.
    const int64_t T = std::clamp<int64_t>(lo + V * P / 1900 - g, 0, 65535);
    const float k = std::min(1.0f, m_rPrevWeightFactor + (m_rWeightFactor - m_rPrevWeightFactor) * u);
    // Wet paint is scraped down, never below 5; dry paint is not scraped.
    const int64_t B = Nint(double(H + 280) * double(W) * double(k) * double(k) * double(a) * double(P) * double(b) /
                           16777216.0);
    const int64_t Z = H - std::min(std::max<int64_t>(H - 5, 0), B);
    // Wet paint rises only by what it lacks to the target, never falling below Z. A dry cell's
    // height is not subtracted, since half of it is already in the ground.
    cell.m_nHeight = Saturated16(Z + ((std::max<int64_t>(0, T - ((Z * W) >> 8)) * P) >> 8));
    int64_t C;
    if (V < 33)
    {
        // Thin paint shows the grain: more of it reaches the grain's tops.
        const float R = float(std::max<int64_t>(std::max(g, hi) - lo, 1));
        // At V = 32 this works out to exactly P, so it meets the thick-paint branch without a
        // step. At V = 0 only the grain term remains: P = 128 gives 64 on the highest grain and 0
        // on the lowest.
        const float e = float(V) / 32.0f;
        float D = float(256 - P) * e + float(P);
        D = (D * e + (1.0f - e) * (float(g - lo) / R * D)) * float(P);
        C = Nint(D) >> 8;
        // Reads the height written above. It works from the coverage and not from P, so a fully
        // transparent head, whose P is 0, can still thin the colour of a flat cell.
        if (cell.m_nHeight == 0 && V == 0 && cell.m_pxColour.A() != 0)
        {
            const int32_t F = int32_t(Nint(k * float(b) * a / 20.0f));
            cell.m_pxColour.SetAlpha(uint32_t(paletteknifenewblade::TowardByte(int32_t(cell.m_pxColour.A()), int32_t(h.m_pxColour.A()), F)));
        }
    }
    else
    {
        cell.m_nShine |= 1;
        C = P;
    }
    if (C > 0)
        m_BlendProfile.Blend(cell, WithAlpha(h.m_pxColour, uint32_t(std::min<int64_t>(C, 255))), h.m_nShine & 0xFE,
                             h.m_nMetal);
    return 0;
}
