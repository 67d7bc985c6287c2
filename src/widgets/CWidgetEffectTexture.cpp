/*
 * Paints a tiled texture or a plain colour over the owner's area and mixes it with the picture
 * beneath. WidgetChanged prepares the state that drawing relies on: the area, from which the
 * tiling is centred, and, when a picture can be read, a copy of its alpha as the shape.
 * RenderEffect then combines texel, shape and opacity into one source pixel and hands it to the
 * mix function. Texture and colour changes go through the owner's EffectChanged, while a new blend
 * mode only invalidates.
 */
#include "CWidgetEffectTexture.h"

#include <algorithm>
#include <memory>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidget.h"
#include "EffectDraw.h"

namespace
{
// v modulo n, a negative remainder taken up by n.
int32_t Wrap(int64_t v, int32_t n)
{
    // The remainder takes the sign of v in C++, so -3 modulo 8 comes out as -3 and is raised to 5.
    // n must be positive; RenderEffect refuses empty textures before it calls this.
    const int64_t r = v % n;
    return int32_t(r < 0 ? r + n : r);
}

// The texels of a texture, read as CPixels (32 bits) or one byte each
// (first byte of any other depth).
struct STexels
{
    // The texture stays open as long as this object lives. Test nav.IsLocked() before reading a
    // texel, and call Pixel only when Wide() is true, since it reads four bytes.
    explicit STexels(CImageBase* texture) : nav(texture, nullptr) {}
    bool Wide() const { return nav.m_nBytesPerPixel == 4; }
    CPixel Pixel(int32_t x, int32_t y) const
    {
        return *reinterpret_cast<const CPixel*>(Byte(x, y));
    }
    const unsigned char* Byte(int32_t x, int32_t y) const
    {
        return static_cast<const unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes +
               ptrdiff_t(x) * nav.m_nBytesPerPixel;
    }
    CImNavBase nav;
};
} // namespace

CWidgetEffectTexture::CWidgetEffectTexture() = default;

CWidgetEffectTexture::~CWidgetEffectTexture()
{
    DropTexture();
}

void CWidgetEffectTexture::DropTexture()
{
    // A shared texture belongs to the image pool and its other users.
    if (m_pTexture && !m_pTexture->IsPoolOwned())
        delete m_pTexture;
    // Cleared for a pool image too, so that neither a second call nor the destructor can reach the
    // old texture.
    m_pTexture = nullptr;
}

