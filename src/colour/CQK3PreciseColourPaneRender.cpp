// The precise pane's pictures: the picker and the bar painted for the
// picker type over the frame's shape, the indicators that mark the colour
// on them, and the switch between types.
#include <algorithm>
#include <cmath>

#include "CColourSpace.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3PreciseColourPane.h"
#include "CQK3UIManagerFace.h"

namespace
{
// A channel 0 .. 1 as a byte, rounded half away from zero.
inline uint32_t ByteOf(float value)
{
    // The cast truncates, so the half is added first: 0.5 gives 127.5, then 128. The mask wraps
    // instead of clamping, so the value must lie within 0 .. 1; a result of 256 would come out as
    // 0.
    const float scaled = value * 255.0f;
    return uint32_t(long(scaled > 0.0f ? scaled + 0.5f : scaled - 0.5f)) & 0xFF;
}

// The pixel takes the colour and keeps its alpha, the frame's shape.
inline void Paint(CPixel& pixel, uint32_t r, uint32_t g, uint32_t b)
{
    pixel = CPixel(pixel.A(), r, g, b);
}

inline void PaintHLSChannels(CPixel& pixel, float hue, float lightness, float saturation)
{
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    CColourSpace::HLStoRGB(hue, lightness, saturation, red, green, blue);
    Paint(pixel, ByteOf(red), ByteOf(green), ByteOf(blue));
}

// A fraction rounded to a whole pixel, half away from zero.
inline int32_t Round(double value)
{
    // The half takes the value's sign because the cast truncates towards zero. Positions can be
    // negative when an indicator hangs over the edge: -5.5 becomes -6.
    return int32_t(value > 0.0 ? value + 0.5 : value - 0.5);
}

// The fraction of an index along a run of n (0 at the first, 1 at the last).
inline float Fraction(int32_t index, int32_t n)
{
    // A run of one pixel would divide by zero, so it counts as the first and gives 0.
    return n > 1 ? float(index) / float(n - 1) : 0.0f;
}
} // namespace

long CQK3PreciseColourPane::RenderMainColourPicker(long invalidate)
{
    // The diamond paints itself from the hue alone. Until SetupContents has made it there is
    // nothing to paint, which counts as success.
    if (m_nPickerType == kDiamondType)
        return m_fDiamondMade ? m_DiamondPicker.RenderDiamondColourPicker(m_Colour.m_rHue, invalidate) : 0;
    if (!m_pMainPicker)
        return 6;
    CImage* image = m_pMainPicker->Image();
    if (!image || !image->HasPixels())
        return 5;
    // The loops below write straight into the pixel rows, so the image has to be decompressed
    // before they are taken.
    if (m_pMainPicker->DecompressImage())
        return 5;
    {
        // The inner scope ends the navigator before the widget is invalidated.
        CImNav nav(image);
        if (!nav.IsLocked())
            return 5;
        const int32_t rows = image->GetHeight(), columns = image->GetWidth();
        const long type = m_nPickerType;
        const float hue = m_Colour.m_rHue;
        for (int32_t r = 0; r < rows; ++r)
        {
            // Row 0 is the top while y counts from the bottom, hence the reversal: in 101 rows,
            // row 25 gives 1 - 0.25 = 0.75.
            const float y = 1.0f - Fraction(r, rows);
            const uint32_t yByte = ByteOf(y);
            CPixel* row = nav.Row(r);
            for (int32_t c = 0; c < columns; ++c)
            {
                const float x = Fraction(c, columns);
                CPixel& pixel = row[c];
                switch (type)
                {
                // Only type 2 reads the edited colour here, for its hue. The pictures of types 0,
                // 1 and 3 to 5 depend on the pixel's position alone and stay valid when the colour
                // changes.
                case 0:
                    pixel.SetHLS(x, y, 1.0f);
                    break;
                case 1:
                    // Without saturation the hue has no effect, and lightness 0.5 rounds to 128,
                    // so the bottom row is plain grey and skips the conversion.
                    if (y == 0.0f)
                        Paint(pixel, 0x80, 0x80, 0x80);
                    else
                        PaintHLSChannels(pixel, x, 0.5f, y);
                    break;
                case 2:
                    pixel.SetHLS(hue, x, y);
                    break;
                case 3:
                    Paint(pixel, ByteOf(x), yByte, 0);
                    break;
                case 4:
                    Paint(pixel, ByteOf(x), 0, yByte);
                    break;
                // Only type 5 gets here: the diamond returned above and SetPickerType refuses
                // anything outside 0 .. 6.
                default:
                    Paint(pixel, 0, yByte, ByteOf(x));
                    break;
                }
            }
        }
    }
    return m_pMainPicker->InvalidateClient(invalidate);
}

