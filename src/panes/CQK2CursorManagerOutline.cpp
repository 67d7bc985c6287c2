// The brush outline's footprint: computed from the tool at the pointer,
// and only the band around the old and the new shape invalidated, never
// the whole disc, since every invalidated pixel costs a render of the
// canvas under it.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CLine.h"
#include "CQK2CursorManager.h"
#include "CTabletServices.h"
#include "CToolBase.h"
#include "CWidget.h"

namespace
{
// Keeps one footprint record, m_Location, in step with the tool and the pointer, and marks the
// widget's pixels that a change of it touches. InvalidateOutlineCursorLocation builds the new
// record through ComputeFootprint and hands the old and then the new one to InvalidateShape, which
// picks the shape functions by tool type, mode and button state. Some of these functions also
// store corners in m_aShapeCorners, which the renderer reads later, so the new shape has to be
// invalidated last. Circles and the rounder ovals end in InvalidateEllipseBand, which cuts their
// ring into rectangles.
constexpr float kOutlinePi = 3.14159265358979f;
// The tube is 4.5 pixels wide; invalidation reaches half a pixel further.
constexpr float kBandMargin = 2.75f;
// Below this radius in view pixels the outline gives way to the precise
// cursor.
constexpr float kSmallestRadius = 8.0f;

// Tools drawn as a circle at 0.9 of the radius. RenderShape lists the same types in its own
// switch, so a type added here has to be added there too, or its pixels are invalidated and
// nothing is drawn.
bool IsCircleTool(long type)
{
    switch (type)
    {
    case CToolBase::kCrayon:
    case CToolBase::kChalk:
    case CToolBase::kFeltPen:
    case CToolBase::kEraser:
    case CToolBase::kPaintTube:
    case CToolBase::kWatercolour:
    case CToolBase::kGloopPen:
    case CToolBase::kStickerSpray:
    case CToolBase::kSelectionTool:
        return true;
    default:
        return false;
    }
}

// The stylus weight as a nominal pressure at which the outline is sized.
float NominalPressure(const CToolBase& tool)
{
    const float w = std::clamp(tool.ToolWeight(), 0.0f, 1.0f);
    // The tool's weight also goes into a shared static, so a call changes state beyond its result.
    CTabletServices::m_rLocalWeight = w;
    const float g = CTabletServices::m_rGlobalWeight;
    // A curve steered by the global weight: at g = 0.5 the factor 1/g - 2 is 0 and t equals w, a
    // larger g lifts t and a smaller one lowers it.
    const float t = w / ((1.0f / g - 2.0f) * (1.0f - w) + 1.0f);
    float p;
    // The two halves of each curve meet at t = 0.5, at 0.75 for the oil brush and at 1.0 for the
    // others. With the clamp below, the others are therefore at full pressure from t = 0.5
    // upwards.
    if (tool.Type() == CToolBase::kOilBrush)
        p = t < 0.5f ? t * 1.4f + 0.05f : std::min(1.0f, (2.0f * t - 1.0f) * 0.25f + 0.75f);
    else
        p = t < 0.5f ? t * 1.9f + 0.05f : std::min(1.224f, (2.0f * t - 1.0f) * 2.74f + 1.0f);
    return std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 1.0f;
}

// The point (u, v) of a shape laid out at the rotation, about the centre.
gCRPoint Place(const CQK2CursorManager::CLocationData& l, float u, float v)
{
    // At rotation 0 this is a quarter turn, so v runs along the view's x axis; at pi/2 it is 0 and
    // u, v coincide with x, y. Callers put the radius on v and the aspect radius on u.
    const float a = kOutlinePi / 2.0f - l.m_rRotation;
    const float c = std::cos(a), s = std::sin(a);
    return gCRPoint(l.m_Point.m_rX + u * c - v * s, l.m_Point.m_rY + v * c + u * s);
}
} // namespace

