#pragma once
#include <cstdint>

#include "gCRPoint.h"

// What placing one sticker carries, from the floating sheet or a script:
// which sheet (by id, or by registry index when the id is all zero), which
// sticker, where, how large and turned, and whether it casts the standard
// shadow.
struct CStickerDropInfo
{
    // An x of exactly this asks for a random place.
    static constexpr float kRandomPlace = -10000.0f;

    int32_t m_nSheetIndex = 0;
    uint8_t m_aSheetID[16] = {};
    uint32_t m_nSticker = 0;
    gCRPoint m_ptPosition;
    float m_rScale = 1.0f;
    // In turns.
    float m_rAngle = 0.0f;
    int32_t m_fShadow = 0;
};
