// Render: the rows to light are cut into bands on the thread pool, each band
// with its own job (row buffers and group rows); then the glint that the
// bands left in the half-size sparkle image is filtered and spread over the
// rows it reaches (a dirty render's widths are CGlintReach's). Bands start
// on even rows, so that the two full-size rows of every half-size glint row
// fall in one band and the result never depends on how many bands there
// are.
#include <algorithm>
#include <atomic>
#include <memory>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CCloneSource.h"
#include "CGlintReach.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK3Renderer.h"
#include "CToolBaseFace.h"
#include "CWorkSplit.h"
#include "RendererSupport.h"

namespace
{
// The shortest bands of the render and of the sparkle pass.
constexpr int32_t kMinRenderBand = 8;
// After its first band a runner takes the rows left over this many times
// the runners (made even, and at least the shortest band).
constexpr int32_t kShareOfRowsLeft = 2;
// The bands of a split render per runner.
constexpr long kBandsPerRunner = 4;
constexpr int32_t kMinSparkleBand = 4;

// The canvas's dirty area, given back as it was however Render ends.
class CDirtyKept
{
public:
    CDirtyKept(CGlintReach* reach, CCanvas& canvas) : m_pReach(reach), m_Canvas(canvas)
    {
        if (m_pReach)
            m_pReach->LitOnCanvas(m_Canvas);
    }
    ~CDirtyKept()
    {
        if (m_pReach)
            m_pReach->Restore(m_Canvas);
    }
    CDirtyKept(const CDirtyKept&) = delete;
    CDirtyKept& operator=(const CDirtyKept&) = delete;

private:
    CGlintReach* m_pReach;
    CCanvas& m_Canvas;
};

// A sparkled pixel, spilled in 8 bits.
CPixel SpillBytes(uint32_t alpha, int64_t r, int64_t g, int64_t b)
{
    RendererSupport::Spill(r, g, b, 255);
    return CPixel(alpha, uint32_t(r), uint32_t(g), uint32_t(b));
}

// What a glint value adds to a channel: nothing for the first 15 levels, at
// most 255.
inline int32_t GlintGain(uint32_t s)
{
    return std::max(std::min(int32_t((s * 2200) >> 8), 270) - 15, 0);
}
} // namespace

