// The gradient and texture fills: the area and the points of a fill, the
// bands it is split into, and the painting of one band straight into the
// active layer's cells.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CFillTool.h"
#include "CGaussianPyramid.h"
#include "CGradientEvaluator.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayerBase.h"
#include "CLayerBlend.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CSelectionUtils.h"
#include "CTextureFillManager.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CTransitWriter.h"
#include "CVTLBackbone.h"
#include "MessageIds.h"

namespace
{
namespace GradientFill
{
using CQKGradient = CGradientManager::CQKGradient;

// Halves round away from zero. Within the range of the integer, truncating
// the half-added magnitude is that floor, without the library call that
// would otherwise run several times a cell.
int64_t Nearest(double v)
{
    constexpr double kExact = 4.0e18;
    if (v >= 0.0 && v < kExact)
        return int64_t(v + 0.5);
    if (v < 0.0 && v > -kExact)
        return -int64_t(-v + 0.5);
    return int64_t(v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

float Nearest(float v)
{
    return float(Nearest(double(v)));
}

CTextureFillManager* ApplicationTextures()
{
    auto* backbone = dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current());
    return backbone ? dynamic_cast<CTextureFillManager*>(backbone->m_mgrTextureFill.get()) : nullptr;
}

// The steps along a texture are counted between its first and last rows; a
// texture one row high still takes a step of one.
int32_t TextureSpan(const CImage& texture)
{
    return std::max<int32_t>(1, texture.GetHeight() - 1);
}

// The size factor the texture-scale setting gives.
float ScaleFactor(float scale)
{
    return 3.8f * scale + 0.2f;
}

// The position along the gradient of a cell u from the start, for a drag d
// of squared length m and length len.
double GradientPosition(long shape, double ux, double uy, double dx, double dy, double m, double len)
{
    constexpr double kTwoPi = 6.283185307179586;
    switch (shape)
    {
    case 0:
        return (ux * dx + uy * dy) / m;
    case 1:
        return std::sqrt(ux * ux + uy * uy) / len;
    case 2:
    {
        const double a0 = std::atan2(dx, dy) / kTwoPi + 1.25;
        return std::fmod(std::atan2(-uy, -ux) / kTwoPi + a0, 1.0);
    }
    case 3:
        return std::fabs((ux * dx + uy * dy) / m);
    case 4:
        return std::fabs((ux * dx + uy * dy) / m) + std::fabs((ux * dy - uy * dx) / m);
    default:
        return 0.0;
    }
}

// A texture coordinate in 16.16 fixed point. Wrapped sampling repeats with
// the image, so the coordinate is first brought within one repeat of zero:
// large drags at small scales would otherwise overflow the 32 bits.
int32_t Fixed(double v, int32_t period)
{
    if (period > 0 && std::fabs(v) >= double(period)) // within one repeat it is its own remainder
        v = std::fmod(v, double(period));
    return int32_t(Nearest(v * 65536.0));
}

// The fill colours of the positions a band met last, by the position's bits.
class GradientColourCache
{
public:
    template <class Make> CPixel Find(float e, Make make)
    {
        uint32_t bits;
        std::memcpy(&bits, &e, sizeof bits);
        SEntry& at = m_aEntries[(bits ^ (bits >> 13)) & (kEntries - 1)];
        if (at.m_fUsed && at.m_nBits == bits)
            return at.m_Colour;
        at.m_Colour = make();
        at.m_nBits = bits;
        at.m_fUsed = true;
        return at.m_Colour;
    }

private:
    static constexpr uint32_t kEntries = 4096;
    struct SEntry
    {
        uint32_t m_nBits = 0;
        bool m_fUsed = false;
        CPixel m_Colour{0u};
    };
    std::vector<SEntry> m_aEntries = std::vector<SEntry>(kEntries);
};

// The fill colours of a band for a straight drag (the linear and the
// mirrored shapes), kept by the position's numerator u . d. When the drag's
// ends lie on the half-cell grid, every term of the numerator is a
// multiple of a quarter far inside a double's mantissa, so it is computed
// exactly; from the band's first cell it moves by (g / 2) (i a + j b) at
// column i and row j, g being the common divisor of the doubled drag and
// (a, b) the doubled drag over g. The position, and so the colour, is then
// a function of the integer k = i a + j b alone: the band asks the gradient
// once per value of k rather than once per cell (on a diagonal drag a value
// recurs only every few dozen rows, too far apart for the position cache).
// A drag off the grid, or one whose values outnumber the band's cells,
// keeps to the position cache.
class StraightColourTable
{
public:
    bool Prepare(const gCRect& band, const gCRPoint& S, const gCRPoint& E)
    {
        constexpr double kBound = 4194304.0; // 2^22: the products stay below 2^46
        const auto onGrid = [](double v) { return std::fabs(v) < 2.0 * kBound && v == std::floor(v); };
        const double twiceDx = 2.0 * (double(E.x) - double(S.x)), twiceDy = 2.0 * (double(E.y) - double(S.y));
        if (!onGrid(2.0 * double(S.x)) || !onGrid(2.0 * double(S.y)) || !onGrid(twiceDx) || !onGrid(twiceDy))
            return false;
        for (const int32_t edge : {band.left, band.top, band.right, band.bottom})
            if (std::abs(double(edge)) >= kBound)
                return false;
        int64_t a = int64_t(twiceDx), b = int64_t(twiceDy);
        const int64_t g = std::gcd(a, b);
        const int64_t w = band.right - band.left, h = band.bottom - band.top;
        if (g == 0 || w <= 0 || h <= 0)
            return false;
        a /= g;
        b /= g;
        const int64_t values = std::abs(a) * (w - 1) + std::abs(b) * (h - 1) + 1;
        if (values > std::min<int64_t>(w * h, kMostEntries))
            return false;
        // k stepping by a along a row is laid out as rows of k mod |a|, so
        // that a row of cells reads consecutive entries.
        m_nA = a;
        m_nB = b;
        m_nLowest = std::min<int64_t>(0, a * (w - 1)) + std::min<int64_t>(0, b * (h - 1));
        m_nColumns = a == 0 ? values : (values + std::abs(a) - 1) / std::abs(a);
        m_aEntries.assign(size_t(a == 0 ? values : std::abs(a) * m_nColumns), 0u);
        return true;
    }

    // The entry of the band's row j at its first column, and the step to
    // the next column.
    int64_t RowStart(int32_t j) const
    {
        const int64_t k = int64_t(j) * m_nB - m_nLowest;
        return m_nA == 0 ? k : (k % std::abs(m_nA)) * m_nColumns + k / std::abs(m_nA);
    }
    int64_t Step() const { return m_nA > 0 ? 1 : m_nA < 0 ? -1 : 0; }

    template <class Make> CPixel Find(int64_t entry, Make make)
    {
        uint32_t& at = m_aEntries[size_t(entry)];
        if (at != 0)
            return CPixel(at);
        const CPixel colour = make();
        // A colour without alpha paints nothing, whatever its channels, so
        // it is kept as 1: 0 is an entry not yet asked.
        at = colour.A() == 0 ? 1u : colour.Value();
        return colour;
    }

private:
    static constexpr int64_t kMostEntries = int64_t(1) << 21; // 8 MB
    int64_t m_nA = 0, m_nB = 0, m_nLowest = 0, m_nColumns = 0;
    std::vector<uint32_t> m_aEntries;
};

// Moves v toward target by the fraction a / 256, rounded.
inline uint32_t Toward(uint32_t v, uint32_t target, uint32_t a)
{
    return v > target ? v - (((v - target) * a + 127) >> 8) : v + (((target - v) * a + 127) >> 8);
}
} // namespace GradientFill
} // namespace

using namespace GradientFill;

long CFillTool::GradientTextureFillCanvas(CLayerNavs* navs, const CTabletPoint& start, const CTabletPoint& end,
                                          gCRect& area)
{
    if (m_nFillType != kFillGradient && m_nFillType != kFillTexture)
        return 0;
    CPaintCellMap* layer = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (!layer)
        return 0;
    SFillState state;
    const CImage* texture = nullptr;
    if (m_nFillType == kFillTexture)
    {
        state.m_pTextures = m_pTextureFill ? m_pTextureFill : ApplicationTextures();
        texture = state.m_pTextures ? state.m_pTextures->CurrentTexture().m_pImage : nullptr;
        if (!texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0)
            return 0;
    }
    else
    {
        CQKGradient* gradient = nullptr;
        (void)GetBackboneData(msgCurrentGradient, this,
                              int64_t(reinterpret_cast<intptr_t>(&gradient))); // unanswered: no gradient
        if (!gradient)
            return 0;
        state.m_pGradient = gradient;
        (void)state.m_Colours.Main();
        (void)state.m_Colours.Secondary();
    }

    CCanvas* canvas = StrokeCanvas();
    const int32_t width = layer->Width(), height = layer->Height();
    gCRect box(0, 0, width, height);
    if (canvas)
    {
        CSelectionUtils selection;
        const gCRect extents = selection.SelectionExtents(canvas);
        if (extents.right - extents.left > 0 && extents.bottom - extents.top > 0)
            box = extents;
    }

    gCRPoint S(Nearest(start.m_rX), Nearest(start.m_rY));
    gCRPoint E(Nearest(end.m_rX), Nearest(end.m_rY));
    const float dx = E.x - S.x, dy = E.y - S.y;
    if (dx * dx + dy * dy < 4.0f)
    {
        // A click stands for a drag of a natural length.
        if (m_nFillType == kFillTexture)
        {
            const float f = m_fUseTextureScale ? ScaleFactor(m_rTextureScale) : 1.0f;
            E = gCRPoint(S.x, S.y + float(TextureSpan(*texture)) * f);
        }
        else if (m_nGradientShape == 0 || m_nGradientShape == 3)
        {
            const float cx = float(box.left) + float(box.right - box.left) * 0.5f;
            S = gCRPoint(cx, float(box.top));
            E = gCRPoint(cx, float(box.bottom));
        }
        else
        {
            E = gCRPoint(S.x, S.y + float((box.right - box.left) + (box.bottom - box.top)) * 0.5f);
        }
    }

    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, width);
    box.bottom = std::min(box.bottom, height);
    area = gCRect();
    if (box.right > box.left && box.bottom > box.top)
    {
        if (canvas)
            if (long r = canvas->ProtectArea(navs, box))
                return r;
        if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
            state.m_rMetallic = backbone->CurrentMetallicity();
        state.m_fPreserve = navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency() ? 1 : 0;
        m_Fill = state;

        // Every cell of the area is walked with creation asked for, so every
        // tile it touches would be made by the bands anyway. They are made
        // here first: the bands' threads then neither queue in the kernel
        // for fresh pages at once nor take their memory from heaps of their
        // own that the thread freeing the layer's tiles later never reuses.
        if (!m_Fill.m_fPreserve)
        {
            const int32_t perRow = layer->TilesPerRow();
            for (int32_t ty = box.top >> CPaintCellMap::kTileShift; ty <= (box.bottom - 1) >> CPaintCellMap::kTileShift;
                 ++ty)
                for (int32_t tx = box.left >> CPaintCellMap::kTileShift;
                     tx <= (box.right - 1) >> CPaintCellMap::kTileShift; ++tx)
                    (void)layer->GetTile(long(ty) * perRow + tx, 0); // a tile not made here is asked for again
        }

        const int32_t rows = box.bottom - box.top;
        const long processors = CAppBase::m_nProcessorCount;
        if (CAppBase::m_fMultiThreadEnabled && processors > 1 && rows > kInlineRows)
        {
            const long jobs = std::min<long>(2 * processors + 1, kMaxFillJobs);
            const int32_t band = std::max<int32_t>(rows / int32_t(jobs - 1) + 1, kLeastBandRows);
            if (long r = m_aThreadData.SetSize(jobs, -1))
                return r;
            CThreadGroup group(CThreadPool::GetApplicationPool());
            long started = 0;
            for (int32_t top = box.top; top < box.bottom && started < jobs; top += band, ++started)
            {
                SThreadData& job = m_aThreadData.GetData()[started];
                job.m_pNavs = navs;
                job.m_rStartX = S.x;
                job.m_rStartY = S.y;
                job.m_rEndX = E.x;
                job.m_rEndY = E.y;
                job.m_rcBand = gCRect(box.left, top, box.right, std::min(top + band, box.bottom));
                job.m_pTool = this;
                if (group.RunThread(ChunkThreadEntry, &job))
                    ChunkThreadEntry(&job); // no job could be made: the band runs here
            }
            group.WaitForThreads();
        }
        else
        {
            GradientTextureFillChunk(navs, box, S, E);
        }
        m_Fill = SFillState();
        area = box;
    }
    const CStrokePoint& point = m_segEnd.m_Point;
    AdvanceDrawnPosition(gCRPoint(point.m_rX, point.m_rY));
    return 2;
}

