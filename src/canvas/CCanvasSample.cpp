// Strokes routed along the stencils' guides, and the colour the canvas shows
// at a point.
#include <cmath>

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CImage.h"
#include "CQK3FrisketManagerFace.h"
#include "CPaintCell.h"
#include "CQK3Renderer.h"
#include "CQK3UIManagerFace.h"
#include "CSampleToolFace.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "CanvasSupport.h"
#include "CanvasTools.h"
#include "MessageIds.h"

namespace
{
// Null without an interface manager; both callers below test for it before they route anything.
CQK3FrisketManagerFace* Stencils()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->FrisketManager() : nullptr;
}

// The sampler's settings: only the active layer, and lit. Without the
// sampler, the whole painting as it is lit.
void SamplerSettings(long& activeLayerOnly, long& lit)
{
    // The defaults are written first so that they stand on every early way out: no backbone, or no
    // sampler in the tool store. The first sampler found decides.
    activeLayerOnly = 0;
    lit = 1;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (!backbone)
        return;
    for (long i = 0; i < backbone->ToolStoreCount(); ++i)
        if (auto* sampler = dynamic_cast<CSampleToolFace*>(backbone->ToolStoreAt(i)))
        {
            activeLayerOnly = sampler->SamplesCurrentLayer() ? 1 : 0;
            lit = sampler->SamplesLit() ? 1 : 0;
            return;
        }
}

int32_t RoundHalfAway(float value)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int32_t(std::lround(value));
}
} // namespace

long CCanvas::FirstUnmaskedPoint(CTabletPoint& point, long copyIndex)
{
    // With the guides off, or no widget or stencils, the point stays as the caller passed it and 0
    // is returned.
    if (!m_fStencilGuides || !m_pCanvasWidget)
        return 0;
    CQK3FrisketManagerFace* stencils = Stencils();
    return stencils ? stencils->FirstUnmaskedPoint(*this, point, copyIndex) : 0;
}

long CCanvas::PathUnmaskedPoints(const gCRPoint& from, gCArray<gCRPoint>& points, long copyIndex)
{
    if (m_fStencilGuides && m_pCanvasWidget)
        if (CQK3FrisketManagerFace* stencils = Stencils())
            return stencils->PathUnmaskedPoints(*this, from, points, copyIndex);
    // Unguided, the path is just the starting point; the array is emptied first so that points
    // from an earlier call do not stay in it.
    points.RemoveAll();
    return points.Add(from);
}

CPixel CCanvas::SampleCanvasAtPoint(const gCPoint& point)
{
    CPaintCell cell;
    long lit = 1;
    return SampleCell(point, cell, lit);
}

CPixel CCanvas::SampleCell(const gCPoint& point, CPaintCell& cell, long& lit)
{
    auto* renderer = dynamic_cast<CQK3Renderer*>(CurrentRenderer());
    if (!renderer)
        return CPixel(0xFF000000u);
    long activeLayerOnly = 0;
    SamplerSettings(activeLayerOnly, lit);
    // Both must agree: a renderer with its lighting off gives an unlit sample even when the
    // sampler asks for a lit one, and the caller learns it through lit.
    lit = lit && renderer->m_fLightingEnabled;

    gCRPoint view(float(point.x), float(point.y));
    UnTranslate(view);
    gCPoint window(RoundHalfAway(view.x), RoundHalfAway(view.y));
    CBackdrop* backdrop = m_pCanvasWidget ? m_pCanvasWidget->Backdrop() : nullptr;
    if (m_pCanvasWidget)
        m_pCanvasWidget->LocalToBackdrop(window);
    // The last column and row count as outside: in a painting 800 wide, x may run from 0 to 798.
    bool onCanvas = point.x >= 0 && point.y >= 0 && point.x < m_nWidth - 1 && point.y < m_nHeight - 1;
    if (onCanvas && backdrop)
    {
        // The hit test gets a copy, so that window still holds the sampled place for
        // GetColourAtPoint below. Another widget lying over the painting makes the point count as
        // off it.
        gCPoint at = window;
        onCanvas = backdrop->WidgetAtPoint(at) == m_pCanvasWidget;
    }
    if (onCanvas || !backdrop)
    {
        cell = renderer->SamplePoint(m_pComposite.get(), *this, gCRPoint(float(point.x), float(point.y)),
                                     activeLayerOnly, lit);
        return cell.m_pxColour;
    }
    // Off the painting: what the window shows there, unlit.
    lit = 1;
    // Only reached with a backdrop, since the branch above takes every case without one.
    return backdrop->GetColourAtPoint(window);
}

long CCanvas::SampleColourAtCanvasPoint(const gCRPoint& point)
{
    if (point.x < 0.0f || point.y < 0.0f || point.x >= float(m_nWidth - 1) || point.y >= float(m_nHeight - 1))
        return 0;
    CPaintCell cell;
    long lit = 1;
    const CPixel colour = SampleCell(gCPoint(RoundHalfAway(point.x), RoundHalfAway(point.y)), cell, lit);
    // A transparent pixel has no colour to take.
    if (colour.A() == 0)
        return 0;
    const float rgb[3] = {float(colour.R()) / 255.0f, float(colour.G()) / 255.0f,
                          float(colour.B()) / 255.0f};
    (void)SetBackboneData(msgSetCurrentColour, this, CanvasSupport::AsValue(rgb)); // the colour is always taken
    // Only an unlit sample from the renderer fills the cell with a metallicity worth passing on;
    // for a colour read off the window lit is 1 and the current metallicity stays.
    if (!lit)
    {
        const float metallic = float(cell.m_nMetal) / 255.0f;
        (void)SetBackboneData(msgSetCurrentMetallicity, this, CanvasSupport::AsValue(&metallic));
    }
    return 0;
}
