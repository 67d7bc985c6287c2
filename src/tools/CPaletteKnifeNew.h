#pragma once
#include <cstdint>

#include "CSmudgeNew.h"

// The palette knife. Its mode chooses how it works the paint:
//   0 flat blade and 1 angled blade scrape, pick up and spread paint
//     through the base engine's segment traversal with the knife's head;
//   2 soft smear, 3 blur and 4 mix-master are the smudge engine's blends.
// The mode is kept in the engine's blend type. A stroke keeps the mode it
// started with: switching renderers half way would mix the buffers of two
// of them, so a change takes effect at the next press.
//
// Threads: MixCellFromSurface and PutToSurface run on the stroke's workers
// and only read the tool; everything else runs on the interface thread.
class CPaletteKnifeNew : public CSmudgeNew
{
public:
    static constexpr uint32_t kSettingMode = 3000000096u;
    static constexpr uint32_t kSettingPaintLoad = 3000000054u;
    static constexpr uint32_t kSettingRotationLock = 3000000637u;
    // The texts of the five modes, and the control's second resource.
    static constexpr int32_t kModeTextList = 50130;
    static constexpr int32_t kModeControl = 50135;

    enum : long
    {
        kModeFlatBlade = 0,
        kModeAngledBlade = 1,
    };

    CPaletteKnifeNew();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float CalcLockedRotation() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override;
    long AutoCleanable() const override { return Blade() ? 1 : 0; }
    float SingleDabAspect() const override { return Blade() ? 0.05f : 1.0f; }
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override;
    float SizeLowLimit() override { return Blade() ? 4.0f : 3.0f; }
    float SizeHighLimit() override { return Blade() ? 120.0f : 150.0f; }
    float ToolAdvance(float pixelSize) override;
    long ContinuousFlow() const override { return Blade() ? 0 : 1; }
    long ContinuousFlowRegulation() const override { return StrokeBlendType() == kBlendSoft ? 1 : 0; }
    float ExceptionSegmentAspect() const override { return Blade() ? 0.1f : 1.0f; }
    float EndSegmentAspect() const override { return Blade() ? 0.1f : 1.0f; }
    float StartSegmentAspect() const override { return Blade() ? 0.1f : 1.0f; }
    float SingleDabRotation(const CTabletPoint& point) override { return CursorRotation(point); }
    long NeedsMixFromSurface() const override { return Blade() ? 1 : 0; }
    void MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index) override;
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    float DirectionSmoothing() override { return Blade() ? 5.0f : 3.0f; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;
    uint32_t CurrentSettingID(uint32_t storedID) const override;
    [[nodiscard]] long ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    [[nodiscard]] long ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs) override;

    // The lattice noise at a 16.16 position, seeded by the first word of the
    // tool's generator.
    uint32_t Noise(int32_t u, int32_t w) const;
    // This copy paints the mirror image of the primary tool.
    bool MirroredCopy() const;

    float m_rPaintLoad = 0.0f;
    float m_rLastProfileSize = -1.0f;
    int32_t m_nLastProfileMode = 0;
    // Turns, 0 .. 1.
    float m_rSmoothedRotation = 0.0f;
    int32_t m_fRebuildProfile = 0;
    // The mode the stroke in progress started with.
    int32_t m_nStrokeMode = 0;
    int32_t m_fInStroke = 0;

protected:
    long StrokeBlendType() const override { return m_fInStroke ? m_nStrokeMode : m_nBlendType; }

private:
    // The mode the stroke works in is a blade mode (0 or 1).
    bool Blade() const { return StrokeBlendType() <= kModeAngledBlade; }
    // The pixel size without storing it and without the engine's minimum.
    float BladePixelSize(const CTabletPoint& point);
    // The symmetric blade's second values, rebuilt for the segment size.
    void RebuildFlatPickUp();
    // The amount of a ragged end or single dab at (x along, y across).
    float RaggedAmount(float x, float y, float width, float amount) const;
    // Tells the interface the settings list changed shape.
    void SettingsChanged(uint32_t settingID);
};
