// The selection brush: the stroke engine lays its dabs into the active
// layer's transit values, which the marquee shows as the tint will be; the
// stroke is combined with the mask only when it ends, and its transit is
// then emptied, so that no paint is ever merged from it.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CCanvas.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CSelectionTool.h"
#include "CSelectionUtils.h"
#include "CSelectionUtilsFace.h"
#include "CVTLBackdropFace.h"
#include "CWidget.h"

namespace
{
// Rounds halves away from zero, so that both signs behave alike: 2.5 gives 3 and -2.5 gives -3.
long BrushRoundHalfAway(float v)
{
    return long(v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f));
}

// A setting value under the pressure effect e: scaled by it when positive,
// else lessened from the full value.
float BrushUnderPressure(float value, float pressure, float e)
{
    // An effect of -2 or less means no pressure influence. Otherwise, for value 0.8 at pressure
    // 0.5, an effect of 1 gives 0.4 and one of -0.5 gives 0.8 * 0.75 = 0.6.
    if (!(e > -2.0f))
        return value;
    return e > 0.0f ? value * pressure * e : value * (1.0f + pressure * e);
}

// Null when there are no navigators or no layer cells, which lets Dab and CommitStroke reject both
// with one test.
CPaintCellMap* BrushTransitMap(CLayerNavs* navs)
{
    return navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
}
} // namespace

// Returns the brush diameter, never below 3, but keeps the true size in m_rPixelSize, from which
// Dab weakens the paint of smaller brushes. Other kinds get 0.1 and leave that field alone.
float CSelectionTool::ToolPixelSize(const CTabletPoint& point)
{
    if (m_nSelectionKind != kBrush)
        return 0.1f;
    const float s = BrushUnderPressure(m_rSize, point.m_rPressure, InputEffect(kInputPressure, kSettingSize));
    m_rPixelSize = kBrushLowLimit + (kBrushHighLimit - kBrushLowLimit) * s;
    return std::max(m_rPixelSize, 3.0f);
}

// Sets the hardness for the coming segment from the mean pressure of its two ends. Dab reads
// m_rHardnessNow, so this has to run before it.
void CSelectionTool::CalcInputEffectsBeforeStrokeSegment()
{
    const float p = std::clamp((m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f, 0.0f, 1.0f);
    m_rHardnessNow = BrushUnderPressure(m_rHardness, p, InputEffect(kInputPressure, kSettingHardness));
}

// A missing canvas counts as a preview, so callers that return on true may use StrokeCanvas()
// afterwards without testing it.
bool CSelectionTool::OnPreviewCanvas() const
{
    const CCanvas* canvas = StrokeCanvas();
    return !canvas || canvas->m_nType == 1;
}

long CSelectionTool::StrokeStart(CLayerNavs*, gCRect& area)
{
    area = gCRect();
    // Both points start at the same place, so the first length added in StrokeMain is measured
    // from here.
    m_ptDrawn = m_ptLastDrawn = gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    // Only copy 0 in replace mode goes on to clear the mask; the other modes need the old
    // selection when the stroke is committed.
    if (m_nCopyIndex != 0 || OnPreviewCanvas() || m_nAdditionMode != kReplace)
        return 0;
    // A stroke in replace mode starts from an empty selection.
    CCanvas* canvas = StrokeCanvas();
    if (canvas->m_pCanvasWidget)
        (void)canvas->m_pCanvasWidget->InvalidateClient(0);
    CImage16* mask = canvas->SelectionMask();
    if (!mask)
        return 0;
    CImNav16 nav(mask);
    if (!nav.IsLocked() || !nav.GetPixels())
        return 5;
    constexpr int32_t kBlock = 16;
    for (int32_t by = 0; by < nav.m_nHeight; by += kBlock)
        for (int32_t bx = 0; bx < nav.m_nWidth; bx += kBlock)
        {
            const int32_t ex = std::min(bx + kBlock, nav.m_nWidth), ey = std::min(by + kBlock, nav.m_nHeight);
            bool changes = false;
            // A value above 0x00FF has a non-zero high byte, meaning some selection. Both loops
            // stop at the first such pixel, and blocks without one are neither saved nor written.
            for (int32_t y = by; y < ey && !changes; ++y)
                for (int32_t x = bx; x < ex && !changes; ++x)
                    changes = nav.Row(y)[x] > 0x00FF;
            if (!changes)
                continue;
            (void)canvas->ProtectArea(nullptr, gCRect(bx, by, bx + kBlock, by + kBlock)); // unsaved: still cleared
            for (int32_t y = by; y < ey; ++y)
                for (int32_t x = bx; x < ex; ++x)
                    nav.Row(y)[x] = uint16_t(nav.Row(y)[x] & 0x00FF);
        }
    return 0;
}

// Lays one dab at the segment's end and adds the distance moved to the stroke length. Returns 2
// after a dab without error, 0 on a preview canvas, else the error.
long CSelectionTool::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    area = gCRect();
    if (OnPreviewCanvas())
        return 0;
    const long r = Dab(navs);
    m_ptDrawn = gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    m_rStrokeLength += std::hypot(m_ptDrawn.x - m_ptLastDrawn.x, m_ptDrawn.y - m_ptLastDrawn.y);
    m_ptLastDrawn = m_ptDrawn;
    return r ? r : 2;
}

