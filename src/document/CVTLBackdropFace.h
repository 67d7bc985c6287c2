#pragma once
#include <cstdint>

#include "gCRect.h"

// The selection fields of the document window's backdrop, as the undo of a
// selection change and the canvas set them. The application core's backdrop
// derives from this; it draws the selection's outline from them.
class CVTLBackdropFace
{
public:
    virtual ~CVTLBackdropFace() = default;

    // The idle footprints the window shows while nobody paints: whether
    // they show, and taking them away. A backdrop that draws none answers 0.
    virtual long ShowingFootprints() const { return 0; }
    virtual void ResetFootprints() {}

    // The bounding box of the selection outline; empty when nothing is
    // selected.
    gCRect m_rcSelection;
    // Set when the outline no longer matches the selection mask; the
    // backdrop rebuilds it before drawing.
    int32_t m_fSelectionEdgeMapChanged = 0;
    // While 0 the outline is not shown: the canvas clears it while its view
    // changes and sets it again afterwards when a selection is active.
    int32_t m_fSelectionShown = 1;
};
