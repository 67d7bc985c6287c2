#include "CSubPixImWidget.h"

#include <algorithm>
#include <memory>

#include "CImNav.h"
#include "CImage.h"
#include "CStretcher.h"
#include "gCMaths.h"

namespace
{
// What lies beyond the source: transparent white, so that the colour a
// fading edge blends towards is not black.
constexpr uint32_t kOutside = 0x00FFFFFFu;

// One step of the one-axis shift: the previous pixel p and the current c of
// the line, weight w (of 256) towards c. A transparent neighbour lends no
// colour; only the alpha fades.
inline CPixel MixAlong(CPixel p, CPixel c, uint32_t w)
{
    const bool pClear = p.A() == 0, cClear = c.A() == 0;
    if (pClear && cClear)
        return p;
    if (pClear)
        return CPixel((((c.A() * w) >> 8) << 24) | c.Colour());
    if (cClear)
        return CPixel((((p.A() * (256u - w)) >> 8) << 24) | p.Colour());
    return CPixel::LerpPixel256(p, c, w);
}
} // namespace

CSubPixImWidget::~CSubPixImWidget()
{
    DropSource();
}

void CSubPixImWidget::DropSource()
{
    if (m_imSource && !m_imSource->IsPoolOwned())
        delete m_imSource;
    m_imSource = nullptr;
}

long CSubPixImWidget::PlaceAt(long redraw)
{
    m_rcClient.right += 1;
    return CWidget::SetPosition(long(m_rXPos), long(m_rYPos), redraw);
}

long CSubPixImWidget::SetPosition(float x, float y, long redraw)
{
    m_rXPos = x;
    m_rYPos = y;
    return PlaceAt(redraw);
}

long CSubPixImWidget::SetPosition(const gCRPoint& position, long redraw)
{
    return SetPosition(position.x, position.y, redraw);
}

long CSubPixImWidget::SetXPos(float x, long redraw)
{
    m_rXPos = x;
    m_rcClient.right += 1;
    return CWidget::SetXPos(long(x), redraw);
}

long CSubPixImWidget::SetYPos(float y, long redraw)
{
    m_rYPos = y;
    m_rcClient.bottom += 1;
    return CWidget::SetYPos(long(y), redraw);
}

long CSubPixImWidget::MoveRelative(const gCRPoint& delta, long redraw)
{
    m_rXPos += delta.x;
    m_rYPos += delta.y;
    return PlaceAt(redraw);
}

long CSubPixImWidget::MoveRelative(float dx, float dy, long redraw)
{
    return MoveRelative(gCRPoint(dx, dy), redraw);
}

long CSubPixImWidget::SetPosition(long x, long y, long redraw)
{
    return SetPosition(float(x), float(y), redraw);
}

long CSubPixImWidget::SetPosition(const gCPoint& point, long redraw)
{
    return SetPosition(float(point.x), float(point.y), redraw);
}

long CSubPixImWidget::SetXPos(long x, long redraw)
{
    return SetXPos(float(x), redraw);
}

long CSubPixImWidget::SetYPos(long y, long redraw)
{
    return SetYPos(float(y), redraw);
}

long CSubPixImWidget::MoveRelative(long dx, long dy, long redraw)
{
    return MoveRelative(float(dx), float(dy), redraw);
}

long CSubPixImWidget::MoveRelative(const gCPoint& by, long redraw)
{
    return MoveRelative(float(by.x), float(by.y), redraw);
}

long CSubPixImWidget::SetSize(long width, long height, long redraw)
{
    return CImWidget::SetSize(width + 1, height + 1, redraw);
}

long CSubPixImWidget::ResizeAroundImage(long redraw)
{
    if (!m_imSource)
        return 0;
    return CWidget::SetSize(m_imSource->GetWidth() + 1, m_imSource->GetHeight() + 1, redraw);
}

long CSubPixImWidget::SizeChanged()
{
    if (Width() <= 0 || Height() <= 0)
        return 0;
    // The base makes or fits the picture and then draws it; a picture that
    // already fits is drawn here, for the new fractions.
    if (m_imImage && m_imImage->GetWidth() == Width() && m_imImage->GetHeight() == Height())
        return MakeContents();
    return CImWidget::SizeChanged();
}

