#include "CTransitWriter.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "CCanvasFace.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CToolBase.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace transitwriter
{
// What a mask value leaves of the paint: 65025 where nothing is masked.
int32_t Openness(uint16_t v)
{
    return (255 - (v & 255)) * (255 - (v >> 8));
}
} // namespace transitwriter

std::vector<CTransitWriter::SSpan>& CTransitWriter::SpareSpans()
{
    thread_local std::vector<SSpan> spare;
    return spare;
}

std::vector<CTransitWriter::SSpan>& CTransitWriter::FoldedRows()
{
    thread_local std::vector<SSpan> rows;
    return rows;
}

CTransitWriter::CTransitWriter(CToolBase& tool, CLayerNavs* navs) : m_Tool(tool), m_pNavs(navs)
{
    if (navs && navs->m_pScratchCells && navs->m_pLayerCells)
        m_pMask = navs->m_pMask;
    m_aSpans.swap(SpareSpans());
}

CTransitWriter::~CTransitWriter()
{
    Finish();
    m_aSpans.clear();
    std::vector<SSpan>& spare = SpareSpans();
    if (spare.capacity() < m_aSpans.capacity())
        spare.swap(m_aSpans);
}

bool CTransitWriter::MayWrite(int32_t x, int32_t y)
{
    if (!m_pMask || x < 0 || y < 0 || x >= m_pMask->m_nWidth || y >= m_pMask->m_nHeight)
        return true;
    const int32_t open = transitwriter::Openness(m_pMask->Row(y)[x]);
    if (open < 255)
        return false;
    if (open < 65025)
        KeepTile(x, y);
    return true;
}

void CTransitWriter::KeepTile(int32_t x, int32_t y)
{
    CPaintCellMap* layer = m_pNavs->m_pLayerCells->m_pMap;
    CPaintCellMap* scratch = m_pNavs->m_pScratchCells->m_pMap;
    if (!layer || !scratch)
        return;
    const long index = long(y >> CPaintCellMap::kTileShift) * layer->TilesPerRow() + (x >> CPaintCellMap::kTileShift);
    if (index >= scratch->SlotCount() || scratch->GetTile(index, 1))
        return;
    std::lock_guard<CMutex> lock(m_Tool.m_mutex);
    if (scratch->GetTile(index, 1))
        return;
    // An empty tile in the scratch map keeps that the layer had none there.
    if (CPaintCellMap::CPaintCellTile* source = layer->GetTile(index, 1))
        (void)scratch->CopyTile(index, source); // a tile that cannot be copied merges unmasked
    else
        (void)scratch->GetTile(index, 0);
}

void CTransitWriter::RowChanged(int32_t y, int32_t left, int32_t right)
{
    if (right < left)
        return;
    if (y <= m_nBottom)
        m_fDownwards = false;
    m_nTop = std::min(m_nTop, y);
    m_nBottom = std::max(m_nBottom, y);
    if (m_Tool.m_pCanvas)
        m_aSpans.push_back({y, left, right});
}

void CTransitWriter::Finish()
{
    if (m_nBottom < m_nTop)
        return;
    if (CCanvasFace* canvas = m_Tool.m_pCanvas)
    {
        // The canvas keeps each row's widest reach and the widest of all,
        // so the spans of one row are folded into one before it sees them:
        // a band of held spots gives each row once for every spot over it,
        // and each handing over is a call under the tool mutex. Rows far
        // apart with few spans between them are handed over as they are.
        // Spans given one a row, each row below the last, as a blob gives
        // them, are their rows folded already, in the same order.
        const size_t rows = size_t(int64_t(m_nBottom) - m_nTop + 1);
        int32_t left = INT32_MAX, right = INT32_MIN;
        std::vector<SSpan>& fold = FoldedRows();
        const bool folded = rows < 2 * m_aSpans.size();
        const bool asFolded = folded && m_fDownwards;
        if (asFolded)
            for (const SSpan& s : m_aSpans)
            {
                left = std::min(left, s.left);
                right = std::max(right, s.right);
            }
        else if (folded)
        {
            fold.assign(rows, SSpan{0, INT32_MAX, INT32_MIN});
            for (const SSpan& s : m_aSpans)
            {
                SSpan& row = fold[size_t(s.y - m_nTop)];
                row.left = std::min(row.left, s.left);
                row.right = std::max(row.right, s.right);
                left = std::min(left, s.left);
                right = std::max(right, s.right);
            }
        }
        std::lock_guard<CMutex> lock(m_Tool.m_mutex);
        if (asFolded)
        {
            for (const SSpan& s : m_aSpans)
                canvas->AddRowExtent(s.y, s.left, s.right);
            canvas->AddMinMaxX(left, right);
        }
        else if (folded)
        {
            for (size_t k = 0; k < rows; ++k)
                if (fold[k].left <= fold[k].right)
                    canvas->AddRowExtent(m_nTop + int32_t(k), fold[k].left, fold[k].right);
            if (left <= right)
                canvas->AddMinMaxX(left, right);
        }
        else
            for (const SSpan& s : m_aSpans)
            {
                canvas->AddRowExtent(s.y, s.left, s.right);
                canvas->AddMinMaxX(s.left, s.right);
            }
        canvas->AddMinMaxY(m_nTop, m_nBottom);
    }
    m_aSpans.clear();
    m_nTop = INT32_MAX;
    m_nBottom = -1;
    m_fDownwards = true;
}
