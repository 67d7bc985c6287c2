/*
 * Ties the canvas to its managers, its widget and the backbone, keeps the area that the next
 * render must cover, and converts lengths to and from pixels. Initialise links the layer and
 * tracing managers to the canvas. Writers then widen the dirty area through the Add methods, and
 * ResetInvLut empties it. The dirty area is held twice, as one column extent per row and as
 * overall bounds, and the two must be widened together. Lookups of neighbours give null when one
 * is missing.
 */
#include "CCanvas.h"

#include <algorithm>

#include "CBackdrop.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdropFace.h"
#include "CWidget.h"
#include "CWindowBase.h"
#include "MessageIds.h"

namespace
{
// The flat paper's side: the grain of paper that has none.
constexpr int32_t kFlatPaperSide = 4;
} // namespace

// ---------------------------------------------------------------------------
// Construction

CCanvas::CCanvas() = default;

// The images, the tables and the band records go with the members; the
// tracing manager and then the layer manager (with every layer) go after the
// members declared below them.
CCanvas::~CCanvas()
{
    // The cursor manager keeps the canvas it draws the outline on; it must
    // never read this one again.
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        if (CQK2CursorManagerFace* cursors = ui->CursorManager())
            cursors->CanvasGone(this);
}

long CCanvas::Initialise()
{
    m_LayerManager.m_pCanvas = this;
    m_TracingManager.SetCanvas(this);
    if (long r = m_imFlatPaper.SetSize(kFlatPaperSide, kFlatPaperSide))
        return r;
    // A size that was accepted without pixels to show for it still counts as a failure.
    return m_imFlatPaper.HasPixels() ? 0 : 5;
}

CCanvas::CCanvasDragging::CCanvasDragging()
{
    // The count is shared by all holders. With two alive, the first to go leaves 1 and the flag
    // stays set; the second leaves 0 and clears it.
    ++m_nRefCount;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (auto* canvas = dynamic_cast<CCanvas*>(backbone->CurrentCanvas()))
            canvas->m_fViewDragging = 1;
}

CCanvas::CCanvasDragging::~CCanvasDragging()
{
    // The count can be set back to 0 while a holder is alive, so it must not be taken below 0
    // here.
    if (m_nRefCount > 0)
        --m_nRefCount;
    if (m_nRefCount == 0)
        if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
            if (auto* canvas = dynamic_cast<CCanvas*>(backbone->CurrentCanvas()))
                canvas->m_fViewDragging = 0;
}

// ---------------------------------------------------------------------------
// Neighbours

CVTLBackboneFace* CCanvas::Backbone()
{
    return CVTLBackboneFace::Current();
}

CUndoRecorder* CCanvas::UndoManager()
{
    CVTLBackboneFace* backbone = Backbone();
    return backbone ? backbone->UndoManager() : nullptr;
}

CQK3RendererFace* CCanvas::CurrentRenderer()
{
    CVTLBackboneFace* backbone = Backbone();
    return backbone ? backbone->CurrentRenderer() : nullptr;
}

CBackdrop* CCanvas::AppBackdrop()
{
    CWindowBase* window = CWindowBase::AppWindow();
    return window ? dynamic_cast<CBackdrop*>(window->GetBackdrop()) : nullptr;
}

CBackdrop* CCanvas::WidgetBackdrop() const
{
    return m_pCanvasWidget ? m_pCanvasWidget->Backdrop() : nullptr;
}

void CCanvas::RedrawRoot(long redraw) const
{
    if (!redraw)
        return;
    CBackdrop* root = WidgetBackdrop();
    if (!root)
        root = AppBackdrop();
    if (root)
        (void)root->PassRedraw();
}

gCPoint CCanvas::WindowCentre() const
{
    const CBackdrop* root = WidgetBackdrop();
    if (!root)
        return gCPoint(0, 0);
    const gCRect& area = root->ClientRect();
    // The sum is made in 64 bits so that large coordinates cannot overflow. For left 100 and right
    // 901 the middle is 500, which is 400 from the left edge.
    return gCPoint(int32_t(((int64_t(area.left) + area.right) >> 1) - area.left),
                   int32_t(((int64_t(area.top) + area.bottom) >> 1) - area.top));
}

CLayer* CCanvas::ActivePaintLayer()
{
    CLayerBase* layer = m_LayerManager.ActiveLayer();
    if (!layer || !layer->LayerHasPaintMap())
        return nullptr;
    return dynamic_cast<CLayer*>(layer);
}

// ---------------------------------------------------------------------------
// What the document and its history call

CPaintCellMap* CCanvas::ActiveLayerCells()
{
    CLayer* layer = ActivePaintLayer();
    return layer ? &layer->PaintCellMap() : nullptr;
}

long CCanvas::Render(const gCRect& rect, long flag)
{
    // The copy is needed twice over: the other overload grows its rectangle, and passing the const
    // one on would call this method again without end.
    gCRect grown = rect;
    return Render(grown, flag);
}

void CCanvas::SetHasSelectionMask(long flag)
{
    const int32_t old = m_fHasSelectionMask;
    m_fHasSelectionMask = int32_t(flag);
    // The new value is stored before the message goes out, so a receiver that asks the canvas sees
    // it. Values are compared as numbers, so 1 to 2 is announced too.
    if (old != m_fHasSelectionMask)
        (void)SetBackboneData(msgSelectionMaskChanged, this, m_fHasSelectionMask);
}

