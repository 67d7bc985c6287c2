// The pod picker's pictures: the arc and the main area painted for the
// style, and the indicators that mark the colour on them.
#include <cmath>

#include "CColourSpace.h"
#include "CDiamondPicker.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3PodColourPicker.h"
#include "CQuarterGeometry.h"
#include "MessageIds.h"
#include "PaneLookups.h"

using panelookup::At;

namespace
{
// A channel 0 .. 1 as a byte, rounded half away from zero.
uint32_t ByteOf(double value)
{
    const double scaled = value * 255.0;
    return uint32_t(long(scaled > 0.0 ? scaled + 0.5 : scaled - 0.5)) & 0xFF;
}

// A colour from bytes; the pixel keeps its alpha, which is the widget's
// shape.
void SetColour(CPixel& pixel, uint32_t r, uint32_t g, uint32_t b)
{
    pixel = CPixel(pixel.A(), r, g, b);
}

void SetHLSColour(CPixel& pixel, double hue, double lightness, double saturation)
{
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    CColourSpace::HLStoRGB(float(hue), float(lightness), float(saturation), red, green, blue);
    SetColour(pixel, ByteOf(red), ByteOf(green), ByteOf(blue));
}

// The current colour's hue, lightness and saturation from the backbone (as
// the backbone writes them: three reals in a row).
struct SHLS
{
    float m_aValues[3] = {0.0f, 0.0f, 0.0f};
    float Hue() const { return m_aValues[0]; }
    float Lightness() const { return m_aValues[1]; }
    float Saturation() const { return m_aValues[2]; }
};

// Paints every pixel of the ring: paint(pixel, v, h) with the pixel's angle
// value and radial fraction. 5 for an image without pixels, 6 for one too
// small to hold a quarter.
template <class TPaint>
long PaintQuarter(CImage* image, CQuarterRing& ring, double inner, double start, TPaint paint)
{
    if (!image || !image->HasPixels())
        return 5;
    const CQuarterGeometry quarter(image->GetWidth(), image->GetHeight());
    if (quarter.Degenerate())
        return 6;
    CImNav nav(image);
    if (!nav.IsLocked())
        return 5;
    // Out to the widget's width, as far as the picture reaches.
    const double outer = double(quarter.Width());
    ring.Prepare(quarter.Width(), quarter.Height(), inner, outer, start, outer - start);
    for (const CQuarterRing::SPixel& p : ring.Pixels())
        paint(nav.Row(p.m_nRow)[p.m_nColumn], p.m_rAngle, p.m_rRadial);
    return 0;
}
} // namespace

long CQK3PodColourPicker::RenderOuterArc(long redraw)
{
    if (!m_pArc)
        return 0;
    CImage* image = m_pArc->Image();
    if (!image || !image->HasPixels())
        return 5;
    SHLS current;
    (void)GetBackboneData(msgMainColourHLS, this, At(current.m_aValues));
    const long style = EffectiveStyle();
    if (long r = m_pArc->DecompressImage())
        return r;
    const auto paint = [&](CPixel& pixel, double v, double)
    {
        switch (style)
        {
        case 0:
            pixel.SetHLS(current.Hue(), current.Lightness(), float(v));
            break;
        case 1:
            pixel.SetHLS(current.Hue(), float(v), current.Saturation());
            break;
        case 2:
            SetHLSColour(pixel, v, 0.5, 1.0);
            break;
        case 3:
            SetColour(pixel, 0, 0, ByteOf(v));
            break;
        case 4:
            SetColour(pixel, 0, ByteOf(v), 0);
            break;
        case 5:
            SetColour(pixel, ByteOf(v), 0, 0);
            break;
        default:
            break;
        }
    };
    const long r = PaintQuarter(image, m_ArcRing, kArcInner, kArcInner, paint);
    m_ArcPainted = r ? SPainted() : ArcPaintedFrom(current.m_aValues);
    // From style 2 on the arc no longer follows the colour: it is kept
    // compressed until the style changes.
    if (style >= 2)
        (void)m_pArc->CompressImage();
    if (r)
        return r;
    return m_pArc->InvalidateTotal(redraw);
}

long CQK3PodColourPicker::RenderMain(long redraw)
{
    if (m_fCustomActive)
        return 0;
    SHLS current;
    (void)GetBackboneData(msgMainColourHLS, this, At(current.m_aValues));
    const long style = m_nPickerStyle;
    if (style == kDiamondStyle)
    {
        m_MainPainted = SPainted();
        return m_pDiamondPicker ? m_pDiamondPicker->RenderDiamondColourPicker(current.Hue(), redraw)
                                : 0;
    }
    if (!m_pMainArea)
        return 0;
    CImage* image = m_pMainArea->Image();
    if (!image || !image->HasPixels())
        return 5;
    if (long r = m_pMainArea->DecompressImage())
        return r;
    const auto paint = [&](CPixel& pixel, double v, double h)
    {
        switch (style)
        {
        case 0:
            pixel.SetHLS(float(v), float(h), 1.0f);
            break;
        case 1:
            if (h != 0.0)
                SetHLSColour(pixel, v, 0.5, h);
            else
                SetColour(pixel, 0x80, 0x80, 0x80);
            break;
        case 2:
            pixel.SetHLS(current.Hue(), float(v), float(h));
            break;
        case 3:
            SetColour(pixel, ByteOf(v), ByteOf(h), 0);
            break;
        case 4:
            SetColour(pixel, ByteOf(v), 0, ByteOf(h));
            break;
        case 5:
            SetColour(pixel, 0, ByteOf(h), ByteOf(v));
            break;
        default:
            break;
        }
    };
    const long r = PaintQuarter(image, m_MainRing, kMainInner, kMainStart, paint);
    m_MainPainted = r ? SPainted() : MainPaintedFrom(current.m_aValues);
    // Only style 2's main area follows the colour (its hue).
    if (style != 2)
        (void)m_pMainArea->CompressImage();
    if (r)
        return r;
    return m_pMainArea->InvalidateTotal(redraw);
}

