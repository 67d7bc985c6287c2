#pragma once
#include <cstdint>

#include "CToolBase.h"

// The felt pen. Its ink darkens: each channel laid is the smaller of the
// ink's and of what the canvas shows over white, so a light ink cannot
// cover a dark mark, and light inks load at mid lightness with less alpha.
// The tip widens with pressure (by the softness), picks up the colour under
// it and is refreshed with the loaded colour as it moves; wetness makes it
// bleed more, lay more strongly and fade thin paint it passes over. Solid
// ink switches to a covering ink.
//
// Threads: PutToSurface runs on the workers and writes only its own cell;
// the head, the loaded colour and the segment values change only on the
// interface thread between segments.
class CPenNew : public CToolBase
{
public:
    static constexpr uint32_t kSettingSoftness = 3000000055u;
    static constexpr uint32_t kSettingWetness = 3000000056u;
    static constexpr uint32_t kSettingSolidInk = 3000000067u;

    CPenNew();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override;
    float SizeLowLimit() override { return 0.0f; }
    float SizeHighLimit() override { return 50.0f; }
    float ToolAdvance(float pixelSize) override { return pixelSize / 8.0f + 1.0f; }
    float EndSegmentAspect() const override { return 2.0f; }
    float StartSegmentAspect() const override { return 2.0f; }
    long NeedsMixFromSurface() const override { return 1; }
    void MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index) override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    CPixel m_pxLoadedColour;
    float m_rWetness = 0.5f;
    float m_rSoftness = 0.5f;
    int32_t m_fSolidInk = 0;
    // The tip's width last computed, before the 2.5-pixel floor.
    float m_rLastPixelSize = 0.0f;
    float m_rSegSoftness = 0.5f;
    float m_rSegWetness = 0.5f;
    // The backbone's metallicity (0 .. 255), taken per segment so that the
    // workers never ask the backbone.
    int32_t m_nSegMetallicity = 0;

private:
    // The amount shaped by the segment kind (caps, corners, single dab).
    float ShapeAmount(float x, float y, float amount) const;
};
