// The watercolour's settings, tool data, the filling of its well and the
// driver of one segment.
#include "CWaterColour.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CPaintCellTileNav.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CThreadWait.h"
#include "CWorkSplit.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"
#include "WaterColourRim.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace watercolour
{
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingSize, 1.0f},
                                                              {CWaterColour::kSettingThinning, 0.0f},
                                                              {CWaterColour::kSettingPurity, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 0.0f},
                                                           {CWaterColour::kSettingThinning, 1.0f},
                                                           {CWaterColour::kSettingPaintLoad, 0.0f},
                                                           {CWaterColour::kSettingPurity, 0.0f}};

constexpr SSetting kSettings[] = {
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CWaterColour::kSettingThinning, CToolProperty::kSliderAlt},
    {CWaterColour::kSettingPaintLoad, CToolProperty::kSliderAlt},
    {CWaterColour::kSettingPurity, CToolProperty::kSliderAlt},
    {CWaterColour::kSettingFlatWash, CToolProperty::kToggle},
    {CWaterColour::kSettingDryPaint, CToolProperty::kToggle},
    {CToolBase::kSettingAutoClean, CToolProperty::kToggle},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};

float Distance(const gCRPoint& a, const gCRPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
} // namespace watercolour

CWaterColour::CWaterColour()
{
    m_nType = kWatercolour;
    m_fAutoClean = 1;
    m_nBlendMode = 27;
    (void)m_tileWell.Create(kImageSide, kImageSide); // a well without pixels paints nothing
    (void)m_imDiffuseMap.Create(kImageSide, kImageSide);
}

CWaterColour::~CWaterColour() = default;

void CWaterColour::ResetTool()
{
    m_rPaintLoad = 1.0f;
    m_rThinning = 0.5f;
    m_rWellPickup = 0.5f;
    m_fFlatWash = 0;
    m_fDryPaint = 0;
    m_fAutoClean = 1;
    CToolBase::ResetTool();
}

