/*
 * Paints one stroke segment at a time for an air brush and for a watercolour brush. The air brush
 * finds its footprint, has it protected, then raises the layer's coverage with a smooth spot, with
 * scattered particles, or with both. The watercolour keeps a well of paint and a diffuse map
 * between its steps: it blurs the well, grows the map over wet cells, takes layer paint into the
 * well and lays the well back through the map. Each StrokeMain fixes the order, because later
 * steps read what earlier ones left in the segment records, the well and the map.
 */
#include "ReferenceSpray.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <vector>

#include "CBlur.h"
#include "CCanvas.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCellTileNav.h"
#include "PaperGrain.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CTabletServices.h"
#include "CTransitWriter.h"
#include "HeadToolMaths.h"
#include "gCMaths.h"

using namespace HeadTool;

namespace
{
constexpr float kTurn = 6.2831855f;

// Coverage c grown by n (0 .. 65536) of what it lacks to full.
uint16_t Accumulate(uint16_t c, long n)
{
    // The step is a share of what is missing, so repeated passes slow down towards full instead of
    // wrapping: c = 32768 with n = 32768 adds 16383 and gives 49151. The shift rounds down, so
    // close to full a small n may add nothing, which is why callers compare the value before and
    // after.
    return uint16_t(std::min<long>(65535, long(c) + ((n * (65535 - long(c))) >> 16)));
}

float Distance(const gCRPoint& a, const gCRPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
} // namespace

// Draws the segment as a single dab centred on its end point, with pressure and tilt averaged over
// both ends. A nonzero result from ProtectArea is handed back before any cell is written;
// otherwise the result is 2, also when nothing was painted.
long CReferenceAirBrush::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    BuildLUT();
    const CStrokePoint& p0 = m_segStart.m_Point;
    const CStrokePoint& p1 = m_segEnd.m_Point;
    const float X = p1.m_rX, Y = p1.m_rY;
    m_ptDrawn = gCRPoint(X, Y);
    m_rStepDistance = Distance(m_ptLastDrawn, m_ptDrawn);
    m_nSegmentKind = kSegmentBody;
    CStrokePoint averaged = p1;
    averaged.m_rPressure = std::clamp((p0.m_rPressure + p1.m_rPressure) / 2.0f, 0.0f, 1.0f);
    const float A = (p0.m_rTiltAltitude + p1.m_rTiltAltitude) / 2.0f;
    // This has to be settled before the direction is worked out below, where a reversed stroke
    // turns its tangent by half a turn.
    if (p1.m_fBreak)
        m_fReversed = !m_fReversed;
    float w = p1.m_rTiltDirection;
    if (A > 0.95f)
    {
        // An upright stylus sprays along the stroke.
        w = std::atan2(m_segEnd.m_ptTangent.y, m_segEnd.m_ptTangent.x) / kTurn;
        if (m_fReversed)
            w += 0.5f;
    }
    // Turns a direction given as a fraction of a turn into the spot's long axis: w = 0.25 gives
    // 1.25 turns, so s is 1 and c is 0. Spot and Spatter both take their along and across
    // distances from this one pair, which keeps them aligned.
    const float theta = (1.5f - w) * kTurn;
    const float s = std::sin(theta), c = std::cos(theta);
    const float r = ToolPixelSize(averaged) / 2.0f;

    const float I = Intensity(p0.m_rPressure, p1.m_rPressure);
    const float G = TiltFactor(A);

    gCRect rect;
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    // Spot and Spatter divide by r, so a radius of zero must not get past this test.
    if (r > 0.0f && map && Footprint(X, Y, r, s, c, G, rect))
    {
        area = rect;
        // The spatter reaches the whole spray radius (and a particle's
        // radius beyond) in every direction, also behind a stretched spot's
        // footprint: undo must restore every cell written.
        const float f = std::max(1.0f, 2.0f * r / 60.0f);
        // At r = 90 a particle's radius f is 3 and the reach is 95. Without spatter the reach is 0
        // and the footprint alone is protected.
        const float reach = m_rSpatter > 0.0f ? r + f + 2.0f : 0.0f;
        gCRect protect = rect;
        if (reach > 0.0f)
        {
            protect = protect.Union(gCRect(int32_t(std::floor(X - reach)), int32_t(std::floor(Y - reach)),
                                           int32_t(std::ceil(X + reach)) + 1, int32_t(std::ceil(Y + reach)) + 1));
            protect = gCRect(std::max(protect.left, 0), std::max(protect.top, 0),
                             std::min(protect.right, map->Width()), std::min(protect.bottom, map->Height()));
            // The reported area grows along with the protected one, so that it also covers
            // particles landing outside the footprint.
            area = protect;
        }
        // Has to come before Spot and Spatter, as they overwrite coverage in place and the old
        // values could not be saved afterwards.
        if (CCanvas* canvas = StrokeCanvas())
            if (long rr = canvas->ProtectArea(navs, protect))
                return rr;
        // A spatter setting of 0 gives the smooth spot alone, 1 the particles alone, and anything
        // between lays the spot first and the particles over it.
        if (m_rSpatter < 1.0f)
            Spot(navs, rect, r, s, c, G, I);
        if (m_rSpatter > 0.0f)
            Spatter(navs, X, Y, r, s, c, G, I);
    }
    m_rStrokeLength += Distance(m_ptLastDrawn, m_ptDrawn);
    m_ptLastDrawn = m_ptDrawn;
    return 2;
}

