#pragma once

#include "CQK3Pod.h"

struct CProjectInfo;

// The layer pod as the pod manager updates it: a thumbnail of the painting's
// active layer. The application panes' CQK3LayerPod derives from it.
class CQK3LayerPodFace : public CQK3Pod
{
public:
    // Rebuilds the thumbnail for a painting just set up. 0.
    virtual long CreateThumbnailWidget(const CProjectInfo* painting) = 0;
    // Refreshes the thumbnail for the layer (-1: the active one). 0.
    virtual long UpdateLayerImage(long layer, long redraw) = 0;
};
