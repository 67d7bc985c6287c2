// The pencil's continuous flow: one Gaussian dab of coverage per segment
// into the layer's transit, the recorded end points, and the redraw of the
// finished stroke from its smoothed points.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "CCanvas.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CPencilNew.h"
#include "CTimer.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

namespace
{
// What a mask value leaves of the paint: 65025 for none masked.
int32_t Openness(uint16_t v)
{
    // The two bytes act as separate masks whose open parts multiply: 0 gives 255 * 255 = 65025,
    // 0x0080 gives 127 * 255 = 32385, and a byte at 255 closes the cell whatever the other holds.
    return (255 - (v & 255)) * (255 - (v >> 8));
}

CPaintCellMap* MapOf(CLayerNavs* navs)
{
    return navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
}

// The dab's coverage at squared distance d2 of a radius m: the Gaussian
// softened toward its square by the softness.
uint32_t DabCoverage(float d2, float m2, float strength, int64_t k)
{
    // The squared distance as a share of the squared radius picks one of 10000 table entries, so
    // no root or exponential is taken per cell; the clamp keeps the index inside the table at the
    // rim.
    const float G = CToolBase::m_rGaussLut[std::clamp<long>(Nint(9999.0f * d2 / m2), 0, 9999)];
    // Capped because the strength can reach 65536, one more than a transit value holds.
    const int64_t c1 = std::min<int64_t>(65535, Nint(G * strength));
    const int64_t c0 = c1 * c1 / 65536;
    // The softness k runs from the squared value at 0 to the plain Gaussian at 65535. With c1 at
    // 32768, c0 is 16384: k of 0 gives 16384 and k of 65535 gives 32768.
    return uint32_t(c0 + (k * (c1 - c0) + 0x7FFF) / 65536);
}
} // namespace

long CPencilNew::StrokeMain(CLayerNavs* navs, gCRect& area, long replay, long protect)
{
    CStrokePoint& e = m_segEnd.m_Point;
    // A replay leaves the drawn position, the recorded points and the reversal alone, so the real
    // dab that follows in Redraw still measures its step from the previous real dab.
    if (!replay)
    {
        m_ptDrawn = gCRPoint(e.m_rX, e.m_rY);
        m_rStepDistance = std::hypot(m_ptDrawn.x - m_ptLastDrawn.x, m_ptDrawn.y - m_ptLastDrawn.y);
        // Redraw walks m_aStrokePoints while it calls this method, so recording then would grow
        // the very list being walked.
        if (!m_fRedrawing)
            if (long r = m_aStrokePoints.Add(CTabletPoint(e)))
                return r;
        if (e.m_fBreak)
            m_fReversed = !m_fReversed;
    }
    m_nSegmentKind = kSegmentBody;
    const float pm = (m_segStart.m_Point.m_rPressure + e.m_rPressure) / 2.0f;
    // Size and strength both follow the mean pressure of the segment's two ends, though the dab
    // itself is laid only at the end point.
    CTabletPoint held = e;
    held.m_rPressure = Clamp01(pm);
    const float m = ToolPixelSize(held) / 2.0f;
    float U = 65536.0f * pm;
    // A line thinner than 3 pixels is drawn at the 3-pixel floor but fainter. At a pressure of 0.5
    // and a width of 1.5, U falls from 32768 to 16384. The width is the one the ToolPixelSize call
    // above has just left, so that call has to come first.
    if (m_rLastPixelSize < 3.0f)
        U *= m_rLastPixelSize / 3.0f;
    const int32_t width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const int32_t height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    // Both edges are inclusive, with a cell of margin around the dab. Without a canvas the right
    // edge becomes -1, the rectangle is empty and nothing is stamped.
    area = gCRect(std::max<int32_t>(0, int32_t(Nint(e.m_rX - m - 1.0f))),
                  std::max<int32_t>(0, int32_t(Nint(e.m_rY - m - 1.0f))),
                  std::min<int32_t>(width - 1, int32_t(Nint(e.m_rX + m + 1.0f))),
                  std::min<int32_t>(height - 1, int32_t(Nint(e.m_rY + m + 1.0f))));
    // A dab wholly outside the document is no error: the stroke's position and length still
    // advance below and 2 is returned.
    if (area.left <= area.right && area.top <= area.bottom)
    {
        // The undo copy has to be taken before StampDab changes the cells.
        if (protect)
            if (CCanvas* canvas = StrokeCanvas())
                if (long r = canvas->ProtectArea(navs, area))
                    return r;
        if (long r = StampDab(navs, area, e.m_rX, e.m_rY, m, U, replay))
            return r;
    }
    if (!replay)
    {
        m_rStrokeLength += std::hypot(m_ptDrawn.x - m_ptLastDrawn.x, m_ptDrawn.y - m_ptLastDrawn.y);
        m_ptLastDrawn = m_ptDrawn;
    }
    return 2;
}

