#pragma once
#include <vector>

#include "CQK2CursorManagerFace.h"
#include "CTabletPoint.h"
#include "gCRPoint.h"

class CWidget;

// A cursor manager that keeps every rollover it is told of: the widget, the
// sample (or none) and the flag; every removal of the line proxy; and the
// cursor settings it is given.
class CFakeCursorManager : public CQK2CursorManagerFace
{
public:
    struct SRollover
    {
        CWidget* m_pWidget;
        bool m_fHasPoint;
        CTabletPoint m_Point;
        long m_nFlag;
    };

    void Rollover(CWidget* widget, const CTabletPoint* point, long flag) override
    {
        m_aRollovers.push_back({widget, point != nullptr, point ? *point : CTabletPoint(), flag});
    }

    void RemoveLineProxy(long redraw) override
    {
        m_aLineProxyRemovals.push_back(redraw);
        m_nLineProxyPoints = 0;
    }
    long LineProxyPointCount() const override { return m_nLineProxyPoints; }
    void PrepareForLineProxy(const gCRPoint& start) override
    {
        m_aLineProxy.assign(1, start);
        m_nLineProxyPoints = 1;
    }
    void RenderLineProxy(const gCRPoint& end, long) override
    {
        m_aLineProxy.push_back(end);
        m_nLineProxyPoints = 2;
    }
    long InvalidateOutlineCursorLocation(const CTabletPoint*, long) override { return 2; }
    long RenderArea(const gCRect&, CImage*) override
    {
        ++m_nRenderAreas;
        return 0;
    }
    void AddLineProxyPoint(const gCRPoint& point, long) override
    {
        m_aLineProxy.push_back(point);
        ++m_nLineProxyPoints;
    }
    void ChangeLineProxyPoint(long, const gCRPoint&, long) override {}
    gCRPoint LineProxyPoint(long index) const override
    {
        return index >= 0 && size_t(index) < m_aLineProxy.size() ? m_aLineProxy[size_t(index)] : gCRPoint();
    }
    void RenderCircleProxy(const gCRPoint&, const gCRPoint&, long) override {}
    void RemoveCircleProxy(const gCRPoint&, const gCRPoint&, long) override {}
    void DoCustomCursor() override {}
    void CanvasGone(const CCanvas*) override {}
    // The settings as last set; -99 until set.
    void SetCursorStyle(long style) override { m_nStyle = style; }
    void SetFadeToolCursors(long fade) override { m_nFade = fade; }
    void SetMagnifyPreciseCursor(long magnify) override { m_nMagnify = magnify; }
    long SetPreciseCursorOpacity(long opacity) override
    {
        m_nOpacity = opacity;
        return 0;
    }
    long m_nStyle = -99;
    long m_nFade = -99;
    long m_nMagnify = -99;
    long m_nOpacity = -99;
    // How often the canvas asked for the outline to be drawn.
    long m_nRenderAreas = 0;

    // The preview's start and every end it was drawn to.
    std::vector<gCRPoint> m_aLineProxy;
    long m_nLineProxyPoints = 0;

    std::vector<SRollover> m_aRollovers;
    std::vector<long> m_aLineProxyRemovals;
};
