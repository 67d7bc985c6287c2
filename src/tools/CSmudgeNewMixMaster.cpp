// The mix-master blend: at each stroke point, particles of paint are lifted
// from random places inside the dab and put down, through a soft particle
// mask, at other random places nearby. Small particles are moved in place
// on the calling thread; large ones on a machine with more than two
// processors are copied into a buffer first, their rows shared among the
// workers.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "CAppBase.h"
#include "CImNav16.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CPaintCellTileNav.h"
#include "CSmudgeNew.h"
#include "HeadToolMaths.h"
#include "gCMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace smudgenewmixmaster
{
constexpr float kTwoPi = 6.2831855f;
// The mask's centre (and radius) in 16.16: (50 − 1)/2.
constexpr float kMaskCentre = 24.5f * 65536.0f;

// Sine and cosine of an angle 0 .. 2π from the table, interpolated between
// its entries (7999 to a turn).
void TableSinCos(float angle, float& sine, float& cosine)
{
    // The constants reduce to angle / 2π × 7999, so half a turn lands at t = 3999.5, midway
    // between entries 3999 and 4000.
    const float t = angle * 63992.0f / 50.265484f;
    long k = long(t);
    // The upper bound keeps entry k + 1 inside the table. The fraction is taken after the clamp,
    // so an angle just past the last pair extends that pair's line. A negative angle would be
    // extended from entry 0, so callers add a full turn first.
    k = std::clamp(k, 0L, long(kSinCosLutSize - 2));
    const float f = t - float(k);
    const SSinCos* lut = SinCosLut();
    const SSinCos& a = lut[k];
    const SSinCos& b = lut[k + 1];
    sine = a.rSin + (b.rSin - a.rSin) * f;
    cosine = a.rCos + (b.rCos - a.rCos) * f;
}
} // namespace smudgenewmixmaster

// What the mixing of one particle's pixels needs: the dab, the particle,
// the turned mask and the strengths.
struct CSmudgeNew::SFrame
{
    gCRPoint m_ptDab;
    float m_rHalf = 1.0f;
    float m_rRadius = 1.0f;
    // Multiplies the raw 16-bit mask value, so the scale of the mask is already divided out of it.
    float m_rStrength = 0.0f;
    // The share of the squared dab radius, counted in from the rim, over which the weight falls
    // off.
    float m_rEdge = 1.0f;
    gCRPoint m_ptDest;
    float m_rSin = 0.0f;
    float m_rCos = 1.0f;

    // The squared distances from the dab's and the particle's centres.
    void Distances(int32_t x, int32_t y, float& D, float& Q, float& u, float& v) const
    {
        // Each offset is divided by its circle's radius, so 1 is the rim and no square root is
        // needed. In a dab of half-width 50, a pixel 25 to the right of the centre gives dx = 0.5
        // and D = 0.25.
        const float dx = (float(x) - m_ptDab.x) / m_rHalf, dy = (float(y) - m_ptDab.y) / m_rHalf;
        D = dx * dx + dy * dy;
        u = (float(x) - m_ptDest.x) / m_rRadius;
        v = (float(y) - m_ptDest.y) / m_rRadius;
        Q = u * u + v * v;
    }
    // The mix weight at a pixel inside both circles; 0 leaves it.
    float Weight(const CImNav16& mask, float D, float u, float v) const
    {
        // Turns (u, v) by the mask angle and maps -1 .. 1 onto mask columns 0 .. 49 in 16.16. A
        // turned u of 0 reads column 24.5. Callers test Q < 1 first, and turning keeps the length,
        // so the position stays on the mask.
        const int32_t mx = int32_t(Nint(smudgenewmixmaster::kMaskCentre + smudgenewmixmaster::kMaskCentre * (m_rCos * u - m_rSin * v)));
        const int32_t my = int32_t(Nint(smudgenewmixmaster::kMaskCentre + smudgenewmixmaster::kMaskCentre * (m_rSin * u + m_rCos * v)));
        const uint32_t m = mask.SubSample(mx, my);
        if (m == 0)
            return 0.0f;
        // With an edge of 0.5, D = 0.4 keeps full weight and D = 0.75 gives Gauss(0.5). With an
        // edge of 0 the first case takes in every D below 1, so the division by zero is not
        // reached.
        const float G = D <= 1.0f - m_rEdge ? 1.0f : CSmudgeNew::Gauss((D - (1.0f - m_rEdge)) / m_rEdge);
        // A full mask value passes 1 only once the weight factor exceeds about 1.79. The cap then
        // stops the mix from overshooting the lifted colour.
        return std::min(1.0f, float(m) * m_rStrength * G);
    }
};

