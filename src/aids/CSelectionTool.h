#pragma once
#include <atomic>
#include <cstdint>

#include "CPixel.h"
#include "CSelectionToolFace.h"
#include "CTimer.h"
#include "CToolBase.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CCanvas;
class CImage16;
class CImNav16;
class CPaintCellMap;
class CVTLBackdropFace;

// The selection tool. It makes selections in the high byte of the canvas's
// mask in six kinds: the rectangle, ellipse, polygon, freehand and magic
// wand are gestures the tool runs in its own loop from the canvas's press
// (CSelectionToolDrag.cpp); each gives a coverage shape that is combined
// with the selection there in one of five addition modes, feathered when
// asked (CSelectionToolApply.cpp). The brush kind paints the selection with
// the stroke engine: its dabs go into the stroke's transit values and the
// stroke is combined with the mask only when it ends (CSelectionToolBrush.cpp).
// The tool also moves the selection (a drag inside it, the arrow keys) and
// replays and records the selection lines of scripts.
//
// Threads: interface thread, but for the brush dabs, which the engine may
// run on a worker like any tool's segments; they write only transit tiles.
class CSelectionTool : public CToolBase, public CSelectionToolFace
{
public:
    // --- Kinds and addition modes ---
    enum : int32_t
    {
        kRectangle = 0,
        kEllipse = 1,
        kPolygon = 2,
        kFreehand = 3,
        kMagicWand = 4,
        kBrush = 5,
    };
    enum : int32_t
    {
        kReplace = 0,
        kAdd = 1,
        kSubtract = 2,
        kDifference = 3,
        kIntersect = 4,
    };
    static constexpr long kKindCount = 6;
    static constexpr long kModeCount = 5;

    // --- Setting ids ---
    static constexpr uint32_t kSettingKind = 3000000107u;
    static constexpr uint32_t kSettingMode = 3000000108u;
    static constexpr uint32_t kSettingFeather = 3000000109u;
    static constexpr uint32_t kSettingTolerance = 3000000087u;
    static constexpr uint32_t kSettingSoftEdge = 3000000088u;
    static constexpr uint32_t kSettingCurrentLayerOnly = 3000000068u;
    static constexpr uint32_t kSettingHardness = 3000000111u;
    static constexpr uint32_t kSettingFlowRegulationOff = 3000000059u;
    static constexpr uint32_t kSettingDeselect = 3000000110u;
    static constexpr uint32_t kSettingInvert = 3000000638u;

    // --- Resources ---
    static constexpr int32_t kKindTexts = 105000;
    static constexpr int32_t kKindImages = 105005;
    static constexpr int32_t kModeTexts = 105015;
    static constexpr int32_t kModeImages = 105016;

    // The command a plain click runs.
    static constexpr long kDeselectAllCommand = 0xB2DFA118;
    // The undo record of a selection change.
    static constexpr long kUndoSelection = 25;
    // Pointer travel, in view pixels, that makes a press a drag, closes a
    // polygon on its first point or makes a second click a double click; and
    // the double click's time.
    static constexpr float kDragPixels = 4.0f;
    static constexpr float kClickPixels = 3.0f;
    static constexpr uint32_t kDoubleClickMs = 500;
    // A feather at or below this blurs nothing.
    static constexpr float kFeatherThreshold = 0.01f;
    static constexpr float kFeatherRadius = 100.0f;
    // The brush's dab diameter at size 0 and at size 1.
    static constexpr float kBrushLowLimit = 2.5f;
    static constexpr float kBrushHighLimit = 75.0f;

    CSelectionTool();
    ~CSelectionTool() override;

    // The new amount a combined with the old amount b (both 0 .. 255) by the
    // mode; 0 for a mode outside 0 .. 4.
    static long ApplyAdditionMode(long mode, long a, long b);
    // The same by the addition mode in force now.
    long ApplyAdditionMode(long a, long b) const { return ApplyAdditionMode(m_nAdditionMode, a, b); }
    // What a committed brush stroke of amount q makes of the old high byte h
    // in the mode (the brush's intersect grows the unselected part).
    static long BrushCombine(long mode, long q, long h);

