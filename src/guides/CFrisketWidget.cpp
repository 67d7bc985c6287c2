/*
 * Keeps one stencil's placement in document units and fits a widget to it in the view, together
 * with the pin that marks its pivot. The setters store values and raise m_fRebuild when the
 * picture itself must change. RebuildContents then turns the placement into view corners, sizes
 * and moves the widget, redraws if needed, refreshes the old and new areas and puts the pin back
 * in place. Two opacity ramps, started by MakeActive and BoostPin, are turned into visibility and
 * opacity by Heartbeat. Most of this needs the manager's canvas; without one RebuildContents does
 * no fitting and leaves m_fRebuild set.
 */
#include "CFrisketWidget.h"

#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CDragNotices.h"
#include "CIdleBeat.h"
#include "CImage.h"
#include "CImNav.h"
#include "CImage8.h"
#include "CQK3FrisketManager.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "gCCmdTarget.h"
#include "gCMaths.h"

int32_t CFrisketWidget::m_nFrisketIDSeed = 1;

namespace frisketwidget
{
// Halves away from zero, as every placement rounding of the stencil.
int32_t Round(float v)
{
    return int32_t(std::lround(v));
}

// With y running down, a positive angle turns clockwise on the screen: a quarter turn takes (1, 0)
// to (0, 1), the same sense as the clockwise case in RotateDocument90.
gCRPoint Turn(const gCRPoint& p, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    return gCRPoint(p.x * c - p.y * s, p.x * s + p.y * c);
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// Into [0, 1): the integer part goes, a negative rest gains a turn.
float ReduceTurns(float t)
{
    t -= std::trunc(t);
    if (t < 0.0f)
        t += 1.0f;
    // A tiny negative rest can round up to exactly 1.0 when the turn is added, so the upper end is
    // folded back to 0. In the ordinary case -1.25 leaves -0.25 and comes out as 0.75.
    return t >= 1.0f ? 0.0f : t;
}

// Taking the interface type makes the compiler convert `this` to that base before the address
// becomes a number. With two base classes that address can differ from the widget's own, so
// whoever reads the notice must cast back to CFrisketWidgetFace.
int64_t Address(const CFrisketWidgetFace* face)
{
    return int64_t(reinterpret_cast<intptr_t>(face));
}

// The offset of a widget's coordinates in the view (the backdrop's).
gCPoint ViewOffset(const CWidget* widget)
{
    gCPoint p(0, 0);
    if (widget)
        widget->LocalToBackdrop(p);
    return p;
}

gCRect RectInView(const CWidget* widget)
{
    if (!widget)
        return gCRect();
    // The client rectangle is in the parent's coordinates, so it is the parent that converts it,
    // not the widget. A widget without a parent gives its rectangle unconverted.
    gCRect rect = widget->ClientRect();
    if (const CWidget* parent = widget->Parent())
        parent->LocalToBackdrop(rect);
    return rect;
}
} // namespace frisketwidget
using namespace frisketwidget;

CFrisketWidget::CFrisketWidget() : m_nUniqueID(uint32_t(m_nFrisketIDSeed++))
{
    (void)SetClientColour(CPixel(kMaskColour), 0);
    (void)SetOpacity(180, 0);
}

CFrisketWidget::~CFrisketWidget()
{
    // The levels are freed and the array emptied before the manager is told, so a manager that
    // looks at the stencil from FrisketDeleted finds no levels rather than dangling ones.
    for (long i = 0; i < m_aSource.GetSize(); ++i)
        delete m_aSource[i];
    m_aSource.RemoveAll();
    if (m_pManager)
        m_pManager->FrisketDeleted(this);
}

CImage8* CFrisketWidget::Level(long index) const
{
    return index >= 0 && index < m_aSource.GetSize() ? m_aSource[index] : nullptr;
}

long CFrisketWidget::SetType(long type)
{
    // An image stencil gets its type only together with its source levels, through SetImage, so
    // asking for that type here is refused and the old type stays.
    if (type == kTypeImage || type == kTypeNone)
        return 6;
    m_nType = int32_t(type);
    return 0;
}

// ---------------------------------------------------------------------------
// The view

CCanvas* CFrisketWidget::Canvas() const
{
    return m_pManager ? m_pManager->Canvas() : nullptr;
}

float CFrisketWidget::ViewScale() const
{
    const CCanvas* canvas = Canvas();
    // A scale of zero or less falls back to 1, because Extent and Quads divide by this value.
    return canvas && canvas->ViewScale() > 0.0f ? canvas->ViewScale() : 1.0f;
}

float CFrisketWidget::ViewRotation() const
{
    const CCanvas* canvas = Canvas();
    return canvas ? canvas->m_rRotation : 0.0f;
}

gCRPoint CFrisketWidget::ToView(const gCRPoint& document) const
{
    return m_pManager ? m_pManager->TranslateCanvasToFrisket(document) : document;
}

gCRPoint CFrisketWidget::ToDocument(const gCRPoint& view) const
{
    return m_pManager ? m_pManager->TranslateFrisketToCanvas(view) : view;
}

gCRPoint CFrisketWidget::Centre() const
{
    const CCanvas* canvas = Canvas();
    if (!canvas)
        return m_ptOrigin;
    // The origin is thus the offset of the stencil's middle from the document's middle: on a 1000
    // × 800 document, origin (0, 0) puts the centre at (500, 400).
    return gCRPoint(m_ptOrigin.x + float(canvas->DocumentWidth()) * 0.5f,
                    m_ptOrigin.y + float(canvas->DocumentHeight()) * 0.5f);
}

gCRPoint CFrisketWidget::Extent() const
{
    const float z = ViewScale();
    switch (m_nType)
    {
    case kTypeImage:
    {
        // The aspect is shared between the sides by its root, so the area does not change: a 400 ×
        // 100 source at scale 1 and aspect 4 becomes 800 × 50.
        const float root = std::sqrt(m_rAspect);
        return gCRPoint(float(m_rcSource.Width()) * m_rScale * root, float(m_rcSource.Height()) * m_rScale / root);
    }
    case kTypeRuler:
        // The minimum is applied in view pixels and then divided back into document units. A 350
        // unit ruler at scale 1 and zoom 0.01 would be 3.5 pixels long, so it is held at 10, which
        // is 1000 document units. PointInGrip relies on the same 10 pixel minimum.
        return gCRPoint(std::max(10.0f, m_rRulerLength * m_rScale * z) / z, std::max(2.0f, 65.0f * m_rScale * z) / z);
    case kTypeShape:
        return gCRPoint(300.0f * m_rScale * m_rAspect, 300.0f * m_rScale);
    default:
        return gCRPoint(0.0f, 0.0f);
    }
}

gCRect CFrisketWidget::ClientAreaInCanvas() const
{
    // A shape covers nothing, so it has nothing to refresh.
    const gCRPoint extent = m_nType == kTypeShape ? gCRPoint(0.0f, 0.0f) : Extent();
    const float hw = extent.x * 0.5f, hh = extent.y * 0.5f;
    const float a = -m_rRotation * kTurn;
    const float c = std::cos(a), s = std::sin(a);
    // Two neighbouring corners are enough, since the other two are their mirror images through the
    // centre. Half sides of 100 and 50 at a quarter turn give 100 for the half height here and 50
    // for the half width below.
    const float m = std::max(std::fabs(c * hh + s * hw), std::fabs(c * hh - s * hw));
    const float u = std::max(std::fabs(hw * c - hh * s), std::fabs(-hw * c - hh * s));
    const gCRPoint centre = Centre();
    return gCRect(Round(centre.x - u - 2.0f), Round(centre.y - m - 2.0f), Round(centre.x + u + 2.0f),
                  Round(centre.y + m + 2.0f));
}

// ---------------------------------------------------------------------------
// Setters

long CFrisketWidget::SetScale(float scale, long aboutPin, long rebuild)
{
    if (!Finite(scale))
        return 6;
    const int32_t longer = std::max(m_rcSource.Width(), m_rcSource.Height());
    // A 400 pixel source may not go below 0.05, which leaves 20 units. Without a source the floor
    // of 0.001 still keeps the scale positive, so zero and negative requests are raised to it.
    const float lowest = longer > 0 ? 20.0f / float(longer) : 0.001f;
    scale = std::max(scale, lowest);
    if (scale != m_rScale)
    {
        m_fRebuild = 1;
        if (aboutPin && m_rScale != 0.0f)
        {
            // The pin offset grows with the stencil and the origin gives way by the difference, so
            // their sum stays the same. With the pin at 100 and the scale going from 1 to 2, the
            // pin becomes 200 and the origin moves by -100. The old scale is needed for the ratio,
            // so it is replaced only afterwards.
            const float k = scale / m_rScale;
            const gCRPoint pin(m_ptPin.x * k, m_ptPin.y * k);
            m_ptOrigin.x += m_ptPin.x - pin.x;
            m_ptOrigin.y += m_ptPin.y - pin.y;
            m_ptPin = pin;
        }
        m_rScale = scale;
    }
    return rebuild ? RebuildContents(1) : 0;
}

long CFrisketWidget::SetRotation(float turns, long aboutPin, long rebuild)
{
    if (!Finite(turns))
        return 6;
    turns = ReduceTurns(turns);
    if (turns != m_rRotation)
    {
        m_fRebuild = 1;
        if (aboutPin && Canvas())
        {
            const float delta = (turns - m_rRotation) * kTurn;
            // The pivot leaves out the half document size that Centre adds: it is the same before
            // and after the turn and would cancel. Origin and pin must turn by the same delta, or
            // the pin point would drift.
            const gCRPoint pivot(m_ptOrigin.x + m_ptPin.x, m_ptOrigin.y + m_ptPin.y);
            const gCRPoint arm = Turn(gCRPoint(m_ptOrigin.x - pivot.x, m_ptOrigin.y - pivot.y), delta);
            m_ptOrigin = gCRPoint(pivot.x + arm.x, pivot.y + arm.y);
            m_ptPin = Turn(m_ptPin, delta);
        }
        m_rRotation = turns;
    }
    return rebuild ? RebuildContents(1) : 0;
}

long CFrisketWidget::RotateDocument90(long clockwise, long rebuild)
{
    m_rRotation += clockwise ? 0.25f : -0.25f;
    if (m_rRotation > 1.0f)
        m_rRotation -= 1.0f;
    else if (m_rRotation < 0.0f)
        m_rRotation += 1.0f;
    m_fRebuild = 1;
    if (Canvas())
    {
        // Origin and pin are offsets from the document's middle, so a quarter turn of the document
        // is a plain swap with one sign changed: clockwise, (10, 0) becomes (0, 10). No document
        // size is needed here, as Centre adds the current one.
        auto quarter = [clockwise](const gCRPoint& p)
        { return clockwise ? gCRPoint(-p.y, p.x) : gCRPoint(p.y, -p.x); };
        m_ptOrigin = quarter(m_ptOrigin);
        m_ptPin = quarter(m_ptPin);
    }
    return rebuild ? RebuildContents(1) : 0;
}

long CFrisketWidget::SetAspect(float aspect, long rebuild)
{
    // This test has to come before the clamp, because std::clamp lets a NaN through unchanged.
    if (!Finite(aspect))
        return 6;
    aspect = std::clamp(aspect, kMinAspect, kMaxAspect);
    if (aspect != m_rAspect)
        m_fRebuild = 1;
    m_rAspect = aspect;
    return rebuild ? RebuildContents(1) : 0;
}

// Moving does not raise m_fRebuild. RebuildContents shifts the finished picture, and draws again
// only when the new place is cut off by the view limit or changes size.
long CFrisketWidget::SetOrigin(const gCRPoint& origin, long rebuild)
{
    if (!Finite(origin.x) || !Finite(origin.y))
        return 6;
    m_ptOrigin = origin;
    return rebuild ? RebuildContents(1) : 0;
}

// The offset runs from the stencil's centre in document units and is not turned with the stencil,
// so the setters that turn, scale or mirror have to update it themselves.
long CFrisketWidget::SetPin(const gCRPoint& offset, long rebuild)
{
    if (!Finite(offset.x) || !Finite(offset.y))
        return 6;
    m_ptPin = offset;
    return rebuild ? RebuildContents(1) : 0;
}

long CFrisketWidget::SetRulerLength(float length, long rebuild)
{
    if (!Finite(length))
        return 6;
    if (length != m_rRulerLength)
        m_fRebuild = 1;
    m_rRulerLength = length;
    return rebuild ? RebuildContents(1) : 0;
}

// The pin point stays put: with the centre at 100 and the pin 30 to its right, the centre moves to
// 160 and the pin offset becomes -30.
long CFrisketWidget::SetFlipX(long flip, long rebuild)
{
    const int32_t f = flip ? 1 : 0;
    if (f != m_fFlipX)
    {
        m_fRebuild = 1;
        m_fFlipX = f;
        // Mirrored about the vertical line through the pin point.
        m_ptOrigin.x += 2.0f * m_ptPin.x;
        // The origin was moved by the old offset, so the sign may change only after it.
        m_ptPin.x = -m_ptPin.x;
        // Mirroring reverses the sense of a turn. The value is negated without being reduced, so
        // 0.1 becomes -0.1, and code that reads the rotation must accept negative turns.
        m_rRotation = -m_rRotation;
    }
    return rebuild ? RebuildContents(1) : 0;
}

long CFrisketWidget::SetFlipY(long flip, long rebuild)
{
    const int32_t f = flip ? 1 : 0;
    if (f != m_fFlipY)
    {
        m_fRebuild = 1;
        m_fFlipY = f;
        m_ptOrigin.y += 2.0f * m_ptPin.y;
        m_ptPin.y = -m_ptPin.y;
        m_rRotation = -m_rRotation;
    }
    return rebuild ? RebuildContents(1) : 0;
}

long CFrisketWidget::SetInvert(long invert, long rebuild)
{
    const int32_t f = invert ? 1 : 0;
    if (f != m_fInvert)
    {
        m_fRebuild = 1;
        m_fInvert = f;
        (void)InvalidateClient(0); // only marks the area
    }
    return rebuild ? RebuildContents(1) : 0;
}

// The colour and resting opacity of a mode; false for a mode without them.
static bool ModeLook(long mode, uint32_t& colour, uint32_t& opacity)
{
    switch (mode)
    {
    case CFrisketWidget::kModeMask:
        colour = CFrisketWidget::kMaskColour;
        opacity = 180;
        return true;
    case CFrisketWidget::kModeMaskAndGuide:
        colour = CFrisketWidget::kMaskAndGuideColour;
        opacity = 200;
        return true;
    case CFrisketWidget::kModeGuide:
        colour = CFrisketWidget::kGuideColour;
        opacity = 180;
        return true;
    default:
        return false;
    }
}

void CFrisketWidget::ApplyModeLook()
{
    uint32_t colour = 0, opacity = 0;
    // An unknown mode keeps the colour and opacity of the mode before it, although SetModeBase has
    // already stored its number.
    if (!ModeLook(m_nMode, colour, opacity))
        return;
    (void)SetClientColour(CPixel(colour), 0);
    (void)SetOpacity(opacity, 0);
    // MakeActive ends its opacity ramp at this value, so it must follow the mode; otherwise
    // Heartbeat would bring the stencil back to the old mode's opacity.
    m_nModeOpacity = opacity;
}

long CFrisketWidget::SetModeBase(long mode)
{
    if (mode == m_nMode)
        return 0;
    m_fRebuild = 1;
    m_nMode = int32_t(mode);
    ApplyModeLook();
    return 0;
}

long CFrisketWidget::SetMode(long mode, long redraw)
{
    long result = 0;
    // The rebuild is asked not to redraw, and the redraw comes separately below, so a caller who
    // wants one gets it even when the mode was already set.
    if (mode != m_nMode)
    {
        (void)SetModeBase(mode);
        result = RebuildContents(0);
    }
    if (redraw)
        (void)PassRedraw();
    return result;
}

long CFrisketWidget::SetUnit01(long unit, long redraw)
{
    // A request that does not apply, whether for another type, an unknown unit or the present
    // unit, is ignored and still answers 0.
    if (m_nType != kTypeRuler || unit < kUnitPixels || unit > kUnitCentimetres || unit == m_nUnit01)
        return 0;
    m_nUnit01 = int32_t(unit);
    m_fRebuild = 1;
    return RebuildContents(redraw);
}

long CFrisketWidget::SetUnit23(long unit, long redraw)
{
    if (m_nType != kTypeRuler || unit < kUnitPixels || unit > kUnitCentimetres || unit == m_nUnit23)
        return 0;
    m_nUnit23 = int32_t(unit);
    m_fRebuild = 1;
    return RebuildContents(redraw);
}

long CFrisketWidget::SetDoFast(long fast, long redraw)
{
    m_fDoFast = fast ? 1 : 0;
    long result = 0;
    // m_fLastFast tells how the present picture was drawn. Leaving quick mode costs a full drawing
    // only if that picture was a quick one; it starts at 1, so the first call with 0 on a stencil
    // never drawn also rebuilds.
    if (!m_fDoFast && m_fLastFast)
    {
        m_fRebuild = 1;
        result = RebuildContents(0);
    }
    if (redraw)
        (void)PassRedraw();
    return result;
}

// ---------------------------------------------------------------------------
// Fitting to the view

void CFrisketWidget::Quads(gCRPoint* quad, gCRPoint* shadowQuad) const
{
    const gCRPoint extent = Extent();
    const float z = ViewScale();
    const float hw = extent.x * 0.5f + 2.0f, hh = extent.y * 0.5f + 2.0f;
    // The shadow reaches beyond the widget by its effect margins.
    const gCRect& client = ClientRect();
    const gCRect& total = TotalRect();
    // The effect margins are in view pixels, so they are divided by the zoom to join the document
    // sizes. Margins of 10 on both sides at zoom 2 give 0.7 × 20 / 2 = 7 units on each side.
    const float mx = 0.7f * float((client.left - total.left) + (total.right - client.right)) / z;
    const float my = 0.7f * float((client.top - total.top) + (total.bottom - client.bottom)) / z;
    const gCRPoint centre = Centre();
    const float angle = m_rRotation * kTurn;
    // The corners go round the rectangle in order. InvalidateSlices joins each one to the next as
    // an edge, so another order would make it follow the diagonals.
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k)
    {
        const gCRPoint a = Turn(gCRPoint(signs[k][0] * hw, signs[k][1] * hh), angle);
        quad[k] = ToView(gCRPoint(centre.x + a.x, centre.y + a.y));
        const gCRPoint b = Turn(gCRPoint(signs[k][0] * (hw + mx), signs[k][1] * (hh + my)), angle);
        shadowQuad[k] = ToView(gCRPoint(centre.x + b.x, centre.y + b.y));
    }
}

