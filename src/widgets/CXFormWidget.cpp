// The transform widget: its transform (rotation, scale, origin, pin), the
// container's size, fitting the widget around the turned container, window
// mode and placement by a positioner. Drawing is in CXFormWidgetRender.cpp,
// input in CXFormWidgetInput.cpp, dragging and gestures in
// CXFormWidgetTracking.cpp.
#include "CXFormWidget.h"

#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImage.h"
#include "CWidgetEffectBase.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "XFormMaths.h"
#include "gCAppUtils.h"
#include "gCCmdTarget.h"

using xform::kTurn;
using xform::Rot;

// The container is a member of this widget with the widget as its owner, so its children climb
// through m_pOwner to reach the outside. It is kept visible itself; what shows on screen follows
// the widget's own m_fVisible.
CXFormWidget::CXFormWidget()
{
    m_nEventsHandled = 0xFFFFFFFFu;
    m_pxClientColour = CPixel(0x00FFFFFFu);
    m_Container.m_nEventsHandled = 0xFFFFFFFFu;
    m_Container.m_pxClientColour = CPixel(0x00FFFFFFu);
    m_Container.m_fCanGetFocus = 0;
    m_Container.m_pOwner = this;
    (void)m_Container.SetVisibility(1, 0);
}

CXFormWidget::~CXFormWidget()
{
    // The children may still ask their way up through the owner while they
    // go, so they go while it is whole; the objects kept here before them,
    // as a control among them can hold handlers on a child.
    (void)DestroyUserObjects();
    (void)m_Container.DestroyChildren();
    // Members are destroyed after this body has run, so the container outlives it for a moment.
    // Clearing the link keeps it from reaching back into a widget that is already going away.
    m_Container.m_pOwner = nullptr;
}

// ---------------------------------------------------------------------------
// Between container and local coordinates

gCRPoint CXFormWidget::LocalOrigin() const
{
    // With a managed window m_ptOrigin is already relative to the widget's top-left; otherwise it
    // is in the parent's space and the widget's position comes off. Origin (300, 200) with the
    // client at (250, 150) gives (50, 50), and moving both by the same amount leaves that
    // unchanged.
    if (ManagedWindow())
        return m_ptOrigin;
    return gCRPoint(m_ptOrigin.x - float(m_rcClient.left), m_ptOrigin.y - float(m_rcClient.top));
}

// The point is taken relative to the container's middle, scaled, turned, then moved to the local
// origin. With a 200 x 100 container, scale 2, no rotation and local origin (250, 150), the point
// (200, 50) becomes (2 * 100 + 250, 0 + 150) = (450, 150).
gCRPoint CXFormWidget::ContainerToLocal(const gCRPoint& p) const
{
    const float a = m_rRotation * kTurn;
    const gCRect& c = m_Container.m_rcClient;
    const gCRPoint v = Rot(std::sin(a), std::cos(a),
                           gCRPoint(m_rScale * (p.x - float(c.Width()) / 2.0f), m_rScale * (p.y - float(c.Height()) / 2.0f)));
    const gCRPoint o = LocalOrigin();
    return gCRPoint(v.x + o.x, v.y + o.y);
}

// Undoes ContainerToLocal step by step in reverse: origin off, turned by the negative angle,
// divided by the scale, then measured from the container's top-left again. The two must change
// together, and m_rScale must not be zero.
gCRPoint CXFormWidget::LocalToContainer(const gCRPoint& q) const
{
    const float a = -m_rRotation * kTurn;
    const gCRect& c = m_Container.m_rcClient;
    const gCRPoint o = LocalOrigin();
    const gCRPoint v = Rot(std::sin(a), std::cos(a), gCRPoint(q.x - o.x, q.y - o.y));
    return gCRPoint(float(c.Width()) / 2.0f + v.x / m_rScale, float(c.Height()) / 2.0f + v.y / m_rScale);
}

// Corners come out in the order top-left, top-right, bottom-right, bottom-left of the unturned
// rectangle, and the caller must supply room for four. After a turn, corners[0] need not be the
// top-left one on screen.
void CXFormWidget::ContainerToLocal(const gCRect& rect, gCRPoint* corners) const
{
    const gCRPoint in[4] = {{float(rect.left), float(rect.top)},
                            {float(rect.right), float(rect.top)},
                            {float(rect.right), float(rect.bottom)},
                            {float(rect.left), float(rect.bottom)}};
    for (int k = 0; k < 4; ++k)
        corners[k] = ContainerToLocal(in[k]);
}