float CSmudgeNew::ParticleRadius(float pixelSize) const
{
    // A 200 pixel dab gives a radius of 5 at size setting 0 and about 38.3 at 0.5. The floor of 2
    // can exceed the half-width of a tiny dab.
    return std::max(2.0f, pixelSize / 40.0f + m_rSegParticleSize * pixelSize / 3.0f);
}

long CSmudgeNew::ParticleCount(float pixelSize) const
{
    const float h = pixelSize / 2.0f, P = ParticleRadius(pixelSize);
    const float dab = float(M_PI * double(h) * double(h)), particle = float(M_PI * double(P) * double(P));
    // Randomness 0 gives enough particles to match the dab's area once, and 1 gives three times
    // that. A 200 pixel dab with radius 5 has a ratio of 400, so 400 to 1200 particles.
    return Nint((2.0f * m_rSegParticleRandomness + 1.0f) * (dab / particle));
}

long CSmudgeNew::BuildSubParticle()
{
    const float g = m_rSegParticleRandomness, f = m_rSegParticleFalloff;
    // The mask depends only on randomness and fall-off, so it is kept from dab to dab until one of
    // them changes. Any new setting used in the loop below must join this test, or an outdated
    // mask would be reused.
    if (g == m_rOldPartRand && f == m_rOldPartFall && m_imParticleMask.HasPixels() &&
        m_imParticleMask.GetWidth() == kParticleMaskSide && m_imParticleMask.GetHeight() == kParticleMaskSide)
        return 0;
    m_rOldPartRand = g;
    m_rOldPartFall = f;
    if (long e = m_imParticleMask.SetSize(kParticleMaskSide, kParticleMaskSide))
        return e;
    CImNav16 mask(&m_imParticleMask);
    if (!mask.IsLocked() || mask.m_nWidth < kParticleMaskSide)
        return 5;
    constexpr double kThird = 2.0 * M_PI / 3.0, kSixth = M_PI / 3.0;
    for (int32_t j = 0; j < kParticleMaskSide; ++j)
    {
        uint16_t* row = mask.Row(j);
        // Divides by the side less one, so pixels 0 and 49 fall exactly on -1 and 1. This is the
        // inverse of the mapping in SFrame::Weight; the side, this divisor and kMaskCentre have to
        // change together.
        const float y = float(j) / 49.0f * 2.0f - 1.0f;
        for (int32_t i = 0; i < kParticleMaskSide; ++i)
        {
            const float x = float(i) / 49.0f * 2.0f - 1.0f;
            float r2 = x * x + y * y;
            // Pixels outside the shape are skipped, not written, so they keep whatever SetSize
            // left in them.
            if (r2 >= 1.0f)
                continue;
            if (g != 0.0f)
            {
                // Three straight sides at distance 0.5 (a triangle at 0.5),
                // then bent toward a three-bladed pinwheel at 1.
                double m = std::fmod(std::atan2(double(y), double(x)), kThird);
                // fmod keeps the sign of the angle, so negative angles are lifted into 0 .. 120
                // degrees. All three sectors then share one formula.
                if (m < 0.0)
                    m += kThird;
                // The angle from the middle of the sector, from just above -60 to 60 degrees. Its
                // cosine is therefore at least about 0.5, and the division below cannot meet zero.
                const float t = float(kSixth - m);
                float sine, cosine;
                smudgenewmixmaster::TableSinCos(t < 0.0f ? t + smudgenewmixmaster::kTwoPi : t, sine, cosine);
                // The distance to a straight side along this direction: 0.5 at the middle of the
                // side (t = 0) and 1 at the corners, where the triangle touches the circle.
                const float q = float(std::cos(kSixth)) / cosine;
                float D;
                if (g <= 0.5f)
                {
                    // Slides the outline from the circle (g = 0, D = 1) to the triangle (g = 0.5,
                    // D = q). At g = 0.25 the middle of a side lies at 0.75.
                    D = 1.0f + 2.0f * g * (q - 1.0f);
                }
                else
                {
                    // Lopsided on purpose of the shape: w is 1 at t = 60 degrees, 0 at -12 and
                    // about -0.67 near -60. At g = 1 the outline is w squared, which is 1 on one
                    // flank of the blade and about 0.44 on the other.
                    const float w = (t / float(kSixth) + 0.2f) / 1.2f;
                    D = q + 2.0f * (g - 0.5f) * (w * w - q);
                }
                // The outline can shrink to nothing where w is 0 at full randomness; skipping it
                // avoids dividing by zero.
                if (!(D > 0.0f))
                    continue;
                // Rescales the squared radius so that the bent outline sits at 1, and the fall-off
                // then follows the outline instead of the circle. A point at radius 0.3 where D is
                // 0.5 becomes 0.09 / 0.25 = 0.36.
                r2 /= D * D;
                if (r2 >= 1.0f)
                    continue;
            }
            // The fall-off is measured on the squared radius: with f = 0.5, values up to 0.5 are
            // full and 0.75 gives Gauss(0.5). When f is 0 every remaining pixel takes the first
            // branch, so f is never a zero divisor.
            row[i] = r2 <= 1.0f - f ? uint16_t(65535)
                                    : uint16_t(std::clamp<long>(Nint(Gauss((r2 - (1.0f - f)) / f) * 65535.0f), 0, 65535));
        }
    }
    return 0;
}

