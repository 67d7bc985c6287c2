#pragma once
#include <cstdint>

// The question and answer of CLayerManager::GetLayerCountInGroup: four 32-bit
// words in this order.
struct CLayerGroupCountInfo
{
    // A group header's index, or -1 for the whole stack.
    int32_t m_nGroupIndex = -1;
    // Non-zero: only layers with paint cells (paint, text, sticker) count.
    int32_t m_fPaintOnly = 0;
    // Non-zero: only the group's own entries count, not those of its inner
    // groups.
    int32_t m_fDirectOnly = 0;
    // Out: the number counted.
    int32_t m_nCount = 0;
};

static_assert(sizeof(CLayerGroupCountInfo) == 16, "four 32-bit words");