// Works out one shade for each row and spreads it over the columns. Types 0 and 1 mix in two
// values of the edited colour, so their bar goes stale when those change; the bars of types 2 to 5
// do not depend on it.
long CQK3PreciseColourPane::RenderVertColourPicker(long invalidate)
{
    if (!m_pVertPicker)
        return 6;
    CImage* image = m_pVertPicker->Image();
    if (!image || !image->HasPixels())
        return 5;
    if (m_pVertPicker->DecompressImage())
        return 5;
    {
        CImNav nav(image);
        if (!nav.IsLocked())
            return 5;
        const int32_t rows = image->GetHeight(), columns = image->GetWidth();
        const CColourHi::CColourPoint& colour = m_Colour;
        for (int32_t r = 0; r < rows; ++r)
        {
            const float y = 1.0f - Fraction(r, rows);
            CPixel shade(0u);
            switch (m_nPickerType)
            {
            case 0:
                shade.SetHLS(colour.m_rHue, colour.m_rLightness, y);
                break;
            case 1:
                shade.SetHLS(colour.m_rHue, y, colour.m_rSaturation);
                break;
            case 2:
                PaintHLSChannels(shade, y, 0.5f, 1.0f);
                break;
            case 3:
                // The zero alpha of these shades never reaches the image, as Paint takes only the
                // three channels and keeps the alpha of the pixel it writes.
                shade = CPixel(0, 0, 0, ByteOf(y));
                break;
            case 4:
                shade = CPixel(0, 0, ByteOf(y), 0);
                break;
            case 5:
                shade = CPixel(0, ByteOf(y), 0, 0);
                break;
            default:
                break; // hidden in the diamond type: black
            }
            CPixel* row = nav.Row(r);
            for (int32_t c = 0; c < columns; ++c)
                Paint(row[c], shade.R(), shade.G(), shade.B());
        }
    }
    return m_pVertPicker->InvalidateClient(invalidate);
}

// The assignment has to agree with what the two render methods paint, or the indicators would mark
// a different colour from the one beneath them. Type 5, for example, paints blue along x, green
// along y and red on the bar.
void CQK3PreciseColourPane::TypeValues(float& x, float& y, float& bar) const
{
    const CColourHi::CColourPoint& c = m_Colour;
    switch (m_nPickerType)
    {
    case 0:
        x = c.m_rHue, y = c.m_rLightness, bar = c.m_rSaturation;
        break;
    case 1:
        x = c.m_rHue, y = c.m_rSaturation, bar = c.m_rLightness;
        break;
    case 2:
        x = c.m_rLightness, y = c.m_rSaturation, bar = c.m_rHue;
        break;
    case 3:
        x = c.m_rRed, y = c.m_rGreen, bar = c.m_rBlue;
        break;
    case 4:
        x = c.m_rRed, y = c.m_rBlue, bar = c.m_rGreen;
        break;
    default:
        x = c.m_rBlue, y = c.m_rGreen, bar = c.m_rRed;
        break;
    }
}

long CQK3PreciseColourPane::PositionIndicators(long redraw)
{
    if (m_nPickerType == kDiamondType)
        return m_fDiamondMade ? m_DiamondPicker.PositionIndicators(m_Colour.m_rHue, m_Colour.m_rLightness,
                                                                   m_Colour.m_rSaturation, redraw)
                              : 0;
    // The indicators are the first children of their pickers, so the child order in the contents
    // matters.
    CWidget* cross = m_pMainPicker && m_pMainPicker->ChildCount() ? m_pMainPicker->Child(0) : nullptr;
    CWidget* marker = m_pVertPicker && m_pVertPicker->ChildCount() ? m_pVertPicker->Child(0) : nullptr;
    if (!cross || !marker)
        return 6;
    float x = 0.0f, y = 0.0f, bar = 0.0f;
    TypeValues(x, y, bar);
    const double W = m_pMainPicker->Width(), H = m_pMainPicker->Height();
    const double w = cross->Width(), h = cross->Height();
    // The cross is centred on the pixel of the value, and W - 1 makes 1 the last column. With a
    // picker 101 wide, a cross 11 wide and x = 0.5, the left edge is 100 * 0.5 - 5.5 = 44.5,
    // rounded to 45.
    if (long r = cross->SetPosition(Round((W - 1.0) * double(x) - w / 2.0),
                                    Round((H - 1.0) * (1.0 - double(y)) - h / 2.0), 0))
        return r;
    const double barHeight = m_pVertPicker->Height(), markerHeight = marker->Height();
    // The bar uses its full height, not height - 1: at height 200, a marker of 10 and a value of
    // 0.25, the top is 150 - 5 = 145.
    if (long r = marker->SetYPos(Round(barHeight * (1.0 - double(bar)) - markerHeight / 2.0), 0))
        return r;
    if (redraw)
        (void)m_pMainPicker->InvalidateTotal(1);
    return 0;
}

// The diamond and the pair of ordinary pickers exclude each other. Whatever has not been made yet
// is skipped, so the call is valid before the contents exist.
void CQK3PreciseColourPane::ShowPickersForType()
{
    const bool diamond = m_nPickerType == kDiamondType;
    if (m_fDiamondMade)
        (void)m_DiamondPicker.SetVisibility(diamond ? 1 : 0, 0);
    for (CImWidget* picker : {m_pMainPicker, m_pVertPicker})
        if (picker)
            (void)picker->SetVisibility(diamond ? 0 : 1, 0);
    if (!diamond && m_pMainPicker && m_pMainPicker->ChildCount())
        (void)m_pMainPicker->Child(0)->SetVisibility(1, 0);
}

long CQK3PreciseColourPane::SetPickerType(long type)
{
    if (type < 0 || type >= kTypeCount)
        return 6;
    // The type is stored first because showing, rendering and positioning all read the member. If
    // a renderer then fails, the pane still holds the new type.
    m_nPickerType = type;
    ShowPickersForType();
    if (long r = RenderMainColourPicker(0))
        return r;
    // This runs for the diamond as well: the hidden bar is painted black, and a missing bar widget
    // still ends the switch with 6.
    if (long r = RenderVertColourPicker(0))
        return r;
    if (CQK3UIManagerFace* ui = UIManager())
        ui->SetPrecisePickerStyle(type);
    return PositionIndicators(1);
}
