// The smudge engine's settings, stroke steps and lifecycle, and what its
// three blends share: the row chunks, the selection's scratch copies, the
// preserve-transparency rule and the canvas's dirty rows.
#include "CSmudgeNew.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "CCanvas.h"
#include "CImNav16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CWorkSplit.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace smudgenew
{
// This table only feeds GetPropertyList. SetToolProperty and GetToolProperty name the same two
// settings themselves, so a new setting has to be added in all three places.
constexpr SSetting kSettings[] = {
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};
} // namespace smudgenew

CPaintCell CSmudgeNew::EmptyMarker()
{
    CPaintCell c;
    c.m_pxColour = CPixel(0x003476EFu);
    c.m_nHeight = 0xFFFF;
    c.m_nShine = 0x4F;
    c.m_nMetal = 0x21;
    return c;
}

bool CSmudgeNew::IsEmptyMarker(const CPaintCell& cell)
{
    // The second word is the marker's other fields packed together: 0x21, 0x4F and 0xFFFF from the
    // top. A change to EmptyMarker has to be repeated here.
    return cell.m_pxColour.Value() == 0x003476EFu && cell.SecondWord() == 0x214FFFFFu;
}

CSmudgeNew::CSmudgeNew()
{
    m_nType = kSmudge;
    // The carried paint holds almost nothing between strokes.
    (void)m_tileSmear.SetSize(1, 1); // a failure leaves it without pixels, which the first step mends
}

CSmudgeNew::~CSmudgeNew() = default;

void CSmudgeNew::ResetTool()
{
    m_rBlurAmount = 0.1f;
    m_rSmearCarry = 0.2f;
    CToolBase::ResetTool();
}

float CSmudgeNew::ToolPixelSize(const CTabletPoint& point)
{
    const float s = ApplyInputEffect(ToolSize(), InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    const float d = lo + (hi - lo) * s;
    // The width is kept before the floor: with limits of 1 and 9, a share of 0.125 leaves 2 here
    // while the caller gets 3.
    m_rLastPixelSize = d;
    return std::max(3.0f, d);
}

float CSmudgeNew::ToolAdvance(float pixelSize)
{
    // Whole pixels, and at least 1 for a width of 0 or more: 10 gives 1, and 40 gives 3.5, cut to
    // 3.
    return std::trunc(pixelSize / 16.0f + 1.0f);
}

long CSmudgeNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    return AppendProperties(list, smudgenew::kSettings, int(std::size(smudgenew::kSettings)));
}

long CSmudgeNew::SetToolProperty(uint32_t id, float value)
{
    if (id == kSettingSize)
        SetToolSize(value);
    else if (id == kSettingWeight)
        SetToolWeight(value);
    // An unknown setting is ignored without an error, and GetToolProperty answers 0 for it.
    return 0;
}

float CSmudgeNew::GetToolProperty(uint32_t id)
{
    if (id == kSettingSize)
        return ToolSize();
    return id == kSettingWeight ? ToolWeight() : 0.0f;
}

// ---------------------------------------------------------------------------
// Stroke steps

long CSmudgeNew::StrokeStart(CLayerNavs*, gCRect& area)
{
    area = gCRect(0, 0, 0, 0);
    const gCRPoint c(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    m_ptDrawn = c;
    m_ptLastDrawn = c;
    m_fClearSmearBuffer = 1;
    return 0;
}

long CSmudgeNew::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    const CStrokePoint& point = m_segEnd.m_Point;
    const gCRPoint c(point.m_rX, point.m_rY);
    m_ptDrawn = c;
    // The first segment only sets the anchor from which the next step is measured; it paints
    // nothing and returns 0 instead of 2.
    if (m_nSegmentIndex == 0)
    {
        m_ptLastDrawn = c;
        return 0;
    }
    const float dx = c.x - m_ptLastDrawn.x, dy = c.y - m_ptLastDrawn.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    m_rStepDistance = length;
    if (point.m_fBreak)
        m_fReversed = !m_fReversed;
    m_nSegmentKind = kSegmentBody;
    long r = 0;
    switch (StrokeBlendType())
    {
    case kBlendMixMaster:
        r = DoBlendTypeMixMaster(navs, area);
        break;
    case kBlendBlur:
        r = DoBlendTypeBlur(navs, area);
        break;
    case kBlendSoft:
        r = DoBlendTypeSoft(navs, area);
        break;
    // A blend type not listed paints nothing, yet the step still counts and returns 2.
    default:
        break;
    }
    // On failure the length and the last drawn point stay as they were, so the next step is
    // measured from the last point that was painted.
    if (r != 0)
        return r;
    m_rStrokeLength += length;
    m_ptLastDrawn = c;
    return 2;
}

long CSmudgeNew::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    // The end is an ordinary step, so a stroke that ends on its first segment paints nothing.
    return StrokeMain(navs, area);
}

long CSmudgeNew::ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs)
{
    // Between strokes the engine holds almost no image memory. The shared
    // images belong to the primary copy, which shrinks them once.
    if (SpeaksForCopies())
    {
        for (CImageBase* image : std::initializer_list<CImageBase*>{&m_imBlurAR, &m_imBlurGB, &m_imBlurBumpShine,
                                                                    &m_imBlurReflect, &m_imParticleMask})
            (void)image->SetSize(1, 1); // shrinking: a failure leaves the image empty, which the next dab mends
    }
    (void)m_tileSmear.SetSize(1, 1); // as above
    m_aParticleTiles.clear();
    return CToolBase::ToolUpStrokeCompleted(canvas, navs);
}

// ---------------------------------------------------------------------------
// What the blends share

