#pragma once
#include <cstdint>

#include "gCPoint.h"

// The pod manager as the UI manager calls it during a drag across the
// canvas: the pods under the pointer get out of the way until the drag
// ends. The panes library's CQK3PodManager derives from it; the UI manager
// keeps it among its managers under kManagerKey.
class CQK3PodManagerFace
{
public:
    // The key the UI manager keeps the pod manager under (the tag of its
    // saved block).
    static constexpr uint32_t kManagerKey = 0xFF003F94;

    virtual ~CQK3PodManagerFace() = default;
    // A drag position in the main backdrop's coordinates: every pod whose
    // area holds it is hidden for the rest of the drag. 0.
    virtual long CheckPodsOnDrag(gCPoint point) = 0;
    // The drag ended: the pods it hid come back. 0.
    virtual long UnhideDragHiddenPods() = 0;
};