// Lays the smooth spot by visiting every pixel of rc, turning its offset from the centre into
// table units and looking up a strength there. Coverage is only ever raised, through Accumulate.
void CReferenceAirBrush::Spot(CLayerNavs* navs, const gCRect& rc, float r, float s, float c, float G, float I)
{
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    // Scales offsets so that the radius becomes just under 200 table units. With r = 50 and G = 1,
    // a pixel 25 away lies at about 100 units and reads entry 10000, because the table is indexed
    // by squared distance and needs no square root.
    const float k = 199.9975f / r;
    const float X = m_segEnd.m_Point.m_rX, Y = m_segEnd.m_Point.m_rY;
    const float cx = X - float(rc.left), cy = Y - float(rc.top);
    const float h = m_rHardness, G2 = G * G;
    const bool clone = m_nType == kCloneBrush;
    const bool cloneCounts = clone && (m_rHardnessSetting > 0.9f || (m_rSize < 0.2f && m_rHardnessSetting > 0.5f));
    CPaintCellNav cells(map, nullptr);
    CTransitWriter writer(*this, navs);
    for (int32_t y = 0; y < rc.bottom - rc.top; ++y)
    {
        const int32_t docY = rc.top + y;
        int32_t changedLeft = INT32_MAX, changedRight = -1;
        cells.StartTransitAt(rc.left, docY);
        const float ty = (cy - float(y)) * k;
        for (int32_t x = 0; x < rc.right - rc.left; ++x)
        {
            const float tx = (cx - float(x)) * k;
            const float u = tx * s + ty * c, t = tx * c - ty * s;
            // G weighs the distance along the spot's axis: below 1 that distance counts for less,
            // so the spot stretches along u while its width across stays the same.
            const long i = Nint(t * t + G * u * u);
            // Pixels beyond the table still take a step through the navigator, because it moves
            // along the row in pace with x; leaving without that call would shift the rest of the
            // row.
            if (i > kGaussEntries - 1)
            {
                (void)cells.GetNextTransit(1);
                continue;
            }
            uint16_t* value = cells.GetNextTransit(0);
            const int32_t docX = rc.left + x;
            if (!value || !writer.MayWrite(docX, docY))
                continue;
            // In this case a cell counts as changed as soon as it may be written, even if its
            // coverage stays the same.
            if (cloneCounts)
            {
                changedLeft = std::min(changedLeft, docX);
                changedRight = std::max(changedRight, docX);
            }
            const float q = u / 399.995f;
            // Shifts the falloff along the axis of a tilted spot. At G = 1, C is 0.5 everywhere;
            // at G = 0.5 it runs from 0 at one end through 0.125 at the centre to about 0.5 at the
            // other.
            const float C = std::clamp(q + (0.5f - q) * G2, 0.0f, 1.0f);
            float K = Bias(m_rAirGauss[i] - m_rAirGaussZeroPoint, C);
            if (h > 0.0f)
            {
                // Hardness steepens the edge by moving both parameters away from 0.5, to 0.995 and
                // 0.005 at h = 1. Full hardness then also cuts at one half, which leaves no partly
                // covered rim from the falloff.
                K = Gain(Bias(K, 0.5f + 0.495f * h), 0.5f - 0.495f * h);
                if (h == 1.0f)
                    K = K >= 0.5f ? 1.0f : 0.0f;
            }
            const long n = Nint(K * I);
            if (n <= 0)
                continue;
            const uint16_t before = *value;
            *value = Accumulate(before, n);
            // Rounding can leave the value as it was, and such a cell must not widen the changed
            // span.
            if (*value != before)
            {
                changedLeft = std::min(changedLeft, docX);
                changedRight = std::max(changedRight, docX);
            }
        }
        // A clone brush reports four more pixels on either side, held within rc. The test skips
        // rows without a change, whose span must stay empty, with its left end beyond its right.
        if (clone && changedRight >= 0)
        {
            changedLeft = std::max(rc.left, changedLeft - 4);
            changedRight = std::min(rc.right - 1, changedRight + 4);
        }
        writer.RowChanged(docY, changedLeft, changedRight);
    }
}

