#pragma once
#include <cstdint>

#include "CToolBase.h"

// The paint roller. Its head carries a load of paint in the current colour
// and rolls it out as an even band with body that settles into the paper
// grain: thin paint catches on the grain's peaks and stays out of its
// valleys. It picks up wet paint and colour, most strongly near the ends of
// the head, and scrapes part of what lies there away, the more the harder
// it is pressed. Caps, corner sides and single dabs are broken up by a
// streaky lattice noise into ragged edges. Thinning makes the band flatter
// and quicker to run out; paint load sets how much paint the head starts
// with.
//
// Threads: PutToSurface runs on the stroke's workers and only reads the
// tool and its heads; everything that changes the roller runs on the
// interface thread while no piece is being rendered.
class CPaintRoller : public CToolBase
{
public:
    static constexpr uint32_t kSettingThinning = 3000000053u;
    static constexpr uint32_t kSettingPaintLoad = 3000000054u;

    CPaintRoller();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    // The head's width in pixels; the point is not read.
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override;
    long AutoCleanable() const override { return 1; }
    float SingleDabAspect() const override { return 0.2f; }
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override;
    float SizeLowLimit() override { return 3.0f; }
    float SizeHighLimit() override { return 400.0f; }
    float ToolAdvance(float pixelSize) override { return 0.125f * pixelSize + 1.0f; }
    float ExceptionSegmentAspect() const override { return 0.4f; }
    float StartSegmentAspect() const override { return 0.4f; }
    long NeedsMixFromSurface() const override { return 1; }
    void MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index) override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    // The streaky lattice noise at a 16.16 position, seeded by the first
    // word of the tool's generator: 0 to 65535.
    uint32_t Noise(int32_t x, int32_t y) const;

    float m_rPaintLoad = 0.5f;
    float m_rThinning = 0.5f;
    float m_rNoiseScale = 0.0f;
    float m_rSegSize = 0.5f;
    float m_rSegThinning = 0.5f;

private:
    // The size of the segment with the pressure effect applied.
    float SegmentSize() const;
    // The deposit profile q shaped into a ragged edge, in every piece but a
    // body segment.
    float Ragged(float q, float t, float y, float width) const;
};
