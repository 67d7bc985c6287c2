#pragma once
#include <cstdint>

class CDynamicTransformInfo;

// The fixed-point frame of a live transform's scale, rotation and mirroring
// walked backwards: the source position (16.16) of destination cell (0, 0),
// its steps one cell right and one cell down, and the footprint of one
// destination cell in the source. Source and destination share their centre.
// The cell transform and the renderer's live preview walk the same frame, so
// that what the preview shows is what applying the transform lays.
struct CAffineFrame
{
    int64_t m_nX = 0, m_nY = 0;
    int64_t m_nRightX = 0, m_nRightY = 0;
    int64_t m_nDownX = 0, m_nDownY = 0;
    int64_t m_nFootX = 0, m_nFootY = 0;

    // wholeCells snaps the start to whole cells. The scales must be
    // positive and every value finite.
    static CAffineFrame Make(const CDynamicTransformInfo& info, int32_t sourceWidth,
                             int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                             int32_t wholeCells);
};
