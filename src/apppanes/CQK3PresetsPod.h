#pragma once
#include <cstdint>

#include "CQK3Pod.h"

// The tool presets pod: a plain pod with a class of its own, so that the
// pod manager makes it by its id like the pods that show live content.
class CQK3PresetsPod : public CQK3Pod
{
public:
    static constexpr int32_t kPodID = 109023;

    ~CQK3PresetsPod() override;
};