long CQK3Renderer::Render(CImage* image, CCanvasFace* canvasFace, long whole, long opaquePaper,
                          long selector, CPaintCell* sample, long through)
{
    auto* canvas = dynamic_cast<CCanvas*>(canvasFace);
    if (!image || !canvas)
        return 6;
    // The painting file's reader holds rendering off while it builds a new
    // document under the canvas.
    if (m_fSuspended)
        return 0;
    const int32_t W = canvas->m_nWidth, H = canvas->m_nHeight;
    CImNav target(image);
    if (!target.IsLocked())
        return 5;
    // The image must hold the document, and the dirty area's tables every
    // row of it.
    if (target.m_nWidth < W || target.m_nHeight < H ||
        (!whole && (canvas->m_aRowMinX.m_nCount < static_cast<unsigned long>(H) ||
                    canvas->m_aRowMaxX.m_nCount < static_cast<unsigned long>(H))))
        return 6;
    // A dirty lit render lights the pixels that feed every glint pixel its
    // area can reach, so that it trusts no glint of a render before; the
    // canvas's dirty rows say so while the bands run and come back after.
    const bool spreads = !whole && m_fLightingEnabled && canvas->m_pSparkleSource;
    if (spreads && !m_GlintReach.Measure(*canvas))
        return 0;
    CDirtyKept kept(spreads ? &m_GlintReach : nullptr, *canvas);
    const int32_t firstRow = whole ? 0 : spreads ? m_GlintReach.LitTop() : std::max(canvas->m_nDirtyTop, 0);
    const int32_t lastRow = whole     ? H - 1
                            : spreads ? m_GlintReach.LitBottom()
                                      : std::min(canvas->m_nDirtyBottom, H - 1);
    if (firstRow > lastRow || W <= 0)
        return 0;

    // The glint of the pixels about to be lit starts black. Each band
    // clears the glint rows of its own rows, while it is the only one to
    // touch them and just before it lights them; the few rows of the margin
    // that no band lights are cleared here. A quarter of the painting's
    // pixels cleared by one thread held every other worker idle for as
    // long.
    m_rcGlintClear = gCRect();
    m_pGlintSpans = spreads ? &m_GlintReach : nullptr;
    gCRect half;
    if (m_fLightingEnabled && canvas->m_pSparkleSource)
    {
        CImNav clear(canvas->m_pSparkleSource.get());
        if (!clear.IsLocked())
            return 5;
        half = (whole ? gCRect(-3, -3, W / 2 + 4, H / 2 + 4) : m_GlintReach.SourceRect())
                   .Intersection(gCRect(0, 0, clear.m_nWidth, clear.m_nHeight));
        m_rcGlintClear = half;
        if (!m_rcGlintClear.IsEmpty())
            for (int32_t y = m_rcGlintClear.top; y < m_rcGlintClear.bottom; ++y)
                if (y < firstRow / 2 || y > lastRow / 2)
                    ClearGlintRow(clear, y);
    }
    // The pixels lit only to feed the glint are put back after the bands.
    if (spreads)
        m_GlintReach.KeepUnwritten(target);

    m_idCaller = std::this_thread::get_id();
    // The layer the clone brush leaves out is settled here, once, since
    // settling it makes that layer active.
    m_nCloneLayer = -1;
    if (CToolBaseFace* tool = StrokeTool(*canvas);
        tool && tool->Type() == CToolBaseFace::kCloneBrushType)
    {
        CCloneSource probe(*tool);
        probe.ChooseLayer(*tool);
        m_nCloneLayer = probe.Layer();
    }

    // A split render hands out bands several times shorter than a runner's
    // share, each runner (one per job, with the job's buffers) taking the
    // next band when it is done with one: a worker held up on a busy
    // machine then delays the render by one short band, not by a share.
    // Since the bands balance the load, one runner per processor is
    // enough: more would only take turns on the processors, each pushing
    // the others' rows out of the cache.
    const int32_t rows = lastRow - firstRow + 1;
    const long jobs = std::min(CWorkSplit::Jobs(rows, int64_t(rows) * W),
                               std::max(CAppBase::m_nProcessorCount.load(std::memory_order_relaxed), 1L));
    long count = 1;
    int32_t band = rows;
    if (jobs >= 2)
    {
        band = int32_t(CWorkSplit::RowsPerJob(rows, jobs * kBandsPerRunner, kMinRenderBand));
        band += band & 1;
        count = jobs;
    }
    while (m_aJobs.size() < size_t(count))
    {
        m_aJobs.push_back(std::make_unique<CRenderJob>());
        m_aJobs.back()->m_nIndex = int32_t(m_aJobs.size() - 1);
    }
    if (m_aRenderBands.size() < size_t(count))
        m_aRenderBands.resize(size_t(count));
    // Band boundaries lie on even rows counted from the even row at or
    // before the first.
    const int32_t base = firstRow & ~1;
    const int32_t bands = count == 1 ? 1 : (lastRow - base) / band + 1;
    const size_t used = size_t(std::min<long>(count, bands));
    // Every runner starts with a band of its own, so that the calling
    // thread (runner 0) renders rows and keeps the application alive; the
    // rows after those bands are handed out in shrinking bands.
    std::atomic<int32_t> nextRow{base + int32_t(used) * band};
    for (size_t i = 0; i < used; ++i)
    {
        SRenderThreadData& data = m_aRenderBands[i];
        data = SRenderThreadData{this,     m_aJobs[i].get(),
                                 canvas,   &target,
                                 whole,    firstRow,
                                 lastRow,  opaquePaper,
                                 selector, sample,
                                 through,  0};
        if (count > 1)
        {
            data.m_pNextRow = &nextRow;
            data.m_nBandRows = band;
            data.m_nFirstBand = int32_t(i);
            data.m_nRunners = int32_t(used);
        }
    }
    const long bandsResult = RendererSupport::RunBands(m_aRenderBands.data(), used, &RenderChunkThreadEntry);
    m_rcGlintClear = gCRect();
    m_pGlintSpans = nullptr;
    if (spreads)
        m_GlintReach.PutBackUnwritten(target);
    if (bandsResult)
        return bandsResult;
    if (!m_fLightingEnabled)
        return 0;
    if (!spreads)
        return RenderSparkle(*canvas, target, whole, firstRow, lastRow, half);
    m_GlintReach.WrittenOnCanvas(*canvas);
    return RenderSparkle(*canvas, target, whole, m_GlintReach.WrittenTop(), m_GlintReach.WrittenBottom(), half);
}