// Works row by row in two walks: the first finds the covered run, the second writes it. A replay
// writes nothing and only reports the cells the dab would cover as dirty. No map or no radius
// counts as success.
long CPencilNew::StampDab(CLayerNavs* navs, const gCRect& rect, float cx, float cy, float m, float U, long replay)
{
    CPaintCellMap* map = MapOf(navs);
    if (!map || m <= 0.0f)
        return 0;
    const float m2 = m * m;
    const int64_t k = Nint(65535.0f * m_rSegSoftness);
    // The mask is used only when there are scratch cells, which is what lets the partly selected
    // branch below reach into m_pScratchCells without a test of its own.
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    CPaintCellNav cells(map, nullptr);
    int32_t top = INT32_MAX, bottom = -1;
    for (int32_t y = rect.top; y <= rect.bottom && y < map->Height(); ++y)
    {
        // The row's covered run: the disc is convex, so the cells between
        // the first and the last covered one are covered too, and walking
        // only them makes transit tiles only where coverage falls.
        int32_t first = -1, last = -1;
        const float dy = float(y) - cy;
        for (int32_t x = rect.left; x <= rect.right && x < map->Width(); ++x)
        {
            const float dx = float(x) - cx, d2 = dx * dx + dy * dy;
            if (d2 < m2 && DabCoverage(d2, m2, U, k) > 0)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        int32_t touchedLeft = INT32_MAX, touchedRight = -1;
        const uint16_t* maskRow = mask && y < mask->m_nHeight ? mask->Row(y) : nullptr;
        // The cursor is placed once per row and then moves along with x, starting from the first
        // covered cell.
        cells.StartTransitAt(first, y);
        for (int32_t x = first; x <= last; ++x)
        {
            const float dx = float(x) - cx, d2 = dx * dx + dy * dy;
            const uint32_t c = d2 < m2 ? DabCoverage(d2, m2, U, k) : 0;
            if (replay)
            {
                if (c > 0)
                {
                    touchedLeft = std::min(touchedLeft, x);
                    touchedRight = x;
                }
                continue;
            }
            // The call takes no x, so it is made for each cell of the run, uncovered ones
            // included; skipping one would put the cursor out of step with x.
            uint16_t* value = cells.GetNextTransit(c > 0 ? 0 : 1);
            // Dabs combine by the larger value, not by sum, so overlapping dabs of one stroke do
            // not build up: a cell holding 20000 ignores a dab of 15000 and takes one of 30000.
            if (c == 0 || !value || *value >= c)
                continue;
            if (maskRow && x < mask->m_nWidth)
            {
                // The openness decides only whether the cell is written and whether its tile is
                // kept for undo; the coverage is stored without being scaled by it. Below 255, as
                // with 0xFEFE giving 1, the cell counts as closed.
                const int32_t open = Openness(maskRow[x]);
                if (open < 255)
                    continue;
                if (open != 65025)
                {
                    // The tile as it was before the stroke, for undo of a
                    // partly selected area, as the segment writer keeps it.
                    std::lock_guard<CMutex> lock(m_mutex);
                    CPaintCellMap* scratch = navs->m_pScratchCells->m_pMap;
                    // One index serves both maps, so the scratch map has to share the layer's tile
                    // layout.
                    const long index = long(y / CPaintCellMap::kTileSize) * map->TilesPerRow() +
                                       x / CPaintCellMap::kTileSize;
                    // A tile already in the scratch map is left alone, since a second copy would
                    // hold paint of this same stroke.
                    if (index < scratch->SlotCount() && !scratch->GetTile(index, 1))
                    {
                        if (CPaintCellMap::CPaintCellTile* source = map->GetTile(index, 1))
                        {
                            if (long r = scratch->CopyTile(index, source))
                                return r;
                        }
                        else if (!scratch->GetTile(index, 0))
                        {
                            return 5;
                        }
                    }
                }
            }
            *value = uint16_t(c);
            touchedLeft = std::min(touchedLeft, x);
            touchedRight = x;
        }
        // Only rows in which a cell changed, or would be covered in a replay, are reported. Rows
        // are walked downward, so the latest one is the bottom.
        if (touchedRight >= 0 && m_pCanvas)
        {
            m_pCanvas->AddRowExtent(y, touchedLeft, touchedRight);
            m_pCanvas->AddMinMaxX(touchedLeft, touchedRight);
            top = std::min(top, y);
            bottom = y;
        }
    }
    cells.Unlock();
    if (bottom >= 0 && m_pCanvas)
        m_pCanvas->AddMinMaxY(top, bottom);
    return 0;
}

long CPencilNew::ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs)
{
    long result = 0;
    if (CPaintCellMap* map = MapOf(navs))
    {
        // The other symmetry copies reuse this answer, since the speaking copy's redraw and finish
        // may have changed the map by the time they complete. It therefore has to complete first.
        if (SpeaksForCopies())
            fHadTransit = map->m_fTransitUsed ? 1 : 0;
        if (fHadTransit && m_rSmoothing >= kRedrawSmoothing && m_aStrokePoints.GetSize() > 0)
            result = Redraw(canvas, navs);
    }
    // Emptied only after Redraw, which reads the live points beside their smoothed copy.
    m_aStrokePoints.RemoveAll();
    // Always finished, so that the stroke is counted and its transit never
    // waits to be merged into the next one, even when the redraw failed.
    const long finished = CToolBase::ToolUpStrokeCompleted(canvas, navs);
    return result ? result : finished;
}