void CXFormWidget::LocalToContainer(const gCRect& rect, gCRPoint* corners) const
{
    const gCRPoint in[4] = {{float(rect.left), float(rect.top)},
                            {float(rect.right), float(rect.top)},
                            {float(rect.right), float(rect.bottom)},
                            {float(rect.left), float(rect.bottom)}};
    for (int k = 0; k < 4; ++k)
        corners[k] = LocalToContainer(in[k]);
}

// The result is the upright box around the turned corners, so it can cover more than the rectangle
// itself: 100 x 50 at scale 1 and an eighth of a turn needs a box about 106 x 106. Converting
// there and back therefore does not return the original rectangle.
gCRRect CXFormWidget::ContainerToLocal(const gCRect& rect) const
{
    gCRPoint c[4];
    ContainerToLocal(rect, c);
    return xform::BoxOf(c);
}

gCRRect CXFormWidget::LocalToContainer(const gCRect& rect) const
{
    gCRPoint c[4];
    LocalToContainer(rect, c);
    return xform::BoxOf(c);
}

// ---------------------------------------------------------------------------
// The transform

long CXFormWidget::Announce(uint32_t id, float value)
{
    // The message carries the address of this function's own copy of the value. It is valid only
    // until the call returns, and a receiver writing through it would not change what the setter
    // goes on to store.
    return gCCmdTarget::SetUIDataStatic(id, this, int64_t(reinterpret_cast<intptr_t>(&value)));
}

// RebuildContents does its own redraw, so the two paths exclude each other. Without rebuild, the
// new transform is stored but the widget's box is not refitted until a later RebuildContents.
long CXFormWidget::Finish(long rebuild, long redraw)
{
    if (rebuild)
        return RebuildContents(redraw);
    return redraw ? PassRedraw() : 0;
}

long CXFormWidget::SetRotation(float turns, long keepPin, long rebuild, long redraw)
{
    // The whole turns are cut off and a negative rest is lifted by one, which keeps the rotation
    // in [0, 1): 2.25 becomes 0.25 and -0.25 becomes 0.75. NaN and infinity become 0.
    float r = std::isfinite(turns) ? turns - std::trunc(turns) : 0.0f;
    if (r < 0.0f)
        r += 1.0f;
    // A tiny negative turn rounds up to a whole one.
    if (r >= 1.0f)
        r = 0.0f;
    if (r != m_rRotation)
    {
        m_fRebuild = 1;
        // Asked first: a refusal leaves the content where it was.
        if (long answer = Announce(msgTransformRotationChanging, r))
            return answer;
        if (keepPin)
        {
            // Turning about the pin means turning the origin around it by the difference between
            // new and old rotation. The pin offset turns by the same angle, so origin plus offset
            // still meets the pin. This has to happen before m_rRotation is overwritten.
            const float a = (r - m_rRotation) * kTurn;
            const float s = std::sin(a), c = std::cos(a);
            const gCRPoint pin = Pin();
            const gCRPoint v = Rot(s, c, gCRPoint(m_ptOrigin.x - pin.x, m_ptOrigin.y - pin.y));
            m_ptOrigin = gCRPoint(pin.x + v.x, pin.y + v.y);
            m_ptPinOffset = Rot(s, c, m_ptPinOffset);
        }
        m_rRotation = r;
    }
    return Finish(rebuild, redraw);
}

long CXFormWidget::SetScale(float scale, long keepPin, long rebuild, long redraw)
{
    const int32_t side = std::max(m_Container.m_rcClient.Width(), m_Container.m_rcClient.Height());
    // The container's longer side may not shrink below 20 pixels: at 400 pixels the smallest scale
    // is 0.05. An empty container falls back to 0.001, which keeps the scale above zero for the
    // divisions by it.
    const float least = side > 0 ? 20.0f / float(side) : 0.001f;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // the minimum.
    if (!(scale >= least))
        scale = least;
    if (scale != m_rScale)
    {
        m_fRebuild = 1;
        if (long answer = Announce(msgTransformScaleChanging, scale))
            return answer;
        if (keepPin)
        {
            const gCRPoint pin = Pin();
            // The pin offset grows by the ratio of new to old scale, and the origin is then placed
            // back from the pin by that much. m_rScale must still hold the old value here.
            const float k = scale / m_rScale;
            m_ptPinOffset = gCRPoint(m_ptPinOffset.x * k, m_ptPinOffset.y * k);
            // The origin stays on whole pixels; the pin offset takes up the
            // difference, so the pin does not move.
            m_ptOrigin = gCRPoint(float(R(pin.x - m_ptPinOffset.x)), float(R(pin.y - m_ptPinOffset.y)));
            m_ptPinOffset = gCRPoint(pin.x - m_ptOrigin.x, pin.y - m_ptOrigin.y);
        }
        m_rScale = scale;
    }
    return Finish(rebuild, redraw);
}

