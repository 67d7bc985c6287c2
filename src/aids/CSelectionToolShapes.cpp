// The rasterisers behind the selection tool's shapes: the rectangle (an
// axis-aligned box, or a quad when the view is turned), the ellipse, the
// polygon in row jobs on the pool, and the magic wand's scanline fill.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CFillTool.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CMemBlockT.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CScriptManagerFace.h"
#include "CSelectionTool.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCMaths.h"
#include "gCProgress.h"
#include "gCRect.h"

namespace
{
constexpr uint32_t kFullCoverage = 65535;
// YIntersection's answer where a line meets no edge; a bound that stays
// without an edge counts as lying this far to the left.
constexpr float kShapeNoCrossing = -1.0e7f;
// 2π as the sine table was built with it.
constexpr float kShapeTwoPi = 6.2831855f;
// Rows and sub-lines of the polygon.
constexpr int32_t kSubLines = 16;
constexpr int32_t kPolyMinRows = 12;
constexpr long kPolyMaxJobs = 8;

// The canvas a shape works for: the tool's own, else the backbone's.
CCanvas* ShapeCanvas(CSelectionTool& tool)
{
    if (CCanvas* canvas = tool.StrokeCanvas())
        return canvas;
    CCanvas* canvas = nullptr;
    (void)tool.GetBackboneData(msgGetCanvas, nullptr, int64_t(reinterpret_cast<intptr_t>(&canvas))); // none: null
    return canvas;
}

// The script manager while it records, for the tool itself (never for a
// symmetry copy); null otherwise.
CScriptManagerFace* ShapeRecorder(const CSelectionTool& tool)
{
    if (tool.m_nCopyIndex != 0)
        return nullptr;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kRecording ? script : nullptr;
}

// The whole part of a coordinate, toward zero, held to a range every row
// and column loop can take: corners read from a script may lie anywhere,
// and converting a float beyond the integers is undefined.
int64_t ShapeTrunc(float v)
{
    if (!(v > -1.0e15f))
        return int64_t(-1.0e15);
    if (v > 1.0e15f)
        return int64_t(1.0e15);
    return int64_t(v);
}

uint32_t ShapeCoverage(float v)
{
    const long c = RoundFloatToLong(v);
    return uint32_t(std::clamp(c, 0L, long(kFullCoverage)));
}

// Writes the coverages of a shape: stored as they are into a temporary
// image, or combined into the selection mask. A pixel of the mask that
// changes has its block protected first, once per block and row here (the
// undo manager saves each block once per record whatever it is asked).
class CShapeWriter
{
public:
    CShapeWriter(CSelectionTool& tool, CImNav16& target, long intoTemporary, bool fromWorker)
        : m_Tool(tool), m_Target(target), m_fTemporary(intoTemporary != 0), m_fWorker(fromWorker),
          m_pCanvas(intoTemporary ? nullptr : ShapeCanvas(tool))
    {
    }

    void BeginRow(int32_t y)
    {
        m_pRow = m_Target.Row(y);
        m_nY = y;
        m_nLastBlock = -1;
    }
    void Put(int32_t x, uint32_t coverage)
    {
        if (m_fTemporary)
        {
            m_pRow[x] = uint16_t(coverage);
            m_fSome = m_fSome || (coverage >> 8) != 255;
            return;
        }
        const uint16_t old = m_pRow[x];
        const long result = m_Tool.ApplyAdditionMode(long(coverage >> 8), 255 - long(old >> 8));
        m_fSome = m_fSome || result != 255;
        const uint16_t value = uint16_t(((255 - result) & 255) << 8 | (old & 0xFF));
        if (value == old)
            return;
        Protect(x);
        m_pRow[x] = value;
    }
    // A run of pixels the shape does not reach.
    void PutOutside(int32_t from, int32_t to)
    {
        for (int32_t x = from; x < to; ++x)
            Put(x, 0);
    }
    bool Some() const { return m_fSome; }

private:
    void Protect(int32_t x)
    {
        const int32_t block = x >> 4;
        if (!m_pCanvas || block == m_nLastBlock)
            return;
        m_nLastBlock = block;
        const gCRect cell(x, m_nY, x + 1, m_nY + 1);
        // A block that could not be saved is tried again by the next change
        // in it; the selection itself is still made.
        if (m_fWorker)
            (void)m_pCanvas->ProtectAreaSafe(nullptr, cell);
        else
            (void)m_pCanvas->ProtectArea(nullptr, cell);
    }

