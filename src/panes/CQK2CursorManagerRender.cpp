// Drawing the outline and the previews into the canvas view's window image
// as a lit tube 4.5 pixels wide along the shape, lit by the renderer's
// lights like the paint's relief. Runs on the canvas's band workers: it
// reads the footprint and the shape corners, and writes only the pixels of
// the rectangle it is given, so any split into bands gives the same image.
#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK2CursorManager.h"
#include "CQK3Renderer.h"
#include "CToolBase.h"
#include "CWidget.h"
#include "gCMaths.h"

namespace
{
// Paints the footprint that invalidation left in m_Location and m_aShapeCorners. RenderArea
// decides whether anything shows, locks the image area and fills an SRenderContext, and
// RenderShape picks the shape by type, mode and button. For the tube, the shape functions find
// each pixel's signed distance from the outline, and SRenderContext::Tube turns it into a lit,
// soft-edged colour. Shapes are held in view coordinates and shifted by the widget's origin into
// the image. Their sizes have to agree with those used for invalidation, or parts of the tube fall
// outside the repainted area.
constexpr float kRenderPi = 3.14159265358979f;
constexpr float kHalfTube = 2.25f;
// The tube's colour before lighting, blended over the painting by its
// alpha: a pale blue-white.
constexpr uint32_t kTubeColour = 0x80F0F0FFu;
constexpr uint32_t kDashDark = 0xFF202020u, kDashLight = 0xFFB0B0B0u;
} // namespace

// What the shape functions share during one RenderArea call. The navigator it points to lives on
// that call's stack, so a context must not outlast it.
struct CQK2CursorManager::SRenderContext
{
    gCRect m_rcArea;         // image coordinates
    CImNav* m_pNav = nullptr; // locked on m_rcArea
    float m_rOriginX = 0.0f;  // the view's origin in the image
    float m_rOriginY = 0.0f;
    const CQK3Renderer* m_pRenderer = nullptr;

    // The pixel of the image at (x, y), inside m_rcArea.
    CPixel& At(int32_t x, int32_t y) const { return m_pNav->Row(y - m_rcArea.top)[x - m_rcArea.left]; }
    // The part of the area inside the box (view coordinates) grown by the
    // tube; empty when they miss.
    gCRect Clip(float left, float top, float right, float bottom) const
    {
        // One pixel beyond the half tube leaves room for rounding: a left edge at 10 with the
        // origin at 100 gives 106.
        const gCRect box(int32_t(std::floor(left + m_rOriginX - kHalfTube - 1.0f)),
                         int32_t(std::floor(top + m_rOriginY - kHalfTube - 1.0f)),
                         int32_t(std::ceil(right + m_rOriginX + kHalfTube + 1.0f)),
                         int32_t(std::ceil(bottom + m_rOriginY + kHalfTube + 1.0f)));
        return box.Intersection(m_rcArea);
    }
    // One pixel of the tube: d the signed distance from the outline
    // (outward positive), (nx, ny) the outward unit direction.
    void Tube(int32_t x, int32_t y, float d, float nx, float ny) const
    {
        const float ad = std::fabs(d);
        // Negated so that a NaN distance is turned away too.
        if (!(ad <= kHalfTube))
            return;
        float s = 0.0f, c = 1.0f;
        // The surface direction swings across the tube as over a half cylinder: at d = 0 it is (0,
        // 0, -1), at d = 2.25 it lies wholly along (nx, ny).
        LutSinCos(d * (kRenderPi / 2.0f) / kHalfTube, s, c);
        CPixel& px = At(x, y);
        // Tinted as a copy, because the untouched pixel is still needed for the edge blend at the
        // end.
        CPixel base = px;
        base.Blend(CPixel(kTubeColour));
        CPixel lit = base;
        if (m_pRenderer)
        {
            CPixel glint = base;
            lit = m_pRenderer->RenderPixel(C3RPoint(nx * s, ny * s, -c), base, nullptr, 255, 1, glint);
        }
        // Only the last pixel towards each edge fades. Up to a distance of 1.25 the cover is 255;
        // at 2 it is 0.25 * 255, rounded to 64.
        const long cover = RoundToLong(double((kHalfTube - ad) * 255.0f));
        px.Blend255(uint32_t(std::clamp(cover, 0L, 255L)), lit);
    }
};

