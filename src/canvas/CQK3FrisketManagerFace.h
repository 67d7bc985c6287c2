#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCRPoint.h"

class CCanvas;
class CTabletPoint;

// The stencil manager as the canvas's stroke input calls it: while a
// stencil's or ruler's guide lies in the view, stroke samples are moved onto
// it. The guides' CQK3FrisketManager derives from this; the interface's UI
// manager hands it out.
class CQK3FrisketManagerFace
{
public:
    virtual ~CQK3FrisketManagerFace() = default;

    // May move the sample (document coordinates) of the tool copy onto the
    // guide: 0 or a failure.
    [[nodiscard]] virtual long FirstUnmaskedPoint(CCanvas& canvas, CTabletPoint& point, long copyIndex) = 0;
    // Fills `points` with the path from `from` along the guide: 0 or a
    // failure.
    [[nodiscard]] virtual long PathUnmaskedPoints(CCanvas& canvas, const gCRPoint& from,
                                                  gCArray<gCRPoint>& points, long copyIndex) = 0;
    // Shows the stencil menu at the pointer (the stencils pod's long press).
    // A manager without one shows nothing. 0 or a code.
    virtual long DoFrisketPopupMenu() { return 0; }
    // Shows (non-zero) or hides every stencil, redrawing when asked. 0.
    virtual long SetAllStencilVisibilityStates(long, long) { return 0; }
    // The stencil collection reads its folders again. 0.
    virtual long RescanStencils() { return 0; }

    // The key the UI manager adopts it under (manager slot kStencils).
    static constexpr uint32_t kManagerKey = 0x73746E63; // 'stnc'
};