    CSelectionTool& m_Tool;
    CImNav16& m_Target;
    bool m_fTemporary;
    bool m_fWorker;
    CCanvas* m_pCanvas;
    uint16_t* m_pRow = nullptr;
    int32_t m_nY = 0;
    int32_t m_nLastBlock = -1;
    bool m_fSome = false;
};

bool ShapeTargetReady(const CImNav16& target)
{
    return target.IsLocked() && target.GetPixels() && target.m_nWidth > 0 && target.m_nHeight > 0;
}

// --- The magic wand's reading of cells ---
// A cursor over a whole map that keeps the tile it read last, so that a
// walk along a row looks a tile up only where it crosses into another one.
class CWandCells : public CPaintCellNav
{
public:
    explicit CWandCells(CPaintCellMap* map) : CPaintCellNav(map, nullptr), m_nW(map->Width()), m_nH(map->Height()) {}

    // The colour of cell (x, y); 0 where the map has no tile or no cell.
    uint32_t Colour(int32_t x, int32_t y)
    {
        if ((x >> CPaintCellMap::kTileShift) != m_nTileX || (y >> CPaintCellMap::kTileShift) != m_nTileY)
            Take(x, y);
        return m_pCells ? m_pCells[(y & 127) * 128 + (x & 127)].m_pxColour.Value() : 0u;
    }

private:
    void Take(int32_t x, int32_t y)
    {
        m_nTileX = x >> CPaintCellMap::kTileShift;
        m_nTileY = y >> CPaintCellMap::kTileShift;
        m_pCells = nullptr;
        if (x >= m_nW || y >= m_nH)
            return;
        MoveTo(x, y);
        if (!m_pTileCells)
            HoldTile(PeekTile(m_nTileIndex));
        m_pCells = m_pTileCells;
    }

    int32_t m_nW;
    int32_t m_nH;
    int32_t m_nTileX = -1;
    int32_t m_nTileY = -1;
    const CPaintCell* m_pCells = nullptr;
};

// The wand's match of a cell colour against the seed, kept per colour in a
// small table: a painting's area repeats a handful of colours, and the
// match takes a square root.
class CWandMatch
{
public:
    CWandMatch(CPixel seed, float tolerance, long softEdge) : m_pxSeed(seed), m_rTolerance(tolerance), m_fSoft(softEdge)
    {
    }
    uint32_t operator()(uint32_t colour)
    {
        SEntry& e = m_aKept[(colour * 0x9E3779B1u) >> (32 - kKeptBits)];
        if (!e.m_fValid || e.m_nColour != colour)
            e = {CFillTool::GenFillAlpha(m_pxSeed, CPixel(colour), m_rTolerance, m_fSoft), colour, true};
        return e.m_nAmount;
    }

private:
    static constexpr int kKeptBits = 8;
    struct SEntry
    {
        uint32_t m_nAmount = 0;
        uint32_t m_nColour = 0;
        bool m_fValid = false;
    };
    CPixel m_pxSeed;
    float m_rTolerance;
    long m_fSoft;
    SEntry m_aKept[1 << kKeptBits];
};
} // namespace

// --- Rectangle ---

