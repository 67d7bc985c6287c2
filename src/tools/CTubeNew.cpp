/*
 * Lays thick tube paint one cell at a time, raising the cell's height and blending in colour. The
 * head tables and the segment's colour are prepared first, and PutToSurface then reads them for
 * each cell. There the segment's kind turns a position into a heap, a deposit profile and a push
 * on the paint already present, and the result is weighed against the grain beneath. The noise is
 * seeded from m_Random.
 */
#include "CTubeNew.h"

#include <algorithm>
#include <cmath>

#include "CPaintCell.h"
#include "HeadToolMaths.h"
#include "LatticeNoise.h"
#include "gCMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace tubenew
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// The widest head, in pixels (SizeHighLimit).
constexpr float kSizeHigh = 75.0f;

constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 1.0f}};

constexpr SSetting kSettings[] = {
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};

// Schlick's bias: x / ((1/b − 2)(1 − x) + 1).
float Bias(float x, float b)
{
    // b is the result at one half, while 0 and 1 stay put: x = 0.5 with b = 0.8 gives 0.5 / 0.625
    // = 0.8.
    return x / ((1.0f / b - 2.0f) * (1.0f - x) + 1.0f);
}

// A noise argument: rounded, then wrapped into 32 bits as the lattice's
// words wrap, so that a very long stroke keeps a defined noise.
int32_t NoiseArg(double v)
{
    return int32_t(uint32_t(uint64_t(std::llround(v))));
}

float Gauss(float t)
{
    return std::exp(-0.5f * t * t);
}

// The deposit profile of a cap or corner gated by its Gaussian: nothing at
// or below 0.1, a ramp up to 0.3.
float Gated(float profile, float gate)
{
    if (gate <= 0.1f)
        return 0.0f;
    return gate < 0.3f ? profile * (gate - 0.1f) / 0.20000002f : profile;
}

// The profile at the heap's rim, from full at 0.9 to none at 1.
float RimProfile(float d)
{
    return d <= 1.0f ? 1.0f - 10.0f * (d - 0.9f) : 0.0f;
}
} // namespace tubenew

CTubeNew::CTubeNew()
{
    m_nType = kPaintTube;
}

void CTubeNew::ResetTool()
{
    CToolBase::ResetTool();
}

void CTubeNew::SetupInputEffects()
{
    // Fixed lists: the copies cannot fail in any way the tool could answer.
    (void)SetSettingAffectedByInput(kInputPressure, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputWheel, tubenew::kWheelEffects, 1);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

float CTubeNew::ToolPixelSize(const CTabletPoint& point)
{
    const float p = Clamp01(point.m_rPressure);
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    // Pressure follows a quarter circle, slow at first and steep near full: none gives 0.4 of the
    // range scaled by m_rSize, 0.6 gives 0.52, full gives all of it.
    return (hi - lo) * ((1.0f - std::sqrt(1.0f - p * p)) * 30.0f + 20.0f) * m_rSize / 50.0f + lo;
}

void CTubeNew::SetupDerivedTool()
{
    CTabletPoint firm;
    firm.m_rPressure = 1.0f;
    const float a = std::min(110.0f, ToolPixelSize(firm));
    // c grows with the square of the width: 60 pixels give 3 cells, the cap of 110 gives 10. At c
    // = 0 the ramp loop below does not run, so nothing is divided by zero.
    const long c = Nint(a / 10.0f * a / 120.0f);
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        const float d = float(i - 60);
        m_aHeadPairs[i][1] = std::sqrt(3600.0f - d * d) / 60.0f;
        m_aHeadPairs[i][0] = 1.0f;
        m_rCrossProfile[i] = 1.0f - (0.5f * std::cos(tubenew::kTwoPi * float(i) / 119.0f) + 0.5f);
    }
    // The deposit ramps up over c cells at each side of the head.
    for (int32_t i = 0; i < c && i < kHeadCells / 2; ++i)
        m_aHeadPairs[i][0] = m_aHeadPairs[kHeadCells - 1 - i][0] = float(i) / float(c);
}

