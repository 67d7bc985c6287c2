#pragma once
#include <cstdint>

#include "CTabletPoint.h"
#include "CToolBase.h"
#include "gCArray.h"

// The pencil. In head mode (continuous flow off) the stroke engine renders
// each segment with the head and the pencil lays graphite in linear light:
// the paper grain shows through, pressure and softness darken, paint under
// the lead is scraped down and the cell is left dry; with tilt on, a tilted
// stylus turns the lead's line to the tilt and shades with its side.
//
// In continuous flow it does not use the head: each segment stamps one round
// Gaussian dab of coverage at its end point into the layer's transit, which
// the engine merges into the layer with the current colour when the stroke
// ends; the points are recorded, and with smoothing on the finished stroke
// is drawn again from smoothed points.
//
// Threads: head-mode PutToSurface runs on the stroke's workers and writes
// only its cell; continuous-flow dabs are drawn on the interface thread,
// taking the tool's mutex for the undo copy of a partly selected tile.
class CPencilNew : public CToolBase
{
public:
    static constexpr uint32_t kSettingSoftness = 3000000055u;
    static constexpr uint32_t kSettingTilt = 3000000057u;
    static constexpr uint32_t kSettingSmoothing = 3000000075u;
    static constexpr uint32_t kSettingContinuousFlow = 3000000095u;
    // Below this smoothing the live stroke is kept as drawn.
    static constexpr float kRedrawSmoothing = 0.006f;

    CPencilNew();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override;
    float SizeLowLimit() override { return 2.0f; }
    float SizeHighLimit() override { return 8.0f; }
    float ToolAdvance(float pixelSize) override { return m_fContinuousFlow ? 1.0f : pixelSize / 4.0f + 1.0f; }
    long ContinuousFlow() const override { return m_fContinuousFlow; }
    long ContinuousFlowRegulation() const override { return 1; }
    float EndSegmentAspect() const override { return 2.0f; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    // Head mode lays a row's run of cells eight at a time where the
    // processor has the wide lanes, the same cells as PutToSurface.
    bool LaysCellRuns() const override { return true; }
    void PutCellRun(const CCellRun& run) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;
    // Redraws a smoothed continuous-flow stroke, then always finishes the
    // stroke as the base does (count, random words, transit merge).
    [[nodiscard]] long ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs) override;
    // One continuous-flow dab at the segment's end point. With replay it
    // only marks where the live stroke was; with protect the canvas first
    // protects the dab's rectangle for undo. 2: the tool drew the segment.
    [[nodiscard]] virtual long StrokeMain(CLayerNavs* navs, gCRect& area, long replay, long protect);

    // Smooths recorded points in place (nothing below three points or a
    // smoothing of 0.045).
    void SmoothArray(gCArray<CTabletPoint>& points) const;

    float m_rTilt = 0.0f;
    float m_rSoftness = 0.5f;
    int32_t m_fContinuousFlow = 0;
    float m_rSmoothing = 0.3f;
    // The width last computed in continuous flow, before the 3-pixel floor.
    float m_rLastPixelSize = 0.0f;
    int32_t m_fRedrawing = 0;
    gCArray<CTabletPoint> m_aStrokePoints;
    float m_rSegSoftness = 0.5f;
    // The current colour and metallicity (0 .. 255), taken per segment so
    // that the workers never ask the backbone.
    CPixel m_pxSegColour;
    int32_t m_nSegMetallicity = 0;

    // Whether the layer held transit paint when the first copy of the tool
    // completed its stroke; shared by the symmetry copies.
    static inline int32_t fHadTransit = 0;

private:
    // The lead's amount at (x along, y across) of a segment the given width
    // across: the head's value, shaped at caps, corners and single dabs.
    float LeadAmount(float x, float y, float width);
    // A head-mode stroke operation (kind 0 start, 1 body, 2 end), with the lead's line turned to the tilt
    // when tilt is on and the stylus tilted.
    [[nodiscard]] long HeadModeStep(int kind, CLayerNavs* navs, gCRect& area);
    // The continuous-flow dab's coverage written into the transit over the
    // rectangle; the touched area becomes dirty.
    [[nodiscard]] long StampDab(CLayerNavs* navs, const gCRect& rect, float cx, float cy, float radius, float strength,
                                long replay);
    // The redraw of the finished stroke from the copy of its points.
    [[nodiscard]] long Redraw(CCanvas* canvas, CLayerNavs* navs);
};
