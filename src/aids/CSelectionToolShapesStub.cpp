// Stand-in shapes until the real rasterisers arrive; this file goes then.
// Only the rectangle does anything: a plain fill of the whole pixels inside
// its corners' box, enough to develop the tool against.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CCanvas.h"
#include "CImNav16.h"
#include "CSelectionTool.h"

// Fills a rectangle into a 16-bit selection mask; the other three shapes return 0 and leave their
// target alone. Pixels inside the corners' bounding box get full coverage and the rest none. With
// intoTemporary set that coverage is stored raw, otherwise ApplyAdditionMode blends it with the
// mask's high byte and the low byte is kept. A 16 × 16 block goes to the canvas's ProtectArea
// before its first pixel changes.
long CSelectionTool::SetRectangleSelection(gCRPoint* corners, CImNav16& target, long intoTemporary)
{
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    CCanvas* canvas = StrokeCanvas();
    long selected = 0;
    std::vector<uint8_t> kept(size_t((target.m_nWidth + 15) / 16 + 1) * size_t((target.m_nHeight + 15) / 16 + 1));
    for (int32_t y = 0; y < target.m_nHeight; ++y)
    {
        uint16_t* row = target.Row(y);
        for (int32_t x = 0; x < target.m_nWidth; ++x)
        {
            // Corners from 2.3 to 6.7 take x = 3, 4 and 5: the end is exclusive.
            const bool inside = float(x) >= std::ceil(minX) && float(x) < std::floor(maxX) &&
                                float(y) >= std::ceil(minY) && float(y) < std::floor(maxY);
            const long coverage = inside ? 65535 : 0;
            if (intoTemporary)
            {
                row[x] = uint16_t(coverage);
                continue;
            }
            // The high byte has 255 for unselected, the blend 255 for selected, so the value is
            // flipped going in and again coming out.
            const long combined = ApplyAdditionMode(coverage >> 8, 255 - (row[x] >> 8));
            const uint16_t value = uint16_t(((255 - combined) << 8) | (row[x] & 0xFF));
            selected = selected || combined != 255;
            if (value == row[x])
                continue;
            // One flag per block, reached only by pixels whose value changes.
            uint8_t& k = kept[size_t(y / 16) * size_t((target.m_nWidth + 15) / 16 + 1) + size_t(x / 16)];
            if (!k && canvas)
                (void)canvas->ProtectArea(nullptr, gCRect(x / 16 * 16, y / 16 * 16, x / 16 * 16 + 16, y / 16 * 16 + 16));
            k = 1;
            row[x] = value;
        }
    }
    return selected;
}

long CSelectionTool::SetEllipseSelection(const gCRPoint&, float, float, float, CImNav16&, long)
{
    return 0;
}

long CSelectionTool::SetPolygonSelection(gCArray<gCRPoint>&, CImNav16&, long)
{
    return 0;
}

long CSelectionTool::SetMagicWandSelection(const gCRPoint&, CImNav16&)
{
    return 0;
}