long CSelectionTool::SetRectangleSelection(gCRPoint* corners, CImNav16& target, long intoTemporary)
{
    if (!corners)
        return 0;
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    if (CScriptManagerFace* script = ShapeRecorder(*this))
        (void)script->ScriptSelectionRectangle(corners, m_nAdditionMode); // a lost line does not undo the shape
    if (!(minY <= maxY))
        return 0;
    if (!ShapeTargetReady(target))
        return 5;

    // The view's turn decides the path: a box for no turn, a half turn or
    // a quarter turn either way, a quad otherwise. The corners are screen
    // corners, so beyond half a turn the screen's top left is the
    // document's bottom right.
    CCanvas* canvas = ShapeCanvas(*this);
    const float r = canvas ? canvas->m_rRotation : 0.0f;
    float c = 1.0f - r;
    if (c < 0.00001f || c >= 0.99999f)
        c = 0.0f;
    float d = std::fmod(c, 0.5f);
    if (d < 0.00001f || d >= 0.49999f)
        d = 0.0f;
    gCRPoint q[4] = {corners[0], corners[1], corners[2], corners[3]};
    if (c >= 0.5f)
    {
        std::swap(q[0], q[3]);
        std::swap(q[1], q[2]);
    }
    const auto slope = [](const gCRPoint& a, const gCRPoint& b)
    { return b.y == a.y ? 0.0f : std::fabs((b.x - a.x) / (b.y - a.y)); };
    const float s01 = slope(q[0], q[1]);
    const float s02 = slope(q[0], q[2]);

    const int32_t w = target.m_nWidth, h = target.m_nHeight;
    const int64_t top = ShapeTrunc(minY), bottom = ShapeTrunc(maxY);
    CShapeWriter out(*this, target, intoTemporary, false);
    const bool axis = d == 0.0f || d == 0.25f;
    const int64_t left = ShapeTrunc(minX), right = ShapeTrunc(maxX) + 1;
    for (int32_t y = 0; y < h; ++y)
    {
        out.BeginRow(y);
        if (y < top || y > bottom)
        {
            out.PutOutside(0, w);
            continue;
        }
        if (axis)
        {
            // The top and bottom rows take the part of the pixel row the
            // box covers; columns are weighted by their distance from the
            // sides, measured from the column's own coordinate.
            float D = float(kFullCoverage);
            if (y == top)
                D = float(kFullCoverage) * (float(y) + 1.0f - minY);
            else if (y == bottom)
                D = float(kFullCoverage) * (maxY - float(y));
            const int32_t x0 = int32_t(std::clamp<int64_t>(left, 0, w));
            const int32_t x1 = int32_t(std::clamp<int64_t>(right, 0, w));
            out.PutOutside(0, x0);
            for (int32_t x = x0; x < x1; ++x)
            {
                const float fx = float(x);
                const float weight =
                    std::min(1.0f, std::max(0.0f, maxX - fx)) * std::min(1.0f, std::max(0.0f, fx - minX));
                out.Put(x, ShapeCoverage(weight * D));
            }
            out.PutOutside(std::max(x0, x1), w);
            continue;
        }
        // Where the row meets the quad's sides: each bound is 1 + slope
        // pixels wide, so steep and shallow sides both blend over the
        // pixels they cross.
        const float fy = float(y);
        // The crossing with the first side, or failing that the second,
        // with that side's slope.
        const auto bound = [fy](const gCRPoint& a, const gCRPoint& b, float slopeAB, const gCRPoint& c,
                                const gCRPoint& e, float slopeCE, float& slopeOut)
        {
            slopeOut = slopeAB;
            const float x = YIntersection(a, b, fy);
            if (x != kShapeNoCrossing)
                return x;
            slopeOut = slopeCE;
            return YIntersection(c, e, fy);
        };
        float slopeL = 0.0f, slopeR = 0.0f;
        const float leftX = d < 0.25f ? bound(q[0], q[2], s02, q[2], q[3], s01, slopeL)
                                      : bound(q[1], q[3], s02, q[2], q[3], s01, slopeL);
        const float rightX = d < 0.25f ? bound(q[0], q[1], s01, q[1], q[3], s02, slopeR)
                                       : bound(q[0], q[1], s01, q[0], q[2], s02, slopeR);
        const int32_t x0 = int32_t(std::clamp<int64_t>(ShapeTrunc(leftX), 0, w));
        const int32_t x1 = int32_t(std::clamp<int64_t>(ShapeTrunc(rightX) + 1, 0, w));
        out.PutOutside(0, x0);
        for (int32_t x = x0; x < x1; ++x)
        {
            const float fx = float(x);
            const float weight = std::min(1.0f, std::max(0.0f, (fx - leftX) / (slopeL + 1.0f))) *
                                 std::min(1.0f, std::max(0.0f, (rightX - fx) / (slopeR + 1.0f)));
            out.Put(x, ShapeCoverage(weight * float(kFullCoverage)));
        }
        out.PutOutside(std::max(x0, x1), w);
    }
    return out.Some() ? 1 : 0;
}

