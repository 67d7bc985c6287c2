#pragma once
#include <cstdint>
#include <memory>

#include "CBlendingProfile.h"
#include "CMutex.h"
#include "CPixel.h"
#include "CRandom.h"
#include "CTabletPoint.h"
#include "CTimer.h"
#include "CToolBaseFace.h"
#include "PaintGamma.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCRPoint.h"
#include "gCRect.h"
#include "gCString.h"

class CCanvas;
class CLayerNavs;
class CPaintCell;
class CScriptManagerFace;
class CToolProperty;
class gCStream;

// The engine every painting tool derives from. The canvas hands it a stroke's
// stylus samples (through the symmetry manager, which also feeds the copies
// of the tool); the engine smooths them into stroke points, cuts the stroke
// into segments and writes each into the layer's paint cells on worker
// threads through the tool's head. It keeps the settings all tools share,
// the stylus inputs that drive settings (input effects), and the tool data
// block in which the backbone stores, the symmetry manager copies and
// scripts carry a tool's settings. A derived tool supplies its medium: its
// size limits and spacing, how it fills its head, and PutToSurface, which
// writes one paint cell.
//
// The document and the canvas know a tool only as CToolBaseFace: its type,
// the clone-source fields and the class-wide tables (the Gaussian table and
// the preview watchdog), which live there.
//
// Threads: everything runs on the interface thread except the segment jobs,
// which run on workers while the interface thread waits; they share state
// only under m_mutex. The class-wide members are written only on the
// interface thread.
class CToolBase : public gCCmdTarget, public CToolBaseFace
{
public:
    // --- Type ids ---
    enum : long
    {
        kOilBrush = 4900,
        kPencil = 4901,
        kCrayon = 4902,
        // Never made by the factory.
        kChalk = 4903,
        kFeltPen = 4904,
        kPaletteKnife = 4905,
        kEraser = 4906,
        // What the smudge engine is before the palette knife replaces it;
        // never made by the factory.
        kSmudge = 4907,
        kPaintTube = 4908,
        kColourSampler = 4909,
        kMoveTool = 4910,
        kRotateTool = 4911,
        kZoomTool = 4912,
        kGlitterTube = 4913,
        kAirbrush = 4914,
        kPaintRoller = 4915,
        kWatercolour = 4916,
        kInkPen = 4917,
        kGloopPen = 4918,
        kTextTool = 4919,
        kStickerSpray = 4920,
        kFillTool = 4921,
        kSelectionTool = 4922,
        kCloneBrush = kCloneBrushType,
    };

    // --- Setting ids the base maps to its own members ---
    static constexpr uint32_t kSettingWeight = 3000000052u;
    static constexpr uint32_t kSettingAutoClean = 3000000063u;
    static constexpr uint32_t kSettingBlendMode = 3000000071u;
    static constexpr uint32_t kSettingToolAngle = 3000000073u;
    static constexpr uint32_t kSettingSize = 3000000100u;
    static constexpr uint32_t kSettingBlendStrength = 3000000101u;
    // The setting id 3000000074, which also arrives as a message: a quiet
    // set of a setting, as msgToolPropertyQuiet.
    static constexpr uint32_t kQuietPropertyMessage = 3000000074u;

    // The tag in front of the input effects of a tool data block.
    static constexpr uint32_t tagToolInputEffects = 0xFF004500u;

    // The stylus inputs that can drive settings.
    enum EInputType : int32_t
    {
        kInputPressure = 0,
        kInputWheel = 1,
        kInputRotation = 2,
        kInputTilt = 3,
    };
    static constexpr int32_t kInputTypeCount = 4;
    // The labels of the four inputs in the string table.
    static constexpr uint32_t kInputLabelIDs[kInputTypeCount] = {3000000162u, 3000000744u, 3000000743u,
                                                                   3000000057u};
    // What InputEffect answers for a setting the input does not drive.
    static constexpr float kNoEffect = -2.0f;

    // The cells of a head across its width.
    static constexpr int32_t kHeadCells = 120;
    // The points the smoothing keeps at most.
    static constexpr int32_t kMaxBufferedPoints = 40;

    // --- Records ---
    // A stroke point: a stylus sample and the break flag, set where the
    // stroke turns by more than a right angle (that segment becomes a
    // corner). The default is the upright, full-pressure sample at (0, 0).
    struct CStrokePoint : CTabletPoint
    {
        constexpr CStrokePoint() { m_rPressure = 1.0f; }
        constexpr explicit CStrokePoint(const CTabletPoint& sample) : CTabletPoint(sample) {}
        int32_t m_fBreak = 0;
    };

