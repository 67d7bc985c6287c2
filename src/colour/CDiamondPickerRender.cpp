// The diamond picker's painting: the hue ring (at setup and when auto trace
// changes), the diamond for a hue (every colour change), the indicators and
// the auto-trace look.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "CColourSpace.h"
#include "CDiamondPicker.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CTxWidget.h"
#include "CXFormWidget.h"
#include "DiamondPickerMaths.h"

namespace diamondpicker
{
// Rounding comes before the clamp, so a channel that overshoots still fits a byte: 0.2 gives 51,
// while 1.01 gives 257.55 and is held at 255.
uint32_t Channel(float v)
{
    return uint32_t(std::clamp<long>(Round(double(v * 255.0f)), 0, 255));
}

// Every pixel with some alpha becomes the grey, alpha kept.
void GreyOut(CImNav& nav)
{
    for (int32_t i = 0; i < nav.m_nHeight; ++i)
    {
        CPixel* row = nav.Row(i);
        for (int32_t j = 0; j < nav.m_nWidth; ++j)
            if (row[j].A())
                row[j] = CPixel((row[j].Value() & 0xFF000000u) | CDiamondPicker::kTraceGrey);
    }
}
} // namespace diamondpicker

// PickOnDiamond, PaintDiamond and the dot's placing share this value, so a pick lands where its
// colour is painted. A root 260 pixels on its smaller side gives 260 * 0.6538461 / 2 - 2, about
// 83. The result is 0 without a root and negative for a tiny one, which PickOnDiamond rejects.
double CDiamondPicker::HalfDiagonal() const
{
    if (!m_pRoot)
        return 0.0;
    return double(std::min(m_pRoot->Width(), m_pRoot->Height())) * double(m_rDiamondRatio) / 2.0 -
           2.0;
}

long CDiamondPicker::RenderCircleColourPicker(long redraw)
{
    if (!m_pHueRing)
        return 0;
    CImage* image = m_pHueRing->Image();
    if (!image || !image->HasPixels())
        return 24;
    // The loops below write pixels in place, so the compressed ring has to be unpacked first. The
    // navigator lives in its own block and is gone before the image is compressed again.
    if (long r = m_pHueRing->DecompressImage())
        return r;
    {
        CImNav nav(image);
        if (!nav.GetPixels())
            return 24;
        // Greying replaces the colour but keeps the alpha, which holds the ring's shape. The other
        // branch can therefore bring the hues back later from pixel positions alone.
        if (m_fAutoTrace)
            diamondpicker::GreyOut(nav);
        else
        {
            // Pixel indices run from 0 to size - 1, so a ring 241 wide has its centre at 120.
            const double cx = (nav.m_nWidth - 1) / 2.0, cy = (nav.m_nHeight - 1) / 2.0;
            for (int32_t i = 0; i < nav.m_nHeight; ++i)
            {
                CPixel* row = nav.Row(i);
                for (int32_t j = 0; j < nav.m_nWidth; ++j)
                {
                    if (!row[j].A())
                        continue;
                    // Red at the top, 0.25 at the left, cyan at the bottom.
                    const float hue =
                        float(std::atan2(j - cx, i - cy) / (2.0 * std::numbers::pi) + 0.5);
                    float red, green, blue;
                    // Lightness 0.5 with full saturation gives the pure hue. A pixel level with
                    // the centre on its right has an angle of a quarter turn, so its hue is 0.25 +
                    // 0.5 = 0.75.
                    CColourSpace::HLStoRGB(hue, 0.5f, 1.0f, red, green, blue);
                    row[j] = CPixel(row[j].A(), diamondpicker::Channel(red),
                                    diamondpicker::Channel(green), diamondpicker::Channel(blue));
                }
            }
        }
    }
    // Kept compressed between repaints: a ring is mostly transparent runs.
    (void)m_pHueRing->CompressImage();
    return m_pHueRing->InvalidateClient(redraw);
}