// Returns 0 on every path. Whether something was drawn shows in m_fOutlineDrawn, which
// InvalidateOutlineCursorLocation consults.
long CQK2CursorManager::RenderArea(const gCRect& rect, CImage* image)
{
    m_fOutlineDrawn = 0;
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget || !image || rect.IsEmpty())
        return 0;
    // A type below 1 means there is nothing to show. m_fForce is raised by the Remove methods to
    // repaint the view without their shape.
    if (m_pCanvas->m_fViewDragging || m_Location.m_fForce || m_Location.m_nType < 1)
        return 0;
    // Previews appear at any cursor style, the outline at style 0 only while Shift is held.
    const bool preview = m_Location.m_nType == kLinePreview || m_Location.m_nType == kOvalPreview;
    if (m_nCursorStyle == 0 && !preview)
    {
        CAppBase* app = CAppBase::m_pApp;
        if (!app || !app->IsShiftKeyDown())
            return 0;
    }
    CImNav nav(image, &rect);
    if (!nav.IsLocked())
        return 0;
    SRenderContext context;
    // Taken from the navigator rather than from rect, as At counts rows and columns from this
    // corner.
    context.m_rcArea = nav.m_rcRect;
    context.m_pNav = &nav;
    gCPoint origin(0, 0);
    m_pCanvas->m_pCanvasWidget->LocalToBackdrop(origin);
    context.m_rOriginX = float(origin.x);
    context.m_rOriginY = float(origin.y);
    // The cast gives null when the current renderer is of another kind, and Tube then leaves its
    // colour unlit.
    context.m_pRenderer = dynamic_cast<const CQK3Renderer*>(CCanvas::CurrentRenderer());
    RenderShape(context);
    return 0;
}

void CQK2CursorManager::RenderShape(const SRenderContext& context) const
{
    const CLocationData& l = m_Location;
    const long type = l.m_nType;
    const bool normal = l.m_nMode == -1;
    const auto circle = [&](bool unscaled) { RenderCircleArea(context, unscaled ? l.m_rRadius : l.m_rRadius * 0.9f); };
    // Uses the ends that InvalidateLineArea stored last, so their length follows the button state
    // of that moment.
    const auto line = [&] { RenderOneLine(context, m_aShapeCorners[0], m_aShapeCorners[1]); };
    switch (type)
    {
    case kLinePreview:
        RenderPolygonProxy(context);
        break;
    case kOvalPreview:
        if (normal)
            RenderOvalArea(context, l, 0);
        else
            RenderRectangleArea(context);
        break;
    case CToolBase::kOilBrush:
    case CToolBase::kInkPen:
        if (normal)
            RenderOvalArea(context, l, 1);
        else
            RenderRectangleArea(context);
        break;
    case CToolBase::kCrayon:
    case CToolBase::kChalk:
    case CToolBase::kFeltPen:
    case CToolBase::kEraser:
    case CToolBase::kPaintTube:
    case CToolBase::kWatercolour:
    case CToolBase::kGloopPen:
    case CToolBase::kStickerSpray:
    case CToolBase::kSelectionTool:
        circle(false);
        break;
    case CToolBase::kPaletteKnife:
        // In mode 1 the knife is the circle alone, pressed or not; in normal form a press hides
        // the circle and leaves the line.
        if (!l.m_fButton || l.m_nMode == 1)
            circle(true);
        if (normal)
            line();
        break;
    case CToolBase::kPaintRoller:
        if (l.m_fButton)
            RenderRectangleArea(context);
        else
        {
            circle(true);
            line();
        }
        break;
    case CToolBase::kGlitterTube:
    case CToolBase::kAirbrush:
    case CToolBase::kCloneBrush:
        RenderTiltedArea(context);
        break;
    default:
        // Leaves before the flag below is set, so an unlisted type counts as not drawn.
        return;
    }
    // Each band writes the same value: the outline was drawn.
    const_cast<CQK2CursorManager*>(this)->m_fOutlineDrawn = 1;
}