// Moves the container's centre without asking anyone first, unlike the rotation and scale setters.
// The pin offset is relative to the origin, so the pin travels along.
long CXFormWidget::SetOrigin(const gCRPoint& origin, long rebuild, long redraw)
{
    m_ptOrigin = origin;
    return Finish(rebuild, redraw);
}

long CXFormWidget::SetOriginRelative(const gCRPoint& delta, long rebuild, long redraw)
{
    return SetOrigin(gCRPoint(m_ptOrigin.x + delta.x, m_ptOrigin.y + delta.y), rebuild, redraw);
}

// The pin is given as a fraction of the container, (0.5, 0.5) being its middle, and stored as a
// scaled and turned offset from the origin. In a 200 x 100 container at scale 2 without rotation,
// (1, 0.5) is stored as (200, 0).
void CXFormWidget::SetTransformationPin(const gCRPoint& f)
{
    const float a = m_rRotation * kTurn;
    const float w = float(m_Container.m_rcClient.Width()), h = float(m_Container.m_rcClient.Height());
    m_ptPinOffset =
        Rot(std::sin(a), std::cos(a), gCRPoint(m_rScale * (f.x - 0.5f) * w, m_rScale * (f.y - 0.5f) * h));
}

gCRPoint CXFormWidget::TransformationPin() const
{
    const float a = -m_rRotation * kTurn;
    const float w = float(m_Container.m_rcClient.Width()), h = float(m_Container.m_rcClient.Height());
    const gCRPoint v = Rot(std::sin(a), std::cos(a), m_ptPinOffset);
    // An empty container has its pin in the middle.
    return gCRPoint(w > 0.0f ? v.x / m_rScale / w + 0.5f : 0.5f, h > 0.0f ? v.y / m_rScale / h + 0.5f : 0.5f);
}

// Starts the transform afresh for a new size: the container is centred in the widget's present
// rectangle, scaled to its width and turned back to 0. ResizeContainer is the one that keeps the
// transform.
long CXFormWidget::SetContainerSize(long width, long height, long redraw)
{
    if (m_Container.m_rcClient.Width() == width && m_Container.m_rcClient.Height() == height)
        return redraw ? PassRedraw() : 0;
    if (long r = m_Container.SetSize(width, height, 0))
        return r;
    m_ptOrigin = gCRPoint(float((m_rcClient.left + m_rcClient.right) >> 1),
                          float((m_rcClient.top + m_rcClient.bottom) >> 1));
    // Only the widths decide the scale: a widget 300 wide with a container 600 wide gives 0.5,
    // whatever the heights. An empty widget or a zero width gives 1.
    const float scale = (m_rcClient.Width() > 0 && m_rcClient.Height() > 0 && width > 0)
                            ? float(m_rcClient.Width()) / float(width)
                            : 1.0f;
    if (long answer = Announce(msgTransformScaleChanging, scale))
        return answer;
    m_rScale = scale;
    // A rotation that cannot equal any real one, so that the next call sees
    // a change; put back if that change is refused.
    const float before = m_rRotation;
    // Without this, a rotation that is already 0 would skip the announcement in SetRotation. A
    // receiver that reads m_rRotation during that announcement sees this placeholder.
    m_rRotation = -1e23f;
    const long r = SetRotation(0.0f, 0, 1, redraw);
    if (m_rRotation == -1e23f)
        m_rRotation = before;
    return r;
}