long CFrisketWidget::UpdateAllEffects()
{
    return m_fHoldEffects ? 0 : CImWidget::UpdateAllEffects();
}

long CFrisketWidget::RebuildContents(long redraw)
{
    CCanvas* canvas = Canvas();
    // An image stencil needs at least two levels to be drawn, and without a canvas there is no
    // view to fit to. Leaving here keeps m_fRebuild as it was, so the work is still due at the
    // next call.
    if ((m_nType == kTypeImage && m_aSource.GetSize() < 2) || !canvas)
        return redraw ? PassRedraw() : 0;

    gCRPoint quad[4], shadow[4];
    Quads(quad, shadow);

    float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
    for (const gCRPoint& p : quad)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const gCRect wanted(Round(minX) - 2, Round(minY) - 2, Round(maxX) + 2, Round(maxY) + 2);
    // A stencil far larger than the view is drawn only where it can show.
    gCRect limit = RectInView(canvas->CanvasWidget());
    limit = gCRect(limit.left - 200, limit.top - 200, limit.right + 200, limit.bottom + 200);
    gCRect place = wanted.Intersection(limit);
    // A cut-off picture shows a different part of the stencil after every move, so it must be
    // drawn again even when its size stays the same. In a view from 0 to 1000 the limit runs from
    // -200 to 1200, and a stencil from 900 to 1500 is drawn only up to 1200.
    if (!(place == wanted))
        m_fRebuild = 1;
    // A stencil wholly outside the limit is parked as a 2 × 2 widget at the limit's corner, 200
    // pixels outside the view, so the steps below still have a picture with a size.
    if (place.IsEmpty())
        place = gCRect(limit.left, limit.top, limit.left + 2, limit.top + 2);
    const gCRect before = RectInView(this);
    // While the stencil is handled its picture keeps the largest size the
    // drag has needed, the stencil drawn at its top left, and grows at once
    // to what any turn of the stencil needs: a picture made anew at every
    // step of a turn (its box grows and shrinks as it turns) cost more in
    // fresh pages than the drawing itself. Put down, it takes its exact
    // size again.
    if (m_fDoFast && m_imImage && m_imImage->HasPixels() && !place.IsEmpty())
    {
        int32_t w = std::max(place.Width(), before.Width()), h = std::max(place.Height(), before.Height());
        if (place.Width() > before.Width() || place.Height() > before.Height())
        {
            // The diagonal is the longest side that the box can reach at any angle: a 300 × 400
            // stencil at zoom 1 gives 500 + 8 = 508. The view limit caps it, so a huge stencil
            // does not ask for a huge picture.
            const gCRPoint extent = Extent();
            const int32_t turned = Round(std::hypot(extent.x, extent.y) * ViewScale()) + 8;
            w = std::max(w, std::min(turned, limit.Width()));
            h = std::max(h, std::min(turned, limit.Height()));
        }
        place = gCRect(place.left, place.top, place.left + w, place.top + h);
    }

    // Places are worked out in view coordinates, while SetPosition is given coordinates in the
    // parent, so this offset is taken off before the move.
    const gCPoint offset = ViewOffset(Parent());
    const int32_t visible = m_fVisible;
    // Hidden while it changes, so nothing draws it half-way.
    m_fVisible = 0;
    bool changed = false;
    if (place.Width() != before.Width() || place.Height() != before.Height() || !m_imImage ||
        m_imImage->GetWidth() != place.Width() || m_imImage->GetHeight() != place.Height())
    {
        m_fRebuild = 1;
        changed = true;
        // The shadow made for the new size before the picture is drawn was
        // made again once it was: a turning stencil paid for it twice at
        // every step, the first time reading a picture not yet drawn.
        m_fHoldEffects = 1;
        (void)SetSize(place.Width(), place.Height(), 0);
        const long sized = SizeChanged();
        m_fHoldEffects = 0;
        // On failure the visibility is put back and m_fRebuild stays set, with the last quad
        // unchanged, so the next call tries the whole fit again.
        if (sized)
        {
            (void)UpdateAllEffects(); // the effects follow the new size all the same
            m_fVisible = visible;
            return sized;
        }
        // Nothing of the stencil shows until it is drawn. An image
        // stencil's picture is drawn whole right after, every pixel of it:
        // clearing it first cost a turning stencil a pass over its picture
        // at every step.
        if (m_nType != kTypeImage && m_imImage && m_imImage->HasPixels())
        {
            CImNav nav(m_imImage);
            if (nav.IsLocked())
                nav.Fill(CPixel(0));
        }
    }
    if (place.left != before.left || place.top != before.top)
    {
        changed = true;
        (void)SetPosition(place.left - offset.x, place.top - offset.y, 0);
    }

    long result = 0;
    // A stencil that only moved skips this block and keeps its picture.
    if (m_fRebuild)
    {
        changed = true;
        if (m_imImage && m_imImage->HasPixels())
        {
            if (m_nType == kTypeImage)
                result = MakeSourceImage(m_imImage);
            else if (m_nType == kTypeRuler)
                result = MakeSourceRuler(m_imImage);
            else
            {
                // Shapes never draw.
                CImNav nav(m_imImage);
                if (nav.IsLocked())
                    nav.Fill(CPixel(0));
            }
        }
        m_fLastFast = m_fDoFast;
        (void)AlphaChanged(0);
        // The visibility is restored before the notice goes out, so a receiver that asks for it
        // gets the real value and not the temporary 0.
        m_fVisible = visible;
        // Only a full quality picture that was drawn without failure is announced. The quick
        // pictures of a drag would otherwise make every receiver refresh at each step.
        if (!m_fDoFast && result == 0)
            result = gCCmdTarget::SetBackboneDataStatic(kMsgContentChanged, nullptr, Address(this));
    }
    m_fVisible = visible;

    // Both areas need a refresh: the one the stencil has left, whose corners are still in
    // m_aLastQuad here, and the one it now covers. The new corners replace the old ones only at
    // the end.
    if (changed)
    {
        (void)InvalidateSlices(m_aLastQuad);
        (void)InvalidateSlices(shadow);
    }

    if (m_pPin)
    {
        const gCRPoint centre = Centre();
        // The pin picture is shifted so that its pointing pixel lands on this spot: for a view
        // point of (100, 200) its top left goes to (96, 156). The pin's own parent supplies the
        // offset, as it need not be the stencil's parent.
        const gCRPoint at = ToView(gCRPoint(centre.x + m_ptPin.x, centre.y + m_ptPin.y));
        const gCPoint pinOffset = ViewOffset(m_pPin->Parent());
        (void)m_pPin->SetPosition(Round(at.x - float(kPinPointX)) - pinOffset.x,
                                  Round(at.y - float(kPinPointY)) - pinOffset.y, 0);
    }

    if (redraw)
        (void)PassRedraw();
    m_fRebuild = 0;
    for (int k = 0; k < 4; ++k)
        m_aLastQuad[k] = shadow[k];
    return result;
}

