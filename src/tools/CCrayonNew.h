#pragma once
#include <cstdint>

#include "CToolBase.h"

// The crayon: a waxy mark that catches the paper grain's tops, the more of
// it the firmer the pressure (squared). It never leaves paint wet and
// scrapes part of the height it passes over. In the blended style its head
// remembers colour: it picks up what lies under it, is refreshed with the
// current colour by pressure, and at each load the new colour goes under
// what the head still holds. In the speckled style it picks up nothing and
// lays its colour in linear light with a random gloss and metallicity per
// cell, drawn from the cell's position so that every worker count gives the
// same cells.
//
// Threads: PutToSurface runs on the workers and writes only its own cell;
// the head, the profiles and the segment values change only on the
// interface thread between segments.
class CCrayonNew : public CToolBase
{
public:
    static constexpr uint32_t kSettingStyle = 4903u;
    static constexpr uint32_t kSettingSoftness = 3000000055u;
    // The text list of the two styles: blended, speckled.
    static constexpr int32_t kStyleTextList = 150130;

    CCrayonNew();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    // The profiles follow the effective size per segment.
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 2.5f; }
    float SizeHighLimit() override { return 75.0f; }
    float ToolAdvance(float pixelSize) override { return pixelSize / 8.0f + 1.6f; }
    float EndSegmentAspect() const override { return 2.0f; }
    float StartSegmentAspect() const override { return 2.0f; }
    long NeedsMixFromSurface() const override { return m_fSpeckled ? 0 : 1; }
    void MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index) override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    float m_rSoftness = 0.5f;
    float m_rSegSoftness = 0.5f;
    // The effective size the head profiles were last built for.
    float m_rLastProfileSize = -1.0f;
    int32_t m_fSpeckled = 0;
    // The backbone's colour and metallicity (0 .. 255), taken per segment so
    // that the workers never ask the backbone.
    CPixel m_pxSegColour;
    int32_t m_nSegMetallicity = 0;
};
