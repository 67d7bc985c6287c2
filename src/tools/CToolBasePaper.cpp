// The lowest and highest paper grain under the head at a stroke point,
// weighted by the distance from it.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "CToolBase.h"
#include "HeadToolMaths.h"
#include "PaperGrain.h"

long CToolBase::CalcPaperExtents(CLayerNavs* navs, const gCRect& area, float size, long rowOffset, long rows,
                                 long shift)
{
    if (!navs || navs->m_nPaperDepth == 0 || !navs->m_pPaper)
        return 0;
    const CPaperGrain grain(*navs, m_pCanvas);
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
        // Only the columns near enough to count: n > 9999 where
        // (x - ex)^2 d^2 + dy^2 passes 9999.5, solved in doubles with a
        // margin that float rounding cannot cross.
        const double reach2 = (9999.5 * 1.0001 + 1.0 - double(dy) * double(dy)) / (double(d) * double(d));
        if (!(reach2 >= 0.0))
            continue;
        const double reach = std::sqrt(reach2) + 2.0;
        const int32_t first = int32_t(std::clamp(std::floor(double(ex) - reach), double(area.left), double(area.right)));
        const int32_t end = int32_t(std::clamp(std::ceil(double(ex) + reach) + 1.0, double(area.left), double(area.right)));
        // The paper column stepped along the row rather than wrapped anew.
        int64_t px = grain.PositionX(first);
        for (int32_t x = first; x < end; ++x, px = grain.StepX(px))
        {
            const float dx = (float(x) - ex) * d;
            const long n = HeadTool::Nint(dx * dx + dy * dy);
            if (n > 9999)
                continue;
            int32_t g = grain.At(px, py);
            if (shift)
                g >>= 8;
            rowSeen = true;
            if (rowHi == 0)
            {
                rowHi = rowLo = g;
                continue;
            }
            const int32_t weight = int32_t(HeadTool::Nint(256.0f * m_rGaussLut[n]));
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
    if (!seen)
        return 0;
    std::lock_guard<CMutex> lock(m_mutex);
    m_segEnd.m_nPaperMax = std::max(m_segEnd.m_nPaperMax, hi);
    m_segEnd.m_nPaperMin = std::min(m_segEnd.m_nPaperMin, lo);
    return 0;
}
