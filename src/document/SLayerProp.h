#pragma once
#include <bit>
#include <cstdint>

// The record of the layer property commands and of merging, moving and
// copying layers: which layer, and one value whose meaning the command
// decides (a real, an integer, a string id, a pointer, or a second layer
// index). The value is 64 bits wide because some commands pass a pointer in
// it. Undo records keep it field by field, in this order.
struct SLayerProp
{
    // Brought into the stack by the property commands.
    int32_t m_nLayer = 0;
    // Read only by the commands that look a layer up by its UID.
    uint32_t m_nUID = 0;
    int64_t m_nValue = 0;

    // A real travels in the low 32 bits, as its bit pattern.
    float RealValue() const { return std::bit_cast<float>(uint32_t(uint64_t(m_nValue))); }
    void SetRealValue(float value) { m_nValue = int64_t(std::bit_cast<uint32_t>(value)); }

    template <class T> T* PointerValue() const { return reinterpret_cast<T*>(static_cast<intptr_t>(m_nValue)); }
    void SetPointerValue(const void* pointer) { m_nValue = int64_t(reinterpret_cast<intptr_t>(pointer)); }
};

static_assert(sizeof(SLayerProp) == 16, "an undo record holds the three fields without padding");