gCRPoint CSmudgeNew::DrawOffset(float reach)
{
    // The radius is drawn directly, not through a square root, so an even draw puts more points
    // per area near the centre. Two numbers are taken per call, radius then angle; swapping them
    // changes the pattern a given random sequence produces.
    const float rho = m_Random.NextReal() * reach;
    const float theta = m_Random.NextReal() * smudgenewmixmaster::kTwoPi;
    float sine, cosine;
    smudgenewmixmaster::TableSinCos(theta, sine, cosine);
    return gCRPoint(rho * sine, rho * cosine);
}

bool CSmudgeNew::PlaceParticle(SParticle& particle, const gCRPoint& dab, const gCRPoint& sourceOffset,
                               const gCRPoint& destOffset, float P, int32_t width, int32_t height) const
{
    const gCRPoint s(dab.x + sourceOffset.x, dab.y + sourceOffset.y);
    const gCRPoint q(dab.x + destOffset.x, dab.y + destOffset.y);
    // Travel 0 still moves a particle a fifth of the way to its drawn target, and 1 moves it all
    // the way. From x = 100 toward 150 with travel 0.5, T is 0.6 and the particle lands at 130.
    const float T = 0.8f * m_rSegParticleTravel + 0.2f;
    const gCRPoint d(s.x + (q.x - s.x) * T, s.y + (q.y - s.y) * T);
    gCRect src(int32_t(Nint(s.x - P - 1.0f)), int32_t(Nint(s.y - P - 1.0f)), int32_t(Nint(s.x + P + 1.0f)),
               int32_t(Nint(s.y + P + 1.0f)));
    const int32_t w = src.Width(), h = src.Height();
    // The target rectangle takes its size from the source instead of being rounded on its own,
    // since rounding both could make them differ by a pixel. With s.x = 100, P = 20 and d.x = 130,
    // the source spans 79 .. 121 and the target 109 .. 151.
    const int32_t left = int32_t(Nint(d.x)) - (w >> 1), top = int32_t(Nint(d.y)) - (h >> 1);
    gCRect dst(left, top, left + w, top + h);
    // A particle that hardly moves is not worth mixing.
    if (std::fabs(d.x - s.x) < 2.0f && std::fabs(d.y - s.y) < 2.0f)
        return false;
    const gCRect canvas(0, 0, width, height);
    if (!src.Overlaps(canvas) || !dst.Overlaps(canvas))
        return false;
    // Both rectangles keep one size and stay aligned: a trim of one is a
    // trim of the other.
    auto trim = [&](gCRect& a, gCRect& b)
    {
        if (a.left < 0)
        {
            // Subtracting a negative edge moves the partner inward by the same amount: with a.left
            // = -5, b.left grows by 5.
            b.left -= a.left;
            a.left = 0;
        }
        if (a.right > width)
        {
            b.right -= a.right - width;
            a.right = width;
        }
        if (a.top < 0)
        {
            b.top -= a.top;
            a.top = 0;
        }
        if (a.bottom > height)
        {
            b.bottom -= a.bottom - height;
            a.bottom = height;
        }
    };
    // The second call can only shrink the target further, so the target stays on the canvas after
    // the first trim.
    trim(dst, src);
    trim(src, dst);
    // Tested again because each may overlap the canvas while no shared part remains. If a 42 wide
    // source loses 30 columns on the left and its target 20 on the right, nothing is left.
    if (src.IsEmpty() || dst.IsEmpty())
        return false;
    // The centres stay untrimmed, so a particle cut by the canvas edge keeps its mask in place.
    // The mask angle is not set here; the caller draws it.
    particle.m_ptSource = s;
    particle.m_ptDest = d;
    particle.m_rcSource = src;
    particle.m_rcDest = dst;
    return true;
}

