#include "CQK3DialWidget.h"

#include <algorithm>
#include <cmath>

#include "CImNav.h"
#include "CImage.h"
#include "CStretcher.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace dial
{
constexpr double kTwoPi = 6.283185307179586;
// Half the width of the soft band at an arc's end, in turns, at the centre;
// it narrows outwards by e^(d / outer radius).
constexpr float kSoftBand = 0.008f;
// The ink raises the base towards a lighter copy of itself first, so that
// the inked arc reads brighter whatever the mix mode does.
constexpr uint32_t kLighten = 40;
constexpr uint32_t kLightenOpacity = 220;

// Half away from zero, as every rounding of the painting.
inline int32_t Round(float v)
{
    return int32_t(std::lround(v));
}

// The alpha byte of (the pixel shifted right by 8) × (k + 1), its colour
// kept: the alpha scaled by k of 255.
inline CPixel ScaleAlpha(CPixel p, int32_t k)
{
    const uint32_t v = p.Value();
    const uint32_t a = ((v >> 8) * uint32_t(k + 1)) >> 24;
    return CPixel((v & 0x00FFFFFFu) | a << 24);
}

// The ink of one pixel at distance d from the centre and angle g (turns,
// already a turn later where it lies before the zero point's band).
struct SArc
{
    float z0, o1, v;
    bool whole;

    CPixel Cut(CPixel p, float g, float w) const
    {
        if (whole)
            return p;
        if (g > v - w)
        {
            if (g >= v + w)
                return CPixel(0);
            p = ScaleAlpha(p, Round((v + w - g) * 255.0f / (2.0f * w)));
        }
        if (g > o1 - w)
        {
            if (g >= o1 + w)
                return CPixel(0);
            p = ScaleAlpha(p, Round((o1 + w - g) * 255.0f / (2.0f * w)));
        }
        if (g < z0 + w)
        {
            if (g <= z0 - w)
                return CPixel(0);
            p = ScaleAlpha(p, Round(255.0f - (z0 + w - g) * 255.0f / (2.0f * w)));
        }
        return p;
    }
};

// The last mix asked for and its answer. A base is mostly a few flat
// colours under one ink, and the colour-preserving modes go through a
// perceptual colour space per pixel: repeats are answered from here.
struct SMixMemo
{
    CLayerMix::MixFunction mix;
    CPixel top{0}, bottom{0}, result{0};
    bool held = false;

    CPixel operator()(CPixel t, CPixel b)
    {
        if (!held || t != top || b != bottom)
        {
            top = t;
            bottom = b;
            result = mix ? mix(t, b) : b;
            held = true;
        }
        return result;
    }
};

// The ink put onto a base pixel: the base, made opaque, is first raised
// towards its lighter copy by the ink's coverage and then mixed with the
// ink; the base keeps its alpha.
inline CPixel OntoBase(CPixel b, CPixel p, SMixMemo& mix)
{
    if (b.A() == 0 || p.A() == 0)
        return b;
    CPixel under(b.Value() | 0xFF000000u);
    const CPixel lighter(255, std::min(under.R() + kLighten, 255u), std::min(under.G() + kLighten, 255u),
                         std::min(under.B() + kLighten, 255u));
    under.Blend255((p.A() * kLightenOpacity) / 256, lighter);
    return CPixel(mix(p, under).Colour() | (b.Value() & 0xFF000000u));
}
} // namespace dial

CQK3DialWidget::~CQK3DialWidget()
{
    if (m_pBase && !m_pBase->IsPoolOwned())
        delete m_pBase;
    if (m_pTop && !m_pTop->IsPoolOwned())
        delete m_pTop;
}

void CQK3DialWidget::ArcEnds(float zeroPoint, float onePoint, float& z0, float& o1)
{
    z0 = zeroPoint < 0.0f ? zeroPoint + 1.0f : zeroPoint;
    o1 = onePoint < z0 ? onePoint + 1.0f : onePoint;
}

