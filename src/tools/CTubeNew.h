#pragma once
#include <cstdint>

#include "CToolBase.h"

// The paint tube. It squeezes thick wet paint straight from the tube: a
// raised band with a rounded cross-section that pushes wet paint already
// there aside, a fine grain everywhere and, under firm pressure, soft ridges
// across the stroke that curve like the paint's flow; the end of a stroke
// is a round, noisy heap and a tap a swirled blob. It paints with the
// current colour and never picks paint up.
//
// Threads: PutToSurface runs on the stroke's workers and only reads the
// tool; the tables and the colour of the stroke are set on the interface
// thread before the workers run.
class CTubeNew : public CToolBase
{
public:
    CTubeNew();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override {}
    // 0.4 of the full width at no pressure, the full width at full pressure.
    float ToolPixelSize(const CTabletPoint& point) override;
    void SetupDerivedTool() override;
    float SizeLowLimit() override { return 4.0f; }
    float SizeHighLimit() override { return 75.0f; }
    float ToolAdvance(float pixelSize) override { return pixelSize * 0.125f + 1.6f; }
    // Takes the current colour and metallicity for the segment's workers.
    void RebuildToolHead() override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    // The one-dimensional lattice noise of a 16.16 position, seeded by the
    // first word of the tool's generator: 0 to 65535.
    uint32_t Noise1(int32_t u) const;
    // The two-dimensional one.
    uint32_t Noise2(int32_t u, int32_t w) const;

    // The squeezed band's cross profile: 0 at both edges, 1 in the middle.
    float m_rCrossProfile[kHeadCells] = {};

private:
    // The push-aside share of the cell's height, the heap height and the
    // deposit profile as the segment kind shapes them.
    struct SShape
    {
        float m_rPush = 0.0f;
        int64_t m_nHeap = 0;
        float m_rProfile = 0.0f;
    };
    void ShapeByKind(SShape& shape, float x, float y, float width, uint32_t coverage, float semicircle) const;
    void ShapeSingleDab(SShape& shape, float x, float y, float width, uint32_t coverage, float pressure,
                        int64_t& height) const;
    // The heap with the grain and, under firm pressure, the ridges.
    int64_t Ridged(int64_t heap, float x, float y, float width, float pressure) const;
    // The cloud noise that roughens the heaps, at a cell of the segment.
    float HeapNoise(float x, float y, float width) const;

    CPixel m_pxSegColour;
    int32_t m_nSegMetal = 0;
};
