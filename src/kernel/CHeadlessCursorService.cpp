/*
 * Records an image cursor's size and hot spot, not its pixels.
 */
#include "CHeadlessCursorService.h"

long CHeadlessCursorService::SetImageCursor(const uint32_t* pixels, int32_t width, int32_t height,
                                            int32_t hotX, int32_t hotY)
{
    // The hot spot must lie inside the picture: for width 16, hotX runs from 0 to 15.
    if (!pixels || width <= 0 || height <= 0 || hotX < 0 || hotY < 0 || hotX >= width || hotY >= height)
        return 6;
    m_aCursors.push_back(SCursor{false, width, height, hotX, hotY});
    return 0;
}