// Scatters small particles over the spray disc. Each gets a random image, place and turn, is kept
// or dropped by a chance that depends on where it falls, and is then stamped into the coverage
// pixel by pixel.
void CReferenceAirBrush::Spatter(CLayerNavs* navs, float X, float Y, float r, float s, float c, float G,
                                      float I)
{
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    const float f = std::max(1.0f, 2.0f * r / 60.0f);
    // The number of particles is the disc's area over a particle's. At r = 30, f is 1 and N is
    // 900; at r = 90, f is 3 and N is still 900, so larger sprays get larger particles rather than
    // more of them.
    const long N = Nint(r * r / (f * f));
    const bool hard = m_rHardness == 1.0f;
    CPaintCellNav cells(map, nullptr);
    CTransitWriter writer(*this, navs);
    for (long p = 0; p < N; ++p)
    {
        // The order of the Draw calls is part of the result: image, distance, angle, chance, and
        // the turn only for a particle that is kept and lands on the map. Moving one of them would
        // hand different values to those that follow.
        const long chosen = Nint(float(kParticleCount - 1) * Draw());
        CImage16& image = m_aParticle[size_t(std::clamp<long>(chosen, 0, kParticleCount - 1))];
        // The square root spreads particles evenly over the disc's area; a plain random distance
        // would crowd them at the centre. Taking f off the radius leaves room for the particle
        // itself.
        const float E = std::sqrt(Draw()) * (r - f);
        const float F = kTurn * Draw();
        float sinF, cosF;
        LutSinCos(F, sinF, cosF);
        const float dx = E * sinF, dy = E * cosF;
        // The minus sign makes L run the same way as u in Spot, which measures from the pixel to
        // the centre. The distance across needs none, as it is only used squared.
        const float L = -(dx * s + dy * c) * 199.0f / r;
        const float M = std::max(0.0f, L / 398.0f + (0.5f - L / 398.0f) * G * G);
        const float across = (dx * c - dy * s) * 199.0f / r;
        // Squared distance as a share of the full radius, 39601 being 199 squared. With G = 1, a
        // particle halfway out has J = 0.25. After the bias it is scaled back and rooted, so this
        // table is indexed by plain distance, unlike the one in Spot.
        const float J = (across * across + L * L * G) / 39601.0f;
        const long o = std::clamp<long>(Nint(std::sqrt(std::max(0.0f, Bias(J, 1.0f - M)) * 39601.0f)), 0,
                                        kSpatterEntries - 1);
        // The table entry acts as the chance of keeping the particle: the higher it is, the more
        // draws it lets through.
        if (!(m_rSpatterLut[o] >= Draw()))
            continue;
        const float px = X + dx, py = Y + dy;
        // The side of the square searched around the particle: 4 pixels for f = 1 and 8 for f = 3.
        // It is a little larger than the disc, and the distance test in the loop trims it.
        const int32_t S = int32_t(Nint(f + 1.0f) - Nint(-1.0f - f));
        const int32_t left = std::max<int32_t>(0, int32_t(Nint(px)) - S / 2);
        const int32_t top = std::max<int32_t>(0, int32_t(Nint(py)) - S / 2);
        const int32_t right = std::min<int32_t>(map->Width(), int32_t(Nint(px)) - S / 2 + S);
        const int32_t bottom = std::min<int32_t>(map->Height(), int32_t(Nint(py)) - S / 2 + S);
        if (left >= right || top >= bottom)
            continue;
        float sinPhi, cosPhi;
        LutSinCos(kTurn * Draw(), sinPhi, cosPhi);
        CImNav16 particle(&image);
        // A particle image that cannot be read ends the whole spatter, keeping whatever has been
        // laid so far.
        if (!particle.IsLocked() || particle.m_nWidth <= 0)
            return;
        // Half the image's extent in 16.16 fixed point. For an image 33 wide, the particle's
        // centre reads pixel 16 and its rim reaches 0 or 32. The width serves both axes, so the
        // images are taken to be square.
        const float hw = float(particle.m_nWidth - 1) * 0.5f * 65536.0f;
        for (int32_t y = top; y < bottom; ++y)
        {
            int32_t changedLeft = INT32_MAX, changedRight = -1;
            const float ey = (float(y) - py) / f;
            cells.StartTransitAt(left, y);
            for (int32_t x = left; x < right; ++x)
            {
                const float ex = (float(x) - px) / f;
                // Besides making the particle round, this keeps the sampling inside the image: a
                // point within the unit circle stays within it however it is turned.
                if (ex * ex + ey * ey >= 1.0f)
                {
                    (void)cells.GetNextTransit(1);
                    continue;
                }
                long sample = particle.SubSample(int32_t(Nint(hw * (1.0f + ex * cosPhi - ey * sinPhi))),
                                                 int32_t(Nint(hw * (1.0f + ex * sinPhi + ey * cosPhi))));
                if (sample == 0)
                {
                    (void)cells.GetNextTransit(1);
                    continue;
                }
                uint16_t* value = cells.GetNextTransit(0);
                if (!value || !writer.MayWrite(x, y))
                    continue;
                // A hard brush takes each sample as all or nothing, split at the middle of the
                // range; the weak half then drops out at the zero test below.
                if (hard)
                    sample = sample >= 0x8000 ? 65536 : 0;
                const long n = std::clamp<long>(Nint(float(sample) * I / 65535.0f), 0, 65536);
                if (n == 0)
                    continue;
                const uint16_t before = *value;
                *value = Accumulate(before, n);
                if (*value != before)
                {
                    changedLeft = std::min(changedLeft, x);
                    changedRight = std::max(changedRight, x);
                }
            }
            writer.RowChanged(y, changedLeft, changedRight);
        }
    }
}

// --- The watercolour ---