void CQK3Renderer::ClearGlintRow(CImNav& glint, int32_t y) const
{
    if (y < m_rcGlintClear.top || y >= m_rcGlintClear.bottom)
        return;
    int32_t left = m_rcGlintClear.left, right = m_rcGlintClear.right;
    if (m_pGlintSpans)
    {
        const CGlintReach::SSpan span = m_pGlintSpans->Source(y);
        left = std::max(left, span.m_nLo);
        right = std::min(right, span.Empty() ? left : span.m_nHi + 1);
    }
    // Four pixels to a store: a quarter of the painting's pixels every
    // whole render, which a plain fill leaves a pixel at a time.
    static_assert(sizeof(CPixel) == sizeof(uint32_t), "a pixel is one word");
    if (left < right)
        RendererSupport::FillWords(reinterpret_cast<uint32_t*>(glint.Row(y) + left), size_t(right - left),
                                   CPixel(0xFF000000u).Value());
}

void CQK3Renderer::RenderChunkThreadEntry(void* data)
{
    auto* d = static_cast<SRenderThreadData*>(data);
    const auto chunk = [d](int32_t first, int32_t last)
    {
        return d->m_pRenderer->RenderChunk(*d->m_pJob, *d->m_pCanvas, *d->m_pTarget, first, last,
                                           d->m_fWhole, d->m_fOpaquePaper, d->m_nSelector,
                                           d->m_pSample, d->m_fThrough);
    };
    if (!d->m_pNextRow)
    {
        d->m_nResult = chunk(d->m_nFirstRow, d->m_nLastRow);
        return;
    }
    // The first band from the even row at or before the first, then the
    // rows left a share at a time: a band a runner holds up on a busy
    // machine while the others have none left is short, where bands of one
    // length left the last one taken to a slow runner for as long as a
    // band takes it, a sixth of a whole render on 8 workers. Every band
    // starts on an even row. The runner keeps the first error it meets and
    // stops taking bands.
    const int64_t base = d->m_nFirstRow & ~1;
    int64_t start = base + int64_t(d->m_nFirstBand) * d->m_nBandRows;
    int64_t end = start + d->m_nBandRows - 1;
    const int64_t share = int64_t(kShareOfRowsLeft) * std::max(d->m_nRunners, 1);
    while (start <= d->m_nLastRow)
    {
        if (long r = chunk(int32_t(std::max<int64_t>(start, d->m_nFirstRow)),
                           int32_t(std::min<int64_t>(end, d->m_nLastRow))))
        {
            d->m_nResult = r;
            return;
        }
        int32_t next = d->m_pNextRow->load(std::memory_order_relaxed);
        int64_t rows = 0;
        do
        {
            const int64_t left = int64_t(d->m_nLastRow) + 1 - next;
            if (left <= 0)
                return;
            rows = std::max<int64_t>(left / share, kMinRenderBand);
            rows += rows & 1;
        } while (!d->m_pNextRow->compare_exchange_weak(next, int32_t(next + rows), std::memory_order_relaxed));
        start = next;
        end = next + rows - 1;
    }
}

