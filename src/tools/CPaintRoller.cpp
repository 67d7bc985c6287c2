/*
 * Lays paint with a roller head modelled as a row of cells that carry colour, gloss, metallicity
 * and a load of paint. LoadToolHead fills the head, MixCellFromSurface works a canvas cell's paint
 * into a head cell and sets how much that head cell gives up, and PutToSurface scrapes the canvas
 * cell and lays the head's paint on it. They share the segment's end points and the size, thinning
 * and noise scale worked out in CalcInputEffectsBeforeStrokeSegment, which therefore has to run
 * first. The remaining methods handle defaults, properties and the saved settings.
 */
#include "CPaintRoller.h"

#include <algorithm>
#include <cmath>

#include "CPaintCell.h"
#include "HeadToolMaths.h"
#include "LatticeNoise.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace paintroller
{
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingSize, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 0.0f},
                                                           {CPaintRoller::kSettingThinning, 1.0f}};

constexpr SSetting kSettings[] = {
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CPaintRoller::kSettingThinning, CToolProperty::kSliderAlt},
    {CPaintRoller::kSettingPaintLoad, CToolProperty::kSliderAlt},
    {CToolBase::kSettingAutoClean, CToolProperty::kToggle},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};

// The load a head cell holds, in units of 20 height units, kept to the
// high half of its word: a head that takes in very thick wet paint stays
// full instead of wrapping to empty.
uint32_t LoadWord(int64_t heightToDeposit, int64_t rest)
{
    // A rest of 1000 with 30 to deposit packs as 50 in the high half and 30 in the low. A rest
    // below 20, or a negative one, leaves the cell empty.
    const int64_t load = rest > 0 ? std::min<int64_t>(rest / 20, 65535) : 0;
    return uint32_t(load) << 16 | uint32_t(std::clamp<int64_t>(heightToDeposit, 0, 65535));
}

// v's 32-bit noise position moved by d, wrapping as the engine's does.
int32_t Moved(uint32_t v, long d)
{
    // The sum is unsigned because signed overflow would be undefined; a negative d still moves
    // backwards, modulo 2^32.
    return int32_t(v + uint32_t(d));
}
} // namespace paintroller

CPaintRoller::CPaintRoller()
{
    m_nType = kPaintRoller;
    m_fAutoClean = 1;
    m_rWeight = 0.25f;
}

void CPaintRoller::ResetTool()
{
    m_rPaintLoad = 0.5f;
    m_rThinning = 0.5f;
    m_fAutoClean = 1;
    CToolBase::ResetTool();
    // Set after the base reset, so that the roller's own weight stands whatever the base assigns.
    m_rWeight = 0.25f;
}

// The counts are literals and must follow the lengths of the effect arrays above.
void CPaintRoller::SetupInputEffects()
{
    // Fixed lists of a few entries.
    (void)SetSettingAffectedByInput(kInputPressure, paintroller::kPressureEffects, 1);
    (void)SetSettingAffectedByInput(kInputWheel, paintroller::kWheelEffects, 2);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

float CPaintRoller::SegmentSize() const
{
    // One size serves the whole segment: end pressures of 0.2 and 0.6 count as 0.4 throughout.
    const float p = Clamp01((m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f);
    return m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), p);
}

void CPaintRoller::CalcInputEffectsBeforeStrokeSegment()
{
    m_rSegThinning = m_rThinning;
    m_rSegSize = SegmentSize();
    m_rNoiseScale = 710.0f * m_rSegSize + 2840.0f;
}

// The point passed in is ignored; the size comes from the segment's ends, which must be set by
// then. It also refreshes m_rSegSize, which LoadToolHead reads.
float CPaintRoller::ToolPixelSize(const CTabletPoint&)
{
    m_rSegSize = SegmentSize();
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    return lo + (hi - lo) * m_rSegSize;
}

void CPaintRoller::SetupDerivedTool()
{
    for (int32_t k = 0; k < kHeadCells; ++k)
    {
        // Cell 115 keeps 1: the ramp is five cells wide at cell 0 and four
        // at cell 119, and strokes laid before rely on that.
        float x = k < 5 ? float(k) / 5.0f : k > 115 ? float(119 - k) / 5.0f : 1.0f;
        x *= 0.97f;
        // x stays within 0 to 0.97, so neither divisor reaches zero. The second value is the share
        // MixCellFromSurface exchanges: 1 at the outermost cells, where x is 0, and about 0.06
        // across the middle.
        m_aHeadPairs[k][0] = 0.96f * x / ((1.0f - x) * -0.97959185f + 1.0f);
        m_aHeadPairs[k][1] = 1.0f - 0.94f * x / ((1.0f - x) * -0.98989904f + 1.0f);
    }
    m_rNoiseScale = 710.0f * m_rSize + 2840.0f;
}