// --- Ellipse ---

long CSelectionTool::SetEllipseSelection(const gCRPoint& centre, float a, float b, float angle, CImNav16& target,
                                         long intoTemporary)
{
    if (CScriptManagerFace* script = ShapeRecorder(*this))
        (void)script->ScriptSelectionEllipse(centre, a, b, angle, m_nAdditionMode); // a lost line does not undo the shape
    if (!(a > 1.0f))
        return 0;
    if (!ShapeTargetReady(target))
        return 5;

    const int32_t w = target.m_nWidth, h = target.m_nHeight;
    const float reach = (1.0f + a) * (1.0f + a);
    const float a2 = a * a, b2 = b * b;
    const float outerA = (a + 5.0f) * (a + 5.0f), outerB = (b + 5.0f) * (b + 5.0f);
    CShapeWriter out(*this, target, intoTemporary, false);
    const SSinCos* lut = SinCosLut();
    for (int32_t y = 0; y < h; ++y)
    {
        out.BeginRow(y);
        const float dy = float(y) - centre.y;
        for (int32_t x = 0; x < w; ++x)
        {
            const float dx = float(x) - centre.x;
            const float d2 = dx * dx + dy * dy;
            if (!(d2 < reach))
            {
                out.Put(x, 0);
                continue;
            }
            // The direction of the pixel from the centre, turned by the
            // ellipse's angle, into one turn.
            float theta = std::atan2(-dx, dy) + angle;
            if (theta >= kShapeTwoPi)
                theta -= kShapeTwoPi;
            if (theta <= -kShapeTwoPi)
                theta += kShapeTwoPi;
            if (theta < 0.0f)
                theta += kShapeTwoPi;
            float f = theta * 7999.0f / kShapeTwoPi;
            if (!(f >= 0.0f))
                f = 0.0f;
            if (f > 7999.0f)
                f = 7999.0f;
            const int i = int(f);
            const float frac = f - float(i);
            const SSinCos& e0 = lut[i];
            const SSinCos& e1 = lut[i + 1];
            const float sine = e0.rSin + (e1.rSin - e0.rSin) * frac;
            const float cosine = e0.rCos + (e1.rCos - e0.rCos) * frac;
            const float E = (b * sine) * (b * sine);
            const float B = (a * cosine) * (a * cosine);
            const float H = 1.0f / (E + B);
            // The squared radius of the ellipse in this direction.
            const float C = (a2 * E + b2 * B) * H;
            uint32_t coverage = 0;
            if (C > d2)
                coverage = kFullCoverage;
            else if (d2 < H * (E * outerA + B * outerB))
            {
                // A one-pixel ramp outside the boundary.
                const float t = std::max(0.0f, std::sqrt(d2) - std::sqrt(C));
                coverage = ShapeCoverage(65535.0f - (t >= 1.0f ? 65535.0f : 65535.0f * t));
            }
            out.Put(x, coverage);
        }
    }
    return out.Some() ? 1 : 0;
}

// --- Polygon ---

