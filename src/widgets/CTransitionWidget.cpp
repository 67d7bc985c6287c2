// The transition widget: taking snapshots, drawing a frame, the area of
// effect, and the procedures that fade, shrink, spin and wipe. The noise
// field and the procedures that read it are in CTransitionWidgetNoise.cpp.
#include "CTransitionWidget.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CImNav.h"
#include "CImage.h"
#include "CImage16.h"
#include "CRotaterer.h"
#include "CStretcher.h"
#include "TransitionPixels.h"

using transition::Fade;
using transition::ForBoth;
using transition::Masked;
using transition::SPlaced;
using transition::Tint;

CTransitionWidget::~CTransitionWidget()
{
    delete m_imFirst;
    delete m_imSecond;
    delete m_imNoise;
}

gCRect CTransitionWidget::Placed(const CImage* image, const gCPoint& offset)
{
    if (!image)
        return gCRect();
    return gCRect(offset.x, offset.y, offset.x + image->GetWidth(), offset.y + image->GetHeight());
}

gCRect CTransitionWidget::ImageBounds() const
{
    return m_imImage ? gCRect(0, 0, m_imImage->GetWidth(), m_imImage->GetHeight()) : gCRect();
}

// Makes the last frame's area transparent. ShrinkOut and SpinOut begin with it because they write
// only where a snapshot lands, and the previous frame would otherwise show around the new one.
// m_rcAreaOfEffect stays as it is, since SetAreaOfEffect needs it to invalidate the old place.
void CTransitionWidget::ClearPreviousArea()
{
    if (m_rcAreaOfEffect.IsEmpty() || !m_imImage)
        return;
    CImNav nav(m_imImage, &m_rcAreaOfEffect);
    if (nav.IsLocked())
        nav.Fill(CPixel(0));
}

// ---------------------------------------------------------------------------
// Snapshots and frames

long CTransitionWidget::Attach(CWidget* widget, long second)
{
    CImage*& slot = second ? m_imSecond : m_imFirst;
    if (!widget)
    {
        delete slot;
        slot = nullptr;
        return 0;
    }
    // Both origins are read while the widget is still in its tree; once detached it has no path to
    // the backdrop.
    gCPoint widgetOrigin, ownOrigin;
    widget->LocalToBackdrop(widgetOrigin);
    LocalToBackdrop(ownOrigin);
    // Out of its tree for the composite, so that showing it invalidates
    // nothing there.
    CWidget* parent = widget->Parent();
    (void)widget->SetParent(nullptr);
    const gCRect total = widget->TotalRect();
    delete slot;
    slot = new CImage(total.Width(), total.Height());
    if (!slot || !slot->HasPixels())
    {
        delete slot;
        slot = nullptr;
        (void)widget->SetParent(parent);
        return 5;
    }
    // The snapshot covers TotalRect, which can begin outside the client area, so the offset
    // includes that difference. With the widget at 100, this one at 40, total.left -5 and
    // client.left 0, the snapshot starts at column 55.
    const gCRect& client = widget->ClientRect();
    (second ? m_ptSecondOffset : m_ptFirstOffset) =
        gCPoint(widgetOrigin.x - ownOrigin.x + total.left - client.left,
                widgetOrigin.y - ownOrigin.y + total.top - client.top);
    const long wasVisible = widget->Visible();
    (void)widget->SetVisibility(1, 1);
    // Maps the corner of TotalRect to the slot's first pixel; set back to 0 afterwards, because
    // the procedures address a snapshot from its own corner.
    slot->SetOrigin(-total.left, -total.top);
    long result;
    {
        CPixel::CTmpBlendAlpha alphaBlends;
        result = CompositeArea(total, widget, slot);
    }
    slot->SetOrigin(0, 0);
    if (!wasVisible)
        (void)widget->SetVisibility(0, 0);
    (void)widget->SetParent(parent);
    m_rFraction = -1.0f;
    return result;
}

