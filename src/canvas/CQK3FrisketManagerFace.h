#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCRPoint.h"

class CCanvas;
class CFrisketWidgetFace;
class CImage8;
class CTabletPoint;
class gCString;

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
    // Makes a stencil (kind 0), ruler (1) or guide (2) of the type at the
    // position, from the mask image (none for a ruler or guide), which the
    // manager owns once a stencil is made. The stencil made, or null (the
    // image is then still the caller's).
    virtual CFrisketWidgetFace* CreateFrisket(CImage8* /*image*/, long /*type*/, long /*mode*/, int32_t /*x*/,
                                              int32_t /*y*/, const gCString& /*name*/)
    {
        return nullptr;
    }

    // The key the UI manager adopts it under (manager slot kStencils).
    static constexpr uint32_t kManagerKey = 0x73746E63; // 'stnc'
};
