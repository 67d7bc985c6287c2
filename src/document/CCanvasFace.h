#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class CImage16;
class CLayerManager;
class CPaintCellMap;

// A canvas as the document and its history call it. The canvas library's
// CCanvas derives from it.
class CCanvasFace : public gCCmdTarget
{
public:
    ~CCanvasFace() override = default;

    // 0 for the document's canvas; other canvases (scratch, preview) answer
    // their own kinds.
    virtual long Type() const = 0;

    // The document's size in cells.
    virtual int32_t DocumentWidth() const = 0;
    virtual int32_t DocumentHeight() const = 0;

    // The layers of its layer manager and which of them is active.
    virtual long LayerCount() const = 0;
    virtual long ActiveLayerIndex() const = 0;
    virtual void SetActiveLayerIndex(long index) = 0;
    // The paint cells of the active layer; null when that layer holds none
    // (a group or a text layer).
    virtual CPaintCellMap* ActiveLayerCells() = 0;

    // --- Selection mask, as the undo of selection changes reads it ---
    // The mask of the document's size (a value of 0xFF00 or more is
    // unselected); null before the canvas has a document.
    virtual CImage16* SelectionMask() = 0;
    // Whether a selection mask is active (the flag SetHasSelectionMask sets).
    virtual long HasSelectionMask() const = 0;

    // --- Layer and document event records ---
    // The document's layer manager; null for a canvas without one.
    virtual CLayerManager* LayerManager() = 0;
};