// Adds one round dab to the transit values, then widens the selection box and redraws what
// changed. The mask itself is not written here.
long CSelectionTool::Dab(CLayerNavs* navs)
{
    CCanvas* canvas = StrokeCanvas();
    CPaintCellMap* map = BrushTransitMap(navs);
    if (!canvas || !map || !navs->m_pLayerCells)
        return 0;
    const CStrokePoint& point = m_segEnd.m_Point;
    const float x = point.m_rX, y = point.m_rY;
    const float p = std::clamp((m_segStart.m_Point.m_rPressure + point.m_rPressure) / 2.0f, 0.0f, 1.0f);
    // Has to come before the test of m_rPixelSize below, because this call sets it.
    const float R = ToolPixelSize(point) / 2.0f;
    // Full pressure gives 40000 of 65535, so one dab does not saturate. A true size of 1.5 is
    // drawn 3 wide at half that strength, 20000.
    float S = p * 40000.0f;
    if (m_rPixelSize < 3.0f)
        S *= m_rPixelSize / 3.0f;
    const gCRect doc(0, 0, canvas->m_nWidth, canvas->m_nHeight);
    gCRect rect(int32_t(BrushRoundHalfAway(x - R)), int32_t(BrushRoundHalfAway(y - R)), int32_t(BrushRoundHalfAway(x + R)),
                int32_t(BrushRoundHalfAway(y + R)));
    rect = gCRect(std::max(rect.left, doc.left), std::max(rect.top, doc.top), std::min(rect.right, doc.right),
                  std::min(rect.bottom, doc.bottom));
    if (rect.IsEmpty() || R <= 0.0f)
        return 0;
    (void)canvas->ProtectArea(navs, rect); // unsaved: the dab still lands
    const float H = m_rHardnessNow;
    // k sets how wide the full-strength core is. Hardness 0 gives k = 0 and no core; 0.5 gives 2 /
    // (2/3 + 1) = 1.2, so the core reaches to a squared distance of 1.2 / 2.2, about 0.55 of the
    // squared radius.
    const float k = 4.0f * H / ((1.0f - H) * 4.0f / 3.0f + 1.0f);
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    // A cursor of its own: the stroke's cursor must not hold a transit tile
    // that the commit deletes.
    CPaintCellNav cells(map, nullptr);
    for (int32_t r = rect.top; r < rect.bottom; ++r)
    {
        const float w = (y - float(r)) / R;
        for (int32_t c = rect.left; c < rect.right; ++c)
        {
            const float u = (x - float(c)) / R;
            // Squared distance mapped to a table index: below 0 lies in the core, 0 to 9999 is
            // looked up, and the rim comes to 10000 for whatever k, so it is skipped.
            const long i = BrushRoundHalfAway(((u * u + w * w) * (1.0f + k) - k) * 10000.0f);
            if (i > 9999)
                continue;
            const float f = i < 0 ? 1.0f : m_rGaussLut[i];
            const long A = BrushRoundHalfAway(f * S);
            if (A == 0)
                continue;
            cells.StartTransitAt(c, r);
            uint16_t* t = cells.GetNextTransit(0);
            if (!t)
                return 5;
            const uint32_t before = *t;
            // Each dab covers a share of what is still missing, so overlaps build up without
            // passing 65535. With A = 40000 a pixel goes from 0 to 39999, then to 55584.
            const uint32_t after =
                std::min<uint32_t>(65535u, before + uint32_t((int64_t(A) * (65535 - int64_t(before))) / 65536));
            if (after == before)
                continue;
            *t = uint16_t(after);
            // Bounds of the pixels that really changed, with right and bottom exclusive; right
            // stays -1 if none did.
            left = std::min(left, c);
            right = std::max(right, c + 1);
            top = std::min(top, r);
            bottom = std::max(bottom, r + 1);
        }
    }
    if (right < 0)
        return 0;
    canvas->SetHasSelectionMask(1);
    // The tint is drawn over what changed, and the outline's box grows to it.
    gCRPoint corners[4] = {gCRPoint(float(left), float(top)), gCRPoint(float(right), float(top)),
                           gCRPoint(float(left), float(bottom)), gCRPoint(float(right), float(bottom))};
    // All four corners are needed because the view may be rotated, where two opposite ones would
    // not span the box.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (gCRPoint& corner : corners)
    {
        canvas->UnTranslate(corner);
        minX = std::min(minX, corner.x);
        minY = std::min(minY, corner.y);
        maxX = std::max(maxX, corner.x);
        maxY = std::max(maxY, corner.y);
    }
    const gCRect box(int32_t(BrushRoundHalfAway(minX)), int32_t(BrushRoundHalfAway(minY)), int32_t(BrushRoundHalfAway(maxX)),
                     int32_t(BrushRoundHalfAway(maxY)));
    if (CVTLBackdropFace* backdrop = canvas->Backdrop())
    {
        const gCRect& old = backdrop->m_rcSelection;
        // An empty or inverted old box is replaced, since a union with it would stretch the new
        // one wrongly.
        backdrop->m_rcSelection = old.IsEmpty() || old.left > old.right ? box : old.Union(box);
        backdrop->m_fSelectionEdgeMapChanged = 0;
    }
    if (CWidget* widget = canvas->m_pCanvasWidget)
    {
        // A copy, because BackdropToLocal converts the rectangle in place.
        gCRect local = box;
        widget->BackdropToLocal(local);
        (void)widget->InvalidateArea(local, 0);
    }
    return 0;
}

