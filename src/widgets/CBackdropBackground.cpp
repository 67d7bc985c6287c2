// The backdrop's background: a colour or a tiled or stretched picture, with
// a vertical, angled or radial gradient laid over it through the gradient's
// 4096-entry table. Single precision throughout, as the stored settings
// are.
#include <algorithm>
#include <cmath>
#include <optional>

#include "CBackdrop.h"
#include "CGradient.h"
#include "CImNav.h"
#include "CImage.h"
#include "gCMaths.h"

namespace
{
// 2π as the single-precision constant the angle is turned with.
constexpr float kTwoPi = 6.2831855f;

// A table index that the rounding of a position could carry one step past
// either end of the table.
int32_t TableIndex(int64_t index)
{
    return int32_t(std::clamp<int64_t>(index, 0, CGradient::kTableSize - 1));
}

// Which gradient, decided once per call, and what it needs per pixel.
struct SGradient
{
    enum EKind
    {
        kNone,
        kRadial,
        kVertical,
        kLinear,
    } kind = kNone;
    uint32_t opacity = 0;
    const uint32_t* table = nullptr;
    // Radial: the centre and the scale from distance to index.
    int32_t cx = 0, cy = 0;
    float k = 0.0f;
    // Linear: 16.16 steps of the index per pixel across and down, and the
    // index at the origin.
    int64_t dx = 0, dy = 0, offset = 0;

    // The table colour with its alpha scaled by the opacity: the top byte of
    // the 32-bit product (opacity + 1) × (colour >> 8).
    CPixel Scaled(uint32_t colour) const
    {
        const uint32_t alpha = ((opacity + 1) * (colour >> 8)) & 0xFF000000u;
        return CPixel(alpha | (colour & 0x00FFFFFFu));
    }
    // Over a large area the 4096 colours are made once: scaled, and over a
    // plain base already laid over it, so that a pixel is one lookup.
    const uint32_t* ready = nullptr;
    bool readyOverBase = false;
    void Prepare(uint32_t* scratch, const CPixel* base)
    {
        for (long i = 0; i < CGradient::kTableSize; ++i)
        {
            CPixel c = Scaled(table[i]);
            if (base)
            {
                CPixel over = *base;
                over.Blend(c);
                c = over;
            }
            scratch[i] = c.m_nValue;
        }
        ready = scratch;
        readyOverBase = base != nullptr;
    }
    CPixel AtIndex(int64_t index) const
    {
        const int32_t i = TableIndex(index);
        return ready ? CPixel(ready[i]) : Scaled(table[i]);
    }
    int64_t RadialIndex(int32_t x, int32_t y) const
    {
        const int64_t ddx = int64_t(x) - cx, ddy = int64_t(y) - cy;
        const float d = std::sqrt(float(ddx * ddx + ddy * ddy));
        return CWidget::R(d * k);
    }
    // The pixel: the colour itself when it is ready over the base, else
    // laid over what the base put there.
    void Put(CPixel& pixel, int64_t index) const
    {
        if (readyOverBase)
            pixel = CPixel(ready[TableIndex(index)]);
        else
            pixel.Blend(AtIndex(index));
    }
    // Along a row the sum grows by dx from pixel to pixel.
    int64_t LinearSum(int32_t x, int32_t y) const { return int64_t(x) * dx + int64_t(y) * dy + offset; }
};

SGradient ChooseGradient(CGradient* gradient, int32_t opacity, int32_t radial, float angle, float centreX,
                         float centreY, int32_t W, int32_t H)
{
    SGradient g;
    if (!gradient || opacity == 0)
        return g;
    g.opacity = uint32_t(opacity);
    g.table = gradient->m_anLut;
    if (radial)
    {
        g.kind = SGradient::kRadial;
        g.cx = CWidget::R(centreX * float(W));
        g.cy = CWidget::R(centreY * float(H));
        const float rx = std::max(centreX, 1.0f - centreX) * float(W);
        const float ry = std::max(centreY, 1.0f - centreY) * float(H);
        const float reach = std::sqrt(rx * rx + ry * ry);
        g.k = reach > 0.0f ? 4095.0f / reach : 0.0f;
    }
    else if (angle == 0.0f)
        g.kind = SGradient::kVertical;
    else
    {
        g.kind = SGradient::kLinear;
        const float theta = angle * kTwoPi;
        const float s = std::sin(theta), c = std::cos(theta);
        const float m = std::fabs(float(H) * c) + std::fabs(float(W) * s);
        if (m > 0.0f)
        {
            g.dx = CWidget::R((s / m) * 65535.0f * -4095.0f);
            g.dy = CWidget::R((c / m) * 65535.0f * 4095.0f);
        }
        // 134180865 is 4095 × 32767: the backdrop's centre lands near the
        // table's middle. The halves truncate towards zero, as 32-bit
        // division does.
        g.offset = 134180865 - (int64_t(H) * g.dy) / 2 - (int64_t(W) * g.dx) / 2;
    }
    return g;
}

// Where each pixel's base colour comes from.
class CBase
{
public:
    CBase(CPixel colour, CImage* picture, int32_t stretch, int32_t destWidth, int32_t destHeight)
        : m_pxColour(colour)
    {
        if (!picture || !picture->HasPixels())
            return;
        m_Picture.emplace(picture, nullptr);
        m_nWidth = m_Picture->m_nWidth;
        m_nHeight = m_Picture->m_nHeight;
        m_fStretch = stretch != 0;
        // 16.16 steps that land the last destination pixel near the
        // picture's last one.
        if (m_fStretch && destWidth > 0 && destHeight > 0)
        {
            m_nStepX = ((int64_t(m_nWidth) << 16) - 65536) / destWidth;
            m_nStepY = ((int64_t(m_nHeight) << 16) - 65536) / destHeight;
        }
    }
    bool HasPicture() const { return m_Picture.has_value(); }
    bool Locked() const { return !m_Picture || (m_Picture->IsLocked() && m_Picture->GetPixels()); }
    bool Empty() const { return m_Picture && (m_nWidth <= 0 || m_nHeight <= 0); }

