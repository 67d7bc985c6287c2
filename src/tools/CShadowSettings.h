#pragma once
#include <cstddef>
#include <cstdint>

#include "CPixel.h"

// A drop shadow as the sticker spray keeps it and the shadow editor edits
// it: whether it is drawn, its colour, how opaque and how soft it is, and
// how far it falls from what casts it. The record travels between the spray,
// the tool settings pane and the editor by address in a message's value, so
// its layout is fixed.
struct CShadowSettings
{
    // What a record holds before anyone has filled it: a soft black shadow
    // falling a little down and to the right.
    static constexpr int32_t kDefaultOn = 1;
    static constexpr uint32_t kDefaultColour = 0xFF000000u;
    static constexpr float kDefaultOpacity = 0.625f;
    static constexpr float kDefaultRadius = 4.0f;
    static constexpr int32_t kDefaultOffset = 2;

    int32_t m_fOn = kDefaultOn;
    // Alpha in the top byte.
    CPixel m_pxColour = CPixel(kDefaultColour);
    // 0 to 1.
    float m_rOpacity = kDefaultOpacity;
    // In pixels.
    float m_rRadius = kDefaultRadius;
    int32_t m_nOffsetX = kDefaultOffset;
    int32_t m_nOffsetY = kDefaultOffset;
};

static_assert(sizeof(CPixel) == 4);
static_assert(sizeof(CShadowSettings) == 24);
static_assert(offsetof(CShadowSettings, m_fOn) == 0);
static_assert(offsetof(CShadowSettings, m_pxColour) == 4);
static_assert(offsetof(CShadowSettings, m_rOpacity) == 8);
static_assert(offsetof(CShadowSettings, m_rRadius) == 12);
static_assert(offsetof(CShadowSettings, m_nOffsetX) == 16);
static_assert(offsetof(CShadowSettings, m_nOffsetY) == 20);