    // One cell of the paint on the head.
    struct CHeadCell
    {
        CPixel m_pxColour;
        // Low 16 bits the paint's height, high 16 bits the tool's own
        // quantity (the load of the oil brush and the knife).
        uint32_t m_nHeightLoad = 0;
        // 0..255, as the paint cell's gloss byte.
        int32_t m_nGloss = 0;
        int32_t m_nMetallicity = 0;

        // The bilinear mix of four head cells: fx (0 .. 255) across, from
        // a00 to a10 and from a01 to a11, and fy (0 .. 255) from the first
        // pair's result to the second's. Every integer step rounds alike
        // upwards and downwards. The high 16 bits of the second word (the
        // tool's own quantity) stay as this cell held them, unless the mixed
        // colour is transparent, which clears the whole word.
        void Blerp(const CHeadCell& a00, const CHeadCell& a10, const CHeadCell& a01, const CHeadCell& a11,
                   int32_t fx, int32_t fy);
    };

    // Head samples gathered as reals before they become one paint cell:
    // alpha and colour 0 .. 255, height 0 .. 65535, gloss and metallicity
    // 0 .. 255.
    struct CCellAccumulator
    {
        float m_rAlpha = 0.0f;
        float m_rRed = 0.0f;
        float m_rGreen = 0.0f;
        float m_rBlue = 0.0f;
        float m_rHeight = 0.0f;
        float m_rGloss = 0.0f;
        float m_rMetallicity = 0.0f;

        // Writes the rounded values into the cell; a cell whose alpha rounds
        // to 0 gets height 0, and the cell's wet flag is never changed.
        void Get(CPaintCell& cell) const;
    };

    // One end of a row's span as the traversal finds it: where it lies, the
    // cell's position in the segment there (along, across), and, for an end
    // found on a long side, its anti-aliasing ramp (the inner end of the
    // ramp and the coverage slope).
    struct CAACalcVar
    {
        float m_rX = 0.0f;
        gCRPoint m_ptParam;
        int32_t m_fRamp = 0;
        float m_rInner = 0.0f;
        float m_rSlope = 1.0f;
    };

    // One end of a segment: the stroke point, the head's line through it
    // (the two edge points half the tool's pixel size either side), the
    // direction of travel and across it, the head's paint from the left edge
    // point (0) to the right (119), and the lowest and highest paper grain
    // under the head (-1 when not computed).
    struct CSegInterp
    {
        CStrokePoint m_Point;
        gCRPoint m_ptLeft;
        gCRPoint m_ptRight;
        gCRPoint m_ptTangent;
        gCRPoint m_ptNormal;
        CHeadCell m_aHead[kHeadCells];
        int32_t m_nPaperMin = 0;
        int32_t m_nPaperMax = 0;
    };

    // A setting a stylus input drives, and by how much (-1 to 1).
    struct CStylusInputEffect
    {
        uint32_t m_nSettingID = 0;
        float m_rAmount = 0.0f;
    };

    // The segment kinds (m_nSegmentKind) PutToSurface may ask about.
    enum : int32_t
    {
        kSegmentBody = -1,
        kSegmentStartCap = 0,
        kSegmentEndCap = 1,
        kSegmentCornerOut = 2,
        kSegmentCornerIn = 3,
        kSegmentSingleDab = 4,
    };
    // TraverseSegment's modes: a plain quadrilateral, and the two halves of
    // a folded one.
    static constexpr uint32_t kTraversePlain = 0xFFFFFFFFu;
    static constexpr uint32_t kTraverseFoldRight = 5;
    static constexpr uint32_t kTraverseFoldLeft = 6;

    // The job of one worker for the paper extents under a segment.
    struct SPaperExtentsThreadData
    {
        CToolBase* m_pTool = nullptr;
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcArea;
        float m_rHeadSize = 0.0f;
        int32_t m_nFirstRowOffset = 0;
        int32_t m_nRowCount = 0;
        int32_t m_fShift = 0;
        long m_nResult = 0;
    };

    // The job of one worker for the traversal of a segment's rows.
    struct SRenderSegThreadData
    {
        CToolBase* m_pTool = nullptr;
        CLayerNavs* m_pNavs = nullptr;
        uint32_t m_nMode = 0;
        gCRPoint m_ptCrossing;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        long m_nResult = 0;
    };