// Paints with the hue it is given but does not store it; PositionIndicators keeps the values. In
// auto trace the hue has no effect.
long CDiamondPicker::RenderDiamondColourPicker(float hue, long redraw)
{
    if (!m_pDiamond || !m_pRoot)
        return 0;
    CImage* image = m_pDiamond->Image();
    if (!image || !image->HasPixels())
        return 24;
    {
        CImNav nav(image);
        if (!nav.GetPixels())
            return 24;
        if (m_fAutoTrace)
            diamondpicker::GreyOut(nav);
        else
            diamondpicker::PaintDiamond(nav, hue, HalfDiagonal());
    }
    return m_pDiamond->InvalidateClient(redraw);
}

long CDiamondPicker::PositionIndicators(float hue, float lightness, float saturation, long redraw)
{
    // Values passed while the root is hidden are not stored either, so they have to be passed
    // again once it is shown.
    if (!m_pRoot || !m_pRoot->Visible())
        return 0;
    const double d = HalfDiagonal();
    if (m_pDiamond && m_pCircleIndicator)
    {
        const diamondpicker::SDotCentre dot = diamondpicker::DotCentre(
            m_pDiamond->Width(), m_pDiamond->Height(), d, lightness, saturation);
        // The dot's centre is relative to the diamond. Adding the diamond's corner and taking off
        // half the dot's size gives the dot's own corner: centre 60, corner 40 and width 12 give
        // 94.
        const gCRect& at = m_pDiamond->ClientRect();
        (void)m_pCircleIndicator->SetPosition(dot.m_nX + at.left - m_pCircleIndicator->Width() / 2,
                                              dot.m_nY + at.top - m_pCircleIndicator->Height() / 2, 0);
    }
    if (m_pTriangle)
    {
        const double wr = m_pRoot->Width(), hr = m_pRoot->Height();
        // The inverse of HueAt: hue 0 gives half a turn, where the sine is 0 and the cosine -1, so
        // the triangle sits at the top; hue 0.25 puts it at the left.
        const double alpha = (double(hue) + 0.5) * 2.0 * std::numbers::pi;
        // Halfway between the middle of the ring and its rim, less a pixel.
        const double r = diamondpicker::kRingMiddle * hr / 2.0 - 1.0 +
                         (hr - diamondpicker::kRingMiddle * hr) / 4.0;
        (void)m_pTriangle->SetRotation(1.0f - hue, 0, 0, 0);
        (void)m_pTriangle->SetOrigin(
            gCRPoint(float(std::sin(alpha) * r + wr / 2.0), float(r * std::cos(alpha) + hr / 2.0)),
            1, 0);
    }
    // The moves above pass 0 for redraw, so the indicators are repainted together here.
    if (redraw)
        (void)m_pRoot->PassRedraw();
    // DragStep compares its next pick with these, so a colour set from outside becomes the new
    // baseline.
    m_rHue = hue;
    m_rLightness = lightness;
    m_rSaturation = saturation;
    return 0;
}

long CDiamondPicker::SetAutoTraceMode(long on, long redraw)
{
    const long flag = on ? 1 : 0;
    if (flag == m_fAutoTrace)
        return 0;
    // Set before the two render calls below, since both read it to choose between grey and colour.
    m_fAutoTrace = flag;
    if (m_pTriangle)
        (void)m_pTriangle->SetVisibility(!flag, 0);
    if (m_pCircleIndicator)
        (void)m_pCircleIndicator->SetVisibility(!flag, 0);
    if (m_pTraceText)
        (void)m_pTraceText->SetVisibility(flag, 0);
    if (long r = RenderCircleColourPicker(0))
        return r;
    // The stored hue is used, so leaving auto trace paints the diamond for the last hue kept.
    return RenderDiamondColourPicker(m_rHue, redraw);
}

long CDiamondPicker::SetVisibility(long visible, long redraw)
{
    return m_pRoot ? m_pRoot->SetVisibility(visible, redraw) : 0;
}