void CTubeNew::RebuildToolHead()
{
    m_pxSegColour = CurrentColour();
    m_nSegMetal = int32_t(Nint(255.0f * CurrentMetallicity()));
}

uint32_t CTubeNew::Noise1(int32_t u) const
{
    const uint32_t U = uint32_t(u >> 16), f = uint32_t(u) & 0xFFFFu;
    const uint32_t t = (214013u * U + m_Random.GetFirst()) * 0xD5B132B9u;
    const uint32_t g0 = (t + 0x41C618B1u) * (U + 0x9E3779B9u);
    // g1 is the hash g0 would have at U + 1, its constants being those of the next lattice point.
    // Changing one without the other breaks the noise's continuity where u crosses a multiple of
    // 65536.
    const uint32_t g1 = (t + 0x6A56A486u) * (U + 0x9E3779BAu);
    const int64_t p0 = int64_t((g0 & 0xFFFFu) ^ (g0 >> 16)), p1 = int64_t((g1 & 0xFFFFu) ^ (g1 >> 16));
    // Smoothstep in 16-bit fixed point: f = 0x8000 gives 0x8000. The largest product, at f =
    // 0xFFFF, is 0xFFFFFFFC and just fits 32 unsigned bits.
    const int64_t s = int64_t((((f * f) >> 16) * (0x30000u - 2u * f)) >> 16);
    // An arithmetic shift of the wide product: floor division by 65536.
    return uint32_t(p0 + (((p1 - p0) * s) >> 16));
}

uint32_t CTubeNew::Noise2(int32_t u, int32_t w) const
{
    return LatticeNoise(u, w, m_Random.GetFirst());
}

float CTubeNew::HeapNoise(float x, float y, float width) const
{
    // Multiplying by width ties the noise to distance rather than to a share of the head, so the
    // lumps keep their size as the head widens.
    const long n = m_Random.SCloud16(tubenew::NoiseArg(200.0 * double(m_nStrokeNum) + 10000.0 * double(x) * double(width)),
                                     tubenew::NoiseArg(10000.0 * double(y) * double(width)));
    return float(n - 32768) / 196608.0f;
}

void CTubeNew::ShapeByKind(SShape& s, float x, float y, float width, uint32_t v, float semicircle) const
{
    const float cov = float(v);
    switch (m_nSegmentKind)
    {
    case kSegmentBody:
        // Dividing by 285 leaves some old paint standing: at v = 255 and a full semicircle the
        // push is about 0.89. The return skips the shared push below.
        s.m_rPush = std::min(1.0f, cov * tubenew::Bias(semicircle, 0.45f) / 285.0f);
        return;
    case kSegmentStartCap:
    case kSegmentCornerIn:
    case kSegmentCornerOut:
    {
        // The Gaussian peaks at x = 1 for a start cap or incoming corner and at x = 0 for an
        // outgoing one; at mid-width it falls under the 0.1 gate about 0.31 away from there.
        const float along = m_nSegmentKind == kSegmentCornerOut ? 7.0f * x : 7.0f * (1.0f - x);
        s.m_rProfile = tubenew::Gated(s.m_rProfile, tubenew::Gauss(3.5f * (y - 0.5f)) * tubenew::Gauss(along));
        break;
    }
    default:
    {
        // The end of the stroke: a round, noisy heap, highest in its middle.
        const float d = std::hypot(2.0f * x - 1.0f, 2.0f * y - 1.0f) + HeapNoise(x, y, width);
        // The heap is five times as high at d = 0 and unchanged at 0.9. Beyond that, only the far
        // half is trimmed to the round rim; the near half keeps the head's profile.
        if (d <= 0.9f)
            s.m_nHeap += Nint(4.0 * double(s.m_nHeap) * (1.0 - double(tubenew::Bias(d / 0.9f, 0.75f))));
        else if (x > 0.5f)
            s.m_rProfile = tubenew::RimProfile(d);
        break;
    }
    }
    s.m_rPush = std::min(1.0f, cov * tubenew::Bias(s.m_rProfile, 0.8f) / 255.0f);
}