// Changes the size while the anchor, a fraction of the container like the pin, stays where it is
// on screen. Rotation and scale are kept. An empty container has no usable transform to keep, so
// it goes through SetContainerSize.
long CXFormWidget::ResizeContainer(long width, long height, long redraw)
{
    const int32_t w0 = m_Container.m_rcClient.Width(), h0 = m_Container.m_rcClient.Height();
    if (w0 <= 0 || h0 <= 0)
        return SetContainerSize(width, height, redraw);
    if (w0 != width || h0 != height)
    {
        if (long r = m_Container.SetSize(width, height, 0))
            return r;
        const float a = m_rRotation * kTurn;
        // The anchor's distance from the centre changes with the size, and the origin moves the
        // opposite way. Anchor x 0, width 100 to 140, scale 1, no rotation: the origin moves by
        // 0.5 * 40 = 20, and the left edge, first 50 and now 70 before the origin, stays put.
        const gCRPoint v = Rot(std::sin(a), std::cos(a),
                               gCRPoint(-(m_ptResizeAnchor.x - 0.5f) * float(width - w0) * m_rScale,
                                        -(m_ptResizeAnchor.y - 0.5f) * float(height - h0) * m_rScale));
        m_ptOrigin = gCRPoint(m_ptOrigin.x + v.x, m_ptOrigin.y + v.y);
        m_fRebuild = 1;
        if (long r = RebuildContents(0))
            return r;
    }
    return redraw ? PassRedraw() : 0;
}

long CXFormWidget::SetManagePaletteWindow(long manage, long redraw)
{
    const int32_t flag = manage ? 1 : 0;
    if (flag == m_fManagePaletteWindow)
        return redraw ? PassRedraw() : 0;
    m_fRebuild = 1;
    m_fManagePaletteWindow = flag;
    // From now on the window shows when the widget does, beginning now: a
    // window left on screen under a hidden widget would stand, empty, over
    // whatever lies beneath and take its clicks.
    if (CWindowBase* window = ManagedWindow(); window && (window->IsWindowVisible() != 0) != (m_fVisible != 0))
        (void)window->ShowWindow(m_fVisible);
    return RebuildContents(redraw);
}

// ---------------------------------------------------------------------------
// Fitting the widget around the transformed container

CWindowBase* CXFormWidget::ManagedWindow() const
{
    // The cast below relies on this check of the parent's type. Even then the backdrop's window
    // pointer may be null, so callers test the result, and a non-null result also means that
    // m_pParent is set.
    if (!m_fManagePaletteWindow || !m_pParent || m_pParent->TypeID() != CBackdrop::kTypeID)
        return nullptr;
    return static_cast<CBackdrop*>(m_pParent)->m_pwndWindow;
}

