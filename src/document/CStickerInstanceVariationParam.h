#pragma once
#include <cstddef>
#include <cstdint>

#include "CPixel.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CStickerSheet;

// The values of one placed sticker: which sticker of which sheet, where its
// centre lies, how it is scaled, turned, mirrored and recoloured, and its
// drop shadow. The undo log keeps it field by field in this order (the
// sheet as a full 64-bit pointer, then sixteen four-byte words) and hands it
// back unchanged, so the record holds nothing else and has no virtual table.
struct CStickerInstanceVariationParam
{
    CStickerSheet* m_pSheet = nullptr;
    gCRPoint m_ptOrigin;
    int32_t m_nSticker = 0;
    float m_rScale = 1.0f;
    // In turns, 0 <= angle < 1.
    float m_rAngle = 0.0f;
    float m_rHueShift = 0.0f;
    float m_rLightnessShift = 0.0f;
    float m_rSaturationShift = 0.0f;
    float m_rOpacity = 1.0f;
    // Canvas length of the sheet's longest sticker side at scale 1.
    float m_rSize = 100.0f;
    int32_t m_fMirrorVert = 0;
    int32_t m_fMirrorHoriz = 0;
    // An alpha of 0 means no shadow.
    CPixel m_pxShadowColour = 0xA0000000u;
    float m_rShadowBlur = 3.0f;
    gCPoint m_ptShadowOffset{2, 2};
};

static_assert(sizeof(CStickerInstanceVariationParam) == 72, "the sheet pointer and sixteen words");
static_assert(offsetof(CStickerInstanceVariationParam, m_ptOrigin) == 8);
static_assert(offsetof(CStickerInstanceVariationParam, m_nSticker) == 16);
static_assert(offsetof(CStickerInstanceVariationParam, m_rScale) == 20);
static_assert(offsetof(CStickerInstanceVariationParam, m_rAngle) == 24);
static_assert(offsetof(CStickerInstanceVariationParam, m_rHueShift) == 28);
static_assert(offsetof(CStickerInstanceVariationParam, m_rLightnessShift) == 32);
static_assert(offsetof(CStickerInstanceVariationParam, m_rSaturationShift) == 36);
static_assert(offsetof(CStickerInstanceVariationParam, m_rOpacity) == 40);
static_assert(offsetof(CStickerInstanceVariationParam, m_rSize) == 44);
static_assert(offsetof(CStickerInstanceVariationParam, m_fMirrorVert) == 48);
static_assert(offsetof(CStickerInstanceVariationParam, m_fMirrorHoriz) == 52);
static_assert(offsetof(CStickerInstanceVariationParam, m_pxShadowColour) == 56);
static_assert(offsetof(CStickerInstanceVariationParam, m_rShadowBlur) == 60);
static_assert(offsetof(CStickerInstanceVariationParam, m_ptShadowOffset) == 64);
