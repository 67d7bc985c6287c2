#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "CImage.h"
#include "CImage16.h"
#include "CPaintCellMap.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CToolBase.h"
#include "gCArray.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CImNav16;
class CPaintCellNav;

// The engine of the tools that move the paint already on the layer instead
// of laying new paint. It keeps the base engine's stroke input but renders
// each segment with one of three blends, chosen by m_nBlendType:
//   2 soft: every pixel of the dab carries a paint cell picked up one step
//     behind it and smears it forward along the segment;
//   3 blur: the channels under the dab are blurred and mixed back in with a
//     round fall-off;
//   4 mix-master: particles of paint are lifted from random places in the
//     dab and put down at others (CSmudgeNewMixMaster.cpp).
// A derived tool sets the blend type and, before every segment, the
// per-segment values (m_rSeg...); the engine reads nothing else of its
// settings while it renders.
//
// Threads: the pixel work runs in row chunks on the pool's workers; the
// interface thread joins every phase before the next begins. Chunks share
// state only under m_mutex (scratch-map copies, the blur's channel values,
// the canvas's dirty rows). The blur images and the particle mask are
// class-wide: the program paints one stroke at a time, and symmetry copies
// are driven one after another.
class CSmudgeNew : public CToolBase
{
public:
    static constexpr uint32_t kSettingBlurAmount = 3000000055u;
    static constexpr uint32_t kSettingSmearCarry = 3000000097u;
    static constexpr uint32_t kSettingEdgeSoftness = 3000000090u;
    static constexpr uint32_t kSettingParticleSize = 3000000091u;
    static constexpr uint32_t kSettingParticleRandomness = 3000000092u;
    // The particle fall-off has an id (and so a label) of its own. It once
    // shared 3000000093 with the airbrush's spatter, then 3000000098 with
    // the sticker spray's variations button; tool data and scripts written
    // then may still name either.
    static constexpr uint32_t kSettingParticleFalloff = 3000000106u;
    static constexpr uint32_t kSettingParticleFalloffShared = 3000000093u;
    static constexpr uint32_t kSettingParticleFalloffFormer = 3000000098u;
    static constexpr uint32_t kSettingParticleTravel = 3000000094u;

    enum : long
    {
        kBlendSoft = 2,
        kBlendBlur = 3,
        kBlendMixMaster = 4,
    };

    // The particle mask's side; its pixel (i, j) stands for the point
    // (i/49·2 − 1, j/49·2 − 1) of the particle's unit disc.
    static constexpr int32_t kParticleMaskSide = 50;

    // A soft-blend buffer cell that carries nothing yet: a cell no real
    // paint takes.
    static CPaintCell EmptyMarker();
    static bool IsEmptyMarker(const CPaintCell& cell);

    // One row chunk of a soft-blend step. Rows are relative to the step's
    // clipped square.
    struct SSoftBlendThreadData
    {
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcCanvas;
        gCRect m_rcBuffer;
        float m_rX = 0.0f;
        float m_rY = 0.0f;
        float m_rRadius = 0.0f;
        long m_nFirstRow = 0;
        long m_nEndRow = 0;
        long m_nResult = 0;
    };

    // What the blur's sample chunks found under the dab: five flags (0 or
    // 1), then the one height, gloss and metallicity seen (−1 none yet).
    struct SChannelFlags
    {
        long m_fNotAllOpaque = 0;
        long m_fHasPaint = 0;
        long m_fHeightVaries = 0;
        long m_fGlossVaries = 0;
        long m_fMetalVaries = 0;
        long m_nHeight = -1;
        long m_nGloss = -1;
        long m_nMetal = -1;
    };

    struct SBlurBlendThreadData
    {
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcCanvas;
        gCRect m_rcImage;
        SChannelFlags* m_pFlags = nullptr;
        long m_nFirstRow = 0;
        long m_nEndRow = 0;
        long m_nResult = 0;
    };

