#include "CStickerMapSet.h"

#include <algorithm>
#include <cstring>

#include "CImNav.h"
#include "CImNavBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CSticker.h"
#include "CStickerSheet.h"
#include "CStretcher.h"
#include "StickerRecords.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"

namespace
{
// One grid cell of one map cut out as an image of its own.
struct SMapSetCutJob
{
    CImageBase* m_pImage = nullptr;
    gCRect m_rcCell;
    long m_nMap = 0;
    std::unique_ptr<CImageBase> m_pCopy;
    long m_nResult = 0;
};

// The cell's pixels into a new image of the map's depth: 0; 5 for a cell
// that cannot be locked or an image that cannot be made; the copy's code.
long MapSetCutCell(CImageBase* image, const gCRect& cell, long map, std::unique_ptr<CImageBase>& copy)
{
    CImNavBase source(image, &cell);
    if (!source.IsLocked() || source.m_nWidth <= 0 || source.m_nHeight <= 0)
        return 5;
    if (CStickerMapSet::IsColourMap(map))
        copy = std::make_unique<CImage>(source.m_nWidth, source.m_nHeight);
    else
        copy = std::make_unique<CImage8>(source.m_nWidth, source.m_nHeight);
    if (!copy->HasPixels())
        return 5;
    CImNavBase target(copy.get(), nullptr);
    if (!target.IsLocked())
        return 5;
    return CStretcher::Blit(&target, &source);
}

void MapSetCutJob(void* data)
{
    auto* job = static_cast<SMapSetCutJob*>(data);
    job->m_nResult = MapSetCutCell(job->m_pImage, job->m_rcCell, job->m_nMap, job->m_pCopy);
}
} // namespace

CStickerMapSet::CStickerMapSet() = default;
CStickerMapSet::~CStickerMapSet() = default;

std::unique_ptr<CImageBase> CStickerMapSet::MakeMapImage(long map)
{
    if (IsColourMap(map))
        return std::make_unique<CImage>();
    return std::make_unique<CImage8>();
}

CImageBase* CStickerMapSet::Map(long map) const
{
    if (map < 0 || map >= kMapCount)
        return nullptr;
    return m_apMaps[Slot(map)].get();
}

bool CStickerMapSet::HasPixels(long map) const
{
    const CImageBase* image = Map(map);
    return image && image->HasPixels() && image->GetWidth() > 0 && image->GetHeight() > 0;
}

void CStickerMapSet::SetMap(long map, std::unique_ptr<CImageBase> image)
{
    if (map < 0 || map >= kMapCount)
        return;
    m_apMaps[Slot(map)] = std::move(image);
}

void CStickerMapSet::DeleteMap(long map)
{
    SetMap(map, nullptr);
}

void CStickerMapSet::ResetFiles()
{
    for (auto& image : m_apMaps)
        image.reset();
}

// --- Conversion ---

long CStickerMapSet::ConvertToStickerSheet(CStickerSheet& sheet) const
{
    // Every cell of the colour map must be at least 2 x 2 pixels.
    const auto carriesGrid = [this](long map)
    {
        const CImageBase* image = Map(map);
        return image && image->HasPixels() && int64_t(image->GetWidth()) >= 2 * int64_t(m_nColumns) &&
               int64_t(image->GetHeight()) >= 2 * int64_t(m_nRows);
    };
    if (m_nColumns < 1 || m_nRows < 1 || (!carriesGrid(0) && !carriesGrid(4)))
        return 2;
    sheet.m_ptGrid = gCPoint(m_nColumns, m_nRows);
    // The cells only read the maps, so they are cut side by side; they join
    // the sheet one by one in reading order, as if cut in turn, and the
    // first failure in that order ends the sheet there.
    std::vector<SMapSetCutJob> jobs;
    jobs.reserve(size_t(m_nColumns) * size_t(m_nRows) * kMapCount);
    for (long row = 0; row < m_nRows; ++row)
        for (long column = 0; column < m_nColumns; ++column)
            for (long map = 0; map < kMapCount; ++map)
                if (CImageBase* image = Map(map))
                {
                    SMapSetCutJob job;
                    job.m_pImage = image;
                    job.m_rcCell = CellOf(image, column, row);
                    job.m_nMap = map;
                    jobs.push_back(std::move(job));
                }
    {
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (SMapSetCutJob& job : jobs)
            if (group.RunThread(MapSetCutJob, &job))
                MapSetCutJob(&job); // no job for it: cut here
        group.WaitForThreads();
    }
    size_t next = 0;
    for (long row = 0; row < m_nRows; ++row)
        for (long column = 0; column < m_nColumns; ++column)
            for (long map = 0; map < kMapCount; ++map)
            {
                if (!Map(map))
                    continue;
                SMapSetCutJob& job = jobs[next++];
                if (job.m_nResult)
                    return job.m_nResult;
                AttachCell(sheet, std::move(job.m_pCopy), column, row, map);
            }
    sheet.m_ptSize = gCPoint(m_nColumns * sheet.m_nLargestWidth, m_nRows * sheet.m_nLargestHeight);
    (void)sheet.GenerateThumbnail();
    return 0;
}

