#pragma once
#include <cstdint>
#include <memory>

#include "CAdjustmentDlgBase.h"

// The blur dialog: one radius slider, a Gaussian blur of the layer as the
// renderer draws it alone. Applied, recorded and replayed as
// "LayerAdjustment" with type 2 and the key "Blur Radius:".
class CBlurDlg : public CAdjustmentDlgBase
{
public:
    static constexpr int32_t kPanelID = 122120;
    static constexpr long kShowCommand = long(0xB2DFA0A8);
    static constexpr uint32_t kType = 2;
    static constexpr long kRadiusSlider = long(0xB2D05F96);
    static constexpr uint32_t kPixelUnit = 0xB2D05F0F;
    static constexpr float kDefaultRadius = 4.0f;
    static constexpr float kMaximumRadius = 100.0f;
    // The button codes that drop the preview scratch.
    static constexpr uint32_t kCodeOK = 0x73694F4B;
    static constexpr uint32_t kCodeNo = 0x73694E4F;

    // The apply message's parameters, as the undo record keeps them.
    struct SParameters
    {
        int32_t m_nLayer = -1;
        int32_t m_nType = int32_t(kType);
        float m_rRadius = kDefaultRadius;
    };
    static_assert(sizeof(SParameters) == 12);

    CBlurDlg();
    ~CBlurDlg() override;

    long SetupAdjustmentControls(int64_t value) override;
    long GetControlValue(long id, float& value) override;
    long HandleControlValueChange(long id, float value) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long ProcessButton(uint32_t code) override;
    long ProcessOK() override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long DoAdjustment(CLayer* destination, CLayer* source, gCRect rect, long preview) override;
    long ShowCommandID() const override { return kShowCommand; }

    float m_rRadius = kDefaultRadius;
    std::unique_ptr<CImage> m_pScratch;

private:
    // The apply message's block: from the dialog's own send (data the
    // dialog, the block's address in the value) or from a redo (data the
    // block, the value its length). Null when neither.
    long Replay(const void* data, int64_t value);
};