long CPencilNew::Redraw(CCanvas* canvas, CLayerNavs* navs)
{
    gCArray<CTabletPoint> smooth;
    // Tested before the transit is cleared, so when memory runs out the live stroke is still there
    // to be merged.
    if (smooth.Copy(m_aStrokePoints) || smooth.GetSize() < m_aStrokePoints.GetSize())
    {
        smooth.RemoveAll();
        return 5;
    }
    m_fRedrawing = 1;
    SmoothArray(smooth);
    // Only one copy clears the transit; a later one doing so would wipe out the dabs already
    // redrawn by the others.
    if (SpeaksForCopies())
        MapOf(navs)->ZeroTransit();
    const CTabletPoint& last = m_aStrokePoints[m_aStrokePoints.GetSize() - 1];
    m_nSegmentIndex = 0;
    m_rStrokeLength = 0.0f;
    m_nMoveCount = 0;
    m_rSplinePos = 0.0f;
    m_rMaxPressure = -10000.0f;
    m_segStart.m_nPaperMin = m_segStart.m_nPaperMax = -1;
    m_ptLastDrawn = m_ptDrawn = gCRPoint(last.m_rX, last.m_rY);
    if (canvas)
        canvas->ResetInvLut();
    gCRect united;
    bool any = false;
    CTimer sinceRender;
    sinceRender.StartTimer();
    long result = 0;
    const long n = m_aStrokePoints.GetSize();
    for (long k = 0; k < n && result == 0; ++k)
    {
        m_nSegmentIndex = int32_t(k);
        // The first point is paired with itself, so its mean pressure is simply its own.
        const long previous = std::max(k - 1, 0L);
        gCRect live, drawn;
        // Where the live stroke was, so that its cells are drawn again.
        m_segStart.m_Point = CStrokePoint(m_aStrokePoints[previous]);
        m_segEnd.m_Point = CStrokePoint(m_aStrokePoints[k]);
        CalcInputEffectsBeforeStrokeSegment();
        // StrokeMain reports success as 2, so another value is an error. The first error is kept,
        // and the loop ends after finishing this point.
        if (long r = StrokeMain(navs, live, 1, 0); r != 2)
            result = r;
        m_segStart.m_Point = CStrokePoint(smooth[previous]);
        m_segEnd.m_Point = CStrokePoint(smooth[k]);
        CalcInputEffectsBeforeStrokeSegment();
        if (long r = StrokeMain(navs, drawn, 0, 1); r != 2 && result == 0)
            result = r;
        // The flag makes each batch start from its own rectangles, so neither the default
        // rectangle nor an area already rendered is joined in.
        united = any ? united.Union(live).Union(drawn) : live.Union(drawn);
        any = true;
        // Rendering waits for 200 ms to pass or for the last point, so a long stroke shows
        // progress without a render per point.
        if (canvas && (k == n - 1 || sinceRender.ElapsedMilliSeconds() >= 200))
        {
            if (long r = canvas->Render(united, 0); r && result == 0)
                result = r;
            canvas->ResetInvLut();
            any = false;
            sinceRender.StartTimer();
        }
    }
    // Reached after a failed loop too; left set, the flag would stop the next stroke from
    // recording its points.
    m_fRedrawing = 0;
    return result;
}

