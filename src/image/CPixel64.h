#pragma once
#include <cstdint>

// One 64-bit colour of four 16-bit channels: alpha in bits 48-63, then red,
// green and blue as in CPixel. Alpha 0 is transparent, 65535 opaque.
class CPixel64
{
public:
    constexpr CPixel64() = default;
    constexpr CPixel64(uint64_t value) : m_nValue(value) {}
    constexpr CPixel64(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
        : m_nValue(uint64_t(a & 0xFFFF) << 48 | uint64_t(r & 0xFFFF) << 32 |
                   uint64_t(g & 0xFFFF) << 16 | uint64_t(b & 0xFFFF))
    {
    }
    constexpr operator uint64_t() const { return m_nValue; }

    constexpr uint64_t Value() const { return m_nValue; }
    constexpr uint32_t A() const { return uint32_t(m_nValue >> 48); }
    constexpr uint32_t R() const { return uint32_t(m_nValue >> 32) & 0xFFFF; }
    constexpr uint32_t G() const { return uint32_t(m_nValue >> 16) & 0xFFFF; }
    constexpr uint32_t B() const { return uint32_t(m_nValue) & 0xFFFF; }

    // src composited over this by src's own alpha.
    void AlphaBlend(CPixel64 src);

    uint64_t m_nValue = 0;
};

static_assert(sizeof(CPixel64) == 8, "a 64-bit pixel is one 64-bit word");
