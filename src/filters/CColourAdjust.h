#pragma once
#include <cstddef>
#include <cstdint>

#include "gCRect.h"

class CImage;
class CLayer;

// The colour adjustment of a paint layer: brightness, contrast, saturation
// and hue shift, with a colourised grey. All reals are single precision, the
// order of each expression fixed, so that the same settings give the same
// bytes on every machine.
//
// Brightness and contrast change each channel on its own, so they are two
// tables of 256 bytes made once per settings from the formulas; only the hue
// and saturation step needs the pixel whole. The loops over cells are one
// compiled loop per switch combination (hue step or not, colours from the
// cells or from the rendered layer).
class CColourAdjust
{
public:
    struct SSettings
    {
        float m_rContrast = 0.0f;
        float m_rBrightness = 0.0f;
        float m_rSaturation = 0.0f;
        float m_rHueShift = 0.0f;
        int32_t m_fColourize = 0;
        // 0 to 1: the hue a colourised grey takes.
        float m_rColourizeHue = 0.0f;
    };

    explicit CColourAdjust(const SSettings& settings);

    // The adjusted pixel; alpha 0 gives 0, other alphas are kept.
    uint32_t Adjust(uint32_t pixel) const;

    // One channel (0 to 255) through the brightness and through the
    // contrast formulas.
    static uint32_t BrightnessChannel(float brightness, uint32_t c);
    static uint32_t ContrastChannel(float contrast, float brightness, uint32_t c);

    // Every cell of the source inside the rectangle that is not empty is
    // written adjusted to the destination with its second word; empty cells
    // leave the destination alone. The destination may be the source.
    void AdjustCells(CLayer* destination, CLayer* source, const gCRect& rect) const;
    // Flatten: every rendered pixel with alpha inside the rectangle becomes
    // a flat cell of its adjusted colour; clear pixels leave the cell alone.
    // 5 when the image's pixels cannot be reached.
    [[nodiscard]] long AdjustRendered(CLayer* destination, CImage* rendered, const gCRect& rect) const;

    // Whether the hue and saturation step has work.
    bool HasHueStep() const { return m_fHueStep; }

    // Adjust, compiled for settings with or without the hue step.
    template <bool kHueStep> uint32_t AdjustPixel(uint32_t pixel) const;

    // Adjust over `count` pixels at once, `out` may be `in`: the same bytes
    // as Adjust gives for each, four or eight pixels at a time where the
    // processor allows.
    void AdjustMany(const uint32_t* in, uint32_t* out, size_t count) const;

private:
    uint32_t HueStep(uint32_t pixel) const;

    SSettings m_sSettings;
    bool m_fHueStep = false;
    // Whether AdjustMany can take pixels side by side: not for a hue too far
    // from 0..1 for whole numbers.
    bool m_fSideBySide = false;
    uint8_t m_aBrightness[256];
    uint8_t m_aContrast[256];
    // Contrast after brightness, for settings without a hue step.
    uint8_t m_aBoth[256];
    // For pixels side by side: the channels after the brightness as the
    // reals the hue step takes, and the contrast table in whole words.
    float m_aUnit[256];
    int32_t m_aContrastWide[256];
};
