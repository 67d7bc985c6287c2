/*
 * Blends one built sticker into a paint layer's cells. PlaceIntoPaint builds the sticker, clips it
 * to the layer and document, and splits the rows into jobs for the thread pool, or does them in
 * one go when there are few rows or processors. PlaceStickerChunk paints a range of rows,
 * honouring the mask and preserved transparency. Jobs cover separate rows but share the touched
 * rectangle, the canvas extents and the saved tiles, so these are changed under m_mutex.
 */
#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRLE.h"
#include "CStickerGun.h"
#include "CStickerInstance.h"
#include "CStickerSheet.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"

long CStickerGun::PlaceIntoPaint(CLayerNavs* navs, gCRect& changed, const CStickerInstanceVariationParam& param)
{
    // Emptied first, so the early returns below report nothing changed.
    changed = gCRect(0, 0, 0, 0);
    if (!param.m_pSheet || !param.m_pSheet->Sticker(param.m_nSticker))
        return 0;
    CPaintCellMap* map = navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (!map)
        return 0;
    CStickerInstance instance;
    if (long r = instance.SetInstanceVariation(param, 1, 1))
        return r;
    if (!instance.m_imBuilt)
        return 0;
    int32_t width = map->Width(), height = map->Height();
    if (m_pCanvas)
    {
        width = std::min(width, m_pCanvas->DocumentWidth());
        height = std::min(height, m_pCanvas->DocumentHeight());
    }
    // The sticker may hang over any edge. Everything after this counts rows and columns from the
    // corner of this clipped rectangle.
    const gCRect place = instance.m_rcBounds.Intersection(gCRect(0, 0, width, height));
    if (place.IsEmpty())
        return 0;
    // Done once for the whole area before any job starts to write cells.
    if (CCanvas* canvas = StrokeCanvas())
        if (long r = canvas->ProtectArea(navs, place))
            return r;
    gCRect touched(0, 0, 0, 0);
    const long rows = place.Height();
    const long processors = CAppBase::m_nProcessorCount;
    if (CAppBase::m_fMultiThreadEnabled && processors >= 2 && rows > 15)
    {
        // Two jobs a processor plus one, at most eight: 3 processors give 7 and 4 give 8. With 100
        // rows and 8 jobs the step is 100 / 7 + 1 = 15, so seven jobs are filled and the last
        // takes rows 90 to 99.
        const long jobs = 2 * processors + 1 < 9 ? 2 * processors + 1 : 8;
        const long step = std::max(4L, rows / (jobs - 1) + 1);
        // The list is filled completely before a job starts, because workers hold pointers to its
        // elements and a growing vector would move them.
        m_aThreadJobs.clear();
        for (long k = 0; k < jobs && k * step < rows; ++k)
            m_aThreadJobs.push_back({this, &instance, navs, place, &touched, int32_t(k * step),
                                     int32_t(std::min((k + 1) * step, rows)), 0});
        {
            CThreadGroup group(CThreadPool::GetApplicationPool());
            for (auto& job : m_aThreadJobs)
                if (group.RunThread(AddStickerIntoLayerThreadEntry, &job))
                    AddStickerIntoLayerThreadEntry(&job); // no worker to take it: done here
            // The jobs point at the local instance and touched, so all must finish before this
            // function leaves or reads their results.
            group.WaitForThreads();
        }
        // Every job's answer counts: a chunk that could not read the sticker
        // left its rows unpainted, which the stroke must not report as done.
        for (const auto& job : m_aThreadJobs)
            if (job.m_nResult)
                return job.m_nResult;
    }
    else if (long r = PlaceStickerChunk(instance, navs, place, touched, 0, rows))
        return r;
    changed = touched;
    return 0;
}

void CStickerGun::AddStickerIntoLayerThreadEntry(void* data)
{
    auto* job = static_cast<SAddStickerThreadData*>(data);
    job->m_nResult = job->m_pTool->PlaceStickerChunk(*job->m_pInstance, job->m_pNavs, job->m_rcPlace,
                                                     *job->m_pTouched, job->m_nFirstRow, job->m_nEndRow);
}

