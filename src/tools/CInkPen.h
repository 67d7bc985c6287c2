#pragma once
#include <cstdint>

#include "CToolBase.h"

class gCProgress;

// The calligraphy pen. For every stroke point it stamps a nib (an ellipse or
// a rectangle of its size, aspect and angle) as coverage into the stroke's
// transit, where a cell keeps the largest coverage any stamp gave it, so
// overlapping stamps do not build up. At the release it can smooth the path
// it drew, taper the pressure toward the ends and thicken the path with
// points between the stamps, and draw the whole stroke again from them;
// the engine then merges the coverage in the current colour with the pen's
// blend mode.
//
// Threads: a tall stamp is split into row chunks on the workers, each
// writing only its rows' transit; everything else, the class-wide values
// included, runs on the interface thread.
class CInkPen : public CToolBase
{
public:
    static constexpr uint32_t kSettingNibAspect = 3000000072u;
    static constexpr uint32_t kSettingFlatNib = 3000000074u;
    static constexpr uint32_t kSettingSmoothing = 3000000075u;
    static constexpr uint32_t kSettingAntiAlias = 3000000088u;
    static constexpr uint32_t kSettingTaper = 3000000058u;
    static constexpr uint32_t kSettingTaperBalance = 150159u;
    // Smoothing and taper below this are off.
    static constexpr float kInUse = 0.006f;
    // The redraw at the release renders at least this often.
    static constexpr uint32_t kRedrawRenderMs = 300;

    // One chunk of a threaded stamp.
    struct SThreadData
    {
        CInkPen* m_pTool = nullptr;
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcStamp;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        float m_rHalfLength = 0.0f;
        float m_rSine = 0.0f;
        float m_rCosine = 0.0f;
        float m_rMaxCoverage = 0.0f;
        float m_rAngle = 0.0f;
        int32_t m_fExtentsOnly = 0;
    };

    CInkPen();
    ~CInkPen() override;

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override {}
    float SingleDabAspect() const override { return m_rNibAspect; }
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    float CursorRotation(const CTabletPoint& point) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 0.5f; }
    float SizeHighLimit() override { return 150.0f; }
    float ToolAdvance(float size) override;
    long ContinuousFlow() const override { return 1; }
    long ContinuousFlowRegulation() const override { return 1; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;
    [[nodiscard]] long ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs) override;

    // One stamp at the current stroke point; the rectangle receives the
    // stamp's. extentsOnly marks the dirty area without writing; protect
    // protects the rectangle for undo first. 2, or the error of a failed
    // allocation.
    [[nodiscard]] virtual long StrokeMain(CLayerNavs* navs, gCRect& area, long extentsOnly, long protect);
    void StrokeMainChunk(CLayerNavs* navs, const gCRect& stamp, long firstRow, long endRow, float halfLength,
                         float sine, float cosine, float maxCoverage, float angle, long extentsOnly);
    static void ChunkThreadEntry(void* data);
    // Smooths, tapers and thickens the recorded stamps.
    void SmoothArray();
    // How the smoothing runs over `count` stamps: the amount X and its
    // octave λ, the widest stride K (before and after it is halved to fit
    // the stamps) and the first pass's weight P. No passes when X is below
    // 0.9 (m_nStride 0).
    struct SSmoothingPlan
    {
        float m_rX = 0.0f;
        float m_rLambda = 0.0f;
        long m_nWidestStride = 0;
        long m_nStride = 0;
        float m_rFirstWeight = 0.0f;
    };
    static SSmoothingPlan SmoothingPlan(float smoothing, long flatNib, float aspect, long count);

    float m_rNibAspect = 1.0f;
    int32_t m_fFlatNib = 0;
    float m_rSmoothing = 0.1f;
    int32_t m_fAntiAlias = 1;
    float m_rTaper = 0.0f;
    float m_rTaperBalance = 0.5f;
    // The nib length last computed, before its floor of 2 pixels.
    float m_rPixelSize = 0.0f;
    int32_t m_fRedrawing = 0;
    gCArray<CTabletPoint> m_aStrokePoints;
    gCArray<SThreadData> m_aThreadData;
    float m_rSegAspect = 1.0f;
    float m_rSegAngle = 0.0f;
    float m_rPrevSegAngle = 0.0f;

    // The finger-wheel value last applied, by whichever pen (symmetry copies
    // included) saw it first.
    static inline float rOldFingerWheelVal = 1.0f;
    // Whether the layer held transit paint when the first symmetry copy
    // finished its stroke.
    static inline long fHadTransit = 0;
    static const CStylusInputEffect sWheelEffect[3];
    static const CStylusInputEffect sRotationEffect[1];

private:
    // The stroke drawn again from the smoothed stamps (the redraw of the
    // release): 0, or a stamp's failure.
    [[nodiscard]] long Redraw(CCanvas* canvas, CLayerNavs* navs, const gCArray<CTabletPoint>& drawn);
    // The tool angle turned by the barrel rotation of the sample, 0 to 1.
    float RotatedAngle(const CTabletPoint& point) const;
};