long CQK3Renderer::RenderSparkle(CCanvas& canvas, CImNav& target, long whole, int32_t firstRow,
                                 int32_t lastRow, const gCRect& half)
{
    if (!canvas.m_pSparkleSource || !canvas.m_pSparkleImage)
        return 0;
    const int32_t W = canvas.m_nWidth;
    if (half.IsEmpty())
        return 0;
    {
        CImNav source(canvas.m_pSparkleSource.get(), &half);
        CImNav filtered(canvas.m_pSparkleImage.get(), &half);
        if (!source.IsLocked() || !filtered.IsLocked())
            return 5;
        if (!TriFilter(filtered, source, 1) || !TriFilter(filtered, filtered, 0))
            return 0;
    }
    const int32_t rows = lastRow - firstRow + 1;
    const long jobs = CWorkSplit::Jobs(rows, int64_t(rows) * W);
    long count = 1;
    int32_t band = rows;
    if (jobs >= 2)
    {
        band = int32_t(CWorkSplit::RowsPerJob(rows + 1, jobs, kMinSparkleBand));
        count = jobs;
    }
    if (m_aSparkleBands.size() < size_t(count))
        m_aSparkleBands.resize(size_t(count));
    size_t used = 0;
    for (int32_t start = firstRow; start <= lastRow && used < size_t(count); start += band)
        m_aSparkleBands[used++] = SSparkleThreadData{
            &canvas, &target, whole, start, std::min(lastRow, start + band - 1), 0};
    return RendererSupport::RunBands(m_aSparkleBands.data(), used, &SparkleChunkThreadEntry);
}

void CQK3Renderer::SparkleChunkThreadEntry(void* data)
{
    auto* d = static_cast<SSparkleThreadData*>(data);
    d->m_nResult =
        SparkleChunk(*d->m_pCanvas, *d->m_pTarget, d->m_nFirstRow, d->m_nLastRow, d->m_fWhole);
}

long CQK3Renderer::SparkleChunk(CCanvas& canvas, CImNav& target, int32_t firstRow, int32_t lastRow,
                                long whole)
{
    if (!canvas.m_pSparkleImage)
        return 5;
    CImNav filtered(canvas.m_pSparkleImage.get());
    if (!filtered.IsLocked())
        return 5;
    const int32_t W = canvas.m_nWidth;
    const int32_t maxX = filtered.m_nWidth - 1, maxY = filtered.m_nHeight - 1;
    for (int32_t y = firstRow; y <= lastRow; ++y)
    {
        const int32_t x0 = whole ? 0 : std::max(canvas.m_aRowMinX.m_pData[y], 0);
        const int32_t x1 = whole ? W - 1 : std::min(canvas.m_aRowMaxX.m_pData[y], W - 1);
        const int32_t hy = std::min(y / 2, maxY), hy1 = std::min(hy + 1, maxY);
        const CPixel* g0 = filtered.Row(hy);
        const CPixel* g1 = filtered.Row(hy1);
        CPixel* row = target.Row(y);
        for (int32_t x = x0; x <= x1; ++x)
        {
            const CPixel p = row[x];
            if (p.Colour() == 0xFFFFFFu)
                continue;
            const int32_t hx = std::min(x / 2, maxX), hx1 = std::min(hx + 1, maxX);
            uint32_t s[3];
            for (int c = 0; c < 3; ++c)
            {
                const int shift = 16 - 8 * c;
                const auto at = [&](const CPixel* r, int32_t i)
                { return (r[i].Value() >> shift) & 0xFF; };
                if ((x & 1) && (y & 1))
                    s[c] = (at(g0, hx) + at(g0, hx1) + at(g1, hx) + at(g1, hx1)) / 4;
                else if (x & 1)
                    s[c] = (at(g0, hx) + at(g0, hx1)) / 2;
                else if (y & 1)
                    s[c] = (at(g0, hx) + at(g1, hx)) / 2;
                else
                    s[c] = at(g0, hx);
            }
            row[x] = SpillBytes(p.A(), int32_t(p.R()) + GlintGain(s[0]),
                                int32_t(p.G()) + GlintGain(s[1]), int32_t(p.B()) + GlintGain(s[2]));
        }
    }
    return 0;
}