// Computes the turned container's corners around the centre and the whole-pixel box that holds
// them. In window mode it also rewrites m_ptOrigin relative to that box, as the widget then sits
// at the box's corner.
long CXFormWidget::FitBox(bool windowMode, const gCRPoint& centre, gCRPoint* corners, gCRect& box)
{
    const gCRect& c = m_Container.m_rcClient;
    // The extra 2 gives the container one unit of margin on every side, scaled and turned with it.
    const float hx = float(c.Width() + 2) / 2.0f, hy = float(c.Height() + 2) / 2.0f;
    const gCRPoint half[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    const float a = m_rRotation * kTurn;
    const float s = std::sin(a), co = std::cos(a);
    for (int k = 0; k < 4; ++k)
    {
        const gCRPoint v = Rot(s, co, gCRPoint(m_rScale * half[k].x, m_rScale * half[k].y));
        corners[k] = gCRPoint(v.x + centre.x, v.y + centre.y);
    }
    const gCRRect b = xform::BoxOf(corners);
    // Truncation goes towards zero, so the extra pixels keep the corners inside for negative
    // coordinates too. Container 100 x 50, scale 1, no rotation, centre (200, 100): the corners
    // span 149 to 251 and 74 to 126, the box 148 to 253 and 73 to 128.
    box = gCRect(int32_t(std::trunc(b.left)) - 1, int32_t(std::trunc(b.top)) - 1, int32_t(std::trunc(b.right)) + 2,
                 int32_t(std::trunc(b.bottom)) + 2);
    if (windowMode)
        m_ptOrigin = gCRPoint(centre.x - float(box.left), centre.y - float(box.top));
    return 0;
}

gCPoint CXFormWidget::KeptCentre() const
{
    // FitBox puts the box's top-left one pixel before the centre less the
    // half extent, cut: a centre one pixel past the half extent, rounded
    // up, cuts back to the same pixel.
    const gCRect& c = m_Container.m_rcClient;
    const float hx = float(c.Width() + 2) / 2.0f, hy = float(c.Height() + 2) / 2.0f;
    const float a = m_rRotation * kTurn;
    const float s = std::sin(a), co = std::cos(a);
    const gCRPoint half[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    gCRPoint corners[4];
    for (int k = 0; k < 4; ++k)
        corners[k] = Rot(s, co, gCRPoint(m_rScale * half[k].x, m_rScale * half[k].y));
    const gCRRect b = xform::BoxOf(corners);
    // With a half extent of 50.3 this gives 51 + 1 = 52. FitBox then cuts 52 - 50.3 = 1.7 to 1 and
    // takes one off, so the box starts at 0 and the origin stays 52.
    return gCPoint(int32_t(std::ceil(-b.left)) + 1, int32_t(std::ceil(-b.top)) + 1);
}

// Fits the widget to the turned container, redraws its content and works out the new outline. In
// window mode the window's new bounds are only noted here; PassRedraw or DoPostConstruction
// applies them once the picture is drawn. If a step before the redraw fails, m_fRebuild stays set
// and the next call does the work again.
long CXFormWidget::RebuildContents(long redraw)
{
    CWindowBase* window = ManagedWindow();
    const bool windowMode = window != nullptr;
    gCRPoint centre = m_ptOrigin;
    if (windowMode)
    {
        const gCRect area = window->ClientArea();
        // The window-relative origin is turned into the space of the window's client area: the
        // origin within the widget, plus the widget's place in the window, plus the window's
        // place. The widget's place is nonzero when effects reach out to the left or above, as set
        // in RebuildIfNeeded.
        centre = gCRPoint(m_ptOrigin.x + float(m_rcClient.left + area.left),
                          m_ptOrigin.y + float(m_rcClient.top + area.top));
        if (m_rcClient.left != 0 || m_rcClient.top != 0)
        {
            (void)CWidget::SetPosition(0, 0, 0);
            // The move to (0, 0) dropped the room left for the effects, and RebuildIfNeeded puts
            // it back only when a rebuild is due.
            m_fRebuild = 1;
        }
    }
    gCRPoint corners[4];
    gCRect box;
    (void)FitBox(windowMode, centre, corners, box);

    const gCRect before = m_rcClient;
    const int32_t wasVisible = m_fVisible;
    // The widget counts as hidden while its size and position change in separate steps. Every way
    // out from here has to restore the saved value.
    m_fVisible = 0;
    CWidgetEffectBase* saved[3][4] = {};
    if (box.Width() != m_rcClient.Width() || box.Height() != m_rcClient.Height())
    {
        // The effects would follow every step of the resize: they are
        // rebuilt once, from the finished picture.
        std::copy(m_apEffectU, m_apEffectU + 4, saved[0]);
        std::copy(m_apEffectB, m_apEffectB + 4, saved[1]);
        std::copy(m_apEffectO, m_apEffectO + 4, saved[2]);
        std::fill(m_apEffectU, m_apEffectU + 4, nullptr);
        std::fill(m_apEffectB, m_apEffectB + 4, nullptr);
        std::fill(m_apEffectO, m_apEffectO + 4, nullptr);
        const long r = CImWidget::SetSize(box.Width(), box.Height(), 0);
        m_fRebuild = 1;
        if (r)
        {
            std::copy(saved[0], saved[0] + 4, m_apEffectU);
            std::copy(saved[1], saved[1] + 4, m_apEffectB);
            std::copy(saved[2], saved[2] + 4, m_apEffectO);
            m_fVisible = wasVisible;
            return r;
        }
    }
    // With a managed window the box is in the window's outer space, so the widget is not moved
    // there; the window is.
    if (!windowMode && (box.left != m_rcClient.left || box.top != m_rcClient.top))
        (void)CWidget::SetPosition(box.left, box.top, 0);
    m_fVisible = wasVisible;

    gCRect bounds = box;
    // Taken before the rebuild and compared with the rectangle before the resize, so a pure move
    // also invalidates the old and new places.
    const bool changed = m_fRebuild || !(before == m_rcClient);
    if (long r = RebuildIfNeeded(windowMode, box, bounds, saved))
        return r;

    gCRPoint outline[4];
    std::copy(corners, corners + 4, outline);
    if (windowMode)
    {
        // The window's client area is the placement space from here on.
        for (gCRPoint& p : outline)
            p = gCRPoint(p.x - float(bounds.left), p.y - float(bounds.top));
    }
    else if (m_apEffectU[0] || m_apEffectU[1] || m_apEffectU[2] || m_apEffectU[3] || m_apEffectB[0] ||
             m_apEffectB[1] || m_apEffectB[2] || m_apEffectB[3] || m_apEffectO[0] || m_apEffectO[1] ||
             m_apEffectO[2] || m_apEffectO[3])
    {
        // Effects can lie outside the turned quad, so the whole total rectangle, effects included,
        // is used as the outline.
        const gCRect& t = m_rcTotal;
        outline[0] = gCRPoint(float(t.left), float(t.top));
        outline[1] = gCRPoint(float(t.right), float(t.top));
        outline[2] = gCRPoint(float(t.right), float(t.bottom));
        outline[3] = gCRPoint(float(t.left), float(t.bottom));
    }
    if (changed)
    {
        (void)InvalidateSlices(m_aptQuad);
        (void)InvalidateSlices(outline);
    }
    if (windowMode && !(bounds == window->ClientArea()))
        m_rcWindowBounds = bounds;
    long result = 0;
    if (redraw)
        result = PassRedraw();
    m_fRebuild = 0;
    // Kept for the next call, which invalidates this area as the old place. It is in window client
    // coordinates in window mode and in the parent's otherwise.
    std::copy(outline, outline + 4, m_aptQuad);
    return result;
}

long CXFormWidget::RebuildIfNeeded(bool windowMode, const gCRect& box, gCRect& bounds,
                                   CWidgetEffectBase* (&saved)[3][4])
{
    // Only non-null entries are copied back. When the size did not change nothing was saved, and
    // copying the nulls would lose the effects still held in the members.
    auto putBack = [&]
    {
        for (int k = 0; k < 4; ++k)
        {
            if (saved[0][k])
                m_apEffectU[k] = saved[0][k];
            if (saved[1][k])
                m_apEffectB[k] = saved[1][k];
            if (saved[2][k])
                m_apEffectO[k] = saved[2][k];
        }
    };
    if (!m_fRebuild)
    {
        putBack();
        return 0;
    }
    const long r = RebuildContainerSlices(m_Container.m_rcClient, 0);
    // Put back before the result is looked at, so a failed rebuild does not lose the effects. They
    // must also be in place for AlphaChanged, which follows.
    putBack();
    if (r)
        return r;
    if (long a = AlphaChanged(0))
        return a;
    if (windowMode)
    {
        // The effects reach beyond the widget: the window grows by what they
        // add on the left and above.
        const int32_t dx = std::max(0, m_rcClient.left - m_rcTotal.left);
        const int32_t dy = std::max(0, m_rcClient.top - m_rcTotal.top);
        (void)CWidget::SetPosition(dx, dy, 0);
        bounds = m_rcTotal;
        bounds.Offset(box.left - dx, box.top - dy);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Redraws and window mode

long CXFormWidget::PassRedraw()
{
    // The container is drawn first, then the parent, and the window moves last, so it does not
    // take its new bounds before the content is ready. A failure does not stop the later steps;
    // the first nonzero result is returned.
    long result = RedrawContainerChildren();
    if (m_pParent)
        if (long r = m_pParent->PassRedraw(); r && !result)
            result = r;
    if (CWindowBase* window = ManagedWindow())
    {
        if (!m_rcWindowBounds.IsEmpty() && !(m_rcWindowBounds == window->ClientArea()))
            (void)window->SetQtBounds(m_rcWindowBounds);
        // An empty rectangle means that no window change is pending.
        m_rcWindowBounds = gCRect();
    }
    return result;
}

long CXFormWidget::SetVisibility(long visible, long redraw)
{
    const int32_t was = m_fVisible;
    // What was left undrawn while hidden is drawn before the widget counts
    // as shown, so that the first frame has it.
    if (visible && !was && m_fRedrawDeferred)
    {
        if (long r = DrawContainerChildren())
            return r;
        if (long r = AlphaChanged(0))
            return r;
    }
    const long r = CWidget::SetVisibility(visible, redraw);
    // Compares the state actually reached rather than the one asked for, so the window is left
    // alone if the base class did not change it.
    if (CWindowBase* window = ManagedWindow(); window && was != m_fVisible)
        (void)window->ShowWindow(m_fVisible);
    return r;
}

long CXFormWidget::UpdateEffects(long redraw)
{
    if (long r = RedrawContainerChildren())
        return r;
    if (long r = AlphaChanged(redraw))
        return r;
    if (CWindowBase* window = ManagedWindow())
    {
        // The parent has to be redrawn before the window's shadow is invalidated, even when the
        // caller asked for no redraw.
        if (!redraw)
            (void)m_pParent->PassRedraw();
        window->InvalidateShadow();
    }
    return 0;
}

// Draws the whole picture from a cleared image. If a window change is pending, the backdrop takes
// its new size and the content is drawn for it before the window itself gets the new bounds.
long CXFormWidget::DoPostConstruction(long redraw)
{
    if (m_imImage)
        m_imImage->Zero();
    CWindowBase* window = ManagedWindow();
    if (window && !m_rcWindowBounds.IsEmpty() && !(m_rcWindowBounds == window->ClientArea()))
    {
        auto* backdrop = static_cast<CBackdrop*>(m_pParent);
        if (m_rcWindowBounds.Width() != backdrop->Width() || m_rcWindowBounds.Height() != backdrop->Height())
        {
            if (long r = backdrop->SetSize(m_rcWindowBounds.Width(), m_rcWindowBounds.Height(), 0))
                return r;
            (void)backdrop->RedrawNoShow();
            backdrop->ResetInvalidationRegion();
        }
        (void)m_Container.InvalidateClient(0);
        if (long r = RedrawContainerChildren())
            return r;
        if (long r = AlphaChanged(1))
            return r;
        (void)window->SetQtBounds(m_rcWindowBounds);
        m_rcWindowBounds = gCRect();
    }
    else
    {
        // The record is dropped before drawing and written again after it succeeds, so a failed
        // draw cannot later pass for a current picture.
        m_DrawnFor = SDrawnFor();
        (void)m_Container.InvalidateClient(0);
        if (long r = RedrawContainerChildren())
            return r;
        // Hidden, the picture is left clear with all of it to draw as it
        // shows: that draw is the whole one, unless the transform changes
        // first.
        m_DrawnFor = DrawnForNow();
        if (long r = AlphaChanged(0))
            return r;
    }
    return redraw && m_pParent ? m_pParent->PassRedraw() : 0;
}

long CXFormWidget::SizeChanged()
{
    // A picture of another size no longer matches what was recorded, so the next SettleAfterMove
    // draws it whole.
    m_DrawnFor = SDrawnFor();
    return CImWidget::SizeChanged();
}

// Collects what the drawn picture depends on. The origin is taken in local coordinates, so a move
// that shifts widget and origin alike still matches. Without pixels on either side the record
// stays invalid.
CXFormWidget::SDrawnFor CXFormWidget::DrawnForNow() const
{
    SDrawnFor now;
    const CImage* source = m_Container.m_imImage;
    if (!m_imImage || !m_imImage->HasPixels() || !source || !source->HasPixels())
        return now;
    now.valid = true;
    now.origin = LocalOrigin();
    now.scale = m_rScale;
    now.rotation = m_rRotation;
    now.picture = m_imImage;
    now.source = source;
    now.w = m_imImage->GetWidth();
    now.h = m_imImage->GetHeight();
    now.sourceW = source->GetWidth();
    now.sourceH = source->GetHeight();
    now.containerW = m_Container.m_rcClient.Width();
    now.containerH = m_Container.m_rcClient.Height();
    return now;
}

bool CXFormWidget::PictureCurrent() const
{
    return m_DrawnFor.valid && m_fVisible && !m_fRedrawDeferred && !ManagedWindow() && m_DrawnFor == DrawnForNow();
}

// After a plain move the picture can be kept and just the changed parts are drawn. Anything else
// that affects it, such as a new scale, a hidden widget or a managed window, takes the full route
// through DoPostConstruction.
long CXFormWidget::SettleAfterMove(long redraw)
{
    if (!PictureCurrent())
        return DoPostConstruction(redraw);
    // Only the parts that changed since are drawn, as they would be anyway.
    if (long r = RedrawContainerChildren())
        return r;
    if (long r = AlphaChanged(0))
        return r;
    return redraw && m_pParent ? m_pParent->PassRedraw() : 0;
}
