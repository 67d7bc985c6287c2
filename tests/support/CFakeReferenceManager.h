#pragma once
#include <vector>

#include "CQK3ReferenceManagerFace.h"
#include "gCRect.h"

// A reference manager that records each area it is told a canvas rendered,
// and each canvas it is told took a new size.
class CFakeReferenceManager : public CQK3ReferenceManagerFace
{
public:
    struct CUpdate
    {
        CCanvas* m_pCanvas;
        gCRect m_rcArea;
        long m_nRedraw;
    };

    void UpdateSubCanvasReferences(CCanvas* canvas, const gCRect& rect, long redraw) override
    {
        m_aUpdates.push_back({canvas, rect, redraw});
    }

    void UpdateSubCanvasResizeCanvas(CCanvas* canvas) override { m_aResized.push_back(canvas); }

    std::vector<CUpdate> m_aUpdates;
    std::vector<CCanvas*> m_aResized;
};
