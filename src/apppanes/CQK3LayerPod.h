#pragma once
#include <cstdint>

#include "CQK3LayerPodFace.h"

class CImWidget;

// The layers pod at the window's right edge, standing in for the layer pane
// while that is closed: a thumbnail of the active layer beside the label.
// The pod manager makes it, shows it while the pane is closed and tells it
// of new paintings and changed layers. It keeps no layer data: every
// refresh asks the layer stack to draw the active layer into the thumbnail
// again.
//
// Like the layer pane, it gives every layer its thumbnail size when a
// painting is made, so that either of them can be open first.
class CQK3LayerPod : public CQK3LayerPodFace
{
public:
    static constexpr int32_t kPodID = 109030;
    // The thumbnail in the pod's widget.
    static constexpr int32_t kThumbnailID = 109031;
    // The box the pod's thumbnail is fitted into, and the line of the pod
    // its middle sits on.
    static constexpr int32_t kBoxWidth = 44;
    static constexpr int32_t kBoxHeight = 28;
    static constexpr int32_t kCentreY = 17;

    // --- Overrides, in slot order ---
    // Finds the thumbnail and sizes it for the open painting. 0.
    long LocalPodSetup(int64_t) override;
    // The active layer drawn again, without redraw, whether the pod goes or
    // comes: it shows the layer as it is whenever it shows again. 0.
    long VisibilityChanging(long) override;

    // Gives the layers their thumbnail size for the painting (null: the
    // open one) and fits the pod's thumbnail to it: 0, or the layer
    // stack's refusal of the size, which leaves the pod's thumbnail as it
    // was.
    long CreateThumbnailWidget(const CProjectInfo* painting) override;
    // Draws the active layer into the thumbnail. The pod stands for the
    // active layer, so a refresh for any other layer draws the active one
    // too. Nothing without a thumbnail. 0.
    long UpdateLayerImage(long layer, long redraw) override;

    CImWidget* Thumbnail() const { return m_pThumbnail; }

private:
    CImWidget* m_pThumbnail = nullptr;
};
