// The stencils' masking of paint: the stencil byte of the canvas mask, the
// guiding stencils' edge map, the merge of pending masked paint, and the
// point mappings between the document and the view.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "CCanvas.h"
#include "CFrisketWidget.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CPaintCellMap.h"
#include "CQK3FrisketManager.h"
#include "FrisketManagerSupport.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdrop.h"

using frisket::CanvasWidgetOrigin;

namespace
{
// Keeps two coverage maps in step with the stencils: the low byte of each 16-bit canvas mask
// entry, in document pixels, and the backdrop's 8-bit edge map, in view pixels. Both rebuilds work
// alike: they split the change into separate areas, clear each one, then lay every stencil that
// applies back in, keeping the highest alpha. Pending masked paint is merged before the mask
// changes, because the merge still reads the old mask. The canvas flags that tell whether stencils
// mask or guide are recomputed on the same pass. The point mappings tie the two coordinate systems
// together.
bool MasksPaint(const CFrisketWidget& stencil)
{
    return stencil.Visible() && (stencil.Mode() == 0 || stencil.Mode() == 1);
}

// Mode 1 passes both this test and the one above, so such a stencil goes into both maps; mode 0
// reaches only the mask and mode 2 only the edge map. A hidden stencil passes neither, so
// rebuilding its area erases it.
bool GuidesStrokes(const CFrisketWidget& stencil)
{
    return stencil.Visible() && (stencil.Mode() == 1 || stencil.Mode() == 2);
}

// The old area first, then the parts of the new area outside it.
long ChangedAreas(const gCRect& newArea, const gCRect& oldArea, gCRect* areas)
{
    // The result never needs more than five slots: the old area plus at most four pieces of the
    // new one around it. The pieces do not overlap, so no pixel is rebuilt twice. With old 0..10
    // and new 5..15 across the same rows, the old area comes first and then the strip 10..15.
    long n = 0;
    if (!oldArea.IsEmpty())
        areas[n++] = oldArea;
    if (newArea.IsEmpty())
        return n;
    if (oldArea.IsEmpty())
    {
        areas[n++] = newArea;
        return n;
    }
    return n + gCRect::Difference(newArea, oldArea, areas + n);
}

bool OverlapsBounds(const gCRect& area, int32_t width, int32_t height)
{
    // The rectangles are half-open, so one that merely touches the border does not count: with
    // left equal to width, the test compares width with width and fails. An empty area fails as
    // well.
    return std::max(0, area.left) < std::min(area.right, width) && std::max(0, area.top) < std::min(area.bottom, height);
}
} // namespace

// ---------------------------------------------------------------------------
// Points

gCRPoint CQK3FrisketManager::TranslateCanvasToFrisket(gCRPoint& point) const
{
    // This overload changes the caller's point in place and also returns it; without a canvas the
    // point stays as it was.
    if (!m_pCanvas)
        return point;
    m_pCanvas->UnTranslate(point);
    // UnTranslate gives coordinates relative to the canvas widget, so its origin is added to reach
    // the backdrop's view coordinates.
    const gCPoint origin = CanvasWidgetOrigin(*m_pCanvas);
    point.x += float(origin.x);
    point.y += float(origin.y);
    return point;
}

gCRPoint CQK3FrisketManager::TranslateCanvasToFrisket(const gCRPoint& point) const
{
    // The copy is a non-const lvalue, so the call below picks the in-place overload instead of
    // calling itself, and the caller's point stays unchanged.
    gCRPoint p = point;
    return TranslateCanvasToFrisket(p);
}

gCRPoint CQK3FrisketManager::TranslateFrisketToCanvas(gCRPoint& point) const
{
    // The widget origin is not subtracted here although the opposite direction adds it: Translate
    // takes backdrop view coordinates as they are.
    if (m_pCanvas)
        m_pCanvas->Translate(point);
    return point;
}