namespace
{
float ReferenceDistance(const gCRPoint& a, const gCRPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
} // namespace

namespace reference_water
{
using CWellNav = CPaintCellMap::CPaintCellTileNav;

// A navigator over the whole of a well or map image, as the blob reads it.
bool Whole(const CImNavBase& nav)
{
    // Callers index such a navigator with positions in the full image, so a smaller one would be
    // read out of bounds. Navigators opened on a square instead count from that square's corner.
    return nav.IsLocked() && nav.m_nWidth >= CWaterColour::kImageSide && nav.m_nHeight >= CWaterColour::kImageSide;
}

// a moved toward b by w / 256 (0 .. 256), rounded alike either way.
int32_t ByteLerp(int32_t a, int32_t b, int32_t w)
{
    // Going from 10 to 13 with w = 64 gives 11, and from 13 to 10 gives 12: one step either way.
    // At w = 256 the result is exactly b.
    return a > b ? a - ((w * (a - b) + 127) >> 8) : a + ((w * (b - a) + 127) >> 8);
}

// One line of the well blurred [1, 2, 1] / 4 from the old values; rows
// round the metallicity down, columns to nearest, and the column pass marks
// every cell unsampled.
void BlurLine(CPaintCell* const* line, int32_t n, bool columns)
{
    // Works through pointers, so that the same code serves a row or a column. The old values are
    // copied first because each result needs neighbours that have already been overwritten. Lines
    // shorter than three cells are left untouched.
    if (n < 3)
        return;
    std::vector<CPaintCell> old(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        old[size_t(i)] = *line[i];
    auto channel = [](uint32_t v, int shift) { return (v >> shift) & 255u; };
    // Decides what happens to a half: weighted metallicities summing to 2 give 0 in a row and 1 in
    // a column.
    const uint32_t metalRound = columns ? 2 : 1;
    for (int32_t i = 0; i < n; ++i)
    {
        CPaintCell& cell = *line[i];
        const uint32_t b = old[size_t(i)].m_pxColour.Value();
        uint32_t out = 0;
        if (i == 0 || i == n - 1)
        {
            const CPaintCell& other = old[size_t(i == 0 ? 1 : n - 2)];
            const uint32_t a = other.m_pxColour.Value();
            // Alpha and green are halved before adding, red and blue after, and the results
            // differ: two values of 255 make 254 in the first case and 255 in the second.
            const uint32_t alpha = (channel(a, 24) >> 1) + (channel(b, 24) >> 1);
            const uint32_t red = (channel(a, 16) + channel(b, 16)) >> 1;
            const uint32_t green = (channel(a, 8) >> 1) + (channel(b, 8) >> 1);
            const uint32_t blue = (channel(a, 0) + channel(b, 0)) >> 1;
            out = alpha << 24 | red << 16 | green << 8 | blue;
            cell.m_nMetal = uint8_t((uint32_t(other.m_nMetal) + old[size_t(i)].m_nMetal) >> 1);
        }
        else
        {
            const uint32_t a = old[size_t(i - 1)].m_pxColour.Value(), c = old[size_t(i + 1)].m_pxColour.Value();
            for (int shift = 0; shift < 32; shift += 8)
                out |= ((channel(a, shift) + 2 * channel(b, shift) + channel(c, shift) + 2) >> 2) << shift;
            cell.m_nMetal = uint8_t((uint32_t(old[size_t(i - 1)].m_nMetal) + 2u * old[size_t(i)].m_nMetal +
                                     old[size_t(i + 1)].m_nMetal + metalRound) >>
                                    2);
        }
        cell.m_pxColour = CPixel(out);
        // Clears the mark that SampleBlob sets on a well cell it has used, so every cell can take
        // up paint again in the next segment.
        if (columns)
            cell.m_nShine = 0;
    }
}
} // namespace reference_water
using namespace reference_water;

// Blurs count rows of the square, starting at first, where 0 is the square's top row. Rows do not
// depend on each other, so they may be done in bands. A window that cannot be opened at its full
// size gives 5 and changes nothing.
long CReferenceWaterColour::BlurPaintWellH(const gCRect& square, int32_t first, int32_t count)
{
    CWellNav well(&m_tileWell, &square);
    if (!well.IsLocked() || well.m_nWidth != square.right - square.left || well.m_nHeight != square.bottom - square.top)
        return 5;
    const int32_t n = well.m_nWidth;
    std::vector<CPaintCell*> line(static_cast<size_t>(n));
    for (int32_t y = first; y < first + count; ++y)
    {
        for (int32_t x = 0; x < n; ++x)
            line[size_t(x)] = &well.Row(y)[x];
        BlurLine(line.data(), n, false);
    }
    return 0;
}

// The column half of the blur. It reads across all rows, so the row pass must be complete over the
// whole square before any column is started.
long CReferenceWaterColour::BlurPaintWellV(const gCRect& square, int32_t first, int32_t count)
{
    CWellNav well(&m_tileWell, &square);
    if (!well.IsLocked() || well.m_nWidth != square.right - square.left || well.m_nHeight != square.bottom - square.top)
        return 5;
    const int32_t n = well.m_nHeight;
    std::vector<CPaintCell*> line(static_cast<size_t>(n));
    for (int32_t x = first; x < first + count; ++x)
    {
        for (int32_t y = 0; y < n; ++y)
            line[size_t(y)] = &well.Row(y)[x];
        BlurLine(line.data(), n, true);
    }
    return 0;
}

// Dry paint lives in the transit coverage, so there any coverage counts as wet; otherwise the
// layer cell itself tells. A missing cell counts as dry.
bool CReferenceWaterColour::Wet(CPaintCellNav& layer, int32_t x, int32_t y) const
{
    if (m_fDryPaint)
        return layer.GetRandomTransitValue(x, y) != 0;
    const CPaintCell* cell = layer.GetRandomCell(x, y);
    return cell && cell->IsWet();
}

// Sides: 0 top, 1 bottom, 2 left, 3 right.
bool CReferenceWaterColour::SeepSide(CPaintCellNav& layer, const SBlob& b, const gCRect& rect, CImNav16& map, int side, int32_t k)
{
    // The first ring can be numbered -1 for a small blob; it is then treated as the centre point.
    const int32_t reach = std::max(0, k);
    const int32_t o = side == 0 || side == 2 ? -reach : reach;
    const bool horizontal = side < 2;
    // Canvas offsets are scaled to the map. With D = 40 and u = 80, an offset of 5 becomes 2 and
    // -5 becomes -2, since the division drops the fraction towards zero on both sides of the
    // centre.
    const int32_t line = kCentre + o * b.D / b.u;
    const int32_t inner = line + (o < 0 ? 1 : o > 0 ? -1 : 0);
    const int32_t canvasLine = horizontal ? b.rY + o : b.rX + o;
    const int32_t lineLo = horizontal ? rect.top : rect.left, lineHi = horizontal ? rect.bottom : rect.right;
    const int32_t alongLo = horizontal ? rect.left : rect.top, alongHi = horizontal ? rect.right : rect.bottom;
    const int32_t mapLo = b.mapFirst, mapHi = b.mapFirst + b.mapSide;
    const int32_t firstAlong = (horizontal ? b.rX : b.rY) - reach;
    // Also guarantees that line and inner lie within the map, which mapAt relies on: it checks
    // only the position along the side.
    if (canvasLine < lineLo || canvasLine >= lineHi || line < mapLo || line >= mapHi || inner < mapLo ||
        inner >= mapHi || firstAlong >= alongHi)
        return true; // left as it is
    const float sx = b.X - float(b.rX), sy = b.Y - float(b.rY);
    auto mapAt = [&](int32_t across, int32_t along) -> uint16_t*
    {
        if (along < mapLo || along >= mapHi)
            return nullptr;
        const int32_t mx = horizontal ? along : across, my = horizontal ? across : along;
        return &map.Row(my - b.mapFirst)[mx - b.mapFirst];
    };
    bool alive = false;
    for (int32_t j = -reach; j <= reach; ++j)
    {
        const int32_t canvasAlong = (horizontal ? b.rX : b.rY) + j;
        const int32_t along = kCentre + j * b.D / b.u;
        if (canvasAlong < alongLo || along < mapLo)
            continue;
        if (canvasAlong >= alongHi || along >= mapHi)
            break;
        const int32_t ox = horizontal ? j : o, oy = horizontal ? o : j;
        const bool inside = (float(ox) + sx) * (float(ox) + sx) + (float(oy) + sy) * (float(oy) + sy) < b.r * b.r;
        if (!inside)
        {
            alive = alive || horizontal;
            continue;
        }
        uint16_t* pixel = mapAt(line, along);
        // Filled already, by the core, an inner ring or the side that shares this corner, so
        // growth can carry on from here.
        if (*pixel)
        {
            alive = true;
            continue;
        }
        const int32_t x = horizontal ? canvasAlong : canvasLine, y = horizontal ? canvasLine : canvasAlong;
        if (!Wet(layer, x, y))
            continue;
        int set = 0;
        // Looks at three canvas steps on the inner line and wants two of them filled, which keeps
        // a lone pixel from growing a spike. On a reduced map two steps can meet the same pixel:
        // with D = 40 and u = 80, j = 4 looks at offsets 1, 2 and 2.
        for (int32_t d = -1; d <= 1; ++d)
        {
            const uint16_t* neighbour = mapAt(inner, kCentre + (j + d) * b.D / b.u);
            set += neighbour && *neighbour;
        }
        if (set >= 2)
            *pixel = 65535;
        // A wet cell keeps the side going even when too few neighbours were filled to paint it.
        alive = true;
    }
    return alive;
}

// Fills the map with a solid core, lets it seep outward ring by ring through wet cells, then blurs
// it. The map must be a window on the blob's square, as its rows and columns are counted from
// b.mapFirst.
void CReferenceWaterColour::BuildDiffuseMap(CLayerNavs* navs, const SBlob& b, const gCRect& rect, CImNav16& map)
{
    // The core: a disc of half the blob's radius.
    const float cx = float(kCentre) + b.X - float(b.rX), cy = float(kCentre) + b.Y - float(b.rY);
    // Grows with the blob up to a limit: px = 40 gives a core of 10 map pixels, and 80 or more
    // gives 20.
    const float core = std::min(b.px / 4.0f, 20.0f);
    for (int32_t y = 0; y < map.m_nHeight; ++y)
        for (int32_t x = 0; x < map.m_nWidth; ++x)
        {
            const float dx = float(b.mapFirst + x) - cx, dy = float(b.mapFirst + y) - cy;
            map.Row(y)[x] = std::sqrt(dx * dx + dy * dy) < core ? 65535 : 0;
        }
    // Growth ring by ring wherever the layer is wet.
    CPaintCellNav layer(navs->m_pLayerCells->m_pMap, nullptr);
    SSideFlags flags;
    // The order matches the side numbers that SeepSide expects.
    int32_t* sideFlags[4] = {&flags.m_fTop, &flags.m_fBottom, &flags.m_fLeft, &flags.m_fRight};
    // Starts just inside the square that fits in a disc of half the radius, so the first ring has
    // filled pixels to grow from: r = 20 starts at k = 6. A side that reports no growth is
    // switched off for good, and the loop ends early once all four are.
    for (int32_t k = int32_t(b.r * 0.7071067811865475f * 0.5f) - 1;
         k < b.u / 2 && (flags.m_fTop || flags.m_fBottom || flags.m_fLeft || flags.m_fRight); ++k)
        for (int side = 0; side < 4; ++side)
            if (*sideFlags[side] && !SeepSide(layer, b, rect, map, side, k))
                *sideFlags[side] = 0;
    const float P = (m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f;
    // The blur widens with size and pressure, the second part stopping at 6. At full map scale, r
    // = 45 with P = 0.5 and a size of 0.5 gives 5 + 5 = 10.
    const float radius = float(b.D) / float(b.u) * (b.r / 9.0f + std::min(6.0f, 20.0f * P * m_rSize));
    (void)CBlur::GaussianBlur(map, radius); // a blur that cannot run leaves the map sharp
}

// Stretches the map so that its highest value is full again after the blur. DiffuseBlob paints
// only where the strength is above one half, so a flattened map would otherwise lose paint.
void CReferenceWaterColour::NormalizeDiffuseMap(const SBlob& b)
{
    const gCRect square(b.mapFirst, b.mapFirst, b.mapFirst + b.mapSide, b.mapFirst + b.mapSide);
    CImNav16 map(&m_imDiffuseMap, &square);
    if (!map.IsLocked())
        return;
    uint32_t M = 0;
    for (int32_t y = 0; y < map.m_nHeight; ++y)
        for (int32_t x = 0; x < map.m_nWidth; ++x)
            M = std::max<uint32_t>(M, map.Row(y)[x]);
    // An empty map would divide by zero, and a full one needs no change. Otherwise, with M =
    // 40000, a value of 20000 becomes 32767; the largest product still fits 32 unsigned bits.
    if (M == 0 || M == 65535)
        return;
    for (int32_t y = 0; y < map.m_nHeight; ++y)
        for (int32_t x = 0; x < map.m_nWidth; ++x)
            map.Row(y)[x] = uint16_t(uint32_t(map.Row(y)[x]) * 65535u / M);
}

// Takes paint from the wet layer cells under the blob into the well. The band is given in well
// rows rather than canvas rows, so canvas rows that share a well row always belong to the same
// band.
long CReferenceWaterColour::SampleBlob(CLayerNavs* navs, const SBlob& b, const gCRect& rect, int32_t firstWellRow,
                              int32_t wellRows)
{
    const gCRect square(b.blobFirst, b.blobFirst, b.blobFirst + b.D, b.blobFirst + b.D);
    CImNav16 map(&m_imDiffuseMap);
    CWellNav well(&m_tileWell, nullptr);
    if (!Whole(map) || !Whole(well) || !navs || !navs->m_pLayerCells)
        return 5;
    CPaintCellNav cells(navs->m_pLayerCells->m_pMap, nullptr);
    const long F = PickUpFactor();
    const float w = m_rSegPickup;
    // A higher pickup w takes more alpha from the layer and less of the brush's own colour. With a
    // at full, the alpha weight comes to about 180 of 256 for w = 1 and 20 for w = 0.
    float m = (w * w * 160.0f + 20.0f) / 65535.0f, o = (1.0f - w) * 10.0f / 255.0f;
    if (m_fFlatWash)
    {
        // A flat wash starts without pickup and builds it up over its segments: segment 5 at a
        // paint load of 0.5 gets a quarter of the full amount.
        const float ramp = std::min(1.0f, float(m_nSegmentIndex) * (1.0f - m_rSegPaintLoad) / 10.0f);
        m *= ramp;
        o *= ramp;
    }
    CPixel target = CurrentColour();
    target.SetAlpha(255);
    const int32_t metal = int32_t(Nint(255.0f * CurrentMetallicity()));
    const int32_t last = square.bottom - 1;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        const float my = b.MapPos(y - b.rY);
        const int32_t wy = std::clamp<int32_t>(int32_t(Nint(my)), square.top, last);
        if (wy < firstWellRow || wy >= firstWellRow + wellRows)
            continue;
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            const float dx = float(x) - b.X, dy = float(y) - b.Y;
            if (!(dx * dx + dy * dy < b.r * b.r))
                continue;
            CPaintCell* cell = cells.GetRandomCell(x, y);
            if (!cell)
                continue;
            const float mx = b.MapPos(x - b.rX);
            // A flat wash picks up at full strength over the whole disc, since StrokeMain does not
            // build a diffuse map for it.
            long a = 65536;
            if (!m_fFlatWash)
            {
                const long v = b.D == b.u ? map.Row(int32_t(my))[int32_t(mx)]
                                          : map.SubSample(int32_t(Nint(65536.0f * mx)), int32_t(Nint(65536.0f * my)));
                a = (v * F) >> 16;
                if (a == 0)
                    continue;
            }
            const int32_t wx = std::clamp<int32_t>(int32_t(Nint(mx)), square.left, square.right - 1);
            CPaintCell& source = well.Row(wy)[wx];
            const CPixel layer = cell->m_pxColour;
            // Skips bare or dry layer cells and well cells already used in this segment. When
            // several canvas pixels share a well cell, the first one that qualifies decides it.
            // Refusing an alpha of 0 also keeps the division for the metallicity below from being
            // by zero.
            if (layer.A() == 0 || !cell->IsWet() || source.m_nShine != 0)
                continue;
            CPixel opaque = source.m_pxColour;
            opaque.SetAlpha(255);
            // The layer's colour enters with a third of its alpha, so 90 counts as 30. The blend
            // only settles the colour, as the alpha is replaced straight afterwards.
            CPixel wash = layer;
            wash.SetAlpha(layer.A() / 3);
            CPixel mixed = m_BlendProfile.WaterBlend(opaque, wash, target, o);
            const int32_t wellAlpha = int32_t(source.m_pxColour.A()), layerAlpha = int32_t(layer.A());
            mixed.SetAlpha(uint32_t(ByteLerp(wellAlpha, layerAlpha, int32_t(Nint(float(a) * m)))));
            // Averages the metallicity by alpha: 200 at alpha 100 with 50 at alpha 50 gives 150.
            // The brush's own value then pulls it by a 32nd of the difference; the shift rounds
            // down, so a pull downwards is always at least 1, while one upwards of less than 32 is
            // lost.
            const int32_t v = (int32_t(cell->m_nMetal) * layerAlpha + int32_t(source.m_nMetal) * wellAlpha) /
                              (wellAlpha + layerAlpha);
            source.m_pxColour = mixed;
            source.m_nMetal = uint8_t(std::clamp(v + ((metal - v) >> 5), 0, 255));
            // A well cell takes up paint once per segment.
            source.m_nShine = 1;
        }
    }
    return 0;
}

namespace reference_water
{
// The map's value at a real map position: read directly at full scale,
// else sampled between its pixels.
long MapValue(const CImNav16& map, const CWaterColour::SBlob& b, float mx, float my)
{
    if (b.D == b.u)
        return map.Row(int32_t(my))[int32_t(mx)];
    return map.SubSample(int32_t(Nint(65536.0f * mx)), int32_t(Nint(65536.0f * my)));
}

// The rim of a blob at strength G (0.5 .. 1) and edge factor Ie: L rises
// across the rim, K is the extra paint the rim gathers.
void Rim(float G, float Ie, float E1, float E2, float& L, float& K)
{
    const float aD = 0.5f * (0.5f - 0.38f * Ie), J = 0.5f + aD;
    if (G < J)
    {
        L = (G - 0.5f) / aD;
        K = E1 * L;
        return;
    }
    L = 1.0f;
    const float M2 = (1.0f - J) * E2;
    K = G < J + M2 ? E1 * (1.0f - (G - J) / M2) : 0.0f;
}

// Coverage c laid toward the blob's: true when it changed.
bool LayCoverage(uint16_t& coverage, float K, float L, float M, float Z, float Ie)
{
    const int32_t c = coverage;
    const float e2 = Ie * Ie, e4 = e2 * e2;
    int32_t P = int32_t(Nint(65535.0f * std::max(Z, std::min(1.0f, K * e4 + L * Z * e2))));
    P = ByteLerp(P, c, int32_t(Nint(256.0f * (1.0f - M))));
    const int32_t next = std::clamp(ByteLerp(c, P, int32_t(Nint(256.0f * M))), 0, 65535);
    coverage = uint16_t(next);
    return next != c;
}

// A layer that preserves transparency keeps the alpha it had: paint taken
// away shows the paper's colour instead.
void KeepAlpha(CPaintCell& cell, uint32_t a0, CPixel paper)
{
    const uint32_t a1 = cell.m_pxColour.A();
    CPixel colour = cell.m_pxColour;
    // Being below a0, a1 is under 255 here, so the divisor cannot be zero. If alpha rose instead,
    // the colour is kept and only the alpha is put back.
    if (a1 < a0)
    {
        CPixel p((a0 - a1) * 255u / (255u - a1), paper.R(), paper.G(), paper.B());
        p.AlphaBlend255(a1, colour);
        colour = p;
    }
    cell.m_pxColour = CPixel(a0, colour.R(), colour.G(), colour.B());
}
} // namespace reference_water

// Moves a layer cell towards the well's paint, whose alpha the rim may raise but never lower. The
// result tells whether either word of the cell really changed, which decides if the pixel joins
// the changed span.
bool CReferenceWaterColour::LayPaint(CPaintCell& cell, const CPaintCell& source, float K, float L, float M, float Ie,
                            bool preserve, CPixel paper) const
{
    const int32_t wellAlpha = int32_t(source.m_pxColour.A());
    const float e2 = Ie * Ie, e4 = e2 * e2;
    CPaintCell goal;
    goal.m_pxColour = source.m_pxColour;
    goal.m_pxColour.SetAlpha(
        uint32_t(std::max<long>(wellAlpha, std::min<long>(255, Nint(255.0f * K * e4 + L * float(wellAlpha) * e2)))));
    // The source's own m_nShine is not passed on, because in the well it only marks a cell that
    // has been used.
    goal.m_nShine = source.m_nMetal;
    goal.m_nMetal = source.m_nMetal;
    // Leaves before the low bit of m_nShine is set below, so a cell that already matches stays
    // exactly as it is.
    if (cell.m_pxColour.Value() == goal.m_pxColour.Value() && cell.SecondWord() == goal.SecondWord())
        return false;
    const CPaintCell before = cell;
    m_BlendProfile.LerpAB(cell, goal, M * M);
    cell.m_nShine |= 1;
    if (preserve)
        KeepAlpha(cell, before.m_pxColour.A(), paper);
    return cell.m_pxColour.Value() != before.m_pxColour.Value() || cell.SecondWord() != before.SecondWord();
}

// Lays the blob on the layer for a band of rows counted from rect.top. Map strength less paper
// height gives the local strength, Rim shapes the edge, and the paint goes into the transit
// coverage for dry paint or into the cells themselves otherwise. The map, the paper extents and
// the well must be ready by now.
long CReferenceWaterColour::DiffuseBlob(CLayerNavs* navs, const SBlob& b, const gCRect& rect, int32_t firstRow, int32_t rows)
{
    CImNav16 map(&m_imDiffuseMap);
    CWellNav well(&m_tileWell, nullptr);
    if (!Whole(map) || !Whole(well) || !navs || !navs->m_pLayerCells)
        return 5;
    CPaintCellNav cells(navs->m_pLayerCells->m_pMap, nullptr);
    CTransitWriter writer(*this, navs);
    float E1, E2, Z;
    ThinningConstants(m_rSegThinning, E1, E2, Z);
    const long F = PickUpFactor();
    const int32_t paperMin = m_segEnd.m_nPaperMin, paperMax = m_segEnd.m_nPaperMax;
    const CPaperGrain grain(*navs, m_pCanvas);
    // Applies to wet paint only, because dry paint writes coverage and leaves the cells' alpha
    // alone.
    const bool preserve = !m_fDryPaint && navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
    CLayerManager* manager = m_pCanvas ? m_pCanvas->LayerManager() : nullptr;
    const CPixel paper = manager ? manager->m_pxPaperColour : CPixel(0xFFFFFFFFu);
    for (int32_t y = rect.top + firstRow; y < rect.top + firstRow + rows; ++y)
    {
        const float my = b.MapPos(y - b.rY);
        int32_t changedLeft = INT32_MAX, changedRight = -1;
        if (m_fDryPaint)
            cells.StartTransitAt(rect.left, y);
        else
            cells.StartAt(rect.left, y);
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            const float dx = float(x) - b.X, dy = float(y) - b.Y;
            const float d2 = dx * dx + dy * dy;
            const bool inside = d2 < b.r * b.r;
            uint16_t* coverage = nullptr;
            CPaintCell* cell = nullptr;
            if (m_fDryPaint)
                coverage = cells.GetNextTransit(inside ? 0 : 1);
            else
                cell = cells.GetNext(inside ? 0 : 1);
            if (!inside || (!coverage && !cell) || !writer.MayWrite(x, y))
                continue;
            const float mx = b.MapPos(x - b.rX);
            float G = 1.0f;
            if (!m_fFlatWash)
            {
                const int64_t a = int64_t(MapValue(map, b, mx, my)) * F;
                int32_t H = 0;
                // The grain is shifted by 8 to match the extents, which PaperExtents also gathers
                // shifted. Paper with equal extremes counts as flat, and H stays 0.
                if (paperMax != paperMin)
                    H = std::clamp((grain.At(x, y) >> 8) - paperMin, 0, paperMax - paperMin);
                // Only the upper half of the map paints, and raised paper
                // needs more of it.
                if (a < 65536 || H >= (a >> 16))
                    continue;
                // If the map gives 50000, a height of 10000 leaves 0.61 and paints, while 20000
                // leaves 0.46 and does not.
                G = float((a >> 16) - H) / 65535.0f;
                if (G <= 0.5f)
                    continue;
            }
            const float d = std::sqrt(d2);
            // Full over the inner half of the radius, then falling evenly to 0 at the edge: three
            // quarters of the way out it is 0.5.
            const float Ie = d <= b.r / 2.0f ? 1.0f : 1.0f - std::min(1.0f, 2.0f * (d - b.r / 2.0f) / b.r);
            float L, K;
            Rim(G, Ie, E1, E2, L, K);
            const float M = Ie * L;
            bool changed;
            if (m_fDryPaint)
                changed = LayCoverage(*coverage, K, L, M, Z, Ie);
            else
            {
                const CPaintCell source = b.D == b.u ? well.Row(int32_t(my))[int32_t(mx)]
                                                     : well.SubSample(int32_t(Nint(65536.0f * mx)),
                                                                      int32_t(Nint(65536.0f * my)));
                changed = LayPaint(*cell, source, K, L, M, Ie, preserve, paper);
            }
            if (changed)
            {
                changedLeft = std::min(changedLeft, x);
                changedRight = std::max(changedRight, x);
            }
        }
        writer.RowChanged(y, changedLeft, changedRight);
    }
    return 0;
}

