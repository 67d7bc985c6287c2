/*
 * Lays down the paper's colour and its grain relief one document row at a time. The constructor
 * reads the paper settings once and turns them into integer weights and 16.16 fixed-point steps.
 * It keeps the texture and the grain only if each image locks and has a size, so a null pointer
 * later means that part is left out. FillRow writes colours, going through ColouredAt when there
 * is a texture. GrainRow blends into relief values already in the caller's buffer, so that buffer
 * must be filled first.
 */
#include "RendererPaper.h"

#include <algorithm>
#include <cmath>

#include "CImage.h"
#include "CImage8.h"
#include "CLayerManager.h"
#include "RendererSupport.h"

using RendererSupport::Round;

namespace
{
// a toward b by f in 256ths, rounded: the grain's three interpolations.
inline uint32_t Toward(uint32_t a, uint32_t b, uint32_t f)
{
    return CPixel::Step(a, b, f);
}

int64_t Wrap(int64_t v, int64_t period)
{
    // The remainder takes the sign of v, so -1 with a period of 100 gives -1 and is moved up to
    // 99. The period must be positive.
    v %= period;
    return v < 0 ? v + period : v;
}
} // namespace

float CRendererPaper::ScaleFactor(float s)
{
    // The two curves meet at 1 when s is 0.5; s = 0 gives 0.5 and s = 1 gives 4.
    return s < 0.5f ? 2.0f * s * s + 0.5f : 4.0f * (s * s - 0.25f) + 1.0f;
}

CRendererPaper::CRendererPaper(CLayerManager& layers, int32_t width, int32_t height, bool opaque)
    : m_nWidth(width), m_nHeight(height), m_fOpaque(opaque)
{
    m_nOpacity = opaque ? 255 : std::clamp(Round(layers.m_rPaperOpacity * 255.0f), 0, 255);
    m_pxColour = layers.m_pxPaperColour;
    m_pxPaper = WithOpacity(m_pxColour, m_nOpacity);
    // Each value is held to 255 so that the low half cannot carry into the high one.
    m_nGlossMetal = uint32_t(std::clamp(Round(layers.m_rPaperShine * float(m_nOpacity)), 0, 255))
                        << 16 |
                    uint32_t(std::clamp(Round(layers.m_rPaperReflect * float(m_nOpacity)), 0, 255));

    const CColouredPaperInfo& coloured = layers.m_cpColouredPaper;
    if (coloured.m_imImage && coloured.m_rOpacity > 0.0f && m_nOpacity != 0)
    {
        const float k = ScaleFactor(coloured.m_rScale);
        CImage* prescaled = layers.m_imColouredPaperScaled.get();
        // At k = 0.5, the smallest factor, a prescaled image is read texel for texel if there is
        // one; other factors except 1 resample the full image by m_rStep.
        m_fScaled = k != 1.0f && (k > 0.5f || !prescaled);
        CImage* image = k == 1.0f || m_fScaled ? coloured.m_imImage : prescaled;
        const float kk = m_fScaled ? k : 1.0f;
        auto nav = std::make_unique<CImNav>(image);
        if (nav->IsLocked() && nav->m_nWidth > 0 && nav->m_nHeight > 0 && k > 0.0f)
        {
            m_pTexture = std::move(nav);
            m_nOffsetX = Round(coloured.m_ptOffset.x / kk);
            m_nOffsetY = Round(coloured.m_ptOffset.y / kk);
            m_nAmount = uint32_t(std::clamp(Round(coloured.m_rOpacity * 256.0f), 0, 256));
            m_rStep = 65536.0 / double(k);
        }
    }

    CImage8* grain = layers.m_imPaperTexture.get();
    if (grain && m_nOpacity != 0)
    {
        auto nav = std::make_unique<CImNav8>(grain);
        const float k2 = ScaleFactor(layers.m_rPaperTextureScale);
        if (nav->IsLocked() && nav->m_nWidth > 0 && nav->m_nHeight > 0 && k2 > 0.0f)
        {
            m_pGrain = std::move(nav);
            m_nGrainStep = std::max<int64_t>(Round(65536.0f / k2), 1);
            m_nGrainDepth = Round(layers.m_rPaperTextureDepth * 512.0f);
            m_nGrainX =
                Round(float(m_pGrain->m_nWidth - width) * 0.5f - layers.m_ptPaperTextureOffset.x);
            m_nGrainY =
                Round(float(m_pGrain->m_nHeight - height) * 0.5f - layers.m_ptPaperTextureOffset.y);
            // Maps opacity 0 to 255 onto a weight of 0 to 256: 127 stays 127, 128 becomes 129 and
            // 255 becomes 256, so full opacity replaces the old relief exactly.
            m_nGrainWeight = (uint32_t(m_nOpacity) * 0x40807Fu) >> 22;
        }
    }
}