long CSelectionTool::ScanCrossSortProc(const void* a, const void* b, uint64_t)
{
    const float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

void CSelectionTool::ChunkThreadEntry(void* tool, void* data)
{
    auto* self = static_cast<CSelectionTool*>(tool);
    const auto* job = static_cast<const SThreadData*>(data);
    const long r = self->PolyChunk(*job->m_pPoints, *job->m_pTarget, job->m_fIntoTemporary, job->m_nFirstRow,
                                   job->m_nEndRow);
    if (r == 1)
        job->m_pResult->store(1, std::memory_order_relaxed);
    else if (r != 0)
        job->m_pFailed->store(1, std::memory_order_relaxed);
}

long CSelectionTool::SetPolygonSelection(gCArray<gCRPoint>& points, CImNav16& target, long intoTemporary)
{
    if (CScriptManagerFace* script = ShapeRecorder(*this))
        (void)script->ScriptSelectionPolygon(points, m_nAdditionMode); // a lost line does not undo the shape
    if (!ShapeTargetReady(target))
        return 5;
    // An outline at one height encloses nothing. Decided here for the
    // whole outline, so that no job replaces some rows and not others.
    const long n = points.GetSize();
    const gCRPoint* p = points.GetData();
    bool flat = true;
    for (long i = 1; i < n && flat; ++i)
        flat = p[i].y == p[0].y;
    if (flat)
        return 0;

    const int32_t rows = target.m_nHeight;
    CThreadPool* pool = CThreadPool::GetApplicationPool();
    const long processors = CAppBase::m_nProcessorCount.load();
    if (!CAppBase::m_fMultiThreadEnabled.load() || processors <= 1 || rows < kPolyMinRows)
        return PolyChunk(points, target, intoTemporary, 0, rows);

    const long slots = std::min(2 * processors + 1, kPolyMaxJobs);
    const int32_t band = std::max(rows / int32_t(slots - 1) + 1, kPolyMinRows);
    const long jobs = (rows + band - 1) / band;
    if (m_aThreadData.GetSize() < jobs && m_aThreadData.SetSize(jobs, -1) != 0)
        return 5;
    std::atomic<int32_t> found{0}, failed{0};
    SThreadData* records = m_aThreadData.GetData();
    {
        CThreadGroup group(pool);
        for (long j = 0; j < jobs; ++j)
        {
            SThreadData& job = records[j];
            job = {&found, &failed, int32_t(j * band), std::min(rows, int32_t((j + 1) * band)), &points, &target,
                   intoTemporary};
            // A job the pool could not take runs here.
            if (group.RunThread(&ChunkThreadEntry, this, &job) != 0)
                ChunkThreadEntry(this, &job);
        }
        group.WaitForThreads();
    }
    if (failed.load())
        return 5;
    return found.load() ? 1 : 0;
}

long CSelectionTool::PolyChunk(const gCArray<gCRPoint>& points, CImNav16& target, long intoTemporary,
                               int32_t firstRow, int32_t endRow)
{
    const long n = points.GetSize();
    const gCRPoint* p = points.GetData();
    const int32_t w = target.m_nWidth;
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, target.m_nHeight);
    if (w <= 0 || firstRow >= endRow)
        return 0;
    // The crossings of each sub-line (at most one per edge), and per pixel
    // of the row the samples inside: a count for the pixels at the ends of
    // spans and steps of 16 for the whole pixels between them.
    CMemBlockT<float> crossings;
    CMemBlockT<int32_t> counts;
    // The edges that reach the row being scanned: only they can cross its
    // sub-lines.
    CMemBlockT<int32_t> near;
    if ((n > 0 && (!crossings.Resize(static_cast<unsigned long>(kSubLines) * static_cast<unsigned long>(n), 0) ||
                   !near.Resize(static_cast<unsigned long>(n), 0))) ||
        !counts.Resize(2 * (static_cast<unsigned long>(w) + 1), 1))
        return 5;
    int32_t* part = counts.m_pData;
    int32_t* steps = counts.m_pData + w + 1;
    const int64_t samples = int64_t(w) * kSubLines;
    // The first sample at or right of a crossing: sample s lies at
    // s / 16, and scaling by 16 is exact, so this is the even-odd test
    // the sub-samples themselves would make.
    const auto sampleAt = [samples](float x) -> int64_t
    {
        const double s = std::ceil(double(x) * double(kSubLines));
        return s <= 0.0 ? 0 : s >= double(samples) ? samples : int64_t(s);
    };

    CShapeWriter out(*this, target, intoTemporary, true);
    for (int32_t y = firstRow; y < endRow; ++y)
    {
        const float top = float(y), bottom = float(y) + float(kSubLines - 1) / float(kSubLines);
        long edges = 0;
        for (long i = 0; i + 1 < n; ++i)
        {
            const float lo = std::min(p[i].y, p[i + 1].y), hi = std::max(p[i].y, p[i + 1].y);
            if (hi >= top && lo <= bottom)
                near.m_pData[edges++] = int32_t(i);
        }
        for (int32_t k = 0; k < kSubLines; ++k)
        {
            const float ys = float(y) + float(k) / float(kSubLines);
            float* c = crossings.m_pData + ptrdiff_t(k) * n;
            long m = 0;
            for (long e = 0; e < edges; ++e)
            {
                const long i = near.m_pData[e];
                const float x = YIntersection(p[i], p[i + 1], ys);
                if (x == kShapeNoCrossing)
                    continue;
                if (p[i].y == ys)
                {
                    // A vertex on the sub-line: where the outline passes
                    // through it, the edge ending there has counted it.
                    long next = i, prev = i;
                    do
                        next = next + 1 == n ? 0 : next + 1;
                    while (next != i && p[next].y == ys);
                    do
                        prev = prev == 0 ? n - 1 : prev - 1;
                    while (prev != i && p[prev].y == ys);
                    if (next == i || prev == i)
                        continue; // every point on the sub-line: the flat outline, refused above
                    if ((p[next].y - ys) * (ys - p[prev].y) > 0.0f)
                        continue;
                }
                c[m++] = x;
            }
            if (m > 1)
                QuickSort(c, m, long(sizeof(float)), &ScanCrossSortProc, 0);
            // Inside from each even crossing to the next.
            for (long i = 0; i < m; i += 2)
            {
                const int64_t s0 = sampleAt(c[i]);
                const int64_t s1 = i + 1 < m ? sampleAt(c[i + 1]) : samples;
                if (s1 <= s0)
                    continue;
                const int32_t p0 = int32_t(s0 >> 4), p1 = int32_t(s1 >> 4);
                if (p0 == p1)
                {
                    part[p0] += int32_t(s1 - s0);
                    continue;
                }
                part[p0] += kSubLines - int32_t(s0 & 15);
                steps[p0 + 1] += kSubLines;
                steps[p1] -= kSubLines;
                if (p1 < w)
                    part[p1] += int32_t(s1 & 15);
            }
        }
        out.BeginRow(y);
        int32_t whole = 0;
        for (int32_t x = 0; x < w; ++x)
        {
            whole += steps[x];
            const uint32_t count = uint32_t(whole + part[x]);
            steps[x] = 0;
            part[x] = 0;
            // count / 256 of full coverage, rounded half up.
            out.Put(x, (count * kFullCoverage + 128) >> 8);
        }
    }
    return out.Some() ? 1 : 0;
}