// Hands the last segment's paper range to the start record and measures a new one for the end.
// Without paper both ends of the new range become 0, which DiffuseBlob takes as flat.
void CReferenceWaterColour::PaperExtents(CLayerNavs* navs, const SBlob& blob, const gCRect& rect)
{
    // Must be read before the copies below overwrite it; -1 marks a start record with no range
    // yet, which then receives the one just measured.
    const bool first = m_segStart.m_nPaperMax == -1;
    m_segStart.m_nPaperMin = m_segEnd.m_nPaperMin;
    m_segStart.m_nPaperMax = m_segEnd.m_nPaperMax;
    // The measurement only widens what it finds in the record, so it has to begin from an
    // impossible range.
    m_segEnd.m_nPaperMin = 999999999;
    m_segEnd.m_nPaperMax = 0;
    // Each row gathers its extremes from nothing, so one pass over all rows
    // gives what any split into bands gives.
    if (navs && navs->m_nPaperDepth != 0 && navs->m_pPaper)
        (void)ReferencePaperExtents(navs, rect, blob.px, 0, rect.bottom - rect.top, 1); // always 0
    if (m_segEnd.m_nPaperMin == 999999999)
        m_segEnd.m_nPaperMin = m_segEnd.m_nPaperMax = 0;
    if (first)
    {
        m_segStart.m_nPaperMin = m_segEnd.m_nPaperMin;
        m_segStart.m_nPaperMax = m_segEnd.m_nPaperMax;
    }
}