void CPencilNew::SmoothArray(gCArray<CTabletPoint>& points) const
{
    const long n = points.GetSize();
    // The default smoothing of 0.3 gives a sigma of 6, hence L of about 3.58, a first stride D of
    // 8 and a weight w of about 0.146. Full passes at strides 4, 2 and 1 follow.
    const float sigma = 20.0f * m_rSmoothing;
    if (n < 3 || sigma < 0.9f)
        return;
    const float L = std::log2(sigma) + 1.0f, whole = std::floor(L);
    long D = long(1u << (uint32_t(int32_t(whole)) & 31u));
    // The fraction of L fades the widest pass in, so the smoothing grows evenly: w climbs from 0
    // toward 0.25 as sigma goes from 4 to 8, where D doubles and w starts again at 0. The test
    // needs D before it is halved below.
    const float w = n < D ? 0.25f : 0.25f * (L - whole);
    while (D > n)
        D /= 2;
    CTabletPoint* p = points.GetData();
    // The ends of every pass stand for the points beyond them, as they were
    // before any smoothing.
    const CTabletPoint head = p[0], tail = p[n - 1];
    // Each i starts a separate chain of points D apart. This pass moves positions only.
    for (long i = 0; i < D; ++i)
    {
        CTabletPoint before = head;
        for (long j = i; j < n; j += D)
        {
            // The points are changed in place, so the old value is carried on as the next one's
            // neighbour; the point ahead has not been touched yet in this pass.
            const CTabletPoint own = p[j];
            const CTabletPoint& next = j + D < n ? p[j + D] : tail;
            p[j].m_rX = w * (before.m_rX + next.m_rX) + (1.0f - 2.0f * w) * own.m_rX;
            p[j].m_rY = w * (before.m_rY + next.m_rY) + (1.0f - 2.0f * w) * own.m_rY;
            before = own;
        }
    }
    for (long d = D / 2; d >= 1; d /= 2)
        for (long i = 0; i < d; ++i)
        {
            CTabletPoint before = head;
            for (long j = i; j < n; j += d)
            {
                const CTabletPoint own = p[j];
                const CTabletPoint& next = j + d < n ? p[j + d] : tail;
                // The 1-2-1 weights: 10, 20 and 40 give (10 + 40 + 40) / 4 = 22.5.
                auto mix = [](float a, float b, float c) { return (a + 2.0f * b + c) / 4.0f; };
                p[j].m_rX = mix(before.m_rX, own.m_rX, next.m_rX);
                p[j].m_rY = mix(before.m_rY, own.m_rY, next.m_rY);
                p[j].m_rPressure = mix(before.m_rPressure, own.m_rPressure, next.m_rPressure);
                p[j].m_rTiltAltitude = mix(before.m_rTiltAltitude, own.m_rTiltAltitude, next.m_rTiltAltitude);
                p[j].m_rWheel = mix(before.m_rWheel, own.m_rWheel, next.m_rWheel);
                // Bits cannot be averaged, so they are united; one set in a single point spreads
                // to its neighbours with each pass.
                p[j].m_nReserved = before.m_nReserved | own.m_nReserved | next.m_nReserved;
                before = own;
            }
        }
}
