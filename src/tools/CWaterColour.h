#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "CImage16.h"
#include "CPaintCellMap.h"
#include "CToolBase.h"
#include "PaperGrain.h"

class CImNav16;
namespace watercolourblob
{
class CRunCells;
}
class CPaintCellNav;

// The watercolour. It lays translucent, wet paint that gathers at the edge
// of each dab, seeps into wet paint already on the layer, picks up the wet
// paint it passes over and pools in the hollows of the paper grain. Each
// segment paints one round blob through two private images centred on the
// stroke point: the paint well (the brush's paint, softened every segment
// and taking up wet paint) and the diffuse map (how much paint each place of
// the blob receives: a core grown outward through wet paint, blurred and
// normalised). A blob wider than the images is computed at a reduced scale
// and read back through bilinear sampling. In the dry-paint mode the blob
// goes into the stroke's transit coverage instead, which the engine merges
// at the release.
//
// Threads: the well's blur, the undo protection, the positions of the
// blob's columns and rows, the paper extents and the gathering of the
// layer's cells that may take paint up run on workers while the interface
// thread builds the map, and it joins the paper extents; the sampling into
// the well runs in bands of well rows (no two bands touch one well cell)
// and the laying in bands of canvas rows, each step finished before the
// next starts. The workers are handed the whole segment at once and wait
// between its steps, so a segment costs one hand-over.
class CWaterColour : public CToolBase
{
public:
    static constexpr uint32_t kSettingPurity = 3000000070u;
    static constexpr uint32_t kSettingFlatWash = 3000000089u;
    static constexpr uint32_t kSettingDryPaint = 3000000064u;
    static constexpr uint32_t kSettingThinning = 3000000053u;
    static constexpr uint32_t kSettingPaintLoad = 3000000054u;

    // The side of the well and the map, their centre, and the widest blob
    // they hold at full scale.
    static constexpr int32_t kImageSide = 80;
    static constexpr int32_t kCentre = 40;
    static constexpr int32_t kMaxBlob = 78;

    // A band of rows for sampling (rows of the well) or laying (rows of
    // the segment rectangle).
    struct SBlobThreadData
    {
        CWaterColour* m_pTool = nullptr;
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcSegment;
        float m_rDiameter = 0.0f;
        int32_t m_nFirstRow = 0;
        int32_t m_nRows = 0;
        long m_nResult = 0;
    };
    struct SCanvasProtectThreadData
    {
        CWaterColour* m_pTool = nullptr;
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcArea;
        long m_nResult = 0;
    };
    // The sides of the growing ring still growing: right, left, top,
    // bottom.
    struct SSideFlags
    {
        int32_t m_fRight = 1;
        int32_t m_fLeft = 1;
        int32_t m_fTop = 1;
        int32_t m_fBottom = 1;
    };

    // The geometry of one segment.
    struct SBlob
    {
        float X = 0.0f, Y = 0.0f;
        int32_t rX = 0, rY = 0;
        float px = 0.0f, r = 0.0f;
        int32_t u = 10, D = 10;
        // The map square's and the blob square's first row and column, and
        // their sides.
        int32_t mapFirst = 0, mapSide = 0, blobFirst = 0;
        // The canvas offset (dx or dy) to a real map position.
        float MapPos(int32_t offset) const { return float(kCentre) + float(offset) * float(D) / float(u); }
    };