void CTubeNew::ShapeSingleDab(SShape& s, float x, float y, float width, uint32_t v, float P, int64_t& height) const
{
    const float hi = tubenew::kSizeHigh;
    const float d = std::hypot(2.0f * x - 1.0f, 2.0f * y - 1.0f);
    const float phi = std::atan2(2.0f * x - 1.0f, 2.0f * y - 1.0f);
    const double twist = 200.0 * double(m_nStrokeNum) +
                         double(phi) * (double(100.0f - std::min(width, hi)) * 50000.0 + 500000.0);
    // The radius, roughened and twisted by the angle.
    const float e = d + HeapNoise(x, y, width) + (float(Noise1(tubenew::NoiseArg(twist))) - 32768.0f) * d / 1572864.0f;
    if (e <= 0.9f)
    {
        const float t = e / 0.9f;
        const double heap = double(s.m_nHeap);
        int64_t h = Nint(4.0 * heap * (1.0 - double(tubenew::Bias(t, 0.75f))));
        // Pressure above half adds a ring: the term is 0 at the centre and at t = 1, and grows
        // from 0 at P = 0.5.
        if (P > 0.5f)
            h += Nint(double(2.0f * P - 1.0f) * 4.0 * heap * double(tubenew::Bias(t, 0.12f)) * double(1.0f - tubenew::Bias(t, 0.08f)));
        s.m_nHeap = h;
    }
    else
    {
        s.m_rProfile = tubenew::RimProfile(e);
        s.m_nHeap = 0;
    }
    const float c = (1.0f + std::cos(tubenew::kPi * std::min(e, 1.0f))) / 2.0000009536743164f;
    // A dab flattens the old height here, through the reference and most at the centre;
    // PutToSurface does not read m_rPush for it.
    height -= Nint(double(height) * double(std::min(1.0f, float(v) * tubenew::Bias(c, 0.8f) / 255.0f)));
}

int64_t CTubeNew::Ridged(int64_t heap, float x, float y, float width, float P) const
{
    const double L = double(m_rStrokeLength) + double(m_rStepDistance) * double(x);
    const float s = std::min(1.0f, m_rSize);
    const float n = float(Noise1(tubenew::NoiseArg(double(5000.0f - 3500.0f * s) * L))) / 300000.0f;
    float sine, cosine;
    LutSinCos(1.4f * (y - 0.5f), sine, cosine);
    // A ridge coordinate whose lines curve across the band.
    const double q = L + double(width) * double(cosine + n);
    const float r = float(Noise1(tubenew::NoiseArg(8000.0 * q - double(3000.0f * s))));
    const float S = float(std::sin(q / double(3.5f * s + 0.5f)));
    const float m = (3.0f - 2.0f * std::fabs(S)) * S * S;
    const float grainNoise = float(Noise2(tubenew::NoiseArg(300.0 * L), tubenew::NoiseArg(double(20000.0f * (y - 0.5f) * width))));
    double Hd = 512.0 * double(tubenew::Bias(grainNoise / 65535.0f, 0.8f));
    // Ridges appear only above half pressure and add at most an eighth of the heap: 2500 for a
    // heap of 20000.
    if (P > 0.5f)
        Hd += double(heap) * double(m) * double(r / 65536.0f) * 0.25 * double(P - 0.5f);
    return std::max<int64_t>(0, Nint(Hd) + heap);
}