// Only the position is replaced; pressure, tilt and the rest stay those of the tool's last sample.
// m_pCanvas is used without a test, so the caller must have made one, as
// InvalidateOutlineCursorLocation does.
CTabletPoint CQK2CursorManager::PointerSample(const CToolBase& tool) const
{
    // Without a sample the outline goes where the pointer is: the heartbeat
    // asks between strokes, and the tool's last stroke point is where the
    // last stroke ended, not where the pointer went since.
    CTabletPoint sample = tool.m_ptLast;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = MainBackdrop();
    if (!app || !backdrop)
        return sample;
    gCPoint at = app->CursorLoc();
    // From the desktop to the backdrop and on to the document, because ComputeFootprint expects a
    // document point and converts it back to the view itself.
    backdrop->DesktopToLocal(at);
    gCRPoint document(float(at.x), float(at.y));
    m_pCanvas->Translate(document);
    sample.m_rX = document.x;
    sample.m_rY = document.y;
    return sample;
}

// Fills the record in view pixels and returns whether the shape is large enough to outline. On
// false the other fields are filled all the same, and the type of -1 keeps InvalidateShape and
// RenderArea from using them.
bool CQK2CursorManager::ComputeFootprint(CToolBase* tool, const CTabletPoint* given, CLocationData& out)
{
    CTabletPoint point = given ? *given : PointerSample(*tool);
    // The sample's own pressure is dropped, which keeps the outline from swelling and shrinking
    // with the pen.
    point.m_rPressure = NominalPressure(*tool);
    const long down = Pressing();
    const long type = tool->Type();
    float radius;
    if (type == CToolBase::kOilBrush && (!down || tool->m_rStrokeLength <= 1.0f))
    {
        // The full brush, not the tapered start of a stroke.
        const float kept = tool->m_rStrokeLength;
        // The tool's stroke length is raised for this one CursorSize call and put back at once, so
        // the stroke itself does not notice.
        tool->m_rStrokeLength = 10000.0f;
        // CursorSize is a diameter in document units: 40 at a scale of 0.5 gives a radius of 10
        // view pixels.
        radius = tool->CursorSize(point) * m_pCanvas->m_rScale * 0.5f;
        tool->m_rStrokeLength = kept;
    }
    else
        radius = tool->CursorSize(point) * m_pCanvas->m_rScale * 0.5f;
    CTabletPoint view = point;
    m_pCanvas->UnTranslate(view);
    float tilt = tool->CursorTilt(point);
    if (down && tool->m_rStrokeLength > 0.0f &&
        (type == CToolBase::kPaintRoller || type == CToolBase::kPaletteKnife || type == CToolBase::kOilBrush))
        tilt = 1.0f;
    float rotation = tool->CursorRotation(point);
    CAppBase* app = CAppBase::m_pApp;
    // Shift between strokes sets the shape upright; once a stroke runs, the tool's own rotation
    // holds.
    if (app && app->IsShiftKeyDown() && !m_pCanvas->m_fInStroke)
        rotation = kOutlinePi / 2.0f;
    // Mode 1 is the rectangle for the oil brush and the ink pen, and the circle without its line
    // for the palette knife. -1 is the normal form, which all other tools keep.
    long mode = -1;
    if (type == CToolBase::kOilBrush || type == CToolBase::kInkPen)
        mode = tool->GetToolProperty(kToolFlagSetting) != 0.0f ? 1 : -1;
    else if (type == CToolBase::kPaletteKnife)
        mode = tool->GetToolProperty(kKnifeKindSetting) >= 2.0f ? 1 : -1;

    out = CLocationData();
    out.m_Point = view;
    out.m_Point.m_rTiltAltitude = tilt;
    out.m_nType = int32_t(type);
    out.m_nMode = int32_t(mode);
    out.m_fForce = m_Location.m_fForce;
    out.m_fButton = int32_t(down);
    out.m_rRotation = rotation;
    out.m_rZoom = m_pCanvas->m_rScale;
    out.m_rRadius = radius;
    out.m_rAspectRadius = radius * tool->SingleDabAspect();
    // The negated test makes a NaN radius fail as well. A size of 30 at a scale of 0.5 gives 7.5
    // and is turned down.
    if (!(radius >= kSmallestRadius))
    {
        out.m_nType = -1;
        return false;
    }
    return true;
}