// Lays the last dab first, so that it is part of what gets committed. Of StrokeMain's answers only
// 0 and 2 let the stroke go on; the other copies stop before the commit.
long CSelectionTool::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    if (long r = StrokeMain(navs, area); r != 0 && r != 2)
        return r;
    area = gCRect();
    if (m_nCopyIndex != 0 || OnPreviewCanvas())
        return 0;
    return CommitStroke(navs);
}

// Combines the transit values with the mask in the stroke's addition mode, empties them, and
// rebuilds the edge map on a canvas of type 0.
long CSelectionTool::CommitStroke(CLayerNavs* navs)
{
    CCanvas* canvas = StrokeCanvas();
    CPaintCellMap* map = BrushTransitMap(navs);
    if (!canvas || !map || !navs->m_pLayerCells)
        return 0;
    CImage16* mask = canvas->SelectionMask();
    if (!mask)
        return 0;
    CImNav16 nav(mask);
    if (!nav.IsLocked() || !nav.GetPixels())
        return 5;
    const gCRect doc(0, 0, nav.m_nWidth, nav.m_nHeight);
    // Negative sides stand for no extents, which also covers the case where no utilities are
    // installed.
    gCRect extents(-1, -1, -1, -1);
    if (CSelectionUtilsFace* utils = CSelectionUtilsFace::m_pInstalled)
        extents = utils->SelectionExtents(canvas);
    const gCRect transit = map->GetLayerActiveTransitArea();
    const bool noExtents = extents.IsEmpty() || extents.left < 0;
    const bool noTransit = transit.IsEmpty() || transit.left < 0;
    // Covers the old selection and the stroke together; if neither has an area the whole mask is
    // walked.
    gCRect area = noExtents ? transit : noTransit ? extents : extents.Union(transit);
    if (noExtents && noTransit)
        area = doc;
    area = gCRect(std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, doc.right),
                  std::min(area.bottom, doc.bottom));
    // Fixed point with 256 as full strength, so that the shift by 16 below takes a transit value
    // down to 0 to 255.
    const int64_t strength = BrushRoundHalfAway(m_arMergeParams[0] * 256.0f);
    auto reader = std::make_unique<CPaintCellNav>(map, nullptr);
    CPaintCellNav& cells = *reader;
    for (int32_t y = area.top; y < area.bottom; ++y)
    {
        uint16_t* row = nav.Row(y);
        for (int32_t x = area.left; x < area.right; ++x)
        {
            // At full strength a transit value of 255 gives 65280 and is skipped, 256 gives 65536
            // and q = 1, and 65535 gives q = 255.
            const int64_t g = int64_t(cells.GetRandomTransitValue(x, y)) * strength;
            if (g <= 65535)
                continue;
            const long q = long(g >> 16);
            // Here the mask's high byte is used as it is, 0 being unselected, not inverted as in
            // CombineTemporary.
            const long h = row[x] >> 8;
            const long combined = std::clamp<long>(BrushCombine(m_nAdditionMode, q, h), 0, 255);
            const uint16_t value = uint16_t((combined << 8) | (row[x] & 0x00FF));
            if (value != row[x])
                row[x] = value;
        }
    }
    (void)nav.Unlock();
    // The cursor has to go before ZeroTransit, as it may still hold a transit tile that the call
    // deletes.
    reader.reset();
    map->ZeroTransit();
    if (canvas->m_nType == 0)
        return CSelectionUtils::BuildEdgeMap(canvas, canvas->Backdrop());
    return 0;
}