    // One row chunk of a buffered particle: its rows are relative to the
    // destination rectangle.
    struct SMixMasterThreadData
    {
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcSource;
        gCRect m_rcDest;
        float m_rDestX = 0.0f;
        float m_rDestY = 0.0f;
        float m_rMaskAngle = 0.0f;
        CPaintCellMap::CPaintCellTileNav* m_pBuffer = nullptr;
        long m_nFirstRow = 0;
        long m_nEndRow = 0;
        long m_nResult = 0;
    };

    // The buffered mix-master's run of particles.
    struct SMixMasterParticleThreadData
    {
        CLayerNavs* m_pNavs = nullptr;
        long m_fThreadRows = 1;
        long m_nFirstParticle = 0;
        long m_nParticleCount = 0;
    };

    CSmudgeNew();
    ~CSmudgeNew() override;

    void ResetTool() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override {}
    [[nodiscard]] long SaveLocalToolData(gCStream&) override { return 0; }
    [[nodiscard]] long LoadLocalToolData(gCStream&, long) override { return 0; }
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 3.0f; }
    float SizeHighLimit() override { return 150.0f; }
    float ToolAdvance(float pixelSize) override;
    long ContinuousFlow() const override { return 1; }
    long ContinuousFlowRegulation() const override { return StrokeBlendType() == kBlendSoft ? 1 : 0; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;
    [[nodiscard]] long ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs) override;

    // --- Soft blend (CSmudgeNewSoft.cpp) ---
    [[nodiscard]] long DoBlendTypeSoft(CLayerNavs* navs, gCRect& area);
    [[nodiscard]] long SoftBlendAccumChunk(CLayerNavs* navs, const gCRect& canvas, const gCRect& buffer,
                                           const gCRPoint& position, long firstRow, long endRow);
    [[nodiscard]] long SoftBlendApplyChunk(CLayerNavs* navs, const gCRect& canvas, const gCRect& buffer,
                                           const gCRPoint& position, float radius, long firstRow, long endRow);
    static void SoftBlendAccumThreadEntry(void* engine, void* data);
    static void SoftBlendApplyThreadEntry(void* engine, void* data);
    // Both in one job, for a step whose pick-up reads only the chunk's own
    // rows.
    static void SoftBlendStepThreadEntry(void* engine, void* data);

    // --- Blur blend (CSmudgeNewBlur.cpp) ---
    [[nodiscard]] long DoBlendTypeBlur(CLayerNavs* navs, gCRect& area);
    [[nodiscard]] long BlurBlendSampleChunk(CLayerNavs* navs, const gCRect& canvas, const gCRect& image,
                                            SChannelFlags& flags, long firstRow, long endRow);
    [[nodiscard]] long BlurBlendApplyChunk(CLayerNavs* navs, const gCRect& canvas, const gCRect& image,
                                           const SChannelFlags& flags, long firstRow, long endRow);
    static void BlurBlendSampleThreadEntry(void* engine, void* data);
    static void BlurBlendApplyThreadEntry(void* engine, void* data);

    // --- Mix-master (CSmudgeNewMixMaster.cpp) ---
    [[nodiscard]] long DoBlendTypeMixMaster(CLayerNavs* navs, gCRect& area);
    [[nodiscard]] long DoBlendTypeMixMasterSingleThread(CLayerNavs* navs, gCRect& area);
    [[nodiscard]] long BuildSubParticle();
    [[nodiscard]] long MixMasterParticleChunk(SMixMasterParticleThreadData& data);
    [[nodiscard]] long MixMasterSample(CLayerNavs* navs, const gCRect& source, const gCRect& dest,
                                       const gCRPoint& destCentre, CPaintCellMap::CPaintCellTileNav& buffer,
                                       long firstRow, long endRow);
    [[nodiscard]] long MixMasterApply(CLayerNavs* navs, const gCRect& dest, const gCRPoint& destCentre,
                                      CPaintCellMap::CPaintCellTileNav& buffer, float maskAngle, long firstRow,
                                      long endRow);
    static void MixMasterSampleThreadEntry(void* engine, void* data);
    static void MixMasterApplyThreadEntry(void* engine, void* data);

    // What a selection mask value leaves of a change: 65025 for none
    // masked, below 255 for unselected.
    static int32_t Openness(uint16_t v) { return (255 - (v & 255)) * (255 - (v >> 8)); }
    // A pixel paint is not taken from: 0xFF in either byte of its mask value.
    static bool Unselected(uint16_t v) { return (v >> 8) == 0xFF || (v & 0xFF) == 0xFF; }
    // The Gaussian fall-off at a squared distance 0 .. 1.
    static float Gauss(float d)
    {
        const long i = std::lround(d * 9999.0f);
        return m_rGaussLut[std::clamp(i, 0L, long(kGaussLutSize - 1))];
    }
    // Where one particle of the mix-master is lifted and put down.
    struct SParticle
    {
        gCRPoint m_ptSource;
        gCRPoint m_ptDest;
        gCRect m_rcSource;
        gCRect m_rcDest;
        float m_rMaskAngle = 0.0f;
    };
    // The particle's centres and rectangles for a dab at `dab` from its two
    // drawn offsets, clipped together to the canvas of that size: false
    // when the particle is skipped.
    bool PlaceParticle(SParticle& particle, const gCRPoint& dab, const gCRPoint& sourceOffset,
                       const gCRPoint& destOffset, float radius, int32_t width, int32_t height) const;
    // The particle radius and count for a dab of pixel size S.
    float ParticleRadius(float pixelSize) const;
    long ParticleCount(float pixelSize) const;
    // The mean of this segment's and the previous segment's weight factor.
    float MeanWeightFactor() const { return (m_rWeightFactor + m_rPrevWeightFactor) / 2.0f; }

    // --- Members ---
    int32_t m_nBlendType = 0;
    // The dab diameter ToolPixelSize last computed, before its minimum of 3.
    float m_rLastPixelSize = 0.0f;
    int32_t m_fClearSmearBuffer = 1;
    // The soft blend's carried paint, one cell per pixel of the step square.
    CPaintCellMap::CPaintCellTile m_tileSmear;
    // One buffer per particle of the buffered mix-master.
    std::vector<std::unique_ptr<CPaintCellMap::CPaintCellTile>> m_aParticleTiles;
    float m_rBlurAmount = 0.1f;
    float m_rSmearCarry = 0.2f;
    float m_rEdgeSoftness = 1.0f;
    float m_rParticleSize = 0.5f;
    float m_rParticleRandomness = 0.0f;
    float m_rParticleFalloff = 0.5f;
    float m_rParticleTravel = 0.5f;
    gCArray<SSoftBlendThreadData> m_aSoftBlendThreadData;
    gCArray<SBlurBlendThreadData> m_aBlurBlendThreadData;
    gCArray<SMixMasterThreadData> m_aMixMasterThreadData;
    // The values of the segment being rendered.
    float m_rSegEdgeSoftness = 1.0f;
    float m_rSegParticleSize = 0.5f;
    float m_rSegParticleRandomness = 0.0f;
    float m_rSegParticleFalloff = 0.5f;
    float m_rSegParticleTravel = 0.5f;
    float m_rSegToolSize = 0.5f;
    float m_rWeightFactor = 1.0f;
    float m_rSegBlurAmount = 0.1f;
    float m_rSegSmearCarry = 0.2f;
    float m_rPrevWeightFactor = 1.0f;

    // --- Class-wide ---
    static inline CImage16 m_imParticleMask{long(0)};
    static inline CImage m_imBlurAR{long(0)};
    static inline CImage m_imBlurGB{long(0)};
    static inline CImage m_imBlurBumpShine{long(0)};
    static inline CImage16 m_imBlurReflect{long(0)};
    // The randomness and fall-off the particle mask was last built for.
    static inline float m_rOldPartRand = -1.0f;
    static inline float m_rOldPartFall = -1.0f;

