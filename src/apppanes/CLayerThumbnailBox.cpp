/*
 * Shrinks a painting's size into a box through gCRect and sends the size for the layer box to the
 * layer stack as a backbone message.
 */
#include "CLayerThumbnailBox.h"

#include "gCCmdTarget.h"
#include "gCRect.h"
#include "MessageIds.h"

gCPoint CLayerThumbnailBox::Fit(long width, long height, int32_t boxWidth, int32_t boxHeight)
{
    const gCRect fitted =
        gCRect::FitInside(gCRect(0, 0, int32_t(width), int32_t(height)), gCRect(0, 0, boxWidth, boxHeight));
    return gCPoint(fitted.Width(), fitted.Height());
}

long CLayerThumbnailBox::SetLayerThumbnailSize(long width, long height, gCPoint& fitted)
{
    fitted = Fit(width, height, kLayerWidth, kLayerHeight);
    // The stack reads two longs.
    long size[2] = {fitted.x, fitted.y};
    // The message carries the local array's address as an integer, good only until this function
    // returns.
    return gCCmdTarget::SetBackboneDataStatic(msgLayerThumbnailSize, nullptr,
                                              int64_t(reinterpret_cast<intptr_t>(size)));
}