long CStickerMapSet::AddImageToStickerSheet(CStickerSheet& sheet, CImageBase* image, long column, long row,
                                            long map) const
{
    if (!image || m_nColumns < 1 || m_nRows < 1)
        return 5;
    std::unique_ptr<CImageBase> copy;
    if (long r = MapSetCutCell(image, CellOf(image, column, row), map, copy))
        return r;
    AttachCell(sheet, std::move(copy), column, row, map);
    return 0;
}

gCRect CStickerMapSet::CellOf(const CImageBase* image, long column, long row) const
{
    // 64-bit products: a 4096-pixel side times 50 columns is far from the
    // limit, but the image size comes from a file.
    const int64_t w = image->GetWidth(), h = image->GetHeight();
    return gCRect(int32_t(column * w / m_nColumns), int32_t(row * h / m_nRows), int32_t((column + 1) * w / m_nColumns),
                  int32_t((row + 1) * h / m_nRows));
}

void CStickerMapSet::AttachCell(CStickerSheet& sheet, std::unique_ptr<CImageBase> copy, long column, long row,
                                long map) const
{
    const int32_t copyWidth = copy->GetWidth(), copyHeight = copy->GetHeight();
    const long index = column + row * m_nColumns;
    // A refused map is dropped; the cell still counts.
    if (sheet.SetImage(index, map, copy.get()) == 0)
        (void)copy.release();
    if (CSticker* sticker = sheet.Sticker(index))
    {
        const gCRPoint& at = sticker->SheetPosition();
        if (at.x < 0.0f && at.y < 0.0f)
        {
            const float x = (float(column) + 0.5f) / float(m_nColumns);
            const float y = (float(row) + 0.5f) / float(m_nRows);
            sticker->SetSheetPosition(gCRPoint(std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)));
        }
    }
    sheet.m_nLargestWidth = std::max(sheet.m_nLargestWidth, copyWidth);
    sheet.m_nLargestHeight = std::max(sheet.m_nLargestHeight, copyHeight);
}

// --- Reassembly ---

long CStickerMapSet::ImportSticker(const CStickerSheet& sheet, CImportResult* result)
{
    CImportResult found;
    ResetFiles();
    std::memcpy(m_aSheetID, sheet.m_aID, sizeof m_aSheetID);
    // A sheet without a grid record has (-1, -1): one cell.
    SetGrid(std::clamp(sheet.m_ptGrid.x, 1, kMaxImportGrid), std::clamp(sheet.m_ptGrid.y, 1, kMaxImportGrid));
    const float width = float(sheet.m_ptSize.x), height = float(sheet.m_ptSize.y);
    for (long index = 0; index < sheet.StickerCount(); ++index)
    {
        const CSticker* sticker = sheet.Sticker(index);
        if (!sticker)
            continue;
        const gCRPoint& at = sticker->SheetPosition();
        const int32_t left = StickerRecords::RoundHalfAway(width * at.x) - sticker->Width() / 2;
        const int32_t top = StickerRecords::RoundHalfAway(height * at.y) - sticker->Height() / 2;
        const gCRect place(left, top, left + sticker->Width(), top + sticker->Height());
        for (long map = 0; map < kMapCount; ++map)
        {
            CImageBase* source = sticker->Map(map);
            if (!source)
                continue;
            ImportStickerMap(sheet, source, place, map, found);
            found.m_nLastMap = map;
        }
    }
    if (result)
        *result = found;
    return 0;
}

