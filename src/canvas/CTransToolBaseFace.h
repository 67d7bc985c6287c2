#pragma once
#include <cstdint>

// What the move, rotate and zoom tools act on, as the canvas's press reads
// it: -2 the view, -1 all layers, else a layer index. Their base class
// derives from this and keeps the setting here.
class CTransToolBaseFace
{
public:
    static constexpr int32_t kAppliesToView = -2;
    static constexpr int32_t kAppliesToAllLayers = -1;

    virtual ~CTransToolBaseFace() = default;

    static inline int32_t m_nAppliesTo = kAppliesToView;
};