// Draws one frame: makes or resizes the picture to the client area, lets the procedure fill it,
// then redraws if asked. The fraction is recorded last, so m_rFraction keeps its old value when a
// step fails.
long CTransitionWidget::Transition(float fraction, long redraw)
{
    const int32_t w = m_rcClient.Width(), h = m_rcClient.Height();
    if (!m_imImage)
    {
        auto* made = new CImage(w, h);
        if (!made || !made->HasPixels())
        {
            delete made;
            return 5;
        }
        if (long r = SetImage(made, 0, 0))
        {
            delete made;
            return r;
        }
    }
    if (m_imImage->GetWidth() != w || m_imImage->GetHeight() != h)
        if (long r = m_imImage->SetSize(w, h))
            return r;
    // With no snapshot the procedure is not called; ShrinkOut relies on this when it uses its
    // single snapshot.
    if ((m_imFirst || m_imSecond) && m_pTransitionProc)
        if (long r = m_pTransitionProc(m_pTransitionContext, this, fraction))
            return r;
    if (redraw)
        if (long r = PassRedraw())
            return r;
    m_rFraction = fraction;
    return 0;
}

// Invalidates the old area together with the new one, as pixels of the last frame may have been
// cleared. The member is assigned last because the union needs its old value.
void CTransitionWidget::SetAreaOfEffect(const gCRect& rect)
{
    (void)InvalidateArea(m_rcAreaOfEffect.IsEmpty() ? rect : m_rcAreaOfEffect.Union(rect), 0);
    m_rcAreaOfEffect = rect;
}

// ---------------------------------------------------------------------------
// FadeOut

long CTransitionWidget::FadeOut(void*, CTransitionWidget* self, float x)
{
    const gCRect bounds = self->ImageBounds();
    CImNav out(self->m_imImage);
    SPlaced first(self->m_imFirst, self->m_ptFirstOffset);
    SPlaced second(self->m_imSecond, self->m_ptSecondOffset);
    if (self->m_imFirst && self->m_imSecond)
    {
        const gCRect area = first.rect.Union(second.rect).Intersection(bounds);
        if (area.IsEmpty())
            return 0;
        // v is what remains of the first snapshot, from 255 down to 0. At x = 0.25 it is 191:
        // where both lie the mask is 64, the first alone fades by 192 and the second alone by 65.
        // The added 1 lets the factor reach 256.
        const uint32_t v = uint32_t(R(255.0f * (1.0f - x)));
        if (long r = ForBoth(out, area, first, second,
                             [&](bool a, bool b, CPixel pa, CPixel pb, int32_t, int32_t)
                             {
                                 if (a && b)
                                     return Masked(pa, 255 - v, pb);
                                 if (a)
                                     return Fade(pa, v + 1);
                                 return b ? Fade(pb, 256 - v) : CPixel(0);
                             }))
            return r;
        self->SetAreaOfEffect(area);
        return 0;
    }
    const SPlaced& one = self->m_imFirst ? first : second;
    const float u = self->m_imFirst ? 1.0f - x : x;
    const uint32_t m = uint32_t(R(255.0f * u)) + 1;
    const gCRect area = one.rect.Intersection(bounds);
    if (!area.IsEmpty())
        if (long r = ForBoth(out, area, one, one,
                             [&](bool a, bool, CPixel pa, CPixel, int32_t, int32_t) { return a ? Fade(pa, m) : CPixel(0); }))
            return r;
    self->SetAreaOfEffect(area.IsEmpty() ? gCRect() : area);
    return 0;
}

// ---------------------------------------------------------------------------
// ShrinkOut