    // What msgToolProperty and its quiet forms carry.
    struct SPropertyValue
    {
        uint32_t m_nSettingID = 0;
        float m_rValue = 0.0f;
    };

    // What msgToolInputEffect carries.
    struct SInputEffectRecord
    {
        int32_t m_nToolType = 0;
        int32_t m_nInputType = 0;
        uint32_t m_nSettingID = 0;
        float m_rAmount = 0.0f;
    };

    // The backbone's store of all its tools, one per type. It does not own
    // them: the backbone deletes its tools.
    class CToolStore : public gCArray<CToolBase*>
    {
    public:
        // The first tool of the type; null when there is none.
        CToolBase* FindByType(long type) const;
    };

    CToolBase();
    ~CToolBase() override;
    CToolBase(const CToolBase&) = delete;
    CToolBase& operator=(const CToolBase&) = delete;

    // --- Virtual operations, in the order the tools know them ---
    // The messages every tool answers (CToolBaseMessages.cpp); every other
    // id, and the messages that do not answer at once, go on to
    // ProcessLocalData, whose result is the result.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Weight, blend mode and merge parameters back to their defaults, and the
    // default input effects.
    virtual void ResetTool();
    virtual void ResetStrokeCount() { m_nStrokeNum = 0; }
    // Once, by the factory, after construction.
    virtual void InitializeTool();
    // The head is emptied at the next stroke and the tool recomputes what
    // depends on its settings.
    virtual void SetupTool();
    [[nodiscard]] virtual long ToolUnselected() { return 0; }
    // The tool fills its four input-effect lists with its defaults.
    virtual void SetupInputEffects() {}
    // Before every segment of a stroke: the tool applies the input effects
    // to its per-segment values.
    virtual void CalcInputEffectsBeforeStrokeSegment() {}
    // The tool angle as the head uses it: mirrored for a mirror-image copy.
    virtual float CalcLockedRotation();
    long Type() const override { return m_nType; }
    // Clamped to 0.01 .. 10 (a NaN takes the lower limit), then SetupTool.
    void SetToolSize(float size) override;
    float ToolSize() override { return m_rSize; }
    // The head's width in document pixels at a sample.
    virtual float ToolPixelSize(const CTabletPoint& point);
    // Every cell of the live head takes the current colour, height 5.
    virtual void LoadToolHead();
    float ToolWeight() const override { return m_rWeight; }
    virtual void SetToolWeight(float weight) { m_rWeight = weight; }
    virtual long AutoCleanable() const { return 0; }
    virtual long AutoClean() const { return m_fAutoClean; }
    virtual void SetAutoClean(long autoClean);
    virtual float SingleDabAspect() const { return 1.0f; }
    // 1 when the tool's setting list offers the id.
    long HasToolProp(uint32_t settingID) override;
    virtual long CanCreatePresets() { return m_fCanCreatePresets; }
    void SetStrokeNum(long count) override { m_nStrokeNum = int32_t(count); }
    virtual long StrokeNum() { return m_nStrokeNum; }
    virtual long StrokeSegmentIndex() const { return m_nSegmentIndex; }
    long Reversed() override { return m_fReversed; }
    void SetReversed(long reversed) override { m_fReversed = int32_t(reversed); }
    // The tool's own messages.
    virtual long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag);
    // The tool data block (CToolBaseData.cpp).
    [[nodiscard]] long SaveToolData(gCStream& stream) override;
    [[nodiscard]] virtual long SaveLocalToolData(gCStream& stream);
    [[nodiscard]] long LoadToolData(gCStream& stream, long loadSize) override;
    [[nodiscard]] virtual long LoadLocalToolData(gCStream& stream, long length);
    [[nodiscard]] virtual long ProcessScriptStrokeSegment(long kind, const CSegInterp& start, const CSegInterp& end);
    [[nodiscard]] virtual long ToolMoveScripted(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point, long live);
    virtual float CursorSize(const CTabletPoint& point) { return ToolPixelSize(point); }
    // Radians the brush cursor is turned by.
    virtual float CursorRotation(const CTabletPoint& point);
    virtual float CursorTilt(const CTabletPoint& point) { return point.m_rTiltAltitude; }
    [[nodiscard]] virtual long Heartbeat() { return 0; }
    // When Heartbeat is next needed (CIdleBeat's answers). The base beats
    // nothing; a tool with a Heartbeat of its own answers for it.
    virtual uint64_t HeartbeatDue(uint64_t);
    // --- What every tool supplies ---
    virtual void SetupDerivedTool() = 0;
    // The head's width in document pixels at size 0, and at size 1.
    virtual float SizeLowLimit() = 0;
    virtual float SizeHighLimit() = 0;
    // The spacing of stroke points for a head width.
    virtual float ToolAdvance(float pixelSize) = 0;
    // ---
    long ContinuousFlow() const override { return 0; }
    long ContinuousFlowRegulation() const override { return 0; }
    virtual float ExceptionSegmentAspect() const { return 1.0f; }
    virtual float EndSegmentAspect() const { return 1.0f; }
    virtual float StartSegmentAspect() const { return 1.0f; }
    virtual float SingleDabSize(const CTabletPoint& point) { return ToolPixelSize(point); }
    // Radians a single dab is turned by: along the stroke for an upright
    // stylus, else by the tilt.
    virtual float SingleDabRotation(const CTabletPoint& point);
    // Whether the stroke ends square; the oil brush answers its square-ends
    // setting, and without it tapers its last segments to a point.
    virtual long SquareEnds() const { return 1; }
    // The backbone's current colour and metallicity (0 .. 1); opaque black
    // and 0 without a backbone.
    virtual CPixel CurrentColour();
    virtual float CurrentMetallicity();
    virtual long NeedsMixFromSurface() const { return 0; }
    virtual void MixFromSurface(CLayerNavs* navs);
    virtual void MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index);
    // Every live head cell mixed with the canvas under it, in order: cell i
    // (counted from the head's left, reversed with the head) with
    // surfaces[i], or with nothing where onCanvas[i] is false. Each through
    // MixCellFromSurface; a tool may do the same for all at once.
    virtual void MixCellsFromSurface(const CPaintCell* surfaces, const bool* onCanvas);
    [[nodiscard]] virtual long StrokeStart(CLayerNavs* navs, gCRect& area);
    [[nodiscard]] virtual long StrokeMain(CLayerNavs* navs, gCRect& area);
    [[nodiscard]] virtual long StrokeEnd(CLayerNavs* navs, gCRect& area);
    // Work a tool held back while m_fHoldWork was set (segments laid
    // together, so that the workers are called once for many), done now.
    // The segment loop calls it before it returns and before the
    // application runs, so that nothing outside the loop sees the stroke
    // short of a segment.
    virtual void FlushHeldWork() {}
    // Writes the head's paint into one cell.
    [[nodiscard]] virtual long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                            uint32_t coverage) = 0;
    // A run of one row's covered cells, left to right and within one tile,
    // each with what PutToSurface would be handed for it: its position in
    // the segment (along, across), the width there, the paper grain and the
    // coverage.
    struct CCellRun
    {
        CPaintCell* const* m_pCells;
        const float* m_pAlong;
        const float* m_pAcross;
        const float* m_pWidth;
        const int32_t* m_pGrain;
        const uint32_t* m_pCoverage;
        int32_t m_nCount;
    };
    // Whether the traversal hands this tool whole runs through PutCellRun
    // instead of one cell at a time through PutToSurface; a tool that does
    // must write every cell as PutToSurface would, and it is not told
    // m_nPutCellX and m_nPutCellY.
    virtual bool LaysCellRuns() const { return false; }
    virtual void PutCellRun(const CCellRun& run) { (void)run; }
    // Widens the stroke canvas's dirty area by a rectangle whose right and
    // bottom are inclusive, held to the canvas. Takes no lock of its own.
    virtual void SetCanvasInvalidationArea(gCRect& area);
    virtual void RebuildToolHead() {}
    virtual void PrepareToolHead(CLayerNavs* navs);
    virtual void BlurToolHead();
    // Whether head sampling uses the processor's wider vector instructions
    // (set at start when it has them; the results are the same either way).
    static bool m_fWideLanes;
    // Whether a continuous-flow tool walks its spans' fine steps eight at a
    // time where the processor has AVX2; the tests clear it to check the
    // step by step walk against it.
    static bool m_fVectorWalk;
    // Both heads' cells laid out once for the wide head's sampling, for a
    // tool whose cells only read its heads while a segment is laid: it
    // calls PrepareHeadLanes before the segment's cells and DropHeadLanes
    // after them, and GetToolHeadCell reads the heads themselves whenever
    // the lanes are not ready. The results are the same either way.
    struct SHeadLanes;
    void PrepareHeadLanes();
    void DropHeadLanes() { m_fHeadLanesReady = false; }
    virtual void GetToolHeadCell(CPaintCell& out, float& amount, float along, float across, float width);
    virtual void GetToolHeadCell(float& first, float& second, float across, float width);
    virtual float GetToolHeadArrayVal(const float* values, float across, float width);
    // The first value of GetToolHeadCell's pair alone, for a tool that
    // never uses the second.
    float GetToolHeadFirst(float across, float width);
    // GetToolHeadFirst at eight points at once, the same values.
    void GetToolHeadFirst8(const float* across, const float* width, float* out);
    // This class's own GetToolHeadCell at eight points at once, the same
    // cells and amounts; each cell keeps its wet flag, as there. Only the
    // first `count` points are sure to be sampled.
    void GetToolHeadCell8(CPaintCell* out, float* amount, const float* along, const float* across,
                          const float* width, int32_t count = 8);
    [[nodiscard]] virtual long RenderSegment(CLayerNavs* navs, gCRect& area);
    [[nodiscard]] virtual long TraverseSegment(CLayerNavs* navs, uint32_t mode, const gCRPoint& crossing);
    // What one cell of this tool's PutToSurface weighs against the cells the
    // work split counts (a few nanoseconds of plain mixing each): a tool
    // whose cells cost several times that splits smaller segments among the
    // workers.
    virtual int64_t TraverseCellWeight() const { return 1; }
    [[nodiscard]] virtual long GenSmoothPoint(CCanvas* canvas);
    virtual float DirectionSmoothing() { return 3.0f; }
    // The tool's settings, appended as new objects the caller deletes.
    [[nodiscard]] virtual long GetPropertyList(gCArray<CToolProperty*>* list);
    [[nodiscard]] virtual long SetToolProperty(uint32_t settingID, float value);
    float GetToolProperty(uint32_t settingID) override;
    [[nodiscard]] virtual long ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point);
    [[nodiscard]] virtual long ToolMove(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point, long live);
    [[nodiscard]] virtual long ToolUp(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point);
    [[nodiscard]] virtual long ToolUpCompleteStroke(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point);
    [[nodiscard]] virtual long ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs);
    [[nodiscard]] virtual long MouseMove(CCanvas* canvas, CTabletPoint& point);
    // The same calls as the canvas makes them through the face: on to the
    // forms above with the canvas as the document canvas it is.
    [[nodiscard]] long ToolDown(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    [[nodiscard]] long ToolMove(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point, long live) override;
    [[nodiscard]] long ToolUp(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    [[nodiscard]] long MouseMove(CCanvasFace* canvas, CTabletPoint& point) override;
    [[nodiscard]] virtual long AutoPainterToolMove(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point);
    [[nodiscard]] virtual long AutoPainterToolUp(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point);
    void SetSmoothNoiseX(uint32_t position) override { m_nSmoothNoiseX = position; }
    uint32_t SmoothNoiseX() override { return m_nSmoothNoiseX; }
    // What a preview stroke sets and puts back (CToolBasePreview.cpp).
    void SetStrokeLength(float length) override { m_rStrokeLength = length; }
    void SetHoverStarted(long started) override { m_fHoverStarted = int32_t(started); }
    void GetRandomWords(uint32_t& first, uint32_t& second) override;
    void SetRandomWords(uint32_t first, uint32_t second) override;
    CTabletPoint SegmentEndPoint() override;
    void SetSegmentEndPoint(const CTabletPoint& point) override;
    void ClearSegmentTangents() override;
    long SendToolMessage(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- Stylus input effects (CToolBaseMessages.cpp) ---
    // The list of the input becomes a copy of the effects: 0, 5 without
    // memory (the list as it was), 6 for an input type out of range.
    [[nodiscard]] long SetSettingAffectedByInput(long inputType, const CStylusInputEffect* effects, uint32_t count);
    // Changes the amount of an effect the list has; a setting not in the
    // list, or an input out of range, changes nothing. The primary tool
    // records the change while a script is recorded: 0 or the recorder's
    // failure.
    [[nodiscard]] long SetInputEffect(long inputType, uint32_t settingID, float amount);
    // The amount, kNoEffect when the input does not drive the setting.
    float InputEffect(long inputType, uint32_t settingID) const;
    // The id a setting has now, for an id that stored tool data or a
    // script names: a tool whose setting was given an id of its own maps
    // the former one to it; every other id stands for itself.
    virtual uint32_t CurrentSettingID(uint32_t storedID) const { return storedID; }
    // The input's label; types below 0 name the pressure, above 3 the tilt.
    gCString InputEffectName(long inputType) const;
    // Applies the finger wheel (its value) to the settings it drives.
    void StylusFingerWheelChanged(float wheel);
    // The input-effect rule: a setting value driven by an input of value q
    // (0 to 1) by the amount: v·e·q for e > 0, v + v·e·q otherwise; without
    // an effect (kNoEffect) v itself.
    static float ApplyInputEffect(float value, float amount, float input);

    // --- Class-wide ---
    // Fills the Gaussian falloff table; the backbone calls it once.
    static void CreateGaussLut();

    // --- The stroke engine's steps (CToolBaseTraverse.cpp, CToolBasePaper.cpp) ---
    // Rows firstRow .. endRow (exclusive) of the segment's quadrilateral,
    // written cell by cell through PutToSurface: 0, or 5 without layer
    // cells or paper. Runs on a worker while the interface thread waits.
    [[nodiscard]] long TraverseSegmentChunk(CLayerNavs* navs, uint32_t mode, const gCRPoint& crossing,
                                            long firstRow, long endRow);
    static void TraverseSegmentChunkThreadEntry(void* job);
    // The lowest and highest paper grain under the head around the end
    // point, over `rows` rows of the area from its top + rowOffset, merged
    // into the end record's extents under the tool mutex. 0.
    [[nodiscard]] long CalcPaperExtents(CLayerNavs* navs, const gCRect& area, float size, long rowOffset,
                                        long rows, long shift);
    static void PaperExtentsThreadEntry(void* job);
    // One long side's crossing with the row at y (p0 to p1, whose ends carry
    // the positions param0 and param1 in the segment), ramp width and slope,
    // taken into the span: it becomes both ends when `count` is 0, else the
    // end on its side. count grows by one for a crossing; nothing happens
    // once it has reached `allowed`.
    static void AATest(long& count, long allowed, float y, const gCRPoint& p0, const gCRPoint& p1,
                       const gCRPoint& param0, const gCRPoint& param1, float width, float slope,
                       CAACalcVar& left, CAACalcVar& right);
    // Half the head's width at a stroke point, its pressure held to 0 .. 1.
    float HalfWidth(const CStrokePoint& point);

    // The canvas of the stroke in progress as the canvas it is; null when
    // there is none or it is a canvas of another kind.
    CCanvas* StrokeCanvas() const;

    // --- Members, in the order the tools rely on ---
    int32_t m_nType = 0;
    // 0.01 .. 10.
    float m_rSize = 0.5f;
    // The head's cells are taken in reverse order; toggled at every corner.
    int32_t m_fReversed = 0;
    // 0 .. 1; the canvas hands it to the tablet as the pressure weight.
    float m_rWeight = 0.5f;
    int32_t m_fAutoClean = 1;
    // The head keeps the tool angle instead of turning with the stroke.
    int32_t m_fUseToolAngle = 0;
    // Turns, 0 .. 1.
    float m_rToolAngle = 0.0f;
    // Per head position: the deposit profile, and the tool's own value.
    float m_aHeadPairs[kHeadCells][2] = {};
    int32_t m_nBlendMode = 0;
    // Copied into the layer's cell map at the press: blend strength,
    // profile switch, threshold, rise, rim, fall, body.
    float m_arMergeParams[7] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_nSegmentIndex = 0;
    int32_t m_nStrokeNum = 0;
    int32_t m_fHoverStarted = 0;
    // The head is emptied at the next press.
    int32_t m_fNeedsSetup = 0;
    float m_rMaxPressure = 0.0f;
    int32_t m_fPathRecursion = 0;
    // (m_pCanvas, the canvas of the stroke call in progress, is the face's.)
    int32_t m_fNoTabletPolling = 0;
    int32_t m_fInToolCall = 0;
    // Set while the segment loop lays segments one after another: a tool
    // may hold their work until FlushHeldWork.
    bool m_fHoldWork = false;
    // The finger wheel changed a setting during the stroke.
    int32_t m_fSettingsChanged = 0;
    CSegInterp m_segStart;
    CSegInterp m_segEnd;
    CStrokePoint m_ptLast;
    CStrokePoint m_ptPrev;
    int32_t m_nMoveCount = 0;
    float m_rSplinePos = 0.0f;
    float m_rStepCarry = 0.0f;
    float m_rStrokeLength = 0.0f;
    CTimer m_timLastPoint;
    CTimer m_timLastEmit;
    int32_t m_nSegmentKind = 0;
    gCArray<CStrokePoint> m_aPointBuffer;
    CStrokePoint m_aWindow[3];
    CRandom m_Random;
    uint32_t m_nSmoothNoiseX = 0;
    float m_rStepDistance = 0.0f;
    gCRPoint m_ptLastDrawn;
    gCRPoint m_ptDrawn;
    int32_t m_fCanCreatePresets = 1;
    CMutex m_mutex;
    gCArray<SPaperExtentsThreadData> m_aPaperExtentsThreadData;
    gCArray<SRenderSegThreadData> m_aRenderSegThreadData;
    // 0 for the primary tool, k for the k-th symmetry copy.
    int32_t m_nCopyIndex = 0;
    gCArray<CStylusInputEffect> m_aInputEffects[kInputTypeCount];

    // --- Shared by all tools ---
    // Gamma 1.7, handed to the colour blend procedures; the document's,
    // made when paint is first blended rather than as the program starts.
    static const CPixel::CGammaTable& GammaTable() { return PaintGammaTable(); }
    static inline CBlendingProfile m_BlendProfile;
    // The tool copies painting a stroke: 1 without symmetry.
    static inline int32_t m_nMultiToolCount = 1;
    // Which copy may give the next standing point of a continuous-flow tool.
    static inline int32_t m_nMultiToolDabSeqIndex = 0;
    // The document cell the traversal is handing to PutToSurface on this
    // thread: tools that draw a random value per cell seed it from this, so
    // that no worker shares a generator and every worker count lays the
    // same cells.
    static inline thread_local int32_t m_nPutCellX = 0;
    static inline thread_local int32_t m_nPutCellY = 0;

protected:
    // Set by a tool for the segment being laid when its head cannot change
    // a cell that holds nothing (no paint, height or finish): the traversal
    // then passes such cells by. Read by the workers, so set only between
    // segments.
    bool m_fBlankCellsStay = false;
    // Likewise, when the tool's cells of this segment come out the same
    // whatever the paper grain under them: the traversal hands them 0.
    bool m_fGrainUnread = false;
    // The current drawn position becomes the point; the step and the stroke
    // length follow. A tool that lays its stroke itself moves on with it.
    void AdvanceDrawnPosition(const gCRPoint& position);
    // The tool is the primary one, or the only one painting: it tells the
    // interface and the backbone what changed.
    bool SpeaksForCopies() const { return m_nMultiToolCount < 2 || m_nCopyIndex == 0; }

private:
    // --- Steps of the stroke input (CToolBaseStroke.cpp, CToolBaseStrokeEnd.cpp,
    // CToolBaseSmooth.cpp) ---
    // How the segment loop of a call runs: live input from the canvas's loop,
    // or a replayed stroke.
    enum ELoopKind
    {
        kLoopLive,
        kLoopScripted,
    };
    // The stroke's canvas is the document's.
    bool OnMainCanvas() const;
    // The script manager when this call records: the document's canvas, the
    // primary tool, a script being recorded. Null otherwise.
    CScriptManagerFace* Recorder() const;
    // Until the first segment renders, every sample waiting takes the
    // firmest pressure seen so far.
    void HoldPressure(CTabletPoint& sample);
    // A pressure outside 0..1 (a driver's or a stored script's) is brought
    // into it, one that is not a number taken as none: the tools' amounts
    // are only defined for pressures a stylus gives.
    static void KeepPressureInRange(CTabletPoint& sample);
    // The sample followed along the stencil's guide: 0, or the first
    // failure.
    [[nodiscard]] long FollowStencilPath(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample, long live,
                                         ELoopKind kind);
    // The sample buffered with its break flag against the last two samples:
    // 0, or 5 without memory.
    [[nodiscard]] long Buffer(CStrokePoint point);
    // The sample taken: the previous sample becomes the last one.
    void TakeAsLast(const CStrokePoint& point);
    // The sample averaged with the last one, unless it is exact.
    CStrokePoint Averaged(const CTabletPoint& sample) const;
    // ToolMove's taking of a sample (and a polled one): 0, or 5.
    [[nodiscard]] long TakeSample(const CTabletPoint& sample, long live, float threshold);
    [[nodiscard]] long TakeCandidate(const CStrokePoint& point, float threshold);
    // The next segment: its start and end points moved on, the input
    // effects, then the start cap or a body segment. 0, or the failure.
    [[nodiscard]] long NextSegment(CLayerNavs* navs, gCRect& area);
    // The segment loop of ToolMove and ToolMoveScripted; `escaped` tells
    // whether Escape stopped it.
    [[nodiscard]] long SegmentLoop(CCanvas* canvas, CLayerNavs* navs, long live, ELoopKind kind, gCRect& area,
                                   CTabletPoint& newest, bool& escaped);
    // The newest stylus sample in document coordinates: false when there is
    // no tablet to read.
    bool ReadNewestSample(CCanvas* canvas, CTabletPoint& sample) const;
    // A sample polled during the segment loop, taken as ToolMove takes one.
    [[nodiscard]] long PollTablet(CCanvas* canvas, float threshold, CTabletPoint& newest);
    // The application runs for a moment while a long call renders.
    static void LetApplicationRun();
    static bool EscapeDown();
    // The rectangle rendered and the dirty area emptied, when it is not
    // empty: 0 or the render's failure.
    [[nodiscard]] long RenderArea(gCRect& area);
    // The normals of both segment records from their tangents, or from the
    // tool angle.
    void ComputeNormals();
    // The extension to the middle window point and the end cap, shared by
    // the release and the auto-painter.
    // f is the oil brush's taper factor at that point; with sampleColour the
    // colour sampler takes the colour under the end while a script plays.
    [[nodiscard]] long FinishStroke(CCanvas* canvas, CLayerNavs* navs, float f, bool extend, bool sampleColour,
                                    gCRect& area);
    // The taper applies: the oil brush without square ends.
    bool Tapers() const { return m_nType == kOilBrush && !SquareEnds(); }
    // The stroke's transit paint merged into the layer: 0 or the failure.
    [[nodiscard]] long MergeStrokeTransit(CLayerNavs* navs);
    // The stroke counted and the random words reseeded.
    void CountStroke();
    // GenSmoothPoint's steps: the point of the span at u, the walk of a
    // continuous-flow tool and the spacing of a dab tool (1 produced, 0 not,
    // -1 GenSmoothPoint ends with 0 at once), and the production of a point.
    int WalkSpan(const CStrokePoint (&p)[4], long i, float t, float advance, float scale);
    // The walk from u = a on, its steps eight at a time where the processor
    // has AVX2; and the end of a span walked without producing a point.
    int WalkSpanWide(const CStrokePoint (&p)[4], long i, float a, float step, float advance);
    int StandSpan(const CStrokePoint (&p)[4], long i);
    int DabSpan(const CStrokePoint (&p)[4], long i, float t, float advance, float scale);
    void ProducePoint(CStrokePoint x);
    // Hover of the airbrush and the clone brush.
    void HoverBuffered(const CTabletPoint& sample, float scale);
    // Hover moves the window the other way: the newest towards the oldest,
    // the segment's start taking its end.
    void ShiftHoverWindow();
    // One rendering step of a stroke operation (start cap, body, end cap):
    // the input effects, the operation, the segment counted and its
    // rectangle united into the area. 0, or the operation's failure.
    [[nodiscard]] long RenderStep(long (CToolBase::*operation)(CLayerNavs*, gCRect&), CLayerNavs* navs,
                                  gCRect& area);

    // --- Steps of the segment rendering (CToolBaseSegment.cpp,
    // CToolBaseTraverse.cpp) ---
    // A body piece ending in the edge through the point, united into area.
    [[nodiscard]] long RenderPiece(CLayerNavs* navs, const gCRPoint& point, const gCRPoint& normal, float h,
                                   gCRect& area);
    // The paper extents of the segment about to render: 0, or a job's error.
    [[nodiscard]] long PaperExtents(CLayerNavs* navs, float h);
    // The rows the quadrilateral covers, within the map's height.
    void SegmentRows(int32_t mapHeight, int32_t& first, int32_t& end) const;
    // Tiles under the segment holding partly masked cells are copied into
    // the scratch map before any of their cells is painted: 0, or 5.
    [[nodiscard]] long CopyMaskedTiles(CLayerNavs* navs);

    // The message table's rows that need the record the value carries.
    long ProcessPropertyMessage(uint32_t id, int64_t value, long flag, bool& done);
    long ProcessInputEffectMessage(int64_t value, long flag);
    // The steps of LoadToolData.
    [[nodiscard]] long LoadBaseFields(gCStream& stream, long loadSize, bool& sizeSet);
    [[nodiscard]] long LoadLocalBlock(gCStream& stream);
    [[nodiscard]] long LoadInputEffects(gCStream& stream);
    [[nodiscard]] long SaveInputEffects(gCStream& stream);

    // See PrepareHeadLanes; kept between segments so that each prepares
    // without allocating.
    std::shared_ptr<SHeadLanes> m_pHeadLanes;
    bool m_fHeadLanesReady = false;
};