// Moves the outline to the given sample, or to the pointer when it is null. Returns 0 when a
// footprint was placed and 2 when not. A raised m_fForce carries the call through at cursor style
// 0 and with an unchanged footprint.
long CQK2CursorManager::InvalidateOutlineCursorLocation(const CTabletPoint* point, long redraw)
{
    CAppBase* app = CAppBase::m_pApp;
    const long shift = app ? app->IsShiftKeyDown() : 0;
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget ||
        (m_nCursorStyle == 0 && !shift && !m_Location.m_fForce))
        return 2;
    const CLocationData old = m_Location;
    CToolBase* tool = ToolOfCanvas();
    CLocationData now;
    bool placed = false;
    if (tool)
        placed = ComputeFootprint(tool, point, now);
    else
    {
        // The old place is kept and only the type is switched off, so a forced pass still
        // invalidates the old shape and puts none in its stead.
        now = old;
        now.m_nType = -1;
    }
    if (!placed && !m_Location.m_fForce)
    {
        if (!tool)
            m_Location.m_nType = -1;
        return 2;
    }
    const long down = now.m_fButton;
    // Both button states are needed, since the knife and the roller change shape when pressed: the
    // old outline was drawn under the previous state, the new one will be under the current.
    const long previouslyDown = m_fLastButtonDown;
    if (!now.SameAs(old) || m_Location.m_fForce)
    {
        if (old.m_nType != -1)
            InvalidateShape(old, previouslyDown, down, true);
        m_Location = now;
        if (now.m_nType != -1)
            InvalidateShape(now, previouslyDown, down, false);
    }
    // When a visible cursor stands beside a drawn outline, the outline yields: RenderArea paints
    // nothing for a type below 1, so this has to precede the redraw.
    if (CBackdrop* backdrop = MainBackdrop(); m_fOutlineDrawn && backdrop && backdrop->CurrentCursor() &&
                                               backdrop->IsCursorVisible())
        m_Location.m_nType = -1;
    if (redraw)
        (void)m_pCanvas->m_pCanvasWidget->PassRedraw();
    m_fLastButtonDown = int32_t(down);
    // Lowered only after the redraw, because RenderArea draws nothing while it is up.
    m_Location.m_fForce = 0;
    return placed ? 0 : 2;
}

// firstPass tells the old shape from the new one. Each case has to cover what RenderShape draws
// for the same record, or remains of the outline stay on the view. The preview types match no
// branch; their own methods invalidate them.
void CQK2CursorManager::InvalidateShape(const CLocationData& l, long previouslyDown, long down, bool firstPass)
{
    const long type = l.m_nType;
    const bool normal = l.m_nMode == -1;
    if (type == CToolBase::kOilBrush || type == CToolBase::kInkPen)
    {
        if (normal)
            InvalidateOvalArea(&l, 1);
        else
            InvalidateRectangleArea(&l);
    }
    else if (IsCircleTool(type))
        InvalidateCircleArea(&l);
    else if (type == CToolBase::kPaletteKnife)
    {
        // Hovering, the knife is a circle with a line at 0.6 of the radius; pressed in its normal
        // form it is the line alone at the full radius.
        if (!previouslyDown && !down)
        {
            InvalidateCircleArea(&l);
            if (normal)
                InvalidateLineArea(&l, 0.6f);
        }
        else if (!previouslyDown && down)
        {
            if (firstPass)
                InvalidateCircleArea(&l);
            // On the old shape this also covers the shorter hovering line, which has the same
            // centre and direction.
            if (normal)
                InvalidateLineArea(&l, 1.0f);
        }
        else if (previouslyDown && down)
        {
            if (normal)
                InvalidateLineArea(&l, 1.0f);
            else
                InvalidateCircleArea(&l);
        }
        else
        {
            InvalidateCircleArea(&l);
            if (normal)
            {
                InvalidateLineArea(&l, 1.0f);
                // The short line comes last because its ends must be the ones left in
                // m_aShapeCorners: after a release the knife is drawn with it.
                InvalidateLineArea(&l, 0.6f);
            }
        }
    }
    else if (type == CToolBase::kPaintRoller)
    {
        // The roller is a circle with a short line when up and a rectangle when down. On a press
        // or a release the first pass therefore takes the form that was showing and the second the
        // one to come.
        if (!previouslyDown && !down)
        {
            InvalidateCircleArea(&l);
            InvalidateLineArea(&l, 0.6f);
        }
        else if (!previouslyDown && down)
        {
            if (firstPass)
            {
                InvalidateCircleArea(&l);
                InvalidateLineArea(&l, 0.6f);
            }
            else
                InvalidateRectangleArea(&l);
        }
        else if (previouslyDown && !down)
        {
            if (firstPass)
                InvalidateRectangleArea(&l);
            else
            {
                InvalidateCircleArea(&l);
                InvalidateLineArea(&l, 0.6f);
            }
        }
        else
            InvalidateRectangleArea(&l);
    }
    else if (type == CToolBase::kGlitterTube || type == CToolBase::kAirbrush || type == CToolBase::kCloneBrush)
        InvalidateTiltedArea(&l);
}