void CWaterColour::SetupInputEffects()
{
    (void)SetSettingAffectedByInput(kInputPressure, watercolour::kPressureEffects, 3);
    (void)SetSettingAffectedByInput(kInputWheel, watercolour::kWheelEffects, 4);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

void CWaterColour::CalcInputEffectsBeforeStrokeSegment()
{
    const float P = std::clamp((m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f, 0.0f, 1.0f);
    m_rSegThinning = m_rThinning * InputTerm(InputEffect(kInputPressure, kSettingThinning), P);
    m_rSegPaintLoad = m_rPaintLoad * InputTerm(InputEffect(kInputPressure, kSettingPaintLoad), P);
    m_rSegPickup = 1.0f - (1.0f - m_rWellPickup) * InputTerm(InputEffect(kInputPressure, kSettingPurity), P);
}

float CWaterColour::ToolPixelSize(const CTabletPoint& point)
{
    const float s = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    return s * (SizeHighLimit() - SizeLowLimit()) + SizeLowLimit();
}

void CWaterColour::ThinningConstants(float t, float& E1, float& E2, float& Z)
{
    if (t < 0.5f)
    {
        E1 = 0.5f;
        E2 = 0.35f + 0.15f * (1.0f - 2.0f * t);
        Z = 0.6f + 0.39999998f * (1.0f - 2.0f * t);
    }
    else
    {
        E1 = 0.5f * (2.0f - 2.0f * t);
        E2 = 0.35f;
        Z = 0.6f * (2.0f - 2.0f * t);
    }
}

long CWaterColour::PickUpFactor() const
{
    if (m_fFlatWash)
        return 65536;
    const float L = m_rSegPaintLoad;
    const float per = 1.0f - L / (0.25f + 0.75f * L);
    return std::max(0L, 65536 - Nint(float(m_nSegmentIndex) * 1000.0f * per));
}

void CWaterColour::LoadToolHead()
{
    float E1, E2, Z;
    ThinningConstants(m_rSegThinning, E1, E2, Z);
    const uint32_t k = uint32_t(Nint(255.0f * Z));
    CPixel colour = CurrentColour();
    colour.SetAlpha((colour.A() * (k + 1)) >> 8);
    CPaintCell fill;
    fill.m_pxColour = colour;
    fill.m_nMetal = uint8_t(std::clamp<long>(Nint(255.0f * CurrentMetallicity()), 0, 255));
    // Without auto-clean the brush carries what it took up into the next
    // stroke, unless the colour changed.
    if (!m_fNeedsSetup && !AutoClean())
        return;
    CPaintCellMap::CPaintCellTileNav well(&m_tileWell, nullptr);
    if (well.IsLocked())
        well.Fill(fill);
}

CWaterColour::SBlob CWaterColour::Geometry()
{
    SBlob b;
    const CStrokePoint& p0 = m_segStart.m_Point;
    const CStrokePoint& p1 = m_segEnd.m_Point;
    b.X = p1.m_rX;
    b.Y = p1.m_rY;
    b.rX = int32_t(Nint(b.X));
    b.rY = int32_t(Nint(b.Y));
    CStrokePoint averaged = p1;
    averaged.m_rPressure = std::clamp((p0.m_rPressure + p1.m_rPressure) / 2.0f, 0.0f, 1.0f);
    b.px = ToolPixelSize(averaged);
    b.r = b.px / 2.0f;
    b.u = std::max<int32_t>(10, int32_t(Nint(b.px)) + 2);
    b.D = std::min(b.u, kMaxBlob);
    b.mapSide = b.D + 2;
    b.mapFirst = kCentre - ((b.D + 2) >> 1);
    b.blobFirst = kCentre - (b.D >> 1);
    return b;
}

void CWaterColour::ProtectCanvasThreadEntry(void* data)
{
    auto* job = static_cast<SCanvasProtectThreadData*>(data);
    // From a worker: the undo manager's locked form.
    if (CCanvas* canvas = job->m_pTool->StrokeCanvas())
        job->m_nResult = canvas->ProtectAreaSafe(job->m_pNavs, job->m_rcArea);
}

void CWaterColour::SampleBlobThreadEntry(void* data)
{
    auto* job = static_cast<SBlobThreadData*>(data);
    job->m_nResult =
        job->m_pTool->SampleBlob(job->m_pNavs, job->m_pTool->m_Blob, job->m_rcSegment, job->m_nFirstRow, job->m_nRows);
}

void CWaterColour::BlobThreadEntry(void* data)
{
    auto* job = static_cast<SBlobThreadData*>(data);
    job->m_nResult =
        job->m_pTool->DiffuseBlob(job->m_pNavs, job->m_pTool->m_Blob, job->m_rcSegment, job->m_nFirstRow, job->m_nRows);
}

bool CWaterColour::MakePaperBands(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, long bands)
{
    const bool first = m_segStart.m_nPaperMax == -1;
    m_segStart.m_nPaperMin = m_segEnd.m_nPaperMin;
    m_segStart.m_nPaperMax = m_segEnd.m_nPaperMax;
    m_segEnd.m_nPaperMin = 999999999;
    m_segEnd.m_nPaperMax = 0;
    m_aPaperBands.clear();
    if (!navs || navs->m_nPaperDepth == 0 || !navs->m_pPaper)
        return first;
    // Each row gathers its extremes from nothing and the bands join theirs
    // under the tool mutex, so any split of the rows gives the same
    // extents.
    const int32_t h = rect.bottom - rect.top;
    const int32_t per = bands < 2 ? h : int32_t(CWorkSplit::RowsPerJob(h, bands, 8));
    for (int32_t row = 0; row < h; row += per)
        m_aPaperBands.push_back(SPaperBand{this, navs, rect, blob.px, row, std::min(per, h - row)});
    return first;
}

void CWaterColour::FinishPaperExtents(bool first)
{
    if (m_segEnd.m_nPaperMin == 999999999)
        m_segEnd.m_nPaperMin = m_segEnd.m_nPaperMax = 0;
    if (first)
    {
        m_segStart.m_nPaperMin = m_segEnd.m_nPaperMin;
        m_segStart.m_nPaperMax = m_segEnd.m_nPaperMax;
    }
}

void CWaterColour::WellBlurThreadEntry(void* data)
{
    auto* tool = static_cast<CWaterColour*>(data);
    tool->m_nWellBlurResult = tool->BlurPaintWell(tool->m_Blob);
}

long CWaterColour::PaintSegment(CLayerNavs* navs, const SBlob& b, const gCRect& rect)
{
    // One navigator of each image for the whole blob on this one thread:
    // the blur and the map's building work on views of their squares, the
    // take-up and the laying on the two themselves.
    CImNav16 map(&m_imDiffuseMap);
    CPaintCellMap::CPaintCellTileNav well(&m_tileWell, nullptr);
    m_nWellBlurResult = 0;
    if (!m_fDryPaint)
        m_nWellBlurResult = BlurPaintWell(m_Blob, &well);
    // Through the face the tool holds: a cast to the canvas class at every
    // blob cost more than the protection itself.
    const long protect = m_pCanvas ? m_pCanvas->ProtectArea(navs, rect) : 0;
    const bool first = MakePaperBands(navs, b, rect, 1);
    const long r = MakeDiffuseMap(navs, b, rect, &map);
    for (const SPaperBand& band : m_aPaperBands)
        (void)CalcPaperExtents(band.m_pNavs, band.m_rcArea, band.m_rSize, band.m_nFirst, band.m_nRows, 1); // always 0
    FinishPaperExtents(first);
    if (m_nWellBlurResult)
        return m_nWellBlurResult;
    if (r)
        return r;
    if (protect)
        return protect;
    SetBlobLines(navs, b, rect);
    // Found by the sampling as it goes.
    m_Takers.m_fReady = false;
    return SampleAndDiffuseBlob(navs, b, rect, map, well);
}

long CWaterColour::MakeDiffuseMap(CLayerNavs* navs, const SBlob& b, const gCRect& rect, const CImNav16* whole)
{
    const gCRect square(b.mapFirst, b.mapFirst, b.mapFirst + b.mapSide, b.mapFirst + b.mapSide);
    CImNav16 diffuse = whole ? CImNav16(*whole, square) : CImNav16(&m_imDiffuseMap, &square);
    if (!diffuse.IsLocked() || diffuse.m_nWidth != b.mapSide || diffuse.m_nHeight != b.mapSide)
        return 5;
    // Built and normalised through the one navigator.
    if (!m_fFlatWash)
    {
        BuildDiffuseMap(navs, b, rect, diffuse, true);
    }
    return 0;
}

namespace watercolour
{
// The wait for work already running on other threads, a band's time at
// most: spun, then yielded.
template <class Done> void WaitUntil(Done done)
{
    for (int round = 0; !done(); ++round)
        if (!CThreadWait::Spin(std::min(round, 1 << 20)))
            std::this_thread::yield();
}
} // namespace watercolour

void CWaterColour::SegmentThreadEntry(void* data)
{
    auto* work = static_cast<SSegmentWork*>(data);
    CWaterColour* tool = work->m_pTool;
    // The lane is held from the start: its gathering bands come first.
    const long lane = TakeLane(*work);
    tool->RunSegmentTasks(*work, lane);
    if (std::this_thread::get_id() == work->m_Owner)
        return;
    // The map takes this thread's wait for a spin's time or longer: past
    // the spin it sleeps, and leaves the processor to others.
    CThreadWait::CAfterWork wait;
    while (work->m_nGo.load(std::memory_order_acquire) == 0)
        if (!wait.Spin())
            CThreadWait::Sleep(work->m_nGo, 0);
    if (work->m_nGo.load(std::memory_order_relaxed) == 1)
        tool->RunBlobRecords(*work, lane);
}

void CWaterColour::RunSegmentTasks(SSegmentWork& work, long lane)
{
    // Each band sets the bits of its own rows only. The lane's from the
    // middle out, as the map's growth reads their wetness.
    for (size_t i = 0; lane > 0 && i < m_aTakerBands.size(); ++i)
        if (m_anTakerLane[i] == lane &&
            std::atomic_ref<uint8_t>(m_afTakerTaken[i]).exchange(1, std::memory_order_relaxed) == 0)
        {
            const std::pair<int32_t, int32_t> band = m_aTakerBands[i];
            m_Takers.Gather(m_ProtectData.m_pNavs->m_pLayerCells->m_pMap, band.first, band.second,
                            WaterColourRim::m_fVectorRows && WaterColourRim::HaveAvx2());
            work.m_nTasksDone.fetch_add(1, std::memory_order_release);
        }
    const long turns = work.m_nTasks - long(m_aTakerBands.size());
    for (long k = work.m_nNextTask.fetch_add(1, std::memory_order_relaxed); k < turns;
         k = work.m_nNextTask.fetch_add(1, std::memory_order_relaxed))
    {
        long task = k;
        if (work.m_fBlur && task-- == 0)
            WellBlurThreadEntry(this);
        else if (task-- == 0)
            ProtectCanvasThreadEntry(&m_ProtectData); // from any thread: the locked form
        else if (task-- == 0)
        {
            // Read by the blob's bands only, which start once every task
            // is done.
            SetBlobLines(m_ProtectData.m_pNavs, m_Blob, m_ProtectData.m_rcArea);
        }
        else
        {
            const SPaperBand& band = m_aPaperBands[size_t(task)];
            (void)CalcPaperExtents(band.m_pNavs, band.m_rcArea, band.m_rSize, band.m_nFirst, band.m_nRows,
                                   1); // always 0
        }
        work.m_nTasksDone.fetch_add(1, std::memory_order_release);
    }
}

void CWaterColour::SkipTakerBands(SSegmentWork& work)
{
    long skipped = 0;
    for (uint8_t& taken : m_afTakerTaken)
        if (std::atomic_ref<uint8_t>(taken).exchange(1, std::memory_order_relaxed) == 0)
            ++skipped;
    if (skipped)
        work.m_nTasksDone.fetch_add(skipped, std::memory_order_release);
}

namespace watercolour
{
// The lane this thread held in the last blob it took bands of. The blobs
// of a stroke step a few pixels at a time, so a lane's share of the rows
// is mostly the last one's: held again, its cells, the well's and the
// map's rows are still in this processor's cache, where bands taken in
// turn moved them from processor to processor at every blob.
thread_local long t_nLane = -1;
} // namespace watercolour

long CWaterColour::TakeLane(SSegmentWork& work)
{
    if (std::this_thread::get_id() == work.m_Owner)
        return 0;
    const long lanes = std::min(work.m_nLanes, 64L);
    long& last = watercolour::t_nLane;
    if (last > 0 && last < lanes &&
        (work.m_nLanesHeld.fetch_or(uint64_t(1) << last, std::memory_order_relaxed) & (uint64_t(1) << last)) == 0)
        return last;
    const uint64_t all = lanes == 64 ? ~uint64_t(0) : (uint64_t(1) << lanes) - 1;
    uint64_t held = work.m_nLanesHeld.load(std::memory_order_relaxed);
    while ((held & all) != all)
    {
        const long lane = __builtin_ctzll(~held);
        if (work.m_nLanesHeld.compare_exchange_weak(held, held | (uint64_t(1) << lane), std::memory_order_relaxed))
            return last = lane;
    }
    return -1;
}

void CWaterColour::RunBlobRecords(SSegmentWork& work, long lane)
{
    SBlobThreadData* records = m_aBlobThreadData.GetData();
    std::atomic<uint8_t>* const taken = m_pBlobTaken.get();
    // The records first .. end: the lane's share from its start on, then
    // back from the share's start, wrapping round, so that what is left of
    // a share goes from its end, away from the lane still working on it.
    auto take = [&](long first, long end, auto run)
    {
        const long n = end - first;
        const long own = lane < 0 ? 0 : n * lane / work.m_nLanes;
        const long ownEnd = lane < 0 ? 0 : n * (lane + 1) / work.m_nLanes;
        for (long i = 0; i < n; ++i)
        {
            const long at = own + i < ownEnd ? own + i : (own - 1 - (i - (ownEnd - own)) + 2 * n) % n;
            std::atomic<uint8_t>& flag = taken[first + at];
            if (flag.load(std::memory_order_relaxed) == 0 && flag.exchange(1, std::memory_order_relaxed) == 0)
                run(first + at);
        }
    };
    take(0, work.m_nSample,
         [&](long k)
         {
             SampleBlobThreadEntry(&records[k]);
             work.m_nSampleDone.fetch_add(1, std::memory_order_release);
         });
    if (work.m_nCount == work.m_nSample)
        return;
    watercolour::WaitUntil([&work] { return work.m_nSampleDone.load(std::memory_order_acquire) >= work.m_nSample; });
    for (long i = 0; i < work.m_nSample; ++i)
        if (records[i].m_nResult != 0)
            return;
    take(work.m_nSample, work.m_nCount, [&](long k) { BlobThreadEntry(&records[k]); });
}

long CWaterColour::MakeBlobBands(CLayerNavs* navs, const SBlob& b, const gCRect& rect, long bands, long& sampling,
                                 long& count)
{
    const int32_t h = rect.bottom - rect.top;
    // The bands are taken in turn, so more bands than threads cost only a
    // claim each and let the threads end together although the disc's
    // middle rows hold more cells than its ends.
    const int32_t parts = int32_t(2 * bands);
    const int32_t wellPer = std::max<int32_t>(1, (b.D + parts - 1) / parts);
    const int32_t per = int32_t(CWorkSplit::RowsPerJob(h, 3 * bands, 8));
    const long most = (m_fDryPaint ? 0 : (b.D + wellPer - 1) / wellPer) + (h + per - 1) / per;
    if (m_aBlobThreadData.GetSize() < most)
        if (long r = m_aBlobThreadData.SetSize(most, -1))
            return r;
    if (m_nBlobTakenRoom < most)
    {
        m_pBlobTaken.reset(new (std::nothrow) std::atomic<uint8_t>[uint32_t(most)]);
        m_nBlobTakenRoom = m_pBlobTaken ? most : 0;
        if (!m_pBlobTaken)
            return 5;
    }
    for (long k = 0; k < most; ++k)
        m_pBlobTaken[size_t(k)].store(0, std::memory_order_relaxed);
    SBlobThreadData* jobs = m_aBlobThreadData.GetData();
    count = 0;
    if (!m_fDryPaint)
    {
        // Bands of well rows: no two bands take up paint into one well
        // cell, so the well is the same for any band count.
        for (int32_t first = b.blobFirst; first < b.blobFirst + b.D; first += wellPer, ++count)
            jobs[count] =
                SBlobThreadData{this, navs, rect, b.px, first, std::min(wellPer, b.blobFirst + b.D - first), 0};
    }
    sampling = count;
    for (int32_t first = 0; first < h; first += per, ++count)
        jobs[count] = SBlobThreadData{this, navs, rect, b.px, first, std::min(per, h - first), 0};
    return 0;
}

long CWaterColour::SplitSegment(CLayerNavs* navs, const SBlob& b, const gCRect& rect, long bands)
{
    long sampling = 0, count = 0;
    if (long r = MakeBlobBands(navs, b, rect, bands, sampling, count))
        return r;
    m_nWellBlurResult = 0;
    m_ProtectData = SCanvasProtectThreadData{this, navs, rect, 0};
    const bool first = MakePaperBands(navs, b, rect, bands);
    SSegmentWork work;
    work.m_pTool = this;
    work.m_Owner = std::this_thread::get_id();
    work.m_fBlur = !m_fDryPaint;
    // The cells that may take paint up, gathered in bands as the paper's
    // extents are, where the blob samples.
    m_aTakerBands.clear();
    m_Takers.m_fReady = false;
    if (!m_fDryPaint && navs && navs->m_pLayerCells)
    {
        // Twice as many bands as the split's, so that each lane has about
        // two of its own.
        const int32_t h = rect.bottom - rect.top,
                      per = int32_t(CWorkSplit::RowsPerJob(h, 2 * bands, 8));
        m_Takers.Start(rect, per);
        for (int32_t row = 0; row < h; row += per)
            m_aTakerBands.emplace_back(row, std::min(per, h - row));
        // The growth's first rings lie around the blob's middle row.
        const int32_t middle = 2 * (b.rY - rect.top);
        std::stable_sort(
            m_aTakerBands.begin(), m_aTakerBands.end(),
            [middle](const std::pair<int32_t, int32_t>& p, const std::pair<int32_t, int32_t>& q) {
                return std::abs(2 * p.first + p.second - middle) <
                       std::abs(2 * q.first + q.second - middle);
            });
    }
    work.m_nTasks = (work.m_fBlur ? 3 : 2) + long(m_aPaperBands.size()) + long(m_aTakerBands.size());
    work.m_nSample = sampling;
    work.m_nCount = count;
    const long processors =
        std::max(1L, CAppBase::m_nProcessorCount.load(std::memory_order_relaxed));
    const long helpers =
        std::min(std::max({work.m_nTasks, sampling, count - sampling}), processors) - 1;
    work.m_nLanes = helpers + 1;
    // Each gathering band to the lane whose share of the laying records
    // (as RunBlobRecords cuts them) holds its middle row.
    m_anTakerLane.assign(m_aTakerBands.size(), 0);
    m_afTakerTaken.assign(m_aTakerBands.size(), 0);
    {
        const SBlobThreadData* jobs = m_aBlobThreadData.GetData();
        const long laying = count - sampling;
        for (size_t i = 0; i < m_aTakerBands.size() && laying > 0; ++i)
        {
            const int32_t row = m_aTakerBands[i].first + m_aTakerBands[i].second / 2;
            long lane = 0;
            while (lane + 1 < work.m_nLanes &&
                   jobs[sampling + laying * (lane + 1) / work.m_nLanes].m_nFirstRow <= row)
                ++lane;
            m_anTakerLane[i] = lane;
        }
    }
    long r = 0;
    {
        // The workers take the tasks before the blob while this thread
        // builds and normalises the map; none of them reads what another
        // writes. The blob starts once all are done, before the layer
        // changes, and this thread has settled the paper extents.
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (long k = 0; k < helpers; ++k)
            if (group.RunThread(SegmentThreadEntry, &work))
                break; // no job: what is left runs here
        m_fGrowthTakers = !m_aTakerBands.empty();
        r = MakeDiffuseMap(navs, b, rect);
        m_fGrowthTakers = false;
        RunSegmentTasks(work, 0);
        SkipTakerBands(work);
        watercolour::WaitUntil([&work] { return work.m_nTasksDone.load(std::memory_order_acquire) >= work.m_nTasks; });
        FinishPaperExtents(first);
        m_Takers.m_fReady = !m_aTakerBands.empty();
        if (m_nWellBlurResult)
            r = m_nWellBlurResult;
        else if (!r)
            r = m_ProtectData.m_nResult;
        if (!r)
            StartAcrossLines(b, rect);
        work.m_nGo.store(r ? 2 : 1, std::memory_order_release);
        CThreadWait::Wake(work.m_nGo, int(std::max(1L, helpers)));
        if (!r)
            RunBlobRecords(work, 0);
        group.RunLeftAndWait();
        EndAcrossLines();
    }
    if (r)
        return r;
    // A band that failed is reported, the first in row order: the
    // sampling's before the laying's, which then never ran.
    const SBlobThreadData* jobs = m_aBlobThreadData.GetData();
    for (long k = 0; k < count; ++k)
        if (jobs[k].m_nResult)
            return jobs[k].m_nResult;
    return 0;
}

long CWaterColour::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    const CStrokePoint& p1 = m_segEnd.m_Point;
    m_ptDrawn = gCRPoint(p1.m_rX, p1.m_rY);
    m_rStepDistance = watercolour::Distance(m_ptDrawn, m_ptLastDrawn);
    if (p1.m_fBreak)
        m_fReversed = !m_fReversed;
    m_nSegmentKind = kSegmentBody;
    m_Blob = Geometry();
    const SBlob& b = m_Blob;
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    const int32_t width = map ? map->Width() : 0, height = map ? map->Height() : 0;
    const int32_t left = b.rX - (b.u >> 1), top = b.rY - (b.u >> 1);
    const gCRect rect(std::max(0, left), std::max(0, top), std::min(width, left + b.u), std::min(height, top + b.u));
    area = gCRect();
    if (rect.left < rect.right && rect.top < rect.bottom)
    {
        area = rect;
        const long rows = rect.bottom - rect.top;
        const long bands = CWorkSplit::Jobs(rows, int64_t(rows) * (rect.right - rect.left));
        if (long r = bands >= 2 ? SplitSegment(navs, b, rect, bands) : PaintSegment(navs, b, rect))
            return r;
    }
    m_rStrokeLength += watercolour::Distance(m_ptLastDrawn, m_ptDrawn);
    m_ptLastDrawn = m_ptDrawn;
    return 2;
}

// --- Settings ---

long CWaterColour::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 6;
    for (const SSetting& s : watercolour::kSettings)
    {
        // Purity means nothing while the paint is dry.
        if (s.m_nID == kSettingPurity && m_fDryPaint)
            continue;
        if (long r = AppendProperties(list, &s, 1))
            return r;
    }
    return 0;
}