// Runs one watercolour segment. A step that fails ends it with that step's code and leaves the
// stroke length and last point as they were. A blob wholly off the map, or no map at all, skips
// the painting but still advances the stroke and returns 2.
long CReferenceWaterColour::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    const CStrokePoint& p1 = m_segEnd.m_Point;
    m_ptDrawn = gCRPoint(p1.m_rX, p1.m_rY);
    m_rStepDistance = ReferenceDistance(m_ptDrawn, m_ptLastDrawn);
    if (p1.m_fBreak)
        m_fReversed = !m_fReversed;
    m_nSegmentKind = kSegmentBody;
    const SBlob b = Geometry();
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    const int32_t width = map ? map->Width() : 0, height = map ? map->Height() : 0;
    const int32_t left = b.rX - (b.u >> 1), top = b.rY - (b.u >> 1);
    const gCRect rect(std::max(0, left), std::max(0, top), std::min(width, left + b.u), std::min(height, top + b.u));
    area = gCRect();
    if (rect.left < rect.right && rect.top < rect.bottom)
    {
        area = rect;
        const gCRect square(b.mapFirst, b.mapFirst, b.mapFirst + b.mapSide, b.mapFirst + b.mapSide);
        // Dry paint neither blurs nor samples the well, since it lays coverage only.
        if (!m_fDryPaint)
        {
            if (long r = BlurPaintWellH(square, 0, b.mapSide))
                return r;
            if (long r = BlurPaintWellV(square, 0, b.mapSide))
                return r;
        }
        {
            // The inner block closes this navigator before NormalizeDiffuseMap opens its own on
            // the same image.
            CImNav16 diffuse(&m_imDiffuseMap, &square);
            if (!diffuse.IsLocked() || diffuse.m_nWidth != b.mapSide || diffuse.m_nHeight != b.mapSide)
                return 5;
            if (!m_fFlatWash)
                BuildDiffuseMap(navs, b, rect, diffuse);
        }
        if (!m_fFlatWash)
            NormalizeDiffuseMap(b);
        // The steps above change only the well and the map, so this is the last point at which the
        // layer's old cells can still be saved.
        if (CCanvas* canvas = StrokeCanvas())
            if (long r = canvas->ProtectArea(navs, rect))
                return r;
        PaperExtents(navs, b, rect);
        // Pickup comes before laying, so the paint taken up here is already part of what this
        // segment puts down.
        if (!m_fDryPaint)
            if (long r = SampleBlob(navs, b, rect, b.blobFirst, b.D))
                return r;
        if (long r = DiffuseBlob(navs, b, rect, 0, rect.bottom - rect.top))
            return r;
    }
    m_rStrokeLength += ReferenceDistance(m_ptLastDrawn, m_ptDrawn);
    m_ptLastDrawn = m_ptDrawn;
    return 2;
}


