#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "CInkPen.h"
#include "StrokeTestSupport.h"

// The stroke fixture for the tools that lay a stroke cell by cell
// themselves: one segment run by hand between two stroke points, and the
// stroke's transit coverage read back.
class CTransitToolTest : public CStrokeTest
{
protected:
    // The ink pens share the last finger-wheel value they applied; each test
    // starts from the program's own start value, whatever ran before it.
    CTransitToolTest() { CInkPen::rOldFingerWheelVal = 1.0f; }

    static CToolBase::CStrokePoint Point(float x, float y, float pressure = 1.0f, float altitude = 1.0f,
                                         float direction = 0.0f)
    {
        CToolBase::CStrokePoint p;
        p.m_rX = x;
        p.m_rY = y;
        p.m_rPressure = pressure;
        p.m_rTiltAltitude = altitude;
        p.m_rTiltDirection = direction;
        return p;
    }

    // The segment from `from` to `to` (its tangent along the move) made
    // current on the tool, which paints on this canvas.
    void Between(CToolBase& t, const CToolBase::CStrokePoint& from, const CToolBase::CStrokePoint& to)
    {
        t.m_pCanvas = &canvas;
        t.m_segStart.m_Point = from;
        t.m_segEnd.m_Point = to;
        const float dx = to.m_rX - from.m_rX, dy = to.m_rY - from.m_rY;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 0.0f)
        {
            t.m_segEnd.m_ptTangent = gCRPoint(dx / d, dy / d);
            t.m_segEnd.m_ptNormal = gCRPoint(-dy / d, dx / d);
        }
        t.CalcInputEffectsBeforeStrokeSegment();
    }

    // Every transit value of the document, row by row.
    std::vector<uint16_t> Transit()
    {
        std::vector<uint16_t> out;
        CPaintCellNav nav(map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                out.push_back(nav.GetRandomTransitValue(x, y));
        return out;
    }

    static long Covered(const std::vector<uint16_t>& values)
    {
        long n = 0;
        for (uint16_t v : values)
            n += v != 0;
        return n;
    }

    // The coverage-weighted centre of the transit.
    gCRPoint Centroid()
    {
        const std::vector<uint16_t> t = Transit();
        double sx = 0.0, sy = 0.0, s = 0.0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const double v = t[size_t(y) * kWidth + size_t(x)];
                sx += v * x;
                sy += v * y;
                s += v;
            }
        return s > 0.0 ? gCRPoint(float(sx / s), float(sy / s)) : gCRPoint(-1.0f, -1.0f);
    }

    uint16_t TransitAt(int32_t x, int32_t y)
    {
        CPaintCellNav nav(map, nullptr);
        return nav.GetRandomTransitValue(x, y);
    }
};