// --- Magic wand ---

long CSelectionTool::SetMagicWandSelection(const gCRPoint& seed, CImNav16& target)
{
    CCanvas* canvas = ShapeCanvas(*this);
    // The fill marks the pixels it has visited in its target, so it never
    // runs on the live mask.
    if (!ShapeTargetReady(target) || (canvas && target.m_pImage == canvas->SelectionMask()))
        return 5;
    CLayerBase* active = canvas ? canvas->m_LayerManager.ActiveLayer() : nullptr;
    if (!active)
        return 0;

    // All layers merged decide the area unless the tool looks at the
    // active layer alone.
    std::unique_ptr<CLayer> merged;
    CLayer* sampled = dynamic_cast<CLayer*>(active);
    if (!m_fCurrentLayerOnly && canvas->LayerCount() >= 2)
    {
        const CPaintCellMap* size = sampled ? &sampled->PaintCellMap() : nullptr;
        merged = std::make_unique<CLayer>();
        if (long r = merged->SetSize(size ? size->Width() : canvas->DocumentWidth(),
                                     size ? size->Height() : canvas->DocumentHeight()))
            return r;
        gCProgress progress(100, gCString(), 0);
        const gCArray<CLayerBase*>& layers = canvas->m_LayerManager.m_aLayers;
        if (long r = merged->Merge(layers, 0, layers.GetSize() - 1, &progress))
            return r;
        sampled = merged.get();
    }
    if (!sampled || sampled->LayerType() != CLayerBase::kLayerPaint)
        return 0;
    if (CScriptManagerFace* script = ShapeRecorder(*this))
        (void)script->ScriptSelectionWand(seed, m_nAdditionMode); // a lost line does not undo the shape

    // The fill's map of visited pixels starts empty whatever it was given.
    target.Fill(0);
    const long sx = RoundFloatToLong(seed.x), sy = RoundFloatToLong(seed.y);
    if (sx < 0 || sy < 0 || sx >= canvas->DocumentWidth() || sy >= canvas->DocumentHeight() ||
        sx >= target.m_nWidth || sy >= target.m_nHeight)
    {
        // A click beside the painting takes everything.
        target.Fill(uint16_t(kFullCoverage));
        return 0;
    }
    CPaintCellMap& cells = sampled->PaintCellMap();
    m_pxWandSeed = CPixel(CWandCells(&cells).Colour(int32_t(sx), int32_t(sy)));
    return FillSpans(gCPoint(int32_t(sx), int32_t(sy)), target, cells);
}