// Finds the lowest and highest grain under the round head for a band of rows and merges them into
// the end record. A nonzero shift reduces the grain by 8 bits.
long CReferenceWaterColour::ReferencePaperExtents(CLayerNavs* navs, const gCRect& area, float size, long rowOffset, long rows,
                                 long shift)
{
    if (!navs || navs->m_nPaperDepth == 0 || !navs->m_pPaper)
        return 0;
    const CPaperGrain grain(*navs, m_pCanvas);
    // Scales the head's radius to 100 units: at size 40, d is 5 and a pixel 10 away reads entry
    // 2500. One at the full radius of 20 comes to 10000 and is left out. The lower limit keeps
    // tiny heads from dividing by zero.
    const float d = 100.0f / std::max(1.0f, size / 2.0f);
    const float ex = m_segEnd.m_Point.m_rX, ey = m_segEnd.m_Point.m_rY;
    int32_t hi = 0, lo = 0;
    bool seen = false;
    for (long i = 0; i < rows; ++i)
    {
        const int32_t y = int32_t(area.top + rowOffset + i);
        const int64_t py = grain.PositionY(y);
        const float dy = (float(y) - ey) * d;
        // Each row gathers its extremes from nothing, so that the result
        // is the same however the rows are shared among the workers.
        int32_t rowHi = 0, rowLo = 0;
        bool rowSeen = false;
        for (int32_t x = area.left; x < area.right; ++x)
        {
            const float dx = (float(x) - ex) * d;
            const long n = std::lround(dx * dx + dy * dy);
            if (n > 9999)
                continue;
            int32_t g = grain.At(grain.PositionX(x), py);
            if (shift)
                g >>= 8;
            rowSeen = true;
            // A rowHi of 0 stands for no value yet, so the first grain sets both extremes without
            // any weighting.
            if (rowHi == 0)
            {
                rowHi = rowLo = g;
                continue;
            }
            // Later grains only pull an extreme part of the way, by the table's weight at their
            // distance: from 100 towards 140 with a weight of 128 gives 120.
            const int32_t weight = int32_t(std::lround(256.0f * m_rGaussLut[n]));
            if (g > rowHi)
                rowHi += ((g - rowHi) * weight + 127) >> 8;
            else if (g < rowLo)
                rowLo -= ((rowLo - g) * weight + 127) >> 8;
        }
        if (!rowSeen)
            continue;
        hi = seen ? std::max(hi, rowHi) : rowHi;
        lo = seen ? std::min(lo, rowLo) : rowLo;
        seen = true;
    }
    // With no pixel under the head the record keeps its starting values, by which PaperExtents
    // recognises that nothing was found.
    if (!seen)
        return 0;
    // The record is shared between bands, so it is merged under the lock, once per call. Taking
    // minimum and maximum makes the order in which bands finish irrelevant.
    std::lock_guard<CMutex> lock(m_mutex);
    m_segEnd.m_nPaperMax = std::max(m_segEnd.m_nPaperMax, hi);
    m_segEnd.m_nPaperMin = std::min(m_segEnd.m_nPaperMin, lo);
    return 0;
}