void CCanvas::ClearSelectionMaskFlag()
{
    SetHasSelectionMask(0);
}

CVTLBackdropFace* CCanvas::Backdrop()
{
    return dynamic_cast<CVTLBackdropFace*>(WidgetBackdrop());
}

void CCanvas::PassRedraw()
{
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->PassRedraw();
}

void CCanvas::InvalidateClient(long flag)
{
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->InvalidateClient(flag);
}

long CCanvas::HandleCanvasInfoRequest(CCanvasInfo* info, long set)
{
    return m_LayerManager.HandleCanvasInfoRequest(info, set);
}

long CCanvas::GetDynamicTiles(CRegion& region, long index, CQK3RendererFace* renderer)
{
    return m_LayerManager.GetDynamicTiles(region, index, renderer);
}

// ---------------------------------------------------------------------------
// The dirty area: writers widen it, never narrow it; the renderer consumes it.

void CCanvas::ResetInvLut()
{
    // Rows outside the dirty rows are clean already. The tables may have
    // been remade shorter since the rows were marked.
    const int32_t rows = int32_t(std::min<unsigned long>(m_aRowMinX.m_nCount, m_aRowMaxX.m_nCount));
    // With rows 10 to 50 marked and tables of 40 rows, rows 10 to 39 are cleaned. A clean area has
    // its bottom at -1, so the loop does not run.
    const int32_t last = std::min(m_nDirtyBottom, rows - 1);
    for (int32_t y = std::max(m_nDirtyTop, 0); y <= last; ++y)
    {
        m_aRowMinX.m_pData[y] = kEmptyMin;
        m_aRowMaxX.m_pData[y] = kEmptyMax;
    }
    // The smallest values start at the maximum and the largest at -1, so the first extent added
    // replaces both.
    m_nDirtyTop = kEmptyMin;
    m_nDirtyBottom = kEmptyMax;
    m_nDirtyLeft = kEmptyMin;
    m_nDirtyRight = kEmptyMax;
}

void CCanvas::AddRowExtent(int32_t row, int32_t left, int32_t right)
{
    // A row outside either table is skipped, which lets callers pass areas that reach beyond the
    // document.
    if (row < 0 || uint64_t(row) >= m_aRowMinX.m_nCount || uint64_t(row) >= m_aRowMaxX.m_nCount)
        return;
    // The renderer walks a row's columns without checking them again.
    left = std::max(left, 0);
    // Both ends are inclusive, so the last column is the width less 1. On a clean row of a
    // document 100 wide, 120 to 130 is stored as 120 to 99, which holds no column.
    right = std::min(right, m_nWidth - 1);
    m_aRowMinX.m_pData[row] = std::min(m_aRowMinX.m_pData[row], left);
    m_aRowMaxX.m_pData[row] = std::max(m_aRowMaxX.m_pData[row], right);
}

void CCanvas::AddMinMaxY(int32_t top, int32_t bottom)
{
    // ResetInvLut cleans just the rows between these bounds; a row widened without them would stay
    // dirty after a reset.
    m_nDirtyTop = std::min(m_nDirtyTop, std::max(top, 0));
    m_nDirtyBottom = std::max(m_nDirtyBottom, std::min(bottom, m_nHeight - 1));
}

void CCanvas::AddMinMaxX(int32_t left, int32_t right)
{
    m_nDirtyLeft = std::min(m_nDirtyLeft, std::max(left, 0));
    m_nDirtyRight = std::max(m_nDirtyRight, std::min(right, m_nWidth - 1));
}

void CCanvas::AddDirtyRect(const gCRect& rect)
{
    // Turns exclusive edges into inclusive ones: left 10, top 20, right 30, bottom 25 marks rows
    // 20 to 24 and columns 10 to 29.
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        AddRowExtent(y, rect.left, rect.right - 1);
    AddMinMaxY(rect.top, rect.bottom - 1);
    AddMinMaxX(rect.left, rect.right - 1);
}

// ---------------------------------------------------------------------------
// Units

long CCanvas::GetPixelsFromOtherUnit(float value, float resolution, long unit)
{
    double pixels;
    switch (unit)
    {
    case 0:
        pixels = value;
        break;
    case 1:
        pixels = double(value) * resolution;
        break;
    case 2:
        // Resolution is per inch, so dividing by 2.54 gives pixels per centimetre and the 10 turns
        // millimetres into centimetres. At 300 per inch, 210 mm gives about 2480.3 before
        // CWidget::R.
        pixels = double(resolution) / 2.54 * value / 10.0;
        break;
    case 3:
        pixels = double(resolution) / 2.54 * value;
        break;
    default:
        return 0;
    }
    return CWidget::R(float(pixels));
}

float CCanvas::GetUnitValueFromPixels(long pixels, float resolution, long unit)
{
    // A resolution of 0 would show an infinite size.
    if (unit != 0 && !(resolution > 0.0f))
        return 0.0f;
    // Pixels need no resolution and are returned even when it is 0. For 2480 pixels at 300 per
    // inch, millimetres come to about 209.97.
    switch (unit)
    {
    case 0:
        return float(pixels);
    case 1:
        return float(pixels) / resolution;
    case 2:
        return float(pixels) / resolution * 25.4f;
    case 3:
        return float(pixels) / resolution * 2.54f;
    default:
        return 0.0f;
    }
}