protected:
    // The blend a stroke renders with: the blend type, unless a derived
    // tool holds the type its stroke started with.
    virtual long StrokeBlendType() const { return m_nBlendType; }

    // How many row chunks a rectangle of that many rows and columns is cut
    // into (1: it stays on the calling thread), and the rows of each.
    static long ChunkCount(long rows, long columns);
    static long RowsPerChunk(long rows, long chunks, long least);
    // Cuts `rows` rows into records of `per` rows, at most `chunks` of them,
    // made by make(record, first row, end row) into the array (resized to
    // `chunks`): 0, or the failure to resize it. `used` receives how many
    // were made.
    template <class Record, class Make>
    [[nodiscard]] static long MakeChunks(gCArray<Record>& records, long chunks, long rows, long per, long& used,
                                         Make&& make)
    {
        used = 0;
        if (long r = records.SetSize(chunks, -1))
            return r;
        for (long first = 0; first < rows && used < chunks; first += per, ++used)
            make(records.GetData()[used], first, std::min(first + per, rows));
        return 0;
    }
    // Runs the entry over the first `used` records in one thread group and
    // joins it: 0, the first record's failure in row order, or the failure
    // to start a job.
    template <class Record> [[nodiscard]] long RunChunks(gCArray<Record>& records, long used, void (*entry)(void*, void*))
    {
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (long k = 0; k < used; ++k)
        {
            records.GetData()[k].m_nResult = 0;
            if (long r = group.RunThread(entry, this, &records.GetData()[k]))
            {
                group.WaitForThreads();
                return r;
            }
        }
        group.WaitForThreads();
        for (long k = 0; k < used; ++k)
            if (long r = records.GetData()[k].m_nResult)
                return r;
        return 0;
    }

    // The selection's openness at x of the mask's row (65025 without a mask
    // or beyond it); below 255 the cell is left.
    static int32_t OpennessAt(const CImNav16* mask, const uint16_t* maskRow, int32_t x);
    // A cell about to change that is only partly selected: its tile is kept
    // in the scratch map first. False when that failed (the cell is then
    // left), the first failure noted in result.
    [[nodiscard]] bool KeepIfPartly(CLayerNavs* navs, int32_t open, int32_t x, int32_t y, long& result);
    // The canvas's size, held to the layer's cells.
    void PaintArea(CLayerNavs* navs, int32_t& width, int32_t& height) const;
    // The undo protection of the rectangle: 0 or the canvas's failure.
    [[nodiscard]] long Protect(CLayerNavs* navs, const gCRect& area);
    // The paper colour the preserve-transparency rule shows.
    CPixel PaperColour() const;
    // Under the tool mutex: the stroke's scratch map holds a copy of the
    // layer's tile under (x, y) before a partly selected cell of it changes.
    [[nodiscard]] long KeepScratchTile(CLayerNavs* navs, int32_t x, int32_t y);
    // A changed row's extent into the canvas's dirty-row tables, and the
    // chunk's rows into its dirty rows; under the tool mutex when locked.
    // MarkRow widens top..bottom, the chunk's changed rows, by the row; a
    // row where nothing changed (right < 0) marks nothing.
    void MarkRow(int32_t row, int32_t left, int32_t right, bool locked, int32_t& top, int32_t& bottom);
    void MarkRows(int32_t top, int32_t bottom, bool locked);

private:
    // The dab's radius for the blur's apply chunks and the mix-master's
    // chunks, computed once on the calling thread before they start.
    float m_rChunkRadius = 0.0f;
    // The particle radius and mix strength the mix-master's chunks share.
    float m_rChunkParticle = 0.0f;
    float m_rChunkStrength = 0.0f;
    // --- Steps of the mix-master ---
    struct SFrame;
    // An offset of a random length up to `reach` in a random direction:
    // two steps of the generator.
    gCRPoint DrawOffset(float reach);
    SFrame Frame(const SParticle& particle, const gCRPoint& dab, float h, float radius, float strength) const;
    [[nodiscard]] long MixParticleDirect(CLayerNavs* navs, const SParticle& particle, const SFrame& frame,
                                         int32_t& top, int32_t& bottom);
};

// The preserve-transparency rule of the smudge blends: the cell keeps the
// alpha it had before the mix, and paint taken away shows the paper.
void SmudgeKeepAlpha(uint32_t alphaBefore, CPaintCell& cell, CPixel paper);