long CTubeNew::PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width, uint32_t v)
{
    const float x = position.x, y = position.y;
    const float yr = m_fReversed ? 1.0f - y : y;
    float h0 = 0.0f, h1 = 0.0f;
    GetToolHeadCell(h0, h1, yr, width);
    const float hi = SizeHighLimit();
    const float T = tubenew::Bias(GetToolHeadArrayVal(m_rCrossProfile, yr, width), std::min(width, hi) * 0.045f / hi + 0.95f);
    const CPixel colour = m_pxSegColour;
    const float P = Clamp01(m_segStart.m_Point.m_rPressure + (m_segEnd.m_Point.m_rPressure - m_segStart.m_Point.m_rPressure) * x);
    const bool dab = m_nSegmentKind == kSegmentSingleDab;

    SShape shape;
    shape.m_nHeap = Nint(20000.0f * std::min(1.0f, m_rSize));
    shape.m_rProfile = h0;
    int64_t height = cell.m_nHeight;
    if (dab)
    {
        ShapeSingleDab(shape, x, y, width, v, P, height);
    }
    else
    {
        ShapeByKind(shape, x, y, width, v, h1);
        height -= Nint(double(height) * double(shape.m_rPush));
    }
    // The shift divides by 256, so full alpha, coverage and profile give 65025 >> 8 = 254, not
    // 255.
    const int64_t A = Nint(double(colour.A()) * double(v) * double(shape.m_rProfile)) >> 8;
    int64_t Hs = dab ? shape.m_nHeap : Ridged(shape.m_nHeap, x, y, width, P);

    // The ground the new paint rests on.
    const SGrainSpan span = GrainBetweenExtremes(m_segStart, m_segEnd, x, grain);
    const int64_t lo = span.m_nMin, top = span.m_nMax;
    const bool wet = cell.IsWet();
    // Wet paint counts as height to build on; dry paint instead raises the ground by half its
    // height below.
    const int64_t W = wet ? height : 0;
    const int64_t h = height;
    if (!dab)
    {
        // Wet paint already there is pushed away where the tube lays paint.
        height = std::max<int64_t>(0, height - int64_t(double(T) * double(W) * double(A) / 255.0));
    }
    const int64_t ground = wet ? span.m_nGrain : span.m_nGrain + (h >> 1);

    const double B = dab ? 1.0 : double(h1);
    // With A = 254, Hs = 20000 and B = 1 on flat, dry, bare ground the target is 2886, and the
    // next line raises the cell by 2863. Higher ground gets less.
    const int64_t target = std::clamp<int64_t>(Nint(double(A) * double(Hs) * B / 1760.0) + W + lo - ground, 0, 65535);
    height += int64_t(std::floor(double(target - W) * double(A) / 256.0));
    // A new heap on a very thick cell saturates rather than wrapping.
    cell.m_nHeight = Saturated16(height);
    if (int64_t(v) * A != 0)
        cell.m_nShine |= 1;

    int64_t alpha = A;
    // At Hs = 32 the formula gives A again, so thin paint joins the thick case without a step.
    if (Hs <= 32)
    {
        // Thin paint covers the raised grain more than the hollows.
        const float j = float(Hs) / 32.0f, b = float(256 - A) * j + float(A);
        // Counting ground in the divisor keeps rel at or below 1 where dry paint rises over top;
        // the minimum of 1 avoids dividing by zero on flat grain.
        const float rel = float(ground - lo) / float(std::max<int64_t>(1, std::max(ground, top) - lo));
        alpha = Nint((b * j + (1.0f - j) * rel * b) * float(A)) >> 8;
    }
    if (alpha > 0)
        cell.GammaAlphaBlend(WithAlpha(colour, uint32_t(std::min<int64_t>(alpha, 255))), 252, m_nSegMetal,
                             GammaTable());
    return 0;
}

long CTubeNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    return AppendProperties(list, tubenew::kSettings, int(std::size(tubenew::kSettings)));
}

// An id without a branch is ignored here and reads as 0 in GetToolProperty, so a new entry in
// kSettings needs a branch in both.
long CTubeNew::SetToolProperty(uint32_t id, float value)
{
    if (id == kSettingSize)
        SetToolSize(value);
    else if (id == kSettingWeight)
        SetToolWeight(value);
    return 0;
}

float CTubeNew::GetToolProperty(uint32_t id)
{
    if (id == kSettingSize)
        return ToolSize();
    if (id == kSettingWeight)
        return ToolWeight();
    return 0.0f;
}