// ---------------------------------------------------------------------------
// The shapes

void CQK2CursorManager::Invalidate(const gCRect& rect)
{
    if (!rect.IsEmpty())
        (void)m_pCanvas->m_pCanvasWidget->InvalidateArea(rect, 0);
}

void CQK2CursorManager::InvalidateOneLine(const gCRPoint& p0, const gCRPoint& p1)
{
    if (m_pCanvas && m_pCanvas->m_pCanvasWidget)
        CLine::InvalidateLine(p0, p1, 4.5f, m_pCanvas->m_pCanvasWidget, 0);
}

void CQK2CursorManager::InvalidateCircleArea(const CLocationData* l)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    // The same choice of radius as in RenderShape. For most tools a radius of 100 is drawn at 90,
    // with a band from 87.25 to 92.75 around a tube from 87.75 to 92.25.
    const bool unscaled = l->m_nType == CToolBase::kPaletteKnife || l->m_nType == CToolBase::kPaintRoller;
    const float r = unscaled ? l->m_rRadius : l->m_rRadius * 0.9f;
    InvalidateEllipseBand(l->m_Point.m_rX, l->m_Point.m_rY, 0.0f, r + kBandMargin, r + kBandMargin,
                          r - kBandMargin, r - kBandMargin);
}

void CQK2CursorManager::InvalidateLineArea(const CLocationData* l, float factor)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    // The line runs through the centre along v, and its ends stay in the first two corners for
    // RenderShape.
    const float length = l->m_rRadius * factor;
    m_aShapeCorners[0] = Place(*l, 0.0f, -length);
    m_aShapeCorners[1] = Place(*l, 0.0f, length);
    InvalidateOneLine(m_aShapeCorners[0], m_aShapeCorners[1]);
}

void CQK2CursorManager::InvalidateRectangleArea(const CLocationData* l)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    const float a = l->m_rAspectRadius, r = l->m_rRadius;
    // The corners go round the rectangle in order, so each with its successor, 3 wrapping to 0,
    // forms an edge here and in RenderRectangleArea.
    m_aShapeCorners[0] = Place(*l, a, -r);
    m_aShapeCorners[1] = Place(*l, a, r);
    m_aShapeCorners[2] = Place(*l, -a, r);
    m_aShapeCorners[3] = Place(*l, -a, -r);
    for (int k = 0; k < 4; ++k)
        InvalidateOneLine(m_aShapeCorners[k], m_aShapeCorners[(k + 1) % 4]);
}