// Covers a turned quad with ten strips, each only as wide as the quad is there. For a long thin
// stencil lying at a slant this refreshes far less than its bounding box would.
long CFrisketWidget::InvalidateSlices(const gCRPoint* quad)
{
    CWidget* parent = Parent();
    if (!parent || !quad)
        return 0;
    float minY = quad[0].y, maxY = quad[0].y;
    for (int k = 1; k < 4; ++k)
    {
        minY = std::min(minY, quad[k].y);
        maxY = std::max(maxY, quad[k].y);
    }
    const float y0 = minY - 0.5f;
    const float h = maxY + 1.0f - y0;
    const gCPoint offset = ViewOffset(parent);
    for (int k = 0; k < 10; ++k)
    {
        // The bottom of one strip and the top of the next come from the same expression, so no row
        // is lost between them. Corners at y 0 and 99 give strips 0 to 9, 9 to 19 and so on.
        const int32_t top = int32_t(y0 + float(k) * h / 10.0f);
        const int32_t bottom = int32_t(y0 + float(k + 1) * h / 10.0f);
        // The starting values are crossed on purpose: if neither a corner nor an edge touches the
        // strip, lo stays above hi and the strip is skipped.
        float lo = 1e30f, hi = -1e30f;
        // In a strip the quad is widest either at one of its corners or where an edge crosses the
        // top or bottom row, so the corners are tested here and the crossings below.
        for (int c = 0; c < 4; ++c)
            if (quad[c].y >= float(top) && quad[c].y <= float(bottom))
            {
                lo = std::min(lo, quad[c].x);
                hi = std::max(hi, quad[c].x);
            }
        for (int e = 0; e < 4; ++e)
            for (const int32_t row : {top, bottom})
            {
                const float x = YIntersection(quad[e], quad[(e + 1) % 4], float(row));
                // -1e7 is the answer that stands for no crossing. Taken as a position, it would
                // stretch the strip far to the left.
                if (x != -1e7f)
                {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        if (lo > hi)
            continue;
        // The conversion cuts off fractions, so the strip is widened by one pixel on the left and
        // two on the right to keep the edge pixels inside.
        const gCRect slice(int32_t(lo) - 1 - offset.x, top - offset.y, int32_t(hi) + 2 - offset.x,
                           bottom - offset.y);
        (void)parent->InvalidateArea(slice, 0);
    }
    return 0;
}

long CFrisketWidget::InvalidateAreas(const gCRPoint* first, const gCRPoint* second, long redraw)
{
    (void)InvalidateSlices(first);
    (void)InvalidateSlices(second);
    return redraw ? PassRedraw() : 0;
}

// ---------------------------------------------------------------------------
// Visibility, activity and the pin

long CFrisketWidget::MakeActive(long flash)
{
    (void)SetMeHighestPriority(0);
    if (m_pPin)
        (void)m_pPin->SetMeHighestPriority(0);
    if (flash)
    {
        BoostPin();
        // The ramp starts above the 255 that RampOpacity clamps to, so the stencil stays fully
        // shown for the first part of it and then falls to the mode's opacity. Without flash,
        // start and end are equal and the value simply holds.
        m_tsOpacity.SetDuration(512.0f, float(m_nModeOpacity), 1000.0f, 40.0f);
    }
    else
        m_tsOpacity.SetDuration(float(m_nModeOpacity), float(m_nModeOpacity), 1000.0f, 40.0f);
    return 0;
}

void CFrisketWidget::SetVisibility(long visible)
{
    (void)CImWidget::SetVisibility(visible, 0);
}

long CFrisketWidget::SetShow(long show, long flash, long redraw)
{
    const int32_t wanted = show ? 1 : 0;
    long result = 0;
    // The canvas mask and outline are refreshed only when the visibility really changes. The
    // placement is the same before and after, so the one area is passed as both new and old.
    if (m_pManager && Visible() != wanted)
    {
        (void)CImWidget::SetVisibility(wanted, 0);
        if (m_nMode == kModeMask || m_nMode == kModeMaskAndGuide)
        {
            const gCRect area = ClientAreaInCanvas();
            result = m_pManager->MaskArea(area, area);
        }
        if (m_nMode == kModeMaskAndGuide || m_nMode == kModeGuide)
        {
            const gCRect rect = RectInView(this);
            const long r = m_pManager->OutlineArea(rect, rect);
            if (result == 0)
                result = r;
        }
        if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
            if (CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager())
                if (overlay->AttachedObject() == static_cast<const void*>(m_pManager))
                    overlay->DetachFrom(m_pManager, 1);
    }
    // This runs even when the visibility did not change, so showing a stencil that is already
    // visible raises it again and can repeat its flash.
    if (wanted)
        (void)MakeActive(flash);
    else
        HidePin();
    (void)gCCmdTarget::SetUIDataStatic(kMsgVisibilityChanged, nullptr, Address(this)); // a notice
    if (redraw)
        (void)PassRedraw();
    return result;
}

long CFrisketWidget::AttachPin(CWidget* pin)
{
    m_pPin = pin;
    // The pin's callback holds a plain pointer to the stencil, so the pin must not outlive it as a
    // live button; DeleteMe removes the pin first.
    if (pin)
        (void)pin->SetButtonDownL(&CFrisketWidget::PinMoveProc, this);
    BoostPin();
    return 0;
}

long CFrisketWidget::SetPinVisibility(long visible, long redraw)
{
    if (!Parent() || !m_pPin)
        return 0;
    return m_pPin->SetVisibility(visible ? 1 : 0, redraw);
}

void CFrisketWidget::BoostPin()
{
    // Clamped to 255, the pin stays fully shown for about 2.2 s, then fades.
    m_tsPinFade.SetDuration(800.0f, 0.0f, 3500.0f, 40.0f);
}

void CFrisketWidget::HidePin()
{
    if (!m_pPin)
        return;
    // The ramp has to be zeroed along with hiding the pin. If the old fade went on, the next
    // Heartbeat would find an opacity above 0 and show the pin again.
    m_tsPinFade.SetDuration(0.0f, 0.0f, 0.0f, 40.0f);
    (void)m_pPin->SetVisibility(0, 0);
}

// A ramp's value as an opacity: while its clock runs, else where it stopped.
static uint32_t RampOpacity(CTimeStep& ramp)
{
    const float v = ramp.m_fRunning ? ramp.CalcVal() : ramp.m_rCurrent;
    return uint32_t(std::clamp(Round(v), 0, 255));
}

uint64_t CFrisketWidget::HeartbeatDue(uint64_t)
{
    return CIdleBeat::kNow;
}

long CFrisketWidget::Heartbeat()
{
    (void)CImWidget::Heartbeat(); // the heartbeat procedure's answer is its own
    if (m_pPin)
    {
        CBackdrop* backdrop = Backdrop();
        // While the pointer rests on the pin its fade starts over at each beat, so the pin cannot
        // vanish from under the pointer.
        if (backdrop && backdrop->WidgetRollover() == m_pPin)
            BoostPin();
        const uint32_t v = RampOpacity(m_tsPinFade);
        // Opacity 0 counts as hidden: the widget is switched off altogether, and back on when its
        // ramp rises. The opacity is set only when it differs, which avoids a redraw at every
        // beat.
        if (v > 0 && !m_pPin->Visible())
            (void)m_pPin->SetVisibility(1, 1);
        else if (v == 0 && m_pPin->Visible())
            (void)m_pPin->SetVisibility(0, 1);
        if (v != m_pPin->Opacity())
            (void)m_pPin->SetOpacity(v, 1);
    }
    const uint32_t v = RampOpacity(m_tsOpacity);
    if (v > 0 && !Visible())
        (void)CImWidget::SetVisibility(1, 1);
    else if (v == 0 && Visible())
        (void)CImWidget::SetVisibility(0, 1);
    if (v != Opacity())
        (void)SetOpacity(v, 1);
    return 0;
}

long CFrisketWidget::PinMoveProc(void* context, CWidget* pin, CWidget*& target, gCPoint& point)
{
    (void)point;
    auto* self = static_cast<CFrisketWidget*>(context);
    if (!self || !self->m_pManager || !pin)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = pin->Backdrop();
    if (backdrop)
        backdrop->HideCursor();
    target = pin;
    // Remembers whether the modal state was really entered, so that it is ended below only in that
    // case.
    const bool modal = backdrop && backdrop->DoModal(pin) == 0;
    const gCPoint start = app ? app->CursorLoc() : gCPoint();
    // Each step places the pin from this start plus the whole distance moved, not from its last
    // position. Pressing or releasing Shift during the drag therefore takes effect at once.
    const gCPoint from(pin->ClientRect().left, pin->ClientRect().top);
    (void)self->SetMeHighestPriority(0);
    (void)pin->SetMeHighestPriority(0);
    (void)pin->SetOpacity(255, 0);
    self->BoostPin();
    // Held at its start (fully shown) until the drag ends.
    self->m_tsPinFade.m_fRunning = 0;

    CDragNotices notices(self->m_pManager);
    bool protectedOnce = false;
    while (app && app->LButtonStillDown())
    {
        (void)app->AppHeartbeat(); // its answer concerns the idle work only
        notices.Moved();
        const gCPoint at = app->CursorLoc();
        int32_t dx = at.x - start.x, dy = at.y - start.y;
        if (app->IsShiftKeyDown())
        {
            // Shift keeps the larger of the two movements: (12, 5) becomes (12, 0). Equal
            // distances keep the horizontal one.
            if (std::abs(dx) >= std::abs(dy))
                dy = 0;
            else
                dx = 0;
        }
        // The notice goes out once, just before the first real movement, so a click that moves
        // nothing records no state.
        if ((dx || dy) && !protectedOnce)
        {
            protectedOnce = true;
            // The history keeps the stencil as it was before the drag.
            (void)gCCmdTarget::SetBackboneDataStatic(kMsgProtectTransform, nullptr, Address(self));
        }
        (void)pin->SetPosition(from.x + dx, from.y + dy, 1);
    }
    notices.End();
    if (modal)
        (void)backdrop->EndModal();
    self->BoostPin();
    // This reverses the pin placement in RebuildContents: the final rectangle goes to view
    // coordinates, the pointing pixel is added, the result is converted to the document, and the
    // centre is taken off.
    gCRect place = pin->ClientRect();
    if (CWidget* parent = pin->Parent())
        parent->LocalToBackdrop(place);
    const gCRPoint at =
        self->ToDocument(gCRPoint(float(place.left + kPinPointX), float(place.top + kPinPointY)));
    const gCRPoint centre = self->Centre();
    self->m_ptPin = gCRPoint(at.x - centre.x, at.y - centre.y);
    if (backdrop)
        backdrop->ShowCursor();
    // The new offset must be stored before this call, because the recorded placement is read from
    // the fields.
    return self->ScriptXForm();
}

long CFrisketWidget::PointInGrip(const gCPoint& point)
{
    if (m_nType != kTypeRuler)
        return -1;
    gCPoint local = point;
    if (!OpaquePixel(local))
        return -1;
    const gCRPoint q = ToView(Centre());
    const float k = ViewScale() * m_rScale;
    // Turning the point back by the view's and the stencil's rotation together gives t along the
    // ruler and v across it, both in view pixels from its centre.
    const float a = -(ViewRotation() + m_rRotation) * kTurn;
    const gCRect place = RectInView(this);
    const float dx = float(point.x + place.left) - q.x, dy = float(point.y + place.top) - q.y;
    const float t = dx * std::cos(a) - dy * std::sin(a);
    const float v = dx * std::sin(a) + dy * std::cos(a);
    const float half = m_rRulerLength * k <= 10.0f ? 5.0f : m_rRulerLength * k * 0.5f;
    // A grip covers the last 12 pixels of an end and 19 to either side of the axis: a 350 pixel
    // ruler answers from 163 outward. When the half length is 12 or less, the whole length counts
    // as grip and the sign of t picks the end.
    if (std::fabs(v) <= 19.0f && std::fabs(t) >= half - 12.0f)
        return t > 0.0f ? 1 : 0;
    return -1;
}

long CFrisketWidget::DeleteMe(long redraw)
{
    CWidget* parent = Parent();
    if (!parent)
        return 0;
    if (m_pPin)
    {
        CWidget* pin = m_pPin;
        // The field is cleared before the pin is removed, so nothing that runs during the removal
        // can reach a pin that is going away.
        m_pPin = nullptr;
        if (CWidget* pinParent = pin->Parent())
            (void)pinParent->RemoveChild(pin, 0);
    }
    // The parent deletes the stencil: nothing of it may be touched after.
    const long result = parent->RemoveChild(this, 0);
    if (redraw)
        (void)parent->PassRedraw();
    return result;
}

// ---------------------------------------------------------------------------
// Scripts

SFrisketPlacement CFrisketWidget::Placement() const
{
    SFrisketPlacement p;
    p.m_nUniqueID = m_nUniqueID;
    p.m_nMode = m_nMode;
    p.m_ptOrigin = m_ptOrigin;
    p.m_rScale = m_rScale;
    p.m_rRotation = m_rRotation;
    p.m_rAspect = m_rAspect;
    p.m_fFlipX = m_fFlipX;
    p.m_fFlipY = m_fFlipY;
    p.m_fInvert = m_fInvert;
    p.m_rRulerLength = m_rRulerLength;
    p.m_nUnit01 = m_nUnit01;
    p.m_nUnit23 = m_nUnit23;
    p.m_ptPin = m_ptPin;
    return p;
}

long CFrisketWidget::ScriptXForm()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    // Outside recording this does nothing and answers 0, so callers need not test the script state
    // themselves.
    if (!script || script->State() != CScriptManagerFace::kRecording)
        return 0;
    return script->ScriptFrisketXForm(this, Placement());
}

long CFrisketWidget::UpdateFromScript(long mode, const gCRPoint& origin, float scale, float rotation, float aspect,
                                      long flipX, long flipY, long invert, float rulerLength, long unit01,
                                      long unit23, const gCRPoint& pin)
{
    // A damaged script line must not leave the stencil nowhere.
    for (const float v : {origin.x, origin.y, scale, rotation, aspect, rulerLength, pin.x, pin.y})
        if (!Finite(v))
            return 6;
    (void)gCCmdTarget::SetBackboneDataStatic(kMsgProtectTransform, nullptr, Address(this));
    // The old rectangle and area are read before any field changes. They are passed on below so
    // that the place the stencil leaves is refreshed too.
    const gCRect oldRect = RectInView(this);
    const gCRect oldArea = ClientAreaInCanvas();
    (void)SetModeBase(mode);
    const int32_t longer = std::max(m_rcSource.Width(), m_rcSource.Height());
    // The fields are written directly because the recorded values are already final. SetFlipX and
    // SetFlipY would move the origin and negate the turn a second time.
    m_ptOrigin = origin;
    m_rScale = std::max(scale, longer > 0 ? 20.0f / float(longer) : 0.001f);
    m_rRotation = ReduceTurns(rotation);
    m_rAspect = std::clamp(aspect, kMinAspect, kMaxAspect);
    m_fFlipX = flipX ? 1 : 0;
    m_fFlipY = flipY ? 1 : 0;
    m_fInvert = invert ? 1 : 0;
    m_rRulerLength = std::clamp(rulerLength, kMinRulerLength, kMaxRulerLength);
    m_nUnit01 = int32_t(std::clamp(unit01, long(kUnitPixels), long(kUnitCentimetres)));
    m_nUnit23 = int32_t(std::clamp(unit23, long(kUnitPixels), long(kUnitCentimetres)));
    m_ptPin = pin;
    m_fRebuild = 1;
    long result = RebuildContents(1);
    if (m_pManager)
    {
        // Both refreshes run whatever the other returns. The first failure is reported in the
        // order rebuild, mask, outline.
        const long masked = m_pManager->MaskArea(ClientAreaInCanvas(), oldArea);
        const long outlined = m_pManager->OutlineArea(RectInView(this), oldRect);
        if (result == 0)
            result = masked ? masked : outlined;
    }
    return result;
}

void CFrisketWidget::SetUniqueID(uint32_t id)
{
    m_nUniqueID = id;
    // The list is written again only when the manager already holds this stencil; an id given
    // before that is just stored.
    if (m_pManager && m_pManager->GetIndexForFrisket(this) >= 0)
        m_pManager->LogStencils();
}
