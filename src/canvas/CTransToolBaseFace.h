#pragma once
#include <cstdint>

// What the move, rotate and zoom tools act on, as the canvas's press reads
// it: -2 the view, -1 all layers, else a layer index. Their base class
// derives from this and keeps the setting here. The backbone also reads and
// sets the move tool's transform mode through it.
class CTransToolBaseFace
{
public:
    static constexpr int32_t kAppliesToView = -2;
    static constexpr int32_t kAppliesToAllLayers = -1;

    virtual ~CTransToolBaseFace() = default;

    // 0 scale and rotate, 1 and 2 the free-corner modes.
    virtual long TransformMode() const = 0;
    // A different mode in 0 .. 2 is taken and announced; others change
    // nothing.
    virtual void SetTransformMode(long mode) = 0;

    static inline int32_t m_nAppliesTo = kAppliesToView;
};