long CSubPixImWidget::SetImage(CImage* image, long resize, long redraw)
{
    if (image == m_imSource)
        image = nullptr; // the same source is not deleted under itself
    else
        DropSource();
    // The widget owns the picture from here, whatever fails after.
    if (image)
        m_imSource = image;
    // The source is kept expanded: a compressed picture has no pixels to
    // shift or stretch, and the widget would show nothing.
    if (m_imSource && m_imSource->IsCompressed())
        if (long r = m_imSource->Decompress())
            return r;
    if (image && m_fStretchImageOnSet)
    {
        std::unique_ptr<CImage> fitted(new CImage(Width(), Height()));
        if (!fitted->HasPixels())
            return 5;
        if (long r = CStretcher::StretchBlit(fitted.get(), image, 1))
            return r;
        if (!image->IsPoolOwned())
            delete image;
        m_imSource = fitted.release();
    }
    if (resize)
        return ResizeAroundImage(redraw);
    if (Visible())
        (void)InvalidateClient(0); // the source is in place whatever the repaint finds
    return redraw ? PassRedraw() : 0;
}

long CSubPixImWidget::MakeContents()
{
    if (!m_imSource || !m_imSource->HasPixels() || !m_imImage || !m_imImage->HasPixels())
        return 0;
    CImNav src(m_imSource);
    CImNav out(m_imImage);
    if (!src.IsLocked() || !out.IsLocked())
        return 5;
    const uint32_t fx = uint32_t(int32_t(m_rXPos * 256.0f)) & 255u;
    const uint32_t fy = uint32_t(int32_t(m_rYPos * 256.0f)) & 255u;
    const uint32_t wx = 256u - fx, wy = 256u - fy;
    const int32_t sw = src.m_nWidth, sh = src.m_nHeight;
    const int32_t cols = std::min(sw, out.m_nWidth - 1) + 1;
    const int32_t rows = std::min(sh, out.m_nHeight - 1) + 1;
    auto at = [&](int32_t i, int32_t j) -> CPixel
    { return i >= 0 && j >= 0 && i < sw && j < sh ? src.Row(j)[i] : CPixel(kOutside); };
    auto clearRow = [&](int32_t j)
    {
        CPixel* o = out.Row(j);
        std::fill(o, o + out.m_nWidth, CPixel(kOutside));
    };
    auto clearColumn = [&](int32_t i)
    {
        for (int32_t j = 0; j < out.m_nHeight; ++j)
            out.Row(j)[i] = CPixel(kOutside);
    };
    if (fx == 0 && fy == 0)
    {
        for (int32_t j = 0; j < rows - 1; ++j)
            std::copy(src.Row(j), src.Row(j) + (cols - 1), out.Row(j));
        clearColumn(out.m_nWidth - 1);
        clearRow(out.m_nHeight - 1);
        return 0;
    }
    if (fx != 0 && fy != 0)
    {
        for (int32_t j = 0; j < rows; ++j)
        {
            CPixel* o = out.Row(j);
            for (int32_t i = 0; i < cols; ++i)
                o[i] = CPixel(SafeBlerp(at(i - 1, j - 1).Value(), at(i, j - 1).Value(), at(i - 1, j).Value(),
                                        at(i, j).Value(), wx, wy));
        }
        return 0;
    }
    // One axis: 255 becomes 257 and 128 becomes 129, so that the weight
    // reaches the full 256 scale of the interpolation.
    const uint32_t w = ((fx ? wx : wy) * 0x810101u) >> 23;
    if (fx)
    {
        for (int32_t j = 0; j < rows - 1; ++j)
        {
            CPixel* o = out.Row(j);
            CPixel p(kOutside);
            for (int32_t i = 0; i < cols; ++i)
            {
                const CPixel c = at(i, j);
                o[i] = MixAlong(p, c, w);
                p = c;
            }
        }
        clearRow(out.m_nHeight - 1);
    }
    else
    {
        for (int32_t i = 0; i < cols - 1; ++i)
        {
            CPixel p(kOutside);
            for (int32_t j = 0; j < rows; ++j)
            {
                const CPixel c = at(i, j);
                out.Row(j)[i] = MixAlong(p, c, w);
                p = c;
            }
        }
        clearColumn(out.m_nWidth - 1);
    }
    return 0;
}