// Paints rows firstRow up to but not including endRow, counted from the top of place. Pixels are
// gathered into local limits and merged once at the end, which keeps locking out of the pixel loop
// except where a tile must be saved.
long CStickerGun::PlaceStickerChunk(CStickerInstance& instance, CLayerNavs* navs, const gCRect& place,
                                    gCRect& touched, long firstRow, long endRow)
{
    CImage* built = instance.m_imBuilt.get();
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (!built || !map)
        return 0;
    const int32_t width = place.Width();
    // Offset from the clipped area back into the sticker: one starting at x = -10 and clipped to 0
    // is read from its column 10.
    const int32_t dx = place.left - instance.m_rcBounds.left, dy = place.top - instance.m_rcBounds.top;
    // A compressed sticker is read a row at a time into this job's own row,
    // so that jobs share no reading state.
    std::vector<CPixel> row(size_t(built->GetWidth()));
    CRLE* rle = built->IsCompressed() ? built->GetRLE() : nullptr;
    std::unique_ptr<CImNav> plain;
    if (!rle)
    {
        plain = std::make_unique<CImNav>(built);
        if (!plain->m_pPixels)
            return 5;
    }
    const bool preserve = navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
    CPaintCellMap* saved = navs->m_pScratchCells && navs->m_pMask ? navs->m_pScratchCells->m_pMap : nullptr;
    CImNav16* mask = saved ? navs->m_pMask : nullptr;
    const CPixel::CGammaTable& gamma = GammaTable();
    CCanvasFace* canvas = m_pCanvas;
    CPaintCellNav nav(map, &place);
    long lastSaved = -1;
    int32_t top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
    for (long y = firstRow; y < endRow; ++y)
    {
        const CPixel* src = nullptr;
        if (rle)
        {
            if (!rle->ReadRow(int32_t(y) + dy, row.data()))
                continue;
            src = row.data() + dx;
        }
        else
            src = plain->Row(int32_t(y) + dy) + dx;
        const int32_t cy = place.top + int32_t(y);
        const uint16_t* maskRow = mask && cy < mask->m_nHeight ? mask->Row(cy) : nullptr;
        nav.StartAt(0, int32_t(y));
        int32_t first = INT32_MAX, last = INT32_MIN;
        for (int32_t x = 0; x < width; ++x)
        {
            const CPixel p = src[x];
            if (p.A() == 0)
            {
                (void)nav.GetNext(1);
                continue;
            }
            const int32_t cx = place.left + x;
            if (maskRow && cx < mask->m_nWidth)
            {
                // The inverted mask holds two 8-bit factors, whose product runs from 0 to 65025.
                // Mask 0 gives 255 * 255, full coverage; 0x8000 gives 255 * 127 = 32385, partial;
                // 0xFF00 gives 0 and the pixel is skipped. Partial coverage doesn't weaken the
                // blend here, it only causes the tile to be saved.
                const uint32_t w = uint16_t(~maskRow[cx]);
                const uint32_t coverage = (w & 0xFFu) * (w >> 8);
                if (coverage < 255)
                {
                    (void)nav.GetNext(1);
                    continue;
                }
                if (coverage < 65025)
                {
                    // The tile as it was before the stroke, saved once. The
                    // check runs under the lock: another job may be copying
                    // the same tile this moment.
                    const long index = long(cy >> 7) * map->TilesPerRow() + (cx >> 7);
                    if (index != lastSaved && index < saved->SlotCount())
                    {
                        std::lock_guard<CMutex> hold(m_mutex);
                        if (!saved->GetTile(index, 1))
                        {
                            if (CPaintCellMap::CPaintCellTile* source = map->GetTile(index, 1))
                            {
                                if (long r = saved->CopyTileUnsafe(index, source))
                                    return r;
                            }
                            else if (!saved->GetTile(index, 0))
                                return 5;
                        }
                        lastSaved = index;
                    }
                }
            }
            CPaintCell* cell = nav.GetNext(preserve ? 1 : 0);
            if (!cell)
                continue;
            if (preserve)
            {
                // With transparency preserved the cell's alpha is put back after the blend, and a
                // cell with alpha 0 is left alone.
                const uint32_t alpha = cell->m_pxColour.Value() & 0xFF000000u;
                if (alpha == 0)
                    continue;
                cell->m_pxColour.GammaAlphaBlend(p, gamma);
                cell->m_pxColour = CPixel((cell->m_pxColour.Value() & 0x00FFFFFFu) | alpha);
            }
            else
                cell->m_pxColour.GammaAlphaBlend(p, gamma);
            first = std::min(first, x);
            last = x;
        }
        // last is still INT32_MIN when the row painted nothing, so the row adds no extent.
        if (last < 0)
            continue;
        if (canvas)
        {
            std::lock_guard<CMutex> hold(m_mutex);
            canvas->AddRowExtent(cy, place.left + first, place.left + last);
        }
        top = std::min(top, cy);
        bottom = std::max(bottom, cy);
        left = std::min(left, place.left + first);
        right = std::max(right, place.left + last);
    }
    if (bottom < top)
        return 0;
    std::lock_guard<CMutex> hold(m_mutex);
    // The gathered limits are inclusive, the rectangle's right and bottom are not: a single pixel
    // at 5,7 gives 5,7,6,8. The first result replaces the empty rectangle, so its 0,0 corner can't
    // stretch the area.
    const gCRect done(left, top, right + 1, bottom + 1);
    touched = touched.IsEmpty() ? done : touched.Union(done);
    if (canvas)
    {
        canvas->AddMinMaxY(top, bottom);
        canvas->AddMinMaxX(left, right);
    }
    return 0;
}
