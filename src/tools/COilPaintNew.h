#pragma once
#include <cstdint>

#include "CToolBase.h"
#include "LatticeNoise.h"

// The oil brush. Its head carries a load of paint that it lays with body,
// streaked by its bristles; where the canvas holds wet paint it picks the
// paint and its colour up, so strokes drag and mix what is laid. With no
// load it is a dry brush that smears what is there. Thinning makes the
// paint flatter, more transparent and quicker to lose its pigment.
//
// Threads: PutToSurface runs on the stroke's workers and only reads the
// tool and its head; everything else runs on the interface thread between
// the workers' runs.
class COilPaintNew : public CToolBase
{
public:
    static constexpr uint32_t kSettingThinning = 3000000053u;
    static constexpr uint32_t kSettingPaintLoad = 3000000054u;
    static constexpr uint32_t kSettingDryPaint = 3000000064u;
    static constexpr uint32_t kSettingHeadAspect = 3000000072u;
    static constexpr uint32_t kSettingSquareEnds = 3000000074u;
    static constexpr uint32_t kSettingBristleTexture = 150158u;

    COilPaintNew();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override;
    long AutoCleanable() const override { return 1; }
    float SingleDabAspect() const override { return m_rHeadAspect; }
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    float CursorSize(const CTabletPoint& point) override;
    float CursorRotation(const CTabletPoint& point) override;
    void SetupDerivedTool() override;
    float SizeLowLimit() override { return 1.6f; }
    float SizeHighLimit() override { return 120.0f; }
    float ToolAdvance(float pixelSize) override { return pixelSize / 10.0f + 0.6f; }
    float EndSegmentAspect() const override { return 2.0f * m_rHeadAspect + (m_fSquareEnds ? 0.3f : 0.0f); }
    float SingleDabSize(const CTabletPoint& point) override { return CursorSize(point); }
    float SingleDabRotation(const CTabletPoint& point) override { return CursorRotation(point); }
    long SquareEnds() const override { return m_fSquareEnds; }
    long NeedsMixFromSurface() const override { return 1; }
    // A cell samples both heads, shapes, builds body and blends colour:
    // some 40 ns, against the few the work split reckons with.
    // The blank cells a dry head passes by cost next to nothing.
    int64_t TraverseCellWeight() const override { return m_fBlankCellsStay ? 1 : 8; }
    // The segment's cells with the heads' lanes laid out once for them.
    [[nodiscard]] long TraverseSegment(CLayerNavs* navs, uint32_t mode, const gCRPoint& crossing) override;
    void MixFromSurface(CLayerNavs* navs) override;
    void MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index) override;
    void MixCellsFromSurface(const CPaintCell* surfaces, const bool* onCanvas) override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    // A row's cells come a tile's stretch at a time, their places, grain
    // and coverage worked out for the stretch at once, when the head is
    // sampled eight cells at a time (see m_fCellRuns): the cells a cell at
    // a time would lay, without a call through the tool for each.
    bool LaysCellRuns() const override { return m_fCellRuns; }
    void PutCellRun(const CCellRun& run) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    // The lattice noise at a 16.16 position, seeded by the first word of
    // the tool's generator.
    uint32_t Noise(int32_t u, int32_t w) const;

    float m_rPaintLoad = 0.5f;
    float m_rThinning = 0.25f;
    // In 16.16 units: the noise's step from one head cell to the next.
    float m_rNoiseStep = 0.0f;
    // The current colour, taken once per pick-up pass for its cells.
    CPixel m_pxPassColour;
    int32_t m_fDryPaint = 0;
    int32_t m_fSquareEnds = 0;
    float m_rHeadAspect = 1.0f;
    float m_rBristleTexture = 0.5f;
    float m_rSegAspect = 1.0f;
    // Turns, 0 .. 1.
    float m_rSegRotation = 0.0f;
    float m_rSegThinning = 0.25f;
    float m_rPrevRotation = 0.0f;
    float m_rPrevThinning = 0.0f;
    float m_rWidthRotation = 0.0f;
    float m_rWidthModulation = 0.0f;
    int32_t m_nWidthSegment = 0;

    // What every cell of a segment's PutToSurface shares.
    struct SLayValues
    {
        float T, l, flatten;
        bool shaped, dry;
        int32_t paperMax0, paperMax1, paperMin0, paperMin1;
    };
    // What of a cell's laying its canvas cell does not change: the head's
    // alpha under the coverage and amount (Kd), the paper's extremes there
    // and the head's height as it builds body (Dh).
    struct SCellTerms
    {
        int32_t Kd, gmin, gmax;
        int64_t Dh;
    };

