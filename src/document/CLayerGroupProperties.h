#pragma once
#include <cstdint>

// The group fields of one layer as they travel between the stack, the layer
// list pane and the layer: seven 32-bit words in this order. The layer index
// is the caller's; a layer neither reads nor writes it.
struct CLayerGroupProperties
{
    int32_t m_nLayerIndex = 0;
    int32_t m_nLayerType = -1;
    int32_t m_nGroupDepth = 0;
    int32_t m_nGroupParentIndex = -1;
    float m_rGroupOpacity = 1.0f;
    int32_t m_fGroupShown = 1;
    int32_t m_fGroupVisible = 1;
};

static_assert(sizeof(CLayerGroupProperties) == 28, "seven 32-bit words");