void CStickerMapSet::ImportStickerMap(const CStickerSheet& sheet, CImageBase* source, const gCRect& place, long map,
                                      CImportResult& result)
{
    CImageBase* target = Map(map);
    if (!target)
    {
        std::unique_ptr<CImageBase> made = MakeMapImage(map);
        if (made->Create(sheet.m_ptSize.x, sheet.m_ptSize.y) != 0 || !made->HasPixels())
            return;
        target = made.get();
        SetMap(map, std::move(made));
        result.m_nCreatedMaps |= 1u << map;
    }
    if (!target->HasPixels())
        return;
    const gCRect clipped = place.Intersection(gCRect(0, 0, target->GetWidth(), target->GetHeight()));
    if (clipped.IsEmpty())
        return;
    // A sticker hanging over the left or top edge keeps its visible part in
    // place: the source starts as far in as the edge cut it. A map smaller
    // than the sticker gives what it has.
    gCRect from(clipped.left - place.left, clipped.top - place.top, 0, 0);
    from.right = std::min(from.left + clipped.Width(), source->GetWidth());
    from.bottom = std::min(from.top + clipped.Height(), source->GetHeight());
    if (from.IsEmpty())
        return;
    const gCRect to(clipped.left, clipped.top, clipped.left + from.Width(), clipped.top + from.Height());
    CImNavBase src(source, &from);
    CImNavBase dst(target, &to);
    if (src.IsLocked() && dst.IsLocked())
        (void)CStretcher::Blit(&dst, &src);
}

// --- Preview and grid ---

gCRect CStickerMapSet::FitPreview(const gCPoint& mapSize, const gCRect& preview)
{
    const int64_t mapWidth = mapSize.x, mapHeight = mapSize.y;
    int64_t shownWidth = 0, shownHeight = 0;
    if (mapWidth <= 0 || mapHeight <= 0)
        return gCRect(preview.left, preview.top, preview.left, preview.top);
    if (mapHeight < mapWidth)
    {
        shownWidth = std::min<int64_t>(preview.Width(), mapWidth);
        shownHeight = shownWidth * mapHeight / mapWidth;
    }
    else
    {
        shownHeight = std::min<int64_t>(preview.Height(), mapHeight);
        shownWidth = shownHeight * mapWidth / mapHeight;
    }
    const int32_t left = preview.left + int32_t((preview.Width() - shownWidth) / 2);
    const int32_t top = preview.top + int32_t((preview.Height() - shownHeight) / 2);
    return gCRect(left, top, left + int32_t(shownWidth), top + int32_t(shownHeight));
}

long CStickerMapSet::UpdatePreview(long map, CImWidget* preview)
{
    if (!preview || !HasPixels(map))
        return 0;
    CImageBase* source = Map(map);
    const gCRect& frame = preview->ClientRect();
    m_rcImage = FitPreview(gCPoint(source->GetWidth(), source->GetHeight()), frame);
    CImage* shown = preview->Image();
    if (!shown || !shown->HasPixels())
        return 5;
    shown->Zero();
    gCRect inside = m_rcImage;
    inside.Offset(-frame.left, -frame.top);
    long r = 0;
    if (IsColourMap(map) && source->GetBitsPerPixel() == 32)
    {
        CImNav dst(shown, &inside);
        CImNav src(static_cast<CImage*>(source), nullptr);
        if (!dst.IsLocked() || !src.IsLocked())
            return 5;
        r = CStretcher::StretchHiQ(&dst, &src);
    }
    else
    {
        CImNavBase dst(shown, &inside);
        CImNavBase src(source, nullptr);
        if (!dst.IsLocked() || !src.IsLocked())
            return 5;
        r = CStretcher::StretchBlit(&dst, &src, 1);
    }
    preview->AlphaChanged(1);
    return r;
}

void CStickerMapSet::GridLines(std::vector<int32_t>& xs, std::vector<int32_t>& ys) const
{
    xs.clear();
    ys.clear();
    const int64_t w = m_rcImage.Width(), h = m_rcImage.Height();
    const int32_t columns = std::max(m_nColumns, 1), rows = std::max(m_nRows, 1);
    for (int64_t i = 0; i <= columns; ++i)
        xs.push_back(m_rcImage.left - 1 + int32_t(i * (w + 1) / columns));
    for (int64_t j = 0; j <= rows; ++j)
        ys.push_back(m_rcImage.top - 1 + int32_t(j * (h + 1) / rows));
}

long CStickerMapSet::DrawGrid(const gCPoint& origin, const gCPoint& carrierSize,
                              const std::function<void(const gCRect& line)>& addLine) const
{
    std::vector<int32_t> xs, ys;
    GridLines(xs, ys);
    for (int32_t x : xs)
        addLine(gCRect(x - origin.x, 0, x - origin.x + 1, carrierSize.y));
    for (int32_t y : ys)
        addLine(gCRect(0, y - origin.y, carrierSize.x, y - origin.y + 1));
    return 0;
}