namespace
{
// The smooth step of the sideways push: up to 1 at the middle and back.
float Bump(float x)
{
    // Each half runs 3s² - 2s³ over its own s from 0 to 1, the second half turned over. x = 0.25
    // and x = 0.75 both give 0.5; x = 0.5 gives 1.
    const float s = x < 0.5f ? 2.0f * x : 2.0f * (x - 0.5f);
    const float b = s * s * (3.0f - 2.0f * s);
    return x < 0.5f ? b : 1.0f - b;
}

// Where a snapshot of w × h at the offset lands scaled by f about its own
// centre.
gCRect Shrunk(int32_t w, int32_t h, const gCPoint& offset, float f)
{
    const int32_t cx = (2 * offset.x + w) >> 1, cy = (2 * offset.y + h) >> 1;
    // The two halves are scaled apart, so an odd size comes out whole at f = 1: a width of 5 gives
    // -2 and 3. A width of 100 at offset 10 has its centre at 60 and with f = 0.5 covers 35 to 85.
    const int32_t l = CWidget::R(float(-(w >> 1)) * f), t = CWidget::R(float(-(h >> 1)) * f);
    const int32_t r = CWidget::R(float(w - (w >> 1)) * f), b = CWidget::R(float(h - (h >> 1)) * f);
    const int32_t sw = r - l, sh = b - t;
    const int32_t left = cx - (sw >> 1), top = cy - (sh >> 1);
    return gCRect(left, top, left + sw, top + sh);
}

// The whole snapshot stretched into the destination; only the part inside
// the output is written (replaced, or blended over with blend).
long StretchInto(CImage* output, CImage* snapshot, const gCRect& dest, bool blend)
{
    const gCRect inside = dest.Intersection(gCRect(0, 0, output->GetWidth(), output->GetHeight()));
    if (inside.IsEmpty())
        return 0;
    std::unique_ptr<CImage> scaled(new CImage(dest.Width(), dest.Height()));
    if (!scaled || !scaled->HasPixels())
        return 5;
    if (long r = CStretcher::StretchHiQ(scaled.get(), snapshot))
        return r;
    gCRect part = inside;
    // The visible part in the scaled picture's own coordinates: with dest.left at -20, copying
    // starts at its column 20.
    part.Offset(-dest.left, -dest.top);
    CImNav from(scaled.get(), &part);
    CImNav to(output, &inside);
    if (!from.IsLocked() || !to.IsLocked())
        return 5;
    for (int32_t y = 0; y < to.m_nHeight; ++y)
    {
        CPixel* d = to.Row(y);
        const CPixel* s = from.Row(y);
        for (int32_t x = 0; x < to.m_nWidth; ++x)
            if (blend)
                d[x].AlphaBlend255(s[x].A(), s[x]);
            else
                d[x] = s[x];
    }
    return 0;
}
} // namespace

long CTransitionWidget::ShrinkOut(void*, CTransitionWidget* self, float x)
{
    self->ClearPreviousArea();
    CImage* out = self->m_imImage;
    const gCRect bounds = self->ImageBounds();
    if (self->m_imFirst && self->m_imSecond)
    {
        const float b = Bump(x);
        CImage* a = self->m_imFirst;
        CImage* c = self->m_imSecond;
        gCRect da = Shrunk(a->GetWidth(), a->GetHeight(), self->m_ptFirstOffset, 1.0f - x);
        gCRect dc = Shrunk(c->GetWidth(), c->GetHeight(), self->m_ptSecondOffset, x);
        // The first is pushed left and the second right, by up to a quarter of its width at the
        // middle. At x = 0.25 a width of 200 moves by 25; at both ends the push is 0.
        da.Offset(-R(float(a->GetWidth()) * b * 0.25f), 0);
        dc.Offset(R(float(c->GetWidth()) * b * 0.25f), 0);
        const gCRect area = da.Union(dc).Intersection(bounds);
        if (area.IsEmpty())
            return 0;
        // The one going away is drawn over the one arriving until halfway.
        const bool firstOnTop = x < 0.5f;
        // The lower snapshot replaces what is there and the upper is blended over it, so the order
        // of these two calls matters.
        if (long r = StretchInto(out, firstOnTop ? c : a, firstOnTop ? dc : da, false))
            return r;
        if (long r = StretchInto(out, firstOnTop ? a : c, firstOnTop ? da : dc, true))
            return r;
        self->SetAreaOfEffect(area);
        return 0;
    }
    CImage* one = self->m_imFirst ? self->m_imFirst : self->m_imSecond;
    const gCPoint& offset = self->m_imFirst ? self->m_ptFirstOffset : self->m_ptSecondOffset;
    const gCRect dest = Shrunk(one->GetWidth(), one->GetHeight(), offset, self->m_imFirst ? 1.0f - x : x);
    const gCRect area = dest.Intersection(bounds);
    if (!area.IsEmpty() && area.Width() >= 3 && area.Height() >= 3)
        if (long r = StretchInto(out, one, dest, false))
            return r;
    self->SetAreaOfEffect(area.IsEmpty() ? gCRect() : area);
    return 0;
}

