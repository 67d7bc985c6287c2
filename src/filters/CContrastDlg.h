#pragma once
#include <cstdint>

#include "CAdjustmentDlgBase.h"
#include "CColourAdjust.h"

// The colour adjustment dialog: brightness, contrast, hue shift and
// saturation sliders, and the "Flatten" and "Colourize" toggles. Applied,
// recorded and replayed as "LayerAdjustment" with type 0.
class CContrastDlg : public CAdjustmentDlgBase
{
public:
    static constexpr int32_t kPanelID = 122121;
    static constexpr long kShowCommand = long(0xB2DFA0A9);
    static constexpr uint32_t kType = 0;
    static constexpr long kBrightnessSlider = long(0xB2D05F90);
    static constexpr long kContrastSlider = long(0xB2D05F91);
    static constexpr long kSaturationSlider = long(0xB2D05F92);
    static constexpr long kHueSlider = long(0xB2D05F93);
    static constexpr uint32_t kFlattenToggle = 0xB2D05F94;
    static constexpr uint32_t kColourizeToggle = 0xB2D05F95;

    // The apply message's parameters, as the undo record keeps them. The
    // colourize hue follows the recorded 32 bytes, so that a redo colours
    // greys as the first apply did; a block of the first 32 bytes alone
    // colours them red (hue 0).
    struct SParameters
    {
        int32_t m_nLayer = -1;
        int32_t m_nType = int32_t(kType);
        float m_rContrast = 0.0f;
        float m_rBrightness = 0.0f;
        float m_rSaturation = 0.0f;
        float m_rHueShift = 0.0f;
        int32_t m_fFlatten = 0;
        int32_t m_fColourize = 0;
        float m_rColourizeHue = 0.0f;
    };
    static constexpr long kShortBlock = 32;
    static_assert(sizeof(SParameters) == kShortBlock + 4);

    CContrastDlg();
    ~CContrastDlg() override;

    long SetupAdjustmentControls(int64_t value) override;
    long GetControlValue(long id, float& value) override;
    long HandleControlValueChange(long id, float value) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long ProcessOK() override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long DoAdjustment(CLayer* destination, CLayer* source, gCRect rect, long preview) override;
    long ShowCommandID() const override { return kShowCommand; }

    // The pixel function of the current settings.
    CPixel Adjust(CPixel& pixel) const;
    CColourAdjust::SSettings Settings() const;
    void ResetParameters();

    float m_rContrast = 0.0f;
    float m_rBrightness = 0.0f;
    float m_rSaturation = 0.0f;
    float m_rHueShift = 0.0f;
    int32_t m_fColourize = 0;
    // A dialog made for a replay or a redo has never seen the current
    // colour: red until it is told otherwise.
    float m_rColourizeHue = 0.0f;

private:
    long Replay(const void* data, int64_t value);
    float* SliderValue(long id);
};