long CSelectionTool::FillSpans(const gCPoint& start, CImNav16& target, CPaintCellMap& cells)
{
    const int32_t w = target.m_nWidth, h = target.m_nHeight;
    if (!ShapeTargetReady(target) || start.x < 0 || start.y < 0 || start.x >= w || start.y >= h)
        return 0;
    CWandCells source(&cells);
    CWandMatch match(m_pxWandSeed, m_rTolerance, m_fSoftEdge);
    const auto at = [&](int32_t x, int32_t y) { return match(source.Colour(x, y)); };

    // The target is the map of visited pixels: 0 not visited. A pixel
    // visited with no match stays 0 and is simply looked at again.
    std::vector<gCPoint> seeds;
    seeds.push_back(start);
    while (!seeds.empty())
    {
        const gCPoint s = seeds.back();
        seeds.pop_back();
        uint16_t* row = target.Row(s.y);
        // A seed that a later span reached first has nothing left to give.
        if (row[s.x] != 0)
            continue;
        row[s.x] = uint16_t(at(s.x, s.y));
        // The run through the seed; the columns where it stopped are
        // scanned too, so areas also meet through diagonal neighbours.
        int32_t left = s.x - 1;
        for (; left >= 0 && row[left] == 0; --left)
        {
            const uint32_t m = at(left, s.y);
            if (m == 0)
                break;
            row[left] = uint16_t(m);
        }
        int32_t right = s.x + 1;
        for (; right < w && row[right] == 0; ++right)
        {
            const uint32_t m = at(right, s.y);
            if (m == 0)
                break;
            row[right] = uint16_t(m);
        }
        const int32_t from = std::max(left, 0), to = std::min(right, w - 1);
        // The row below, then the row above: the first matching pixel of
        // each run of unvisited ones becomes a seed; visited pixels neither
        // start nor end a run.
        for (const int32_t ny : {s.y + 1, s.y - 1})
        {
            if (ny < 0 || ny >= h)
                continue;
            const uint16_t* next = target.Row(ny);
            bool inRun = false;
            for (int32_t x = from; x <= to; ++x)
            {
                if (next[x] != 0)
                    continue;
                if (at(x, ny) == 0)
                {
                    inRun = false;
                    continue;
                }
                if (!inRun)
                    seeds.push_back(gCPoint(x, ny));
                inRun = true;
            }
        }
    }
    return 0;
}
