#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CImage16.h"
#include "CPaintCellNav.h"
#include "CToolBase.h"
#include "CTransitWriter.h"

// The airbrush. It lays no paint cells itself: every segment adds spray
// density to the stroke's transit coverage, which the renderer shows in the
// current colour while the stroke runs and the engine merges into the layer
// at the release with the blend mode and strength. The spray is a soft
// Gaussian spot stretched into an ellipse by the stylus tilt; part of it can
// be laid as spatter, small textured particles scattered over the spot, and
// hardness sharpens both. It keeps spraying while the stylus rests.
//
// Threads: the main spot of a tall segment is sprayed in row bands on the
// workers, each writing only its rows' coverage; the spatter, the tables and
// everything else run on the interface thread. In the stroke's segment loop
// the main spots without spatter are held and sprayed together, in row
// bands of all of them, each band laying its rows of every spot in the
// spots' order. The class-wide tables are shared by every airbrush and
// clone brush and rebuilt only at the start of a segment, before any band
// runs, and never while spots laid with the old ones are held.
class CAirBrushNew : public CToolBase
{
public:
    static constexpr uint32_t kSettingTilt = 3000000057u;
    static constexpr uint32_t kSettingTaper = 3000000058u;
    static constexpr uint32_t kSettingContinuousFlow = 3000000059u;
    static constexpr uint32_t kSettingSpatter = 3000000093u;
    static constexpr uint32_t kSettingHardness = 3000000111u;

    // The density table's entries (by squared scaled distance, the edge at
    // 3.5 standard deviations), the spatter table's and the particles.
    static constexpr int32_t kGaussEntries = 40000;
    static constexpr int32_t kSpatterEntries = 200;
    static constexpr int32_t kParticleCount = 8;
    static constexpr int32_t kParticleSide = 18;
    // The smallest tilt factor: an altitude of 0 would stretch the footprint
    // without end.
    static constexpr float kMinTiltFactor = 0.02f;

    // One row band of a segment's main spot.
    struct SThreadData
    {
        CAirBrushNew* m_pTool = nullptr;
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcSegment;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        float m_rRadius = 0.0f;
        float m_rSine = 0.0f;
        float m_rCosine = 0.0f;
        float m_rTilt = 1.0f;
        float m_rIntensity = 0.0f;
        // The segment's centre and hardness.
        float m_rX = 0.0f;
        float m_rY = 0.0f;
        float m_rHardness = 0.0f;
    };

