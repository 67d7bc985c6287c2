#pragma once
#include "gCCmdTarget.h"
#include "gCPoint.h"

// A canvas as the document and its history call it. The canvas library's
// CCanvas derives from it.
class CCanvasFace : public gCCmdTarget
{
public:
    ~CCanvasFace() override = default;

    // 0 for the document's canvas; other canvases (scratch, preview) answer
    // their own kinds.
    virtual long Type() const = 0;
    // The document's width and height in cells.
    virtual gCPoint DocumentSize() const = 0;
};
