/*
 * Refreshes the paint held across the oil brush's head from the canvas, once for each call. The
 * head is a line from the segment's left point to its right one, and sample points are spaced
 * evenly along it. At each point four neighbouring canvas cells are blended into one, which
 * MixCellFromSurface then works into the matching head cell. A point with no usable canvas beneath
 * it still goes through MixCellFromSurface, with a null surface.
 */
#include "ReferenceOilPickUp.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CCanvasFace.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "gCMaths.h"

void CReferenceMixOilBrush::MixFromSurface(CLayerNavs* navs)
{
    m_rNoiseStep = 10650.0f * (m_rSize + 1.0f) + 21300.0f * m_segEnd.m_Point.m_rPressure;
    m_pxPassColour = CurrentColour();
    // The head as the last segment left it becomes this segment's start; copying any later would
    // lose it, since the loop below changes the end head in place.
    std::copy(std::begin(m_segEnd.m_aHead), std::end(m_segEnd.m_aHead), m_segStart.m_aHead);
    const gCRPoint left = m_segEnd.m_ptLeft, right = m_segEnd.m_ptRight;
    const gCRPoint span(right.x - left.x, right.y - left.y);
    // A head narrower than a pixel would take one cell's paint into all its
    // cells.
    if (std::sqrt(span.x * span.x + span.y * span.y) < 1.001f)
        return;
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    const int32_t width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const int32_t height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    std::unique_ptr<CPaintCellNav> cells;
    if (map)
        cells = std::make_unique<CPaintCellNav>(map, nullptr);
    for (int32_t i = 0; i < kCells; ++i)
    {
        const gCRPoint p(left.x + span.x * float(i) / float(kCells), left.y + span.y * float(i) / float(kCells));
        CHeadCell* head = &m_segEnd.m_aHead[m_fReversed ? kCells - 1 - i : i];
        // A point that is not a number or lies far outside any canvas has
        // no cell to sample, and no integer to name one by.
        const bool near = std::fabs(p.x) < 1e9f && std::fabs(p.y) < 1e9f;
        const int32_t x0 = near ? int32_t(p.x) : -1, y0 = near ? int32_t(p.y) : -1;
        // The blend reads x0 + 1 and y0 + 1 as well, so the last column and row are refused: in a
        // map 100 wide, 98 is the highest usable x0.
        if (!cells || x0 < 0 || y0 < 0 || x0 >= width - 1 || y0 >= height - 1 || x0 >= map->Width() - 1 ||
            y0 >= map->Height() - 1)
        {
            MixCellFromSurface(nullptr, head, i);
            continue;
        }
        if (navs->m_pMask)
        {
            const uint16_t v = navs->m_pMask->SubSampleDual(int32_t(RoundFloatToLong(p.x * 65536.0f)),
                                                            int32_t(RoundFloatToLong(p.y * 65536.0f)));
            if ((v & 0xFF) == 255 || (v >> 8) == 255)
            {
                MixCellFromSurface(nullptr, head, i);
                continue;
            }
        }
        auto read = [&](int32_t x, int32_t y)
        {
            const CPaintCell* c = cells->GetRandomCell(x, y);
            return c ? *c : CPaintCell();
        };
        const CPaintCell c00 = read(x0, y0), c10 = read(x0 + 1, y0), c01 = read(x0, y0 + 1),
                         c11 = read(x0 + 1, y0 + 1);
        CPaintCell surface;
        // The low eight bits are the position between cells: 10.75 * 256 is 2752, and 2752 & 255
        // gives 192, three quarters of the way to the next cell.
        surface.Blerp(c00, c10, c01, c11, int32_t(p.x * 256.0f) & 255, int32_t(p.y * 256.0f) & 255);
        MixCellFromSurface(&surface, head, i);
    }
}