// ---------------------------------------------------------------------------
// SpinOut

long CTransitionWidget::SpinOut(void*, CTransitionWidget* self, float x)
{
    constexpr float kPi = 3.14159265f;
    self->ClearPreviousArea();
    CImage* out = self->m_imImage;
    if (self->m_imFirst && self->m_imSecond)
    {
        // The snapshots circle the centre on opposite sides while each turns twice. The distance h
        // is 0 at both ends and 0.25 in the middle: at x = 0.5, phi is 1.5 pi, which centres the
        // first at (0.5, 0.75) and the second at (0.5, 0.25).
        const float b = Bump(x);
        const float phi = float(x * kPi * 3.0f);
        const float h = 0.25f * b;
        gCRect touched[2];
        auto draw = [&](bool first) -> long
        {
            const float scale = first ? 1.0f - x : x;
            // Nothing of a snapshot at no size is visible.
            if (scale <= 0.0f)
                return 0;
            const float sign = first ? -1.0f : 1.0f;
            const float angle = first ? float(4.0f * x) * kPi : float(4.0f * (1.0f - x)) * kPi;
            return CRotaterer::FastRotateBlend(out, first ? self->m_imFirst : self->m_imSecond, angle, scale,
                                               0.5f + sign * h * std::cos(phi), 0.5f + sign * h * std::sin(phi),
                                               touched[first ? 0 : 1]);
        };
        // draw takes true for the first snapshot, and the one drawn first lies beneath. The larger
        // one thus ends up on top; from x = 0.5 that is the second.
        const bool firstUnder = x >= 0.5f;
        if (long r = draw(firstUnder))
            return r;
        if (long r = draw(!firstUnder))
            return r;
        self->SetAreaOfEffect(touched[0].Union(touched[1]));
        return 0;
    }
    // u is how far the lone snapshot has gone, whichever slot holds it: at u = 0.25 it has made
    // half a turn and is at 0.75 of its size.
    const float u = self->m_imFirst ? x : 1.0f - x;
    if (1.0f - u <= 0.0f)
    {
        self->SetAreaOfEffect(gCRect());
        return 0;
    }
    gCRect touched;
    if (long r = CRotaterer::FastRotate(out, self->m_imFirst ? self->m_imFirst : self->m_imSecond,
                                        float(4.0f * u) * kPi, 1.0f - u, 0.5f, 0.5f, touched, 0))
        return r;
    self->SetAreaOfEffect(touched);
    return 0;
}

// ---------------------------------------------------------------------------
// WipeOut