gCRPoint CQK3FrisketManager::TranslateFrisketToCanvas(const gCRPoint& point) const
{
    gCRPoint p = point;
    return TranslateFrisketToCanvas(p);
}

// Maps a rectangle given relative to the view's corner and returns the upright box around it in
// the document.
gCRRect CQK3FrisketManager::TranslateFrisketToCanvas(const gCRRect& rect) const
{
    if (!m_pCanvas)
        return rect;
    const gCPoint origin = CanvasWidgetOrigin(*m_pCanvas);
    const float x0 = float(origin.x + m_pCanvas->m_rcView.left), y0 = float(origin.y + m_pCanvas->m_rcView.top);
    float minX = 1e20f, minY = 1e20f, maxX = -1e20f, maxY = -1e20f;
    // In a rotated or mirrored view any corner can become the outermost one, so all four are
    // mapped and the extremes kept. The starting values of plus and minus 1e20 make the first
    // corner replace all four limits.
    for (const gCRPoint& corner : {gCRPoint(rect.left, rect.top), gCRPoint(rect.right, rect.top),
                                   gCRPoint(rect.left, rect.bottom), gCRPoint(rect.right, rect.bottom)})
    {
        gCRPoint p(corner.x + x0, corner.y + y0);
        m_pCanvas->Translate(p);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return gCRRect(minX, minY, maxX, maxY);
}

gCRect CQK3FrisketManager::WidgetRectInView(const CWidget* widget)
{
    if (!widget)
        return gCRect();
    // The client rectangle is in the parent's coordinates, so the parent, not the widget itself,
    // converts it to the backdrop's. A widget without a parent returns it unconverted, and a null
    // widget gives an empty rectangle.
    gCRect rect = widget->ClientRect();
    if (const CWidget* parent = widget->Parent())
        parent->LocalToBackdrop(rect);
    return rect;
}

CVTLBackdrop* CQK3FrisketManager::EdgeMapBackdrop() const
{
    // A backdrop set on the manager wins over the one the canvas widget sits on. The cast gives
    // null for any other kind of backdrop, so callers must check the result.
    if (m_pEdgeBackdrop)
        return m_pEdgeBackdrop;
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return nullptr;
    return dynamic_cast<CVTLBackdrop*>(m_pCanvas->m_pCanvasWidget->Backdrop());
}

// ---------------------------------------------------------------------------
// The mask

bool CQK3FrisketManager::UseDirectMaskPath() const
{
    // Copying a stencil's picture straight into the mask needs one view pixel per document pixel
    // and no turn. The comparisons are exact, so a scale of 1.001 already takes the stencils' own
    // CreateMask.
    if (!m_pCanvas || m_pCanvas->m_rRotation != 0.0f || m_pCanvas->m_rScale != 1.0f)
        return false;
    // A mirrored view shows the pictures mirrored: only the stencils' own
    // masks land where the guidance (which follows the mirror) expects.
    if (m_pCanvas->m_fFlipHorizontal || m_pCanvas->m_fFlipVertical)
        return false;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (script && script->State() == 3)
    {
        const gCRPoint global = script->PlaybackScale();
        // The mean of both axes decides, capped at 1000: scales of 2 and 1 give 1.5 and rule the
        // direct path out, while 1.5 and 0.5 give 1 and do not.
        const float scale = std::min(1000.0f, (global.x + global.y) * 0.5f);
        if (scale > 1.0f)
            return false;
        // While a script plays the edge map has the recorded window's size.
        CVTLBackdrop* backdrop = EdgeMapBackdrop();
        CWidget* widget = m_pCanvas->m_pCanvasWidget;
        if (backdrop && backdrop->m_pEdgeMap && widget &&
            (widget->Height() < backdrop->m_pEdgeMap->GetHeight() || widget->Width() < backdrop->m_pEdgeMap->GetWidth()))
            return false;
    }
    return true;
}

long CQK3FrisketManager::MaskArea(const gCRect& newArea, const gCRect& oldArea)
{
    // This must come before the flag is reset and the bytes change: the merge checks that flag and
    // applies the mask the pending paint was made under. If it fails, the mask is left untouched.
    if (long r = MergeCurrentAndTempLayer())
        return r;
    if (!m_pCanvas)
        return 0;
    m_pCanvas->m_fStencilMask = 0;
    CImage16* mask = m_pCanvas->m_pSelectionMask.get();
    if (!mask || !mask->HasPixels())
        return 0;
    const int32_t width = mask->GetWidth(), height = mask->GetHeight();
    const bool direct = UseDirectMaskPath();
    const gCPoint origin = CanvasWidgetOrigin(*m_pCanvas);
    const gCPoint viewCorner(origin.x + m_pCanvas->m_rcView.left, origin.y + m_pCanvas->m_rcView.top);
    // The flag test and the direct copy below share this placement, so both judge an image stencil
    // by the same rectangle. On the direct path that is its view rectangle moved so that the
    // view's corner becomes the document's origin.
    auto documentArea = [&](const CFrisketWidget& stencil)
    {
        if (!direct || stencil.Type() != CFrisketWidget::kTypeImage)
            return stencil.ClientAreaInCanvas();
        gCRect rect = WidgetRectInView(&stencil);
        rect.Offset(-viewCorner.x, -viewCorner.y);
        return rect;
    };

    // The flag covers the whole document, not just the changed areas, so every stencil is a
    // candidate and the first one that overlaps settles it.
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
        if (CFrisketWidget* stencil = m_aFriskets[i]; stencil && MasksPaint(*stencil) &&
                                                        OverlapsBounds(documentArea(*stencil), width, height))
        {
            m_pCanvas->m_fStencilMask = 1;
            break;
        }

    gCRect areas[5];
    const long count = ChangedAreas(newArea, oldArea, areas);
    const gCRect bounds(0, 0, width, height);
    for (long a = 0; a < count; ++a)
    {
        // Clipping to the mask keeps all later row and column access inside its pixels, even for
        // stencils that hang over the document's edge.
        const gCRect area = areas[a].Intersection(bounds);
        if (area.IsEmpty())
            continue;
        {
            CImNav16 nav(mask, &area);
            if (!nav.m_pPixels)
                return 5;
            // Only the low byte is cleared; the high byte is not the stencils' and must survive.
            // Clearing comes first because the maximum taken below could never lower a value that
            // a moved stencil left behind.
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
            {
                uint16_t* row = nav.Row(y);
                for (int32_t x = 0; x < nav.m_nWidth; ++x)
                    row[x] &= 0xFF00u;
            }
        }
        for (long i = 0; i < m_aFriskets.GetSize(); ++i)
        {
            CFrisketWidget* stencil = m_aFriskets[i];
            if (!stencil || !MasksPaint(*stencil))
                continue;
            // A ruler draws its own bar: its mask never depends on its picture.
            if (!direct || stencil->Type() != CFrisketWidget::kTypeImage)
            {
                // Limiting the stencil to the cleared area keeps it from being applied where
                // nothing was cleared.
                const gCRect part = stencil->ClientAreaInCanvas().Intersection(area);
                if (part.IsEmpty())
                    continue;
                if (long r = stencil->CreateMask(mask, part))
                    return r;
                continue;
            }
            const gCRect place = documentArea(*stencil);
            CImage* picture = stencil->Image();
            if (!picture || !picture->HasPixels())
                continue;
            // The stencil's rectangle may be larger than its picture, so the part is also cut to
            // the picture's size; otherwise the rows read below would run past its pixels.
            const gCRect part =
                place.Intersection(area).Intersection(gCRect(place.left, place.top, place.left + picture->GetWidth(),
                                                             place.top + picture->GetHeight()));
            if (part.IsEmpty())
                continue;
            CImNav pixels(picture, nullptr);
            CImNav16 nav(mask, &part);
            if (!pixels.m_pPixels || !nav.m_pPixels)
                return 5;
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
            {
                uint16_t* row = nav.Row(y);
                // The offset turns mask coordinates into picture coordinates: with place.left at
                // 10 and part.left at 25, reading starts 15 pixels into the picture's row.
                const CPixel* from = pixels.Row(part.top + y - place.top) + (part.left - place.left);
                for (int32_t x = 0; x < nav.m_nWidth; ++x)
                {
                    // The stronger alpha wins, so the order of overlapping stencils does not
                    // matter. An entry of 0xFF40 becomes 0xFF80 under alpha 0x80 and stays as it
                    // is under alpha 0x20.
                    const uint32_t alpha = from[x].A();
                    if (alpha >= 1 && (row[x] & 0xFFu) < alpha)
                        row[x] = uint16_t((row[x] & 0xFF00u) | alpha);
                }
            }
        }
    }
    return 0;
}

long CQK3FrisketManager::OutlineArea(const gCRect& newArea, const gCRect& oldArea)
{
    // The flag starts at 0 and is only raised further down, so it also ends at 0 when there is no
    // edge map to guide by.
    if (m_pCanvas)
        m_pCanvas->m_fStencilGuides = 0;
    CVTLBackdrop* backdrop = EdgeMapBackdrop();
    CImage8* edges = backdrop ? backdrop->m_pEdgeMap.get() : nullptr;
    if (!edges || !edges->HasPixels())
        return 0;
    if (m_pCanvas)
    {
        // The flag asks whether a guiding stencil reaches the document, so it is tested in
        // document pixels, while the map itself is filled from view rectangles below.
        const CImage16* mask = m_pCanvas->m_pSelectionMask.get();
        const int32_t width = mask ? mask->GetWidth() : m_pCanvas->m_nWidth;
        const int32_t height = mask ? mask->GetHeight() : m_pCanvas->m_nHeight;
        for (long i = 0; i < m_aFriskets.GetSize(); ++i)
            if (CFrisketWidget* stencil = m_aFriskets[i]; stencil && GuidesStrokes(*stencil) &&
                                                            OverlapsBounds(stencil->ClientAreaInCanvas(), width, height))
            {
                m_pCanvas->m_fStencilGuides = 1;
                break;
            }
    }

    gCRect areas[5];
    const long count = ChangedAreas(newArea, oldArea, areas);
    const gCRect bounds(0, 0, edges->GetWidth(), edges->GetHeight());
    for (long a = 0; a < count; ++a)
    {
        const gCRect area = areas[a].Intersection(bounds);
        if (area.IsEmpty())
            continue;
        {
            CImNav8 nav(edges, &area);
            if (!nav.m_pPixels)
                return 5;
            // The whole byte belongs to the guiding stencils here, so it is simply zeroed, unlike
            // the shared entries of the canvas mask.
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
                std::fill_n(nav.Row(y), nav.m_nWidth, uint8_t(0));
        }
        for (long i = 0; i < m_aFriskets.GetSize(); ++i)
        {
            CFrisketWidget* stencil = m_aFriskets[i];
            if (!stencil || !GuidesStrokes(*stencil))
                continue;
            CImage* picture = stencil->Image();
            if (!picture || !picture->HasPixels())
                continue;
            const gCRect place = WidgetRectInView(stencil);
            const gCRect part =
                place.Intersection(area).Intersection(gCRect(place.left, place.top, place.left + picture->GetWidth(),
                                                             place.top + picture->GetHeight()));
            if (part.IsEmpty())
                continue;
            CImNav pixels(picture, nullptr);
            CImNav8 nav(edges, &part);
            if (!pixels.m_pPixels || !nav.m_pPixels)
                return 5;
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
            {
                unsigned char* row = nav.Row(y);
                const CPixel* from = pixels.Row(part.top + y - place.top) + (part.left - place.left);
                // The full alpha is stored rather than a yes or no: the guidance counts 128 and
                // above as covered and uses the lower values to place a point within its pixel.
                for (int32_t x = 0; x < nav.m_nWidth; ++x)
                    row[x] = std::max<unsigned char>(row[x], (unsigned char)from[x].A());
            }
        }
    }
    return 0;
}

long CQK3FrisketManager::MergeCurrentAndTempLayer()
{
    CCanvas* canvas = m_pCanvas;
    // Without a stencil mask or a selection mask there is nothing to merge through, and that
    // counts as success.
    if (!canvas || !(canvas->m_fStencilMask || canvas->m_fHasSelectionMask))
        return 0;
    CImage16* mask = canvas->m_pSelectionMask.get();
    if (!mask || !mask->HasPixels())
        return 0;
    CLayerManager& layers = canvas->m_LayerManager;
    auto* active = dynamic_cast<CLayer*>(layers.ActiveLayer());
    if (!active || active->LayerType() != CLayerBase::kLayerPaint || !active->PaintCellMap().IsSized())
        return 0;
    CLayer* temp = layers.m_pTempMaskLayer.get();
    if (!temp || !temp->PaintCellMap().IsSized())
        return 0;
    // A layer that was not in memory is loaded for the merge and unloaded again at the end. If
    // loading fails, the function returns before the pending paint is cleared.
    const bool wasUnloaded = !active->IsLoaded();
    if (wasUnloaded)
        (void)active->Load(); // checked just below
    if (!active->IsLoaded())
        return 5;

    CPaintCellMap& into = active->PaintCellMap();
    CPaintCellMap& from = temp->PaintCellMap();
    const long columns = into.TilesPerRow();
    // The two maps may differ in slot count; the smaller one bounds the loop so that no index runs
    // past either.
    const long slots = std::min(into.SlotCount(), from.SlotCount());
    const gCRect bounds(0, 0, mask->GetWidth(), mask->GetHeight());
    long result = 0;
    for (long i = 0; i < slots && !result; ++i)
    {
        // Slots for which either map returns no tile are skipped.
        CPaintCellMap::CPaintCellTile* pending = from.GetTile(i, 1);
        CPaintCellMap::CPaintCellTile* tile = pending ? into.GetTile(i, 1) : nullptr;
        if (!tile)
            continue;
        // Slots run row by row: with 4 columns, slot 6 lies in column 2 of row 1, so its tile
        // starts at twice the tile size across and one tile size down. Tiles at the right and
        // bottom are then cut to the mask.
        const int32_t left = int32_t(i % columns) * CPaintCellMap::kTileSize;
        const int32_t top = int32_t(i / columns) * CPaintCellMap::kTileSize;
        const gCRect area =
            gCRect(left, top, left + CPaintCellMap::kTileSize, top + CPaintCellMap::kTileSize).Intersection(bounds);
        if (area.IsEmpty())
            continue;
        CImNav16 nav(mask, &area);
        result = tile->MaskMergeTile(pending, &nav);
    }
    // Emptying the temporary layer keeps the next call from merging the same paint a second time.
    from.Zero();
    if (wasUnloaded)
        (void)active->Unload(); // a layer that cannot spill again stays in memory
    return result;
}

long CQK3FrisketManager::RemaskFrisket(CFrisketWidget* stencil)
{
    if (!stencil)
        return 6;
    long result = 0;
    // The same rectangle serves as old and new, so it is cleared and rebuilt in place. For a
    // stencil just hidden, that removes it from the map.
    if (stencil->Mode() == 1 || stencil->Mode() == 2)
    {
        const gCRect rect = WidgetRectInView(stencil);
        result = OutlineArea(rect, rect);
    }
    if (stencil->Mode() == 0 || stencil->Mode() == 1)
    {
        const gCRect area = stencil->ClientAreaInCanvas();
        // The mask is redone even when the edge map failed, and the first error is the one
        // returned.
        if (long r = MaskArea(area, area); r && !result)
            result = r;
    }
    return result;
}