    CAirBrushNew();
    ~CAirBrushNew() override;

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override {}
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    float CursorRotation(const CTabletPoint& point) override;
    float CursorTilt(const CTabletPoint& point) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 1.0f; }
    float SizeHighLimit() override { return 150.0f; }
    float ToolAdvance(float x) override;
    long ContinuousFlow() const override { return 1; }
    long ContinuousFlowRegulation() const override { return m_fRegulateFlow; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;
    // The class-wide tables for the segment's hardness and spatter, rebuilt
    // only where they are stale. The clone brush fills the density table
    // its own way.
    virtual void BuildLUT();

    // The particles drawn afresh from the tool's generator: 0, the size
    // error of an image, or 5 when one cannot be locked.
    [[nodiscard]] long BuildSubParticle();
    // The tilt factor of a tilt altitude: 1 a round spot, smaller stretches
    // it; never below kMinTiltFactor.
    float TiltFactor(float altitude) const;
    // The spray's intensity (0 .. 65535) for the pressures of the segment's
    // ends, through the weight's pressure effect.
    float Intensity(float p0, float p1);
    // The first `count` bands of m_aThreadData sprayed, on the workers and
    // this thread when more than one.
    void SprayMainSpot(long count);
    // What one thread keeps while it lays band after band: the row's
    // amounts, a walk for each column of tiles (so that each holds its
    // transit tile down the rows and from one spot to the next) and the
    // writer that hands the changed rows to the canvas once, at the end.
    struct SChunkScratch
    {
        std::vector<int32_t> amounts;
        // The same in 16 bits, and a byte of lanes within the spot for each
        // eight, where the fast growing takes them so.
        std::vector<uint16_t> packedAmounts;
        std::vector<uint8_t> insideLanes;
        // The band's rows' column bounds, x0 and x1 for each.
        std::vector<int32_t> rowBounds;
        std::vector<std::unique_ptr<CPaintCellNav>> walks;
        // For each walk, the row of tiles whose transit tile it holds and
        // that tile's first value (null where it holds none yet): a run in
        // that tile is found from these without asking the walk.
        struct SHeldTransit
        {
            int32_t tileRow = -1;
            uint16_t* values = nullptr;
        };
        std::vector<SHeldTransit> held;
        CPaintCellMap* map = nullptr;
        std::optional<CTransitWriter> writer;
        CLayerNavs* writerNavs = nullptr;
    };
    // Rows of the main spot (relative to the rectangle's top).
    // Each row visits only the columns the spot can reach, eight at a time
    // where the processor has AVX2; the tests clear m_fVectorRows to check
    // the portable form against it.
    void StrokeMainChunk(const SThreadData& band, SChunkScratch& scratch);
    // Bands of m_aThreadData taken one after another until none is left;
    // `data` is the tool.
    static void ChunkThreadEntry(void* data);
    // A segment's main spot held for the flush; enough held are laid at once.
    void HoldSpot(const SThreadData& spot);
    // The main spots held by the segment loop, laid in their order.
    void FlushHeldWork() override;
    // Row bands of the held spots' rows taken one after another until none
    // is left, each laying every held spot's rows within it in the spots'
    // order; `data` is the tool.
    static void HeldThreadEntry(void* data);
    // The spatter of one segment, on the calling thread.
    void StrokeSpatterChunk(CLayerNavs* navs, float X, float Y, float r, float s, float c, float G, float I);

    // --- Settings and per-segment values ---
    float m_rTaperDistance = 0.0f;
    float m_rTilt = 0.0f;
    // 1 when the continuous-flow setting is off.
    int32_t m_fRegulateFlow = 0;
    float m_rHardnessSetting = 0.0f;
    float m_rSpatterSetting = 0.0f;
    // The last spray diameter ToolPixelSize worked out, before its floor.
    float m_rLastPixelSize = 0.0f;
    gCArray<SThreadData> m_aThreadData;
    float m_rHardness = 0.0f;
    float m_rSpatter = 0.0f;
    // The bands of the segment being sprayed and the next one to take.
    long m_nBands = 0;
    std::atomic<long> m_nNextBand{0};
    // Main spots of segments laid in the segment loop without spatter, held
    // until the loop flushes them (each spot alone is too small to pay for
    // calling the workers, as most are), or until kMostHeldCells cells or
    // kMostHeld spots are held, so that a long loop's memory and delay stay
    // bounded. The held spots' rows (m_nHeldTop .. m_nHeldBottom) go to the
    // workers in bands of m_nHeldBandRows.
    std::vector<SThreadData> m_aHeld;
    int64_t m_nHeldCells = 0;
    int32_t m_nHeldTop = 0;
    int32_t m_nHeldBottom = 0;
    int32_t m_nHeldBandRows = 0;
    static constexpr int64_t kMostHeldCells = int64_t(1) << 22;
    static constexpr size_t kMostHeld = 512;

    // --- Class-wide ---
    static inline float m_rAirGauss[kGaussEntries] = {};
    static inline float m_rAirGaussZeroPoint = 0.0f;
    static inline float m_rSpatterLut[kSpatterEntries] = {};
    static inline std::array<CImage16, kParticleCount> m_aParticle;
    static inline long m_nLutRebuiltBy = 0;
    static bool m_fVectorRows;
    // Hardness and spatter of the last build; -1000 makes the first build
    // everything.
    static inline float m_rLastBuildHard = -1000.0f;
    static inline float m_rLastBuildSpat = -1000.0f;

    // Schlick's bias and gain; a bias toward 0 or of nothing is 0.
    static float Bias(float x, float b);
    static float Gain(float x, float g);

protected:
    // rand(): the generator's 28-bit draw as a real in [0, 1).
    float Draw() { return m_Random.NextReal(); }
    // The segment's footprint, clipped to the document; false when empty.
    bool Footprint(float X, float Y, float r, float s, float c, float G, gCRect& rect) const;
};