void CFillTool::ChunkThreadEntry(void* data)
{
    const auto* job = static_cast<const SThreadData*>(data);
    job->m_pTool->GradientTextureFillChunk(job->m_pNavs, job->m_rcBand, gCRPoint(job->m_rStartX, job->m_rStartY),
                                           gCRPoint(job->m_rEndX, job->m_rEndY));
}

void CFillTool::GradientTextureFillChunk(CLayerNavs* navs, const gCRect& band, const gCRPoint& S, const gCRPoint& E)
{
    const double dx = double(E.x) - double(S.x), dy = double(E.y) - double(S.y);
    const double m = dx * dx + dy * dy;
    if (m == 0.0 || !navs || !navs->m_pLayerCells || !navs->m_pLayerCells->m_pMap)
        return;
    const double len = std::sqrt(m);
    const bool textured = m_nFillType == kFillTexture;
    const float opacity = m_arMergeParams[0];

    // The texture, or the pyramid level that suits its scale.
    const CImage* full = textured && m_Fill.m_pTextures ? m_Fill.m_pTextures->CurrentTexture().m_pImage : nullptr;
    if (textured && !full)
        return;
    const CImage* sampled = full;
    double sc = 0.0;
    if (textured)
    {
        const double span = double(TextureSpan(*full));
        const double v = m_fUseTextureScale ? double(ScaleFactor(m_rTextureScale)) : len / span;
        if (v < 0.5)
            sampled = dynamic_cast<const CImage*>(m_Fill.m_pTextures->Pyramid().ChooseLevelImage(float(v)));
        if (!sampled || v <= 0.0)
            return;
        // A level's rows stand for the full image's; the full image's own
        // rows need no conversion (which would be 0/0 for one row).
        const double rows = sampled == full ? 1.0 : double(sampled->GetHeight() - 1) / span;
        sc = (1.0 / v) * rows;
    }
    CImNav texture(const_cast<CImage*>(sampled));
    const int32_t wL = sampled ? sampled->GetWidth() : 0, hL = sampled ? sampled->GetHeight() : 0;
    if (textured && !texture.IsLocked())
        return;

    CGradientManager::CCurrentColours colours = m_Fill.m_Colours;
    const CQKGradient* gradient = m_Fill.m_pGradient;
    if (!textured && !gradient)
        return;

    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    CPaintCellNav cells(map, &band);
    CTransitWriter writer(*this, navs);
    CLayerBlend blend;
    blend.SetBlendProc(m_nBlendMode, CLayerBlend::kFinalGammaAlphaBlend);
    const CLayerBlend::RowBlendProc blendRow = CLayerBlend::RowProc(m_nBlendMode, CLayerBlend::kFinalGammaAlphaBlend);
    const bool preserve = m_Fill.m_fPreserve != 0;
    const uint32_t m8 = uint32_t(Nearest(double(m_Fill.m_rMetallic) * 254.0));
    const uint32_t wetTarget = ((m8 * 105) >> 8) + 150;
    const long shape = m_nGradientShape;
    const long reverse = m_fReverseGradient;

    // The gradient is asked once per distinct position: the colour depends
    // on nothing but the position as a float, and neighbouring cells (a row
    // of a vertical drag, the mirrored halves of a row about a radial or
    // mirrored start) often share one.
    GradientColourCache memo;
    StraightColourTable straight;
    std::optional<CGradientEvaluator> evaluator;
    if (!textured)
        evaluator.emplace(*gradient, colours);
    const bool byNumerator = !textured && (shape == 0 || shape == 3) && straight.Prepare(band, S, E);
    const auto fillColour = [&](float e)
    {
        const CGradientManager::SRGBA c = evaluator->PointAt(e, reverse);
        return CPixel(uint32_t(Nearest(double(c.m_rAlpha) * 255.0 * double(opacity))),
                      uint32_t(Nearest(double(c.m_rRed) * 255.0)), uint32_t(Nearest(double(c.m_rGreen) * 255.0)),
                      uint32_t(Nearest(double(c.m_rBlue) * 255.0)));
    };

    // A row is worked in three passes: the cells and the paint meant for
    // them, the blend of the whole row at once, and the cells' other
    // channels. Cells that take nothing carry a fill alpha of 0, which the
    // row blend leaves alone.
    const int32_t n = band.right - band.left;
    if (n <= 0)
        return;
    std::vector<CPaintCell*> row(static_cast<size_t>(n), nullptr);
    std::vector<CPixel> below(static_cast<size_t>(n)), paint(static_cast<size_t>(n));
    const uint32_t mapWidth = uint32_t(map->Width());

    for (int32_t y = band.top; y < band.bottom; ++y)
    {
        cells.StartAt(0, y - band.top);
        const double uy = double(y) - double(S.y);
        const int64_t rowEntry = byNumerator ? straight.RowStart(y - band.top) : 0, step = straight.Step();
        bool any = false;
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t x = band.left + i;
            CPaintCell* cell = cells.GetNext(preserve ? 1 : 0);
            row[size_t(i)] = cell;
            paint[size_t(i)] = CPixel(0u);
            if (!cell || (preserve && cell->m_pxColour.A() == 0))
                continue;
            const double ux = double(x) - double(S.x);
            CPixel colour;
            if (textured)
            {
                const double along = sc * (ux * dx + uy * dy) / len;
                const double across = sc * (ux * dy - uy * dx) / len;
                const double column = m_fFlipHorizontal ? double(wL - 1) - across : across;
                const double v = m_fFlipVertical ? double(hL - 1) - along : along;
                colour = texture.SubSampleWrap(Fixed(column, wL), Fixed(v, hL));
                if (opacity < 1.0f)
                    colour = CPixel(uint32_t(Nearest(double(colour.A()) * double(opacity))), colour.R(),
                                    colour.G(), colour.B());
            }
            else if (byNumerator)
            {
                colour = straight.Find(rowEntry + int64_t(i) * step, [&]
                { return fillColour(float(GradientPosition(shape, ux, uy, dx, dy, m, len))); });
            }
            else
            {
                const float e = float(GradientPosition(shape, ux, uy, dx, dy, m, len));
                colour = memo.Find(e, [&] { return fillColour(e); });
            }
            const uint32_t A = colour.A();
            if (A == 0 || (writer.Masked() && !writer.MayWrite(x, y)))
                continue;

            if (cell->m_nHeight != 0)
            {
                const uint32_t h = (uint32_t(cell->m_nHeight) * (256 - A)) >> 8;
                cell->m_nHeight = uint16_t(std::min(h, h * cell->m_pxColour.A() / A));
            }
            paint[size_t(i)] = colour;
            any = true;
        }
        if (!any)
            continue;

        for (int32_t i = 0; i < n; ++i)
            below[size_t(i)] = row[size_t(i)] ? row[size_t(i)]->m_pxColour : CPixel(0u);
        const uint32_t seed = uint32_t(y) * mapWidth + uint32_t(band.left);
        if (blendRow)
        {
            CLayerBlend::m_nRndSeed = seed;
            blendRow(below.data(), paint.data(), n, GammaTable(), seed);
        }
        else
        {
            for (int32_t i = 0; i < n; ++i)
                if (paint[size_t(i)].A() != 0)
                {
                    CLayerBlend::m_nRndSeed = seed + uint32_t(i);
                    below[size_t(i)] = blend.Blend(below[size_t(i)], paint[size_t(i)], GammaTable());
                }
        }

        int32_t first = INT32_MAX, last = -1;
        for (int32_t i = 0; i < n; ++i)
        {
            const uint32_t A = paint[size_t(i)].A();
            if (A == 0)
                continue;
            CPaintCell* cell = row[size_t(i)];
            const CPixel blended = below[size_t(i)];
            cell->m_pxColour =
                preserve ? CPixel(cell->m_pxColour.A(), blended.R(), blended.G(), blended.B()) : blended;
            cell->m_nMetal = uint8_t(Toward(cell->m_nMetal, m8, A));
            const uint32_t wet = Toward(cell->m_nShine & 0xFEu, wetTarget, A) & 0xFEu;
            cell->m_nShine = uint8_t(wet | (A <= 128 ? (cell->m_nShine & 1u) : 0u));
            first = std::min(first, band.left + i);
            last = band.left + i;
        }
        writer.RowChanged(y, first, last);
    }
    writer.Finish();
}