void CQK2CursorManager::RenderCircleArea(const SRenderContext& context, float r) const
{
    const float cx = m_Location.m_Point.m_rX, cy = m_Location.m_Point.m_rY;
    const gCRect box = context.Clip(cx - r, cy - r, cx + r, cy + r);
    const float ox = cx + context.m_rOriginX, oy = cy + context.m_rOriginY;
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
        {
            // Distances are taken from pixel centres, hence the half.
            const float dx = float(x) + 0.5f - ox, dy = float(y) + 0.5f - oy;
            const float dist = std::sqrt(dx * dx + dy * dy);
            // The centre itself has no outward direction, and the division below would be by zero.
            if (dist <= 0.0f)
                continue;
            context.Tube(x, y, dist - r, dx / dist, dy / dist);
        }
}

void CQK2CursorManager::RenderOneLine(const SRenderContext& context, gCRPoint p0, gCRPoint p1) const
{
    // With the upper end first, nx is never negative, so a segment that is not level is lit alike
    // whichever end the caller names first.
    if (p1.y < p0.y)
        std::swap(p0, p1);
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A doubled point, as RenderLineProxy makes for a new chain, has no direction to divide by.
    if (!(length > 0.0f))
        return;
    const float nx = dy / length, ny = -dx / length;
    // Steep lines are cut off along rows, flat ones along columns. From (10, 10) to (50, 20) dx is
    // the larger, so with the origin at 0 only pixel centres with x from 10 to 50 are painted.
    const bool steep = std::fabs(dx) <= std::fabs(dy);
    const gCRect box = context.Clip(std::min(p0.x, p1.x), p0.y, std::max(p0.x, p1.x), p1.y);
    const float x0 = p0.x + context.m_rOriginX, y0 = p0.y + context.m_rOriginY;
    const float lo = steep ? y0 : std::min(x0, p1.x + context.m_rOriginX);
    const float hi = steep ? p1.y + context.m_rOriginY : std::max(x0, p1.x + context.m_rOriginX);
    for (int32_t y = box.top; y < box.bottom; ++y)
    {
        const float py = float(y) + 0.5f;
        if (steep && (py < lo || py > hi))
            continue;
        for (int32_t x = box.left; x < box.right; ++x)
        {
            const float px = float(x) + 0.5f;
            if (!steep && (px < lo || px > hi))
                continue;
            // This is the distance from the endless line through both ends; the cuts above confine
            // it to the segment.
            const float d = (px - x0) * nx + (py - y0) * ny;
            context.Tube(x, y, d, nx, ny);
        }
    }
}

void CQK2CursorManager::RenderRectangleArea(const SRenderContext& context) const
{
    for (int k = 0; k < 4; ++k)
        RenderOneLine(context, m_aShapeCorners[k], m_aShapeCorners[(k + 1) % 4]);
}