long CTransitionWidget::WipeOut(void*, CTransitionWidget* self, float x)
{
    // Each pixel gets a position along the wipe direction, which falls as t grows; divided by B it
    // becomes a mask that leads from the first snapshot to the second. Nothing is cleared
    // beforehand, since the callbacks return a transparent pixel where no snapshot lies.
    const bool both = self->m_imFirst && self->m_imSecond;
    SPlaced first(self->m_imFirst, self->m_ptFirstOffset);
    SPlaced second(self->m_imSecond, self->m_ptSecondOffset);
    const gCRect area = (both ? first.rect.Union(second.rect) : (self->m_imFirst ? first.rect : second.rect))
                            .Intersection(self->ImageBounds());
    if (area.IsEmpty())
        return 0;
    // m_rWipeAngle counts in whole turns. With two snapshots, 0 wipes from top to bottom and 0.25
    // from right to left.
    const float theta = self->m_rWipeAngle * 6.2831855f;
    const float s = std::sin(theta), c = std::cos(theta);
    const int64_t w = area.Width(), h = area.Height();
    // At least 1, because maskAt divides by B. A band of 0.5 with a longer side of 256 gives 128.
    const int64_t B = std::max<int64_t>(1, R(self->m_rWipeBand * 65536.0f / float(std::max(w, h))));
    const float t = (both || self->m_imFirst) ? x : 1.0f - x;
    const int64_t P = R(float(B + 65535) * t);
    // The area's extent along the wipe plus two bands, so never 0: 256 rows at angle 0 with B =
    // 128 give 512, and dy is then about 128 per row.
    const float L = float(2 * B) + std::fabs(float(w) * s) + std::fabs(float(h) * c);
    const int64_t dx = R(-65535.0f * s / L), dy = R(65535.0f * c / L);
    const int64_t J0 = 32768 - 2 * B - P - (w * dx) / 2 - (h * dy) / 2;
    const CPixel colour = self->m_pxClientColour;
    const uint32_t ca = colour.A();
    gCRect band(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    auto maskAt = [&](int32_t i, int32_t r)
    {
        // With B = 128, a position of 12800 gives q = 100 and a mask of 155; q below 0 clamps to
        // 255, and above 255 to 0. Pixels with q from 0 to 255 also widen band.
        const int64_t q = (J0 + int64_t(i) * dx + int64_t(r) * dy) / B;
        if (q >= 0 && q <= 255)
        {
            band.left = std::min(band.left, area.left + i);
            band.top = std::min(band.top, area.top + r);
            band.right = std::max(band.right, area.left + i);
            band.bottom = std::max(band.bottom, area.top + r);
        }
        return uint32_t(std::clamp<int64_t>(255 - q, 0, 255));
    };
    CImNav out(self->m_imImage);
    long result;
    if (both)
        result = ForBoth(out, area, first, second,
                         [&](bool a, bool b, CPixel pa, CPixel pb, int32_t i, int32_t r)
                         {
                             const uint32_t m = maskAt(i, r);
                             // The client colour tints the first more as it goes and the second
                             // less as it arrives. With ca = 255 and m = 64, t1 is 64 and t2 is
                             // 191; with ca = 0 both are 0.
                             const uint32_t t1 = ((m + 1) * ca) >> 8, t2 = ((256 - m) * ca) >> 8;
                             if (a && b)
                                 return Masked(Tint(pa, t1, colour), m, Tint(pb, t2, colour));
                             if (a)
                                 return Fade(Tint(pa, t1, colour), 256 - m);
                             return b ? Fade(Tint(pb, t2, colour), m + 1) : CPixel(0);
                         });
    else
    {
        const SPlaced& one = self->m_imFirst ? first : second;
        result = ForBoth(out, area, one, one,
                         [&](bool a, bool, CPixel pa, CPixel, int32_t i, int32_t r)
                         {
                             const uint32_t m = maskAt(i, r);
                             return a ? Fade(Tint(pa, ((256 - m) * ca) >> 8, colour), m + 1) : CPixel(0);
                         });
    }
    if (result)
        return result;
    // Only the moving band is recorded; SetAreaOfEffect adds the previous one. band started inside
    // out, so left > right means no pixel fell in it. Its last column and row are inclusive, and
    // adding 1 makes them exclusive edges: columns 10 to 20 become 9 to 21.
    self->SetAreaOfEffect(band.left > band.right
                              ? gCRect()
                              : gCRect(band.left - 1, band.top - 1, band.right + 1, band.bottom + 1));
    return 0;
}