uint32_t CPaintRoller::Noise(int32_t x, int32_t y) const
{
    // The column hash of the roller is the lattice's first coordinate and
    // its row hash the second: the same smooth noise as the oil brush's.
    return LatticeNoise(x, y, m_Random.GetFirst());
}

void CPaintRoller::LoadToolHead()
{
    // About a fifth of the colour's alpha: 255 gives 50.
    const CPixel c = AlphaScaled(CurrentColour(), 51);
    const int32_t m = int32_t(Nint(255.0f * CurrentMetallicity()));
    // The load grows with the square of the paint load and shrinks with size: a paint load of 0.5
    // at size 1 gives 0.25 * 2865, or 716 units.
    const uint32_t L = uint32_t(Nint(m_rPaintLoad * m_rPaintLoad * (9550.0f - 6685.0f * std::min(1.0f, m_rSegSize))));
    for (CHeadCell& cell : m_segEnd.m_aHead)
    {
        // Blended over what the cell already holds, so earlier colour can show through a reload.
        cell.m_pxColour = m_BlendProfile.Blend(cell.m_pxColour, c);
        const uint32_t draw = m_Random.Next();
        // The shift binds before the OR. The low half, the height to deposit, starts as a random 0
        // to 3 until MixCellFromSurface rewrites the word.
        cell.m_nHeightLoad = (draw & 3u) | std::min<uint32_t>(L, 65535) << 16;
        cell.m_nGloss = 250;
        cell.m_nMetallicity = m;
    }
}

void CPaintRoller::MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index)
{
    const float s = m_aHeadPairs[index][1];
    const int64_t R = 20 * int64_t(head->m_nHeightLoad >> 16);
    const float P = m_segEnd.m_Point.m_rPressure;
    // Ceiling on the height given up: at thinning 0.5 it falls from 70 at no pressure to 10 at
    // full pressure.
    const float W = std::max(0.0f, 60.0f * (1.0f - P * P * P) * (1.5f - m_rSegThinning)) + 10.0f;
    const bool dab = m_nSegmentKind == kSegmentSingleDab;
    if (!surface)
    {
        // With s near 0.06 the factor 30 can ask for more than the cell holds: R = 20 gives r = 36
        // and a rest of -16, which LoadWord turns into an empty load.
        const int64_t r = Nint(std::min(double(W), 30.0 * double(R) * double(s)));
        const int64_t rest = R - r;
        head->m_nHeightLoad = paintroller::LoadWord(r, rest);
        if (rest > 0 && head->m_pxColour.A() > 0)
            head->m_pxColour.SetAlpha(255);
        return;
    }
    const CPaintCell& c = *surface;
    // Dry paint counts as no height, so it adds nothing to the load and its colour is not picked
    // up below.
    const int64_t H = c.IsWet() ? 256 * int64_t(c.m_nHeight) : 0, P3 = H / 3;
    const int64_t r = Nint(std::min(double(W), double(R) * double(s) * (dab ? 30.0 : 1.0)));
    head->m_nHeightLoad = paintroller::LoadWord(r, P3 + R - r);
    const int64_t w = Nint(double(s) * double(c.m_pxColour.A()));
    const int64_t a0 = head->m_pxColour.A();
    // H of at least 3 makes P3 at least 1, which keeps the divisor R + P3 above zero even for an
    // empty head.
    if (H >= 3 && w != 0)
    {
        int64_t C;
        if (P3 > R)
        {
            C = std::clamp<int64_t>(w + ((255 - w) * P3 / (R + P3)) / 2, 0, 255);
            // The larger C, the more the head keeps its own finish.
            const int32_t F = int32_t((uint32_t(C) * 0x810101u) >> 23);
            // F spans 0 to 256, C = 255 giving 256. The shine's low bit is masked off because it
            // is a flag, set in PutToSurface, and not part of the gloss.
            head->m_nMetallicity = RoundedLerp(c.m_nMetal, head->m_nMetallicity, F);
            head->m_nGloss = RoundedLerp(c.m_nShine & 0xFE, head->m_nGloss, F);
        }
        else
        {
            // The head's load outweighs the pickup, so the surface colour is weakened: w = 15, P3
            // = 1000 and R = 3000 give 14. With P3 and R swapped, the branch above gives 105.
            C = std::min<int64_t>(255, w - (w * P3 / (R + P3)) / 2);
        }
        head->m_pxColour = m_BlendProfile.Blend(head->m_pxColour, WithAlpha(c.m_pxColour, uint32_t(std::max<int64_t>(0, C))));
    }
    // A cell that deposits is made opaque. One that gives nothing fades a tenth of the way towards
    // w: 200 against 100 becomes 190.
    if (r > 0)
        head->m_pxColour.SetAlpha(255);
    else if (a0 > w)
        head->m_pxColour.SetAlpha(uint32_t(std::clamp<long>(Nint(0.9 * double(a0) + 0.1 * double(w)), 0, 255)));
}

