#pragma once
#include <cstdint>

#include "CToolBase.h"

// Chalk: the current colour laid dry, catching the paper grain's tops the
// more the firmer the pressure, with a random gloss and metallicity per
// cell drawn from the cell's position (the same for every worker count).
// No head memory, no pick-up; it never leaves paint wet and scrapes part
// of the height it passes over. The tool factory makes none: the class is
// complete but no toolbox offers it.
//
// Threads: PutToSurface runs on the workers and writes only its own cell;
// the colour and metallicity it lays are taken per segment on the interface
// thread.
class CChalkNew : public CToolBase
{
public:
    CChalkNew();

    void SetupInputEffects() override;
    // Takes the colour and metallicity the segment lays, so that the
    // workers never ask the backbone.
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    // The head's colours are never read.
    void LoadToolHead() override {}
    void SetupDerivedTool() override;
    float SizeLowLimit() override { return 2.5f; }
    float SizeHighLimit() override { return 75.0f; }
    float ToolAdvance(float pixelSize) override { return 0.125f * pixelSize + 1.6f; }
    float EndSegmentAspect() const override { return 2.0f; }
    float StartSegmentAspect() const override { return 2.0f; }
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    CPixel m_pxSegColour;
    float m_rSegMetallicity = 0.0f;
};