long CSmudgeNew::ChunkCount(long rows, long columns)
{
    // The cell count is widened to 64 bits before multiplying so that a large area cannot
    // overflow, and a negative column count becomes no work.
    return CWorkSplit::Jobs(rows, int64_t(rows) * std::max(columns, 0L));
}

long CSmudgeNew::RowsPerChunk(long rows, long chunks, long least)
{
    return CWorkSplit::RowsPerJob(rows, chunks, least);
}

void CSmudgeNew::PaintArea(CLayerNavs* navs, int32_t& width, int32_t& height) const
{
    // The paintable size is the smaller of the layer's map and the document in each direction, and
    // 0 by 0 without a map.
    const CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    width = map ? map->Width() : 0;
    height = map ? map->Height() : 0;
    if (m_pCanvas)
    {
        width = std::min(width, m_pCanvas->DocumentWidth());
        height = std::min(height, m_pCanvas->DocumentHeight());
    }
}

long CSmudgeNew::Protect(CLayerNavs* navs, const gCRect& area)
{
    // Without a stroke canvas there is nothing to protect, which counts as success so that the
    // stroke goes on.
    if (CCanvas* canvas = StrokeCanvas())
        return canvas->ProtectArea(navs, area);
    return 0;
}

CPixel CSmudgeNew::PaperColour() const
{
    CLayerManager* manager = m_pCanvas ? m_pCanvas->LayerManager() : nullptr;
    return manager ? manager->m_pxPaperColour : CPixel(0xFFFFFFFFu);
}

long CSmudgeNew::KeepScratchTile(CLayerNavs* navs, int32_t x, int32_t y)
{
    // The caller must have both the layer's and the scratch cells; neither is tested here.
    CPaintCellMap* layer = navs->m_pLayerCells->m_pMap;
    CPaintCellMap* scratch = navs->m_pScratchCells->m_pMap;
    const long index = long(y >> CPaintCellMap::kTileShift) * layer->TilesPerRow() + (x >> CPaintCellMap::kTileShift);
    // A first look without the lock spares the mutex for the many cells whose tile is already
    // kept. An index beyond the scratch map's slots is passed over as success.
    if (index >= scratch->SlotCount() || scratch->GetTile(index, 1))
        return 0;
    std::lock_guard<CMutex> lock(m_mutex);
    // Looked up again under the lock, because another worker may have kept the tile since the
    // first look; copying it twice could store cells this stroke has already changed.
    if (scratch->GetTile(index, 1))
        return 0;
    // The tile as it was before this stroke first changed a partly selected
    // cell of it; an empty tile keeps that the layer had none.
    if (CPaintCellMap::CPaintCellTile* source = layer->GetTile(index, 1))
        return scratch->CopyTile(index, source);
    return scratch->GetTile(index, 0) ? 0 : 5;
}

int32_t CSmudgeNew::OpennessAt(const CImNav16* mask, const uint16_t* maskRow, int32_t x)
{
    // Without a mask row, or to the right of the mask's edge, a cell counts as fully open.
    return maskRow && x < mask->m_nWidth ? Openness(maskRow[x]) : 65025;
}

bool CSmudgeNew::KeepIfPartly(CLayerNavs* navs, int32_t open, int32_t x, int32_t y, long& result)
{
    // To be asked before the cell is written: true means it may be changed. A fully open cell
    // needs no scratch copy, while a partly open one may be written only once its tile is kept.
    // The result holds on to the first error.
    if (open >= 65025)
        return true;
    const long e = KeepScratchTile(navs, x, y);
    if (e && !result)
        result = e;
    return e == 0;
}

void CSmudgeNew::MarkRow(int32_t row, int32_t left, int32_t right, bool locked, int32_t& top, int32_t& bottom)
{
    // A right edge below 0 stands for a row in which nothing was changed.
    if (right < 0)
        return;
    // The span belongs to the caller, so it is updated outside the lock; the caller gathers it
    // over its rows and can hand it to MarkRows once.
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    if (!m_pCanvas)
        return;
    std::unique_lock<CMutex> lock(m_mutex, std::defer_lock);
    // The flag asks for the mutex to be taken here; it does not say that the caller holds it.
    if (locked)
        lock.lock();
    m_pCanvas->AddRowExtent(row, left, right);
    m_pCanvas->AddMinMaxX(left, right);
}

void CSmudgeNew::MarkRows(int32_t top, int32_t bottom, bool locked)
{
    // A span still at its starting values, with the bottom above the top, means that no row was
    // touched.
    if (!m_pCanvas || bottom < top)
        return;
    std::unique_lock<CMutex> lock(m_mutex, std::defer_lock);
    if (locked)
        lock.lock();
    m_pCanvas->AddMinMaxY(top, bottom);
}

void SmudgeKeepAlpha(uint32_t a0, CPaintCell& cell, CPixel paper)
{
    const uint32_t a1 = cell.m_pxColour.A();
    CPixel colour = cell.m_pxColour;
    // Where the smudge thinned the cell, the lost alpha is made up with paper colour beneath the
    // paint. From 200 down to 100, the paper gets 100 * 255 / 155 = 164, and the paint over it at
    // 100 comes back to about 200. As a1 is below a0, and a0 is at most 255, the divisor is never
    // 0.
    if (a1 < a0)
    {
        CPixel p((a0 - a1) * 255u / (255u - a1), paper.R(), paper.G(), paper.B());
        p.AlphaBlend255(a1, colour);
        colour = p;
    }
    // The old alpha is set outright, which removes the rounding above and also cuts back a cell
    // that had gained alpha, with its colour unchanged.
    cell.m_pxColour = CPixel(a0, colour.R(), colour.G(), colour.B());
}