    // A row's base colours for backdrop columns x0 .. x0 + n − 1 of row y.
    void Row(CPixel* out, int32_t x0, int32_t y, int32_t n) const
    {
        if (!m_Picture)
        {
            std::fill(out, out + n, m_pxColour);
            return;
        }
        if (!m_fStretch)
        {
            const CPixel* src = m_Picture->Row(Wrap(y, m_nHeight));
            int32_t u = Wrap(x0, m_nWidth);
            for (int32_t i = 0; i < n; ++i)
            {
                out[i] = src[u];
                if (++u == m_nWidth)
                    u = 0;
            }
            return;
        }
        const int64_t py = int64_t(y) * m_nStepY;
        const int32_t v = int32_t(py >> 16), v1 = std::min(v + 1, m_nHeight - 1);
        const uint32_t fy = uint32_t(py >> 8) & 0xFF;
        const CPixel* top = m_Picture->Row(std::min(v, m_nHeight - 1));
        const CPixel* bottom = m_Picture->Row(v1);
        for (int32_t i = 0; i < n; ++i)
        {
            const int64_t px = int64_t(x0 + i) * m_nStepX;
            const int32_t u = std::min(int32_t(px >> 16), m_nWidth - 1), u1 = std::min(u + 1, m_nWidth - 1);
            const uint32_t fx = uint32_t(px >> 8) & 0xFF;
            out[i] = CPixel(Blerp(top[u].m_nValue, top[u1].m_nValue, bottom[u].m_nValue, bottom[u1].m_nValue, fx, fy));
        }
    }

private:
    static int32_t Wrap(int32_t v, int32_t n) { return ((v % n) + n) % n; }

    CPixel m_pxColour;
    std::optional<CImNav> m_Picture;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    bool m_fStretch = false;
    int64_t m_nStepX = 0;
    int64_t m_nStepY = 0;
};
} // namespace

long CBackdrop::RenderArea(const gCRect& rect, CImage* image, uint32_t)
{
    if (!image)
        return 5;
    CImNav nav(image, &rect);
    if (!nav.IsLocked())
        return 5;
    if (nav.m_nWidth <= 0 || nav.m_nHeight <= 0 || !nav.GetPixels())
        return 0;
    // Backdrop coordinates of the navigator's first pixel.
    const int32_t left = nav.m_rcRect.left - image->GetOriginX();
    const int32_t top = nav.m_rcRect.top - image->GetOriginY();
    const int32_t W = Width(), H = Height();
    // An opaque window shows no colour's alpha; one that lets the desktop
    // through takes the colour as it is.
    const CPixel colour = m_fTransparentWindow ? m_pxBackground : CPixel(m_pxBackground.m_nValue | 0xFF000000u);
    if (m_pGradient && m_pGradient->m_fDirty)
        m_pGradient->Rebuild();
    SGradient g = ChooseGradient(m_pGradient, m_nGradientOpacity, m_fRadialGradient, m_rGradientAngle,
                                 m_rGradientCentreX, m_rGradientCentreY, W, H);
    const CBase base(colour, m_imBackground, m_fStretchBackground, image->GetWidth(), image->GetHeight());
    if (!base.Locked())
        return 5;
    if (base.Empty())
        return 0;
    // Worth it only where the area holds several times as many pixels as
    // the table has entries; either way every pixel gets the same colour.
    thread_local uint32_t scratch[CGradient::kTableSize];
    if ((g.kind == SGradient::kRadial || g.kind == SGradient::kLinear) &&
        int64_t(nav.m_nWidth) * nav.m_nHeight >= 4 * CGradient::kTableSize)
        g.Prepare(scratch, base.HasPicture() ? nullptr : &colour);
    for (int32_t j = 0; j < nav.m_nHeight; ++j)
    {
        const int32_t y = top + j;
        CPixel* row = nav.Row(j);
        if (g.kind == SGradient::kVertical && !base.HasPicture())
        {
            // One blended colour for the whole row.
            CPixel c = colour;
            c.Blend(g.Scaled(m_pGradient->GetColourAtPoint(long(y), long(H)).m_nValue));
            std::fill(row, row + nav.m_nWidth, c);
            continue;
        }
        if (!g.readyOverBase)
            base.Row(row, left, y, nav.m_nWidth);
        switch (g.kind)
        {
        case SGradient::kNone:
            break;
        case SGradient::kVertical:
        {
            const CPixel c = g.Scaled(m_pGradient->GetColourAtPoint(long(y), long(H)).m_nValue);
            for (int32_t i = 0; i < nav.m_nWidth; ++i)
                row[i].Blend(c);
            break;
        }
        case SGradient::kRadial:
            for (int32_t i = 0; i < nav.m_nWidth; ++i)
                g.Put(row[i], g.RadialIndex(left + i, y));
            break;
        case SGradient::kLinear:
        {
            int64_t sum = g.LinearSum(left, y);
            for (int32_t i = 0; i < nav.m_nWidth; ++i, sum += g.dx)
                g.Put(row[i], sum >> 16);
            break;
        }
        }
    }
    return 0;
}