    // --- The tool base's operations ---
    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override {}
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return kBrushLowLimit; }
    float SizeHighLimit() override { return kBrushHighLimit; }
    float ToolAdvance(float pixelSize) override { return pixelSize / 16.0f + 1.0f; }
    long ContinuousFlow() const override { return 1; }
    long ContinuousFlowRegulation() const override { return m_fRegulateFlow; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    // --- The canvas's face ---
    long SelectionMode() const override { return m_nSelectionKind; }
    long CombineMode() const override { return m_nAdditionMode; }
    void SetCombineMode(long mode) override { m_nAdditionMode = int32_t(mode); }
    // The gesture of kinds 0 to 4 from the press to the release: 0, a code
    // of SetSelection, or 6 without a canvas.
    [[nodiscard]] long HandleCanvasDragLoop(CCanvas& canvas) override;
    // The polygon's rubber band on moves without a button: 2 when it drew.
    [[nodiscard]] long HandleCanvasMoveLoop(CCanvas& canvas) override;

    // --- Applying shapes ---
    // The current kind with two view points, the first the top left (the
    // polygon and freehand take their points from the cursor manager's
    // line): 0, or 5 when the mask or the temporary image cannot be had.
    [[nodiscard]] long SetSelection(const gCRPoint& first, const gCRPoint& second);
    // The script entries (document coordinates, the given mode): 0, 5, or 6
    // without a canvas.
    [[nodiscard]] long ScriptDoSelectionRectangle(gCRPoint* corners, long mode);
    [[nodiscard]] long ScriptDoSelectionEllipse(const gCRPoint& centre, float a, float b, float angle, long mode);
    [[nodiscard]] long ScriptDoSelectionPolygon(gCArray<gCRPoint>& points, long mode);
    [[nodiscard]] long ScriptDoSelectionWand(const gCRPoint& seed, long mode);

    // --- Shapes and the magic wand (CSelectionToolShapes.cpp) ---
    // Each gives every pixel of the target a coverage, 0 (outside) to 65535
    // (inside), anti-aliased at its edges. Into a temporary image the
    // coverage is stored as it is; into the selection mask (intoTemporary
    // clear) each pixel's high byte becomes 255 − ApplyAdditionMode(coverage
    // >> 8, 255 − high byte), its low byte kept, and a pixel that changes
    // has its 16 × 16 block protected in the open undo record first.
    // Coordinates are document pixels. While a script is recorded each
    // shape records itself, with the tool's mode.
    //
    // The results: 1 when some pixel ends not fully selected, else 0; 5
    // when the target has no pixels.

    // One polygon scan job: its rows of the target.
    struct SThreadData
    {
        // Set to 1 by a job that leaves some pixel not fully selected.
        std::atomic<int32_t>* m_pResult;
        // Set to 1 by a job that could not get its scratch: its rows are
        // left as they were.
        std::atomic<int32_t>* m_pFailed;
        int32_t m_nFirstRow;
        int32_t m_nEndRow;
        const gCArray<gCRPoint>* m_pPoints;
        CImNav16* m_pTarget;
        long m_fIntoTemporary;
    };

    // Four corners: the screen rectangle's top left, top right, bottom left
    // and bottom right in document coordinates (a quad once the view is
    // turned).
    [[nodiscard]] long SetRectangleSelection(gCRPoint* corners, CImNav16& target, long intoTemporary);
    // Radii a ≥ b, the angle in radians; a of 1 pixel or less selects
    // nothing (0, the target untouched).
    [[nodiscard]] long SetEllipseSelection(const gCRPoint& centre, float a, float b, float angle, CImNav16& target,
                                           long intoTemporary);
    // A closed outline (the last point equals the first), anti-aliased by
    // 16 × 16 samples per pixel under the even-odd rule, in row jobs on the
    // application's pool. An outline whose points all lie at one height
    // encloses nothing and changes nothing (0). 5 when a job's scratch or
    // the job records cannot be had.
    [[nodiscard]] long SetPolygonSelection(gCArray<gCRPoint>& points, CImNav16& target, long intoTemporary);
    // The connected area of cells like the one under the seed, in the
    // active layer or all layers merged, into a temporary image that the
    // fill uses as its map of visited pixels (it is cleared first). 0, the
    // code of a failed merge, or 5 with nothing done when the target is
    // the live selection mask or has no pixels.
    [[nodiscard]] long SetMagicWandSelection(const gCRPoint& seed, CImNav16& target);

    // The polygon's rows first .. end − 1: 1 or 0 for them, 5 when its
    // scratch cannot be had (the rows untouched).
    [[nodiscard]] long PolyChunk(const gCArray<gCRPoint>& points, CImNav16& target, long intoTemporary,
                                 int32_t firstRow, int32_t endRow);
    // A pool job: the tool and its SThreadData.
    static void ChunkThreadEntry(void* tool, void* data);
    // Two crossings (floats) in ascending order.
    static long ScanCrossSortProc(const void* a, const void* b, uint64_t data);
    // The scanline fill from the seed cell over the cells, matched against
    // m_pxWandSeed: 0.
    [[nodiscard]] long FillSpans(const gCPoint& seed, CImNav16& target, CPaintCellMap& cells);

    // The polygon's job records, grown to the number of jobs.
    gCArray<SThreadData> m_aThreadData;

    // Subtract mode for the life of one brush stroke (the stylus's eraser
    // end, a replayed inverted stroke); the symmetry copies follow.
    class CTmpErase
    {
    public:
        explicit CTmpErase(CSelectionTool* tool);
        ~CTmpErase();
        CTmpErase(const CTmpErase&) = delete;
        CTmpErase& operator=(const CTmpErase&) = delete;

    private:
        CSelectionTool* m_pTool;
        int32_t m_nSavedMode;
    };

    // --- Fields, in their order ---
    int32_t m_nSelectionKind = kRectangle;
    int32_t m_nAdditionMode = kReplace;
    float m_rFeather = 0.0f;
    float m_rTolerance = 0.1f;
    int32_t m_fSoftEdge = 1;
    int32_t m_fCurrentLayerOnly = 0;
    int32_t m_fRegulateFlow = 0;
    float m_rHardness = 0.5f;
    float m_rHardnessNow = 0.5f;
    float m_rPixelSize = 0.0f;
    // The view position and time of the last plain click of a polygon.
    gCRPoint m_ptLastClick;
    CTimer m_timLastClick;
    CPixel m_pxWandSeed;

protected:
    // The zeroed temporary image of the mask's size: 0, or 5 when it gets
    // no pixels.
    [[nodiscard]] virtual long MakeTemporaryImage(CImage16& image, int32_t width, int32_t height);

private:
    // The shape kinds SetSelection and the script entries apply.
    struct SShape;
    // The shape into the canvas's mask: the temporary image and feathering,
    // the undo record, the effective mode and the edge map.
    [[nodiscard]] long ApplyShape(CCanvas& canvas, const SShape& shape, long mode);
    // The temporary image's coverage combined into the mask: 1 when some
    // pixel ended not fully selected.
    long CombineTemporary(CCanvas& canvas, CImNav16& temporary, CImNav16& mask);
    // The script entries' canvas, asked of the backbone.
    CCanvas* ScriptCanvas();
    // The polygon or freehand outline of the cursor manager's line, in
    // document coordinates, repeated points dropped.
    void LineProxyOutline(CCanvas& canvas, gCArray<gCRPoint>& points) const;
    // The polygon or freehand in progress is dropped: 1 when there was one.
    long DropLineInProgress();
    // The brush kind's arrow keys: the weight by the vertical offset, the
    // size by the horizontal one.
    void NudgeBrushSettings(const gCRPoint& offset);
    // The selection moved by a view offset and the move recorded.
    long PanAndRecord(CCanvas& canvas, const gCRPoint& offset, long keyboard);
    // The brush's one dab at the current point.
    [[nodiscard]] long Dab(CLayerNavs* navs);
    // The brush stroke's transit committed to the mask.
    [[nodiscard]] long CommitStroke(CLayerNavs* navs);
    // The canvas of the stroke, when it is the document's canvas.
    bool OnPreviewCanvas() const;

    // The mode of the gesture in progress (the tool's mode again after it).
    int32_t m_nSavedMode = kReplace;
};