    CWaterColour();
    ~CWaterColour() override;

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override;
    long AutoCleanable() const override { return 1; }
    float SingleDabAspect() const override { return 1.0f; }
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 3.0f; }
    float SizeHighLimit() override { return 120.0f; }
    float ToolAdvance(float x) override { return x / 20.0f + 0.1f; }
    long NeedsMixFromSurface() const override { return 0; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    // The geometry of the segment ending at the current stroke point.
    SBlob Geometry();
    // The well softened over the blob's map square: 0, or 5 when it
    // cannot be locked. Through a view of whole, the caller's navigator of
    // the whole well, where it is given.
    [[nodiscard]] long BlurPaintWell(const SBlob& blob, const CPaintCellMap::CPaintCellTileNav* whole = nullptr);
    // The diffuse map over the map square (the map locked by the caller):
    // core, growth through wet paint, blur, and NormalizeMap's
    // normalisation where `normalise` asks.
    void BuildDiffuseMap(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, CImNav16& map,
                         bool normalise = false);
    // The map square's values scaled so that its largest is 65535.
    static void NormalizeMap(CImNav16& map);
    // The segment's diffusion map built and normalised (left empty for a
    // flat wash): 0, or 5 when its image cannot be had at the blob's size.
    // Through a view of whole, the caller's navigator of the whole map,
    // where it is given.
    long MakeDiffuseMap(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, const CImNav16* whole = nullptr);
    // Wet paint under the blob taken up into the well, for the canvas rows
    // whose well rows are firstWellRow .. + wellRows.
    [[nodiscard]] long SampleBlob(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, int32_t firstWellRow,
                                  int32_t wellRows);
    // The blob laid into rows firstRow .. + rows of the rectangle.
    [[nodiscard]] long DiffuseBlob(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, int32_t firstRow,
                                   int32_t rows);
    // The blob's take-up (none for dry paint) and laying, every row on this
    // thread, through the caller's navigators of the whole map and well.
    [[nodiscard]] long SampleAndDiffuseBlob(CLayerNavs* navs, const SBlob& blob, const gCRect& rect,
                                            const CImNav16& map, CPaintCellMap::CPaintCellTileNav& well);
    // The two through the caller's navigators of the whole diffuse map and
    // well and its cursors of the layer's cells (of navs' layer), which one
    // thread laying a blob makes once for both.
    [[nodiscard]] long SampleBlob(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, int32_t firstWellRow,
                                  int32_t wellRows, const CImNav16& map, CPaintCellMap::CPaintCellTileNav& well,
                                  watercolourblob::CRunCells& runCells);
    [[nodiscard]] long DiffuseBlob(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, int32_t firstRow,
                                   int32_t rows, const CImNav16& map, CPaintCellMap::CPaintCellTileNav& well,
                                   watercolourblob::CRunCells& runCells);
    // The pick-up factor of the segment, 0 .. 65536: the brush runs dry.
    long PickUpFactor() const;
    // The rim constants of the thinning: E1, E2 and Z.
    static void ThinningConstants(float t, float& E1, float& E2, float& Z);

    float m_rPaintLoad = 1.0f;
    float m_rThinning = 0.5f;
    float m_rWellPickup = 0.5f;
    int32_t m_fFlatWash = 0;
    int32_t m_fDryPaint = 0;
    CPaintCellMap::CPaintCellTile m_tileWell;
    CImage16 m_imDiffuseMap;
    gCArray<SBlobThreadData> m_aBlobThreadData;
    // Whether each blob record is taken yet, as many as it has room for.
    std::unique_ptr<std::atomic<uint8_t>[]> m_pBlobTaken;
    long m_nBlobTakenRoom = 0;
    SCanvasProtectThreadData m_ProtectData;
    float m_rSegThinning = 0.5f;
    float m_rSegPaintLoad = 1.0f;
    float m_rSegPickup = 0.5f;

private:
    // The map's set pixels while it grows, by row and by column: bit
    // x + 1 of a row's (y + 1 of a column's) is pixel (x, y) of the map
    // square, and every other bit is 0. m_nSingle holds the same bits of
    // the positions along a line that one offset alone falls on.
    struct SGrowthBits
    {
        using Bits = unsigned __int128;
        Bits m_anRows[kImageSide];
        Bits m_anColumns[kImageSide];
        Bits m_nSingle;
    };
    // The layer's wetness as the growth reads it.
    struct SGrowthCells;
    // The growth of step 2 of the map, ring by ring, over one blob.
    struct SGrowth;
    static void ProtectCanvasThreadEntry(void* data);
    // A layer cell moved toward the well's paint by the blob's rim values:
    // true when it changed.
    bool LayPaint(CPaintCell& cell, const CPaintCell& source, float K, float L, float M, float Ie, bool preserve,
                  CPixel paper) const;
    // The well's blur of m_Blob; `data` is the tool, which keeps the
    // result in m_nWellBlurResult.
    static void WellBlurThreadEntry(void* data);
    long m_nWellBlurResult = 0;
    static void SampleBlobThreadEntry(void* data);
    static void BlobThreadEntry(void* data);
    // The gathering of the paper extents over the rectangle: MakePaperBands
    // empties the end record's extents and makes the bands of rows ready in
    // m_aPaperBands (true when the start record had none yet); the bands
    // are gathered, each from nothing, joined under the tool mutex, so any
    // split of the rows gives the same extents; once all are done,
    // FinishPaperExtents settles both records.
    struct SPaperBand
    {
        CWaterColour* m_pTool;
        CLayerNavs* m_pNavs;
        gCRect m_rcArea;
        float m_rSize;
        int32_t m_nFirst, m_nRows;
    };
    bool MakePaperBands(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, long bands);
    void FinishPaperExtents(bool first);
    std::vector<SPaperBand> m_aPaperBands;
    // A segment on this thread alone, 0 or the first failure: the well
    // blurred, the rectangle protected, the map built and normalised and
    // the paper extents gathered; then the paint taken up, and the blob
    // laid.
    [[nodiscard]] long PaintSegment(CLayerNavs* navs, const SBlob& blob, const gCRect& rect);
    // The same split over the workers in one hand-over: the well's blur,
    // the protection, the blob's positions, the paper bands and the bands
    // gathering the cells that may take paint up taken in turn by the
    // workers and this thread, which builds the map first; once all are
    // done and this thread has settled the paper extents, the sampling
    // bands (of well rows: no two take up paint into one well cell), and
    // once all of those are done the laying bands (of canvas rows), each
    // taken in turn; none when a step before failed. Each band writes only
    // its own part, so who runs it changes nothing.
    [[nodiscard]] long SplitSegment(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, long bands);
    struct SSegmentWork
    {
        CWaterColour* m_pTool = nullptr;
        // The thread that hands the segment over: a job run at once on it
        // (no pool, or a stroke laid from a worker) takes only tasks, as it
        // must not wait for what that thread does after it.
        std::thread::id m_Owner;
        // The tasks before the blob: the bands gathering the cells that
        // may take paint up (and the wet cells), each taken by its lane,
        // then, taken in turn from m_nNextTask, the well's blur when
        // m_fBlur, the protection, the columns' and rows' positions and
        // the paper bands. m_nTasks counts them all.
        bool m_fBlur = false;
        long m_nTasks = 0;
        std::atomic<long> m_nNextTask{0};
        std::atomic<long> m_nTasksDone{0};
        // 0 while the maps are built, then 1 to go on to the blob or 2 to
        // stop.
        std::atomic<uint32_t> m_nGo{0};
        // The blob bands: m_aBlobThreadData[0 .. m_nSample) sample, the
        // rest up to m_nCount lay.
        long m_nSample = 0;
        long m_nCount = 0;
        std::atomic<long> m_nSampleDone{0};
        // The threads meant to take the bands, each with a lane of its
        // own: the caller lane 0, the rest as they come (bit k set once
        // lane k is held).
        long m_nLanes = 1;
        std::atomic<uint64_t> m_nLanesHeld{1};
    };
    static void SegmentThreadEntry(void* data);
    // The tasks before the blob: the gathering bands of this thread's
    // lane (none for lane 0, the thread building the map, or -1), then
    // the rest taken in turn until none is left.
    void RunSegmentTasks(SSegmentWork& work, long lane);
    // The gathering bands no lane took, done without gathering: their
    // rows are read by the sampling itself. Once the map is built.
    void SkipTakerBands(SSegmentWork& work);
    // The blob bands until none is left, the sampling's, then the
    // laying's: a thread takes first those of its lane's share of each,
    // then those left over from the others'. A laying band only once
    // every sampling band is done (all are taken by then, so each is
    // running or over), and none when one of them failed.
    void RunBlobRecords(SSegmentWork& work, long lane);
    // The lane of this thread in work, -1 for none.
    static long TakeLane(SSegmentWork& work);
    // The blob records for `bands`: the sampling's count in `sampling`,
    // all in `count`; 0 or the failure to make room.
    [[nodiscard]] long MakeBlobBands(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, long bands,
                                     long& sampling, long& count);

    // The map and well positions of the segment rectangle's columns, the
    // same for every row: worked out once a segment, before the bands,
    // which only read them.
    struct SColumns
    {
        int32_t m_nLeft = 0, m_nRight = 0, m_nCentre = 0, m_nU = 0, m_nD = 0;
        std::vector<float> m_arPos;
        // The position's 16.16 rounding.
        std::vector<int32_t> m_anFixed;
        // The position truncated: the column read at full scale.
        std::vector<int32_t> m_anWhole;
        // The position rounded into the blob square: the well column that
        // takes up paint.
        std::vector<int32_t> m_anWell;
        // The last column (from the rectangle's first) with the same well
        // column.
        std::vector<int32_t> m_anWellLast;
        // Whether each column's well and whole map columns are one past the
        // column before's: set with the columns, which mostly stay those of
        // the blob before.
        bool m_fSideBySide = true;
        void Set(const SBlob& b, const gCRect& rect) { SetLine(b, rect.left, rect.right, b.rX); }
        // The same for the canvas positions start .. end - 1 of a line
        // through the centre position `centre`: the rows take the map
        // position of their offset as the columns do.
        void SetLine(const SBlob& b, int32_t start, int32_t end, int32_t centre);

    private:
        // The same values by offset from the centre column, for every
        // offset a rectangle of the blob's size can reach: they hang only
        // on the sizes, which a stroke seldom changes, so each blob copies
        // its columns' part. m_anOffsetLast holds the last offset with the
        // same well column, as its index.
        int32_t m_nTableU = 0, m_nTableD = 0, m_nTableLo = 0;
        std::vector<float> m_arOffsetPos;
        std::vector<int32_t> m_anOffsetFixed, m_anOffsetWhole, m_anOffsetWell, m_anOffsetLast;
        // The table index of the first offset and the count the line's
        // values were last copied for from these tables (a count of -1
        // when none were): a blob's rectangle mostly reaches the same
        // offsets from its centre as the last blob's, and its line is then
        // the one held already.
        int32_t m_nCopiedFirst = 0, m_nCopiedCount = -1;
        // The tables for the offsets lo .. hi.
        void SetTables(const SBlob& b, int32_t lo, int32_t hi);

    public:
        bool Fits(const SBlob& b, const gCRect& rect) const
        {
            return m_nLeft == rect.left && m_nRight == rect.right && m_nCentre == b.rX && m_nU == b.u && m_nD == b.D &&
                   !m_arPos.empty();
        }
    };
    // m_Columns when it was set for this blob and rectangle, else `spare`
    // made and set for them (a band seldom needs one, and making it empty
    // costs a blob of a few rows more than looking). The spare is held by
    // a pointer, null until made: an empty std::optional of it was filled
    // with 0s across the whole of its room by every blob's sampling and
    // laying alike.
    const SColumns& ColumnsFor(const SBlob& b, const gCRect& rect, std::unique_ptr<SColumns>& spare) const;
    SColumns m_Columns;
    // The same for the rectangle's rows (m_Lines, its first and last the
    // rectangle's top and bottom), and the columns x0 .. x1 - 1 of each row
    // that may hold cells of the disc: worked out once a segment for the
    // sampling and the laying bands, which only read them.
    struct SRows
    {
        SColumns m_Lines;
        std::vector<int32_t> m_anFrom, m_anTo;
        float m_rX = 0.0f, m_rY = 0.0f, m_rR = 0.0f;
        int32_t m_nLeft = 0, m_nRight = 0;
        void Set(const SBlob& b, const gCRect& rect);
        bool Fits(const SBlob& b, const gCRect& rect) const
        {
            return m_Lines.m_nLeft == rect.top && m_Lines.m_nRight == rect.bottom && m_Lines.m_nCentre == b.rY &&
                   m_Lines.m_nU == b.u && m_Lines.m_nD == b.D && m_nLeft == rect.left && m_nRight == rect.right &&
                   m_rX == b.X && m_rY == b.Y && m_rR == b.r && !m_Lines.m_arPos.empty();
        }
    };
    const SRows& RowsFor(const SBlob& b, const gCRect& rect, std::unique_ptr<SRows>& spare) const;
    SRows m_Rows;
    // The paper's positions of the rectangle's columns, worked out once a
    // segment beside the columns' rather than by every laying band (none
    // on flat paper).
    struct SPaperColumns
    {
        int32_t m_nLeft = 0, m_nRight = 0;
        std::vector<int64_t> m_anX;
        void Set(const CPaperGrain& grain, const gCRect& rect);
        // The paper's terms m_anX was worked out for, and the room the next
        // columns are worked out in.
        std::array<int32_t, 3> m_anTerms{};
        std::vector<int64_t> m_anSpare;
        // The grain the blob's columns were set from, which the laying
        // bands read their rows from wherever they read these columns.
        std::optional<CPaperGrain> m_Grain;
        bool Fits(const gCRect& rect) const
        {
            return m_nLeft == rect.left && m_nRight == rect.right && !m_anX.empty() &&
                   m_anX.size() == size_t(rect.right - rect.left);
        }
    };
    SPaperColumns m_PaperColumns;
    // The layer's cells under the rectangle that may take paint up into
    // the well (wet, with paint), a bit for each from the rectangle's left
    // column on, m_nWords words a row, the last a margin: gathered in bands
    // of rows on the workers while the map is built (the layer changes only
    // when the blob is laid), and read by the sampling bands once
    // m_fReady is set, in the rows of the bands gathered (the rest, and a
    // segment on one thread, find them as they go).
    struct STakers
    {
        gCRect m_rcArea;
        int32_t m_nWords = 0;
        std::vector<uint64_t> m_anBits;
        bool m_fReady = false;
        // The wet cells, painted or not, alike, for the map's growth on
        // the thread building the map, which reads a band's rows once
        // the band's flag (a byte a band of m_nBandRows rows) is set.
        std::vector<uint64_t> m_anWet;
        int32_t m_nBandRows = 1;
        std::vector<uint8_t> m_afBandDone;
        // Ready for the rows of `rect` in bands of `bandRows`, every band
        // still to gather.
        void Start(const gCRect& rect, int32_t bandRows);
        // Rows first .. first + rows - 1 of the rectangle (a band)
        // gathered.
        void Gather(CPaintCellMap* map, int32_t first, int32_t rows, bool vector);
        // Whether the bands holding rows y0 .. y1 of the canvas are
        // gathered.
        bool Gathered(int32_t y0, int32_t y1);
        bool Wet(int32_t x, int32_t y) const
        {
            const int32_t o = x - m_rcArea.left;
            return (m_anWet[size_t(y - m_rcArea.top) * size_t(m_nWords) + size_t(o >> 6)] >>
                        (o & 63) &
                    1) != 0;
        }
        // The bits of `count` cells (at most 64) of row y from column x on.
        uint64_t At(int32_t x, int32_t y, int32_t count) const
        {
            const int32_t o = x - m_rcArea.left, shift = o & 63;
            const uint64_t* row = &m_anBits[size_t(y - m_rcArea.top) * size_t(m_nWords) + size_t(o >> 6)];
            const uint64_t bits = shift ? row[0] >> shift | row[1] << (64 - shift) : row[0];
            return count >= 64 ? bits : bits & ((uint64_t(1) << count) - 1);
        }
    };
    STakers m_Takers;
    // The gathering bands (each m_Takers.m_nBandRows rows, from the
    // rectangle's top), and the lane whose laying share holds each band's
    // middle row: the thread laying those rows gathers them, from cells
    // mostly still in its processor's cache, where bands gathered by
    // whichever thread came moved the cells from processor to processor
    // twice a blob. Each is taken once (a byte a band), by its lane or,
    // untaken once the map is built, by no one.
    std::vector<std::pair<int32_t, int32_t>> m_aTakerBands;
    std::vector<long> m_anTakerLane;
    std::vector<uint8_t> m_afTakerTaken;
    // The map's growth reads the layer's wetness from m_Takers where its
    // bands are gathered: while a split segment's map is built.
    bool m_fGrowthTakers = false;
    // The positions of the blob's columns and rows, and the paper's, for
    // the bands to read.
    void SetBlobLines(CLayerNavs* navs, const SBlob& b, const gCRect& rect);
    // The growth's map positions of the offsets the rings reach, and the
    // last offset sharing each one's, for the sizes m_nGrowthU and
    // m_nGrowthD: the same for every blob of one size.
    int32_t m_nGrowthU = 0, m_nGrowthD = 0;
    std::vector<int32_t> m_anGrowthScaled, m_anGrowthLastSame, m_anGrowthFirst;
    SGrowthBits::Bits m_nGrowthSingle = 0;
    // The core's radius the least square reaching it was last found for
    // (none at first: no radius equals it), and that square: it hangs on
    // the radius alone, which a stroke at an even pressure keeps.
    float m_rCoreRadius = std::numeric_limits<float>::quiet_NaN();
    float m_rCoreReach2 = 0.0f;
    // The first and the last offset whose map position lies in the map
    // square.
    int32_t m_nGrowthFirstIn = 0, m_nGrowthLastIn = 0;
    // The map's and the well's lines stepped across at a reduced scale for
    // the laying bands of a segment split over the workers, each line (a
    // well line eight columns at a time) by the first band that reads it
    // and then read by the rest: a band on its own stepped across every
    // line it read, and the bands' edges met the same lines twice. Started
    // once the map is built and the blob's lines are set (m_fAcrossShared
    // from then on), for the bands of one segment, ended once they are.
    struct SAcrossLines;
    std::shared_ptr<SAcrossLines> m_pAcross;
    bool m_fAcrossShared = false;
    void StartAcrossLines(const SBlob& b, const gCRect& rect);
    void EndAcrossLines();

    SBlob m_Blob;
};
