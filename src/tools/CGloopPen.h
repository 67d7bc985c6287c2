#pragma once
#include <cstdint>

#include "CToolBase.h"

// The gloop pen lays thick, blobby gel. Each stroke point adds a soft
// Gaussian field, stretched by the stylus tilt and modulated by the paper
// grain, to the transit of the layer's cells; overlapping stamps add up
// toward saturation. At the stroke's end the engine merges the transit in
// the current colour, and the tool's merge parameters turn the field into
// the gloop's look: nothing below a threshold, a sharp rim just above it
// and a lighter body inside.
//
// Threads: a stamp's rows are split over the pool's workers, which write
// disjoint rows of the transit and touch the canvas's dirty area and the
// stroke's tile copies only under the tool mutex.
class CGloopPen : public CToolBase
{
public:
    static constexpr uint32_t kSettingRise = 3000000077u;
    static constexpr uint32_t kSettingRim = 3000000078u;
    static constexpr uint32_t kSettingFall = 3000000079u;
    static constexpr uint32_t kSettingBody = 3000000080u;
    // The gloop's blend mode when it is made or reset.
    static constexpr int32_t kDefaultBlendMode = 27;
    // The tilt altitude a stamp is taken at, at least: an altitude of 0
    // would make the stamp's box infinite.
    static constexpr float kMinTilt = 0.01f;
    // A stamp's peak at full strength: the whole transit range, so that
    // the strength is the share of full coverage one stamp lays at its
    // centre. The merge paints from half coverage on; with a peak of 20000
    // even a full-strength stamp lies below that, and only where three or
    // more stamps pile up does anything show: a default stroke would leave
    // nothing or a hairline.
    static constexpr float kFullAmplitude = 65535.0f;

    // One chunk of a threaded stamp.
    struct SThreadData
    {
        CGloopPen* m_pTool = nullptr;
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcStamp;
        // Counted from the stamp rectangle's top; the end is exclusive.
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        float m_rHalfSize = 0.0f;
        float m_rSine = 0.0f;
        float m_rCosine = 1.0f;
        float m_rTilt = 1.0f;
        float m_rAmplitude = 0.0f;
        long m_nResult = 0;
    };

    CGloopPen();
    ~CGloopPen() override = default;

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    // The stamp's size in pixels, at least 3.
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override {}
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 1.0f; }
    float SizeHighLimit() override { return 150.0f; }
    float ToolAdvance(float pixelSize) override { return 0.0625f * pixelSize + 1.0f; }
    long ContinuousFlow() const override { return 1; }
    long ContinuousFlowRegulation() const override { return 0; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    // One stamp: 2, the tool drew it itself, or a failure.
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    // Rows firstRow .. endRow (exclusive, from the rectangle's top) of one
    // stamp into the transit: 0, or 5 when a tile copy could not be made.
    [[nodiscard]] long StrokeMainChunk(CLayerNavs* navs, const gCRect& stamp, long firstRow, long endRow,
                                       float halfSize, float sine, float cosine, float tilt, float amplitude);
    static void ChunkThreadEntry(void* tool, void* data);

    // The stamp size last computed, before its lower bound of 3.
    float m_rPixelSize = 0.0f;
    gCArray<SThreadData> m_aThreadData;
    float m_rSegStrength = 0.0f;
    // The stamps laid since the tool was made, for the benches.
    long m_nStamps = 0;

private:
    // The paper extents under the stamp, as the engine keeps them for its
    // segments: 0, or a job's failure.
    [[nodiscard]] long StampPaperExtents(CLayerNavs* navs, const gCRect& stamp, float size);
    void SetDefaults();
    // The stamp's rectangle around (px, py), held to the canvas; its right
    // and bottom are inclusive.
    gCRect StampBox(float px, float py, float h, float T, float c, float s) const;
    // The stamp's rows on the calling thread or in chunks on the pool: 0, or
    // the first failure.
    [[nodiscard]] long RunStamp(CLayerNavs* navs, const gCRect& stamp, float h, float s, float c, float T, float A);
};