void CQK2CursorManager::InvalidateOvalArea(const CLocationData* l, long oil)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    // RenderOvalArea works out a and b the same way, and the two must stay alike. With oil set, b
    // is at least a tenth of a and then rounded down: radius 50 and aspect radius 3 give a = 45
    // and b = 4.
    const float a = l->m_rRadius * 0.9f;
    float b = l->m_rAspectRadius * 0.9f;
    if (oil)
        b = std::floor(std::max(b, a * 0.1f));
    m_aShapeCorners[0] = Place(*l, b, -a);
    m_aShapeCorners[1] = Place(*l, b, a);
    m_aShapeCorners[2] = Place(*l, -b, a);
    m_aShapeCorners[3] = Place(*l, -b, -a);
    // The drawing's major axis lies along the direction -rotation.
    const float cx = l->m_Point.m_rX, cy = l->m_Point.m_rY;
    const float m = std::max(a, b) + kBandMargin + 1.0f;
    // Rounding down can make b 0, so that is tested before the division. 45 over 4 is more than 4,
    // so that oval takes the plain box, reaching 48.75 from the centre.
    const bool thin = b <= 0.0f || a / b > 4.0f || b > 4.0f * a;
    if (thin)
    {
        // A needle: the box is barely larger than the band.
        Invalidate(gCRect(int32_t(std::floor(cx - m)), int32_t(std::floor(cy - m)), int32_t(std::ceil(cx + m)),
                          int32_t(std::ceil(cy + m))));
        return;
    }
    InvalidateEllipseBand(cx, cy, -l->m_rRotation, a + kBandMargin, b + kBandMargin, a - kBandMargin,
                          b - kBandMargin);
}

void CQK2CursorManager::InvalidateTiltedArea(const CLocationData* l)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    // The added 3.25 is the tube's half width and one pixel more.
    const float R = l->m_rRadius * 0.9f + 3.25f;
    const float t = l->m_Point.m_rTiltAltitude;
    // At t = 1 the box runs from -R to R in both directions; at t = 0 it runs from -2.4R to 0.1R
    // along its own y axis. RenderTiltedArea takes its bounds from the corners stored below, so
    // the box has to hold the whole ring.
    const float y0 = -R - 1.4f * (1.0f - t) * R;
    const float y1 = (0.9f * t * t / (1.0f - 0.7654321f * (1.0f - t * t)) + 0.1f) * R;
    const float c = std::cos(l->m_rRotation), s = std::sin(l->m_rRotation);
    const float local[4][2] = {{-R, y0}, {R, y0}, {R, y1}, {-R, y1}};
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (int k = 0; k < 4; ++k)
    {
        const float u = local[k][0], v = local[k][1];
        // RenderTiltedArea applies the inverse of this turn, so the signs in both places belong
        // together.
        m_aShapeCorners[k] = gCRPoint(l->m_Point.m_rX + u * c + v * s, l->m_Point.m_rY - u * s + v * c);
        left = std::min(left, m_aShapeCorners[k].x);
        right = std::max(right, m_aShapeCorners[k].x);
        top = std::min(top, m_aShapeCorners[k].y);
        bottom = std::max(bottom, m_aShapeCorners[k].y);
    }
    Invalidate(gCRect(int32_t(std::floor(left)), int32_t(std::floor(top)), int32_t(std::ceil(right + 1.0f)),
                      int32_t(std::ceil(bottom + 1.0f))));
}

namespace
{
// An ellipse about the origin with semi-axis A along (ex, ey) and B across
// it, as the quadric αx² + 2βxy + γy² ≤ 1.
struct SEllipse
{
    double alpha = 0, beta = 0, gamma = 0;
    bool valid = false;