private:
    // The segment's rotation (turns) from the tool angle and the barrel,
    // plus `extra`, smoothed against `previous` after the first segment.
    float SmoothedRotation(float barrel, float extra, float previous) const;
    // The head width before the narrow head's modulation.
    float BaseWidth(const CTabletPoint& point);
    // The shaping of the amount by the segment kind (single dab and caps);
    // the single dab may also set the head's height.
    void ShapeAmount(float x, float y, float width, float& amount, int32_t& height) const;
    // The values of the segment being laid.
    SLayValues LayValues() const;
    // PutToSurface once the head is sampled at the cell (x, y) as head and
    // amount.
    void LayCell(const SLayValues& values, CPaintCell& cell, long grain, float x, float y, float width,
                 uint32_t coverage, const CPaintCell& head, float amount) const;
    // LayCell with the cell's terms worked out.
    void LayCellBody(const SLayValues& values, CPaintCell& cell, long grain, uint32_t coverage,
                     const CPaintCell& head, float amount, const SCellTerms& terms) const;
    // What every head cell of one pick-up pass shares: the thinning, the
    // pressure, the most a cell exchanges, whether the head is full, and
    // the bristle noise's column.
    struct SPickUp
    {
        float T, P, E;
        bool fullLoad;
        SLatticeColumn noise;
    };
    SPickUp PickUpValues() const;
    // The most a head cell exchanges with the canvas in a pass.
    static float PickUpLimit(float T, float P);
    // Whether a pass's values are ordinary numbers, which every stroke's
    // are: a head cell run dry then takes nothing in and loses nothing.
    bool TamePass(float T, float P, float E) const;
    // Whether every head cell is as a pass over blank canvas leaves it
    // (run dry, its alpha faded as far as it goes) under such values.
    bool HeadAtRest() const;
    // Whether every canvas cell the pass would read is blank (or none is
    // read at all).
    bool CanvasBlankUnderHead(CLayerNavs* navs) const;
    // Whether this segment leaves every blank cell as it is (see
    // m_fBlankCellsStay).
    bool BlankCellsStay() const;

public:
    // Eight head cells over blank canvas side by side: their bristle noise,
    // 20 times their load, their metallicity and their pick-up share.
    struct SBlankLanes
    {
        int32_t noise[8], F[8], metal[8];
        float B[8];
    };

private:
    // One head cell's exchange with the canvas cell under it (none: null),
    // given the cell's bristle noise. Blank: the canvas cell is known to be
    // all zero (no paint, no height, dry), as most of an empty layer is.
    template <bool Blank>
    void MixCell(const SPickUp& pass, uint32_t noise, const CPaintCell* surface, CHeadCell* head, long index);
    // MixCell<true> for a cell whose amount taken in (O) and load lost to
    // thinning (K) were worked out beforehand.
    void MixBlankCell(const SPickUp& pass, uint32_t noise, int64_t O, int64_t K, CHeadCell* head);
    // The bristle noise's rows of the head cells, taken again only when
    // the noise's step changes (it follows the pressure).
    const SLatticeRow* NoiseRows();
    // The head cells' noise at the lattice lines either side of the pass's
    // column (LatticeNoiseEdges). A stroke walks the column a few 65536ths
    // a segment, so most passes keep them and blend them by the column's
    // fraction alone; they are taken again when the column crosses a
    // lattice line or the rows change.
    const SLatticeEdges* NoiseEdges(const SLatticeColumn& column);

    // Set for the segment being laid when its head is as wide as it has
    // cells or wider at both ends, so that its samples lie between two head
    // cells, which runs take eight at a time; a narrower head's samples
    // each cover a box of cells, as costly in a run as one by one. Read by
    // the workers, so set only between segments.
    bool m_fCellRuns = false;
    SLatticeRow m_aNoiseRows[kHeadCells] = {};
    float m_rNoiseRowsStep = -1.0f;
    SLatticeEdges m_aNoiseEdges[kHeadCells] = {};
    uint32_t m_nEdgesGu0 = 0, m_nEdgesGu1 = 0;
    bool m_fNoiseEdgesReady = false;
};
