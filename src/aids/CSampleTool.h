#pragma once
#include <cstdint>

#include "CSampleToolFace.h"
#include "CToolBase.h"

// The colour sampler. It paints nothing and holds only its two settings:
// while it is current the canvas's press runs its own loop, which takes the
// colour under the pointer (and, for an unlit sample, the paint's metallic
// value) as the current colour.
class CSampleTool : public CToolBase, public CSampleToolFace
{
public:
    static constexpr uint32_t kSettingCurrentLayer = 0xB2D05E44u;
    static constexpr uint32_t kSettingLitSample = 0xB2D05E45u;

    CSampleTool();
    ~CSampleTool() override;

    void ResetTool() override;
    // The two flags, 4 bytes each.
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    // A block of length 0 keeps both flags; each flag is read when it lies
    // inside the block.
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 1.0f; }
    float SizeHighLimit() override { return 1.0f; }
    float ToolAdvance(float) override { return 1.0f; }
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    long SamplesCurrentLayer() const override { return m_fCurrentLayer; }
    long SamplesLit() const override { return m_fLitSample; }

    int32_t m_fCurrentLayer = 0;
    int32_t m_fLitSample = 1;
};
