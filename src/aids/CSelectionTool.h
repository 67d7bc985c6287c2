#pragma once
#include <atomic>
#include <cstdint>

#include "CPixel.h"
#include "CToolBase.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CImNav16;
class CPaintCellMap;

// The selection tool (type 4922): rectangles, ellipses, polygons, freehand
// outlines and the magic wand combined into the canvas's selection mask by
// an addition mode, and a brush that paints the selection.
//
// This header holds the settings the shapes read and the shapes themselves;
// the gestures, properties and brush come with the rest of the tool.
class CSelectionTool : public CToolBase
{
public:
    // The addition modes: how a new amount a combines with an old amount b.
    enum : long
    {
        kReplace = 0,
        kAdd = 1,
        kSubtract = 2,
        kDifference = 3,
        kIntersect = 4,
    };

    CSelectionTool();
    ~CSelectionTool() override;

    // --- The tool base's operations ---
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 2.5f; }
    float SizeHighLimit() override { return 75.0f; }
    float ToolAdvance(float pixelSize) override { return pixelSize / 16.0f + 1.0f; }
    // The tool never writes paint.
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }

    // A new amount a combined with an old amount b (both 0 .. 255) in the
    // mode in force; integer quotients rounded down; 0 for a mode that is
    // none of the five.
    long ApplyAdditionMode(long a, long b) const;

    // ====================================================================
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
    // ====================================================================

    // --- Settings the shapes read ---
    // The mode in force: the tool's, or the one a gesture's keys chose.
    long m_nAdditionMode = kReplace;
    // The magic wand's colour tolerance (0 .. 1), graded edge and whether
    // it looks at the active layer alone.
    float m_rTolerance = 0.1f;
    int32_t m_fSoftEdge = 1;
    int32_t m_fCurrentLayerOnly = 0;
    // The colour under the magic wand's seed.
    CPixel m_pxWandSeed;
};
