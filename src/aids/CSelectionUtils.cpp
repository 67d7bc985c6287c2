/*
 * Runs the commands that rewrite the whole selection mask, and measures the selected area. Each
 * command checks its canvas and hands it to Rewrite, which edits the mask's high byte between
 * StartProtect and EndProtect, keeps the low byte, and has BuildEdgeMap derive the outline from
 * the result. SelectionExtents only reads the mask. A canvas that is not a CCanvas makes a command
 * return 0, the same value as success.
 */
#include "CSelectionUtils.h"

#include <algorithm>

#include "CCanvas.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CSelectionToolFace.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdrop.h"
#include "MessageIds.h"

namespace
{
// Rewrite handles kAlpha in its default branch, so a new kind without its own case would be
// treated as an alpha copy.
enum : long
{
    kSelectAll,
    kDeselectAll,
    kInvert,
    kAlpha,
};
} // namespace

// A missing backbone or tool ends as a null selection, because dynamic_cast of null gives null;
// the test of selection must therefore come before tool is used.
bool CSelectionUtils::SelectionBrushCurrent()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CToolBaseFace* tool = backbone ? backbone->CurrentTool() : nullptr;
    auto* selection = dynamic_cast<CSelectionToolFace*>(tool);
    return selection && tool->Type() == kSelectionToolType && selection->SelectionMode() == kSelectionBrushKind;
}

CVTLBackdrop* CSelectionUtils::Bits(CVTLBackdropFace* backdrop)
{
    return dynamic_cast<CVTLBackdrop*>(backdrop);
}

// With a widget the rectangle is converted to its local coordinates, in a copy because
// BackdropToLocal changes its argument; without one the backdrop takes it unconverted.
void CSelectionUtils::InvalidateOnCanvas(CCanvas* canvas, CVTLBackdrop* backdrop, const gCRect& rect)
{
    if (CWidget* widget = canvas->m_pCanvasWidget)
    {
        gCRect local = rect;
        widget->BackdropToLocal(local);
        (void)widget->InvalidateArea(local, 0);
    }
    else if (backdrop)
        (void)backdrop->InvalidateArea(rect, 0);
}

long CSelectionUtils::Rewrite(CCanvas* canvas, long kind, CLayerBase* layer)
{
    (void)canvas->SetUIData(msgEndPendingEdits, canvas, 0); // a notice: masked paint is made final
    CImage16* mask = canvas->SelectionMask();
    if (!mask)
        return 5;
    CImNav16 nav(mask);
    if (!nav.IsLocked() || !nav.GetPixels())
        return 5;
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    // Opened only after the mask is known to be readable: the returns of 5 above would otherwise
    // leave the undo record without its EndProtect.
    canvas->StartProtect(kUndoSelection);
    (void)canvas->ProtectArea(nullptr, gCRect(0, 0, w, h)); // an unsaved block still changes
    bool selected = false;
    switch (kind)
    {
    case kSelectAll:
    case kDeselectAll:
        for (int32_t y = 0; y < h; ++y)
        {
            uint16_t* row = nav.Row(y);
            for (int32_t x = 0; x < w; ++x)
                row[x] = uint16_t(row[x] & 0x00FF);
        }
        selected = kind == kSelectAll;
        break;
    case kInvert:
        for (int32_t y = 0; y < h; ++y)
        {
            uint16_t* row = nav.Row(y);
            for (int32_t x = 0; x < w; ++x)
            {
                // Flips the high byte alone, v to 255 - v: 0x40 becomes 0xBF.
                row[x] = uint16_t(row[x] ^ 0xFF00);
                selected = selected || row[x] >= 0x0100;
            }
        }
        break;
    default:
    {
        // A layer that is not a CLayer has no cell map, so every pixel takes the no-cell path
        // below and ends up unselected.
        auto* paint = dynamic_cast<CLayer*>(layer);
        CPaintCellMap* map = paint ? &paint->PaintCellMap() : nullptr;
        std::unique_ptr<CPaintCellNav> cells;
        if (map)
            cells = std::make_unique<CPaintCellNav>(map, nullptr);
        const int32_t cw = map ? int32_t(map->Width()) : 0, ch = map ? int32_t(map->Height()) : 0;
        for (int32_t y = 0; y < h; ++y)
        {
            uint16_t* row = nav.Row(y);
            for (int32_t x = 0; x < w; ++x)
            {
                // The layer's map may be smaller than the mask; pixels beyond it count as having
                // no cell.
                const CPaintCell* cell = cells && x < cw && y < ch ? cells->GetRandomCell(x, y) : nullptr;
                if (!cell)
                {
                    if (row[x] < 0xFF00)
                        row[x] = uint16_t(row[x] | 0xFF00);
                    selected = true;
                    continue;
                }
                const uint32_t a = cell->m_pxColour.A();
                if (a < 255)
                {
                    // Opacity becomes selection, stored inverted: alpha 64 gives a high byte of
                    // 191.
                    row[x] = uint16_t((row[x] & 0x00FF) | ((255 - a) << 8));
                    selected = true;
                }
                else if (row[x] > 255)
                    row[x] = uint16_t(row[x] & 0x00FF);
            }
        }
        break;
    }
    }
    (void)nav.Unlock();
    canvas->SetHasSelectionMask(selected ? 1 : 0);
    // A view change hides the outline while no selection is there; a new
    // selection shows it again.
    if (CVTLBackdropFace* backdrop = canvas->Backdrop())
        backdrop->m_fSelectionShown = 1;
    // Comes after the Unlock because BuildEdgeMap locks the same mask itself. Its error does not
    // skip EndProtect, and is returned ahead of EndProtect's own; the mask stays rewritten either
    // way.
    const long rebuilt = BuildEdgeMap(canvas, canvas->Backdrop());
    const long closed = canvas->EndProtect();
    return rebuilt ? rebuilt : closed;
}

long CSelectionUtils::SelectAll(CCanvasFace* face, CLayerBase*)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    return canvas ? Rewrite(canvas, kSelectAll, nullptr) : 0;
}

long CSelectionUtils::DeselectAll(CCanvasFace* face)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    // Returning here keeps a canvas without a selection from gaining an undo record.
    if (!canvas || !canvas->HasSelectionMask())
        return 0;
    return Rewrite(canvas, kDeselectAll, nullptr);
}

long CSelectionUtils::InvertSelection(CCanvasFace* face)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    return canvas ? Rewrite(canvas, kInvert, nullptr) : 0;
}

long CSelectionUtils::CopyAlphaToSelection(CCanvasFace* face, CLayerBase* layer)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    if (!canvas || !layer)
        return 0;
    return Rewrite(canvas, kAlpha, layer);
}

gCRect CSelectionUtils::SelectionExtents(CCanvasFace* face)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    if (!canvas)
        return gCRect(0, 0, 0, 0);
    const gCRect none(-1, -1, -1, -1);
    CImage16* mask = canvas->SelectionMask();
    if (!canvas->HasSelectionMask() || !mask)
        return none;
    CImNav16 nav(mask);
    if (!nav.IsLocked() || !nav.GetPixels())
        return none;
    // Starts as an inside-out box, so the first selected pixel sets all four sides and a right
    // still at -1 means none was found. A single pixel at (5, 7) gives (5, 7, 6, 8), right and
    // bottom being exclusive.
    int32_t left = nav.m_nWidth, top = nav.m_nHeight, right = -1, bottom = -1;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        const uint16_t* row = nav.Row(y);
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            if (row[x] < 0xFF00)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    if (right < 0)
        return none;
    return gCRect(left, top, right + 1, bottom + 1);
}