CSmudgeNew::SFrame CSmudgeNew::Frame(const SParticle& particle, const gCRPoint& dab, float h, float radius,
                                     float strength) const
{
    SFrame f;
    f.m_ptDab = dab;
    f.m_rHalf = h;
    f.m_rRadius = radius;
    f.m_rStrength = strength;
    f.m_rEdge = m_rSegEdgeSoftness;
    f.m_ptDest = particle.m_ptDest;
    // The table is read once per particle here, so Weight needs only multiplications for each
    // pixel.
    smudgenewmixmaster::TableSinCos(particle.m_rMaskAngle, f.m_rSin, f.m_rCos);
    return f;
}

// ---------------------------------------------------------------------------
// The choice of path

long CSmudgeNew::DoBlendTypeMixMaster(CLayerNavs* navs, gCRect& area)
{
    const CStrokePoint& point = m_segEnd.m_Point;
    const float S = ToolPixelSize(point), h = S / 2.0f;
    area = gCRect(int32_t(Nint(point.m_rX - h - 1.0f)), int32_t(Nint(point.m_rY - h - 1.0f)),
                  int32_t(Nint(point.m_rX + h + 1.0f)), int32_t(Nint(point.m_rY + h + 1.0f)));
    // The direct path works out its own size from the averaged pressure and overwrites the area
    // set above.
    if (!CAppBase::m_fMultiThreadEnabled.load() || CAppBase::m_nProcessorCount.load() <= 2)
        return DoBlendTypeMixMasterSingleThread(navs, area);
    if (!navs || !navs->m_pLayerCells)
        return 5;
    if (long e = Protect(navs, area))
        return e;
    if (long e = BuildSubParticle())
        return e;
    // Small particles are too little work to share.
    const float P = ParticleRadius(S);
    // Holds up to a radius of about 18. At particle size 0 that means dabs up to roughly 730
    // pixels across still take the direct path.
    if (Nint(2.0f * P + 3.0f) <= 39)
        return DoBlendTypeMixMasterSingleThread(navs, area);
    const long count = ParticleCount(S) + 1;
    try
    {
        // One tile for each particle, kept in the member between dabs so that its pixels can be
        // reused.
        m_aParticleTiles.resize(size_t(std::max(count, 0L)));
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    // One run covers the whole list on the calling thread. Particles go strictly one after
    // another, as a later one may lift paint that an earlier one put down; only the rows within a
    // particle are shared.
    SMixMasterParticleThreadData run{navs, 1, 0, count};
    if (long e = MixMasterParticleChunk(run))
        return e;
    return 2;
}

// ---------------------------------------------------------------------------
// The direct path

long CSmudgeNew::DoBlendTypeMixMasterSingleThread(CLayerNavs* navs, gCRect& area)
{
    if (!navs || !navs->m_pLayerCells)
        return 5;
    const float mean = MeanWeightFactor();
    CStrokePoint held = m_segEnd.m_Point;
    // Only this copy gets the averaged pressure, so the stroke point itself is untouched. The
    // clamp affects the dab size alone; the strength below uses the mean as it is.
    held.m_rPressure = std::clamp(mean, 0.0f, 1.0f);
    const float S = ToolPixelSize(held), h = S / 2.0f;
    const float P = ParticleRadius(S);
    const long N = ParticleCount(S);
    // A full mask value at weight factor 1 mixes by 0.3125.
    const float k = mean * mean / 209715.2f;
    const gCRPoint dab(held.m_rX, held.m_rY);
    area = gCRect(int32_t(Nint(dab.x - h - 1.0f)), int32_t(Nint(dab.y - h - 1.0f)), int32_t(Nint(dab.x + h + 1.0f)),
                  int32_t(Nint(dab.y + h + 1.0f)));
    if (long e = Protect(navs, area))
        return e;
    if (long e = BuildSubParticle())
        return e;
    if (!m_imParticleMask.HasPixels())
        return 5;
    // Reached by tiny dabs: at 2 pixels and randomness 0 the area ratio is 0.25, which rounds to
    // no particles.
    if (N <= 0)
        return 2;
    int32_t width = 0, height = 0;
    PaintArea(navs, width, height);
    // Starts as an inverted range, which stands for no row changed. Every particle widens it, and
    // the rows are marked once after the loop.
    int32_t top = INT32_MAX, bottom = -1;
    for (long i = 0; i < N; ++i)
    {
        SParticle particle;
        // The reach is the half-width less the particle radius, so a particle drawn at the full
        // reach just touches the dab's rim.
        const gCRPoint from = DrawOffset(h - P);
        const gCRPoint to = DrawOffset(h - P);
        if (!PlaceParticle(particle, dab, from, to, P, width, height))
            continue;
        // Drawn only for particles that were placed, so a dropped one takes four random numbers
        // here and a kept one five.
        particle.m_rMaskAngle = m_Random.NextReal() * smudgenewmixmaster::kTwoPi;
        if (long e = MixParticleDirect(navs, particle, Frame(particle, dab, h, P, k), top, bottom))
            return e;
    }
    MarkRows(top, bottom, false);
    return 2;
}

long CSmudgeNew::MixParticleDirect(CLayerNavs* navs, const SParticle& particle, const SFrame& frame, int32_t& top,
                                   int32_t& bottom)
{
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    // Two navigators on one map, because the reading and writing positions advance through
    // different cells.
    CPaintCellNav reader(map, nullptr), writer(map, nullptr);
    CImNav16 particleMask(&m_imParticleMask);
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    const bool preserve = navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
    const CPixel paper = PaperColour();
    const gCRect& src = particle.m_rcSource;
    const gCRect& dst = particle.m_rcDest;
    // One offset serves the whole rectangle because PlaceParticle trimmed both sides alike.
    const int32_t ox = src.left - dst.left, oy = src.top - dst.top;
    // Rows go against the particle's vertical travel, so that no source row
    // is read after this particle wrote the same canvas row.
    const bool upward = particle.m_ptDest.y > particle.m_ptSource.y;
    // For a particle moving 10 rows down, target row 50 reads row 40. Going from the bottom up,
    // row 40 is written only after row 50 has read it.
    const int32_t first = upward ? dst.bottom - 1 : dst.top, step = upward ? -1 : 1;
    long result = 0;
    for (int32_t y = first; y >= dst.top && y < dst.bottom; y += step)
    {
        const int32_t sy = y + oy;
        const uint16_t* maskRow = mask && y < mask->m_nHeight ? mask->Row(y) : nullptr;
        const uint16_t* sourceMaskRow = mask && sy < mask->m_nHeight ? mask->Row(sy) : nullptr;
        int32_t least = INT32_MAX, greatest = -1;
        reader.StartAt(src.left, sy);
        writer.StartAt(dst.left, y);
        for (int32_t x = dst.left; x < dst.right; ++x)
        {
            // Read for every x, even where nothing is painted, so that the reader keeps step with
            // the writer. A null result is replaced by a default cell.
            const CPaintCell* sourceCell = reader.GetNext(1);
            const CPaintCell source = sourceCell ? *sourceCell : CPaintCell();
            float D, Q, u, v;
            frame.Distances(x, y, D, Q, u, v);
            bool act = D < 1.0f && Q < 1.0f;
            float w = 0.0f;
            if (act)
            {
                w = frame.Weight(particleMask, D, u, v);
                act = w > 0.0f;
            }
            const int32_t sx = x + ox;
            const int32_t open = OpennessAt(mask, maskRow, x);
            // The target pixel must be fully open and the source pixel selected; otherwise the
            // target is left as it was.
            act = act && open >= 255 && !(sourceMaskRow && sx < mask->m_nWidth && Unselected(sourceMaskRow[sx]));
            // Runs only for pixels that passed every other test. It can still refuse the pixel,
            // and what it puts in result is returned after all rows are done.
            act = act && KeepIfPartly(navs, open, x, y, result);
            CPaintCell* cell = writer.GetNext(act ? 0 : 1);
            if (!act || !cell)
                continue;
            // Taken before the mix, because SmudgeKeepAlpha needs the earlier alpha once the cell
            // has been overwritten.
            const uint32_t a0 = cell->m_pxColour.A();
            m_BlendProfile.PaintLerpAB(*cell, source, w);
            if (preserve)
                SmudgeKeepAlpha(a0, *cell, paper);
            least = std::min(least, x);
            greatest = std::max(greatest, x);
        }
        MarkRow(y, least, greatest, false, top, bottom);
    }
    return result;
}

// ---------------------------------------------------------------------------
// The buffered path

long CSmudgeNew::MixMasterParticleChunk(SMixMasterParticleThreadData& data)
{
    CLayerNavs* navs = data.m_pNavs;
    if (!navs || !navs->m_pLayerCells)
        return 5;
    int32_t width = 0, height = 0;
    PaintArea(navs, width, height);
    for (long i = data.m_nFirstParticle; i < data.m_nFirstParticle + data.m_nParticleCount; ++i)
    {
        const CStrokePoint& point = m_segEnd.m_Point;
        const float S = ToolPixelSize(point), h = S / 2.0f, P = ParticleRadius(S);
        const int32_t E = int32_t(Nint(2.0f * P + 3.0f));
        if (size_t(i) >= m_aParticleTiles.size())
            return 6;
        std::unique_ptr<CPaintCellMap::CPaintCellTile>& tile = m_aParticleTiles[size_t(i)];
        if (!tile)
        {
            tile.reset(new CPaintCellMap::CPaintCellTile);
            if (!tile)
                return 5;
        }
        // A tile already of the right size is used again with its old cells still in it, so
        // MixMasterSample has to write every cell that MixMasterApply will read.
        if (tile->GetWidth() != E || tile->GetHeight() != E || !tile->HasPixels())
            if (long e = tile->SetSize(E, E))
                return e;
        if (!tile->HasPixels())
            return 5;
        const gCRPoint dab(point.m_rX, point.m_rY);
        gCRPoint from, to;
        SParticle particle;
        {
            // The three draws share one lock, so one particle's numbers stay together in the
            // sequence. The angle is drawn before placement, so even a dropped particle takes five
            // numbers.
            std::lock_guard<CMutex> lock(m_mutex);
            from = DrawOffset(h - P);
            to = DrawOffset(h - P);
            particle.m_rMaskAngle = m_Random.NextReal() * smudgenewmixmaster::kTwoPi;
        }
        if (!PlaceParticle(particle, dab, from, to, P, width, height))
            continue;
        const gCRect& dst = particle.m_rcDest;
        // Rounding can make the rectangles a cell larger than the side.
        if (tile->GetWidth() < dst.Width() || tile->GetHeight() < dst.Height())
        {
            const int32_t side = std::max({E, dst.Width(), dst.Height()});
            if (long e = tile->SetSize(side, side))
                return e;
        }
        // The jobs carry no radius or strength; both passes read them from these members. They
        // must be set before the jobs start and stay unchanged until both passes are over.
        m_rChunkRadius = h;
        m_rChunkParticle = P;
        const float mean = MeanWeightFactor();
        m_rChunkStrength = mean * mean / 209715.2f;
        CPaintCellMap::CPaintCellTileNav buffer(tile.get(), nullptr);
        if (!buffer.IsLocked())
            return 5;
        const long rows = dst.Height();
        const long chunks = ChunkCount(rows, dst.Width());
        if (chunks < 2)
        {
            const gCRPoint centre(particle.m_ptDest.x, particle.m_ptDest.y);
            // All rows are lifted before any is laid down. Source and target may overlap, and
            // mixing row by row would lift paint this particle had just placed.
            if (long e = MixMasterSample(navs, particle.m_rcSource, dst, centre, buffer, 0, rows))
                return e;
            if (long e = MixMasterApply(navs, dst, centre, buffer, particle.m_rMaskAngle, 0, rows))
                return e;
            continue;
        }
        long used = 0;
        if (long e = MakeChunks(m_aMixMasterThreadData, chunks, rows, RowsPerChunk(rows, chunks, 12), used,
                                [&](SMixMasterThreadData& job, long first, long end) {
                                    job = SMixMasterThreadData{navs,       particle.m_rcSource,   dst,
                                                               particle.m_ptDest.x, particle.m_ptDest.y,
                                                               particle.m_rMaskAngle, &buffer, first, end, 0};
                                }))
            return e;
        // Lifting has to end on all rows before laying down begins, since one job's target rows
        // can be another job's source rows.
        if (long e = RunChunks(m_aMixMasterThreadData, used, MixMasterSampleThreadEntry))
            return e;
        if (long e = RunChunks(m_aMixMasterThreadData, used, MixMasterApplyThreadEntry))
            return e;
    }
    return 0;
}

void CSmudgeNew::MixMasterSampleThreadEntry(void* engine, void* data)
{
    auto* job = static_cast<SMixMasterThreadData*>(data);
    job->m_nResult = static_cast<CSmudgeNew*>(engine)->MixMasterSample(
        job->m_pNavs, job->m_rcSource, job->m_rcDest, gCRPoint(job->m_rDestX, job->m_rDestY), *job->m_pBuffer,
        job->m_nFirstRow, job->m_nEndRow);
}

void CSmudgeNew::MixMasterApplyThreadEntry(void* engine, void* data)
{
    auto* job = static_cast<SMixMasterThreadData*>(data);
    job->m_nResult = static_cast<CSmudgeNew*>(engine)->MixMasterApply(
        job->m_pNavs, job->m_rcDest, gCRPoint(job->m_rDestX, job->m_rDestY), *job->m_pBuffer, job->m_rMaskAngle,
        job->m_nFirstRow, job->m_nEndRow);
}

long CSmudgeNew::MixMasterSample(CLayerNavs* navs, const gCRect& source, const gCRect& dest,
                                 const gCRPoint& destCentre, CPaintCellMap::CPaintCellTileNav& buffer, long firstRow,
                                 long endRow)
{
    SParticle particle;
    // Only the centre is filled in. This pass uses Distances and never Weight, so the mask angle
    // does not matter here.
    particle.m_ptDest = destCentre;
    const SFrame frame = Frame(particle, gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY), m_rChunkRadius,
                               m_rChunkParticle, m_rChunkStrength);
    CPaintCellNav reader(navs->m_pLayerCells->m_pMap, nullptr);
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    const CPaintCell empty;
    for (long j = firstRow; j < endRow; ++j)
    {
        const int32_t y = dest.top + int32_t(j), sy = source.top + int32_t(j);
        const uint16_t* sourceMaskRow = mask && sy < mask->m_nHeight ? mask->Row(sy) : nullptr;
        CPaintCell* row = buffer.Row(int32_t(j));
        reader.StartAt(source.left, sy);
        for (int32_t i = 0; i < dest.Width(); ++i)
        {
            const CPaintCell* cell = reader.GetNext(1);
            float D, Q, u, v;
            frame.Distances(dest.left + i, y, D, Q, u, v);
            // Cells outside the circles keep old contents in the buffer. MixMasterApply makes the
            // same test from the same values and so never reads them; the two tests must stay
            // identical.
            if (!(D < 1.0f && Q < 1.0f))
                continue;
            const int32_t sx = source.left + i;
            const bool unselected = sourceMaskRow && sx < mask->m_nWidth && Unselected(sourceMaskRow[sx]);
            // An absent or unselected source still writes an empty cell, or paint from an earlier
            // use of the tile would show through.
            row[i] = cell && !unselected ? *cell : empty;
        }
    }
    reader.Unlock();
    return 0;
}