CPixel CRendererPaper::ColouredAt(CPixel under, int32_t x, int32_t y) const
{
    // Needs a texture: callers check Coloured() or m_pTexture first.
    const CImNav& tex = *m_pTexture;
    const int64_t column = (tex.m_nWidth - m_nWidth) / 2 - m_nOffsetX + x;
    const int64_t row = (tex.m_nHeight - m_nHeight) / 2 - m_nOffsetY + y;
    CPixel texel;
    if (m_fScaled)
    {
        // Positions wrap within the texture, so only their place in one
        // period matters: the wrap keeps them inside 32 bits.
        const int64_t px =
            Wrap(std::llround(double(column) * m_rStep), int64_t(tex.m_nWidth) * 65536);
        const int64_t py =
            Wrap(std::llround(double(row) * m_rStep), int64_t(tex.m_nHeight) * 65536);
        texel = tex.SubSampleWrap(int32_t(px), int32_t(py));
    }
    else
    {
        texel = tex.Row(int32_t(Wrap(row, tex.m_nHeight)))[Wrap(column, tex.m_nWidth)];
    }
    CPixel out = under;
    out.AlphaBlend255((texel.A() * m_nAmount) >> 8, texel);
    return out;
}

void CRendererPaper::FillRow(CPixel* out, int32_t y, int32_t x0, int32_t x1) const
{
    if (!m_pTexture)
    {
        static_assert(sizeof(CPixel) == sizeof(uint32_t), "a pixel is one word");
        // An empty range must stop here, as a negative count would turn into a huge size_t.
        if (x1 >= x0)
            RendererSupport::FillWords(reinterpret_cast<uint32_t*>(out), size_t(x1 - x0 + 1), m_pxPaper.Value());
        return;
    }
    for (int32_t x = x0; x <= x1; ++x)
    {
        // Blends over the unscaled colour, since starting from m_pxPaper would apply the opacity
        // twice.
        const CPixel p = ColouredAt(m_pxColour, x, y);
        out[x - x0] = m_fOpaque ? p : WithOpacity(p, m_nOpacity);
    }
}

void CRendererPaper::GrainRow(uint32_t* out, int32_t y, int32_t x0, int32_t x1) const
{
    if (!m_pGrain)
        return;
    const CImNav8& g = *m_pGrain;
    const int64_t periodX = int64_t(g.m_nWidth) * 65536, periodY = int64_t(g.m_nHeight) * 65536;
    const int64_t v = Wrap((int64_t(m_nGrainY) + y) * m_nGrainStep, periodY);
    const int32_t r0 = int32_t(v >> 16);
    const int32_t r1 = r0 + 1 >= g.m_nHeight ? 0 : r0 + 1;
    const uint32_t fy = uint32_t(v >> 8) & 0xFF;
    const unsigned char* top = g.Row(r0);
    const unsigned char* bottom = g.Row(r1);
    int64_t u = Wrap((int64_t(m_nGrainX) + x0) * m_nGrainStep, periodX);
    if (m_nGrainStep == 65536)
    {
        // The grain at its own size (the default scale): every position is
        // a whole texel, so each interpolation is toward its own value and
        // the texel is read as it is.
        int32_t c = int32_t(u >> 16);
        for (int32_t x = x0; x <= x1; ++x)
        {
            const uint32_t value = top[c];
            // A negative depth inverts the grain and keeps the relief at zero or above: 255 gives
            // 0, and 0 gives 255 times the depth's magnitude.
            const int64_t gh = m_nGrainDepth >= 0 ? int64_t(value) * m_nGrainDepth
                                                  : (int64_t(value) - 255) * m_nGrainDepth;
            const int64_t hg = int64_t(out[x - x0]);
            out[x - x0] = uint32_t(hg + (((gh - hg) * int64_t(m_nGrainWeight) + 127) >> 8));
            if (++c == g.m_nWidth)
                c = 0;
        }
        return;
    }
    for (int32_t x = x0; x <= x1; ++x)
    {
        // The high bits pick the texel and the next eight the fraction: u = 0x18000 lies 128/256
        // of the way from texel 1 to texel 2.
        const int32_t c0 = int32_t(u >> 16);
        const int32_t c1 = c0 + 1 >= g.m_nWidth ? 0 : c0 + 1;
        const uint32_t fx = uint32_t(u >> 8) & 0xFF;
        const uint32_t value =
            Toward(Toward(top[c0], top[c1], fx), Toward(bottom[c0], bottom[c1], fx), fy);
        const int64_t gh = m_nGrainDepth >= 0 ? int64_t(value) * m_nGrainDepth
                                              : (int64_t(value) - 255) * m_nGrainDepth;
        // Signed 64-bit arithmetic lets the relief fall as well as rise: from 1000 toward 0 at
        // weight 129 the step is -504, leaving 496.
        const int64_t hg = int64_t(out[x - x0]);
        out[x - x0] = uint32_t(hg + (((gh - hg) * int64_t(m_nGrainWeight) + 127) >> 8));
        u += m_nGrainStep;
        // A step can exceed a whole period (131072 against 65536 for a grain one texel wide), so
        // one subtraction would not be enough.
        if (u >= periodX)
            u = Wrap(u, periodX);
    }
}