long CWaterColour::SetToolProperty(uint32_t id, float x)
{
    switch (id)
    {
    case kSettingSize:
        SetToolSize(x);
        return 0;
    case kSettingWeight:
        SetToolWeight(x);
        break;
    case kSettingAutoClean:
        SetAutoClean(x != 0.0f);
        break;
    case kSettingThinning:
        m_rThinning = x;
        break;
    case kSettingPaintLoad:
        m_rPaintLoad = x;
        break;
    case kSettingPurity:
        m_rWellPickup = 1.0f - x;
        break;
    case kSettingFlatWash:
        m_fFlatWash = x != 0.0f;
        break;
    case kSettingDryPaint:
        m_fDryPaint = x != 0.0f;
        // The settings list gains or loses the purity.
        (void)SetUIData(msgToolPropertiesChanged, this, int64_t(kSettingDryPaint)); // a notice
        break;
    default:
        break;
    }
    SetupDerivedTool();
    return 0;
}

float CWaterColour::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSize:
        return ToolSize();
    case kSettingWeight:
        return ToolWeight();
    case kSettingAutoClean:
        return AutoClean() ? 1.0f : 0.0f;
    case kSettingThinning:
        return m_rThinning;
    case kSettingPaintLoad:
        return m_rPaintLoad;
    case kSettingPurity:
        return 1.0f - m_rWellPickup;
    case kSettingFlatWash:
        return m_fFlatWash ? 1.0f : 0.0f;
    case kSettingDryPaint:
        return m_fDryPaint ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// --- Local tool data ---

long CWaterColour::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rThinning);
    w.Real(m_rPaintLoad);
    w.Flag(m_fDryPaint);
    w.Flag(m_fFlatWash);
    w.Real(m_rWellPickup);
    return w.Result();
}

long CWaterColour::LoadLocalToolData(gCStream& stream, long length)
{
    const int64_t start = stream.GetFilePos();
    if (long r = ReadUnitReal(stream, m_rThinning))
        return r;
    if (long r = ReadUnitReal(stream, m_rPaintLoad))
        return r;
    if (long r = ReadBoolFlag(stream, m_fDryPaint))
        return r;
    if (long r = ReadBoolFlag(stream, m_fFlatWash))
        return r;
    if (stream.GetFilePos() - start < length)
        if (long r = ReadUnitReal(stream, m_rWellPickup))
            return r;
    m_arMergeParams[0] = 1.0f;
    SetupDerivedTool();
    return 0;
}
