// The stroke engine's operations: taking samples, smoothing them into
// stroke points, cutting segments, writing them on the workers and the head's
// exchange with the canvas.
//
// INCOMPLETE: the stroke engine is still to come. Until then every stroke
// operation answers 10 ("The function has not been written yet.") and
// paints nothing, the head is neither mixed with the canvas nor softened, and
// its samples read as nothing.
#include "CToolBase.h"

long CToolBase::ToolMoveScripted(CCanvas*, CLayerNavs*, CTabletPoint&, long)
{
    return 10;
}

long CToolBase::StrokeStart(CLayerNavs*, gCRect&)
{
    return 10;
}

long CToolBase::StrokeMain(CLayerNavs*, gCRect&)
{
    return 10;
}

long CToolBase::StrokeEnd(CLayerNavs*, gCRect&)
{
    return 10;
}

long CToolBase::RenderSegment(CLayerNavs*, gCRect&)
{
    return 10;
}

long CToolBase::TraverseSegment(CLayerNavs*, uint32_t, const gCRPoint&)
{
    return 10;
}

long CToolBase::GenSmoothPoint(CCanvas*)
{
    return 10;
}

long CToolBase::ToolDown(CCanvas*, CLayerNavs*, CTabletPoint&)
{
    return 10;
}

long CToolBase::ToolMove(CCanvas*, CLayerNavs*, CTabletPoint&, long)
{
    return 10;
}

long CToolBase::ToolUp(CCanvas*, CLayerNavs*, CTabletPoint&)
{
    return 10;
}

long CToolBase::ToolUpCompleteStroke(CCanvas*, CLayerNavs*, CTabletPoint&)
{
    return 10;
}

long CToolBase::ToolUpStrokeCompleted(CCanvas*, CLayerNavs*)
{
    return 10;
}

long CToolBase::MouseMove(CCanvas*, CTabletPoint&)
{
    return 10;
}

long CToolBase::AutoPainterToolMove(CCanvas*, CLayerNavs*, CTabletPoint&)
{
    return 10;
}

long CToolBase::AutoPainterToolUp(CCanvas*, CLayerNavs*, CTabletPoint&)
{
    return 10;
}