float CPaintRoller::Ragged(float q, float t, float y, float width) const
{
    const uint32_t pos = m_nSmoothNoiseX;
    int32_t X, Y;
    float b0, b1, f;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        X = paintroller::Moved(pos, Nint((0.8f * width + 40.0f) * t));
        Y = int32_t(Nint(2.0f * m_rNoiseScale * y * width));
        // A fuller roller lowers the threshold: a paint load of 0.5 gives 0.25, a full one 0.1.
        b0 = 0.3f * (1.0f - m_rPaintLoad) + 0.1f;
        b1 = b0 + 0.23f;
        const float n = float(Noise(X, Y)) / 65535.0f;
        f = n * b0 + std::min(CapFalloff(t - 0.5f), 0.7f * m_rSegThinning + 0.3f) - 0.2f;
    }
    else
    {
        const bool start = m_nSegmentKind == kSegmentStartCap || m_nSegmentKind == kSegmentCornerIn;
        // Start caps and incoming corners are mirrored, so one falloff curve serves both ends of a
        // stroke.
        const float u = start ? 1.0f - t : t;
        X = paintroller::Moved(pos, Nint(40.0f * t));
        // Y scales with the width while X moves just 40 units over the segment, so the noise
        // changes far faster across the stroke than along it.
        Y = int32_t(Nint(m_rNoiseScale * y * width));
        b0 = 0.5f;
        b1 = 0.73f;
        const float n = float(Noise(X, Y)) / 65535.0f;
        f = 0.475f * n + CapFalloff(u);
    }
    return Ramp(q, f, b0, b1);
}

