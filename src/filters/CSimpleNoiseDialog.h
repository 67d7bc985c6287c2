#pragma once
#include <cstdint>

#include "CAdjustmentDlgBase.h"
#include "CLayerNoise.h"
#include "CRandom.h"

// The noise dialog: an amount slider and the "Gaussian" and "Monochrome"
// toggles. The noise is a hash of each cell's position and the seed drawn
// from the clock when the dialog shows. Applied, recorded and replayed as
// "LayerAdjustment" with type 3; the line keeps the seed, so that a replay
// gives the noise the painter saw.
class CSimpleNoiseDialog : public CAdjustmentDlgBase
{
public:
    static constexpr int32_t kPanelID = 122122;
    static constexpr long kShowCommand = long(0xB2DFA0AA);
    static constexpr uint32_t kType = 3;
    static constexpr long kAmountSlider = long(0xB2D06101);
    static constexpr uint32_t kGaussianToggle = 0xB2D06102;
    static constexpr uint32_t kMonochromeToggle = 0xB2D06103;
    static constexpr float kDefaultAmount = 0.25f;
    static constexpr float kMaximumAmount = 4.0f;

    // The apply message's parameters, as the undo record keeps them. The
    // seed follows the 20 bytes of the parameters themselves, so that a redo
    // adds the same noise; a block of the 20 bytes alone uses seed 0.
    struct SParameters
    {
        int32_t m_nLayer = -1;
        int32_t m_nType = int32_t(kType);
        float m_rAmount = kDefaultAmount;
        int32_t m_fGaussian = 0;
        int32_t m_fMonochrome = 1;
        uint32_t m_nSeed = 0;
    };
    static constexpr long kShortBlock = 20;
    static_assert(sizeof(SParameters) == kShortBlock + 4);

    CSimpleNoiseDialog();
    ~CSimpleNoiseDialog() override;

    long SetupAdjustmentControls(int64_t value) override;
    long GetControlValue(long id, float& value) override;
    long HandleControlValueChange(long id, float value) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long ProcessOK() override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long DoAdjustment(CLayer* destination, CLayer* source, gCRect rect, long preview) override;
    long ShowCommandID() const override { return kShowCommand; }

    // Draws the seed for a showing: from the clock.
    virtual void SeedGenerator() { m_Seed.Randomize(); }
    CLayerNoise::SSettings Settings() const;

    SParameters m_sBlock;
    CRandom m_Seed;
    // The rows of one adjustment are split into this many jobs; 0 one per
    // processor.
    int32_t m_nWorkers = 0;

private:
    long Replay(const void* data, int64_t value);
};