long CWidgetEffectTexture::SetTexture(CImageBase* texture, long redraw)
{
    // Setting the current texture again must not delete it. The owner is told even then, and a
    // null texture brings back the plain colour.
    if (texture != m_pTexture)
    {
        DropTexture();
        m_pTexture = texture;
    }
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

long CWidgetEffectTexture::SetColour(CPixel colour, long redraw)
{
    m_pxColour = colour;
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

long CWidgetEffectTexture::SetBlendMode(long mode, long redraw)
{
    m_nBlendMode = int32_t(mode);
    return m_pWidget ? m_pWidget->InvalidateTotal(redraw) : 0;
}

long CWidgetEffectTexture::WidgetChanged()
{
    // With no picture to read, the owner counts as a full rectangle. An owner without size keeps
    // the previous area.
    m_pShape.reset();
    if (m_pWidget && m_pWidget->Width() > 0 && m_pWidget->Height() > 0)
        m_rcArea = gCRect(0, 0, m_pWidget->Width(), m_pWidget->Height());
    return 0;
}

long CWidgetEffectTexture::WidgetChanged(CImage* image)
{
    // No alpha can or need be read in these cases, so the effect falls back to the unshaped form
    // and drops an older shape.
    if (!image || !image->HasPixels() || image->IsCompressed() || !m_pWidget || m_pWidget->OpaqueBlit())
        return WidgetChanged();
    const int32_t w = m_pWidget->Width(), h = m_pWidget->Height();
    if (w <= 0 || h <= 0)
        return 0;
    m_rcArea = gCRect(0, 0, w, h);
    if (!m_pShape)
        m_pShape = std::make_unique<CImage8>(w, h);
    else if (long r = m_pShape->SetSize(w, h))
        return r;
    if (!m_pShape->HasPixels())
        return 5;
    CImNav8 shape(m_pShape.get());
    CImNav from(image);
    if (!shape.IsLocked() || !from.IsLocked())
        return 5;
    // The picture may be smaller than the owner; clearing first makes the part it does not reach
    // count as uncovered.
    shape.Fill(0);
    for (int32_t y = 0; y < std::min(h, from.m_nHeight); ++y)
        for (int32_t x = 0; x < std::min(w, from.m_nWidth); ++x)
            shape.Row(y)[x] = uint8_t(from.Row(y)[x].A());
    return 0;
}

long CWidgetEffectTexture::RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    effectdraw::STarget target(image, rect);
    if (opacity == 0)
        return 0;
    if (!target.nav.IsLocked())
        return 5;
    const gCRect& area = target.area;
    if (area.IsEmpty())
        return 0;
    const CLayerMix::MixFunction mix = effectdraw::MixOf(m_nBlendMode);
    const uint32_t o1 = opacity + 1;
    // The tint already carries the opacity, so the plain and 8-bit cases below must not apply it
    // again. Only 32-bit texels are weighted by o1.
    const CPixel tint = effectdraw::AtOpacity(m_pxColour, opacity);
    const uint32_t tintA = tint.A();
    // Opened over the same area as the target, so that row and column 0 of both lie on the same
    // pixel. Without a shape this navigator is never read.
    CImNav8 shapeNav(m_pShape.get(), &area);
    const CImNav8* shape = m_pShape ? &shapeNav : nullptr;
    if (shape && !shape->IsLocked())
        return 5;
    std::unique_ptr<STexels> texels;
    if (m_pTexture)
    {
        texels = std::make_unique<STexels>(m_pTexture);
        if (!texels->nav.IsLocked() || texels->nav.m_nWidth <= 0 || texels->nav.m_nHeight <= 0)
            return 5;
    }
    // A plain colour counts as a 1 × 1 texture, which lets the stepping below run without a
    // special case.
    const int32_t tw = texels ? texels->nav.m_nWidth : 1, th = texels ? texels->nav.m_nHeight : 1;
    // Puts the texture's middle on the owner's middle. A 64 wide texture on a 100 wide owner
    // starts at (64 - 100) / 2 = -18, wrapped to 46; pixel 50 then reads (46 + 50) mod 64 = 32.
    const int32_t col0 = Wrap((int64_t(tw) - m_rcArea.Width()) / 2 + area.left, tw);
    int32_t row = Wrap((int64_t(th) - m_rcArea.Height()) / 2 + area.top, th);
    for (int32_t y = 0; y < area.Height(); ++y, row = row + 1 == th ? 0 : row + 1)
    {
        CPixel* d = target.nav.Row(y);
        // The shape's rows end at the owner's size; beyond it nothing is
        // covered.
        const bool shaped = shape != nullptr;
        const unsigned char* s = shaped && y < shape->m_nHeight ? shape->Row(y) : nullptr;
        const int32_t sw = shaped ? shape->m_nWidth : 0;
        int32_t col = col0;
        for (int32_t x = 0; x < area.Width(); ++x, col = col + 1 == tw ? 0 : col + 1)
        {
            const uint32_t sv = s && x < sw ? s[x] : 0u;
            CPixel src;
            if (!texels)
                src = shaped ? effectdraw::WithAlpha(tint, (tintA * (sv + 1)) >> 8) : tint;
            else if (texels->Wide())
            {
                const CPixel t = texels->Pixel(col, row);
                // The added 1 keeps full values exact: coverage 255 at opacity 255 gives a weight
                // of 256 and leaves the texel's alpha alone. Coverage 0 gives 1, which the shift
                // takes to 0.
                const uint32_t weight = shaped ? ((sv * o1) >> 8) + 1 : o1;
                src = effectdraw::WithAlpha(t, (t.A() * weight) >> 8);
            }
            else
            {
                const uint32_t t = *texels->Byte(col, row);
                const uint32_t cover = shaped ? sv : 255u;
                // Texel and coverage are multiplied before they scale the tint: texel 127 under
                // full coverage gives (255 × 128) >> 8 = 127, plus 1, so half the tint's alpha.
                src = effectdraw::WithAlpha(tint, (tintA * (((cover * (t + 1)) >> 8) + 1)) >> 8);
            }
            d[x] = mix(src, d[x]);
        }
    }
    return 0;
}