long CPaintRoller::PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width, uint32_t cov)
{
    const float t = position.x, y = position.y;
    float yr = m_fReversed ? 1.0f - y : y;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        const uint32_t pos = m_nSmoothNoiseX;
        const float n = float(Noise(paintroller::Moved(pos, Nint(500000.0f * t)), int32_t(Nint(100000.0f * y))));
        // Shifts the head position by at most a sixteenth of the head, so a dab doesn't print the
        // cells as straight bands.
        yr = std::clamp(yr + (n - 32768.0f) / 524287.0f, 0.0f, 1.0f);
    }
    CPaintCell head;
    float q = 0.0f;
    GetToolHeadCell(head, q, t, yr, width);
    if (m_nSegmentKind != kSegmentBody)
        q = Ragged(q, t, y, width);

    const int64_t ha = head.m_pxColour.A(), hh = head.m_nHeight;
    const int64_t ca = cell.m_pxColour.A(), ch = cell.m_nHeight, cg = cell.m_nShine, cm = cell.m_nMetal;
    const int64_t A = Nint(double(ha * int64_t(cov)) * double(q)) >> 8;
    const float P = m_segStart.m_Point.m_rPressure + (m_segEnd.m_Point.m_rPressure - m_segStart.m_Point.m_rPressure) * t;
    const SGrainSpan span = GrainBetweenExtremes(m_segStart, m_segEnd, t, grain);
    const int64_t lo = span.m_nMin, hi = span.m_nMax, g = span.m_nGrain;
    // The level on which the new paint rests.
    const int64_t K = cell.IsWet() ? g : g + ch / 2;
    // Thinning and pressure flatten the paint: height 1000 at thinning 0.5 and pressure 0.5 leaves
    // 375, and full pressure leaves none.
    const int64_t Z = Nint(double(hh) * double(1.0f - m_rSegThinning / 2.0f) * double(std::max(0.0f, 1.0f - P)));
    // What is added is the part rising above K: Z = 375, A = 254, lo = 100 and K = 140 give 372 -
    // 40 = 332.
    const int64_t Ladd = std::clamp<int64_t>(((Z * A) >> 8) + lo - K, 0, 65535);
    const double F = (double(P) * double(P) * double(q) * double(cov) / 240.0 + 1.0) * double(A) / 255.0;
    const int64_t Rm = std::max<long>(0, Nint(double(ch + 2 * (hi - g)) * F));

    // Scraping.
    int64_t height = ch - std::min(ch, Rm);
    // Once the height is used up, the excess wears the colour and finish. A height of 100 with Rm
    // = 130 takes 30 off alpha and metal and 60 off shine. The mask also clears the flag bit, even
    // when the excess is zero.
    if (Rm >= ch)
    {
        const int64_t x = Rm - ch;
        cell.m_pxColour.SetAlpha(uint32_t(ca - std::min(ca, x)));
        cell.m_nShine = uint8_t((cg - std::min(cg & 0xFE, 2 * x)) & 0xFE);
        cell.m_nMetal = uint8_t(cm - std::min(cm, x));
    }
    // Build-up, saturating on a cell already near the top of its range.
    height += (Nint(double(cov) * double(q)) * Ladd + 127) >> 8;
    cell.m_nHeight = Saturated16(height);
    // Runs after scraping, which may have cleared this bit; a thinner layer leaves the bit as it
    // is.
    if (Z >= 11)
        cell.m_nShine |= 1;

    int64_t a = A;
    if (Z <= 32)
    {
        // Thin paint takes to the grain's peaks and leaves its valleys.
        const double V = double(Z) / 32.0, D = double(256 - A) * V + double(A);
        // Level grain has no range to divide by, so pressure decides instead. Taking the larger of
        // hi and K keeps k at 1 or below when dry paint lifts K above the peaks.
        const double k = hi == lo ? 1.0 - double(P) / 2.0
                                  : double(K - lo) / double(std::max<int64_t>(1, std::max(hi, K) - lo));
        // Meets the thicker case without a jump: at Z = 32, V is 1 and D is 256, so a equals A.
        a = Nint(double(A) * (V * D + (1.0 - V) * k * D)) >> 8;
    }
    a = std::clamp<int64_t>(a, 0, 255);
    // Zero alpha skips the colour blend, but the scraping and height changes above still stand.
    if (a != 0)
        m_BlendProfile.Blend(cell, WithAlpha(head.m_pxColour, uint32_t(a)), head.m_nShine & 0xFE, head.m_nMetal);
    return 0;
}

long CPaintRoller::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    // LoadLocalToolData reads the values in this same order, so the two must change together.
    w.Real(m_rThinning);
    w.Real(m_rPaintLoad);
    return w.Result();
}

long CPaintRoller::LoadLocalToolData(gCStream& stream, long length)
{
    // The block's length bounds the reads: what follows it is the input
    // effects' tag, not the roller's.
    CLocalBlockReader r(stream, length);
    r.Real(m_rThinning);
    r.Real(m_rPaintLoad);
    // Keeps stored values in the range the formulas expect; thinning of at most 1, for instance,
    // keeps the height factor in PutToSurface at one half or more.
    m_rThinning = Clamp01(m_rThinning);
    m_rPaintLoad = Clamp01(m_rPaintLoad);
    return r.Result();
}

long CPaintRoller::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    return AppendProperties(list, paintroller::kSettings, int(std::size(paintroller::kSettings)));
}

long CPaintRoller::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case kSettingSize:
        SetToolSize(value);
        break;
    case kSettingWeight:
        SetToolWeight(value);
        break;
    case kSettingThinning:
        m_rThinning = value;
        break;
    case kSettingPaintLoad:
        m_rPaintLoad = value;
        break;
    case kSettingAutoClean:
        // The toggle travels as a float: a nonzero value switches it on, and GetToolProperty
        // reports 1 or 0.
        SetAutoClean(value != 0.0f);
        break;
    // Unknown ids change nothing and return 0, just as handled ones do.
    default:
        break;
    }
    return 0;
}

float CPaintRoller::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSize:
        return ToolSize();
    case kSettingWeight:
        return ToolWeight();
    case kSettingThinning:
        return m_rThinning;
    case kSettingPaintLoad:
        return m_rPaintLoad;
    case kSettingAutoClean:
        return AutoClean() ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}
