#include "CSpline.h"

#include <cmath>

#include "CImNav.h"
#include "CImageBase.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace spline
{
// Halves away from zero; the caller has checked the range.
int64_t Nearest(float v)
{
    return int64_t(v > 0.0f ? v + 0.5f : v - 0.5f);
}
} // namespace spline

gCRPoint CSpline::HermiteCurve(const gCRPoint& p0, const gCRPoint& p1, const gCRPoint& t0,
                               const gCRPoint& t1, float s)
{
    const float s2 = s * s;
    const float h00 = s2 * (2.0f * s - 3.0f) + 1.0f;
    const float h01 = s2 * (3.0f - 2.0f * s);
    const float h10 = ((s - 2.0f) * s + 1.0f) * s;
    const float h11 = (s - 1.0f) * s2;
    return gCRPoint(h00 * p0.x + h01 * p1.x + h10 * t0.x + h11 * t1.x,
                    h00 * p0.y + h01 * p1.y + h10 * t0.y + h11 * t1.y);
}

void CSpline::DrawSpline(const gCRPoint& p0, const gCRPoint& p1, const gCRPoint& t0,
                         const gCRPoint& t1, CPixel colour, CImNav* nav)
{
    if (!nav || !nav->m_pPixels || !nav->m_pImage)
        return;
    const float span = std::fabs(p0.x - p1.x) + std::fabs(p0.y - p1.y);
    // Coinciding ends give no step: the first sample alone is plotted.
    const float step = span > 0.0f ? 0.5f / span : 2.0f;
    const int64_t offsetX = int64_t(nav->m_pImage->GetOriginX()) - nav->m_rcRect.left;
    const int64_t offsetY = int64_t(nav->m_pImage->GetOriginY()) - nav->m_rcRect.top;
    gCRPoint last(-10000.0f, -10000.0f);
    for (float s = 0.0f; s <= 1.0f;)
    {
        const gCRPoint q = HermiteCurve(p0, p1, t0, t1, s);
        // Samples far outside any image (or not numbers) are skipped before
        // they are turned into pixel positions.
        if (std::fabs(q.x) < 1.0e9f && std::fabs(q.y) < 1.0e9f)
        {
            const int64_t x = spline::Nearest(q.x) + offsetX;
            const int64_t y = spline::Nearest(q.y) + offsetY;
            if (x >= 0 && y >= 0 && x < nav->m_nWidth && y < nav->m_nHeight &&
                (q.x != last.x || q.y != last.y))
            {
                nav->Row(int32_t(y))[x].Blend(colour);
                last = q;
            }
        }
        const float next = s + step;
        // Ends so far apart that the step no longer moves s: stop rather
        // than loop for ever.
        if (next == s)
            break;
        s = next;
    }
}
