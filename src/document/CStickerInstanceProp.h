#pragma once
#include <cstdint>

#include "gCRPoint.h"
#include "gCRect.h"

class CStickerSheet;

// The record through which one instance of a sticker layer is named, read
// and edited: the layer's index in the layer manager and the instance's in
// the layer, then the instance's properties. Size and mirroring are not
// exchanged through it.
struct CStickerInstanceProp
{
    int32_t m_nLayerIndex = -1;
    int32_t m_nInstanceIndex = -1;
    gCRPoint m_ptOrigin;
    float m_rScale = 1.0f;
    float m_rAngle = 0.0f;
    float m_rHueShift = 0.0f;
    float m_rLightnessShift = 0.0f;
    float m_rSaturationShift = 0.0f;
    float m_rOpacity = 1.0f;
    uint32_t m_pxShadowColour = 0;
    float m_rShadowBlur = 0.0f;
    int32_t m_nShadowOffsetX = 0;
    int32_t m_nShadowOffsetY = 0;
    // Read: the instance's index; apply: the index it moves to.
    int32_t m_nNewPosition = -1;
    // Read only.
    gCRect m_rcBounds;
    CStickerSheet* m_pSheet = nullptr;
    int32_t m_nStickerIndex = -1;
};
