#include "DiamondPickerMaths.h"

#include <cmath>

#include "CImNav.h"
#include "CPixel.h"

namespace diamondpicker
{
SDiamondPick PickDiamond(double dx, double dy, double d)
{
    SDiamondPick pick;
    const double t = d > 0.0 ? std::clamp(dx / d, -1.0, 1.0) : 0.0;
    const double g = (1.0 - std::fabs(t)) * d;
    // At the left and right corners there is no height left: the point
    // counts as above or below, and on the centre row as below.
    const double q = g < kFlat ? (dy < 0.0 ? -1.0 : 1.0) : dy / g;
    pick.m_rHalfHeight = g;
    pick.m_rRow = q;
    pick.m_rSaturation = q <= -1.0 ? 1.0f : float(1.0 - (std::min(q, 1.0) / 2.0 + 0.5));
    pick.m_rLightness = float(t / 2.0 + 0.5);
    if (pick.Outside() && d > 0.0)
    {
        // Above or below the diamond the lightness is that of the nearest
        // point on the edge the point faces.
        const double c = dx <= 0.0 ? -d : d;
        const double e = dy <= 0.0 ? -d : d;
        double f = std::clamp(((dy - e) * -e + dx * c) / (c * c + e * e), 0.0, 1.0);
        if (c <= 0.0)
            f = -f;
        pick.m_rLightness = float(f / 2.0 + 0.5);
    }
    return pick;
}

void CutDiamond(CImNav& nav, double d)
{
    if (!nav.GetPixels())
        return;
    const CPixel grey(0xFF808080u);
    const double k = d / std::sqrt(2.0);
    const double cx = (nav.m_nWidth - 1) / 2.0, cy = (nav.m_nHeight - 1) / 2.0;
    for (int32_t i = 0; i < nav.m_nHeight; ++i)
    {
        CPixel* row = nav.Row(i);
        for (int32_t j = 0; j < nav.m_nWidth; ++j)
        {
            const double s = (std::fabs(j - cx) + std::fabs(i - cy)) / std::sqrt(2.0);
            CPixel p = grey;
            if (s > k + 1.0)
                p = CPixel(0);
            else if (s >= k)
                p.SetAlpha(Byte(255.0 - double(Round(255.0 * (s - k)))));
            row[j] = p;
        }
    }
}

void PaintDiamond(CImNav& nav, float hue, double d)
{
    if (!nav.GetPixels())
        return;
    const double cx = (nav.m_nWidth - 1) / 2.0, cy = (nav.m_nHeight - 1) / 2.0;
    for (int32_t j = 0; j < nav.m_nWidth; ++j)
    {
        // One column has one lightness and one half-height.
        const double t = d > 0.0 ? std::clamp((j - cx) / d, -1.0, 1.0) : 0.0;
        const float lightness = float(t / 2.0 + 0.5);
        const double g = (1.0 - std::fabs(t)) * d;
        for (int32_t i = 0; i < nav.m_nHeight; ++i)
        {
            CPixel& p = nav.Row(i)[j];
            if (!p.A())
                continue;
            const double q =
                g < kFlat ? (i < cy ? -1.0 : 1.0) : std::clamp((i - cy) / g, -1.0, 1.0);
            p.SetHLS(hue, lightness, float(1.0 - (q / 2.0 + 0.5)));
        }
    }
}

SDotCentre DotCentre(double w, double h, double d, float lightness, float saturation)
{
    const double c = (double(lightness) - 0.5) * 2.0 * d;
    return {Round((w - 1.0) / 2.0 + c),
            Round((h - 1.0) / 2.0 + (d - std::fabs(c)) * (1.0 - 2.0 * double(saturation)))};
}
} // namespace diamondpicker