void CQK2CursorManager::RenderTiltedArea(const SRenderContext& context) const
{
    const CLocationData& l = m_Location;
    float left = m_aShapeCorners[0].x, right = left, top = m_aShapeCorners[0].y, bottom = top;
    // The corners here are those of the box InvalidateTiltedArea stored, already turned, so their
    // extremes bound the search.
    for (const gCRPoint& p : m_aShapeCorners)
    {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const gCRect box = context.Clip(left, top, right, bottom);
    const float r = l.m_rRadius * 0.9f, t = l.m_Point.m_rTiltAltitude;
    float s = 0.0f, c = 1.0f;
    LutSinCos(l.m_rRotation, s, c);
    // At t = 1 these are 1, 0 and 1, a plain circle about the pointer. At t = 0 and r = 90 they
    // are 1.5, 108 and 0.9375: semi-axes of 60 and about 93, with the centre 108 pixels from the
    // pointer.
    const float stretch = 1.5f - t / 2.0f, shift = (1.0f - t) * 1.2f * r, squash = 0.9375f + 0.0625f * t;
    const float inner = std::max(0.0f, r - kHalfTube), outer = r + kHalfTube;
    const float cx = l.m_Point.m_rX + context.m_rOriginX, cy = l.m_Point.m_rY + context.m_rOriginY;
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
        {
            // Measured from the pixel back to the pointer, which is why qx and qy below change
            // sign to point outward.
            const float px = cx - (float(x) + 0.5f), py = cy - (float(y) + 0.5f);
            const float u = (c * px - s * py) * stretch;
            const float v = s * px + c * py - shift;
            const float d2 = u * u + v * v * squash;
            // Compared as squares, so the root is taken only for pixels within the ring.
            if (d2 < inner * inner || d2 > outer * outer)
                continue;
            const float dist = std::sqrt(d2);
            const float qx = -px, qy = -py, q = std::sqrt(qx * qx + qy * qy);
            if (q <= 0.0f)
                continue;
            context.Tube(x, y, dist - r, qx / q, qy / q);
        }
}

void CQK2CursorManager::RenderOvalArea(const SRenderContext& context, const CLocationData& l, long oil) const
{
    const float a = l.m_rRadius * 0.9f;
    float b = l.m_rAspectRadius * 0.9f;
    if (oil)
        b = std::floor(std::max(b, a * 0.1f));
    // Rounding down can leave b at 0, and then there is no ellipse to draw.
    if (!(a > 0.0f) || !(b > 0.0f))
        return;
    const float m = std::max(a, b);
    const float cx = l.m_Point.m_rX, cy = l.m_Point.m_rY;
    const gCRect box = context.Clip(cx - m, cy - m, cx + m, cy + m);
    const float ox = cx + context.m_rOriginX, oy = cy + context.m_rOriginY;
    // The polar radius of the ellipse (A, B) in the direction φ.
    const auto polar = [](float A, float B, float phi)
    {
        const float sp = std::sin(phi), cp = std::cos(phi);
        // B lies along phi = 0 and A along phi = pi/2: with A = 50 and B = 20 the radius is 20 in
        // the first direction and 50 in the second.
        const float S = (B * sp) * (B * sp), C = (A * cp) * (A * cp);
        return std::sqrt((S * A * A + C * B * B) / (S + C));
    };
    const auto angleOf = [&](float dx, float dy)
    {
        // Brings the long axis to pi/2. At rotation 0 the direction (1, 0) gives -3pi/2, which
        // wraps to pi/2.
        float phi = std::atan2(-dx, dy) + l.m_rRotation - kRenderPi;
        phi = std::fmod(phi, 2.0f * kRenderPi);
        return phi < 0.0f ? phi + 2.0f * kRenderPi : phi;
    };
    // Such an oval also counts as thin in InvalidateOvalArea, so its whole box was invalidated.
    const bool needle = l.m_rAspectRadius > 0.0f ? l.m_rRadius / l.m_rAspectRadius > 10.0f : true;
    if (needle)
    {
        // Too thin for a tube: a dashed grey edge a pixel wide.
        const auto inside = [&](float px, float py)
        {
            const float dx = px - ox, dy = py - oy;
            const float dist = std::sqrt(dx * dx + dy * dy);
            return dist <= 0.0f || dist < polar(a, b, angleOf(dx, dy));
        };
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x)
            {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                if (!inside(px, py))
                    continue;
                // A pixel whose 3 by 3 block lies wholly inside is interior and skipped. The
                // neighbours are computed, not read from the image, so the edge comes out the same
                // where two bands meet.
                int n = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        n += inside(px + float(i), py + float(j)) ? 1 : 0;
                if (n == 9)
                    continue;
                const float phi = angleOf(px - ox, py - oy);
                // The shade changes every four steps along the edge. With a = 50, phi = 0.2 gives
                // step 10, which is light, and phi = 0.3 gives 15, which is dark.
                const long step = RoundToLong(double(phi * a));
                context.At(x, y) = CPixel((step & 4) ? kDashDark : kDashLight);
            }
        return;
    }
    // When the tube is thicker than the oval there is no inner ellipse, rIn becomes 0, and the
    // distance test in Tube alone decides.
    const float ai = std::max(0.0f, a - kHalfTube), bi = std::max(0.0f, b - kHalfTube);
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
        {
            const float dx = float(x) + 0.5f - ox, dy = float(y) + 0.5f - oy;
            const float dist = std::sqrt(dx * dx + dy * dy);
            if (dist <= 0.0f)
                continue;
            const float phi = angleOf(dx, dy);
            const float rOut = polar(a + kHalfTube, b + kHalfTube, phi);
            if (dist > rOut)
                continue;
            const float rIn = ai > 0.0f && bi > 0.0f ? polar(ai, bi, phi) : 0.0f;
            if (dist < rIn)
                continue;
            // The distance runs along the ray from the centre, so all three radii are taken at the
            // same phi.
            context.Tube(x, y, dist - polar(a, b, phi), dx / dist, dy / dist);
        }
}
