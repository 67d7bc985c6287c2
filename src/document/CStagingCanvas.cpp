/*
 * Passes the creation request to the canvas's own layer manager and answers for size and active
 * paint cells from what that made; until CreateProject succeeds the size stays 0 by 0.
 */
#include "CStagingCanvas.h"

#include "CLayerBase.h"
#include "CLayer.h"
#include "CProjectInfo.h"
#include "MessageIds.h"
#include "gCPoint.h"

CStagingCanvas::CStagingCanvas()
{
    // New layers take the document's size from here.
    m_LayerManager.m_pCanvas = this;
}

long CStagingCanvas::ProcessData(uint32_t id, const void*, int64_t value, long)
{
    if (id == msgCreateProject)
        return CreateProject(reinterpret_cast<CProjectInfo*>(value));
    return 0;
}

long CStagingCanvas::CreateProject(CProjectInfo* project)
{
    if (!project)
        return 6;
    if (long r = m_LayerManager.CreateProject(project))
        return r;
    m_nWidth = project->m_nWidth;
    m_nHeight = project->m_nHeight;
    return 0;
}

CPaintCellMap* CStagingCanvas::ActiveLayerCells()
{
    CLayerBase* layer = m_LayerManager.ActiveLayer();
    // The layer's own answer is asked before the cast, so a missing layer or one without a paint
    // map gives null.
    auto* paint = layer && layer->LayerHasPaintMap() ? dynamic_cast<CLayer*>(layer) : nullptr;
    return paint ? &paint->PaintCellMap() : nullptr;
}

gCPoint CStagingCanvas::ViewPosition() const
{
    return gCPoint();
}
