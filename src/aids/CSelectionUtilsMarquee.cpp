/*
 * Keeps the moving outline of a canvas selection on screen, or a tint in its place while the
 * selection brush is current. InvalidateMarquee marks the parts of the view that hold outline
 * pixels and advances m_nRenderCycle; RenderMarquee later turns that number into the colours and
 * the position of the dash pattern. Both read the one-bit edge map in m_pMarqueeBits, moved by
 * m_ptPanSelection. m_fLastRenderOverlay links them the other way: a drawn tint sets it, and the
 * next InvalidateMarquee for an outline then clears the whole view once.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "AidsMaths.h"
#include "CCanvas.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CSelectionTool.h"
#include "CSelectionUtils.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdrop.h"
#include "MessageIds.h"

namespace
{
long Rounded(float v)
{
    return long(AidsMaths::RoundHalfAway(double(v)));
}

// The null tests must stay in front, since the later terms use both pointers. The edge map holds
// 32 pixels to a word and its width counts words, so a backdrop 33 pixels wide needs (33 + 31) /
// 32 = 2. A map that waits to be rebuilt counts as not showing.
bool Showing(CCanvas* canvas, CVTLBackdrop* backdrop)
{
    return canvas && backdrop && canvas->HasSelectionMask() && !backdrop->m_fSelectionEdgeMapChanged &&
           !backdrop->m_rcSelection.IsEmpty() && backdrop->m_pMarqueeBits &&
           backdrop->m_pMarqueeBits->HasPixels() &&
           backdrop->m_pMarqueeBits->GetHeight() == int32_t(static_cast<CBackdropFace&>(*backdrop).Height()) &&
           backdrop->m_pMarqueeBits->GetWidth() >= int32_t((static_cast<CBackdropFace&>(*backdrop).Width() + 31) / 32);
}
} // namespace

void CSelectionUtils::InvalidateMarquee(CCanvasFace* face, CVTLBackdropFace* backdropFace, long paced,
                                        long redrawNow)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    CVTLBackdrop* backdrop = Bits(backdropFace);
    if (!Showing(canvas, backdrop) || SelectionBrushCurrent())
        return;
    // A tint can cover the whole view, while the tiles below reach only the outline, so without
    // this full invalidation the tint would stay behind.
    if (m_fLastRenderOverlay)
    {
        if (canvas->m_pCanvasWidget)
            (void)canvas->m_pCanvasWidget->InvalidateClient(0);
        (void)canvas->SetUIData(msgEndPendingEdits, canvas, 0); // a notice
        m_fLastRenderOverlay = 0;
    }
    // The ants move no more often than their last refresh took, so that
    // they never hold the interface for more than about half its time.
    if (paced && m_timMarquee.ElapsedMilliSeconds() < uint32_t(m_nLastRenderTime))
        return;
    const uint64_t start = CTimer::MilliSeconds();
    const gCRect edge = backdrop->m_rcSelection;
    {
        CImNav nav(backdrop->m_pMarqueeBits.get());
        if (!nav.IsLocked() || !nav.GetPixels())
            return;
        for (int32_t ty = edge.top; ty < edge.bottom; ty += kMarqueeTile)
            for (int32_t tx = edge.left; tx < edge.right; tx += kMarqueeTile)
            {
                const int32_t x1 = std::min(tx + kMarqueeTile, edge.right);
                const int32_t y1 = std::min(ty + kMarqueeTile, edge.bottom);
                // The box starts inside out, with its left and top at the tile's far sides, so the
                // first set bit replaces them. r stays at -1 in a tile without outline pixels, and
                // such a tile is not invalidated.
                int32_t l = x1, t = y1, r = -1, b = -1;
                for (int32_t y = ty; y < y1; ++y)
                {
                    const auto* row = reinterpret_cast<const uint32_t*>(nav.Row(y));
                    for (int32_t x = tx; x < x1; ++x)
                        if ((row[x >> 5] >> (x & 31)) & 1u)
                        {
                            l = std::min(l, x);
                            r = std::max(r, x);
                            t = std::min(t, y);
                            // y only grows here, so the last row with a set bit is the bottom
                            // without a comparison.
                            b = y;
                        }
                }
                if (r >= 0)
                    InvalidateOnCanvas(canvas, backdrop,
                                       gCRect(l + m_ptPanSelection.x, t + m_ptPanSelection.y,
                                              r + 1 + m_ptPanSelection.x, b + 1 + m_ptPanSelection.y));
            }
    }
    if (redrawNow)
        (void)backdrop->PassRedraw();
    const uint64_t now = CTimer::MilliSeconds();
    // With redrawNow set the measured time includes the redraw, so a slow view makes the next
    // paced calls wait longer.
    m_nLastRenderTime = long(now - start);
    m_timMarquee.StartTimer();
    // The cycle comes from the clock and not from a count of calls, so skipped refreshes make the
    // dashes jump further but not run slower.
    m_nRenderCycle = long(m_timColourTimer.ElapsedMilliSeconds() / 16);
}

// Returns 0 when drawn or when there is nothing to draw, and 5 when a mask or an image gives no
// pixels.
long CSelectionUtils::RenderMarquee(CCanvasFace* face, CVTLBackdropFace* backdropFace, const gCRect& rect,
                                    CImage* image)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    CVTLBackdrop* backdrop = Bits(backdropFace);
    if (!image || !Showing(canvas, backdrop) || !backdrop->m_fSelectionShown)
        return 0;
    if (SelectionBrushCurrent())
    {
        // The selection brush shows the selection as a tint over
        // everything instead of an outline.
        CImage16* mask = canvas->SelectionMask();
        if (!mask)
            return 5;
        CImNav16 maskNav(mask);
        CImNav nav(image, &rect);
        if (!maskNav.IsLocked() || !maskNav.GetPixels() || !nav.IsLocked() || !nav.GetPixels())
            return 5;
        // The walk gives the document position of a view pixel in 16.16 steps, so a turned or
        // zoomed canvas costs two additions a pixel.
        const SWalk walk = ViewWalk(*canvas);
        const uint32_t t = uint32_t(Rounded(m_rOverlayOpacity * 256.0f));
        // A stroke in progress shows as it will be committed.
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        const auto* tool = dynamic_cast<const CSelectionTool*>(backbone ? backbone->CurrentTool() : nullptr);
        auto* layer = dynamic_cast<CLayer*>(canvas->m_LayerManager.ActiveLayer());
        CPaintCellMap* map = layer && layer->LayerType() == CLayerBase::kLayerPaint ? &layer->PaintCellMap() : nullptr;
        std::unique_ptr<CPaintCellNav> transit;
        // transit exists only if tool and map do, which is why the loop may use both after testing
        // transit alone.
        if (tool && map && map->m_fTransitUsed)
            transit = std::make_unique<CPaintCellNav>(map, nullptr);
        const int64_t opacity = transit ? Rounded(map->m_rTransitOpacity * 256.0f) : 0;
        const int32_t tw = map ? int32_t(map->Width()) : 0, th = map ? int32_t(map->Height()) : 0;
        const int32_t w = maskNav.m_nWidth, h = maskNav.m_nHeight;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
        {
            CPixel* out = nav.Row(y);
            int64_t fx = walk.m_nStartX + walk.m_nRightX * rect.left + walk.m_nDownX * (rect.top + y);
            int64_t fy = walk.m_nStartY + walk.m_nRightY * rect.left + walk.m_nDownY * (rect.top + y);
            for (int32_t x = 0; x < nav.m_nWidth; ++x, fx += walk.m_nRightX, fy += walk.m_nRightY)
            {
                if (fx < 0 || fy < 0 || (fx >> 16) >= w || (fy >> 16) >= h)
                    continue;
                // PanSelection reads selectedness as 255 less this high byte, so the tint is
                // strongest where nothing is selected and absent where the selection is full.
                uint32_t high = maskNav.Row(int32_t(fy >> 16))[fx >> 16] >> 8;
                if (transit && (fx >> 16) < tw && (fy >> 16) < th)
                {
                    // The shift takes 16 bits down to 8 and removes the 256 scale of the opacity:
                    // 32768 at opacity 128 gives 64.
                    const int64_t q =
                        (int64_t(transit->GetRandomTransitValue(int32_t(fx >> 16), int32_t(fy >> 16))) * opacity) >> 16;
                    if (q > 0)
                        high = uint32_t(std::clamp<long>(
                            CSelectionTool::BrushCombine(tool->m_nAdditionMode, long(q), long(high)), 0, 255));
                }
                const uint32_t weight = (high * t) >> 8;
                if (weight >= 1)
                    out[x].Blend255(weight, m_pxOverlayColour);
            }
        }
        m_fLastRenderOverlay = 1;
        return 0;
    }
    if (canvas->m_fInStroke)
        return 0;
    const long c = m_nRenderCycle;
    // The grey climbs and falls again over 128 cycles without a jump: c = 63 gives 63, 64 gives 64
    // and 100 gives 28. Dark thus stays within 32 to 96 and light within 160 to 224.
    long g = c % 128;
    if (g > 63)
        g = 128 - g;
    const CPixel dark(0xFFu, uint32_t(g + 32), uint32_t(g + 32), uint32_t(g + 32));
    const CPixel light(0xFFu, uint32_t(g + 160), uint32_t(g + 160), uint32_t(g + 160));
    const gCPoint pan = m_ptPanSelection;
    const gCRect edge = backdrop->m_rcSelection;
    // Cutting to the shifted selection rectangle also keeps the reads of the edge map below inside
    // that rectangle.
    gCRect clip(std::max(rect.left, edge.left + pan.x), std::max(rect.top, edge.top + pan.y),
                std::min(rect.right, edge.right + pan.x), std::min(rect.bottom, edge.bottom + pan.y));
    if (clip.IsEmpty())
    {
        m_fLastRenderOverlay = 0;
        return 0;
    }
    CImNav bits(backdrop->m_pMarqueeBits.get());
    CImNav nav(image, &clip);
    if (!bits.IsLocked() || !bits.GetPixels() || !nav.IsLocked() || !nav.GetPixels())
        return 5;
    const float s = float(c / 4);
    for (int32_t y = clip.top; y < clip.bottom; ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(bits.Row(y - pan.y));
        CPixel* out = nav.Row(y - clip.top);
        for (int32_t x = clip.left; x < clip.right; ++x)
        {
            const int32_t bx = x - pan.x;
            if (!((row[bx >> 5] >> (bx & 31)) & 1u))
                continue;
            // u and v are distances along two slanted axes at right angles. Bands 32 wide in u and
            // 8 wide in v form a slanted checkerboard, so level and upright edges both show
            // dashes. With s = 0, the point (10, 10) gives u = 13, v = 4 and light; (20, 10) gives
            // u = 18, v = 13 and dark. A growing s slides the pattern to the right.
            const long u = Rounded(0.4472136f * (float(x) - s) + 0.8944272f * float(y));
            const long v = Rounded(0.8944272f * (float(x) - s) - 0.4472136f * float(y));
            out[x - clip.left] = ((u >> 5) ^ (v >> 3)) & 1 ? dark : light;
        }
    }
    m_fLastRenderOverlay = 0;
    return 0;
}