long CQK3DialWidget::Changed(long redraw)
{
    m_fDirty = 1;
    return InvalidateClient(redraw);
}

// ---------------------------------------------------------------------------
// Settings

long CQK3DialWidget::SetRange(float minimum, float maximum, long redraw)
{
    if (!(minimum < maximum))
        return 6;
    m_rMinimum = minimum;
    m_rMaximum = maximum;
    m_rValue = std::clamp(m_rValue, minimum, maximum);
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetValue(float value, long redraw)
{
    m_rValue = std::clamp(value, m_rMinimum, m_rMaximum);
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetInkColour(CPixel colour, long redraw)
{
    m_pxInk = colour;
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetInkBlendMode(CLayerMix::EMixMode mode, long redraw)
{
    m_nInkMode = mode;
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetTopBlendMode(CLayerMix::EMixMode mode, long redraw)
{
    m_nTopMode = mode;
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetInnerRadius(float radius, long redraw)
{
    m_rInner = radius;
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetOuterRadius(float radius, long redraw)
{
    m_rOuter = radius;
    (void)Changed(redraw);
    return 0;
}

namespace dial
{
// An arc of no length after a negative zero point leaves the value mapping
// dividing by zero for pointers just past its end.
bool EmptyArcAfterNegativeZero(float zeroPoint, float onePoint)
{
    float z0 = 0.0f, o1 = 0.0f;
    CQK3DialWidget::ArcEnds(zeroPoint, onePoint, z0, o1);
    return zeroPoint < 0.0f && z0 == o1;
}
} // namespace dial

long CQK3DialWidget::SetZeroPointAngle(float angle, long redraw)
{
    if (dial::EmptyArcAfterNegativeZero(angle, m_rOnePoint))
        return 6;
    m_rZeroPoint = angle;
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetOnePointAngle(float angle, long redraw)
{
    if (dial::EmptyArcAfterNegativeZero(m_rZeroPoint, angle))
        return 6;
    m_rOnePoint = angle;
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetDialCentre(gCRPoint centre, long redraw)
{
    m_ptCentre = centre;
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetTopLayerImage(CImage* image, long redraw)
{
    if (m_pTop != image && m_pTop && !m_pTop->IsPoolOwned())
        delete m_pTop;
    m_pTop = image;
    (void)Changed(redraw);
    return 0;
}

long CQK3DialWidget::SetBaseLayerImage(CImage* image, long redraw)
{
    if (m_pBase != image && m_pBase && !m_pBase->IsPoolOwned())
        delete m_pBase;
    m_pBase = image;
    m_fDirty = 1;
    if (long r = MakeContents())
        return r;
    (void)AlphaChanged(0);
    return InvalidateClient(redraw);
}

// ---------------------------------------------------------------------------
// Pointer to value

float CQK3DialWidget::ValueFromPoint(const gCPoint& point)
{
    float z0 = 0.0f, o1 = 0.0f;
    ArcEnds(m_rZeroPoint, m_rOnePoint, z0, o1);
    const double cx = double(Width() - 1) * double(m_ptCentre.x);
    const double cy = double(Height() - 1) * double(m_ptCentre.y);
    const float a = float(std::atan2(cx - double(point.x), double(point.y) - cy) / dial::kTwoPi + 0.5);
    if (m_rZeroPoint < 0.0f)
    {
        if (a < 0.5f && a + 1.0f >= o1)
            return m_rMaximum;
    }
    else if (a >= o1)
        return m_rMaximum;
    if (a <= z0 && a + 1.0f >= o1)
        return m_rMinimum;
    const float t = a < z0 ? a + 1.0f : a;
    return m_rMinimum + (m_rMaximum - m_rMinimum) * (t - z0) / (o1 - z0);
}

float CQK3DialWidget::SetValueFromPoint(const gCPoint& point, long redraw)
{
    const float v = ValueFromPoint(point);
    m_rValue = std::clamp(v, m_rMinimum, m_rMaximum);
    (void)Changed(redraw);
    return v;
}

// ---------------------------------------------------------------------------
// Painting

long CQK3DialWidget::MakeContents()
{
    if (!m_imImage)
        return 0;
    const int32_t W = Width(), H = Height();
    CImNav nav(m_imImage);
    if (!nav.IsLocked())
        return 5;
    const int32_t w = std::min(W, nav.m_nWidth), h = std::min(H, nav.m_nHeight);

    const bool based = m_pBase && m_pBase->GetWidth() == W && m_pBase->GetHeight() == H;
    if (based)
    {
        CImNav from(m_pBase);
        if (!from.IsLocked())
            return 5;
        if (long r = CStretcher::Blit(&nav, &from))
            return r;
    }

    float z0 = 0.0f, o1 = 0.0f;
    ArcEnds(m_rZeroPoint, m_rOnePoint, z0, o1);
    const float S = float(std::max(W, H) - 1);
    const float rIn = m_rInner * S - 1.0f;
    const float rOut = m_rOuter * S - 1.0f;
    const float cx = float(W - 1) * m_ptCentre.x;
    const float cy = float(H - 1) * m_ptCentre.y;
    const dial::SArc arc{z0, o1, (m_rValue - m_rMinimum) / (m_rMaximum - m_rMinimum) * (o1 - z0) + z0, z0 == o1};
    const float nearest = (rIn - 1.0f) * (rIn - 1.0f);
    const float farthest = (rOut + 1.0f) * (rOut + 1.0f);
    dial::SMixMemo mix{CLayerMix::GetMixFunction(m_nInkMode)};

    for (int32_t i = 0; i < h; ++i)
    {
        CPixel* row = nav.Row(i);
        const float dy = cy - float(i);
        for (int32_t j = 0; j < w; ++j)
        {
            const float dx = cx - float(j);
            const float d2 = dx * dx + dy * dy;
            CPixel p(0);
            if (nearest <= d2 && d2 <= farthest)
            {
                const float d = std::sqrt(d2);
                const float coverage = d > rOut   ? 255.0f - (d - rOut) * 255.0f
                                       : d < rIn ? 255.0f - (rIn - d) * 255.0f
                                                 : 255.0f;
                const float soft = d == 0.0f ? 0.0f : dial::kSoftBand / std::exp(d / rOut);
                float g = float(std::atan2(double(dx), double(-dy)) / dial::kTwoPi + 0.5);
                if (g < z0 - soft)
                    g += 1.0f;
                p = arc.Cut(m_pxInk, g, soft);
                if (p.A())
                    p = dial::ScaleAlpha(p, std::clamp(dial::Round(coverage), 0, 255));
            }
            row[j] = based ? dial::OntoBase(row[j], p, mix) : p;
        }
    }

    if (m_pTop && m_pTop->GetWidth() == W && m_pTop->GetHeight() == H)
    {
        CImNav top(m_pTop);
        dial::SMixMemo topMix{CLayerMix::GetMixFunction(m_nTopMode)};
        if (top.IsLocked() && topMix.mix)
            for (int32_t i = 0; i < h; ++i)
            {
                CPixel* row = nav.Row(i);
                const CPixel* over = top.Row(i);
                for (int32_t j = 0; j < w; ++j)
                    if (row[j].A() && over[j].A())
                    {
                        const CPixel mixed = topMix(over[j], CPixel(row[j].Value() | 0xFF000000u));
                        row[j] = CPixel(mixed.Colour() | (row[j].Value() & 0xFF000000u));
                    }
            }
    }
    m_fDirty = 0;
    return 0;
}

long CQK3DialWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (m_fDirty)
        (void)MakeContents();
    return CImWidget::RenderArea(rect, image, opacity);
}
