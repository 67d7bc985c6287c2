// The lowest and highest paper grain under the head at a stroke point,
// weighted by the distance from it.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "CToolBase.h"
#include "PaperGrain.h"
#include "gCMaths.h"

namespace
{
// The falloff's weight, 0 to 256, at column x of a row dy from the end
// point (in falloff units; d of them to a pixel), for a cell inside it.
int32_t Weight(float ex, float dy, float d, int32_t x)
{
    const float dx = (float(x) - ex) * d;
    return int32_t(RoundToLong(256.0f * CToolBase::m_rGaussLut[RoundToLong(dx * dx + dy * dy)]));
}
} // namespace

long CToolBase::CalcPaperExtents(CLayerNavs* navs, const gCRect& area, float size, long rowOffset, long rows,
                                 long shift)
{
    if (!navs || navs->m_nPaperDepth == 0 || !navs->m_pPaper)
        return 0;
    const CPaperGrain grain(*navs, m_pCanvas);
    const float d = 100.0f / std::max(1.0f, size / 2.0f);
    const float ex = m_segEnd.m_Point.m_rX, ey = m_segEnd.m_Point.m_rY;
    const int32_t top = shift ? grain.Highest() >> 8 : grain.Highest();
    int32_t hi = 0, lo = 0;
    bool seen = false;
    for (long i = 0; i < rows; ++i)
    {
        const int32_t y = int32_t(area.top + rowOffset + i);
        const float dy = (float(y) - ey) * d;
        // dx² only adds to dy², so a row whose dy² alone lies outside the
        // falloff has no cell inside it. Compared as floats (rounding to
        // 9999 or less is lying below 9999.5), so that a distance that is
        // not a finite number lies outside rather than converting to an
        // index no table has.
        if (!(dy * dy < 9999.5f))
            continue;
        // Each row gathers its extremes from nothing, so that the result
        // is the same however the rows are shared among the workers.
        int32_t rowHi = 0, rowLo = 0;
        // The cells inside the falloff are one run: n only grows away from
        // the column nearest the end point.
        auto inside = [&](int32_t x)
        {
            const float dx = (float(x) - ex) * d;
            return dx * dx + dy * dy < 9999.5f;
        };
        int32_t left = area.left, right = area.right;
        if (left >= right)
            continue;
        if (top == 0)
        {
            // Flat paper: the row counts when any cell lies inside, and the
            // nearest to the end point lies at floor(ex) or the next column.
            const float near = std::floor(ex);
            const int32_t c = std::isnan(near)                   ? left
                              : near < float(left)             ? left
                              : near >= float(right - 1)       ? right - 1
                                                                : int32_t(near);
            if (!inside(c) && !(c + 1 < right && inside(c + 1)))
                continue;
        }
        else
        {
            while (left < right && !inside(left))
                ++left;
            while (right > left && !inside(right - 1))
                --right;
            if (left >= right)
                continue;
        }
        // Paper at this depth gives no grain above `top` and none below 0:
        // flat everywhere, the row's extremes are 0 and its paper is not
        // read; once they have reached both bounds, no later cell can move
        // them.
        if (top != 0)
        {
            const CPaperGrain::CRow paper(grain, grain.PositionY(y));
            int64_t px = grain.PositionX(left);
            for (int32_t x = left; x < right; ++x, px = grain.StepX(px))
            {
                int32_t g = paper.At(px);
                if (shift)
                    g >>= 8;
                if (rowHi == 0)
                {
                    rowHi = rowLo = g;
                    continue;
                }
                if (g > rowHi)
                    rowHi += ((g - rowHi) * Weight(ex, dy, d, x) + 127) >> 8;
                else if (g < rowLo)
                    rowLo -= ((rowLo - g) * Weight(ex, dy, d, x) + 127) >> 8;
                else if (rowHi >= top && rowLo <= 0)
                    break;
            }
        }
        hi = seen ? std::max(hi, rowHi) : rowHi;
        lo = seen ? std::min(lo, rowLo) : rowLo;
        seen = true;
        // Paper that gives no grain at this depth makes every row's
        // extremes 0: once a row counts, the rest change nothing.
        if (top == 0)
            break;
    }
    if (!seen)
        return 0;
    std::lock_guard<CMutex> lock(m_mutex);
    m_segEnd.m_nPaperMax = std::max(m_segEnd.m_nPaperMax, hi);
    m_segEnd.m_nPaperMin = std::min(m_segEnd.m_nPaperMin, lo);
    return 0;
}
