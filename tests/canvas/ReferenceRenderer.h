#pragma once
// The renderer's compositing and lighting as they were before their row
// loops were specialised per mode: the bytes the renderer must still give.
#include "CQK3Renderer.h"

class CCanvas;
class CImage;
class CPaintCell;

namespace ReferenceRenderer
{
// Render's result on one band (the same for every band count), without the
// clone brush.
long Render(CQK3Renderer& renderer, CImage* image, CCanvas& canvas, long whole, long opaquePaper,
            long selector, CPaintCell* sample, long through);
} // namespace ReferenceRenderer
