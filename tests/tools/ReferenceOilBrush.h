#pragma once
#include <cstdint>

#include "COilPaintNew.h"

// The oil brush as it laid its cells before that was made faster: its
// PutToSurface, the shaping of its caps and dabs, and the head sampling it
// calls, copied as they were. Everything else is the brush itself.
class CReferenceOilBrush : public COilPaintNew
{
public:
    using CToolBase::GetToolHeadCell;
    void GetToolHeadCell(CPaintCell& out, float& amount, float along, float across, float width) override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    // Every covered cell through PutToSurface, one at a time, blank or not.
    bool LaysCellRuns() const override { return false; }
    [[nodiscard]] long TraverseSegment(CLayerNavs* navs, uint32_t mode, const gCRPoint& crossing) override
    {
        return CToolBase::TraverseSegment(navs, mode, crossing);
    }

private:
    void ShapeAmount(float x, float y, float width, float& amount, int32_t& height) const;
};

// The lowest and highest paper grain under the head as CalcPaperExtents
// found them before it was made faster, merged into the tool's end record.
long ReferencePaperExtents(CToolBase& tool, CLayerNavs* navs, const gCRect& area, float size, long rowOffset,
                           long rows, long shift);
