#pragma once
#include <cstdint>

#include "CQK3PushButton.h"

class CTxWidget;

// A pod: the small push button at an edge of the main window that stands
// for a feature, as a rule a panel. It takes its label from the string whose
// id is the pod's id, an optional icon, a glow in the panel colour while the
// pointer is over it and a background built from the shared edge images,
// one picture per size kept in the image pool. It does nothing on its own:
// its target is the pod manager, which hears the push button's reports and
// decides what each pod does.
//
// Pods that show live content (the colour, tool, layer, trace, references
// and glass pods) derive from it through the faces beside it and take part
// through LocalPodSetup and VisibilityChanging.
class CQK3Pod : public CQK3PushButton
{
public:
    // The children the pod looks for in its widget: the icon (a mask
    // widget) and the label.
    static constexpr int32_t kIconID = CQK3PushButton::kIconID;
    static constexpr int32_t kLabelID = 109013;
    // The edge pictures the skin is built from: 109058 for pods exactly 30
    // pixels high, 109057 for every other height.
    static constexpr int32_t kEdgeImage = 109057;
    static constexpr int32_t kEdgeImage30 = 109058;
    // The label shrinks by this much a step while it is wider than the pod
    // less the margin, at most so many steps and never below the smallest
    // size.
    static constexpr float kShrinkStep = 0.5f;
    static constexpr int kMaxShrinkSteps = 12;
    static constexpr float kSmallestLabelPoints = 9.0f;
    static constexpr int32_t kLabelMargin = 4;
    // The icon is centred on this line of the pod.
    static constexpr int32_t kIconCentreY = 17;
    // The glow's mix: Colour.
    static constexpr long kGlowMix = 27;

    CQK3Pod() = default;
    ~CQK3Pod() override;

    // The creator is the icon's image id, 0 for none. Answers
    // RebuildContents'.
    long LocalSetup(int64_t icon) override;
    // Builds the skin of the pod's size, or takes the one the pool holds.
    // 0.
    long RebuildContents(long redraw) override;
    // What a pod class adds at the end of the set-up, with the icon id. 0.
    virtual long LocalPodSetup(int64_t) { return 0; }
    // Told right after the pod manager hid the pod (1) or showed it (0). 0.
    virtual long VisibilityChanging(long) { return 0; }

    // The name the pool keeps the skin of a size under.
    static gCString SkinName(int32_t width, int32_t height);

protected:
    void SetupGlow();
    void SetupPodLabel();
    void SetupPodIcon(int32_t imageID);
};
