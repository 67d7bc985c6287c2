#pragma once
#include <cstdint>

#include "CQK3Pod.h"

class CWidget;

// The menu pod: its two inner widgets (109041 and 109042) sit centred side
// by side, 5 pixels apart, the pod widening itself when they need more room
// than it has.
class CQK3MenuPod : public CQK3Pod
{
public:
    static constexpr int32_t kLeftWidget = 109041;
    static constexpr int32_t kRightWidget = 109042;
    // Between the two widgets, and around them inside the pod.
    static constexpr int32_t kGap = 5;
    static constexpr int32_t kPodMargin = 10;

    CQK3MenuPod() = default;
    ~CQK3MenuPod() override = default;

    // 22 without the right-hand widget; 0 without the left-hand one (left
    // as it is) and after placing both.
    long LocalPodSetup(int64_t icon) override;

    // The right-hand widget, found by the set-up (not owned).
    CWidget* m_pRightWidget = nullptr;
};