long CSmudgeNew::MixMasterApply(CLayerNavs* navs, const gCRect& dest, const gCRPoint& destCentre,
                                CPaintCellMap::CPaintCellTileNav& buffer, float maskAngle, long firstRow, long endRow)
{
    SParticle particle;
    particle.m_ptDest = destCentre;
    particle.m_rMaskAngle = maskAngle;
    const SFrame frame = Frame(particle, gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY), m_rChunkRadius,
                               m_rChunkParticle, m_rChunkStrength);
    CPaintCellNav writer(navs->m_pLayerCells->m_pMap, nullptr);
    CImNav16 particleMask(&m_imParticleMask);
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    const bool preserve = navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
    const CPixel paper = PaperColour();
    int32_t top = INT32_MAX, bottom = -1;
    long result = 0;
    for (long j = firstRow; j < endRow; ++j)
    {
        const int32_t y = dest.top + int32_t(j);
        const uint16_t* maskRow = mask && y < mask->m_nHeight ? mask->Row(y) : nullptr;
        // Buffer row j holds what was lifted for canvas row dest.top + j, so the buffer starts at
        // 0 whatever the particle's position.
        const CPaintCell* row = buffer.Row(int32_t(j));
        int32_t least = INT32_MAX, greatest = -1;
        writer.StartAt(dest.left, y);
        for (int32_t i = 0; i < dest.Width(); ++i)
        {
            const int32_t x = dest.left + i;
            float D, Q, u, v;
            frame.Distances(x, y, D, Q, u, v);
            bool act = D < 1.0f && Q < 1.0f;
            float w = 0.0f;
            if (act)
            {
                w = frame.Weight(particleMask, D, u, v);
                act = w > 0.0f;
            }
            const int32_t open = OpennessAt(mask, maskRow, x);
            act = act && open >= 255;
            act = act && KeepIfPartly(navs, open, x, y, result);
            // Called for every x to keep the position in step, with 0 only where the cell will be
            // painted.
            CPaintCell* cell = writer.GetNext(act ? 0 : 1);
            if (!act || !cell)
                continue;
            const uint32_t a0 = cell->m_pxColour.A();
            m_BlendProfile.PaintLerpAB(*cell, row[i], w);
            if (preserve)
                SmudgeKeepAlpha(a0, *cell, paper);
            least = std::min(least, x);
            greatest = std::max(greatest, x);
        }
        MarkRow(y, least, greatest, true, top, bottom);
    }
    writer.Unlock();
    // Each job marks just the range of rows it changed itself, after its writer is unlocked.
    MarkRows(top, bottom, true);
    return result;
}