    SEllipse(double A, double B, double ex, double ey)
    {
        // A semi-axis not above 0 leaves the ellipse invalid. This happens to the inner one when
        // the band is wider than the shape, and then there is no hole.
        if (!(A > 0.0 && B > 0.0))
            return;
        const double a2 = 1.0 / (A * A), b2 = 1.0 / (B * B);
        alpha = ex * ex * a2 + ey * ey * b2;
        beta = ex * ey * (a2 - b2);
        gamma = ey * ey * a2 + ex * ex * b2;
        valid = true;
    }
    // The x-range of the row y; false when the row misses the ellipse.
    bool Row(double y, double& left, double& right) const
    {
        // Solves the quadric for x at a fixed y. For a circle of radius 10 and y = 6 the
        // discriminant is 0.0064 and its root 0.08, which over alpha = 0.01 gives -8 and 8.
        const double disc = beta * beta * y * y - alpha * (gamma * y * y - 1.0);
        if (!valid || disc < 0.0)
            return false;
        const double root = std::sqrt(disc);
        left = (-beta * y - root) / alpha;
        right = (-beta * y + root) / alpha;
        return true;
    }
    // The row of the rightmost point, and the half-height.
    double RightmostRow() const
    {
        // At the rightmost point beta x + gamma y is 0, which yields the row. Like HalfHeight this
        // needs a valid ellipse, as zero coefficients would divide by zero.
        const double x = 1.0 / std::sqrt(alpha - beta * beta / gamma);
        return -beta * x / gamma;
    }
    double HalfHeight() const { return 1.0 / std::sqrt(gamma - beta * beta / alpha); }
};
} // namespace

void CQK2CursorManager::InvalidateEllipseBand(float cx, float cy, float angle, float outerA, float outerB,
                                              float innerA, float innerB)
{
    const double ex = std::cos(double(angle)), ey = std::sin(double(angle));
    const SEllipse outer(outerA, outerB, ex, ey), inner(innerA, innerB, ex, ey);
    if (!outer.valid)
        return;
    const double half = outer.HalfHeight();
    const double yRight = outer.RightmostRow();
    // Slices of rows: about a dozen over the ring, each cut around the hole.
    const double step = std::clamp(2.0 * half / 12.0, 4.0, 32.0);
    const double innerHalf = inner.valid ? inner.HalfHeight() : 0.0;
    for (double y0 = -half; y0 < half; y0 += step)
    {
        const double y1 = std::min(y0 + step, half);
        // The outer extent over the slice: the right edge is concave in y,
        // so its largest value lies at the rightmost row or at an end.
        double l, r, dummy;
        double rightmost = -1e30, leftmost = 1e30;
        if (outer.Row(std::clamp(yRight, y0, y1), dummy, r))
            rightmost = r;
        // By symmetry about the centre the leftmost point lies on the negated row.
        if (outer.Row(std::clamp(-yRight, y0, y1), l, dummy))
            leftmost = l;
        // A missed row leaves its start value of 1e30 in place, and such a slice has to go before
        // the casts to int32_t.
        if (rightmost < leftmost)
            continue;
        // Outer edges are rounded outward and the hole's edges inward, so no pixel of the band is
        // lost; neighbouring slices may share a row.
        const int32_t top = int32_t(std::floor(cy + y0)), bottom = int32_t(std::ceil(cy + y1));
        const int32_t outerLeft = int32_t(std::floor(cx + leftmost)),
                      outerRight = int32_t(std::ceil(cx + rightmost));
        // The hole common to every row of the slice: the inner edges are
        // convex, so their tightest values lie at the slice's ends.
        double l0, r0, l1, r1;
        // A slice is cut only if it lies wholly within the inner ellipse's height. For a circle
        // about 0 with radii 92.75 and 87.25 the second slice spans y from -77.29 to -61.83: the
        // hole is -40 to 40 and the outer edges are -70 and 70, which leaves two rectangles 30
        // wide.
        if (inner.valid && y0 > -innerHalf && y1 < innerHalf && inner.Row(y0, l0, r0) && inner.Row(y1, l1, r1))
        {
            const int32_t holeLeft = int32_t(std::ceil(cx + std::max(l0, l1)));
            const int32_t holeRight = int32_t(std::floor(cx + std::min(r0, r1)));
            if (holeRight > holeLeft)
            {
                Invalidate(gCRect(outerLeft, top, holeLeft, bottom));
                Invalidate(gCRect(holeRight, top, outerRight, bottom));
                continue;
            }
        }
        Invalidate(gCRect(outerLeft, top, outerRight, bottom));
    }
}