CQK3PodColourPicker::SPainted CQK3PodColourPicker::MainPaintedFrom(const float* hls) const
{
    SPainted from;
    const CImage* image = m_pMainArea ? m_pMainArea->Image() : nullptr;
    if (m_fCustomActive || m_nPickerStyle == kDiamondStyle || !image)
        return from;
    from.m_pImage = image;
    from.m_nWidth = image->GetWidth();
    from.m_nHeight = image->GetHeight();
    from.m_nStyle = m_nPickerStyle;
    // Only style 2's main area follows the colour, by its hue.
    if (m_nPickerStyle == 2)
        from.m_aFollowed[0] = hls[0];
    return from;
}

CQK3PodColourPicker::SPainted CQK3PodColourPicker::ArcPaintedFrom(const float* hls) const
{
    SPainted from;
    const CImage* image = m_pArc ? m_pArc->Image() : nullptr;
    if (!image)
        return from;
    from.m_pImage = image;
    from.m_nWidth = image->GetWidth();
    from.m_nHeight = image->GetHeight();
    from.m_nStyle = EffectiveStyle();
    // Style 0's arc follows hue and lightness, style 1's hue and
    // saturation, the others nothing.
    if (from.m_nStyle == 0 || from.m_nStyle == 1)
    {
        from.m_aFollowed[0] = hls[0];
        from.m_aFollowed[1] = hls[from.m_nStyle == 0 ? 1 : 2];
    }
    return from;
}

bool CQK3PodColourPicker::MainIsCurrent()
{
    SHLS current;
    (void)GetBackboneData(msgMainColourHLS, this, At(current.m_aValues));
    return m_MainPainted.m_pImage && m_MainPainted == MainPaintedFrom(current.m_aValues);
}

bool CQK3PodColourPicker::ArcIsCurrent()
{
    SHLS current;
    (void)GetBackboneData(msgMainColourHLS, this, At(current.m_aValues));
    return m_ArcPainted.m_pImage && m_ArcPainted == ArcPaintedFrom(current.m_aValues);
}

void CQK3PodColourPicker::CentreIndicatorAt(CWidget* indicator, CWidget* widget, double x, double y)
{
    // The point in the indicator's parent: the widget's own coordinates
    // when the indicator lies inside it, else offset by the widget's place
    // beside it.
    if (indicator->Parent() != widget)
    {
        x += widget->ClientRect().left;
        y += widget->ClientRect().top;
    }
    const auto round = [](double v) { return long(v > 0.0 ? v + 0.5 : v - 0.5); };
    (void)indicator->SetPosition(round(x - indicator->Width() / 2.0),
                                 round(y - indicator->Height() / 2.0), 0);
}

long CQK3PodColourPicker::PositionIndicators(long redraw)
{
    if (!m_pMainIndicator || !m_pArcIndicator)
        return 5;
    CColourHi state;
    (void)GetBackboneData(msgColourState, this, At(&state));
    const CColourHi::CColourPoint& c = state.m_colMain;
    const long style = EffectiveStyle();
    if (style == kDiamondStyle)
    {
        if (m_pDiamondPicker)
            return m_pDiamondPicker->PositionIndicators(c.m_rHue, c.m_rLightness, c.m_rSaturation,
                                                        redraw);
        return 0;
    }
    // The values the angle and the radius of the main area and the arc show.
    struct SValues
    {
        float a, m, s;
    };
    const SValues styles[] = {
        {c.m_rHue, c.m_rLightness, c.m_rSaturation}, {c.m_rHue, c.m_rSaturation, c.m_rLightness},
        {c.m_rLightness, c.m_rSaturation, c.m_rHue}, {c.m_rRed, c.m_rGreen, c.m_rBlue},
        {c.m_rRed, c.m_rBlue, c.m_rGreen},           {c.m_rBlue, c.m_rGreen, c.m_rRed},
    };
    if (style < 0 || style > 5)
        return 0;
    const SValues& v = styles[style];
    if (m_pMainArea && !CQuarterGeometry(m_pMainArea->Width(), m_pMainArea->Height()).Degenerate())
    {
        const double w = m_pMainArea->Width();
        const double theta = double(v.a) * M_PI / 2.0,
                     radius = kMainStart + double(v.m) * (w - 97.0);
        CentreIndicatorAt(m_pMainIndicator, m_pMainArea, w - 1.0 - radius * std::cos(theta),
                          w - 1.0 - radius * std::sin(theta));
    }
    if (m_pArc && !CQuarterGeometry(m_pArc->Width(), m_pArc->Height()).Degenerate())
    {
        const double w = m_pArc->Width();
        const double phi = double(v.s) * M_PI / 2.0, radius = kArcInner + (w - kArcInner) / 2.0;
        CentreIndicatorAt(m_pArcIndicator, m_pArc, w - 1.0 - radius * std::cos(phi),
                          w - 1.0 - radius * std::sin(phi));
    }
    if (redraw)
    {
        if (CWidget* platter = m_pPlatter ? static_cast<CWidget*>(m_pPlatter) : m_pRoot)
            (void)platter->PassRedraw();
    }
    return 0;
}
